// SDL scancodes (USB key positions) to keyboard key numbers. Both name key
// positions, not characters, so the built-in key layout decides what a key
// types whatever layout the desktop uses.
#include <SDL.h>

#include <array>

#include "platform/input/dik.h"

namespace plat {

namespace {

// One row of the hand-written list below: an SDL position and the key number it reports.
// build_table turns the rows into an array indexed by scancode, so this type is not used at lookup
// time.
struct ScancodeKey {
  SDL_Scancode scancode;
  u8 key;
};

// Two scancodes may share one key number, as SDL_SCANCODE_MUTE and SDL_SCANCODE_AUDIOMUTE do, but
// each scancode should have a single row, since a second would replace the first. The row order
// otherwise has no effect. A key number without a row, such as dik::KANJI, is not returned for any
// scancode.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_ESCAPE, dik::ESCAPE},
    {SDL_SCANCODE_1, dik::N1},
    {SDL_SCANCODE_2, dik::N2},
    {SDL_SCANCODE_3, dik::N3},
    {SDL_SCANCODE_4, dik::N4},
    {SDL_SCANCODE_5, dik::N5},
    {SDL_SCANCODE_6, dik::N6},
    {SDL_SCANCODE_7, dik::N7},
    {SDL_SCANCODE_8, dik::N8},
    {SDL_SCANCODE_9, dik::N9},
    {SDL_SCANCODE_0, dik::N0},
    {SDL_SCANCODE_MINUS, dik::MINUS},
    {SDL_SCANCODE_EQUALS, dik::EQUALS},
    {SDL_SCANCODE_BACKSPACE, dik::BACK},
    {SDL_SCANCODE_TAB, dik::TAB},
    {SDL_SCANCODE_Q, dik::Q},
    {SDL_SCANCODE_W, dik::W},
    {SDL_SCANCODE_E, dik::E},
    {SDL_SCANCODE_R, dik::R},
    {SDL_SCANCODE_T, dik::T},
    {SDL_SCANCODE_Y, dik::Y},
    {SDL_SCANCODE_U, dik::U},
    {SDL_SCANCODE_I, dik::I},
    {SDL_SCANCODE_O, dik::O},
    {SDL_SCANCODE_P, dik::P},
    {SDL_SCANCODE_LEFTBRACKET, dik::LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, dik::RBRACKET},
    {SDL_SCANCODE_RETURN, dik::RETURN},
    {SDL_SCANCODE_LCTRL, dik::LCONTROL},
    {SDL_SCANCODE_A, dik::A},
    {SDL_SCANCODE_S, dik::S},
    {SDL_SCANCODE_D, dik::D},
    {SDL_SCANCODE_F, dik::F},
    {SDL_SCANCODE_G, dik::G},
    {SDL_SCANCODE_H, dik::H},
    {SDL_SCANCODE_J, dik::J},
    {SDL_SCANCODE_K, dik::K},
    {SDL_SCANCODE_L, dik::L},
    {SDL_SCANCODE_SEMICOLON, dik::SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, dik::APOSTROPHE},
    {SDL_SCANCODE_GRAVE, dik::GRAVE},
    {SDL_SCANCODE_LSHIFT, dik::LSHIFT},
    // The key left of Enter on ISO boards shares the number of backslash.
    {SDL_SCANCODE_BACKSLASH, dik::BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, dik::BACKSLASH},
    {SDL_SCANCODE_Z, dik::Z},
    {SDL_SCANCODE_X, dik::X},
    {SDL_SCANCODE_C, dik::C},
    {SDL_SCANCODE_V, dik::V},
    {SDL_SCANCODE_B, dik::B},
    {SDL_SCANCODE_N, dik::N},
    {SDL_SCANCODE_M, dik::M},
    {SDL_SCANCODE_COMMA, dik::COMMA},
    {SDL_SCANCODE_PERIOD, dik::PERIOD},
    {SDL_SCANCODE_SLASH, dik::SLASH},
    {SDL_SCANCODE_RSHIFT, dik::RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, dik::MULTIPLY},
    {SDL_SCANCODE_LALT, dik::LMENU},
    {SDL_SCANCODE_SPACE, dik::SPACE},
    {SDL_SCANCODE_CAPSLOCK, dik::CAPITAL},
    {SDL_SCANCODE_F1, dik::F1},
    {SDL_SCANCODE_F2, dik::F2},
    {SDL_SCANCODE_F3, dik::F3},
    {SDL_SCANCODE_F4, dik::F4},
    {SDL_SCANCODE_F5, dik::F5},
    {SDL_SCANCODE_F6, dik::F6},
    {SDL_SCANCODE_F7, dik::F7},
    {SDL_SCANCODE_F8, dik::F8},
    {SDL_SCANCODE_F9, dik::F9},
    {SDL_SCANCODE_F10, dik::F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, dik::NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, dik::SCROLL},
    {SDL_SCANCODE_KP_7, dik::NUMPAD7},
    {SDL_SCANCODE_KP_8, dik::NUMPAD8},
    {SDL_SCANCODE_KP_9, dik::NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, dik::SUBTRACT},
    {SDL_SCANCODE_KP_4, dik::NUMPAD4},
    {SDL_SCANCODE_KP_5, dik::NUMPAD5},
    {SDL_SCANCODE_KP_6, dik::NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, dik::ADD},
    {SDL_SCANCODE_KP_1, dik::NUMPAD1},
    {SDL_SCANCODE_KP_2, dik::NUMPAD2},
    {SDL_SCANCODE_KP_3, dik::NUMPAD3},
    {SDL_SCANCODE_KP_0, dik::NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, dik::DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, dik::OEM_102},
    {SDL_SCANCODE_F11, dik::F11},
    {SDL_SCANCODE_F12, dik::F12},
    {SDL_SCANCODE_F13, dik::F13},
    {SDL_SCANCODE_F14, dik::F14},
    {SDL_SCANCODE_F15, dik::F15},
    {SDL_SCANCODE_INTERNATIONAL2, dik::KANA},
    {SDL_SCANCODE_INTERNATIONAL1, dik::ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, dik::CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, dik::NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, dik::YEN},
    {SDL_SCANCODE_KP_EQUALS, dik::NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, dik::PREVTRACK},
    {SDL_SCANCODE_STOP, dik::STOP},
    {SDL_SCANCODE_AUDIONEXT, dik::NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, dik::NUMPADENTER},
    {SDL_SCANCODE_RCTRL, dik::RCONTROL},
    {SDL_SCANCODE_MUTE, dik::MUTE},
    {SDL_SCANCODE_AUDIOMUTE, dik::MUTE},
    {SDL_SCANCODE_CALCULATOR, dik::CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, dik::PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, dik::MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, dik::VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, dik::VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, dik::WEBHOME},
    {SDL_SCANCODE_KP_COMMA, dik::NUMPADCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, dik::DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, dik::SYSRQ},
    {SDL_SCANCODE_SYSREQ, dik::SYSRQ},
    {SDL_SCANCODE_RALT, dik::RMENU},
    {SDL_SCANCODE_PAUSE, dik::PAUSE},
    {SDL_SCANCODE_HOME, dik::HOME},
    {SDL_SCANCODE_UP, dik::UP},
    {SDL_SCANCODE_PAGEUP, dik::PRIOR},
    {SDL_SCANCODE_LEFT, dik::LEFT},
    {SDL_SCANCODE_RIGHT, dik::RIGHT},
    {SDL_SCANCODE_END, dik::END},
    {SDL_SCANCODE_DOWN, dik::DOWN},
    {SDL_SCANCODE_PAGEDOWN, dik::NEXT},
    {SDL_SCANCODE_INSERT, dik::INSERT},
    {SDL_SCANCODE_DELETE, dik::DEL},
    {SDL_SCANCODE_LGUI, dik::LWIN},
    {SDL_SCANCODE_RGUI, dik::RWIN},
    {SDL_SCANCODE_APPLICATION, dik::APPS},
    {SDL_SCANCODE_MENU, dik::APPS},
    {SDL_SCANCODE_POWER, dik::POWER},
    {SDL_SCANCODE_SLEEP, dik::SLEEP},
    {SDL_SCANCODE_AC_SEARCH, dik::WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, dik::WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, dik::WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, dik::WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, dik::WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, dik::WEBBACK},
    {SDL_SCANCODE_COMPUTER, dik::MYCOMPUTER},
    {SDL_SCANCODE_MAIL, dik::MAIL},
    {SDL_SCANCODE_MEDIASELECT, dik::MEDIASELECT},
};

// Runs during compilation because kTable is constexpr. A row whose scancode lay outside the array
// would therefore stop the build instead of writing past the end.
constexpr std::array<u8, SDL_NUM_SCANCODES> build_table() {
  // The braces zero the whole array, which is what makes an unlisted scancode such as
  // SDL_SCANCODE_UNKNOWN come out as 0, no key.
  std::array<u8, SDL_NUM_SCANCODES> t{};
  // The scancode is the index and the key number the value: SDL_SCANCODE_KP_ENTER stores 0x9C in
  // its slot, while SDL_SCANCODE_RETURN stores 0x1C, so the two Enter keys remain distinct.
  for (const ScancodeKey& e : kScancodeKeys) t[e.scancode] = e.key;
  return t;
}
// A compile-time constant needs no start-up code, so a lookup works even from the constructor of a
// global in another source file.
constexpr std::array<u8, SDL_NUM_SCANCODES> kTable = build_table();

}  // namespace

// A plain array read after a range check. Callers can rely on 0 meaning no key, since no number in
// dik.h is 0: deliver_key drops it and the keyboard's object list skips it. Keep it that way when
// adding keys, or the new key would go unreported.
u8 dik_from_scancode(int sdl_scancode) {
  // SDL_NUM_SCANCODES is the array's length, so the last valid index is one less. The parameter is
  // a plain int, and a negative value has to be turned away here, before the cast to size_t below
  // would make it a huge index.
  if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) return 0;
  return kTable[size_t(sdl_scancode)];
}

}  // namespace plat
