#include "game/tables/story_character.h"

#include "platform/ascii_text.h"

namespace story_character {

// 1 is the rival star chef, 2 the heroine; the rest have no demo model yet.
const char* const kCodes[kCount] = {
    "UNIQ_QUILLET", "UNIQ_ROSSA",   "UNIQ_STORY03", "UNIQ_STORY04", "UNIQ_STORY05", "UNIQ_STORY06", "UNIQ_STORY07",
    "UNIQ_STORY08", "UNIQ_STORY09", "UNIQ_STORY10", "UNIQ_STORY11", "UNIQ_STORY12", "UNIQ_STORY13",
};

i32 number_of(const char* name) {
  if (!name) return 0;
  const char* prefix = kCodes[kPrefixNumber - 1];
  size_t n = 0;
  while (prefix[n] && plat::fold_ascii(prefix[n]) == plat::fold_ascii(name[n])) ++n;
  if (!prefix[n]) return kPrefixNumber;
  for (i32 i = 0; i < kCount; ++i)
    if (equal_nocase(name, kCodes[i])) return i + 1;
  return 0;
}

}  // namespace story_character
