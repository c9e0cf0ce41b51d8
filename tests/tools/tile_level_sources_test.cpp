// The tile-game level writer: the text the game reads from a readable
// source, what the source reader refuses, and the archive record named
// without ".level".
#include <gtest/gtest.h>

#include "core/res_lx.h"
#include "lib/script_archive.h"
#include "lib/tile_level_writer.h"
#include "support/test_support.h"

namespace {

// Returns the reader's message, or an empty string when the source is accepted, so a test that
// expects a message also fails on acceptance.
std::string source_refusal(const std::string& text) {
  try {
    kvtools::parse_tile_level_source(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(TileLevelSources, WritesClosedSectionsWithCrLf) {
  // Both map lines go into one section as rows, comments and the blanks before them are dropped,
  // and "BEEF : 30" loses its inner spaces.
  const kvtools::TileLevel l = kvtools::parse_tile_level_source(
      "// a level\nlevel: 3\nmap: 1X\nmap: o#  // row\ntiletype: BEEF\ngoal: BEEF : 30\ntimelimit: 9000\ntool: 0.5\n");
  EXPECT_EQ(kvtools::write_tile_level(l),
            "[LEVEL]\r\n3\r\n[LEVEL]\r\n[MAP]\r\n1X\r\no#\r\n[MAP]\r\n[TILETYPE]\r\nBEEF\r\n[TILETYPE]\r\n"
            "[GOAL]\r\nBEEF:30\r\n[GOAL]\r\n[TIMELIMIT]\r\n9000\r\n[TIMELIMIT]\r\n[TOOL]\r\n0.5\r\n[TOOL]\r\n");
  EXPECT_EQ(source_refusal("colour: red\n"), "line 1: unknown key colour");
  EXPECT_EQ(source_refusal("\nlevel: two\n"), "line 2: bad number two");
  EXPECT_EQ(source_refusal("goal: BEEF\n"), "line 1: goal without count");
  EXPECT_EQ(source_refusal("map 111\n"), "line 1: no key");
}

TEST(TileLevelSources, ArchiveRecordsAreNamedWithoutTheSuffix) {
  const std::string dir = kvtest::fresh_dir("tile_level_archive");
  kvtest::write_text(dir + "/LEVEL9.level", "map: 111\ntiletype: BEEF\ngoal: BEEF:3\n");
  kvtest::write_text(dir + "/PLAIN.TXT", "x\n");
  kvtest::write_file("TILEGAME.RES", kvtools::pack_script_folder(dir));
  ResLx archive;
  archive.open("TILEGAME.RES", 0, 0);
  ASSERT_EQ(archive.rec_count(), 2);
  // The record is looked up without ".level", while PLAIN.TXT below keeps its full name.
  const i32 rec = archive.find("LEVEL9");
  ASSERT_GT(rec, 0);
  const u8* bytes = archive.read(rec);
  const std::string text(bytes, bytes + archive.rec_size(rec));
  // The source sets no level, so 1 is written. The 17 characters are 7 for "[LEVEL]", 2 for the
  // line end, 1 for the digit, 2 more for its line end and 5 of the next header.
  EXPECT_EQ(text.substr(0, 17), "[LEVEL]\r\n1\r\n[LEVE");
  EXPECT_GT(archive.find("PLAIN.TXT"), 0);
  archive.close();
}

}  // namespace
