/*
 * Loads a replacement table from a file, cuts it up in place and looks whole texts up in it. The
 * pairs point into text_, so that buffer must live as long as pairs_, and a replacement returned
 * by translate is valid only until deinit or the next init. Lookup depends on the sorting done in
 * init and on first_, which leads to the keys sharing a first byte.
 */
#include "core/translator.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"

void Translator::init(const char* name) {
  deinit();
  if (!Misc::file_exists(name)) return;
  File f;
  f.open(name, 1, 0);
  i32 size = f.size();
  if (size < 0) size = 0;
  // One zero byte after the text keeps every cut piece terminated.
  text_ = static_cast<char*>(MEM_ADD(u32(size) + 1));
  if (size && !f.read(text_, u32(size))) size = 0;
  text_[size] = 0;
  f.close();

  u32 bars = 0;
  for (i32 i = 0; i < size; ++i)
    if (text_[i] == '|') ++bars;

  // Cut the text in place. A pair missing its '|' or its '~' is dropped.
  std::vector<Pair> pairs;
  char* end = text_ + size;
  char* key = text_;
  char* replacement = nullptr;
  for (char* p = text_; p < end && pairs.size() < bars; ++p) {
    if (*p == '|') {
      *p = 0;
      replacement = p + 1;
    } else if (*p == '~') {
      *p = 0;
      if (replacement) pairs.push_back({key, replacement});
      replacement = nullptr;
      while (p < end && *p != '\r' && *p != 0x1A) ++p;
      if (p < end && *p == '\r') ++p;
      if (p < end && *p == '\n') ++p;
      key = p;
      // The loop's own ++p would otherwise skip the first character of the next key.
      --p;
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return std::strcmp(a.key, b.key) < 0; });
  count = i32(pairs.size());
  pairs_ = static_cast<Pair*>(MEM_ADD(u32(sizeof(Pair)) * u32(count > 0 ? count : 1)));
  std::copy(pairs.begin(), pairs.end(), pairs_);
  std::memset(first_, 0, sizeof first_);
  // Running downwards lets the lowest position win: for the sorted keys apple, axe and bad, 'a'
  // ends up as 1 and 'b' as 3. An entry left at 0 means no key starts with that byte.
  for (i32 k = count; k-- > 0;) first_[u8(pairs_[k].key[0])] = u32(k + 1);
  loaded = 1;
}

void Translator::deinit() {
  if (text_) MEM_DEL(text_);
  if (pairs_) MEM_DEL(pairs_);
  text_ = nullptr;
  pairs_ = nullptr;
  count = 0;
  loaded = 0;
  std::memset(first_, 0, sizeof first_);
}

const char* Translator::translate(const char* text) const {
  if (!loaded || !text) return text;
  u8 first = u8(text[0]);
  u32 pos = first_[first];
  if (pos == 0) return text;
  for (u32 k = pos - 1; k < u32(count); ++k) {
    const Pair& pair = pairs_[k];
    // Sorting keeps keys with the same first byte together, so a different one ends the search.
    if (u8(pair.key[0]) != first) break;
    if (std::strcmp(pair.key, text) == 0) return pair.replacement;
  }
  return text;
}
