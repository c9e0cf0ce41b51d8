// The script lexer: token kinds, literal values, the long-word limit and the
// cursor at the end of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/script/es_lexer.h"

namespace {

// What one run of the lexer left behind. An empty error means nothing was thrown; after an error,
// tokens still holds what was cut before the stop.
struct Lexed {
  std::vector<ESToken> tokens;
  std::string error;
};

Lexed lex(const std::string& text) {
  ESLexer lexer;
  Lexed out;
  try {
    lexer.tokenize(text.c_str());
  } catch (const ScriptError& e) {
    out.error = e.what();
  }
  // Tokens are numbered from 1, and they are copied here because the lexer goes away on return.
  for (i32 i = 1; i <= lexer.count(); ++i) out.tokens.push_back(lexer.token(i));
  return out;
}

// Keywords match in any case but keep their spelling. A leading digit, or a minus with something
// after it, makes a number, and a point in it makes a float: "-x" is an int, a lone "-" an
// operator. Names of letters and underscores give 33, while a digit, point or equals sign inside
// gives 34, so "Wait1" is no keyword.
TEST(ESLexerClassify, WordsGetTheirKindsAndLiteralsTheirValues) {
  struct Case {
    const char* word;
    i32 kind;
    const char* text;
  } cases[] = {
      {"wait", 14, "wait"},
      {"Wait", 14, "Wait"},
      {"WAIT", 14, "WAIT"},
      {"Wait1", 34, "Wait1"},
      {"-5", 1, "-5"},
      {"-2.5", 2, "-2.5"},
      {"-", -49, "-"},
      {"-x", 1, "-x"},
      {"3abc", 1, "3abc"},
      {"1.2.3", 2, "1.2.3"},
      {"\"\"", 3, ""},
      {"\"hi there\"", 3, "hi there"},
      {"x=1", 34, "x=1"},
      {"<=", -43, "<="},
      {"||", -38, "||"},
      {"&&", -39, "&&"},
      {"^", -46, "^"},
      {"!=", -40, "!="},
      {"{", 4, "{"},
      {"}", 5, "}"},
      {"=", 6, "="},
      {",", 7, ","},
      {":", 8, ":"},
      {"eventsystem", 10, "eventsystem"},
      {"xyz", 27, "xyz"},
      {"Script", 28, "Script"},
      {"vector", 32, "vector"},
      {"my_name", 33, "my_name"},
      {"a.b", 34, "a.b"},
      {"\"", 3, "\""},
  };
  for (const Case& c : cases) {
    ESToken t;
    t.text = c.word;
    // The token comes in with its text alone. Classifying sets the kind and may also change the
    // text: quotes around a string are taken off, while a single quote mark stays as it is.
    ESLexer::classify(t);
    EXPECT_EQ(t.kind, c.kind) << c.word;
    EXPECT_EQ(t.text, c.text) << c.word;
  }
  // Reading stops at the first character that does not fit, so "-x" has no digits and gives 0, and
  // "3abc" gives 3. A second point ends a float in the same way.
  EXPECT_EQ(ESLexer::int_value("-x"), 0);
  EXPECT_EQ(ESLexer::int_value("3abc"), 3);
  EXPECT_EQ(ESLexer::int_value("-17"), -17);
  EXPECT_FLOAT_EQ(float(ESLexer::float_value("1.2.3")), 1.2f);
  EXPECT_FLOAT_EQ(float(ESLexer::float_value("-2.5")), -2.5f);
  EXPECT_EQ(ESLexer::float_value("1e5"), 1.0);  // decimal only
}

TEST(ESLexerCut, TextsCutIntoTokensWithLines) {
  // An open string ends at the line end and loses it; an assignment
  // without blanks is one word; a comment after a brace keeps the brace
  // (the tokenizer passes the word before "//"); the last line's comment
  // leaves nothing.
  Lexed got = lex("x = 1 x=1\n\"open\nFUNC(\"f\", 2) }// note\n} // c\nEXIT // end");
  ASSERT_TRUE(got.error.empty());
  // The tokens are split into three lists so that a mismatch prints the whole column of texts,
  // kinds or lines.
  std::vector<std::string> texts;
  std::vector<i32> kinds, lines;
  for (const ESToken& t : got.tokens) {
    texts.push_back(t.text);
    kinds.push_back(t.kind);
    lines.push_back(t.line);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "=", "1", "x=1", "open", "FUNC", "(", "f", ",", "2", ")", "}", "}",
                                             "EXIT"}));
  EXPECT_EQ(kinds, (std::vector<i32>{33, 6, 1, 34, 3, 22, -37, 3, 7, 1, -36, 5, 5, 21}));
  EXPECT_EQ(lines, (std::vector<i32>{1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 4, 5}));
}

TEST(ESLexerLimits, AWordOf350IsTakenAndOf351StopsTheCompile) {
  // 350 characters is the last length accepted, so this pair of calls tests both sides of the
  // limit.
  EXPECT_TRUE(lex(std::string(350, 'a')).error.empty());
  Lexed over = lex("ok " + std::string(351, 'a'));
  EXPECT_EQ(over.error, "String Length longer then MAX_STR_LEN 350");
  // The long word is already counted when the error is thrown, so the list holds it as well as
  // "ok".
  ASSERT_EQ(over.tokens.size(), 2u);
}

TEST(ESLexerCursor, NextOnTheLastTokenRaisesEndOfFile) {
  ESLexer lexer;
  lexer.tokenize("ID 5");
  lexer.rewind();
  // After rewind the cursor is on the first token. peek leaves it there, while next moves first
  // and then returns the token it has reached, so the first next gives 5 and not ID.
  EXPECT_EQ(lexer.peek()->kind, kTokId);
  EXPECT_FALSE(lexer.at_end());
  EXPECT_EQ(lexer.next()->kind, kTokInt);
  // The end means standing on the last token, not past it, so a loop that tests at_end before
  // handling the token would miss one.
  EXPECT_TRUE(lexer.at_end());
  // The inner catch checks the message and throws again, so that EXPECT_THROW can check the type.
  EXPECT_THROW(
      {
        try {
          lexer.next();
        } catch (const ScriptError& e) {
          EXPECT_STREQ(e.what(), "Unexpected end-of-file.");
          throw;
        }
      },
      ScriptError);
}

TEST(ESLexerRead, VectorsIntsAndFloatsWithTheirMessages) {
  struct Case {
    const char* text;
    const char* error;  // null: reads (1, 2.5, -3)
  } cases[] = {
      {"XYZ ( 1 , 2.5 , -3 ) end", nullptr},
      {"XYZ(1,2.5,-3) end", nullptr},
      {"ID ( 1 , 2 , 3 ) end", "Expecting XYZ(...)!"},
      {"XYZ 1 , 2 , 3 ) end", "Expecting ( after XYZ!"},
      {"XYZ ( 1 2 , 3 ) end", "Vector components must be seperated by a comma."},
      {"XYZ ( 1 , 2 , 3 , end", "Expecting ) to close vector."},
      {"XYZ ( 1 , x , 3 ) end", "Expecting float."},
  };
  for (const Case& c : cases) {
    ESLexer lexer;
    lexer.tokenize(c.text);
    lexer.rewind();
    float v[3] = {};
    std::string error;
    try {
      lexer.read_vector(v);
    } catch (const ScriptError& e) {
      error = e.what();
    }
    if (!c.error) {
      EXPECT_TRUE(error.empty()) << c.text << ": " << error;
      EXPECT_EQ(v[0], 1.0f);
      EXPECT_EQ(v[1], 2.5f);
      EXPECT_EQ(v[2], -3.0f);
      // A good read leaves the cursor on the token after the closing bracket, ready for the next
      // read.
      EXPECT_EQ(lexer.peek()->text, "end");
    } else {
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
  ESLexer lexer;
  lexer.tokenize("2.5 7 x");
  lexer.rewind();
  // A failed read does not move the cursor: the 2.5 refused as an int is then read as a float. The
  // good reads step on, to 7 and then to x, which is no number.
  EXPECT_THROW(lexer.read_int(), ScriptError);
  EXPECT_EQ(lexer.read_float(), 2.5f);
  EXPECT_EQ(lexer.read_int(), 7);
  EXPECT_THROW(lexer.read_float(), ScriptError);
}

}  // namespace
