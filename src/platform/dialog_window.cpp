/*
 * Runs a blocking SDL window for a client that draws into a canvas and answers input. The loop
 * hands the client the mouse, wheel, text and key events that carry this window's id, and ends
 * when the client reports it is done, or on a close or quit. A client's own cancel also counts as
 * done, so the caller must ask the client which end it was. The GL binding is noted before the
 * window is made and put back after it is destroyed.
 */
#include "platform/dialog_window.h"

#include <SDL.h>

namespace plat {

namespace {

bool dialog_key_of(SDL_Keycode code, DialogKey& out) {
  switch (code) {
    case SDLK_UP:
      out = DialogKey::up;
      return true;
    case SDLK_DOWN:
      out = DialogKey::down;
      return true;
    case SDLK_PAGEUP:
      out = DialogKey::page_up;
      return true;
    case SDLK_PAGEDOWN:
      out = DialogKey::page_down;
      return true;
    case SDLK_HOME:
      out = DialogKey::home;
      return true;
    case SDLK_END:
      out = DialogKey::end;
      return true;
    case SDLK_TAB:
      out = DialogKey::tab;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      out = DialogKey::enter;
      return true;
    case SDLK_ESCAPE:
      out = DialogKey::escape;
      return true;
    case SDLK_BACKSPACE:
      out = DialogKey::backspace;
      return true;
    default:
      return false;
  }
}

void show_dialog_canvas(SDL_Window* window, DialogWindowClient& client, Canvas& canvas) {
  client.draw(canvas);
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return;
  // The surface borrows the canvas's pixels, so the canvas must outlive it and freeing it leaves
  // them in place. The pitch is in bytes: a canvas 460 pixels wide has rows of 1840.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(canvas.pixels.data(), canvas.width, canvas.height, 32,
                                                           canvas.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int run_dialog_window(const char* title, int w, int h, SDL_Window* owner, DialogWindowClient& client) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
  SDL_Window* gl_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl_context = SDL_GL_GetCurrentContext();
  SDL_Window* window =
      SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
  if (!window) return -1;
  if (owner) SDL_SetWindowModalFor(window, owner);
  SDL_RaiseWindow(window);
  SDL_StartTextInput();
  const Uint32 id = SDL_GetWindowID(window);
  Canvas canvas(w, h);
  show_dialog_canvas(window, client, canvas);

  int answer = -1;  // -1 while open
  bool quit_seen = false;
  while (answer < 0) {
    SDL_Event e;
    // A timeout fills in no event, so the loop starts again before anything reads `e`.
    if (!SDL_WaitEventTimeout(&e, 200)) continue;
    bool redraw = true, done = false;
    switch (e.type) {
      case SDL_QUIT:
        quit_seen = true;
        answer = 0;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE) answer = 0;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) done = client.press(e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.windowID == id) {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          // A flipped wheel reports the opposite sign, so its -1 reaches the client as 1.
          client.wheel(x, y, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        }
        break;
      case SDL_TEXTINPUT:
        if (e.text.windowID == id) client.type(e.text.text);
        break;
      case SDL_KEYDOWN: {
        DialogKey k;
        if (e.key.windowID == id && dialog_key_of(e.key.keysym.sym, k)) done = client.key(k);
        break;
      }
      default:
        redraw = false;
        break;
    }
    if (done) answer = 1;
    // Event types handled above repaint even when they changed nothing; once there is an answer
    // the window is about to go, so drawing is skipped.
    if (redraw && answer < 0) show_dialog_canvas(window, client, canvas);
  }
  SDL_StopTextInput();
  SDL_DestroyWindow(window);
  // The game's device draws on with its own context.
  if (gl_window && gl_context) SDL_GL_MakeCurrent(gl_window, gl_context);
  if (quit_seen) {
    // The request to end the program is the game's to handle too.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  return answer;
}

}  // namespace plat
