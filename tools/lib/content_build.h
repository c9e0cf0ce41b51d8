#pragma once
// Building the demo data set: content/ mirrors the data folder. Each entry
// (file or folder) is offered to the registered rules in order; the first rule
// that claims it builds it into the matching output folder. Files no rule
// claims are copied as they are; folders no rule claims are walked.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

struct ContentRule {
  std::string name;
  std::function<bool(const std::filesystem::path& source)> claims;
  // Builds `source` into the folder `out_dir` (created before the call).
  std::function<void(const std::filesystem::path& source, const std::filesystem::path& out_dir)> build;
};

void register_rule(ContentRule rule);
const std::vector<ContentRule>& rules();

// Walks `content` and writes the data set into `out`. Throws std::runtime_error
// naming the source on failure.
void build_content(const std::filesystem::path& content, const std::filesystem::path& out);

// Helpers for rules.
std::string read_text_file(const std::filesystem::path& p);
std::vector<unsigned char> read_binary_file(const std::filesystem::path& p);
void write_binary_file(const std::filesystem::path& p, const std::vector<unsigned char>& bytes);
// LF line ends become CR LF (existing CR LF pairs stay).
std::string to_crlf(const std::string& text);
// True when the name ends with `suffix` without regard to case.
bool ends_with_nocase(const std::string& name, const std::string& suffix);
// The file name of `p` without its last `suffix.size()` characters.
std::string name_without_suffix(const std::filesystem::path& p, const std::string& suffix);

// Readable sources that a build turns into data files.
using SourceBuild = std::function<Bytes(const std::filesystem::path& source)>;
// A ResLx archive of a folder, records in name order: every
// NAME`source_suffix` file becomes the record NAME holding build(file),
// other files are stored as they are.
Bytes pack_source_archive(const std::filesystem::path& dir, const std::string& source_suffix, const SourceBuild& build);
// The two rules of one kind of source: NAME`archive_suffix`/ folders become
// the archive NAME (pack_source_archive), NAME`source_suffix` files the file
// NAME.
std::vector<ContentRule> source_rules(const std::string& what, const std::string& source_suffix,
                                      const std::string& archive_suffix, SourceBuild build);

}  // namespace kvtools
