#pragma once
// The city view's developer menu handlers. Each takes the menu's choice:
// the entry picked and, for the view handler, a city view mode.
//
// The value editor (entries 1 to 8 and 11, "%f"):
//   1 near clip, 2 far clip, 3 arrows' height, 4 the drawn normals' length, and the
//   installed camera's 5 heading, 6 tilt, 7 distance, 8 field; 11 the
//   world view's default draw distance.
// The integer editor (entry 1, "%d"): the weight of new walker emitters.
// The switch handler (entries 1, 2, 4, 5): 1 the grid display, 2 the
//   object information, 4 decor snapping onto meshes, 5 the frame-rate
//   report; 3 does nothing.
// Values are asked through the developer text dialog, which has no body
// and answers nothing, so they stay as they are.
#include <string>

#include "platform/types.h"

namespace cityedit {

struct DevMenuChoice {
  i32 entry = 0;
  i32 view_mode = 0;
};

// The developer text dialog: no body, no answer.
bool dev_text_dialog(const char* prompt, const std::string& shown, std::string& answer);

void dev_edit_value(const DevMenuChoice& menu);
void dev_edit_integer(const DevMenuChoice& menu);
void dev_flip_switch(const DevMenuChoice& menu);
// Re-applies the camera of the menu's city view mode.
void dev_apply_view(const DevMenuChoice& menu);
void dev_nothing_a(const DevMenuChoice& menu);
void dev_nothing_b(const DevMenuChoice& menu);

}  // namespace cityedit
