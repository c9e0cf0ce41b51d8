#pragma once
// Interface text files (.TXR): a title line, the entry count, a '#' header
// line and one id|key|number|text line per entry, CR LF line ends.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtools {

struct TxrEntry {
  std::int32_t id = 0;
  std::string key;  // at most 8 characters
  std::int32_t number = 0;
  std::string text;
};

// The file's bytes. Throws std::runtime_error for what the reader would
// refuse or misread: an empty title, a key over 8 characters or holding '|',
// a text holding a line end or the end byte, an entry line over 511
// characters, or ids that go down (the lookup by id bisects).
std::vector<unsigned char> write_txr(const std::string& title, const std::vector<TxrEntry>& entries);

// Compiles the readable source form: lines beginning with ';' and empty lines
// are ignored; the first other line is the title, every further one an entry
// id|key|number|text. LF or CR LF line ends.
std::vector<unsigned char> txr_from_source(const std::string& source);
// The entries of the source form (and its title when asked), unchecked.
std::vector<TxrEntry> txr_source_entries(const std::string& source, std::string* title = nullptr);

}  // namespace kvtools
