#pragma once
// The fixed persons of the story, by the code their unique model carries.
// The ninth stands for a family of models: every name it begins counts.
#include "platform/types.h"

namespace story_character {

constexpr i32 kCount = 13;
constexpr i32 kPrefixNumber = 9;

extern const char* const kCodes[kCount];

// 1 to 13, or 0 for a name that is no story character's (without regard
// to case).
i32 number_of(const char* name);

}  // namespace story_character
