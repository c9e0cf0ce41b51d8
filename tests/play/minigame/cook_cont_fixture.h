#pragma once
// What the contest tests share: the demo tables (with the two campaign
// finals in CCNAME), GAME DIFFREDU 0.9 and EFFECT 2.5, the contest archive
// written from the test's own definitions, and the game's campaign and
// difficulty put back afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/script_res.h"
#include "game/table_fixture.h"
#include "game/tables/game_play_res.h"
#include "lib/script_archive.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "support/data_tables.h"
#include "support/test_support.h"

namespace conttest {

inline const char* kConstants = "{GAME}\n[DIFFREDU]0.9\n{MINIGAME}\n[EFFECT]2.5\n";

class ContestTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    csv["CCNAME"] += "FINAL,,Grand Final,M\nKV2HF1,,Harbour Final,M\n";
    write_set();
    kvtest::load_data_tables();
    game_play_res.release();
    game_play_res.parse(kConstants, u32(std::strlen(kConstants)), "contest");
    saved_campaign_ = game.campaign;
    saved_difficulty_ = game.difficulty;
    game.campaign = 0;
    game.difficulty = 0;
    write_archive({});
  }
  void TearDown() override {
    cook_cont_array.deinit();
    script_res.release();
    game_play_res.release();
    game.campaign = saved_campaign_;
    game.difficulty = saved_difficulty_;
    TablesTest::TearDown();
  }

  // CCSCRIPT.RES holding these definitions (name, text), opened.
  void write_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<kvtools::ScriptRecord> records;
    for (const auto& [name, text] : entries) records.push_back({name, text});
    script_res.release();
    for (const char* archive : {"SSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
      kvtest::write_file(std::string("RESOURCE/") + archive, kvtools::make_script_archive({}));
    kvtest::write_file("RESOURCE/CCSCRIPT.RES", kvtools::make_script_archive(records));
    script_res.init();
  }

  // The definition parsed from the text.
  static void parse(CookContDef& d, const std::string& text) { d.parse(text.data(), u32(text.size())); }

 private:
  i16 saved_campaign_ = 0, saved_difficulty_ = 0;
};

}  // namespace conttest
