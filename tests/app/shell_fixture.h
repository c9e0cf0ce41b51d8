#pragma once
// A system object with no engine behind it and the shell's hooks recording
// what they are asked to do: void hooks append their name to `calls`,
// queries answer from `answers` (false when not set). The millisecond clock
// is the test's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "app/shell_hooks.h"
#include "app/sys.h"
#include "platform/timer.h"

namespace shelltest {

inline std::vector<std::string> calls;
inline std::map<std::string, bool> answers;
inline std::map<std::string, std::string> constants;  // "SECTION/key" -> value text
inline u32 clock_now = 0;

inline void log(const std::string& what) { calls.push_back(what); }
inline bool answer(const char* name) { return answers[name]; }

// The position of the first call of that name, or -1.
inline int position(const std::string& name) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == name) return int(i);
  return -1;
}
inline int count(const std::string& name) {
  int n = 0;
  for (const std::string& c : calls) n += c == name;
  return n;
}

#define SHELL_RECORD(hook) shell_hooks.hook = [] { shelltest::log(#hook); }
#define SHELL_ASK(hook) shell_hooks.hook = [] { return shelltest::answer(#hook); }

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_hooks_ = shell_hooks;
    shell_hooks = ShellHooks{};
    calls.clear();
    answers.clear();
    constants.clear();
    shell_hooks.gameplay_value = [](const char* section, const char* key) -> const char* {
      auto it = constants.find(std::string(section) + "/" + key);
      return it == constants.end() ? nullptr : it->second.c_str();
    };
    clock_now = 50000;
    plat::set_time_source([] { return clock_now; });
    saved_config_ = game_config;
  }
  void TearDown() override {
    plat::set_time_source({});
    shell_hooks = saved_hooks_;
    game_config = saved_config_;
  }

  // A running game whose window is active, at speed 1.
  void start_running(Sys& s) {
    s.active = 1;
    s.speed = 1;
    s.saved_speed = 1;
    s.running = 1;
    s.frame_factor = 1.0f;
    s.game_ms = s.last_ms = clock_now;
  }

 private:
  ShellHooks saved_hooks_{};
  GameConfig saved_config_{};
};

}  // namespace shelltest
