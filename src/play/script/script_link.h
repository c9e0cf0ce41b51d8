#pragma once
// The event scripts as the rest of the game asks for them: the game object's
// interface (ScriptApi), the shell's seam (ScriptSeam) and the developer
// modes' tools (DevToolsSeam).
#include "api/script_api.h"
#include "app/seams/dev_tools_seam.h"
#include "app/seams/script_seam.h"
#include "world/firm/firm_unit_query.h"

class ScriptLink final : public ScriptApi {
 public:
  void load(ResStep) override {}
  void release(ResStep) override {}
  // The campaign variables start empty (init does nothing) and are
  // emptied with the in-game lists; the tips manager likewise.
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }

  // Compiled without a box: the report goes to `error` for the owner.
  ScriptStatementCompile* compile_script(const char* text, char* error, size_t error_size) override;
  void execute_script(ScriptStatementCompile* root, int context_kind, Game& game) override;
  void release_script(ScriptStatementCompile* root) override;
  void execute_unit_script(ScriptStatementCompile* root, i32 context_kind, Unit& owner) override;
  void execute_place_script(ScriptStatementCompile* root, i32 context_kind, Place& owner) override;

  // Left as the pause menu leaves it: finished, tidied up, stopped.
  void finish_tutorial() override;
  i32 tutorial_id() override;
  i32 tutorial_step() override;

  // The scenario tables of campaigns 1 and 2 (scena_res); another number
  // has none.
  void load_campaign(i32 n, const char* archive) override;
  void unload_campaign(i32 n) override;
  i32 scenario_count(i32 n) override;
  const ScenarioDef* scenario(i32 n, i32 i) override;

  // The game event list (game_event_sys): a key's position by kind
  // (1 message, 2 unit) and value, deleting the key at a position, and the
  // list's life with the city view.
  i32 find_event(i32 kind, i32 key) override;
  void del_event(i32 event) override;
  void start_event_list() override;
  void free_event_list() override;
};

// A restaurant that closes asks whether a guest plays a special visitor in a
// scripted scene, and breaks the scene off so that the guest can leave.
class ScriptFirmUnits final : public FirmUnitQuery {
 public:
  bool in_special_conversation(u16 unit) override;
  // The visitor's script emptied, the scene's arrow and event key dropped
  // and the unit's own task taken up again.
  void break_off_conversation(u16 unit) override;
};

class ScriptShellLink final : public ScriptSeam {
 public:
  void update_tips() override;
  bool tutorial_running() override;
};

class ScriptDevTools final : public DevToolsSeam {
 public:
  void convert_intro(int count, char** words) override;
  void init_script_res() override;
  void release_script_res() override;
  const char* script_text(const char* file_name) override;
  // With the compiler's box; with a log, the missing dialogue texts too
  // (every text when there is no table).
  bool compile_script(const char* text, void* texts, File* log) override;
  void* load_dialog_texts(const char* path) override;
  void unload_dialog_texts(void* texts) override;
};
