#pragma once
// The consistency check of the standard data tables: every code one table
// uses for a row of another must name a row there, the models and
// textures the tables name must exist in the built data, and every
// table's record must be as wide as the game's loaders read it.
//
// The reference map below lists, per source table and column, the target
// table and column and how the codes match. References into tables that
// the package does not hold yet are reported as pending and do not fail
// the check. Tables of later subsystems add their references to the map.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/dbf_writer.h"

namespace kvtools {

enum class RefMatch {
  exact,   // byte for byte (trailing blanks dropped, as the loaders read)
  nocase,  // ASCII letters without regard to case
  trimmed  // leading blanks dropped as well, then exactly
};

struct TableRef {
  std::string table;
  std::vector<std::string> columns;  // one or more columns with the same target
  std::string target;                // a table, or a word list of word_lists()
  std::string target_column;
  RefMatch match = RefMatch::exact;
  std::vector<std::string> specials;  // codes accepted as they stand (ANY, FLOOR, ...)
};

enum class AssetKind { model, texture };

// A model or texture named by a table column: `prefix` + the value +
// `suffix`, looked up by base name (models under their folder).
struct AssetRef {
  std::string table;
  std::string column;
  AssetKind kind = AssetKind::texture;
  std::string folder;  // models: the folder under the data root
  std::string suffix;  // textures: "-s" for the small versions; models: the extension names leave out
  // Only rows whose column holds the value (exactly) name an asset.
  std::string when_column = {}, when_value = {};
};

struct TableWidth {
  std::string table;
  uint32_t width;  // record bytes after the deletion flag
};

const std::vector<TableRef>& table_ref_map();
const std::vector<AssetRef>& asset_refs();
const std::vector<TableWidth>& table_widths();
// Built-in word lists a column may be checked against (cooking and eating
// methods, goal types): name -> words, compared as the reference says.
const std::map<std::string, std::vector<std::string>>& word_lists();
// Textures the loaders ask for by a fixed name.
const std::vector<std::string>& fixed_textures();

struct TableCheck {
  std::vector<std::string> errors;   // each fails the check
  std::vector<std::string> pending;  // references into tables not yet present
  bool ok() const { return errors.empty(); }
};

// Whether an asset of the kind exists: models by folder and file name,
// textures by base name.
using AssetLookup = std::function<bool(AssetKind, const std::string& folder, const std::string& name)>;

struct TxrEntry;

// MESSAGE against the message texts: every MESSAGE id (row number) has its
// entry "MESS" id, every such entry names a row, and no format text is
// longer than the game accepts (496 characters).
std::vector<std::string> check_message_texts(const DbfTable& message, const std::vector<TxrEntry>& texts);

// Base names (upper case) of the textures under the data's texture trees:
// loose image files and the records of texture archives.
std::set<std::string> texture_names(const std::filesystem::path& data);
// Upper-case record names of the ResLx archives (*.RES) right in a folder.
std::set<std::string> archive_records(const std::filesystem::path& folder);

// Checks tables by name (as the package holds them).
TableCheck check_tables(const std::map<std::string, DbfTable>& tables, const AssetLookup& assets);

// The tables of `content`/RESOURCE/STD.SET.d against the data built into
// `data` (its MODEL/ and TEXTURE/ trees), and MESSAGE against
// `content`/RESOURCE/T_MESS.TXR.
TableCheck check_content(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
