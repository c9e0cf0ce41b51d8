/*
 * Turns a content tree into a data tree by offering each entry to a shared list of rules and
 * copying or descending into what no rule takes. Rules have to be registered before build_content
 * runs, and their order decides which one wins. source_rules makes a pair of such rules from a
 * single file converter: one converts a lone source file, the other packs a whole folder through
 * pack_source_archive. Failures travel up as exceptions that gain the path and rule name on the
 * way.
 */
#include "lib/content_build.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/ascii_text.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {
// The list is created on first use, so a rule can be registered even while the static objects of
// another source file are still being constructed.
std::vector<ContentRule>& rule_list() {
  static std::vector<ContentRule> list;
  return list;
}

void walk(const fs::path& dir, const fs::path& out) {
  fs::create_directories(out);
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path());
  // Directory order is unspecified, so entries are sorted to make the build order, and the first
  // fault reported, the same on each run.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& src : entries) {
    std::string name = src.filename().string();
    if (!name.empty() && name[0] == '.') continue;  // editor and VCS files
    if (ends_with_nocase(name, ".md")) continue;    // notes on the sources
    bool done = false;
    for (const ContentRule& rule : rule_list()) {
      // A claimed folder belongs wholly to its rule: done keeps the walk from descending into it
      // or copying it.
      if (rule.claims(src)) {
        try {
          rule.build(src, out);
        } catch (const std::exception& e) {
          // For a fault inside an archive folder the text reads outermost first: folder path, rule
          // name, file name, reason. The recursive walk below sits outside this try, so parent
          // folders add no prefix.
          throw std::runtime_error(src.string() + ": " + rule.name + ": " + e.what());
        }
        done = true;
        break;
      }
    }
    if (done) continue;
    if (fs::is_directory(src))
      walk(src, out / name);
    else
      fs::copy_file(src, out / name, fs::copy_options::overwrite_existing);
  }
}
}  // namespace

void register_rule(ContentRule rule) { rule_list().push_back(std::move(rule)); }
const std::vector<ContentRule>& rules() { return rule_list(); }

void build_content(const fs::path& content, const fs::path& out) {
  if (!fs::is_directory(content)) throw std::runtime_error(content.string() + ": not a folder");
  walk(content, out);
}

std::string read_text_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> read_binary_file(const fs::path& p) {
  std::string s = read_text_file(p);
  return std::vector<unsigned char>(s.begin(), s.end());
}

// One test after the write is enough, because a stream that failed to open stays failed through
// write.
void write_binary_file(const fs::path& p, const std::vector<unsigned char>& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string to_crlf(const std::string& text) {
  std::string out;
  // Leaves room for one added CR per 16 characters; text with shorter lines merely makes the
  // string grow again.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR goes in only before an LF that lacks one: "a\nb\r\n" becomes "a\r\nb\r\n". A lone CR is
    // left as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string name_without_suffix(const std::filesystem::path& p, const std::string& suffix) {
  std::string name = p.filename().string();
  // Cuts by length alone and does not compare the suffix, so callers test the ending first. The
  // min keeps the unsigned subtraction from wrapping when the name is shorter than the suffix; the
  // result is then empty.
  return name.substr(0, name.size() - std::min(name.size(), suffix.size()));
}

Bytes pack_source_archive(const std::filesystem::path& dir, const std::string& source_suffix,
                          const SourceBuild& build) {
  namespace fs = std::filesystem;
  std::vector<ResRecord> records;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path& p = entry.path();
    std::string name = p.filename().string();
    // Dot files are the only ones passed over here. Unlike in walk, an .md file in an archive
    // folder is stored as a record.
    if (name[0] == '.') continue;
    if (!fs::is_regular_file(p)) throw std::runtime_error(p.string() + ": archives hold files only");
    try {
      if (ends_with_nocase(name, source_suffix))
        records.push_back({name_without_suffix(p, source_suffix), build(p)});
      else
        records.push_back({name, read_binary_file(p)});
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(name + ": " + e.what());
    }
  }
  // Sorting happens after the suffixes are gone, so the record names themselves are in order. The
  // comparison is by byte value, which puts capitals before small letters.
  std::sort(records.begin(), records.end(), [](const ResRecord& a, const ResRecord& b) { return a.name < b.name; });
  return make_res_lx(records);
}

std::vector<ContentRule> source_rules(const std::string& what, const std::string& source_suffix,
                                      const std::string& archive_suffix, SourceBuild build) {
  namespace fs = std::filesystem;
  // The two claims cannot both hold for one path, as the first wants a folder and the second a
  // regular file. The lambdas capture the suffixes and the converter by value because they outlive
  // this call.
  return {
      {what + " archive",
       [archive_suffix](const fs::path& p) {
         return fs::is_directory(p) && ends_with_nocase(p.filename().string(), archive_suffix);
       },
       [source_suffix, archive_suffix, build](const fs::path& p, const fs::path& out) {
         write_binary_file(out / name_without_suffix(p, archive_suffix), pack_source_archive(p, source_suffix, build));
       }},
      {what + " source",
       [source_suffix](const fs::path& p) {
         return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), source_suffix);
       },
       [source_suffix, build](const fs::path& p, const fs::path& out) {
         write_binary_file(out / name_without_suffix(p, source_suffix), build(p));
       }},
  };
}

bool ends_with_nocase(const std::string& name, const std::string& suffix) {
  // Without this the index below would wrap around for a name shorter than the suffix. An empty
  // suffix matches every name.
  if (suffix.size() > name.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (plat::fold_ascii(name[name.size() - suffix.size() + i]) != plat::fold_ascii(suffix[i])) return false;
  }
  return true;
}

}  // namespace kvtools
