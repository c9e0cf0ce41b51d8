/*
 * Carries out picks from a developer menu, using the entry number to choose a setting of the city
 * view, the world view or the system object. Numeric settings are printed as text, asked for and
 * parsed back, but the dialog function returns false, so those handlers end without a change.
 * Switches flip at once without asking, and entries with no case are ignored.
 */
#include "cityedit/dev_menu.h"

#include <cstdio>
#include <cstdlib>

#include "app/sys.h"
#include "scene/view3d.h"
#include "view/city_view.h"

namespace cityedit {

bool dev_text_dialog(const char*, const std::string&, std::string&) { return false; }

namespace {
// The camera the view shows, changed by `edit` and installed again.
template <typename Edit>
void with_camera(Edit edit) {
  // The edit works on a copy, so a refused question leaves the installed camera untouched.
  Camera3D c = city_view.installed_camera();
  if (edit(c)) city_view.place_camera(c, true);
}

bool ask_value(float& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(v));
  std::string answer;
  if (!dev_text_dialog("Enter value", text, answer)) return false;
  // Text that does not start with a number parses as 0, the same as a typed 0.
  v = float(std::atof(answer.c_str()));
  return true;
}
}  // namespace

void dev_edit_value(const DevMenuChoice& menu) {
  switch (menu.entry) {
    case 1:
      // The answer is already stored in near_clip here; the call then hands both clip distances to
      // the projection.
      if (ask_value(city_view.near_clip)) city_view.set_projection(city_view.near_clip, city_view.far_clip);
      break;
    case 2:
      if (ask_value(city_view.far_clip)) city_view.set_far_distance(city_view.far_clip);
      break;
    case 3:
      ask_value(city_view.arrows_height);
      break;
    case 4:
      ask_value(city_view.editor.normal_length);
      break;
    case 5:
      with_camera([](Camera3D& c) { return ask_value(c.h_dir); });
      break;
    case 6:
      with_camera([](Camera3D& c) { return ask_value(c.v_dir); });
      break;
    case 7:
      with_camera([](Camera3D& c) { return ask_value(c.dist); });
      break;
    case 8:
      with_camera([](Camera3D& c) { return ask_value(c.field); });
      break;
    case 11:
      ask_value(world_view3d.default_draw_distance);
      break;
    default:
      break;
  }
}

void dev_edit_integer(const DevMenuChoice& menu) {
  if (menu.entry != 1) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d", i32(city_view.editor.emitter_weight));
  std::string answer;
  if (!dev_text_dialog("Enter value", text, answer)) return;
  const long long v = std::atoll(answer.c_str());
  // Negative answers become 0, since -1 cast straight to u32 would give 4294967295.
  city_view.editor.emitter_weight = v < 0 ? 0u : u32(v);
}

void dev_flip_switch(const DevMenuChoice& menu) {
  switch (menu.entry) {
    case 1:
      // Only the lowest bit flips, so a switch holding 0 or 1 stays within those two values.
      city_view.grid_display ^= 1;
      break;
    case 2:
      city_view.info_enabled ^= 1;
      break;
    case 4:
      city_view.editor.decor_snap ^= 1;
      break;
    case 5:
      sys.fps_report ^= 1;
      break;
    default:
      break;
  }
}

void dev_apply_view(const DevMenuChoice& menu) { city_view.set_view_mode(ViewMode(i8(menu.view_mode))); }

void dev_nothing_a(const DevMenuChoice&) {}
void dev_nothing_b(const DevMenuChoice&) {}

}  // namespace cityedit
