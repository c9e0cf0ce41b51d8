#pragma once
// The random player of the soak: from a seed alone, frame by frame, pointer
// moves, clicks, double clicks, drags, the wheel and keys (Esc, Enter, the
// hotkeys, letters), its clicks biased to the button areas the last frame
// painted and the areas its panels asked a click about. The same seed and the same areas give the same inputs, so a run
// replays exactly; the log keeps the last inputs for a failure's report.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace soak {

// A screen rectangle at 1024 x 768, corners included.
struct Area {
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Area&) const = default;
};

// One record fed to the game. cursor: a = x, b = y; button: a = button
// (0 left, 1 right), b = down; wheel: a = steps of 120; key: a = key
// number, b = down; close: the window's close box.
struct Input {
  enum Kind : u8 { cursor, button, wheel, key, close };
  u64 frame = 0;
  Kind kind = cursor;
  i32 a = 0, b = 0;
  bool operator==(const Input&) const = default;
};

// The areas the panels asked a click about this frame (`asked`) added to
// the painted buttons' areas (`targets`): those on the screen, smaller than
// half of it (a larger one is a click anywhere, not a button), and not
// there already.
void add_asked_areas(std::vector<Area>& targets, const std::vector<Area>& asked);

// "frame 12: left down", "frame 40: key 0x1C Enter up".
std::string describe(const Input& input);

// The last `capacity` inputs, oldest first, and how many there were.
class InputLog {
 public:
  explicit InputLog(size_t capacity = 200) : capacity_(capacity) {}
  void add(const Input& input);
  const std::deque<Input>& last() const { return last_; }
  u64 total() const { return total_; }
  // A digest of every input so far: two runs that fed the same inputs
  // have the same one.
  u64 digest() const { return digest_; }
  // One line an input.
  std::string text() const;

 private:
  size_t capacity_;
  std::deque<Input> last_;
  u64 total_ = 0;
  u64 digest_ = 0xCBF29CE484222325ull;
};

class RandomPlayer {
 public:
  static constexpr i32 kWidth = 1024, kHeight = 768;
  // A player who has found no screen new to this run of the program for so
  // many frames closes the window (and starts the program again).
  static constexpr u64 kBoredFrames = 2500;

  explicit RandomPlayer(u64 seed) : state_(seed) {}

  // The inputs of `frame`; call once a frame, frames in rising order.
  // `targets`: the button areas the last frame showed; `quiet_frames`: the
  // frames since a screen new to this run of the program last showed.
  std::vector<Input> step(u64 frame, const std::vector<Area>& targets, u64 quiet_frames = 0);

  // Buttons on the way to what random clicks seldom reach (a restaurant's
  // storey, a place): while there are any, most points are taken in them.
  void set_errands(std::vector<Area> errands) { errands_ = std::move(errands); }

  // Where the pointer is after the inputs so far.
  i32 x() const { return x_; }
  i32 y() const { return y_; }

 private:
  u64 next();
  u32 below(u32 n) { return u32(((next() >> 32) * u64(n)) >> 32); }
  // A point in an errand's button (most times, while there are any), one
  // of the targets (most other times) or anywhere.
  void pick_point(const std::vector<Area>& targets, i32& x, i32& y);
  void plan(u64 frame, const std::vector<Area>& targets, u64 quiet_frames);
  void at(u64 frame, Input::Kind kind, i32 a, i32 b = 0) { pending_.push_back({frame, kind, a, b}); }
  void click(u64 frame, int button, int times, i32 x, i32 y);
  void press_key(u64 frame, u8 key, u8 modifier);

  u64 state_;
  u64 idle_until_ = 0;
  i32 x_ = kWidth / 2, y_ = kHeight / 2;
  std::deque<Input> pending_;  // in frame order
  std::vector<Area> errands_;
};

}  // namespace soak
