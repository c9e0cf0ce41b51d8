#pragma once
// The six screen modes and the current screen layout copied from one of them.
#include "platform/types.h"

// One record of 36 signed 32-bit values; w and h below are the mode's size.
struct ScreenMode {
  i32 index;                 // 0: mode index 0 to 5
  i32 width, height;         // 1, 2
  i32 bits;                  // 3: 16 in every mode
  i32 cursor_x1, cursor_y1;  // 4 to 7: cursor bounds 0, 0, w-1, h-1
  i32 cursor_x2, cursor_y2;
  i32 wheel_min, wheel_max;  // 8, 9: wheel bounds 0, 100
  i32 view_x1, view_y1;      // 10 to 13: 3D viewport 0, 0, w-1, h-1
  i32 view_x2, view_y2;
  i32 size_copy[2];           // 14, 15: w, h (not read)
  i32 corner_box[4];          // 16 to 19 (not read)
  i32 corner_box_size[2];     // 20, 21 (not read)
  i32 build_panel_pos[2];     // 22, 23: interior build panel x, y
  i32 screen_corner[2];       // 24, 25 (not read)
  i32 build_panel_size[2];    // 26, 27: its width, height
  i32 build_panel_grid[2];    // 28, 29: its tile grid's rows, columns
  i32 loading_bar_origin[2];  // 30, 31: loading bar
  i32 unused[2];              // 32, 33 (not read)
  i32 loading_bar_screen[2];  // 34, 35: loading bar, w, h
};
static_assert(sizeof(ScreenMode) == 36 * 4);

inline constexpr int kScreenModeCount = 6;
inline constexpr int kDefaultScreenMode = 2;  // 1024 x 768

// The record of a mode, or null for an index outside 0 to 5.
const ScreenMode* screen_mode_record(int index);
// Copies the record into screen_layout; an index outside 0 to 5 changes nothing.
void set_screen_mode(int index);

// The current layout; zero until the engine start copies a mode into it.
extern ScreenMode screen_layout;
