/*
 * Answers run-time library lookups from a fixed table of functions linked into the program. A
 * module handle is the address of a table record, so GetProcAddress can search its entries
 * directly. Both lookups also ask a mutex-guarded list of hidden names, which makes a library or
 * entry seem missing.
 */
#include "platform/module.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/media/wm_interfaces.h"
#include "platform/path.h"

struct ModuleEntry {
  const char* name;
  FARPROC address;
};

struct ModuleRecord {
  const char* name;
  std::vector<ModuleEntry> entries;
};

namespace {

// Built on first use and never changed, so record addresses handed out as handles stay valid.
const std::vector<ModuleRecord>& modules() {
  static const std::vector<ModuleRecord> list = {
      {"wmvcore.dll",
       {{"WMCreateSyncReader", reinterpret_cast<FARPROC>(&WMCreateSyncReader)},
        {"WMCreateWriter", reinterpret_cast<FARPROC>(&WMCreateWriter)},
        {"WMCreateProfileManager", reinterpret_cast<FARPROC>(&WMCreateProfileManager)}}},
  };
  return list;
}

struct Hidden {
  std::string module, entry;  // entry empty: the whole module
};
std::mutex hidden_lock;
std::vector<Hidden> hidden;

bool is_hidden(const char* module, const char* entry) {
  std::lock_guard<std::mutex> hold(hidden_lock);
  for (const Hidden& h : hidden) {
    if (!plat::names_equal_nocase(h.module, module)) continue;
    // A hidden entry does not hide its module: LoadLibraryA asks with a null entry, which matches
    // just the whole-module records.
    if (h.entry.empty() || (entry && h.entry == entry)) return true;
  }
  return false;
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
  if (!name) return nullptr;
  for (const ModuleRecord& m : modules())
    if (plat::names_equal_nocase(m.name, name) && !is_hidden(m.name, nullptr)) return &m;
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* entry) {
  if (!module || !entry) return nullptr;
  // Asked on each lookup, so hiding also affects handles obtained earlier.
  if (is_hidden(module->name, entry)) return nullptr;
  // Entry names compare exactly, as on the original platform.
  for (const ModuleEntry& e : module->entries)
    if (std::string(e.name) == entry) return e.address;
  return nullptr;
}

// Nothing is released; the handle still works afterwards.
int FreeLibrary(HMODULE module) { return module ? 1 : 0; }

namespace plat {

void hide_module(const char* name, const char* entry) {
  std::lock_guard<std::mutex> hold(hidden_lock);
  hidden.push_back({name ? name : "", entry ? entry : ""});
}

void clear_hidden_modules() {
  std::lock_guard<std::mutex> hold(hidden_lock);
  hidden.clear();
}

}  // namespace plat
