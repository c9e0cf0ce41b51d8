/*
 * Compiles a text list of head-and-body combinations into the game's binary file. Each statement's
 * words are checked and copied into a fixed-width record, and the records are written after a
 * header holding their count. The content rule runs this chain for source files with the matching
 * suffix.
 */
#include "lib/head_body_source.h"

#include <cstring>
#include <stdexcept>

#include "lib/text_lines.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".RES.headbody";
// Counts the person name, which may be left out, so an entry has six or seven words.
constexpr size_t kFields = 7;

[[noreturn]] void head_body_fault(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// W is deduced from the field itself, so the limit follows the record's layout. Text may fill the
// field completely, leaving no closing zero; otherwise the rest is zeros.
template <size_t W>
void put_text(char (&field)[W], const std::string& text, size_t line, const char* what) {
  if (text.size() > W) head_body_fault(line, std::string(what) + " longer than " + std::to_string(W) + " characters");
  std::memset(field, 0, W);
  std::memcpy(field, text.data(), text.size());
}

u8 flag_of(const std::string& word, size_t line) {
  if (word == "Y" || word == "y") return 1;
  if (word == "N" || word == "n") return 0;
  head_body_fault(line, "a flag is Y or N, not \"" + word + "\"");
}

}  // namespace

std::vector<HeadBodyRecord> parse_head_body_source(const std::string& text) {
  std::vector<HeadBodyRecord> out;
  for_each_statement(text, [&](size_t line, const std::vector<std::string>& w) {
    if (w.size() < kFields - 1) head_body_fault(line, "an entry is body, head, unit, gender and two flags");
    // Index kFields is the eighth word, the first one too many.
    if (w.size() > kFields) head_body_fault(line, "unknown field \"" + w[kFields] + "\"");
    HeadBodyRecord r;
    put_text(r.body, w[0], line, "the body name is");
    put_text(r.head, w[1], line, "the head name is");
    put_text(r.unit_code, w[2], line, "the unit code is");
    if (w[3].size() != 1) head_body_fault(line, "the gender is one letter");
    r.gender = w[3][0];
    r.campaign = flag_of(w[4], line);
    r.free_play = flag_of(w[5], line);
    if (w.size() == kFields) put_text(r.person, w[6], line, "the person name is");
    out.push_back(r);
  });
  // The header takes the count as an i16, whose largest value is 0x7FFF, or 32,767.
  if (out.size() > 0x7FFF) throw std::runtime_error("more entries than the file can count");
  return out;
}

// Expects no more entries than an i16 can count; the parser above ensures that for lists it
// returns.
Bytes make_head_body_file(const std::vector<HeadBodyRecord>& entries) {
  ByteWriter w;
  ModelHeadBodyRes::write_header(w, i16(entries.size()));
  for (const HeadBodyRecord& r : entries) r.write(w);
  return w.take();
}

std::vector<ContentRule> head_body_content_rules() {
  return {{"head-and-body combinations",
           [](const fs::path& p) { return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), kSuffix); },
           [](const fs::path& src, const fs::path& out) {
             // stem() drops only the last extension, so "X.RES.headbody" is written as "X.RES".
             write_binary_file(out / src.stem(), make_head_body_file(parse_head_body_source(read_text_file(src))));
           }}};
}

}  // namespace kvtools
