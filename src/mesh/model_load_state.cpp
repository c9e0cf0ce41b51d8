/*
 * Gives back what a resumable load holds and clears its fields for the next one; both the static
 * and the skinned state reset the shared part first, then their own fields.
 */
#include "mesh/model_load_state.h"

#include "core/mem.h"
#include "gfx/texture.h"

void ModelLoadState::free_texture_table() {
  if (!texture_table) return;
  for (i32 i = 0; i < texture_count; ++i)
    if (Texture* t = texture_table[i]) {
      // The slot is cleared before the release, so the table never keeps a pointer whose reference
      // is gone.
      texture_table[i] = nullptr;
      t->release();
    }
  MEM_DEL(texture_table);
  texture_table = nullptr;
}

void ModelLoadState::free_material_table() {
  if (!material_texture_index) return;
  MEM_DEL(material_texture_index);
  material_texture_index = nullptr;
}

void ModelLoadState::release() {
  free_texture_table();
  free_material_table();
}

void ModelLoadState::reset_common() {
  // Must come before the counts are cleared: freeing the texture table runs over texture_count,
  // and a zero there would lose the references.
  release();
  background_textures = 0;
  stage = kIdle;
  result = 0;
  version = 0;
  resume_position = 0;
  material_count = texture_count = lod_count = 0;
  for (float& b : bounds) b = 0;
  first_material = material = strip_length = vertex_count = first_vertex = first_triangle = 0;
  strip_start = 0;
  strip_triangle_count = texture = image_size = 0;
  for (char& c : texture_name) c = 0;
}

void StaticLoadState::reset() {
  reset_common();
  lod = 0;
}

void SkinnedLoadState::reset() {
  reset_common();
  allow_hardware_skinning = 0;
  bone_count = triangle_counter = first_skin_vertex = 0;
}
