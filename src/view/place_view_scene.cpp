// The operations with which the event scripts build the place the view
// shows: its cell grid, items and sets, avatars, lights, curves, decor,
// areas, sub-places and script names, and the camera's flight along a
// curve.
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/file.h"
#include "game/rect_list.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/model_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/table_reader.h"
#include "mesh/actor.h"
#include "platform/ascii_text.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "view/floor_map.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

// One value serves all curve moves. It outlasts a move, so a later call without a valid word flies
// in the mode of the one before.
i32 PlaceView::curve_mode = 0;

namespace {

constexpr const char* kFloorMapFolder = "SCRIPT\\RPG\\";
constexpr const char* kScriptExtension = ".TXT";

// "N" 0, "E" 2, "S" 4, "W" 6 by the first character, capitals only; -1.
i32 direction_of(const char* text) {
  const char c = text ? text[0] : 0;
  // The test for 0 is needed because strchr also finds the terminating zero of its text: an empty
  // direction would otherwise count as a match. "n" answers -1, as only capitals are listed.
  return c && std::strchr("NESW", c) ? TableRow::facing_of(c) : -1;
}

i32 light_kind_of(const char* name) {
  // The position in this list plus 1 is the type number given to the light, so the order must
  // stay: "spot" in any case gives 3, and an unknown or null name gives 0.
  constexpr const char* kKinds[] = {"AMBIENT", "DIRECTIONAL", "SPOT", "POINT"};
  for (i32 k = 0; k < 4; ++k)
    if (name && equal_nocase(name, kKinds[k])) return k + 1;
  return 0;
}

i32 curve_mode_of(const char* word) {
  // The order has to match kCurveNormal to kCurveUnit, which run from 1 to 4: "item" gives 3.
  constexpr const char* kModes[] = {"normal", "reverse", "item", "unit"};
  for (i32 m = 0; m < 4; ++m)
    if (word && equal_nocase(word, kModes[m])) return m + 1;
  return 0;
}

Unit* scene_unit(i32 recno) {
  // Every number a script hands in goes through these tests, so 0, negative, too large and deleted
  // units all end as null.
  return recno > 0 && recno <= unit_array.size() && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr;
}

// A folder as the decor records keep it: ending with a backslash.
std::string decor_folder(const char* folder) {
  // "trees" becomes "trees\", while a folder that already ends in a slash of either kind is kept.
  // An empty folder stays empty, which add_decor takes as no folder given.
  std::string f = folder ? folder : "";
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

Vector3 sphere_centre_of(i32 actor) {
  // With no actor in the slot only this blank sphere is left to read, so the callers check the
  // slot first.
  BoundSphere s{};
  if (Actor* a = actor > 0 ? view_actor_list[actor] : nullptr) a->get_bounding_sphere(s, 1);
  return s.center;
}

}  // namespace

// ---- the cell grid ----

void PlaceView::load_floor_map(const char* name) {
  Place* p = get_place();
  if (!p || !name) return;
  const std::string path = std::string(kFloorMapFolder) + name;
  // The limit applies to the folder and name together. The folder takes 11 characters, so a map
  // name may have at most kMaxName - 11.
  if (path.size() > size_t(File::kMaxName)) err.fatal("File : file name is too long.");
  File file;
  file.open(path.c_str(), 1, 0);
  p->read_floor_map(file);
  file.close();
}

void PlaceView::set_floor_loc(i16 x1, i16 y1, i16 x2, i16 y2, const char* kind) {
  Place* p = get_place();
  // An unknown kind gives a negative number and must not reach the cast to u8, which would turn it
  // into a large cell value.
  const i32 k = floor_map::kind_by_name(kind);
  if (p && k >= 0) p->set_cells(x1, y1, x2, y2, u8(k));
}

// ---- items and sets ----

i32 PlaceView::add_item(const char* name, const char* direction, i16 x, i16 y) {
  Place* p = get_place();
  const i32 dir = direction_of(direction);
  const i16 id = name ? item_res.search_item(name) : 0;
  // All three inputs are checked before anything is made, so a bad name or direction leaves the
  // place untouched.
  if (!p || dir < 0 || id <= 0) return 0;
  return p->create_item(id, i8(dir), x, y, false, false);
}

void PlaceView::del_item(i32 recno) {
  Place* p = get_place();
  Item* item = p && recno > 0 ? item_array[recno] : nullptr;
  // Item numbers are global, so the floor is compared to keep a script from deleting an item of
  // another place.
  if (!item || item->floor_recno != p->floor_recno) return;
  if (item->item_set == 0) {
    // remove_item takes the position in the place's list and not the item number, hence the
    // search.
    for (i32 i = p->item_count(); i >= 1; --i)
      if (p->get_item2_recno(i) == recno) {
        p->remove_item(i, false, false);
        return;
      }
    return;
  }
  // An item that belongs to a set is not removed singly: its whole set goes, so deleting one piece
  // also deletes the others.
  del_set(item->item_set);
}

i32 PlaceView::add_set(const char* name, const char* direction, i16 x, i16 y) {
  Place* p = get_place();
  const i32 dir = direction_of(direction);
  const i16 id = name ? item_set_res.search(name) : 0;
  if (!p || dir < 0 || id <= 0) return 0;
  return i16(p->create_item_set(id, i8(dir), x, y, false, false));
}

void PlaceView::del_set(i32 set) {
  Place* p = get_place();
  if (!p || set <= 0) return;
  // As with single items, the set number is turned into its position in the place's list. A set
  // that is not in the shown place is not found and nothing happens.
  for (i32 i = p->extra_list_count(); i >= 1; --i)
    if (p->get_item_set(i) == set) {
      p->remove_item_set_at(i, false, false);
      return;
    }
}

// ---- avatars ----

i32 PlaceView::add_unit(const char* model_class, const char* model, const char* body, i16 x, i16 y, i32 direction,
                        const char* script, const char* display_name) {
  const i16 cls = model_class ? model_res.search_class(model_class) : 0;
  if (!get_place() || cls <= 0 || !model) return 0;
  // The body name decides how the model name is read: with a body it names a head, without one it
  // names a unique model.
  if (body && body[0]) {
    const i16 head = model_res.search_head(model, cls), b = model_res.search_body(body, cls);
    // Head and body must both be known within the same class, so there is no avatar with only half
    // its look.
    if (head <= 0 || b <= 0) return 0;
    return add_unit_by_ids(cls, head, b, x, y, direction, script, display_name);
  }
  const i16 unique = model_res.search_unique(model, cls);
  if (unique <= 0) return 0;
  return add_unit_by_ids(cls, unique, 0, x, y, direction, script, display_name);
}

i32 PlaceView::add_unit_by_ids(i32 model_class, i32 model, i32 body, i16 x, i16 y, i32 direction, const char* script,
                               const char* display_name) {
  Place* p = get_place();
  if (!p) return 0;
  UnitLook look;
  look.model_class = u16(model_class);
  // The model number means a head when a body is given and a unique model otherwise. The same test
  // picks the unit kind, so look and kind agree.
  if (body) {
    look.model_set = u16(model);
    look.model = u16(body);
  } else {
    look.unique_model = u16(model);
  }
  // create_unit takes the look as a packed image. The full look is written to the unit's record
  // again once the unit exists.
  u8 image[UnitLook::kSize];
  look.to_image(image);
  const u16 recno = p->create_unit(body ? kUnitPlayer1 : kUnitPlayer2, x, y, image, 0, 0, 0);
  Unit* u = scene_unit(recno);
  // A refused unit comes back as record 0, which scene_unit turns into null.
  if (!u) return 0;
  u->f.look = look;
  u->f.next_order = UnitDestination{};
  // Eight directions are spread over a 256-step facing byte: "E" as 2 gives 64 and "W" as 6 gives
  // 192. A direction of 8 would wrap round to 0.
  u->set_facing(u8(direction * 32));
  if (UnitPlayer* avatar = u->as_player()) {
    // An empty script name loads nothing, but an empty display name is still set. Only a null
    // display name leaves the avatar's name as it was.
    if (script && script[0]) avatar->load_script(script);
    if (display_name) avatar->set_name(display_name);
  }
  return recno;
}

void PlaceView::del_unit(i32 unit) {
  Place* p = get_place();
  if (!p) return;
  // Going down keeps the positions still to be visited valid when an entry is removed.
  for (i32 i = p->unit_count(); i >= 1; --i)
    if (p->get_unit(i) == unit) p->del_unit(i);
}

i32 PlaceView::copy_unit(i32 source, i16 x, i16 y, i32 direction, const char* display_name) {
  Unit* from = scene_unit(source);
  if (!get_place() || !from) return 0;
  const UnitLook& look = from->f.look;
  const ModelClassInfo* cls = model_res.get_model_class(look.model_class);
  if (!cls) return 0;
  i32 made = 0;
  // The unique model has precedence. The record numbers are turned back into names, so that the
  // copy passes through the same checks in add_unit as a scripted avatar.
  if (const ModelUniqueInfo* unique = model_res.get_unique(look.unique_model)) {
    // The empty body name tells add_unit to look for a unique model.
    made = add_unit(cls->name, unique->name, "", x, y, direction, "", display_name);
  } else {
    // A head-and-body unit keeps its head and body: a copy of no model at
    // all would make nothing.
    const ModelHeadInfo* head = model_res.get_head(look.model_set);
    const ModelBodyInfo* body = model_res.get_body(look.model);
    if (head && body) made = add_unit(cls->name, head->name, body->name, x, y, direction, "", display_name);
  }
  // The source is remembered as the partner. goto_subplace reads it to copy the original unit
  // again and not the copy.
  if (UnitPlayer* avatar = made ? unit_array[made]->as_player() : nullptr) avatar->p.partner = i16(source);
  return made;
}

i32 PlaceView::place_player_unit(i32 source, i16 x, i16 y, i32 direction, const char* display_name) {
  Place* p = get_place();
  if (!p) return 0;
  // The old avatar goes first, so a place has one player avatar at a time. The source must
  // therefore be a different unit, as it has to exist still when it is copied.
  if (scene_unit(p->player_unit)) del_unit(p->player_unit);
  const i32 made = copy_unit(source, x, y, direction, display_name);
  // Stored even when the copy failed: 0 then says that the place has no avatar.
  p->player_unit = i16(made);
  return made;
}

// ---- lights ----

i32 PlaceView::add_light(const char* kind, const Vector3& position, float h_angle, float v_angle, float radius,
                         float brightness, float red, float green, float blue) {
  const i32 type = light_kind_of(kind);
  SceneSector* sector = get_sector();
  if (!type || !sector) return 0;
  Light3D* l = sector->add_light();
  if (!l) return 0;
  l->set_type(u32(type));
  l->position = position;
  l->yaw = h_angle;
  l->pitch = v_angle;
  l->range = radius;
  l->intensity = brightness;
  // The colours are given on a scale of 0 to 255 and lose their fraction: 127.9 becomes 127.
  // Values must stay in that range, since 256 would wrap to 0.
  l->color = ColorRGBA(u8(i32(red)), u8(i32(green)), u8(i32(blue)), 255);
  l->set_enabled(1);
  l->invalidate();
  lights_.push_back({place_floor, l});
  // The handle is the entry's position counted from 1, so the first light ever added gets 1 and 0
  // stays free for failure.
  return i32(lights_.size());
}

void PlaceView::del_light(i32 handle) {
  SceneSector* sector = get_sector();
  if (handle < 1 || handle > i32(lights_.size()) || !sector) return;
  ScriptLight& l = lights_[size_t(handle - 1)];
  // A light can be deleted only while its own place is shown, because it is taken out of the
  // current sector. A second call with the same handle finds null and stops here.
  if (!l.light || l.floor != place_floor) return;
  sector->remove_light(l.light);
  // The entry is emptied and not erased. Erasing it would shift the entries behind it and make the
  // scripts' later handles name the wrong lights.
  l.light = nullptr;
}

// ---- curves and decor ----

i32 PlaceView::add_curve_straight(const Vector3& p1, const Vector3& p2) {
  if (!get_place()) return 0;
  // The curve is filed under the shown place's floor record.
  return curve_array.add_straight(p1, p2, 0, i16(place_floor));
}

i32 PlaceView::add_curve_bezier(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4) {
  if (!get_place()) return 0;
  return curve_array.add_bezier(p1, p2, p3, p4, 0, i16(place_floor));
}

void PlaceView::del_curve(i32 curve) {
  if (get_place()) curve_array.del_curve(i16(curve));
}

u32 PlaceView::add_decor(const char* folder, const char* model, const Vector3& position, float heading) {
  if (!get_place() || !model) return 0;
  const std::string f = decor_folder(folder);
  // Three tries follow in order: a kind already known under that folder, one resolved from the
  // given folder, and last one from the default folder. The middle try is skipped for an empty
  // folder.
  DecorInfo* kind = decor_info_array.find(model, f.c_str());
  if (!kind && !f.empty()) kind = decor_info_array.resolve(model, f.c_str(), false);
  if (!kind) kind = decor_info_array.resolve(model, DecorInfoArray::kDefaultFolder, true);
  if (!kind) return 0;
  // The new decor has no actor yet. pre_render_decor makes it, using the position and angle set
  // below.
  const u32 n = decor_array.add_decor(0, place_floor, kind);
  if (Decor* d = decor_array[n]) {
    d->set_position(position.x, position.y, position.z);
    d->set_angle_x(heading);
  }
  return n;
}

// ---- areas ----

void PlaceView::add_area(i32 area, i16 x1, i16 y1, i16 x2, i16 y2) {
  Place* p = get_place();
  // An area number out of range yields no list, which covers the bad number and the missing place
  // in one test.
  if (RectList* a = p ? p->get_area(area) : nullptr) a->add(Rect{x1, y1, x2, y2});
}

void PlaceView::del_area(i32 area, i16 x1, i16 y1, i16 x2, i16 y2) {
  Place* p = get_place();
  if (RectList* a = p ? p->get_area(area) : nullptr) a->subtract(Rect{x1, y1, x2, y2});
}

bool PlaceView::unit_is_in_area(i32 unit, i32 area) const {
  const Place* p = get_place();
  const Unit* u = scene_unit(unit);
  // The unit's cell is tested and not its exact position. The unit's own floor is not compared
  // here.
  return p && u && p->block_in_area(area, u->pos_cell_x(), u->pos_cell_y());
}

// ---- sub-places and script names ----

Place* PlaceView::family_member(Place& place, i32 which, bool self_allowed) const {
  // The parent may be null for a place that has none, so callers must test the result.
  if (which == -1) return place.get_parent();
  if (which == 0) return self_allowed ? &place : nullptr;
  for (i32 i = place.subplace_count(); i >= 1; --i)
    if (place.subplace_recno(i) == which) return place.get_subplace(i);
  return nullptr;
}

i32 PlaceView::create_subplace() {
  Place* p = get_place();
  // The floor record returned is the number goto_subplace and set_script_name accept as `which`.
  return p ? p->create_subplace(kSubplaceSide, kSubplaceSide)->floor_recno : 0;
}

void PlaceView::goto_subplace(i32 which) {
  Place* from = get_place();
  // The place itself is not allowed as a target, so `which` 0 does nothing here, while -1 leads
  // back to the parent.
  Place* to = from ? family_member(*from, which, false) : nullptr;
  if (!to) return;
  // Taken before the switch, while the old place is still the shown one.
  const i16 old_avatar = from->player_unit;
  enter_place(to->floor_recno);
  Unit* avatar = scene_unit(old_avatar);
  UnitPlayer* player = avatar ? avatar->as_player() : nullptr;
  // A place that already has its avatar keeps it, so coming back does not make a second one or
  // move the first.
  if (scene_unit(to->player_unit) || !player) return;
  // A sub-place has no place name: its avatar starts at cell (0, 0).
  i16 x = 0, y = 0;
  i32 dir = 0;
  // Only a place with a known name has a start cell and direction in the table. Otherwise the
  // zeros above remain.
  if (place_name_res.has_id(to->name_id)) {
    const PlaceName& start = place_name_res[to->name_id];
    x = start.number1, y = start.number2, dir = start.number3;
  }
  // An avatar a script made stands for no unit: it is copied itself.
  place_player_unit(player->p.partner ? player->p.partner : old_avatar, x, y, dir, player->p.name);
}

void PlaceView::set_script_name(const char* name, i32 which) {
  Place* here = get_place();
  // Unlike in goto_subplace, `which` 0 is accepted and means the shown place itself.
  Place* target = here && name ? family_member(*here, which, true) : nullptr;
  if (!target) return;
  const std::string full = std::string(name) + kScriptExtension;
  // The limit includes the four characters of the extension. A name that is too long is ignored,
  // and the old script keeps running.
  if (full.size() > size_t(Place::kMaxScriptName)) return;
  copy_text(target->script_name, sizeof target->script_name, full.c_str());
  // The failure mark belonged to the previous script, so it is cleared together with the change of
  // name, and a script still running under the old name is stopped.
  target->script_failed = 0;
  target->stop_script();
}

// ---- the camera along a curve ----

void PlaceView::cam_follow_curve(i32 curve, i32 duration_ms, float ease_in, float ease_out, const char* mode_word,
                                 i32 target) {
  if (!get_place() || !view3d) return;
  // An unknown or missing word gives 0, which fails the test and leaves the earlier mode in force.
  if (const i32 m = curve_mode_of(mode_word)) curve_mode = m;
  Camera3D now;
  view3d->get_camera(&now);
  // Start and end are the same camera because the path comes from the curve and not from these
  // two. They only supply what the curve lacks: type, roll, field and orthographic scale.
  cam_man_.start_move(now, now);
  cam_man_.progress_kind = CamMan::kEased;
  cam_man_.duration = duration_ms;
  cam_man_.accel_fraction = ease_in;
  cam_man_.decel_fraction = ease_out;
  cam_man_.interpolation = CamMan::kCustomInterpolation;
  cam_man_.interpolate_fn = camera_curve_step;
  // The target may be negative. The cast to u32 and the cast back in camera_curve_step preserve
  // it, so -5 arrives as -5.
  cam_man_.user_data[0] = u32(curve);
  cam_man_.user_data[1] = u32(target);
}

void PlaceView::camera_curve_step(Camera3D& current, const Camera3D& from, const Camera3D&, float t, void*) {
  // The move's parameters are the ones cam_follow_curve stored.
  const i16 curve_recno = i16(place_view.cam_man_.user_data[0]);
  const i32 target = i32(place_view.cam_man_.user_data[1]);
  const Curve* curve = curve_recno > 0 ? curve_array[curve_recno] : nullptr;
  // A deleted or unknown curve leaves the camera where it is, as do the other early returns below.
  if (!curve) return;
  Vector3 eye, look, dir;
  // In the two tangent modes the target is no record but a switch: 1 looks along the flight,
  // anything else looks back.
  const float s = target == 1 ? 1.0f : -1.0f;
  switch (curve_mode) {
    case kCurveNormal:
      curve->point_at(eye, t);
      curve->tangent_at(dir, t);
      // The look point lies one tangent away from the eye. At (10, 0, 0) with tangent (1, 0, 0),
      // target 1 looks at (11, 0, 0) and any other target at (9, 0, 0).
      look = Vector3(eye.x + s * dir.x, eye.y + s * dir.y, eye.z + s * dir.z);
      break;
    case kCurveReverse:
      // The curve is read from its far end: progress 0.25 takes the point at 0.75. The tangent
      // still points the forward way, so its sign is turned to keep target 1 looking along the
      // flight.
      curve->point_at(eye, 1 - t);
      curve->tangent_at(dir, 1 - t);
      look = Vector3(eye.x - s * dir.x, eye.y - s * dir.y, eye.z - s * dir.z);
      break;
    case kCurveItem: {
      Item* item = target > 0 ? item_array[target] : nullptr;
      // The item or its actor may vanish during the flight, so both are looked up at every step.
      if (!item || !item->actor || !view_actor_list[item->actor]) return;
      curve->point_at(eye, t);
      look = sphere_centre_of(item->actor);
      break;
    }
    case kCurveUnit: {
      Unit* u = scene_unit(target < 0 ? -target : target);
      // The sign chooses what to look at: 12 follows the actor of unit 12, and -12 its head actor.
      // Target 0 names no unit.
      const i32 actor = u ? i32(target > 0 ? u->f.actor : u->f.head_actor) : 0;
      if (!actor || !view_actor_list[actor]) return;
      curve->point_at(eye, t);
      look = sphere_centre_of(actor);
      break;
    }
    default:
      return;
  }
  CameraEye e;
  e.type = from.type;
  e.eye_x = eye.x, e.eye_y = eye.y, e.eye_z = eye.z;
  e.x = look.x, e.y = look.y, e.z = look.z;
  e.roll = from.roll;
  e.field = from.field;
  e.ortho_scale = from.ortho_scale;
  // The eye and look point are converted to the orbit form the view's camera uses. The type, roll,
  // field and scale are then set from the starting camera, so they do not depend on what the
  // conversion returns.
  current = eye_to_orbit(e);
  current.type = from.type;
  current.roll = from.roll;
  current.field = from.field;
  current.ortho_scale = from.ortho_scale;
}
