/*
 * Checks how numbered placeholders in a text are filled in: number styles, choice lists, buffer
 * limits and double-byte text. Two tables of cases go through run(), which hands text and
 * arguments to format_text. The other tests call format_text_alt and format_text_into directly,
 * because the returned address and the cut-off point matter there. Results of format_text_alt sit
 * in a ring of reused buffers, so a kept pointer holds its text for a limited number of further
 * calls. The double-byte test changes the code page for the whole program and resets it at its
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/format_text.h"
#include "support/test_support.h"

namespace {

struct Case {
  const char* text;
  std::vector<FmtArg> args;
  const char* expected;
};

// FmtList takes the address and count of the arguments, which stay alive in the Case during the
// call. The std::string result is a copy, so a later expansion cannot change it.
std::string run(const Case& c) { return format_text(c.text, FmtList{c.args.data(), int(c.args.size())}); }

}  // namespace

TEST(FormatText, Numbers) {
  // Arguments count from 1 and may be used out of order or twice. Size decides the decimals:
  // 999.999 rounds to 1,000.00, but 1234.56 prints as 1,234, cut and not rounded. As a Roman
  // numeral 12345 gives that of 2345, while 4000 and -5 give nothing.
  const Case cases[] = {
      {"%2s has %1d", {5, "Chef"}, "Chef has 5"},
      {"%1,2d", {1234567}, "$1,234,567"},
      {"%1,2d", {-1500}, "($1,500)"},
      {"%1,4d", {1234567}, "1234567"},
      {"%1,3d", {-42}, "(42%)"},
      {"%1d", {0}, "0"},
      {"%1d", {-2147483647 - 1}, "(2,147,483,648)"},
      {"%1z", {0}, ""},
      {"%1z", {12}, "12"},
      {"%1,3f", {12.5}, "12.50%"},
      {"%1f", {0.05}, "0.05"},
      {"%1f", {1234.56}, "1,234"},
      {"%1f", {999.999}, "1,000.00"},
      {"%1f", {-2.5}, "(2.50)"},
      {"%1,2f", {-1234567.891}, "($1,234,567)"},
      {"%1r", {1994}, "MCMXCIV"},
      {"%1r", {12345}, "MMCCCXLV"},
      {"%1r", {4000}, ""},
      {"%1r", {-5}, ""},
      {"100%%", {}, "100%"},
      {"%1d% sure", {7}, "7%sure"},
      {"%1d x %2d x %3d %4z%4?{Hz|}", {800, 600, 32, 75}, "800 x 600 x 32 75Hz"},
      {"%1d x %2d x %3d %4z%4?{Hz|}", {800, 600, 32, 0}, "800 x 600 x 32 "},
      {"Please copy %1s to %2s and restart %3s",
       {"A.DAT", "C:\\GAME", "the game"},
       "Please copy A.DAT to C:\\GAME and restart the game"},
      {"%1d and %1z", {3}, "3 and 3"},
      {"a%0db%10dc", {1}, "abc"},
      {"%1x!", {1}, "!"},
      {"x%1d%", {1}, "x1"},
      {"x%1d %1", {1}, "x1 "},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.text;
}

TEST(FormatText, ChoiceLists) {
  // With j the value picks an entry counted from 1, so 2 gives Tue, and both 0 and 9 fall to the
  // last one, Wed. A chosen entry is copied as it stands: the %2d inside a list is not expanded. A
  // %0 placeholder alone leaves the text unchanged, but vanishes once a %1d makes the text expand.
  const Case cases[] = {
      {"%1p{item|items}", {0}, "item"},    {"%1p{item|items}", {1}, "item"},   {"%1p{item|items}", {2}, "items"},
      {"%1q{none|one|many}", {0}, "none"}, {"%1q{none|one|many}", {1}, "one"}, {"%1q{none|one|many}", {5}, "many"},
      {"%1j{Mon|Tue|Wed}!", {2}, "Tue!"},  {"%1j{Mon|Tue|Wed}!", {0}, "Wed!"}, {"%1j{Mon|Tue|Wed}!", {9}, "Wed!"},
      {"%1?{yes|no}.", {3}, "yes."},       {"%1?{yes|no}.", {0}, "no."},       {"%1?{yes}.", {0}, "{yes}."},
      {"%1?{yes}. a|b", {1}, "yes}. a"},   {"%1?{yes}.", {1}, "yes}."},        {"%1?yes", {1}, "yes"},
      {"[%0?{a|b}]", {1}, "[%0?{a|b}]"},   {"[%0?{a|b}] %1d", {4}, "[] 4"},    {"%1j{%2d|b}", {1}, "%2d"},
  };
  // The message reads args[0], so each case in this table needs at least one argument.
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.text << " with " << c.args[0].i;
}

TEST(FormatText, ResultRuleAndRing) {
  const char* plain = "100% sure";
  // EXPECT_EQ on two char pointers compares addresses: with nothing to expand, the caller's own
  // pointer comes back, not a copy.
  EXPECT_EQ(format_text_alt(plain), plain);
  const char* zero_only = "a %0d b";
  EXPECT_EQ(format_text_alt(zero_only, 1), zero_only);

  // This call and the seven in the loop fill eight buffers. The next expansion, with 9, lands in
  // the first one again, so the text behind this pointer changes.
  const char* first = format_text_alt("%1d", 1);
  for (int i = 2; i <= 8; ++i) format_text_alt("%1d", i);
  EXPECT_STREQ(first, "1");  // intact after seven further expansions
  format_text_alt(plain);    // takes no buffer
  const char* eighth = format_text_alt("%1d", 9);
  EXPECT_EQ(eighth, first);
  EXPECT_STREQ(first, "9");
}

TEST(FormatText, ArgumentsOfTheWrongKindAreHarmless) {
  EXPECT_STREQ(format_text_alt("[%1s]", 42), "[]");
  EXPECT_STREQ(format_text_alt("[%1d]", "text"), "[0]");
  EXPECT_STREQ(format_text_alt("[%1d]", 2.75), "[2]");
  EXPECT_STREQ(format_text_alt("[%1f]", 3), "[3.00]");
  EXPECT_STREQ(format_text_alt("[%1s|%2d|%3f]"), "[|0|0.00]");
  EXPECT_STREQ(format_text_alt("[%1s]", static_cast<const char*>(nullptr)), "[]");
}

TEST(FormatText, OutputStaysInItsBuffer) {
  std::string big(400, 'w');
  std::string out = format_text_alt("%1s%1s", big.c_str());
  EXPECT_EQ(out, std::string(kTextBufferSize - 1, 'w'));
  std::string digits = format_text_alt("%1,2f", -1e300);
  EXPECT_EQ(digits.size(), size_t(kNumberBufferSize - 1));
}

TEST(FormatText, DoubleByteTrailBytesAreNoSyntax) {
  {
    kvtest::BoxRecorder boxes;
    set_code_page("Klingon", 99999, 3, "81-9F");
  }
  // 0x81 0x25 is one character whose trail byte is '%'.
  EXPECT_STREQ(format_text_alt("\x81%1d %1d", 5), "\x81%1d 5");
  // The first bar is the trail byte of the 0x81 character, so the entries are that character plus
  // b, and c.
  EXPECT_STREQ(format_text_alt("%1?{\x81|b|c}", 1), "\x81|b");
  // A double-byte character that does not fit is left out whole.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\x82\xA0";
  std::string out = format_text_alt("xy%1s", wide.c_str());
  // Two bytes for xy and 126 characters of two bytes make 254. One byte is left before the limit
  // of 255, too little for half a character.
  EXPECT_EQ(out.size(), 254u);
  reset_code_page();
}

TEST(FormatText, IntoTheCallersBufferHoldsLongTextsAndIsCut) {
  // A 496-character text with a placeholder: the ring would cut it at 255.
  std::vector<char> buf(512 + 8, '#');
  const std::string text = std::string(490, 'a') + "%1d!";
  const FmtArg args[] = {FmtArg(12345)};
  const char* out = format_text_into(buf.data(), 512, text.c_str(), FmtList{args, 1});
  EXPECT_EQ(out, buf.data());
  EXPECT_EQ(std::string(out), std::string(490, 'a') + "12,345!");

  // Too long for the buffer: cut and terminated, the bytes after it untouched.
  for (const char* pattern : {"%1s%1s", "plain"}) {
    std::fill(buf.begin(), buf.end(), '#');
    const std::string big(400, 'w');
    const std::string source = std::string(pattern) == "plain" ? big + big : pattern;
    const FmtArg text_arg[] = {FmtArg(big.c_str())};
    std::string cut = format_text_into(buf.data(), 512, source.c_str(), FmtList{text_arg, 1});
    EXPECT_EQ(cut, std::string(511, 'w')) << pattern;
    for (size_t i = 512; i < buf.size(); ++i) EXPECT_EQ(buf[i], '#') << pattern;
  }

  // A text without placeholders is copied; tiny and missing buffers hold nothing.
  char small[4];
  EXPECT_STREQ(format_text_into(small, sizeof small, "100% sure", FmtList{}), "100");
  EXPECT_STREQ(format_text_into(small, sizeof small, nullptr, FmtList{}), "");
  EXPECT_STREQ(format_text_into(nullptr, 8, "x", FmtList{}), "");
}
