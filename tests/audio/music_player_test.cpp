/*
 * Checks how MusicPlayer chooses between a CD track and the wave file, turns a volume into device
 * levels, and notices that a track has ended. The fixture's drive and mixer record what they are
 * told, while waves run through the real audio_device. Sound moves on only when a test calls
 * render(), so each test decides when a file has played out. init_device() has to come before the
 * player is made, as a player built without a device stays disabled.
 */
#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "audio_device_fixture.h"

using audiotest::AudioDeviceTest;
using audiotest::pcm16_wav;

namespace {

class MusicPlayerTest : public AudioDeviceTest {
 protected:
  // 50000 bytes hold 25000 sixteen-bit samples; tests that need a wave to end quickly or to loop
  // pass 3000, which is 1500 samples.
  void put_demo(u32 bytes = 50000) { put("MUSIC/DEMO.WAV", pcm16_wav(bytes, 44100)); }
};

}  // namespace

TEST_F(MusicPlayerTest, CdFirstPlaysTheNextCdTrackElseTheWave) {
  put_demo();
  init_device();
  {
    MusicPlayer player;
    EXPECT_EQ(player.play(3, MusicPlayer::kCdFirst), 1);
    ASSERT_EQ(drive.plays.size(), 1u);
    EXPECT_EQ(drive.plays[0].from, 4);  // CD tracks are one higher
    EXPECT_EQ(player.handle, 1);
    EXPECT_EQ(player.flags, MusicPlayer::kCd);
    EXPECT_EQ(player.is_playing(3), 1);
    EXPECT_EQ(player.is_playing(2), 0);
    player.set_volume(50);
    // Half of the mixer's 16-bit range, rounded down: 65535 * 50 / 100 = 32767.
    EXPECT_EQ(mixer.writes.back(), 32767);
    EXPECT_EQ(player.stop(), 1);
    EXPECT_EQ(drive.playing_now, false);
    EXPECT_EQ(player.track, 0);
  }
  drive.accepts = false;  // the drive refuses: the wave file streams
  MusicPlayer player;
  EXPECT_EQ(player.play(3, MusicPlayer::kCdFirst), 1);
  EXPECT_EQ(player.flags, 0);
  EXPECT_EQ(player.track, 3);
  // For a streamed wave the handle is the stream's id, and flags of 0 tell it apart from a CD
  // track.
  EXPECT_EQ(audio_device.stream_slot(0).id, player.handle);
  // Track 0 asks whether anything is playing; another number must match the current track.
  EXPECT_EQ(player.is_playing(0), 1);
  EXPECT_EQ(player.is_playing(3), 1);
}

TEST_F(MusicPlayerTest, WaveTracksUseTheEffectsLevel) {
  put_demo();
  game_config.effects_volume = 60;
  init_device();
  MusicPlayer player;
  ASSERT_EQ(player.play(1, 0), 1);
  // Waves lose 100 units for each step below full volume: (60 - 100) * 100 = -4000, and 20 gives
  // -8000 below.
  EXPECT_EQ(audio_device.stream_slot(0).volume, -4000);
  player.set_volume(20);
  EXPECT_EQ(audio_device.stream_slot(0).volume, -8000);
  // A one-shot wave plays while its stream does.
  EXPECT_EQ(player.is_playing(1), 1);
  // 20 * 4096 = 81920 frames, well past the end of the 25000-sample file.
  for (int i = 0; i < 20; ++i) {
    render(4096);
    audio_device.update();
  }
  EXPECT_EQ(player.is_playing(0), 0);
}

TEST_F(MusicPlayerTest, LoopingWavePlaysUntilStopped) {
  put_demo(3000);
  init_device();
  MusicPlayer player;
  ASSERT_EQ(player.play(2, MusicPlayer::kLoopWave), 1);
  EXPECT_EQ(player.handle, 1);
  player.set_volume(30);
  EXPECT_EQ(audio_device.loop_volume(1).level, -7000);
  for (int i = 0; i < 10; ++i) {
    render(4096);
    audio_device.update();
    // One render of 4096 frames already exceeds the 1500 samples, so the track can only still be
    // playing because it loops.
    EXPECT_EQ(player.is_playing(2), 1);
  }
  EXPECT_EQ(player.stop(), 1);
  EXPECT_EQ(player.is_playing(0), 0);
  EXPECT_EQ(audio_device.loop_volume(1).level, -10000);
}

TEST_F(MusicPlayerTest, TracksWithoutFileStartNothing) {
  init_device();
  MusicPlayer player;
  EXPECT_EQ(player.play(1, 0), 0);  // no MUSIC\DEMO.WAV
  EXPECT_EQ(player.track, 0);
  EXPECT_EQ(player.handle, 0);
  // With the file now in place, the tracks below can fail only because their numbers lie outside 1
  // to 10.
  put_demo();
  for (i32 track : {0, 11, -1}) {
    EXPECT_EQ(player.play(track, 0), 0) << track;
    EXPECT_EQ(player.handle, 0);
  }
  EXPECT_EQ(sound_3d.source_count(), 0);
  EXPECT_EQ(MusicPlayer::track_count(), 10);
  EXPECT_STREQ(MusicPlayer::track_name(10), "DEMO.WAV");
  EXPECT_EQ(MusicPlayer::track_name(11), nullptr);
}

TEST_F(MusicPlayerTest, PlayerOfAnUnavailableDeviceDoesNothing) {
  MusicPlayer player;  // the device was never brought up
  EXPECT_EQ(player.enabled, 0);
  EXPECT_EQ(player.stop(), -1);
  EXPECT_EQ(player.play(1, MusicPlayer::kCdFirst), 0);
  EXPECT_EQ(player.is_playing(0), 0);
  player.update();
  EXPECT_TRUE(drive.plays.empty());
}

TEST_F(MusicPlayerTest, NextTrackIsAlwaysTheFirst) {
  MusicPlayer player;
  for (i32 current : {0, 1, 2, 10}) {
    // The clock is moved each time to show that the choice depends neither on the time nor on the
    // current track.
    now = u32(current * 7919);
    EXPECT_EQ(player.next_track(current), 1) << current;
  }
}

TEST_F(MusicPlayerTest, UpdateKeepsATrackGoingWhileTheSwitchIsOn) {
  put_demo(3000);
  init_device();
  MusicPlayer player;
  player.update();  // a one-shot wave of track 1
  EXPECT_EQ(player.track, 1);
  EXPECT_EQ(player.flags, 0);
  i32 first = player.handle;
  EXPECT_NE(first, 0);
  render(10000);  // the short file has played out
  player.update();
  // A new handle shows that the track was started afresh and not merely left alone.
  EXPECT_NE(player.handle, first);
  EXPECT_EQ(player.is_playing(1), 1);

  sys.cd_music_first = 1;
  // Stopping first leaves update() with nothing playing, so it has to choose a source again and
  // now takes the CD. Track 1 is CD track 2.
  player.stop();
  player.update();
  EXPECT_EQ(player.flags, MusicPlayer::kCd);
  EXPECT_EQ(drive.plays.back().from, 2);

  game_config.music_switch = 0;
  // With the switch off, update() also ends the track that is already playing.
  player.update();
  EXPECT_EQ(player.handle, 0);
  EXPECT_EQ(drive.playing_now, false);
}
