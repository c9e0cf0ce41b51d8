// The localisation check: every dialogue text of a compiled script that the
// table of extracted texts lacks, written to the log.
#include <string>

#include "core/file.h"
#include "platform/path.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "ui/dialog_text_res.h"

namespace {

// Walks a compiled script's node tree and logs the dialogue texts that have no entry in the table.
// For each dialogue or function call it first fills the argument values it can get without running
// commands, then picks the text arguments by the call's name and hands them to missing_test. Each
// logged text is followed by this separator on its own line.
constexpr const char* kMissingSeparator = "~\r\n";

bool missing_name_is(const ESFuncState& call, const char* name) {
  return plat::names_equal_nocase(call.name.c_str(), name);
}

// Constants and variables only: nested calls and includes would start
// commands with no owner.
void missing_eval_args(ESFuncState& call) {
  const ScriptOwner none;
  for (i32 n = call.arg_count(); n >= 1; --n) {
    ESState* arg = call.get_node(n);
    // A value node without a child names a variable; one with a constant child starts no command
    // either.
    ESState* inner = arg->get_node(1);
    if (!inner || inner->kind == kNodeConst) arg->execute(none);
  }
}

void missing_test(const ESFuncState& call, i32 n, const DialogTextRes* known, File& out, bool keep_empty) {
  if (call.arg_kind(n) != kValStr) return;
  const char* text = call.arg_str(n);
  if (!*text && !keep_empty) return;
  // Without a table every text counts as missing; a text used twice is written twice.
  if (known && known->find_code(text) != 0) return;
  const std::string line = std::string(text) + "\r\n" + kMissingSeparator;
  out.write(line.data(), u32(line.size()));
}

}  // namespace

void ESState::collect_missing_texts(const DialogTextRes* known, File& out) {
  for (i32 i = 1; i <= node_count(); ++i) {
    ESState* child = get_node(i);
    if (child->kind == kNodeDialog) {
      auto& call = static_cast<ESFuncState&>(*child);
      missing_eval_args(call);
      if (missing_name_is(call, "add_dialog") || missing_name_is(call, "add_customer_dialog") ||
          missing_name_is(call, "add_chef_dialog")) {
        missing_test(call, 2, known, out, false);
      } else if (missing_name_is(call, "add_choice_dialog") || missing_name_is(call, "add_customer_choice_dialog") ||
                 missing_name_is(call, "add_chef_choice_dialog")) {
        missing_test(call, 2, known, out, false);
        // Choice texts sit at every second position from 3: with six arguments, 3 and 5 are
        // tested. An integer where a text is due ends the list.
        for (i32 n = 3; n <= call.arg_count() && call.arg_kind(n) != kValInt; n += 2)
          missing_test(call, n, known, out, false);
      } else if (missing_name_is(call, "localize_dialog")) {
        missing_test(call, 1, known, out, false);
      }
    } else if (child->kind == kNodeFunc) {
      auto& call = static_cast<ESFuncState&>(*child);
      missing_eval_args(call);
      if (missing_name_is(call, "set_cinematics_dialog") || missing_name_is(call, "set_cinematics_text_paragraph_text"))
        missing_test(call, 1, known, out, true);
    }
    // Goes below calls as well, since an argument can hold a call with texts of its own.
    child->collect_missing_texts(known, out);
  }
}
