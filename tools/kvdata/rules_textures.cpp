// Content rules for textures: NAME.EXT.texgen sources become the image file
// NAME.EXT, NAME.texres/ folders become the texture archive NAME, and
// *.fontgen sources become the glyph textures of the bitmap fonts.
#include "lib/content_build.h"
#include "lib/font_writer.h"
#include "lib/texture_source.h"

void register_texture_rules() {
  for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
  kvtools::register_rule(kvtools::font_content_rule());
}
