// Content rules for the mouse cursor shapes and the palettes.
#include "lib/content_build.h"
#include "lib/cursor_source.h"

void register_cursor_rules() {
  for (kvtools::ContentRule& rule : kvtools::cursor_content_rules()) kvtools::register_rule(std::move(rule));
}
