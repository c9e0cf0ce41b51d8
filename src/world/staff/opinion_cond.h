#pragma once
// Evaluation of an opinion variant's condition for a customer: a postfix
// program of numbers, variables describing the visit and the thirteen
// operators, run on one value stack shared by every evaluation.
#include "platform/types.h"

class UnitCustomer;
struct SubOpinionInfo;

class OpinionCond {
 public:
  // True when the condition holds. An unknown code, an operator short of
  // values or a program leaving no value makes it false.
  static bool evaluate(const SubOpinionInfo& sub, const UnitCustomer& customer);
  // The value of variable `code` (15..100) for the customer; 0 for any
  // other code.
  static float variable(i32 code, const UnitCustomer& customer);
  // a op b for operator codes 1..13.
  static float apply(i32 op, float a, float b);
  // The customer's quality-expectation modifier: -1 up to 50, 0 up to 80,
  // else +1.
  static i32 expectation_modifier(i32 expectation);
  // The dishes missing from the menu for gap variable 71..79, with n(type)
  // the menu's count of that recipe type; 0 for other codes.
  template <typename CountOfType>
  static i32 menu_gap(i32 code, i32 modifier, CountOfType&& n);
  // Capacity of the shared value stack (it grows 12 at a time and is kept).
  static i32 stack_capacity();

 private:
  struct Gap {
    i8 type;
    i8 wanted[3];
  };
  static constexpr i32 kGapFirst = 71, kGapLast = 79;
  // Per division: its recipe types and the counts wanted at levels 1..3.
  static constexpr Gap kGaps[3][5] = {
      {{2, {1, 2, 3}}, {3, {1, 2, 3}}, {4, {3, 4, 5}}, {5, {1, 2, 3}}, {0, {}}},
      {{6, {1, 2, 3}}, {7, {1, 2, 3}}, {8, {1, 2, 3}}, {9, {1, 2, 3}}, {10, {3, 4, 5}}},
      {{11, {1, 2, 3}}, {12, {1, 2, 3}}, {13, {2, 3, 4}}, {14, {2, 3, 4}}, {15, {3, 4, 5}}},
  };
};

template <typename CountOfType>
i32 OpinionCond::menu_gap(i32 code, i32 modifier, CountOfType&& n) {
  if (code < kGapFirst || code > kGapLast) return 0;
  const i32 division = (code - kGapFirst) / 3, level = (code - kGapFirst) % 3;
  i32 missing = 0;
  for (const Gap& g : kGaps[division]) {
    if (!g.type) continue;
    const i32 short_by = g.wanted[level] + modifier - n(g.type);
    if (short_by > 0) missing += short_by;
  }
  return missing;
}
