#pragma once
// What the game object asks of the city and place views beyond
// what the shell's view seams offer: its globals and settings, closing the
// views' interfaces and the second way of leaving the city view.
#include <string>
#include <vector>

#include "api/game_step_seam.h"

class Actor;
class Decor;
class Floor;
class Occupier;
class SceneSector;
class View3D;

// The lists a place keeps of the city's objects.
enum class PlaceList : u8 { decor, curve };

// What a city file keeps of a place building beyond its occupier: its
// setting byte, its place type's name and, when it has its place, the
// place's script, name (empty for none) and running script (empty for none).
struct PlaceFileFacts {
  u8 setting = 0;
  std::string type;
  bool has_place = false;
  std::string script, name, running;
};

// What the city view's furnishing tool puts down with the item it places:
// the loose items that rode on it when the move tool picked it up, each
// member's ITEM id, cell offset from the carried item's cell and direction
// then, and the carried item's direction then (the anchor's).
struct PlacingSet {
  static constexpr int kMaxMembers = 30;
  struct Member {
    i16 item_id = 0;
    i16 dx = 0, dy = 0;
    i8 dir = 0;
  };
  i32 count = 0;
  Member members[kMaxMembers];
  i8 anchor_dir = 0;
};

class ViewApi : public GameStepSeam {
 public:
  virtual void close_city_view_interfaces() = 0;
  virtual void close_place_view_interfaces() = 0;
  // CityView::leave with the flags of the in-game release's last step.
  virtual void leave_city_view_again() = 0;
  // CityView::leave (0, 0) and PlaceView::leave, when the in-game data goes.
  virtual void leave_city_view() = 0;
  virtual void leave_place_view() = 0;

  // ---- new games, world set-up and the menu scene ----
  virtual void set_city(i32 city) = 0;
  virtual void goto_city(const char* name) = 0;
  virtual void reset_camera(bool immediate) = 0;
  virtual void fly_to_building(i32 occupier) = 0;
  // The city view's camera over the whole shown city, and over a ground
  // point keeping its angles and distance; at once or by a camera move.
  virtual void show_whole_city(bool /*immediate*/) {}
  virtual void look_at_point(float /*x*/, float /*y*/, bool /*immediate*/) {}
  // CityView::set_view_mode: the mode's camera and clip distances.
  virtual void set_city_view_mode(i32 /*mode*/) {}
  // PlaceView::find_place.
  virtual void find_place(const char* name) = 0;
  // The place of a place building: Place::clear_contents,
  // Place::set_script_name and its set-up mark.
  virtual void clear_place_contents(i32 building) = 0;
  virtual void set_place_script_name(i32 building, const char* name) = 0;
  virtual void mark_place_set_up(i32 building) = 0;
  // ---- the city's occupiers ----
  // BaseView::release_actor of a city-view actor, when it is still alive.
  virtual void release_city_actor(u32 actor) = 0;
  // The live city-view actor of an id; null when it is gone.
  virtual Actor* city_actor(u32 actor) = 0;
  // BaseView::release_actor of an actor standing in the city's scene: its
  // owner lets go of it and it is freed.
  virtual void release_scene_actor(Actor* actor) = 0;
  // Whether a live city-view actor is visible in the city view's 3D view
  // (Actor::test_visible); false without one.
  virtual bool city_actor_in_view(u32) { return false; }
  // CityView::refresh.
  virtual void refresh_city_view() = 0;
  // The city view's status line: -1 a refusal, 1 a confirmation.
  virtual void show_status_message(const char*, i32) {}
  // Whether the city view is in one of its two buying modes.
  virtual bool city_view_buying() { return false; }
  // Whether an interior view shows the inside of a restaurant, which hides
  // the buildings.
  virtual bool shows_firm_interior(View3D* view) = 0;
  // A place building of a place type, placed; null when none can be made.
  virtual Occupier* make_place_building(u16 city, float x, float y, float z, float heading, u16 place_type) = 0;
  // Whether buildings of the place type take their tiles.
  virtual bool place_type_marks(u16 place_type) = 0;
  // Releases the scene actor of a place building (occupier record).
  virtual void release_place_building_actor(u16 building) = 0;
  // The place name of a place building's place; 0 when none.
  virtual i32 place_name_id(u16 building) = 0;
  // PlaceBui::create_place with a 50 x 50 floor for a place building of
  // the city's map, given its place name code, the building's build type
  // and the place's script file.
  virtual void create_place(u16, u8, u8, const char*) {}
  // The place building's facts for the city file.
  virtual PlaceFileFacts place_file_facts(u16) { return {}; }
  // ---- decor, curves and map item types ----
  // PlaceRes::search: the place type of a name; 0 when none.
  virtual i32 search_place_type(const char* name) = 0;
  // CityView::add_decor: the decor's actor, made from its model when it has none.
  virtual void add_decor(Decor& decor) = 0;
  // Whether the city view shows a restaurant's interior from close by.
  virtual bool shows_firm_interior_close() = 0;
  // Whether a floor record is a place; a place keeps lists of its decor and curves.
  virtual bool floor_is_place(u16 floor) = 0;
  virtual void place_list_append(u16 floor, PlaceList list, u32 number) = 0;
  // Removes the entry holding the number, found from the end.
  virtual void place_list_remove(u16 floor, PlaceList list, u32 number) = 0;
  // Storey `floor` changed (flags 1: its cells; 15: it goes away); the
  // view refreshes when it shows that storey.
  virtual void storey_changed(u16 floor, i32 flags) = 0;
  // ---- placed items ----
  // The 3D views the items' particle effects draw in; null while a view
  // has none.
  virtual View3D* city_view3d() { return nullptr; }
  virtual View3D* place_view3d() { return nullptr; }
  // ---- restaurant interiors ----
  // The city view's camera stops following the unit when it does.
  virtual void stop_following_unit(u16) {}
  // The city view's camera starts following the unit.
  virtual void follow_unit(u16) {}
  // The scene sector of a room's lights; null when the view made none.
  virtual SceneSector* room_light_sector(u16) { return nullptr; }
  // ---- cooking contests ----
  // The `inventory_array` records of the place the place view shows.
  virtual std::vector<i32> place_inventory() { return {}; }
  // ---- furnishing and room tools ----
  // The riders of the item being put down; false when there are none.
  virtual bool placing_set(PlacingSet&) { return false; }
  // The room kind the room tool builds; 0 when none.
  virtual i32 room_tool_kind() { return 0; }
  // ---- units ----
  // Whether the actor number stands in the view's actor list.
  virtual bool actor_listed(u32) { return false; }
  // The view's actor preparation of one unit: the city view's for a unit in
  // a restaurant, the place view's otherwise.
  virtual void prepare_unit_actor(u16, bool /*in_restaurant*/) {}
  // ---- avatars ----
  // The place a storey belongs to, as the place view numbers its places;
  // 0 when it belongs to none.
  virtual i32 place_of_storey(u16) { return 0; }
  // Whether the place view shows the ending scene (the "Intro" place
  // running "Ending.txt").
  virtual bool shows_ending_scene() { return false; }
  // ---- saved games ----
  // An empty place and an empty place building for the storey and occupier
  // sections to read saved ones into; null when the view makes none.
  virtual Floor* new_saved_place() { return nullptr; }
  virtual Occupier* new_saved_place_building() { return nullptr; }
};

ViewApi& view_api();
void install_view_api(ViewApi& seam);
