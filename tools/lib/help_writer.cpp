/*
 * Converts help entries between a readable text source and the bytes of the game's help file.
 * parse_help_source splits its input into lines and gathers a code line, a title and the text up
 * to a '~' into each entry; write_help checks such entries and joins them into CR LF lines closed
 * by one end byte. The two share no state and meet only in HelpSourceEntry, whose text marks line
 * ends with a bare '\n'.
 */
#include "lib/help_writer.h"

#include <stdexcept>

namespace kvtools {

namespace {

bool has_any(const std::string& s, const char* bytes) { return s.find_first_of(bytes) != std::string::npos; }

void put_line(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

}  // namespace

std::vector<unsigned char> write_help(const std::vector<HelpSourceEntry>& entries) {
  if (entries.size() > kHelpMaxEntries)
    throw std::runtime_error("more than " + std::to_string(kHelpMaxEntries) + " help entries");
  std::string out;
  for (const HelpSourceEntry& e : entries) {
    const std::string where = "help entry \"" + e.code_line + "\": ";
    if (e.title.size() > kHelpMaxTitle) throw std::runtime_error(where + "title over 60 characters");
    if (has_any(e.code_line, "\r\n\x1A~") || has_any(e.title, "\r\n\x1A~"))
      throw std::runtime_error(where + "line end, '~' or end byte in a code or title line");
    // Here '\n' is allowed, since it is turned into CR LF below. A '~' inside the text would end
    // the entry early for a reader.
    if (has_any(e.text, "\r\x1A~")) throw std::runtime_error(where + "'~', CR or end byte in the text");
    put_line(out, e.code_line);
    put_line(out, e.title);
    std::string text;
    // "a\nb" becomes a, CR, LF, b; the closing '~' then follows directly on the last character.
    for (char c : e.text) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    put_line(out, text + "~");
  }
  out += '\x1A';
  return {out.begin(), out.end()};
}

std::vector<HelpSourceEntry> parse_help_source(const std::string& source) {
  std::vector<std::string> lines;
  size_t at = 0;
  // The <= makes a source that ends in LF yield one last empty line. Stepping to end + 1 then
  // passes the size and stops the loop.
  while (at <= source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  std::vector<HelpSourceEntry> out;
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].empty()) {
      ++i;
      continue;
    }
    HelpSourceEntry e;
    e.code_line = lines[i++];
    if (i >= lines.size()) throw std::runtime_error("help entry \"" + e.code_line + "\" has no title");
    e.title = lines[i++];
    std::string text;
    bool closed = false;
    while (i < lines.size() && !closed) {
      std::string line = lines[i++];
      size_t tilde = line.find('~');
      if (tilde != std::string::npos) {
        // Whatever follows the '~' on its line is dropped.
        line = line.substr(0, tilde);
        closed = true;
      }
      if (!text.empty()) text += '\n';
      text += line;
    }
    if (!closed) throw std::runtime_error("help entry \"" + e.code_line + "\" has no closing '~'");
    // Turns the two characters backslash and v into the single byte 0x0B, and searches on just
    // after it.
    for (size_t p = text.find("\\v"); p != std::string::npos; p = text.find("\\v", p + 1)) text.replace(p, 2, "\v");
    e.text = text;
    out.push_back(std::move(e));
  }
  if (out.size() > kHelpMaxEntries)
    throw std::runtime_error("more than " + std::to_string(kHelpMaxEntries) + " help entries");
  return out;
}

}  // namespace kvtools
