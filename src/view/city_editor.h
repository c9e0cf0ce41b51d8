#pragma once
// What the developer city editor keeps in the city view from frame to
// frame: the state of view modes 10 to 25, the settings and state of the
// six object tools, and the fields the editor's city commands set. The
// editor's menus write the settings; CityView::init gives the values below.
// Actors are kept by their slot in `view_actor_list` and checked against
// what the tool made before use, since a released slot is given out again.
#include "platform/types.h"

class Actor;
class ActorDef;
class BuildingMesh;
class DecorInfo;
class LaneSegment;
class Texture;

// An actor a tool made or marked, and its slot: both must still match.
struct EditorActorRef {
  i32 slot = 0;
  Actor* actor = nullptr;
};

// The decor the editor places next and how, and how many are selected: the
// city view and the place view each hold one.
struct EditorDecor {
  DecorInfo* model = nullptr;  // holds one use of its record
  EditorActorRef preview;      // owner type 41
  float height = 0;
  float heading = 0;  // radians
  // Decor whose selected (tint) flag is set.
  i32 selected = 0;
};

struct CityEditor {
  using ActorRef = EditorActorRef;

  // ---- mode 11: placing decor ----
  EditorDecor decor;
  float decor_grid = 0;  // 0: no snapping
  u8 decor_snap = 0;     // 1: on the mesh under the pointer
  // ---- mode 12: the decor under the pointer, drawn red ----
  ActorRef highlighted_decor;
  // ---- the terrain brushes: [0] the source area, [1] the target ----
  u8 brush_circle[2] = {0, 0};  // 1 a circle, 0 a square
  float brush_radius[2] = {256.0f, 256.0f};
  float reference_height = 0;
  u8 reference_taken = 0;
  // ---- the rectangle drag ----
  float rect[4] = {0, 0, 0, 0};  // x1, y1, x2, y2
  float rect_grid = 256.0f;
  float rect_height = -200.0f;
  u8 rect_dragging = 0;
  // ---- the land texture brush ----
  u8 land_texture = 1;
  u8 second_layer = 255;            // 255: none
  Texture* land_preview = nullptr;  // held while its texture is the chosen one
  u8 land_preview_id = 0;
  // ---- mode 19: drawing a city box ----
  float box_anchor[3] = {0, 0, 0};
  float box_corner[3] = {0, 0, 0};  // x, y and the top height
  u8 box_state = 0;                 // 0 idle, 1 the ground rectangle, 2 the height
  // ---- mode 25 ----
  float normal_length = 1.0f;
  // ---- mode 23: 1-based, 0 when the city has none ----
  i16 boundary_plane = 0;
  // ---- mode 24: index into the scene's lights, -1 none ----
  i32 light = -1;
  // ---- new walker emitters (mode 21) ----
  u8 emitter_type = 4;  // residential
  u32 emitter_weight = 100;
  // ---- the developer editor's lane object, deleted with the view ----
  LaneSegment* lane = nullptr;

  // ---- street lights ----
  i16 street_light_type = 1;
  float street_light_heading = 0;
  ActorRef street_light_ghost;
  float street_light_grid = 0;
  u8 street_light_snap = 0;
  i16 street_light_city = 0;
  // ---- the building-mesh box ----
  ActorDef* mesh_model = nullptr;  // owned
  ActorRef mesh_actor;
  BuildingMesh* building_mesh = nullptr;  // owned, made on first use
  u8 mesh_stale = 0;                      // the parts changed since the model was built
  float mesh_grid = 0, mesh_height_step = 0;
  float mesh_anchor[3] = {0, 0, 0};
  float mesh_corner[3] = {0, 0, 0};  // x, y and the top height
  u8 mesh_state = 0;                 // as box_state
  u8 mesh_box_kind = 0;              // 0 the whole box, 1 one wall
  u8 mesh_build_switch = 0;
  u8 mesh_facing_source = 0;  // 0 the view's quadrant, else its eighth of a turn
  u8 mesh_facing = 0;         // eighths of a turn
  // ---- the object selection ----
  ActorRef selected_actor;
  i32 selected_emitter = 0;  // nothing sets it
  // ---- curve drawing ----
  float curve_points[4][3] = {};
  u8 curve_point_count = 0;
  u8 curve_kind = 0;  // 0 straight (2 points), 1 Bezier (4 points)
  u8 curve_numbers = 0;
  // ---- curve editing: the point dragged, by curve number and its index
  // in the curve's picking order ----
  i16 picked_curve = 0;
  i32 picked_index = -1;
  u8 picked_number = 0;  // as Curve::pick_point answers: 1 start, 2 end, 3 and 4 the controls
  u8 curve_snap = 0;     // 1 onto the mesh under the pointer, 2 onto another curve's end
  u8 drag_plane = 0;     // 0 facing the view, 1 horizontal, 2 constant x, 3 constant y
};
