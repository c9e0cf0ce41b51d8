#pragma once
// The cooking steps and eating method of a dish or drink as the food
// tables keep them: up to five steps of (order code, kitchen tool, time)
// and the order and time of eating.
#include "platform/types.h"

struct RecipeStep {
  i16 order;
  i16 tool;
  i16 duration;
};

struct RecipeSteps {
  static constexpr int kSlots = 5;
  i16 count;
  RecipeStep steps[kSlots];
};

struct EatingMethod {
  i16 code;
  i16 amount;
};
