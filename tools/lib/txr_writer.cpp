/*
 * Compiles interface text tables. txr_source_entries splits the readable form into a title and
 * entries, and write_txr checks them and lays out the file; txr_from_source runs one after the
 * other. Limits on keys, lengths and id order are enforced in write_txr alone, so entries taken
 * directly from the parser have not passed them.
 */
#include "lib/txr_writer.h"

#include <cstdlib>
#include <stdexcept>

namespace kvtools {

namespace {

constexpr size_t kLineMax = 511;

bool txr_writer_is_separator(char c) { return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '='; }

void check_text(const std::string& s, const char* what) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == 0x1A || c == 0)
      throw std::runtime_error(std::string(what) + " holds a line end or control byte: " + s);
}

// Reads a whole decimal integer; throws otherwise.
std::int32_t parse_int(const std::string& s, const std::string& line) {
  // An empty field needs its own test: strtol would return 0 with end at the terminator, which
  // looks like a valid number.
  if (s.empty()) throw std::runtime_error("missing number in: " + line);
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // A character left at end means trailing text, as in "12x".
  if (*end || v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("bad number '" + s + "' in: " + line);
  return std::int32_t(v);
}

}  // namespace

std::vector<unsigned char> write_txr(const std::string& title, const std::vector<TxrEntry>& entries) {
  check_text(title, "title");
  // A title of separators alone, such as " : ", counts as empty.
  bool visible = false;
  for (char c : title)
    if (!txr_writer_is_separator(c)) visible = true;
  if (!visible) throw std::runtime_error("the title line needs a character other than a separator");
  // The count line is taken from the list, so it cannot disagree with the entries that follow.
  std::string out = title + "\r\n" + std::to_string(entries.size()) + "\r\n#ID|KEY|NO|TEXT\r\n";
  for (size_t k = 0; k < entries.size(); ++k) {
    const TxrEntry& e = entries[k];
    if (e.key.size() > 8 || e.key.find('|') != std::string::npos)
      throw std::runtime_error("key over 8 characters or holding '|': " + e.key);
    check_text(e.key, "key");
    check_text(e.text, "text");
    // Equal neighbours pass: 5, 5, 9 is accepted, while 9 followed by 5 is refused.
    if (k > 0 && e.id < entries[k - 1].id)
      throw std::runtime_error("ids must not go down: " + std::to_string(e.id) + " after " +
                               std::to_string(entries[k - 1].id));
    std::string line = std::to_string(e.id) + "|" + e.key + "|" + std::to_string(e.number) + "|" + e.text;
    // The limit is measured without the CR LF, on the complete line with its id, key, number and
    // bars.
    if (line.size() > kLineMax)
      throw std::runtime_error("entry line over " + std::to_string(kLineMax) + " characters: " + line.substr(0, 40));
    out += line + "\r\n";
  }
  return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<TxrEntry> txr_source_entries(const std::string& source, std::string* title_out) {
  std::string title;
  bool have_title = false;
  std::vector<TxrEntry> entries;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (!have_title) {
      title = line;
      have_title = true;
      continue;
    }
    size_t b1 = line.find('|');
    // A missing bar carries npos through the remaining searches, so testing b3 alone covers all
    // three.
    size_t b2 = b1 == std::string::npos ? b1 : line.find('|', b1 + 1);
    size_t b3 = b2 == std::string::npos ? b2 : line.find('|', b2 + 1);
    if (b3 == std::string::npos) throw std::runtime_error("entry without id|key|number|text: " + line);
    TxrEntry e;
    e.id = parse_int(line.substr(0, b1), line);
    e.key = line.substr(b1 + 1, b2 - b1 - 1);
    e.number = parse_int(line.substr(b2 + 1, b3 - b2 - 1), line);
    // Everything after the third bar is text, further bars included: "12|OK|0|a|b" gives id 12,
    // key OK, number 0 and text "a|b".
    e.text = line.substr(b3 + 1);
    entries.push_back(std::move(e));
  }
  if (!have_title) throw std::runtime_error("no title line");
  // Set only after the whole source has parsed, so a fault leaves the caller's title unchanged.
  if (title_out) *title_out = title;
  return entries;
}

std::vector<unsigned char> txr_from_source(const std::string& source) {
  std::string title;
  std::vector<TxrEntry> entries = txr_source_entries(source, &title);
  return write_txr(title, entries);
}

}  // namespace kvtools
