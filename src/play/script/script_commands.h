#pragma once
// The entry points of the script commands: the owner a script runs for, and
// one keyword table per call kind. A call node finds its row once, when it
// is compiled, by its command name without regard to case (the first row of
// that name); a name without a row starts nothing, sets no result and polls
// finished. The command files of each kind fill the rows.
#include <span>
#include <string>
#include <unordered_map>

#include "play/script/script_types.h"

class Game;
class Place;
class Unit;

// Whom a script runs for: the context kind and its owner.
struct ScriptOwner {
  i32 context = kScriptNoOwner;
  Game* game = nullptr;
  Place* place = nullptr;
  Unit* unit = nullptr;  // the avatar or the customer
};

// One command: started when its call runs, polled by a WAIT until it
// answers finished (a command that needs no waiting answers true at once).
struct ScriptCommand {
  const char* keyword;
  void (*start)(ESFuncState& call, const ScriptOwner& owner);
  bool (*poll)(ESFuncState& call, const ScriptOwner& owner);
};

// A poll for the commands that finish when they start.
bool command_done(ESFuncState& call, const ScriptOwner& owner);

class KeywordTable {
 public:
  explicit KeywordTable(std::span<const ScriptCommand> rows) { set_rows(rows); }
  void set_rows(std::span<const ScriptCommand> rows);
  std::span<const ScriptCommand> rows() const { return rows_; }
  // The first row whose keyword equals the name without regard to case.
  const ScriptCommand* find(const char* name) const;

 private:
  std::span<const ScriptCommand> rows_;
  std::unordered_map<std::string, const ScriptCommand*> index_;  // upper-cased keywords
};

// The table of a call kind.
KeywordTable& keyword_table(CallKind kind);

// The rows of each kind, in their fixed order (script_commands_<kind>.cpp).
std::span<const ScriptCommand> func_commands();
std::span<const ScriptCommand> dialog_commands();
std::span<const ScriptCommand> camera_commands();
std::span<const ScriptCommand> action_commands();
std::span<const ScriptCommand> para_commands();
