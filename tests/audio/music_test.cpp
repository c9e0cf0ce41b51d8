#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/music_segment.h"
#include "audio_fixture.h"
#include "core/misc.h"
#include "lib/midi_writer.h"
#include "lib/music_files_writer.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/music/music_performance.h"

using plat::MusicCue;

namespace {

// The font is looked up on the host and not supplied by the tests.
constexpr const char* kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

kvtools::Bytes tune(uint8_t program, uint8_t first_pitch, int notes) {
  kvtools::MidiSong song;
  kvtools::MidiTrack t;
  t.program = program;
  // Notes of 240 ticks follow each other without a gap, rising a semitone at a time and starting
  // over after twelve. tune(9, 84, 4) plays pitches 84 to 87 and ends at tick 960; the 64 notes of
  // the title end at 15360.
  for (int i = 0; i < notes; ++i) t.notes.push_back({uint32_t(i) * 240, 240, uint8_t(first_pitch + i % 12), 110});
  song.tracks.push_back(t);
  return kvtools::make_midi(song);
}

class MusicTest : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // Without the thread, buffers are rendered only when a test calls pump(), which makes the
    // counters repeatable.
    direct_music.set_pump_thread(false);
    // The fallback list is static and shared by all tests. Some replace it, so it is saved here
    // and put back in TearDown().
    fallbacks_ = DirectMusicPlayer::sound_font_fallbacks();
  }
  void TearDown() override {
    DirectMusicPlayer::set_sound_font_fallbacks(fallbacks_);
    AudioTest::TearDown();
  }

  bool have_font() const { return plat::file_exists(kFont); }

  // MUSIC\ with the settings file, the cue file and two tunes.
  void put_music(const std::vector<MusicCue>& cues) {
    // Rate and gain are fixed here so that the loudness the tests measure does not follow the
    // default settings.
    plat::MusicSettings s;
    s.sample_rate = 44100;
    s.gain = 0.8f;
    kvtest::write_text(dir_ + "/MUSIC/audiopath1.aud", kvtools::write_music_settings(s));
    kvtest::write_text(dir_ + "/MUSIC/script1.spt", kvtools::write_music_cues(cues));
    put("MUSIC/TITLE.MID", tune(0, 60, 64));
    put("MUSIC/JINGLE.MID", tune(9, 84, 4));
  }

  static std::vector<MusicCue> standard_cues() {
    // The cue says title.mid while the file is written as TITLE.MID, so every test that plays it
    // also relies on names matching without regard to case.
    return {{"MusicTitleTrack", MusicCue::Kind::play, "title.mid", true, 0, 0},
            {"Message", MusicCue::Kind::jingle, "JINGLE.MID", false, -100, 0},
            {"StopMusic", MusicCue::Kind::stop, "", false, 0, 200},
            {"FadeOutTitleTrack", MusicCue::Kind::stop, "", false, 0, 0},
            {"Missing", MusicCue::Kind::play, "NONE.MID", false, 0, 0}};
  }

  // Writes the files, starts the player and returns what was logged meanwhile. The earlier capture
  // is put back before returning, because the lambda refers to a local string.
  std::string start(const std::vector<MusicCue>& cues) {
    put_music(cues);
    std::string log;
    auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
    start_music_player(nullptr, (dir_ + "\\MUSIC\\").c_str());
    plat::set_debug_output_capture(old);
    return log;
  }

  // Renders the mix in steps, pumping the stream between them.
  std::vector<i16> play_for(u32 frames) {
    std::vector<i16> all;
    // Whole steps of 1024 frames are rendered, so the length is rounded up: 44100 frames take 44
    // steps and give 45056. Pumping comes first in each step so that the buffers just played are
    // refilled before the device needs them.
    for (u32 done = 0; done < frames; done += 1024) {
      direct_music.pump();
      std::vector<i16> part = render(1024);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }

  // The figures are returned by value, so a test can keep one reading and compare it with a later
  // one.
  plat::MusicPerformance::Stats stats() { return direct_music.performance()->stats(); }

  std::vector<std::string> fallbacks_;
};

}  // namespace

TEST_F(MusicTest, TitleCuePlaysIntoTheStream) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  std::string log = start(standard_cues());
  ASSERT_NE(music_script, nullptr) << log;
  // The game's folder given with '\' is logged as the host's path.
  EXPECT_NE(log.find("music: cue file " + dir_ + "/MUSIC/script1.spt with 5 routines"), std::string::npos) << log;
  // A routine whose file is absent is reported while loading, but does not stop the other routines
  // from being usable.
  EXPECT_NE(log.find(dir_ + "/MUSIC/NONE.MID missing"), std::string::npos) << log;
  EXPECT_EQ(log.find('\\'), std::string::npos) << log;
  EXPECT_EQ(stats().state, 0x1011);  // AL_INITIAL: nothing yet

  // Routine names match without regard to case: the cue file spells it MusicTitleTrack.
  EXPECT_EQ(music_script->call_routine("musictitletrack"), S_OK);
  direct_music.pump();
  auto st = stats();
  EXPECT_EQ(st.state, 0x1012);  // AL_PLAYING
  // A single pump() fills the whole queue, not just one buffer.
  EXPECT_EQ(st.queued, plat::MusicPerformance::kStreamBuffers);
  EXPECT_GT(st.last_peak, 500);
  u64 rendered = st.buffers_rendered;
  std::vector<i16> mix = play_for(44100);
  // The queue has a fixed number of buffers, so the count can keep rising only if played ones are
  // reused.
  EXPECT_GT(stats().buffers_rendered, rendered + 10);  // played buffers came back and were refilled
  EXPECT_GT(audiotest::peak(mix), 500);
  EXPECT_EQ(stats().state, 0x1012);
}

TEST_F(MusicTest, StopWithAFadeEndsTheStream) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  ASSERT_NE(music_script, nullptr);
  music_script->call_routine("MusicTitleTrack");
  // The piece must be sounding before the stop, or there would be nothing to fade.
  play_for(8192);
  EXPECT_EQ(music_script->call_routine("StopMusic"), S_OK);
  // This leaves time for the fade, for notes dying away and for the buffers already queued. Only
  // when all of them have played does the queue reach 0 and the source stop.
  play_for(44100);
  auto st = stats();
  EXPECT_EQ(st.queued, 0);
  EXPECT_EQ(st.state, 0x1014);  // AL_STOPPED
  // Silence may still carry a little dither, hence 2 and not 0.
  EXPECT_LE(audiotest::peak(play_for(4096)), 2);
  // A new piece starts the stream again.
  music_script->call_routine("MusicTitleTrack");
  direct_music.pump();
  EXPECT_EQ(stats().state, 0x1012);
}

TEST_F(MusicTest, JingleSoundsOverThePieceOrAlone) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  ASSERT_NE(music_script, nullptr);
  // Alone: once it has ended and died away the stream runs dry.
  EXPECT_EQ(music_script->call_routine("Message"), S_OK);
  direct_music.pump();
  EXPECT_GT(stats().last_peak, 100);
  // 352800 frames, far longer than the four notes, so that the sound after the last note has gone
  // as well.
  play_for(44100 * 8);
  EXPECT_EQ(stats().queued, 0);
  EXPECT_EQ(stats().state, 0x1014);
  // Over the piece: the piece plays on after it.
  music_script->call_routine("MusicTitleTrack");
  play_for(4096);
  EXPECT_EQ(music_script->call_routine("Message"), S_OK);
  play_for(44100 * 8);
  // The same wait as above, but now the queue stays full: the end of a jingle must not end the
  // looping piece underneath it.
  EXPECT_EQ(stats().queued, plat::MusicPerformance::kStreamBuffers);
  EXPECT_GT(stats().last_peak, 100);
}

TEST_F(MusicTest, UnknownRoutineAndMissingFileFail) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  ASSERT_NE(music_script, nullptr);
  EXPECT_EQ(music_script->call_routine("NoSuchCue"), MusicScript::kNotFound);
  // The routine exists but its file does not, which is a different answer from an unknown routine.
  EXPECT_EQ(music_script->call_routine("Missing"), E_FAIL);
  EXPECT_EQ(music_script->call_routine(nullptr), E_POINTER);
  i32 v = 7;
  // A variable that was never set cannot be read; setting it creates it, and its name too matches
  // in either case.
  EXPECT_EQ(music_script->get_variable_number("Level", &v), MusicScript::kNotFound);
  EXPECT_EQ(music_script->set_variable_number("Level", 3), S_OK);
  EXPECT_EQ(music_script->get_variable_number("LEVEL", &v), S_OK);
  // v started at 7, so 3 can only have come from the read.
  EXPECT_EQ(v, 3);
}

TEST_F(MusicTest, MusicIsHeardWithEffectsAtZero) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  sound_man.init();
  // Effects volume sets the listener's gain, which bears on everything heard through it. The music
  // stream has to stay audible even at 0.
  sound_man.set_effects_volume(0);
  sound_man.set_music_volume(100);
  sound_man.play_music(3);
  std::vector<i16> mix = play_for(8192);
  // The first 4096 samples are dropped so that the start of the piece and any gliding gain do not
  // decide the result.
  EXPECT_GT(audiotest::peak(std::vector<i16>(mix.begin() + 4096, mix.end())), 500);
}

TEST_F(MusicTest, MusicVolumeGoesToTheStream) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  sound_man.init();
  sound_man.set_music_volume(0);
  // Full volume is 0 and each step below it takes off 96 hundredths of a decibel, so 0 gives -9600
  // and 50 gives -4800.
  EXPECT_EQ(direct_music.get_default_audio_path()->volume(), -9600);
  sound_man.set_music_volume(50);
  EXPECT_EQ(direct_music.get_default_audio_path()->volume(), -4800);
  // The gain in the stats is read after a pump(), which carries the new volume to the stream.
  direct_music.pump();
  // Hundredths of a decibel become an amplitude factor through 10^(v / 2000): -4800 is -48 dB, or
  // about 0.004.
  EXPECT_NEAR(stats().gain, std::pow(10.0, -4800 / 2000.0), 1e-6);
  EXPECT_EQ(direct_music.set_volume(500, 0), S_OK);  // clamped to 0 dB
  direct_music.pump();
  EXPECT_FLOAT_EQ(stats().gain, 1.0f);
}

TEST_F(MusicTest, CuesOutsideTheTableDoNothing) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  // Both routines play a piece, even the one named StopMusic. A number outside the table that
  // reached either of them would render buffers, so a count of 0 shows that none did.
  start({{"StopMusic", MusicCue::Kind::play, "TITLE.MID", true, 0, 0},
         {"ExteriorUpgrade", MusicCue::Kind::play, "TITLE.MID", true, 0, 0}});
  ASSERT_NE(music_script, nullptr);
  sound_man.play_music(0);
  sound_man.play_music(30);
  sound_man.play_music(-5);
  direct_music.pump();
  EXPECT_EQ(stats().buffers_rendered, 0u);
  // The highest cue number tried that must work, right beside the refused 30.
  sound_man.play_music(29);  // "ExteriorUpgrade"
  direct_music.pump();
  EXPECT_GT(stats().buffers_rendered, 0u);
  EXPECT_STREQ(SoundMan::music_routine(8), "CookingContestScoreBoard");
  // The track is drawn apart from the game's generator, which the shell's
  // music timer must not move.
  const u32 seed = misc.get_seed();
  std::string r4 = SoundMan::music_routine(4);
  // Comparing as text is enough here because the numbers have one digit.
  EXPECT_TRUE(r4 >= "MusicRestaurant1" && r4 <= "MusicRestaurant6") << r4;
  std::string r5 = SoundMan::music_routine(5);
  EXPECT_TRUE(r5 >= "MusicAdventure1" && r5 <= "MusicAdventure3") << r5;
  EXPECT_EQ(misc.get_seed(), seed);
}

TEST_F(MusicTest, WithoutTheMusicFolderEveryCallIsQuiet) {
  std::string log;
  auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
  start_music_player(nullptr, (dir_ + "\\MUSIC\\").c_str());
  plat::set_debug_output_capture(old);
  EXPECT_NE(log.find("music: off, no music folder"), std::string::npos) << log;
  EXPECT_EQ(music_script, nullptr);
  // Volume may be set every frame, so the refusal has to be the same each time and not only on the
  // first call.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(direct_music.set_volume(-100, 0), E_UNEXPECTED);
  sound_man.init();
  sound_man.set_music_volume(70);
  // sound_man must cope with a null music_script; getting through these calls is the check.
  sound_man.play_music(3);
}

TEST_F(MusicTest, WithoutASoundFontMusicIsOff) {
  // The settings written by start() leave the choice to the fallback list, so a list with one
  // absent path leaves no font at all.
  DirectMusicPlayer::set_sound_font_fallbacks({"/no/such/font.sf2"});
  std::string log = start(standard_cues());
  EXPECT_NE(log.find("music: off, no sound font (looked for /no/such/font.sf2)"), std::string::npos) << log;
  EXPECT_EQ(music_script, nullptr);
  EXPECT_EQ(direct_music.set_volume(0, 0), E_UNEXPECTED);
  EXPECT_EQ(direct_music.get_default_audio_path(), nullptr);
}

TEST_F(MusicTest, SettingsFileChoosesTheFont) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  put_music(standard_cues());
  // The font is stored as Mine.sf2, named mine.SF2 in the settings and reached through a folder
  // written in lower case. All three have to meet.
  std::filesystem::copy_file(kFont, dir_ + "/MUSIC/Mine.sf2");
  kvtest::write_text(dir_ + "/MUSIC/audiopath1.aud",
                     "rate 22050\nreverb off\nchorus off\ngain 1\nsoundfont mine.SF2\n");
  // An empty list rules out the system font, so a path that opens proves the settings' own font
  // was used.
  DirectMusicPlayer::set_sound_font_fallbacks({});
  std::string log;
  auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
  start_music_player(nullptr, (dir_ + "\\music\\").c_str());
  plat::set_debug_output_capture(old);
  EXPECT_NE(log.find("Mine.sf2"), std::string::npos) << log;
  ASSERT_NE(direct_music.get_default_audio_path(), nullptr);
  // put_music() first wrote 44100, so 22050 shows that the replaced settings were the ones read.
  EXPECT_EQ(direct_music.get_default_audio_path()->settings().sample_rate, 22050u);
}

TEST_F(MusicTest, MissingOrBrokenFilesLeaveMusicOff) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  put_music(standard_cues());
  std::string folder = dir_ + "\\MUSIC\\";
  // The start is done by hand here, in the order it needs: the player, the search folder, the
  // audio path and then the script. A failure at one stage must not spoil a later try with a good
  // file.
  ASSERT_EQ(direct_music.init(nullptr, 128, 1), S_OK);
  direct_music.set_search_directory(folder.c_str());
  EXPECT_EQ(direct_music.set_default_audio_path_from_file("none.aud"), E_FAIL);
  kvtest::write_text(dir_ + "/MUSIC/bad.aud", "rate 44100\nreverb maybe\n");
  EXPECT_EQ(direct_music.set_default_audio_path_from_file("bad.aud"), E_FAIL);
  ASSERT_EQ(direct_music.set_default_audio_path_from_file("audiopath1.aud"), S_OK);
  MusicScript* script = nullptr;
  EXPECT_EQ(direct_music.create_script(&script, "none.spt"), E_FAIL);
  EXPECT_EQ(script, nullptr);
  // The word where "loop" may stand is not a known one, and a single bad line refuses the whole
  // file.
  kvtest::write_text(dir_ + "/MUSIC/bad.spt", "Title play TITLE.MID sometimes 0\n");
  EXPECT_EQ(direct_music.create_script(&script, "bad.spt"), E_FAIL);
  EXPECT_EQ(script, nullptr);
  // The file is good this time; only the place to store the script is null.
  EXPECT_EQ(direct_music.create_script(nullptr, "script1.spt"), E_POINTER);
}

TEST_F(MusicTest, SegmentsPlayOnlyOnceDownloaded) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  MusicSegment* seg = nullptr;
  ASSERT_EQ(direct_music.create_segment_from_file(&seg, "TITLE.MID", false, true), S_OK);
  // The segment was created without being downloaded, so it has no synthesiser to play on yet.
  EXPECT_EQ(seg->play(0, nullptr), E_FAIL);
  EXPECT_EQ(seg->download(nullptr), S_OK);
  EXPECT_EQ(seg->set_repeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
  EXPECT_EQ(seg->play(0, nullptr), S_OK);
  EXPECT_TRUE(seg->is_playing());
  direct_music.pump();
  EXPECT_GT(stats().last_peak, 100);
  EXPECT_EQ(seg->stop(0), S_OK);
  EXPECT_FALSE(seg->is_playing());
  // A value the test can recognise later: calls that fail or are not supported must leave the
  // caller's pointer as it was, not clear it.
  void* untouched = &seg;
  EXPECT_EQ(seg->get_style(&untouched, 0), E_NOTIMPL);
  // The caller owns a segment it created and deletes it before the player goes.
  delete seg;

  // Also only a marker, never followed as a pointer; it is compared again below.
  MusicSegment* other = reinterpret_cast<MusicSegment*>(&untouched);
  EXPECT_EQ(direct_music.create_segment_from_file(&other, "NONE.MID", true, true), E_FAIL);
  EXPECT_EQ(direct_music.create_segment_from_resource(&other, "TITLE", "MIDI", true, true), E_FAIL);
  EXPECT_EQ(direct_music.create_chord_map_from_file(&untouched, "a.cdm"), E_NOTIMPL);
  EXPECT_EQ(direct_music.create_style_from_file(&untouched, "a.sty"), E_NOTIMPL);
  EXPECT_EQ(direct_music.get_motif_from_style(&other, "a.sty", "m"), E_NOTIMPL);
  EXPECT_EQ(untouched, &seg);
  EXPECT_EQ(other, reinterpret_cast<MusicSegment*>(&untouched));

  // A segment made before the path exists cannot download.
  MusicSegment early(nullptr, nullptr, nullptr);
  // No performance at all gives its own code, unlike the E_FAIL of a segment that merely was not
  // downloaded.
  EXPECT_EQ(early.play(0, nullptr), CO_E_NOTINITIALIZED);
}

TEST_F(MusicTest, DeviceCloseTakesTheStreamFirst) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  start(standard_cues());
  music_script->call_routine("MusicTitleTrack");
  direct_music.pump();
  destroy_music_script();
  // The stream's source and buffers belong to the device, so closing the device must close the
  // stream first, even in the middle of a piece.
  sound_3d.deinit();
  EXPECT_FALSE(direct_music.performance()->stream_open());
  EXPECT_NE(direct_music.get_default_audio_path(), nullptr);  // the synthesisers stay
  direct_music.pump();                                        // and nothing breaks
}

TEST_F(MusicTest, PumpThreadKeepsTheStreamFilled) {
  if (!have_font()) GTEST_SKIP() << "no General MIDI sound font";
  // SetUp() turned the thread off; it is turned on before start() so that the stream is fed
  // without any pump() from the test.
  direct_music.set_pump_thread(true);
  start(standard_cues());
  ASSERT_NE(music_script, nullptr);
  music_script->call_routine("MusicTitleTrack");
  // The thread runs in real time, so the test polls for up to five seconds. The check after the
  // loop tells a full queue from a timeout.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (stats().buffers_rendered < u64(plat::MusicPerformance::kStreamBuffers) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(stats().buffers_rendered, u64(plat::MusicPerformance::kStreamBuffers));
  render(4096);  // the device plays while the thread renders
  // The stream is closed while the thread is still enabled, so closing has to work alongside it.
  direct_music.close_stream();
}
