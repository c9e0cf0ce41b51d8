#include "game/end_cond.h"

#define KV_END_COND_LAYOUT(F, Z) \
  F(0, goal)                     \
  F(1, target)                   \
  F(5, amount)                   \
  F(9, points)                   \
  F(13, restaurant)
KV_RECORD_DEFINE(EndCond, EndCond::kSize, KV_END_COND_LAYOUT)
