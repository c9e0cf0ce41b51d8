/*
 * Looks up script records in the archives and hands out their bytes. Named lookups all pass
 * through fetch, whose Report argument decides how a miss is told; customer animations are read by
 * index instead. Before init, and after release, the archive pointers are null, so counts are 0
 * and lookups end as misses.
 */
#include "game/script_res.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/err.h"

ScriptRes script_res;

// Same order as the Archive enum, whose values index both this table and archives_.
const char* const ScriptRes::kFiles[kArchiveCount] = {"SSCRIPT.RES", "CCSCRIPT.RES", "RANDCUST.RES",
                                                      "CANIM.RES",   "FSCRIPT.RES",  "TILEGAME.RES"};

void ScriptRes::init() {
  release();
  for (i32 a = 0; a < kArchiveCount; ++a) {
    char path[64];
    std::snprintf(path, sizeof path, "RESOURCE\\%s", kFiles[a]);
    archives_[a] = new ResLx;
    archives_[a]->open(path, 0, 0);
  }
  initialised_ = 1;
}

void ScriptRes::release() {
  // Also frees what an init cut short by a fatal report had opened.
  for (ResLx*& res : archives_) {
    delete res;
    res = nullptr;
  }
  text_.clear();
  missing_told_.clear();
  initialised_ = 0;
}

const u8* ScriptRes::fetch(Archive a, const char* name, u32& size, Report report) {
  // A null name becomes an empty key, and a name over 400 characters is cut to its first 400.
  char key[401];
  std::snprintf(key, sizeof key, "%s", name ? name : "");
  for (char* p = key; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
  ResLx* res = archives_[a];
  const i32 rec = res ? res->find(key) : 0;
  const u8* bytes = rec ? res->read(rec) : nullptr;
  if (!bytes) {
    if (report == kBox) err.message("Script file not found - %s : %s ", kFiles[a], name ? name : "");
    // insert reports true only for a new key; keys are upper-cased, so "Intro" and "INTRO" are
    // logged once until release clears the set.
    if (report == kLogOnce && missing_told_.insert(key).second)
      std::fprintf(stderr, "Script file not found - %s : %s \n", kFiles[a], name ? name : "");
    return nullptr;
  }
  size = res->rec_size(rec);
  return bytes;
}

const char* ScriptRes::get_script(const char* name) {
  u32 size = 0;
  const u8* bytes = fetch(kEvent, name, size, kLogOnce);
  // A miss returns before text_ changes, so the text handed out earlier stays valid until the next
  // successful call or release.
  if (!bytes) return nullptr;
  // Records carry no terminator; the script readers take a C string.
  text_.assign(bytes, bytes + size);
  text_.push_back(0);
  return text_.data();
}

i32 ScriptRes::script_count() const { return count_of(archives_[kEvent]); }

const ResLxEntry* ScriptRes::script_entry(i32 n) const {
  // With no open archive the count is 0, so the range test also keeps the null pointer from being
  // used.
  return n >= 1 && n <= script_count() ? archives_[kEvent]->index_entry(n) : nullptr;
}

const u8* ScriptRes::get_cook_cont_script(const char* name, u32& size) { return fetch(kCookCont, name, size, kBox); }

i32 ScriptRes::cook_cont_count() const { return count_of(archives_[kCookCont]); }

const ResLxEntry* ScriptRes::cook_cont_entry(i32 n) const {
  return n >= 1 && n <= cook_cont_count() ? archives_[kCookCont]->index_entry(n) : nullptr;
}

const u8* ScriptRes::get_rand_cust_script(const char* name, u32& size) { return fetch(kRandCust, name, size, kBox); }

const u8* ScriptRes::get_firm_script(const char* name, u32& size) { return fetch(kFirm, name, size, kBox); }

i32 ScriptRes::cust_anim_count() const { return count_of(archives_[kCustAnim]); }

const u8* ScriptRes::get_cust_anim_script(i32 n, u32& size) {
  const u8* bytes = n >= 1 && n <= cust_anim_count() ? archives_[kCustAnim]->read(n) : nullptr;
  if (!bytes) {
    err.message("Script file not found - %s ", kFiles[kCustAnim]);
    return nullptr;
  }
  size = archives_[kCustAnim]->rec_size(n);
  return bytes;
}

const u8* ScriptRes::get_tile_game_level(const char* name, u32& size) {
  const u8* bytes = fetch(kTileGame, name, size, kSilent);
  // fetch leaves size untouched on a miss.
  if (!bytes) size = 0;
  return bytes;
}
