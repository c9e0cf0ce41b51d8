#pragma once
// The window on one city: from outside over the city map, or inside one
// storey of a restaurant. There is one, `city_view`. It remembers the city,
// building, storey and room it shows and the tool mode the player's clicks
// drive, runs the world's step each frame while it is shown and keeps the
// game clock while another view runs.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/seams/city_view_seam.h"
#include "core/camera3d.h"
#include "game/game_clock.h"
#include "game/world_object.h"
#include "view/base_view.h"
#include "view/cam_man.h"
#include "view/city_view_state.h"
#include "view/view_mode.h"

class Building;
class Decor;
class Item;
class ItemDoor;
class Room;
class Unit;
class Walker;
struct BoundBox;
struct CameraLimits;
class City;
class Firm;
class Occupier;
class RenderTarget;

class CityView : public BaseView {
 public:
  static constexpr u8 kDefaultWallMode = 2;
  static constexpr float kFollowDistance = 200.0f;
  static constexpr float kFollowAngle = 0.376f;

  CityView();
  ~CityView() override;

  // ---- life cycle ----
  void init();
  void deinit();
  bool is_initialised() const { return default_camera != nullptr; }

  // ---- entering and leaving ----
  void enter();
  void prepare_city(i32 city_record);
  void leave(bool force, bool release_map);
  bool is_entered() const { return entered != 0; }

  // ---- per frame ----
  void process();
  // The frame's drawing; render_ordered runs the pre-render chain first when
  // the 3D view renders through its ordered pass.
  void render();
  void render_ordered();
  // The pre-render chain: terrain checks, the storey's sectors, the
  // pre-render of every city object, the sun and moon.
  void pre_render_chain();
  // Every shown city object gets its actor, placed and in its sector.
  void pre_render();
  // The 3D scene alone, plainly or through the HDR chain.
  void render_3d();
  static void check_terrain(City* c);
  static void check_terrain_find(City* c);

  // ---- moving the view ----
  void set_city(i32 city_record);
  // The city's record number; 0 for no name or no live city of it.
  i32 goto_city(const char* name);
  void goto_firm(i32 occupier_record, i32 storey_number);
  void enter_firm_floor(i32 occupier_record, i32 storey_number);
  // The occupier record; 0 for no name or no restaurant of it.
  i32 goto_firm_by_name(const char* name, i32 storey_number);
  void select_room(i32 room_record);
  void release_upgrade_actors();
  i32 stop_following_unit(i32 keep);

  // ---- getters ----
  City* get_city() const;
  Scene* get_scene() override;
  Floor* get_floor() override;
  // Keeps a camera inside the shown city, or inside the viewed restaurant's
  // building (city_view_camera.cpp).
  bool limit_camera(Camera3D& camera) override;
  bool limit_camera(Camera3D& camera, const CameraLimits& limits);
  SceneSector* get_room_sector(i32 room) override;
  Building* get_viewed_building() const;
  Firm* get_viewed_firm() const;
  Occupier* get_viewed_occupier() const;

  // ---- the tool ----
  void set_view_mode(ViewMode mode);
  ViewMode current_mode() const { return mode; }
  ViewMode previous_mode() const { return prev_mode; }

  // ---- input (city_view_input.cpp, city_view_hotkeys.cpp) ----
  // The frame's input: the camera, then the modal layers and the panels in
  // their fixed order, the hotkeys, the tutorial's gate and the tool.
  void detect();
  // The placing tools' cursor and previews over the panels and elsewhere.
  void update_placement_cursor();
  i32 hotkeys_blocked() const { return 0; }
  // The frame's key as a command; the key code, 0 while the input pause is on.
  u32 detect_hotkeys();
  // A title screen (main menu, campaign choice, sand-box set-up, credits)
  // or the demo screen is up.
  static bool blocking_screen_up();

  // ---- camera placement and the pointer on a storey (city_view_camera.cpp) ----
  void fly_to_building(i32 building, bool immediate, bool search);
  void reset_camera(bool immediate);
  void show_whole_city(bool immediate);
  void look_at_point(float x, float y, bool immediate);
  // At once: the camera manager's move ends and the 3D view takes the
  // camera; else a move from the installed camera.
  void place_camera(const Camera3D& camera, bool immediate);
  // The storey cell under a screen point, of storey number `storey_number`
  // of the restaurant (null: the viewed one); false when the pointer's ray
  // meets no ground.
  bool screen_to_floor_loc(i32 sx, i32 sy, i32* cell_x, i32* cell_y, i32 storey_number, Firm* firm);
  // The wall cell under a screen point and the way it faces (doors, item
  // class 6, face into a room); false, the outputs untouched, for no wall.
  bool pick_wall(i32 sx, i32 sy, i32* cell_x, i32* cell_y, i32* dir, i32 item_class, i32 storey_number, Firm* firm);
  bool camera_near_firm();

  // ---- the tools' handlers, one a mode (city_view_select.cpp; the others
  // come with the furniture, room and editor tools) ----
  void mode_select_city();
  void mode_select_interior();
  i32 mode_place_item();
  void mode_remove_item();
  void mode_move_item();
  i32 mode_place_item_set();
  void mode_idle();
  void mode_create_room();
  void mode_delete_room();
  void mode_adjust_room();
  void mode_editor_idle();
  void mode_place_decor();
  void mode_delete_decor();
  void mode_select_decor();
  void mode_create_city_box();
  void mode_select_city_box();
  void mode_edit_walker_emitters();
  void mode_select_walker_emitters();
  void mode_select_boundary_plane();
  void mode_show_lights();
  void mode_show_normals();

  // ---- panels and clock ----
  void close_interfaces(bool close_restaurant_panel, bool close_mini_map, bool close_dialogues);
  void save_clock();
  bool restore_clock();
  void camera_command(u8 option);
  void camera_command_end() { camera_option = saved_camera_option; }
  bool is_hidden_interior_actor(const Actor* actor) const;

  // ---- cached view data ----
  // Drops what the bits select (1 the storeys' meshes, 8 the interior
  // sectors, 128 the city's object sectors); nothing without a city.
  void refresh(i32 bits);
  void drop_floor_meshes();
  void release_interior_sectors();
  void release_city_sectors();
  // Builds what is missing of the shown storey's sectors and lights: the
  // storey's, each walled room's, then the item sector copying the storey's
  // lights.
  void build_interior_sectors();
  void build_item_sector();

  // Detaches and releases every actor of the sector, then removes it from
  // the scene.
  void release_sector(SceneSector* sector, bool remove_from_scene);

  // ---- inside a restaurant: the pre-render (city_view_storey.cpp) ----
  // Player restaurants' doors, the considered storeys' items, the lamp
  // pass while the lamps are not applied.
  void pre_render_item();
  // The units of the shown storey and those on the stairs above and below.
  void pre_render_unit();
  void prepare_interior_item(Item& item);
  // The view's update of one unit's actors (BaseView::update_unit_actors).
  void draw_item_preview(Unit& unit);

  // ---- the shown storey's floor and wall meshes (city_view_interior.cpp) ----
  // Builds every mesh of the storey when its sector has none; also clears
  // the storey reflection's drawn mark for the frame.
  void build_interior_meshes();
  void build_storey_floor();
  void build_storey_floor_grid(Floor& storey);
  void build_room_floor(Room& room);
  void build_walls();
  void scan_wall_runs(Floor& storey, i32 direction);
  void add_wall_run(Floor& storey, i32 direction, i32 c1, i32 r1, i32 c2, i32 r2);
  void build_wall_tops();
  // The floor texture id a cell shows, 0 for a cell without floor.
  static i16 cell_floor_texture(const Floor& storey, i32 column, i32 row);
  // 0 no wall face towards the direction, 1 the plain wall, 2 the exterior
  // variant.
  static i32 wall_face_kind(const Floor& storey, i32 column, i32 row, i32 direction);
  // The floor reflection level the settings ask for, 0 to 3.
  static i32 floor_reflection_level();

  // ---- the hint bar and the placement overlays (city_view_hint.cpp) ----
  static constexpr size_t kHintTextMax = 400;
  // Kept only while a mode handler runs (the mode-handler mark is set).
  void set_info_text(const char* text, i8 kind);
  void clear_info_text() { hint_text.clear(); }
  bool hint_bar_allowed() const;
  // Flag 2 the strip and the icon, 4 the text; nothing without both.
  void draw_hint_bar(i32 flags);
  // The text the bar shows now, with its icon kind.
  std::string hint_bar_text(i8& kind) const;
  // L lines of the hint bar's font: L x F + 16 + L x 4.
  static i32 hint_bar_height(i32 lines);
  // The room of the shown storey whose rectangle holds the cell under the
  // mouse; 0 for none.
  u16 room_under_pointer();
  // A one-frame translucent triangle of the scene's overlay mesh.
  void add_overlay_triangle(const Vector3& a, const Vector3& b, const Vector3& c, ColorRGBA colour);
  // The cells x1..x2, y1..y2 of the storey at a height above its floor.
  void add_overlay_cell_rect(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA colour, const Floor& storey, float height);
  // A rectangle turned by the angle about its centre (a building's plot).
  void add_overlay_rect(float x, float y, float z, float width, float depth, float angle, ColorRGBA colour);
  i32 shell_view_mode() const override { return 3; }

  // ---- actors of the city's objects ----
  // The decor's actor, made from its model when it has none.
  void make_decor_actor(Decor& decor);
  // The sector that holds an actor: the scene map's under its position (or
  // its sphere's centre), else an object sector of the city that holds it,
  // grows least or is new.
  SceneSector* find_sector(City& c, Actor* actor, bool by_position);
  SceneSector* object_sector_for(City& c, const BoundBox& object);
  // Objects out of sight are brought up to date every stride frames: the
  // stride of a list of n is max(1, n / 20), object i is due when
  // (i + frame) mod stride is 0.
  static u32 update_stride(i32 count);
  static bool update_due(i32 index, u32 frame, i32 count, bool visible);
  // The storey an exterior upgrade stands on (1 ground, 2 upper, 3 roof);
  // a single-storey building has its roof at 2 and everything else at 1.
  static i32 upgrade_level(i32 placement, bool single_storey);
  // Whether an upgrade at `level` is made while `shown_storey` (0 none) of
  // its own restaurant (`firm_is_viewed`) is shown with these walls.
  static bool upgrade_shown(bool interior_upgrade, bool firm_is_viewed, i32 shown_storey, i32 level, u8 walls);
  // Models named like trees take no shadows.
  static bool receives_decor_shadow(const char* model_name);

  // ---- saved games ----
  CityViewState saved_state() const;
  // Refuses (false, the view unchanged) a camera with a value that is not
  // finite, a wall mode outside 0 to 2, or a city, occupier, storey or room
  // number that names nothing; then stops a camera move and takes mode 1
  // when a storey is shown, else 0.
  bool restore_saved_state(const CityViewState& state);

  // ---- the view focus ----
  // Writes what the view shows into the view focus at once.
  void publish_focus();
  // The shell's every-frame update: the last seen restaurant, then the focus.
  void record_viewed_firm();

  // The camera installed in the 3D view.
  Camera3D installed_camera() const;

  // ---- fields ----
  std::unique_ptr<Camera3D> default_camera;
  ContestWalk walk;  // the fly-into-a-place sequence; `arrival` is input enabled
  u8 camera_option = 0, saved_camera_option = 0;
  u8 wall_mode = 0;
  PanelActorList* actor_list = nullptr;
  u8 item_lighting_valid = 0;  // the lamps applied since the last lighting change
  // The hint bar's text set by a mode handler and its icon (-1 bad, 0 so-so,
  // 1 good); the mark is set while a mode handler runs.
  std::string hint_text;
  i8 hint_kind = 0;
  u8 info_enabled = 0;
  // The room under the cursor (kept by the hint bar in modes 1 and 9) and
  // the room type the room tool adds.
  u16 cursor_room = 0;
  i16 new_room_kind = 0;
  i32 last_seen_firm = 0;  // the occupier record of the restaurant last viewed
  i16 city = 0, building = 0, storey = 0, room = 0;
  ViewMode mode, prev_mode;
  // The tool state kept from frame to frame.
  u16 interior_category = 0;
  i32 item_record = 0;
  i8 item_dir = 0;
  i32 item_set_record = 0;
  i8 item_set_dir = 0;
  i32 preview_actor = 0;
  i32 set_preview_actors[8] = {};
  Actor* arrows_actor = nullptr;  // the placing tools' turning arrows
  // What the move tool carries: an item or a set, and the items riding on it.
  static constexpr i32 kMaxRiders = 30;
  u8 carrying_item = 0, carrying_set = 0;
  i16 rider_count = 0;
  i32 rider_preview_actors[kMaxRiders] = {};
  u8 room_drag = 0;
  u8 room_adjusting = 0;
  u8 adjust_saved_wall_mode = 0;
  i32 moving_cost = 0;
  u8 entered = 0;
  u32 entry_ms = 0;
  std::unique_ptr<GameClockRecord> saved_clock;
  u32 saved_time_stamp = 0;
  float near_clip = 0, far_clip = 0;
  std::unique_ptr<RenderTarget> render_target;
  u8 frame_prepared = 0;  // the pre-render chain ran for this frame
  u8 terrain_pass = 0;
  // The sectors the view made: each walled room's (a room without walls
  // uses its storey's) and each city's object sectors, in the order made.
  std::unordered_map<i32, SceneSector*> room_sectors;
  std::unordered_map<i32, std::vector<SceneSector*>> object_sectors;

 private:
  void clip_for_family(bool editor);
  i32 city_record_of(const City& c) const;
  void pre_render_decor(City& c);
  void pre_render_slight(City& c);
  void pre_render_tlight(City& c);
  void pre_render_building(City& c);
  void pre_render_upgrades(City& c, Building& b, i32 shown_storey);
  void pre_render_roads(City& c);
  void pre_render_car(City& c);
  void pre_render_walker(City& c);
  Actor* make_walker_body(Walker& w);
  Actor* create_door_actor(Firm& firm, ItemDoor& door);
  void apply_lamps(Floor* const* storeys, i32 count);
  // The storey's or a walled room's mesh, new and empty.
  Plane* new_interior_plane(const Floor& storey, SceneSector& sector, i32 triangles, i32 vertices);
  // Appends the floor material of the texture record (0 for none) to the
  // storey's mesh; its index.
  u16 add_floor_material(Plane& mesh, const Floor& storey, i16 texture);
  WorldObject world_object_;
  CamMan cam_man_;
};

extern CityView city_view;
