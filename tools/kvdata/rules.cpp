// The content rules of the demo data set, registered in order: the first
// rule that claims an entry builds it.
#include "lib/content_build.h"

// These functions are declared here and not in a shared header. A definition with another
// signature or namespace still compiles in its own file and fails only at link time.
void register_table_rules();
void register_text_rules();
void register_shader_rules();
void register_texture_rules();
void register_fragment_rules();
void register_cursor_rules();
void register_texscript_rules();
void register_model_rules();
void register_anim_rules();
void register_audio_rules();
void register_movie_rules();
void register_gameplay_rules();
void register_light_rules();
void register_road_rules();
void register_city_rules();
void register_city_file_rules();
void register_firm_layout_rules();
void register_opinion_rules();
void register_place_rules();

// Handed to kvdata_main as a callback. A new group of rules needs both a declaration above and a
// call here, and its place among the calls matters whenever two rules could claim the same entry.
void register_content_rules() {
  register_table_rules();
  register_text_rules();
  register_shader_rules();
  register_texture_rules();
  register_fragment_rules();
  register_cursor_rules();
  register_texscript_rules();
  register_model_rules();
  register_anim_rules();
  register_audio_rules();
  register_movie_rules();
  register_gameplay_rules();
  register_light_rules();
  register_road_rules();
  register_city_rules();
  register_city_file_rules();
  register_firm_layout_rules();
  register_opinion_rules();
  register_place_rules();
}
