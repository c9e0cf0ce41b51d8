/*
 * Turns SDL events into window messages, and queues, hands out and dispatches them. Pumping offers
 * each polled event to the input system first, then appends the messages it stands for to one
 * process-wide queue. Callers take messages from its front with peek_message or get_message and
 * pass them to dispatch_message, which runs the procedure registered for the window. Sending
 * bypasses the queue and calls the procedure at once. A window needs its procedure set before
 * messages can reach it, and destroy_window_with_message undoes that before the window goes.
 */
#include "platform/messages.h"

#include <SDL.h>

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/alertable.h"
#include "platform/input/input_system.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "platform/window_notice.h"

namespace plat {

namespace {

struct Registered {
  Window* window;
  WindowProc proc;
};

struct Queue {
  // Guards messages. It is not recursive, so push must not be called with it held, and window
  // procedures run without it so that they can post.
  std::mutex lock;
  std::deque<Msg> messages;
  std::vector<Registered> windows;
  std::function<void(u32)> wait_hook;
  bool app_active = false;  // WM_ACTIVATEAPP (1) was sent and not yet (0)
};

// Never destroyed: windows may be destroyed by destructors of globals.
Queue& queue() {
  static Queue& q = *new Queue;
  return q;
}

WindowProc proc_of(Window* window) {
  for (const Registered& r : queue().windows)
    if (r.window == window) return r.proc;
  return nullptr;
}

Window* window_of_sdl_id(Uint32 id) {
  for (const Registered& r : queue().windows)
    if (r.window && r.window->sdl && SDL_GetWindowID(r.window->sdl) == id) return r.window;
  return nullptr;
}

// Skips windows without a procedure, since a close request sent there would go unanswered.
Window* first_window() {
  for (const Registered& r : queue().windows)
    if (r.window && r.proc) return r.window;
  return nullptr;
}

void push(Window* w, u32 message, WPARAM wparam, LPARAM lparam) {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.lock);
  q.messages.push_back(Msg{w, message, wparam, lparam});
}

void activate_app(Window* w, bool active) {
  Queue& q = queue();
  // The flag changes when the message is queued, not when it is handled, so a repeated focus event
  // adds no second WM_ACTIVATEAPP.
  if (q.app_active == active) return;
  q.app_active = active;
  push(w, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// The messages an SDL event stands for.
void translate_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // The session ends or the terminal interrupts: ask the window to close.
      if (Window* w = first_window()) push(w, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT: {
      Window* w = window_of_sdl_id(e.window.windowID);
      if (!w) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          push(w, WM_CLOSE, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          activate_app(w, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          activate_app(w, false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          push(w, WM_SIZE, SIZE_MINIMIZED, 0);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          push(w, WM_SIZE, SIZE_RESTORED, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          push(w, WM_ERASEBKGND, 0, 0);
          push(w, WM_PAINT, 0, 0);
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

// Takes every waiting event of the windowing system.
void pump() {
  service_window_notices();
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Input sees every polled event, including those that yield no window message.
    input_handle_event(e);
    translate_event(e);
  }
}

bool take(Msg& out, bool remove) {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.messages.empty()) return false;
  // Without remove the message stays in front, so the next call returns the same one.
  out = q.messages.front();
  if (remove) q.messages.pop_front();
  return true;
}

bool waiting() {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.lock);
  return !q.messages.empty();
}

}  // namespace

void set_window_proc(Window* window, WindowProc proc) {
  if (!window) return;
  auto& list = queue().windows;
  for (Registered& r : list)
    if (r.window == window) {
      if (proc) {
        r.proc = proc;
      } else {
        // Fills the gap with the last entry, which changes the order: removing A from A, B, C
        // leaves C, B, and first_window then prefers C.
        r = list.back();
        list.pop_back();
      }
      return;
    }
  if (proc) list.push_back({window, proc});
}

// Does nothing for any message, so a WM_CLOSE passed on to here leaves the window open.
LRESULT def_window_proc(Window*, u32, WPARAM, LPARAM) { return 0; }

LRESULT send_message(Window* window, u32 message, WPARAM wparam, LPARAM lparam) {
  WindowProc proc = proc_of(window);
  return proc ? proc(window, message, wparam, lparam) : 0;
}

void post_message(Window* window, u32 message, WPARAM wparam, LPARAM lparam) { push(window, message, wparam, lparam); }

void post_quit_message(int exit_code) { push(nullptr, WM_QUIT, WPARAM(exit_code), 0); }

bool peek_message(Msg& out, bool remove) {
  // Events are pumped only once the queue is empty, so messages already queued go out before newer
  // events are even read.
  if (!waiting()) pump();
  return take(out, remove);
}

int get_message(Msg& out) {
  while (!peek_message(out, true)) wait_for_input(10, false);
  return out.message == WM_QUIT ? 0 : 1;
}

void translate_message(const Msg&) {
  // Characters come from the input devices' key layout, not from messages.
}

LRESULT dispatch_message(const Msg& msg) {
  // WM_QUIT and messages whose window was destroyed carry a null window and end here.
  if (!msg.window) return 0;
  return send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

void discard_messages() {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.lock);
  q.messages.clear();
}

u32 wait_for_input(u32 ms, bool alertable) {
  if (waiting()) return WAIT_OBJECT_0;
  // Completions run only when no message is queued.
  if (alertable && run_completions()) return WAIT_IO_COMPLETION;
  Queue& q = queue();
  if (q.wait_hook) {
    pump();
    if (waiting()) return WAIT_OBJECT_0;
    q.wait_hook(ms);
    // Reported even if the hook posted a message; the next peek finds it.
    return WAIT_TIMEOUT;
  }
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    // The null event pointer leaves the event in SDL's queue for pump. It may translate to no
    // message at all, so WAIT_OBJECT_0 does not promise one.
    if (SDL_WaitEventTimeout(nullptr, int(ms)) == 1) return WAIT_OBJECT_0;
  } else {
    sleep_ms(ms);
  }
  return waiting() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

void set_wait_hook(std::function<void(u32 ms)> hook) { queue().wait_hook = std::move(hook); }

void destroy_window_with_message(Window* window) {
  if (!window) return;
  // Sent while the procedure is still registered, as the window's last message; anything the
  // handler posts to the window is detached below.
  send_message(window, WM_DESTROY, 0, 0);
  set_window_proc(window, nullptr);
  // Messages still queued for it would reach nobody.
  {
    Queue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    for (Msg& m : q.messages)
      if (m.window == window) m.window = nullptr;
    q.app_active = false;
  }
  destroy_window(window);
}

void set_focus(Window* window) {
  if (!window || !window->sdl) return;
  SDL_RaiseWindow(window->sdl);
  Queue& q = queue();
  if (q.app_active) return;
  // Set before sending, so the focus event that SDL reports for the raise does not activate the
  // application a second time.
  q.app_active = true;
  send_message(window, WM_ACTIVATEAPP, 1, 0);
}

void restore_window(Window* window) {
  if (!window || !window->sdl) return;
  SDL_RestoreWindow(window->sdl);
  SDL_RaiseWindow(window->sdl);
}

void minimize_window(Window* window) {
  if (window && window->sdl) SDL_MinimizeWindow(window->sdl);
}

}  // namespace plat
