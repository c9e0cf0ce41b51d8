/*
 * Turns the texture records and extension blocks of a model stream into material settings on a
 * plane. Texture records come first: they fill stage 0 of the materials and, in the table form, a
 * texture table that the blocks later index. Each block then adjusts pass, effect, shade mode and
 * texture stages, often according to what earlier blocks left there, so block order matters.
 * Blocks carry no length, so a reader must consume all fields of its entry even when it ignores
 * them.
 */
#include "mesh/model_materials.h"

#include <cstring>
#include <string>

#include "core/err.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "mesh/plane_vertex.h"
#include "mesh/skin.h"
#include "platform/gfx/d3dx9.h"

using namespace model_codes;

namespace {

// Marks an absent texture index in the normal map block, where 0 is a real table index.
constexpr i32 kNone = -1;
constexpr ColorRGBA kNormalMapSpecular(238, 238, 238, 255);
constexpr const char* kEnvironmentReflection = "env-reflection";

// Block ids; the second-texture block is 3 in the skinned kind and 4 in the
// static one, where 3 is the flat-normals switch.
enum BlockId : i32 {
  kBlockTransparency = 1,
  kBlockSpecular = 2,
  kBlockFlatNormals = 3,
  kBlockDuplicate = 5,
  kBlockNormalMap = 6,
  kBlockThirdPass = 7,
  kBlockEffect = 8,
};

void stage0_everywhere(PlaneMaterial& m, i32 from_stage, i32 to_stage) {
  for (i32 s = from_stage; s <= to_stage; ++s) m.set_texture(s, m.textures[0]);
}

// Gives back the reference a lookup returned.
void drop(Texture* t) {
  if (t) t->release();
}

}  // namespace

void VertexColorVariation::add(const float (&rgb)[3]) {
  if (!seen_) {
    std::memcpy(first_, rgb, sizeof first_);
    seen_ = true;
    return;
  }
  // Only colours that are all pure white leave varies_ false: grey (0.5, 0.5, 0.5) given twice
  // sets it, although both are equal. A single colour never sets it.
  const bool same = rgb[0] == first_[0] && rgb[1] == first_[1] && rgb[2] == first_[2];
  const bool white = rgb[0] == 1.0f && rgb[1] == 1.0f && rgb[2] == 1.0f;
  if (!same || !white) varies_ = true;
}

// Vertex colours are used only for a 501 model whose colours vary; otherwise the material gets the
// default ambient colour.
void ModelSetup::decide_vertex_colors(PlaneMaterial& m, bool is_501, const VertexColorVariation& colors) {
  if (is_501 && colors.varies()) {
    m.flags |= kFlagVertexColors;
    return;
  }
  m.set_ambient(kDefaultMaterialColor);
}

// ---------------------------------------------------------------------------
// Texture records

bool ModelSetup::read_texture_record(TextureRule rule, char (&name)[21], i32& image_size, Texture*& texture) {
  // The result tells only whether the record could be read; a texture that cannot be found or made
  // gives true with null here. A non-null texture carries one reference that the caller must drop
  // or keep.
  texture = nullptr;
  if (!stream_.get_texture_name(name)) return false;
  image_size = stream_.get_i32();
  // A negative size counts as no embedded image, and the texture is then looked up by name.
  const i32 image_bytes = image_size > 0 ? image_size : 0;
  // An image that does not fit in the stream is a broken record.
  if (!stream_.fits(image_bytes, 1)) return false;
  const bool new500 = rule != TextureRule::kOld;

  if (Texture* held = texture_manager.find_texture(name)) {
    texture_manager.add_ref(held);
    texture = held;
    // The embedded image is not needed, but it must be passed over so that the next record starts
    // at its place.
    stream_.skip(image_bytes);
    if (image_bytes && rule == TextureRule::kSkinned500) model_poll_input();
    return true;
  }
  if (image_bytes > 0) {
    // Taken before the device is tested, so the stream moves past the image even when no texture
    // can be made from it.
    const u8* image = stream_.in.take_span(size_t(image_bytes));
    IDirect3DTexture9* loaded = nullptr;
    if (sys3d.device && SUCCEEDED(D3DXCreateTextureFromFileInMemory(sys3d.device, image, UINT(image_bytes), &loaded)) &&
        loaded) {
      Texture2D* made = texture_manager.new_texture2d();
      made->attach(loaded, Texture::kKind2D);
      made->set_name(name);
      loaded->Release();
      texture = made;
    }
    if (new500) model_poll_input();
    return true;
  }
  const bool cube = rule != TextureRule::kStatic500 && is_cube_texture_name(name);
  texture =
      texture_manager.get_texture(name, cube ? TextureManager::kKindCube : TextureManager::kKind2D, background_, 0);
  if (rule == TextureRule::kStatic500 || (rule == TextureRule::kSkinned500 && texture)) model_poll_input();
  return true;
}

bool ModelSetup::read_textures_direct(i32 first_material, i32 material_count, i32 texture_count,
                                      const i32* texture_words, bool word_skips_test) {
  char name[21];
  i32 image_size = 0;
  for (i32 i = 0; i < texture_count; ++i) {
    Texture* t = nullptr;
    if (!read_texture_record(TextureRule::kOld, name, image_size, t)) return false;
    const bool transparent = t && t->transparency() == 1;
    for (i32 j = 0; j < material_count; ++j) {
      const i32 word = texture_words[j];
      // The low 31 bits are the texture index and the sign bit is a separate mark: 0x80000003
      // means texture 3, marked. With word_skips_test the mark keeps the material out of the
      // transparent setup below.
      if ((word & 0x7FFFFFFF) != i) continue;
      PlaneMaterial& m = plane_.materials[first_material + j];
      m.set_texture(0, t);
      if (transparent && !(word_skips_test && word < 0)) {
        m.pass = 2;
        m.effect = 10;
        m.shade_mode = kShadeTransparent;
      }
    }
    // This form keeps no table, so the reference from the record is given back once the materials
    // are set.
    drop(t);
  }
  return true;
}

bool ModelSetup::read_texture_table(TextureRule rule, i32 first_material, i32 material_count, const i32* texture_index,
                                    i32 texture_count, Texture** table, char (&name)[21], i32& image_size) {
  for (i32 i = 0; i < texture_count; ++i) {
    Texture* t = nullptr;
    if (!read_texture_record(rule, name, image_size, t)) return false;
    for (i32 j = 0; j < material_count; ++j)
      if (texture_index[j] == i) plane_.materials[first_material + j].set_texture(0, t);
    // The reference moves into the table. A null is stored too, so that indices in later blocks
    // still match the record numbers. After a failure the entries already filled keep their
    // references for the table's owner to release.
    table[i] = t;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Extension blocks

Texture* ModelSetup::entry(Texture* const* table, i32 count, i32 k) const {
  // Indices come from the stream, so one outside the table yields null instead of a bad read.
  return table && k >= 0 && k < count ? table[k] : nullptr;
}

bool ModelSetup::read_blocks(i32 first_material, i32 material_count, Texture* const* table, i32 texture_count) {
  const i32 second_texture_id = skinned() ? 3 : 4;
  for (;;) {
    const i32 id = stream_.get_i32();
    const bool known = id >= 1 && id <= 8 && !(skinned() && id == 4);
    // The first id that is not a block of this kind ends the list, and that is success. Id 4 ends
    // it for a skinned model but is the second-texture block for a static one.
    if (!known) return true;
    // This block holds one value for the whole plane; the others hold one entry per material.
    if (id == kBlockFlatNormals && !skinned()) {
      if (stream_.get_i32() != 0) block_flat_normals();
      continue;
    }
    // Starts false for each block and is shared by its materials, so the normal map block can tell
    // a plane it has just converted from one that was in format 5 before.
    bool switched = false;
    for (i32 j = 0; j < material_count; ++j) {
      PlaneMaterial& m = plane_.materials[first_material + j];
      if (id == second_texture_id) {
        if (!block_second_texture(m, table, texture_count)) return false;
        continue;
      }
      switch (id) {
        case kBlockTransparency:
          block_transparency(m);
          break;
        case kBlockSpecular:
          block_specular(m);
          break;
        case kBlockDuplicate:
          block_duplicate(m);
          break;
        case kBlockNormalMap:
          block_normal_map(m, table, texture_count, switched);
          break;
        case kBlockThirdPass:
          block_third_pass(m);
          break;
        case kBlockEffect:
          block_effect(m);
          break;
        default:
          break;
      }
    }
  }
}

void ModelSetup::block_transparency(PlaneMaterial& m) {
  const i32 t = stream_.get_i32();
  stream_.get_i32();
  m.transparency = u16(t);
  // A value of -1 is stored but leaves pass, effect and shade mode as they were.
  if (t == -1) return;
  // A value of 1, or a base texture with one alpha bit, selects pass 1; other values get the
  // translucent flag and pass 2.
  if (t == 1 || (m.textures[0] && m.textures[0]->alpha_bits() == 1)) {
    m.pass = 1;
    m.effect = 1;
  } else {
    m.flags |= kFlagTranslucent;
    m.pass = 2;
    m.effect = 10;
  }
  m.shade_mode = kShadeTransparent;
}

void ModelSetup::block_specular(PlaneMaterial& m) {
  const i32 s = stream_.get_i32();
  stream_.get_i32();
  // Read before s is tested, because the byte is present in each entry and takes effect below even
  // when s is -1.
  const u8 flag = stream_.get_u8();
  if (s != -1) {
    if (skinned()) {
      m.power = 50.0f;
    } else {
      m.power = 32.0f;
      // Only the colour turns white; the alpha already there is kept.
      m.specular = ColorRGBA(255, 255, 255, m.specular.a);
    }
    m.shade_mode = 19;
    stage0_everywhere(m, 1, 2);
    // Carries an earlier transparency setting along: effect 10 from block_transparency becomes 31,
    // an unset effect becomes 30, and others stay.
    if (m.effect == 0)
      m.effect = 30;
    else if (m.effect == 10)
      m.effect = 31;
  }
  if (flag) m.flags = (m.flags & ~0xFu) | kFlagSpecularLow;
}

void ModelSetup::block_flat_normals() {
  i32 size = 0;
  u8* data = plane_.get_vertex_data(&size);
  const u32 offset = plane_vertex_normal_offset(plane_.vertex_format);
  if (!data || !offset) return;
  // Shared geometry must be separated before the write, or the other users of it would get flat
  // normals too. The data pointer is fetched again because the separation can change it.
  if (plane_.shares_geometry) plane_.unshare();
  data = plane_.get_vertex_data(&size);
  const float up[3] = {0.0f, 0.0f, 1.0f};
  for (i32 v = 0; v < plane_.vertex_count; ++v) std::memcpy(data + size_t(v) * size_t(size) + offset, up, sizeof up);
  plane_.invalidate(Plane::kChangedVertices);
}

bool ModelSetup::block_second_texture(PlaneMaterial& m, Texture* const* table, i32 count) {
  const i32 a = stream_.get_i16();
  const i32 reflection_flags = stream_.get_i16();
  m.mat_flags = a >= 0 ? u8(m.mat_flags | kMatSecondTexture) : u8(m.mat_flags & ~kMatSecondTexture);
  // The index counts from 1: a value of 3 takes table[2] and stores second_texture 2. A 0 sets the
  // second-texture flag above but assigns no texture.
  if (a >= 1 && a <= count) {
    m.shade_mode = 20;
    m.set_texture(1, table[a - 1]);
    m.second_texture = i16(a - 1);
  } else {
    m.second_texture = -1;
  }
  const bool reflection = reflection_flags & 1;
  m.mat_flags = reflection ? u8(m.mat_flags | kMatReflection) : u8(m.mat_flags & ~kMatReflection);
  if (!reflection) return true;
  // The name is read whatever the device can do with it, so the next entry
  // starts at its place.
  char name[21];
  if (!stream_.get_texture_name(name)) return false;
  if (!sys3d.use_cube_maps || !name[0]) return true;
  Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
  if (!t) return true;
  // The stage for the reflection depends on what is in use. Modes 9, 48 and 50 take it in stage 2.
  // Mode 20 has the second texture in stage 1, so that one moves to stage 4 and the reflection
  // takes its place.
  if (m.shade_mode == 9 || m.shade_mode == 48 || m.shade_mode == 50) {
    m.shade_mode = 50;
    m.set_texture(2, t);
  } else if (m.shade_mode == 20) {
    m.shade_mode = 16;
    m.set_texture(4, entry(table, count, m.second_texture));
    m.set_texture(1, t);
  } else {
    m.shade_mode = 14;
    m.set_texture(1, t);
  }
  drop(t);
  return true;
}

void ModelSetup::block_duplicate(PlaneMaterial& m) {
  const i32 flags = stream_.get_i16();
  const bool on = flags & 1;
  m.mat_flags = on ? u8(m.mat_flags | kMatDuplicate) : u8(m.mat_flags & ~kMatDuplicate);
  if (!on) return;
  // Mode 14 already has a reflection in stage 1, so it becomes 15 with its textures untouched;
  // other modes get the base texture copied into stages 1 and 2.
  if (m.shade_mode == 14) {
    m.shade_mode = 15;
  } else {
    stage0_everywhere(m, 1, 2);
    m.shade_mode = 38;
  }
  m.tint = kWhiteColor;
  plane_.set_flag_bit4(true);
}

void ModelSetup::block_normal_map(PlaneMaterial& m, Texture* const* table, i32 count, bool& switched) {
  // All eight values are read before anything is decided, so the early returns below leave the
  // stream at the next material's entry.
  const i32 translucent = stream_.get_i32();
  const i32 normal_map = stream_.get_i32();
  const i32 specular_in_normal_alpha = stream_.get_i32();
  i32 specular_mask = stream_.get_i32();
  const i32 specular_colour_map = stream_.get_i32();
  const i32 reflection = stream_.get_i32();
  i32 reflection_mask = stream_.get_i32();
  const i32 reflection_map = stream_.get_i32();

  auto translucent_step = [&] {
    if (!translucent) return;
    // Applies only to an unset effect, which becomes 10, or to the normal-mapped 20, which becomes
    // 21; effects chosen by other blocks stay.
    if (m.effect != 20 && m.effect != 0) return;
    m.effect = m.effect == 20 ? 21 : 10;
    m.flags |= kFlagTranslucent;
    m.pass = 2;
  };

  if (normal_map != kNone) {
    // A plane in format 5 before this block is left alone. Once the first material has switched
    // it, the later ones must still pass, hence the test of switched.
    if (!sys3d.use_dot3_bump || (plane_.vertex_format == 5 && !switched)) return;
    // With a normal map the reflection mask is the normal map itself, whatever index was read.
    if (reflection) reflection_mask = normal_map;
    if (specular_in_normal_alpha) {
      specular_mask = normal_map;
      if (specular_colour_map == kNone) {
        m.specular = kNormalMapSpecular;
        m.tint = m.specular;
        plane_.set_flag_bit4(true);
      } else if (specular_colour_map != 0) {
        err.fatal("not support specular color standalone texture (model %s)", stream_.name());
      }
    }
    m.set_texture(0, m.textures[0]);
    m.set_texture(1, entry(table, count, normal_map));
    m.effect = 20;
    m.shade_mode = 47;
    // Mode 47 is the plain normal map and 48 adds the specular mask; the reflection step below may
    // raise either to 50.
    if (specular_mask != kNone) {
      if (specular_mask != normal_map)
        err.fatal("not support specular mask standalone texture (model %s)", stream_.name());
      m.shade_mode = 48;
    }
    if (reflection_mask != kNone) {
      if (reflection_map == kNone) {
        Texture* env = texture_manager.get_texture(kEnvironmentReflection, TextureManager::kKindCube, 0, 0);
        if (!env) {
          m.shade_mode = 47;
          return;
        }
        m.shade_mode = 50;
        m.set_texture(2, env);
        drop(env);
      } else {
        m.shade_mode = 50;
        m.set_texture(2, entry(table, count, reflection_map));
      }
    }
    translucent_step();
    // The vertex format belongs to the whole plane, so it is converted once per block. It is read
    // back afterwards, so tangent lighting is turned on only if the plane really reached format 5.
    if (!switched) {
      plane_.set_vertex_format(5, skin_);
      if (plane_.vertex_format == 5 && sys3d.use_dot3_bump) plane_.set_tangent_lighting(true);
      switched = true;
    }
    return;
  }

  if (plane_.vertex_format == 5) return;
  if (reflection) {
    if (!sys3d.use_cube_maps) return;
    if (reflection_map == kNone) {
      if (Texture* env = texture_manager.get_texture(kEnvironmentReflection, TextureManager::kKindCube, 0, 0)) {
        m.set_texture(1, env);
        drop(env);
      } else {
        err.message("Default reflection texture %s not found", kEnvironmentReflection);
      }
    } else {
      m.set_texture(1, entry(table, count, reflection_map));
    }
    if (reflection_mask == kNone) err.fatal("No reflection map assigned! (model %s)", stream_.name());
    Texture* mask = entry(table, count, reflection_mask);
    m.set_texture(2, mask);
    if (!mask)
      err.message("Reflection mask texture not found (diffuse:%s)(model:%s)", m.textures[0] ? m.textures[0]->name : "",
                  stream_.name());
    // Stages 1 and 2 now hold the reflection and its mask, so a second texture moves to stage 4
    // under mode 16. A duplicate material in mode 38 becomes 15, the same mode block_duplicate
    // reaches from 14, so either order of the two blocks agrees.
    if (m.shade_mode == 20 || m.shade_mode == 16) {
      m.set_texture(4, entry(table, count, m.second_texture));
      m.shade_mode = 16;
    } else if (m.shade_mode == 38) {
      m.shade_mode = 15;
    } else if (m.shade_mode != 15) {
      m.shade_mode = 14;
    }
  }
  // Has to follow the reflection step, because light_map picks its stage from the shade mode set
  // there.
  light_map(m);
  translucent_step();
}

// Looks for a companion of the base texture by name, so "wall" leads to "wall_L". When none is
// found the material stays as it was.
void ModelSetup::light_map(PlaneMaterial& m) {
  if (!m.textures[0]) return;
  // The name with "_L", cut to the 64 characters a texture name holds.
  const std::string name = (std::string(m.textures[0]->name) + "_L").substr(0, Texture::kMaxName);
  Texture* t = texture_manager.get_texture(name.c_str(), TextureManager::kKind2D, 0, 0);
  if (!t) return;
  plane_.set_flag_bit4(true);
  plane_.flags2 |= kPlaneFlags2LightMap;
  m.set_light_map(true);
  // The light map goes to the first stage the mode leaves free: 3 after a reflection and its mask,
  // 2 after a second texture, else 1. Mode 16 becomes 18, while 14 and 15 both become 17.
  if (m.shade_mode == 14 || m.shade_mode == 15 || m.shade_mode == 16) {
    m.shade_mode = m.shade_mode == 16 ? 18 : 17;
    m.set_texture(3, t);
  } else if (m.shade_mode == 20) {
    m.shade_mode = 13;
    m.set_texture(2, t);
  } else {
    m.shade_mode = 12;
    m.set_texture(1, t);
  }
  // Sees the duplicate flag only if block_duplicate has already run for this material, so that
  // block has to come earlier in the stream.
  if (m.mat_flags & kMatDuplicate) {
    m.set_mat_flag_bit3(true);
    plane_.set_flag_bit4(true);
    plane_.flags2 |= kPlaneFlags2ThirdPass;
  }
  drop(t);
}

void ModelSetup::block_third_pass(PlaneMaterial& m) {
  const i32 third_pass = stream_.get_i32();
  const i32 flag = stream_.get_i16();
  // Both values must be nonzero; otherwise the material keeps its settings.
  if (!third_pass || !flag) return;
  m.shade_mode = 56;
  m.effect = 43;
  m.pass = 3;
  m.set_mat_flag_bit3(true);
  plane_.set_flag_bit4(true);
  plane_.flags2 |= kPlaneFlags2ThirdPass;
  // Every material drawn in the third pass shows its tint fully; a light-
  // mapped one only when its light map was found.
  for (i32 k = 0; k < plane_.material_count; ++k) {
    PlaneMaterial& other = plane_.materials[k];
    if (!(other.mat_flags & PlaneMaterial::kMatFlagPass3)) continue;
    const u32 s = other.shade_mode;
    // These are the four modes light_map assigns.
    const bool light_mapped = s == 12 || s == 13 || s == 17 || s == 18;
    if (light_mapped && !(other.mat_flags & PlaneMaterial::kMatFlagLightMap)) continue;
    other.tint.a = 255;
  }
}

void ModelSetup::block_effect(PlaneMaterial& m) {
  const i32 on = stream_.get_i32();
  const i32 a = stream_.get_i16();
  const i32 b = stream_.get_i16();
  if (on == -1) return;
  // With both values set the effect is 12, with only the first 11; the second alone changes
  // nothing.
  if (a && b)
    m.effect = 12;
  else if (a)
    m.effect = 11;
}
