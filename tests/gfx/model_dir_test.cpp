#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/model_dir.h"
#include "gfx/path_split.h"
#include "lib/res_writer.h"
#include "support/test_support.h"

namespace {

// Each test works in a folder of its own, set up as the engine start does:
// the four model folders with subfolder scanning, then a full scan.
class ModelDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    blocks_ = mem.block_count();
  }
  void TearDown() override {
    model_dir.deinit();
    EXPECT_EQ(mem.block_count(), blocks_);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void start() {
    model_dir.init();
    for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
    model_dir.rescan(1);
  }
  // Each record holds its own name, so a read shows which record was found.
  void archive(const std::string& path, const std::vector<std::string>& names) {
    std::vector<kvtools::ResRecord> records;
    for (const std::string& n : names) records.push_back({n, kvtools::Bytes(n.begin(), n.end())});
    kvtest::write_file(dir_ + "/" + path, kvtools::make_res_lx(records));
  }
  // Where `path` is found: the holding archive and the bytes of its record
  // (the entry name when the path has no extension), "-" when absent.
  std::string holder(const char* path) {
    const ModelFileEntry* e = model_dir.find_file(path);
    if (!e) return "-";
    int kind = model_dir.find_extension(split_path(path).ext.c_str());
    if (!kind) return e->name;
    ResLx* a = model_dir.folder_archive(i32(e->folder[kind - 1]));
    if (!a) return "no archive";
    i32 n = i32(e->record[kind - 1]);
    return std::string(a->name()) + ":" + std::string(reinterpret_cast<char*>(a->read(n)), a->rec_size(n));
  }
  std::string dir_;
  u32 blocks_ = 0;
};

TEST_F(ModelDirTest, FindsArchivedFilesByPathKindAndOrder) {
  archive("model/people/A.RES", {"chef.smo", "chef.am3", "waiter.SMO", "notes.txt"});
  archive("model/people/B.RES", {"chef.smo"});      // scanned after A.RES
  archive("model/people/OLD/C.RES", {"chef.smo"});  // another folder, another key
  archive("anim/MOVES.RES", {"walk.am2", "walk.amt", "wave.spr"});
  archive("unit/TEXT.RES", {"readme.txt", "chef.doc"});
  kvtest::write_file(dir_ + "/model/loose.smo", {'x'});
  start();

  struct Case {
    const char* path;
    const char* holder;
  };
  const Case cases[] = {
      {"model\\people\\chef.smo", "model\\people\\B.RES:chef.smo"},
      {"MODEL\\PEOPLE\\CHEF.SMO", "model\\people\\B.RES:chef.smo"},
      {"model\\people\\chef.am3", "model\\people\\A.RES:chef.am3"},
      {"model\\people\\OLD\\chef.smo", "model\\people\\OLD\\C.RES:chef.smo"},
      {"model\\people\\waiter.smo", "model\\people\\A.RES:waiter.SMO"},
      {"anim\\walk.AM2", "anim\\MOVES.RES:walk.am2"},
      {"anim\\wave.spr", "anim\\MOVES.RES:wave.spr"},
      {"model\\people\\chef", "model\\people\\chef"},  // no extension: any kind
      {"model\\people\\chef.am2", "-"},                // a kind the entry lacks
      {"model\\people\\chef.txt", "-"},                // an unregistered extension
      {"model\\people\\notes", "-"},
      {"unit\\chef", "-"},
      {"model\\loose.smo", "-"},  // loose files are never listed
      {"chef.smo", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(holder(c.path), c.holder) << c.path;

  // The archive of unregistered records was closed again.
  const ModelGroup* g = model_dir.group(0);
  ASSERT_NE(g, nullptr);
  for (i32 i = 0; i < g->folders.size(); ++i) {
    const ModelFolder& f = g->folders[i];
    EXPECT_EQ(f.archive != nullptr, std::string(f.path) != "unit\\TEXT.RES" && f.is_archive) << f.path;
    EXPECT_EQ(model_dir.folder_archive(i), f.archive);
  }
  EXPECT_EQ(model_dir.folder_archive(0), nullptr);  // "item": a plain folder
  EXPECT_EQ(model_dir.folder_archive(g->folders.size()), nullptr);
}

TEST_F(ModelDirTest, RegistrationAndRescan) {
  archive("model/x/ONE.RES", {"box.smo"});
  archive("extra/TWO.RES", {"cup.smo"});
  start();
  EXPECT_EQ(model_dir.add_folder("MODEL\\", 0, nullptr), 3);  // already there
  EXPECT_EQ(model_dir.add_folder("extra", 0, nullptr), 6);    // after model\\x and its archive
  EXPECT_EQ(model_dir.add_folder("x", 1, "NOGROUP"), -1);
  EXPECT_EQ(model_dir.add_folder(std::string(261, 'p').c_str(), 1, nullptr), -1);
  model_dir.rescan(0);
  EXPECT_EQ(holder("extra\\cup.smo"), "-");  // added without subfolder scanning

  model_dir.add_folder("extra", 1, nullptr);  // the flag is merged in
  archive("model/x/ONE.RES", {"box.am1", "box.smo"});
  model_dir.rescan(0);  // only what was not scanned yet
  EXPECT_EQ(holder("extra\\cup.smo"), "extra\\TWO.RES:cup.smo");
  EXPECT_EQ(holder("model\\x\\box.am1"), "-");
  model_dir.rescan(1);  // from scratch: archives are opened again
  EXPECT_EQ(holder("model\\x\\box.am1"), "model\\x\\ONE.RES:box.am1");
  EXPECT_EQ(holder("model\\x\\box.smo"), "model\\x\\ONE.RES:box.smo");
  EXPECT_EQ(model_dir.group(0)->entries.size(), 2);

  model_dir.add_group("Named");
  model_dir.add_group("NAMED");
  EXPECT_EQ(model_dir.group_count(), 2);
  EXPECT_EQ(model_dir.find_group("named"), 1);
  EXPECT_EQ(model_dir.find_extension(".SPR"), ModelDir::kSpr);
  model_dir.add_extension(".xyz");  // no seventh kind
  EXPECT_EQ(model_dir.find_extension(".xyz"), 0);

  model_dir.init();  // a second start begins empty
  EXPECT_EQ(model_dir.group(0)->folders.size(), 0);
  EXPECT_EQ(model_dir.find_file("model\\x\\box.smo"), nullptr);
}

}  // namespace
