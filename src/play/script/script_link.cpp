/*
 * Passes the script calls of the game, the shell, the closing restaurant and the developer modes
 * on to the global script objects, such as campaign_vars, tutorial, scena_res and game_event_sys.
 * The classes hold no state of their own. A compiled script has a fixed course: compile_script
 * hands the caller a root, the execute calls run it for a game, unit or place, and release_script
 * frees it. The developer tools compile on the stack instead and keep nothing.
 */
#include "play/script/script_link.h"

#include <cstring>

#include "game/script_res.h"
#include "play/script/campaign_vars.h"
#include "play/script/game_event_sys.h"
#include "play/script/scena_res.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "play/script/tips_a.h"
#include "play/script/tutorial.h"
#include "play/script/func_commands.h"
#include "ui/dialog_text_res.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_morph.h"

namespace {
// Campaigns count from 1 and the array from 0, so campaign 1 is scena_res[0]. Numbers outside 1 to
// kScenaResCount give null, which each caller below tests.
ScenaRes* campaign_table(i32 n) { return n >= 1 && n <= kScenaResCount ? &scena_res[n - 1] : nullptr; }
}  // namespace

void ScriptLink::init_ingame(IngameStep step) {
  if (step == IngameStep::campaign_variables) campaign_vars.init();
  if (step == IngameStep::tips_manager) tips_a.init();
  if (step == IngameStep::tutorial) tutorial.init();
}

void ScriptLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::campaign_variables) campaign_vars.clear();
  if (step == IngameStep::tips_manager) tips_a.clear();
  if (step == IngameStep::tutorial) tutorial.release();
}

// The help panel is hidden by its caller first.
void ScriptLink::finish_tutorial() {
  tutorial.set_finished();
  tutorial.cleanup();
  tutorial.stop();
}

i32 ScriptLink::tutorial_id() { return tutorial.tutorial_id(); }
// Gives 0 when no tutorial runs, whereas tutorial_id passes its value on without that test.
i32 ScriptLink::tutorial_step() { return tutorial.is_running() ? tutorial.cur_step() : 0; }

void ScriptShellLink::update_tips() { tips_a.process(); }
bool ScriptShellLink::tutorial_running() { return tutorial.is_running(); }

void ScriptLink::load_campaign(i32 n, const char* archive) {
  if (ScenaRes* table = campaign_table(n)) table->load_once(archive);
}

void ScriptLink::unload_campaign(i32 n) {
  if (ScenaRes* table = campaign_table(n)) table->unload();
}

i32 ScriptLink::scenario_count(i32 n) {
  const ScenaRes* table = campaign_table(n);
  return table ? table->count() : 0;
}

const ScenarioDef* ScriptLink::scenario(i32 n, i32 i) {
  const ScenaRes* table = campaign_table(n);
  return table ? table->scenario(i) : nullptr;
}

// The arguments change places here: the interface takes kind first, the event list key first. Both
// are i32, so the compiler would not notice a swap.
i32 ScriptLink::find_event(i32 kind, i32 key) { return game_event_sys.find_event(key, kind); }

void ScriptLink::del_event(i32 event) { game_event_sys.remove(event); }

void ScriptLink::start_event_list() { game_event_sys.init(); }

void ScriptLink::free_event_list() { game_event_sys.deinit(); }

// On success the caller owns the root and gives it back through release_script. On failure the
// result is null and the error buffer, if there is one, holds the message.
ScriptStatementCompile* ScriptLink::compile_script(const char* text, char* error, size_t error_size) {
  auto* root = new ScriptStatementCompile;
  if (root->compile(text, false)) {
    if (error && error_size) error[0] = 0;
    return root;
  }
  if (error && error_size) {
    // strncpy writes no final zero when the message fills the space, so the last byte is set by
    // hand: a buffer of 16 takes 15 characters and the zero.
    std::strncpy(error, root->get_message().c_str(), error_size - 1);
    error[error_size - 1] = 0;
  }
  // The message belongs to the root, so it has to be copied out before this.
  delete root;
  return nullptr;
}

// The owner is built anew for each run and lives until execute returns. Here it carries the game;
// the two variants below carry a unit or a place instead. A null root does nothing.
void ScriptLink::execute_script(ScriptStatementCompile* root, int context_kind, Game& game) {
  if (!root) return;
  ScriptOwner owner;
  owner.context = context_kind;
  owner.game = &game;
  root->execute(owner);
}

void ScriptLink::release_script(ScriptStatementCompile* root) {
  if (!root) return;
  root->release();
  delete root;
}

void ScriptLink::execute_unit_script(ScriptStatementCompile* root, i32 context_kind, Unit& unit) {
  if (!root) return;
  ScriptOwner owner;
  owner.context = context_kind;
  owner.unit = &unit;
  root->execute(owner);
}

void ScriptLink::execute_place_script(ScriptStatementCompile* root, i32 context_kind, Place& place) {
  if (!root) return;
  ScriptOwner owner;
  owner.context = context_kind;
  owner.place = &place;
  root->execute(owner);
}

// The leading :: is needed: without it the name would find this member and the call would repeat
// itself without end.
void ScriptDevTools::convert_intro(int count, char** words) { ::convert_intro(count, words); }

void ScriptDevTools::init_script_res() { script_res.init(); }

void ScriptDevTools::release_script_res() { script_res.release(); }

const char* ScriptDevTools::script_text(const char* file_name) {
  // Loads the scripts on first use, so a caller need not have called init_script_res before.
  if (!script_res.initialised()) script_res.init();
  return script_res.get_script(file_name);
}

// The table of texts travels as void* and must be one that load_dialog_texts returned, since it is
// cast back unchecked. Missing texts are gathered after a successful compile only, but the root is
// released either way.
bool ScriptDevTools::compile_script(const char* text, void* texts, File* log) {
  ScriptStatementCompile root;
  const bool compiled = root.compile(text, true);
  if (compiled && log) root.collect_missing_texts(static_cast<const DialogTextRes*>(texts), *log);
  root.release();
  return compiled;
}

void* ScriptDevTools::load_dialog_texts(const char* path) { return new_dialog_text_res(path); }

void ScriptDevTools::unload_dialog_texts(void* texts) { delete_dialog_text_res(static_cast<DialogTextRes*>(texts)); }

bool ScriptFirmUnits::in_special_conversation(u16 unit) {
  Unit* u = unit_array[unit];
  const UnitCustomer* c = u ? u->as_customer() : nullptr;
  return c && c->is_special_customer();
}

void ScriptFirmUnits::break_off_conversation(u16 unit) {
  Unit* u = unit_array[unit];
  UnitCustomer* c = u ? u->as_customer() : nullptr;
  if (!c) return;
  if (Visitor* v = c->get_visitor()) v->set_script("");
  func_hide_arrow(*u);
  // The flag is tested because a unit that was not interrupted has no earlier task to return to.
  if (u->f.flags & Unit::kInterrupted) u->end_interruption();
}
