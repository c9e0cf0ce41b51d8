// The compiler: every message once with its report, the statements' shapes,
// the ID table and the limits on nesting and includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script_fixture.h"

using namespace scripttest;

namespace {

// Compiles small script texts from string literals and checks what comes out: the report when a
// text fails, or the nodes, variables and ID blocks when it succeeds. The tests use compile and
// report_of for this, and drive ScriptStatementCompile directly, with a BoxRecorder in scope,
// where they reuse a root or count message boxes. The include tests at the end work on real files,
// so their fixture first moves the process into a fresh folder.
class ScriptCompileTest : public ScriptTest {};

// The table covers one broken text per line. Where two texts share a message they reach it in
// different ways, such as a word and a number in the place of a comma.
TEST_F(ScriptCompileTest, EachMessageEndsTheCompileWithItsReport) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "This script is too small to be valid."},
      {"\"one\"", "This script is too small to be valid."},
      {"name { }", "Must name script."},
      {"\"s\" ID", "Missing opening brace for Script block."},
      {"\"s\" { 5 }", "Token type does not correspond to a statement!"},
      {"\"s\" { XYZ }", "Token type does not correspond to a statement!"},
      {"\"s\" { INT x = 1 }", "Token type does not correspond to a statement!"},
      {"\"s\" { ID x { } }", "Expecting int after ID."},
      {"\"s\" { ID 1 EXIT }", "Expecting '{' after ID."},
      {"\"s\" { INIT EXIT }", "Expecting '{' after Init."},
      {"\"s\" { RESET EXIT }", "Expecting '{' after Reset."},
      {"\"s\" { SPEAKER \"a\" }", "Expecting ':' after Speaker."},
      {"\"s\" { UNIT \"a\" }", "Expecting ':' after Unit."},
      {"\"s\" { OBJECT \"a\" }", "Expecting : after Object."},
      {"\"s\" { UNIT : a }", "Expecting string after ':'."},
      {"\"s\" { WAIT EXIT }", "Expecting '{' after Wait."},
      {"\"s\" { WAIT { EXIT } }", "Expecting '}' after Wait."},
      {"\"s\" { GOTO 1 }", "Expecting ':' after Goto."},
      {"\"s\" { CHOICE EXIT }", "Expecting '{' after Choice."},
      {"\"s\" { CHOICE { \"a\" \"b\" } }", "Expecting '}' after Choice."},
      {"\"s\" { CHOICE { 5 } }", "Expecting '}' after Choice."},
      {"\"s\" { IF ( 1 ) EXIT }", "Expecting { for the IF!"},
      {"\"s\" { IF 1 { } }", "Expecting (!"},
      {"\"s\" { FUNC \"f\" ) }", "Expecting ( after a function."},
      {"\"s\" { FUNC ( f ) }", "Expecting a function name!"},
      {"\"s\" { FUNC ( \"f\" , 1 EXIT }", "Expecting ) at the end of a function."},
      {"\"s\" { SCRIPT \"a\" }", "Expecting ( after Script!"},
      {"\"s\" { SCRIPT ( a ) }", "Expecting script name"},
      {"\"s\" { SCRIPT ( \"none.inc\" ) }", "Cannot open script"},
      {"\"s\" { x 1 }", "Expecting = after Variable Name."},
      {"\"s\" { x = { }", "Expecting script/function/variable/constant/math expression!"},
      {"\"s\" { IF ( 1 { } }", "Unrecognized entity in math expression!"},
      {"\"s\" { IF ( 1 + ) { } }", "Error: Illegal expression."},
      {"\"s\" { IF ( ) { } }", "Error: Illegal expression."},
      {"\"s\" { IF ( 1 2 ) { } }", "Error: Illegal expression."},
      {"\"s\" { IF ( - 5 ) { } }", "Error: Illegal expression."},
      {"\"s\" { x = XYZ ( 1 , 2 ) }", "Vector components must be seperated by a comma."},
      {"\"s\" { x = XYZ ( 1 , 2 , 3 4 ) }", "Expecting ) to close vector."},
      {"\"s\" { ID 1 { EXIT", "Unexpected end-of-file."},
  };
  for (const Case& c : cases) {
    const std::string report = report_of(c.text);
    // Compares the front of the report, cut to the length of the message, because the line number
    // and the offending token follow it. A report shorter than the message fails the comparison as
    // well.
    EXPECT_EQ(report.substr(0, std::string(c.message).size()), c.message) << c.text << "\n" << report;
  }
}

TEST_F(ScriptCompileTest, TheReportNamesLineKindAndTokenCutAt254) {
  EXPECT_EQ(
      report_of("\"s\" {\n  EXIT\n  5\n}"),
      "Token type does not correspond to a statement!\nLine number: 3\nError token type: 1\nError token string: 5");
  EXPECT_EQ(report_of(""), "This script is too small to be valid.\nLine number: 1");
  // The word of 300 letters would carry the report past 254 characters by itself, so the size
  // below shows the cut. The 48 characters compared are the 46 of the message, the line break and
  // the L of the next line.
  const std::string long_word = "\"s\" { " + std::string(300, 'q') + "+ }";
  const std::string report = report_of(long_word);
  EXPECT_EQ(report.size(), 254u);
  EXPECT_EQ(report.substr(0, 48), "Token type does not correspond to a statement!\nL");
  // Line numbers are formatted with thousands separators.
  EXPECT_NE(report_of("\"s\" {" + std::string(1200, '\n') + "5 }").find("Line number: 1,201\n"), std::string::npos);
}

TEST_F(ScriptCompileTest, StatementsTakeTheirShapes) {
  auto root = compile(
      "\"demo\" {\n"
      "  INT x\n"
      "  STRING s\n"
      "  SPEAKER : \"NOBODY\"\n"
      "  CHOICE { \"a\" , \"b\" , }\n"
      "  CHOICE { \"c\" }\n"
      "  CHOICE { }\n"
      "  FUNC ( \"log\" )\n"
      "  DIALOG ( \"log\" , 1 , x , XYZ(1,2,3) , FUNC ( \"answer\" , 2 ) )\n"
      "  x = ( x + 1 )\n"
      "} trailing tokens are not read");
  EXPECT_STREQ(root->script_name().c_str(), "demo");
  EXPECT_STREQ(root->get_message().c_str(), ScriptStatementCompile::kSuccess);
  EXPECT_EQ(root->variable_count(), 2);
  // INT and STRING make variables and no nodes, which leaves seven: the speaker, three choices,
  // two calls and the assignment.
  ASSERT_EQ(root->node_count(), 7);
  const i32 kinds[] = {kNodeSpeaker, kNodeChoice, kNodeChoice, kNodeChoice, kNodeCall, kNodeCall, kNodeAssign};
  // Nodes are numbered from 1 and the array from 0, hence i - 1.
  for (i32 i = 1; i <= 7; ++i) EXPECT_EQ(root->get_node(i)->kind, kinds[i - 1]) << i;
  EXPECT_EQ(static_cast<ESDeclareState*>(root->get_node(1))->record, 0);  // an unknown code stores 0
  // The comma after the last text of the first CHOICE is accepted and adds no third entry.
  EXPECT_EQ(static_cast<ESChoiceState*>(root->get_node(2))->texts.size(), 2u);
  EXPECT_EQ(static_cast<ESChoiceState*>(root->get_node(3))->texts.size(), 1u);
  EXPECT_EQ(static_cast<ESChoiceState*>(root->get_node(4))->texts.size(), 0u);
  // A function used as a statement sits inside a call node, and call() gives the function itself.
  // The function's name is not counted as an argument, so FUNC ( "log" ) has none.
  ESFuncState* func = static_cast<ESCallState*>(root->get_node(5))->call();
  EXPECT_EQ(func->kind, kNodeFunc);
  EXPECT_EQ(func->arg_count(), 0);
  ESFuncState* dialog = static_cast<ESCallState*>(root->get_node(6))->call();
  ASSERT_NE(dialog->as_dialog(), nullptr);
  // The four are 1, x, the vector and the nested FUNC. A vector counts as one argument, and the 2
  // belongs to the inner function.
  EXPECT_EQ(dialog->arg_count(), 4);
  EXPECT_EQ(dialog->command(), &kTestCommands[0]);  // found without regard to case, the first row
}

TEST_F(ScriptCompileTest, IdBlocksAreRegisteredInnerFirst) {
  auto root = compile("\"s\" { ID 5 { ID 5 { FUNC ( \"log\" , \"inner\" ) } } ID 7 { } }");
  // Two blocks carry the number 5, one inside the other, so the lookup has to choose between them.
  ESIdState* found = root->find_id(5);
  ASSERT_NE(found, nullptr);
  ESState* outer = root->get_node(1);
  EXPECT_EQ(found->parent, outer);  // the inner block, held by the outer one
  // The index counts within the holder and not across the script: the inner block is first in the
  // outer one, and ID 7 below has 2 as the second node of the root, though it is the third ID
  // block of the text.
  EXPECT_EQ(found->index, 1);
  EXPECT_EQ(root->find_id(7)->index, 2);
  EXPECT_EQ(root->find_id(8), nullptr);
}

TEST_F(ScriptCompileTest, AFailedCompileLeavesAnEmptyRootWithTheReport) {
  ScriptStatementCompile root;
  {
    // This recorder ends with its block, so that the boxes counted below belong to the failing
    // compile.
    kvtest::BoxRecorder boxes;
    ASSERT_TRUE(root.compile("\"s\" { INT a ID 1 { } }"));
  }
  kvtest::BoxRecorder boxes;
  // The same root is compiled again, and ID 1 is complete before GOTO fails. The zeros below
  // therefore show that neither the first script nor the finished part of the second is left
  // behind.
  EXPECT_FALSE(root.compile("\"s\" { ID 1 { } GOTO }"));
  EXPECT_EQ(root.node_count(), 0);
  EXPECT_EQ(root.variable_count(), 0);
  EXPECT_EQ(root.find_id(1), nullptr);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, std::string(root.get_message().c_str()));
  EXPECT_EQ(root.execute(ScriptOwner{}), kRunDone);
  // Without a box the report is only kept.
  EXPECT_FALSE(root.compile("x", false));
  EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(ScriptCompileTest, HostileNestingIsRefused) {
  // Nested statements and nested arguments are two ways to go deep, so both are tried at 300
  // levels.
  std::string deep_ifs = "\"s\" {";
  for (int i = 0; i < 300; ++i) deep_ifs += " IF ( 1 ) {";
  for (int i = 0; i < 300; ++i) deep_ifs += " }";
  deep_ifs += " }";
  EXPECT_EQ(report_of(deep_ifs).substr(0, 25), "Script nested too deeply.");
  std::string deep_calls = "\"s\" { x = ";
  for (int i = 0; i < 300; ++i) deep_calls += "FUNC ( \"f\" , ";
  deep_calls += "1";
  for (int i = 0; i < 300; ++i) deep_calls += " )";
  EXPECT_EQ(report_of(deep_calls + " }").substr(0, 25), "Script nested too deeply.");
  // Fifty levels compile.
  std::string fine = "\"s\" {";
  for (int i = 0; i < 50; ++i) fine += " IF ( 1 ) {";
  for (int i = 0; i < 50; ++i) fine += " }";
  compile(fine + " }");
}

// Each test gets a folder named after it. The current directory is changed before SCRIPT/RPG is
// made, because that path is relative.
class ScriptIncludeTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    const std::string dir = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::current_path(dir);
    std::filesystem::create_directories("SCRIPT/RPG");
  }
};

TEST_F(ScriptIncludeTest, IncludesStayInTheFolderAndNestAtMostEight) {
  kvtest::write_text("SCRIPT/RPG/self.inc", "\"self\" { SCRIPT ( \"self.inc\" ) }");
  kvtest::write_text("SCRIPT/RPG/bad.inc", "\"bad\" { 5 }");
  kvtest::write_text("outside.inc", "\"o\" { }");
  // The names climb out directly, start at the root, start with a backslash, name a drive, and
  // climb out by way of a subfolder.
  for (const char* name : {"../outside.inc", "/etc/passwd", "\\x.inc", "c:x.inc", "a/../../outside.inc"})
    EXPECT_NE(report_of(std::string("\"s\" { SCRIPT ( \"") + name + "\" ) }").find("Cannot open script"),
              std::string::npos)
        << name;
  {
    // A self-include: eight levels, then one report for the ninth; the
    // outer scripts compile.
    kvtest::BoxRecorder boxes;
    ScriptStatementCompile root;
    EXPECT_TRUE(root.compile("\"s\" { SCRIPT ( \"self.inc\" ) }"));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text.substr(0, 18), "Cannot open script");
    i32 levels = 0;
    // One step goes down two nodes, from a SCRIPT statement to the script it holds and on to that
    // script's first statement. The ninth statement holds nothing, which ends the walk at 8.
    for (ESState* n = root.get_node(1); n && n->get_node(1); n = n->get_node(1)->get_node(1)) ++levels;
    EXPECT_EQ(levels, 8);
  }
  // A failing include is its own report; the includer compiles.
  kvtest::BoxRecorder boxes;
  ScriptStatementCompile root;
  EXPECT_TRUE(root.compile("\"s\" { SCRIPT ( \"bad.inc\" ) }"));
  EXPECT_EQ(boxes.calls.size(), 1u);
  // A file that opens but does not compile leaves an empty script under the statement, unlike one
  // that cannot be opened, which leaves no node there.
  EXPECT_EQ(root.get_node(1)->get_node(1)->node_count(), 0);
}

}  // namespace
