// City file sources: the demo cities as the game's reader sees them, and
// sources that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "lib/city_file_source.h"
#include "lib/city_file_writer.h"
#include "lib/content_build.h"
#include "support/test_support.h"
#include "world/city/city_file.h"

namespace {

// Takes the demo cities from their text sources to the game's own reader, then feeds short broken
// sources to the parser. demo_city runs the whole chain in memory: text is parsed, written in the
// binary form and read back by CityFile::parse into the sections it returns. The reader must also
// stop exactly at the last byte, so anything written but not read fails the position check. Both
// checks are non-fatal, so a caller still gets the sections and goes on to its own comparisons.
CityFileSections demo_city(const char* file) {
  const auto path = std::filesystem::path(kvtest::source_dir()) / "content/CITY" / file;
  const std::vector<u8> bytes =
      kvtools::write_city_file(kvtools::parse_city_file_source(kvtools::read_text_file(path)));
  ByteReader r(bytes.data(), bytes.size());
  CityFile f;
  CityFileSections s;
  EXPECT_TRUE(f.parse(r, s)) << file;
  EXPECT_EQ(r.pos(), bytes.size()) << file;
  return s;
}

TEST(CityFileSource, DemoCitiesReadBackWithEverySection) {
  const CityFileSections h = demo_city("HARBOURTON.MAP.cityfile");
  EXPECT_EQ(h.version, 33);
  EXPECT_EQ(h.width, 32);
  EXPECT_EQ(h.height, 32);
  EXPECT_EQ(h.heights[h.corner_index(24, 24)], 48);
  EXPECT_EQ(h.palette.size(), 5u);
  EXPECT_EQ(h.corner_textures[h.corner_index(2, 2)][0], 3);
  // This one is an ASSERT because the next lines index into the list; a shorter list must end the
  // test before that.
  ASSERT_EQ(h.decors.size(), 3u);
  EXPECT_EQ(h.decors[0].shadow, "128x128c");
  EXPECT_EQ(h.decors[1].swaps.size(), 1u);
  EXPECT_EQ(h.lights.size(), 4u);
  EXPECT_EQ(h.boxes.size(), 3u);
  EXPECT_EQ(h.buildings.size(), 2u);
  EXPECT_EQ(h.firms.size(), 4u);
  EXPECT_EQ(h.spaces.size(), 1u);
  // Joining the letters into one string checks the number of emitters and their order in a single
  // comparison.
  std::string letters;
  for (const auto& e : h.emitters) letters += char(e.letter);
  EXPECT_EQ(letters, "cfsrtx");
  ASSERT_EQ(h.places.size(), 1u);
  EXPECT_EQ(h.places[0].name, "Harbourton Arena");
  EXPECT_EQ(h.places[0].has_running, 1);
  EXPECT_EQ(h.planes.size(), 4u);

  const CityFileSections m = demo_city("MILLBROOK.MAP.cityfile");
  EXPECT_EQ(m.version, 20);
  EXPECT_EQ(m.width, 16);
  // T14: two layers per corner from the palette.
  ASSERT_EQ(m.old_textures.size(), m.corner_count());
  EXPECT_EQ(m.old_textures[m.corner_index(12, 4)].layer[0].name, "rock");
  EXPECT_EQ(m.old_textures[m.corner_index(12, 4)].extra, 90);
  EXPECT_EQ(m.decors.size(), 1u);
  EXPECT_EQ(m.lights.size(), 2u);
  EXPECT_EQ(m.boxes.size(), 2u);
  EXPECT_EQ(m.firms[0].size(), 368u);
  EXPECT_EQ(m.spaces[0].size(), 8u);
  EXPECT_EQ(m.emitters.size(), 2u);
}

TEST(CityFileSource, BadSourcesNameTheirLine) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"size 2 2\nheight 0 0 3 2 1\n", "line 2"},
      {"version 40\n", "version"},
      {"size 2 2\nbridge 1\n", "unknown command"},
      {"size 2 2\nemitter 1 2 3 cf\n", "one letter"},
      {"size 2 2\nplace 1 1 0 0 ARENA name Hall\n", "need its script"},
      {"size 2 2\nbox 1 2 x 4 5 6\n", "not a number"},
  };
  for (const auto& c : cases) {
    try {
      kvtools::parse_city_file_source(c.text);
      // Reached only when the parser returns without throwing, so an accepted bad source fails the
      // test.
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
