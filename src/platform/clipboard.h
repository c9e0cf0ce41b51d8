#pragma once
// The system clipboard, as far as the game window needs it: whether it holds
// text, and emptying it.
namespace plat {

// False also when no display is open.
bool clipboard_has_text();
// Empties the clipboard; false when it cannot be reached.
bool clipboard_clear();

}  // namespace plat
