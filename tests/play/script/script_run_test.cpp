// Running compiled scripts: the statement lists, WAIT, GOTO, EXIT, IF,
// includes and calls, frame by frame; and the owners that run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/sys.h"
#include "game/game.h"
#include "game/script_res.h"
#include "lib/script_archive.h"
#include "play/script/script_link.h"
#include "script_fixture.h"
#include "support/recording_seams.h"

using namespace scripttest;

namespace {

class ScriptRunTest : public ScriptTest {};

using Events = std::vector<std::string>;

TEST_F(ScriptRunTest, TheWorkedExampleFrameByFrame) {
  auto root = compile(
      "\"example\" {\n"
      "  INT count\n"
      "  INIT { count = 0 }\n"
      "  ID 1 {\n"
      "    WAIT { FUNC ( \"after\" , 2 ) }\n"
      "    count = ( count + 1 )\n"
      "    IF ( count >= 3 ) { EXIT }\n"
      "    GOTO : 1\n"
      "  }\n"
      "}");
  EXPECT_EQ(frame(*root), kRunWaiting);
  EXPECT_EQ(take_events(), (Events{"after 2", "poll 2 left 2"}));
  // The poll answers finished: count 1, the jump, the command again at once.
  EXPECT_EQ(frame(*root), kRunWaiting);
  EXPECT_EQ(take_events(), (Events{"poll 2 left 1", "after 2", "poll 2 left 2"}));
  EXPECT_EQ(int_var(*root, "count"), 1);
  frame(*root);
  EXPECT_EQ(int_var(*root, "count"), 2);
  take_events();
  // count reaches 3: EXIT ends the pass.
  EXPECT_EQ(frame(*root), kRunEndPass);
  EXPECT_EQ(take_events(), (Events{"poll 2 left 1"}));
  EXPECT_EQ(int_var(*root, "count"), 3);
  // From the first statement: INIT is done, the ID block starts again.
  EXPECT_EQ(frame(*root), kRunWaiting);
  EXPECT_EQ(take_events(), (Events{"after 2", "poll 2 left 2"}));
  EXPECT_EQ(int_var(*root, "count"), 3);
}

TEST_F(ScriptRunTest, AWaitStartsAllThenPollsAllUntilEveryoneIsDone) {
  auto root = compile(
      "\"w\" { INT r WAIT { FUNC ( \"after\" , 1 ) r = FUNC ( \"after\" , 10 ) } FUNC ( \"log\" , \"next\" ) }");
  EXPECT_EQ(frame(*root), kRunWaiting);
  EXPECT_EQ(take_events(), (Events{"after 1", "after 10", "poll 1 left 1", "poll 10 left 10"}));
  for (int f = 2; f <= 9; ++f) {
    EXPECT_EQ(frame(*root), kRunWaiting) << f;
    take_events();
  }
  EXPECT_EQ(frame(*root), kRunDone);
  Events last = take_events();
  EXPECT_EQ(last.back(), "log next");
  EXPECT_EQ(last.size(), 3u);  // both polled, then the next statement
  // A WAIT of one frame, and an empty WAIT.
  auto quick = compile("\"q\" { WAIT { } WAIT { FUNC ( \"after\" , 1 ) } FUNC ( \"log\" , \"on\" ) }");
  EXPECT_EQ(frame(*quick), kRunDone);
  EXPECT_EQ(take_events(), (Events{"after 1", "poll 1 left 1", "log on"}));
}

TEST_F(ScriptRunTest, InitRunsOnceAndAOneCallScriptRunsEveryFrame) {
  auto root = compile(
      "\"i\" { INIT { FUNC ( \"log\" , \"init\" ) } RESET { FUNC ( \"log\" , \"reset\" ) } "
      "FUNC ( \"log\" , \"each\" ) }");
  for (int f = 0; f < 3; ++f) EXPECT_EQ(frame(*root), kRunDone);
  EXPECT_EQ(take_events(), (Events{"log init", "log reset", "log each", "log each", "log each"}));
}

TEST_F(ScriptRunTest, ExitInsideIfInsideIdRewindsEveryList) {
  auto root = compile(
      "\"x\" { INIT { FUNC ( \"log\" , \"init\" ) } ID 2 { FUNC ( \"log\" , \"a\" ) IF ( 1 ) { EXIT } "
      "FUNC ( \"log\" , \"never\" ) } FUNC ( \"log\" , \"never\" ) }");
  EXPECT_EQ(frame(*root), kRunEndPass);
  EXPECT_EQ(frame(*root), kRunEndPass);
  EXPECT_EQ(take_events(), (Events{"log init", "log a", "log a"}));
  ESState* id = root->get_node(2);
  EXPECT_EQ(id->cursor(), 1);
  EXPECT_EQ(id->get_node(2)->cursor(), 1);
}

TEST_F(ScriptRunTest, GotoJumpsInTheSameFrame) {
  auto root = compile(
      "\"g\" { FUNC ( \"log\" , \"start\" ) GOTO : ( 1 + 2 ) FUNC ( \"log\" , \"skipped\" ) "
      "ID 3 { FUNC ( \"log\" , \"three\" ) WAIT { FUNC ( \"after\" , 5 ) } } }");
  EXPECT_EQ(frame(*root), kRunWaiting);
  EXPECT_EQ(take_events(), (Events{"log start", "log three", "after 5", "poll 5 left 5"}));
  // A target no block has is an error, passed over.
  auto lost = compile("\"l\" { GOTO : 9 FUNC ( \"log\" , \"on\" ) }");
  EXPECT_EQ(lost->get_node(1)->execute(ScriptOwner{}), kRunError);
  EXPECT_EQ(frame(*lost), kRunDone);
  EXPECT_EQ(take_events(), (Events{"log on"}));
}

TEST_F(ScriptRunTest, AGotoCycleEndsItsFrameAfter256Jumps) {
  auto root = compile("\"c\" { ID 1 { FUNC ( \"log\" ) GOTO : 1 } }");
  EXPECT_EQ(frame(*root), kRunWaiting);
  EXPECT_EQ(take_events().size(), 257u);
  EXPECT_EQ(frame(*root), kRunWaiting);  // the next frame goes on the same way
  EXPECT_EQ(take_events().size(), 257u);
}

TEST_F(ScriptRunTest, IfBodiesResumeWithoutTestingAgain) {
  auto root = compile(
      "\"f\" { INT go go = 1 IF ( go ) { go = 0 WAIT { FUNC ( \"after\" , 2 ) } FUNC ( \"log\" , \"body\" ) } "
      "IF ( go ) { FUNC ( \"log\" , \"false\" ) } FUNC ( \"log\" , \"after if\" ) }");
  EXPECT_EQ(frame(*root), kRunWaiting);
  take_events();
  EXPECT_EQ(frame(*root), kRunDone);  // go is 0 now, the body goes on
  EXPECT_EQ(take_events(), (Events{"poll 2 left 1", "log body", "log after if"}));
}

TEST_F(ScriptRunTest, CallsRunArgumentsLastFirstAndLeaveTheirResults) {
  auto root = compile(
      "\"a\" { INT v INT r v = 5 FUNC ( \"log\" , v , FUNC ( \"log\" , \"nested\" ) ) r = FUNC ( \"answer\" , v ) "
      "FUNC ( \"log\" , FUNC ( \"nothing\" ) , FUNC ( \"answer\" , \"t\" ) ) }");
  frame(*root);
  // The nested call starts before the outer one; a log leaves no result.
  EXPECT_EQ(take_events(), (Events{"log nested", "log 5 none", "log none t"}));
  EXPECT_EQ(int_var(*root, "r"), 6);
  ESFuncState* outer = static_cast<ESCallState*>(root->get_node(4))->call();
  ESFuncState* unknown = static_cast<ESCallState*>(outer->get_node(1)->get_node(1))->call();
  EXPECT_EQ(outer->arg_kind(1), kValNone);  // the unknown command set no result
  EXPECT_EQ(unknown->command(), nullptr);
  EXPECT_TRUE(unknown->poll(ScriptOwner{}));
}

class ScriptFileTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    const std::string dir = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::current_path(dir);
    std::filesystem::create_directories("SCRIPT/RPG");
  }
};

TEST_F(ScriptFileTest, AnIncludeIsItsResultCodeAsAValue) {
  kvtest::write_text("SCRIPT/RPG/sub.inc",
                     "\"sub\" { INT n n = ( n + 1 ) IF ( n == 2 ) { WAIT { FUNC ( \"after\" , 2 ) } } "
                     "IF ( n == 3 ) { EXIT } }");
  auto root = compile("\"m\" { INT got got = SCRIPT ( \"sub.inc\" ) FUNC ( \"log\" , got ) }");
  Events logged;
  for (int f = 0; f < 4; ++f) {
    frame(*root);
    for (const std::string& e : take_events())
      if (e.rfind("log", 0) == 0) logged.push_back(e);
  }
  // Done, waiting, done after the wait, then the sub-script's EXIT.
  EXPECT_EQ(logged, (Events{"log 1", "log 0", "log 1", "log -1"}));
  // As a statement: the includer waits while the sub-script waits.
  auto wait = compile("\"w\" { SCRIPT ( \"sub.inc\" ) FUNC ( \"log\" , \"on\" ) }");
  frame(*wait);
  take_events();
  EXPECT_EQ(frame(*wait), kRunWaiting);
}

// The owners through the real interface: the game's script runs only in the
// city view.
TEST_F(ScriptFileTest, TheGamesScriptRunsOnlyInTheCityView) {
  kvtest::write_file("RESOURCE/SSCRIPT.RES", kvtools::make_script_archive({{"OWN.TXT", "\"own\" { FUNC ( \"log\" ) }"},
                                                                           {"BAD.TXT", "\"bad\" { 5 }"}}));
  for (const char* file : {"CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
    kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive({}));
  script_res.init();
  ScriptLink link;
  SeamSwap<ScriptApi> swap{script_api, install_script_api, link};
  const u8 saved_mode = sys.view_mode;
  kvtest::BoxRecorder boxes;
  game.set_script_name("own.txt");
  sys.view_mode = 2;
  game.process_script();
  EXPECT_TRUE(take_events().empty());
  EXPECT_NE(game.script, nullptr);
  sys.view_mode = 3;
  game.process_script();
  game.process_script();
  EXPECT_EQ(take_events(), (Events{"log", "log"}));
  // A script that does not compile: its report once, then nothing.
  game.set_script_name("bad.txt");
  for (int f = 0; f < 3; ++f) game.process_script();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text.substr(0, 46), "Token type does not correspond to a statement!");
  EXPECT_EQ(game.script, nullptr);
  game.unload_script();
  sys.view_mode = saved_mode;
  script_res.release();
}

}  // namespace

namespace {

TEST_F(ScriptFileTest, IncludedCyclesShareTheirIncludersJumpBudget) {
  // Each level loops through the next: without a shared budget the jumps
  // would multiply with every level.
  kvtest::write_text("SCRIPT/RPG/l3.inc", "\"l3\" { ID 1 { FUNC ( \"log\" ) GOTO : 1 } }");
  kvtest::write_text("SCRIPT/RPG/l2.inc", "\"l2\" { ID 1 { SCRIPT ( \"l3.inc\" ) GOTO : 1 } }");
  auto root = compile("\"l1\" { ID 1 { SCRIPT ( \"l2.inc\" ) GOTO : 1 } }");
  frame(*root);
  const size_t first = take_events().size();
  EXPECT_LE(first, 257u);
  frame(*root);
  EXPECT_LE(take_events().size(), 257u);  // a fresh budget each frame
  EXPECT_GT(first, 0u);
}

}  // namespace
