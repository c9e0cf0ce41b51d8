/*
 * Reads, checks and packs the gameplay constants. One strict line parser serves both the archive
 * builder, which wants only its errors, and the key check, which uses the keys it returns. The key
 * check compares them with a typed list in both directions: listed keys must exist and convert,
 * and extra keys are reported back. Faults are thrown as exceptions at the first one found.
 */
#include "lib/gameplay_source.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "lib/content_build.h"
#include "lib/text_lines.h"

namespace kvtools {

namespace {

constexpr size_t kGameplaySourceMaxName = 8;
// Room for the longest key line: two brackets, a name of 8 and a value of 255 make 265.
constexpr size_t kMaxLine = 265;
constexpr size_t kMaxValue = 255;

struct Key {
  std::string section, name, value;
};

[[noreturn]] void refuse(const std::string& record, size_t line, const std::string& what) {
  throw std::runtime_error("GAMEPLAY.RES record " + record + ", line " + std::to_string(line) + ": " + what);
}

// Every key of the records, checked line by line as the game reads them.
std::vector<Key> parse_records(const std::vector<GameplayRecord>& records) {
  std::vector<Key> keys;
  // Shared by all records, so a key repeated in a different record is refused as well.
  std::set<std::pair<std::string, std::string>> seen;
  for (const GameplayRecord& r : records) {
    const std::vector<std::string> lines = split_lines(r.text);
    // The section starts afresh with each record; a key cannot fall under the last section of the
    // record before.
    std::string section;
    bool have_section = false, ended = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const size_t at = i + 1;
      // Only empty lines may follow the "~".
      if (ended) {
        if (!line.empty()) refuse(r.name, at, "text after the closing \"~\"");
        continue;
      }
      // Comes before the comment test, so the limit holds for comment lines too.
      if (line.size() > kMaxLine) refuse(r.name, at, "a line over 265 characters");
      // Judged by the first character alone: an indented key or section line is skipped like a
      // comment.
      if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '/') continue;
      if (line[0] == '~') {
        ended = true;
        continue;
      }
      if (line[0] == '{') {
        // The last brace closes a section, whereas a key below ends at its first bracket. So
        // "{A}B}" names section "A}B", while "[K]a]b" is key "K" with value "a]b".
        const size_t close = line.rfind('}');
        if (close == std::string::npos) refuse(r.name, at, "a section line without \"}\"");
        // For "{AIR}" the brace is at 4, and 3 characters from position 1 give "AIR".
        section = line.substr(1, close - 1);
        if (section.size() > kGameplaySourceMaxName)
          refuse(r.name, at, "section name " + section + " over 8 characters");
        have_section = true;
        continue;
      }
      if (line[0] == '[') {
        if (!have_section) refuse(r.name, at, "a key before any section");
        const size_t close = line.find(']');
        if (close == std::string::npos) refuse(r.name, at, "a key line without \"]\"");
        Key k{section, line.substr(1, close - 1), line.substr(close + 1)};
        if (k.name.size() > kGameplaySourceMaxName) refuse(r.name, at, "key name " + k.name + " over 8 characters");
        if (k.value.size() > kMaxValue) refuse(r.name, at, "a value over 255 characters");
        // insert() answers false in `second` when the section and key pair is already there.
        if (!seen.insert({k.section, k.name}).second)
          refuse(r.name, at, "key " + k.name + " repeated in section " + section);
        keys.push_back(std::move(k));
        continue;
      }
      refuse(r.name, at, "a line that ends the record before its \"~\"");
    }
    if (!ended) throw std::runtime_error("GAMEPLAY.RES record " + r.name + ": does not end with \"~\"");
  }
  return keys;
}

// True only if the number runs to the end of the text: "12" passes, "12x" and the empty text do
// not. With `real` set, fractions and exponents are taken as well.
bool whole_number(const std::string& v, bool real) {
  if (v.empty()) return false;
  char* end = nullptr;
  if (real)
    std::strtod(v.c_str(), &end);
  else
    std::strtol(v.c_str(), &end, 10);
  return end != v.c_str() && *end == 0;
}

bool pair_of_reals(const std::string& v) {
  // Searching from position 1 leaves a leading minus to the first number: "-3-4" splits into "-3"
  // and "4", and "1/-2" into "1" and "-2".
  const size_t sep = v.find_first_of("/-", 1);
  return sep != std::string::npos && whole_number(v.substr(0, sep), true) && whole_number(v.substr(sep + 1), true);
}

bool converts(const std::string& type, const std::string& v) {
  if (type == "real") return whole_number(v, true);
  if (type == "int") return whole_number(v, false);
  // Only the first letter counts, so "Yes" and "no" are flags too.
  if (type == "flag") return !v.empty() && std::string("YyNn").find(v[0]) != std::string::npos;
  if (type == "char") return !v.empty();
  if (type == "text") return !v.empty();
  if (type == "pair") return pair_of_reals(v);
  // Exactly one character on each side of the slash, as in "A/B".
  if (type == "charpair") return v.size() == 3 && v[1] == '/';
  // Reached when the key list itself names a type not handled above.
  throw std::runtime_error("gameplay key list: unknown type " + type);
}

}  // namespace

Bytes make_gameplay_res(const std::vector<GameplayRecord>& records) {
  // Called for its checks; the keys are dropped, and the archive is built from the record texts,
  // comments included.
  parse_records(records);
  std::vector<ResRecord> archive;
  for (const GameplayRecord& r : records) {
    const std::string text = to_crlf(r.text);
    archive.push_back({r.name, Bytes(text.begin(), text.end())});
  }
  return make_res_x(archive);
}

std::vector<GameplayRecord> read_gameplay_folder(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  // Sorted because directory order is unspecified, and this order becomes the order of the
  // archive's records.
  std::sort(files.begin(), files.end());
  std::vector<GameplayRecord> records;
  for (const auto& f : files) records.push_back({f.filename().string(), read_text_file(f)});
  return records;
}

std::vector<std::string> check_gameplay_keys(const std::vector<GameplayRecord>& records, const std::string& key_list) {
  std::map<std::pair<std::string, std::string>, std::string> present;
  // No value can overwrite another here, since parsing has already refused repeated keys.
  for (Key& k : parse_records(records)) present[{k.section, k.name}] = k.value;
  std::set<std::pair<std::string, std::string>> listed;
  size_t number = 0;
  for (const std::string& line : split_lines(key_list)) {
    // Counted before the skip, so errors give the line's true place in the list.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string section, key, type;
    // Words after the type are not read, which leaves room for a remark on the line.
    if (!(in >> section >> key >> type))
      throw std::runtime_error("gameplay key list, line " + std::to_string(number) + ": not SECTION KEY TYPE");
    listed.insert({section, key});
    auto it = present.find({section, key});
    if (it == present.end()) throw std::runtime_error("GAMEPLAY.RES: key " + key + " missing in section " + section);
    if (!converts(type, it->second))
      throw std::runtime_error("GAMEPLAY.RES: key " + key + " in section " + section + " is not a " + type + ": \"" +
                               it->second + "\"");
  }
  std::vector<std::string> unlisted;
  // Walks the map, so the answers come sorted by section and then key.
  for (const auto& [where, value] : present)
    if (!listed.count(where)) unlisted.push_back(where.first + " " + where.second);
  return unlisted;
}

}  // namespace kvtools
