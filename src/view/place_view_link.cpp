// What the place view, its places and place buildings answer: the shell's
// place-view seam, the game's steps of the place globals and the game's and
// the city's questions about places.
#include "api/minigame_api.h"
#include "core/screen_mode.h"
#include "game/tables/place_name_res.h"
#include "game/tables/place_res.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_entry.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "view/view_link.h"
#include "world/city/occupier_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// Record 0 and negative numbers answer null without touching the array. An occupier that is not a
// place building also ends as null, so callers need only one test.
PlaceBui* building_of(i32 record) {
  Occupier* o = record > 0 ? occupier_array[record] : nullptr;
  return o ? o->as_place_bui() : nullptr;
}

// Null has two causes here: the record is no place building, or the building has had no place
// created yet.
Place* place_of_building(i32 record) {
  PlaceBui* b = building_of(record);
  return b ? b->get_place() : nullptr;
}

}  // namespace

// ---- the shell's place-view seam ----

void PlaceViewLink::set_viewport(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) {
  // The 3D view exists only between init() and deinit(). Outside that span the viewport is not
  // stored for later.
  if (place_view.view3d) place_view.view3d->set_viewport(back, depth, x1, y1, x2, y2);
}

void PlaceViewLink::enter() { place_view.enter(); }
void PlaceViewLink::leave() { place_view.leave(); }
void PlaceViewLink::process() { place_view.process(); }
void PlaceViewLink::render() { place_view.render(); }
void PlaceViewLink::render_ordered() { place_view.render_ordered(); }
void PlaceViewLink::detect() { place_view.detect(); }
void PlaceViewLink::end_cinematic() { place_view.exit(); }
bool PlaceViewLink::intro() { return place_view.is_intro(); }
bool PlaceViewLink::ending() { return place_view.is_ending(); }
bool PlaceViewLink::epilogue() { return place_view.is_epilogue(); }

// The answer comes from the place's contest test, has_cook_cont(), and not from script_name.
bool PlaceViewLink::has_script() {
  const Place* p = place_view.get_place();
  return p && p->has_cook_cont();
}

// The caller gets the address of the view's own counter, so writing through it changes music_time
// directly. Null means no place is shown.
u32* PlaceViewLink::idle_music_ms() { return place_view.get_place() ? &place_view.music_time : nullptr; }

bool PlaceViewLink::contest(ContestCheat& out) {
  const Place* p = place_view.get_place();
  // Without a shown place or its contest the answer is false and the output is left as the caller
  // passed it.
  return p && p->cook_cont && minigame_api().contest_cheat(p->cook_cont, out);
}

void PlaceViewLink::draw_cinematics(int layer) { cinematics_panel.dispatch_draw(u8(layer)); }

// ---- the city view's way into a place ----

bool PlaceViewEntry::place_of(i32 building, PlaceEntryFacts& out) {
  PlaceBui* b = building_of(building);
  if (!b) return false;
  // Asking about a building creates its place when it has none, so the query changes the world.
  // The side length counts only at that moment: a place that ViewLink::create_place made earlier
  // keeps its contents size.
  Place* p = b->get_place() ? b->get_place() : b->create_place(PlaceBui::kVisitSide, PlaceBui::kVisitSide);
  out.city = b->city_no;
  out.open = p->access != 0;
  out.floor = p->floor_recno;
  out.has_script = p->has_cook_cont();
  out.chef_exclusion = 0;
  out.place_name = p->name_id;
  return true;
}

void PlaceViewEntry::enter_place(i32 floor) { place_view.enter_place(floor); }

void PlaceViewEntry::put_unit(i32 unit, i32 cell_x, i32 cell_y, i32 direction, const char* name) {
  // The unit goes into the place shown at the time of the call, so enter_place has to come first.
  // The cells are narrowed to 16 bits, and the new avatar's number is not passed back.
  place_view.place_player_unit(unit, i16(cell_x), i16(cell_y), direction, name);
}

// ---- the game's steps ----

void ViewLink::load_place_step(ResStep step) {
  // Steps that do not belong to places fall through to the default and do nothing, so a caller may
  // pass on steps of other kinds too.
  switch (step) {
    case ResStep::place_res:
      place_res.init();
      break;
    case ResStep::place_view:
      place_view.init();
      break;
    case ResStep::cinematics_panel:
      // The qualified name runs Panel2D's own open and not one the cinematics panel may declare
      // itself. The panel covers the whole screen from (0, 0).
      cinematics_panel.Panel2D::open(0, 0, i16(screen_layout.width), i16(screen_layout.height), 0, 0, 0);
      break;
    case ResStep::place_max_area:
      Place::init_globals();
      break;
    default:
      break;
  }
}

void ViewLink::release_place_step(ResStep step) {
  // Each case undoes the one of the same name in load_place_step. A step added there needs its
  // release here.
  switch (step) {
    case ResStep::place_res:
      place_res.deinit();
      break;
    case ResStep::place_view:
      place_view.deinit();
      break;
    case ResStep::cinematics_panel:
      cinematics_panel.Panel2D::close();
      break;
    case ResStep::place_max_area:
      Place::deinit_globals();
      break;
    default:
      break;
  }
}

BmpRes* ViewLink::bitmap_set(BmpStep step) {
  // Only the place view's picture set is known here, and any other step gets null.
  return step == BmpStep::place_view_bmp_res ? &place_view.bitmaps : nullptr;
}

// ---- the game's questions ----

void ViewLink::close_place_view_interfaces() { place_view.close_interfaces(); }
void ViewLink::leave_place_view() { place_view.leave(); }
void ViewLink::find_place(const char* name) { place_view.find_place(name); }

void ViewLink::clear_place_contents(i32 building) {
  if (Place* p = place_of_building(building)) p->clear_contents();
}

void ViewLink::set_place_script_name(i32 building, const char* name) {
  if (Place* p = place_of_building(building)) p->set_script_name(name);
}

void ViewLink::mark_place_set_up(i32 building) {
  // This is the value PlaceViewEntry::place_of reports as open. A building without a place stays
  // unchanged, since none is created here.
  if (Place* p = place_of_building(building)) p->access = 1;
}

bool ViewLink::shows_ending_scene() { return place_view.is_ending(); }

std::vector<i32> ViewLink::place_inventory() {
  const Place* p = place_view.get_place();
  return p && p->cook_cont ? minigame_api().contest_inventory(p->cook_cont) : std::vector<i32>{};
}

// ---- the city's ----

Occupier* ViewLink::make_place_building(u16 city, float x, float y, float z, float heading, u16 place_type) {
  // The type is checked before anything is allocated, so an unknown one leaves nothing behind.
  if (!place_res.has_id(place_type)) return nullptr;
  auto* b = new PlaceBui;
  b->init(city, Vector3(x, y, z), heading, place_type);
  return b;
}

bool ViewLink::place_type_marks(u16 place_type) {
  // The id test has to come first, because it keeps an unknown type from being used as an index.
  return place_res.has_id(place_type) && place_res[place_type].has_model != 0;
}

void ViewLink::release_place_building_actor(u16 building) {
  PlaceBui* b = building_of(building);
  // The building's actor is released through the city view, and only if its slot still holds one.
  if (b && b->actor && view_actor_list[i32(b->actor)]) city_view.release_actor(i32(b->actor));
  // The slot number is cleared even when the actor was already gone. Left standing, it could later
  // name a different actor that was given the same slot.
  if (b) b->actor = 0;
}

i32 ViewLink::place_name_id(u16 building) {
  const Place* p = place_of_building(building);
  return p ? p->name_id : 0;
}

void ViewLink::create_place(u16 building, u8 name_code, u8 build_type, const char* script_file) {
  PlaceBui* b = building_of(building);
  if (!b) return;
  // An existing place is kept with its size and contents, and only its name is set anew. The
  // contents size applies just to a place created here.
  Place* p = b->get_place() ? b->get_place() : b->create_place(PlaceBui::kContentsSide, PlaceBui::kContentsSide);
  p->name_id = name_code;
  // The build type is stored on the building and not in the place's access field. place_file_facts
  // reads it back as the setting.
  b->default_access = build_type;
  // The intro stage plays the script its map item names.
  if (script_file && script_file[0]) p->set_script_name(script_file);
}

PlaceFileFacts ViewLink::place_file_facts(u16 building) {
  // The facts are filled step by step and returned early. With no building they all keep their
  // defaults, and with no place only the setting and the type name are filled in.
  PlaceFileFacts facts;
  PlaceBui* b = building_of(building);
  if (!b) return facts;
  facts.setting = b->default_access;
  if (place_res.has_id(b->place_id)) facts.type = place_res[b->place_id].name;
  const Place* p = b->get_place();
  facts.has_place = p != nullptr;
  if (!p) return facts;
  facts.script = p->script_name;
  if (place_name_res.has_id(p->name_id)) facts.name = place_name_res[p->name_id].name;
  // The running script has the same name as the stored one. It is reported only while the place
  // has a script root, so an empty value means nothing runs.
  if (p->has_script_root()) facts.running = p->script_name;
  return facts;
}

i32 ViewLink::search_place_type(const char* name) { return place_res.search(name); }

bool ViewLink::floor_is_place(u16 floor) { return place_of_floor(floor) != nullptr; }

void ViewLink::place_list_append(u16 floor, PlaceList list, u32 number) {
  // The list is passed on as a yes or no to "is it the decor list", so any other PlaceList value
  // selects the place's other list.
  if (Place* p = place_of_floor(floor)) p->list_append(list == PlaceList::decor, number);
}

void ViewLink::place_list_remove(u16 floor, PlaceList list, u32 number) {
  if (Place* p = place_of_floor(floor)) p->list_remove(list == PlaceList::decor, number);
}

View3D* ViewLink::place_view3d() { return place_view.view3d; }

// A restaurant's unit through the city view, a unit in a place through the
// place view.
void ViewLink::prepare_unit_actor(u16 unit, bool in_restaurant) {
  // Unit 0 and deleted units are sorted out before the array is read.
  Unit* u = unit && !unit_array.is_deleted(unit) ? unit_array[unit] : nullptr;
  if (!u) return;
  if (in_restaurant) {
    city_view.update_unit_actors(*u);
  } else if (Place* p = place_of_floor(u->f.floor)) {
    place_view.prepare_unit(*u, *p);
  }
}

// Gives the floor number itself back when that storey is a place, else 0, so the result serves
// both as a test and as a record.
i32 ViewLink::place_of_storey(u16 floor) { return place_of_floor(floor) ? floor : 0; }

// The object comes default-constructed with no floor record or building set here. The caller takes
// over the pointer, and the same holds for new_saved_place_building below.
Floor* ViewLink::new_saved_place() { return new Place; }

Occupier* ViewLink::new_saved_place_building() { return new PlaceBui; }
