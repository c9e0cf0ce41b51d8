// The road a player takes through the game, end to end, in processes of
// their own: the program entry on a copy of the built demo data with a
// private home, time from the wait hook and input only from the platform's
// feed, each step waiting, with a bound, for the screen or panel it needs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "app/sys.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "game/message.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/city_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/recipe_res.h"
#include "world/food/recipe_array.h"
#include "gfx/video_config.h"
#include "platform/math/mtk.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "gfx/sys3d.h"
#include "ui/font_2d.h"
#include "play/panels/bars/top_bar.h"
#include "platform/input/dik.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/bever_in.h"
#include "app/interface_texts.h"
#include "world/city/occupier_array.h"
#include "world/city/building.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "platform/input/input_feed.h"
#include "platform/local_time.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/world_checksum.h"
#include "view/city_view.h"
#include "wiring.h"
#include "world/city/city.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

using namespace playerflow;
using namespace roadinput;

u16 founded_firm = 0;  // the founding road's own restaurant, once founded

Firm* road_firm() {
  if (founded_firm) return occupier_array[founded_firm] ? occupier_array[founded_firm]->as_firm() : nullptr;
  City* c = city_view.get_city();
  for (i32 i = 1; c && i <= c->firm_count(); ++i)
    if (Firm* f = c->get_firm(i); f && f->group_recno == 1) return f;
  return nullptr;
}

const Button2D& bar_button(int b) { return bot_menu_bar.buttons[b]; }

// Clicks a button every 40 frames until `done` holds: a page turned or a
// report proceeded through as often as it takes. No button: no click.
void add_click_until(const std::string& name, std::function<bool()> done, std::function<const Button2D*()> button) {
  add_act(
      name,
      [done, button] {
        if (done()) return true;
        const Button2D* b = button();
        if (!b) return false;
        if (flow.since % 40 == 20) {
          const auto [x, y] = centre_of(*b);
          point_at(x, y);
          plat::input_feed::mouse_move(1, 1, flow_clock);
          plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
        } else if (flow.since % 40 == 24) {
          plat::input_feed::mouse_button(0, true, flow_clock);
        } else if (flow.since % 40 == 28) {
          plat::input_feed::mouse_button(0, false, flow_clock);
        }
        return false;
      },
      [] {}, 400);
}

constexpr int kRoadDishes = 3;
constexpr i32 kGuestsInPicture = 4;
constexpr i32 kRoadRoles[] = {kUnitChef, kUnitCaptain, kUnitServer, kUnitPorter, kUnitReceptionist};
float road_price = 0, road_drink_price = 0;
// Tea: a hot drink, which needs no licence.
u16 road_drink_id() { return u16(std::max<i16>(beverage_res.search("TEA"), 0)); }
float road_cash_before = 0;
i32 road_sets = 0;
constexpr u32 kMonthFrames = 60000;  // an open day at the highest speed, with room to spare
constexpr const char* kRoadSaveName = "road";

constexpr u32 kReportBorder = 0xC8AA6E, kProceedFace = 0x966E3C;  // the month's report

i64 cents(float v) { return std::llround(double(v) * 100.0); }

constexpr u32 kRoadSeedSeconds = 1230000000;

std::string road_home() {
  const char* home = std::getenv("KV_ROAD_HOME");
  return home ? home : kvtest::work_dir() + "/road-home";
}

// The checksum's parts as one line of text, to hand to the next process.
std::string checksum_text(const kvtest::WorldChecksum& c) {
  std::string t;
  for (u64 v : {c.generator, c.clock, c.units, c.orders, c.opinions, c.books, c.streets}) t += std::to_string(v) + " ";
  return t;
}

kvtest::WorldChecksum checksum_of_text(const std::string& t) {
  kvtest::WorldChecksum c;
  std::sscanf(t.c_str(), "%lu %lu %lu %lu %lu %lu %lu", &c.generator, &c.clock, &c.units, &c.orders, &c.opinions,
              &c.books, &c.streets);
  return c;
}

// Compares the whole world, generator and streets included, with what the
// road's process wrote to `file`.
void check_world_as(const std::string& file, const std::string& when) {
  const std::vector<unsigned char> text = kvtest::read_file(road_home() + "/" + file);
  const kvtest::WorldChecksum expected = checksum_of_text(std::string(text.begin(), text.end()));
  const kvtest::WorldChecksum now = kvtest::world_checksum();
  flow.check(!text.empty() && expected == now, "the world " + when +
                                                   " as the road's process had it (first part apart: " +
                                                   (text.empty() ? "no record" : expected.first_difference(now)) + ")");
}

// The recipe book's type of the i-th filled tab.
RecipeTypeSlot* recipe_slot(int i) {
  for (RecipeTypeSlot& t : recipe_menu_interface.slots)
    if (t.tab.visible && !t.rows.empty() && i-- == 0) return &t;
  return nullptr;
}

FdMenuLine* first_dish_line() {
  const FdMenuIn& book = food_menu_interface;
  for (const FdMenuLineGroup& g : book.groups)
    for (const auto& l : g.lines)
      if (l->kind == FdMenuLine::kDish && (l->page == book.current_page || l->page == book.current_page + 1))
        return l.get();
  return nullptr;
}

FoodMenuDish* first_dish() {
  FdMenuLine* l = first_dish_line();
  FoodMenu* m = food_menu_array[road_firm()->food_menu_recno];
  return l && m ? m->get_dish(i32(l->main.tag)) : nullptr;
}

// The cash as the top bar writes it for a player: whole dollars (cut
// toward zero), thousands apart by commas, a debt in brackets.
std::string cash_text(float cash) {
  const long long v = static_cast<long long>(cash);
  const std::string d = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return v < 0 ? "(" + out + ")" : out;
}

// The lit pixels (light text over a dark field) of a rectangle of the back
// buffer, cut to their bounding box; empty when none is lit.
std::vector<std::string> lit_rows(i32 x1, i32 y1, i32 x2, i32 y2) {
  const std::vector<u32> px = kvtest::back_buffer_pixels(x1, y1, x2, y2);
  const i32 w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (px.size() != size_t(w) * size_t(h)) return {};
  auto lit = [&](i32 x, i32 y) {
    const u32 c = px[size_t(y) * size_t(w) + size_t(x)];
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 150;
  };
  i32 lx = w, hx = -1, ly = h, hy = -1;
  for (i32 y = 0; y < h; ++y)
    for (i32 x = 0; x < w; ++x)
      if (lit(x, y)) lx = std::min(lx, x), hx = std::max(hx, x), ly = std::min(ly, y), hy = std::max(hy, y);
  std::vector<std::string> rows;
  for (i32 y = ly; y <= hy; ++y) {
    std::string row;
    for (i32 x = lx; x <= hx; ++x) row += lit(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The figure the top bar shows in its cash field against the company's
// cash: the expected text is drawn with the bar's font into a scratch strip
// of the back buffer (the next frame paints over it), and the two pictures
// of lit pixels must match.
void check_cash_on_screen(const std::string& when) {
  const std::string expected = cash_text(group_array[1]->get_cash());
  const i32 fx1 = top_menu_bar.x[0] + 52, fx2 = top_menu_bar.x[0] + 131;
  constexpr i32 kFieldTop = 1, kFieldBottom = 22, kScratchY = 400;
  const std::vector<std::string> shown = lit_rows(fx1, kFieldTop, fx2, kFieldBottom);
  D3DVIEWPORT9 whole{0, 0, 1024, 768, 0.0f, 1.0f};
  sys3d.device->SetViewport(&whole);
  const D3DRECT scratch{fx1, kScratchY, fx2 + 1, kScratchY + 24};
  sys3d.device->Clear(1, &scratch, D3DCLEAR_TARGET, 0xFF18161Cu, 1.0f, 0);  // the field's dark fill
  font_verdana_10_bold.put(i16(fx1 + 4), i16(kScratchY + 4), expected.c_str(), ColorRGBA(255, 255, 255, 255));
  view_2d.render();
  const std::vector<std::string> drawn = lit_rows(fx1, kScratchY, fx2, kScratchY + 23);
  std::string picture;
  for (const std::string& row : shown) picture += "\n  " + row;
  flow.check(!drawn.empty() && shown == drawn,
             "the top bar's cash " + when + " reads " + expected + " (the field's lit pixels:" + picture + ")");
}

void plan_title_to_sandbox(const char* city = "Harbourton") {
  roadinput::SandboxSteps steps;
  steps.at_title = [] { add_screen("title", [] { return main_menu.drop.phase == 0 && after_frames(3); }); };
  if (std::strcmp(city, "Millbrook") == 0)
    steps.on_second_page = [] {
      // Millbrook checked, then Harbourton unchecked.
      for (i32 box : {1, 0})
        add_click_at(
            std::string("city box ") + std::to_string(box),
            [box] {
              const Button2D& b = *sand_box_panel.city_boxes[size_t(box)];
              return std::pair<i32, i32>{b.x1 + 4, b.y1 + 8};
            },
            [] { return sand_box_panel.page == 2 && sand_box_panel.city_boxes.size() == 2 && after_frames(5); });
      add_check(
          "Millbrook alone checked", [] { return after_frames(3); },
          [] {
            flow.check(sand_box_panel.checked_city_count() == 1 && sand_box_panel.city_boxes[1]->pushed,
                       "Millbrook alone checked");
          });
    };
  add_title_sandbox(steps);
  add_screen("city", [] { return !sand_box_panel.is_visible() && game.ingame_ready && after_frames(20); });
  add_check(
      std::string("the sandbox game on ") + city,
      [] { return !sand_box_panel.is_visible() && game.ingame_ready && after_frames(5); },
      [city] {
        City* c = city_view.get_city();
        flow.check(c && std::strcmp(city_res[c->city_res_id].name, city) == 0, std::string("in ") + city);
        // Millbrook's one player spot is the campaigns': a sandbox there
        // starts with none.
        if (std::strcmp(city, "Harbourton") == 0) flow.check(road_firm() != nullptr, "the player's restaurant");
        // The view's middle and the middles of its quarters show the city,
        // not the pale sky beyond its edge.
        for (const auto& [x, y] : {std::pair{512, 384}, std::pair{256, 192}, std::pair{768, 192}, std::pair{256, 576},
                                   std::pair{768, 576}}) {
          const u32 p = pixel(x, y);
          flow.check(((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) < 200 || (p & 0xFF) < 200,
                     "the city in view at " + std::to_string(x) + "," + std::to_string(y));
        }
        check_cash_on_screen("at the start");
      });
}

i32 units_of(const Firm& f, i32 role) {
  i32 n = 0;
  for (i32 i = 1; i <= f.unit_count(); ++i)
    if (const Unit* u = unit_array.is_deleted(f.get_unit(i)) ? nullptr : unit_array[f.get_unit(i)])
      n += u->f.unit_type == role;
  return n;
}

// Hiring one person of a role through the staff panel's hiring page: the
// list turned by the wheel until the role's first candidate shows, its
// row, Yes, and the message read.
void plan_hire(i32 role) {
  static i32 before = 0;
  const std::string what = "hire role " + std::to_string(role);
  add_pick_hire_row(what, role, [role] { before = units_of(*road_firm(), role); });
  add_click_button(what + ": yes", [] { return &chef_panel.btn_hire_yes; });
  add_key(what + ": read the message", dik::RETURN, [] { return chef_panel.popup_1.is_open() && after_frames(3); });
  add_check(
      what + ": hired", [] { return after_frames(3); },
      [role] { flow.check(units_of(*road_firm(), role) == before + 1, "one more of the role in the restaurant"); });
}

// The screen point over a storey cell's centre; false off the view or
// under the build strip.
bool cell_on_screen(Floor& storey, i32 cx, i32 cy, i32* sx, i32* sy) {
  D3DMATRIX m;
  std::memcpy(&m, storey.world_matrix, sizeof m);
  D3DVECTOR p{float(cx) * 16 + 8, float(cy) * 16 + 8, 0};
  point_transform(p, m);
  i32 vx = 0, vy = 0;
  View3D* v = city_view.view3d;
  if (!v->project_point(p, &vx, &vy, nullptr) || !v->viewport_to_screen(vx, vy, sx, sy)) return false;
  return *sy > 60 && *sy < interior_panel.y1 - 20 && *sx > 20 && *sx < 1000;
}

// A free cell in view where the chosen set or item fits, as the player
// looks for one, and its screen point; the cell (-1, -1) when none.
struct Spot {
  i32 cx = -1, cy = -1, sx = -1, sy = -1;
};

ItemPlace place_of(i16 record, i32 dir, i32 x, i32 y) {
  ItemPlace p;
  p.item_class = item_res[record].item_class;
  p.item_type = item_res[record].type;
  p.item_id = record;
  p.direction = i8(dir);
  p.x1 = i16(x), p.y1 = i16(y);
  p.x2 = i16(x + item_res[record].get_width(dir) - 1), p.y2 = i16(y + item_res[record].get_height(dir) - 1);
  return p;
}

// Whether, with the piece set down there, a person can still walk between
// the places where the room's pieces (the new one, the door's inside) are
// used: the placing rules keep each such place free, but not the way to
// it, and a cook shut out of his cooktop never cooks its dishes.
bool uses_stay_reachable(const Floor& storey, u16 room, const ItemPlace* mine) {
  const i32 w = storey.grid_width, h = storey.grid_height;
  auto open = [&](i32 px, i32 py) {
    if (px < 0 || py < 0 || px + 1 >= w || py + 1 >= h) return false;
    for (i32 cx = px; cx <= px + 1; ++cx)
      for (i32 cy = py; cy <= py + 1; ++cy)
        if (storey.get_room_at(cx, cy) != room ||
            (mine && cx >= mine->x1 && cx <= mine->x2 && cy >= mine->y1 && cy <= mine->y2))
          return false;
    return storey.check_area(px, py, px + 1, py + 1, true);
  };
  std::vector<std::pair<i32, i32>> uses;
  auto add_uses = [&](const ItemPlace& p) {
    const ItemInfo& info = item_res[p.item_id];
    for (i32 slot = 0; slot < ItemInfo::kUseSlots; ++slot) {
      i32 bx = 0, by = 0, bdir = 0;
      if ((info.use_dx[slot] || info.use_dy[slot]) && p.find_use_cell(ItemPlace::kPlain, 2, 2, bx, by, bdir, 0, slot) &&
          open(bx, by))
        uses.emplace_back(bx, by);
    }
  };
  if (mine) add_uses(*mine);
  for (i32 i = 1; i <= storey.item_count(); ++i)
    if (Item* other = storey.get_item2(i)) {
      ItemPlace p;
      other->get_place(p);
      add_uses(p);
    }
  if (uses.empty()) return true;
  std::vector<u8> seen(size_t(w * h), 0);
  std::vector<std::pair<i32, i32>> todo{uses[0]};
  seen[size_t(uses[0].second * w + uses[0].first)] = 1;
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const i32 nx = px + dx, ny = py + dy;
      if (!open(nx, ny) || seen[size_t(ny * w + nx)]) continue;
      seen[size_t(ny * w + nx)] = 1;
      todo.emplace_back(nx, ny);
    }
  }
  return std::all_of(uses.begin(), uses.end(), [&](const auto& u) { return seen[size_t(u.second * w + u.first)]; });
}

// The founding road fills a small new kitchen: its pieces go in rows from
// the far wall up, each where the others stay within reach. (The month
// road keeps the first free column of the Copper Pot's large kitchen.)
bool fill_kitchen_from_far_wall = false;

Spot free_spot(bool is_set, i16 record) {
  Floor* storey = city_view.get_floor();
  const u16 room = city_view.room;
  Spot s;
  // Inside a room the first column from its west wall, where a piece
  // blocks no way through.
  const i32 margin = room ? 0 : 3;  // a set stays off the storey's edge
  const bool from_far_wall = fill_kitchen_from_far_wall && room && !is_set;
  for (i32 x = 1; storey && x + margin < storey->grid_width; ++x)
    for (i32 k = 1; k + margin < storey->grid_height; ++k) {
      const i32 y = from_far_wall ? storey->grid_height - 1 - k : k;
      if (room && storey->get_room_at(x, y) != room) continue;
      const bool fits = is_set ? storey->can_place_item_set(record, 0, i16(x), i16(y))
                               : storey->can_place_item(record, city_view.item_dir, i16(x), i16(y));
      const ItemPlace here = from_far_wall ? place_of(record, city_view.item_dir, x, y) : ItemPlace{};
      if (fits && from_far_wall && !uses_stay_reachable(*storey, room, &here)) continue;
      if (fits && cell_on_screen(*storey, x, y, &s.sx, &s.sy)) return s.cx = x, s.cy = y, s;
    }
  return {};
}

// The item class the view sets down against a wall, where the pointer
// picks a wall rather than a cell.
constexpr i16 kWallDoorClass = 6;

// Whether the door's standing places are clear of where people stand to
// use the storey's other pieces: a player keeps a door out of the way of
// the dishwasher's user.
bool door_clear_of_work(const Floor& storey, i16 record, i32 dir, i32 x, i32 y) {
  ItemPlace door = place_of(record, dir, x, y);
  i32 mine[ItemPlace::kMaxUseBlocks][2], theirs[ItemPlace::kMaxUseBlocks][2];
  const i32 n = door.collect_use_blocks(mine);
  for (i32 i = 1; i <= storey.item_count(); ++i) {
    Item* other = storey.get_item2(i);
    if (!other) continue;
    ItemPlace p;
    other->get_place(p);
    const i32 m = p.collect_use_blocks(theirs);
    for (i32 a = 0; a < n; ++a)
      for (i32 b = 0; b < m; ++b)
        if (std::abs(mine[a][0] - theirs[b][0]) <= 1 && std::abs(mine[a][1] - theirs[b][1]) <= 1) return false;
  }
  return true;
}

// A screen point over a wall where the door fits, found as the view reads
// the pointer there; the cell (-1, -1) when none.
Spot wall_spot(i16 record) {
  Floor* storey = city_view.get_floor();
  Firm* firm = city_view.get_viewed_firm();
  for (i32 sy = 70; storey && sy < interior_panel.y1 - 20; sy += 8)
    for (i32 sx = 20; sx < 1000; sx += 8) {
      i32 wx = 0, wy = 0, wdir = 0;
      if (city_view.pick_wall(sx, sy, &wx, &wy, &wdir, item_res[record].item_class, storey->floor_no, firm) &&
          door_clear_of_work(*storey, record, wdir, wx, wy) &&
          storey->check_door_place(record, i8(wdir), i16(wx), i16(wy)) != 0)
        return {wx, wy, sx, sy};
    }
  return {};
}

Spot spot_for(bool is_set, i16 record) {
  return !is_set && item_res[record].item_class == kWallDoorClass ? wall_spot(record) : free_spot(is_set, record);
}

// A cell of a room of the kind on the shown storey, in view, as the centre
// of the room's cells lies; (-1, -1) when none.
std::pair<i32, i32> room_on_screen(i32 kind) {
  Floor* storey = city_view.get_floor();
  for (i32 y = 1; storey && y + 1 < storey->grid_height; ++y)
    for (i32 x = 1; x + 1 < storey->grid_width; ++x) {
      const u16 r = storey->get_room_at(x, y);
      i32 sx = 0, sy = 0;
      // A cell whose neighbours are all the room's: away from its walls.
      if (!r || room_array[r]->kind != kind || storey->get_room_at(x - 1, y - 1) != r ||
          storey->get_room_at(x + 1, y + 1) != r || !cell_on_screen(*storey, x, y, &sx, &sy))
        continue;
      return {sx, sy};
    }
  return {-1, -1};
}

// The storey's items as (item id, first cell) triples.
using Piece = std::array<i32, 3>;
std::vector<Piece> storey_pieces(const Floor& storey) {
  std::vector<Piece> out;
  for (i32 i = 1; i <= storey.item_count(); ++i)
    if (const Item* it = storey.get_item2(i)) out.push_back({it->item_id, it->x1, it->y1});
  std::sort(out.begin(), out.end());
  return out;
}

Button2D* tab_tagged(const std::vector<Button2D*>& list, u32 tag) {
  for (Button2D* b : list)
    if (b->tag == tag) return b;
  return nullptr;
}

// What the road bought from the catalogue, to find on the storey later.
struct Bought {
  bool is_set = false;
  i16 record = 0;
  std::vector<Piece> pieces;  // the items it put on the storey
};
Bought road_table, road_lamp, road_tool, road_door;
Bought founded_tools[4];  // the founding road's kitchen pieces

// One piece from the interior build strip's catalogue, as a player buys
// it: the strip, the page and category tabs, the first tile, then free
// floor in view (the view scrolled by the arrow key until some shows
// above the strip) and a click on it; the piece stands there, paid for.
bool is_cooking_tool(i32 record);

void plan_buy(
    const std::string& what, i16 page, i16 category, bool is_set, Bought* bought, i32 room_kind = 0,
    std::function<bool(i32)> wanted = [](i32) { return true; }) {
  static i32 pieces_before = 0;
  static std::vector<Piece> items_before;
  static float cash_before = 0;
  static Spot spot;
  add_click_button(
      what + ": the interior build strip", [] { return &bar_button(BotBarIn::interior); },
      [] { return !interior_panel.is_visible() && after_frames(3); });
  if (room_kind) {
    // The strip's room tool, then a click inside the room: the catalogue
    // turns to the room's pages.
    add_click_button(
        what + ": the room tool", [] { return &interior_panel.add_room; },
        [] { return interior_panel.is_visible() && after_frames(5); });
    add_click_at(
        what + ": the room", [room_kind] { return room_on_screen(room_kind); },
        [room_kind] {
          return city_view.current_mode().get() == ViewMode::kAdjustRoom && room_on_screen(room_kind).first >= 0 &&
                 after_frames(3);
        });
  }
  add_click_button(
      what + ": its page", [page] { return tab_tagged(interior_panel.page_tabs, u32(page)); },
      [page] {
        return interior_panel.is_visible() && tab_tagged(interior_panel.page_tabs, u32(page)) && after_frames(5);
      });
  add_click_button(
      what + ": its category", [category] { return tab_tagged(interior_panel.category_tabs, u32(category)); },
      [page, category] {
        return interior_panel.page_id() == page && tab_tagged(interior_panel.category_tabs, u32(category)) &&
               after_frames(3);
      });
  // The first tile shown of a wanted piece.
  auto tile = [wanted]() -> Button2D* {
    for (Button2D* t : interior_panel.tiles)
      if (t->x2 > t->x1 && wanted(i32(t->tag))) return t;
    return nullptr;
  };
  // The grid turned by the wheel over it until such a tile shows.
  add_act(
      what + ": its tile in view",
      [category, tile] {
        if (interior_panel.category_id() != category || !after_frames(3)) return false;
        if (tile()) return true;
        if (flow.since % 8 == 0) {
          const ScrollBar2D& bar = interior_panel.tile_bar;
          point_at(interior_panel.x1 + 400, interior_panel.y1 + 70);
          plat::input_feed::mouse_move(1, 1, flow_clock);
          plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
          if (bar.pos < bar.max_pos()) plat::input_feed::mouse_wheel(-120, flow_clock + 2);
        }
        return false;
      },
      [] {}, 300);
  add_click_button(what + ": its tile", tile, [tile] { return tile() && after_frames(3); });
  const i8 mode = is_set ? ViewMode::kPlaceItemSet : ViewMode::kPlaceItem;
  add_act(
      what + ": a free spot", [mode] { return city_view.current_mode().get() == mode && after_frames(3); },
      [is_set, bought] {
        bought->is_set = is_set;
        bought->record = i16(is_set ? city_view.item_set_record : city_view.item_record);
        Floor* storey = city_view.get_floor();
        pieces_before = storey ? (is_set ? storey->extra_list_count() : storey->item_count()) : 0;
        items_before = storey ? storey_pieces(*storey) : std::vector<Piece>{};
        cash_before = group_array[1]->get_cash();
        if (spot_for(is_set, bought->record).cx < 0) plat::input_feed::key(dik::DOWN, true, flow_clock);
      });
  add_act(
      what + ": free floor in view", [bought] { return spot_for(bought->is_set, bought->record).cx >= 0; },
      [] { plat::input_feed::key(dik::DOWN, false, flow_clock); }, 600);
  add_point(
      what + ": over the spot",
      [bought] {
        spot = spot_for(bought->is_set, bought->record);
        return std::pair<i32, i32>{spot.sx, spot.sy};
      },
      [] { return after_frames(30); });
  add_click_at(what + ": set it down", [] { return std::pair<i32, i32>{spot.sx, spot.sy}; });
  add_check(
      what + ": bought", [] { return after_frames(5); },
      [what, bought, room_kind] {
        Floor* storey = city_view.get_floor();
        const Bought& b = *bought;
        const i32 now = storey ? (b.is_set ? storey->extra_list_count() : storey->item_count()) : 0;
        flow.check(b.is_set ? now == pieces_before + 1 : now > pieces_before, "one more " + what + " on the storey");
        bought->pieces.clear();
        const std::vector<Piece> after = storey ? storey_pieces(*storey) : std::vector<Piece>{};
        std::set_difference(after.begin(), after.end(), items_before.begin(), items_before.end(),
                            std::back_inserter(bought->pieces));
        const bool found = std::any_of(bought->pieces.begin(), bought->pieces.end(),
                                       [&](const Piece& p) { return b.is_set || p[0] == b.record; });
        flow.check(found, "the " + what + "'s items on the storey");
        // In the room, or for a door in a wall beside it.
        bool in_room = !room_kind;
        for (i32 dx = -1; dx <= 1 && storey; ++dx)
          for (i32 dy = -1; dy <= 1; ++dy) {
            const u16 r = storey->get_room_at(spot.cx + dx, spot.cy + dy);
            if ((dx == 0 && dy == 0) || item_res[b.record].item_class == kWallDoorClass)
              in_room |= r && room_array[r]->kind == room_kind;
          }
        flow.check(in_room, "the " + what + " in its room");
        const float price = b.is_set ? item_set_res.price_of(b.record) : item_res[b.record].price;
        flow.check(std::abs(cash_before - group_array[1]->get_cash() - price) < 0.01f, "its price paid");
        if (b.is_set) road_sets = now;
      });
  add_key(what + ": leave the tool", dik::ESCAPE, [] { return after_frames(2); });
  add_key(what + ": close the strip", dik::ESCAPE, [] { return after_frames(3); });
  add_wait(
      what + ": the strip closed", [] { return !interior_panel.is_visible() && after_frames(2); }, 60);
}

// The furniture page's tables with their chairs, and a floor lamp from
// the lights page.
constexpr i16 kFurniturePage = 1, kTablesCategory = 2, kLightsPage = 5, kFloorLampsCategory = 10;
constexpr i16 kKitchenPage = 7, kKitchenCategory = 14;
constexpr i32 kKitchenRoom = 1;

// Whether the item fits somewhere in the selected room as it is turned
// now: a player tries the next tile when one does not.
bool fits_in_room(i32 record) {
  Floor* storey = city_view.get_floor();
  for (i32 x = 0; storey && city_view.room && x < storey->grid_width; ++x)
    for (i32 y = 0; y < storey->grid_height; ++y)
      if (storey->get_room_at(x, y) == city_view.room &&
          storey->can_place_item(i16(record), city_view.item_dir, i16(x), i16(y)))
        return true;
  return false;
}

bool of_type(i32 record, std::initializer_list<const char*> codes) {
  const char* code = item_res.get_type_of_item(i16(record)).code;
  return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return std::strcmp(c, code) == 0; });
}

// A cooking tool, one a chef cooks at; the kitchen's door to the hall.
bool is_cooking_tool(i32 record) {
  return of_type(record, {"STOVE", "RANGE", "GRILL", "OVEN", "STEAMER", "FRYER", "WOK"}) && fits_in_room(record);
}
bool is_wall_door(i32 record) { return of_type(record, {"WALLDOOR"}); }

void plan_furnish() {
  plan_buy("table", kFurniturePage, kTablesCategory, true, &road_table);
  plan_buy("lamp", kLightsPage, kFloorLampsCategory, false, &road_lamp);
  plan_buy("cooking tool", kKitchenPage, kKitchenCategory, false, &road_tool, kKitchenRoom, is_cooking_tool);
  plan_buy("door", kKitchenPage, kKitchenCategory, false, &road_door, kKitchenRoom, is_wall_door);
}

// The pieces the road bought, where it set them down.
void check_bought(const std::string& when) {
  const Floor* storey = city_view.get_floor();
  flow.check(storey && storey->extra_list_count() == road_sets, "the bought table's set on its storey " + when);
  const std::vector<Piece> now = storey ? storey_pieces(*storey) : std::vector<Piece>{};
  for (const Bought* b : {&road_table, &road_lamp, &road_tool, &road_door})
    for (const Piece& p : b->pieces)
      flow.check(
          std::binary_search(now.begin(), now.end(), p),
          "item " + std::to_string(p[0]) + " at (" + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ") " + when);
}

// The bought pieces as text lines, to hand to the next process.
std::string bought_text() {
  std::string t;
  for (const Bought* b : {&road_table, &road_lamp, &road_tool, &road_door})
    for (const Piece& p : b->pieces)
      t += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
  return t;
}

void plan_restaurant() {
  // The top bar's next arrow shows the player's restaurant inside.
  add_click("the restaurant's interior", 753, 11);
  add_check(
      "inside the restaurant", [] { return city_view.get_viewed_firm() == road_firm() && after_frames(10); },
      [] { flow.check(bar_button(BotBarIn::chef).enabled, "the staff button live"); });
  plan_furnish();
  add_click_button(
      "the staff panel", [] { return &bar_button(BotBarIn::chef); },
      [] { return !interior_panel.is_visible() && after_frames(3); });
  add_click_button(
      "hire", [] { return &chef_panel.btn_hire; }, [] { return chef_panel.is_open() && after_frames(5); });
  for (i32 role : kRoadRoles) plan_hire(role);
  add_screen("staff", [] { return after_frames(3); });
  add_click_button("close the staff panel", [] { return &chef_panel.btn_close; });
}

// The designer's line of the road's drink on the shown spread.
FdMenuLine* drink_line() {
  const FdMenuIn& book = food_menu_interface;
  for (const FdMenuLineGroup& g : book.groups)
    for (const auto& l : g.lines)
      if (l->kind == FdMenuLine::kBeverage && (l->page == book.current_page || l->page == book.current_page + 1))
        return l.get();
  return nullptr;
}

FoodMenuBeverage* road_drink() {
  FoodMenu* m = food_menu_array[road_firm()->food_menu_recno];
  const i32 i = m ? m->find_beverage(road_drink_id()) : 0;
  return i ? m->get_beverage(i) : nullptr;
}

// The beverage list's row of the road's drink, once drawn.
Button2D* drink_row() {
  for (const auto* list : {&beverage_panel.type16_buttons, &beverage_panel.type17_buttons})
    for (Button2D* b : *list)
      if (b->tag == road_drink_id() && b->x2 > b->x1) return b;
  return nullptr;
}

// A drink on the menu through the designer's beverage list, then its
// price raised on its line.
void plan_drink() {
  static float price_before = 0;
  add_click_button("the beverage list", [] { return &food_menu_interface.beverage_button; });
  add_click_button(
      "the drink's row", [] { return drink_row(); },
      [] { return beverage_panel.is_visible() && drink_row() && after_frames(5); });
  add_click_button(
      "the list's OK", [] { return &beverage_panel.ok_button; },
      [] { return drink_row() && drink_row()->pushed && after_frames(3); });
  add_check(
      "the drink on the menu", [] { return !beverage_panel.is_visible() && after_frames(5); },
      [] { flow.check(road_drink() != nullptr, "the checked drink on the restaurant's menu"); });
  // The drinks' spread, turned to as a player would when it is not shown.
  add_click_until(
      "the drink's line on the spread", [] { return drink_line() != nullptr; },
      []() -> const Button2D* { return &food_menu_interface.next_page; });
  add_click_at(
      "mark the drink",
      [] {
        const FdMenuLine& l = *drink_line();
        return std::pair<i32, i32>{l.main.x1 + 100, l.main.y1 + 10};
      },
      [] { return after_frames(5); });
  add_act(
      "the drink's price", [] { return drink_line()->marked() && after_frames(3); },
      [] { price_before = road_drink()->base_price; });
  add_click_button("raise the drink's price", [] { return &drink_line()->price_up; });
  add_check(
      "the drink's new price", [] { return after_frames(3); },
      [] {
        flow.check(road_drink()->base_price > price_before, "the drink's price raised");
        road_drink_price = road_drink()->base_price;
      });
}

// Dishes on the menu from the recipe book, one price raised in the food
// menu designer.
void plan_menu() {
  static float price_before = 0;
  add_click_button("the recipe book", [] { return &bar_button(BotBarIn::recipe); });
  for (int i = 0; i < kRoadDishes; ++i) {
    const std::string what = "dish " + std::to_string(i + 1);
    add_click_button(
        what + ": its type's tab", [i] { return &recipe_slot(i)->tab; },
        [i] {
          return recipe_menu_interface.is_open() && !recipe_menu_interface.message.is_open() && recipe_slot(i) &&
                 after_frames(5);
        });
    add_click_button(
        what + ": on the menu", [] { return &recipe_menu_interface.to_menu; },
        [] { return recipe_menu_interface.recipe > 0 && after_frames(5); });
    add_key(what + ": read the message", dik::RETURN,
            [] { return recipe_menu_interface.message.is_open() && after_frames(3); });
  }
  add_click_button("close the recipe book", [] { return &recipe_menu_interface.close_button; });
  add_check(
      "the dishes on the menu", [] { return !recipe_menu_interface.is_open() && after_frames(3); },
      [] {
        const FoodMenu* m = food_menu_array[road_firm()->food_menu_recno];
        flow.check(m && m->dish_count() == kRoadDishes, "dishes on the restaurant's menu");
      });
  add_click_button("the food menu designer", [] { return &bar_button(BotBarIn::menu); });
  add_click_at(
      "mark the first dish",
      [] {
        const FdMenuLine& l = *first_dish_line();
        return std::pair<i32, i32>{l.main.x1 + 100, l.main.y1 + 10};
      },
      [] { return food_menu_interface.is_open() && first_dish_line() != nullptr && after_frames(5); });
  add_act(
      "its price", [] { return first_dish_line()->marked() && after_frames(3); },
      [] { price_before = first_dish()->base_price; });
  add_click_button("raise the price", [] { return &first_dish_line()->price_up; });
  add_check(
      "the new price", [] { return after_frames(3); },
      [] {
        flow.check(first_dish()->base_price > price_before, "the dish's price raised");
        road_price = first_dish()->base_price;
      });
  plan_drink();
  add_click_button("close the designer", [] { return &food_menu_interface.close_button; });
}

// No guest left inside and no order left cooked or carried once the
// restaurant has closed.
i32 guests_inside(const Firm& f) {
  i32 n = 0;
  for (i32 i = 1; i <= f.unit_count(); ++i) n += UnitCustomer::of(f.get_unit(i)) != nullptr;
  return n;
}

bool nobody_stuck(const Firm& f) {
  for (i32 i = 1; i <= f.unit_count(); ++i)
    if (UnitCustomer::of(f.get_unit(i))) return false;
  for (i32 i = 1; i <= f.get_food_order_count(); ++i)
    if (const FoodOrder* o = food_order_array[f.get_food_order(i)]; o && (o->state == 2 || o->state == 3)) return false;
  return true;
}

// How far single-precision books may drift from the cash over a month
// (the cash and every total are float in the stored record). Each posting
// rounds the cash once, by at most half its float spacing, and its total
// once, by no more (a total is smaller than the cash). Postings: a sale's
// revenue and its food and drink costs, three at most per sale, each sale
// at least the cheapest price on the menu, so no more than three times the
// revenue over that price (the night's close books the days it skips as
// sales again, and counts them in the revenue); and the night's wages,
// training, advertising, maintenance, research and interest, a wage per
// staff member and a few more, once per day step.
double books_rounding_bound(const Firm& f, const Group& company) {
  const FoodMenu* menu = food_menu_array[f.food_menu_recno];
  float cheapest = 0;
  for (i32 i = 1; menu && i <= menu->dish_count(); ++i)
    if (const float p = menu->get_dish(i)->price(); p > 0 && (cheapest == 0 || p < cheapest)) cheapest = p;
  for (i32 i = 1; menu && i <= menu->beverage_count(); ++i)
    if (const float p = menu->get_beverage(i)->price(); p > 0 && (cheapest == 0 || p < cheapest)) cheapest = p;
  const double sales = cheapest > 0 ? std::ceil(double(company.last_month_revenue()) / cheapest) : 0;
  constexpr i32 kDaySteps = 2, kCostsPerStep = 8;
  const double postings = 3 * sales + kDaySteps * (f.unit_count() + kCostsPerStep);
  const float most = std::max(std::abs(company.get_cash()), std::abs(road_cash_before));
  const double spacing = double(std::nextafter(most, INFINITY) - most);
  return postings * spacing;
}

// The month's report against the world's books, then proceed.
void plan_month_report(const std::string& month) {
  add_wait(
      month + ": the month's report", [] { return end_of_month_report.is_visible() && end_of_month_report.active; },
      kMonthFrames);
  add_wait(month + ": the report on screen", [] {
    return kvtest::back_buffer_pixel(EndMonthIn::origin_x() + 1, EndMonthIn::origin_y() + 60) == kReportBorder &&
           after_frames(3);
  });
  if (month == "January") add_screen("month-report", [] { return true; });
  add_check(
      month + ": the report's figures", [] { return true; },
      [month] {
        const EndMonthIn& r = end_of_month_report;
        const Firm& f = *road_firm();
        const Group& company = *group_array[1];
        flow.check(kvtest::back_buffer_pixel(r.proceed.x1 + 3, r.proceed.y2 - 3) == kProceedFace,
                   "the proceed button drawn");
        const EndMonthIn::Figures fig = r.figures();
        for (int k = 0; k < EndMonthIn::kCategories; ++k)
          flow.check(cents(fig.m[k]) == cents(company.get_month_value(i16(k))),
                     "row " + std::to_string(k) + " of the report as the company's books");
        flow.check(
            cents(EndMonthIn::net_result(fig)) ==
                cents(company.last_month_revenue() - company.last_month_expenses() + company.last_month_other_income()),
            "the net result");
        // One restaurant: its books are the company's.
        flow.check(cents(f.get_month_value_a(0)) == cents(company.get_month_value(0)), "the restaurant's revenue");
        flow.check(company.last_month_revenue() > 0, "guests served and paid on the open day");
        flow.check(company.get_month_value(FIN_FOOD_COST) > 0, "the dishes served cost their ingredients");
        flow.check(f.get_open_state() == kFirmClosed, "closed for the night");
        flow.check(nobody_stuck(f), "no guest or order left in the restaurant");
        // What the player bought, hired and priced is still there.
        check_bought("after the month");
        for (i32 role : kRoadRoles) flow.check(units_of(f, role) >= 1, "staff of role " + std::to_string(role));
        const FoodMenu* menu = food_menu_array[f.food_menu_recno];
        flow.check(menu && menu->dish_count() == kRoadDishes, "the dishes on the menu");
        bool priced = false;
        for (i32 i = 1; menu && i <= menu->dish_count(); ++i) priced |= menu->get_dish(i)->base_price == road_price;
        flow.check(priced, "the raised price on the menu");
        flow.check(road_drink() && road_drink()->base_price == road_drink_price, "the drink at its raised price");
        // The books balance: the cash moved by the month's result.
        const double net =
            double(company.last_month_revenue()) - company.last_month_expenses() + company.last_month_other_income();
        const double drift = std::abs(double(company.get_cash()) - (double(road_cash_before) + net));
        const double bound = books_rounding_bound(f, company);
        flow.check(drift <= bound, "the cash moved by the month's result (off by " + std::to_string(drift) +
                                       ", rounding allows " + std::to_string(bound) + ")");
        road_cash_before = company.get_cash();
        // For a person: each month's figures beside the road's other records.
        char books[200];
        std::snprintf(books, sizeof books,
                      "revenue %.2f food %.2f drinks %.2f expenses %.2f cash %.2f drift %.2f bound %.2f\n",
                      double(company.last_month_revenue()), double(company.get_month_value(FIN_FOOD_COST)),
                      double(company.get_month_value(FIN_DRINK_COST)), double(company.last_month_expenses()),
                      double(company.get_cash()), drift, bound);
        std::fputs(books, stderr);
        if (std::FILE* out = std::fopen((road_home() + "/books.txt").c_str(), "a"))
          std::fprintf(out, "%s %s", month.c_str(), books), std::fclose(out);
      });
  add_click_button(month + ": proceed", [] { return &end_of_month_report.proceed; });
  add_check(
      month + ": the game goes on", [] { return !end_of_month_report.is_visible() && after_frames(3); },
      [] { flow.check(sys.speed != 0, "the clock running"); });
}

void plan_month() {
  add_click_button(
      "open the restaurant", [] { return &bar_button(BotBarIn::open); },
      [] { return !food_menu_interface.is_open() && after_frames(5); });
  add_check(
      "open", [] { return road_firm()->is_open() && after_frames(3); },
      [] { road_cash_before = group_array[1]->get_cash(); });
  add_click_button("speed 4", [] { return &bar_button(BotBarIn::speed4); });
  add_check(
      "the highest speed", [] { return after_frames(3); },
      [] { flow.check(sys.speed == BotBarIn::kSpeeds[3].speed, "the game at the highest speed"); });
  add_point(
      "the pointer off the bar",
      [] {
        return std::pair<i32, i32>{700, 120};
      },
      [] { return after_frames(2); });
  add_wait(
      "guests in the restaurant", [] { return guests_inside(*road_firm()) >= kGuestsInPicture; }, kMonthFrames);
  add_screen("storey", [] { return after_frames(50); });
  plan_month_report("January");
}

// The report window from the bottom bar, each of its pages in turn.
void plan_report_window() {
  add_click_button("the report window", [] { return &bar_button(BotBarIn::report); });
  for (i16 page : {RepoIn::lists, RepoIn::reports, RepoIn::goals, RepoIn::management}) {
    const std::string what = "report page " + std::to_string(page);
    add_click_button(
        what, [page] { return &report_panel.tabs[page]; },
        [] { return report_panel.window_or_page_visible() && after_frames(5); });
    add_check(
        what + " shown", [page] { return report_panel.page == page && after_frames(5); },
        [page] {
          flow.check(report_panel.window_or_page_visible() && report_panel.tabs[page].pushed,
                     "the page up under its pushed tab");
        });
    if (page == RepoIn::reports) add_screen("report-window", [] { return after_frames(2); });
  }
  add_click_button("close the report window", [] { return &report_panel.close_button; });
}

std::string host_path(const std::string& name) {
  std::string p = std::string(save_folder) + name;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Save through the save page: the new-save row, a name, Enter. The game
// is paused first and goes on at the highest speed after, as the loaded
// game does, so that both play the same frames from the saved world.
void plan_save() {
  add_click_button(
      "pause", [] { return &bar_button(BotBarIn::play); },
      [] { return !report_panel.window_or_page_visible() && after_frames(5); });
  add_check(
      "the cash on screen after the month", [] { return sys.speed == 0 && after_frames(3); },
      [] { check_cash_on_screen("after the month"); });
  add_key("the save page", dik::S, [] { return sys.speed == 0 && after_frames(3); });
  add_double_click_at(
      "the new save's row",
      [] {
        return std::pair<i32, i32>{game_option_menu.x1 + 300, game_option_menu.y1 + 51};
      },
      [] {
        return game_option_menu.is_open() && game_option_menu.page == GameOptionMenu::save_page && after_frames(5);
      });
  add_typing("the save's name", kRoadSaveName);
  add_key("save it", dik::RETURN, [] { return after_frames(3); });
  add_check(
      "saved", [] { return !game_option_menu.is_open() && after_frames(3); },
      [] {
        flow.check(std::filesystem::exists(host_path("SAVE/KV0000.SAV")), "the saved game's file");
        flow.check(std::filesystem::exists(host_path("SAVE/KV0000.BMP")), "the saved game's picture");
        kvtest::write_text(road_home() + "/at-save.sum", checksum_text(kvtest::world_checksum()));
        char bought[160];
        std::snprintf(bought, sizeof bought, "%d %.9g %.9g\n", road_sets, double(road_price), double(road_drink_price));
        kvtest::write_text(road_home() + "/bought.txt", bought + bought_text());
      });
  add_click_button("speed 4 after the save", [] { return &bar_button(BotBarIn::speed4); });
}

int run_road() {
  std::filesystem::remove_all(road_home());
  if (const auto stop = start_fresh_program("road", road_home())) return *stop;
  plan_title_to_sandbox();
  plan_restaurant();
  plan_menu();
  plan_month();
  plan_report_window();
  plan_save();
  // The day after the save, played on in this process: its checksum is
  // what the loaded game must reach.
  plan_month_report("February");
  add_act(
      "the world after the day", [] { return true; },
      [] { kvtest::write_text(road_home() + "/after-save.sum", checksum_text(kvtest::world_checksum())); });
  add_quit_from_pause_menu();
  plat::set_calendar_seconds_source([] { return kRoadSeedSeconds; });
  set_top_speed_frame_ms(kRoadTopSpeedFrameMs);
  const int code = run_program("road");
  set_top_speed_frame_ms(0);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

// The second process: the title's load page, the road's save, one more
// day; the world then as the road's own process had it.
int run_loaded_day() {
  if (const auto stop = start_fresh_program("road-load", road_home(), false)) return *stop;
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  add_click("skip the drop", 10, 10, [] { return main_menu.is_visible() && after_frames(5); });
  add_click("load", bx, row0 + 2 * 48, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_check(
      "the road's save listed with its picture",
      [] {
        return game_option_menu.is_open() && game_option_menu.page == GameOptionMenu::load_page && after_frames(5);
      },
      [] {
        flow.check(game_file_array.size() == 1, "one save listed");
        flow.check(kvtest::back_buffer_pixel(game_option_menu.x1 + 300, game_option_menu.y1 + 51) != 0,
                   "its row drawn");
      });
  add_click_at("the save's row", [] {
    return std::pair<i32, i32>{game_option_menu.x1 + 300, game_option_menu.y1 + 51};
  });
  add_check(
      "its picture", [] { return game_option_menu.selected == 1 && after_frames(5); },
      [] {
        const i16 x = game_option_menu.x1, y = game_option_menu.y1;
        flow.check(game_option_menu.picture != nullptr, "the save's picture loaded");
        flow.check(kvtest::back_buffer_pixel(x + 25, y + 95) == 0xFFFFFF, "the picture's white frame");
        // The city the road saved in, not a flat fill.
        const std::vector<u32> shown = kvtest::back_buffer_pixels(x + 30, y + 100, x + 157, y + 195);
        flow.check(std::count(shown.begin(), shown.end(), shown.empty() ? 0u : shown[0]) < i64(shown.size()) / 2,
                   "the saved screen in the picture");
      });
  add_click_button("load it", [] { return &game_option_menu.ok_button; });
  add_check(
      "the loaded game", [] { return !game_option_menu.is_open() && game.ingame_ready && after_frames(3); },
      [] {
        flow.check(road_firm() != nullptr, "the player's restaurant");
        road_cash_before = group_array[1]->get_cash();
        flow.check(sys.speed == 0, "the loaded game paused");
        check_world_as("at-save.sum", "on loading");
        // The road's table and price, to find in the loaded restaurant.
        const std::vector<unsigned char> text = kvtest::read_file(road_home() + "/bought.txt");
        double price = 0, drink_price = 0;
        const std::string all(text.begin(), text.end());
        flow.check(std::sscanf(all.c_str(), "%d %lf %lf", &road_sets, &price, &drink_price) == 3,
                   "the road's purchases recorded");
        road_price = float(price), road_drink_price = float(drink_price);
        road_table.pieces.clear(), road_lamp.pieces.clear(), road_tool.pieces.clear(), road_door.pieces.clear();
        for (size_t at = all.find('\n'); at != std::string::npos && at + 1 < all.size(); at = all.find('\n', at + 1)) {
          Piece p{};
          if (std::sscanf(all.c_str() + at + 1, "%d %d %d", &p[0], &p[1], &p[2]) == 3) road_table.pieces.push_back(p);
        }
        flow.check(!road_table.pieces.empty(), "the bought pieces recorded");
        check_bought("on loading");
        check_cash_on_screen("on loading");
      });
  add_click_button("speed 4 after the load", [] { return &bar_button(BotBarIn::speed4); });
  plan_month_report("February");
  // The whole world after the day as the road's process had it.
  add_check(
      "the world after the day", [] { return true; }, [] { check_world_as("after-save.sum", "after the day"); });
  add_quit_from_pause_menu();
  plat::set_calendar_seconds_source([] { return kRoadSeedSeconds; });
  set_top_speed_frame_ms(kRoadTopSpeedFrameMs);
  const int code = run_program("road-load");
  set_top_speed_frame_ms(0);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

// ---- founding ----

struct Founding {
  u16 site = 0;  // the building for sale picked
  float cash = 0, cost = 0;
  std::vector<u16> buildings, firms;
  i32 company_firms = 0;
  u64 books = 0;
  u16 made = 0;
} founding;

// The building-site panel's first building row, or its first plot row,
// as drawn.
Button2D* first_site_row(bool plot) {
  BuilBdIn& bd = building_resturant_building_detail_panel;
  if (!bd.is_visible()) return nullptr;
  if (plot) return bd.plot_count > 0 && bd.plot_rows ? &bd.plot_rows[0].button : nullptr;
  return bd.building_count > 0 && bd.building_rows ? &bd.building_rows[0].button : nullptr;
}

// From the city view: BLD, the building for sale or the empty plot (its
// size and price from its tables), a cuisine by its button, the suggested
// name and OK. The class button is the cuisine's as the panel lays them
// out.
void plan_found(i32 class_button, bool expect_refusal, bool plot = false, const char* kind = "French restaurant",
                const char* city = "Harbourton", i32 plot_w = 3, i32 plot_h = 2) {
  BuilBdIn& bd = building_resturant_building_detail_panel;
  BuilIpIn& ip = building_resturant_independent_panel;
  BuilRrIn& rr = building_resturant_rename_panel;
  add_click_button(
      "BLD", [] { return &bar_button(BotBarIn::build); },
      [] { return bar_button(BotBarIn::build).enabled && after_frames(3); });
  add_check(
      plot ? "the empty plot listed" : "the building for sale listed",
      [plot] { return first_site_row(plot) && after_frames(5); },
      [&bd, plot, plot_w, plot_h] {
        if (plot) {
          founding.site = bd.plot_rows[0].occupier;
          EmptySpace* e = BuilBdIn::site_plot(founding.site);
          flow.check(e != nullptr, "an empty plot");
          flow.check(e && e->width() == plot_w && e->height() == plot_h,
                     "its footprint (" + std::to_string(plot_w) + " x " + std::to_string(plot_h) + ")");
          flow.check(e && e->land_cost() > 0, "its price");
          return;
        }
        founding.site = bd.building_rows[0].occupier;
        Building* b = BuilBdIn::site_building(founding.site);
        flow.check(b != nullptr, "a building for sale");
        flow.check(b && b->width() == 3 && b->height() == 3, "its footprint from its BUILDING row (3 x 3)");
        flow.check(b && b->land_cost() > 0, "its price from the tables");
        // The list's price column shows it: at least one icon a fifth of
        // the buildings' price scale.
        flow.check(b && bd.building_scale > 0 && 5 * b->land_cost() >= bd.building_scale,
                   "its price in the list's price column");
      });
  add_click_button("its row", [plot] { return first_site_row(plot); });
  add_screen(plot ? "the plot picked" : "the building picked", [] { return after_frames(20); });
  add_click_button(
      "confirm the site", [&bd] { return &bd.confirm_button; },
      [&bd, plot] {
        return (plot ? bd.selected_plot() : bd.selected_building()) == founding.site && after_frames(10);
      });
  add_click_button(
      "the cuisine", [&ip, class_button] { return &ip.class_buttons[class_button]; },
      [&ip] { return ip.is_visible() && after_frames(5); });
  add_click_button(
      "OK", [&ip] { return &ip.ok_button; },
      [&ip, class_button] { return ip.class_buttons[class_button].pushed && ip.type_count() > 0 && after_frames(5); });
  add_check(
      "the name panel", [&rr] { return rr.is_visible() && rr.name[0] && after_frames(5); },
      [&ip, &rr] {
        City* c = city_view.get_city();
        founding.cash = group_array[1]->get_cash();
        founding.cost = ip.get_cost();
        founding.buildings = c->buildings, founding.firms = c->firms;
        founded_firm = 0;
        founding.company_firms = group_array[1]->firm_count();
        founding.books = kvtest::world_checksum().books;
        flow.check(founding.cost > 0 && founding.cost <= founding.cash, "the price within the cash");
        flow.check(rr.name[0] != 0, "a suggested name");
      });
  add_click_button("found it", [&rr] { return &rr.confirm_button; });
  if (expect_refusal) {
    add_check(
        "refused, with its reason", [&rr] { return rr.message_window.is_open() && after_frames(5); },
        [&rr] {
          City* c = city_view.get_city();
          flow.check(std::strcmp(rr.message_window.text, txt_basic.get_text("BUILDIN", 30)) == 0,
                     "the missing plans said");
          // The window on screen, its text drawn over its face.
          const std::vector<u32> px = kvtest::back_buffer_pixels(rr.message_window.x1 + 10, rr.message_window.y1 + 10,
                                                                 rr.message_window.x2 - 10, rr.message_window.y2 - 40);
          std::vector<u32> kinds(px);
          std::sort(kinds.begin(), kinds.end());
          kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
          flow.check(kinds.size() > 2, "the reason drawn in its window");
          flow.check(group_array[1]->get_cash() == founding.cash, "no money taken");
          flow.check(kvtest::world_checksum().books == founding.books, "the books as they were");
          flow.check(c->buildings == founding.buildings && c->firms == founding.firms, "the city's lists unchanged");
          flow.check(group_array[1]->firm_count() == founding.company_firms, "no new restaurant");
          flow.check(BuilBdIn::site_building(founding.site) != nullptr, "the building still for sale");
          founded_firm = 0;
        });
    add_click_button("its OK", [&rr] { return &rr.message_window.ok_button; });
    add_wait("the window closed", [&rr] { return !rr.message_window.is_open() && after_frames(3); });
    return;
  }
  add_check(
      "founded", [&rr] { return !rr.is_visible() && after_frames(10); },
      [&ip, kind, city] {
        City* c = city_view.get_city();
        Firm* made = nullptr;
        for (u16 o : c->firms)
          if (std::find(founding.firms.begin(), founding.firms.end(), o) == founding.firms.end())
            made = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr;
        flow.check(made && made->group_recno == 1, "a new restaurant of the player's");
        founding.made = made ? made->record_no : 0;
        founded_firm = founding.made;
        flow.check(made && made->get_floor_count() == ip.get_storeys() + 1, "its storeys laid out");
        flow.check(std::abs(founding.cash - founding.cost - group_array[1]->get_cash()) < 0.01f, "its price paid");
        flow.check(BuilBdIn::site_building(founding.site) == nullptr && BuilBdIn::site_plot(founding.site) == nullptr,
                   "the site it replaced gone");
        flow.check(group_array[1]->firm_count() == founding.company_firms + 1, "the company's restaurants one more");
        // The opening message reads as a sentence.
        bool said = false;
        for (i32 i = 1; made && i <= made->get_message_count(); ++i)
          if (const Message* m = made->messages.get(i); m && m->text())
            said |= std::strstr(m->text(), (std::string("opened a new ") + kind + " in " + city).c_str()) != nullptr;
        flow.check(said, std::string("the opening message: ...opened a new ") + kind + " in " + city + ".");
      });
  add_screen("founded", [] { return after_frames(3); });
}

// The new restaurant from the top bar's arrow, which goes through the
// player's restaurants.
void plan_enter_founded() {
  add_click("the next restaurant", 753, 11, [] { return founding.made && after_frames(5); });
  add_click("and the next", 753, 11, [] { return city_view.get_viewed_firm() && after_frames(10); });
  add_check(
      "inside the new restaurant",
      [] {
        Firm* f = city_view.get_viewed_firm();
        return f && f->record_no == founding.made && after_frames(10);
      },
      [] { flow.check(city_view.get_floor() != nullptr, "its storey shown"); });
}

// The room tiles of the strip's rooms page, whose tags are room kinds.
constexpr i16 kRoomPage = 4, kRoomTypesCategory = 8;

// A kitchen's rectangle the storey takes, both corners in view above the
// strip, with the screen points a player drags between; x1 -1 when none.
struct Marked {
  i32 x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  i32 sx1 = -1, sy1 = -1, sx2 = -1, sy2 = -1;
};

Marked kitchen_spot() {
  Floor* storey = city_view.get_floor();
  Marked m;
  // The smallest room the storey takes: nine cells a side, walls included.
  for (i32 w = 9; storey && w <= 10; ++w)
    for (i32 h = 9; h <= 10; ++h)
      for (i32 y = 0; y + h <= storey->grid_height; ++y)
        for (i32 x = 0; x + w <= storey->grid_width; ++x) {
          if (!storey->can_place_room(x, y, x + w - 1, y + h - 1, kKitchenRoom, Floor::kNewRoom, 0)) continue;
          if (!cell_on_screen(*storey, x, y, &m.sx1, &m.sy1) ||
              !cell_on_screen(*storey, x + w - 1, y + h - 1, &m.sx2, &m.sy2))
            continue;
          m.x1 = x, m.y1 = y, m.x2 = x + w - 1, m.y2 = y + h - 1;
          return m;
        }
  return {};
}

u16 kitchen_of(const Floor* storey) {
  for (i32 i = 1; storey && i <= storey->room_count(); ++i)
    if (const Room* r = room_array[storey->get_room(i)]; r && r->kind == kKitchenRoom) return storey->get_room(i);
  return 0;
}

// A kitchen marked out on the storey from the strip's rooms page, by a
// drag over free floor in view.
void plan_kitchen() {
  static Marked spot;
  add_click_button(
      "kitchen: the interior build strip", [] { return &bar_button(BotBarIn::interior); },
      [] { return !interior_panel.is_visible() && after_frames(3); });
  add_click_button(
      "kitchen: the rooms page", [] { return tab_tagged(interior_panel.page_tabs, u32(kRoomPage)); },
      [] {
        return interior_panel.is_visible() && tab_tagged(interior_panel.page_tabs, u32(kRoomPage)) && after_frames(5);
      });
  add_click_button(
      "kitchen: the room types", [] { return tab_tagged(interior_panel.category_tabs, u32(kRoomTypesCategory)); },
      [] {
        return interior_panel.page_id() == kRoomPage &&
               tab_tagged(interior_panel.category_tabs, u32(kRoomTypesCategory)) && after_frames(3);
      });
  auto tile = []() -> Button2D* {
    for (Button2D* t : interior_panel.tiles)
      if (t->x2 > t->x1 && t->tag == u32(kKitchenRoom)) return t;
    return nullptr;
  };
  add_click_button("kitchen: its tile", tile, [tile] { return tile() && after_frames(3); });
  add_act(
      "kitchen: floor for it in view",
      [] { return city_view.current_mode().get() == ViewMode::kCreateRoom && after_frames(3); },
      [] {
        spot = kitchen_spot();
        if (spot.x1 < 0) plat::input_feed::key(dik::DOWN, true, flow_clock);
      });
  add_act(
      "kitchen: free floor in view", [] { return kitchen_spot().x1 >= 0; },
      [] {
        plat::input_feed::key(dik::DOWN, false, flow_clock);
        spot = kitchen_spot();
      },
      600);
  // Once the camera has settled, from one corner to the other.
  add_drag(
      "kitchen: marked out",
      [] {
        spot = kitchen_spot();
        return std::pair<i32, i32>{spot.sx1, spot.sy1};
      },
      [] {
        return std::pair<i32, i32>{spot.sx2, spot.sy2};
      },
      [] { return kitchen_spot().x1 >= 0 && after_frames(30); });
  add_check(
      "kitchen: built", [] { return after_frames(5); },
      [] {
        const u16 r = kitchen_of(city_view.get_floor());
        const Room* room = room_array[r];
        flow.check(room != nullptr, "a kitchen on the storey");
        flow.check(room && room->x1 == spot.x1 && room->y1 == spot.y1 && room->x2 == spot.x2 && room->y2 == spot.y2,
                   "the kitchen where it was marked out");
      });
  add_key("kitchen: leave the tool", dik::ESCAPE, [] { return after_frames(2); });
  add_key("kitchen: close the strip", dik::ESCAPE, [] { return after_frames(3); });
  add_wait(
      "kitchen: the strip closed", [] { return !interior_panel.is_visible() && after_frames(2); }, 60);
}

// The tool types the main steps of the founded restaurant's dishes and
// drinks take that its kitchen holds no piece of: what the chef's message
// ("The kitchen has no ... to make ...") names.
constexpr i32 kHotPassType = 19;
std::vector<i32> menu_tools_missing() {
  std::vector<i32> need;
  const Firm* f = road_firm();
  const FoodMenu* m = f ? food_menu_array[f->food_menu_recno] : nullptr;
  auto add = [&need](const RecipeSteps& steps) {
    for (i32 k = 0; k < steps.count; ++k)
      if (steps.steps[k].tool > 0) need.push_back(steps.steps[k].tool);
  };
  for (i32 i = 1; m && i <= m->dish_count(); ++i)
    if (const Recipe* r = recipe_array[m->get_dish(i)->recipe]) add(recipe_res[r->catalogue_id].main_steps);
  for (i32 i = 1; m && i <= m->beverage_count(); ++i) add(beverage_res[m->get_beverage(i)->id].steps);
  // And the counter the waiters take the cooked food from.
  need.push_back(kHotPassType);
  const Floor* storey = city_view.get_floor();
  std::vector<i32> missing;
  for (i32 t : need) {
    bool held = false;
    for (i32 i = 1; storey && i <= storey->item_count(); ++i)
      if (const Item* it = storey->get_item2(i)) held |= it->item_type == t;
    if (!held && std::find(missing.begin(), missing.end(), t) == missing.end()) missing.push_back(t);
  }
  return missing;
}

bool is_missing_menu_tool(i32 record) {
  const std::vector<i32> missing = menu_tools_missing();
  // The dishes' tools first, the counter last.
  return !missing.empty() && item_res[record].type == missing[0] && fits_in_room(record);
}

// The founded restaurant's open day at the highest speed, to the month's
// report: guests came, ate and paid there.
void plan_founded_day() {
  add_click_button("founded: speed 4", [] { return &bar_button(BotBarIn::speed4); });
  add_point(
      "founded: the pointer off the bar",
      [] {
        return std::pair<i32, i32>{700, 120};
      },
      [] { return sys.speed == BotBarIn::kSpeeds[3].speed && after_frames(2); });
  add_wait(
      "founded: guests inside", [] { return guests_inside(*road_firm()) >= kGuestsInPicture; }, kMonthFrames);
  add_screen("founded-storey", [] { return after_frames(50); });
  add_wait(
      "founded: the month's report", [] { return end_of_month_report.is_visible() && end_of_month_report.active; },
      kMonthFrames);
  add_check(
      "founded: guests served there", [] { return after_frames(3); },
      [] {
        const Firm& f = *road_firm();
        char books[160];
        std::snprintf(books, sizeof books, "revenue %.2f food %.2f drinks %.2f\n",
                      double(f.get_month_value_a(FIN_REVENUE)), double(f.get_month_value_a(FIN_FOOD_COST)),
                      double(f.get_month_value_a(FIN_DRINK_COST)));
        std::fputs(books, stderr);
        flow.check(f.get_month_value_a(FIN_REVENUE) > 0, "guests served and paid at the new restaurant");
        // The report's first page is the new restaurant's, its figures its
        // books.
        const EndMonthIn::Figures fig = end_of_month_report.figures();
        flow.check(cents(fig.m[FIN_REVENUE]) == cents(f.get_month_value_a(FIN_REVENUE)),
                   "the report's revenue as the new restaurant's books");
        flow.check(f.get_month_value_a(FIN_FOOD_COST) > 0, "its dishes served cost their ingredients");
        flow.check(f.get_open_state() == kFirmClosed, "closed for the night");
        flow.check(nobody_stuck(f), "no guest or order left in it");
      });
  // A page for each restaurant and one for the company: proceed through
  // them all.
  add_click_until(
      "founded: proceed through the report", [] { return !end_of_month_report.is_visible() && after_frames(3); },
      []() -> const Button2D* { return end_of_month_report.is_visible() ? &end_of_month_report.proceed : nullptr; });
  add_click_button("founded: pause", [] { return &bar_button(BotBarIn::play); });
  add_wait("founded: paused", [] { return sys.speed == 0 && after_frames(3); });
}

int run_founding_road(bool refused) {
  const std::string home = road_home() + (refused ? "-refused" : "-founding");
  std::filesystem::remove_all(home);
  if (const auto stop = start_fresh_program(refused ? "founding-refused" : "founding", home)) return *stop;
  // The refused founding: the copy of the data lacks a storey of the
  // steak house the building for sale offers.
  if (refused) std::filesystem::remove("FLX/STEAK33-22.BMR");
  fill_kitchen_from_far_wall = true;
  plan_title_to_sandbox();
  if (refused) {
    plan_found(0, true);  // the first button is the Steakhouse's (class 1)
    add_quit_from_pause_menu();
  } else {
    plan_found(1, false);  // the French cuisine (class 2)
    plan_enter_founded();
    plan_kitchen();
    plan_buy("table", kFurniturePage, kTablesCategory, true, &road_table);
    plan_buy("door", kKitchenPage, kKitchenCategory, false, &road_door, kKitchenRoom, is_wall_door);
    plan_menu();
    // The pieces the menu's dishes and drink are made at, one of each, and
    // the counter the waiters take them from.
    for (Bought& tool : founded_tools)
      plan_buy("menu's tool", kKitchenPage, kKitchenCategory, false, &tool, kKitchenRoom, is_missing_menu_tool);
    add_check(
        "a piece for every dish", [] { return after_frames(3); },
        [] {
          const std::vector<i32> missing = menu_tools_missing();
          flow.check(missing.empty(),
                     "the kitchen lacks tool type " + (missing.empty() ? std::string() : std::to_string(missing[0])));
          // A cook reaches every piece: one shut in by the others leaves
          // its dishes uncooked all day.
          const Floor* storey = city_view.get_floor();
          const u16 kitchen = storey ? kitchen_of(storey) : 0;
          flow.check(kitchen && uses_stay_reachable(*storey, kitchen, nullptr),
                     "a kitchen piece out of the cook's reach");
        });
    add_click_button(
        "the staff panel", [] { return &bar_button(BotBarIn::chef); },
        [] { return !interior_panel.is_visible() && after_frames(3); });
    add_click_button(
        "hire", [] { return &chef_panel.btn_hire; }, [] { return chef_panel.is_open() && after_frames(5); });
    for (i32 role : kRoadRoles) plan_hire(role);
    add_click_button("close the staff panel", [] { return &chef_panel.btn_close; });
    add_click_button(
        "open it", [] { return &bar_button(BotBarIn::open); },
        [] {
          return !chef_panel.is_open() && !food_menu_interface.is_open() && bar_button(BotBarIn::open).enabled &&
                 after_frames(5);
        });
    add_check(
        "open for business", [] { return after_frames(5); },
        [] {
          Firm* f = city_view.get_viewed_firm();
          flow.check(f && f->record_no == founding.made && f->in_business == 1, "the new restaurant open");
          // Guests walk to its door from the street node nearest to it.
          flow.check(f && f->street_entry_node != 0, "the new restaurant's door has no street node");
        });
    plan_founded_day();
    // Out to the city, and the empty plot founded the same way.
    add_click_button(
        "out to the city", [] { return &top_menu_bar.leave_button; },
        [] { return top_menu_bar.leave_button.enabled && after_frames(5); });
    add_wait("the city view", [] { return !city_view.get_viewed_firm() && after_frames(10); });
    plan_found(2, false, true, "Seafood restaurant");  // the Seafood cuisine (class 3)
    add_quit_from_pause_menu();
  }
  plat::set_calendar_seconds_source([] { return kRoadSeedSeconds; });
  set_top_speed_frame_ms(kRoadTopSpeedFrameMs);
  const int code = run_program(refused ? "founding-refused" : "founding");
  set_top_speed_frame_ms(0);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

// Millbrook's empty plot founded as a steak house, from a sandbox game on
// Millbrook alone.
int run_millbrook_founding() {
  const std::string home = road_home() + "-millbrook";
  std::filesystem::remove_all(home);
  if (const auto stop = start_fresh_program("founding-millbrook", home)) return *stop;
  plan_title_to_sandbox("Millbrook");
  plan_found(0, false, true, "Steak house", "Millbrook", 2, 3);  // the Steakhouse (class 1)
  add_quit_from_pause_menu();
  plat::set_calendar_seconds_source([] { return kRoadSeedSeconds; });
  set_top_speed_frame_ms(kRoadTopSpeedFrameMs);
  const int code = run_program("founding-millbrook");
  set_top_speed_frame_ms(0);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

// The road, then the second process on its save. The processes share the
// road's home through the environment: a death test's child is the test
// program started again, in a fresh working folder.
TEST(Road, AMonthFromTheTitleSavedAndLoadedByASecondProcess) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  if (!std::getenv("KV_ROAD_HOME")) setenv("KV_ROAD_HOME", (kvtest::work_dir() + "/road-home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_road())), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(leave_child(run_loaded_day())), ::testing::ExitedWithCode(0), "");
  // For the note: the whole road's time on this machine.
  std::fprintf(stderr, "the road and the loaded day: %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// The sandbox's building for sale founded as a player does it, entered,
// furnished by pointing, staffed and opened; and a founding the data
// cannot lay out refused with nothing changed.
TEST(FoundingRoad, TheBuildingForSaleFoundedEnteredFurnishedAndOpened) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  if (!std::getenv("KV_ROAD_HOME")) setenv("KV_ROAD_HOME", (kvtest::work_dir() + "/road-home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_founding_road(false))), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "the founding road: %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

TEST(FoundingRoad, AFoundingWithoutFloorPlansIsRefusedAndCostsNothing) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  if (!std::getenv("KV_ROAD_HOME")) setenv("KV_ROAD_HOME", (kvtest::work_dir() + "/road-home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_founding_road(true))), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "the refused founding: %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

TEST(FoundingRoad, MillbrooksEmptyPlotFoundedAsASteakHouse) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  if (!std::getenv("KV_ROAD_HOME")) setenv("KV_ROAD_HOME", (kvtest::work_dir() + "/road-home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_millbrook_founding())), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "Millbrook's plot: %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
