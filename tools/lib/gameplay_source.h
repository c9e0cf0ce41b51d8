#pragma once
// The gameplay constants GAMEPLAY.RES: a ResX archive whose records are
// plain texts of sections ("{NAME}") and keys ("[KEY]value"), comment lines
// ("/ ...") and a closing "~" line, CR LF line ends. The game parses the
// records from the last to the first into one store.
//
// A source folder holds one file per record, named after the record (at
// most 8 characters), each a text in that form with LF or CR LF line ends.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

struct GameplayRecord {
  std::string name;
  std::string text;  // LF or CR LF line ends
};

// The archive of the records, in their order, with CR LF line ends. Throws
// std::runtime_error naming the record and the line for what the game
// would refuse, misread or quietly skip: a section or key name over 8
// characters, a line over 265 characters or a value over 255, a key before
// any section, a section line without "}", a key line without "]", a key
// repeated within a section (over all records), a line that would end the
// record's reading early, and a record that does not end with "~".
Bytes make_gameplay_res(const std::vector<GameplayRecord>& records);

// The records of a source folder, in file-name order.
std::vector<GameplayRecord> read_gameplay_folder(const std::filesystem::path& dir);

// Checks the records against a key list: one "SECTION KEY TYPE" a line
// ('#' comments and empty lines skipped), TYPE one of real, int, flag,
// char, text, pair, charpair. Throws std::runtime_error for a listed key
// that is missing or does not convert as its type; answers the keys
// present but not listed, as "SECTION KEY".
std::vector<std::string> check_gameplay_keys(const std::vector<GameplayRecord>& records, const std::string& key_list);

}  // namespace kvtools
