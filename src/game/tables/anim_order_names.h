#pragma once
// The clip names of orders, one table per group of unit kinds (see
// AnimationRes::get_order_anim_name).
#include "platform/types.h"

namespace anim_order_names {

constexpr i32 kPersonCount = 509;  // kinds 10, 22, 23 and items from order 42
constexpr i32 kBasicCount = 7;     // kinds -1 and 0
constexpr i32 kItemCount = 42;     // kinds 1 and 21
constexpr i32 kPairCount = 2;      // kinds 12 and 13 (menu), 38 (walker)

extern const char* const kPerson[kPersonCount];
extern const char* const kBasic[kBasicCount];
extern const char* const kItem[kItemCount];
extern const char* const kMenu[kPairCount];
extern const char* const kWalker[kPairCount];

}  // namespace anim_order_names
