// What the furniture tools share: the pointer on the storey's cells, the
// turning drag and the arrows that hover over a piece while it turns, the
// previews' placing on the storey and the cell marks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "app/mouse.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "gfx/model_dir.h"
#include "gfx/matrix4.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "platform/math/mtk.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "world/city/building.h"
#include "world/firm/floor.h"
#include "world/firm/floor_rules.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"

namespace {

constexpr const char* kArrowsFolder = "MODEL\\INTERIOR\\ITEM\\";
constexpr const char* kArrowsName = "arrow2";
// Half of a 16-unit cell.
constexpr float kPreviewChairShift = 8.0f;
constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;

// The arrows' own kind: they belong to the view.
constexpr i32 kArrowsOwnerKind = -1;

const char* arrows_clip(AnimDef* anim) { return animation_res.get_order_anim_name(0, kArrowsOwnerKind, nullptr, anim); }

}  // namespace

namespace furniture {

Floor* tool_storey(CityView& view) {
  Floor* s = view.get_floor();
  // A quick click of button 1 leaves the tool: the view returns to interior selection and null
  // tells the calling tool to stop for this step. Null also comes back when no storey is shown.
  if (!s || !mouse.quick_click(1)) return s;
  view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  return nullptr;
}

bool drag_turn(CityView& view, i8& dir, i8 (*rule)(i32, i32, i8)) {
  Cell press, now;
  if (!turning_drag() || !drag_cells(view, press, now)) return false;
  // The rule gets the drag in cells and the present direction: pressed at (4, 4) and now at (7,
  // 4), it receives 3 and 0. True is returned just on a real change, so the caller's turning sound
  // does not repeat while the pointer rests.
  const i8 turned = rule(now.x - press.x, now.y - press.y, dir);
  if (turned == dir) return false;
  dir = turned;
  return true;
}

bool cell_at(CityView& view, i32 sx, i32 sy, Cell& out) {
  const Floor* s = view.get_floor();
  return s && view.screen_to_floor_loc(sx, sy, &out.x, &out.y, s->floor_no, view.get_viewed_firm());
}

bool pointer_cell(CityView& view, Cell& out) { return cell_at(view, mouse.x, mouse.y, out); }

bool drag_cells(CityView& view, Cell& press, Cell& now) {
  return cell_at(view, mouse.press_x(0), mouse.press_y(0), press) && pointer_cell(view, now);
}

// The hold must last longer than kClickMs; up to then the press still counts as a possible click
// and turns nothing.
bool turning_drag() { return mouse.button_held(0) && Misc::get_time() - mouse.button[0].down_time > kClickMs; }

void tool_sound(const char* name) { sound_man.play_sound(name, 0, 0, 0); }

Actor* live_actor(i32 slot) { return slot > 0 ? view_actor_list[slot] : nullptr; }

void release_slot(CityView& view, i32& slot) {
  // The slot is cleared whether or not its actor was alive, so a stale number is not kept and a
  // second call does nothing.
  if (live_actor(slot)) view.release_actor(slot);
  slot = 0;
}

Item* live_item(i32 record) {
  return record > 0 && record <= item_array.size() && !item_array.is_deleted(record) ? item_array[record] : nullptr;
}

i32 set_position(const Floor& storey, i32 set) {
  // Positions count from 1 and the search starts at the end, so 0 can mean "absent" and a number
  // listed twice gives its later position.
  for (i32 i = storey.extra_list_count(); i >= 1; --i)
    if (storey.get_item_set(i) == set) return i;
  return 0;
}

i32 item_position(const Floor& storey, i32 item) {
  for (i32 i = storey.item_count(); i >= 1; --i)
    if (storey.get_item2_recno(i) == item) return i;
  return 0;
}

i32 room_item_position(const Room& room, i32 item) {
  for (i32 i = room.item_count(); i >= 1; --i)
    if (room.item_recno(i) == item) return i;
  return 0;
}

void place_arrows(CityView& view, float x, float y, i32 dir, float offset) {
  Actor* a = view.arrows_actor;
  if (!a) return;
  a->set_position_xyz(x, y, view.arrows_height);
  Building* b = view.get_viewed_building();
  // Eight directions make a full turn, so direction 2 is a quarter turn; the building's own angle
  // and the caller's offset are added to it.
  float heading = float(dir) * (kFullTurn / 8) + (b ? b->get_angle_x() : 0.0f) + offset;
  heading = std::fmod(heading, kFullTurn);
  // fmod keeps the sign of its input: minus a quarter turn stays negative and becomes three
  // quarters here, so the heading ends up from 0 to a full turn.
  if (heading < 0) heading += kFullTurn;
  a->set_heading(heading);
  a->play_animation(a->anim_def, arrows_clip(a->anim_def), 0, 1, 0, 0);
}

void place_on_storey(Actor& actor, const Floor& storey, i32 x, i32 y, i32 w, i32 h, float z, i32 dir,
                     bool chair_shift) {
  // The centre of the footprint in storey units: x 2 with w 3 gives 32 + 24 = 56.
  float px = float(x * 16 + ((w * 16) >> 1)), py = float(y * 16 + ((h * 16) >> 1));
  if (chair_shift) {
    // The shift is made in the storey's own axes, before the transform, so it turns with the
    // building. The odd directions get none.
    if (dir == 0) py -= kPreviewChairShift;
    if (dir == 2) px += kPreviewChairShift;
    if (dir == 4) py += kPreviewChairShift;
    if (dir == 6) px -= kPreviewChairShift;
  }
  Matrix4 m;
  std::memcpy(&m, storey.world_matrix, sizeof m);
  D3DVECTOR p{px, py, z};
  point_transform(p, m);
  actor.set_position_xyz(p.x, p.y, p.z);
  // The same storey matrix serves position and facing; with one of them left out, a preview in a
  // turned building would stand askew.
  Matrix4 turn = facing_matrix(dir);
  matrix_multiply(turn, m);
  actor.set_matrix(turn);
}

void mark_layout_cells(CityView& view, const Floor& storey, ItemInfo& info, i32 dir, i32 x, i32 y, ColorRGBA colour,
                       float height) {
  // The size is asked for the given direction, and each solid cell gets a one-cell rectangle, so
  // the gaps in an L-shaped piece stay unmarked.
  const i32 w = info.get_width(dir), h = info.get_height(dir);
  for (i32 dy = 0; dy < h; ++dy)
    for (i32 dx = 0; dx < w; ++dx)
      if (info.is_cell_solid(dir, dx, dy))
        view.add_overlay_cell_rect(x + dx, y + dy, x + dx, y + dy, colour, storey, height);
}

void mark_use_cells(CityView& view, const Floor& storey, i16 item_id, i32 dir, i32 x, i32 y) {
  // The record check must come first, since the item's type is looked up from the same id.
  if (!item_res.has_id(item_id) || !floor_rules::has_use_positions(item_res.get_type_of_item(item_id))) return;
  floor_rules::each_use_block(floor_rules::place_for(item_id, dir, x, y), [&](const floor_rules::Rect& b) {
    view.add_overlay_cell_rect(b.x1, b.y1, b.x2, b.y2, kUseCell, storey, 0);
    return true;
  });
}

}  // namespace furniture

i32 CityView::load_arrows() {
  // State 1 means loaded and -1 means the model was not found; both give 0. The result 1 marks the
  // call that made the arrows, and mode_place_item_set works out arrows_height on that call alone.
  if (arrows_state == 1 || arrows_state == -1) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "%s%s.AM1", kArrowsFolder, kArrowsName);
  // The model counts as missing when neither the disk nor the model directory has it.
  if (!Misc::file_exists(path) && !model_dir.find_file(path)) {
    arrows_state = -1;
    return 0;
  }
  arrows_state = 1;
  // The view owns the model and the actor is built on it, so the model is loaded first and has to
  // outlive the actor.
  arrows_model = std::make_unique<ActorDef>();
  i32 record = 0, clip = 0;
  AnimDef* anim = animation_res.find_anim(kArrowsName, record, clip, true);
  arrows_model->load(kArrowsFolder, kArrowsName, 0, ".AM1", anim, 0);
  arrows_actor = create_object_actor(arrows_model.get(), kArrowsOwnerKind, nullptr);
  arrows_actor->play_animation(anim, arrows_clip(anim), 0, 1, 0, 0);
  return 1;
}

void CityView::release_arrows() {
  // The actor goes before the model it was built on; the reverse order would leave it pointing at
  // freed memory.
  if (arrows_actor) release_actor(arrows_actor);
  arrows_actor = nullptr;
  arrows_model.reset();
  // A missing model is not looked for again.
  if (arrows_state == 1) arrows_state = 0;
}
