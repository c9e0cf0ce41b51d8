// Content rules for textures: NAME.EXT.texgen sources become the image file
// NAME.EXT, and NAME.texres/ folders become the texture archive NAME.
#include "lib/content_build.h"
#include "lib/texture_source.h"

void register_texture_rules() {
  for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
}
