#pragma once
// Keyboard key numbers of the buffered keyboard device: the hardware scan
// code of each key position (extended keys with 0x80 added). The game's key
// layout, hotkeys and key names are written against these numbers.
#include "platform/types.h"

namespace dik {

constexpr u8 ESCAPE = 0x01;
constexpr u8 N1 = 0x02, N2 = 0x03, N3 = 0x04, N4 = 0x05, N5 = 0x06;
constexpr u8 N6 = 0x07, N7 = 0x08, N8 = 0x09, N9 = 0x0A, N0 = 0x0B;
constexpr u8 MINUS = 0x0C;
constexpr u8 EQUALS = 0x0D;
constexpr u8 BACK = 0x0E;
constexpr u8 TAB = 0x0F;
constexpr u8 Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14;
constexpr u8 Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19;
constexpr u8 LBRACKET = 0x1A;
constexpr u8 RBRACKET = 0x1B;
constexpr u8 RETURN = 0x1C;
constexpr u8 LCONTROL = 0x1D;
constexpr u8 A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22;
constexpr u8 H = 0x23, J = 0x24, K = 0x25, L = 0x26;
constexpr u8 SEMICOLON = 0x27;
constexpr u8 APOSTROPHE = 0x28;
constexpr u8 GRAVE = 0x29;
constexpr u8 LSHIFT = 0x2A;
constexpr u8 BACKSLASH = 0x2B;
constexpr u8 Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32;
constexpr u8 COMMA = 0x33;
constexpr u8 PERIOD = 0x34;
constexpr u8 SLASH = 0x35;
constexpr u8 RSHIFT = 0x36;
constexpr u8 MULTIPLY = 0x37;  // keypad *
constexpr u8 LMENU = 0x38;     // left Alt
constexpr u8 SPACE = 0x39;
constexpr u8 CAPITAL = 0x3A;  // Caps Lock
constexpr u8 F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F;
constexpr u8 F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr u8 NUMLOCK = 0x45;
constexpr u8 SCROLL = 0x46;
constexpr u8 NUMPAD7 = 0x47, NUMPAD8 = 0x48, NUMPAD9 = 0x49;
constexpr u8 SUBTRACT = 0x4A;  // keypad -
constexpr u8 NUMPAD4 = 0x4B, NUMPAD5 = 0x4C, NUMPAD6 = 0x4D;
constexpr u8 ADD = 0x4E;  // keypad +
constexpr u8 NUMPAD1 = 0x4F, NUMPAD2 = 0x50, NUMPAD3 = 0x51;
constexpr u8 NUMPAD0 = 0x52;
constexpr u8 DECIMAL = 0x53;  // keypad .
constexpr u8 OEM_102 = 0x56;  // the extra key beside left Shift
constexpr u8 F11 = 0x57, F12 = 0x58;
constexpr u8 F13 = 0x64, F14 = 0x65, F15 = 0x66;
constexpr u8 KANA = 0x70;
constexpr u8 ABNT_C1 = 0x73;
constexpr u8 CONVERT = 0x79;
constexpr u8 NOCONVERT = 0x7B;
constexpr u8 YEN = 0x7D;
constexpr u8 ABNT_C2 = 0x7E;
constexpr u8 NUMPADEQUALS = 0x8D;
constexpr u8 PREVTRACK = 0x90;
constexpr u8 AT = 0x91;
constexpr u8 COLON = 0x92;
constexpr u8 UNDERLINE = 0x93;
constexpr u8 KANJI = 0x94;
constexpr u8 STOP = 0x95;
constexpr u8 NEXTTRACK = 0x99;
constexpr u8 NUMPADENTER = 0x9C;
constexpr u8 RCONTROL = 0x9D;
constexpr u8 MUTE = 0xA0;
constexpr u8 CALCULATOR = 0xA1;
constexpr u8 PLAYPAUSE = 0xA2;
constexpr u8 MEDIASTOP = 0xA4;
constexpr u8 VOLUMEDOWN = 0xAE;
constexpr u8 VOLUMEUP = 0xB0;
constexpr u8 WEBHOME = 0xB2;
constexpr u8 NUMPADCOMMA = 0xB3;
constexpr u8 DIVIDE = 0xB5;  // keypad /
constexpr u8 SYSRQ = 0xB7;   // Print Screen
constexpr u8 RMENU = 0xB8;   // right Alt (AltGr)
constexpr u8 PAUSE = 0xC5;
constexpr u8 HOME = 0xC7;
constexpr u8 UP = 0xC8;
constexpr u8 PRIOR = 0xC9;  // Page Up
constexpr u8 LEFT = 0xCB;
constexpr u8 RIGHT = 0xCD;
constexpr u8 END = 0xCF;
constexpr u8 DOWN = 0xD0;
constexpr u8 NEXT = 0xD1;  // Page Down
constexpr u8 INSERT = 0xD2;
constexpr u8 DEL = 0xD3;
constexpr u8 LWIN = 0xDB;
constexpr u8 RWIN = 0xDC;
constexpr u8 APPS = 0xDD;
constexpr u8 POWER = 0xDE;
constexpr u8 SLEEP = 0xDF;
constexpr u8 WAKE = 0xE3;
constexpr u8 WEBSEARCH = 0xE5;
constexpr u8 WEBFAVORITES = 0xE6;
constexpr u8 WEBREFRESH = 0xE7;
constexpr u8 WEBSTOP = 0xE8;
constexpr u8 WEBFORWARD = 0xE9;
constexpr u8 WEBBACK = 0xEA;
constexpr u8 MYCOMPUTER = 0xEB;
constexpr u8 MAIL = 0xEC;
constexpr u8 MEDIASELECT = 0xED;

}  // namespace dik

namespace plat {
// The key number of an SDL scancode, 0 for a key the keyboard device does
// not report. One table maps every position.
u8 dik_from_scancode(int sdl_scancode);
}  // namespace plat
