#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/child_guard.h"
#include "platform/window.h"

namespace plat {

namespace {

std::mutex g_message_box_mutex;
MessageBoxResponder g_responder;

struct ButtonDef {
  int id;
  const char* label;
};

std::vector<ButtonDef> buttons_for(u32 style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

int escape_answer(u32 style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

}  // namespace

int default_answer(u32 style) {
  // Nobody is there to choose: a box with one button takes it, any other box
  // takes its way out (Cancel, No or Abort), so that a retry question cannot
  // loop and nothing is agreed to unseen.
  return escape_answer(style);
}

MessageBoxResponder set_message_box_responder(MessageBoxResponder responder) {
  std::lock_guard<std::mutex> lk(g_message_box_mutex);
  MessageBoxResponder old = std::move(g_responder);
  g_responder = std::move(responder);
  return old;
}

bool display_available() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int message_box(Window* owner, const char* text, const char* title, u32 style) {
  MessageBoxCall call{owner, text ? text : "", title ? title : "", style};
  MessageBoxResponder responder;
  {
    std::lock_guard<std::mutex> lk(g_message_box_mutex);
    responder = g_responder;
  }
  if (responder) return responder(call);

  // Standard error keeps the text too: a box closed at once or never seen
  // (a remote desktop, a script) still tells why.
  std::fprintf(stderr, "[%s] %s\n", call.title.c_str(), call.text.c_str());
  if (display_available()) {
    auto buttons = buttons_for(style);
    std::vector<SDL_MessageBoxButtonData> data;
    size_t def = (style & MB_DEFMASK) >> 8;
    if (def >= buttons.size()) def = 0;
    int esc = escape_answer(style);
    for (size_t i = 0; i < buttons.size(); ++i) {
      Uint32 flags = 0;
      if (i == def) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (buttons[i].id == esc) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back({flags, buttons[i].id, buttons[i].label});
    }
    Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
    if ((style & MB_ICONMASK) == MB_ICONHAND) kind = SDL_MESSAGEBOX_ERROR;
    if ((style & MB_ICONMASK) == MB_ICONEXCLAMATION) kind = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData box{};
    box.flags = kind;
    box.window = owner ? sdl_window_of(owner) : nullptr;
    box.title = call.title.c_str();
    box.message = call.text.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int answer = 0;
    // The box may run in a forked helper: it goes when the game goes.
    ChildrenEndWithUs helper_ends_with_us;
    if (SDL_ShowMessageBox(&box, &answer) == 0) {
      // Closing the box without a button counts as its escape answer.
      return answer > 0 ? answer : esc;
    }
  }

  int answer = default_answer(style);
  std::fflush(stderr);
  return answer;
}

}  // namespace plat
