#pragma once
// The developer editor's two panels, one for the city view and one for the
// place view. The game loads them, the views ask them for input, draw them
// and send them messages; no menu is built, so every operation is empty.
#include "platform/types.h"

class CityEditMenu {
 public:
  // Draws one entry of a chooser list in a pass; answers whether it was
  // picked.
  using ChooserEntry = i32 (*)(i32 pass, i32 entry);

  void init() {}
  void deinit() {}
  // 0: the input is not taken.
  i32 handle_input() { return 0; }
  void draw(i32) {}
  // No text is asked: false, and the buffer keeps what it holds.
  bool ask_text(const char*, char*, i32, const char*) { return false; }
  void message(const char*) {}
  void open_chooser(const char*, ChooserEntry, float) {}
  // 0: no colour chosen.
  i32 pick_colour(u32*) { return 0; }
  // 0: the first entry.
  i32 choose_from_list(const char*, const char* const*, i32) { return 0; }
};

extern CityEditMenu city_edit_menu;
extern CityEditMenu place_edit_menu;
