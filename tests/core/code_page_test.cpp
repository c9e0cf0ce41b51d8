/*
 * Checks how text is walked, copied and split when a character may take one or two bytes.
 * set_code_page or load_code_page first fills a global table; CharPtr then reads that table to
 * decide where each character ends, so the same bytes can give different lengths under different
 * sets. The tests therefore select a set, wrap a byte string in CharPtr and compare lengths,
 * values and addresses. The last test builds resource files with the writer and loads them through
 * the same path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/code_page.h"
#include "lib/code_page_writer.h"
#include "support/test_support.h"

namespace {

class CodePageTest : public ::testing::Test {
 protected:
  // The selected set is global and outlives a test, so it is put back here; otherwise the next
  // test would start with the wrong character rules.
  void TearDown() override { reset_code_page(); }
  // Set 3 with the given lead bytes: neither locale nor code page is known.
  void select_set3(const char* leads) {
    kvtest::BoxRecorder boxes;
    set_code_page("Klingon", 99999, 3, leads);
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "Code Page 99999 not supported");
  }
};

const char kMixed[] = "\x41\x82\xA0\x42";  // A, one double-byte character, B

}  // namespace

TEST_F(CodePageTest, DefaultSetTakesEveryByteAsACharacter) {
  EXPECT_EQ(code_page_mode(), 0);
  CharPtr p(kMixed);
  EXPECT_EQ(p.length(), 4u);
  EXPECT_EQ(p.byte_length(), 4u);
  EXPECT_EQ(p.advance(1).get(), 0x82u);
  EXPECT_EQ(p.advance(-3).address(), p.address());
}

TEST_F(CodePageTest, Set3WalksDoubleByteCharacters) {
  select_set3("81-9F,E0-FC");
  EXPECT_EQ(code_page_mode(), 3);
  CharPtr p(kMixed);
  EXPECT_EQ(p.length(), 3u);
  EXPECT_EQ(p.byte_length(), 4u);
  CharPtr second = p.advance(1);
  EXPECT_EQ(second.get(), 0x82A0u);
  // next() moves the pointer it is called on, so a temporary copy is stepped and second stays
  // where it is.
  EXPECT_EQ(CharPtr(second).next().address(), second.address() + 2);
  EXPECT_EQ(p.find(0x82A0).address(), second.address());
  EXPECT_FALSE(p.find(0xA0).is_set());  // a trail byte is no character of its own

  // A lead byte right before the terminator stands alone and stepping stops.
  const char cut[] = "\x41\x82";
  CharPtr q(cut);
  EXPECT_EQ(q.length(), 2u);
  q.next();
  EXPECT_EQ(q.get(), 0x82u);
  q.next();
  EXPECT_EQ(q.address(), cut + 2);
  q.next();
  EXPECT_EQ(q.address(), cut + 2);

  EXPECT_EQ(CharPtr::to_upper('a'), u32('A'));
  EXPECT_EQ(CharPtr::to_upper('1'), u32('1'));
  EXPECT_EQ(CharPtr::to_upper(0x82A0), 0x82A0u);

  // Raising the text byte by byte would turn the trail byte 0x61 into 0x41 and so change the
  // double-byte character.
  char text[] = "ab\x82\x61z";  // the trail byte 0x61 is not a letter here
  CharPtr(text).upper();
  EXPECT_STREQ(text, "AB\x82\x61Z");
}

// A single value marks just that byte. An item above 0xFF marks nothing by itself, but as the end
// of a range it still covers the bytes up to 0xFF. An unreadable item is passed over and the items
// after it still count, as in "x1,82".
TEST_F(CodePageTest, LeadByteListItems) {
  struct Case {
    const char* list;
    u8 byte;
    bool lead;
  } cases[] = {
      {"A0", 0xA0, true},     {"A0", 0x9F, false},     {"A0", 0xA1, false},     {"1FF", 0xFF, false},
      {"F0-1FF", 0xF0, true}, {"F0-1FF", 0xFF, true},  {"F0-1FF", 0xEF, false}, {"x1,82", 0x82, true},
      {"zz", 0x82, false},    {"81 - 9F", 0x81, true}, {"", 0x82, false},
  };
  for (const Case& c : cases) {
    select_set3(c.list);
    // A lead byte joins with 'x' into one character; any other byte leaves two.
    const char text[3] = {char(c.byte), 'x', 0};
    EXPECT_EQ(CharPtr(text).length(), c.lead ? 1u : 2u) << c.list << " " << int(c.byte);
  }
}

TEST_F(CodePageTest, KnownLocaleOrCodePageSelectsSet1) {
  kvtest::BoxRecorder boxes;
  set_code_page("Japanese", 0, 3, "");  // the mode line does not matter
  EXPECT_EQ(code_page_mode(), 1);
  CharPtr p(kMixed);
  EXPECT_EQ(p.length(), 3u);
  EXPECT_EQ(p.advance(1).get(), 0x82A0u);

  set_code_page("Klingon", 949, 0, "");  // an unknown locale, a known code page
  EXPECT_EQ(code_page_mode(), 1);
  EXPECT_EQ(CharPtr("\xB0\xA1x").length(), 2u);

  set_code_page("English_United Kingdom.1252", 0, 2, "");
  EXPECT_EQ(code_page_mode(), 1);
  // This page has no double-byte characters, so 0x82 and 0xA0 count separately.
  EXPECT_EQ(CharPtr(kMixed).length(), 4u);
  EXPECT_EQ(CharPtr::to_upper(0xE9), 0xC9u);  // e acute
  EXPECT_TRUE(boxes.calls.empty());

  // Bounded copies never split a character.
  set_code_page("Japanese", 0, 0, "");
  char dest[4];
  std::memset(dest, 'Q', sizeof dest);
  // 'A' uses one of the two bytes, and the next character needs two, so it is left out whole. The
  // terminator goes to dest[1] and dest[2] stays untouched.
  CharPtr(dest).copy_n_bytes(kMixed, 2);
  EXPECT_EQ(dest[0], 'A');
  EXPECT_EQ(dest[1], 0);
  EXPECT_EQ(dest[2], 'Q');
}

TEST_F(CodePageTest, PutWritesHighByteFirst) {
  for (int mode : {1, 3}) {
    if (mode == 1)
      set_code_page("Japanese", 0, 0, "");
    else
      select_set3("81-9F");
    char buf[4] = {};
    CharPtr end = CharPtr(buf).put(0x82A0);
    EXPECT_EQ(end.address(), buf + 2);
    EXPECT_EQ(u8(buf[0]), 0x82);
    EXPECT_EQ(u8(buf[1]), 0xA0);
  }
}

TEST_F(CodePageTest, Set2UsesSixteenBitUnits) {
  kvtest::BoxRecorder boxes;
  // The recorder above keeps the message for the unknown page from reaching a real box.
  set_code_page(nullptr, 99999, 2, "");
  EXPECT_EQ(code_page.unit_size, 2u);
  char text[8] = {};
  // The units are 00 41 and 30 42. The zeroed buffer supplies the two-byte terminator that
  // length() needs.
  CharPtr end = CharPtr(text).put('A').put(0x3042);
  EXPECT_EQ(end.address(), text + 4);
  EXPECT_EQ(u8(text[2]), 0x30);
  CharPtr p(text);
  EXPECT_EQ(p.length(), 2u);
  EXPECT_EQ(p.byte_length(), 4u);
  EXPECT_EQ(p.advance(1).get(), 0x3042u);
  char copy[8];
  // copy_end returns the position of the copied terminator, not the one behind it: two units of 2
  // bytes give copy + 4. The 6 bytes compared below include that terminator.
  CharPtr stop = CharPtr(copy).copy_end(text);
  EXPECT_EQ(stop.address(), copy + 4);
  EXPECT_EQ(std::memcmp(copy, text, 6), 0);

  // A mode outside 0 to 3 leaves the table as it was.
  set_code_page(nullptr, 99999, 7, "");
  EXPECT_EQ(code_page_mode(), 2);
  EXPECT_EQ(code_page.unit_size, 2u);
}

TEST_F(CodePageTest, CopiesAndTokens) {
  char dest[16];
  std::memset(dest, 'Q', sizeof dest);
  const char* src = "abcdef";
  // A null end copies up to the source's terminator. With an end given, as below, the character at
  // the end is not copied: src + 1 to src + 3 gives "bc".
  EXPECT_EQ(CharPtr(dest).copy_range(src, nullptr).address(), dest + 6);
  EXPECT_STREQ(dest, "abcdef");
  EXPECT_EQ(CharPtr(dest).copy_range(src + 1, src + 3).address(), dest + 2);
  EXPECT_STREQ(dest, "bc");

  std::memset(dest, 'Q', sizeof dest);
  // The limit applies before the trimming: the first 5 bytes are "abc" and two blanks, and the
  // blanks are then dropped.
  CharPtr(dest).copy_trimmed("abc  d", 5);
  EXPECT_STREQ(dest, "abc");
  CharPtr(dest).copy_trimmed("ab", 5);
  EXPECT_STREQ(dest, "ab");

  // The line must be a writable array, because each token is ended inside it. Runs of separators
  // and the closing comma give no empty tokens.
  char line[] = "  one,two  three,";
  CharPtr walk(line);
  std::string got;
  for (CharPtr t = walk.token(" ,"); t.is_set(); t = walk.token(" ,")) got += std::string(t.address()) + "|";
  EXPECT_EQ(got, "one|two|three|");
  EXPECT_EQ(CharPtr("abc").span("ba"), 2u);
  EXPECT_EQ(CharPtr("abc").span_not("c"), 2u);
}

TEST_F(CodePageTest, LoadsTheCodePageFile) {
  load_code_page();  // no file: set 0 stays
  EXPECT_EQ(code_page_mode(), 0);
  std::string dir = kvtest::work_dir() + "/RESOURCE";
  // The order matters: the second pass has an empty list, so the lead bytes set by the first must
  // be gone for the length to be 2.
  for (bool with_list : {true, false}) {
    auto bytes = kvtools::write_codepage_res("Klingon", 99999, 3, with_list ? "81-9F" : "");
    kvtest::write_file(dir + "/CODEPAGE.RES", bytes);
    kvtest::BoxRecorder boxes;
    load_code_page();
    EXPECT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(code_page_mode(), 3);
    EXPECT_EQ(CharPtr("\x82\xA0").length(), with_list ? 1u : 2u);
  }
  kvtest::write_file(dir + "/CODEPAGE.RES", kvtools::codepage_res_from_source("English\n1252\n0\n"));
  load_code_page();
  EXPECT_EQ(code_page_mode(), 1);
  // The first check of this test relies on there being no such file, so it must not stay behind in
  // the work directory.
  std::remove((dir + "/CODEPAGE.RES").c_str());
  // The source form is strict: a blank before the locale name or a missing third line throws.
  EXPECT_THROW(kvtools::codepage_res_from_source(" English\n1252\n0\n"), std::runtime_error);
  EXPECT_THROW(kvtools::codepage_res_from_source("English\n1252\n"), std::runtime_error);
}
