// The unit's side of its actor: the item animations it drives (a chair
// pulled out, an oven door) and the unique models' own clips.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/view_focus.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/item_res.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "gfx/vector3.h"
#include "platform/math/mtk.h"
#include "scene/view3d.h"
#include "ui/font_2d.h"
#include "game/tables/model_res.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/plane.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_place.h"
#include "world/firm/item_array.h"
#include "world/unit/unit.h"

namespace {

// An entry's bytes in the unit's record: item, code, start.
constexpr i32 kEntryBytes = 10;
// Entries are packed as 4 + 2 + 4 bytes, so a changed field size or entry count must be matched in
// the unit's record or the build stops here.
static_assert(UnitFields::kItemAnimBytes == UnitItemAnim::kCount * kEntryBytes);

}  // namespace

// Entries are numbered from 1, and a number out of range yields a default, empty entry. The fields
// are copied bytewise because the 10-byte packing ignores alignment: entry 2 begins at byte 10,
// with its code at 14 and its start at 16.
UnitItemAnim Unit::get_item_anim(i32 n) const {
  UnitItemAnim e;
  if (n < 1 || n > UnitItemAnim::kCount) return e;
  const u8* p = f.item_anims + (n - 1) * kEntryBytes;
  std::memcpy(&e.item, p, 4);
  std::memcpy(&e.code, p + 4, 2);
  std::memcpy(&e.start, p + 6, 4);
  return e;
}

// There is no range check here, unlike in the getter; callers must keep n within 1 to kCount or
// the write lands outside the array.
void Unit::put_item_anim(i32 n, const UnitItemAnim& e) {
  u8* p = f.item_anims + (n - 1) * kEntryBytes;
  std::memcpy(p, &e.item, 4);
  std::memcpy(p + 4, &e.code, 2);
  std::memcpy(p + 6, &e.start, 4);
}

// Counts the entries whose item number is non-zero and still resolves in item_array, so an entry
// left behind by a vanished item does not count.
i32 Unit::item_anim_count() const {
  i32 n = 0;
  for (i32 i = 1; i <= UnitItemAnim::kCount; ++i)
    if (const u32 item = get_item_anim(i).item; item && item_array[i32(item)]) ++n;
  return n;
}

// Stamps the entry with the current game time, which later serves as the clip's start. When every
// entry is in use the request is dropped silently.
void Unit::add_item_anim(u32 item, i16 code) {
  const i32 n = item_anim_count();
  if (n >= UnitItemAnim::kCount) return;
  put_item_anim(n + 1, UnitItemAnim{item, code, sys.game_ms});
}

// All zero bytes mean item 0, which the other methods treat as an empty entry.
void Unit::clear_item_anims() { std::memset(f.item_anims, 0, sizeof f.item_anims); }

// Closes the gap by moving each later entry down one place, then blanks the last, so that entries
// stay packed from 1 and keep their order.
void Unit::remove_item_anim(i32 n) {
  if (n < 1 || n > UnitItemAnim::kCount) return;
  for (i32 i = n; i < UnitItemAnim::kCount; ++i) put_item_anim(i, get_item_anim(i + 1));
  put_item_anim(UnitItemAnim::kCount, UnitItemAnim{});
}

// Swaps a standard action for the unique model's own one and returns whether it did. Action 0 or
// 18 becomes the model's idle code and 11 or 20 its walk code, unless that code is negative; heavy
// models turn 30 or 32 into 31, and 330 into 331.
bool Unit::substitute_unique_anim() {
  if (!f.look.unique_model) return false;
  const ModelUniqueInfo* m = model_res.get_unique(f.look.unique_model);
  if (!m) return false;
  const i32 code = f.anim_action;
  i32 next = -1;
  if ((code == 0 || code == 18) && m->idle_code >= 0)
    next = m->idle_code;
  else if ((code == 11 || code == 20) && m->walk_code >= 0)
    next = m->walk_code;
  else if ((code == 30 || code == 32) && m->heavy)
    next = 31;
  else if (code == 330 && m->heavy)
    next = 331;
  if (next < 0) return false;
  // The old action has to be saved before the next line overwrites it.
  f.prev_action = f.anim_action;
  f.anim_action = i16(next);
  // These stay 0 when there is no animation set or no clip name; the action is still replaced and
  // clip 0 recorded.
  u16 number = 0, sub = 0;
  if (anim_set) {
    const char* name = animation_res.get_order_anim_name(next, kObjectType, this, anim_set);
    if (name && *name) anim_set->find_animation(number, sub, name, u8(kObjectType), nullptr);
  }
  f.clip_index = i16(number), f.clip_flag = i8(sub);
  return true;
}

// Gives a chair's offset and turn at fraction t of the unit's action. Codes 24 and 36 move it out,
// 25 and 37 hold it there, 26 and 38 bring it back; the second of each pair turns it less. Code 24
// at t = 0.5 facing 0 gives dy = 5.89, dx = -3.6215 and 4.75 degrees. For other codes it returns
// false and leaves the outputs untouched.
bool chair_slide(i32 code, float t, i32 dir, float& dx, float& dy, float& degrees) {
  constexpr float kA = 11.78f, kB = -7.243f;
  float share = 0, turn = 0;
  switch (code) {
    case 24:
      share = t, turn = 9.5f;
      break;
    case 25:
      share = 1, turn = 9.5f;
      break;
    case 26:
      share = 1 - t, turn = 9.5f;
      break;
    case 36:
      share = t, turn = 3.325f;
      break;
    case 37:
      share = 1, turn = 3.325f;
      break;
    case 38:
      share = 1 - t, turn = 3.325f;
      break;
    default:
      return false;
  }
  const float a = share * kA, b = share * kB;
  degrees = share * turn;
  dx = dy = 0;
  // The same slide vector is rotated by quarter turns, so the chair moves alike relative to its
  // own facing.
  switch (dir) {
    case 0:
      dy = a, dx = b;
      break;
    case 4:
      dy = -a, dx = -b;
      break;
    case 6:
      dx = a, dy = -b;
      break;
    case 2:
      dx = -a, dy = b;
      break;
    default:
      break;  // diagonals turn without sliding
  }
  return true;
}

// A unit inside a firm shows its text only while the city view is on that same firm and storey; a
// unit outside any firm needs the place view or no view.
bool Unit::head_text_shown() const {
  const ViewFocus& v = view_focus();
  if (const Firm* firm = get_firm())
    return v.view_mode == ViewFocus::kCityView && v.restaurant == firm->record_no && v.storey == f.floor;
  return v.view_mode == ViewFocus::kPlaceView || v.view_mode == ViewFocus::kNoView;
}

// A unique model takes precedence, with no fallback to the ordinary body if its table entry is
// missing. The result may be null.
ActorDef* Unit::body_model() {
  if (has_unique_model()) {
    ModelUniqueInfo* unique = model_res.get_unique(f.look.unique_model);
    return unique ? unique->get_model() : nullptr;
  }
  ModelBodyInfo* body = model_res.get_body(f.look.model);
  return body ? body->get_model() : nullptr;
}

// Fills the slot table once, as pairs of slot number and bone index; slot 3 occupies elements 4
// and 5. Later calls return at the flag.
void Unit::init_bone_slots() {
  if (f.bones_built) return;
  // The slot's bone in the model's own tree (the bones its mesh hangs the
  // carried things from, which an animation set may order otherwise), else
  // the gameplay default.
  const i16 defaults[4] = {cuhb, culhb, curhb, 0};
  const ActorDef* model = body_model();
  const BoneTree* tree = model && model->model ? model->model->bones : nullptr;
  for (i32 slot = 1; slot <= 4; ++slot) {
    const i32 bone = tree ? tree->find_bone(u32(slot)) : -999;
    // Without a tree, or when the bone is missing or out of the tree's range, the default is taken
    // instead.
    const bool found = tree && bone >= 0 && bone < tree->bone_count;
    f.bone_slots[2 * (slot - 1)] = i16(slot);
    f.bone_slots[2 * (slot - 1) + 1] = found ? i16(bone) : defaults[slot - 1];
  }
  // Set even when only defaults were found, so the model is not consulted again until the flag is
  // cleared.
  f.bones_built = 1;
}

// An unknown slot gives 0, which is also a valid bone index, so callers cannot tell the two apart.
i32 Unit::get_bone_of_slot(i32 slot) {
  init_bone_slots();
  for (i32 i = 0; i < UnitFields::kBoneSlots; ++i)
    if (f.bone_slots[2 * i] == slot) return f.bone_slots[2 * i + 1];
  return 0;
}

bool Unit::refresh_actor() {
  view_api().prepare_unit_actor(u16(f.record_no), get_firm() != nullptr);
  return true;
}

// Rebuilds the unit's actor and resumes its clip. The action and elapsed time are read first,
// because the rebuild and the replay of action 0 would otherwise lose them.
void Unit::reload_actor() {
  const i32 action = f.anim_action;
  const Actor* actor = f.actor ? view_api().city_actor(f.actor) : nullptr;
  const u32 elapsed = actor ? actor->anim_elapsed : 0;
  if (Floor* fl = get_floor()) {
    if (const i32 at = fl->find_unit(u16(f.record_no))) fl->remove_unit(at, false);
    fl->add_unit(u16(f.record_no), false);
  }
  refresh_actor();
  if (!f.actor) return;
  // Back to the same clip at the same frame.
  play_order_anim(0, sys.game_ms, 0, 1.0f, nullptr);
  // Backdating the start keeps the phase: at game time 5000 with 1200 ms elapsed, the clip starts
  // at 3800.
  play_order_anim(action, sys.game_ms - elapsed, 0, 1.0f, nullptr);
}

// Releases the actors of the body, the carried items and the head, checking that each is still
// listed first. Handles are zeroed so that nothing uses them after the release.
void Unit::release_actors() {
  ViewApi& view = view_api();
  if (f.actor && view.actor_listed(f.actor)) view.release_city_actor(f.actor);
  f.actor = 0;
  for (i32 list = 0; list < 2; ++list)
    for (i32 i = compact_props(list) - 1; i >= 0; --i)
      if (Item* it = item_array[i32(props[list][i].item)]; it && it->actor && view.actor_listed(u32(it->actor))) {
        view.release_city_actor(u32(it->actor));
        it->actor = 0;
      }
  if (f.head_actor && view.actor_listed(f.head_actor)) view.release_city_actor(f.head_actor);
  f.head_actor = 0;
}

void Unit::refresh_carried_item_actors() {
  for (i32 list = 0; list < 2; ++list)
    for (i32 i = UnitProp::kPerList - 1; i >= 0; --i)
      if (Item* it = item_array[i32(props[list][i].item)]; it && it->actor && view_api().actor_listed(u32(it->actor)))
        it->update_actor();
}

// Works out where a chair stands on its floor, in units of 16 per cell. It returns false if the
// unit's action is not a chair action, and x and y are then not meant for use.
bool Unit::chair_placement(const Item& chair, float& x, float& y, float& degrees) const {
  const ItemInfo& info = item_res[chair.item_id];
  const i32 dir = chair.direction & 7;
  // The centre of the footprint: x1 = 3 with a width of 2 cells gives 48 + 16 = 64.
  x = float(chair.x1 * 16 + info.get_width(dir) * 16 / 2);
  y = float(chair.y1 * 16 + info.get_height(dir) * 16 / 2);
  // Half a cell of shift by facing, against the direction of the main slide: facing 0 starts at -8
  // in y and ends at +3.78 when fully out.
  switch (dir) {
    case 0:
      y -= 8;
      break;
    case 2:
      x += 8;
      break;
    case 4:
      y += 8;
      break;
    case 6:
      x -= 8;
      break;
    default:
      break;
  }
  // A clip of 0 ms has played through at once.
  const float duration = std::floor(get_anim_duration());
  // Progress follows the unit's own action, not the entry's start time: 300 ms into a 1200 ms clip
  // is 0.25. The cap at 1 below holds the chair at its end position.
  const float t = duration > 0 ? float(sys.game_ms - f.action_start) / duration : 1.0f;
  float dx = 0, dy = 0;
  if (!chair_slide(f.anim_action, std::min(t, 1.0f), dir, dx, dy, degrees)) return false;
  x += dx, y += dy;
  return true;
}

// Applies the unit's first entry for this item to the item's actor. Chairs are positioned by
// calculation from the unit's action; other items play a clip of their own.
void Unit::update_item_actor(Actor* actor) {
  Item* item = actor ? dynamic_cast<Item*>(actor->owner) : nullptr;
  if (!item || item_anim_count() == 0) return;
  UnitItemAnim entry;
  for (i32 i = 1; i <= item_anim_count() && !entry.item; ++i)
    if (get_item_anim(i).item == u32(item->item_recno)) entry = get_item_anim(i);
  if (!entry.item) return;
  if (item->item_class == ItemPlace::kChairs && item->as_chair()) {
    // The chair's own placement applies again once the unit lets it go.
    actor->placed_state = 0;
    float x = 0, y = 0, degrees = 0;
    const Floor* fl = floor_array[item->floor_recno];
    if (!fl || !chair_placement(*item, x, y, degrees)) return;
    Matrix4 storey;
    std::memcpy(&storey, fl->world_matrix, sizeof storey);
    // The placement is in floor coordinates, so the floor's matrix carries it into the world.
    D3DVECTOR p{x, y, 0};
    point_transform(p, storey);
    actor->set_position(Vector3(p.x, p.y, p.z));
    // The order matters: facing, then the slide's turn, then the floor's transform.
    D3DMATRIX turn, m = facing_matrix(item->direction & 7);
    matrix_rotation_z(turn, degrees * 3.14159265f / 180.0f);
    matrix_multiply(m, turn);
    matrix_multiply(m, storey);
    actor->set_matrix(m);
    return;
  }
  // Looked up once and kept on the actor; an item without an animation is left alone.
  if (!actor->anim_def) {
    i32 record = 0, clip = 0;
    actor->anim_def = animation_res.find_anim(item_res[item->item_id].anim_name, record, clip, true);
  }
  if (!actor->anim_def) return;
  const char* name = animation_res.get_order_anim_name(entry.code, actor->owner_type(), item, actor->anim_def);
  // Passing the entry's stored start rather than the present time means repeated calls do not
  // restart the clip.
  actor->play_animation(actor->anim_def, name, entry.start, 1, 0, 0);
}

TransformNode* Unit::bone_node(i32 slot) {
  Actor* actor = f.actor ? view_api().city_actor(f.actor) : nullptr;
  // The slots are built even when there is no actor yet.
  get_bone_of_slot(slot);
  return actor ? bone_node(*actor, slot) : nullptr;
}

// Returns a pointer into the body's own node array, not a copy, or null if the bone is outside it.
// The check is needed because slot bones come from the model's tree or from defaults, not from
// this array.
TransformNode* Unit::bone_node(Actor& body, i32 slot) {
  const Actor* actor = &body;
  const i32 bone = get_bone_of_slot(slot);
  // A body of parts shares its first part's bones; a single model has its own.
  TransformNode* bones = actor->multi_part ? actor->shared_nodes[0] : actor->plane ? actor->plane->bones : nullptr;
  const i32 count = actor->multi_part ? actor->bone_count : actor->plane ? actor->plane->node_count : 0;
  if (!bones || bone < 0 || bone >= count) return nullptr;
  return &bones[bone];
}

bool Unit::attach_to_bone(TransformNode& node, i32 slot, const float* position, i32 a1, i32 a2, i32 a3) {
  // The parent is null when the unit has no actor or no such bone; the method still returns true.
  node.set_parent(bone_node(slot));
  if (position) {
    // The angles are degrees: about z first, then the new y, then the new x.
    constexpr float kRad = 3.14159265f / 180.0f;
    D3DMATRIX m;
    matrix_rotation_zyx(m, float(a1) * kRad, float(a2) * kRad, float(a3) * kRad);
    // The translation goes in after the rotation call, which fills the matrix.
    m._41 = position[0], m._42 = position[1], m._43 = position[2];
    node.local = m;
    node.invalidate();
  }
  return true;
}

// Turns the head on top of its current local pose. Since the result is written back to that pose,
// calling this twice without a fresh pose turns the head twice. The angles are passed on as
// radians.
void Unit::apply_head_turn() {
  if (f.head_turn[0] == 0 && f.head_turn[1] == 0 && f.head_turn[2] == 0) return;
  TransformNode* head = bone_node(1);
  if (!head) return;
  D3DMATRIX rx = identity_matrix, ry = identity_matrix, rz = identity_matrix;
  if (f.head_turn[0] != 0) matrix_rotation_x(rx, f.head_turn[0]);
  if (f.head_turn[1] != 0) matrix_rotation_y(ry, f.head_turn[1]);
  if (f.head_turn[2] != 0) matrix_rotation_z(rz, f.head_turn[2]);
  matrix_multiply(rx, ry);
  matrix_multiply(rx, rz);
  // With the turn on the left, it acts in the bone's own space before the pose is applied.
  matrix_multiply(rx, head->local);
  head->local = rx;
  head->invalidate();
}

// Projects the head bone's position to the screen and draws the text there, drawing nothing if any
// step fails. offset3 shifts the point in the world, offset2 shifts it in screen pixels.
void Unit::draw_text_over_head(Font2D* font, const char* text, ColorRGBA colour, const float* offset3,
                               const float* offset2, i16 option, bool centre) {
  if (!font || !text || !head_text_shown() || !f.actor) return;
  TransformNode* head = bone_node(1);
  View3D* view = get_firm() ? view_api().city_view3d() : view_api().place_view3d();
  if (!head || !view) return;
  const Matrix4& m = head->world_matrix();
  D3DVECTOR p{m._41, m._42, m._43};
  if (offset3) {
    // Along the bone's own axes: z (negated), y, then x.
    const D3DVECTOR axes[3] = {{m._31, m._32, m._33}, {m._21, m._22, m._23}, {m._11, m._12, m._13}};
    const float along[3] = {-offset3[0], offset3[1], offset3[2]};
    for (i32 i = 0; i < 3; ++i) {
      if (offset3[i] == 0) continue;
      D3DVECTOR a = axes[i];
      // Unit-length axes keep any scale in the bone from stretching the offset.
      vector_normalize(a);
      p.x += a.x * along[i], p.y += a.y * along[i], p.z += a.z * along[i];
    }
  }
  i32 vx = 0, vy = 0, sx = 0, sy = 0;
  float depth = 0;
  if (!view->project_point(p, &vx, &vy, &depth) || !view->viewport_to_screen(vx, vy, &sx, &sy)) return;
  // Fractions are cut off towards zero, so 2.9 shifts by 2 pixels.
  if (offset2) sx += i32(offset2[0]), sy += i32(offset2[1]);
  if (centre) sx -= font->text_width(text) / 2;
  font->put(i16(sx), i16(sy), text, colour, -1, 0, option);
}
