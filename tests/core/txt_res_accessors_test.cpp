// The interface's text accessors on TxtRes: the generated entry, id and
// loader members, the choosers and numbered families, the four span
// formatters, missing entries, and the demo text files against the table of
// entries the interface reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/txt_res.h"
#include "lib/content_build.h"
#include "lib/txr_writer.h"
#include "platform/debug_output.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Writes the entries as a binary-ready .TXR under the work folder's RESOURCE and returns the
// relative backslash path that TxtRes::init is given throughout these tests. The title is fixed
// because no test here looks at it. Entries are handed on in the order given, so a caller with
// unsorted ids sorts them first.
std::string written_file(const std::string& name, const std::vector<kvtools::TxrEntry>& entries) {
  kvtest::write_file(kvtest::work_dir() + "/RESOURCE/" + name, kvtools::write_txr("TEXTS", entries));
  return "RESOURCE\\" + name;
}

// Every generated accessor, its key, number and argument count, and a call
// of it with no arguments.
struct Accessor {
  // Lower-case identifier part of the accessor's name, spelled from the macro argument itself; it
  // is empty for accessors that go by id.
  const char* section;
  // Key as it stands in the file. An empty key marks an id accessor, and the tests branch on that.
  const char* key;
  // Number within the key, or the entry id itself when the key is empty.
  i32 number;
  int args;
  // A lambda without captures converts to this plain function pointer, so one table can hold calls
  // to differently named members. Calling with no arguments works because the accessors'
  // parameters have defaults.
  const char* (*call)(TxtRes&);
};
// The list header is included with the three macros defined to build table rows: the file macro
// expands to nothing, the other two to one initializer each. For section report and number 105 the
// row calls t.text_report_105(). The macros are undefined afterwards so that the same header can
// be included again with other meanings.
const Accessor accessors[] = {
#define KV_TXT_FILE(stem, file)
#define KV_TXT_ENTRY(section, key, n, args) \
  {#section, key, n, args, [](TxtRes& t) { return t.text_##section##_##n(); }},
#define KV_TXT_ID(id, args) {"", "", id, args, [](TxtRes& t) { return t.entry_##id(); }},
#include "core/txt_res_entries.h"
#undef KV_TXT_FILE
#undef KV_TXT_ENTRY
#undef KV_TXT_ID
};

// A member pointer rather than a lambda, since the loaders take no arguments and return nothing;
// it is called on whichever TxtRes the test supplies.
struct Loader {
  void (TxtRes::*load)();
  const char* file;
};
// Second expansion of the same header, this time keeping only the file rows. The order is that of
// the header, which a later test pins at both ends.
const Loader loaders[] = {
#define KV_TXT_FILE(stem, file) {&TxtRes::load_##stem, file},
#define KV_TXT_ENTRY(section, key, n, args)
#define KV_TXT_ID(id, args)
#include "core/txt_res_entries.h"
#undef KV_TXT_FILE
#undef KV_TXT_ENTRY
#undef KV_TXT_ID
};

// The entries the interface reads, file by file: a run of numbers of a
// section (or ids), the arguments passed, and how they are reached.
enum Reach { kEntry, kChosen, kNumbered, kSpan, kRaw, kId };
// One run of entries that share a file, a key, an argument count and a way of being reached. Only
// kEntry and kId runs must have generated accessors; the other kinds go through shared functions
// and are left out of that comparison. The demo file test checks all kinds.
struct Span {
  const char* file;
  const char* key;
  // Both ends are included, so a single entry has first equal to last. For kId the two hold entry
  // ids instead of numbers within a key.
  i32 first, last;
  // Arguments the interface passes. Except for kSpan runs, the demo text must use exactly
  // placeholders 1 to this count.
  int args;
  Reach reach;
};
// A run is split wherever the argument count or the reach changes, or where a number is not read:
// REPORT goes from 138 to 140, so 139 is not expected. The same key and number may appear under
// several files with different counts, as RECIPEIN 1 does with 0 in T_RECIPE and 1 in T_HELP2 and
// T_NEW. When an interface call changes its arguments, its run here has to change with it.
const Span spans[] = {
    {"T_BASIC", "DATE", 1, 2, 3, kEntry},
    {"T_BASIC", "DATE", 3, 8, 1, kChosen},
    {"T_BASIC", "DATE", 9, 10, 2, kEntry},
    {"T_BASIC", "AMPM", 1, 4, 0, kEntry},
    {"T_BASIC", "YEAR", 1, 1, 0, kEntry},
    {"T_BASIC", "NAME", 1, 3, 0, kEntry},
    {"T_BASIC", "SUPPLIST", 1, 5, 0, kEntry},
    {"T_BASIC", "BUILDIN", 1, 18, 0, kEntry},
    {"T_BASIC", "BUILDIN", 22, 28, 0, kEntry},
    {"T_BASIC", "DEFAULT", 1, 1, 0, kEntry},
    {"T_BASIC", "REPORT", 1, 92, 0, kEntry},
    {"T_BASIC", "REPORT", 93, 94, 2, kEntry},
    {"T_BASIC", "REPORT", 95, 99, 0, kEntry},
    {"T_BASIC", "REPORT", 100, 101, 1, kEntry},
    {"T_BASIC", "REPORT", 102, 113, 0, kEntry},
    {"T_BASIC", "REPORT", 114, 136, 1, kEntry},
    {"T_BASIC", "REPORT", 137, 138, 0, kEntry},
    {"T_BASIC", "REPORT", 140, 160, 0, kEntry},
    {"T_BASIC", "REPORT", 161, 166, 1, kEntry},
    {"T_BASIC", "REPORT", 167, 169, 0, kEntry},
    {"T_BASIC", "REPORT", 170, 170, 1, kEntry},
    {"T_BASIC", "REPORT", 171, 172, 2, kEntry},
    {"T_BASIC", "REPORT", 173, 185, 0, kEntry},
    {"T_BASIC", "REPORT", 189, 189, 0, kEntry},
    {"T_BASIC", "REPORT", 192, 193, 0, kEntry},
    {"T_BASIC", "REPORT", 195, 204, 0, kEntry},
    {"T_BASIC", "ENDMONTH", 1, 1, 1, kEntry},
    {"T_BASIC", "ENDMONTH", 2, 22, 0, kEntry},
    {"T_BASIC", "WINLOSIN", 1, 2, 0, kEntry},
    {"T_BASIC", "WINLOSIN", 3, 3, 1, kEntry},
    {"T_BASIC", "WINLOSIN", 4, 9, 0, kEntry},
    {"T_BASIC", "OPMENU", 1, 2, 0, kEntry},
    {"T_BASIC", "BUYINGRE", 1, 4, 0, kEntry},
    {"T_BASIC", "BUYINGRE", 5, 5, 1, kEntry},
    {"T_BASIC", "BUYINGRE", 6, 6, 0, kEntry},
    {"T_BASIC", "EXTUP", 1, 14, 0, kEntry},
    {"T_BASIC", "COMMON", 1, 1, 0, kEntry},
    {"T_BASIC", "MESSAGE", 1, 3, 0, kEntry},
    {"T_BASIC", "TUTOR", 1, 4, 0, kEntry},
    {"T_BASIC", "SAVE", 1, 1, 0, kEntry},
    {"T_BASIC", "MAINMENU", 1, 7, 0, kEntry},
    {"T_BASIC", "MAINMENU", 10, 10, 1, kEntry},
    {"T_BASIC", "MAINMENU", 11, 13, 0, kEntry},
    {"T_BASIC", "TOPBAR", 1, 1, 2, kEntry},
    {"T_BASIC", "TOPBAR", 2, 2, 0, kEntry},
    {"T_BASIC", "TOPBAR", 3, 4, 1, kEntry},
    {"T_BASIC", "TOPBAR", 5, 7, 0, kEntry},
    {"T_BASIC", "MINIMAP", 1, 1, 0, kEntry},
    {"T_BASIC", "MISC", 1, 2, 0, kEntry},
    {"T_BASIC", "CUSTIN", 1, 1, 1, kEntry},
    {"T_BASIC", "SELCMP", 1, 3, 0, kEntry},
    {"T_BASIC", "T", 1, 1, 3, kSpan},
    {"T_BASIC", "TS", 1, 3, 3, kSpan},
    {"T_BASIC", "T-A", 1, 1, 3, kSpan},
    {"T_BASIC", "TSA", 1, 3, 3, kSpan},
    {"T_BASIC", "TSA", 4, 4, 1, kSpan},
    {"T_BASIC", "D", 1, 1, 3, kSpan},
    {"T_BASIC", "DS", 1, 3, 3, kSpan},
    {"T_BASIC", "D-A", 1, 1, 3, kSpan},
    {"T_BASIC", "DSA", 1, 3, 3, kSpan},
    {"T_CKCONT", "CCSTEP1", 1, 3, 1, kEntry},
    {"T_CKCONT", "CCSTEP1", 4, 15, 0, kEntry},
    {"T_CKCONT", "CCSTEP1", 16, 16, 1, kEntry},
    {"T_CKCONT", "CCSTEP1", 17, 22, 0, kEntry},
    {"T_CKCONT", "CCSTEP1", 23, 23, 1, kEntry},
    {"T_CKCONT", "CCSTEP1", 24, 25, 0, kEntry},
    {"T_CKCONT", "CCSTEP1", 26, 26, 1, kEntry},
    {"T_CKCONT", "CCSTEP1", 27, 30, 0, kEntry},
    {"T_CKCONT", "CCSTEP1", 31, 32, 1, kEntry},
    {"T_CKCONT", "CCSTEP1", 33, 34, 0, kEntry},
    {"T_CKCONT", "CCSTEP1", 35, 39, 1, kEntry},
    {"T_CKCONT", "CCSTEP1", 40, 40, 3, kEntry},
    {"T_CKCONT", "CCSTEP1", 41, 44, 0, kEntry},
    {"T_CKCONT", "CCSTEP1", 45, 45, 1, kEntry},
    {"T_CKCONT", "CCCKSIN", 1, 11, 0, kEntry},
    {"T_CKCONT", "CCCKSIN", 12, 12, 1, kEntry},
    {"T_CKCONT", "CCCKSIN", 13, 21, 0, kEntry},
    {"T_CKCONT", "COOKCONT", 1, 2, 1, kEntry},
    {"T_CKCONT", "MINIGAME", 1, 3, 2, kEntry},
    {"T_CKCONT", "MINIGAME", 4, 18, 0, kEntry},
    {"T_CKCONT", "MINIGAME", 19, 21, 1, kEntry},
    {"T_CKCONT", "MINIGAME", 22, 22, 0, kEntry},
    {"T_CKCONT", "MINIGAME", 23, 23, 1, kEntry},
    {"T_CKCONT", "MINIGAME", 24, 30, 0, kEntry},
    {"T_CKCONT", "CCSCORE", 1, 6, 0, kEntry},
    {"T_CKCONT", "CCWINLOS", 1, 32, 0, kEntry},
    {"T_MESS", "MESS", 1, 2, 3, kRaw},
    {"T_MESS", "MESS", 3, 4, 0, kRaw},
    {"T_MESS", "MESS", 5, 5, 1, kRaw},
    {"T_MESS", "MESS", 6, 9, 0, kRaw},
    {"T_MESS", "MESS", 10, 10, 2, kRaw},
    {"T_MESS", "MESS", 11, 11, 1, kRaw},
    {"T_MESS", "MESS", 12, 14, 0, kRaw},
    {"T_MESS", "MESS", 15, 15, 1, kRaw},
    {"T_MESS", "MESS", 16, 16, 4, kRaw},
    {"T_MESS", "MESS", 17, 17, 3, kRaw},
    {"T_MESS", "MESS", 18, 21, 0, kRaw},
    {"T_MESS", "MESS", 22, 29, 1, kRaw},
    {"T_ZT", "GROUP_P", 1, 2, 0, kChosen},
    {"T_ZT", "GROUP_AI", 1, 2, 0, kChosen},
    {"T_ZT", "", 13, 13, 0, kId},
    {"T_INTER", "IDOOR", 1, 3, 0, kEntry},
    {"T_INTER", "IDOOR", 4, 4, 1, kEntry},
    {"T_INTER", "IDOOR", 5, 8, 0, kEntry},
    {"T_INTER", "IWALL", 1, 7, 0, kEntry},
    {"T_INTER", "IWALL", 8, 8, 1, kEntry},
    {"T_INTER", "IWALL", 9, 10, 0, kEntry},
    {"T_INTER", "ITEM", 1, 1, 1, kEntry},
    {"T_INTER", "ITEM", 2, 8, 0, kEntry},
    {"T_INTER", "ITEM", 10, 19, 0, kEntry},
    {"T_INTER", "ITEM", 20, 20, 1, kEntry},
    {"T_INTER", "ITEM", 22, 27, 0, kEntry},
    {"T_INTER", "ROOM", 1, 5, 1, kEntry},
    {"T_INTER", "ROOM", 6, 6, 2, kEntry},
    {"T_INTER", "ROOM", 7, 16, 1, kEntry},
    {"T_INTER", "ROOM", 17, 20, 0, kEntry},
    {"T_INTER", "ROOM", 21, 22, 1, kEntry},
    {"T_INTER", "ROOM", 24, 24, 0, kEntry},
    {"T_INTER", "COMMON", 1, 1, 0, kEntry},
    {"T_INTER", "INSTRUCT", 1, 1, 1, kEntry},
    {"T_INTER", "INSTRUCT", 2, 4, 0, kEntry},
    {"T_INTER", "INSTRUCT", 5, 5, 1, kEntry},
    {"T_INTER", "INSTRUCT", 6, 11, 0, kEntry},
    {"T_INTER", "INTERIN", 1, 15, 0, kEntry},
    {"T_GAMEOP", "GMOPTIIN", 1, 39, 0, kEntry},
    {"T_GAMEOP", "GMOPTIIN", 40, 40, 2, kEntry},
    {"T_GAMEOP", "GMOPTIIN", 41, 85, 0, kEntry},
    {"T_GAMEOP", "OPMENU", 1, 8, 0, kEntry},
    {"T_HELP", "CHEFIN", 1, 1, 1, kEntry},
    {"T_HELP", "CHEFIN", 2, 3, 0, kEntry},
    {"T_HELP", "RESTAUIN", 1, 1, 0, kEntry},
    {"T_HELP", "REPOREPO", 1, 2, 1, kEntry},
    {"T_HELP", "BINGREIN", 1, 1, 1, kEntry},
    {"T_HELP", "BINGREIN", 2, 3, 0, kEntry},
    {"T_HELP", "BINGREIN", 4, 4, 1, kEntry},
    {"T_HELP", "BINGREIN", 5, 5, 0, kEntry},
    {"T_HELP", "BINGREIN", 6, 6, 1, kEntry},
    {"T_HELP2", "CCSTEP1", 1, 1, 0, kEntry},
    {"T_HELP2", "RECIPEIN", 1, 1, 1, kEntry},
    {"T_HELP2", "RECIPEIN", 2, 3, 0, kEntry},
    {"T_HELP2", "CUST4DLG", 1, 1, 0, kEntry},
    {"T_HELP2", "CUST4DLG", 2, 2, 1, kEntry},
    {"T_HELP2", "OFFERFD", 1, 1, 1, kEntry},
    {"T_HELP2", "OFFERFD", 2, 5, 0, kEntry},
    {"T_HELP2", "SANDBOX", 1, 2, 1, kEntry},
    {"T_HELP2", "BEVERIN", 1, 2, 1, kEntry},
    {"T_HELP2", "CCCKSIN", 1, 1, 1, kEntry},
    {"T_HELP2", "CCCKSIN", 2, 3, 0, kEntry},
    {"T_HELP2", "CCCKSIN", 4, 4, 1, kEntry},
    {"T_HELP2", "GMOPTIIN", 1, 1, 0, kEntry},
    {"T_HELP2", "GMOPTIIN", 2, 2, 1, kEntry},
    {"T_HELP3", "EXHELP", 1, 10, 0, kEntry},
    {"T_HELP3", "EXHELP", 11, 12, 1, kEntry},
    {"T_HELP3", "EXHELP", 13, 14, 0, kEntry},
    {"T_HELP3", "BDHELP", 1, 6, 0, kEntry},
    {"T_HELP3", "INTHELP", 1, 30, 0, kEntry},
    {"T_IDETAIL", "IDTABLE", 1, 9, 0, kEntry},
    {"T_IDETAIL", "IDLIGHT", 1, 5, 0, kEntry},
    {"T_IDETAIL", "IDCOMMON", 1, 5, 0, kEntry},
    {"T_IDETAIL", "IDETAIIN", 1, 1, 0, kEntry},
    {"T_IDETAIL", "", 20, 20, 2, kId},
    {"T_IDETAIL", "", 21, 21, 2, kId},
    {"T_IDETAIL", "", 22, 22, 1, kId},
    {"T_IDETAIL", "", 23, 23, 1, kId},
    {"T_PDETAIL", "PDSTAGE", 1, 1, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 1, 1, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 2, 2, 2, kEntry},
    {"T_CHEFIN", "CHEFIN", 3, 19, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 20, 20, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 21, 21, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 22, 22, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 23, 23, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 24, 24, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 25, 25, 2, kEntry},
    {"T_CHEFIN", "CHEFIN", 26, 26, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 27, 27, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 28, 33, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 34, 34, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 35, 68, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 69, 69, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 70, 78, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 79, 79, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 80, 80, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 81, 81, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 82, 83, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 84, 88, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 89, 91, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 92, 92, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 93, 94, 0, kEntry},
    {"T_CHEFIN", "CHEFIN", 95, 96, 1, kEntry},
    {"T_CHEFIN", "CHEFIN", 97, 100, 0, kEntry},
    {"T_BOTBAR", "BOTBAR", 1, 6, 0, kEntry},
    {"T_BOTBAR", "BOTBAR", 7, 7, 1, kEntry},
    {"T_BOTBAR", "BOTBAR", 8, 8, 0, kEntry},
    {"T_BOTBAR", "BOTBAR", 9, 10, 1, kEntry},
    {"T_BOTBAR", "BOTBAR", 11, 11, 2, kEntry},
    {"T_BOTBAR", "BOTBAR", 12, 13, 0, kEntry},
    {"T_RECIPE", "RECIPEIN", 1, 1, 0, kEntry},
    {"T_RECIPE", "RECIPEIN", 2, 2, 1, kEntry},
    {"T_RECIPE", "RECIPEIN", 3, 10, 0, kEntry},
    {"T_RECIPE", "RECIPEIN", 11, 11, 1, kEntry},
    {"T_RECIPE", "RECIPEIN", 12, 14, 2, kEntry},
    {"T_RECIPE", "RECIPEIN", 15, 15, 1, kEntry},
    {"T_RECIPE", "RECIPEIN", 16, 17, 0, kEntry},
    {"T_RECIPE", "RECIPEIN", 18, 19, 1, kEntry},
    {"T_RECIPE", "RECIPEIN", 20, 27, 0, kEntry},
    {"T_RECIPE", "RECIPEIN", 28, 28, 2, kEntry},
    {"T_RECIPE", "RECIPEIN", 29, 29, 0, kEntry},
    {"T_RECIPE", "FDMENUIN", 1, 2, 0, kEntry},
    {"T_RECIPE", "FDMENUIN", 3, 3, 1, kEntry},
    {"T_RECIPE", "FDMENUIN", 4, 5, 0, kEntry},
    {"T_RECIPE", "FDMENUIN", 6, 6, 2, kEntry},
    {"T_RECIPE", "FDMENUIN", 7, 7, 0, kEntry},
    {"T_RECIPE", "BEVERIN", 1, 1, 0, kEntry},
    {"T_RECIPE", "BEVERIN", 2, 2, 2, kEntry},
    {"T_RECIPE", "BEVERIN", 3, 5, 0, kEntry},
    {"T_RECIPE", "SUPPLIN", 1, 6, 0, kEntry},
    {"T_RECIPE", "RECRSHRP", 1, 2, 0, kEntry},
    {"T_RECIPE", "RECIPE", 1, 1, 0, kEntry},
    {"T_SANDB", "SANDBOXP", 1, 13, 0, kEntry},
    {"T_SANDB", "SANDBOXP", 14, 15, 2, kEntry},
    {"T_SANDB", "SANDBOXP", 16, 25, 0, kEntry},
    {"T_CUSTIN", "CUSTIN", 1, 18, 0, kEntry},
    {"T_CUSTIN", "CUSTIN", 19, 19, 1, kEntry},
    {"T_CUSTIN", "CUSTIN", 20, 20, 0, kEntry},
    {"T_CUSTIN", "CUSTIN", 21, 21, 1, kEntry},
    {"T_CUSTIN", "CUSTIN", 22, 26, 0, kEntry},
    {"T_CUSTIN", "OFFERFD", 1, 2, 1, kEntry},
    {"T_CUSTIN", "OFFERFD", 3, 4, 0, kEntry},
    {"T_CUSTIN", "OFFERFD", 5, 11, 1, kEntry},
    {"T_CUSTIN", "OFFERFD", 12, 12, 0, kEntry},
    {"T_ADVENT", "ADVENT", 1, 11, 0, kEntry},
    {"T_PROGRE", "PROGRESS", 1, 5, 0, kEntry},
    {"T_ERROR", "OPENAL", 1, 4, 1, kNumbered},
    {"T_ERROR", "DMUSIC", 1, 3, 0, kNumbered},
    {"T_ERROR", "", 9, 9, 0, kId},
    {"T_ERROR", "", 10, 10, 0, kId},
    {"T_ERROR", "", 11, 11, 0, kId},
    {"T_ERROR", "", 12, 12, 0, kId},
    {"T_ERROR", "", 13, 13, 0, kId},
    {"T_ERROR", "TUTORIAL", 1, 1, 0, kEntry},
    {"T_RESTIN", "RESTIN", 1, 11, 0, kEntry},
    {"T_CHEFAS", "CHEFASS", 1, 12, 0, kEntry},
    {"T_CUST4", "CUST4", 1, 4, 0, kEntry},
    {"T_WINLOS", "WINLOSIN", 1, 3, 0, kEntry},
    {"T_WINLOS", "WINLOSIN", 6, 8, 0, kEntry},
    {"T_WINLOS", "WINLOSIN", 9, 9, 1, kEntry},
    {"T_WINLOS", "WINLOSIN", 10, 10, 0, kEntry},
    {"T_WINLOS", "WINLOSIN", 11, 11, 2, kEntry},
    {"T_WINLOS", "WINLOSIN", 12, 14, 0, kEntry},
    {"T_TIPSIN", "TIPSIN", 1, 10, 0, kChosen},
    {"T_TIPSIN", "TIPSIN", 11, 11, 2, kEntry},
    {"T_TIPSIN", "TIPSIN", 12, 12, 1, kEntry},
    {"T_NEW", "GAME4", 1, 7, 0, kEntry},
    {"T_NEW", "CCCKSIN", 1, 2, 0, kEntry},
    {"T_NEW", "RECIPEIN", 1, 1, 1, kEntry},
    {"T_NEW", "GAME5", 1, 3, 0, kEntry},
    {"T_NEW", "OPMENU", 1, 1, 0, kEntry},
    {"T_NEW", "", 14, 14, 0, kId},
    {"T_NEW", "", 16, 16, 0, kId},
    {"T_NEW", "", 17, 17, 0, kId},
    {"T_NEW2", "OPMENU", 1, 1, 0, kEntry},
    {"T_NEW2", "REPORT", 1, 2, 0, kEntry},
    {"T_TGAME", "TGAME", 1, 4, 0, kEntry},
    {"T_TGAME", "TGAME", 5, 14, 0, kNumbered},
    {"T_TGAME", "TGAME", 15, 15, 1, kEntry},
    {"T_TGAME", "TGAME", 16, 16, 0, kEntry},
    {"T_TGAME", "TGAME", 19, 20, 0, kEntry},
    {"T_TGAME", "WINLOSE", 1, 3, 0, kChosen},
    {"T_TGAME", "WINLOSE", 4, 6, 1, kEntry},
    {"T_TGAME", "WINLOSE", 7, 8, 2, kEntry},
    {"T_TGAME", "WINLOSE", 9, 10, 1, kEntry},
    {"T_TGAME", "WINLOSE", 11, 11, 2, kEntry},
    {"T_TGAME", "WINLOSE", 12, 17, 0, kEntry},
    {"T_TGAME", "WINLOSE", 18, 18, 1, kEntry},
    {"T_TGAME", "TUTORIAL", 1, 4, 0, kNumbered},
    {"T_TGAME", "TUTORIAL", 8, 8, 0, kNumbered},
    {"T_TGAME", "TUTORIAL", 5, 7, 0, kEntry},
};

// The distinct placeholder numbers of a text ("%%" is a plain '%').
std::set<int> placeholders(const std::string& t) {
  // A set, because a text may use one argument twice; being ordered, it also gives the highest
  // number through rbegin.
  std::set<int> out;
  // Written as i + 1 < size rather than i < size - 1, which would wrap round for an empty text. A
  // lone '%' at the very end is therefore never examined.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != '%') continue;
    if (t[i + 1] == '%') {
      // Steps over the second '%', so that it cannot start a placeholder. In "50%%1d %2d" the pair
      // is skipped and the result is {2}, not {1, 2}.
      ++i;
      continue;
    }
    // Only the digit right after the '%' counts, which limits the numbers to 1 to 9; whatever
    // follows it, such as the 'd', is not checked.
    if (t[i + 1] >= '1' && t[i + 1] <= '9') out.insert(t[i + 1] - '0');
  }
  return out;
}

// Fixture that can collect debug output. capture() swaps in a sink that appends to log and keeps
// the sink it replaced, and TearDown puts that one back. The sink holds a pointer to the fixture,
// so it has to be removed before the fixture is destroyed. Call capture() at most once per test: a
// second call would overwrite previous_ with the fixture's own sink, and TearDown would then
// reinstall it.
class Accessors : public ::testing::Test {
 protected:
  void TearDown() override { plat::set_debug_output_capture(previous_); }
  void capture() {
    previous_ = plat::set_debug_output_capture([this](const std::string& s) { log += s; });
  }
  // All captured output joined in order, line ends included, so a test can compare the whole of it
  // and notice extra lines as well as missing ones.
  std::string log;

 private:
  // Stays empty in a test that never calls capture(); TearDown then installs an empty sink.
  std::function<void(const std::string&)> previous_;
};

}  // namespace

// Puts an entry for every generated accessor into one table, each text spelling out its own key
// and number, so that an accessor wired to a wrong key, number or id returns a visibly different
// text. The texts hold no placeholders, which lets every accessor be called without arguments.
TEST_F(Accessors, EveryAccessorReadsItsOwnEntryOfTheTableItIsCalledOn) {
  std::vector<kvtools::TxrEntry> entries;
  // Keyed entries get ids from 100 up. The ids read directly are 23 at most in the table above, so
  // the two groups cannot collide.
  i32 id = 100;
  for (const Accessor& a : accessors)
    if (*a.key) entries.push_back({id++, a.key, a.number, std::string(a.key) + " " + std::to_string(a.number)});
  // Second pass for the id accessors. The file id is now what matters; the key "ID" is only a
  // filler, since these entries are not looked up by it.
  for (const Accessor& a : accessors)
    if (!*a.key) entries.push_back({a.number, "ID", a.number, "id " + std::to_string(a.number)});
  // The small ids were added after those starting at 100, so the list is out of order until this
  // sort.
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
  TxtRes t;
  t.init(written_file("T_ALL.TXR", entries).c_str());
  for (const Accessor& a : accessors) {
    if (*a.key) {
      std::string ident(a.key);
      // Derives the identifier from the key the way the header must have spelled it: lower case,
      // and '_' for '-', which C++ does not allow in a name. A key "T-A" would become "t_a".
      for (char& c : ident) c = c == '-' ? '_' : char(std::tolower(c));
      EXPECT_EQ(ident, a.section);
      EXPECT_STREQ(a.call(t), (std::string(a.key) + " " + std::to_string(a.number)).c_str());
    } else {
      EXPECT_STREQ(a.call(t), ("id " + std::to_string(a.number)).c_str());
    }
  }

  // The same accessor on two tables reads each table's own entry.
  TxtRes basic, new2;
  // Both files use the same id, key and number and differ only in the text. Both are loaded before
  // either is read, so an accessor that remembered a result across objects would give the wrong
  // one.
  basic.init(written_file("T_BASIC.TXR", {{1, "REPORT", 105, "Basic"}}).c_str());
  new2.init(written_file("T_NEW2.TXR", {{1, "REPORT", 105, "New"}}).c_str());
  EXPECT_STREQ(basic.text_report_105(), "Basic");
  EXPECT_STREQ(new2.text_report_105(), "New");
}

// Builds the same map twice, once from the runs above and once from the generated list, and
// compares the two. This ties the header to the interface in both directions: an accessor nobody
// reads fails just as a missing one does.
TEST_F(Accessors, TheListMatchesTheEntriesTheInterfaceReads) {
  // Each entry reached by an accessor of its own has one, taking the most
  // arguments any file's entry gets; ids alike.
  std::map<std::pair<std::string, i32>, int> most;
  for (const Span& s : spans)
    for (i32 n = s.first; n <= s.last; ++n)
      if (s.reach == kEntry || s.reach == kId) {
        // The reference creates the element with 0 on first sight, so entries without arguments
        // are recorded too. For RECIPEIN 1 the files give 1, 0 and 1, and the maximum kept is 1.
        int& m = most[{s.key, n}];
        m = std::max(m, s.args);
      }
  std::map<std::pair<std::string, i32>, int> listed;
  // insert reports false when the key and number are already present. Without this check the map
  // would silently swallow a second row for the same entry.
  for (const Accessor& a : accessors)
    EXPECT_TRUE(listed.insert({{a.key, a.number}, a.args}).second) << a.key << a.number;
  // Map equality covers the set of entries and each argument count at once.
  EXPECT_EQ(listed, most);
  // The loaders, in the start-up order.
  ASSERT_EQ(std::size(loaders), 27u);
  EXPECT_STREQ(loaders[0].file, "T_BASIC.TXR");
  EXPECT_STREQ(loaders[26].file, "T_TGAME.TXR");
}

// Gives each loader a file whose only text is its own file name, so loading the wrong file shows
// up as another name.
TEST_F(Accessors, LoadersReadTheirFileFromTheResourceFolder) {
  const std::string dir = kvtest::fresh_dir("loaders");
  for (const Loader& l : loaders)
    kvtest::write_file(dir + "/RESOURCE/" + l.file, kvtools::write_txr(l.file, {{1, "FILE", 1, l.file}}));
  const fs::path home = fs::current_path();
  // The loaders take no path and look for RESOURCE below the current folder, so the test has to
  // move there for the calls.
  fs::current_path(dir);
  for (const Loader& l : loaders) {
    TxtRes t;
    (t.*l.load)();
    EXPECT_STREQ(t.get_raw("FILE", 1), l.file);
  }
  // The current folder belongs to the whole process, so it must be put back for later tests. The
  // EXPECT checks above do not leave the function when they fail, so this line is still reached.
  fs::current_path(home);
}

// Each text names its own number, which makes the entry picked by a chooser visible in the result.
// The single-entry keys such as OPENAL 2 hold just what the calls below ask for.
TEST_F(Accessors, ChoosersAndNumberedFamilies) {
  std::vector<kvtools::TxrEntry> e;
  i32 id = 1;
  for (i32 n = 1; n <= 10; ++n) e.push_back({id++, "DATE", n, "date " + std::to_string(n) + " %1d"});
  for (i32 n = 1; n <= 10; ++n) e.push_back({id++, "TIPSIN", n, "tip " + std::to_string(n)});
  for (i32 n = 1; n <= 3; ++n) e.push_back({id++, "WINLOSE", n, "result " + std::to_string(n)});
  for (const char* key : {"GROUP_P", "GROUP_AI"})
    for (i32 n = 1; n <= 2; ++n) e.push_back({id++, key, n, std::string(key) + " " + std::to_string(n)});
  e.push_back({id++, "OPENAL", 2, "sound error %1d"});
  e.push_back({id++, "DMUSIC", 3, "music 3"});
  e.push_back({id++, "TUTORIAL", 4, "step 4"});
  e.push_back({id++, "TGAME", 7, "tile 7"});
  e.push_back({id++, "TGAME", 12, "tile 12"});
  TxtRes t;
  t.init(written_file("T_CHOOSE.TXR", e).c_str());
  // The entry number starts at 3, goes up by 1 when the first flag is false and by 4 when the
  // second is true: true/false gives 3, true/true 7, false/false 4 and false/true 8. The day 5
  // fills the placeholder.
  EXPECT_STREQ(t.date_text(5, true, false), "date 3 5");
  EXPECT_STREQ(t.date_text(5, true, true), "date 7 5");
  EXPECT_STREQ(t.date_text(5, false, false), "date 4 5");
  EXPECT_STREQ(t.date_text(5, false, true), "date 8 5");
  EXPECT_STREQ(t.text_date_5_or_6(2, true), "date 5 2");
  EXPECT_STREQ(t.text_date_5_or_6(2, false), "date 6 2");
  // For both group keys, true picks entry 1 and false entry 2.
  EXPECT_STREQ(t.group_p_text(true), "GROUP_P 1");
  EXPECT_STREQ(t.group_ai_text(false), "GROUP_AI 2");
  EXPECT_STREQ(t.winlose_text(2), "result 2");
  // A result outside the three known ones falls back to entry 1 instead of looking up a missing
  // entry 7.
  EXPECT_STREQ(t.winlose_text(7), "result 1");
  EXPECT_STREQ(t.tipsin_text(9), "tip 9");
  // Tips outside 1 to 10 fall back to entry 10, on both sides of the range: 0 and 11 give the same
  // text.
  EXPECT_STREQ(t.tipsin_text(0), "tip 10");
  EXPECT_STREQ(t.tipsin_text(11), "tip 10");
  // The first argument selects the entry, the second fills its placeholder.
  EXPECT_STREQ(t.text_openal(2, 42), "sound error 42");
  EXPECT_STREQ(t.text_dmusic(3), "music 3");
  EXPECT_STREQ(t.text_tutorial(4), "step 4");
  // The offset is added to the argument before the lookup, so the two families share the key
  // TGAME: 2 reaches entry 7 here and entry 12 through the next function.
  EXPECT_STREQ(t.text_tgame_plus5(2), "tile 7");
  EXPECT_STREQ(t.text_tgame_plus10(2), "tile 12");

  // Messages come unformatted, and only for numbers up to the entry count.
  TxtRes mess;
  // The text contains something that looks like a placeholder on purpose: if mess_text formatted
  // its result, "%1d" would not survive.
  mess.init(written_file("T_MESS.TXR", {{1, "MESS", 1, "Sale: 50%1d off"}, {2, "MESS", 2, "Second"}}).c_str());
  EXPECT_STREQ(mess.mess_text(1), "Sale: 50%1d off");
  EXPECT_STREQ(mess.mess_text(2), "Second");
  // Out of range gives a null pointer here, whereas a missing entry elsewhere gives an empty
  // string, so callers of mess_text have to test for null. With two entries, 0 and 3 are the
  // nearest numbers outside.
  EXPECT_EQ(mess.mess_text(0), nullptr);
  EXPECT_EQ(mess.mess_text(3), nullptr);
}

// A lookup that fails still returns a usable empty string, and the report goes to the debug
// output.
TEST_F(Accessors, MissingEntriesAreEmptyAndLoggedOnce) {
  capture();
  TxtRes t;
  t.init(written_file("T_FEW.TXR", {{1, "A", 1, "a"}}).c_str());
  EXPECT_STREQ(t.text_report_105(), "");
  // Repeats the same missing lookup; the log compared below holds only one line for it.
  EXPECT_STREQ(t.text_report_105(), "");
  EXPECT_STREQ(t.entry_13(), "");
  // The line names the table by the path given to init, then either the key and number or the id,
  // depending on how the entry was looked up.
  EXPECT_EQ(log, "Text missing: RESOURCE\\T_FEW.TXR REPORT 105\nText missing: RESOURCE\\T_FEW.TXR id 13\n");
}

// Every text shows its key, its number and all three arguments, so one comparison checks both the
// choice of entry and the values passed to it.
TEST_F(Accessors, TimeSpans) {
  std::vector<kvtools::TxrEntry> e;
  i32 id = 1;
  for (const char* key : {"T", "T-A"}) e.push_back({id++, key, 1, std::string(key) + " 1 %1d %2d %3d"});
  // TS gets a fourth entry although the interface reads only three of it; a wrong choice of TS 4
  // would then appear as text in the result.
  for (const char* key : {"TS", "TSA"})
    for (i32 n = 1; n <= 4; ++n)
      e.push_back({id++, key, n, std::string(key) + " " + std::to_string(n) + " %1d %2d %3d"});
  TxtRes t;
  t.init(written_file("T_TIME.TXR", e).c_str());
  struct Case {
    i32 h, m, s;
    // short_form selects TS or TSA instead of T or T-A, variant 1 the key without the A, and
    // no_seconds passes 0 for the seconds.
    u8 short_form, variant, no_seconds;
    const char* text;
  };
  // In the short form the number follows the largest unit above zero: 3 with hours, 2 with
  // minutes, otherwise 1. TSA without seconds and without hours is special: it uses entry 4 and
  // passes the minutes as first argument, so 5 minutes give "TSA 4 5 0 0". Negative hours and
  // minutes do not count as above zero, hence TSA 1 in the last case, and they print in brackets.
  const Case cases[] = {
      {1, 2, 3, 0, 1, 0, "T 1 1 2 3"},    {1, 2, 3, 0, 0, 1, "T-A 1 1 2 0"},  // no seconds passed
      {0, 0, 30, 1, 1, 0, "TS 1 0 0 30"}, {0, 5, 0, 1, 1, 0, "TS 2 0 5 0"},
      {2, 0, 0, 1, 1, 0, "TS 3 2 0 0"},   {0, 5, 0, 1, 1, 1, "TS 2 0 5 0"},
      {2, 5, 0, 1, 1, 1, "TS 3 2 5 0"},   {0, 5, 0, 1, 0, 1, "TSA 4 5 0 0"},  // the minutes alone
      {2, 5, 9, 1, 0, 1, "TSA 3 2 5 0"},  {-1, -2, 7, 1, 0, 0, "TSA 1 (1) (2) 7"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(t.hours_minutes_text(c.h, c.m, c.s, c.short_form, c.variant, c.no_seconds), c.text) << c.text;
  // Times are in minutes with a fraction, and the order of the two does not matter: 90.5 minutes
  // are 1 hour, 30 minutes and 30 seconds either way. Below, 0.25 of a minute becomes 15 seconds.
  EXPECT_STREQ(t.time_span_text(90.5, 0, 1, 1, 0), "TS 3 1 30 30");
  EXPECT_STREQ(t.time_span_text(0, 90.5, 1, 1, 0), "TS 3 1 30 30");
  EXPECT_STREQ(t.time_span_text(10, 10.25, 1, 1, 0), "TS 1 0 0 15");
}

// Works like the time test, with days, months and years as units; first the formatter alone, then
// the splitting of two dates into those units.
TEST_F(Accessors, DateSpans) {
  std::vector<kvtools::TxrEntry> e;
  i32 id = 1;
  for (const char* key : {"D", "D-A"}) e.push_back({id++, key, 1, std::string(key) + " 1 %1d %2d %3d"});
  for (const char* key : {"DS", "DSA"})
    for (i32 n = 1; n <= 3; ++n)
      e.push_back({id++, key, n, std::string(key) + " " + std::to_string(n) + " %1d %2d %3d"});
  TxtRes t;
  t.init(written_file("T_DAYS.TXR", e).c_str());
  // The text gets years, months, days.
  EXPECT_STREQ(t.years_months_days_text(3, 2, 1, 0, 1), "D 1 1 2 3");
  // The parameters come as days, months, years, the reverse of the text's order. The short form
  // again numbers by the largest unit present: 3 days alone use entry 1, months entry 2, years
  // entry 3.
  EXPECT_STREQ(t.years_months_days_text(3, 0, 0, 1, 1), "DS 1 0 0 3");
  EXPECT_STREQ(t.years_months_days_text(3, 2, 0, 1, 0), "DSA 2 0 2 3");
  EXPECT_STREQ(t.years_months_days_text(3, 2, 1, 1, 0), "DSA 3 1 2 3");
  struct Case {
    int y1, m1, d1, y2, m2, d2;
    const char* text;
  };
  // When the day difference is negative, the length of the earlier date's month is added and one
  // month taken off. January 31 to March 1 is 2 months and -30 days, which becomes 1 month and 1
  // day with January's 31. From 2004-02-29 to 2005-02-28 the -1 day becomes 28 because that
  // February has 29 days. A negative month count likewise borrows 12 from the years.
  const Case cases[] = {
      {2003, 1, 31, 2003, 3, 1, "D 1 0 1 1"},   // the borrowed month is January
      {2003, 1, 31, 2004, 1, 1, "D 1 0 11 1"},  // into the next year
      {2004, 2, 29, 2005, 2, 28, "D 1 0 11 28"},
      {2003, 12, 31, 2004, 1, 1, "D 1 0 0 1"},  // a's month December: next is January
      {2003, 5, 5, 2003, 5, 5, "D 1 0 0 0"},
      {2000, 6, 15, 2003, 8, 20, "D 1 3 2 5"},
  };
  for (const Case& c : cases) {
    const i32 a = Date::julian(c.y1, c.m1, c.d1), b = Date::julian(c.y2, c.m2, c.d2);
    EXPECT_STREQ(t.date_span_text(a, b, 0, 1), c.text) << c.text;
    // Swapped dates must give the same span, with no negative units.
    EXPECT_STREQ(t.date_span_text(b, a, 0, 1), c.text) << c.text;
  }
}

// Builds every demo file from its source form, loads it, and checks each run in the table above
// against the real texts. A text edited to use an argument the interface does not pass, or to drop
// one it does, fails here.
TEST_F(Accessors, DemoFilesHoldEveryEntryWithItsArguments) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "RESOURCE")) GTEST_SKIP() << "no content folder";
  // Has to start before the files are loaded and read, since the final check expects the whole run
  // to report nothing.
  capture();
  std::map<std::string, TxtRes> files;
  for (const Loader& l : loaders) {
    const fs::path src = fs::path(source) / "content" / "RESOURCE" / l.file;
    kvtest::write_file(kvtest::work_dir() + "/RESOURCE/" + l.file,
                       kvtools::txr_from_source(kvtools::read_text_file(src)));
    // operator[] creates the TxtRes inside the map and init fills it there, so no loaded table is
    // copied.
    files[l.file].init((std::string("RESOURCE\\") + l.file).c_str());
  }
  for (const Span& s : spans) {
    // at() throws for a file that has no loader, so a run naming an unknown file stops the test
    // instead of creating an empty table.
    TxtRes& t = files.at(std::string(s.file) + ".TXR");
    for (i32 n = s.first; n <= s.last; ++n) {
      // Raw lookups keep the placeholders in the text; a formatted one would already have replaced
      // them.
      const std::string text = s.reach == kId ? t.get_raw_by_id(n) : t.get_raw(s.key, n);
      SCOPED_TRACE(std::string(s.file) + " " + s.key + " " + std::to_string(n) + ": " + text);
      EXPECT_FALSE(text.empty());
      const std::set<int> used = placeholders(text);
      if (s.reach == kSpan) {
        // A span text shows only the units it names.
        EXPECT_TRUE(used.empty() || *used.rbegin() <= s.args);
      } else {
        std::set<int> passed;
        for (int k = 1; k <= s.args; ++k) passed.insert(k);
        // Exact match: with 2 arguments the text must use both %1d and %2d and nothing higher, and
        // with 0 it must use none.
        EXPECT_EQ(used, passed);
      }
    }
  }
  EXPECT_EQ(log, "");
  // Messages are numbered 1 to the entry count.
  EXPECT_NE(files.at("T_MESS.TXR").mess_text(files.at("T_MESS.TXR").count), nullptr);
  // The same 90.5 minutes with the seconds switched off, now in the wording of the demo file.
  EXPECT_STREQ(files.at("T_BASIC.TXR").time_span_text(90.5, 0, 1, 1, 1), "1 h 30 min");
  // One year, two months and -30 days; borrowing January's 31 days leaves 1 year, 1 month and 1
  // day.
  EXPECT_STREQ(files.at("T_BASIC.TXR").date_span_text(Date::julian(2003, 1, 31), Date::julian(2004, 3, 1), 0, 0),
               "1y 1m 1d");
}
