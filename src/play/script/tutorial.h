#pragma once
// Tutorial (global `tutorial`): the one tutorial that runs. It reads the
// steps of TUTORIAL\tut<nn>.res, keeps the step shown, pauses the game and
// forbids saving while it runs, prepares the scene of each tutorial and
// tidies up after it when the player leaves. The help panel shows the
// current step where `panel_place` puts it and calls next_step when the
// step is done; much of the game asks is_running, tutorial_id and cur_step.
#include <cstddef>
#include <vector>

#include "platform/types.h"

class Firm;

struct TutorialStep {
  static constexpr i32 kTextSize = 1500;

  char text[kTextSize];  // zero-terminated; paragraphs apart by "\n\n"
  i32 x, y;              // on the 800 x 600 design screen
  i32 width, height;     // the height follows the text
  i32 hint[4];
};

// The help panel's rectangle on the real screen.
struct TutorialPanelPlace {
  i32 x = 0, y = 0, width = 0, height = 0;
};

class Tutorial {
 public:
  static constexpr i32 kTutorials = 12;
  static constexpr i32 kMaxLine = 1000;
  static constexpr i32 kKeywordSize = 9;
  static constexpr i32 kFirstRoom = 20, kRoomStep = 10;
  static constexpr i32 kMaxSteps = 127;
  static constexpr i32 kDesignWidth = 800, kDesignHeight = 600;
  // The text box is this much narrower than the panel, the panel this much
  // higher than its lines.
  static constexpr i32 kTextMargin = 41, kFrameHeight = 55, kLineGap = 2;
  static constexpr i32 kCursorShape = 8;
  static constexpr i32 kWallsFull = 2;

  // The restaurants and the chef the tutorials are set in, and the
  // ingredient the chef is lent. Tutorial 8's coffee corner is built in a
  // cafe: only a cafe is offered the open kitchen and its counter pieces.
  // The names as the restaurant-name table holds them, converted from
  // the table's code page 850 ("\x85" there).
  static constexpr const char* kRestaurant2 = "Treize \xE0 table";
  static constexpr const char* kRestaurant6 = "La Cosa Nostra";
  static constexpr const char* kRestaurant8 = "Harbour Beans";
  static constexpr const char* kChefFirst = "Mattias";
  static constexpr const char* kChefLast = "Grennet";
  static constexpr const char* kLentIngredient = "CAPER";
  static constexpr float kLentQuantity = 100.0f, kLentPrice = 100.0f;
  static constexpr u16 kLentQuality = 100;

  Tutorial() = default;
  // The steps go with the object; the pause menu may be gone already at
  // exit, so saving is allowed again by release, not here.
  ~Tutorial() = default;
  Tutorial(const Tutorial&) = delete;
  Tutorial& operator=(const Tutorial&) = delete;

  // Zero-fills (the in-game data's set-up).
  void init();
  // Frees the steps and allows saving again.
  void release();
  // The voice stops, the counts and the number go to 0, then release.
  void stop();
  // The steps of the current number's file; a missing file is fatal.
  void load();
  // The steps of a text: see the step file's rules in tutorial.cpp. Every
  // line stays within its record, whatever the text holds.
  void read_steps(const char* text, size_t size);
  void start(i32 number);
  void next_step();
  i32 cur_step() const { return current_; }
  const TutorialStep* cur_step_rec() const { return current_ < count_ ? &steps_[size_t(current_)] : nullptr; }
  const TutorialStep* step(i32 i) const { return i >= 0 && i < count_ ? &steps_[size_t(i)] : nullptr; }
  // The current step for the help panel to fill its text in; null without
  // a tutorial.
  TutorialStep* cur_step_text() { return current_ < count_ ? &steps_[size_t(current_)] : nullptr; }
  i32 step_count() const { return count_; }
  // Room for steps, grown in blocks.
  i32 capacity() const { return i32(steps_.size()); }
  bool is_running() const { return number_ != 0; }
  i32 tutorial_id() const { return number_; }
  bool is_finished() const { return finished_ != 0; }
  void set_finished() { finished_ = 1; }
  // What leaving the current tutorial undoes.
  void cleanup();
  // Shows the interior of the restaurant of that name and flies there;
  // false when the city has none.
  bool go_to_restaurant(const char* name);

  // The panel's rectangle for a step on a screen of w x h: the design
  // coordinates keep their distance from the nearer edge.
  static TutorialPanelPlace panel_place(const TutorialStep& s, i32 w, i32 h);
  // The height of a step's panel for its text and width.
  static i32 panel_height(const char* text, i32 width);
  // The height of the running tutorial's step `i`: its text's, and a row of
  // arrows more when the step points them at NEXT, whose arrows would
  // otherwise cover the text's last line.
  i32 step_height(i32 i, const TutorialStep& s) const;

  // Read by the contest registration, which starts tutorial 5 unless set.
  u8 start_blocked = 0;

  // What the help panel is told: where it stands, how often it was laid
  // out again and that the current step's voice is still to play.
  // Tutorial 11's chef is kept by the panel (its `tutorial_chef`).
  TutorialPanelPlace panel{};
  u8 panel_shown = 0;
  u32 panel_layouts = 0;
  u8 voice_played = 0;

 private:
  void place_panel();
  void start_setup();
  void set_up_lent_ingredient(bool give);
  bool show_firm(const Firm& f);

  std::vector<TutorialStep> steps_;
  i8 count_ = 0;
  i8 current_ = 0;
  u8 number_ = 0;
  u8 finished_ = 0;
};

extern Tutorial tutorial;
