#pragma once
// What the city and place views show, as one record: the views write it once
// a frame through set_view_focus, and the folders below them read it instead
// of asking the views. Until the views run it holds the title world's values:
// nothing shown, no 3D view, no city, restaurant or place.
#include "core/camera3d.h"

struct ViewFocus {
  // The view modes, numbered as the program's own.
  static constexpr i8 kNoMode = 0;
  static constexpr i8 kMenuScene = 2;
  static constexpr i8 kCityView = 3;
  static constexpr i8 kPlaceView = 4;
  static constexpr i8 kNoView = 5;

  i8 view_mode = kNoMode;      // the view that is shown
  bool city_3d_view = false;   // the city view has its 3D view
  bool place_3d_view = false;  // the place view has its 3D view
  bool place_script_running = false;
  i32 city = 0;        // the city the city view shows, 0 none
  i32 storey = 0;      // the storey of the restaurant shown: its floor_array record
  i32 restaurant = 0;  // the restaurant whose interior the city view shows, 0 none
  i32 place = 0;       // the place the place view shows, 0 none
  // The shown view's camera (its target is where the camera looks), its zoom
  // and the camera's position in the world.
  Camera3D camera;
  float zoom = 0;
  float camera_position[3] = {0, 0, 0};

  bool city_shown() const { return view_mode == kCityView; }
  bool place_shown() const { return view_mode == kPlaceView; }
  bool restaurant_shown() const { return restaurant != 0; }

  friend bool operator==(const ViewFocus&, const ViewFocus&) = default;
};

const ViewFocus& view_focus();
// The one writer.
void set_view_focus(const ViewFocus& focus);
// Back to the title world's values.
void reset_view_focus();
