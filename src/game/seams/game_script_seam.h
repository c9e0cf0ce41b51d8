#pragma once
// What the game object asks of subsystem 17 (event scripts): the script
// archives, the tutorial, tips and campaign variables, and its event
// script: the text by name, compiling it, running it and freeing it.
#include <cstddef>

#include "game/seams/game_step_seam.h"

class Game;
class ScriptStatementCompile;

class GameScriptSeam : public GameStepSeam {
 public:
  // The text of a script of the archives; null when it is missing (the
  // archives report that themselves).
  virtual const char* script_text(const char* name) = 0;
  // The compile root of the text; null when it does not compile, with the
  // error and its line in `error`.
  virtual ScriptStatementCompile* compile_script(const char* text, char* error, size_t error_size) = 0;
  virtual void execute_script(ScriptStatementCompile* root, int phase, Game& game) = 0;
  virtual void release_script(ScriptStatementCompile* root) = 0;
  // Marks the tutorial finished and stops it.
  virtual void finish_tutorial() = 0;
};

// Until the subsystem exists: no scripts.
class NullGameScriptSeam : public NullGameSteps<GameScriptSeam> {
 public:
  const char* script_text(const char*) override { return nullptr; }
  ScriptStatementCompile* compile_script(const char*, char* error, size_t error_size) override {
    if (error && error_size) error[0] = 0;
    return nullptr;
  }
  void execute_script(ScriptStatementCompile*, int, Game&) override {}
  void release_script(ScriptStatementCompile*) override {}
  void finish_tutorial() override {}
};

GameScriptSeam& game_script_seam();
void install_game_script_seam(GameScriptSeam& seam);
