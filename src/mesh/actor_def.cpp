/*
 * Loads a model together with its bone map and texture transform record, and takes it all down
 * again. The blocking loads do this in one call; the background load begins in start_load, and
 * step_load then carries load_step through model, bones, texture transform and done. Both ways end
 * in match_bones when there is an animation set, and that needs the model's bone tree in place
 * first. loaded turns 1 only at the end of a load, so until then a nonzero load_step is what marks
 * a model under construction.
 */
#include "mesh/actor_def.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/async_file.h"
#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "gfx/tex_tran_res.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_file.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "platform/alertable.h"
#include "platform/ascii_text.h"

namespace {

// Must agree with kind_of on what counts as a sprite, since both get the same ext. The given text
// is never appended itself: ".spr" yields ".AM1", and only a null ext yields ".SMO".
std::string model_path(const char* folder, const char* name, const char* ext) {
  std::string path = std::string(folder ? folder : "") + (name ? name : "");
  if (!ext) return path + ".SMO";
  return path + (std::strcmp(ext, ".SPR") == 0 ? ".SPR" : ".AM1");
}

std::string tree_path(const char* folder, const char* name) {
  return std::string(folder ? folder : "") + (name ? name : "") + ".AM3";
}

}  // namespace

std::string static_model_base(const char* file_name) {
  std::string base = file_name ? file_name : "";
  constexpr size_t kExt = 4;
  // The size test keeps the pointer arithmetic inside the string and leaves a bare ".SMO" whole;
  // "lamp.smo" becomes "lamp".
  if (base.size() > kExt && equal_nocase(base.c_str() + base.size() - kExt, ".SMO")) base.resize(base.size() - kExt);
  return base;
}

u16 ActorDef::kind_of(const char* ext) {
  if (!ext) return ModelSet::kStatic;
  // Exactly ".SPR": the lower-case form names a skinned model.
  return std::strcmp(ext, ".SPR") == 0 ? ModelSet::kSprite : ModelSet::kSkinned;
}

u16 ActorDef::model_kind() const { return model ? model->kind : 0; }

void ActorDef::load(const char* folder, const char* name, u8 option, const char* ext, AnimDef* anim, u16 want) {
  // Drives a running background load to its end instead of starting a second one over the same
  // model pointer.
  while (!is_idle()) {
    plat::sleep_ex(5, true);
    step_load();
  }
  // A background load that succeeded is kept and this call's arguments are ignored. One that
  // failed has left loaded at 0, so the blocking load below tries again.
  if (loaded) return;
  model = new ModelSet;
  model->load(model_path(folder, name, ext).c_str(), kind_of(ext), option, want);
  // The result is not tested: a model without a bone map still counts as loaded.
  if (ext) load_bone_map(folder, name, anim);
  batch_ready = 0;
  find_texture_transform();
  loaded = 1;
}

void ActorDef::load_from_plane(const char* folder, const char* name, const char* ext, AnimDef* anim,
                               const Plane& source) {
  while (!is_idle()) {
    plat::sleep_ex(5, true);
    step_load();
  }
  if (loaded) return;
  model = new ModelSet;
  // The definition keeps a copy of its own: the source may go first.
  model->clone_from_plane(model_path(folder, name, ext).c_str(), kind_of(ext), source, false);
  if (ext) load_bone_map(folder, name, anim);
  batch_ready = 0;
  find_texture_transform();
  loaded = 1;
}

void ActorDef::create_from_plane(Plane* plane, const BoundSphere* sphere) {
  // Unlike load, this does not wait for a background load; it returns at once and the plane is not
  // taken over.
  if (loaded || !is_idle()) return;
  model = new ModelSet;
  model->init_from_plane(plane, sphere);
  batch_ready = 0;
  loaded = 1;
}

void ActorDef::deinit() {
  // Has to come before the loaded test: a load in progress holds a model and a file while loaded
  // is still 0.
  cancel_load();
  if (!loaded) return;
  for (i32 level = 0; level < kBatchLevels; ++level) {
    delete batch_planes[level];
    batch_planes[level] = nullptr;
    batch_count[level] = 0;
  }
  if (batch_matrices) {
    MEM_DEL(batch_matrices);
    batch_matrices = nullptr;
  }
  free_look_batches();
  batch_ready = 0;
  free_bone_map();
  delete model;
  model = nullptr;
  loaded = 0;
}

// ---------------------------------------------------------------------------
// Background load

void ActorDef::start_load(const char* folder, const char* name, u8 option, const char* ext, AnimDef* anim, u16 want) {
  if (loaded || !is_idle()) return;
  model = new ModelSet;
  model->start_load(model_path(folder, name, ext).c_str(), kind_of(ext), option, want);
  // As the blocking load, only a model named with an extension maps bones.
  pending_anim_def = ext ? anim : nullptr;
  bone_file = ext ? start_model_file_read(tree_path(folder, name).c_str()) : nullptr;
  load_step = kStepModel;
}

// Does at most one step per call and returns early while a read is pending. With everything
// already read it takes four calls: 11 to 12, 13, 14, then 0 with loaded set.
void ActorDef::step_load() {
  switch (load_step) {
    case kStepModel:
      model->step();
      if (!model->is_idle()) return;
      // A failed model puts the definition back to idle and unloaded, so it can be asked for
      // again. The message comes first because it reads the name from the model about to be
      // deleted.
      if (!model->loaded) {
        err.message("Error loading 3D Model : %s", model->name);
        delete model;
        model = nullptr;
        delete bone_file;
        bone_file = nullptr;
        pending_anim_def = nullptr;
        load_step = 0;
        return;
      }
      load_step = kStepBones;
      return;
    case kStepBones:
      if (bone_file && !bone_file->is_done()) return;
      if (pending_anim_def) {
        if (bone_file && bone_file->succeeded()) {
          FileMem file;
          // A negative byte count is raised to 0 before the cast; -1 would otherwise turn into
          // 4294967295.
          file.open_mem(bone_file->buffer(), u32(std::max(bone_file->bytes_read(), 0)), 0, 0);
          load_bone_map_from(&file, pending_anim_def);
        } else {
          // A failed read is treated like an absent tree file, which leaves the set's own tree as
          // the source.
          load_bone_map_from(nullptr, pending_anim_def);
        }
      }
      load_step = kStepTexTran;
      return;
    case kStepTexTran:
      find_texture_transform();
      load_step = kStepDone;
      return;
    case kStepDone:
      delete bone_file;
      bone_file = nullptr;
      pending_anim_def = nullptr;
      load_step = 0;
      batch_ready = 0;
      loaded = 1;
      return;
    default:
      return;
  }
}

void ActorDef::cancel_load() {
  if (load_step == 0) return;
  delete bone_file;
  bone_file = nullptr;
  if (model) model->release_pending();
  delete model;
  model = nullptr;
  pending_anim_def = nullptr;
  load_step = 0;
}

// ---------------------------------------------------------------------------
// Bone map and texture transform

bool ActorDef::load_bone_map(const char* folder, const char* name, AnimDef* anim) {
  if (!anim || !model) return false;
  const std::string tree = tree_path(folder, name);
  if (model_file_exists(tree.c_str())) {
    // A tree file that exists but cannot be loaded ends the attempt; the set's own tree stands in
    // only for an absent file.
    if (!model->load_bone_tree(tree.c_str())) return false;
  } else if (!take_set_tree(*anim)) {
    return false;
  }
  match_bones(*anim);
  return true;
}

bool ActorDef::load_bone_map_from(FileMem* file, AnimDef* anim) {
  if (!anim || !model) return false;
  if (file) {
    if (!model->read_bone_tree(*file)) return false;
  } else if (!take_set_tree(*anim)) {
    return false;
  }
  match_bones(*anim);
  return true;
}

bool ActorDef::take_set_tree(const AnimDef& anim) {
  // Absolute keys drive the model's own nodes by number: no tree to match.
  return anim.keys_relative && anim.bone_tree && model->copy_bone_tree(*anim.bone_tree);
}

void ActorDef::match_bones(const AnimDef& anim) {
  if (anim.keys_relative) model->link_bones();
  // The old map goes before the tests below, so a model that needs no map ends with a null
  // bone_map rather than a stale one.
  free_bone_map();
  if (!model->bones || !anim.bone_tree || model->bones->needs_map(*anim.bone_tree) != 1) return;
  // One entry per track, and room for every bone of the set's tree that
  // the match writes; entries past the tree name no bone.
  const i32 count = std::max(anim.track_count, anim.bone_tree->bone_count);
  if (count <= 0) return;
  bone_map = static_cast<i32*>(MEM_ADD(u32(count) * 4));
  for (i32 i = 0; i < count; ++i) bone_map[i] = kNoBone;
  model->bones->match_bones(bone_map, *anim.bone_tree);
  bone_map_count = count;
}

void ActorDef::free_bone_map() {
  if (bone_map) MEM_DEL(bone_map);
  bone_map = nullptr;
  bone_map_count = 0;
}

void ActorDef::find_texture_transform() {
  if (tex_tran_record != 0 || !model) return;
  // The -1 stored for no record differs from 0, so a fruitless search is not repeated.
  const TexTranModel* record = tex_tran_res.find_model(model->name, model->kind);
  tex_tran_record = record ? i32(record->index) : -1;
}
