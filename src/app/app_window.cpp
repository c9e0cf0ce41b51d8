/*
 * Routes each window message to the AppWindow bound to that window and runs its create and destroy
 * sequence. bind_window keeps the list that app_window_proc searches. Closing goes from deinit to
 * close_window, whose destroy call brings WM_DESTROY back into window_proc; that runs deinit a
 * second time with in_destroy set, unbinds the window and posts the quit message.
 */
#include "app/app_window.h"

#include <vector>

#include "platform/window.h"

namespace {

struct Binding {
  plat::Window* window;
  AppWindow* owner;
};
std::vector<Binding>& bindings() {
  // Allocated once and not freed, so a window message or an unbind during static destruction still
  // finds a live list.
  static std::vector<Binding>& b = *new std::vector<Binding>;
  return b;
}

plat::LRESULT app_window_proc(plat::Window* w, u32 message, plat::WPARAM wparam, plat::LPARAM lparam) {
  AppWindow* owner = nullptr;
  for (const Binding& b : bindings())
    if (b.window == w) {
      owner = b.owner;
      break;
    }
  // The owner may unbind itself while it handles the message.
  return owner ? owner->window_proc(message, wparam, lparam) : plat::def_window_proc(w, message, wparam, lparam);
}

}  // namespace

void bind_window(plat::Window* window, AppWindow* owner) {
  auto& list = bindings();
  // The old entry goes first, which keeps one owner per window; a null owner therefore just
  // unbinds.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].window == window) {
      list.erase(list.begin() + long(i));
      break;
    }
  if (!window) return;
  if (owner) list.push_back({window, owner});
  plat::set_window_proc(window, owner ? app_window_proc : nullptr);
}

int AppWindow::init(void* instance_handle) {
  instance = instance_handle;
  in_destroy = 0;
  if (!create_window()) return 0;
  // The after-create step of the base answers 1.
  inited = 1;
  return 1;
}

void AppWindow::deinit() {
  if (!in_destroy) {
    close_window();
    return;
  }
  if (inited) inited = 0;  // after an empty before-deinit step
}

void AppWindow::close_window() {
  if (window) plat::destroy_window_with_message(window);
  inited = 0;
  if (!window) return;
  // A window whose WM_DESTROY did not clear the handle: pump until WM_QUIT.
  plat::Msg msg;
  while (plat::get_message(msg)) {
    plat::translate_message(msg);
    plat::dispatch_message(msg);
  }
}

plat::LRESULT AppWindow::window_proc(u32 message, plat::WPARAM wparam, plat::LPARAM lparam) {
  switch (message) {
    case plat::WM_ACTIVATEAPP:
      active = wparam != 0 ? 1 : 0;
      if (active) {
        on_activate();
        redraw = 1;
      } else {
        on_deactivate();
      }
      break;
    case plat::WM_CREATE:
      window = reinterpret_cast<plat::Window*>(lparam);
      break;
    case plat::WM_DESTROY: {
      // The handle is kept for the unbinding below, while the cleared field tells close_window
      // that the destroy went through.
      plat::Window* gone = window;
      window = nullptr;
      notice.withdraw();
      // Makes deinit clear inited instead of calling close_window, which would destroy the window
      // again.
      in_destroy = 1;
      deinit();
      in_destroy = 0;
      bind_window(gone, nullptr);
      plat::post_quit_message(0);
      return 0;
    }
    case plat::WM_PAINT:
      redraw = 1;
      break;
    case plat::WM_INPUTLANGCHANGEREQUEST:
      // The keyboard layout is the game's own; a change is refused.
      return 0;
    default:
      break;
  }
  return plat::def_window_proc(window, message, wparam, lparam);
}
