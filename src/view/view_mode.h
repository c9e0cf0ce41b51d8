#pragma once
// The city view's tool: 0 the city map from outside, 1 to 9 the tools inside
// a restaurant storey, 10 and above the developer city editor's tools.
#include "platform/types.h"

class ViewMode {
 public:
  static constexpr i8 kCity = 0;
  static constexpr i8 kSelectInterior = 1;
  static constexpr i8 kPlaceItem = 2;
  static constexpr i8 kRemoveItem = 3;
  static constexpr i8 kMoveItem = 4;
  static constexpr i8 kPlaceItemSet = 5;
  static constexpr i8 kIdle = 6;
  static constexpr i8 kCreateRoom = 7;
  static constexpr i8 kDeleteRoom = 8;
  static constexpr i8 kAdjustRoom = 9;
  static constexpr i8 kFirstEditor = 10;
  static constexpr i8 kLastEditor = 25;

  constexpr ViewMode() = default;
  constexpr explicit ViewMode(i8 mode) : mode_(mode) {}
  constexpr i8 get() const { return mode_; }
  constexpr bool is_normal() const { return mode_ < 1; }
  constexpr bool is_game_mode() const { return mode_ >= 1 && mode_ <= 9; }
  constexpr bool is_editor_mode() const { return mode_ >= kFirstEditor; }
  friend constexpr bool operator==(ViewMode, ViewMode) = default;

 private:
  i8 mode_ = 0;
};
