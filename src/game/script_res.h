#pragma once
// The six archives of script-like text records, opened once with the
// game's resources and handed out by name (upper-cased, so names are
// case-insensitive to callers) or by index. A fetched record lies in its
// archive's read buffer until the next fetch from the same archive;
// callers that keep it copy it.
#include <set>
#include <string>
#include <vector>

#include "core/res_lx.h"
#include "platform/types.h"

class ScriptRes {
 public:
  ScriptRes() = default;
  ~ScriptRes() { release(); }
  ScriptRes(const ScriptRes&) = delete;
  ScriptRes& operator=(const ScriptRes&) = delete;

  // Releases, then opens every archive; a missing one is fatal.
  void init();
  void release();
  bool initialised() const { return initialised_ != 0; }

  // Event scripts (SSCRIPT.RES): the text, zero-terminated; null when
  // absent. A missing event script is met while the game runs (a guest's,
  // a place's), so it is logged once a name instead of holding the game in
  // a box each time.
  const char* get_script(const char* name);
  i32 script_count() const;
  const ResLxEntry* script_entry(i32 n) const;

  // Record bytes and size; null after the not-found message (size left).
  const u8* get_cook_cont_script(const char* name, u32& size);
  i32 cook_cont_count() const;
  const ResLxEntry* cook_cont_entry(i32 n) const;
  const u8* get_rand_cust_script(const char* name, u32& size);
  const u8* get_firm_script(const char* name, u32& size);

  // CANIM.RES by 1-based index; null after the message outside 1..count.
  const u8* get_cust_anim_script(i32 n, u32& size);
  i32 cust_anim_count() const;

  // Silent: null and size 0 when the level is absent.
  const u8* get_tile_game_level(const char* name, u32& size);

 private:
  enum Archive { kEvent, kCookCont, kRandCust, kCustAnim, kFirm, kTileGame, kArchiveCount };
  static const char* const kFiles[kArchiveCount];

  enum Report { kSilent, kBox, kLogOnce };
  const u8* fetch(Archive a, const char* name, u32& size, Report report);
  static i32 count_of(const ResLx* res) { return res ? res->rec_count() : 0; }

  u8 initialised_ = 0;
  ResLx* archives_[kArchiveCount] = {};
  std::vector<char> text_;              // the last event script, terminated
  std::set<std::string> missing_told_;  // event scripts already logged as missing
};

extern ScriptRes script_res;
