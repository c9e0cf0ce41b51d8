#pragma once
// The window on one place (`place_view`): it shows the place whose floor
// record it holds and runs only that place, its script, its units and its
// contest. The shell selects it as view mode 4 and calls its input step,
// update and drawing each frame. The event scripts build the place through
// its scene operations (place_view_scene.cpp). A game mode separates the
// normal place from the cooking-contest place; the intro and the two
// endings play in the place "Intro", and the player may skip them.
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/camera3d.h"
#include "gfx/vector3.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "view/base_view.h"
#include "view/cam_man.h"
#include "view/city_editor.h"
#include "view/place_view_mode.h"

class Decor;
class Item;
class Light3D;
class Place;
class Unit;
struct Rect;

class PlaceView : public BaseView {
 public:
  static constexpr float kNearClip = 1.0f, kFarClip = 3000.0f, kEditorFarClip = 2000.0f;
  // Music cues of entering.
  static constexpr i32 kCueContestIntro = 6, kCueStop = 1, kCueAdventure = 5;
  static constexpr i16 kSubplaceSide = 50;
  static constexpr i32 kNameMax = 32;
  // The light added on entering, and its tilt.
  static constexpr float kEnterLightPitch = 1.0f;
  // The contest camera's limits.
  static constexpr float kMinTilt = 0.2f, kMaxTilt = 0.65f, kSideTilt = 0.605f, kSideHeading = 1.51f;
  static constexpr float kMinDistance = 200.0f, kMaxDistance = 750.0f;
  // Camera-curve modes.
  static constexpr i32 kCurveNormal = 1, kCurveReverse = 2, kCurveItem = 3, kCurveUnit = 4;
  static constexpr const char* kIntroPlace = "Intro";
  static constexpr const char* kIntroScript = "Intro.txt";
  static constexpr const char* kEndingScript = "Ending.txt";
  static constexpr const char* kEpilogueScript = "S2_016-EPILOGUE.txt";

  PlaceView();
  ~PlaceView() override;

  // ---- life cycle ----
  void init();
  void deinit();
  bool is_initialised() const { return view3d != nullptr; }

  // ---- the four slots ----
  Scene* get_scene() override;
  Floor* get_floor() override;
  // Word 0 and the word before the distance 0, both projection factors
  // 0.8, each angle into -pi..pi; always a change.
  bool limit_camera(Camera3D& camera) override;
  // The scene's first sector, whatever the room.
  SceneSector* get_room_sector(i32 room) override;
  SceneSector* get_sector() const;

  // ---- showing places ----
  Place* get_place() const;
  void enter();
  void leave();
  void set_mode(PlaceViewMode mode);
  PlaceViewMode current_mode() const { return mode; }
  PlaceViewMode previous_mode() const { return prev_mode; }
  void enter_place(i32 floor_recno);
  // The place of that place name over every city's place buildings, shown;
  // its floor record, 0 when none matches (a name no PLACNAME record holds
  // finds nothing).
  i32 find_place(const char* name);
  void exit();
  void close_interfaces();
  bool is_intro() const;
  bool is_ending() const;
  bool plays_ending() override { return is_ending(); }
  i32 shell_view_mode() const override { return 4; }
  bool is_epilogue() const;
  bool can_skip_cinematic() const;

  // ---- per frame ----
  void detect();
  void detect_hotkeys();
  void process();
  void render();
  void render_ordered();
  void pre_render();
  // 1 drops the first sector's mesh, 8 releases its actors; 2 and 4 do
  // nothing here.
  void refresh(i32 bits);
  // The contest camera's clamps on a camera; `following` a unit.
  static void clamp_contest_camera(Camera3D& camera, bool following);
  // What the view shows into the view focus.
  void publish_focus();

  // ---- scene operations (place_view_scene.cpp); with no place shown each
  // does nothing and answers 0 ----
  void load_floor_map(const char* name);
  // The rectangle is clipped to the grid; an unknown kind does nothing.
  void set_floor_loc(i16 x1, i16 y1, i16 x2, i16 y2, const char* kind);
  // Directions "N" 0, "E" 2, "S" 4, "W" 6 (the first character, capitals
  // only); any other, or an unknown name, makes nothing and answers 0.
  i32 add_item(const char* name, const char* direction, i16 x, i16 y);
  void del_item(i32 item);
  i32 add_set(const char* name, const char* direction, i16 x, i16 y);
  void del_set(i32 set);
  // An avatar of a model class: head and body, or a unique model when the
  // body name is empty; 0 when a name is unknown or the storey refuses it.
  i32 add_unit(const char* model_class, const char* model, const char* body, i16 x, i16 y, i32 direction,
               const char* script, const char* display_name);
  i32 add_unit_by_ids(i32 model_class, i32 model, i32 body, i16 x, i16 y, i32 direction, const char* script,
                      const char* display_name);
  void del_unit(i32 unit);
  // An avatar looking like the source unit (its unique model, else its
  // head and body), remembering the source.
  i32 copy_unit(i32 source, i16 x, i16 y, i32 direction, const char* display_name);
  i32 place_player_unit(i32 source, i16 x, i16 y, i32 direction, const char* display_name);
  // A handle of the view's light table; 0 for an unknown kind.
  i32 add_light(const char* kind, const Vector3& position, float h_angle, float v_angle, float radius, float brightness,
                float red, float green, float blue);
  void del_light(i32 handle);
  i32 add_curve_straight(const Vector3& p1, const Vector3& p2);
  i32 add_curve_bezier(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4);
  void del_curve(i32 curve);
  u32 add_decor(const char* folder, const char* model, const Vector3& position, float heading);
  // Areas 1..max_area; others do nothing or answer false.
  void add_area(i32 area, i16 x1, i16 y1, i16 x2, i16 y2);
  void del_area(i32 area, i16 x1, i16 y1, i16 x2, i16 y2);
  bool unit_is_in_area(i32 unit, i32 area) const;
  i32 create_subplace();
  void goto_subplace(i32 which);
  void set_script_name(const char* name, i32 which);
  void cam_follow_curve(i32 curve, i32 duration_ms, float ease_in, float ease_out, const char* mode, i32 target);
  // The camera manager's interpolation of a curve move: the position at
  // progress t; `field` holds the curve and the target. Without a mode the
  // current position stays as it is.
  static void camera_curve_step(Camera3D& current, const Camera3D& from, const Camera3D& to, float t, void* field);
  // The shared mode of the curve moves, 0 until a valid word is given.
  static i32 curve_mode;

  // ---- the light table ----
  // Lights the scripts put into a place's sector; clearing or freeing the
  // place takes its own out of the sector.
  void forget_lights(Place& place);
  Light3D* light_of(i32 handle) const;
  // A light of the shown place's sector taken out of it and of the table.
  void remove_sector_light(Light3D* light);

  // ---- the walking height of units ----
  // The height a unit stands at while its actor is prepared: the place's
  // stage height at the middle of its block, computed again only when the
  // unit has moved or the decor's actors came or went since (a height
  // taken before the stage's actor existed would otherwise stay 0).
  float unit_walk_z(Unit& unit, Place& place);
  // The unit's actors brought up to date standing at its walking height;
  // its own height is put back.
  void prepare_unit(Unit& unit, Place& place);
  void decor_actors_changed() { ++walk_epoch_; }

  // ---- fields ----
  u16 place_floor = 0;
  PlaceViewMode mode, prev_mode;
  u32 music_time = 0;
  BmpRes bitmaps;  // PLACEV: the place editor's pictures
  // The developer editor's state (its modes are never reached; the grid
  // display mode is the base view's).
  u8 editor_mode = 0;
  u8 editor_mode_bytes[4] = {};
  i16 chosen_item = 0, chosen_item_set = 0, chosen_unique = 0, chosen_head = 0, chosen_body = 0;
  // The chosen item's preview actor and the chosen set's, by view slot.
  i32 item_preview = 0;
  i32 set_previews[8] = {};
  EditorDecor decor_edit;
  i32 new_light_type = 0;
  i32 selected_light = -1;
  i16 selected_unit = 0;
  u8 editor_refresh = 0;
  CameraEye stored_eye;

 private:
  // The projection, and what fades by distance (the scene's items and
  // people) drawn as far as it sees.
  void set_projection(float far_distance);
  struct ScriptLight {
    u16 floor = 0;
    Light3D* light = nullptr;
  };
  struct WalkCache {
    u16 floor = 0;
    float x = 0, y = 0, z = 0;
    u32 epoch = 0;  // 0: never computed
  };
  struct CurveMove {
    i32 curve = 0, target = 0;
  };
  // The place of `which`: -1 the parent, 0 the place itself (when allowed),
  // else the sub-place of that floor record found from the end.
  Place* family_member(Place& place, i32 which, bool self_allowed) const;
  void pre_render_decor(Place& place);
  void make_decor_actor(Decor& decor);
  void release_clips(const char* const* names, i32 count, bool only_loaded);

  View3D view3d_;
  CamMan cam_man_;
  Camera3D default_camera_;
  std::vector<ScriptLight> lights_;
  std::vector<WalkCache> walk_cache_;
  u32 walk_epoch_ = 1;
  CurveMove curve_move_;
};

extern PlaceView place_view;
