#pragma once
// A script interface that compiles to fake roots and records what units
// run: a text "BAD" fails to compile, every other text gets the address of
// one of `roots`' entries.
#include <cstdio>
#include <string>
#include <vector>

#include "support/silent_seams.h"

namespace kvtest {

class RecordingUnitScripts : public SilentScriptApi {
 public:
  ScriptStatementCompile* compile_script(const char* text, char* error, size_t size) override {
    ++compiles;
    if (std::string(text) == "BAD") {
      std::snprintf(error, size, "line 1: BAD");
      return nullptr;
    }
    return reinterpret_cast<ScriptStatementCompile*>(&roots[compiles % 8]);
  }
  void release_script(ScriptStatementCompile* root) override { released.push_back(root); }
  void execute_unit_script(ScriptStatementCompile* root, i32 kind, Unit& owner) override {
    steps.push_back(root);
    kinds.push_back(kind);
    owners.push_back(&owner);
  }

  i32 compiles = 0;
  char roots[8] = {};
  std::vector<ScriptStatementCompile*> released, steps;
  std::vector<i32> kinds;
  std::vector<Unit*> owners;
};

}  // namespace kvtest
