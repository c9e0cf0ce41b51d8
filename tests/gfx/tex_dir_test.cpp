#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "gfx/tex_dir.h"
#include "lib/res_writer.h"
#include "support/test_support.h"

namespace {

// Each test works in a folder of its own with the directory set up as the
// texture manager does: four extensions and the INTERFACE category.
class TexDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    blocks_ = mem.block_count();
    tex_dir.init();
    for (const char* ext : {".DDS", ".TGA", ".BMP", ".JPG"}) tex_dir.add_extension(ext);
    tex_dir.add_category("INTERFACE");
  }
  void TearDown() override {
    tex_dir.deinit();
    EXPECT_EQ(mem.block_count(), blocks_);  // archives and arrays all freed
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void touch(const std::string& path) { kvtest::write_file(dir_ + "/" + path, {'x'}); }
  void archive(const std::string& path, const std::vector<std::string>& names) {
    std::vector<kvtools::ResRecord> records;
    for (const std::string& n : names) records.push_back({n, {u8(n.size())}});
    kvtest::write_file(dir_ + "/" + path, kvtools::make_res_lx(records));
  }
  // The lookup as a string ("-" for null); record and archive must stay as
  // set unless the hit is in an archive.
  std::string find(const char* name, int on_demand = 0) {
    record_ = 77;
    archive_ = nullptr;
    const char* p = tex_dir.find(name, &record_, &archive_, on_demand);
    if (!p || !archive_) {
      EXPECT_EQ(record_, 77u) << name;
    }
    return p ? p : "-";
  }
  std::string dir_;
  u32 blocks_ = 0;
  u32 record_ = 0;
  ResLx* archive_ = nullptr;
};

TEST_F(TexDirTest, LooseFilesByFolderOrderThenExtensionOrder) {
  touch("TEX/A/wall.tga");
  touch("TEX/A/Wall.dds");
  touch("TEX/A/only.tga");
  touch("TEX/A/notes.txt");
  touch("TEX/A/" + std::string(64, 'n') + ".bmp");
  touch("TEX/A/" + std::string(65, 'l') + ".bmp");
  touch("TEX/B/wall.bmp");
  touch("TEX/B/ONLY.dds");
  touch("TEX/B/other.jpg");
  EXPECT_EQ(tex_dir.add_folder("TEX\\A\\", 0, nullptr, 0), 0);
  EXPECT_EQ(tex_dir.add_folder("TEX\\B", 0, nullptr, 0), 1);
  tex_dir.build_index(1);

  for (int pass = 0; pass < 2; ++pass) {              // a second full index gives the same answers
    EXPECT_EQ(find("wall"), "TEX\\A\\Wall.DDS");      // the extension as registered
    EXPECT_EQ(find("WALL.tga"), "TEX\\A\\Wall.DDS");  // an extension in the name is ignored
    EXPECT_EQ(find("only"), "TEX\\A\\only.TGA");      // the first folder beats a better extension
    EXPECT_EQ(find("other"), "TEX\\B\\other.JPG");
    EXPECT_EQ(find(std::string(64, 'n').c_str()), "TEX\\A\\" + std::string(64, 'n') + ".BMP");
    EXPECT_EQ(find(std::string(65, 'l').c_str()), "-");
    EXPECT_EQ(find("notes"), "-");
    EXPECT_EQ(find("missing"), "-");
    EXPECT_EQ(tex_dir.category(0)->files.size(), 4);
    tex_dir.build_index(1);
  }
}

TEST_F(TexDirTest, ArchiveRecordsBeatLooseFiles) {
  touch("LOOSE/brick.dds");
  touch("LOOSE/solo.tga");
  archive("LOOSE/INNER.RES", {"hidden.dds"});  // not recursive: not indexed
  archive("ROOT/PACK.RES", {"brick.jpg", "brick.tga", "readme.txt", "x.dds"});
  archive("ROOT/SUB/LATER.RES", {"brick.dds", "late.bmp"});
  archive("ROOT/SUB/TEXT.res", {"readme.txt", "about.doc"});
  touch("ROOT/SUB/deep.bmp");
  ASSERT_EQ(tex_dir.add_folder("LOOSE", 0, nullptr, 0), 0);
  ASSERT_EQ(tex_dir.add_folder("ROOT", 1, nullptr, 0), 1);
  tex_dir.build_index(1);

  // Within PACK.RES the record whose extension was registered first (.TGA,
  // record 2) wins; PACK.RES was found before LATER.RES.
  EXPECT_EQ(find("brick"), "ROOT\\PACK.RES");
  EXPECT_EQ(record_, 2u);
  ASSERT_NE(archive_, nullptr);
  EXPECT_STREQ(archive_->index_entry(i32(record_))->name, "brick.tga");
  EXPECT_EQ(find("LATE"), "ROOT\\SUB\\LATER.RES");
  EXPECT_EQ(record_, 2u);
  EXPECT_EQ(find("solo"), "LOOSE\\solo.TGA");
  EXPECT_EQ(find("deep"), "ROOT\\SUB\\deep.BMP");
  EXPECT_EQ(find("hidden"), "-");
  EXPECT_EQ(find("readme"), "-");

  // The folders found below, in the order met; the archive without a
  // texture record was closed again.
  const TexDirCategory* cat = tex_dir.category(0);
  std::vector<std::string> paths;
  for (i32 i = 0; i < cat->folders.size(); ++i) paths.push_back(cat->folders[i].path);
  EXPECT_EQ(paths, (std::vector<std::string>{"LOOSE", "ROOT", "ROOT\\PACK.RES", "ROOT\\SUB", "ROOT\\SUB\\LATER.RES",
                                             "ROOT\\SUB\\TEXT.res"}));
  EXPECT_NE(cat->folders[2].archive, nullptr);
  EXPECT_EQ(cat->folders[5].archive, nullptr);
  EXPECT_EQ(cat->folders[5].file_scan, 2);
  EXPECT_EQ(cat->folders[3].recursive, 1);  // subfolders inherit the flag

  tex_dir.build_index(1);  // archives are opened again, not leaked (checked at tear-down)
  EXPECT_EQ(find("brick"), "ROOT\\PACK.RES");
}

TEST_F(TexDirTest, FolderPartNamesTheCategory) {
  touch("IF/button.tga");
  touch("TEX/button.dds");
  touch("TEX/INTERFACE/panel.bmp");
  ASSERT_EQ(tex_dir.add_folder("IF", 1, "interface", 0), 0);
  ASSERT_EQ(tex_dir.add_folder("TEX", 1, nullptr, 0), 0);
  EXPECT_EQ(tex_dir.add_folder("X", 0, "NOPE", 0), -1);
  tex_dir.build_index(1);

  EXPECT_EQ(find("INTERFACE\\button"), "IF\\button.TGA");
  EXPECT_EQ(find("interface\\BUTTON.dds"), "IF\\button.TGA");
  EXPECT_EQ(find("button"), "TEX\\button.DDS");
  EXPECT_EQ(find("panel"), "TEX\\INTERFACE\\panel.BMP");  // a plain subfolder, not the category
  EXPECT_EQ(find("INTERFACE\\panel"), "-");
  EXPECT_EQ(find("NOPE\\button"), "-");
  EXPECT_EQ(find("\\button"), "-");
}

TEST_F(TexDirTest, OnDemandFoldersOnlyWhenAsked) {
  touch("SAVE/KV0003.bmp");
  touch("SAVE/OLD/KV0001.jpg");
  touch("SAVE/OLD/KV0001.bmp");
  touch("SAVE/KV0004.old.bmp");
  touch("TEX/KV0002.tga");
  ASSERT_EQ(tex_dir.add_folder("TEX", 0, nullptr, 0), 0);
  tex_dir.build_index(1);
  // Registered after the index was built, as the system object does.
  ASSERT_EQ(tex_dir.add_folder("SAVE\\", 1, nullptr, 1), 1);
  tex_dir.build_index(0);
  EXPECT_EQ(tex_dir.category(0)->files.size(), 1);  // never indexed

  EXPECT_EQ(find("KV0003"), "-");
  EXPECT_EQ(find("KV0003", 1), "SAVE\\KV0003.BMP");
  EXPECT_EQ(find("kv0001.xyz", 1), "SAVE\\OLD\\kv0001.BMP");  // depth first, preferred extension
  EXPECT_EQ(find("KV0002", 1), "TEX\\KV0002.TGA");            // the index still comes first
  EXPECT_EQ(find("KV0004", 1), "-");                          // only a longer name matches the pattern

  char out[TexDir::kResultSize];
  EXPECT_EQ(tex_dir.search_on_disk("KV0001", "SAVE", out, 0), nullptr);  // not below without recursion
}

TEST_F(TexDirTest, RegistrationLimits) {
  EXPECT_EQ(tex_dir.add_folder("ONE", 0, nullptr, 0), 0);
  EXPECT_EQ(tex_dir.add_folder("one\\", 1, nullptr, 1), 0);  // same folder: only recursion widens
  EXPECT_EQ(tex_dir.add_folder("ONE", 0, nullptr, 0), 0);
  const TexDirFolder& f = tex_dir.category(0)->folders[0];
  EXPECT_EQ(f.recursive, 1);
  EXPECT_EQ(f.on_demand, 0);
  EXPECT_STREQ(f.path, "ONE");
  EXPECT_EQ(tex_dir.add_folder("\\", 0, nullptr, 0), 1);  // a lone backslash stays
  EXPECT_STREQ(tex_dir.category(0)->folders[1].path, "\\");
  EXPECT_EQ(tex_dir.add_folder(std::string(261, 'p').c_str(), 0, nullptr, 0), -1);

  tex_dir.add_extension(".dds");  // already there, in another case
  tex_dir.add_extension(".TOOLONG");
  for (int i = 0; i < 14; ++i) tex_dir.add_extension((".X" + std::to_string(i)).c_str());
  ASSERT_EQ(tex_dir.extension_count(), 16);
  EXPECT_EQ(tex_dir.extension(2)->bit, 4);
  EXPECT_EQ(tex_dir.extension(15)->bit, 0x8000);
  EXPECT_STREQ(tex_dir.extension(0)->ext, ".DDS");

  tex_dir.add_category("interface");
  EXPECT_EQ(tex_dir.category_count(), 2);
  EXPECT_EQ(tex_dir.find_category("Interface"), 1);
  EXPECT_EQ(tex_dir.find_category(""), 0);
  EXPECT_EQ(tex_dir.find_category("OTHER"), -1);
}

TEST_F(TexDirTest, DamagedArchiveIsReported) {
  touch("ROOT/BROKEN.RES");  // one byte: no index
  tex_dir.add_folder("ROOT", 1, nullptr, 0);
  EXPECT_FATAL(tex_dir.build_index(1), "BROKEN.RES");
}

}  // namespace

TEST(TexDirCompare, NamesWithoutRegardToCaseThenTheSecondWord) {
  TexDirEntry e{};
  std::snprintf(e.name, sizeof e.name, "%s", "Wall");
  e.record = 5;
  EXPECT_EQ(tex_dir_compare_names("WALL", &e), 0);
  EXPECT_LT(tex_dir_compare_names("door", &e), 0);
  const struct {
    const char* name;
    u32 record;
    int expected;
  } cases[] = {{"wall", 4, 1}, {"wall", 5, 0}, {"WALL", 6, 0}, {"door", 1, -1}, {"window", 9, 1}};
  for (const auto& c : cases) {
    TexDirRecordKey key{c.name, c.record};
    int r = tex_dir_compare_name_record(&key, &e);
    EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.expected) << c.name << " " << c.record;
  }
}
