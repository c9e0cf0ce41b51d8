// Content rules for models: NAME.SMO.model and NAME.AM1.model sources become
// the model streams, and NAME.RES.models/ folders become model archives.
#include "lib/content_build.h"
#include "lib/model_source.h"

void register_model_rules() {
  for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
}
