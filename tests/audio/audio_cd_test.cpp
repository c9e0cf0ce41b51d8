/*
 * Runs the audio device's CD and mixer calls against the fixture's fake drive and mixer, which
 * record what reaches them. The fakes' starting state is set before init_device, because that call
 * opens the drive and saves the mixer value that deinit later puts back. Commands to the drive
 * depend on cd_ok and on the enable switch, while setting the volume ignores the switch but still
 * needs an open CD. The last test swaps the fakes for the machine's own drive and a mixer element
 * that does not exist.
 */
#include <gtest/gtest.h>

#include "audio_device_fixture.h"

using audiotest::AudioDeviceTest;

TEST_F(AudioDeviceTest, CdOpensAloneFirstThenShared) {
  drive.shared_only = true;
  init_device();
  EXPECT_EQ(audio_device.cd_ok, 1);
  // false is the attempt to open the drive alone, true the shared one. The second is made only
  // because the first was refused.
  EXPECT_EQ(drive.opens, (std::vector<bool>{false, true}));

  drive.present = false;
  drive.opens.clear();
  // Opening again after a success can still fail. cd_ok then drops to 0, and the play and state
  // calls below answer 0.
  EXPECT_EQ(audio_device.open_cd(), 0);
  EXPECT_EQ(audio_device.cd_ok, 0);
  EXPECT_EQ(drive.opens.size(), 2u);
  EXPECT_EQ(audio_device.play_cd_track(1, 0), 0);
  EXPECT_EQ(audio_device.cd_playing(), 0);
}

TEST_F(AudioDeviceTest, CdTrackRangeFollowsTheDisc) {
  init_device();
  struct Case {
    i32 track;
    u32 tracks;
    bool count_known;
    u8 from, to;
    bool has_to;
  };
  // The end is the track after the start, and has_to tells whether the drive is given it. 300
  // becomes 300 - 256 = 44, which is past the 12 tracks, so no end is given. With the count taken
  // as 99, track 50 ends at 51 and track 99 has no end.
  const Case cases[] = {
      {11, 12, true, 11, 12, true},    // up to the next track
      {12, 12, true, 12, 13, false},   // the last track plays to the end of the disc
      {300, 12, true, 44, 45, false},  // the low 8 bits
      {50, 0, false, 50, 51, true},    // an unknown count is taken as 99
      {99, 0, false, 99, 100, false},
  };
  for (const Case& c : cases) {
    drive.tracks = c.tracks;
    drive.count_known = c.count_known;
    drive.plays.clear();
    EXPECT_EQ(audio_device.play_cd_track(c.track, 77), 1) << c.track;
    ASSERT_EQ(drive.plays.size(), 1u);
    EXPECT_EQ(drive.plays[0].from, c.from) << c.track;
    EXPECT_EQ(drive.plays[0].to, c.to) << c.track;
    EXPECT_EQ(drive.plays[0].has_to, c.has_to) << c.track;
  }
  drive.accepts = false;
  EXPECT_EQ(audio_device.play_cd_track(3, 0), 0);
}

TEST_F(AudioDeviceTest, CdPlayStateAndStop) {
  init_device();
  ASSERT_EQ(audio_device.play_cd_track(2, 0), 1);
  EXPECT_EQ(audio_device.cd_playing(), 1);
  drive.status_known = false;  // a failed query answers no
  EXPECT_EQ(audio_device.cd_playing(), 0);
  drive.status_known = true;
  audio_device.stop_cd();
  EXPECT_EQ(drive.stops, 1);
  EXPECT_EQ(audio_device.cd_playing(), 0);
}

TEST_F(AudioDeviceTest, CdSwitchedOffDoesNothingButTheMixer) {
  init_device();
  ASSERT_EQ(audio_device.play_cd_track(2, 0), 1);
  // The stop has to come before the switch goes off, since stop_cd does nothing afterwards: the
  // count is still 1 after the call below.
  audio_device.enable_cd(0);  // stops first
  EXPECT_EQ(drive.stops, 1);
  EXPECT_EQ(audio_device.play_cd_track(2, 0), 0);
  audio_device.stop_cd();
  // The drive claims to be playing, so the 0 comes from the switch and not from the drive.
  drive.playing_now = true;
  EXPECT_EQ(audio_device.cd_playing(), 0);
  EXPECT_EQ(drive.plays.size(), 1u);
  EXPECT_EQ(drive.stops, 1);
  audio_device.set_cd_volume(100);
  EXPECT_EQ(mixer.writes, (std::vector<i64>{65535}));
  audio_device.enable_cd(1);
  EXPECT_EQ(audio_device.play_cd_track(2, 0), 1);
}

TEST_F(AudioDeviceTest, CdVolumeScalesToTheControlsBounds) {
  init_device();
  struct Case {
    i64 minimum, maximum;
    i32 level;
    i64 written;
  };
  // The level is a percentage of the distance from minimum to maximum, with the fraction dropped:
  // 65535 * 50 / 100 gives 32767, and -6000 + 6000 * 25 / 100 gives -4500.
  const Case cases[] = {{0, 65535, 50, 32767}, {0, 65535, 0, 0}, {100, 200, 50, 150}, {-6000, 0, 25, -4500}};
  for (const Case& c : cases) {
    mixer.minimum = c.minimum;
    mixer.maximum = c.maximum;
    mixer.writes.clear();
    audio_device.set_cd_volume(c.level);
    EXPECT_EQ(mixer.writes, (std::vector<i64>{c.written})) << c.level;
  }
  // The raw call skips the scaling. The bounds are still -6000 to 0 from the last case, and 1234
  // arrives unchanged.
  audio_device.set_cd_volume_raw(1234);
  EXPECT_EQ(mixer.value, 1234);
  EXPECT_EQ(audio_device.cd_volume_raw(), 1234);
}

TEST_F(AudioDeviceTest, MixerValueIsSavedAndRestored) {
  mixer.value = 40000;
  init_device();
  EXPECT_EQ(saved_cd_volume, 40000);
  audio_device.set_cd_volume(10);
  audio_device.deinit();
  EXPECT_EQ(mixer.value, 40000);
  EXPECT_EQ(drive.closes, 1);
  EXPECT_EQ(audio_device.cd_ok, 0);
}

TEST_F(AudioDeviceTest, WithoutMixerNothingIsSavedOrRestored) {
  mixer.present = false;
  init_device();
  // -1 means that no value was saved.
  EXPECT_EQ(saved_cd_volume, -1);
  EXPECT_EQ(audio_device.cd_volume_raw(), -1);
  audio_device.set_cd_volume(50);
  // The mixer is back before deinit, so the empty write list shows that -1 is not written as a
  // volume.
  mixer.present = true;
  audio_device.deinit();
  EXPECT_TRUE(mixer.writes.empty());
}

TEST_F(AudioDeviceTest, MixerIsReadWithoutTheCdButNotWritten) {
  drive.present = false;
  init_device();
  EXPECT_EQ(audio_device.cd_ok, 0);
  EXPECT_EQ(saved_cd_volume, 40000);
  audio_device.set_cd_volume(50);
  audio_device.set_cd_volume_raw(5);
  audio_device.deinit();
  EXPECT_TRUE(mixer.writes.empty());
}

// The machine's own drive and mixer: on a machine without a CD drive (every
// test machine) the device takes the no-drive path.
TEST_F(AudioDeviceTest, MachineWithoutDriveGivesNoCd) {
  if (plat::file_exists(plat::CdAudio::kDefaultDevice)) GTEST_SKIP() << "this machine has a CD drive";
  plat::set_cd_audio(nullptr);
  plat::MixerLine no_element(plat::MixerLine::kDefaultCard, "No Such Element");
  plat::set_mixer_line(&no_element);
  init_device();
  EXPECT_EQ(audio_device.cd_ok, 0);
  EXPECT_EQ(audio_device.available, 1);
  EXPECT_EQ(saved_cd_volume, -1);
  EXPECT_EQ(audio_device.play_cd_track(1, 0), 0);
  // deinit comes while no_element is still the current line. The fixture's mixer is then set
  // again, because no_element ends with this test.
  audio_device.deinit();
  plat::set_mixer_line(&mixer);
}
