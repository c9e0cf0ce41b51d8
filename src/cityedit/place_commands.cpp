// The editor's place commands: what the place view's editor modes place
// next, the floor map, lights, units, curves and scripts of the place, and
// the place written as a scene script or a camera move.
#include <cmath>
#include <cstring>

#include "cityedit/city_edit_commands.h"
#include "cityedit/edit_support.h"
#include "cityedit/scene_script.h"
#include "core/err.h"
#include "game/script_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/model_res.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "ui/dlg_sys.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_edit_menu.h"
#include "world/city/curve.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"

using cityedit::ask;
using cityedit::ask_int;
using cityedit::say;

namespace {

// Both the script dialogs and the floor map dialog start here until a first pick moves them
// elsewhere.
constexpr const char* kScriptFolder = "SCRIPT\\RPG\\";

Place* shown_place() { return place_view.get_place(); }

// The place's lights, as its scripts put them into its sector.
std::vector<Light3D*> place_lights() {
  // The pointers are copied out in the sector's own order, so an index into this list matches
  // selected_light, and a caller can remove lights while it walks the copy.
  std::vector<Light3D*> out;
  if (SceneSector* s = shown_place() ? place_view.get_sector() : nullptr)
    for (i32 i = 0; i < s->get_light_count(); ++i) out.push_back(s->get_light(i));
  return out;
}

Light3D* selected_place_light() {
  const std::vector<Light3D*> lights = place_lights();
  // The selection is an index from 0, with -1 for none. A stale index past the end also gives
  // null, so callers need only test the pointer.
  const i32 i = place_view.selected_light;
  return i >= 0 && i < i32(lights.size()) ? lights[size_t(i)] : nullptr;
}

// Zero marks an empty slot. The slot is taken by reference so that the view's own field is cleared
// and the same actor is not released twice.
void release_slot(i32& slot) {
  if (slot) place_view.release_actor(slot);
  slot = 0;
}

// A list of texts for the panel's chooser; n from 0 to count - 1, or -1.
i32 choose(const char* title, const std::vector<std::string>& names) {
  // The chooser gets bare pointers into `names`, so that vector must stay unchanged until the call
  // returns. The closing null is not part of the count passed. With an empty list every answer
  // fails the range test and the result is -1.
  std::vector<const char*> texts;
  for (const std::string& s : names) texts.push_back(s.c_str());
  texts.push_back(nullptr);
  const i32 n = place_edit_menu.choose_from_list(title, texts.data(), i32(names.size()));
  return n >= 0 && n < i32(names.size()) ? n : -1;
}

void refresh_floor() {
  if (place_view.editor_refresh) place_view.refresh(1);
}

// Both sides asked with the storey's as defaults; false without an answer
// or for a side outside 1..1,024.
bool ask_floor_size(const char* width_prompt, const char* height_prompt, i16& w, i16& h) {
  // The caller must have checked that a place is shown, since the pointer is used here without a
  // test.
  Place* p = shown_place();
  i64 aw = 0, ah = 0;
  if (!ask_int(place_edit_menu, width_prompt, p->grid_width, aw) ||
      !ask_int(place_edit_menu, height_prompt, p->grid_height, ah))
    return false;
  // The range is tested on the 64-bit answers, before they are narrowed: 65537 cast straight to
  // i16 would become 1 and pass for a good size.
  if (aw < 1 || ah < 1 || aw > 1024 || ah > 1024) {
    say(place_edit_menu, "A floor is 1 to 1024 cells a side, not %lld x %lld.", static_cast<long long>(aw),
        static_cast<long long>(ah));
    return false;
  }
  w = i16(aw), h = i16(ah);
  return true;
}

bool pick_script_file(const char* title, bool save, std::string& picked) {
  // One remembered folder serves the scene, camera and unit script dialogs, so a pick in one of
  // them sets where the next one opens. It is separate from the floor map's folder.
  static std::string folder;
  if (folder.empty()) folder = kScriptFolder;
  cityedit::Dialog d;
  d.title = title;
  d.filters = {{"Script (*.TXT)", "*.TXT"}};
  d.save = save;
  d.default_extension = "TXT";
  return cityedit::pick_file(place_edit_menu, d, folder, picked);
}

UnitPlayer* selected_character() {
  if (!shown_place()) return nullptr;
  // Unit numbers start at 1, so zero or less means nothing is selected. A selected unit that is
  // not a player unit also ends as null.
  Unit* u = place_view.selected_unit > 0 ? unit_array[place_view.selected_unit] : nullptr;
  return u ? u->as_player() : nullptr;
}

template <typename Each>
void for_place_curves(Each each) {
  // Runs `each` on the place's curves from the last to the first and passes over empty entries.
  // The deleting commands only gather numbers here and delete after the walk, so no curve
  // disappears while the loop is running.
  Place* p = shown_place();
  if (!p) return;
  for (i32 i = p->curve_count(); i >= 1; --i)
    if (Curve* c = p->get_curve(i)) each(*c);
}

}  // namespace

void edit_choose_item(CityEditButton*) {
  if (!shown_place()) return;
  std::vector<std::string> names;
  for (i32 i = 1; i <= item_res.count(); ++i) names.emplace_back(item_res[i].name);
  const i32 n = choose("Choose an Item", names);
  if (n < 0) return;
  // The list counts from 0 and the table from 1. Adding one is enough because no record was left
  // out of the list: entry 0 is record 1.
  place_view.chosen_item = i16(n + 1);
  // The preview actor belongs to the item chosen before, so it is dropped once the choice changes.
  // A cancelled dialog returns earlier and keeps it.
  release_slot(place_view.item_preview);
}

void edit_choose_item_set(CityEditButton*) {
  if (!shown_place()) return;
  std::vector<std::string> names;
  for (i32 i = 1; i <= item_set_res.count(); ++i) names.emplace_back(item_set_res[i].code);
  const i32 n = choose("Choose an Item Set", names);
  if (n < 0) return;
  place_view.chosen_item_set = i16(n + 1);
  // A set has several preview slots, and all of them go with the old choice.
  for (i32& slot : place_view.set_previews) release_slot(slot);
}

void edit_choose_unique_model(CityEditButton*) {
  if (!shown_place()) return;
  const u8 mode = place_view.current_mode().get();
  std::vector<std::string> names;
  // Records can be left out below, so the list position no longer gives the record number; `ids`
  // runs parallel to `names` to recover it. If record 2 is skipped, entry 1 is record 3.
  std::vector<i16> ids;
  for (i32 i = 1; i <= model_res.unique_count(); ++i) {
    const ModelUniqueInfo* u = model_res.get_unique(i);
    // Mode 6 leaves out unit kind 2 and mode 7 offers nothing else; in other modes the whole table
    // is listed.
    if (!u || (mode == 6 && u->unit_kind == 2) || (mode == 7 && u->unit_kind != 2)) continue;
    names.emplace_back(u->name);
    ids.push_back(i16(i));
  }
  const i32 n = choose("Choose a Unique Model", names);
  if (n < 0) return;
  place_view.chosen_unique = ids[size_t(n)];
  say(place_edit_menu, "Selected unique model: %s", names[size_t(n)].c_str());
}

void edit_choose_head_body_model(CityEditButton*) {
  if (!shown_place()) return;
  const u8 mode = place_view.current_mode().get();
  // The editor mode decides which model class is offered for both parts; 0 stands for no filter,
  // so a mode outside 8 to 11 lists every head and body.
  const i32 cls = mode == 8 ? 2 : mode == 9 ? 5 : mode == 10 ? 7 : mode == 11 ? 10 : 0;
  auto fits = [cls](const ModelRecord* r) { return r && (cls == 0 || r->model_class == cls); };
  std::vector<std::string> heads, bodies;
  std::vector<i16> head_ids, body_ids;
  for (i32 i = 1; i <= model_res.head_count(); ++i)
    if (const ModelHeadInfo* h = model_res.get_head(i); fits(h))
      heads.emplace_back(h->name), head_ids.push_back(i16(i));
  for (i32 i = 1; i <= model_res.body_count(); ++i)
    if (const ModelBodyInfo* b = model_res.get_body(i); fits(b))
      bodies.emplace_back(b->name), body_ids.push_back(i16(i));
  const i32 h = choose("Choose a Head Model", heads);
  if (h < 0) return;
  // The head is stored before the body is asked for, so cancelling the second list leaves the new
  // head together with the body chosen earlier.
  place_view.chosen_head = head_ids[size_t(h)];
  say(place_edit_menu, "Selected head model: %s", heads[size_t(h)].c_str());
  const i32 b = choose("Choose a Body Model", bodies);
  if (b < 0) return;
  place_view.chosen_body = body_ids[size_t(b)];
  say(place_edit_menu, "Selected body model: %s", bodies[size_t(b)].c_str());
}

void edit_resize_floor(CityEditButton*) {
  Place* p = shown_place();
  if (!p) return;
  i16 w = 0, h = 0;
  if (!ask_floor_size("Enter new floor width.", "Enter new floor height.", w, h)) return;
  p->resize_floor(w, h);
  refresh_floor();
  say(place_edit_menu, "Floor resized to (%d x %d).", w, h);
}

void edit_clear_floor_map(CityEditButton*) {
  Place* p = shown_place();
  if (!p || !msg_box.ask("Do you want to clear the floor map?")) return;
  const i16 w = p->grid_width, h = p->grid_height;
  // The corners given to set_cells are inclusive. The whole floor is filled with 1 first and the
  // four edges are then overwritten with 4; the other way round the fill would wipe the border. On
  // a 10 x 8 floor the edges are rows 0 and 7 and columns 0 and 9.
  p->set_cells(0, 0, i16(w - 1), i16(h - 1), 1);
  p->set_cells(0, 0, i16(w - 1), 0, 4);
  p->set_cells(0, i16(h - 1), i16(w - 1), i16(h - 1), 4);
  p->set_cells(0, 0, 0, i16(h - 1), 4);
  p->set_cells(i16(w - 1), 0, i16(w - 1), i16(h - 1), 4);
  refresh_floor();
}

void edit_save_floor_map(CityEditButton*) {
  static std::string folder;
  Place* p = shown_place();
  if (!p) return;
  if (folder.empty()) folder = kScriptFolder;
  cityedit::Dialog d;
  d.title = "(^_^) Save Floor Map (^_^)";
  d.filters = {{"Floor Map (*.flm)", "*.flm"}};
  d.default_extension = "FLM";
  d.save = true;
  std::string picked;
  if (!cityedit::pick_file(place_edit_menu, d, folder, picked)) return;
  // The map is encoded in memory first and reaches the disk in one write.
  ByteWriter w;
  p->encode_floor_map(w);
  cityedit::write_whole(place_edit_menu, picked, w.data(), w.size());
}

void edit_new_floor(CityEditButton*) {
  Place* p = shown_place();
  if (!p) return;
  i16 w = 0, h = 0;
  if (!ask_floor_size("Enter new floor width", "Enter new floor height", w, h)) return;
  // The old contents go before the size changes, and only after both sides were answered and
  // accepted, so a cancelled prompt leaves the place as it was.
  p->clear_contents();
  p->resize_floor(w, h);
  dialog_system.del_all_dialogs();
  say(place_edit_menu, "New floor created (%d x %d).", w, h);
}

void edit_light_type(CityEditButton* b) {
  if (b && shown_place()) place_view.new_light_type = i32(b->tag);
}

void edit_delete_place_light(CityEditButton*) {
  Light3D* l = selected_place_light();
  if (!l) return;
  place_view.remove_sector_light(l);
  // Removing a light changes the list this index points into, so the selection is cleared rather
  // than left on some other light.
  place_view.selected_light = -1;
}

void edit_delete_all_place_lights(CityEditButton*) {
  // Works on a copied list, so the removals below do not disturb the loop. With no lights the
  // question is not asked at all.
  const std::vector<Light3D*> lights = place_lights();
  if (lights.empty()) return;
  if (!msg_box.ask("Do you want to delete all the lights in this scene?")) return;
  for (Light3D* l : lights) place_view.remove_sector_light(l);
  place_view.selected_light = -1;
}

void edit_place_light_value(CityEditButton* b) {
  if (b) cityedit::edit_light_value(place_edit_menu, selected_place_light(), b->tag);
}

void edit_place_light_colour(CityEditButton*) { cityedit::edit_light_colour(place_edit_menu, selected_place_light()); }

void edit_load_place_script(CityEditButton*) {
  Place* p = shown_place();
  if (!p) return;
  std::vector<std::string> names;
  // Empty entries can be skipped without keeping record numbers, because the script is set by its
  // name and not by its position.
  for (i32 i = 1; i <= script_res.script_count(); ++i)
    if (const ResLxEntry* e = script_res.script_entry(i)) names.emplace_back(e->name);
  std::vector<const char*> texts;
  for (const std::string& s : names) texts.push_back(s.c_str());
  texts.push_back(nullptr);
  const i32 n = city_edit_menu.choose_from_list("(^_^) Load Script (^_^)", texts.data(), i32(names.size()));
  if (n < 0 || n >= i32(names.size())) return;
  // The running script is stopped while its own name is still set; only then is the name replaced
  // and the new script started.
  p->stop_script();
  p->set_script_name(names[size_t(n)].c_str());
  p->start_script();
}

void edit_save_scene_script(CityEditButton*) {
  Place* p = shown_place();
  if (!p || !p->scene) return;
  // make_folder creates a single level, so the parent has to come first. Both exist before the
  // dialog opens in them.
  cityedit::make_folder("SCRIPT");
  cityedit::make_folder("SCRIPT\\RPG");
  std::string picked;
  if (!pick_script_file("(^_^) Save Scene (^_^)", true, picked)) return;
  std::string text, stop;
  // The full text is built before any file is touched, so a refusal leaves an existing file with
  // its old contents.
  if (!cityedit::write_scene_script(*p, place_lights(), text, stop)) {
    // Nothing is written: a half scene would build a different place.
    say(place_edit_menu, "The scene is not saved: %s.", stop.c_str());
    return;
  }
  cityedit::write_whole(place_edit_menu, picked, text.data(), text.size());
}

void edit_assign_unit_script(CityEditButton*) {
  UnitPlayer* c = selected_character();
  if (!c) return;
  std::string picked;
  const bool chosen = pick_script_file("(^_^) Assign Script To Unit (^_^)", false, picked);
  // The old script is unloaded whether or not a file was picked, so cancelling the dialog is the
  // way to leave the character without a script.
  c->unload_script();
  if (!chosen) return;
  // load_script is given the bare file name: "SCRIPT\RPG\COOK.TXT" becomes "COOK.TXT", and a path
  // with no backslash is passed whole.
  const size_t cut = picked.find_last_of('\\');
  c->load_script(picked.c_str() + (cut == std::string::npos ? 0 : cut + 1));
}

void edit_unit_name(CityEditButton*) {
  UnitPlayer* c = selected_character();
  if (!c) return;
  std::string answer;
  const char* shown = std::strlen(c->p.name) < 261 ? c->p.name : "";
  if (!ask(place_edit_menu, "Enter Unit Name", shown, answer)) return;
  c->set_name(answer.c_str());
}

void edit_mode_19(CityEditButton* b) {
  if (!b || !shown_place()) return;
  // The mode's byte and number are stored before set_mode, so they are already in place when the
  // view switches.
  place_view.editor_mode_bytes[0] = u8(b->tag);
  place_view.editor_mode = 19;
  place_view.set_mode(PlaceViewMode(19));
}

void edit_mode_20(CityEditButton*) {
  if (!shown_place()) return;
  // Entering the mode resets these two bytes to 1 and 0; the two commands below change them
  // afterwards without leaving the mode.
  place_view.editor_mode_bytes[3] = 1;
  place_view.editor_mode_bytes[2] = 0;
  place_view.editor_mode = 20;
  place_view.set_mode(PlaceViewMode(20));
}

// The byte commands' names count from 1 and the array from 0, so byte 4 is index 3, byte 3 is
// index 2 and byte 2 is index 1.
void edit_set_mode_byte_4(CityEditButton* b) {
  if (b && shown_place()) place_view.editor_mode_bytes[3] = u8(b->tag);
}

void edit_set_mode_byte_3(CityEditButton* b) {
  if (b && shown_place()) place_view.editor_mode_bytes[2] = u8(b->tag);
}

void edit_clear_mode_byte_2(CityEditButton*) {
  if (shown_place()) place_view.editor_mode_bytes[1] = 0;
}

void edit_select_all_curve_points(CityEditButton*) {
  for_place_curves([](Curve& c) { c.select_all(); });
}

void edit_deselect_curve_points(CityEditButton*) {
  for_place_curves([](Curve& c) { c.select_none(); });
}

void edit_invert_curve_points(CityEditButton*) {
  for_place_curves([](Curve& c) { c.toggle_all(); });
}

void edit_delete_selected_curves(CityEditButton*) {
  // Numbers are kept rather than pointers, since curve_array deletes by number.
  std::vector<i16> doomed;
  for_place_curves([&](Curve& c) {
    if (c.any_selected()) doomed.push_back(c.number);
  });
  for (i16 n : doomed) curve_array.del_curve(n);
}

void edit_reverse_curves(CityEditButton*) {
  for_place_curves([](Curve& c) { c.reverse(); });
}

namespace {
// The point of segment a-b closest to p.
Vector3 closest_on_segment(const Vector3& a, const Vector3& b, const Vector3& p) {
  const Vector3 ab(b.x - a.x, b.y - a.y, b.z - a.z);
  const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  // t is how far along a-b the foot of the perpendicular from p lies. For a (0,0,0), b (10,0,0)
  // and p (4,3,0) it is 40 / 100 = 0.4, giving (4,0,0). Clamping keeps the result between the
  // ends: p at x = 12 gives b itself. A segment of no length gives a instead of dividing by zero.
  float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return Vector3(a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t);
}
// Compares exactly, without tolerance: curve ends count as joined only when their coordinates are
// identical.
bool same_point(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

// Smooths a join by moving the shared point onto the straight line between the control points on
// either side of it, so one curve leaves in the direction the other arrives. The control points
// stay put. Only the end of one Bezier meeting the start of another counts as a join; two starts
// or two ends at one point are left alone.
void edit_smooth_curve_joins(CityEditButton*) {
  std::vector<CurveBezier*> beziers;
  for_place_curves([&](Curve& c) {
    if (c.kind == Curve::kBezier) beziers.push_back(static_cast<CurveBezier*>(&c));
  });
  for (CurveBezier* a : beziers) {
    for (CurveBezier* b : beziers) {
      if (b == a) continue;
      // The selection is tested on `a` alone, but each pair comes up in both orders, so it is
      // enough that either curve has its point at the join selected.
      if (a->start_selected && same_point(b->end, a->start)) {
        const Vector3 joint = closest_on_segment(a->control1, b->control2, a->start);
        // Both curves get the identical value, so the join still passes same_point afterwards, and
        // both need an update because both changed shape.
        a->start = b->end = joint;
        a->update();
        b->update();
      }
      if (a->end_selected && same_point(b->start, a->end)) {
        const Vector3 joint = closest_on_segment(a->control2, b->control1, a->end);
        a->end = b->start = joint;
        a->update();
        b->update();
      }
    }
  }
}

void edit_delete_all_curves(CityEditButton*) {
  Place* p = shown_place();
  if (!p || p->curve_count() == 0) return;
  if (!msg_box.ask("Do you want to delete all the curves?")) return;
  std::vector<i16> doomed;
  for_place_curves([&](Curve& c) { doomed.push_back(c.number); });
  for (i16 n : doomed) curve_array.del_curve(n);
}

void edit_save_camera_script(CityEditButton* b) {
  Place* p = shown_place();
  View3D* v = place_view.view3d;
  if (!p || !v) return;
  cityedit::make_folder("SCRIPT");
  cityedit::make_folder("SCRIPT\\RPG");
  Camera3D cam;
  v->get_camera(&cam);
  float distance = 0;
  if (!cityedit::ask_float(place_edit_menu, "Enter camera distance.", double(cam.dist), distance)) return;
  // Zero or a negative answer means the present distance.
  if (distance <= 0) distance = cam.dist;
  std::string picked;
  // The file is picked before the camera is touched, so cancelling leaves the view unmoved.
  if (!pick_script_file("(^_^) Save CameraSetting to Script (^_^)", true, picked)) return;
  if (!b || i32(b->tag) <= 0) {
    // The eye stays; the target slides along the view to the distance.
    CameraEye eye = BaseView::orbit_to_eye(cam);
    const float dx = eye.x - eye.eye_x, dy = eye.y - eye.eye_y, dz = eye.z - eye.eye_z;
    // The direction from eye to target is scaled to unit length and then to the distance: a target
    // at offset (3,4,0) has length 5, and distance 10 puts it at (6,8,0). With eye and target at
    // one point there is no direction, so the target is left where it is.
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len > 0) {
      eye.x = eye.eye_x + dx / len * distance;
      eye.y = eye.eye_y + dy / len * distance;
      eye.z = eye.eye_z + dz / len * distance;
    }
    cam = BaseView::eye_to_orbit(eye);
    // The view takes the changed camera too, so what is on screen matches what is written.
    v->set_camera(&cam);
  } else {
    // A button with a positive tag writes the view's stored eye instead and leaves the shown
    // camera alone.
    cam = BaseView::eye_to_orbit(place_view.stored_eye);
  }
  const std::string line = cityedit::camera_script_line(cam);
  cityedit::write_whole(place_edit_menu, picked, line.data(), line.size());
}

void edit_flip_place_camera(CityEditButton*) {
  View3D* v = shown_place() ? place_view.view3d : nullptr;
  if (!v || !place_view.cam_man) return;
  Camera3D from;
  v->get_camera(&from);
  CameraEye eye = BaseView::orbit_to_eye(from);
  // Mirrors the target through the eye, so the camera looks the opposite way from the same spot at
  // the same distance. With the eye at x = 10 and the target at 4, the new target is at 16. Height
  // is mirrored as well, so a view looking down ends up looking up.
  eye.x = 2 * eye.eye_x - eye.x;
  eye.y = 2 * eye.eye_y - eye.y;
  eye.z = 2 * eye.eye_z - eye.z;
  const Camera3D to = BaseView::eye_to_orbit(eye);
  place_view.cam_man->start_move(from, to);
  place_view.cam_man->duration = 1000;
}
