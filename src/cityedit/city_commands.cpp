// The editor's city-side commands.
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/sys.h"
#include "cityedit/city_edit_commands.h"
#include "cityedit/edit_support.h"
#include "cityedit/terrain_bitmap.h"
#include "core/err.h"
#include "core/screen_mode.h"
#include "game/tables/city_res.h"
#include "mesh/actor.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_edit_menu.h"
#include "world/city/city_file.h"
#include "world/city/city_file_array.h"
#include "world/city/decor.h"
#include "world/traffic/walker_emitter.h"

using cityedit::ask;
using cityedit::ask_float;
using cityedit::ask_int;
using cityedit::say;
using cityedit::Target;

namespace {

constexpr float kDegree = 0.017453292f;
// Sides up to this limit also fit the i16 that new_city_shown casts them to.
constexpr i64 kMaxCitySide = 4096;

// The preview actor of the target while it is still the one the editor made.
Actor* preview_of(const Target& t) {
  const EditorActorRef& ref = t.decor->preview;
  if (!ref.actor || ref.slot <= 0) return nullptr;
  return view_actor_list[ref.slot] == ref.actor ? ref.actor : nullptr;
}

bool city_side_ok(CityEditMenu& menu, i64 w, i64 h) {
  if (w >= 1 && h >= 1 && w <= kMaxCitySide && h <= kMaxCitySide) return true;
  say(menu, "A city is 1 to %d tiles a side, not %lld x %lld.", i32(kMaxCitySide), static_cast<long long>(w),
      static_cast<long long>(h));
  return false;
}

// A new city of the size, shown by the city view; 0 when none was made.
i32 new_city_shown(i64 w, i64 h) {
  const i32 n = city_array.add_blank(i16(w), i16(h));
  if (n) city_view.set_city(n);
  return n;
}

void count_selected(const Target& t) { t.decor->selected = i32(t.selected_last_first().size()); }

// Answers the slot itself, not a copy. The initial folder goes in only while the slot is empty, so
// a folder stored there later is kept.
std::string& start_folder(const char* initial, std::string& slot) {
  if (slot.empty()) slot = initial;
  return slot;
}

}  // namespace

// A non-zero tag makes a new city sized to the bitmap; tag 0 applies the bitmap to the city on
// view. Cancelling either height prompt leaves the terrain heights as they are.
void edit_terrain_from_bmp(CityEditButton* b) {
  static std::string folder;
  CityEditMenu& menu = city_edit_menu;
  cityedit::Dialog d;
  d.title = "(^_^) Load Terrain From Bmp (^_^)";
  d.filters = {{"Bitmap (*.bmp)", "*.bmp"}};
  std::string picked;
  if (!cityedit::pick_file(menu, d, folder, picked)) return;
  std::vector<u8> bytes;
  if (!plat::read_whole_file(picked.c_str(), bytes)) {
    say(menu, "Unable to read \"%s\".", picked.c_str());
    return;
  }
  cityedit::TerrainBitmap bitmap;
  std::string why;
  if (!cityedit::read_terrain_bitmap(bytes, bitmap, why)) {
    say(menu, "\"%s\" is refused: %s.", picked.c_str(), why.c_str());
    return;
  }
  if (b && b->tag != 0) {
    // Pixels stand for tile corners, one more than the tiles on each side: a bitmap of 51 x 51
    // gives a city of 50 x 50.
    if (!city_side_ok(menu, bitmap.width - 1, bitmap.height - 1)) return;
    if (!new_city_shown(bitmap.width - 1, bitmap.height - 1)) return;
  }
  City* c = city_view.get_city();
  if (!c) return;
  float z0 = 0, z255 = 0;
  if (!ask_float(menu, "Enter z for color 0", 0, z0)) return;
  std::string a;
  if (!ask(menu, "Enter z for color 255", "255", a)) return;
  // Text that does not start with a number is read as 0.
  z255 = float(std::atof(a.c_str()));
  const i64 outside = cityedit::apply_terrain_bitmap(*c, bitmap, z0, z255);
  if (outside > 0)
    say(menu, "%lld corners lie outside the bitmap and keep their height.", static_cast<long long>(outside));
}

void edit_new_city(CityEditButton*) {
  CityEditMenu& menu = city_edit_menu;
  std::string w, h;
  if (!ask(menu, "Enter city width", "50", w) || !ask(menu, "Enter city height", "50", h)) return;
  // Read as 64 bits so that a side such as 70,000 reaches the size check intact rather than
  // wrapped into range. Text without a number gives 0, which the check refuses.
  const i64 cw = std::atoll(w.c_str()), ch = std::atoll(h.c_str());
  if (!city_side_ok(menu, cw, ch)) return;
  new_city_shown(cw, ch);
}

// Tag -1 loads the file into a newly added city; another tag reads into the city on view and is
// handed to the file's read. Either way the file must already be in the city file list.
void edit_load_city_file(CityEditButton* b) {
  static std::string folder;
  if (!b) return;
  CityEditMenu& menu = city_edit_menu;
  cityedit::Dialog d;
  d.title = b->title;
  d.filters = {{"CityFile (*.MAP)", "*.MAP"}};
  std::string picked;
  if (!cityedit::pick_file(menu, d, start_folder("CITY\\", folder), picked)) return;
  CityFile* file = nullptr;
  // Runs from the last record to the first, so the later one wins when several match.
  for (i32 i = city_file_array.size(); i >= 1 && !file; --i) {
    CityFile* f = city_file_array[i];
    const size_t n = f ? std::strlen(f->path) : 0;
    // The picked path may carry folders in front of the stored one, so only its end is compared,
    // without regard to case: C:\GAME\CITY\A.MAP matches a record of CITY\A.MAP. Empty stored
    // paths are passed over, as they would match everything.
    if (f && n && n <= picked.size() && equal_nocase(picked.c_str() + picked.size() - n, f->path)) file = f;
  }
  if (!file) {
    say(menu, "\"%s\" is not in the city file list.", picked.c_str());
    return;
  }
  if (i32(b->tag) != -1) {
    City* c = city_view.get_city();
    if (!c) return;
    file->read(*c, b->tag);
    city_view.refresh(255);
    return;
  }
  // The file name without its folders is what city_res is searched by; when nothing is found,
  // entry 1 stands in.
  const char* name = std::strrchr(file->path, '\\');
  name = name ? name + 1 : file->path;
  i16 id = city_res.search_prefix(name);
  if (id <= 0) id = 1;
  const i32 n = city_array.add(i16(file->width), i16(file->height), u16(id));
  City* c = city_array[n];
  if (!c) return;
  // The mask is the same 32-bit value as tag -1. The city is filled before the view switches to
  // it.
  file->read(*c, 0xFFFFFFFFu);
  city_view.set_city(n);
}

void edit_save_city_file(CityEditButton*) {
  static std::string folder;
  City* c = city_view.get_city();
  if (!c) return;
  CityEditMenu& menu = city_edit_menu;
  cityedit::make_folder("CITY");
  cityedit::Dialog d;
  d.title = "(^_^) Save CityFile (^_^)";
  d.filters = {{"CityFile (*.MAP)", "*.MAP"}};
  d.default_extension = "MAP";
  d.save = true;
  std::string picked;
  if (!cityedit::pick_file(menu, d, start_folder("CITY\\", folder), picked)) return;
  // Has to precede both the new record and strcpy: a refused path then leaves no record behind,
  // and the copy, which checks no length itself, gets a path with room for its terminating zero.
  if (picked.size() >= cityfile::kPathSize) {
    say(menu, "\"%s\" is too long a path for a city file.", picked.c_str());
    return;
  }
  const i32 record = city_file_array.add(nullptr);
  CityFile* file = city_file_array[record];
  if (!file) return;
  std::strcpy(file->path, picked.c_str());
  file->write(*c);
  city_file_array.rescan();
}

void edit_camera_overview(CityEditButton*) {
  City* c = city_view.get_city();
  if (!c) return;
  // Starting from a copy of the installed camera keeps the fields that are not set below.
  Camera3D cam = city_view.installed_camera();
  // A tile is 256 units wide, so a city 50 tiles across puts the camera target at 6,400.
  cam.x = float(c->size_x) * 256.0f / 2.0f;
  cam.y = float(c->size_y) * 256.0f / 2.0f;
  cam.h_dir = std::numbers::pi_v<float>;
  cam.v_dir = std::numbers::pi_v<float> / 2.0f;
  cam.dist = 10000.0f;
  city_view.place_camera(cam, false);
}

void edit_camera_reset(CityEditButton*) {
  if (city_view.get_city()) city_view.reset_camera(false);
}

// The prompt works in degrees while the decor keeps radians: entering 90 stores about 1.5708. The
// stored heading and the preview actor are changed together so that the two agree. Without a live
// preview nothing is asked.
void edit_decor_rotation(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  Actor* a = preview_of(t);
  if (!a) return;
  float degrees = 0;
  if (!ask_float(*t.menu, "Enter rotation angle", double(t.decor->heading) / 0.017453292, degrees)) return;
  t.decor->heading = degrees * kDegree;
  a->set_heading(t.decor->heading);
}

void edit_decor_height(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  Actor* a = preview_of(t);
  if (!a) return;
  float z = 0;
  if (!ask_float(*t.menu, "Enter z", double(t.decor->height), z)) return;
  t.decor->height = z;
  // The position is read back so that only the height changes.
  Vector3 at;
  a->get_position(at);
  a->set_position_xyz(at.x, at.y, z);
}

void edit_delete_all_decor(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  // The pointers are gathered before the first erase, so the loop does not walk a list that
  // erasing changes.
  const std::vector<Decor*> all = t.decor_last_first();
  if (all.empty()) return;
  if (!msg_box.ask("Do you want to delete all the objects?")) return;
  for (Decor* d : all) t.erase(*d);
  t.decor->selected = 0;
  if (!t.is_place) city_view.refresh(128);
}

// The value is asked once and given to each selected decor that has an info record. It is written
// through the info pointer, so other decors that point to the same record see the change too.
void edit_shadow_width(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  std::string a;
  if (!ask(*t.menu, "Enter Shadow Width", "100", a)) return;
  for (Decor* d : t.selected_last_first())
    if (d->info) d->info->shadow_width = float(std::atof(a.c_str()));
}

void edit_shadow_height(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  std::string a;
  if (!ask(*t.menu, "Enter Shadow Height", "100", a)) return;
  for (Decor* d : t.selected_last_first())
    if (d->info) d->info->shadow_height = float(std::atof(a.c_str()));
}

// Acts at once, without a prompt, on the info records of the selected decors; those without one
// are passed over.
void edit_clear_shadow(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  for (Decor* d : t.selected_last_first())
    if (d->info) d->info->shadow = 0;
}

void edit_delete_selected_decor(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  const std::vector<Decor*> selected = t.selected_last_first();
  for (Decor* d : selected) t.erase(*d);
  t.decor->selected = 0;
  // The list still holds the erased pointers, but only its length is used here; the decors
  // themselves must not be touched any more.
  say(*t.menu, "%d decor(s) deleted.", i32(selected.size()));
}

void edit_deselect_decor(CityEditButton* b) {
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  for (Decor* d : t.selected_last_first()) {
    d->tint = 0;
    t.release(*d);
  }
  // The count is taken afresh from the target instead of being set to 0, so it matches whatever is
  // still selected after the releases.
  count_selected(t);
}

void edit_delete_marked_boxes(CityEditButton*) {
  City* c = city_view.get_city();
  if (!c) return;
  // Works on a copy, so deleting a box cannot disturb the walk through the city's own list. A
  // number whose box is null is skipped, as is a box without its flag.
  const std::vector<u16> boxes = c->city_boxes;
  for (size_t i = boxes.size(); i-- > 0;)
    if (CityBox* box = city_box_array[boxes[i]]; box && box->flag) city_box_array.del(boxes[i]);
}

void edit_delete_all_boxes(CityEditButton*) {
  City* c = city_view.get_city();
  if (!c) return;
  const std::vector<u16> boxes = c->city_boxes;
  for (size_t i = boxes.size(); i-- > 0;) city_box_array.del(boxes[i]);
}

namespace {
// Calls apply for each emitter of the city whose flag is set. The walk goes over the city's own
// list, so apply may change an emitter's fields but must not add or remove emitters.
template <typename Apply>
void for_marked_emitters(City& c, Apply apply) {
  for (u16 n : c.walker_emitters)
    if (WalkerEmitter* e = walker_emitter_array[n]; e && e->f.flag) apply(*e);
}
}  // namespace

void edit_emitter_type(CityEditButton* b) {
  if (!b) return;
  CityEditor& e = city_view.editor;
  // The editor keeps the type even when no city is on view; marked emitters get it only if there
  // is one.
  e.emitter_type = u8(b->tag);
  if (City* c = city_view.get_city()) for_marked_emitters(*c, [&](WalkerEmitter& w) { w.f.type = e.emitter_type; });
}

void edit_emitter_weight(CityEditButton* b) {
  CityEditor& e = city_view.editor;
  const char* title = b ? b->title : "";
  i64 weight = 0;
  if (!ask_int(city_edit_menu, title, e.emitter_weight, weight)) return;
  // Kept within u32: -5 becomes 0, and 5,000,000,000 becomes 4,294,967,295. The stored weight is
  // also what the next prompt offers.
  e.emitter_weight = weight < 0 ? 0u : u32(std::min<i64>(weight, 0xFFFFFFFFll));
  if (City* c = city_view.get_city())
    for_marked_emitters(*c, [&](WalkerEmitter& w) { w.f.capacity_weight = e.emitter_weight; });
}

void edit_toggle_actor_classes(CityEditButton* b) {
  if (!b) return;
  struct Group {
    u32 tag;
    std::vector<i32> classes;
  };
  static const Group groups[] = {{1, {1, 2, 20, 21}},
                                 {10, {10, 11, 12, 13}},
                                 {25, {25}},
                                 {26, {26, 27}},
                                 {28, {28, 29, 30, 31, 32, 33, 34, 35, 36, 37}},
                                 {38, {38, 39}},
                                 {40, {40, 41}},
                                 {42, {42, 43}},
                                 {44, {44}}};
  for (const Group& g : groups) {
    if (g.tag != b->tag) continue;
    // The first class of the group decides for all of them, so a group in a mixed state becomes
    // uniform. With tag 10, a visible class 10 hides classes 10 to 13. A tag that is not in the
    // table changes nothing.
    const u8 show = kind_visible[g.classes.front()] ? 0 : 1;
    for (i32 k : g.classes) kind_visible[k] = show;
    say(city_edit_menu, "%s %s", b->label, show ? "shown" : "hidden");
    return;
  }
}

// Puts a plane through the ground point at the centre of the screen, facing along the line of
// sight. Nothing is added when that line misses the ground.
void edit_new_boundary_plane(CityEditButton*) {
  City* c = city_view.get_city();
  View3D* v = city_view.view3d;
  if (!c || !v) return;
  const i32 sx = screen_layout.width / 2, sy = screen_layout.height / 2;
  float gx = 0, gy = 0;
  if (!city_view.screen_to_ground(sx, sy, &gx, &gy, 0)) return;
  i32 vx = 0, vy = 0;
  v->screen_to_viewport(sx, sy, &vx, &vy);
  float ray[6];
  v->unproject_point(vx, vy, ray);
  // The normal runs from the start of the ray to the ground point at height 0. From (0, 0, 300) to
  // (400, 0, 0) it is (400, 0, -300) with length 500, which scales to (0.8, 0, -0.6).
  D3DVECTOR n{gx - ray[0], gy - ray[1], 0 - ray[2]};
  const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A zero length gives no direction and would divide by zero below.
  if (len <= 0) return;
  n.x /= len, n.y /= len, n.z /= len;
  PlaneEq plane;
  plane_from_point_normal(plane, D3DVECTOR{gx, gy, 0}, n);
  c->add_boundary_plane(plane);
  // Planes are numbered from 1, so the count selects the last one.
  city_view.editor.boundary_plane = c->boundary_plane_count();
  say(city_edit_menu, "A new boundary plane is created.");
}

void edit_delete_boundary_plane(CityEditButton*) {
  City* c = city_view.get_city();
  if (!c) return;
  // A reference, so the new selection below is written straight into the editor.
  i16& sel = city_view.editor.boundary_plane;
  if (sel < 1 || sel > c->boundary_plane_count()) return;
  c->remove_boundary_plane(sel);
  // Keeps the selection within the planes that are left: deleting plane 3 of 3 selects plane 2,
  // and deleting the last remaining one gives 0, which means none.
  sel = std::min<i16>(sel, c->boundary_plane_count());
  say(city_edit_menu, "The selected boundary plane is deleted.");
}

namespace cityedit {
void edit_light_value(CityEditMenu& menu, Light3D* light, u32 which) {
  if (!light) return;
  static const char* const prompts[] = {"Enter pos_x", "Enter pos_y",  "Enter pos_z",     "Enter h_dir",
                                        "Enter v_dir", "Enter radius", "Enter brightness"};
  // Runs parallel to the prompts, so both must keep the same order; a value of 4, for example,
  // picks "Enter h_dir" and the yaw. The addresses are taken after the null test on the light. The
  // two angles are shown and stored without conversion, unlike the decor rotation.
  float* values[] = {&light->position.x, &light->position.y, &light->position.z, &light->yaw,
                     &light->pitch,      &light->range,      &light->intensity};
  if (which < 1 || which > 7) return;
  float v = 0;
  if (!ask_float(menu, prompts[which - 1], double(*values[which - 1]), v)) return;
  *values[which - 1] = v;
  // A light whose value was changed is also switched on; a cancelled prompt returns earlier and
  // leaves it as it was.
  light->set_enabled(1);
}

void edit_light_colour(CityEditMenu& menu, Light3D* light) {
  if (!light) return;
  // The picker works on a local copy, so cancelling leaves the light's colour untouched.
  u32 colour = light->color.value();
  if (!menu.pick_colour(&colour)) return;
  light->color.set_value(colour);
  light->set_enabled(1);
}
}  // namespace cityedit

void edit_city_light_value(CityEditButton* b) {
  // The scene is asked for only when a city is on view. The selected light may be null, which
  // edit_light_value handles.
  Scene* s = city_view.get_city() ? city_view.get_scene() : nullptr;
  if (!s || !b) return;
  cityedit::edit_light_value(city_edit_menu, s->get_light(city_view.editor.light), b->tag);
}

void edit_city_light_colour(CityEditButton*) {
  Scene* s = city_view.get_city() ? city_view.get_scene() : nullptr;
  if (!s) return;
  cityedit::edit_light_colour(city_edit_menu, s->get_light(city_view.editor.light));
}

void edit_place_mode(CityEditButton* b) {
  if (!b || !place_view.get_place()) return;
  // The mode is kept in the editor's own field as well as set on the view, both from the low 8
  // bits of the tag.
  place_view.editor_mode = u8(b->tag);
  place_view.set_mode(PlaceViewMode(u8(b->tag)));
}

void edit_nothing_1(CityEditButton*) {}
void edit_nothing_2(CityEditButton*) {}
void edit_nothing_3(CityEditButton*) {}
void edit_nothing_4(CityEditButton*) {}
