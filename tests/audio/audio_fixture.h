#pragma once
// Each audio test runs in a folder of its own on a loopback sound device:
// nothing is heard, time passes only when the test renders, and the mix can
// be read back sample by sample. Data files are made with the writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/recording_seams.h"
#include "app/sys.h"
#include "audio/direct_music_player.h"
#include "audio/music_script.h"
#include "audio/seams/sound_firm_seam.h"
#include "audio/seams/sound_traffic_seam.h"
#include "audio/seams/sound_unit_seam.h"
#include "audio/sound_3d.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "core/game_set.h"
#include "core/view_focus.h"
#include "lib/set_writer.h"
#include "lib/sound_table.h"
#include "lib/wav_source.h"
#include "lib/wav_writer.h"
#include "support/test_support.h"

namespace audiotest {

inline constexpr u32 kRate = 22050;

// A tone of `frames` frames, loud enough to be heard in the mix.
inline kvtools::Bytes tone_wav(u32 frames = 2205, u16 channels = 1) {
  std::vector<int16_t> s(size_t(frames) * channels);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(12000 * std::sin(double(i / channels) * 0.2));
  return kvtools::make_wav16(kRate, channels, s);
}

inline i32 peak(const std::vector<i16>& mix) {
  i32 p = 0;
  for (i16 v : mix) p = std::max(p, std::abs(i32(v)));
  return p;
}

// The SOUND gameplay constants the manager reads.
inline std::map<std::string, std::string>& constants() {
  static std::map<std::string, std::string> c;
  return c;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_TRUE(sound_3d.init_loopback(44100));
    saved_running_ = sys.running, saved_quit_ = sys.quit, saved_speed_ = sys.speed;
    saved_game_ms_ = sys.game_ms, saved_last_ms_ = sys.last_ms;
    sys.running = 1, sys.quit = 0, sys.speed = 1;
    constants() = {{"ambiMinZ", "100"}, {"ambiMaxZ", "1100"},  {"hornRand", "5"},    {"hornMinC", "2"},
                   {"hornMaxC", "300"}, {"unitTmRg", "70000"}, {"cbm~Dela", "60000"}};
    game.on_gameplay_value = [](const char* section, const char* key) -> const char* {
      if (std::string(section) != "SOUND") return nullptr;
      auto it = constants().find(key);
      return it == constants().end() ? nullptr : it->second.c_str();
    };
  }

  void TearDown() override {
    sound_man.deinit();
    sound_man.car_ambience = 0;
    sound_res.deinit();
    destroy_music_script();
    sound_3d.deinit();
    direct_music.release();
    direct_music.set_pump_thread(true);
    game_set.deinit();
    sys.running = saved_running_, sys.quit = saved_quit_, sys.speed = saved_speed_;
    sys.game_ms = saved_game_ms_, sys.last_ms = saved_last_ms_;
    static SilentSoundTrafficSeam silent_traffic;
    static SilentSoundFirmSeam silent_firm;
    static SilentSoundUnitSeam silent_unit;
    reset_view_focus();
    install_sound_traffic_seam(silent_traffic);
    install_sound_firm_seam(silent_firm);
    install_sound_unit_seam(silent_unit);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  void put(const std::string& file, const kvtools::Bytes& bytes) { kvtest::write_file(dir_ + "/" + file, bytes); }

  // RESOURCE\WAVE.RES with these records.
  void put_samples(std::vector<kvtools::ResRecord> records) {
    put("RESOURCE/WAVE.RES", kvtools::make_sample_archive(std::move(records)));
  }

  // RESOURCE\STD.SET with table SOUND, opened as the active package, and
  // the table loaded.
  void load_sound_table(const std::vector<kvtools::SoundTableRow>& rows) {
    put("RESOURCE/STD.SET",
        kvtools::make_set("STD", "Standard", {{"SOUND", kvtools::make_dbf(kvtools::make_sound_table(rows))}}));
    game_set.init();
    game_set.open_set(game_set.find_set("STD"));
    sound_res.init();
  }

  std::vector<i16> render(u32 frames) {
    std::vector<i16> out(size_t(frames) * 2);
    sound_3d.render_loopback(out.data(), frames);
    return out;
  }

  std::string dir_;
  // The gameplay constants and the title-side screens the manager asks for.
  RecordingGameSeam game;
  RecordingPanelSeam panels;

 private:
  SeamSwap<GameSeam> game_swap_{game_seam, install_game_seam, game};
  SeamSwap<PanelSeam> panel_swap_{panel_seam, install_panel_seam, panels};
  u8 saved_running_ = 0, saved_quit_ = 0;
  i16 saved_speed_ = 0;
  u32 saved_game_ms_ = 0, saved_last_ms_ = 0;
};

}  // namespace audiotest
