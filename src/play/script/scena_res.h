#pragma once
// The scenario tables of the two story campaigns (`scena_res[0]`, `[1]`):
// each reads every SCENARIO<i> record of its archive "CAMPAIGN<n>.RES" once
// into a scenario record with owned texts and lists, which the world set-up
// applies when a campaign stage starts.
#include <memory>

#include "core/res_lx.h"
#include "game/scenario_def.h"
#include "platform/types.h"

// One definition text (the record's bytes, read within them) into a
// zero-filled record: the title, start, duration, script and
// special-customer lines, two skipped lines, the description up to
// "<end>", then seven sections (cities, places, restaurants, recipes, views,
// the goals of end-condition lists 0 and 1), each two header lines and its
// entries up to "<end>". Names are looked up in the city, end-condition and
// restaurant-name tables (0 when absent).
void parse_scenario(const u8* data, size_t size, ScenarioDef& def);
// Frees the record's description, lists and their texts and zeroes the
// counts (the rest of the record is kept).
void clear_scenario(ScenarioDef& def);

class ScenaRes : public ResLx {
 public:
  ScenaRes() = default;
  ~ScenaRes() { unload(); }

  // Reads the archive when not read yet.
  void load_once(const char* path);
  // The whole archive read at once (a missing one is fatal), then record
  // i = 1 .. count from SCENARIO<i>; a missing record stays zero-filled
  // apart from its id.
  void load(const char* path);
  void unload();
  bool loaded() const { return loaded_ != 0; }
  i32 count() const { return count_; }
  // 1-based; null outside 1 .. count.
  const ScenarioDef* scenario(i32 i) const;

 private:
  i32 count_ = 0;
  std::unique_ptr<ScenarioDef[]> records_;
  u8 loaded_ = 0;
};

inline constexpr i32 kScenaResCount = 2;
extern ScenaRes scena_res[kScenaResCount];
