#pragma once
// The developer editor's two panels, one for the city view and one for the
// place view. The game loads them, the views ask them for input, draw them
// and send them messages; no menu is built, so every operation is empty.
// Messages are shown nowhere; the last few are kept for the editor's checks.
// A test plays the user through `scripted`: each operation that asks takes
// its next answer from there; the game never fills it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "platform/types.h"
#include "world/city/city_edit_button.h"

class CityEditMenu {
 public:
  // Draws one entry of a chooser list in a pass; answers whether it was
  // picked.
  using ChooserEntry = i32 (*)(i32 pass, i32 entry);

  // Answers a test queues; an empty queue answers as the game does.
  struct Scripted {
    std::deque<std::optional<std::string>> texts;  // nullopt: no answer
    std::deque<i32> choices;
    std::deque<u32> colours;
    void clear() { texts.clear(), choices.clear(), colours.clear(); }
  };

  void init() {}
  void deinit() {
    messages.clear();
    chooser = Chooser();
    scripted.clear();
    root.del();
  }
  // 0: the input is not taken.
  i32 handle_input() { return 0; }
  void draw(i32) {}
  // No text is asked: false, and the buffer keeps what it holds.
  bool ask_text(const char*, char* buffer, i32 size, const char*) {
    if (scripted.texts.empty()) return false;
    std::optional<std::string> answer = std::move(scripted.texts.front());
    scripted.texts.pop_front();
    if (!answer || !buffer || size <= 0) return false;
    const size_t n = std::min(answer->size(), size_t(size - 1));
    std::memcpy(buffer, answer->data(), n);
    buffer[n] = 0;
    return true;
  }
  static constexpr size_t kKeptMessages = 8;
  void message(const char* text) {
    messages.emplace_back(text ? text : "");
    if (messages.size() > kKeptMessages) messages.pop_front();
  }
  // Nothing is shown; the chooser asked for is kept for its callback, which
  // reads the scale and closes it.
  struct Chooser {
    std::string title;
    ChooserEntry callback = nullptr;
    float scale = 1.0f;
    bool open = false;
  };
  void open_chooser(const char* title, ChooserEntry callback, float scale) {
    chooser = Chooser{title ? title : "", callback, scale, true};
  }
  void close_chooser() { chooser.open = false; }
  Chooser chooser;
  // 0: no colour chosen.
  i32 pick_colour(u32* colour) {
    if (scripted.colours.empty()) return 0;
    if (colour) *colour = scripted.colours.front();
    scripted.colours.pop_front();
    return 1;
  }
  // 0: the first entry.
  i32 choose_from_list(const char*, const char* const*, i32) {
    if (scripted.choices.empty()) return 0;
    const i32 n = scripted.choices.front();
    scripted.choices.pop_front();
    return n;
  }

  // The menu tree's root; nothing sets one in the game.
  CityEditRoot root;
  Scripted scripted;
  // The latest messages, oldest first.
  std::deque<std::string> messages;
};

extern CityEditMenu city_edit_menu;
extern CityEditMenu place_edit_menu;
