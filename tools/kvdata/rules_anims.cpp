// Content rules for animation sets: NAME.anim sources become NAME.AM2,
// NAME.AM3 and, when asked, the compiled NAME.AMT.
#include "lib/anim_source.h"
#include "lib/content_build.h"

void register_anim_rules() {
  for (kvtools::ContentRule& rule : kvtools::anim_content_rules()) kvtools::register_rule(std::move(rule));
}
