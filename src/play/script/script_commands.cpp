/*
 * Finds script commands by name: each call kind has a table whose index maps upper-cased keywords
 * to rows, and lookups upper-case the name the same way.
 */
#include "play/script/script_commands.h"

#include <cctype>

bool command_done(ESFuncState&, const ScriptOwner&) { return true; }

namespace {

std::string upper_keyword(const char* name) {
  std::string s = name ? name : "";
  for (char& c : s) c = char(std::toupper(u8(c)));
  return s;
}

}  // namespace

// The index points into the rows, so they must outlive the table.
void KeywordTable::set_rows(std::span<const ScriptCommand> rows) {
  rows_ = rows;
  index_.clear();
  index_.reserve(rows.size());
  // emplace keeps the first row of a name.
  for (const ScriptCommand& row : rows) index_.emplace(upper_keyword(row.keyword), &row);
}

const ScriptCommand* KeywordTable::find(const char* name) const {
  if (index_.empty()) return nullptr;
  auto it = index_.find(upper_keyword(name));
  return it == index_.end() ? nullptr : it->second;
}

// Built on the first call; the kind's number is the index, so the initialiser order must match
// CallKind.
KeywordTable& keyword_table(CallKind kind) {
  static KeywordTable tables[] = {KeywordTable(func_commands()), KeywordTable(dialog_commands()),
                                  KeywordTable(camera_commands()), KeywordTable(action_commands()),
                                  KeywordTable(para_commands())};
  return tables[int(kind)];
}
