/*
 * Declares one object that serves three interfaces for the city view and carries a second object
 * for the place view. A caller holding ViewLink reaches the city through its own methods and the
 * place view through place(). The split matters because both view seams use the same names and
 * signatures, such as enter() and render(): in a single class one override would answer for both.
 */
#pragma once
// What the views answer: the game's and the world's questions (ViewApi), the
// shell's city and place view seams and the dialogue box's closing of the
// city panels.
#include "api/view_api.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/place_view_seam.h"
#include "ui/seams/ui_view_seam.h"

// The shell's questions to the place view (place_view_link.cpp).
class PlaceViewLink final : public PlaceViewSeam {
 public:
  // From here to detect() the signatures match the city's in ViewLink, so which view is meant
  // depends only on the object called.
  void set_viewport(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) override;
  void enter() override;
  void leave() override;
  void process() override;
  void render() override;
  void render_ordered() override;
  void detect() override;
  // The end of a video played in the place view.
  void end_cinematic() override;
  bool intro() override;
  bool ending() override;
  bool epilogue() override;
  bool has_script() override;
  // Gives a pointer to a non-const value, so the caller can change it in place as well as read it.
  u32* idle_music_ms() override;
  // The details come back through `out`, beside the bool result.
  bool contest(ContestCheat& out) override;
  void draw_cinematics(int layer) override;
};

class ViewLink : public ViewApi, public CityViewSeam, public UiViewSeam {
 public:
  // The reference is to a member, so it must not outlive this ViewLink.
  PlaceViewSeam& place() { return place_; }

  // ---- the game's steps ----
  void load(ResStep step) override;
  void release(ResStep step) override;
  // The in-game steps need no work from the views, so both overrides are empty.
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  BmpRes* bitmap_set(BmpStep step) override;

  // ---- ViewApi ----
  void close_city_view_interfaces() override;
  void close_place_view_interfaces() override;
  void leave_city_view_again() override;
  void leave_city_view() override;
  void leave_place_view() override;
  void set_city(i32 city) override;
  void goto_city(const char* name) override;
  void reset_camera(bool immediate) override;
  void fly_to_building(i32 occupier) override;
  void show_whole_city(bool immediate) override;
  void look_at_point(float x, float y, bool immediate) override;
  void set_city_view_mode(i32 mode) override;
  void find_place(const char* name) override;
  void clear_place_contents(i32 building) override;
  void set_place_script_name(i32 building, const char* name) override;
  void mark_place_set_up(i32 building) override;
  void release_city_actor(u32 actor) override;
  // Gives null for an empty list entry; actor_listed() makes the same test without handing out the
  // pointer.
  Actor* city_actor(u32 actor) override;
  // Accepts null, and handles actors in the city view's list as well as those that stand only in a
  // scene.
  void release_scene_actor(Actor* actor) override;
  bool city_actor_in_view(u32 actor) override;
  void refresh_city_view() override;
  void show_status_message(const char* text, i32 code) override;
  bool city_view_buying() override;
  bool shows_firm_interior(View3D* view) override;
  Occupier* make_place_building(u16 city, float x, float y, float z, float heading, u16 place_type) override;
  bool place_type_marks(u16 place_type) override;
  void release_place_building_actor(u16 building) override;
  i32 place_name_id(u16 building) override;
  void create_place(u16 building, u8 name_code, u8 build_type, const char* script) override;
  PlaceFileFacts place_file_facts(u16 building) override;
  i32 search_place_type(const char* name) override;
  void add_decor(Decor& decor) override;
  bool shows_firm_interior_close() override;
  bool floor_is_place(u16 floor) override;
  void place_list_append(u16 floor, PlaceList list, u32 number) override;
  void place_list_remove(u16 floor, PlaceList list, u32 number) override;
  void storey_changed(u16 floor, i32 flags) override;
  View3D* city_view3d() override;
  // Unit 0 means no unit, both here and in follow_unit().
  void stop_following_unit(u16 unit) override;
  void follow_unit(u16 unit) override;
  // Null when the room has no sector of its own in the city view.
  SceneSector* room_light_sector(u16 room) override;
  bool actor_listed(u32 actor) override;
  bool placing_set(PlacingSet& set) override;
  i32 room_tool_kind() override;
  View3D* place_view3d() override;
  void prepare_unit_actor(u16 unit, bool in_restaurant) override;
  i32 place_of_storey(u16 floor) override;
  bool shows_ending_scene() override;
  // Returned by value, so the caller may keep or change the vector freely.
  std::vector<i32> place_inventory() override;
  Floor* new_saved_place() override;
  Occupier* new_saved_place_building() override;

  // ---- CityViewSeam ----
  void set_viewport(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) override;
  void enter() override;
  void leave() override;
  void process() override;
  void render() override;
  void render_ordered() override;
  void detect() override;
  void save_clock() override;
  bool restore_clock() override;
  void record_viewed_firm() override;
  // Both pointers must be valid: they are written without a test when there is a 3D view.
  void far_distances(float* first, float* second) override;
  void set_far_distance(float distance) override;
  bool frame_prepared() override;
  void pre_render() override;
  void draw_sun_and_moon() override;
  bool view_3d_ready() override;
  void render_3d() override;
  bool camera_moving() override;
  // Reads three floats as x, y and z; does nothing while there is no camera manager.
  void start_camera_move(const float target[3]) override;
  ContestWalk* contest_walk() override;
  // The city view names no participant: the answer is 0, and set_contest_unit() keeps nothing.
  i32 contest_participant_unit() override { return 0; }
  void set_contest_unit(i32, i32) override {}
  int rebuild_water_surfaces() override;
  void refresh() override;
  void refresh_terrain() override;
  void set_terrain_pass(bool on) override;

  // ---- UiViewSeam ----
  void close_city_interfaces(u8 a, u8 b, u8 close_dialogues) override;

 private:
  // The place view's own steps (place_view_link.cpp).
  static void load_place_step(ResStep step);
  // Runs first in release(), while its loading counterpart runs last in load(), so the place
  // view's part is gone before the city view and the shared globals are taken down.
  static void release_place_step(ResStep step);
  PlaceViewLink place_;
};
