// The demo models, built as `make data` builds them, load with the real
// texture manager: loose files, and PLATE1 through the model directory from
// its archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/game_config.h"
#include "core/screen_mode.h"
#include "core/res_lx.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/model_source.h"
#include "lib/texture_source.h"
#include "demo_models_fixture.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace modeltest;

using meshtest::DemoModels;

// The table drives both loaders over the loose files. The order inside the loop matters: the load
// and the texture pointer are checked with ASSERT because the lines after them index materials[0]
// or read through the pointer.
TEST_F(DemoModels, EveryModelLoadsWithItsMaterialsVerticesAndLevels) {
  struct Case {
    const char* path;
    i32 materials, vertices, levels, bones;
    // Null skips the texture check for that model. The fan's textures are looked at after the loop
    // instead, through material 1.
    const char* texture;  // stage 0 of material 0
  };
  const Case cases[] = {
      {"MODEL/EXTERIOR/BUILDING/BOX1.SMO", 4, 28, 1, 1, "brick"},
      {"MODEL/INTERIOR/ITEM/TABLE1.SMO", 2, 124, 0, 1, "wood"},
      {"MODEL/INTERIOR/ITEM/CHAIR1.SMO", 2, 144, 0, 1, "wood"},
      {"MODEL/INTERIOR/ITEM/CHAIR1#2.SMO", 2, 48, 0, 1, "wood"},
      {"MODEL/INTERIOR/ITEM/ceiling_fan.SMO", 3, 144, 0, 1, nullptr},
      {"MODEL/INTERIOR/UNIT/HEAD1.SMO", 2, 72, 0, 1, "skin"},
      {"MODEL/INTERIOR/UNIT/PERSON1.AM1", 2, 456, 0, 17, "cloth"},
      {"MODEL/INTERIOR/UNIT/PERSON1#2.AM1", 2, 168, 0, 17, "cloth"},
      {"MODEL/INTERIOR/ITEM/DOOR1.AM1", 2, 172, 0, 2, "wood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileMem file;
    file.open(c.path);
    Plane p(1, 0);
    Skin skin;
    // The extension alone picks the loader. A .AM1 file fills the skin beside the plane, while a
    // .SMO file never touches the skin.
    const bool skinned = std::string(c.path).ends_with(".AM1");
    ASSERT_EQ(skinned ? p.load_skinned(file, skin, 0, 0) : p.load_static(file, 0), 1);
    EXPECT_EQ(p.material_count, c.materials);
    EXPECT_EQ(p.vertex_count, c.vertices);
    EXPECT_EQ(p.lod_count, c.levels);
    EXPECT_EQ(p.node_count, c.bones);
    // A skin holds one entry for each vertex of the plane, so PERSON1.AM1 must give 456 in both
    // places; after a static load the skin is still empty.
    EXPECT_EQ(skin.vertices.size(), skinned ? c.vertices : 0);
    Texture* t = p.materials[0].textures[0];
    if (c.texture) {
      ASSERT_NE(t, nullptr);
      EXPECT_STREQ(t->name, c.texture);
      EXPECT_TRUE(t->is_loaded());
    }
  }

  // What the models show of their blocks and colours.
  FileMem fan, table;
  fan.open("MODEL/INTERIOR/ITEM/ceiling_fan.SMO");
  table.open("MODEL/INTERIOR/ITEM/TABLE1.SMO");
  Plane p(1, 0), q(1, 0);
  ASSERT_EQ(p.load_static(fan, 0), 1);
  Texture* blades = p.materials[1].textures[0];
  ASSERT_NE(blades, nullptr);
  EXPECT_STREQ(blades->name, "fanblade");  // carried in the file
  EXPECT_EQ(blades->width, 16u);
  ASSERT_EQ(q.load_static(table, 0), 1);
  EXPECT_EQ(q.materials[0].flags & 0x1000, 0x1000u);  // the top's colours vary
  // Only the first of the table's two materials has the flag, so the loader sets it per material
  // and not for the whole model.
  EXPECT_EQ(q.materials[1].flags & 0x1000, 0u);
}

TEST_F(DemoModels, ThePlateComesFromItsArchive) {
  const ModelFileEntry* e = model_dir.find_file("MODEL\\INTERIOR\\ITEM\\PLATE1.SMO");
  ASSERT_NE(e, nullptr);
  // The entry keeps its folder and record numbers in arrays indexed by file kind less one, hence
  // kSmo - 1 in both look-ups. The folder number leads to the archive, and the record number then
  // picks the bytes inside it.
  ResLx* archive = model_dir.folder_archive(i32(e->folder[ModelDir::kSmo - 1]));
  ASSERT_NE(archive, nullptr);
  const i32 record = i32(e->record[ModelDir::kSmo - 1]);
  const u8* bytes = archive->read(record);
  ASSERT_NE(bytes, nullptr);
  FileMem file;
  // From here the record is read like a loose file: the memory reader gets the bytes and the
  // record's size, and load_static is the same call as for files on disk.
  file.open_mem(bytes, archive->rec_size(record));
  Plane p(1, 0);
  ASSERT_EQ(p.load_static(file, 0), 1);
  EXPECT_EQ(p.material_count, 1);
  EXPECT_EQ(p.vertex_count, 108);
  EXPECT_EQ(p.materials[0].pass, 2u);  // blended glass
  EXPECT_EQ(p.materials[0].shade_mode, 0x20000u);
}
