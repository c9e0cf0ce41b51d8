// ModelSet: the background load. The files are read by the file worker; each
// step looks at one read's completion and does one piece of work: the main
// file, the levels 2 to 5 as wanted (named from the whole base, no "#"
// suffix cut), then "#S" and "#V". States 1 to 49 are level state / 10 and
// step state % 10 (1 wait and start reading, 2 go on reading, 3 buffers,
// 9 next file); 61, 62 the "#S" companion, 69, 71 the "#V" one, 72 the end.
#include <cstring>

#include "core/async_file.h"
#include "core/file.h"
#include "mesh/model_file.h"
#include "mesh/model_load_state.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/skin.h"
#include "platform/ascii_text.h"

namespace {

// Nulls the caller's pointer through the reference, so a file dropped by a step can be dropped
// again by release_pending: deleting null does nothing.
void model_set_background_drop(AsyncFile*& file) {
  delete file;  // closing waits for or cancels the read
  file = nullptr;
}

const u8* bytes_of(const AsyncFile* f) { return static_cast<const u8*>(f->buffer()); }
// A zero or negative byte count becomes 0, since a negative one cast to size_t would turn into a
// huge length.
size_t size_of(const AsyncFile* f) { return f->bytes_read() > 0 ? size_t(f->bytes_read()) : 0; }

}  // namespace

// Does nothing once the set is loaded or while a load runs. The main file takes slot 0 for all
// kinds, and load_state 1 means level 0, step 1; for a sprite any state but 0 just means that the
// load is running.
void ModelSet::start_load(const char* file_path, u16 model_kind, u8 skinned_flag, u16 wanted) {
  if (loaded || load_state != 0) return;
  kind = model_kind;
  skin_flag = skinned_flag;
  want = wanted;
  copy_text(name, sizeof name, split_model_path(file_path, false).base.c_str());
  copy_text(path, sizeof path, file_path);
  if (kind != kSprite) {
    // A skinned set gets both reader states: run_reader uses only the skinned one, but step_level
    // resets reader_state for both kinds.
    reader_state = new StaticLoadState;
    if (kind == kSkinned) skinned_reader_state = new SkinnedLoadState;
  }
  pending_files[0] = start_model_file_read(path);
  load_state = 1;
}

void ModelSet::step() {
  if (load_state == 0) return;
  if (kind == kSprite)
    step_sprite();
  else if (load_state < 50)
    step_level(load_state / 10, load_state % 10);
  else
    step_companions();
}

void ModelSet::step_sprite() {
  AsyncFile* f = pending_files[0];
  // A null file is not waited for; it counts as a failed read and ends the load without setting
  // loaded.
  if (f && !f->is_done()) return;
  const bool read = f && f->succeeded();
  if (read) build_sprite(bytes_of(f), u32(size_of(f)), 0);
  end_background(read);
}

// A plain return keeps load_state, or the state just set, for the next call. A break goes on to
// step 9 at once, so dropping this level's file and starting the next read happen in the same
// call.
void ModelSet::step_level(i32 level, i32 stage) {
  AsyncFile*& file = pending_files[level];
  const bool skinned = kind == kSkinned;
  switch (stage) {
    case 1: {
      // A null file is also how a level that was not wanted shows up: step 9 started no read for
      // it, so the level is skipped here like an unreadable one.
      if (file && !file->is_done()) return;
      if (!file || !file->succeeded()) {
        if (level == 0) return end_background(false);
        break;  // a level that cannot be read is skipped
      }
      if (level == 0) {
        pending_plane = new Plane(1, 0);
        if (skinned) pending_skin = new Skin;
      } else {
        pending_plane->create_lod(level, nullptr);
        if (skinned) pending_skin->create_lod_skin(u32(level), nullptr);
      }
      // The reader states are shared by all levels. run_reader seeks to resume_position, and the
      // loaders begin a new stream only in stage kIdle, so nothing from the previous level's file
      // may be left in them.
      reader_state->reset();
      if (skinned) skinned_reader_state->reset();
      // Set before the first run, so that a reader returning -1 is resumed in step 2 by the next
      // call. Level 1 goes from 11 to 12.
      load_state = u8(level * 10 + 2);
      if (run_reader(level) == -1) return;
      [[fallthrough]];
    }
    case 2: {
      ModelLoadState& st = skinned ? static_cast<ModelLoadState&>(*skinned_reader_state) : *reader_state;
      // After the fall-through from step 1 the stage is already kIdle, so a reader that finished
      // there is not run a second time.
      if (st.stage != ModelLoadState::kIdle && run_reader(level) == -1) return;
      // A refused main file ends the load. A refused further level is taken out of the skin and
      // the plane again, and the load goes on without it.
      if (st.result != 1) {
        if (level == 0) return end_background(false);
        if (skinned) pending_skin->delete_lod_skin(u32(level));
        pending_plane->delete_lod(level);
        break;
      }
      Plane* mesh = level == 0 ? pending_plane : pending_plane->lod(level);
      if (skinned) keep_buffers_for_format(*mesh);
      if (level > 0) adopt_node_set(*mesh, *pending_plane);
      load_state = u8(level * 10 + 3);
      return;
    }
    case 3: {
      Plane* mesh = level == 0 ? pending_plane : pending_plane->lod(level);
      if (mesh) mesh->update_hardware_buffers();
      break;
    }
    default:
      break;
  }
  // Step 9: the next file.
  model_set_background_drop(file);
  // Bit n of want asks for the file of level n + 1: bit 0, tested after the main file, starts the
  // read for level 1. The state moves on even when the bit is clear; from level 0 it becomes (0 +
  // 1) * 10 + 1 = 11.
  if ((want & kWantLevels) == 0 || level == kLevels) return finish_levels();
  if (want & (1u << level)) {
    const ModelFileNames n = split_model_path(path, false);
    pending_files[level + 1] = start_model_file_read(n.level(level + 1).c_str());
  }
  load_state = u8((level + 1) * 10 + 1);
}

// The FileMem lives for one call only, so each call opens the buffer again and seeks to the
// resume_position that the reader left in the state. A result of -1 asks for another call; any
// other result is final.
int ModelSet::run_reader(i32 level) {
  const AsyncFile* f = pending_files[level];
  Plane* mesh = level == 0 ? pending_plane : pending_plane->lod(level);
  ModelLoadState& st = kind == kSkinned ? static_cast<ModelLoadState&>(*skinned_reader_state) : *reader_state;
  FileMem file;
  file.open_mem(bytes_of(f), u32(size_of(f)), 0, 0);
  file.seek(i32(st.resume_position), 0);
  int result;
  if (kind == kSkinned) {
    Skin* mesh_skin = level == 0 ? pending_skin : pending_skin->lod_skin(u32(level));
    result = mesh->load_skinned_step(file, *mesh_skin, *skinned_reader_state, skin_flag, 0);
  } else {
    result = mesh->load_static_step(file, *reader_state, 0);
  }
  if (result != -1) {
    // Some refusals return before the reader records its result.
    st.result = i8(result);
    st.stage = ModelLoadState::kIdle;
  }
  return result;
}

void ModelSet::finish_levels() {
  // Ownership moves to main and skin. With the pending pointers cleared, release_pending no longer
  // deletes the finished plane and skin.
  main = pending_plane;
  skin = pending_skin;
  pending_plane = nullptr;
  pending_skin = nullptr;
  if (kind == kSkinned)
    bounds_from_skin();
  else
    bounds_from_plane();
  set_levels();
  const ModelFileNames n = split_model_path(path, false);
  if (want & kWantShadowMesh) {
    pending_s_file = start_model_file_read(n.companion("#S", false).c_str());
    load_state = 61;
  } else {
    // Without "#V" the state goes straight to 71, where the null file is passed over.
    load_state = (want & kWantShadowVolume) ? 69 : 71;
  }
}

// The states run 61, 62, 69, 71, 72, one a call. A companion that is absent or cannot be read is
// left out and does not fail the load.
void ModelSet::step_companions() {
  const ModelFileNames n = split_model_path(path, false);
  switch (load_state) {
    case 61:
      if (pending_s_file && !pending_s_file->is_done()) return;
      if (pending_s_file && pending_s_file->succeeded())
        attach_shadow_mesh(bytes_of(pending_s_file), size_of(pending_s_file));
      // Dropped only after the attach call, which reads straight from this file's buffer.
      model_set_background_drop(pending_s_file);
      load_state = 62;
      return;
    case 62:
      // attach_shadow_mesh filled the companion's buffers.
      load_state = 69;
      return;
    case 69:
      if (want & kWantShadowVolume) pending_v_file = start_model_file_read(n.companion("#V", kind == kSkinned).c_str());
      load_state = 71;
      return;
    case 71:
      if (pending_v_file && !pending_v_file->is_done()) return;
      if (pending_v_file && pending_v_file->succeeded())
        attach_shadow_volume(bytes_of(pending_v_file), size_of(pending_v_file),
                             n.companion("#V", kind == kSkinned).c_str());
      model_set_background_drop(pending_v_file);
      load_state = 72;
      return;
    default:
      if (main) main->find_tex_tran(name, i8(kind));
      end_background(true);
      return;
  }
}

void ModelSet::end_background(bool complete) {
  release_pending();
  if (complete) loaded = 1;
}

// Ends a load at any point. A public pointer that still names a pending object is cleared before
// that object is deleted, so it cannot dangle. load_state goes to 0 last, which turns step into a
// no-op and, if the set is not loaded, lets start_load run again.
void ModelSet::release_pending() {
  if (load_state == 0) return;
  if (pending_skin == skin) skin = nullptr;
  if (pending_plane == main) main = nullptr;
  delete pending_skin;
  pending_skin = nullptr;
  delete pending_plane;
  pending_plane = nullptr;
  for (AsyncFile*& f : pending_files) model_set_background_drop(f);
  model_set_background_drop(pending_s_file);
  model_set_background_drop(pending_v_file);
  delete reader_state;
  reader_state = nullptr;
  delete skinned_reader_state;
  skinned_reader_state = nullptr;
  load_state = 0;
}
