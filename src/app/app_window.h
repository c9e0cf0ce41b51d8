#pragma once
// AppWindow: the window base of the system object. It holds the instance
// and window handles and the activation flags, runs the destroy protocol
// (the window's WM_DESTROY stops the system from inside the message) and
// answers the messages no derived class takes.
#include "platform/messages.h"
#include "platform/types.h"
#include "platform/window_notice.h"

namespace plat {
struct Window;
}

class AppWindow {
 public:
  AppWindow() = default;
  virtual ~AppWindow() = default;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Stores the instance, makes the window (create_window, then the
  // after-create step); 1 with `inited` set, 0 when the window was not made.
  int init(void* instance_handle);

  // Virtual operations, in slot order.
  // Outside WM_DESTROY: close_window. Inside it, when inited: the
  // before-deinit step (nothing) and `inited` cleared.
  virtual void deinit();
  virtual plat::LRESULT window_proc(u32 message, plat::WPARAM wparam, plat::LPARAM lparam);
  virtual int create_window() { return 0; }
  // Destroys the window when there is one and clears `inited`; when the
  // handle survived the destroy, pumps messages until WM_QUIT.
  virtual void close_window();
  virtual void on_deactivate() { inactive = 1; }
  virtual void on_activate() { inactive = 0; }

  // ---- fields, in their order in the object ----
  void* instance = nullptr;
  plat::Window* window = nullptr;
  u8 active = 0;    // the active application and not minimised
  u8 inactive = 0;  // set by on_deactivate, cleared by on_activate
  u8 inited = 0;
  u8 quit = 0;        // the main loop ends when set
  u8 redraw = 0;      // the next loop turn must draw
  u8 in_destroy = 0;  // set while WM_DESTROY is handled

  // Announces the window to other processes while it exists.
  plat::WindowNotice notice;
};

// The window class's procedure for a window of an AppWindow: messages go to
// the object registered with bind_window.
void bind_window(plat::Window* window, AppWindow* owner);
