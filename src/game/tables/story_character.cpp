#include "game/tables/story_character.h"

#include "platform/ascii_text.h"

namespace story_character {

const char* const kCodes[kCount] = {
    "STORY_HOST", "STORY_MENTOR", "STORY_CRITIC", "STORY_RIVAL", "STORY_MAYOR", "STORY_BANKER", "STORY_GRANNY",
    "STORY_TWIN", "STORY_GUEST",  "STORY_CHAMP",  "STORY_JUDGE", "STORY_AGENT", "STORY_STAR",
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
