#pragma once
// Scripts compiled and run against a keyword table of test commands: "log"
// notes its first argument, "after" finishes after N polls, "answer" leaves
// its first argument (plus one, when an integer) as its result.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "support/test_support.h"

namespace scripttest {

inline std::vector<std::string>& events() {
  static std::vector<std::string> list;
  return list;
}

// Polls left of each started "after" call.
inline std::map<const ESFuncState*, int>& countdowns() {
  static std::map<const ESFuncState*, int> left;
  return left;
}

inline std::string arg_text(const ESFuncState& call, i32 n) {
  switch (call.arg_kind(n)) {
    case kValInt:
      return std::to_string(call.arg_int(n));
    case kValFloat:
      return std::to_string(call.arg_float(n));
    case kValStr:
      return call.arg_str(n);
    case kValVec: {
      ScriptVec v = call.arg_vec(n);
      return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
    }
    default:
      return "none";
  }
}

inline void log_start(ESFuncState& call, const ScriptOwner&) {
  std::string line = call.name.c_str();
  for (i32 n = 1; n <= call.arg_count(); ++n) line += " " + arg_text(call, n);
  events().push_back(line);
}

inline void after_start(ESFuncState& call, const ScriptOwner& owner) {
  log_start(call, owner);
  countdowns()[&call] = call.arg_int(1);
}

inline bool after_poll(ESFuncState& call, const ScriptOwner&) {
  int& left = countdowns()[&call];
  events().push_back(std::string("poll ") + arg_text(call, 1) + " left " + std::to_string(left));
  return --left <= 0;
}

inline void answer_start(ESFuncState& call, const ScriptOwner&) {
  if (call.arg_kind(1) == kValInt) call.set_int(call.arg_int(1) + 1);
  if (call.arg_kind(1) == kValFloat) call.set_float(call.arg_float(1));
  if (call.arg_kind(1) == kValStr) call.set_str(call.arg_str(1));
}

inline const ScriptCommand kTestCommands[] = {
    {"log", log_start, command_done},
    {"after", after_start, after_poll},
    {"answer", answer_start, command_done},
    {"LOG", answer_start, command_done},  // a second row of one name is never found
};

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    countdowns().clear();
    for (CallKind k : {CallKind::func, CallKind::dialog}) {
      saved_[int(k)] = keyword_table(k).rows();
      keyword_table(k).set_rows(kTestCommands);
    }
  }
  void TearDown() override {
    for (CallKind k : {CallKind::func, CallKind::dialog}) keyword_table(k).set_rows(saved_[int(k)]);
  }

  // A compiled root; the test fails when it does not compile.
  std::unique_ptr<ScriptStatementCompile> compile(const std::string& text) {
    auto root = std::make_unique<ScriptStatementCompile>();
    kvtest::BoxRecorder boxes;
    EXPECT_TRUE(root->compile(text.c_str())) << root->get_message().c_str();
    EXPECT_TRUE(boxes.calls.empty());
    return root;
  }
  // The report of a text that must fail (shown in one box).
  std::string report_of(const std::string& text) {
    ScriptStatementCompile root;
    kvtest::BoxRecorder boxes;
    EXPECT_FALSE(root.compile(text.c_str())) << text;
    EXPECT_EQ(boxes.calls.size(), 1u) << text;
    EXPECT_EQ(root.node_count(), 0);
    return root.get_message().c_str();
  }
  // One frame of the root for the game.
  i32 frame(ScriptStatementCompile& root) {
    ScriptOwner owner;
    owner.context = kScriptGame;
    return root.execute(owner);
  }
  std::vector<std::string> take_events() {
    std::vector<std::string> got = events();
    events().clear();
    return got;
  }

 private:
  std::span<const ScriptCommand> saved_[5];
};

// The integer a variable of the root holds.
inline i32 int_var(ScriptStatementCompile& root, const char* name) {
  ESState* var = root.find_variable(name);
  return var ? var->value().as_int() : -999;
}

}  // namespace scripttest
