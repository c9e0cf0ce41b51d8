#pragma once
// What the shell and the settings ask of the city view, its 3D view and its
// camera; what it shows and where its camera is are read from the view focus
// (core/view_focus.h).
#include "platform/types.h"

class VgaBuf;

// The city view's fields for the walk into a cooking contest; the city view
// owns them and hands out their address.
struct ContestWalk {
  u8 approach_asked = 0;  // the approach was asked for
  u8 flight_started = 0;  // its camera flight has begun
  // Set at rest and again when a walk has arrived: the hotkey step then
  // puts the arrow back over a wait cursor (the start's, a view change's);
  // a flight into a place clears it until it arrives.
  u8 arrival = 1;
  u8 registration_waiting = 0;  // a contest building waits for registration
  u32 approach_ms = 0;          // last_ms when the approach was asked for
  i32 contest_building = 0;     // the building whose contest waits, 0 none
};

class CityViewSeam {
 public:
  virtual ~CityViewSeam() = default;
  // Its 3D view, when it exists, takes new targets and viewport after a
  // display-mode change.
  virtual void set_viewport(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) = 0;
  virtual void enter() = 0;
  virtual void leave() = 0;  // CityView::leave (0, 0)
  virtual void process() = 0;
  virtual void render() = 0;
  virtual void render_ordered() = 0;
  virtual void detect() = 0;
  virtual void save_clock() = 0;
  virtual bool restore_clock() = 0;  // true when restored
  virtual void record_viewed_firm() = 0;
  virtual void far_distances(float* first, float* second) = 0;
  // Both far distances, its own first parameter.
  virtual void set_far_distance(float distance) = 0;
  virtual bool frame_prepared() = 0;
  virtual void pre_render() = 0;
  // The light system draws the sun and moon into the 3D view.
  virtual void draw_sun_and_moon() = 0;
  virtual bool view_3d_ready() = 0;
  virtual void render_3d() = 0;
  // The camera manager.
  virtual bool camera_moving() = 0;
  virtual void start_camera_move(const float target[3]) = 0;
  virtual ContestWalk* contest_walk() = 0;
  // The first unit whose contest record takes part, 0 none.
  virtual i32 contest_participant_unit() = 0;
  virtual void set_contest_unit(i32 building, i32 unit) = 0;
  // What the settings change in the 3D view.
  virtual int rebuild_water_surfaces() = 0;  // how many there were
  virtual void refresh() = 0;
  virtual void refresh_terrain() = 0;
  virtual void set_terrain_pass(bool on) = 0;
};

CityViewSeam& city_view_seam();
void install_city_view_seam(CityViewSeam& seam);
