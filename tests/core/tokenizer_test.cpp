/*
 * Checks how text is cut into tokens and which line each one carries. The tokenizer hands its
 * tokens to add_token, which Recorder overrides to keep them as strings, and cut runs one text
 * through a new Recorder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tokenizer.h"
#include "support/test_support.h"

namespace {

// A lexer that keeps every token as "text@line"; empty tokens show as "@line".
class Recorder : public Tokenizer {
 public:
  void add_token(const char* text, i32 line) override {
    tokens.push_back(std::string(text) + "@" + std::to_string(line));
  }
  // The base reset must still run, since the override by itself clears only the recorded list.
  void reset() override {
    tokens.clear();
    Tokenizer::reset();
  }
  std::vector<std::string> tokens;
};

std::vector<std::string> cut(const std::string& text) {
  Recorder r;
  r.tokenize(text.c_str());
  return r.tokens;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Tokenizer, Cutting) {
  // A bracket right after a word stands alone, but after a space it can join what follows, as in
  // "(x". Quoted text keeps its quotes and spaces, and an open quote ends at the line break. Empty
  // tokens are part of the expected result.
  struct Case {
    const char* text;
    V tokens;
  } cases[] = {
      {"IF(x > 3)", {"IF@1", "(@1", "x@1", ">@1", "3@1", ")@1", "@1"}},
      {"IF (x)", {"IF@1", "(x@1", ")@1", "@1"}},
      {"( x )", {"(@1", "x@1", ")@1"}},
      {"a,b", {"a@1", ",@1", "b@1"}},
      {"a , b", {"a@1", ",@1", "b@1"}},
      {"SAY \"Hello, world\" 2", {"SAY@1", "\"Hello, world\"@1", "2@1"}},
      {"x = 5// five", {"x@1", "=@1", "5@1", "@1"}},
      {"f(a)// note\nb", {"f@1", "(@1", "a@1", ")@1", "b@2"}},
      {"say \"open\r\nnext", {"say@1", "\"open\r@1", "next@2"}},
      {"one\ntwo\r\nthree four\n", {"one@1", "two@2", "three@3", "four@3", "@4"}},
      {"call(\"x\")", {"call@1", "(@1", "@1", "\"x\"@1", ")@1"}},
      {"", {"@1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cut(c.text), c.tokens) << c.text;
}

TEST(Tokenizer, OverlongWord) {
  // A word of exactly kTokenMax characters is still kept whole.
  std::string word(Tokenizer::kTokenMax, 'w');
  EXPECT_TRUE(cut(word + " x") == (V{word + "@1", "x@1"}));

  // The recorder has to exist before cut runs, so that it catches the error boxes. The z and q are
  // over the limit and are dropped, giving 2 x 4 boxes, and cutting goes on with "end".
  kvtest::BoxRecorder boxes;
  V got = cut(word + "zq end");
  EXPECT_TRUE(got == (V{word + "@1", "end@1"}));
  ASSERT_EQ(boxes.calls.size(), 8u);  // four boxes for each dropped byte
  EXPECT_EQ(boxes.calls[0].text, "Tokenize Error");
  EXPECT_EQ(boxes.calls[1].text, "Length:2048 MaxLength:2048");
  EXPECT_EQ(boxes.calls[2].text.rfind("OriginalText:www", 0), 0u);
  EXPECT_EQ(boxes.calls[3].text.rfind("Token String:www", 0), 0u);
}

TEST(Tokenizer, ResetEmptiesThePool) {
  Recorder r;
  r.tokenize("alpha beta");
  const char* stored = r.store_token("gamma", 5);
  EXPECT_STREQ(stored, "gamma");
  // One call clears both the recorded tokens and the base state, and the same object then takes a
  // new text.
  r.reset();
  EXPECT_TRUE(r.tokens.empty());
  r.tokenize("delta");
  EXPECT_EQ(r.tokens, (V{"delta@1"}));
}
