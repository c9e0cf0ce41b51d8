#pragma once
// Dialogue text files: records of three lines (tag names separated by
// commas, the dialogue code as the script writes it, the text shown), each
// followed by a line "~", every line ending in CR LF.
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace kvtools {

struct DialogTextRecord {
  std::vector<std::string> tags;
  std::string code;
  std::string text;
};

// Throws std::runtime_error for what the reader would misread or refuse: a
// record without tags, an empty tag name that is the only one, a name with
// a comma or blanks around it, an empty code or text, a line-end byte (CR,
// LF, '~', 0) inside any line, or a code or text over 400 characters.
std::vector<u8> write_dialog_texts(const std::vector<DialogTextRecord>& records);

// Records tagged as the developer mode tags them: "001", "002", ... in order.
std::vector<DialogTextRecord> numbered_dialog_records(const std::vector<std::pair<std::string, std::string>>& codes);

// The readable source: records of three lines (tags, code, text) separated
// by lines "~" or empty lines; LF or CR LF. Throws naming the line of a
// record that is not three lines.
std::vector<u8> dialog_texts_from_source(const std::string& source);

}  // namespace kvtools
