#pragma once
// The place view's mode: 0 a normal place, 2 the cooking-contest place; 1
// and 3 to 24 belong to a developer editor that nothing selects, and 3 and
// above count as editor modes.
#include "platform/types.h"

class PlaceViewMode {
 public:
  static constexpr u8 kNormal = 0;
  static constexpr u8 kContest = 2;
  static constexpr u8 kFirstEditor = 3;
  static constexpr u8 kLastEditor = 24;

  constexpr PlaceViewMode() = default;
  constexpr explicit PlaceViewMode(u8 mode) : mode_(mode) {}
  constexpr u8 get() const { return mode_; }
  constexpr bool is_game_mode() const { return mode_ < kContest; }
  constexpr bool is_mode2() const { return mode_ == kContest; }
  constexpr bool is_editor_mode() const { return mode_ >= kFirstEditor; }
  // The first mode of its group: 0, 2 or 3.
  constexpr PlaceViewMode group_base() const {
    return PlaceViewMode(is_game_mode() ? kNormal : is_mode2() ? kContest : kFirstEditor);
  }
  friend constexpr bool operator==(PlaceViewMode, PlaceViewMode) = default;

 private:
  u8 mode_ = 0;
};
