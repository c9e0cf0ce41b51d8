#pragma once
// CursorGuard: held around every message box so that the player can use the
// system cursor and see the box. On entry it parks the system cursor where
// the game's pointer is, hides the game's cursor, flips the visible buffer to
// the front, gives up the back buffer's lock and shows the system cursor; on
// leave it takes the pointer position back from the system cursor and undoes
// the rest, then drops up to two input events made while the box was up.
//
// The input object is reached through input_seam().
#include "platform/types.h"

class CursorGuard {
 public:
  CursorGuard() { enter(); }
  ~CursorGuard() { leave(); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

  // Makes every message box hold a guard (MsgBox::set_guard_hooks).
  static void install();

  u8 was_hidden = 0;  // the mouse cursor's hidden flag at entry

 private:
  void enter();
  void leave();
};
