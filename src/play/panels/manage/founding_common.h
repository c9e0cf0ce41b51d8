#pragma once
// What the three founding panels share: the player's company, the list
// scroll bar's drawing and the panels' texture hold after closing.
#include "platform/types.h"

class BmpRes;
class Group;
class ScrollBar2D;
class Texture;

namespace founding {

// Company record 1 when it is the player's; null otherwise.
Group* player_company();
// The track and the three-piece thumb of a list's scroll bar.
bool draw_scroll_bar(ScrollBar2D* bar, u8 layer, const BmpRes* set);
// Drops the texture once a hidden panel has been closed long enough.
void drop_texture_after(bool visible, u32& closed_at, Texture*& texture, u32 hold_ms);
// Whether the city view shows a restaurant's interior.
bool interior_shown();

}  // namespace founding
