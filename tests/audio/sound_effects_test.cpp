/*
 * Drives SoundEffects against an AudioDevice and reads back which device slots it filled. The
 * fixture writes one archive to disk and opens the device with another; a test then calls init(),
 * queues requests and lets process() turn them into playing sounds. started() reads the result
 * from the device's slots and recognises a sound by its data size. leave_free() creates a shortage
 * of slots and has to run before process().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "audio/sound_effects.h"
#include "audio_device_fixture.h"
#include "core/err.h"
#include "core/mem.h"

using audiotest::AudioDeviceTest;
using audiotest::pcm16_wav;

namespace {

// Effects 1..3 (own archive): A, B, C; 4..6 (device archive): D, E and a
// long name. Each has its own data size, which tells what played.
class SoundEffectsTest : public AudioDeviceTest {
 protected:
  void SetUp() override {
    AudioDeviceTest::SetUp();
    put("RESOURCE/A_WAVE1.RES", kvtools::make_sample_archive(
                                    {{"A.WAV", pcm16_wav(100)}, {"B.WAV", pcm16_wav(200)}, {"C.WAV", pcm16_wav(300)}}));
    init_device({{"D.WAV", pcm16_wav(400)}, {"E.WAV", pcm16_wav(500)}, {"F_LONGER_THAN_15.WAV", pcm16_wav(600)}});
  }

  // Takes all but `free` slots with other sounds.
  void leave_free(int free) {
    const kvtools::Bytes other = pcm16_wav(64);
    for (int i = free; i < AudioDevice::kSoundSlots; ++i)
      ASSERT_NE(audio_device.play_sound_image(other.data(), u32(other.size()), 0, 0), 0);
  }

  // (data size, device volume) of what the effects started, in slot order.
  static std::vector<std::pair<u32, i32>> started() {
    std::vector<std::pair<u32, i32>> out;
    for (int i = 0; i < AudioDevice::kSoundSlots; ++i) {
      const AudioDevice::SoundSlot& s = audio_device.sound_slot(i);
      // A slot without a source is free, so that is tested before its buffer is read. Size 64
      // marks the fillers of leave_free(); no effect may share it.
      if (s.source && s.buffer->size != 64) out.push_back({s.buffer->size, s.volume});
    }
    return out;
  }
};

using Started = std::vector<std::pair<u32, i32>>;

}  // namespace

TEST(SoundEffectTest, RequestsKeepTheFourLoudest) {
  SoundEffect e;
  // The first four fill the list; 45 then goes in after 50 and pushes out 20, the quietest.
  for (i32 level : {50, 40, 30, 20, 45}) e.add_request(level, level);
  auto levels = [&e] {
    std::vector<i32> v;
    for (int i = 0; i < e.request_count; ++i) v.push_back(e.requests[i].level);
    return v;
  };
  EXPECT_EQ(levels(), (std::vector<i32>{50, 45, 40, 30}));
  EXPECT_EQ(e.requests[1].pan, 45);  // the pan travels with its level
  e.add_request(10, 0);
  EXPECT_EQ(levels(), (std::vector<i32>{50, 45, 40, 30}));
  e.add_request(60, 0);
  EXPECT_EQ(levels(), (std::vector<i32>{60, 50, 45, 40}));
  // Requests are indexed from 0: this takes out 50 and the later ones move up. Index 3 is then
  // past the end and is ignored.
  e.remove_request(1);
  EXPECT_EQ(levels(), (std::vector<i32>{60, 45, 40}));
  e.remove_request(3);
  EXPECT_EQ(e.request_count, 3);

  SoundEffect ties;
  // loudest() returns an index, not a level: -1 for an empty list, and 1 where two levels of 50
  // tie.
  EXPECT_EQ(ties.loudest(), -1);
  for (i32 level : {30, 50, 50}) ties.add_request(level, 0);
  EXPECT_EQ(ties.loudest(), 1);
  ties.clear();
  EXPECT_EQ(ties.request_count, 0);
}

TEST_F(SoundEffectsTest, EffectsListBothArchives) {
  u32 blocks = mem.block_count();
  SoundEffects fx(&audio_device);
  fx.init();
  EXPECT_EQ(fx.own_count, 3);
  EXPECT_EQ(fx.device_count, 3);
  EXPECT_EQ(fx.effect_count, 6);
  EXPECT_EQ(fx.find("B.WAV"), 2);
  EXPECT_EQ(fx.find("E.WAV"), 5);
  EXPECT_EQ(fx.find("F_LONGER_THAN_15.WAV"), 6);
  EXPECT_EQ(fx.find("X.WAV"), 0);
  // find_fixed() takes a field of a given width: trailing blanks do not count, and characters past
  // the width, such as "xyz" below, are ignored.
  EXPECT_EQ(fx.find_fixed("E.WAV     ", 10), 5);
  EXPECT_EQ(fx.find_fixed("C.WAVxyz", 5), 3);
  EXPECT_EQ(fx.find_fixed("F_LONGER_THAN_15.WAV", 20), 0);  // cut to 15 characters
  EXPECT_STREQ(fx.index_entry(2)->name, "B.WAV");
  EXPECT_STREQ(fx.index_entry(4)->name, "D.WAV");
  EXPECT_EQ(fx.index_entry(0), nullptr);
  EXPECT_EQ(fx.index_entry(7), nullptr);
  // Own effects hold their sound image in memory. Device effects have none and keep a record
  // number instead: 4 less the 3 own effects is record 1.
  EXPECT_NE(fx.effect(1)->image, nullptr);
  EXPECT_EQ(fx.effect(4)->image, nullptr);
  EXPECT_EQ(fx.effect(4)->record, 1);
  fx.deinit();
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST_F(SoundEffectsTest, MissingOwnArchiveIsFatal) {
  std::remove((dir_ + "/RESOURCE/A_WAVE1.RES").c_str());
  SoundEffects fx(&audio_device);
  EXPECT_FATAL(fx.init(), "A_WAVE1.RES");
}

TEST_F(SoundEffectsTest, RequestsBelowLevel10OrSwitchedOffAreIgnored) {
  SoundEffects fx(&audio_device);
  fx.init();
  fx.request(1, 9, 0);
  EXPECT_EQ(fx.effect(1)->request_count, 0);
  fx.request(1, 10, 0);
  EXPECT_EQ(fx.effect(1)->request_count, 1);
  // Numbers outside 1 to 6 and an unknown name are dropped without an error.
  fx.request(0, 50, 0);
  fx.request(7, 50, 0);
  fx.request_by_name("X.WAV", 50, 0);
  fx.request_by_name("E.WAV", 50, 0);
  EXPECT_EQ(fx.effect(5)->request_count, 1);
  // Effect 1 still holds a request made while sound was on, so process() below can show that it
  // empties the list.
  game_config.sound_switch = 0;
  fx.request(2, 90, 0);
  EXPECT_EQ(fx.effect(2)->request_count, 0);
  fx.process();  // switched off: requests are dropped, nothing plays
  EXPECT_EQ(fx.effect(1)->request_count, 0);
  EXPECT_TRUE(started().empty());
  EXPECT_EQ(fx.play_now("A.WAV", full_volume), 0);
}

TEST_F(SoundEffectsTest, EnoughSlotsPlayEveryRequest) {
  SoundEffects fx(&audio_device);
  fx.init();
  leave_free(3);
  // A level becomes a device volume of (level - 100) * 100, so 80 gives -2000 and 60 gives -4000.
  fx.request(1, 80, 0);
  fx.request(1, 60, 0);
  fx.request(2, 70, 0);
  fx.process();
  // Each effect's requests from the last to the first.
  EXPECT_EQ(started(), (Started{{100, -4000}, {100, -2000}, {200, -3000}}));
  EXPECT_EQ(fx.played_counts()[0], 2);
  EXPECT_EQ(fx.effect(1)->request_count, 0);
}

TEST_F(SoundEffectsTest, SlotsForOneEachPlayTheLoudest) {
  SoundEffects fx(&audio_device);
  fx.init();
  // Two slots cannot take three requests but do give both effects one, so effect 1 plays its 80
  // and loses its 60.
  leave_free(2);
  fx.request(1, 60, 0);
  fx.request(1, 80, 0);
  fx.request(4, 70, 0);  // a record of the device archive
  fx.process();
  EXPECT_EQ(started(), (Started{{100, -2000}, {400, -3000}}));
}

TEST_F(SoundEffectsTest, FewSlotsRotateAmongTheEffects) {
  SoundEffects fx(&audio_device);
  fx.init();
  leave_free(1);
  // last_played is an index from 0 and the search starts after it: index 2 is effect 3, whose data
  // size is 300.
  fx.last_played = 1;  // the second effect
  for (i32 n : {1, 2, 3}) fx.request(n, 50, 0);
  fx.process();
  EXPECT_EQ(started(), (Started{{300, -5000}}));
  EXPECT_EQ(fx.last_played, 2);

  // The next frame goes on from there.
  audio_device.stop_sound(audio_device.sound_slot(7).id);
  // After index 2 the turn wraps to index 0, which is effect 1.
  for (i32 n : {1, 2, 3}) fx.request(n, 50, 0);
  fx.process();
  EXPECT_EQ(started(), (Started{{100, -5000}}));
  EXPECT_EQ(fx.last_played, 0);

  // With no slot free nothing starts and the requests are gone.
  fx.request(2, 50, 0);
  fx.process();
  EXPECT_EQ(fx.effect(2)->request_count, 0);
  EXPECT_EQ(fx.last_played, 0);
}

TEST_F(SoundEffectsTest, PlayNowStartsAtOnce) {
  SoundEffects fx(&audio_device);
  fx.init();
  // Returns the device's id of the sound, or 0 when nothing started. Level 50 becomes -5000, while
  // the pan goes through unchanged.
  i32 id = fx.play_now("E.WAV", SoundVolume(50, 1000));
  ASSERT_NE(id, 0);
  EXPECT_EQ(audio_device.sound_slot(0).id, id);
  EXPECT_EQ(audio_device.sound_slot(0).buffer->size, 500u);
  EXPECT_EQ(audio_device.sound_slot(0).volume, -5000);
  EXPECT_EQ(audio_device.sound_slot(0).pan, 1000);
  EXPECT_NE(fx.play_now("B.WAV", full_volume), 0);
  EXPECT_EQ(audio_device.sound_slot(1).buffer->size, 200u);
  EXPECT_EQ(fx.play_now("X.WAV", full_volume), 0);
}

TEST_F(SoundEffectsTest, WithoutSoundsNothingIsKept) {
  audio_device.deinit();
  sound_3d.deinit();
  ASSERT_EQ(audio_device.init(), 1);
  SoundEffects fx(&audio_device);
  fx.init();
  // init() counts as done although no sound can be played, so later calls have to cope with an
  // empty effect list.
  EXPECT_EQ(fx.initialised, 1);
  EXPECT_EQ(fx.enabled, 0);
  fx.request(1, 50, 0);
  fx.process();
  EXPECT_EQ(fx.find("A.WAV"), 0);
  EXPECT_EQ(fx.effect(1), nullptr);
  EXPECT_EQ(fx.play_now("A.WAV", full_volume), 0);
  fx.deinit();
  EXPECT_EQ(fx.initialised, 0);
}

TEST_F(SoundEffectsTest, EffectNumbersStayWithin16Bits) {
  // More records than a 16-bit effect index holds: the device's are cut off.
  std::vector<kvtools::ResRecord> many;
  const kvtools::Bytes tiny = pcm16_wav(2);
  for (int i = 0; i < 32766; ++i) many.push_back({"W" + std::to_string(10000 + i) + ".WAV", tiny});
  put("RESOURCE/A_WAVE1.RES", kvtools::make_sample_archive(std::move(many)));
  SoundEffects fx(&audio_device);
  fx.init();
  // 32766 own records leave one number below the signed 16-bit limit of 32767, so D.WAV gets it
  // and E.WAV is dropped.
  EXPECT_EQ(fx.own_count, 32766);
  EXPECT_EQ(fx.device_count, 1);
  EXPECT_EQ(fx.effect_count, 32767);
  EXPECT_EQ(fx.find("E.WAV"), 0);
  fx.request(32769, 80, 0);  // not an effect
  // Narrowed to a signed 16-bit number, 32768 would turn into -32768, so the range has to be
  // checked before that.
  fx.request(32768, 80, 0);
  fx.request(32767, 50, 0);  // the device's first record
  fx.process();
  EXPECT_EQ(started(), (Started{{400, -5000}}));
}
