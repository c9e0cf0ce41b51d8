// Content rule for movies: NAME.EXT.movie sources become movie files.
#include "lib/movie_writer.h"

void register_movie_rules() {
  for (kvtools::ContentRule& rule : kvtools::movie_content_rules()) kvtools::register_rule(std::move(rule));
}
