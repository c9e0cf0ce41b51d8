// Plane: per-bone scale, rotation and translation through the adjust and
// counter nodes, the bone palette upload, texture-transform stages, and the
// switches between a model's own material modes and translucency.
#include <cmath>

#include "gfx/sys3d.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_tran_res.h"
#include "gfx/texture_manager.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane.h"

namespace {

// The size of the stack buffer in upload_bone_matrices follows from this: 40 bones of 12 floats,
// or 120 registers for each upload call.
constexpr i32 kBonesPerBatch = 40;

float row_length(const Matrix4& m, int row) {
  return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

// The upper 3 x 3 block of an adjust node is diag(scale) x rotation: each
// row carries its axis's scale as its length.
void set_row(Matrix4& m, int row, const Matrix4& direction, float scale) {
  // Only the first three columns are written, so the fourth column and the translation row survive
  // a new scale or rotation.
  for (int c = 0; c < 3; ++c) m.m[row][c] = direction.m[row][c] * scale;
}

// 1 / s, with 0 for a zero scale: a flattened bone flattens its children.
float counter_of(float s) { return s != 0.0f ? 1.0f / s : 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// Bone adjustment

void Plane::set_bone_scale(i32 bone, float sx, float sy, float sz, bool counter) {
  // An index out of range or a plane without its node arrays is ignored silently.
  if (bone < 0 || bone >= node_count || !bones || !bone_adjust || !bone_counter) return;
  if (!adjust_linked) {
    // Each adjust node goes between a bone and its former parent, so what it holds acts on top of
    // the bone's own local matrix.
    for (i32 i = 0; i < node_count; ++i) {
      bone_adjust[i].set_parent(bones[i].parent);
      bones[i].set_parent(&bone_adjust[i]);
    }
    // The children move below the counter node before that node is hung under the bone. In the
    // other order the loop would find the counter node among the children and make it its own
    // parent.
    for (i32 i = 0; i < node_count; ++i) {
      while (TransformNode* child = bones[i].first_child) child->set_parent(&bone_counter[i]);
      bone_counter[i].set_parent(&bones[i]);
    }
    // The relinking covers all the bones at once and must happen only once; a second run would put
    // the nodes into their own chain.
    adjust_linked = 1;
  }
  Matrix4& local = bone_adjust[bone].local;
  const float scale[3] = {sx, sy, sz};
  for (int r = 0; r < 3; ++r) {
    // Keep the row's direction (a turned bone stays turned); a row that a
    // zero scale flattened starts again from its axis.
    const float n = row_length(local, r);
    // A positive scale replaces the old one and does not multiply it: a row (0, 2, 0) with scale 3
    // is divided by its length 2 and becomes (0, 3, 0).
    for (int c = 0; c < 3; ++c) local.m[r][c] = n > 0 ? local.m[r][c] / n * scale[r] : (r == c ? scale[r] : 0.0f);
  }
  bone_adjust[bone].invalidate();

  // With counter set, scales of 2, 4 and 0.5 give a diagonal of 0.5, 0.25 and 2; without it the
  // block is the identity, and the children keep the bone's scale.
  Matrix4& undo = bone_counter[bone].local;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) undo.m[r][c] = r == c ? (counter ? counter_of(scale[r]) : 1.0f) : 0.0f;
  bone_counter[bone].inherit_mode = counter ? 2 : 0;
  bone_counter[bone].invalidate();
}

void Plane::set_bone_translation(i32 bone, float x, float y, float z) {
  if (bone < 0 || bone >= node_count || !bone_adjust) return;
  // The adjust node has no effect until it is linked, and set_bone_scale does the linking. A scale
  // of 1 serves as the neutral value here.
  if (!adjust_linked) set_bone_scale(bone, 1, 1, 1, true);
  Matrix4& local = bone_adjust[bone].local;
  // The offset replaces the previous one; the rows with scale and rotation stay as they are.
  local._41 = x, local._42 = y, local._43 = z;
  bone_adjust[bone].invalidate();
}

void Plane::set_bone_rotation(i32 bone, float rx, float ry, float rz) {
  if (bone < 0 || bone >= node_count || !bone_adjust) return;
  if (!adjust_linked) set_bone_scale(bone, 1, 1, 1, true);
  Matrix4& local = bone_adjust[bone].local;
  // The turn is built apart from the node because the old row lengths are still needed: each is
  // measured just before its row is overwritten. A row of length 0 stays 0.
  Matrix4 rotation;
  matrix_rotation_zyx(rotation, rz, ry, rx);
  // The node keeps its per-axis scale: scale first, then the turn.
  for (int r = 0; r < 3; ++r) set_row(local, r, rotation, row_length(local, r));
  bone_adjust[bone].invalidate();
}

void Plane::upload_bone_matrices() {
  VertexShaderBuilder* builder = sys3d.vertex_shaders;
  if (!builder || !bones) return;
  float rows[kBonesPerBatch * 12];
  for (i32 first = 0; first < node_count; first += kBonesPerBatch) {
    // With 90 nodes the batches hold 40, 40 and 10 bones and start at registers 0, 120 and 240.
    const i32 n = node_count - first < kBonesPerBatch ? node_count - first : kBonesPerBatch;
    for (i32 k = 0; k < n; ++k) {
      Matrix4 t;
      // Translation lies in the fourth row; transposing moves it to the fourth column, so three
      // rows of four floats carry the whole affine transform.
      matrix_transpose(t, bones[first + k].world_matrix());
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rows[k * 12 + r * 4 + c] = t.m[r][c];
    }
    // Format 7 stores each bone's first register (3 x its number).
    builder->set_constant(nullptr, VSC_HARDWARE_BONE_MATRIX, 3 * first, 3 * n, rows);
  }
}

// ---------------------------------------------------------------------------
// Texture transforms

void Plane::find_tex_tran(const char* name, i8 kind) {
  // Zero means not looked up yet. Any other value ends the search, so a later call with another
  // name changes nothing.
  if (tex_tran != 0 || material_count < 1 || !name || !*name) return;
  const TexTranModel* model = tex_tran_res.find_model(name, kind);
  const TexAnimUV* anim = model ? model->get_anim(i16(kind), nullptr) : nullptr;
  // -1: looked up and absent, so the search is not repeated.
  tex_tran = anim ? i32(anim->index) : -1;
}

void Plane::apply_tex_tran(i32 pass) {
  // All eight stages are cleared first, so that no curve from an earlier call stays on a stage
  // this pass does not use.
  for (u32 s = 0; s < 8; ++s) sys3d.set_stage_transform_curve(s, nullptr);
  // Both 0 and -1 fall out here, and the valid numbers run from 1 up to and including the size.
  const TexAnimUV* anim =
      tex_tran > 0 && tex_tran <= tex_tran_res.anims.size() && pass >= 0 ? tex_tran_res.anim(tex_tran) : nullptr;
  if (!anim) {
    sys3d.set_tex_tran_arg(0);
    return;
  }
  // The entries, material and stage arrays run in parallel: item k puts its curve on its stage
  // only when its material number equals the pass.
  for (i32 k = 0; k < anim->entries.size(); ++k)
    if (anim->material[k] == u32(pass)) sys3d.set_stage_transform_curve(anim->stage[k], anim->entries[k]);
  sys3d.set_tex_tran_arg(tex_tran_arg);
}

// ---------------------------------------------------------------------------
// Material modes

void Plane::make_translucent(u8 alpha) {
  color.a = alpha;
  flags |= kFlagBit4;
  for (i32 m = 0; m < material_count; ++m) {
    PlaneMaterial& mat = materials[m];
    // These materials keep their modes, even though the plane's alpha and flag have already
    // changed.
    if (mat.shade_mode == 56 || (mat.effect >> 16) == 1) continue;
    mat.effect = mat.effect == 20 || mat.effect == 21 ? 21 : 10;
    mat.pass = 2;
    if (mat.shade_mode >= 12 && mat.shade_mode <= 18) mat.shade_mode = 1;
    mat.mat_flags &= u8(~PlaneMaterial::kMatFlagPass3);
    // Bits 8 to 11 are replaced by the value 1 and the rest is kept: 0xA35 becomes 0x135.
    mat.flags = (mat.flags & ~0xF00u) | 0x100u;
  }
  update_opaque_state();
  for (Plane* sub : lods)
    if (sub) sub->make_translucent(alpha);
}

void Plane::copy_material_modes(const Plane& src, bool flag) {
  color.a = 255;
  // This setting lasts only if no modes are copied; otherwise the source's second-pass flag
  // overrides it below.
  set_flag_bit4(flag);
  // Only the modes and flags are taken over; the target keeps its own textures.
  auto take = [](PlaneMaterial& to, const PlaneMaterial& from) {
    to.shade_mode = from.shade_mode;
    to.effect = from.effect;
    to.pass = from.pass;
    to.flags = from.flags;
    to.set_mat_flag_bit3(from.joins_pass3());
  };
  bool copied = false;
  // Equal counts are matched one to one. Otherwise the source's first material serves for all:
  // three materials here against two there all take number 0.
  if (material_count == src.material_count) {
    for (i32 m = 0; m < material_count; ++m) take(materials[m], src.materials[m]);
    copied = true;
  } else if (src.material_count > 0) {
    for (i32 m = 0; m < material_count; ++m) take(materials[m], src.materials[0]);
    copied = true;
  }
  if (copied) {
    const bool second_pass = src.flags2 & kFlags2SecondPass;
    flags2 = second_pass ? u8(flags2 | kFlags2SecondPass) : u8(flags2 & ~kFlags2SecondPass);
    set_flag_bit4(second_pass);
  }
  update_opaque_state();
  for (Plane* sub : lods)
    if (sub) sub->copy_material_modes(src, flag);
}

void Plane::set_reflection_textures(const char* name) {
  Texture* cube = nullptr;
  for (i32 m = 0; m < material_count; ++m) {
    PlaneMaterial& mat = materials[m];
    const u32 sm = mat.shade_mode;
    // The shade mode decides which stage takes the cube: 14 to 18 use stage 1, 49 and 50 use stage
    // 2, and the others are left alone.
    const i32 stage = sm >= 14 && sm <= 18 ? 1 : sm == 49 || sm == 50 ? 2 : -1;
    if (stage < 0) continue;
    // The texture is fetched only when a material needs it, so a plane without such shade modes
    // loads nothing.
    if (!cube) cube = texture_manager.get_texture(name, TextureManager::kKindCube, 0, 0);
    mat.set_texture(stage, cube);
  }
  // This gives back the reference from get_texture; the materials hold their own through
  // set_texture.
  if (cube) texture_manager.release_texture(cube);
  for (Plane* sub : lods)
    if (sub) sub->set_reflection_textures(name);
}
