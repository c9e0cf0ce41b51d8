// View mode 5, placing a whole item set (a table with its chairs): a
// preview per member follows the pointer laid out by the SET record, a drag
// held past a click turns the set, its rectangle shows red or green with
// the members' use cells in blue, and a click buys the set when the storey
// allows. The move tool puts a carried set down through the same frame,
// with the loose items that lay on it.
#include <algorithm>
#include <numbers>

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "audio/sound_man.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "view/city_view.h"
#include "view/city_view_camera.h"
#include "view/furniture_tools.h"
#include "world/firm/floor.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace fu = furniture;

namespace {

constexpr i16 kSetChairClass = 3;
constexpr float kSetArrowsLift = 18.0f;
// The arrows' heading past the set's.
constexpr float kSetArrowsTurn = 0.5f * std::numbers::pi_v<float>;
constexpr i32 kSetPlacingCursor = 4;

// Set types of these codes show their members at their heights.
bool raises_members(const ItemSetInfo& info) {
  if (info.type_id < 1 || info.type_id > item_set_res.type_count()) return false;
  const char code = item_set_res.get_type(info.type_id).raw;
  return code == 'M' || code == 'W';
}

float top_of_model(ItemInfo& info) {
  float top = 0;
  info.get_vertical_bounds(nullptr, &top);
  return top;
}

}  // namespace

void CityView::build_set_previews() {
  release_set_previews();
  if (!item_set_res.has_id(item_set_record)) return;
  const ItemSetInfo& info = item_set_res[item_set_record];
  for (i32 i = 0; i < info.member_count(); ++i) set_preview_actors[i] = make_item_preview(info.items[i].item);
}

void CityView::release_set_previews() {
  for (i32& slot : set_preview_actors) fu::release_slot(*this, slot);
}

void CityView::begin_set_placement() {
  if (std::any_of(std::begin(set_preview_actors), std::end(set_preview_actors), [](i32 s) { return s != 0; })) return;
  if (!item_set_res.has_id(item_set_record)) return;
  mouse_cursor.set_cursor(kSetPlacingCursor);
  build_set_previews();
}

void CityView::end_set_placement() {
  release_set_previews();
  release_arrows();
}

i32 CityView::mode_place_item_set() {
  Floor* s = fu::tool_storey(*this);
  if (!s) return 0;
  // A record outside the table shows no previews and places nothing.
  if (!item_set_res.has_id(item_set_record)) return 0;
  const i16 set_id = i16(item_set_record);
  const ItemSetInfo& info = item_set_res[set_id];
  const i32 members = info.member_count();
  if (!fu::live_actor(set_preview_actors[0])) {
    build_set_previews();
    update_placement_cursor();
  }
  const Actor* first = fu::live_actor(set_preview_actors[0]);
  if (!first || !first->shown) return 0;
  const bool with_riders = carrying_set && rider_count > 0;

  if (mouse.button_held(0)) {
    // Held, the set stays; past a click the drag turns it.
    if (fu::turning_drag()) {
      if (fu::drag_turn(*this, item_set_dir, fu::set_turn)) fu::tool_sound(fu::kTurnSound);
      if (load_arrows() == 1) {
        float h = 0;
        for (i32 i = 0; i < members; ++i)
          if (item_res.has_id(info.items[i].item))
            h = std::max(h, top_of_model(item_res[info.items[i].item]) + float(info.items[i].z));
        for (i32 i = 0; with_riders && i < std::min<i32>(rider_count, kMaxRiders); ++i)
          if (item_res.has_id(riders[i].record))
            h = std::max(h, top_of_model(item_res[riders[i].record]) + float(riders[i].height));
        arrows_height = h + storey_height(*s) + kSetArrowsLift;
      }
      if (arrows_actor) {
        BoundBox all;
        for (i32 slot : set_preview_actors)
          if (const Actor* a = fu::live_actor(slot)) {
            BoundSphere sphere;
            BoundBox box;
            a->get_bounding_sphere(sphere, 1).to_box(box);
            all.merge(box);
          }
        D3DVECTOR centre{};
        if (!all.is_empty()) all.center(centre);
        fu::place_arrows(*this, centre.x, centre.y, item_set_dir, kSetArrowsTurn);
      }
    }
  } else {
    release_arrows();
    fu::Cell c;
    if (fu::pointer_cell(*this, c)) set_x = i16(c.x), set_y = i16(c.y);
  }

  if (mouse.quick_click(0)) {
    fu::Cell c;
    if (!fu::pointer_cell(*this, c)) return 0;
    set_x = i16(c.x), set_y = i16(c.y);
    if (!s->can_place_item_set(set_id, item_set_dir, set_x, set_y)) return 0;
    // A set the storey could not make stays where it was (carried, when
    // carried).
    if (!s->create_item_set(set_id, item_set_dir, set_x, set_y, true, false)) return 0;
    fu::tool_sound(fu::kAddSound);
    sound_man.play_music(fu::kInsertCue);
    if (with_riders) fu::create_riders(*this, *s, true);
    return 1;
  }

  if (item_set_dir != 0 && item_set_dir != 2 && item_set_dir != 4 && item_set_dir != 6) return 0;
  const bool raised = raises_members(info);
  for (i32 i = 0; i < members; ++i) {
    const ItemSlot& entry = info.items[i];
    Actor* a = fu::live_actor(set_preview_actors[i]);
    if (!a || !item_res.has_id(entry.item)) continue;
    i32 dir = 0, cx = 0, cy = 0;
    ItemSet::entry_place(entry, item_set_dir, set_x, set_y, dir, cx, cy);
    ItemInfo& member = item_res[entry.item];
    fu::place_on_storey(*a, *s, cx, cy, member.get_width(dir), member.get_height(dir), raised ? float(entry.z) : 0.0f,
                        dir, member.item_class == kSetChairClass);
  }
  if (with_riders) fu::place_rider_previews(*this, *s, true);

  bool allowed = false;
  const u16 r = s->get_room_at(set_x, set_y);
  if (Room* room = r ? room_array[r] : nullptr)
    allowed = room->can_place_item_set(set_id, item_set_dir, set_x, set_y);
  else
    allowed = s->can_place_item_set(set_id, item_set_dir, set_x, set_y);
  fu::CellRect rect;
  if (!fu::set_rect(item_set_dir, set_x, set_y, item_set_res.size_along(set_id, item_set_dir),
                    item_set_res.size_across(set_id, item_set_dir), rect))
    return 0;
  add_overlay_cell_rect(rect.x1, rect.y1, rect.x2, rect.y2, allowed ? fu::kAllowed : fu::kRefused, *s, 0);
  for (i32 i = 0; i < members; ++i) {
    const ItemSlot& entry = info.items[i];
    if (!item_res.has_id(entry.item)) continue;
    i32 dir = 0, cx = 0, cy = 0;
    ItemSet::entry_place(entry, item_set_dir, set_x, set_y, dir, cx, cy);
    fu::mark_use_cells(*this, *s, entry.item, dir, cx, cy);
  }
  return 0;
}
