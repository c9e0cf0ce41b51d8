#pragma once
// Window messages: one queue for the main thread, fed by the windowing
// system's events and by posted messages, and window procedures that
// receive them, in the calling shape of the original platform's message
// loop (peek, get, dispatch, post, wait for input or a time-out).
//
// Every SDL event taken from the windowing system first goes to the input
// devices (input_handle_event); the events a window procedure hears of
// become messages:
//   window close box, end of the session   WM_CLOSE
//   focus gained or lost                   WM_ACTIVATEAPP (1 or 0)
//   minimised, restored                    WM_SIZE (SIZE_MINIMIZED, SIZE_RESTORED)
//   exposed                                WM_ERASEBKGND, then WM_PAINT
// The other messages are sent or posted by the program itself.
#include <functional>

#include "platform/alertable.h"
#include "platform/sync.h"
#include "platform/types.h"

namespace plat {

struct Window;

using WPARAM = u64;
using LPARAM = i64;
using LRESULT = i64;

constexpr u32 WM_CREATE = 0x0001;
constexpr u32 WM_DESTROY = 0x0002;
constexpr u32 WM_SIZE = 0x0005;
constexpr u32 WM_PAINT = 0x000F;
constexpr u32 WM_CLOSE = 0x0010;
constexpr u32 WM_QUIT = 0x0012;
constexpr u32 WM_ERASEBKGND = 0x0014;
constexpr u32 WM_ACTIVATEAPP = 0x001C;
constexpr u32 WM_INPUTLANGCHANGEREQUEST = 0x0050;
constexpr u32 WM_SYSCOMMAND = 0x0112;
constexpr u32 WM_SIZING = 0x0214;
constexpr u32 WM_CUT = 0x0300;
constexpr u32 WM_COPY = 0x0301;
constexpr u32 WM_PASTE = 0x0302;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
// WM_SYSCOMMAND commands (the low four bits are the system's own).
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_MONITORPOWER = 0xF170;
// WM_SIZING edges.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

struct Msg {
  Window* window = nullptr;
  u32 message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

using WindowProc = LRESULT (*)(Window* window, u32 message, WPARAM wparam, LPARAM lparam);

// Messages for the window go to `proc` (null: the window hears nothing).
void set_window_proc(Window* window, WindowProc proc);
// The default answer to a message nobody handled: 0.
LRESULT def_window_proc(Window* window, u32 message, WPARAM wparam, LPARAM lparam);

// Calls the window's procedure at once; 0 when it has none.
LRESULT send_message(Window* window, u32 message, WPARAM wparam, LPARAM lparam);
// Queues a message behind the waiting ones.
void post_message(Window* window, u32 message, WPARAM wparam, LPARAM lparam);
// Queues WM_QUIT with the exit code.
void post_quit_message(int exit_code);

// True when a message waits; with `remove` it is taken into `out`.
bool peek_message(Msg& out, bool remove);
// Takes the next message, waiting for one; 0 for WM_QUIT, else 1.
int get_message(Msg& out);
void translate_message(const Msg& msg);
LRESULT dispatch_message(const Msg& msg);
// Drops every waiting message (a fresh start of the program's queue).
void discard_messages();

// Waits until a message or input arrives or `ms` pass: WAIT_OBJECT_0 or
// WAIT_TIMEOUT (sync.h); with `alertable`, completion routines queued to the thread
// run instead and WAIT_IO_COMPLETION is returned.
u32 wait_for_input(u32 ms, bool alertable);
// Tests replace the time-out wait: the hook is called with the milliseconds
// instead of sleeping (and usually moves the test clock on). Empty restores
// the real wait.
void set_wait_hook(std::function<void(u32 ms)> hook);

// Destroys the window as the original platform does: WM_DESTROY reaches its
// procedure first, then the window goes.
void destroy_window_with_message(Window* window);
// Gives the window the keyboard focus; an application not yet active hears
// WM_ACTIVATEAPP (1) at once, as a new foreground window does.
void set_focus(Window* window);
// Shows a minimised window again and raises it.
void restore_window(Window* window);
void minimize_window(Window* window);

}  // namespace plat
