#pragma once
// The help file (RESOURCE\HELP.RES): entries of a code line, a title line
// and a text ending in '~', CR LF line ends and the end byte 0x1A.
#include <string>
#include <vector>

namespace kvtools {

struct HelpSourceEntry {
  std::string code_line;  // its first token is the code when it starts with a letter
  std::string title;      // at most 60 characters
  std::string text;       // '\n' starts a new line of the file, 0x0B is a line break
};

constexpr size_t kHelpMaxEntries = 600;
constexpr size_t kHelpMaxTitle = 60;

// The file's bytes. Throws std::runtime_error for more than 600 entries, a
// title over 60 characters or a text holding '~', a line end in a code or
// title line, or the end byte.
std::vector<unsigned char> write_help(const std::vector<HelpSourceEntry>& entries);

// The readable source: LF or CR LF lines; each entry is its code line, its
// title line and text lines up to one ending in '~'; "\v" in a text is the
// vertical tab. Empty lines between entries are skipped. Throws for an
// entry without its '~' and for what write_help refuses.
std::vector<HelpSourceEntry> parse_help_source(const std::string& source);

}  // namespace kvtools
