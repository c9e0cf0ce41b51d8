// The shell's audio steps, through the seam the program installs.
#include "audio/audio_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "audio/direct_music_player.h"
#include "audio/sound_3d.h"
#include "audio/sound_res.h"
#include "lib/midi_writer.h"
#include "lib/music_files_writer.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/music/music_performance.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

TEST(AudioLinkTest, StartFrameAndShutdownSteps) {
  std::string dir = kvtest::fresh_dir("audio_link");
  // The working directory belongs to the whole process, so the test moves into its own fresh
  // folder here and goes back to the shared one in its last step.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  kvtest::write_text(dir + "/MUSIC/audiopath1.aud", kvtools::write_music_settings(plat::MusicSettings{}));
  kvtest::write_text(dir + "/MUSIC/script1.spt", "MusicTitleTrack play T.MID loop 0\nStopMusic stop 0\n");
  kvtools::MidiSong song;
  song.tracks.push_back({"t", 0, 0, {{0, 480, 60, 90}}});
  kvtest::write_file(dir + "/MUSIC/T.MID", kvtools::make_midi(song));
  // Music needs a sound font, effects do not. With no font the script stays unloaded, which is
  // also a pass, and the stream checks below are left out.
  bool font = plat::file_exists("/usr/share/sounds/sf2/TimGM6mb.sf2");

  AudioLink link;
  {
    SeamSwap<AudioSeam> swap(audio_seam, install_audio_seam, link);
    std::string log;
    auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
    audio_seam().init();
    ASSERT_TRUE(sound_3d.is_open());
    // This comes before the music starts, so that the pump() call below is what fills the stream
    // and the buffer count does not depend on a thread's timing.
    direct_music.set_pump_thread(false);
    audio_seam().start_music(nullptr, (dir + "\\MUSIC\\").c_str());
    plat::set_debug_output_capture(old);
    EXPECT_NE(log.find("sound: device open"), std::string::npos) << log;
    EXPECT_EQ(audio_seam().music_script_loaded(), font) << log;

    audio_seam().set_music_volume(80);
    audio_seam().set_effects_volume(60);
    EXPECT_FLOAT_EQ(sound_3d.listener()->gain, 0.6f);
    audio_seam().play_music(3);
    audio_seam().stop_all_sounds(0, 1);
    if (font) {
      // Each step of volume below 100 costs 96 units: (80 - 100) * 96 = -1920.
      EXPECT_EQ(direct_music.get_default_audio_path()->volume(), -1920);
      direct_music.pump();
      EXPECT_GT(direct_music.performance()->stats().buffers_rendered, 0u);
    }

    // The script goes before the device it plays through, and the player itself is released last.
    audio_seam().destroy_music_script();
    EXPECT_FALSE(audio_seam().music_script_loaded());
    audio_seam().deinit();
    EXPECT_FALSE(sound_3d.is_open());
    direct_music.release();
    direct_music.set_pump_thread(true);
  }
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}
