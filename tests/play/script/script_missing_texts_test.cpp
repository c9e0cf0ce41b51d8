// The localisation check: dialogue texts of a compiled script that the table
// of extracted texts lacks, each followed by the separator line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file.h"
#include "lib/dialog_text_writer.h"
#include "script_fixture.h"
#include "ui/dialog_text_res.h"

using namespace scripttest;

namespace {

// Each test compiles a small script, has its root compare the texts with known_, and checks the
// log's exact bytes, line ends included.
class ScriptMissingTextsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // A directory per test keeps the relative names texts.res and out.log from clashing.
    std::filesystem::current_path(kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    kvtest::write_file("texts.res", kvtools::write_dialog_texts(
                                        kvtools::numbered_dialog_records({{"Known line", "Shown"}, {"Yes", "Ja"}})));
    // A failed load is fatal, so the test body does not run against an unfilled table.
    ASSERT_EQ(known_.load("texts.res"), 1);
  }
  std::string collect(const std::string& script) {
    auto root = compile(script);
    {
      // The inner block ends the life of out before the log is read back.
      File out;
      out.create("out.log");
      root->collect_missing_texts(&known_, out);
    }
    std::vector<unsigned char> bytes = kvtest::read_file("out.log");
    return std::string(bytes.begin(), bytes.end());
  }
  DialogTextRes known_;
};

// "known line" matches "Known line" despite its case. "New line" is written twice, as repeats are
// not merged; an empty, integer or absent text writes nothing.
TEST_F(ScriptMissingTextsTest, MissingTextsAreWrittenWithSeparators) {
  EXPECT_EQ(
      collect("\"s\" { DIALOG ( \"add_dialog\" , 1 , \"known line\" ) "
              "DIALOG ( \"ADD_CHEF_DIALOG\" , 1 , \"New line\" ) DIALOG ( \"add_customer_dialog\" , 1 , \"New line\" ) "
              "DIALOG ( \"add_dialog\" , 1 , \"\" ) DIALOG ( \"add_dialog\" , 1 , 5 ) DIALOG ( \"add_dialog\" ) "
              "DIALOG ( \"other\" , \"Not a dialogue\" , \"Not one\" ) }"),
      "New line\r\n~\r\nNew line\r\n~\r\n");
}

// "Yes" is in the table, yet the walk goes on to "No" and "Maybe". In the second call 7 stands
// where the next choice belongs, so "Unseen" is never reached.
TEST_F(ScriptMissingTextsTest, ChoicesStepByTwoAndStopAtAnInteger) {
  EXPECT_EQ(
      collect("\"s\" { DIALOG ( \"add_choice_dialog\" , 1 , \"Question\" , \"Yes\" , 1 , \"No\" , 1 , "
              "\"Maybe\" , 0 ) DIALOG ( \"add_customer_choice_dialog\" , 1 , \"Q2\" , \"A\" , 1 , 7 , \"Unseen\" ) }"),
      "Question\r\n~\r\nNo\r\n~\r\nMaybe\r\n~\r\nQ2\r\n~\r\nA\r\n~\r\n");
}

// Unlike in add_dialog, an empty text in set_cinematics_dialog is written, as a bare line end
// before its separator.
TEST_F(ScriptMissingTextsTest, NestedDialoguesVariablesAndTheFuncTexts) {
  EXPECT_EQ(
      collect("\"s\" { STRING t ID 1 { IF ( 1 ) { WAIT { DIALOG ( \"localize_dialog\" , \"Deep\" ) } } } "
              "FUNC ( \"set_cinematics_dialog\" , \"\" ) FUNC ( \"Set_Cinematics_Text_Paragraph_Text\" , \"P\" ) "
              "DIALOG ( \"add_dialog\" , 1 , t ) FUNC ( \"log\" , DIALOG ( \"localize_dialog\" , \"Inner\" ) ) }"),
      "Deep\r\n~\r\n\r\n~\r\nP\r\n~\r\nInner\r\n~\r\n");
  // Nothing was started: the walk evaluates constants and variables only.
  EXPECT_TRUE(take_events().empty());
}

}  // namespace
