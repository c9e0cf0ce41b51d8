/*
 * Loads the street light table into records, attaches a model to each, and answers lookups by
 * model name. The models are raw pointers owned by the records, so loading and unloading must stay
 * paired: a second load without an unload between does nothing.
 */
#include "game/tables/street_light_res.h"

#include "core/misc.h"
#include "game/tables/table_model.h"

StreetLightRes street_light_res;

void StreetLightRes::init() {
  if (loaded()) return;
  load_rows(kTable, 110, [](StreetLightInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.model_name, 0, 32);
    row.text(r.glow_texture, 32, 32);
    r.lit = Misc::to_upper(static_cast<unsigned char>(row.letter(64))) == 'Y' ? 1 : 0;
    r.glow_x = float(row.real(65, 8));
    r.glow_y = float(row.real(73, 8));
    r.glow_z = float(row.real(81, 8));
    r.glow_width = float(row.real(89, 8));
    r.glow_height = float(row.real(97, 8));
    r.billboard_mode = billboard_mode_of(row.key(105, 5));
    r.model = table_model::load(kModelFolder, r.model_name);
  });
}

// Models go first, because clearing the records would lose the only pointers held here to them.
void StreetLightRes::deinit() {
  for (StreetLightInfo& r : records_) {
    table_model::release(r.model);
    r.model = nullptr;
  }
  clear_records();
}

i16 StreetLightRes::search(const char* model_name) const {
  return i16(first_nocase(&StreetLightInfo::model_name, model_name));
}

// Unknown or empty words fall through to the fully facing mode.
i32 StreetLightRes::billboard_mode_of(const char* word) {
  if (equal_nocase(word, "xyOnZ")) return StreetLightInfo::kAboutZ;
  if (equal_nocase(word, "yzOnZ")) return StreetLightInfo::kYzOnZ;
  return StreetLightInfo::kFacing;
}
