/*
 * Reads text in the ways the game's text files need: as tokens, rest of line, whole lines,
 * paragraphs ended by '~', and by searching for a marker. All of them share one reading position
 * that moves forward, so each check depends on where the call before it stopped. Most texts come
 * from strings; the last test uses files.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/code_page.h"
#include "core/err.h"
#include "core/file_txt.h"
#include "support/test_support.h"

namespace {

// The argument is often a temporary that is gone before the first read, so the tests rely on
// FileTxt holding its own copy of the text.
FileTxt from(const std::string& s) { return FileTxt(s.data(), u32(s.size())); }

// Reads to the end of the text. Each token is copied at once and followed by a '|', so empty or
// joined tokens would show.
std::string tokens(FileTxt& t) {
  std::string out;
  while (const char* tok = t.get_token()) out += std::string(tok) + "|";
  return out;
}

}  // namespace

TEST(FileTxt, TokensLinesAndPeeking) {
  FileTxt t = from("A = 1, B:2\r\n\r\n  \tlast\r\n");
  // An argument of 0 returns the token without moving past it, so "A" is still the first one
  // below.
  EXPECT_STREQ(t.get_token(0), "A");
  EXPECT_STREQ(t.peek_token(), "A");
  EXPECT_EQ(tokens(t), "A|1|B|2|last|");
  EXPECT_TRUE(t.is_eof());

  FileTxt empty = from("");
  EXPECT_EQ(empty.get_token(), nullptr);
  EXPECT_TRUE(empty.is_eof());

  FileTxt bare_cr = from("one two\rthree\r\n");
  EXPECT_EQ(bare_cr.next_line(), 1);
  EXPECT_STREQ(bare_cr.get_token(), "three");
  EXPECT_EQ(bare_cr.next_line(), 0);

  FileTxt line = from("key = a b, c \r\nnext\r\n");
  EXPECT_STREQ(line.get_token(), "key");
  // Takes the rest of the line with its commas and trailing blank, where get_token would split it.
  EXPECT_STREQ(line.get_line_token(), "a b, c ");
  // A failed match consumes nothing, so the same word can be tried again. A match needs the whole
  // token, ignores case and moves on.
  EXPECT_FALSE(line.match_token("nex"));
  EXPECT_TRUE(line.match_token("NEXT"));
  EXPECT_EQ(line.get_token(), nullptr);

  // The end byte inside a file ends the text there.
  FileTxt stop =
      from(std::string("a b\x1A"
                       "c d"));
  EXPECT_EQ(tokens(stop), "a|b|");
}

TEST(FileTxt, LongTokenIsCut) {
  FileTxt t = from(std::string(300, 'x') + " after");
  std::string first = t.get_token();
  // The other 44 characters are dropped and do not come back as a second token.
  EXPECT_EQ(first, std::string(256, 'x'));
  EXPECT_STREQ(t.get_token(), "after");
}

TEST(FileTxt, ReadLine) {
  FileTxt t = from("  first line\r\n\r\nsecond\r\n" + std::string(20, 'y') + "\r\nlast");
  // One byte more than the limit of 10 passed below, for the terminator.
  char buf[11];
  EXPECT_EQ(t.read_line(buf, 10), 10);
  EXPECT_STREQ(buf, "first line");
  t.read_line(buf, 10);  // a single empty line is passed over
  EXPECT_STREQ(buf, "second");
  t.read_line(buf, 10);
  EXPECT_STREQ(buf, "yyyyyyyyyy");
  t.read_line(buf, 10);  // the rest of the long line was skipped
  EXPECT_STREQ(buf, "last");
  EXPECT_TRUE(t.is_eof());
}

TEST(FileTxt, Paragraphs) {
  FileTxt t = from("first\r\nsecond\x0B\r\nthird~rest~");
  char buf[64];
  // A line break becomes a blank, and 0x0B with the break after it becomes a newline. The result
  // counts the terminator: 18 characters and 1.
  EXPECT_EQ(t.read_paragraph(buf, sizeof buf), 19);
  EXPECT_STREQ(buf, "first second\nthird");
  t.read_paragraph(buf, sizeof buf);
  EXPECT_STREQ(buf, "rest");

  FileTxt cut = from("abcdefgh~");
  // With a limit of 5, three characters and the terminator are stored, so the result is 4.
  EXPECT_EQ(cut.read_paragraph(buf, 5), 4);
  EXPECT_STREQ(buf, "abc");

  // A double-byte character whose trail byte is '~' does not end the paragraph.
  {
    kvtest::BoxRecorder boxes;
    // Makes 0x81 to 0x9F lead bytes, so 0x82 and the '~' after it form one character. The page is
    // global and is reset at the end of the test.
    set_code_page("Klingon", 99999, 3, "81-9F");
  }
  FileTxt dbcs = from("\x82~x~y");
  dbcs.read_paragraph(buf, sizeof buf);
  EXPECT_STREQ(buf, "\x82~x");
  // A lead byte with nothing after it must not make the reader step past the end.
  FileTxt lead_at_end = from("ab\x82");
  lead_at_end.read_paragraph(buf, sizeof buf);
  EXPECT_STREQ(buf, "ab\x82");
  EXPECT_TRUE(lead_at_end.is_eof());
  reset_code_page();
}

TEST(FileTxt, Find) {
  // The search fails at the second letter and must try again from there, not after it, or "ab"
  // would be missed.
  FileTxt t = from("aab");
  EXPECT_NE(t.find("ab"), nullptr);
  EXPECT_TRUE(t.is_eof());

  FileTxt h = from("[HEADER] x\r\n[MODEL]  y\r\n");
  EXPECT_NE(h.find("[MODEL]"), nullptr);
  EXPECT_STREQ(h.get_token(), "y");
  h.rewind();
  EXPECT_EQ(h.find("[CURVE]"), nullptr);
  EXPECT_TRUE(h.is_eof());
}

TEST(FileTxt, ReadsFilesByGamePath) {
  kvtest::write_text(kvtest::work_dir() + "/txt/Sample.TXT", "alpha 1.5\r\n");
  // The name differs from the one on disk in case and separator, and must still find the file.
  FileTxt t("TXT\\SAMPLE.TXT");
  EXPECT_STREQ(t.get_token(), "alpha");
  EXPECT_DOUBLE_EQ(t.get_float(), 1.5);
  u32 offset = 0;
  EXPECT_EQ(t.next_line(), 0);
  EXPECT_EQ(t.count_lines(offset), 1);
  EXPECT_EQ(offset, t.text_size());
  EXPECT_FATAL(FileTxt("TXT\\MISSING.TXT"), "Error opening file");

  // A stretch of an open file, from its current position.
  File f;
  f.open("TXT\\SAMPLE.TXT");
  // Six bytes are "alpha " with its blank, so the three that follow are "1.5" without the line
  // end.
  f.seek(6, 0);
  FileTxt part(f, 3);
  EXPECT_STREQ(part.get_token(), "1.5");
  EXPECT_EQ(part.get_token(), nullptr);
}
