// Content rules for models: NAME.SMO.model and NAME.AM1.model sources become
// the model streams, and NAME.RES.models/ folders become model archives;
// NAME.RES.headbody sources become the user's head-and-body files.
#include "lib/content_build.h"
#include "lib/head_body_source.h"
#include "lib/model_source.h"

void register_model_rules() {
  for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
  for (kvtools::ContentRule& rule : kvtools::head_body_content_rules()) kvtools::register_rule(std::move(rule));
}
