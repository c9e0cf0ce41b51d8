/*
 * Builds the bytes of a dialogue text file from records or from readable source. The source parser
 * only splits lines and trims tags; the rules on content sit in write_dialog_texts, which
 * dialog_texts_from_source ends in, so both routes meet the same checks. numbered_dialog_records
 * checks nothing itself, and its result still has to go through the writer.
 */
#include "lib/dialog_text_writer.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace kvtools {

namespace {

constexpr size_t kMaxStrLen = 400;

// The explicit length 4 puts the zero byte into the set; without it the literal would end at that
// byte.
bool has_line_end(const std::string& s) { return s.find_first_of(std::string("\r\n~\0", 4)) != std::string::npos; }

void dialog_text_writer_check_line(const std::string& s, const char* what) {
  if (s.empty()) throw std::runtime_error(std::string("dialogue texts: an empty ") + what);
  if (has_line_end(s))
    throw std::runtime_error(std::string("dialogue texts: a line end inside the ") + what + " \"" + s + "\"");
  if (s.size() > kMaxStrLen)
    throw std::runtime_error(std::string("dialogue texts: the ") + what + " \"" + s.substr(0, 40) +
                             "...\" is over 400 characters");
}

}  // namespace

std::vector<u8> write_dialog_texts(const std::vector<DialogTextRecord>& records) {
  std::string out;
  for (const DialogTextRecord& r : records) {
    if (r.tags.empty()) throw std::runtime_error("dialogue texts: a record without tags");
    std::string tags;
    for (size_t i = 0; i < r.tags.size(); ++i) {
      const std::string& t = r.tags[i];
      // An empty tag passes here because it can stand among others: an empty name and "a" are
      // written as ",a".
      if (has_line_end(t) || t.find(',') != std::string::npos || (!t.empty() && (t.front() == ' ' || t.back() == ' ')))
        throw std::runtime_error("dialogue texts: the tag \"" + t + "\" cannot be read back");
      tags += (i ? "," : "") + t;
    }
    // Only a single empty tag leaves this line empty, since two already give ",".
    if (tags.empty()) throw std::runtime_error("dialogue texts: a tag line holding one empty name");
    dialog_text_writer_check_line(r.code, "code");
    dialog_text_writer_check_line(r.text, "text");
    out += tags + "\r\n" + r.code + "\r\n" + r.text + "\r\n~\r\n";
  }
  return std::vector<u8>(out.begin(), out.end());
}

std::vector<DialogTextRecord> numbered_dialog_records(const std::vector<std::pair<std::string, std::string>>& codes) {
  std::vector<DialogTextRecord> out;
  for (size_t i = 0; i < codes.size(); ++i) {
    char tag[16];
    // Three digits are a minimum: the first record gets "001", the thousandth "1000".
    std::snprintf(tag, sizeof tag, "%03d", int(i + 1));
    out.push_back({{tag}, codes[i].first, codes[i].second});
  }
  return out;
}

std::vector<u8> dialog_texts_from_source(const std::string& source) {
  std::vector<DialogTextRecord> records;
  std::vector<std::string> lines;
  int first_line = 0;
  auto close_record = [&] {
    // Makes repeated separators, and one after the last record, harmless.
    if (lines.empty()) return;
    if (lines.size() != 3)
      throw std::runtime_error("line " + std::to_string(first_line) + ": a record is three lines: tags, code, text");
    DialogTextRecord r;
    std::stringstream tags(lines[0]);
    // An empty piece between commas is kept, but one after a final comma is not: "a,,b" gives
    // three tags, "a," gives one.
    for (std::string t; std::getline(tags, t, ',');) {
      const size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
      r.tags.push_back(a == std::string::npos ? "" : t.substr(a, b - a + 1));
    }
    r.code = lines[1];
    r.text = lines[2];
    records.push_back(r);
    lines.clear();
  };
  std::istringstream in(source);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of blanks alone is not empty, so it counts as one of the record's three lines.
    if (line.empty() || line == "~") {
      close_record();
      continue;
    }
    if (lines.empty()) first_line = number;
    lines.push_back(line);
  }
  // The last record may end with the source, without a separator.
  close_record();
  return write_dialog_texts(records);
}

}  // namespace kvtools
