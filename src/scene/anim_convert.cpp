/*
 * Walks loose animation files or a pair of archives, loads each set found and rewrites its
 * compiled copy when that is out of date. main reads the options and picks convert_files or
 * convert_archives; both decide staleness with compiled_current, then load and write inside
 * convert_one_set, which counts a fatal load and lets the walk go on. That count is shared by the
 * whole run: main clears it at the start and turns it into the exit code.
 */
#include "scene/anim_convert.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/file.h"
#include "core/misc.h"
#include "core/res_lx.h"
#include "gfx/path_split.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "platform/bytes.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"

namespace {

// The folder of a path with its separator, drive included; "" for none.
std::string folder_of(const char* path) {
  PathSplit s = split_path(path);
  if (s.folder.empty() || s.folder.back() == '\\' || s.folder.back() == '/') return s.folder;
  return s.folder + "\\";
}

std::string file_part(const char* path) {
  PathSplit s = split_path(path);
  return s.base + s.ext;
}

// The loader's rule: a compiled copy is used when it is not older than
// the set's sources (a source that does not exist counts as older).
bool compiled_current(const std::string& amt, const char* am2, const char* am3) {
  // Only a comparison of 1 or more counts as current. The bone tree file is optional: without one,
  // the first source alone decides.
  if (!Misc::file_exists(amt.c_str()) || Misc::compare_file_time(amt.c_str(), am2) < 1) return false;
  return !am3 || !Misc::file_exists(am3) || Misc::compare_file_time(amt.c_str(), am3) >= 1;
}

// Written whole or not at all: a half-written copy newer than its sources
// would be taken for the set.
void write_compiled(const AnimDef& set, const std::string& amt) {
  // A set that did not reach the loaded state, or that cannot be serialised, leaves the copy on
  // disk untouched.
  ByteWriter out;
  if (set.state != AnimDef::kLoaded || !set.write_compiled(out)) return;
  const std::vector<u8>& bytes = out.bytes();
  if (!plat::write_file_atomic(amt.c_str(), bytes.data(), bytes.size()))
    err.message("Cannot write the animation file %s", amt.c_str());
}

// Sets whose load ended in a fatal report that came back as FatalError
// (the data tool's handler): the others are still converted.
i32 g_anim_convert_failures = 0;

// Only FatalError is caught; another exception still ends the run. A throw skips the rest of the
// lambda, so nothing is written for that set.
template <typename Convert>
void convert_one_set(Convert&& convert) {
  try {
    convert();
  } catch (const FatalError&) {
    ++g_anim_convert_failures;
  }
}

// The whole word has to parse: "12" and "-1.5" pass, "12x", an empty word and null do not.
bool is_number(const char* s) {
  if (!s || !*s) return false;
  char* end = nullptr;
  std::strtod(s, &end);
  return end && *end == 0;
}

}  // namespace

int AnimConvert::main(int argc, const char* const* argv) {
  const char* positional[2] = {};
  int positionals = 0;
  bool archives = false, recurse = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a) continue;
    // Words past the second are counted but not kept. In file mode the first is the pattern and a
    // second has no effect.
    if (a[0] != '-') {
      if (positionals < 2) positional[positionals] = a;
      ++positionals;
      continue;
    }
    // Only the letter after the dash is looked at, so "-t5" carries its number with it, while "-t
    // 5" needs the extra step below to keep 5 from being taken as the pattern.
    switch (a[1]) {
      case 'L':
        archives = true;
        break;
      case 's':
        recurse = true;
        break;
      case 't':
      case 'q':
      case 'd':
        // The number may follow as the next word.
        if (a[2] == 0 && i + 1 < argc && is_number(argv[i + 1])) ++i;
        break;
      default:
        break;
    }
  }
  BuiltInBoneNames names;
  g_anim_convert_failures = 0;
  if (archives) {
    if (!positional[0] || !positional[1]) err.fatal("%s", kNeedArchives);
    convert_archives(positional[0], positional[1], nullptr);
  } else {
    convert_files(positional[0] ? positional[0] : kDefaultPattern, recurse);
  }
  return g_anim_convert_failures ? 1 : 0;
}

int AnimConvert::convert_files(const char* pattern, bool recurse) {
  const std::string folder = folder_of(pattern);
  plat::FindFile find;
  plat::FileInfo entry;
  for (bool more = find.first(pattern, entry); more; more = find.next(entry)) {
    if (entry.is_dir()) continue;
    const std::string name = split_path(entry.name.c_str()).base;
    // For "ANIM\walk.AM2" this gives "ANIM\walk.AM3" as the bone tree and "ANIM\walk.AMT" as the
    // compiled copy.
    const std::string am2 = folder + entry.name, am3 = folder + name + ".AM3", amt = folder + name + ".AMT";
    const bool stale = !compiled_current(amt, am2.c_str(), am3.c_str());
    // The set is loaded even when its copy is current, so a set that cannot be loaded is counted
    // either way.
    convert_one_set([&] {
      AnimDef set;
      set.load(folder.c_str(), name.c_str(), false);
      if (stale) write_compiled(set, amt);
      set.release(false);
    });
  }
  find.close();
  if (!recurse) return 1;

  const std::string files = file_part(pattern);
  // The names are gathered and the search closed before going down, so no search stays open across
  // the recursion. Leaving out "." and ".." keeps it from running in circles. The file pattern is
  // carried along: "ANIM\*.AM2" becomes "ANIM\SUB\*.AM2".
  std::vector<std::string> folders;
  for (bool more = find.first((folder + "*").c_str(), entry); more; more = find.next(entry))
    if (entry.is_dir() && entry.name != "." && entry.name != "..") folders.push_back(entry.name);
  find.close();
  for (const std::string& sub : folders) convert_files((folder + sub + "\\" + files).c_str(), true);
  return 1;
}

int AnimConvert::convert_archives(const char* am2_path, const char* am3_path, const char* folder) {
  ResLx am2s, am3s;
  am2s.open(am2_path, 0, 0);
  am3s.open(am3_path, 0, 0);
  // The folder is joined to the names as it stands, so a caller's folder needs its closing
  // separator.
  const std::string out = folder ? std::string(folder) : folder_of(am2_path);
  for (i32 i = 1; i <= am2s.rec_count(); ++i) {
    u32 size = 0;
    File* image = am2s.seek_rec(i, &size);
    FileMem am2;
    if (!am2.open_from_file(image, i32(size))) continue;
    const ResLxEntry* entry = am2s.index_entry(i);
    if (!entry) continue;
    // Records pair by name; one named NAME.AM2 also finds NAME.AM3.
    const std::string record = entry->name;
    PathSplit split = split_path(record.c_str());
    const bool am2_ext = equal_nocase(split.ext.c_str(), ".AM2");
    // A record "WALK.AM2" gives the set name "WALK" and is looked up in the second archive as
    // "WALK.AM2", then as "WALK.AM3". A record "WALK" is looked up under that name alone. Without
    // a match the set is loaded with no tree stream.
    const std::string name = am2_ext ? split.base : record;
    u32 tree_size = 0;
    File* tree = am3s.seek_name(record.c_str(), &tree_size);
    if (!tree && am2_ext) tree = am3s.seek_name((split.base + ".AM3").c_str(), &tree_size);
    FileMem am3;
    const bool has_tree = tree && am3.open_from_file(tree, i32(tree_size));
    const std::string amt = out + name + ".AMT";
    // The archives' own file times stand for their records, so a newer archive makes the copies of
    // all its sets stale.
    const bool stale = !compiled_current(amt, am2_path, am3_path);
    convert_one_set([&] {
      AnimDef set;
      set.load_from_streams(am2, has_tree ? &am3 : nullptr, out.c_str(), name.c_str(), false);
      if (stale) write_compiled(set, amt);
      set.release(false);
    });
  }
  am2s.close();
  am3s.close();
  return 1;
}
