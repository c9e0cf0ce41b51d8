#include "platform/message_box.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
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

const char* label_of(u32 style, int answer) {
  for (const ButtonDef& b : buttons_for(style))
    if (b.id == answer) return b.label;
  return "?";
}

// A box shown by its own thread, so that the caller's can watch for an end
// of the game meanwhile.
struct ShownBox {
  std::string title, text;
  std::vector<SDL_MessageBoxButtonData> buttons;
  SDL_MessageBoxData data{};
  std::mutex lock;
  std::condition_variable done_changed;
  bool done = false;
  int result = -1;
  int answer = 0;
};

// A termination request or a closed game window waiting in the event queue
// (left there for the game's loop to end the game with).
bool end_requested() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_PumpEvents();
  SDL_Event events[32];
  if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  const int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i)
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  return false;
}

// Shows the box; false when it could not be shown. `ended` is set when the
// game was asked to end meanwhile: the box is gone then, unanswered.
bool show_box(const std::shared_ptr<ShownBox>& box, int& answer, bool& ended) {
  ended = false;
  // The box may run in a forked helper: it goes when the game goes.
  ChildrenEndWithUs helper_ends_with_us;
  std::thread([box] {
    SDL_MessageBoxData data = box->data;
    data.title = box->title.c_str();
    data.message = box->text.c_str();
    data.buttons = box->buttons.data();
    int answer = 0;
    const int result = SDL_ShowMessageBox(&data, &answer);
    std::lock_guard<std::mutex> lk(box->lock);
    box->result = result;
    box->answer = answer;
    box->done = true;
    box->done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lk(box->lock);
  while (!box->done) {
    if (box->done_changed.wait_for(lk, std::chrono::milliseconds(50), [&] { return box->done; })) break;
    lk.unlock();
    const bool end = end_requested();
    lk.lock();
    if (!end) continue;
    ended = true;
    lk.unlock();
    helper_ends_with_us.kill_forked();
    lk.lock();
    // A box shown in this process cannot be taken down: it stays until the
    // process ends, its thread left to itself.
    box->done_changed.wait_for(lk, std::chrono::milliseconds(100), [&] { return box->done; });
    return true;
  }
  answer = box->answer;
  return box->result == 0;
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

int message_box(Window* owner, const char* text, const char* title, u32 style, int unseen_answer) {
  MessageBoxCall call{owner, text ? text : "", title ? title : "", style, unseen_answer};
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
    auto box = std::make_shared<ShownBox>();
    box->title = call.title;
    box->text = call.text;
    box->buttons = std::move(data);
    box->data.flags = kind;
    box->data.window = owner ? sdl_window_of(owner) : nullptr;
    box->data.numbuttons = int(box->buttons.size());
    int answer = 0;
    bool ended = false;
    if (show_box(box, answer, ended)) {
      if (ended) {
        std::fprintf(stderr, "[%s] the game ends: taken as %s\n", call.title.c_str(), label_of(style, esc));
        return esc;
      }
      // Closing the box without a button counts as its escape answer.
      return answer > 0 ? answer : esc;
    }
    std::fprintf(stderr, "[%s] the box cannot be shown (%s)\n", call.title.c_str(), SDL_GetError());
  }

  const int answer = unseen_answer ? unseen_answer : default_answer(style);
  std::fprintf(stderr, "[%s] nobody to answer: taken as %s\n", call.title.c_str(), label_of(style, answer));
  std::fflush(stderr);
  return answer;
}

}  // namespace plat
