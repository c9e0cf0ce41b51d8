// The shell's audio steps, through the entries install_audio_hooks fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/shell_hooks.h"
#include "audio/audio_shell.h"
#include "audio/direct_music_player.h"
#include "audio/sound_3d.h"
#include "lib/midi_writer.h"
#include "lib/music_files_writer.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/music/music_performance.h"
#include "support/test_support.h"

TEST(AudioShellTest, StartFrameAndShutdownSteps) {
  // The hook table is global, so a copy is taken before install_audio_hooks() overwrites its
  // entries, and put back at the end for the tests that follow.
  ShellHooks saved = shell_hooks;
  std::string dir = kvtest::fresh_dir("audio_shell");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  kvtest::write_text(dir + "/MUSIC/audiopath1.aud", kvtools::write_music_settings(plat::MusicSettings{}));
  kvtest::write_text(dir + "/MUSIC/script1.spt", "MusicTitleTrack play T.MID loop 0\nStopMusic stop 0\n");
  kvtools::MidiSong song;
  // One track with a single note: start tick 0, length 480, pitch 60, velocity 90. That is enough
  // for the player to have something to render.
  song.tracks.push_back({"t", 0, 0, {{0, 480, 60, 90}}});
  kvtest::write_file(dir + "/MUSIC/T.MID", kvtools::make_midi(song));
  bool font = plat::file_exists("/usr/share/sounds/sf2/TimGM6mb.sf2");

  install_audio_hooks();
  std::string log;
  auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
  shell_hooks.sound_init();
  ASSERT_TRUE(sound_3d.is_open());
  direct_music.set_pump_thread(false);
  shell_hooks.music_start(nullptr, (dir + "\\MUSIC\\").c_str());
  plat::set_debug_output_capture(old);
  EXPECT_NE(log.find("sound: device open"), std::string::npos) << log;
  // Loading must succeed exactly when the font is present; a script that loads without one fails
  // here too.
  EXPECT_EQ(shell_hooks.music_script_loaded(), font) << log;

  shell_hooks.set_music_volume(80);
  shell_hooks.set_effects_volume(60);
  // Effects volume is a percentage that becomes the listener's gain: 60 gives 0.6.
  EXPECT_FLOAT_EQ(sound_3d.listener()->gain, 0.6f);
  shell_hooks.play_music(3);
  shell_hooks.stop_all_sounds(0, 1);
  // Three frames' worth of the sound upkeep step, run straight after all sounds were stopped, so
  // it has to cope with nothing playing.
  for (int i = 0; i < 3; ++i) shell_hooks.upkeep[upkeep_step::sound_res]();
  if (font) {
    EXPECT_EQ(direct_music.get_default_audio_path()->volume(), -1920);
    direct_music.pump();
    EXPECT_GT(direct_music.performance()->stats().buffers_rendered, 0u);
  }

  shell_hooks.music_script_destroy();
  EXPECT_FALSE(shell_hooks.music_script_loaded());
  shell_hooks.sound_deinit();
  EXPECT_FALSE(sound_3d.is_open());
  direct_music.release();
  // The pump thread setting outlives release(), so it is switched back on by hand.
  direct_music.set_pump_thread(true);
  shell_hooks = saved;
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}
