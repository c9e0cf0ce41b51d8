// The opinion compiler: source lines, tags, conditions and the checks after
// parsing, through the developer command's own entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/stackt.h"
#include "game/tables/opinion_res.h"
#include "support/test_support.h"
#include "world/staff/staff_links.h"

namespace {

// Feeds small opinion sources to the compiler and compares its messages and output bytes with what
// is expected. A helper writes the source to disk, runs the compile command on it and gathers the
// result, the message boxes and the output file in one record. Successful output is read back
// through the resource's own image reader, and conditions are turned into postfix text for
// comparison. Further tests cover the size limits, sorting, the command's arguments, the operator
// stack and the shell's route to the same compiler.
struct Outcome {
  int result = 0;
  std::string messages;   // every box, one per line
  std::vector<u8> bytes;  // the output file, empty when none was written
};

// Compiles the source through the same four words a developer would type. The compiler gets bare
// file names while the helpers use paths under work_dir, so the tests have to run with that
// directory as the current one.
Outcome compile_source(const std::string& source) {
  const std::string in = "opinion_source.txt", out = "opinion_out.res";
  kvtest::write_text(kvtest::work_dir() + "/" + in, source);
  // The output name is shared by all calls; without this, a failed compile would seem to have
  // written the file of an earlier one.
  std::remove((kvtest::work_dir() + "/" + out).c_str());
  kvtest::BoxRecorder boxes;
  const char* words[] = {"kelvora", "OPINION", in.c_str(), out.c_str()};
  OpinionRes res;
  Outcome o;
  o.result = res.compile(4, words);
  // Each box ends in a newline here, so an expected text ending in "\n" also proves that the box
  // ends there.
  for (const auto& call : boxes.calls) o.messages += call.text + "\n";
  // Opening the file first tells whether it exists, so read_file is called just when there is
  // something to read.
  if (FILE* f = std::fopen((kvtest::work_dir() + "/" + out).c_str(), "rb")) {
    std::fclose(f);
    o.bytes = kvtest::read_file(kvtest::work_dir() + "/" + out);
  }
  return o;
}

std::string opinion(int id, const std::string& cond = "FIRM_RATING > 1", int seriousness = 3) {
  return "[ID]" + std::to_string(id) + "\n[CLASS]ENVIRON\n[TYPE]PRICE\n[STR]Loud.\n[SERIOUS]" +
         std::to_string(seriousness) + "\n[COND]" + cond + "\n";
}

// The postfix of the first variant's condition, one word per item.
std::string postfix(const std::vector<u8>& bytes) {
  // The order matters: operator codes start at 1 and index this table less one, so code 1 is "+"
  // and code 13 is "||".
  static const char* const kOps[] = {"+", "-", "*", "/", "^", "<", ">", "<=", ">=", "==", "!=", "&&", "||"};
  OpinionRes res;
  res.read_image(bytes.data(), bytes.size(), "out");
  std::string text;
  const SubOpinionInfo& sub = res[1].sub_opinion(1);
  for (i8 k = 0; k < sub.cond_count; ++k) {
    const CondItem& item = sub.cond[k];
    char number[32];
    // The %g format drops trailing zeros, so the stored values read as "2" and "0.5" in the
    // expected texts.
    std::snprintf(number, sizeof number, "%g", double(item.value));
    text += (text.empty() ? "" : " ") + std::string(!item.is_operand() ? kOps[item.code() - 1]
                                                    : item.code() == CondItem::kNumber
                                                        ? number
                                                        : opinion_variable_name(item.code()));
  }
  return text;
}

TEST(OpinionCompiler, ConditionsBecomePostfix) {
  // Operators of equal rank group to the left, powers included: 2^3^2 gives "2 3 ^ 2 ^", that is
  // (2^3)^2 = 64 and not 2^9 = 512. Variable names match in either case, a number ends before its
  // second point, so 1.5.7 is read as 1.5, and a backslash skips the rest of the line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FIRM_RATING+CUR_FOOD_PRICE*FIRM_SEAT_COUNT", "FIRM_RATING CUR_FOOD_PRICE FIRM_SEAT_COUNT * +"},
      {"FIRM_RATING-CUR_FOOD_PRICE-FIRM_SEAT_COUNT", "FIRM_RATING CUR_FOOD_PRICE - FIRM_SEAT_COUNT -"},
      {"2^3^2", "2 3 ^ 2 ^"},
      {"FIRM_RATING>1 && CUR_FOOD_PRICE<2 || FIRM_SEAT_COUNT",
       "FIRM_RATING 1 > CUR_FOOD_PRICE 2 < && FIRM_SEAT_COUNT ||"},
      {"(FIRM_RATING + 1) * (2 - 0.5)", "FIRM_RATING 1 + 2 0.5 - *"},
      {"firm_rating>=1.5.7", "FIRM_RATING 1.5 >="},
      {"0 - 5 != staff_skill", "0 5 - STAFF_SKILL !="},
      {"FIRM_RATING \\ the rest of this line is skipped\n> 1", "FIRM_RATING 1 >"},
  };
  for (const auto& [cond, expected] : cases) {
    const Outcome o = compile_source(opinion(1, cond));
    // Stops before postfix, which reads the output image and would have no bytes to work on after
    // a failed compile.
    ASSERT_EQ(o.result, 0) << cond << "\n" << o.messages;
    EXPECT_EQ(postfix(o.bytes), expected) << cond;
  }
}

TEST(OpinionCompiler, EachFaultGivesItsMessageAndWritesNoFile) {
  // With the slash this makes 1,024 characters before the end of line, one more than the longest
  // line accepted in the sorting test below.
  const std::string long_comment = "/" + std::string(1023, 'c') + "\n";
  // Each expected text is a part of the collected messages, not the whole. A fault inside a
  // condition can raise a second box with the line number, as the first case shows, and the
  // overlong line appears twice so that its first and its later boxes are both checked.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Conditions.
      {opinion(1, "0 - -5"), "Error: Illegal expression.\nError paring expression.\r\nLine 6\r\n[COND]0 - -5\n"},
      {opinion(1, "-5"), "Error: Illegal expression.\n"},
      {opinion(1, "1 <-5"), "Error: Illegal operator \"<-\".\n"},
      {opinion(1, "(1 > 0"), "Error: 1 unmatched opening parenthesis.\n"},
      {opinion(1, "1 > 0)"), "Error: Unmatched closing parenthesis.\r\n\n"},
      {opinion(1, "5a > 1"), "Error: Invalid character 'a' after number 5.\n"},
      {opinion(1, "1 >"), "Error: Illegal expression.\n"},
      {opinion(1, "1 > ("), "Error: Illegal expression.\n"},
      {opinion(1, "NOPE > 1"), "Error: Illegal operand \"NOPE\".\n"},
      {opinion(1, "1 # 2"), "Error: Unknown character '#'.\r\n1 # 2\n"},
      {opinion(1, "1>#"), "Error: Invalid character '#' after operator >.\n"},
      {opinion(1, "A" + std::string(126, 'b')), "Error: token too long."},
      {opinion(1) + "[COND]1\n", "Error: Condition already exist for opinion \"Loud.\"\r\nLine 7\r\n[COND]1\n"},
      // Lines and tags.
      {"[ID]1\n[CLASS] ENVIRON\n", "Error: Invalid opinion class.\r\nLine 2\r\n[CLASS] ENVIRON\n"},
      {"[ID]1\r\n[CLASS]environ\r\n", "Error: Invalid opinion class.\r\nLine 2\r\n[CLASS]environ\n"},
      {"[ID]1\n[TYPE]Price\n", "Error: Invalid opinion type.\r\nLine 2\r\n[TYPE]Price\n"},
      {"  [STR]Early.\n", "Error: Opinion id not found.\r\nLine 1\n"},
      {"[ID]1\n[SERIOUS]3\n", "Error: Opinion string not found.\r\nLine 2\n"},
      {"[ID]1\nhello\n", "Error: Unknown format.\r\nLine 2\r\nhello\n"},
      {"[ID]1\n[STR]" + std::string(151, 'x') + "\n", "Error: Opinion name too long.\r\nLine 2"},
      {long_comment, "Error: Line too long.\r\n/ccc"},
      {long_comment, "\nError reading line 1.\nError reading file \"opinion_source.txt\".\n"},
      // Checks after parsing.
      {"/ nothing\n", "Error: No input read from \"opinion_source.txt\".\n"},
      {opinion(1) + opinion(2) + opinion(2), "Error: Opinion id duplicated (id=2).\n"},
      {opinion(1) + opinion(3), "Error: Opinion id missing (id=2).\n"},
      {opinion(0), "Error: Illegal opinion id (id=0).\n"},
      {"[ID]1\n[TYPE]PRICE\n[STR]a\n[SERIOUS]1\n[COND]1\n", "Error: Illegal class id (id=1).\n"},
      {"[ID]1\n[CLASS]PRICE\n[STR]a\n[SERIOUS]1\n[COND]1\n", "Error: Illegal type id (id=1).\n"},
      {"[ID]1\n[CLASS]PRICE\n[TYPE]PRICE\n", "Error: No sub-opinion for opinion (id=1).\n"},
      {opinion(1, "1", 11), "Error: Seriousness not between 1 and 10 (id=1).\n"},
      {"[ID]1\n[CLASS]PRICE\n[TYPE]PRICE\n[STR]\n[SERIOUS]1\n[COND]1\n", "Error: Empty opinion string (id=1).\n"},
      {"[ID]1\n[CLASS]PRICE\n[TYPE]PRICE\n[STR]a\n[SERIOUS]1\n", "Error: No condition for opinion (id=1).\n"},
  };
  for (const auto& [source, expected] : cases) {
    const Outcome o = compile_source(source);
    EXPECT_EQ(o.result, 1) << source;
    EXPECT_NE(o.messages.find(expected), std::string::npos) << source << "\n---\n" << o.messages;
    EXPECT_TRUE(o.bytes.empty()) << source;
  }
}

TEST(OpinionCompiler, ListsBeyondTheStoredCountsAreRefused) {
  std::string many = opinion(1);
  // One variant from opinion() and 127 more make 128, one above what a signed 8-bit count can
  // hold.
  for (int i = 0; i < 127; ++i) many += "[STR]More.\n[SERIOUS]2\n[COND]1\n";
  EXPECT_NE(compile_source(many).messages.find("Error: Too many sub-opinions (id=1)."), std::string::npos);
  std::string cond = "1";
  // The first number is one item and each "+1" adds two, a number and an operator: 1 + 63 * 2 =
  // 127, which still fits. One more "+1" makes 129 and is refused.
  for (int i = 0; i < 63; ++i) cond += "+1";  // 127 items
  EXPECT_EQ(compile_source(opinion(1, cond)).result, 0);
  EXPECT_NE(compile_source(opinion(1, cond + "+1")).messages.find("Error: Condition too long (id=1)."),
            std::string::npos);
}

TEST(OpinionCompiler, SortsAndKeepsTheSourceWording) {
  // A 1,023-character line is read; blanks between words collapse; ids and
  // variants are sorted, equal seriousness in source order.
  const std::string source = "/" + std::string(1022, 'c') + "\n" + opinion(2) +
                             "[ID] 1\n[CLASS]FOOD_QUALITY\n[TYPE]FOOD_QUALITY\n"
                             "[STR]Seven   and    more\n[SERIOUS]7\n[COND]1\n"
                             "[STR]Two\n[SERIOUS]2\n[COND]1\n"
                             "[STR]Five\n[SERIOUS]5\n[COND]1\n"
                             "[STR]Five again\n[SERIOUS]5\n[COND]1";  // no end of line
  const Outcome o = compile_source(source);
  ASSERT_EQ(o.result, 0) << o.messages;
  EXPECT_TRUE(o.messages.empty());
  OpinionRes res;
  res.read_image(o.bytes.data(), o.bytes.size(), "out");
  ASSERT_EQ(res.count, 2);
  const OpinionInfo& first = res[1];
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.class_id, 1);
  ASSERT_EQ(first.sub_count, 4);
  // The two variants of seriousness 5 keep their source order, so "Five" stays ahead of "Five
  // again".
  const char* expected[] = {"Two", "Five", "Five again", "Seven and more"};
  for (i8 s = 1; s <= 4; ++s) EXPECT_STREQ(first.sub_opinion(s).text, expected[s - 1]);
  EXPECT_EQ(first.sub_opinion(4).seriousness, 7);
  // Opinion 2 comes from the helper, so these are the stored numbers for the class ENVIRON and the
  // type PRICE.
  EXPECT_EQ(res[2].class_id, 3);
  EXPECT_EQ(res[2].type_id, 13);
  // What was read writes the same bytes again.
  EXPECT_EQ(res.image(), o.bytes);
}

TEST(OpinionCompiler, TheCommandWantsItsFourWordsAndAnInput) {
  kvtest::BoxRecorder boxes;
  OpinionRes res;
  const char* three[] = {"kelvora", "OPINION", "in.txt"};
  EXPECT_EQ(res.compile(3, three), 1);
  const char* missing[] = {"kelvora", "OPINION", "no_such_source.txt", "out.res"};
  EXPECT_EQ(res.compile(4, missing), 1);
  // One box for each failed call: neither fault raises a second message.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text,
            "Error: Illegal number of arguments.\r\nSyntax: kelvora OPINION <inFileName> <outFileName>\r\n\r\ne.g. "
            "kelvora OPINION opinion.txt opinion.res");
  EXPECT_EQ(boxes.calls[1].text, "Error: Input file \"no_such_source.txt\" does not exist.");
}

TEST(OpinionCompiler, TheStackGrowsTwelveAtATimeAndKeepsItsOrder) {
  StackT<float> stack;
  EXPECT_EQ(stack.capacity(), 0);
  // The first twelve values fill one block; the thirteenth forces a second, giving a capacity of
  // 24. Popping them all afterwards shows that growing kept the earlier values in order.
  for (int i = 1; i <= 13; ++i) stack.push(float(i));
  EXPECT_EQ(stack.capacity(), 24);
  EXPECT_EQ(stack.peek(), 13.0f);
  for (int i = 13; i >= 1; --i) EXPECT_EQ(stack.pop(), float(i));
  EXPECT_TRUE(stack.empty());
  stack.push(1);
  stack.clear();  // emptied, the storage kept for the next use
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.capacity(), 24);
  stack.release();
  EXPECT_EQ(stack.capacity(), 0);
}

TEST(OpinionCompiler, TheShellsCommandRunsIt) {
  // Besides giving the bytes to compare with, this call leaves opinion_source.txt on disk, which
  // the shell's command reads as its input below.
  const Outcome direct = compile_source(opinion(1));
  ASSERT_EQ(direct.result, 0);
  const std::string out = kvtest::work_dir() + "/shell_out.res";
  std::remove(out.c_str());
  kvtest::BoxRecorder boxes;
  // The command takes plain char pointers, so the words live in strings whose storage can be
  // written. The lower-case "opinion" is accepted as well.
  std::string w[] = {"kelvora", "opinion", "opinion_source.txt", out};
  char* words[] = {w[0].data(), w[1].data(), w[2].data(), w[3].data()};
  StaffLink link;
  EXPECT_EQ(link.compile_opinions(4, words), 0);
  EXPECT_EQ(kvtest::read_file(out), direct.bytes);
  EXPECT_EQ(link.compile_opinions(3, words), 1);
  // The single box belongs to the call with three words; the successful compile before it showed
  // none.
  EXPECT_EQ(boxes.calls.size(), 1u);
}

}  // namespace
