#pragma once
// EndCond: one goal of a scenario (an end condition), a 15-byte record kept
// in the game object's win and lose lists and saved with it.
#include "core/record_layout.h"
#include "platform/types.h"

struct EndCond {
  static constexpr u32 kSize = 15;

  u8 goal = 0;         // ECOND record number, which selects the goal type
  float target = 0;    // the value to reach (or not to exceed, for some types)
  i32 amount = 0;      // a second number scaled with the target
  float points = 0;    // added to the game score while the goal is met
  u16 restaurant = 0;  // restaurant-name record number; 0 the whole company

  void set(u8 goal_number, float target_value, i32 amount_value, float points_value, u16 restaurant_name) {
    goal = goal_number;
    target = target_value;
    amount = amount_value;
    points = points_value;
    restaurant = restaurant_name;
  }

  KV_RECORD_MEMBERS
};
