/*
 * Loads the kinds of place from their table and gives each an exterior model on demand. init
 * stores the number of the texture effect that shares the kind's name, so the effects must be
 * loaded before it; get_model later uses that number to bind the effect to the fresh model.
 */
#include "game/tables/place_res.h"

#include <algorithm>

#include "app/sys.h"
#include "core/err.h"
#include "game/tables/table_model.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"

PlaceRes place_res;

namespace {

// Each material a slot of the effect names takes the slot's textures and
// the effect word; a slot names a material by its number from 0.
void bind_tex_effect(ActorDef& def, u32 effect_id) {
  const TexEffect* effect = tex_effect_res.get(i32(effect_id));
  Plane* plane = table_model::mesh(&def);
  if (!effect || !plane) return;
  for (i32 m = plane->material_count - 1; m >= 0; --m) {
    i32 slot = -1;
    // The lowest slot naming material m wins; a material no slot names is left as it was.
    for (i32 j = 0; j < TexEffect::kVariants && slot < 0; ++j)
      if (effect->variant_key[j] == m) slot = j;
    if (slot < 0) continue;
    PlaneMaterial& mat = plane->materials[m];
    for (i32 s = std::min<i32>(effect->layer_count[slot], TexEffect::kLayers); s >= 1; --s) {
      Texture* t = texture_manager.get_texture(effect->texture_name[slot][s - 1], TextureManager::kKind2D, 0, 0);
      mat.set_texture(s - 1, t);
      if (t) texture_manager.release_texture(t);
    }
    mat.flags |= PlaceRes::kTexEffectFlag;
    // Effect 5 in slot 2 gives 0x1020005. The effect number must stay below 0x10000 or it would
    // run into the slot bits.
    mat.shade_mode = effect_id | 0x1000000u | u32(slot) << 16;
  }
}

}  // namespace

ActorDef* PlaceInfo::get_model() {
  use_time = sys.last_ms;
  if (model) return model;
  model = table_model::load(PlaceRes::kModelFolder, name);
  if (tex_effect) bind_tex_effect(*model, tex_effect);
  load_time = sys.last_ms;
  // After the loading call use_time reads 0; the next call stamps it.
  use_time = 0;
  return model;
}

void PlaceInfo::unload_model() {
  table_model::release(model);
  model = nullptr;
  load_time = use_time = 0;
}

void PlaceRes::init() {
  deinit();
  load_rows(kTable, 37, [](PlaceInfo& r, const TableRow& row, i16 id) {
    row.text(r.name, 0, 32);
    const i32 w = row.number(32, 2), d = row.number(34, 2);
    // Tested before the cast to u8; two columns hold at most 99, so the cast loses nothing.
    if (w <= 0 || d <= 0) err.fatal("PLACE record %d (%s): its width and depth must be above 0", id, r.name);
    r.width = u8(w);
    r.depth = u8(d);
    r.has_model = row.letter(36) == 'Y' ? 1 : 0;
    r.id = id;
    r.tex_effect = u32(std::max(tex_effect_res.find_effect(r.name), 0));
    r.init();
  });
}

void PlaceRes::deinit() {
  for (i32 i = count(); i >= 1; --i) (*this)[i].deinit();
  clear_records();
}

i16 PlaceRes::search(const char* name) const { return i16(last_nocase(&PlaceInfo::name, name)); }
