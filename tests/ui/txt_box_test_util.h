#pragma once
// Keys for the text field tests: the keyboard key numbers of the letters
// and editing keys, and typing through the input object's queue with the
// test clock at each key's time stamp (so a fresh press is a first press).
#include <string>

#include "app/key_translate.h"
#include "font_test_util.h"
#include "widget_test_util.h"

namespace txttest {

constexpr u32 kKeyBackspace = 0x0E, kKeySpace = 0x39, kKeyHome = 0xC7, kKeyUp = 0xC8, kKeyLeft = 0xCB, kKeyRight = 0xCD,
              kKeyEnd = 0xCF, kKeyDown = 0xD0, kKeyDelete = 0xD3;
using widgettest::kKeyEnter;
using widgettest::kKeyEscape;

// The key number of a lower-case letter, a digit or a blank of the
// keyboard layout.
inline u32 key_of(char c) {
  static const struct {
    u32 first;
    const char* keys;
  } rows[] = {{0x10, "qwertzuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "yxcvbnm"}, {0x02, "1234567890"}};
  if (c == ' ') return kKeySpace;
  if (c == '\n') return kKeyEnter;
  for (const auto& r : rows)
    for (u32 i = 0; r.keys[i]; ++i)
      if (r.keys[i] == c) return r.first + i;
  return 0;
}

// A device suite with the test font, the input frames and the test clock.
class FieldSuite : public fonttest::FontSuite {
 protected:
  // A frame whose event is the key going down, the clock at its stamp.
  void press(u32 key, u16 modifiers = 0) {
    in.key(key, modifiers);
    clock.now = mouse.repeat_time;
  }
  i16 width(const char* t) const { return font.text_width(t); }

  uitest::TestClock clock;
  widgettest::InputFrames in;
};

}  // namespace txttest
