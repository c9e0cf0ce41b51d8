// The bitmap-set compiler: images and nine-piece frames drawn and packed
// into one atlas, the table rows that point into it, labels, faults, and
// the package folder that builds both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/data_base.h"
#include "core/res_x.h"
#include "lib/archive_folder.h"
#include "lib/bmpset_source.h"
#include "lib/content_build.h"
#include "support/test_support.h"

using kvtools::BmpSetBuild;
using kvtools::BmpSetRow;
using kvtools::compile_bmpset;

namespace {

struct Rgba {
  u8 r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
Rgba at(const kvtools::TexturePicture& p, int x, int y) {
  const u8* px = &p.rgba[(size_t(y) * p.width + size_t(x)) * 4];
  return {px[0], px[1], px[2], px[3]};
}
void PrintTo(const Rgba& c, std::ostream* os) {
  *os << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}

const BmpSetRow* row(const BmpSetBuild& b, const std::string& name) {
  for (const BmpSetRow& r : b.rows)
    if (r.name == name) return &r;
  return nullptr;
}

// The atlas pixel at (x, y) of an image.
Rgba image_at(const BmpSetBuild& b, const std::string& name, int x, int y) {
  const BmpSetRow* r = row(b, name);
  return r ? at(b.atlas, r->left + x, r->top + y) : Rgba{1, 2, 3, 4};
}

}  // namespace

TEST(BmpSetSource, ImagesAndFramesPackedIntoOneAtlas) {
  const BmpSetBuild b = compile_bmpset("TOPBAR",
                                       "# the bar\n"
                                       "image Close 16 12\n"
                                       "  fill 200 0 0\n"
                                       "  bevel 2 255 255 255 0 0 0\n"
                                       "frame PANE 20 30 6   # nine pieces\n"
                                       "  fill 0 0 255\n"
                                       "  rect 6 6 3 12 0 255 0\n"
                                       "image Arrow 9 9\n"
                                       "  arrow right 0 0 9 9 255 255 0\n");
  ASSERT_EQ(b.rows.size(), 11u);
  EXPECT_EQ(b.rows[0].name, "Close");
  EXPECT_EQ(b.rows[1].name, "PANE0");
  EXPECT_EQ(b.rows[10].name, "Arrow");
  EXPECT_EQ(b.atlas.width % 16, 0u);
  for (const BmpSetRow& r : b.rows) {
    EXPECT_EQ(r.texture, "TOPBAR");
    EXPECT_EQ(r.rotation, 0);
    EXPECT_EQ(r.right - r.left + 1, r.width) << r.name;
    EXPECT_EQ(r.bottom - r.top + 1, r.height) << r.name;
    EXPECT_LT(u32(r.right), b.atlas.width);
    EXPECT_LT(u32(r.bottom), b.atlas.height);
  }
  // Corners CORNER square, edges and centre between them.
  const int sizes[9][2] = {{6, 6}, {8, 6}, {6, 6}, {6, 18}, {8, 18}, {6, 18}, {6, 6}, {8, 6}, {6, 6}};
  for (int i = 0; i < 9; ++i) {
    const BmpSetRow* r = row(b, "PANE" + std::to_string(i));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, sizes[i][0]) << i;
    EXPECT_EQ(r->height, sizes[i][1]) << i;
  }
  EXPECT_EQ(row(b, "PANE1")->left, row(b, "PANE0")->right + 1);  // one picture, cut
  EXPECT_EQ(image_at(b, "PANE4", 0, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(image_at(b, "PANE4", 3, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(image_at(b, "PANE8", 5, 5), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(image_at(b, "Close", 0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(image_at(b, "Close", 15, 11), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(image_at(b, "Close", 8, 6), (Rgba{200, 0, 0, 255}));
  // The arrow's point on the right, its base on the left, clear around it.
  EXPECT_EQ(image_at(b, "Arrow", 0, 0), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(image_at(b, "Arrow", 8, 4), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(image_at(b, "Arrow", 8, 0).a, 0);
}

TEST(BmpSetSource, LabelsLayTheirColourOnTheGlyphs) {
  const BmpSetBuild b = compile_bmpset("LABELS",
                                       "image OK 160 20\n"
                                       "  text -1 -1 14 255 255 255 \"OK # not a comment\"\n"
                                       "image BOLD 40 20\n"
                                       "  fill 0 0 128\n"
                                       "  font DejaVuSans-Bold\n"
                                       "  text 2 2 12 255 0 0 \"Go\"\n");
  int opaque = 0, partial = 0;
  const BmpSetRow* ok = row(b, "OK");
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 160; ++x) {
      const Rgba c = at(b.atlas, ok->left + x, ok->top + y);
      if (c.a == 255) ++opaque;
      if (c.a > 0 && c.a < 255) ++partial;
      if (c.a > 0) {
        EXPECT_EQ(c.r, 255);
      }
    }
  EXPECT_GT(opaque, 5);
  EXPECT_GT(partial, 0);
  EXPECT_EQ(image_at(b, "OK", 0, 0).a, 0);
  // On an opaque ground the label mixes into it and stays opaque.
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const Rgba c = image_at(b, "BOLD", x, y);
      EXPECT_EQ(c.a, 255);
      red += c.r > 128;
    }
  EXPECT_GT(red, 10);
}

TEST(BmpSetSource, EmptySetsHaveNoAtlas) {
  const BmpSetBuild b = compile_bmpset("DEMO", "# nothing yet\n\n");
  EXPECT_TRUE(b.rows.empty());
  EXPECT_EQ(b.atlas.width, 0u);
}

TEST(BmpSetSource, FaultsNameTheirLineOrSet) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"fill 1 2 3\n", "line 1: 'fill' before any image"},
      {"image TOOLONGNAME 4 4\n", "names have 1 to 8"},
      {"image A 4 4\nimage a 2 2\n", "line 2: the image a is named twice"},
      {"frame BASE 4 4 2\n", "more than twice its corner"},
      {"frame LONGBASE 9 9 2\n", "names have 1 to 8"},
      {"frame F 9 9 2\nimage F4 2 2\n", "named twice"},
      {"image A 0 4\n", "sides run from 1 to 2048"},
      {"image A 4 4\nsparkle 1\n", "line 2: unknown command 'sparkle'"},
      {"image A 4 4\narrow sideways 0 0 4 4 1 2 3\n", "left, right, up or down"},
      {"image A 4 4\ntext 0 0 12 1 2 3 no quotes\n", "double quotes"},
      {"image A 4 4\nfont NoSuchFont\ntext 0 0 12 1 2 3 \"x\"\n", "line 3: the font NoSuchFont"},
      {"image A 4 4\nbevel 1 2 3\n", "usage: bevel"},
      {"image A 2048 2048\nimage B 1 1\n", "the set WIDE does not fit in 2048 x 2048"},
      {"image A 4 4\nmodel dish.SMO.model 2 2\n", "usage: model"},
      {"image A 4 4\nmodel dish.SMO.model 2 2 1\n", "line 2: 'model' needs the set's folder"},
      // A label the image would cut, across or below.
      {"image A 80 20\ntext -1 -1 12 1 2 3 \"Page 1 of 2: you and your chef\"\n",
       "line 2: the label \"Page 1 of 2: you and your chef\" does not fit its 80 x 20 image"},
      {"image A 80 20\ntext 2 12 12 1 2 3 \"Chef\"\n", "line 2: the label \"Chef\" does not fit"},
  };
  for (const Case& c : cases) {
    try {
      compile_bmpset("WIDE", c.text);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(compile_bmpset("", ""), std::runtime_error);
  EXPECT_THROW(compile_bmpset("NINECHARS", ""), std::runtime_error);
  // A set that just fits.
  EXPECT_EQ(compile_bmpset("FULL", "image A 2048 2048\n").atlas.width, 2048u);
}

// A dish from its model source, as the previews look at it: a red cake on
// a wide green board, the cake's top lit more than its front, the board
// showing around it; a missing or skinned model names its line.
TEST(BmpSetSource, ModelsAreDrawnFromTheFrontAndAbove) {
  const std::string dir = kvtest::fresh_dir("bmpset_model");
  kvtest::write_text(dir + "/dish.SMO.model",
                     "kind static\nmaterial board\nflat 0 0.8 0\nbox -6 0 -6 6 1 6\n"
                     "material cake\nflat 1 0 0\ncylinder 0 1 0 3 4 16\n");
  kvtest::write_text(dir + "/man.AM1.model", "kind skinned\nbone a - 0 0 0\nmaterial m\nbind a\nbox 0 0 0 1 1 1\n");
  const BmpSetBuild b = compile_bmpset("DISH", "image A 40 40\nfill 255 255 255\nmodel dish.SMO.model 20 25 2\n", dir);
  // The origin's height 5 lies 5 x 0.71 x 2 = 7 pixels up: the cake's top.
  const Rgba top = image_at(b, "A", 20, 18), front = image_at(b, "A", 20, 24), board = image_at(b, "A", 8, 25);
  EXPECT_GT(top.r, 150);
  EXPECT_EQ(top.g, 0);
  EXPECT_GT(front.r, 100);
  EXPECT_LT(front.r, top.r) << "the front faces away from the light";
  EXPECT_GT(board.g, 100);
  EXPECT_EQ(board.r, 0);
  EXPECT_EQ(image_at(b, "A", 1, 1), (Rgba{255, 255, 255, 255}));
  for (const char* line : {"model none.SMO.model 1 1 1", "model man.AM1.model 1 1 1", "model dish.SMO.model 1 1 0"})
    EXPECT_THROW(compile_bmpset("DISH", std::string("image A 4 4\n") + line + "\n", dir), std::runtime_error) << line;
}

// Every demo recipe picture shows its dish's model: the middle between the
// two lines of its name holds the colours of several parts (the pictures
// were one coloured disc), counted in hue steps of 30 degrees.
TEST(BmpSetSource, TheDemoRecipePicturesShowTheirDishesInTheirColours) {
  const std::filesystem::path folder = std::filesystem::path(kvtest::source_dir()) / "content/RESOURCE/INTERFAC.SET.d";
  const BmpSetBuild b = compile_bmpset("RECIPREV", kvtools::read_text_file(folder / "RECIPREV.bmpset"), folder);
  ASSERT_GE(b.rows.size(), 27u);
  for (const BmpSetRow& r : b.rows) {
    i32 steps[12] = {}, inked = 0;
    for (int y = 12; y < 42; ++y)
      for (int x = 4; x < 56; ++x) {
        const Rgba c = image_at(b, r.name, x, y);
        const i32 hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b}), span = hi - lo;
        if (hi < 40 || span * 4 < hi) continue;  // greys: the plate, the paper
        float hue = hi == c.r   ? float(c.g - c.b) / float(span)
                    : hi == c.g ? 2 + float(c.b - c.r) / float(span)
                                : 4 + float(c.r - c.g) / float(span);
        if (hue < 0) hue += 6;
        ++steps[std::min(11, i32(hue * 2))], ++inked;
      }
    const i32 coloured = i32(std::count_if(std::begin(steps), std::end(steps), [](i32 n) { return n >= 3; }));
    EXPECT_GT(inked, 40) << r.name;
    EXPECT_GE(coloured, 2) << r.name << ": " << inked << " coloured pixels in " << coloured << " hue steps";
  }
}

// The recipe book fans a dish's cuisine icons 12 pixels apart, each over
// the left 8 columns of the one before: every label's ink keeps to the
// right 12, where it shows.
TEST(BmpSetSource, TheDemoCuisineIconsLabelsShowWhenFanned) {
  const std::filesystem::path folder = std::filesystem::path(kvtest::source_dir()) / "content/RESOURCE/INTERFAC.SET.d";
  const BmpSetBuild b = compile_bmpset("RECIPGEN", kvtools::read_text_file(folder / "RECIPGEN.bmpset"), folder);
  for (const char* icon : {"american", "french", "italian", "german", "coffee", "dessert"}) {
    i32 first_ink = 20, inked = 0;
    // Inside the one-pixel bevel; the label is white on a darker ground.
    for (int y = 1; y < 19; ++y)
      for (int x = 1; x < 19; ++x)
        if (const Rgba c = image_at(b, icon, x, y); c.r > 200 && c.g > 200 && c.b > 200)
          first_ink = std::min(first_ink, x), ++inked;
    EXPECT_GT(inked, 10) << icon;
    EXPECT_GE(first_ink, 8) << icon;
  }
}

// The table's fields lie where the game reads them.
TEST(BmpSetSource, TableFieldPositions) {
  kvtools::Bytes image = kvtools::make_dbf(kvtools::make_bmpset_table({{"Name", "TEX", -1, 2, 300, 4000, 1, 55, 6}}));
  DataBase db;
  ASSERT_TRUE(db.open_mem(image.data(), u32(image.size()), 1));
  EXPECT_EQ(db.rec_data_size(), 65);
  const u8* rec = db.read(1);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 65),
            "Name    TEX                               -1   2 30040001  55   6");
  EXPECT_THROW(kvtools::make_bmpset_table({{"NINECHARS", "T"}}), std::runtime_error);
}

TEST(BmpSetSource, PackageFolderBuildsTablesAndAtlases) {
  const std::string dir = kvtest::fresh_dir("bmpset_package") + "/INTERFAC.SET.d";
  kvtest::write_text(dir + "/TOPBAR.bmpset", "image A 3 3\nfill 1 2 3\n");
  kvtest::write_text(dir + "/EMPTY.bmpset", "");
  kvtest::write_text(dir + "/HAND.csv", "NAME:C:8\nx\n");
  std::vector<kvtools::OutputFile> atlases;
  const kvtools::Bytes package = kvtools::pack_set_folder(dir, "INTERFAC", &atlases);
  ASSERT_EQ(atlases.size(), 1u);
  EXPECT_EQ(atlases[0].name, "TOPBAR.TGA");
  EXPECT_GT(atlases[0].bytes.size(), 18u);
  kvtest::write_file(dir + "/../INTERFAC.SET", package);
  ResX res;
  res.open((dir + "/../INTERFAC.SET").c_str(), 0, 0);
  for (const char* table : {"TOPBAR", "EMPTY", "HAND", "HEADER"}) EXPECT_NE(res.find(table), 0) << table;

  kvtest::write_text(dir + "/BAD.bmpset", "nonsense\n");
  try {
    kvtools::pack_set_folder(dir, "INTERFAC", &atlases);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("BAD.bmpset: line 1"), std::string::npos) << e.what();
  }
}
