#pragma once
// What the game object asks of the event scripts: the tutorial, tips and
// campaign variables, and its event script: compiling it, running it and
// freeing it (the game reads the text from script_res).
#include <cstddef>

#include "api/game_step_seam.h"

class Game;
class Place;
class ScriptStatementCompile;
class Unit;
struct ScenarioDef;

class ScriptApi : public GameStepSeam {
 public:
  // The compile root of the text; null when it does not compile, with the
  // error and its line in `error`.
  virtual ScriptStatementCompile* compile_script(const char* text, char* error, size_t error_size) = 0;
  virtual void execute_script(ScriptStatementCompile* root, int phase, Game& game) = 0;
  virtual void release_script(ScriptStatementCompile* root) = 0;
  // Marks the tutorial finished and stops it. Whether one runs is the
  // shell's question too: ScriptSeam::tutorial_running.
  virtual void finish_tutorial() = 0;
  // The running tutorial's number (Tutorial::tutorial_id) and step
  // (Tutorial::cur_step, from 0); 0 without one.
  virtual i32 tutorial_id() { return 0; }
  virtual i32 tutorial_step() { return 0; }

  // The scenario table of campaign n (1 or 2), read once from its archive
  // (ScenaRes::load_once), its scenario count, and scenario i (1-based,
  // null outside 1 .. count); unload frees it.
  virtual void load_campaign(i32 n, const char* archive) = 0;
  virtual void unload_campaign(i32 n) = 0;
  virtual i32 scenario_count(i32 n) = 0;
  virtual const ScenarioDef* scenario(i32 n, i32 i) = 0;

  // The game event keyed by (kind, key), 0 when none; deleting one. Without
  // the event scripts there are no events.
  virtual i32 find_event(i32 /*kind*/, i32 /*key*/) { return 0; }
  virtual void del_event(i32 /*event*/) {}
  // The list lives while the city view is open: entering starts it,
  // leaving frees every key.
  virtual void start_event_list() {}
  virtual void free_event_list() {}

  // ---- a unit's own event script ----
  // One step of the root in the context of the kind with the unit as its
  // owner; without the event scripts nothing runs.
  virtual void execute_unit_script(ScriptStatementCompile* /*root*/, i32 /*context_kind*/, Unit& /*owner*/) {}

  // ---- a place's event script ----
  // One step of the root in the context of the kind with the place as its
  // owner; without the event scripts nothing runs.
  virtual void execute_place_script(ScriptStatementCompile* /*root*/, i32 /*context_kind*/, Place& /*owner*/) {}
};

ScriptApi& script_api();
void install_script_api(ScriptApi& seam);
