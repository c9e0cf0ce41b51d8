/*
 * Checks two kinds of text conversion: bytes of a DOS page remapped in place to the Western page,
 * and whole texts looked up in a table loaded from RESOURCE/TRANSLAT.RES. The translator test
 * takes one object through four stages in order: no file, a generated file, deinit, and a
 * hand-written file. Its stages share the work directory, so the file on disk decides what each
 * init finds.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/dos_text.h"
#include "core/mem.h"
#include "core/translator.h"
#include "lib/translat_writer.h"
#include "support/test_support.h"

TEST(DosText, ConvertsToTheWesternPage) {
  // n may be less than the length of the text: the last case converts three of four bytes and
  // leaves the fourth at 0x82.
  struct Case {
    std::string in;
    int n;
    std::string out;
  } cases[] = {
      {"\x82\x41\xB3\xE8", 10, "\xE9\x41\xB3\xFE"},
      {"\x81\xA4\xE1\x9F\xE7\xD5\xF0\xF2", 8, "\xFC\xF1\xDF\x83\xDE\x27\xB7\x3D"},
      {"\xEE\xF7\xFA\xFF\xDB", 5, "\xEE\xF7\xFA\xFF\xDB"},  // kept as they are
      {"abc\x7F", 4, "abc\x7F"},
      {"\x82\x82\x82\x82", 3, "\xE9\xE9\xE9\x82"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    convert_dos_text(s.data(), c.n);
    EXPECT_EQ(s, c.out);
  }
  // The terminator ends the conversion before the field width does.
  char field[6] = {'\x82', 0, '\x82', '\x82', 0, 0};
  convert_dos_text(field, 6);
  EXPECT_EQ(u8(field[0]), 0xE9);
  EXPECT_EQ(u8(field[2]), 0x82);
}

TEST(Translator, WholeTextReplacements) {
  std::remove((kvtest::work_dir() + "/RESOURCE/TRANSLAT.RES").c_str());  // left by an earlier repeat
  Translator t;
  t.init();  // no file
  EXPECT_EQ(t.loaded, 0);
  const char* text = "Open";
  // Compares pointers, not characters: a text without a translation comes back as the very pointer
  // passed in.
  EXPECT_EQ(t.translate(text), text);

  kvtest::write_file(
      kvtest::work_dir() + "/RESOURCE/TRANSLAT.RES",
      kvtools::write_translat_res(
          {{"Open", "Offen"}, {"Close", "Zu"}, {"Op", "X"}, {"\xC4pfel", "apples"}, {"Opening", "Beginn"}}));
  // Taken before the table is loaded, so the count after deinit shows whether the table's memory
  // was given back.
  u32 blocks = mem.block_count();
  t.init();
  EXPECT_EQ(t.loaded, 1);
  EXPECT_EQ(t.count, 5);
  EXPECT_STREQ(t.translate("Open"), "Offen");
  EXPECT_STREQ(t.translate("Opening"), "Beginn");
  EXPECT_STREQ(t.translate("Op"), "X");
  EXPECT_STREQ(t.translate("\xC4pfel"), "apples");
  // Longer and shorter neighbours of keys must miss, and so must "Zu", which is a replacement and
  // not a key.
  const char* partial[] = {"Opens", "Ope", "Clo", "Zu", ""};
  for (const char* p : partial) EXPECT_EQ(t.translate(p), p);
  t.deinit();
  EXPECT_EQ(mem.block_count(), blocks);
  // The std::string makes this a comparison of contents, since two equal literals need not share
  // an address.
  EXPECT_EQ(t.translate("Open"), std::string("Open"));

  // Lines without their '|' or '~' are dropped, the rest still load.
  kvtest::write_text(kvtest::work_dir() + "/RESOURCE/TRANSLAT.RES", "a|b~\r\nbroken~\r\nc|d~ note\r\ne|f");
  t.init();
  EXPECT_STREQ(t.translate("a"), "b");
  EXPECT_STREQ(t.translate("c"), "d");
  EXPECT_STREQ(t.translate("broken"), "broken");
  // The writer throws on a '|' inside a key, because that character separates key and replacement
  // in the file.
  EXPECT_THROW(kvtools::write_translat_res({{"a|b", "c"}}), std::runtime_error);
}
