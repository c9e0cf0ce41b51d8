#pragma once
// Whole-text replacements read from RESOURCE\TRANSLAT.RES: one pair per line
// as key|replacement~ (whatever follows the '~' on its line is ignored).
#include "platform/types.h"

class Translator {
 public:
  struct Pair {
    const char* key;
    const char* replacement;
  };

  Translator() = default;
  ~Translator() { deinit(); }
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  // Loads the file when it exists; otherwise the table stays empty.
  void init(const char* name = "RESOURCE\\TRANSLAT.RES");
  void deinit();
  // The replacement of the pair whose key is the whole text, else the text.
  const char* translate(const char* text) const;

  u8 loaded = 0;
  i32 count = 0;

 private:
  char* text_ = nullptr;
  Pair* pairs_ = nullptr;
  u32 first_[256] = {};  // 1-based position of the first pair per first byte
};
