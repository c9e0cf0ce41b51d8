// The demo data's sounds and music hold together: every sample the SOUND
// table names is in WAVE.RES, every music cue has its routine and its tune.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio_fixture.h"
#include "lib/midi_writer.h"
#include "lib/table_csv.h"
#include "platform/music/music_files.h"
#include "support/test_support.h"

namespace {

// The path is built from the source folder because the tests change the working directory.
std::filesystem::path content() { return std::filesystem::path(kvtest::source_dir()) / "content"; }

}  // namespace

using audiotest::AudioTest;

TEST_F(AudioTest, DemoSoundTableFindsEverySample) {
  if (!std::filesystem::exists(content())) GTEST_SKIP() << "no content folder";
  // The archive and the table are both built here from their editable sources, so the test checks
  // what is in the content folder now and not an earlier build of it.
  put("RESOURCE/WAVE.RES", kvtools::pack_sample_archive(content() / "RESOURCE/WAVE.RES.wavres"));
  kvtools::DbfTable table =
      kvtools::parse_table_csv(kvtools::read_text_file(content() / "RESOURCE/STD.SET.d/SOUND.csv"));
  // The set holds the SOUND table alone. It must be found and opened before sound_res.init(),
  // which then has a table to work from.
  put("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", {{"SOUND", kvtools::make_dbf(table)}}));
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  sound_res.init();
  for (const char* code : {"I_BUTTON", "I_PANEL", "I_ADDITM", "I_ADJITM", "I_DELITM", "I_DELSTF", "SWS07A", "SWS09",
                           "SWS11", "SWS20", "ms_b_D", "TG_OPT", "TG_FROZEN", "AMB_CAR", "AMB_CC"})
    EXPECT_NE(sound_res.find(code), nullptr) << code;
  // A strict comparison, so the car's pitch range has to have some width and not be a single
  // value.
  EXPECT_LT(sound_res.find("AMB_CAR")->pitch_low, sound_res.find("AMB_CAR")->pitch_high);
  // These gather over all entries: the table as a whole must use each of the three owner kinds,
  // and at least one entry must have both sets and three variants.
  bool kinds[3] = {}, sets = false;
  // Entries and variants count from 1, sets from 0.
  for (i32 n = 1; n <= sound_res.count(); ++n) {
    SoundInfo* e = sound_res[n];
    for (int k = 0; k < 3; ++k) kinds[k] = kinds[k] || e->owner_kind == "IUW"[k];
    sets = sets || (e->has_sets && e->variant_count == 3);
    // has_sets serves as the last set number. At 0 only set 0 is asked for; at 1 with three
    // variants the loops ask for 2 * 3 = 6 samples.
    for (i32 s = 0; s <= e->has_sets; ++s)
      for (i32 v = 1; v <= e->variant_count; ++v) {
        SoundBuffer* b = e->get_sample(v, s);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->loaded, 1) << e->file_name(v, s);
      }
  }
  EXPECT_TRUE(kinds[0] && kinds[1] && kinds[2]);
  EXPECT_TRUE(sets);
}

TEST(DemoMusicTest, EveryCueHasItsRoutineAndTune) {
  std::filesystem::path music = content() / "MUSIC";
  if (!std::filesystem::exists(music)) GTEST_SKIP() << "no content folder";
  plat::MusicSettings settings;
  std::string error;
  ASSERT_TRUE(plat::parse_music_settings(kvtools::read_text_file(music / "audiopath1.aud"), settings, error)) << error;
  std::vector<plat::MusicCue> cues;
  ASSERT_TRUE(plat::parse_music_cues(kvtools::read_text_file(music / "script1.spt"), cues, error)) << error;
  std::vector<std::string> names;
  // Cues 4 and 5 draw one of several routines at random, so asking for their names would check a
  // different one each run. The two loops below add every candidate instead.
  for (int cue = 1; cue <= SoundMan::kCueCount; ++cue)
    if (cue != 4 && cue != 5) names.push_back(SoundMan::music_routine(cue));
  for (int i = 1; i <= 6; ++i) names.push_back("MusicRestaurant" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) names.push_back("MusicAdventure" + std::to_string(i));
  for (const std::string& n : names) EXPECT_NE(plat::find_music_cue(cues, n), nullptr) << n;
  for (const plat::MusicCue& c : cues) {
    // A stop cue plays no file, so there is no tune to look for.
    if (c.kind == plat::MusicCue::Kind::stop) continue;
    // The tune source keeps the full file name and adds to it: T.MID comes from T.MID.tune.
    std::filesystem::path tune = music / (c.file + ".tune");
    ASSERT_TRUE(std::filesystem::exists(tune)) << tune;
    kvtools::Bytes midi = kvtools::build_tune_source(tune);
    EXPECT_TRUE(plat::midi_file_valid(midi.data(), midi.size())) << c.file;
  }
}
