// The save list: what a scan lists and in which order, numbered names, the
// search, the automatic save, and the shell's quick keys over the real
// saved games.
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/seams/save_seam.h"
#include "platform/input/dik.h"
#include "play/save/save_link.h"
#include "save_fixture.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

namespace {

using savetest::SaveTest;

TEST_F(SaveTest, GameFileArrayListsReadableSavesNewestFirst) {
  save_as("SAVE\\KV0002.SAV");
  save_as("SAVE\\KV0000.SAV");
  save_as("SAVE\\QUICKSAV.SAV");
  save_as(GameFile::kAutoSave);
  kvtest::write_file(path("SAVE/kv0001.sav"), file("SAVE\\KV0000.SAV"));
  std::vector<u8> newer = file("SAVE\\KV0000.SAV");
  newer[189] = 1;
  kvtest::write_file(path("SAVE/KV0005.SAV"), newer);
  kvtest::write_file(path("SAVE/KV0006.SAV"), {'L', 'Z', 'W', 1, 2, 3, 4, 5});
  kvtest::write_file(path("SAVE/KV0007.SAV.tmp~"), file("SAVE\\KV0000.SAV"));
  game_file_array.report_error("old text");

  game_file_array.scan(GameFileArray::kFolder, false);
  std::vector<std::string> names;
  for (i32 i = 1; i <= game_file_array.size(); ++i) {
    names.push_back(game_file_array[i]->name);
    EXPECT_EQ(game_file_array[i]->recno, i);
  }
  // kv0001.sav is a copy of KV0000.SAV: the same time, either order.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "SAVE\\KVAUTO.SAV");
  EXPECT_EQ(names[1], "SAVE\\QUICKSAV.SAV");
  EXPECT_EQ(std::set<std::string>(names.begin() + 2, names.begin() + 4),
            (std::set<std::string>{"SAVE\\KV0000.SAV", "SAVE\\kv0001.sav"}));
  EXPECT_EQ(names[4], "SAVE\\KV0002.SAV");
  EXPECT_STREQ(game_file_array.error_text(), "");
  EXPECT_STREQ(game_file_array.search("save\\KV0001.SAV")->name, "SAVE\\kv0001.sav");

  char next[GameFile::kNameSize];
  ASSERT_TRUE(game_file_array.next_free_name("KV", next, sizeof next));
  EXPECT_STREQ(next, "SAVE\\KV0003.SAV");
  // The rescan takes the folder last scanned.
  game_file_array.scan(".\\", true);
  EXPECT_EQ(game_file_array.size(), 5);
}

TEST_F(SaveTest, GameFileArrayNamesAndSearch) {
  char next[GameFile::kNameSize];
  game_file_array.init();
  EXPECT_STREQ(game_file_array.folder(), "SAVE\\");
  ASSERT_TRUE(game_file_array.next_free_name("KV", next, sizeof next));
  EXPECT_STREQ(next, "SAVE\\KV0000.SAV");

  // Two entries of one name: the search takes the later.
  const i32 a = game_file_array.add("SAVE\\KV0000.AUT");
  const i32 b = game_file_array.add("SAVE\\kv0000.aut");
  EXPECT_EQ(game_file_array.search_recno("SAVE\\KV0000.AUT"), b);
  game_file_array.remove(b);
  EXPECT_EQ(game_file_array.search_recno("SAVE\\KV0000.AUT"), a);
  EXPECT_EQ(game_file_array[0], nullptr);
  EXPECT_EQ(game_file_array[game_file_array.size() + 1], nullptr);

  // With all 10,000 numbered names taken there is none.
  for (int n = 0; n < GameFileArray::kNumberedNames; ++n) {
    std::snprintf(next, sizeof next, "SAVE\\KV%04d.SAV", n);
    game_file_array.add(next);
  }
  EXPECT_FALSE(game_file_array.next_free_name("KV", next, sizeof next));
  EXPECT_STREQ(next, "");
}

TEST_F(SaveTest, GameFileArrayAutosaveKeepsTheSpeedState) {
  sys.speed = 0;
  sys.saved_speed = 3;
  sys.prev_speed = 2;
  sys.running = 0;
  sys.last_draw_ms = 0;
  sys.saved_last_draw_ms = 777;
  sys.frame_factor = 2.5f;
  ASSERT_TRUE(game_file_array.autosave()) << error();
  EXPECT_EQ(sys.speed, 0);
  EXPECT_EQ(sys.saved_speed, 3);
  EXPECT_EQ(sys.prev_speed, 2);
  EXPECT_EQ(sys.running, 0);
  EXPECT_EQ(sys.saved_last_draw_ms, 777u);
  EXPECT_FLOAT_EQ(sys.frame_factor, 2.5f);
  // The file holds a running game at speed 1 and is listed at the end.
  ASSERT_NE(game_file_array.search(GameFile::kAutoSave), nullptr);
  EXPECT_EQ(game_file_array.search_recno(GameFile::kAutoSave), game_file_array.size());
  const std::vector<u8> bytes = file("SAVE\\KVAUTO.SAV");
  // The speed: header, marker, the clock's image, marker, then its length.
  EXPECT_EQ(le::u16_at(&bytes[193 + 6 + 71 + 6 + 2]), 1);
  // A second one writes over the listed entry.
  const i32 before = game_file_array.size();
  ASSERT_TRUE(game_file_array.autosave());
  EXPECT_EQ(game_file_array.size(), before);
}

// The quick keys of the shell, over the real link.
class QuickKeysTest : public SaveTest {
 protected:
  struct SavingPanels : SilentPanelSeam {
    bool pause_menu_can_save() override { return true; }
    void step_progress(const char* label) override { steps.push_back(label); }
    std::vector<std::string> steps;
  };
  void press(u8 key) {
    mouse.modifiers = key_mod::kLeftCtrl;
    mouse.push_key_event(input_kind::kKeyDown, key, 0);
    sys.process_keys();
    mouse.modifiers = 0;
  }
  SaveLink link;
  SavingPanels panels;
  SeamSwap<SaveSeam> save_swap{save_seam, install_save_seam, link};
  SeamSwap<PanelSeam> panel_swap{panel_seam, install_panel_seam, panels};
  kvtest::BoxRecorder boxes;
};

TEST_F(QuickKeysTest, ControlSSavesAndControlLLoads) {
  sys.view_mode = 5;
  press(dik::S);
  ASSERT_TRUE(boxes.calls.empty()) << boxes.calls[0].text;
  ASSERT_NE(game_file_array.search(Sys::kQuickSave), nullptr);
  const State saved = state();

  set_state(619, 4, 9.0f, {1, 2, 3, 4});
  panels.steps.clear();  // the set-up's and the save's own steps
  press(dik::L);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(state(), saved);
  // Two steps before the load, then one before each section and the end.
  ASSERT_GE(panels.steps.size(), 2u);
  EXPECT_EQ(panels.steps[0], "LoadGame");
  EXPECT_EQ(std::count(panels.steps.begin(), panels.steps.end(), "Load Game"), 5);

  // A damaged quick save: the message, and the game as it was.
  std::vector<u8> bytes = file("SAVE\\QUICKSAV.SAV");
  bytes[bytes.size() - 18] ^= 0xFF;  // the last record's number
  kvtest::write_file(path("SAVE\\QUICKSAV.SAV"), bytes);
  set_state(621, 2, 4.0f, {8});
  const State running = state();
  press(dik::L);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text.rfind(save_error_text(9), 0), 0u) << boxes.calls[0].text;
  EXPECT_EQ(state(), running);
  sys.view_mode = 0;
}

TEST_F(QuickKeysTest, AQuickSaveDamagedBeforeTheStartIsRefusedWithTheMessage) {
  sys.view_mode = 5;
  press(dik::S);
  ASSERT_TRUE(boxes.calls.empty()) << boxes.calls[0].text;
  // Cut short while the game was away: the list read at the start leaves it out.
  std::vector<u8> bytes = file("SAVE\\QUICKSAV.SAV");
  bytes.resize(bytes.size() / 2);
  kvtest::write_file(path("SAVE\\QUICKSAV.SAV"), bytes);
  link.scan();
  ASSERT_EQ(game_file_array.search(Sys::kQuickSave), nullptr);
  const State running = state();
  press(dik::L);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text.rfind(save_error_text(9), 0), 0u) << boxes.calls[0].text;
  EXPECT_EQ(state(), running);
  // The file stays for the player to look at.
  EXPECT_TRUE(std::filesystem::exists(path("SAVE/QUICKSAV.SAV")));
  sys.view_mode = 0;
}

}  // namespace
