/*
 * Runs the interior build panel from creation to release: its buttons, its turning 3D preview, its
 * input and its painting. Init must come first, as it creates the buttons and the preview that the
 * rest works on. open() then rebuilds page tabs, category tabs and tiles in that order, since each
 * list depends on the selection in the one before, and show_panel() closes competing panels and
 * shows this one. While it is visible, HandleInput turns clicks into view modes of the city view,
 * Draw paints, and update turns the preview and follows a change of the viewed firm. After hide(),
 * update gives the panel's texture back once a hold time has passed.
 */
#include "play/panels/bars/inter_in.h"

#include <algorithm>

#include "app/mouse.h"
#include "app/vga_buf.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/misc.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/panel_actor_list.h"
#include "view/city_view.h"
#include "view/view_mode.h"
#include "world/firm/firm.h"
#include "play/panels/bars/messag_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/rest_pane.h"

InterIn interior_panel;
BmpRes interior_panel_res;

namespace {

using menus::kWhite;

constexpr float kPreviewZoom = 8.0f;
constexpr float kPreviewFar = 16392.0f;
// Radians, equal to 30 degrees.
constexpr float kPreviewTilt = 0.5235988f;
constexpr float kPreviewDistance = 100.0f;

// The panel keeps still while a tutorial runs under the pause menu.
bool inter_paused() { return script_seam().tutorial_running() && option_menu.is_visible(); }

}  // namespace

bool InterIn::Init() {
  // Set before the first create call, because the buttons take the bitmap set as an argument.
  bitmap_set = &interior_panel_res;
  BmpRes* set = bitmap_set;
  add_item.create(i16(x2 - 151), i16(y1 + 9), set, "aitem_up", "aitem_dn", "aitem_hl", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
  delete_item.create(i16(x2 - 123), i16(y1 + 9), set, "ditem_up", "ditem_dn", "ditem_hl", nullptr, 0, 0, 0, 1, 1, 0, 0,
                     0);
  add_room.create(i16(x2 - 95), i16(y1 + 9), set, "aroom_up", "aroom_dn", "aroom_hl", "aroom_ds", 0, 0, 0, 1, 1, 0, 0,
                  0);
  add_room.set_disabled_tooltip("aroom_ds");
  // The rooms' own pieces (a kitchen's tools among them) are offered once a
  // room is picked with this tool: its help says so.
  add_room.set_tooltip("aroom_up");
  delete_room.create(i16(x2 - 67), i16(y1 + 9), set, "droom_up", "droom_dn", "droom_hl", "droom_ds", 0, 0, 0, 1, 1, 0,
                     0, 0);
  delete_room.set_disabled_tooltip("droom_ds");
  close_button.create(i16(x2 - 23), i16(y1 + 1), set, "close_up", "close_dn", "close_hl", nullptr, 0, 0, 0, 1, 1, 0, 0,
                      0);
  close_button.set_tooltip("CloseInt");
  page_tabs.clear(), category_tabs.clear(), tiles.clear();
  tile_bar.create(i16(x2 - 27), i16(y1 + 40), i16(x2 - 18), i16(y1 + 159), 1, &InterIn::paint_scroll_bar, 0, 1, 1);
  tile_bar.set_range(0, 0, 0);
  tile_bar.enable_wheel();
  preview_scene.init();
  preview_view.reset(new (std::nothrow) View3D);
  preview_actors.reset(new (std::nothrow) PanelActorList);
  // Both allocations report failure as null instead of throwing, so they are checked together
  // before either is used.
  if (!preview_view || !preview_actors) err.out_of_memory();
  preview_view->init();
  preview_view->set_clear(0, 1, D3DCOLOR(0));
  preview_actors->init();
  preview_actor = 0;
  std::fill(std::begin(member_actors), std::end(member_actors), 0);
  member_count = 0;
  // The same square is written out in press_in_preview; move one and the other must follow.
  preview_view->set_viewport(&back_buffer, &depth_buffer, x1 + 19, y1 + 43, x1 + 106, y1 + 130);
  preview_view->set_projection(kPreviewZoom, kPreviewFar, kPreviewFar);
  preview_view->set_scene(&preview_scene);
  Camera3D cam;
  cam.v_dir = kPreviewTilt;
  cam.dist = kPreviewDistance;
  preview_view->set_camera(&cam);
  swatch = nullptr;
  room_kind = kOpenStorey;
  selected_page = selected_category = selected_entry = first_tile = 0;
  // Zero means no texture is waiting to be given back.
  closed_at = 0;
  built = 0;
  dragging = 0;
  return true;
}

bool InterIn::Release() {
  // Runs first, while the preview's scene, view and actor list still exist.
  clear_preview();
  preview_scene.deinit();
  tile_bar.destroy();
  free_button_list(page_tabs);
  free_button_list(category_tabs);
  free_button_list(tiles);
  for (Button2D* b : {&add_item, &delete_item, &add_room, &delete_room, &close_button}) b->destroy();
  bitmap_set = nullptr;
  menus::give_back_texture(bitmap_texture);
  preview_actors.reset();
  if (preview_view) preview_view->deinit();
  preview_view.reset();
  release_swatch();
  selected_page = selected_category = selected_entry = first_tile = 0;
  return true;
}

// Tests where the button went down, not where the mouse is now, so a drag that began in the
// preview goes on outside it. The edges themselves do not count.
bool InterIn::press_in_preview() const {
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  return px > x1 + 19 && px < x1 + 106 && py > y1 + 43 && py < y1 + 130;
}

void InterIn::turn_by_drag() {
  if (!preview_view) return;
  Camera3D cam;
  preview_view->get_camera(&cam);
  // The first call of a drag stores the camera's angle, and later calls measure from it.
  if (!dragging) {
    dragging = 1;
    drag_base_angle = cam.h_dir;
  }
  // The turn is the whole distance from the press point, scaled and held to kDragLimit either way,
  // so it does not build up from frame to frame. Moving the mouse right makes it negative and
  // h_dir larger. The automatic turn in update is overwritten by the next call.
  const float turn = std::clamp(float(mouse.press_x(0) - mouse.x) / kDragScale, -kDragLimit, kDragLimit);
  cam.h_dir = drag_base_angle - turn;
  preview_view->set_camera(&cam);
}

// True means the input was used up. The four tool buttons switch the view mode and still return
// false, while closing, tabs, tiles, scrolling and the preview return true.
bool InterIn::HandleInput(u8 already_handled) {
  if (inter_paused() || already_handled) return false;
  if (add_item.detect()) {
    city_view.set_view_mode(ViewMode(ViewMode::kMoveItem));
    return false;
  }
  if (delete_item.detect()) {
    city_view.set_view_mode(ViewMode(ViewMode::kRemoveItem));
    return false;
  }
  if (add_room.detect()) {
    city_view.set_view_mode(ViewMode(ViewMode::kAdjustRoom));
    return false;
  }
  if (delete_room.detect()) {
    city_view.set_view_mode(ViewMode(ViewMode::kDeleteRoom));
    return false;
  }
  if (close_button.detect(kEscape)) {
    hide();
    return true;
  }
  // Escape that the close button did not take is still reported as used, so it goes no further.
  if (mouse.key_char == kEscape) return true;
  if (detect_page_tabs() || detect_category_tabs()) {
    // A new tab ends whatever placing mode an earlier tile had started.
    city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
    return true;
  }
  if (detect_item_tiles()) return true;
  if (tile_bar.detect()) {
    const Grid g = grid_for(category_id());
    // The bar's position is a row: row 2 of a grid with 4 columns makes tile 9 the first. An empty
    // list keeps 0, the mark for no tiles.
    first_tile = tiles.empty() ? 0 : i16(tile_bar.pos * g.columns + 1);
    layout_item_tiles(g.page, g.rows, g.columns, i16(x1 + kGridDx), i16(y1 + kGridDy), kTile, g.tile_h, kTileGap);
    return true;
  }
  if (mouse.button_held(0) && press_in_preview()) {
    // Without a selected tile nothing turns, but a press in the preview is used up all the same.
    if (selected_entry) turn_by_drag();
    return true;
  }
  // Reached once the preview is no longer held, so the next drag takes a fresh base angle.
  dragging = 0;
  return false;
}

void InterIn::draw_background() {
  view_2d.put_bitmap(x1, y1, "back_lt", bitmap_set, kWhite);
  // The middle piece is stretched from x1 + 360 to x2 - 47, and the right piece begins at the next
  // pixel.
  view_2d.put_bitmap(i16(x1 + 360), y1, "back_ct", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2 - 47), y2);
  view_2d.put_bitmap(i16(x2 - 46), y1, "back_rt", bitmap_set, kWhite);
}

void InterIn::push_mode_button() {
  // The buttons follow the city view's mode rather than their own clicks, so a mode changed
  // elsewhere also pops or pushes them.
  const i8 m = city_view.current_mode().get();
  const std::pair<Button2D*, i8> kButtons[] = {{&add_item, ViewMode::kMoveItem},
                                               {&delete_item, ViewMode::kRemoveItem},
                                               {&add_room, ViewMode::kAdjustRoom},
                                               {&delete_room, ViewMode::kDeleteRoom}};
  for (const auto& [b, mode] : kButtons) {
    if (m == mode)
      b->push();
    else
      b->pop();
  }
}

bool InterIn::Draw(u8 layer) {
  if (!visible || inter_paused()) return false;
  // Asked for on each draw, because update gives the texture back some time after the panel was
  // hidden.
  menus::take_texture(bitmap_texture, "INTERIN");
  if (layer & 1) {
    draw_background();
    push_mode_button();
  }
  for (Button2D* b : {&add_item, &delete_item, &add_room, &delete_room, &close_button}) b->paint(layer);
  tile_bar.paint(layer);
  draw_info_pane(layer);
  paint_tab_list(page_tabs, layer);
  paint_tab_list(category_tabs, layer);
  paint_item_tiles(layer);
  return true;
}

void InterIn::open(i32 kind) {
  // Stays 0 until the lists and the preview are complete; show_panel reads it to tell whether the
  // preview still has to be built.
  built = 0;
  room_kind = i16(kind);
  // Passing true keeps the old page and category where the new room kind has them too.
  build_page_tabs(true);
  build_category_tabs(true);
  build_item_list();
  if (!visible) set_preview_lights();
  build_preview();
  built = 1;
}

void InterIn::show_panel() {
  // The panels the strip stands in for close, each stamping its close time.
  if (chef_panel.is_open()) chef_panel.close_and_stamp();
  if (food_menu_interface.is_open()) {
    food_menu_interface.close_and_stamp();
    food_menu_interface.set_menu(0);
  }
  if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
  if (game_option_menu.is_open()) game_option_menu.close();
  if (customer_panel.is_open()) customer_panel.close_and_stamp();
  if (restaurant_panel.is_open()) {
    restaurant_panel.hide();
    restaurant_panel.after_hide();
  }
  if (adventure_panel.is_open()) {
    adventure_panel.close();
    adventure_panel.close_detail();
  }
  if (mini_map.is_open()) {
    mini_map.hide();
    mini_map.after_hide();
  }
  if (report_panel.window_or_page_visible()) report_panel.close();
  if (message_panel.is_visible()) message_panel.close_and_stamp();
  if (!built) {
    set_preview_lights();
    build_preview();
  }
  Panel2D::show();
}

void InterIn::hide() {
  // Starts the hold time after which update gives the texture back; showing the panel again before
  // then avoids a reload.
  closed_at = Misc::get_time();
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  release_swatch();
  clear_preview();
  dragging = 0;
  Panel2D::hide();
}

void InterIn::update() {
  if (!created) return;
  if (visible) {
    if (inter_paused())
      disable_input();
    else
      enable_input();
    Firm* f = city_view.get_viewed_firm();
    // When another firm comes into view, the lists no longer fit it: the mode is reset and the
    // panel opened again on the open storey.
    if (f && f->record_no != city_view.last_seen_firm) {
      city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
      open(kOpenStorey);
      show_panel();
    }
  } else if (closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
    menus::give_back_texture(bitmap_texture);
    // Cleared so that the texture is given back once for each closing.
    closed_at = 0;
  }
  if (!preview_view) return;
  // The camera turns only while the single piece or the first member of a set has a live actor.
  if ((preview_actor && (*preview_actors)[preview_actor]) ||
      (member_actors[0] && (*preview_actors)[member_actors[0]])) {
    Camera3D cam;
    preview_view->get_camera(&cam);
    // Scaled by the elapsed time, so the speed does not depend on the frame rate.
    cam.h_dir -= float(sys.elapsed_ms) * kTurnPerMs;
    preview_view->set_camera(&cam);
  }
}
