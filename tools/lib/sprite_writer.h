#pragma once
// Writer of sprite texts (".SPR"): the header with its settings and
// animation lines, then one frame block per frame, CR LF lines. A setting is
// written only when given; each frame carries only what changes from the
// frame before it, as the reader carries values over.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kvtools {

struct SpriteTextAnimation {
  std::string name;
  std::optional<unsigned> duration;  // ms
  bool loop = false;
};

struct SpriteTextFrame {
  std::optional<int> direction;
  std::optional<std::string> animation;
  std::optional<unsigned> anim_time;
  std::optional<int> linear_frame;
  std::optional<std::string> sub_frame;  // a number or "next"
  std::optional<std::string> texture;
  std::optional<std::array<int, 4>> rect;  // x y w h
  std::optional<std::array<int, 2>> offset;
  std::optional<std::array<int, 2>> hotspot;
  std::optional<int> color_op, alpha_op, alpha;
  std::optional<std::array<int, 3>> color;
  // Further lines as they stand ("rect_nextx 2", "# a note").
  std::vector<std::string> lines;
};

struct SpriteText {
  std::string name;
  std::optional<bool> animated;
  std::optional<int> sprite_dir, bitmap_dir;
  std::optional<float> pixel_length;
  std::vector<SpriteTextAnimation> animations;
  std::vector<SpriteTextFrame> frames;
  // False leaves the header open (a damaged text).
  bool close_header = true;
};

std::string write_sprite_text(const SpriteText& text);

}  // namespace kvtools
