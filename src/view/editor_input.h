#pragma once
// What the developer editor's modes and tools ask of the frame's input: the
// modifier keys held, and the current event inside the 3D view's viewport.
#include "app/key_translate.h"
#include "app/mouse.h"
#include "scene/view3d.h"

namespace editor_input {

inline bool shift() { return (mouse.modifiers & key_mod::kShift) != 0; }
inline bool ctrl() { return (mouse.modifiers & key_mod::kCtrl) != 0; }
inline bool alt() { return (mouse.modifiers & key_mod::kAlt) != 0; }

// A left press of any click count, a quick left click (its release), a
// double click, a quick right click.
inline bool pressed(const View3D& v) { return mouse.click_count_in_area(v.x1, v.y1, v.x2, v.y2, 0) >= 1; }
inline bool clicked(const View3D& v) { return mouse.quick_click_in_area(v.x1, v.y1, v.x2, v.y2, 0) != 0; }
inline bool double_clicked(const View3D& v) { return mouse.double_click_in_area(v.x1, v.y1, v.x2, v.y2, 0) != 0; }
inline bool right_clicked(const View3D& v) { return mouse.quick_click_in_area(v.x1, v.y1, v.x2, v.y2, 1) != 0; }

}  // namespace editor_input
