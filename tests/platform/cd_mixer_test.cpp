// The CD drive and the mixer control on a machine without either: every
// call fails quietly and changes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cd_audio.h"
#include "platform/mixer_line.h"
#include "support/test_support.h"

TEST(CdAudioTest, NoDriveFailsEverything) {
  // A missing node, and a plain file that is no CD-ROM drive.
  const std::string dir = kvtest::fresh_dir("cd_audio");
  const std::string plain = dir + "/cdrom";
  kvtest::write_file(plain, {1, 2, 3});
  for (const std::string& path : {dir + "/none", plain}) {
    plat::CdAudio drive(path.c_str());
    EXPECT_FALSE(drive.open(false)) << path;
    EXPECT_FALSE(drive.open(true)) << path;
    EXPECT_FALSE(drive.is_open());
    // Preset to a value no failed call would plausibly write, so a changed count shows.
    u32 count = 7;
    bool playing = true;
    EXPECT_FALSE(drive.track_count(count));
    EXPECT_EQ(count, 7u);
    EXPECT_FALSE(drive.play(1, 2, true));
    EXPECT_FALSE(drive.stop());
    EXPECT_FALSE(drive.playing(playing));
    // Neither open succeeded, so close must cope with a drive that was not opened.
    drive.close();
  }
}

TEST(CdAudioTest, InstalledDriveStandsIn) {
  plat::CdAudio& machine = plat::cd_audio();
  plat::CdAudio other("/nonexistent/cdrom");
  // The setter returns the drive installed before, or null when the machine's own was in use.
  // Passing null brings the machine's own back, which must happen before the local drive goes out
  // of scope.
  EXPECT_EQ(plat::set_cd_audio(&other), nullptr);
  EXPECT_EQ(&plat::cd_audio(), &other);
  EXPECT_EQ(plat::set_cd_audio(nullptr), &other);
  EXPECT_EQ(&plat::cd_audio(), &machine);
}

TEST(MixerLineTest, MissingCardOrElementReadsAndWritesNothing) {
  plat::MixerLine no_card("no-such-card", "CD");
  // The made-up element name makes this line fail even on a machine that has a sound card.
  plat::MixerLine no_element(plat::MixerLine::kDefaultCard, "No Such Element");
  for (plat::MixerLine* line : {&no_card, &no_element}) {
    plat::MixerLine::Reading r{1, 2, 3};
    EXPECT_FALSE(line->read(r));
    EXPECT_EQ(r.value, 3);
    EXPECT_FALSE(line->write(10));
  }
  plat::MixerLine& machine = plat::mixer_line();
  EXPECT_EQ(plat::set_mixer_line(&no_card), nullptr);
  EXPECT_EQ(&plat::mixer_line(), &no_card);
  // The installed line is a local object, so it is taken out before the test ends.
  plat::set_mixer_line(nullptr);
  EXPECT_EQ(&plat::mixer_line(), &machine);
}
