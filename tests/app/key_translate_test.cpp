// The built-in key layout and the hotkey and key-name tests built on it.
#include "app/key_translate.h"

#include <gtest/gtest.h>

namespace {

constexpr u16 kShift = key_mod::kLeftShift;
constexpr u16 kCaps = key_mod::kCapsLock;
constexpr u16 kAltGr = key_mod::kRightAlt;
constexpr u16 kAlt = key_mod::kLeftAlt;
constexpr u16 kCtrl = key_mod::kRightCtrl;
constexpr u32 kChar = 0xE200;     // the character of a key-down event
constexpr u32 kAltKey = 0xE208;   // Alt hotkeys
constexpr u32 kCtrlKey = 0xE204;  // Ctrl hotkeys

struct Case {
  u32 key;
  u16 modifiers;
  u16 wanted;
  u32 flags;
  u32 result;
};

void check(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(translate_key(c.key, c.modifiers, c.wanted, c.flags), c.result)
        << std::hex << "key " << c.key << " modifiers " << c.modifiers << " wanted " << c.wanted << " flags "
        << c.flags;
  }
}

TEST(KeyTranslate, CharactersOfTheLayout) {
  const Case cases[] = {
      {0x15, 0, 0, kChar, 'z'},
      {0x2C, 0, 0, kChar, 'y'},
      {0x1E, kShift, 0, kChar, 'A'},
      {0x1E, kCaps, 0, kChar, 'A'},
      {0x1E, kCaps | kShift, 0, kChar, 'a'},
      {0x02, kCaps, 0, kChar, '1'},
      {0x02, key_mod::kRightShift, 0, kChar, '!'},
      {0x04, kShift, 0, kChar, 167},
      {0x10, kAltGr, 0, kChar, '@'},
      {0x1E, kAltGr, 0, kChar, 'a'},
      {0x08, kAltGr | kShift, 0, kChar, '{'},
      {0x0C, kAltGr, 0, kChar, '\\'},
      {0x1A, 0, 0, kChar, 252},
      {0x1A, kShift, 0, kChar, 220},
      {0x28, kCaps, 0, kChar, 196},
      {0x1B, kShift, 0, kChar, '+'},
      {0x1B, kAltGr, 0, kChar, '~'},
      {0x56, kShift, 0, kChar, '>'},
      {0x32, kAltGr, 0, kChar, 181},
      {0x29, kShift, 0, kChar, 176},
      {0x3B, 0, 0, kChar, 0x3B00},
      {0x3B, kShift, 0, kChar, 0x3B00},
      {0x58, 0, 0, kChar, 0x5800},
      {0xC8, 0, 0, kChar, 0x4800},
      {0xD3, 0, 0, kChar, 0x5300},
      {0x48, 0, 0, kChar, '8'},
      {0x48, key_mod::kNumLock, 0, kChar, '8'},
      {0x9C, 0, 0, kChar, 13},
      {0x2A, 0, 0, kChar, 0},
      {0x45, 0, 0, kChar, 0},
      {0xFF, 0, 0, kChar, 0},
      {0x1234, 0, 0, kChar, 0},
      // Ctrl or left Alt held: no character; right Alt is not Alt.
      {0x1E, kCtrl, 0, kChar, 0},
      {0x1E, kAlt, 0, kChar, 0},
      // Without 0x8000 the normal value, whatever the modifiers.
      {0x1E, kShift, 0, 0x4200, 'a'},
  };
  check(cases, std::size(cases));
}

TEST(KeyTranslate, ModifierRulesAndWantedCharacters) {
  const Case cases[] = {
      // Alt+Enter and Ctrl+S.
      {0x1C, kAlt, 0, kAltKey, 13},
      {0x1C, 0, 0, kAltKey, 0},
      {0x1C, kAlt, 0, kChar, 0},
      {0x1C, kAlt | kShift, 13, kAltKey, 13},
      {0x1F, kCtrl, 's', kCtrlKey, 's'},
      {0x1F, key_mod::kLeftCtrl | kShift, 'S', kCtrlKey, 'S'},
      {0x1F, kCtrl, 'x', kCtrlKey, 0},
      {0x1F, kCtrl | kAlt, 's', kCtrlKey, 0},
      // Shift required or forbidden.
      {0x1E, kShift, 0, 0x8002 | 0x4000, 'A'},
      {0x1E, 0, 0, 0x8002 | 0x4000, 0},
      {0x1E, kShift, 0, 0x8000 | 0x4000, 0},
      // Keypad: required, forbidden or ignored.
      {0x4A, 0, 0, 0x8000, 0},
      {0x4A, 0, 0, 0x8010, '-'},
      {0x35, 0, 0, 0x8010, 0},
      {0x35, 0, 0, 0x8000, '-'},
      {0x4A, 0, '-', 0xC000, '-'},
      // Alternative matches: shift value, upper value, lower case of the wanted one.
      {0x1E, 0, 'A', 0x8200 | 0x4000, 'a'},
      {0x1E, 0, 'A', 0xC000, 0},
      {0x1E, 0, 'A', 0xE000, 'a'},
      {0x1E, 0, 'A', 0xC100, 'a'},
      {0x02, 0, '!', 0xC200, '1'},
      {0x1E, kShift, 'a', 0xE200, 0},
  };
  check(cases, std::size(cases));
}

TEST(KeyTranslate, KeyNames) {
  struct NameCase {
    u32 key;
    u16 modifiers;
    const char* name;
    u32 flags;
    int result;
  } cases[] = {
      {0x48, 0, "UP", 0x4000, 1},
      {0x48, key_mod::kNumLock, "8", 0x4000, 1},  // one character: through translate_key
      {0x48, key_mod::kNumLock, "UP", 0x4000, 0},
      {0x48, 0, "up", 0x4000, 0},
      {0x48, 0, "UP", 0, 0},  // a keypad key where none is allowed
      {0xC8, 0, "UP", 0, 1},
      {0xC9, 0, "PAGE UP", 0, 1},
      {0x4C, 0, "CENTER", 0x0010, 1},
      {0x57, kShift, "F11", 0x0002, 1},
      {0x57, kShift, "F11", 0, 0},
      {0xDD, 0, "APP MENU", 0, 1},
      {0x1E, 0, "a", 0, 1},
      {0x1E, 0, "A", 0, 0},
      {0x1E, 0, "", 0, 0},
      {0x1E, 0, "AA", 0, 0},  // no name for the key
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(key_matches_name(c.key, c.modifiers, c.name, c.flags), c.result) << std::hex << c.key << " " << c.name;
}

}  // namespace
