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
#include "view/city_editor.h"
#include "view/city_view_state.h"
#include "view/view_mode.h"

class ActorDef;
class Building;
class Car;
class Decor;
struct DecorSubstitution;
class Plane;
class Item;
class ItemDoor;
class Room;
class Unit;
class Walker;
class StreetLight;
struct StreetLightInfo;
struct BoundBox;
struct CameraLimits;
struct PlacingSet;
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
  // Whether a city of that CITY record keeps the interior model sets in
  // use while shown: all but 5 to 8.
  static bool uses_interior_sets(i32 city_res_id);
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

  // The projection with both far distances alike; the draw distances of
  // what fades follow the far distance.
  void set_projection(float near_distance, float far_distance);
  void set_far_distance(float distance);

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
  // Non-zero while a window that keeps the keys is up: no hotkey acts.
  static i32 hotkeys_blocked();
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

  // ---- the tools' handlers, one a mode (city_view_select.cpp; modes 2 to 9
  // in city_view_item_*.cpp and city_view_room_*.cpp; the editor's come
  // with the editor tools) ----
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

  // ---- the furniture and room tools' parts (city_view_item_*.cpp,
  // city_view_room_*.cpp, city_view_turning.cpp, city_view_riders.cpp) ----
  // 1 on the call that loads the turning arrows; 0 once loaded, and for
  // good once their model is found missing.
  i32 load_arrows();
  void release_arrows();
  // The loose items resting on item `item_index` of the storey's item list,
  // and on the item set `set_index` of its set list, last listed first; their
  // number. The storey word is not read.
  i32 collect_riders(i32 storey_word, i32 item_index, std::vector<Item*>& out);
  i32 collect_set_riders(i32 storey_word, i32 set_index, std::vector<Item*>& out);
  // The items riding on the item the move tool puts down, for the storey's
  // placement check; false while it carries no item with riders.
  bool carried_riders(PlacingSet& out) const;
  // The room kind the room checks name: the selected room's in the room
  // adjustment mode, else the interior panel category.
  i32 room_tool_kind() const;
  // The item under the pointer the removal and move tools are offered
  // (tableware and props as they are); null for none or one that may not
  // be taken away.
  Item* item_under_pointer();
  // A preview actor of an ITEM record: its preview pool entry is the owner
  // (kind 21) and it plays the item's clip of order 0. Its slot, 0 when the
  // item has no model.
  i32 make_item_preview(i32 item_id);
  // One preview per member of the item set being placed; released first.
  void build_set_previews();
  void release_set_previews();
  void release_rider_previews();
  // The set-ups and clean-ups of set_view_mode for the tool modes.
  void begin_set_placement();
  void end_item_placement();
  void end_set_placement();
  void begin_move_mode();
  void end_move_mode();
  void clear_room_adjustment();

  // ---- the developer editor's modes and tools (city_view_editor.cpp,
  // city_view_editor_tools.cpp); the game never reaches them ----
  // The texts drawn beside the pointer; empty for an occupier that is no
  // empty plot or a record that names nothing.
  std::string building_info_text(i32 occupier);
  std::string walker_emitter_info_text(i32 emitter);
  // The six object tools, each called once a frame while its mode runs.
  void edit_building_mesh();
  void place_street_light();
  void remove_street_light();
  void select_object();
  void draw_curves();
  void edit_curves();
  // Tools nothing calls: the two terrain brushes, the snapped rectangle
  // drag, the land texture brush, and the mesh under a double click.
  void raise_terrain();
  void level_terrain();
  void drag_rectangle();
  void paint_land_texture();
  Plane* double_click_mesh();
  // A box (min x, y, z, max x, y, z) in one colour a face: -y, +x, +y, -x,
  // the bottom and the top; and a flat rectangle between two corners.
  void add_overlay_box(const float box[6], const ColorRGBA colours[6]);
  void add_overlay_corner_rect(float x1, float y1, float x2, float y2, float z, ColorRGBA colour);
  // The clean-up of an editor mode the view leaves.
  void leave_editor_mode(ViewMode left);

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
  // The sector a storey's floor and walls light with; null until built.
  static SceneSector* storey_sector(const Floor& f);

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
  // A one-frame flat rectangle of the overlay mesh: centred at (x, y, z),
  // width x depth world units, turned by the angle about the vertical.
  void draw_ground_rect(float x, float y, float z, float width, float depth, float angle, ColorRGBA colour);
  // The cells x1..x2, y1..y2 of the storey at a height above its floor.
  void add_overlay_cell_rect(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA colour, const Floor& storey, float height);
  // A rectangle turned by the angle about its centre (a building's plot).
  void add_overlay_rect(float x, float y, float z, float width, float depth, float angle, ColorRGBA colour);
  i32 shell_view_mode() const override { return 3; }

  // ---- actors of the city's objects ----
  // The decor's actor, made from its model when it has none.
  void make_decor_actor(Decor& decor);
  void create_all_decor_actors(City& c);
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
  // The node a pedestrian's head hangs under: bone 1 of the body's bone
  // tree, else node CUHB of its mesh; null when it has neither.
  static TransformNode* head_bone(const Actor& body);
  // Within 2,000 units of the view's camera, lowered by its zoom.
  static bool walker_heard(const View3D& view, const WorldObject& w);

  // ---- the draw-time steps of the actors' callback ----
  // The car leans with the ground under it.
  void update_car_actor(Car& car);
  // The body takes the pedestrian's place and heading; it was drawn.
  void update_walker_actor(Actor* actor, Walker& w);
  // For clips marked to hold the head: the head on bone 1 for this frame.
  void attach_walker_head(Walker& w);

  // ---- saved games ----
  CityViewState saved_state() const;
  // Refuses (false, the view unchanged) a camera with a value that is not
  // finite, a wall mode outside 0 to 2, or a city, occupier, storey or room
  // number that names nothing; then stops a camera move and takes mode 1
  // when a storey is shown, else 0.
  bool restore_saved_state(const CityViewState& state);
  // The saved section: the 40-byte camera (a moving camera's destination),
  // city, building, storey and room (i16 each) and the wall mode (u8).
  void write(ByteWriter& w) const;
  // Through restore_saved_state: refuses a camera that is not finite, a
  // wall mode above 2 and a number naming no live record; ends any move
  // and sets view mode 1 with a storey, else 0.
  bool read(ByteReader& r);

  // ---- the view focus ----
  // Writes what the view shows into the view focus at once.
  void publish_focus();
  // The shell's every-frame update: the last seen restaurant, then the focus.
  void record_viewed_firm();

  // The camera installed in the 3D view.
  Camera3D installed_camera() const;

  // ---- fields ----
  std::unique_ptr<Camera3D> default_camera;
  // Set while the player walks a character inside a restaurant: the shown
  // storey holds the player's avatar in a campaign. The scripts' unit
  // clicks count in the city view only then.
  u8 adventure_mode = 0;
  static bool avatar_on(const Floor& storey);
  ContestWalk walk;  // the fly-into-a-place sequence; `arrival` is input enabled
  u8 camera_option = 0, saved_camera_option = 0;
  u8 wall_mode = 0;
  PanelActorList* actor_list = nullptr;
  u8 item_lighting_valid = 0;  // the lamps applied since the last lighting change
  u8 refreshing = 0;           // inside refresh
  i32 pending_refresh = 0;     // what a refresh asked for during one
  // The hint bar's text set by a mode handler and its icon (-1 bad, 0 so-so,
  // 1 good); the mark is set while a mode handler runs.
  std::string hint_text;
  i8 hint_kind = 0;
  u8 info_enabled = 0;
  // The room under the cursor (kept by the hint bar in modes 1 and 9).
  u16 cursor_room = 0;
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
  std::unique_ptr<ActorDef> arrows_model;
  i8 arrows_state = 0;  // -1 their model is missing, 0 not loaded, 1 loaded
  float arrows_height = 0;
  i16 item_x = 0, item_y = 0;  // the placed item's lowest corner
  i16 set_x = 0, set_y = 0;    // the placed set's anchor cell
  // What the move tool carries: an item or a set, and the items riding on it.
  static constexpr i32 kMaxRiders = 30;
  u8 carrying_item = 0, carrying_set = 0;
  i16 rider_count = 0;
  i32 rider_preview_actors[kMaxRiders] = {};
  // The carried thing as it stood (the highest corner is kept for a set
  // only), and each rider with its height above the floor.
  struct CarriedOrigin {
    i16 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    i16 record = 0;  // ITEM record of an item, SET record of a set
    i16 dir = 0;
  };
  struct RiderEntry {
    i16 x = 0, y = 0, record = 0, dir = 0, height = 0;
  };
  CarriedOrigin carried_origin;
  RiderEntry riders[kMaxRiders];
  i16 pending_group = 0;  // the group of a carried stage
  float moved_value = 0;  // what the pick-up's removals gave back
  i32 move_firm = 0;      // the occupier of the restaurant being furnished
  // Room creation: the drag and its corners (first x, second x, first y,
  // second y).
  u8 room_drag = 0;
  i16 drag_corners[4] = {};
  // Room adjustment: `room_adjusting` is set while a corner is dragged;
  // the adjust rectangle is anchor x, dragged x, anchor y, dragged y.
  u8 room_adjusting = 0;
  u8 adjust_saved_wall_mode = 0;
  u8 room_chosen = 0, room_carrying = 0;
  i8 carry_permission = 0;  // 1 the storey lets the room go, -1 it refused
  u8 room_turn = 0;
  i16 adjust_rect[4] = {};
  i16 press_cell_x = 0, press_cell_y = 0;
  u8 entered = 0;
  u32 entry_ms = 0;
  std::unique_ptr<GameClockRecord> saved_clock;
  u32 saved_time_stamp = 0;
  float near_clip = 0, far_clip = 0;
  std::unique_ptr<RenderTarget> render_target;
  u8 frame_prepared = 0;  // the pre-render chain ran for this frame
  u64 last_3d_draws = 0;  // the draw calls of the last frame's 3D scene
  // With a storey shown, its floors and walls go before the ground
  // (View3D::interior_first); 0 draws in the plain order.
  u8 interior_first = 1;
  u8 terrain_pass = 0;
  // The sectors the view made: each walled room's (a room without walls
  // uses its storey's) and each city's object sectors, in the order made.
  std::unordered_map<i32, SceneSector*> room_sectors;
  std::unordered_map<i32, std::vector<SceneSector*>> object_sectors;
  CityEditor editor;

 private:
  // ---- the editor's helpers ----
  // The tool's actor when the slot still holds it.
  static Actor* editor_actor(const CityEditor::ActorRef& ref);
  static CityEditor::ActorRef editor_ref(Actor* actor);
  // The nearest mesh of the kinds under the screen point, leaving out one
  // actor. The object under the pointer is looked for among the actors'
  // meshes alone: the terrain would hide what lies flat on it (roads).
  static constexpr u32 kActorMeshes = 1u << 4;
  Plane* editor_pick(i32 sx, i32 sy, float* hit, const Actor* skip, u32 kinds = ~0u);
  // Every vertex of the mesh's own vertex array in one colour, the mesh
  // rebuilt; a mesh sharing its model's vertices takes a copy first (one
  // whose model has no nodes to copy from keeps its colours).
  static void tint_mesh(Plane& mesh, ColorRGBA colour);
  void release_editor();
  void clip_for_family(bool editor);
  i32 city_record_of(const City& c) const;
  void pre_render_decor(City& c);
  void pre_render_slight(City& c);
  void pre_render_tlight(City& c);
  void pre_render_building(City& c);
  // A place building whose place kind has an exterior model gets its actor.
  void pre_render_place_building(City& c);
  // Every material of the mesh (and its levels) whose first texture is the
  // substitution's takes its replacement.
  static void substitute_texture(Plane* mesh, const DecorSubstitution& s);
  void pre_render_upgrades(City& c, Building& b, i32 shown_storey);
  void pre_render_roads(City& c);
  void pre_render_car(City& c);
  void pre_render_walker(City& c);
  void update_walker(City& c, Walker& w, Actor& body);
  Actor* make_walker_body(Walker& w);
  Actor* make_walker_head(Walker& w, Actor& body);
  // The glow billboard of a street light, in the pole's sector; its slot.
  i32 make_glow_actor(const StreetLight& l, const StreetLightInfo& type, SceneSector* sector);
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
