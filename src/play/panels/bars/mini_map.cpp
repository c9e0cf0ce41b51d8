/*
 * Draws the framed city map at the top right of the city view and turns clicks on it into a new
 * colouring or a camera move. open_city_map() sizes the frame from the city's grid and has
 * build_image() render the cells into a texture; draw() puts that on screen layer by layer and
 * detect() reads the input. A finished picture blocks a rebuild, so a changed mode, filter or city
 * shows only once release_image() has run. hide() stamps closed_at, and update() frees the
 * textures ten seconds later unless show() has cleared the stamp. create() comes first: it sets
 * the bitmap set and the screen rectangle the others use.
 */
#include "play/panels/bars/mini_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/camera3d.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "play/panels/bars/city_map_image.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/bmp_res.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/city_view.h"
#include "world/city/city.h"

MiniMap mini_map;
BmpRes mini_map_res;

namespace {

using menus::kWhite;

constexpr ColorRGBA kOutlineTop{255, 255, 0, 255};
constexpr ColorRGBA kOutlineSide{255, 0, 0, 255};
constexpr i16 kPanelLtWidth = 104, kPanelRtWidth = 64;
// The frame's three slices: rows 0-119 at the top, row 120 stretched with
// the city's extra height, the rest below it.
constexpr i16 kTopRows = 120, kBandRow = 120, kBottomRow = 121;

// The words of the last picture, kept between builds.
std::vector<u32> map_pixels;

// A building-site, independent, franchise or rename panel shows.
bool building_panel_visible() {
  using P = CityScreenPanel;
  PanelsApi& panels = panels_api();
  for (P p : {P::building_resturant_building_detail_panel, P::building_resturant_independent_panel,
              P::building_resturant_franchise_panel, P::building_resturant_rename_panel})
    if (panels.city_panel_visible(p)) return true;
  return false;
}

// Copies the w x h words into level 0 of the texture, each as a k x k
// block, row by row at the lock's own pitch; at most the texture's size.
void copy_into(Texture2D& t, const std::vector<u32>& words, i32 w, i32 h, i32 k) {
  IDirect3DSurface9* surface = nullptr;
  if (!t.texture || FAILED(t.texture->GetSurfaceLevel(0, &surface)) || !surface) return;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0)) && locked.pBits) {
    const i32 cw = std::min<i32>(w * k, i32(t.width)), ch = std::min<i32>(h * k, i32(t.height));
    // One widened row is built in ordinary memory and copied whole. The destination steps by
    // locked.Pitch, which may be longer than cw * 4 bytes; stepping by the width would then skew
    // the picture.
    std::vector<u32> row(size_t(std::max(cw, 0)));
    for (i32 j = 0; j < ch; ++j) {
      const u32* cells = &words[size_t(j / k) * size_t(w)];
      for (i32 i = 0; i < cw; ++i) row[size_t(i)] = cells[i / k];
      std::memcpy(static_cast<u8*>(locked.pBits) + size_t(j) * size_t(locked.Pitch), row.data(), size_t(cw) * 4);
    }
    surface->UnlockRect();
  }
  // GetSurfaceLevel added a reference, which is given up here whether or not the lock succeeded.
  surface->Release();
}

// The ends may come in either order: the map's x runs against the world's, so the corner named
// left can have the larger x.
void rect_between(i16 ox, i16 oy, i32 ax, i32 ay, i32 bx, i32 by, ColorRGBA colour) {
  view_2d.put_quad(i16(ox + std::min(ax, bx)), i16(oy + std::min(ay, by)), i16(ox + std::max(ax, bx)),
                   i16(oy + std::max(ay, by)), colour);
}

}  // namespace

// The frame hangs from the right screen edge and grows leftwards and down past 100 cells. For a
// screen 1024 wide, right_x is 959; 100 cells give left_x 855 and step 34, while 150 cells give
// left_x 805, extra_width 50 and step 150 * 2 / 5 - 5 = 55.
MiniMap::Frame MiniMap::frame_for(i16 screen_w, i32 w_cells, i32 h_cells) {
  Frame f{};
  f.right_x = i16(screen_w - 1 - kPanelRtWidth);
  f.left_x = i16(w_cells >= 101 ? f.right_x - kPanelLtWidth - (w_cells - 100) : f.right_x - kPanelLtWidth);
  f.extra_width = i16(std::max(w_cells - 100, 0));
  f.extra_height = i16(std::max(h_cells - 100, 0));
  f.step = i16(w_cells >= 101 ? w_cells * 2 / 5 - 5 : 34);
  return f;
}

// The larger side decides, so both fit: 40 x 30 cells give 100 / 40 = 2 pixels, 60 cells give 1.
// An empty grid also gives 1, which keeps the divisions by k in detect() valid.
i32 MiniMap::cell_pixels(i32 w_cells, i32 h_cells) {
  constexpr i32 kWellCells = 100;
  const i32 larger = std::max(w_cells, h_cells);
  return larger > 0 ? std::max(kWellCells / larger, 1) : 1;
}

// The upper bound keeps type - 1 a valid index into city_pictures; 0 must be tested for before
// indexing.
i32 MiniMap::city_type(const City* c) {
  return c && c->city_res_id >= 1 && c->city_res_id <= kCityPictures ? c->city_res_id : 0;
}

// With no city, or a negative size, the grid counts as empty, so the click area in detect() is
// empty too.
i32 MiniMap::grid_w() const { return city ? std::max<i32>(city->size_x, 0) : 0; }
i32 MiniMap::grid_h() const { return city ? std::max<i32>(city->size_y, 0) : 0; }

void MiniMap::create() {
  // A second create() first frees what the earlier one allocated; the plain new calls below would
  // otherwise lose it.
  if (view || scene || actors) destroy();
  open = 0;
  image_built = 0;
  colour_mode = city_map::kByOwner;
  restaurant_filter = city_map::kAll;
  closed_at = 0;
  bitmap_set = &mini_map_res;
  city = image_city = nullptr;
  // Both ends are inclusive pixels, so the last column is width - 1. draw_outline() casts these
  // four corners onto the ground.
  screen_rect[0] = 0, screen_rect[1] = screen_layout.width - 1;
  screen_rect[2] = 0, screen_rect[3] = screen_layout.height - 1;
  extra_width = extra_height = 0;
  left_x = right_x = 0;

  view = new View3D;
  view->init();
  view->set_viewport(nullptr, nullptr, 49, 40, 248, 248);
  Camera3D camera;
  camera.v_dir = float(std::numbers::pi / 2);
  camera.dist = 500.0f;
  view->set_camera(&camera);
  scene = new Scene;
  scene->init();
  view->set_scene(scene);
  actors = new PanelActorList;
  actors->init();
  model = nullptr;
}

void MiniMap::destroy() {
  for (Button2D* b :
       {&close_button, &all_button, &mine_button, &opponents_button, &owner_button, &profit_button, &land_value_button})
    b->destroy();
  for (Button2D& b : landmarks) b.destroy();
  release_textures();
  release_image();
  open = 0;
  closed_at = 0;
  city = image_city = nullptr;
  delete actors;
  actors = nullptr;
  // The view lets go of the scene before either is deleted, so it never holds a pointer to a freed
  // scene.
  if (view) view->set_scene(nullptr);
  delete view;
  view = nullptr;
  if (scene) scene->deinit();
  delete scene;
  scene = nullptr;
  model = nullptr;
}

void MiniMap::release_image() {
  if (map_image) texture_manager.release_texture(map_image);
  map_image = nullptr;
  image_built = 0;
}

void MiniMap::release_textures() {
  menus::give_back_texture(set_texture);
  for (Texture*& t : city_pictures) menus::give_back_texture(t);
}

void MiniMap::hide() {
  open = 0;
  closed_at = Misc::get_time();
}

// Runs at each opening. Buttons that exist are only moved, as left_x and extra_height follow the
// city; missing ones are created and get their tooltip only if that worked. With step 34 the
// filters stand at left_x + 24, + 58 and + 92.
void MiniMap::lay_out_buttons(i16 step) {
  const i16 w = i16(screen_layout.width);
  const i16 x = left_x, e = extra_height;
  struct Row {
    Button2D* b;
    const char *up, *down, *over, *disabled;
    i16 x, y, w, h;
    const char* tooltip;
  };
  const Row rows[] = {
      {&owner_button, "OWNERU", "OWNERD", "OWNERO", nullptr, i16(x + 3), 76, 28, 28, "OwnShow"},
      {&profit_button, "PROFITU", "PROFITD", "PROFITO", nullptr, i16(x + 3), 108, 28, 28, "ProShow"},
      {&land_value_button, "LANDVAU", "LANDVAD", "LANDVAO", nullptr, i16(x + 3), 140, 28, 28, "ValShow"},
      {&all_button, "ALLRESTU", "ALLRESTD", "ALLRESTO", "ALLRESTX", i16(x + 24), i16(e + 179), 32, 24, "AllShow"},
      {&mine_button, "MYRESTU", "MYRESTD", "MYRESTO", "MYRESTX", i16(x + 24 + step), i16(e + 179), 32, 24, "MyShow"},
      {&opponents_button, "OPPRESTU", "OPPRESTD", "OPPRESTO", "OPPRESTX", i16(x + 24 + 2 * step), i16(e + 179), 32, 24,
       "ComShow"},
  };
  for (const Row& r : rows) {
    if (!r.b->created) {
      if (r.b->create(r.x, r.y, bitmap_set, r.up, r.down, r.over, r.disabled, 0, 0, 0, 1, 1, 0, 0, 0))
        r.b->set_tooltip(r.tooltip);
    } else {
      // The rectangle's far corner is inclusive, hence the - 1: a 28-pixel button at x = 10 ends
      // at 37.
      r.b->set_rect(r.x, r.y, i16(r.x + r.w - 1), i16(r.y + r.h - 1));
    }
  }
  for (int i = 0; i < kLandmarks; ++i) {
    const Landmark& m = kLandmarkTable[i];
    const i16 mx = i16(w - 1 + m.dx), my = m.dy;
    if (!landmarks[i].created) {
      if (landmarks[i].create(mx, my, bitmap_set, "lndMarkU", "lndMarkU", "lndMarkO", nullptr, 0, 0, 0, 1, 1, 0, 0, 0))
        landmarks[i].set_tooltip(m.tooltip);
    } else {
      landmarks[i].set_rect(mx, my, -1, -1);
    }
  }
  // Not moved once created: right_x depends on the screen width alone, not on the city.
  if (!close_button.created && close_button.create(i16(right_x + 39), 33, bitmap_set, "CLOSEU", "CLOSED", "CLOSEO",
                                                   nullptr, 1, 0, 0, 1, 1, 0, 0, 0))
    close_button.set_tooltip("CloseMap");
}

void MiniMap::open_city_map() {
  City* c = city_view.get_city();
  // Another city's picture must go before the test for map_image below, or it would be kept for
  // the new city. The same city's picture, still held after a recent hide(), is reused as it is.
  if (c != image_city && map_image) release_image();
  // Set before frame_for(), because grid_w() and grid_h() read it.
  city = c;
  const Frame f = frame_for(i16(screen_layout.width), grid_w(), grid_h());
  left_x = f.left_x, right_x = f.right_x;
  extra_width = f.extra_width, extra_height = f.extra_height;
  lay_out_buttons(f.step);
  // The filter is the opener's: the player does not change it.
  for (Button2D* b : {&all_button, &mine_button, &opponents_button}) b->disable();
  restaurant_filter = city_map::kMine;
  menus::take_texture(set_texture, "MINIMAP");
  for (int i = 0; i < kCityPictures; ++i) menus::take_texture(city_pictures[i], kCityPictureNames[i]);
  if (!map_image) build_image();
  image_city = c;
}

// Without a picture there is nothing to renew; the next opening builds one with the current mode.
void MiniMap::refresh() {
  if (!city_view.get_city() || !map_image) return;
  release_image();
  build_image();
}

// The texture is w * k by h * k pixels, so a 40 x 30 city gets 80 x 60. map_pixels stays at one
// word a cell, and copy_into() does the enlarging.
void MiniMap::build_image() {
  if (image_built) return;
  City* c = city_view.get_city();
  if (!c || c->size_x <= 0 || c->size_y <= 0) return;
  const i32 w = c->size_x, h = c->size_y, k = cell_pixels(w, h);
  if (map_image && (i32(map_image->width) != w * k || i32(map_image->height) != h * k)) release_image();
  if (!map_image) {
    // Beyond what the device takes there is no picture, as for an empty grid.
    if (u32(w * k) > sys3d.caps.MaxTextureWidth || u32(h * k) > sys3d.caps.MaxTextureHeight) return;
    map_image = texture_manager.new_texture2d();
    map_image->create(u32(w * k), u32(h * k), 1, d3d_format_to_pixel_format(D3DFMT_A8R8G8B8), D3DPOOL_MANAGED);
  }
  city_map::pixels(*c, {colour_mode, restaurant_filter, building_panel_visible()}, map_pixels);
  copy_into(*map_image, map_pixels, w, h, k);
  image_built = 1;
}

// The modes and filters serve as indexes, so the order of both arrays must match their numbers. A
// value of 3 or more leaves its whole group up.
void MiniMap::push_mode_buttons() {
  Button2D* modes[] = {&owner_button, &profit_button, &land_value_button};
  Button2D* filters[] = {&all_button, &mine_button, &opponents_button};
  for (int i = 0; i < 3; ++i) modes[i]->pop(), filters[i]->pop();
  if (colour_mode < 3) modes[colour_mode]->push();
  if (restaurant_filter < 3) filters[restaurant_filter]->push();
}

// A cell is 256 world units and the picture's x is mirrored: with w = 100, wx = 2560 is cell 10
// and gives map_x = 89. As a cell may equal the grid size, map_x runs from -1 to w - 1 and map_y
// from 0 to h. A value that isn't finite counts as cell 0.
void MiniMap::screen_to_map(i32 sx, i32 sy, i32* map_x, i32* map_y) {
  float wx = 0, wy = 0;
  city_view.screen_to_ground(sx, sy, &wx, &wy, 0);
  const i32 w = grid_w(), h = grid_h();
  // Held to the grid before the conversion: a ray along the ground gives
  // points with no whole-number value.
  auto cell = [](float world, i32 n) {
    const float c = std::isfinite(world) ? std::clamp(world / 256.0f, -1.0f, float(n) + 1.0f) : 0.0f;
    return std::clamp(i32(c), 0, n);
  };
  *map_x = w - 1 - cell(wx, w);
  *map_y = cell(wy, h);
}

// While this holds, the map is neither drawn nor takes input, but it stays open and comes back by
// itself.
bool MiniMap::held_off() const { return script_seam().tutorial_running() && option_menu.is_visible(); }

void MiniMap::draw_frame() {
  const i16 e = extra_height;
  const i16 middle_x1 = i16(left_x + kPanelLtWidth), middle_x2 = i16(right_x - 1);
  // With extra_height 50, the top slice starts at y 32, the stretched row runs from 152 to 202,
  // and the bottom slice starts at 202.
  auto slices = [&](const char* name, i16 x, i16 x2) {
    view_2d.put_bitmap(x, kFrameY, name, bitmap_set, kWhite, 0, 0, 0, -1, 0, -1, kTopRows - 1, 0, x2, -1);
    view_2d.put_bitmap(x, i16(kFrameY + kTopRows), name, bitmap_set, kWhite, 0, 0, 0, -1, kBandRow, -1, kBandRow, 0, x2,
                       i16(e + kFrameY + kTopRows));
    view_2d.put_bitmap(x, i16(e + kFrameY + kTopRows), name, bitmap_set, kWhite, 0, 0, 0, -1, kBottomRow, -1, -1, 0, x2,
                       -1);
  };
  slices("panelLt", left_x, -1);
  slices("panelRt", right_x, -1);
  // Fills the columns a wide city adds: 150 cells leave 50 between the side pieces. Up to 100
  // cells these touch, middle_x1 lies one past middle_x2 and nothing is drawn.
  if (middle_x2 >= middle_x1) slices("panelCt", middle_x1, middle_x2);
  const i16 x = left_x;
  if (colour_mode == city_map::kByProfit) view_2d.put_bitmap(i16(x + 86), 56, "scabar", bitmap_set, kWhite);
  if (colour_mode == city_map::kByLandValue) {
    if (const i32 type = city_type(city))
      view_2d.put_texture(i16(x + 46), 69, city_pictures[type - 1], kWhite, 0, 0, 0, -1, -1, -1, -1, 0,
                          i16(x + 146 + extra_width), i16(e + 169));
    view_2d.put_bitmap(i16(x + 86), 56, "scabar2", bitmap_set, kWhite);
  }
  // Comes last, so the map lies over the city picture that the land value mode puts behind it.
  if (map_image) view_2d.put_texture(i16(x + kImageDx), kImageY, map_image, kWhite);
}

void MiniMap::draw_outline() {
  if (!map_image) return;
  i32 tl[2], tr[2], bl[2], br[2];
  const i32 left = screen_rect[0], right = screen_rect[1], top = screen_rect[2], bottom = screen_rect[3];
  screen_to_map(left, top, &tl[0], &tl[1]);
  screen_to_map(right, top, &tr[0], &tr[1]);
  screen_to_map(left, bottom, &bl[0], &bl[1]);
  screen_to_map(right, bottom, &br[0], &br[1]);
  const i16 ox = i16(left_x + kImageDx), oy = kImageY;
  const i32 k = cell_pixels();
  // One pixel a cell: each side the filled box between its ends. On a
  // larger picture such boxes would cover much of it: the sides as lines.
  auto side = [&](const i32* a, const i32* b, ColorRGBA colour) {
    if (k == 1)
      rect_between(ox, oy, a[0], a[1], b[0], b[1], colour);
    else
      view_2d.put_line(i16(ox + a[0] * k), i16(oy + a[1] * k), i16(ox + b[0] * k), i16(oy + b[1] * k), colour, colour);
  };
  // The top edge of the screen has its own colour, which shows which way round the view lies on
  // the map.
  side(tl, tr, kOutlineTop);
  side(tl, bl, kOutlineSide);
  side(bl, br, kOutlineSide);
  side(tr, br, kOutlineSide);
}

void MiniMap::paint_buttons(u8 layer) {
  // Done at every paint, so the buttons follow the fields even when set_colour_mode() or
  // set_filter() changed them without a click.
  push_mode_buttons();
  for (Button2D* b :
       {&close_button, &all_button, &mine_button, &opponents_button, &owner_button, &profit_button, &land_value_button})
    b->paint(layer);
  const i32 type = city_type(city);
  for (int i = 0; i < kLandmarks; ++i)
    if (type && kLandmarkTable[i].city_type == type) landmarks[i].paint(layer);
}

// One call draws the content of the lowest of the three bits that is set, while the buttons are
// painted for whatever layer is passed.
void MiniMap::draw(u8 layer) {
  if (!open || held_off()) return;
  if (layer & 1)
    draw_frame();
  else if (layer & 2)
    draw_outline();
  else if (layer & 4)
    font_verdana_10_bold_outline.put(i16(left_x + 26), 36, txt_basic.get_text("MINIMAP", 1), kWhite);
  paint_buttons(layer);
}

// True means the input was used here. The close button is asked first, then the choices, then the
// picture, and the first hit ends the search.
bool MiniMap::detect() {
  if (!open || held_off()) return false;
  if (close_button.detect()) {
    hide();
    return true;
  }
  struct Choice {
    Button2D* b;
    u16* field;
    u16 value;
  };
  const Choice choices[] = {
      {&owner_button, &colour_mode, city_map::kByOwner},
      {&profit_button, &colour_mode, city_map::kByProfit},
      {&land_value_button, &colour_mode, city_map::kByLandValue},
      {&all_button, &restaurant_filter, city_map::kAll},
      {&mine_button, &restaurant_filter, city_map::kMine},
      {&opponents_button, &restaurant_filter, city_map::kOpponents},
  };
  for (const Choice& c : choices) {
    if (!c.b->detect()) continue;
    *c.field = c.value;
    // The picture carries the old colouring, and build_image() would return at once while it is
    // marked as built, so it is released first.
    if (map_image) {
      release_image();
      build_image();
    }
    return true;
  }
  const i32 w = grid_w(), h = grid_h(), k = cell_pixels();
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  const i32 x0 = left_x + kImageDx;
  // The leftmost column and top row are left out, which keeps the target's x below the grid's full
  // width and its y above 0.
  if (mouse.button_held(0) && px > x0 && px < x0 + w * k && py >= kImageY + 1 && py < kImageY + h * k) {
    // Undoes the mirroring and the enlargement: in a 40-cell city with k = 2, a press 20 pixels
    // from the left gives (80 - 20) * 256 / 2 = 7680, the start of world cell 30.
    city_view.look_at_point(float(w * k - (px - x0)) * 256.0f / float(k), float(py - kImageY) * 256.0f / float(k),
                            false);
    return true;
  }
  return false;
}

void MiniMap::update() {
  if (open) {
    // The map gives way once a firm is being viewed; this starts the same countdown as the close
    // button.
    if (city_view.get_viewed_firm()) hide();
    return;
  }
  // Released once: the stamp goes with what it kept.
  if (closed_at && Misc::get_time() - closed_at >= kReleaseMs) {
    release_textures();
    release_image();
    closed_at = 0;
  }
}
