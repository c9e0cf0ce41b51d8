#pragma once
// What the platform's own dialog windows share: the keys they answer and
// a modal window that shows what its client draws and hands it the
// player's input until the client says it is done.
#include "platform/canvas.h"
#include "platform/types.h"

struct SDL_Window;

namespace plat {

// The dialogs' colours (0xAARRGGBB).
constexpr u32 kDialogFace = 0xFFE6E6E6u;
constexpr u32 kDialogBack = 0xFFFFFFFFu;
constexpr u32 kDialogText = 0xFF101010u;
constexpr u32 kDialogGrey = 0xFF909090u;
constexpr u32 kDialogSelected = 0xFF3465A4u;
constexpr u32 kDialogSelectedDim = 0xFFB8C8E0u;
constexpr u32 kDialogSelectedText = 0xFFFFFFFFu;
constexpr u32 kDialogEdge = 0xFF8A8A8Au;
constexpr u32 kDialogButton = 0xFFD2D2D2u;
constexpr u32 kDialogThumb = 0xFFA8A8A8u;

enum class DialogKey { up, down, page_up, page_down, home, end, tab, enter, escape, backspace };

class DialogWindowClient {
 public:
  virtual ~DialogWindowClient() = default;
  virtual void draw(Canvas& canvas) = 0;
  // Each answers true when the dialog is over.
  virtual bool press(int x, int y) = 0;
  virtual bool key(DialogKey k) = 0;
  virtual void wheel(int x, int y, int steps) = 0;
  virtual void type(const char*) {}
};

// Shows a w x h window (modal over `owner` when given) until the client is
// done (1) or the player closes it or quits (0); -1 when no window can be
// made. A quit is passed on to the game afterwards, and the GL context
// that was current is current again.
int run_dialog_window(const char* title, int w, int h, SDL_Window* owner, DialogWindowClient& client);

}  // namespace plat
