#pragma once
// What the city view and the place view share: the 3D view and its camera
// manager, the list of every actor the views show (`view_actor_list`), the
// unit the camera follows, and four operations each view answers for itself.
// The camera input (scroll, zoom, turn), the camera forms, the screen-to-
// plane mappings and picking live in base_view_input.cpp.
#include "core/camera3d.h"
#include "gfx/color_rgba.h"
#include "gfx/vector3.h"
#include <vector>

#include "platform/types.h"
#include "ui/panel_actor_list.h"

class Actor;
class ActorDef;
class CamMan;
class Curve;
class Item;
class TransformNode;
class Unit;
class WorldObject;
class Floor;
class Plane;
struct PlaneMaterial;
struct ScatteringParams;
class Scene;
class SceneSector;
class View3D;

// The eye form of a camera: word 0, the eye, the target, word 6 (the roll),
// the perspective factor and the final factor.
struct CameraEye {
  i32 type = 0;
  float eye_x = 0, eye_y = 0, eye_z = 0;
  float x = 0, y = 0, z = 0;
  float roll = 0;
  float field = 1.0f;
  float ortho_scale = 1.0f;
};
static_assert(sizeof(CameraEye) == 40);

// True when any of the two cameras' 40 bytes differ.
bool camera_differs(const Camera3D& a, const Camera3D& b);

// One MOUSEVAR value: the first applies while a floor is shown, the second
// over the city from outside.
struct ViewTuning {
  float floor = 0, city = 0;
  float get(bool floor_shown) const { return floor_shown ? floor : city; }
};
// Reads "floor/city"; false when the text does not hold both.
bool parse_view_tuning(const char* text, ViewTuning& out);

// The texels an overlay rectangle shows; values below 0 take the texture's
// edge.
struct OverlayTexels {
  i16 left = -1, top = -1, right = -1, bottom = -1;
};

class BaseView {
 public:
  // Where a proposed camera change ended.
  enum class Commit { moved, unchanged, refused };

  BaseView();
  virtual ~BaseView();
  BaseView(const BaseView&) = delete;
  BaseView& operator=(const BaseView&) = delete;

  // The four slots, in this order.
  virtual Scene* get_scene() = 0;
  virtual Floor* get_floor() = 0;
  // Keeps a camera inside what the view allows; true when it changed it.
  virtual bool limit_camera(Camera3D& camera) = 0;
  virtual SceneSector* get_room_sector(i32 room) = 0;

  // A MOUSEVAR value "floor/city"; one that does not read so is fatal
  // naming key and section, as is a missing key.
  static ViewTuning read_view_tuning(const char* key);

  // The globals every view uses: the actor list.
  static void init_globals();
  static void deinit_globals();

  // ---- camera input (base_view_input.cpp) ----
  // Pans by both buttons dragged, the screen edges and (unless ignored) the
  // arrow keys.
  void scroll(bool ignore_arrows);
  // By the wheel, or by Shift with the right button dragged.
  void zoom();
  // By the right button dragged.
  void rotate();
  // False while a panel under the cursor takes the wheel.
  bool wheel_zoom_allowed() const;
  // Limits a proposed camera and starts the camera manager's move to it;
  // a camera that would enter a city box from outside is refused.
  Commit commit_camera(Camera3D proposed);
  // The moment the current scroll began, 0 while none.
  static u32 scroll_clock;

  // ---- following a unit ----
  // Keeps the camera on the unit (0 stops); true while the camera is on a
  // unit.
  bool camera_follow_unit(i32 unit, float distance, float angle);
  i32 followed_unit() const { return follow_unit; }
  // The step that would pull the camera in front of the meshes hiding the
  // followed point; the game keeps it off.
  static constexpr bool kPullBeforeOccluders = false;
  // The camera's distance shortened to stop 10 units before the nearest
  // mesh between the eye and the target (at least 1); false when none is.
  bool pull_before_occluders(Camera3D& camera, const Actor* skip);

  // ---- scripted camera moves (base_view_moves.cpp) ----
  // Scripts and game code place the camera past the player's limits. The
  // installed camera takes the target, angles and distance; a duration of
  // 0 or less ends any move and sets it at once, else the camera manager
  // eases there over the duration with the two fractions.
  void move_camera_to(const Vector3& target, float h_dir, float v_dir, float dist, i32 duration, float accel,
                      float decel);
  // The same to the target seen from the eye point.
  void move_camera_eye(const Vector3& target, const Vector3& eye, i32 duration, float accel, float decel);
  // To a unit's head (aim 0) or body (aim 1), raised by the height offset,
  // from behind its facing turned by the offset. A unit that is not live,
  // has no actor shown for the aim, or another aim makes no move; a unit
  // in no restaurant (in a place) adds no restaurant heading.
  void fly_to_actor(i32 unit, float angle_offset, float v_dir, float dist, i32 duration, float accel, float decel,
                    float height_offset, u8 aim_mode);
  // The horizontal angle of fly_to_actor, above -pi and up to pi.
  static float fly_heading(float firm_heading, u8 facing, float angle_offset);
  bool camera_is_moving() const;

  // ---- camera forms and screen points ----
  static CameraEye orbit_to_eye(const Camera3D& camera);
  static Camera3D eye_to_orbit(const CameraEye& eye);
  bool screen_to_ground(i32 sx, i32 sy, float* out_x, float* out_y, float z);
  bool screen_to_plane_x(i32 sx, i32 sy, float plane_x, float* out_y, float* out_z);
  bool screen_to_plane_y(i32 sx, i32 sy, float* out_x, float plane_y, float* out_z);
  // plane: nx, ny, nz, w with nx x + ny y + nz z + w = 0; out: x, y, z.
  bool screen_to_plane(i32 sx, i32 sy, float* out, const float* plane);
  // The nearest mesh under the screen point, its hit point in `hit`; null
  // for none. Masks take bit (1 << mesh kind) and bit (1 << owner type % 32).
  Plane* pick_actor(i32 sx, i32 sy, float* hit, u32 kind_mask, u32 owner_mask);

  // ---- view actors (base_view_actors.cpp) ----
  // A material's render mode as the views draw it: 0 and 1 become 14, 10
  // becomes 15, 13 becomes 19.
  static u32 remap_render_mode(u32 mode);
  static bool actor_slot_live(i32 slot);
  Actor* create_object_actor(ActorDef* model, i32 owner_type, WorldObject* owner);
  // The item's live actor, else a new one with its shadows, sector,
  // particle effect and lamp lights.
  Actor* create_item_actor(ActorDef* model, Item& item);
  // The item's particle effect on its actor, turned by the carrying unit.
  Actor* attach_item_emitter(Item& item, Unit* unit);
  // Part 0 the body, 1 the head, 2 and 3 the carried item of `slot` of the
  // first or second list.
  Actor* create_unit_actor(ActorDef* model, Unit& unit, i8 part, i32 slot);
  // The companion model ("<name>LE") of an item turned to 2 or 6.
  Actor* attach_item_companion(Item& item);
  // Clears the owner's side by its owner type, then takes the actor out of
  // its sector, its scene and the list. An empty or unknown slot is left
  // alone.
  void release_actor(i32 slot);
  void release_actor(Actor* actor);

  // ---- hooks and the draw callback (base_view_hooks.cpp) ----
  // Clears the rendered marks of the live water surfaces' reflections.
  static void pre_render_hook(View3D* view);
  // The scattering sky's colour along the horizontal view direction; black
  // and clear without a scattering sky box.
  static void sky_color_hook(View3D* view, u8* colour);
  static ColorRGBA sky_colour(const ScatteringParams& p, const float* view_dir);
  // Interiors light from a fixed angle; outside, the shadow map's scale
  // follows the camera distance between the city's limits.
  static void shadow_camera_hook(View3D* view, View3D* shadow_view, Camera3D* camera);
  static float city_shadow_factor(i32 setting, float distance, float near, float far);
  static u8 shadows_enabled_hook(View3D* view);
  // The city view installs all four, the place view the two of shadows.
  static void install_render_hooks(View3D& view, bool all);
  static void preview_item_callback(Actor* actor, View3D* view, i32 pass, Plane** planes, i32* plane_count,
                                    TransformNode** node_slot);

  // ---- the actors of units and items each frame (base_view_units.cpp) ----
  // Builds what is missing of the unit's body, head and carried items,
  // animates and places them, follows its room and lays its blob shadow.
  void update_unit_actors(Unit& unit);
  // Builds, places once (a place's items again until their ground height
  // is known), lights and fades the item's actor; an item whose fade-out
  // has ended leaves its storey here.
  void update_item_actor(Item& item);
  // The height a performance group's prop stands above its stage's floor;
  // 0 for an item that is no prop of a playing group.
  static float stage_prop_height(Item& item);
  // The object sounds of the shown storey's items and their effects.
  void play_item_sounds();
  // The actors play_item_sounds sounds: every live item actor of the shown
  // storey but the stages', and their effects' own actors.
  void item_sound_actors(std::vector<Actor*>& out);
  // A unit's object sound plays unless the ending sequence runs and its
  // order is one of the cooking orders 23 to 27 and 35 to 39.
  static bool unit_sound_allowed(i32 order, bool ending);
  // True while the view plays the ending sequence, which silences the
  // cooking orders' sounds; only the place view does.
  virtual bool plays_ending() { return false; }

  // ---- overlay geometry (base_view_overlays.cpp) ----
  // A flat rectangle at height z into `target`, or the scene's overlay mesh
  // (made on first use) when null. The texture is named, or none.
  void add_overlay_quad(float x1, float y1, float x2, float y2, ColorRGBA colour, float z,
                        const char* texture = nullptr, OverlayTexels texels = OverlayTexels(), Plane* target = nullptr);
  void add_overlay_line(const Vector3& a, const Vector3& b, ColorRGBA colour, Plane* target = nullptr);
  void add_overlay_segment(const Vector3 (&segment)[2], ColorRGBA colour, Plane* target = nullptr);
  // Marks the number beside a square of half size h around the projected
  // point (268435455: no number). out: screen x, y and the half size, -1
  // when the point is off the screen.
  static constexpr i32 kNoMarkerNumber = 0xFFFFFFF;
  void draw_point_marker(float* out, const Vector3& point, ColorRGBA colour, i32 number, i16 half_size);
  // The curve's outline, and with `controls` its control polygon and
  // numbered points.
  void add_curve_overlay(Curve& curve, ColorRGBA colour, bool controls);
  // The storey's cells coloured by the shown byte of the grid display mode.
  void add_floor_grid(const Floor& storey, Plane& target);
  // A full-screen black (below 5) or white (above) tint; 5 draws nothing.
  static void draw_brightness_tint(i8 level);
  // 0 off, 1 the cells' low bytes, 2 their high bytes; 0 at set-up.
  u8 grid_display = 0;
  // The view of the shell's view mode: 3 the city view, 4 the place view.
  virtual i32 shell_view_mode() const { return 0; }
  // The grid display mode of the view the shell shows; 0 for none.
  static u8 shown_grid_display();

  View3D* view3d = nullptr;
  CamMan* cam_man = nullptr;
  // Picks walk every sector the ray meets in list order, as first written:
  // the same answers, for comparison.
  static inline bool plain_picks = false;
  // The ray (a world segment) against an actor's mesh as it is drawn: the
  // 1-based triangle entry met, its parameter in *t; 0 for none.
  static i32 actor_mesh_hit(const Actor& a, float* t, const float* segment);

 protected:
  // The view ray through a screen point, near to far; false outside the
  // viewport.
  bool view_ray(i32 sx, i32 sy, float* segment);
  // The nearest hit along a world segment.
  Plane* nearest_hit(const float* segment, float* hit, float* t_best, u32 kind_mask, u32 owner_mask, const Actor* skip);

  // The owner type's draw-time step; false ends the callback early.
  static bool draw_owner_row(Actor* actor);
  // True when the owner's release freed the actor itself.
  bool release_owner_side(Actor* actor);
  void release_item_emitter(Item& item);

  i32 follow_unit = 0;
  float follow_distance = 0;

 private:
  // The views that exist, for the grid display of the shown one.
  static constexpr int kMaxViews = 4;
  static BaseView* views_[kMaxViews];
  // The material rule of the rectangles, lines and curves: the mesh's last
  // material when equal, else appended; its index.
  static u16 overlay_material(Plane& mesh, const PlaneMaterial& wanted);
  Plane* overlay_mesh(Plane* target);
};

// Every actor shown in the 3D views; world objects keep their actor's slot.
extern PanelActorList view_actor_list;
