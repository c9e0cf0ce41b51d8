#pragma once
// Restaurant layout files from readable text: `NAME.FRM.layout` becomes
// the layout file NAME.FRM, through the game's own record field lists.
//
//   version N                      1, 2 or 3 (3 when absent)
//   building NAME W H STOREYS FIRM_STOREYS
//   room CODE STOREY X1 Y1 X2 Y2 floor NAME W H [wall NAME W H]
//   storey N floor NAME W H wall NAME W H
//   set NAME DIR X Y               (after its storey line)
//   item NAME DIR X Y
//
// Blank lines and lines starting with '#' are passed over. Storeys without
// a line of their own are stored empty.
#include <string>
#include <vector>

#include <filesystem>

#include "lib/table_refs.h"
#include "platform/types.h"
#include "world/firm/firm_file.h"

namespace kvtools {

// Throws std::runtime_error naming `file` and the line for an unknown
// keyword, a missing or surplus value, a bad number or a name longer than
// its field.
firmfile::Layout parse_firm_layout(const std::string& text, const std::string& file);
std::vector<u8> write_firm_layout(const firmfile::Layout& layout);
inline std::vector<u8> firm_layout_from_source(const std::string& text, const std::string& file) {
  return write_firm_layout(parse_firm_layout(text, file));
}

// Every content/FIRM/*.FRM.layout: its building a BUILDING row, its room
// codes ROOM rows, its textures FLOOR_T and WALL_T rows, its sets SET rows
// and its items ITEM rows; and its built file in `data`/FIRM reads back
// whole through the game's reader.
TableCheck check_firm_layout_content(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
