/*
 * Turns a seed into timed pointer, button, wheel, key and close inputs, and turns such inputs into
 * text and a digest for reports. RandomPlayer::step is called frame by frame: once its queue is
 * empty and the pause is over, plan rolls for one gesture and queues its parts by frame, and step
 * hands out those that are due. Every random choice draws from the single state_, so adding,
 * dropping or reordering a draw, or resizing a key table, changes what a seed plays from there on.
 * InputLog stands apart and records what its caller adds.
 */
#include "soak_player.h"

#include <algorithm>
#include <cstdio>

#include "platform/input/dik.h"

namespace soak {

namespace {

// A modifier held around a hotkey.
constexpr u8 kSoakNoModifier = 0;

// A modifier of 0 means the key is pressed alone, as press_key tests it for zero.
struct SoakHotkey {
  u8 modifier, key;
};

// The keys that work everywhere (quick save and load, the full-screen
// switch, screenshots, the display switches, the developer city switch,
// the contest bonus) and the keys the panels answer.
constexpr SoakHotkey kSoakHotkeys[] = {
    {dik::LCONTROL, dik::S},       {dik::LCONTROL, dik::L},     {dik::LMENU, dik::RETURN}, {dik::LMENU, dik::S},
    {kSoakNoModifier, dik::SYSRQ}, {kSoakNoModifier, dik::F11}, {dik::LCONTROL, dik::N1},  {dik::LCONTROL, dik::N2},
    {dik::LCONTROL, dik::N3},      {dik::LCONTROL, dik::N4},    {dik::LCONTROL, dik::N5},  {dik::LCONTROL, dik::N6},
    {dik::LCONTROL, dik::N7},      {dik::LSHIFT, dik::TAB},     {dik::LSHIFT, dik::A},     {dik::LCONTROL, dik::A},
};
// Shift and Alt with F: the contest's score bonus, one key more.
constexpr SoakHotkey kSoakContestBonus = {dik::LMENU, dik::F};

// Must stay in alphabetical order: soak_key_name uses the index found here to pick the letter's
// name from kAlphabet.
constexpr u8 kSoakLetters[] = {dik::A, dik::B, dik::C, dik::D, dik::E, dik::F, dik::G, dik::H, dik::I,
                               dik::J, dik::K, dik::L, dik::M, dik::N, dik::O, dik::P, dik::Q, dik::R,
                               dik::S, dik::T, dik::U, dik::V, dik::W, dik::X, dik::Y, dik::Z};
constexpr u8 kSoakOtherKeys[] = {dik::SPACE, dik::TAB,  dik::BACK,  dik::N0,     dik::N1,     dik::N5,    dik::N9,
                                 dik::F1,    dik::F2,   dik::F3,    dik::F4,     dik::F5,     dik::F10,   dik::F12,
                                 dik::UP,    dik::DOWN, dik::LEFT,  dik::RIGHT,  dik::PRIOR,  dik::NEXT,  dik::HOME,
                                 dik::END,   dik::ADD,  dik::MINUS, dik::EQUALS, dik::INSERT, dik::PERIOD};

struct SoakKeyName {
  u8 key;
  const char* name;
};
// Used for the log's text only; a key in neither this table nor kSoakLetters is still played, but
// printed by number alone.
constexpr SoakKeyName kSoakKeyNames[] = {
    {dik::ESCAPE, "Esc"},        {dik::RETURN, "Enter"},  {dik::SPACE, "Space"}, {dik::TAB, "Tab"},
    {dik::BACK, "Backspace"},    {dik::LCONTROL, "Ctrl"}, {dik::LMENU, "Alt"},   {dik::LSHIFT, "Shift"},
    {dik::SYSRQ, "PrintScreen"}, {dik::F11, "F11"},       {dik::UP, "Up"},       {dik::DOWN, "Down"},
    {dik::LEFT, "Left"},         {dik::RIGHT, "Right"},
};

// Gives an empty string, not null, for a key without a name; describe reads the first character
// unchecked.
const char* soak_key_name(u8 key) {
  for (const SoakKeyName& k : kSoakKeyNames)
    if (k.key == key) return k.name;
  for (size_t i = 0; i < sizeof kSoakLetters; ++i)
    if (kSoakLetters[i] == key) {
      static const char* const kAlphabet[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                              "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
      return kAlphabet[i];
    }
  return "";
}

}  // namespace

void add_asked_areas(std::vector<Area>& targets, const std::vector<Area>& asked) {
  for (const Area& a : asked) {
    // Corners are inclusive, so x2 = -1 or x1 = 1024 is just off the screen. An area partly on it
    // is kept unclipped, and pick_point clamps the point later.
    if (a.x2 < 0 || a.y2 < 0 || a.x1 >= RandomPlayer::kWidth || a.y1 >= RandomPlayer::kHeight) continue;
    // Widened before the subtraction, so far-apart corners cannot overflow 32 bits.
    const i64 w = i64(a.x2) - a.x1 + 1, h = i64(a.y2) - a.y1 + 1;
    // Compares twice the area with the screen's 786432 pixels: {0, 0, 1023, 400} gives 2 * 1024 *
    // 401 = 821248 and is dropped, while exactly half the screen stays.
    if (2 * w * h > i64(RandomPlayer::kWidth) * RandomPlayer::kHeight) continue;
    // The search covers areas pushed earlier in this loop too, so one asked twice goes in once.
    if (std::find(targets.begin(), targets.end(), a) != targets.end()) continue;
    targets.push_back(a);
  }
}

std::string describe(const Input& input) {
  char line[96];
  const unsigned long long f = input.frame;
  switch (input.kind) {
    case Input::cursor:
      std::snprintf(line, sizeof line, "frame %llu: pointer to %d,%d", f, input.a, input.b);
      break;
    case Input::button:
      std::snprintf(line, sizeof line, "frame %llu: %s %s", f, input.a == 0 ? "left" : "right",
                    input.b ? "down" : "up");
      break;
    case Input::wheel:
      std::snprintf(line, sizeof line, "frame %llu: wheel %+d", f, input.a);
      break;
    case Input::close:
      std::snprintf(line, sizeof line, "frame %llu: the window's close box", f);
      break;
    case Input::key:
      // The space after the name is printed only when there is a name, so an unnamed key leaves no
      // double space.
      std::snprintf(line, sizeof line, "frame %llu: key 0x%02X %s%s%s", f, unsigned(input.a),
                    soak_key_name(u8(input.a)), *soak_key_name(u8(input.a)) ? " " : "", input.b ? "down" : "up");
      break;
  }
  return line;
}

void InputLog::add(const Input& input) {
  ++total_;
  // An FNV-style hash over whole fields, sensitive to their order. Going through u32 keeps a
  // negative value from being sign-extended: -1 enters as 0xFFFFFFFF.
  for (const u64 v : {input.frame, u64(input.kind), u64(u32(input.a)), u64(u32(input.b))})
    digest_ = (digest_ ^ v) * 0x100000001B3ull;
  last_.push_back(input);
  // Only the text loses the oldest input; total_ and digest_ still count it.
  if (last_.size() > capacity_) last_.pop_front();
}

std::string InputLog::text() const {
  std::string out;
  for (const Input& i : last_) out += "  " + describe(i) + "\n";
  return out;
}

u64 RandomPlayer::next() {
  // splitmix64: the same numbers on every machine and library.
  u64 z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// With errands, 85 in 100 points fall in one; of the other 15, 12 go to the targets, if there are
// any, and 3 anywhere. An empty list skips its draw, so a replay needs the same lists as well as
// the same seed.
void RandomPlayer::pick_point(const std::vector<Area>& targets, i32& x, i32& y) {
  const bool errand = !errands_.empty() && below(100) < 85;
  if (errand || (!targets.empty() && below(100) < 80)) {
    const std::vector<Area>& from = errand ? errands_ : targets;
    const Area& a = from[below(u32(from.size()))];
    // The + 1 lets the far corner be hit: x1 = 300 and x2 = 339 draw 0 to 39.
    x = a.x1 + i32(below(u32(a.x2 - a.x1 + 1)));
    y = a.y1 + i32(below(u32(a.y2 - a.y1 + 1)));
  } else {
    x = i32(below(kWidth));
    y = i32(below(kHeight));
  }
  // An area may hang over the edge: a y of 790 drawn from one that ends at 800 becomes 767.
  x = x < 0 ? 0 : x >= kWidth ? kWidth - 1 : x;
  y = y < 0 ? 0 : y >= kHeight ? kHeight - 1 : y;
}

// Moves first and presses a frame later. A double click planned at frame 10 goes down at 11, up at
// 12, down at 13 and up at 14.
void RandomPlayer::click(u64 frame, int button, int times, i32 x, i32 y) {
  at(frame, Input::cursor, x, y);
  for (int t = 0; t < times; ++t) {
    at(frame + 1 + u64(2 * t), Input::button, button, 1);
    at(frame + 2 + u64(2 * t), Input::button, button, 0);
  }
}

// The modifier goes down before the key and up after it, so it is held for the whole press; inputs
// of one frame keep their queue order.
void RandomPlayer::press_key(u64 frame, u8 key, u8 modifier) {
  if (modifier) at(frame, Input::key, modifier, 1);
  at(frame, Input::key, key, 1);
  at(frame + 1, Input::key, key, 0);
  if (modifier) at(frame + 1, Input::key, modifier, 0);
}

void RandomPlayer::plan(u64 frame, const std::vector<Area>& targets, u64 quiet_frames) {
  i32 x = 0, y = 0;
  // Comes before any draw. The 60 idle frames keep step from planning again at once; if
  // quiet_frames is still as high after them, the window is closed again.
  if (quiet_frames >= kBoredFrames) {
    at(frame, Input::close, 0);
    idle_until_ = frame + 60;
    return;
  }
  // The thresholds are cumulative, in percent: 20 idle, 10 move, 30 click, 4 double click, 4 right
  // click, 8 drag, 6 wheel and the last 18 keys.
  const u32 roll = below(100);
  if (roll < 20) {
    // Let the game run: mostly a moment, now and then long enough for the
    // clock to move on.
    idle_until_ = frame + (below(50) == 0 ? 100 + below(500) : 1 + below(30));
  } else if (roll < 30) {
    pick_point(targets, x, y);
    at(frame, Input::cursor, x, y);
  } else if (roll < 60) {
    pick_point(targets, x, y);
    click(frame, 0, 1, x, y);
  } else if (roll < 64) {
    pick_point(targets, x, y);
    click(frame, 0, 2, x, y);
  } else if (roll < 68) {
    pick_point(targets, x, y);
    click(frame, 1, 1, x, y);
  } else if (roll < 76) {
    // A drag with either button: down, a few moves, up.
    const int button = below(4) == 0 ? 1 : 0;
    pick_point(targets, x, y);
    at(frame, Input::cursor, x, y);
    at(frame + 1, Input::button, button, 1);
    const u32 moves = 2 + below(8);
    for (u32 m = 0; m < moves; ++m) {
      x += i32(below(121)) - 60;
      y += i32(below(121)) - 60;
      // Clamped at every move, so the next offset of -60 to 60 starts from a point on the screen.
      x = x < 0 ? 0 : x >= kWidth ? kWidth - 1 : x;
      y = y < 0 ? 0 : y >= kHeight ? kHeight - 1 : y;
      at(frame + 2 + m, Input::cursor, x, y);
    }
    // One frame after the last move: with 2 moves from frame 100, down is at 101, the moves at 102
    // and 103, up at 104.
    at(frame + 2 + moves, Input::button, button, 0);
  } else if (roll < 82) {
    pick_point(targets, x, y);
    at(frame, Input::cursor, x, y);
    at(frame + 1, Input::wheel, (below(2) ? 1 : -1) * i32(1 + below(3)));
  } else {
    // Cumulative again: 20 Esc, 12 Enter, 30 letters, 16 hotkeys, 2 the contest bonus, 20 other
    // keys.
    const u32 which = below(100);
    if (which < 20) {
      press_key(frame, dik::ESCAPE, kSoakNoModifier);
    } else if (which < 32) {
      press_key(frame, dik::RETURN, kSoakNoModifier);
    } else if (which < 62) {
      press_key(frame, kSoakLetters[below(sizeof kSoakLetters)], kSoakNoModifier);
    } else if (which < 78) {
      const SoakHotkey& h = kSoakHotkeys[below(sizeof kSoakHotkeys / sizeof kSoakHotkeys[0])];
      press_key(frame, h.key, h.modifier);
    } else if (which < 80) {
      // press_key holds one modifier only, so Shift is wrapped around it by hand and released
      // last, on the same frame as the key.
      at(frame, Input::key, dik::LSHIFT, 1);
      press_key(frame, kSoakContestBonus.key, kSoakContestBonus.modifier);
      at(frame + 1, Input::key, dik::LSHIFT, 0);
    } else {
      press_key(frame, kSoakOtherKeys[below(sizeof kSoakOtherKeys)], kSoakNoModifier);
    }
  }
}

std::vector<Input> RandomPlayer::step(u64 frame, const std::vector<Area>& targets, u64 quiet_frames) {
  // Waiting for an empty queue lets a gesture finish, releases included, before another starts.
  if (pending_.empty() && frame >= idle_until_) plan(frame, targets, quiet_frames);
  std::vector<Input> out;
  while (!pending_.empty() && pending_.front().frame <= frame) {
    Input i = pending_.front();
    pending_.pop_front();
    // If frames were skipped, overdue inputs come out together, stamped with the frame they are
    // really fed in.
    i.frame = frame;
    if (i.kind == Input::cursor) x_ = i.a, y_ = i.b;
    out.push_back(i);
  }
  return out;
}

}  // namespace soak
