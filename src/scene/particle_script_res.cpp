#include "scene/particle_script_res.h"

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "core/misc.h"
#include "platform/ascii_text.h"
#include "scene/particle_emitter.h"

ParticleScriptRes particle_emitter_res;

void ParticleScriptRes::init() {
  release();
  load();
  loaded_ = 1;
}

void ParticleScriptRes::load() {
  char path[64];
  std::snprintf(path, sizeof path, "%s%s", kFolder, kFile);
  // Without the archive no effect is found; a damaged one is fatal.
  if (!Misc::file_exists(path)) return;
  archive_ = new ResLx;
  archive_->open(path, 0, 0);
  const i32 n = archive_->rec_count();
  count_ = n > 0 ? u32(n) : 0;
  // Record numbers are kept in 16 bits.
  if (count_ > 0xFFFF) count_ = 0xFFFF;
  entries_ = count_ ? static_cast<ParticleScriptEntry*>(MEM_ADD_CLEAR(count_ * sizeof(ParticleScriptEntry))) : nullptr;
  for (u32 i = 0; i < count_; ++i) {
    if (const ResLxEntry* e = archive_->index_entry(i32(i + 1)))
      copy_text(entries_[i].name, sizeof entries_[i].name, e->name);
    entries_[i].record = u16(i + 1);
  }
}

void ParticleScriptRes::release() {
  if (!loaded_ && !archive_ && !entries_) return;
  for (u32 i = 0; i < count_; ++i) {
    ParticleEmitter* e = entries_[i].emitter;
    if (!e) continue;
    // A template still lent to placed effects or items goes with its last
    // borrower.
    if (e->users)
      e->orphaned = 1;
    else
      delete e;
  }
  count_ = 0;
  if (entries_) MEM_DEL(entries_);
  entries_ = nullptr;
  delete archive_;
  archive_ = nullptr;
  loaded_ = 0;
}

i32 ParticleScriptRes::find(const char* name, bool load_flag) {
  if (!archive_ || !archive_->opened() || !name) return 0;
  // A copy: callers pass literals and formatted buffers. No record has a
  // longer name, so one is not cut down to match another.
  char upper[ResLxEntry::kNameSize];
  if (std::strlen(name) >= sizeof upper) return 0;
  copy_text(upper, sizeof upper, name);
  for (char* c = upper; *c; ++c) *c = char(Misc::to_upper(u8(*c)));
  const i32 recno = archive_->find(upper);
  if (recno < 1 || u32(recno) > count_) return 0;
  if (load_flag) load_entry(recno);
  return recno;
}

ParticleScriptEntry* ParticleScriptRes::operator[](i32 recno) {
  return recno >= 1 && u32(recno) <= count_ ? &entries_[recno - 1] : nullptr;
}

bool ParticleScriptRes::load_entry(i32 recno) {
  ParticleScriptEntry* entry = (*this)[recno];
  if (!entry) return false;
  if (entry->emitter) return true;
  ParticleEmitter* e = new ParticleEmitter;
  e->init();
  e->library_record = entry->record;
  entry->emitter = e;
  // The record has no terminator of its own.
  const u32 size = archive_->rec_size(recno);
  const u8* data = archive_->read(recno);
  if (!data) return false;
  std::vector<char> text(size_t(size) + 1, 0);
  std::memcpy(text.data(), data, size);
  return e->compile(text.data());
}

void ParticleScriptRes::idle_tick() {
  for (u32 i = 0; i < count_; ++i) {
    ParticleEmitter* e = entries_[i].emitter;
    if (!e || !e->owns_sequences || e->users) continue;
    if (e->idle_countdown == 0) {
      delete e;
      entries_[i].emitter = nullptr;
    } else {
      --e->idle_countdown;
    }
  }
}
