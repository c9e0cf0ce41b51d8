#pragma once
// The library of particle systems: the script archive RESOURCE\PSCRIPT.RES,
// one entry per record, each compiled into a template emitter the first
// time it is asked for. Placed effects borrow the templates' sequences.
#include "core/res_lx.h"
#include "platform/types.h"

class ParticleEmitter;

struct ParticleScriptEntry {
  static constexpr int kNameSize = 34;
  char name[kNameSize];
  u16 record;
  ParticleEmitter* emitter;
};

class ParticleScriptRes {
 public:
  static constexpr const char* kFolder = "RESOURCE\\";
  static constexpr const char* kFile = "PSCRIPT.RES";

  ParticleScriptRes() = default;
  ~ParticleScriptRes() { release(); }
  ParticleScriptRes(const ParticleScriptRes&) = delete;
  ParticleScriptRes& operator=(const ParticleScriptRes&) = delete;

  void init();
  void load();
  void release();
  // The record number of a system ("NAME.TXT", any case), 0 when absent or
  // when the archive is not open; with `load_flag` it is compiled.
  i32 find(const char* name, bool load_flag);
  // 1-based; null outside the records.
  ParticleScriptEntry* operator[](i32 recno);
  // Compiles the entry once; the result of that compile, true when it was
  // compiled before.
  bool load_entry(i32 recno);
  void idle_tick();

  i32 record_count() const { return count_; }
  bool is_loaded() const { return loaded_ != 0; }

 private:
  u32 count_ = 0;
  ParticleScriptEntry* entries_ = nullptr;
  u8 loaded_ = 0;
  ResLx* archive_ = nullptr;
};

extern ParticleScriptRes particle_emitter_res;
