/*
 * Turns key numbers into characters or extended codes through a 256-entry table built at compile
 * time, and tests key strokes against a wanted character or a key name. translate_key picks a
 * value from the table, applies the modifier tests and then compares with the wanted character.
 * key_matches_name sends one-character names through translate_key and looks longer ones up in a
 * second table under the same modifier tests. No state is kept: the modifier word comes in with
 * each call.
 */
#include "app/key_translate.h"

#include <array>
#include <cstring>

namespace {

struct KeyLayout {
  u16 normal = 0;
  u16 shift = 0;
  u16 upper = 0;  // the Caps Lock form
  u16 altgr = 0;  // 0: none
  bool keypad = false;
};

struct LayoutBuilder {
  std::array<KeyLayout, 256> keys{};

  // Shift and upper equal normal unless given.
  constexpr void key(u8 k, u16 normal, u16 shift = 0, u16 altgr = 0) {
    // Upper is set to normal here, which is how translate_key later tells that the key is not a
    // letter and Caps Lock leaves it alone.
    keys[k] = KeyLayout{normal, shift ? shift : normal, normal, altgr, false};
  }
  constexpr void letter(u8 k, u16 lower, u16 upper, u16 altgr = 0) {
    keys[k] = KeyLayout{lower, upper, upper, altgr, false};
  }
  constexpr void letters(u8 first, const char* row) {
    // The row must hold only a to z, since the upper case comes from the ASCII distance: 'q' is
    // 113 - 97 + 65 = 81, 'Q'.
    for (int i = 0; row[i]; ++i) letter(u8(first + i), u16(row[i]), u16(row[i] - 'a' + 'A'));
  }
  constexpr void pad(u8 k, u16 normal) { keys[k] = KeyLayout{normal, normal, normal, 0, true}; }
  constexpr void code(u8 k, u16 value) { key(k, value); }
};

constexpr std::array<KeyLayout, 256> build_layout() {
  LayoutBuilder b;
  b.key(0x01, 27);
  const char* digits = "1234567890";
  const u16 shifted[10] = {'!', '"', 167, '$', '%', '&', '/', '(', ')', '='};
  const u16 altgr[10] = {0, 178, 179, 0, 0, 0, '{', '[', ']', '}'};
  for (int i = 0; i < 10; ++i) b.key(u8(0x02 + i), u16(digits[i]), shifted[i], altgr[i]);
  b.key(0x0C, 223, '?', '\\');
  b.key(0x0D, 180, '`');
  b.key(0x0E, 8);
  b.key(0x0F, 9);
  b.letters(0x10, "qwertzuiop");
  // letters() sets altgr to 0, so this must come after it.
  b.keys[0x10].altgr = '@';
  b.letter(0x1A, 252, 220);
  b.key(0x1B, '+', '+', '~');
  b.key(0x1C, 13);
  b.letters(0x1E, "asdfghjkl");
  b.letter(0x27, 246, 214);
  b.letter(0x28, 228, 196);
  b.key(0x29, '^', 176);
  b.key(0x2B, '#', '\'');
  b.letters(0x2C, "yxcvbnm");
  b.keys[0x32].altgr = 181;
  b.key(0x33, ',', ';');
  b.key(0x34, '.', ':');
  b.key(0x35, '-', '_');
  b.pad(0x37, '*');
  b.key(0x39, ' ');
  // 0x3B becomes 0x3B00, above the one-byte characters, so a code cannot be taken for a character.
  for (int k = 0x3B; k <= 0x44; ++k) b.code(u8(k), u16(k << 8));  // F1 .. F10
  // The keypad types digits whatever the Num Lock state.
  const char* pad_keys = "789-456+1230.";
  for (int i = 0; i < 13; ++i) b.pad(u8(0x47 + i), u16(pad_keys[i]));
  b.key(0x56, '<', '>', '|');
  b.code(0x57, 0x5700);
  b.code(0x58, 0x5800);
  b.key(0x8D, '=');
  b.key(0x91, '@');
  b.key(0x92, ':');
  b.key(0x93, '_');
  b.pad(0x9C, 13);
  b.key(0xB3, ',');
  b.pad(0xB5, '/');
  for (u8 k : {0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3}) b.code(k, u16((k - 0x80) << 8));
  return b.keys;
}

constexpr std::array<KeyLayout, 256> kLayout = build_layout();

struct KeyName {
  u8 key;
  const char* num_lock_name;  // keypad keys: the name while Num Lock is on
  const char* name;
};

// A key has at most one row, but names repeat: "HOME" fits both 0x47 without Num Lock and 0xC7.
constexpr KeyName kKeyNames[] = {
    {0x3B, nullptr, "F1"},
    {0x3C, nullptr, "F2"},
    {0x3D, nullptr, "F3"},
    {0x3E, nullptr, "F4"},
    {0x3F, nullptr, "F5"},
    {0x40, nullptr, "F6"},
    {0x41, nullptr, "F7"},
    {0x42, nullptr, "F8"},
    {0x43, nullptr, "F9"},
    {0x44, nullptr, "F10"},
    {0x57, nullptr, "F11"},
    {0x58, nullptr, "F12"},
    {0x47, "7", "HOME"},
    {0x48, "8", "UP"},
    {0x49, "9", "PAGE UP"},
    {0x4B, "4", "LEFT"},
    {0x4C, "5", "CENTER"},
    {0x4D, "6", "RIGHT"},
    {0x4F, "1", "END"},
    {0x50, "2", "DOWN"},
    {0x51, "3", "PAGE DOWN"},
    {0x52, "0", "INSERT"},
    {0x53, ".", "DELETE"},
    {0xC7, nullptr, "HOME"},
    {0xC8, nullptr, "UP"},
    {0xC9, nullptr, "PAGE UP"},
    {0xCB, nullptr, "LEFT"},
    {0xCD, nullptr, "RIGHT"},
    {0xCF, nullptr, "END"},
    {0xD0, nullptr, "DOWN"},
    {0xD1, nullptr, "PAGE DOWN"},
    {0xD2, nullptr, "INSERT"},
    {0xD3, nullptr, "DELETE"},
    {0xDB, nullptr, "LEFT WINDOW"},
    {0xDC, nullptr, "RIGHT WINDOW"},
    {0xDD, nullptr, "APP MENU"},
};

const KeyLayout& key_translate_layout_of(u32 key) {
  static constexpr KeyLayout kNone{};
  return key < kLayout.size() ? kLayout[key] : kNone;
}

// One "must be held / must not be held / ignored" test.
bool modifier_ok(u16 modifiers, u16 mask, u32 flags, u32 ignore_flag, u32 require_flag) {
  // The ignore flag wins when both flags are given.
  if (flags & ignore_flag) return true;
  bool held = (modifiers & mask) != 0;
  return (flags & require_flag) ? held : !held;
}

bool modifiers_ok(const KeyLayout& k, u16 modifiers, u32 flags) {
  using namespace key_flags;
  return modifier_ok(modifiers, key_mod::kShift, flags, kAnyShift, kShift) &&
         modifier_ok(modifiers, key_mod::kCtrl, flags, kAnyCtrl, kCtrl) &&
         modifier_ok(modifiers, key_mod::kAlt, flags, kAnyAlt, kAlt) &&
         ((flags & kAnyKeypad) || k.keypad == ((flags & kKeypad) != 0));
}

u32 ascii_lower(u32 c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

}  // namespace

u32 translate_key(u32 key, u16 modifiers, u16 wanted, u32 flags) {
  const KeyLayout& k = key_translate_layout_of(key);
  bool shift = (modifiers & key_mod::kShift) != 0;
  u32 r = k.normal;
  // Caps Lock works only on keys whose upper differs from normal, and Shift undoes it: 'a' gives
  // 'A' with Caps Lock and 'a' again with both, while '1' stays '1'.
  if (flags & key_flags::kByModifiers) {
    // AltGr goes before Shift and Caps Lock, but only where the key has an AltGr value; elsewhere
    // it changes nothing.
    if ((modifiers & key_mod::kRightAlt) && k.altgr)
      r = k.altgr;
    else if (k.normal == k.upper)  // not a letter
      r = shift ? k.shift : k.normal;
    else if (modifiers & key_mod::kCapsLock)
      r = shift ? k.normal : k.upper;
    else
      r = shift ? k.shift : k.normal;
  }
  if (!modifiers_ok(k, modifiers, flags)) return 0;
  if (wanted && r != wanted) {
    // The result stays the key's own value: wanting '!' from key 0x02 with kAnyShift but without
    // kByModifiers returns '1', so a match is told by nonzero, not by equality.
    if ((flags & key_flags::kAnyShift) && k.shift == wanted) return r;
    if ((flags & key_flags::kUpperWanted) && k.upper == wanted) return r;
    // Only the wanted side is lowered, and only in ASCII: wanted 'A' accepts 'a', but wanted 'a'
    // does not accept 'A'.
    if ((flags & key_flags::kLowerWanted) && r == ascii_lower(wanted)) return r;
    return 0;
  }
  return r;
}

int key_matches_name(u32 key, u16 modifiers, const char* name, u32 flags) {
  if (!name || !name[0]) return 0;
  // The cast keeps characters above 127 positive where char is signed; widened with their sign
  // they would match no layout value.
  if (!name[1]) return translate_key(key, modifiers, u8(name[0]), flags) != 0;
  const char* key_name = nullptr;
  for (const KeyName& n : kKeyNames) {
    if (n.key != key) continue;
    // With Num Lock on, a keypad key goes by its digit, so 0x47 no longer matches "HOME". The
    // digit itself, a one-character name, was handled by translate_key above.
    key_name = (n.num_lock_name && (modifiers & key_mod::kNumLock)) ? n.num_lock_name : n.name;
    break;
  }
  if (!key_name || !modifiers_ok(key_translate_layout_of(key), modifiers, flags)) return 0;
  return std::strcmp(key_name, name) == 0;
}
