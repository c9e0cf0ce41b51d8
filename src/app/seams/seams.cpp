// The slots of the seams the application shell owns, and the Null answers
// that need the shell.
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/audio_seam.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/crash_seam.h"
#include "app/seams/dev_tools_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/input_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "app/seams/pointer_seam.h"
#include "app/seams/save_seam.h"
#include "app/seams/scene_seam.h"
#include "app/seams/script_seam.h"
#include "app/seams/staff_seam.h"
#include "app/seams/traffic_seam.h"
#include "app/seams/ui_seam.h"
#include "app/sys.h"
#include "core/seam.h"

// Turns pointer and input requests into work on two shared globals, `mouse_cursor` and `mouse`,
// then sets up the accessor and installer pair of each seam. The pointer adapter has no fields, so
// its calls act directly on the one cursor.
void MouseCursorPointer::move_to(i32 x, i32 y) { mouse_cursor.move_to(x, y); }
// Stores the byte as given and calls nothing on the cursor, so the change shows only once other
// code reads the field.
void MouseCursorPointer::set_hidden(u8 hidden) { mouse_cursor.hidden = hidden; }
void MouseCursorPointer::protect_area(i32 x1, i32 y1, i32 x2, i32 y2) { mouse_cursor.protect_area(x1, y1, x2, y2); }
void MouseCursorPointer::end_protect() { mouse_cursor.end_protect(); }

// Both addresses are written without a test, so a caller wanting one coordinate must still pass
// two valid pointers.
void MouseInput::pointer_position(i32* x, i32* y) {
  *x = mouse.x;
  *y = mouse.y;
}
// Changes only the coordinates held in `mouse`; `mouse_cursor.move_to` is not called from here.
void MouseInput::set_pointer_position(i32 x, i32 y) {
  mouse.x = x;
  mouse.y = y;
}
void MouseInput::hide_cursor() { mouse.hide_cursor(); }
void MouseInput::show_cursor() { mouse.show_cursor(); }
int MouseInput::next_event() { return mouse.next_event(); }

// The required form names no default class, unlike the pointer and input entries at the end, which
// name their adapters.
KV_REQUIRED_SEAM(CrashSeam, crash_seam, install_crash_seam)
KV_REQUIRED_SEAM(DevToolsSeam, dev_tools_seam, install_dev_tools_seam)
KV_REQUIRED_SEAM(GameSeam, game_seam, install_game_seam)
KV_REQUIRED_SEAM(SceneSeam, scene_seam, install_scene_seam)
KV_REQUIRED_SEAM(UiSeam, ui_seam, install_ui_seam)
KV_REQUIRED_SEAM(AudioSeam, audio_seam, install_audio_seam)
KV_REQUIRED_SEAM(CityViewSeam, city_view_seam, install_city_view_seam)
KV_REQUIRED_SEAM(PlaceViewSeam, place_view_seam, install_place_view_seam)
KV_REQUIRED_SEAM(StaffSeam, staff_seam, install_staff_seam)
KV_REQUIRED_SEAM(TrafficSeam, traffic_seam, install_traffic_seam)
KV_REQUIRED_SEAM(ScriptSeam, script_seam, install_script_seam)
KV_REQUIRED_SEAM(PanelSeam, panel_seam, install_panel_seam)
KV_REQUIRED_SEAM(SaveSeam, save_seam, install_save_seam)
KV_SEAM(PointerSeam, pointer_seam, install_pointer_seam, MouseCursorPointer, "app")
KV_SEAM(InputSeam, input_seam, install_input_seam, MouseInput, "app")
