// The place: its set-up and release, its family, lists and areas, its
// script's life, the clearing for a fresh start, the stage's walking
// height, the Floor Map and the saved form.
#include "view/place.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "api/minigame_api.h"
#include "api/script_api.h"
#include "core/err.h"
#include "core/file.h"
#include "game/script_res.h"
#include "game/tables/game_play_res.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/ascii_text.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "view/floor_map.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/city/occupier_array.h"
#include "world/firm/floor_array.h"

// Each pair is a field's byte offset in the saved block and the field. The name takes the 261
// bytes from 4 to 264, so the words after it lie at odd offsets; moving one changes the saved
// form.
#define KV_PLACE_BLOCK_LAYOUT(F, Z) \
  F(0, scene_word)                  \
  F(4, script_name)                 \
  F(265, script_word)               \
  F(269, texts_word)                \
  F(273, areas_word)                \
  F(277, contest_word)              \
  F(281, name_id)                   \
  F(283, building)                  \
  F(285, parent)                    \
  F(287, player_unit)               \
  F(289, access)                    \
  F(290, restart)
KV_RECORD_DEFINE(PlaceBlock, PlaceBlock::kSize, KV_PLACE_BLOCK_LAYOUT)

i8 Place::max_area = 0;

namespace {

constexpr float kLightBrightness = 0.5f;
// 135 degrees; the pitch below is 10 degrees.
constexpr float kLightHeading = 3 * std::numbers::pi_v<float> / 4;
constexpr float kLightPitch = std::numbers::pi_v<float> / 18;

// Copies entry i out of the list, or gives 0 when there is none, which the callers treat as no
// record. T must be as wide as the list's elements: u16 for subplaces, i16 for curves, u32 for
// decors.
template <class T>
T entry_of(const DynArray& list, i32 i) {
  T v{};
  if (const void* p = list.element_ptr(i)) std::memcpy(&v, p, sizeof v);
  return v;
}

// A list image whose elements are the list's own size.
bool load_place_list(ByteReader& r, DynArray& list) {
  const u8* image = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  // The element size stored at byte 16 of the image must match before the list is loaded, since
  // entry_of copies a fixed width from each element.
  return image && le::u32_at(image + 16) == list.element_size() && list.load(r);
}

bool is_arena_model(const char* name) {
  for (const char* arena : Place::kArenaModels)
    if (equal_nocase(name, arena)) return true;
  return false;
}

}  // namespace

Place* place_of_floor(i32 floor_recno) {
  Floor* f = floor_recno > 0 ? floor_array[floor_recno] : nullptr;
  return f ? f->as_place() : nullptr;
}

// This may follow an explicit deinit; by then cook_cont is 0 and the script and scene pointers are
// null, so those are not released twice.
Place::~Place() { Place::deinit(); }

// ---- set-up and release ----

void Place::init(u16 building_recno, i16 width, i16 height) {
  building = building_recno;
  init_for_place(width, height, nullptr, ImageKind::flc);
  floor_kind = kFloorPlace;
  make_areas();
  // The contest is made under floor_recno, so the place needs its record number before init is
  // called.
  cook_cont = minigame_api().make_contest(floor_recno);
  make_scene();
}

void Place::deinit() {
  areas.clear();
  if (cook_cont) minigame_api().delete_contest(cook_cont);
  cook_cont = 0;
  stop_script();
  // The view forgets this place's lights while the scene still exists; free_scene deletes it.
  place_view.forget_lights(*this);
  free_scene();
  Floor::deinit();
  curves.clear(1);
  decors.clear(1);
  subplaces.clear(1);
}

// max_area is 0 until init_globals has run, and a place made before that gets no areas.
void Place::make_areas() { areas.assign(size_t(std::max<i32>(max_area, 0)), RectList()); }

void Place::make_scene() {
  scene = new Scene;
  scene->init();
  scene->clear(kSceneBounds);
  scene->add_sector()->init(kSceneBounds);
  add_scene_light(*scene, kLightPitch);
}

void Place::add_scene_light(Scene& s, float pitch) {
  Light3D* light = s.add_light();
  light->set_type(Light3D::kDirectional);
  light->active_override = 0;
  light->intensity = kLightBrightness;
  light->yaw = kLightHeading;
  light->pitch = pitch;
  light->set_enabled(1);
  light->invalidate();
}

void Place::free_scene() {
  if (!scene) return;
  // The inner loop takes the first actor again and again, so it ends only if every pass takes that
  // actor out of the sector.
  for (i32 n = scene->get_sector_count(); n >= 1; --n)
    if (SceneSector* s = scene->get_sector(n))
      while (Actor* a = s->get_first_actor()) {
        place_view.release_actor(a);
        // An actor the list does not hold leaves its sector all the same.
        if (s->get_first_actor() == a) s->remove_actor(a);
      }
  // The view must let go of the scene before the delete, or it would keep a dangling pointer.
  if (place_view.view3d && place_view.view3d->scene == scene) place_view.view3d->set_scene(nullptr);
  scene->deinit();
  delete scene;
  scene = nullptr;
}

// ---- the family ----

Place* Place::create_subplace(i16 width, i16 height) {
  auto* p = new Place;
  // The place joins the array before init, which makes its contest by record number. A result of 0
  // means no record was given.
  const u16 recno = floor_array.add(p);
  if (!recno) err.fatal("Not enough memory for a new place");
  subplaces.add(&recno);
  p->init(building, width, height);
  // The link up is a record number, not a pointer; it is saved with the block and get_parent looks
  // it up on each call.
  p->parent = floor_recno;
  return p;
}

u16 Place::subplace_recno(i32 i) const { return entry_of<u16>(subplaces, i); }

Place* Place::get_subplace(i32 i) const { return place_of_floor(subplace_recno(i)); }

Place* Place::get_parent() const { return place_of_floor(parent); }

PlaceBui* Place::get_place_building() const {
  Occupier* o = building ? occupier_array[building] : nullptr;
  return o ? o->as_place_bui() : nullptr;
}

// ---- areas, curves and decor ----

RectList* Place::get_area(i32 i) { return i >= 1 && i <= i32(areas.size()) ? &areas[size_t(i - 1)] : nullptr; }

bool Place::block_in_area(i32 area, i32 cx, i32 cy) const {
  if (area < 1 || area > i32(areas.size())) return false;
  // Areas count from 1 for callers and from 0 in the vector. Cell (3, 4) is tested as the
  // rectangle 3, 4, 4, 5.
  const Rect block{i16(cx), i16(cy), i16(cx + 1), i16(cy + 1)};
  return RectList::covers(block, areas[size_t(area - 1)]);
}

i16 Place::curve_recno(i32 i) const { return entry_of<i16>(curves, i); }

Curve* Place::get_curve(i32 i) const {
  const i16 n = curve_recno(i);
  return n > 0 ? curve_array[n] : nullptr;
}

u32 Place::decor_recno(i32 i) const { return entry_of<u32>(decors, i); }

Decor* Place::get_decor(i32 i) const {
  const u32 n = decor_recno(i);
  return n ? decor_array[n] : nullptr;
}

void Place::list_append(bool decor_list, u32 number) {
  if (decor_list) {
    decors.add(&number);
  } else {
    // The curve list holds 16-bit entries, so the number is narrowed before its address is passed;
    // list_remove narrows it the same way to compare.
    const i16 curve = i16(number);
    curves.add(&curve);
  }
}

// Searches from the last entry and removes one match, so of two equal entries the later goes. A
// number not in the list changes nothing, and the curve or decor itself is not deleted here.
void Place::list_remove(bool decor_list, u32 number) {
  if (decor_list) {
    for (i32 i = decors.size(); i >= 1; --i)
      if (decor_recno(i) == number) return decors.remove(i);
  } else {
    for (i32 i = curves.size(); i >= 1; --i)
      if (curve_recno(i) == i16(number)) return curves.remove(i);
  }
}

// ---- the script ----

bool Place::has_cook_cont() const { return cook_cont && minigame_api().contest_named(cook_cont); }

void Place::set_script_name(const char* name) {
  // A null or overlong name is ignored and the current script goes on. An empty name is accepted:
  // the next process_script stops the old script and starts none.
  if (!name || std::strlen(name) > size_t(kMaxScriptName)) return;
  copy_text(script_name, sizeof script_name, name);
  restart = 1;
  script_failed = 0;
}

// Stop, start and run happen in this order within one call, so a new script runs in the same call
// that compiles it. A restart alone does not retry a script that failed; set_script_name or read
// must clear script_failed first.
void Place::process_script() {
  if (restart) {
    stop_script();
    restart = 0;
  }
  if (!script && !script_failed) start_script();
  if (script) script_api().execute_place_script(script, kScriptContext, *this);
}

void Place::start_script() {
  // An empty name is simply no script, and is not marked as a failure.
  if (script || script_name[0] == 0) return;
  // The archive shows its own message for a name it lacks.
  const char* text = script_res.get_script(script_name);
  char error[512] = {};
  script = text ? script_api().compile_script(text, error, sizeof error) : nullptr;
  if (script) return;
  // One box for a failed compile, and no second try of the same name.
  if (text) err.message("%s", error);
  script_failed = 1;
}

void Place::stop_script() {
  if (script) script_api().release_script(script);
  script = nullptr;
}

// ---- clearing ----

void Place::clear_contents() {
  // These loops count down so that a removal leaves the positions still to be visited unchanged.
  for (i32 i = extra_list_count(); i >= 1; --i) remove_item_set_at(i, false, false);
  for (i32 i = item_count(); i >= 1; --i) remove_item(i, false, false);
  for (i32 i = unit_count(); i >= 1; --i) del_unit(i);
  player_unit = 0;
  for (i32 i = curves.size(); i >= 1; --i) curve_array.del_curve(curve_recno(i));
  // The lists are emptied but the vector keeps its length, so area numbers stay valid for the
  // restarted script.
  for (RectList& area : areas) area.clear();
  for (i32 i = decors.size(); i >= 1; --i) {
    const u32 n = decor_recno(i);
    // The actor goes first, because its number is read from the decor that is deleted next.
    if (Decor* d = decor_array[n]; d && d->actor && view_actor_list[i32(d->actor)])
      place_view.release_actor(i32(d->actor));
    decor_array.del_decor(n);
  }
  if (scene) scene->remove_all_lights();
  // The script's lights in the sector go too: a restarted script adds its
  // own again.
  place_view.forget_lights(*this);
  if (grid_width > 0 && grid_height > 0) {
    // Everything is opened first, then the four edges become walls. A 5 x 4 grid ends with 6 open
    // cells inside a ring of 14.
    set_cells(0, 0, i16(grid_width - 1), i16(grid_height - 1), OPEN);
    const i16 r = i16(grid_width - 1), b = i16(grid_height - 1);
    set_cells(0, 0, 0, b, WALL_CAN_SHARE);
    set_cells(r, 0, r, b, WALL_CAN_SHARE);
    set_cells(0, 0, r, 0, WALL_CAN_SHARE);
    set_cells(0, b, r, b, WALL_CAN_SHARE);
  }
  restart = 1;
}

// ---- the stage ----

float Place::get_unit_walk_z(float x, float y) const {
  if (!has_cook_cont()) return 0.0f;
  const Decor* arena = nullptr;
  // The search runs from the end, so the arena added last is used.
  for (i32 i = decors.size(); i >= 1 && !arena; --i)
    if (const Decor* d = get_decor(i); d && d->info && is_arena_model(d->info->name)) arena = d;
  const Actor* a = arena && arena->actor ? view_actor_list[i32(arena->actor)] : nullptr;
  if (!a) return 0.0f;
  BoundSphere s;
  a->get_bounding_sphere(s, 1);
  const float r = s.radius;
  // A cheap test against the square around the bounding sphere comes before the ray test on the
  // mesh.
  if (x < s.center.x - r || x > s.center.x + r || y < s.center.y - r || y > s.center.y + r) return 0.0f;
  if (!a->plane) return 0.0f;
  const float segment[6] = {x, y, s.center.z + r, x, y, s.center.z - r};
  float t = 0;
  if (!a->plane->intersect_ray(&t, segment, true)) return 0.0f;
  // The ray runs straight down from the sphere's top to its bottom and t is the fraction
  // travelled: centre 5, radius 10 and t 0.25 give 15 - 5 = 10.
  return s.center.z + r - t * 2 * r;
}

// ---- the Floor Map ----

void Place::resize_cells(i16 width, i16 height) {
  // The new grid is filled while the old one and its sizes are still in place, because kinds
  // inside both are copied over. Only cells outside the old grid get the wall ring or OPEN:
  // widening from 3 to 5 keeps the old wall at x = 2, and shrinking does not wall the new edge.
  WordGrid cells;
  cells.alloc(width, height);
  for (i32 y = 0; y < height; ++y)
    for (i32 x = 0; x < width; ++x) {
      u8* c = cells.at(x, y);
      if (x < grid_width && y < grid_height && !grid.empty())
        c[0] = grid.at(x, y)[0];
      else
        c[0] = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? WALL_CAN_SHARE : OPEN;
    }
  grid = std::move(cells);
  grid_word = 1;
  grid_width = width;
  grid_height = height;
  usable_count = i32(width) * height;
}

void Place::read_floor_map(File& file) {
  // The map is whatever lies between the file's current position and its end.
  const i32 size = file.size() - file.tell();
  std::vector<u8> bytes(size_t(std::max(size, 0)));
  floor_map::Grid map;
  if (size <= 0 || !file.read(bytes.data(), u32(size)) || !floor_map::decode(bytes.data(), bytes.size(), map))
    err.fatal("Error: The input file, \"%s\", is not a valid Floor Map file.", file.name());
  // This sets the sizes and allocates; the kinds it carries over are all overwritten by the loop
  // below.
  resize_cells(map.width, map.height);
  for (i32 x = 0; x < map.width; ++x)
    for (i32 y = 0; y < map.height; ++y) {
      u8* c = grid.at(x, y);
      c[0] = map.at(x, y);
      c[1] = 0;
    }
  // resize_cells leaves the bounds to its callers, and here they wait until the map's kinds are
  // in.
  calc_bounds();
}

void Place::encode_floor_map(ByteWriter& w) const {
  floor_map::encode(w, grid_width, grid_height, [this](i32 x, i32 y) { return cell_code(x, y); });
}

void Place::write_floor_map(File& file) const {
  ByteWriter w;
  encode_floor_map(w);
  file.write(w.bytes().data(), u32(w.bytes().size()));
}

bool Place::resize_floor(i16 width, i16 height) {
  // The same limits as floor_map::decode, so a floor resized here can be written and read back.
  if (width < 1 || height < 1 || width > 1024 || height > 1024) return false;
  resize_cells(width, height);
  calc_bounds();
  return true;
}

// ---- class data ----

void Place::init_globals() {
  const char* text = game_play_res.value("PLACE", "maxArea");
  const i32 n = gameplay_int(text);
  // The upper limit is the largest value that fits the i8 max_area.
  if (n < 1 || n > 127) err.fatal("Gameplay constants, section PLACE, key maxArea: %s is not 1 to 127", text);
  max_area = i8(n);
}

// ---- the saved form ----

bool Place::write(ByteWriter& w) const {
  // The order is floor, block, three lists, areas, contest; read takes them in the same order and
  // the two must change together.
  Floor::write(w);
  // Only the block part is copied, so the words can become 0 or 1 flags without touching the live
  // place.
  PlaceBlock b = *this;
  b.scene_word = scene ? 1 : 0;
  b.script_word = b.texts_word = 0;
  b.areas_word = areas.empty() ? 0 : 1;
  b.contest_word = cook_cont ? 1 : 0;
  b.PlaceBlock::write(w);
  for (const DynArray* list : {&curves, &decors, &subplaces}) list->save(w);
  // Exactly max_area counts are written, 0 for an area that is absent, and their number is not
  // stored. read expects one count per area, so a save needs the same maxArea when it is loaded.
  for (i32 i = 1; i <= max_area; ++i) {
    const RectList* area = i <= i32(areas.size()) ? &areas[size_t(i - 1)] : nullptr;
    const i32 count = area ? area->count() : 0;
    w.put_i32(count);
    for (i32 k = 1; k <= count; ++k) {
      const Rect& q = (*area)[k];
      for (i16 v : {q.x1, q.y1, q.x2, q.y2}) w.put_i16(v);
    }
  }
  minigame_api().write_contest(cook_cont, w);
  return true;
}

bool Place::read(ByteReader& r) {
  if (!Floor::read(r) || !PlaceBlock::read(r)) return false;
  for (DynArray* list : {&curves, &decors, &subplaces})
    if (!load_place_list(r, *list)) return false;
  make_areas();
  for (RectList& area : areas) {
    const i32 count = r.take_i32();
    // A rectangle is four 16-bit values, 8 bytes, so a count of 3 needs 24 bytes left. Checking
    // that first refuses a bad count before anything is appended.
    if (!r.ok() || count < 0 || !r.has(size_t(count) * 8)) return false;
    for (i32 k = 0; k < count; ++k) {
      const i16 x1 = r.take_i16(), y1 = r.take_i16(), x2 = r.take_i16(), y2 = r.take_i16();
      area.append(x1, y1, x2, y2);
    }
  }
  i32 contest = 0;
  if (!minigame_api().read_contest(floor_recno, r, contest)) return false;
  // The contest the place was made with gives way to the saved one.
  if (cook_cont && cook_cont != contest) minigame_api().delete_contest(cook_cont);
  cook_cont = contest;
  // The name comes from the file as raw bytes; the forced terminator keeps later string calls
  // inside the array.
  script_name[sizeof script_name - 1] = 0;
  // Only the script's name is saved, so the first process_script after loading compiles it anew.
  restart = 1;
  script = nullptr;
  script_failed = 0;
  // The saved word only says that there was a scene; a fresh one is made with its sector and
  // light.
  if (scene_word) make_scene();
  // These words matter only in the file, and write sets them again on its own copy.
  scene_word = script_word = texts_word = areas_word = contest_word = 0;
  return true;
}
