#pragma once
// The built-in keyboard layout (German QWERTZ with its AltGr characters):
// key numbers and modifier words to the characters and codes the game reads,
// and the hotkey tests built on them.
#include "platform/types.h"

// The modifier word of the input object.
namespace key_mod {
constexpr u16 kLeftShift = 0x0001;
constexpr u16 kRightShift = 0x0002;
constexpr u16 kLeftCtrl = 0x0004;
constexpr u16 kRightCtrl = 0x0008;
constexpr u16 kLeftAlt = 0x0010;
constexpr u16 kNumLock = 0x0040;
constexpr u16 kCapsLock = 0x0080;
constexpr u16 kScrollLock = 0x0100;
constexpr u16 kInsert = 0x0200;
constexpr u16 kRightAlt = 0x0400;  // AltGr
constexpr u16 kShift = 0x0003;
constexpr u16 kCtrl = 0x000C;
constexpr u16 kAlt = 0x0030;  // 0x0020 is never set; right Alt is not part of it
}  // namespace key_mod

// translate_key flags.
namespace key_flags {
constexpr u32 kShift = 0x0002;        // Shift must be held (else must not be)
constexpr u32 kCtrl = 0x0004;         // Ctrl must be held (else must not be)
constexpr u32 kAlt = 0x0008;          // left Alt must be held (else must not be)
constexpr u32 kKeypad = 0x0010;       // must be a keypad key (else must not be)
constexpr u32 kLowerWanted = 0x0100;  // also accept the wanted character in lower case
constexpr u32 kAnyShift = 0x0200;     // Shift ignored; also accept the shift value
constexpr u32 kAnyCtrl = 0x0400;      // Ctrl ignored
constexpr u32 kAnyAlt = 0x0800;       // Alt ignored
constexpr u32 kUpperWanted = 0x2000;  // also accept the upper (Caps Lock) value
constexpr u32 kAnyKeypad = 0x4000;    // keypad flag ignored
constexpr u32 kByModifiers = 0x8000;  // character by the modifier state, else the normal value
}  // namespace key_flags

// The character (Windows-1252, below 256) or extended code (function keys:
// key x 256; navigation keys: (key - 0x80) x 256) of a key stroke, or 0 when
// a modifier test of `flags` fails or the key types nothing. With a wanted
// character, 0 unless the stroke is that character under the flags' rules.
u32 translate_key(u32 key, u16 modifiers, u16 wanted, u32 flags);

// 1 when the key stroke matches a key name: one character through
// translate_key, longer names ("PAGE UP", "F1") from the key-name table
// under the same modifier tests, compared exactly.
int key_matches_name(u32 key, u16 modifiers, const char* name, u32 flags);
