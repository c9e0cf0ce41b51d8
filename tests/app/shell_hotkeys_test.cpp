// The hotkeys after each drawn frame: display switches, the pop-up window's
// priority, F11, Alt+Enter, quick save and quick load with their failures,
// the contest key and skipping a video.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/interface_texts.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "core/save_folder.h"
#include "core/err.h"
#include "gfx/video_config.h"
#include "lib/txr_writer.h"
#include "platform/file_io.h"
#include "platform/input/dik.h"
#include "shell_fixture.h"
#include "support/test_support.h"

using namespace shelltest;

namespace {

class HotkeyTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // kind_visible and dev_city_switch are globals that the base SetUp leaves alone, so each test
    // starts with every kind shown and the switch off. Filling by bytes works because a kind takes
    // one byte.
    std::memset(kind_visible, 1, sizeof kind_visible);
    dev_city_switch = 0;
    seams().scene.on_toggle_display_switch = [](int n) { log("switch " + std::to_string(n)); };
    SHELL_RECORD(city_view, detect);
    SHELL_ASK(ui, popup_open);
    SHELL_ASK(script, tutorial_running);
    s.view_mode = 3;
  }
  void TearDown() override {
    mouse.modifiers = 0;
    // The mouse is shared by all tests. An event left in its queue would be handled by the next
    // test's first key press.
    while (mouse.next_event()) {
    }
    ShellTest::TearDown();
  }
  // The modifiers are set before the event is pushed and stay set until the next press or
  // TearDown, so every call has to state its full combination.
  void press(u8 key, u16 modifiers) {
    mouse.modifiers = modifiers;
    mouse.push_key_event(input_kind::kKeyDown, key, 0);
    s.process_keys();
  }

  // One Sys serves all presses of a test, so flags such as video_skip carry over from one press to
  // the next.
  Sys s;
};

constexpr u16 kShellHotkeysCtrl = key_mod::kLeftCtrl;
constexpr u16 kShellHotkeysAlt = key_mod::kLeftAlt;
constexpr u16 kShellHotkeysShift = key_mod::kLeftShift;

TEST_F(HotkeyTest, ControlNumbersInvertKindsAndDisplaySwitches) {
  press(dik::N1, kShellHotkeysCtrl);
  // Ctrl+1 covers kinds 40 and 41, and Ctrl+4 below covers 28 to 37. The neighbours 39 and 27 are
  // checked to pin down where each range starts.
  EXPECT_EQ(kind_visible[40], 0);
  EXPECT_EQ(kind_visible[41], 0);
  EXPECT_EQ(kind_visible[39], 1);
  press(dik::N4, kShellHotkeysCtrl);
  for (int k = 28; k <= 37; ++k) EXPECT_EQ(kind_visible[k], 0) << k;
  EXPECT_EQ(kind_visible[27], 1);
  // The same key again brings the kinds back, so it inverts them and does not merely hide them.
  press(dik::N1, kShellHotkeysCtrl);
  EXPECT_EQ(kind_visible[40], 1);
  press(dik::N1, kShellHotkeysCtrl | kShellHotkeysAlt);  // Alt must not be held
  EXPECT_EQ(kind_visible[40], 1);
  press(dik::N6, kShellHotkeysCtrl);
  EXPECT_EQ(count("switch 2"), 1);
  // The presses are Ctrl+1, Ctrl+4, Ctrl+1, Ctrl+Alt+1 and Ctrl+6. The one with Alt does nothing
  // as a hotkey but still counts here.
  EXPECT_EQ(count("city_view.detect"), 5);  // every event reaches the view
}

TEST_F(HotkeyTest, AnOpenPopUpTakesEveryKey) {
  answers["ui.popup_open"] = true;
  press(dik::N1, kShellHotkeysCtrl);
  press(dik::F11, 0);
  EXPECT_EQ(kind_visible[40], 1);
  EXPECT_EQ(dev_city_switch, 0);
  EXPECT_EQ(count("city_view.detect"), 0);

  answers["ui.popup_open"] = false;
  // popup_open is now false, but a result of 1 from popup_detect still ends the handling of this
  // event, so neither the hotkey nor the view sees it.
  seams().ui.on_popup_detect = [] { return 1; };  // the pop-up took this event
  press(dik::N1, kShellHotkeysCtrl);
  EXPECT_EQ(kind_visible[40], 1);
  EXPECT_EQ(count("city_view.detect"), 0);
}

TEST_F(HotkeyTest, F11TogglesTheDeveloperSwitchUnlessShiftOrATutorial) {
  press(dik::F11, 0);
  EXPECT_EQ(dev_city_switch, 1);
  press(dik::F11, kShellHotkeysShift);
  EXPECT_EQ(dev_city_switch, 1);
  answers["script.tutorial_running"] = true;
  press(dik::F11, 0);
  EXPECT_EQ(dev_city_switch, 1);
  answers["script.tutorial_running"] = false;
  press(dik::F11, 0);
  // The last press turns the switch off, which shows that the two refused presses left it at 1.
  EXPECT_EQ(dev_city_switch, 0);
}

TEST_F(HotkeyTest, AltEnterWithoutAScreenModeOnlyFlipsAndSavesTheWindowedByte) {
  // video_config is global, so it is put back at the end, and the file written by the hotkey is
  // deleted so that no later test loads it.
  VideoConfig saved = video_config;
  video_config.set_defaults();
  video_config.width = 1000;  // no screen mode of this size
  video_config.height = 700;
  press(dik::RETURN, kShellHotkeysAlt);
  EXPECT_EQ(video_config.windowed, 1);
  // Reading into a fresh object shows that the change reached the file and not just memory; the
  // width of 1000 shows that the other settings were kept.
  VideoConfig read{};
  ASSERT_EQ(read.load(), 1);
  EXPECT_EQ(read.windowed, 1);
  EXPECT_EQ(read.width, 1000u);
  plat::delete_file((std::string(save_folder) + "VCONFIG.DAT").c_str());
  video_config = saved;
}

TEST_F(HotkeyTest, ContestKeyAddsToTheScoreOnlyWhereAllowed) {
  // The contest carries a pointer to the score, so the hotkey changes bonus itself. Both are
  // static for the handler's sake, and bonus goes back to 5 before each case, making 15 the one
  // allowed addition of 10.
  static ContestCheat contest;
  static i16 bonus;
  seams().place_view.on_contest = [](ContestCheat& out) {
    out = contest;
    return true;
  };
  struct Case {
    i32 state;
    u8 no_cheat;
    u16 modifiers;
    i16 bonus;
  } cases[] = {
      {3, 0, kShellHotkeysAlt | kShellHotkeysShift, 15},
      {2, 0, kShellHotkeysAlt | kShellHotkeysShift, 5},  // not in the contest's state 3
      {3, 1, kShellHotkeysAlt | kShellHotkeysShift, 5},  // the contest forbids it
      {3, 0, kShellHotkeysAlt, 5},                       // Shift is part of the key
      {3, 0, kShellHotkeysAlt | kShellHotkeysShift | kShellHotkeysCtrl, 5},
  };
  for (const Case& c : cases) {
    bonus = 5;
    contest = ContestCheat{c.state, c.no_cheat, &bonus};
    press(dik::F, c.modifiers);
    EXPECT_EQ(bonus, c.bonus) << c.state << " " << int(c.no_cheat) << " " << c.modifiers;
  }
}

TEST_F(HotkeyTest, EscapeSkipsAVideoExceptDuringAFade) {
  SHELL_ASK(scene, video_open);
  SHELL_ASK(panels, fading_in);
  answers["scene.video_open"] = true;
  answers["panels.fading_in"] = true;
  press(dik::ESCAPE, 0);
  // A press during the fade is dropped and not remembered: the flag is set only by the second
  // press, after the fade.
  EXPECT_EQ(s.video_skip, 0);
  answers["panels.fading_in"] = false;
  press(dik::ESCAPE, 0);
  EXPECT_EQ(s.video_skip, 1);
}

// ---- quick save and quick load ------------------------------------------------

i32 found_entry = 0;
// found_entry plays the save list: 0 means that there is no quick save. Adding makes both entries
// 9, so a later find returns the new one, and removing sets found_entry back to 0.
i32 added_entry = 0;
bool save_works = true;
bool picture_works = true;
bool load_works = true;
bool check_works = true;
std::string description;

class QuickSaveTest : public HotkeyTest {
 protected:
  void SetUp() override {
    HotkeyTest::SetUp();
    // These variables are at namespace scope and keep what the previous test left in them, so all
    // are reset before the handlers use them.
    found_entry = 0, added_entry = 0;
    save_works = picture_works = load_works = check_works = true;
    description.clear();
    seams().saves.on_find = [](const char* name) {
      // Each lookup checks the name, so every test that finds a save also covers the path.
      EXPECT_STREQ(name, "SAVE\\QUICKSAV.SAV");
      return found_entry;
    };
    seams().saves.on_add = [](const char*) {
      log("add");
      return found_entry = added_entry = 9;
    };
    seams().saves.on_save_game = [](i32 e, const char* text) {
      log("save " + std::to_string(e));
      description = text;
      return save_works;
    };
    seams().saves.on_save_picture = [](i32 e, int mode) {
      log("picture " + std::to_string(e) + " " + std::to_string(mode));
      return picture_works;
    };
    seams().saves.on_remove = [](i32 e) {
      log("remove " + std::to_string(e));
      found_entry = 0;
    };
    // All failures share this text, so a box showing it proves that the message was taken from the
    // save seam.
    seams().saves.on_error_text = [] { return "The disk is full."; };
    seams().panels.on_select_save_in_options = [](i32 e) { log("select " + std::to_string(e)); };
    seams().saves.on_check_quick_load = [](i32) { return check_works; };
    seams().saves.on_load_game = [](i32 e) {
      log("load " + std::to_string(e));
      return load_works;
    };
    SHELL_RECORD(saves, scan);
    SHELL_RECORD(game, deinit_ingame_data);
    SHELL_RECORD(game, begin_wait);
    SHELL_RECORD(game, end_wait);
    SHELL_RECORD(game, set_game_loaded);
    SHELL_ASK(panels, pause_menu_can_save);
    answers["panels.pause_menu_can_save"] = true;
    seams().ui.on_dialog_count = [] { return answer("dialogues") ? 1 : 0; };

    // The quick save's description comes from this text file, which has to exist before txt_zt is
    // initialised. The entry numbered 0 is a decoy: only the one numbered 1 may end up as the
    // description.
    kvtest::write_file("RESOURCE/T_ZT.TXR",
                       kvtools::write_txr("MAIN", {{12, "SAVE", 0, "Other"}, {13, "SAVE", 1, "Quick save"}}));
    txt_zt.init("RESOURCE\\T_ZT.TXR");
  }
  void TearDown() override {
    txt_zt.deinit();
    HotkeyTest::TearDown();
  }
};

// Dialogue boxes forbid saving in view mode 3 but not in mode 5, as the last case shows.
TEST_F(QuickSaveTest, SavesOnlyWhereTheGameAllowsIt) {
  struct Case {
    i8 view_mode;
    bool can_save, dialogues;
    bool saves;
  } cases[] = {
      {3, true, false, true},   {4, true, false, false},  // inside a place
      {3, false, false, false},                           // the pause menu forbids saving
      {3, true, true, false},                             // dialogue boxes on screen
      {5, true, true, true},
  };
  for (const Case& c : cases) {
    s.view_mode = c.view_mode;
    answers["panels.pause_menu_can_save"] = c.can_save;
    answers["dialogues"] = c.dialogues;
    EXPECT_EQ(s.quick_save_allowed(), c.saves) << int(c.view_mode);
  }
}

TEST_F(QuickSaveTest, ANewQuickSaveIsMadeWithItsPictureAndSelected) {
  press(dik::S, kShellHotkeysCtrl);
  // The view gets the key before the hotkey acts. The scan comes after the picture, and the new
  // entry is selected only once the list has been read again.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"city_view.detect", "add", "save 9", "picture 9 3", "saves.scan", "select 9"}));
  EXPECT_EQ(description, "Quick save");
}

TEST_F(QuickSaveTest, AFailedSaveKeepsThePreviousQuickSave) {
  kvtest::BoxRecorder boxes;
  save_works = false;
  found_entry = 4;  // the previous quick save
  s.quick_save();
  // Entry 4 was there before this save, so the failure must not remove it. Only an entry added by
  // the same quick save may be taken away, as the next part shows with entry 9.
  EXPECT_EQ(position("remove 4"), -1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "The disk is full.");

  // A half-made new entry goes again.
  found_entry = 0;
  calls.clear();
  s.quick_save();
  // The exact list also shows that after a failed save no picture is made and the list is not
  // scanned again.
  EXPECT_EQ(calls, (std::vector<std::string>{"add", "save 9", "remove 9"}));

  // The save went through but its picture did not: the save stays, also a
  // new one.
  save_works = true;
  picture_works = false;
  // Entry 4 stands for overwriting an old quick save and 0 for making a new one, which becomes
  // entry 9; neither may be removed.
  for (i32 previous : {4, 0}) {
    found_entry = previous;
    calls.clear();
    s.quick_save();
    EXPECT_EQ(position("remove 4"), -1);
    EXPECT_EQ(position("remove 9"), -1);
    EXPECT_NE(position("saves.scan"), -1);
  }
}

TEST_F(QuickSaveTest, QuickLoadRunsItsStepsAndRefusesAnUnreadableSave) {
  SHELL_RECORD(city_view, leave);
  found_entry = 0;
  press(dik::L, kShellHotkeysCtrl);  // no quick save yet: nothing happens
  EXPECT_EQ(position("game.begin_wait"), -1);

  found_entry = 4;
  calls.clear();
  press(dik::L, kShellHotkeysCtrl);
  // The load itself releases the game and sets the view mode.
  EXPECT_EQ(position("game.deinit_ingame_data"), -1);
  EXPECT_LT(position("game.begin_wait"), position("load 4"));
  EXPECT_LT(position("load 4"), position("game.set_game_loaded"));
  // The wait has to end last on success and, as checked further down, on a refused load too.
  EXPECT_EQ(calls.back(), "game.end_wait");

  // A save that cannot be read is refused before the game is released.
  kvtest::BoxRecorder boxes;
  check_works = false;
  s.view_mode = 3;
  calls.clear();
  // The check comes before the load, so a refusal here leaves both the running game and its view
  // mode as they were.
  s.quick_load();
  EXPECT_EQ(position("load 4"), -1);
  EXPECT_EQ(s.view_mode, 3);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "The disk is full.");

  // A load refused after its checks has put the running game back: the
  // message, and the game goes on (no loaded mark, the wait ended).
  check_works = true;
  load_works = false;
  calls.clear();
  s.quick_load();
  EXPECT_EQ(position("game.set_game_loaded"), -1);
  EXPECT_EQ(calls.back(), "game.end_wait");
  // The recorder lives through the rest of the test, so the counts add up: one box for the failed
  // check, a second for the refused load.
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[1].text, "The disk is full.");

  // A quick save the list left out as unreadable gets the same refusal; with
  // none there at all Ctrl+L stays quiet.
  found_entry = 0;
  // found_entry is 0 in both rounds, so only the answer about the unlisted file differs. The
  // damaged one adds the third box, the missing one adds none, and neither begins the wait.
  for (const bool damaged : {true, false}) {
    seams().saves.on_check_unlisted = [damaged](const char* name) {
      EXPECT_STREQ(name, "SAVE\\QUICKSAV.SAV");
      return damaged;
    };
    calls.clear();
    s.quick_load();
    EXPECT_EQ(position("game.begin_wait"), -1);
  }
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[2].text, "The disk is full.");
}

}  // namespace
