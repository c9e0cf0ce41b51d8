#pragma once
// The developer editor's two panels, one for the city view and one for the
// place view. The game loads them, the views ask them for input, draw them
// and send them messages; no menu is built, so every operation is empty.
// Messages are shown nowhere; the last few are kept for the editor's checks.
#include <deque>
#include <string>

#include "platform/types.h"

class CityEditMenu {
 public:
  // Draws one entry of a chooser list in a pass; answers whether it was
  // picked.
  using ChooserEntry = i32 (*)(i32 pass, i32 entry);

  void init() {}
  void deinit() { messages.clear(); }
  // 0: the input is not taken.
  i32 handle_input() { return 0; }
  void draw(i32) {}
  // No text is asked: false, and the buffer keeps what it holds.
  bool ask_text(const char*, char*, i32, const char*) { return false; }
  static constexpr size_t kKeptMessages = 8;
  void message(const char* text) {
    messages.emplace_back(text ? text : "");
    if (messages.size() > kKeptMessages) messages.pop_front();
  }
  void open_chooser(const char*, ChooserEntry, float) {}
  // 0: no colour chosen.
  i32 pick_colour(u32*) { return 0; }
  // 0: the first entry.
  i32 choose_from_list(const char*, const char* const*, i32) { return 0; }

  // The latest messages, oldest first.
  std::deque<std::string> messages;
};

extern CityEditMenu city_edit_menu;
extern CityEditMenu place_edit_menu;
