// ModelSet: the blocking load, the plane-made sets, bounds and bone trees.
#include "mesh/model_set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/async_file.h"
#include "core/err.h"
#include "core/file.h"
#include "core/file_txt.h"
#include "gfx/sys3d.h"
#include "mesh/bone_tree.h"
#include "mesh/model_file.h"
#include "mesh/model_load_state.h"
#include "mesh/plane.h"
#include "mesh/skin.h"
#include "mesh/sprite_def.h"
#include "platform/alertable.h"
#include "platform/ascii_text.h"

// ---------------------------------------------------------------------------
// File names

ModelFileNames split_model_path(const char* file_path, bool cut_level) {
  ModelFileNames n;
  // A null path is treated as an empty one and gives empty pieces.
  const std::string all = file_path ? file_path : "";
  const size_t slash = all.find_last_of("\\/");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  n.folder = all.substr(0, start);
  std::string file = all.substr(start);
  // Searched in the file part alone, so a dot in a folder name does not count as the start of an
  // extension.
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos) {
    n.ext = file.substr(dot);
    file.resize(dot);
  }
  n.base = file;
  if (cut_level) {
    // "tree#3": the file is level 2 of "tree"; levels up to it are not
    // looked for.
    const size_t hash = file.find_last_of('#');
    if (hash != std::string::npos && hash + 1 < file.size() &&
        file.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
      // With "tree#3", m is 3 and first_level 2; "#0" and "#1" lose their suffix too but skip no
      // level. The cap of 1000 keeps a very long number within i32.
      const long m = std::strtol(file.c_str() + hash + 1, nullptr, 10);
      n.first_level = m > 1 ? i32(m > 1000 ? 1000 : m) - 1 : 0;
      n.base.resize(hash);
    }
  }
  return n;
}

std::string ModelFileNames::level(i32 i) const { return folder + base + "#" + std::to_string(i + 1) + ext; }

std::string ModelFileNames::companion(const char* suffix, bool force_static) const {
  return folder + base + suffix + (force_static ? ".SMO" : ext);
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

// A memory file over the bytes; no fatal report at its end.
void open_image(FileMem& file, const void* data, size_t size) { file.open_mem(data, u32(size), 0, 0); }

}  // namespace

void adopt_node_set(Plane& plane, const Plane& from) {
  const u8 nodes = from.node_count;
  plane.assign_node_set(&from);
  if (plane.node_count > nodes) plane.node_count = nodes;
}

// ---------------------------------------------------------------------------
// Blocking load

void ModelSet::load(const char* file_path, u16 model_kind, u8 skinned_flag, u16 wanted) {
  // The running load moves on through step(), so the wait has to keep calling it; sleeping alone
  // would never bring load_state back to 0.
  while (load_state != 0) {
    plat::sleep_ex(5, true);
    step();
  }
  // The background load just finished may have filled the set. Its result stands and this request
  // is dropped, even when it names another file.
  if (loaded) return;
  kind = model_kind;
  skin_flag = skinned_flag;
  want = wanted;
  const ModelFileNames n = split_model_path(file_path, true);
  // Set before the mesh or sprite is loaded, because both paths hand the name to find_tex_tran.
  copy_text(name, sizeof name, n.base.c_str());
  if (kind == kSprite)
    load_sprite(file_path);
  else
    load_mesh(file_path, n);
  // Set on failure as well: later calls return early instead of trying the file again, until
  // release() clears it.
  loaded = 1;
}

void ModelSet::load_mesh(const char* file_path, const ModelFileNames& n) {
  const bool skinned = kind == kSkinned;
  std::vector<u8> image;
  // The same buffer takes every file in turn, so each image must be fully read into its mesh
  // before the next read_model_file call.
  if (!read_model_file(file_path, image)) return;  // an empty model
  main = read_mesh(image.data(), image.size(), skinned ? &skin : nullptr, 0);
  if (!main) return;
  main->find_tex_tran(name, i8(kind));
  main->update_hardware_buffers();

  for (i32 i = 1; i <= kLevels; ++i) {
    // A level needs its bit in the mask and a number above first_level. With want 0x0005 the
    // levels 1 and 3 are asked for; if the path ended in "#3", first_level is 2 and level 3 alone
    // remains.
    if (i <= n.first_level || !(want & (1u << (i - 1))) || !read_model_file(n.level(i).c_str(), image)) continue;
    read_level(i, image.data(), image.size());
  }
  if (skinned)
    bounds_from_skin();
  else
    bounds_from_plane();
  // Comes after the bounds, since the level distance is taken from radius.
  set_levels();

  if ((want & kWantShadowMesh) && read_model_file(n.companion("#S", false).c_str(), image))
    attach_shadow_mesh(image.data(), image.size());
  const std::string volume = n.companion("#V", skinned);
  if ((want & kWantShadowVolume) && read_model_file(volume.c_str(), image))
    attach_shadow_volume(image.data(), image.size(), volume.c_str());
}

Plane* ModelSet::read_mesh(const u8* data, size_t size, Skin** mesh_skin, u8 flag) {
  FileMem file;
  open_image(file, data, size);
  auto* mesh = new Plane(1, 0);
  if (!mesh_skin) {
    if (mesh->load_static(file, 0) == 1) return mesh;
    delete mesh;
    return nullptr;
  }
  // The skin stays local until the reader accepts the file. On a refusal both objects are deleted
  // here and the caller's pointer keeps its old value.
  auto* s = new Skin;
  if (mesh->load_skinned(file, *s, flag, 0) == 1) {
    keep_buffers_for_format(*mesh);
    *mesh_skin = s;
    return mesh;
  }
  delete s;
  delete mesh;
  return nullptr;
}

void ModelSet::keep_buffers_for_format(Plane& mesh) {
  // Only the shader-skinned format keeps device buffers; the others are
  // deformed in memory every frame.
  if (mesh.vertex_format != 7) mesh.draw_from_memory = 1;
}

void ModelSet::read_level(i32 level, const u8* data, size_t size) {
  FileMem file;
  open_image(file, data, size);
  // The level is created inside the main mesh, and its skin inside the main skin, before the file
  // is read. A refusal therefore has to remove it from both owners; otherwise set_levels would
  // find the plane through lod() and count it.
  Plane* mesh = main->create_lod(level, nullptr);
  int result;
  if (kind == kSkinned) {
    Skin* level_skin = skin->create_lod_skin(u32(level), nullptr);
    // In the main mesh's vertex format: a level skinned otherwise than its
    // main would leave the crowd's merged batches for draws of its own.
    result = mesh->load_skinned(file, *level_skin, main->vertex_format == 7 ? skin_flag : 0, 0);
    if (result != 1) skin->delete_lod_skin(u32(level));
  } else {
    result = mesh->load_static(file, 0);
  }
  if (result != 1) {
    main->delete_lod(level);  // a refused file is never drawn
    return;
  }
  if (kind == kSkinned) keep_buffers_for_format(*mesh);
  // Done after the reader, so that the node count being capped is the one the level's own file
  // gave.
  adopt_node_set(*mesh, *main);
  mesh->update_hardware_buffers();
}

void ModelSet::attach_shadow_mesh(const u8* data, size_t size) {
  FileMem file;
  open_image(file, data, size);
  auto* mesh = new Plane(1, 1);
  // A static set has no skin; the null pointer then selects the static reader below and makes the
  // delete on refusal do nothing.
  Skin* mesh_skin = kind == kSkinned ? new Skin : nullptr;
  const int result = mesh_skin ? mesh->load_skinned(file, *mesh_skin, 0, 0) : mesh->load_static(file, 0);
  if (result != 1) {
    delete mesh_skin;
    delete mesh;
    return;
  }
  mesh->update_hardware_buffers();
  // From here the main mesh holds the plane. Nothing is attached before the reader has succeeded,
  // so the refusal path can delete both objects itself.
  main->set_attached_a(mesh);
  adopt_node_set(*mesh, *main);
  if (mesh_skin) skin->set_shadow_skin(mesh_skin);
}

void ModelSet::attach_shadow_volume(const u8* data, size_t size, const char* file_path) {
  FileMem file;
  open_image(file, data, size);
  auto* mesh = new Plane(1, 0);
  if (mesh->load_static(file, 0) != 1) {
    delete mesh;
    return;
  }
  // The message does not change the path taken: the loop below prepares every material, whatever
  // their number.
  if (mesh->material_count != 1) err.message("Shadow volume model %s does not have exactly 1 material", file_path);
  // Asks whether the device can apply separate stencil operations to front and back faces in a
  // single draw.
  const bool two_sided = (sys3d.caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0;
  for (i32 m = 0; m < mesh->material_count; ++m) {
    PlaneMaterial& mat = mesh->materials[m];
    mat.effect = 24;
    mat.shade_mode = 1;
    // Clears the textures the file may have named, on every stage.
    for (i32 s = 0; s < PlaneMaterial::kStages; ++s) mat.set_texture(s, nullptr);
    if (kind == kSkinned && two_sided) mat.flags = 18;
  }
  mesh->invalidate(Plane::kChangedVertices);
  if (kind == kSkinned)
    mesh->update_hardware_buffers();
  else
    mesh->invalidate(Plane::kChangedAll);
  main->set_attached_b(mesh);
}

void ModelSet::load_sprite(const char* file_path) {
  std::vector<u8> text;
  if (read_model_file(file_path, text)) build_sprite(text.data(), u32(text.size()), 0);
}

bool ModelSet::build_sprite(const u8* text, u32 size, u8 background_textures) {
  FileTxt file(text, size);
  sprite = SpriteDef::parse(file);
  // Without a parsed sprite there is no main mesh either, so the set keeps both pointers null.
  if (!sprite) return false;
  sprite->load_textures(background_textures);
  main = new Plane(1, 1);
  main->init(0, 0, 0, 1);
  // The first moment of the first animation seen from the front.
  u8 mirrored = 0;
  u16 count = 0;
  const i32 first = sprite->find_frames(0, 0, 0, &mirrored, &count);
  // A negative first means no frames were found: the plane stays as init left it, and the set
  // still counts as built.
  if (first >= 0) sprite->build_quads(main, i16(first), i16(count), identity_matrix, mirrored, 1.0f, nullptr, 0);
  main->owner_kind = 4;
  main->find_tex_tran(name, i8(kind));
  main->update_hardware_buffers();
  bounds_from_sprite();
  return true;
}

// ---------------------------------------------------------------------------
// Sets made from planes

void ModelSet::init_from_plane(Plane* plane, const BoundSphere* sphere) {
  // Ownership passes only beyond this check; a loaded set returns at once and the plane remains
  // the caller's.
  if (loaded) return;
  kind = kStatic;
  name[0] = 0;
  main = plane;
  // Run even when a sphere is given, because the box comes from the mesh in either case; the
  // sphere then replaces just the centre and radius.
  bounds_from_plane();
  if (sphere) {
    centre[0] = sphere->center.x, centre[1] = sphere->center.y, centre[2] = sphere->center.z;
    radius = sphere->radius;
  }
  bounds_from_mesh = 1;
  loaded = 1;
}

void ModelSet::clone_from_plane(const char* file_path, u16 model_kind, const Plane& plane, bool share) {
  // As in load, a running background load is stepped to its end first, and what it loaded wins
  // over the clone.
  while (load_state != 0) {
    plat::sleep_ex(5, true);
    step();
  }
  if (loaded) return;
  kind = model_kind;
  copy_text(name, sizeof name, split_model_path(file_path, true).base.c_str());
  main = new Plane(plane, share);
  // A plane carries no skin to take a skinned model's bounds from: every
  // kind measures the mesh.
  bounds_from_plane();
  loaded = 1;
}

// ---------------------------------------------------------------------------
// Bounds and levels

Plane* ModelSet::base_plane() const {
  if (!main) return nullptr;
  // Covers a clone made with shared geometry, whose vertices are then measured on the plane that
  // holds them.
  return main->shares_geometry && main->geometry_source ? main->geometry_source : main;
}

void ModelSet::bounds_from_plane() {
  bounds_from_mesh = 1;
  // Cleared first, so a set without a mesh or without vertices ends with zero bounds instead of
  // those of an earlier model.
  std::memset(centre, 0, sizeof centre);
  std::memset(box, 0, sizeof box);
  radius = 0;
  const Plane* p = base_plane();
  i32 stride = 0;
  const u8* records = p ? p->get_vertex_data(&stride) : nullptr;
  if (!records || p->vertex_count <= 0) return;
  BoundBox b;
  // Takes the first twelve bytes of a record as its position, so every vertex format measured here
  // must begin with x, y, z. Copying the bytes avoids any demand on alignment.
  auto position = [&](i32 i) {
    D3DVECTOR v;
    std::memcpy(&v, records + size_t(i) * size_t(stride), sizeof v);
    return v;
  };
  for (i32 i = 0; i < p->vertex_count; ++i) b.add_point(position(i));
  // The sphere needs a second pass, as its centre is the middle of the finished box. Vertices
  // (0,0,0), (4,0,0) and (0,3,0) give the centre (2, 1.5, 0); each lies 2.5 away, which becomes
  // the radius. Squares are compared, so one root is enough.
  const float c[3] = {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
  float largest = 0;
  for (i32 i = 0; i < p->vertex_count; ++i) {
    const D3DVECTOR v = position(i);
    const float dx = v.x - c[0], dy = v.y - c[1], dz = v.z - c[2];
    largest = std::fmax(largest, dx * dx + dy * dy + dz * dz);
  }
  std::memcpy(centre, c, sizeof c);
  radius = std::sqrt(largest);
  const float corners[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
  std::memcpy(box, corners, sizeof box);
}

void ModelSet::bounds_from_skin() {
  bounds_from_mesh = 0;
  if (!skin) return;
  std::memcpy(centre, skin->bound_center, sizeof centre);
  radius = skin->bound_radius;
  // The skin gives a sphere only; the box holds it.
  for (int a = 0; a < 3; ++a) box[a] = centre[a] - radius, box[3 + a] = centre[a] + radius;
}

void ModelSet::bounds_from_sprite() {
  bounds_from_mesh = 0;
  const i32 x1 = sprite->min_x, y1 = sprite->min_y, x2 = sprite->max_x, y2 = sprite->max_y;
  // The centre stays at zero, so each axis counts its farther side: x from -10 to 30 and y from
  // -40 to 20 give 30 and 40, and a radius of 50.
  const float mx = float(std::max(std::abs(x1), std::abs(x2))), my = float(std::max(std::abs(y1), std::abs(y2)));
  const float s = sprite->pixel_length;
  std::memset(centre, 0, sizeof centre);
  radius = std::sqrt(mx * mx + my * my);
  const float corners[6] = {float(x1) * s, float(y1) * s, 1.0f, float(x2) * s, float(y2) * s, 1.0f};
  std::memcpy(box, corners, sizeof box);
}

void ModelSet::set_levels() {
  if (!main) return;
  u8 count = 0;
  for (i32 level = 1; level <= kLevels; ++level)
    if (main->lod(level)) ++count;
  // The count is of levels present, so levels 1 and 3 alone give 2. A radius of 120 is raised to
  // the 500 minimum, while 800 is passed on as it is.
  main->set_lod_info(count, radius < kMinLevelDistance ? kMinLevelDistance : radius);
}

// ---------------------------------------------------------------------------
// Bone trees

int ModelSet::load_bone_tree(const char* tree_path) {
  std::vector<u8> image;
  // A file that is not found leaves the present tree in place; one that is found but refused costs
  // the set its tree, since read_bone_tree deletes the old one first.
  if (!read_model_file(tree_path, image)) return 0;
  FileMem file;
  open_image(file, image.data(), image.size());
  return read_bone_tree(file);
}

int ModelSet::read_bone_tree(FileMem& file) {
  delete bones;
  bones = new BoneTree;
  // A new tree has to be hung again, so the next link_bones call must not return early.
  bones_linked = 0;
  if (bones->load(file)) return 1;
  delete bones;  // a refused tree is not kept half made
  bones = nullptr;
  return 0;
}

int ModelSet::copy_bone_tree(const BoneTree& other) {
  // Tested before anything is deleted, so a tree that does not match leaves the current one
  // untouched.
  if (!main || other.bone_count != main->node_count) return 0;
  delete bones;
  bones = new BoneTree(other);
  bones_linked = 0;
  return 1;
}

int ModelSet::link_bones() {
  if (bones_linked) return 1;
  if (bones && main && main->bones) {
    // Tree and mesh may differ in size; nodes beyond the smaller count are left alone, and a
    // parent outside it makes the node a root.
    const i32 n = std::min(bones->bone_count, i32(main->node_count));
    for (i32 i = 0; i < n; ++i) {
      TransformNode& node = main->bones[i];
      const i32 p = bones->parent(i);
      TransformNode* parent = p >= 0 && p < n ? &main->bones[p] : nullptr;
      // A tree whose links run in a circle would hang the node walk.
      for (const TransformNode* up = parent; up && parent; up = up->parent)
        if (up == &node) parent = nullptr;
      node.set_parent(parent);
      node.invalidate();
    }
  }
  // Set even when there was no tree or mesh to link; replacing the tree or releasing the set
  // clears it.
  bones_linked = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Release

void ModelSet::release() {
  // The background load is ended first, before the objects it may be working on are deleted.
  release_pending();
  delete bones;
  bones = nullptr;
  bones_linked = 0;
  delete sprite;
  sprite = nullptr;
  delete skin;
  skin = nullptr;
  delete main;
  main = nullptr;
  // With every pointer null again, a second release does no harm and the set can be loaded anew.
  // The kind, name and bounds keep their last values.
  loaded = 0;
}
