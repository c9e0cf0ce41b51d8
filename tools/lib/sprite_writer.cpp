/*
 * Writes a sprite description as text in one pass: the header's settings, its animation lines,
 * then the frame blocks in their given order. An unset optional writes nothing, so a value equal
 * to zero or false still appears once it is set.
 */
#include "lib/sprite_writer.h"

#include <sstream>

namespace kvtools {

namespace {

// The array's size sets how many numbers follow the keyword: a rect of 0, 0, 32, 48 gives "  rect
// 0 0 32 48".
template <size_t N>
void put_values(std::ostringstream& out, const char* keyword, const std::array<int, N>& values) {
  out << "  " << keyword;
  for (int v : values) out << ' ' << v;
  out << "\r\n";
}

}  // namespace

std::string write_sprite_text(const SpriteText& text) {
  std::ostringstream out;
  out << "sprite " << text.name << " {\r\n";
  // The outer test asks whether the setting was given, the inner one its value; a given false
  // writes "animated no".
  if (text.animated) out << "  animated " << (*text.animated ? "yes" : "no") << "\r\n";
  if (text.sprite_dir) out << "  sprite_dir " << *text.sprite_dir << "\r\n";
  if (text.bitmap_dir) out << "  bitmap_dir " << *text.bitmap_dir << "\r\n";
  if (text.pixel_length) out << "  pixel_length " << *text.pixel_length << "\r\n";
  for (const SpriteTextAnimation& a : text.animations) {
    out << "  animation " << a.name;
    // A looping animation "walk" of 400 ms becomes "  animation walk, 400, loop".
    if (a.duration) out << ", " << *a.duration;
    if (a.loop) out << ", loop";
    out << "\r\n";
  }
  if (text.close_header) out << "}\r\n";
  for (const SpriteTextFrame& f : text.frames) {
    out << "frame {\r\n";
    if (f.direction) out << "  direction " << *f.direction << "\r\n";
    if (f.animation) out << "  animation " << *f.animation << "\r\n";
    if (f.anim_time) out << "  anim_time " << *f.anim_time << "\r\n";
    if (f.linear_frame) out << "  linear_frame " << *f.linear_frame << "\r\n";
    if (f.sub_frame) out << "  sub_frame " << *f.sub_frame << "\r\n";
    if (f.texture) out << "  texture " << *f.texture << "\r\n";
    if (f.rect) put_values(out, "rect", *f.rect);
    if (f.offset) put_values(out, "offset", *f.offset);
    if (f.hotspot) put_values(out, "hotspot", *f.hotspot);
    if (f.color_op) out << "  color_op " << *f.color_op << "\r\n";
    if (f.alpha_op) out << "  alpha_op " << *f.alpha_op << "\r\n";
    if (f.alpha) out << "  alpha " << *f.alpha << "\r\n";
    if (f.color) put_values(out, "color", *f.color);
    // These come after the frame's own settings and gain only the indent and the line end.
    for (const std::string& line : f.lines) out << "  " << line << "\r\n";
    out << "}\r\n";
  }
  return out.str();
}

}  // namespace kvtools
