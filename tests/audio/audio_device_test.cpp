/*
 * Checks the wave header reader and the volume conversions on plain values, then drives the sound
 * device from init to deinit. The device tests write their files first, bring the device up, play
 * something and look into the slot it landed in. Two clocks move apart from each other: `now` is
 * what the device takes for the time, while samples are used up only by render(). Streams and
 * loops refill their four blocks in update(), so those tests call render() and then update() and
 * check block sizes, file positions and gains after each step.
 */
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "audio/sound_volume.h"
#include "audio/wave_header.h"
#include "audio_device_fixture.h"
#include "core/err.h"
#include "core/mem.h"

using audiotest::AudioDeviceTest;
using audiotest::pcm16_wav;

namespace {

using kvtools::Bytes;
using kvtools::RiffChunk;

// The arguments come in the order of the chunk's fields, but the writer's struct takes rate, bits,
// channels and tag, so the order is turned round here. The result is a 16-byte format body.
Bytes fmt_chunk(u16 tag, u16 channels, u32 rate, u16 bits) {
  return kvtools::wav_fmt_data({rate, bits, channels, tag});
}

// Stereo 16-bit at 44,100 whose frame i is (100 + 4i, -(100 + 4i)), so the
// mix shows which frame plays when.
Bytes counting_stereo(u32 frames) {
  // Neighbouring frames differ by 4 and the tests allow 2, so a mix that is one frame out fails.
  // The values fit 16 bits up to frame 8,166 (100 + 4 x 8,166 = 32,764); longer data would wrap.
  std::vector<int16_t> s;
  for (u32 i = 0; i < frames; ++i) {
    int16_t v = int16_t(100 + 4 * i);
    s.push_back(v);
    s.push_back(int16_t(-v));
  }
  return kvtools::make_wav16(44100, 2, s);
}

}  // namespace

// ---------------------------------------------------------------- wave headers

TEST(WaveHeaderTest, ReadsOnlyTheFirst128BytesAndStaysInTheImage) {
  // A well-formed 16-byte body, shared by the cases that test something other than the format.
  const Bytes pcm = fmt_chunk(1, 1, 22050, 16);
  const Bytes fmt18 = [&] {
    Bytes f = pcm;
    f.push_back(0), f.push_back(0);  // the extra-size word
    return f;
  }();
  // The offset counts from the start of the image to the first sample. Offset and size stay 0 in
  // the refused cases, where they are not compared.
  struct Case {
    const char* what;
    Bytes image;
    bool ok;
    u32 offset = 0, size = 0;
  };
  // The plain offset is 12 (RIFF header) + 8 + 16 (format) + 8 (data header) = 44; a LIST chunk of
  // 8 + 10 bytes moves it to 62. Sizes are cut to the image and then to whole frames: 9 bytes of
  // 16-bit mono give 8, and 1 byte gives none, which is refused. For the wrapping size, 44 +
  // 0xFFFFFFF8 is 36 in 32 bits, the start of that same LIST chunk, so a reader adding in 32 bits
  // would never move on.
  const Case cases[] = {
      {"plain", kvtools::make_wav({22050, 16, 1, 1}, Bytes(100, 1)), true, 44, 100},
      {"chunk before data",
       kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"LIST", Bytes(10, 'x'), {}}, {"data", Bytes(8, 1), {}}}), true, 62,
       8},
      {"format body of 18", kvtools::make_riff_wave({{"fmt ", fmt18, {}}, {"data", Bytes(8, 1), {}}}), true, 46, 8},
      {"data size past the image", kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"data", Bytes(10, 1), 5000u}}), true,
       44, 10},
      {"half a frame over", kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"data", Bytes(9, 1), {}, false}}), true, 44,
       8},
      {"format past byte 128", kvtools::make_riff_wave({{"fmt ", Bytes(120, 0), {}}, {"data", Bytes(8, 1), {}}}),
       false},
      {"short format", kvtools::make_riff_wave({{"fmt ", Bytes(8, 0), {}}, {"data", Bytes(8, 1), {}}}), false},
      {"float samples", kvtools::make_riff_wave({{"fmt ", fmt_chunk(3, 1, 22050, 16), {}}, {"data", Bytes(8, 1), {}}}),
       false},
      {"24 bits", kvtools::make_riff_wave({{"fmt ", fmt_chunk(1, 1, 22050, 24), {}}, {"data", Bytes(6, 1), {}}}),
       false},
      {"three channels", kvtools::make_riff_wave({{"fmt ", fmt_chunk(1, 3, 22050, 16), {}}, {"data", Bytes(6, 1), {}}}),
       false},
      {"rate 0", kvtools::make_riff_wave({{"fmt ", fmt_chunk(1, 1, 0, 16), {}}, {"data", Bytes(8, 1), {}}}), false},
      {"data beyond byte 128",
       kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"LIST", Bytes(100, 'x'), {}}, {"data", Bytes(8, 1), {}}}), false},
      {"chunk size that wraps",
       kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"LIST", Bytes(4, 'x'), 0xFFFFFFF8u}, {"data", Bytes(8, 1), {}}}),
       false},
      {"no samples", kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"data", Bytes(1, 1), {}}}), false},
      {"too short", Bytes(19, 0), false},
  };
  for (const Case& c : cases) {
    WaveHeader h;
    // The reader gets two lengths: how many bytes it may look at, and how long the whole image is.
    // The data size is held to the second one, which is why the plain case reports 100 bytes from
    // offset 44 although they end at 144, past the 128 it can see.
    const u32 head = u32(std::min<size_t>(c.image.size(), kWaveHeaderBytes));
    ASSERT_EQ(read_wave_header(c.image.data(), head, c.image.size(), h), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(h.data_offset, c.offset) << c.what;
    EXPECT_EQ(h.data_size, c.size) << c.what;
  }
  // A file past 4 GiB: the data end stays a 32-bit offset.
  const Bytes huge = kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"data", Bytes(8, 1), 0xFFFFFFFFu}});
  // Only the length passed in is 8 GiB; the buffer itself is tiny. The room left below 0xFFFFFFFF
  // is 0xFFFFFFFF - 44 = 0xFFFFFFD3, an odd number, so it drops to the whole frame 0xFFFFFFD2 and
  // the data ends at 0xFFFFFFFE. The sum is taken in 64 bits so that a wrapped end could not pass.
  WaveHeader h;
  ASSERT_TRUE(read_wave_header(huge.data(), u32(huge.size()), u64(1) << 33, h));
  EXPECT_EQ(u64(h.data_offset) + h.data_size, 0xFFFFFFFEu);
}

// One millisecond is added to the rounded time: 88,200 bytes at 44,100 a second are 2,000 ms and
// give 2,001. The slot tests below count on this extra millisecond.
TEST(WaveHeaderTest, PlayTimeFromTheByteRateOrTheSampleFormat) {
  WaveHeader h;
  h.data_size = 88200;
  h.avg_bytes = 44100;
  EXPECT_EQ(wave_play_ms(h), 2001u);
  h.avg_bytes = 0;  // from 16 bits x 22,050 / 8
  h.bits = 16;
  h.rate = 22050;
  EXPECT_EQ(wave_play_ms(h), 2001u);
  // The byte rate is still 0 here, so this too is worked out from bits and rate.
  h.data_size = 100;  // 2.27 ms rounds to 2
  EXPECT_EQ(wave_play_ms(h), 3u);
}

// Levels run from 0 to 100 and volumes from -10,000 to 0, with 100 units to a level: (30 - 100) x
// 100 = -7,000. The pan passes through unchanged.
TEST(SoundVolumeTest, Conversions) {
  EXPECT_EQ(SoundVolume(30, -200).to_volume().level, -7000);
  EXPECT_EQ(SoundVolume(30, -200).to_volume().pan, -200);
  EXPECT_EQ(SoundVolume(-7000, 5).from_volume().level, 30);
  EXPECT_EQ(full_volume.level, 100);
  EXPECT_EQ(full_volume.pan, 0);
  struct Case {
    i32 x, y, level, pan;
  };
  // The level is 100 - (|x| + |y|) up to a distance of 40 and 0 beyond it, so 40 gives 60 and 41
  // gives 0. The pan is (x - y) x 100 held to 10,000 either way: (-3, -5) gives 92 and 200. The
  // INT_MAX pair makes sure that adding the two distances does not wrap to a small one.
  const Case cases[] = {
      {0, 0, 100, 0},       {10, 0, 90, 1000}, {0, 10, 90, -1000},       {40, 0, 60, 4000},  {41, 0, 0, 4100},
      {-20, 20, 60, -4000}, {20, 20, 60, 0},   {-3, -5, 92, 200},        {25, -25, 0, 5000}, {150, 0, 0, 10000},
      {0, 100, 0, -10000},  {99, 0, 0, 9900},  {INT_MAX, INT_MAX, 0, 0}, {1, 1, 98, 0},
  };
  for (const Case& c : cases) {
    SoundVolume v = SoundVolume::from_offset(c.x, c.y);
    EXPECT_EQ(v.level, c.level) << c.x << "," << c.y;
    EXPECT_EQ(v.pan, c.pan) << c.x << "," << c.y;
  }
  // from_offset gives level 0 for this same offset; with a range passed in it is still heard at
  // half level.
  SoundVolume far = SoundVolume::from_offset_range(150, 0, 300, 200);
  EXPECT_EQ(far.level, 50);
  EXPECT_EQ(far.pan, 10000);
}

// The counter is passed by reference and moves on with each call. After the largest i32 it goes
// back to 1, skipping the negative numbers and 0, because 0 is what the play calls return when
// nothing was started.
TEST(AudioDeviceIdTest, IdsNeverZero) {
  i32 c = 0;
  EXPECT_EQ(AudioDevice::next_id(c), 1);
  c = 2147483646;
  EXPECT_EQ(AudioDevice::next_id(c), 2147483647);
  EXPECT_EQ(AudioDevice::next_id(c), 1);
}

// ---------------------------------------------------------------- set-up

TEST_F(AudioDeviceTest, InitBringsUpTheSoundsAndDeinitGivesEverythingBack) {
  // Taken before anything is loaded, so that the count after deinit shows whether every memory
  // block was given back.
  u32 blocks = mem.block_count();
  put("MUSIC/DEMO.WAV", pcm16_wav(50000));
  init_device({{"A.WAV", pcm16_wav(400)}});
  EXPECT_EQ(audio_device.available, 1);
  EXPECT_EQ(audio_device.sound_ok, 1);
  EXPECT_EQ(audio_device.cd_ok, 1);
  EXPECT_EQ(audio_device.songs_enabled + audio_device.effects_enabled + audio_device.cd_enabled, 3);
  EXPECT_EQ(audio_device.master, 100);
  EXPECT_NE(audio_device.play_sound("A.WAV", 0, 0), 0);
  EXPECT_NE(audio_device.play_stream("MUSIC\\DEMO.WAV", 0, 0), 0);
  EXPECT_NE(audio_device.play_loop("MUSIC\\DEMO.WAV", 0, 0, 0), 0);
  // One source each for the sound, the stream and the loop.
  EXPECT_EQ(sound_3d.source_count(), 3);

  // A second init without deinit gives back what the first held.
  ASSERT_EQ(audio_device.init(), 1);
  EXPECT_EQ(sound_3d.source_count(), 0);
  EXPECT_EQ(audio_device.play_sound("A.WAV", 0, 0) != 0, true);

  audio_device.deinit();
  EXPECT_EQ(audio_device.available, 0);
  EXPECT_EQ(audio_device.sound_ok, 0);
  EXPECT_EQ(sound_3d.source_count(), 0);
  EXPECT_EQ(sound_3d.buffer_count(), 0);
  EXPECT_EQ(mem.block_count(), blocks);
  EXPECT_EQ(audio_device.play_sound("A.WAV", 0, 0), 0);
}

TEST_F(AudioDeviceTest, MissingWaveArchiveIsFatal) { EXPECT_FATAL(audio_device.init(), "A_WAVE2.RES"); }

TEST_F(AudioDeviceTest, WithoutTheSoundDeviceOnlyTheCdComesUp) {
  // The fixture has already opened the loopback device, so it is closed here to make init find no
  // sound.
  sound_3d.deinit();
  drive.present = false;
  ASSERT_EQ(audio_device.init(), 1);  // no archive needed without sounds
  EXPECT_EQ(audio_device.available, 0);
  EXPECT_EQ(audio_device.play_sound_image(nullptr, 0, 0, 0), 0);
  EXPECT_EQ(audio_device.play_stream("MUSIC\\DEMO.WAV", 0, 0), 0);

  drive.present = true;
  // The drive alone is enough to make the device available, while sound_ok stays 0.
  ASSERT_EQ(audio_device.init(), 1);
  EXPECT_EQ(audio_device.available, 1);
  EXPECT_EQ(audio_device.sound_ok, 0);
  EXPECT_EQ(audio_device.cd_ok, 1);
}

// ---------------------------------------------------------------- sounds

TEST_F(AudioDeviceTest, SlotKeepsItsSoundForTheExpectedPlayTime) {
  // 88,200 bytes at 44,100 bytes a second.
  init_device({{"LONG.WAV", pcm16_wav(88200, 22050)}});
  // The slot times are measured from here. The clock does not move while the slots are filled, so
  // they all run out together.
  const u32 start = now;
  for (int i = 0; i < AudioDevice::kSoundSlots; ++i) {
    ASSERT_NE(audio_device.play_sound("LONG.WAV", 0, 0), 0);
    EXPECT_EQ(audio_device.sound_slot(i).length, 2001u);
  }
  EXPECT_EQ(audio_device.play_sound("LONG.WAV", 0, 0), 0);

  // Stopped early: the slots stay taken until 2,001 ms have passed.
  for (int i = 0; i < AudioDevice::kSoundSlots; ++i) audio_device.sound_slot(i).source->stop();
  // The slot is freed only when more than its length has passed: at exactly 2,001 ms it is still
  // held, at 2,002 it is free.
  now = start + 2001;
  EXPECT_EQ(audio_device.free_sound_slots(), 0);
  EXPECT_EQ(audio_device.play_sound("LONG.WAV", 0, 0), 0);
  now = start + 2002;
  i32 id = audio_device.play_sound("LONG.WAV", 0, 0);
  EXPECT_NE(id, 0);
  EXPECT_EQ(audio_device.sound_slot(0).id, id);
  // All eight slots have run out by now and the new sound has taken the first one, which leaves
  // seven.
  EXPECT_EQ(audio_device.free_sound_slots(), 7);
}

TEST_F(AudioDeviceTest, PlayingSoundKeepsItsSlotPastItsTime) {
  init_device({{"A.WAV", pcm16_wav(200)}});
  for (int i = 0; i < AudioDevice::kSoundSlots; ++i) ASSERT_NE(audio_device.play_sound("A.WAV", 0, 0), 0);
  // The samples last under 5 ms, so by the clock alone every slot would be free. A source that
  // still plays holds its slot all the same.
  now += 60000;  // nothing rendered: every source still plays
  EXPECT_EQ(audio_device.free_sound_slots(), 0);
  EXPECT_EQ(audio_device.play_sound("A.WAV", 0, 0), 0);

  i32 id = audio_device.sound_slot(3).id;
  EXPECT_EQ(audio_device.sound_playing(id), 1);
  // stop_sound frees the slot at once, without waiting for the play time, unlike stopping the
  // source directly. The id is dead afterwards, so a second stop returns 0.
  EXPECT_EQ(audio_device.stop_sound(id), 1);
  EXPECT_EQ(audio_device.stop_sound(id), 0);
  EXPECT_EQ(audio_device.sound_playing(id), 0);
  EXPECT_EQ(audio_device.free_sound_slots(), 1);

  EXPECT_EQ(audio_device.any_sound_playing(), 1);
  // 2,000 frames at 44,100 are about 45 ms, well past the end of each sound. No update() follows,
  // so the finished sounds give back their sources without one.
  render(2000);  // every sound has ended
  EXPECT_EQ(audio_device.any_sound_playing(), 0);
  EXPECT_EQ(sound_3d.source_count(), 0);
}

TEST_F(AudioDeviceTest, VolumeAndPanBecomeGainAndDirection) {
  init_device();
  const Bytes mono = pcm16_wav(400);
  const float h = std::sqrt(0.5f);
  struct Case {
    i32 volume, pan;
    float gain, x, z;
  };
  // The gain is 10^(volume / 2000), so -2,000 gives 0.1 and -6,000 gives 0.001. The pan is an
  // angle of up to 90 degrees from straight ahead, with x = sin and z = -cos: 5,000 is 45 degrees
  // and gives h and -h. Values out of range are clamped for the source only; the slot still
  // reports 500 or -12,000.
  const Case cases[] = {
      {0, 0, 1.0f, 0, -1},         {-2000, -10000, 0.1f, -1, 0}, {-10000, 10000, 0.0f, 1, 0},
      {-12000, 5000, 0.0f, h, -h}, {500, 20000, 1.0f, 1, 0},     {-6000, -5000, 0.001f, -h, -h},
  };
  for (const Case& c : cases) {
    i32 id = audio_device.play_sound_image(mono.data(), u32(mono.size()), c.volume, c.pan);
    ASSERT_NE(id, 0);
    // It is slot 0 in each round because the sound is stopped at the end of the one before.
    const AudioDevice::SoundSlot& s = audio_device.sound_slot(0);
    EXPECT_NEAR(gain_of(s.source), c.gain, 1e-5f) << c.volume;
    EXPECT_EQ(s.source->relative, 1);
    EXPECT_NEAR(s.source->position[0], c.x, 1e-5f) << c.pan;
    EXPECT_NEAR(s.source->position[1], 0, 1e-5f) << c.pan;
    EXPECT_NEAR(s.source->position[2], c.z, 1e-5f) << c.pan;
    EXPECT_EQ(s.volume, c.volume);  // what was set is what is reported
    audio_device.stop_sound(id);
  }
  // Stereo samples keep their channels.
  const Bytes stereo = pcm16_wav(400, 22050, 2);
  // A mono sound is panned by its position, but a stereo one is sent straight to the output
  // channels, even with the pan fully to the left.
  ASSERT_NE(audio_device.play_sound_image(stereo.data(), u32(stereo.size()), 0, -10000), 0);
  ALint direct = 0;
  alGetSourcei(audio_device.sound_slot(0).source->name, AL_DIRECT_CHANNELS_SOFT, &direct);
  EXPECT_EQ(direct, AL_TRUE);
}

TEST_F(AudioDeviceTest, ReadsStopAtTheEndOfTheRecordOrImage) {
  const Bytes pcm = fmt_chunk(1, 1, 22050, 16);
  // 60 bytes that claim 1,000 bytes of samples; then a record whose first
  // bytes look like a data chunk header.
  Bytes shorter = kvtools::make_riff_wave({{"fmt ", pcm, {}}, {"data", Bytes(16, 9), 1000u}});
  // This record ends after its format chunk, at 36 bytes. A reader that ran on into the next
  // record would meet its "data" header and play 16 bytes that belong to C_LURE.WAV.
  Bytes header_only = kvtools::make_riff_wave({{"fmt ", pcm, {}}});
  Bytes lure = {'d', 'a', 't', 'a', 16, 0, 0, 0};
  lure.resize(24, 5);
  init_device({{"A_SHORT.WAV", shorter}, {"B_HEAD.WAV", header_only}, {"C_LURE.WAV", lure}});

  ASSERT_NE(audio_device.play_sound("A_SHORT.WAV", 0, 0), 0);
  EXPECT_EQ(audio_device.sound_slot(0).buffer->size, 16u);
  EXPECT_EQ(audio_device.play_sound("B_HEAD.WAV", 0, 0), 0);
  // Records are numbered from 1, so 2 is B_HEAD.WAV; 9 is past the three there are.
  EXPECT_EQ(audio_device.play_sound_rec(2, 0, 0), 0);
  EXPECT_EQ(audio_device.play_sound("NONE.WAV", 0, 0), 0);
  EXPECT_EQ(audio_device.play_sound_rec(9, 0, 0), 0);

  // The same for images: only the size given is read.
  ASSERT_NE(audio_device.play_sound_image(shorter.data(), 52, 0, 0), 0);
  // 52 bytes less the 44 of headers leave 8. With only 40 bytes the data header itself is cut off,
  // and nothing plays.
  EXPECT_EQ(audio_device.sound_slot(1).buffer->size, 8u);
  EXPECT_EQ(audio_device.play_sound_image(shorter.data(), 40, 0, 0), 0);
}

TEST_F(AudioDeviceTest, RecordsPlayByNumber) {
  init_device({{"A.WAV", pcm16_wav(100)}, {"B.WAV", pcm16_wav(300)}});
  ASSERT_NE(audio_device.play_sound_rec(2, 0, 0), 0);
  EXPECT_EQ(audio_device.sound_slot(0).buffer->size, 300u);
  ASSERT_NE(audio_device.play_sound("A.WAV", 0, 0), 0);
  EXPECT_EQ(audio_device.sound_slot(1).buffer->size, 100u);
}

// ---------------------------------------------------------------- levels

TEST_F(AudioDeviceTest, LevelsFollowTheMaster) {
  init_device();
  struct Case {
    i32 master, level, volume;
  };
  // At master 100, level 50 gives (50 - 100) x 100 = -5,000, and full level at master 50 comes to
  // the same. Results stay within -10,000 and 0, so level 150 counts as 100.
  const Case to_volume[] = {{100, 50, -5000}, {100, 100, 0},  {100, 150, 0},   {100, 0, -10000},
                            {0, 100, -10000}, {0, 0, -10000}, {50, 100, -5000}};
  for (const Case& c : to_volume) {
    audio_device.master = c.master;
    EXPECT_EQ(audio_device.level_to_volume(c.level), c.volume) << c.master << " " << c.level;
  }
  audio_device.master = 100;
  EXPECT_EQ(audio_device.volume_to_level(-5000), 50);
  EXPECT_EQ(audio_device.volume_to_level(5000), 100);
  EXPECT_EQ(audio_device.volume_to_level(-20000), 0);
  audio_device.master = 0;
  EXPECT_EQ(audio_device.volume_to_level(0), 0);
  // Put back to full because the conversion on the next line depends on the master.
  audio_device.master = 100;
  EXPECT_EQ(SoundVolume(50, 300).to_device().level, -5000);
}

TEST_F(AudioDeviceTest, MasterMovesWhatPlays) {
  put("MUSIC/DEMO.WAV", pcm16_wav(50000));
  init_device();
  const Bytes mono = pcm16_wav(400);
  ASSERT_NE(audio_device.play_sound_image(mono.data(), u32(mono.size()), -5000, 0), 0);
  i32 stream = audio_device.play_stream("MUSIC\\DEMO.WAV", -1000, 0);
  i32 loop = audio_device.play_loop("MUSIC\\DEMO.WAV", 0, -9500, 0);
  ASSERT_NE(stream, 0);
  // A loop is known by its slot number plus one, not by a running id, so loop 1 sits in
  // loop_slot(0).
  ASSERT_EQ(loop, 1);

  // A change of master shifts the volumes in the slots by 100 for each level. The loop would reach
  // -14,500 and is held at -10,000, which is full silence: the gain is exactly 0. Going from 50 to
  // 80 then adds 3,000, so the stream moves from -6,000 to -3,000.
  audio_device.set_master(50);  // -5,000 each, clamped
  EXPECT_EQ(audio_device.sound_slot(0).volume, -10000);
  EXPECT_EQ(audio_device.stream_slot(0).volume, -6000);
  EXPECT_EQ(audio_device.loop_volume(1).level, -10000);
  EXPECT_EQ(gain_of(audio_device.sound_slot(0).source), 0.0f);
  audio_device.set_master(80);
  EXPECT_EQ(audio_device.sound_slot(0).volume, -7000);
  EXPECT_EQ(audio_device.stream_slot(0).volume, -3000);
  EXPECT_NEAR(gain_of(audio_device.stream_slot(0).source), std::pow(10.0f, -1.5f), 1e-5f);
  EXPECT_EQ(audio_device.master, 80);
}

TEST_F(AudioDeviceTest, EffectsSwitchStopsAndRefuses) {
  put("MUSIC/DEMO.WAV", pcm16_wav(50000));
  init_device({{"A.WAV", pcm16_wav(100)}});
  ASSERT_NE(audio_device.play_sound("A.WAV", 0, 0), 0);
  ASSERT_NE(audio_device.play_loop("MUSIC\\DEMO.WAV", 0, 0, 0), 0);
  // Switching off does not just mute: the sound and the loop lose their sources, and new plays
  // return 0 until the switch is on again.
  audio_device.enable_effects(0);
  EXPECT_EQ(sound_3d.source_count(), 0);
  EXPECT_EQ(audio_device.play_sound("A.WAV", 0, 0), 0);
  EXPECT_EQ(audio_device.play_stream("MUSIC\\DEMO.WAV", 0, 0), 0);
  audio_device.enable_effects(1);
  EXPECT_NE(audio_device.play_sound("A.WAV", 0, 0), 0);
}

// ---------------------------------------------------------------- streams

TEST_F(AudioDeviceTest, ShortStreamIsPaddedAndPlaysOnceWithoutUpdate) {
  put("MUSIC/SHORT.WAV", pcm16_wav(3000, 44100));
  init_device();
  i32 id = audio_device.play_stream("MUSIC\\SHORT.WAV", 0, 0);
  ASSERT_NE(id, 0);
  const AudioDevice::StreamSlot& s = audio_device.stream_slot(0);
  // 3,000 bytes do not fill even the first of the four blocks, yet all four are queued at full
  // size.
  EXPECT_EQ(s.block_size, 4096);
  EXPECT_EQ(s.source->buffers_queued(), 4);
  for (SoundBuffer* b : s.blocks) EXPECT_EQ(b->size, 4096u);
  EXPECT_EQ(audio_device.stream_playing(id), 1);
  // The 64 extra frames cover the delay of the mixer.
  render(8192 + 64);  // four blocks of 2,048 frames
  EXPECT_EQ(audio_device.stream_playing(id), 0);
  // The stream already counts as ended, but its source is given back only by update().
  audio_device.update();
  EXPECT_EQ(s.source, nullptr);
}

TEST_F(AudioDeviceTest, StreamBlockSizeLeavesTheLeastOver) {
  init_device();
  struct Case {
    u32 bytes;
    i16 block;
  };
  // What is left over is counted against rounds of four blocks. 80,000 is 5 x 16,000, so 4,000
  // fits exactly; 28,672 is 2 x 14,336, while blocks of 4,096 would leave 12,288. For 20,000,
  // blocks of 4,096 leave 3,616 and blocks of 4,000 leave 4,000, so 4,096 stays.
  const Case cases[] = {{28672, 3584}, {32768, 4096}, {80000, 4000}, {20000, 4096}};
  for (const Case& c : cases) {
    put("MUSIC/S.WAV", pcm16_wav(c.bytes, 44100));
    ASSERT_NE(audio_device.play_stream("MUSIC\\S.WAV", 0, 0), 0);
    EXPECT_EQ(audio_device.stream_slot(0).block_size, c.block) << c.bytes;
    // Frees slot 0 for the next round, which also writes over the file.
    audio_device.stop_streams();
  }
}

TEST_F(AudioDeviceTest, StreamEndsWithTheFilesLastSample) {
  // 4 x 4,096 + 1,000 bytes: the first refill holds the last 1,000.
  put("MUSIC/S.WAV", pcm16_wav(17384, 44100));
  init_device();
  i32 id = audio_device.play_stream("MUSIC\\S.WAV", 0, 0);
  const AudioDevice::StreamSlot& s = audio_device.stream_slot(0);
  render(2048);  // the first block
  audio_device.update();
  EXPECT_EQ(s.source->buffers_queued(), 4);
  EXPECT_EQ(s.blocks[0]->size, 1000u);
  EXPECT_EQ(s.ended, 1);
  // Plays the other three blocks and 400 of the last 500 frames (1,000 bytes of 16-bit mono). The
  // 200 frames after that go past the end.
  render(2048 * 3 + 400);
  EXPECT_EQ(audio_device.stream_playing(id), 1);
  render(200);
  EXPECT_EQ(audio_device.stream_playing(id), 0);
  audio_device.update();
  EXPECT_EQ(s.source, nullptr);
  // update() has already let the stream go, so its id is unknown by now.
  EXPECT_EQ(audio_device.stop_stream(id), 0);

  // A chunk after the samples is not played as sound.
  put("MUSIC/T.WAV",
      kvtools::make_riff_wave(
          {{"fmt ", fmt_chunk(1, 1, 44100, 16), {}}, {"data", Bytes(17384, 1), {}}, {"LIST", Bytes(2000, 'x'), {}}}));
  ASSERT_NE(audio_device.play_stream("MUSIC\\T.WAV", 0, 0), 0);
  render(2048);
  audio_device.update();
  // Reading on to the end of the file would have put the LIST chunk into this block as well, 3,008
  // bytes in all.
  EXPECT_EQ(audio_device.stream_slot(0).blocks[0]->size, 1000u);
}

TEST_F(AudioDeviceTest, StreamThatRanDryStartsAgainOnUpdate) {
  put("MUSIC/S.WAV", pcm16_wav(100000, 44100));
  init_device();
  i32 id = audio_device.play_stream("MUSIC\\S.WAV", 0, 0);
  const AudioDevice::StreamSlot& s = audio_device.stream_slot(0);
  // Four blocks of 2,048 frames are 8,192, so the queue is empty 100 frames before the end of this
  // render.
  render(8192 + 100);  // no update in time
  EXPECT_NE(s.source->get_state(), SoundSource::kPlaying);
  EXPECT_EQ(audio_device.stream_playing(id), 1);  // the file is not done
  audio_device.update();
  EXPECT_EQ(s.source->get_state(), SoundSource::kPlaying);
  EXPECT_EQ(s.source->buffers_queued(), 4);
  // Four blocks were read at the start and four more by this one update, behind the 44 bytes of
  // headers.
  EXPECT_EQ(s.position, 44u + 8 * 4096);
}

TEST_F(AudioDeviceTest, LoopWrapsToItsStartInsideTheFirstRefill) {
  // 20,000 data bytes (5,000 frames), loop offset 0: the first refill takes
  // the last 3,616 bytes and 480 from the loop start.
  put("MUSIC/LOOP.WAV", counting_stereo(5000));
  init_device();
  ASSERT_EQ(audio_device.play_loop("MUSIC\\LOOP.WAV", 0, 0, 0), 1);
  const AudioDevice::StreamSlot& s = audio_device.loop_slot(0);
  EXPECT_EQ(s.block_size, 4096);
  std::vector<i16> mix = render(1024);
  audio_device.update();
  EXPECT_EQ(s.blocks[0]->size, 4096u);
  // The position is a file offset. The refill wrapped round, so it stands 480 bytes into the loop
  // and not at the end of the file.
  EXPECT_EQ(s.position, 44u + 480);
  // Four blocks of 1,024 frames are queued after the refill. The 256 frames on top leave room to
  // look up each frame at its delayed place.
  std::vector<i16> more = render(4096 + 256);
  mix.insert(mix.end(), more.begin(), more.end());
  // The mixer delays every source by a fixed number of frames: where the
  // first frame is heard.
  size_t lag = 0;
  // Two frames in a row must match, 100 and then 104, so that a single stray value is not taken
  // for the start.
  while (lag + 1 < mix.size() / 2 && !(std::abs(mix[lag * 2] - 100) <= 2 && std::abs(mix[lag * 2 + 2] - 104) <= 2))
    ++lag;
  // With a lag below 256, the last frame looked up is at most 5,119 + 255 = 5,374, inside the
  // 5,376 rendered.
  ASSERT_LT(lag, 256u);
  // Frames 4,096 .. 5,119: data frames 4,096 .. 4,999, then 0 .. 119.
  for (size_t f = 4096; f < 5120; ++f) {
    const i32 v = 100 + 4 * i32(f < 5000 ? f : f - 5000);
    ASSERT_NEAR(mix[(f + lag) * 2], v, 2) << f;
    ASSERT_NEAR(mix[(f + lag) * 2 + 1], -v, 2) << f;
  }
  // It never ends.
  for (int i = 0; i < 20; ++i) {
    // One block of 1,024 frames is used up per update, so the 5,000 frames go round several times.
    render(1024);
    audio_device.update();
  }
  EXPECT_EQ(s.source->get_state(), SoundSource::kPlaying);
}

TEST_F(AudioDeviceTest, LoopOffsetRestartsInsideTheData) {
  put("MUSIC/LOOP.WAV", counting_stereo(5000));
  init_device();
  // A stereo 16-bit frame has 4 bytes, so 4,002 drops to 4,000; a start inside a frame would swap
  // or split the channels. Loop starts are kept as file offsets, hence the 44.
  ASSERT_EQ(audio_device.play_loop("MUSIC\\LOOP.WAV", 4002, 0, 0), 1);  // rounded to frame 1,000
  EXPECT_EQ(audio_device.loop_slot(0).loop_start, 44u + 4000);
  ASSERT_EQ(audio_device.play_loop("MUSIC\\LOOP.WAV", 20000, 0, 0), 2);  // past the data: the whole file
  EXPECT_EQ(audio_device.loop_slot(1).loop_start, 44u);
}

TEST_F(AudioDeviceTest, LoopVolumeFadeAndStop) {
  put("MUSIC/LOOP.WAV", pcm16_wav(50000, 44100));
  init_device();
  // Numbers without a playing loop read as silence with the pan in the middle, so a caller need
  // not check first.
  EXPECT_EQ(audio_device.loop_volume(5).level, -10000);
  EXPECT_EQ(audio_device.loop_volume(5).pan, 0);
  EXPECT_EQ(audio_device.loop_volume(0).level, -10000);
  EXPECT_EQ(audio_device.loop_volume(1).level, -10000);  // empty
  ASSERT_EQ(audio_device.play_loop("MUSIC\\LOOP.WAV", 0, -3000, 500), 1);
  EXPECT_EQ(audio_device.loop_volume(1).level, -3000);
  EXPECT_EQ(audio_device.loop_volume(1).pan, 500);

  audio_device.fade_loop(1, 2);
  EXPECT_EQ(audio_device.loop_fading(1), 1);
  now += 1000;
  audio_device.update();  // nothing refilled: no step
  EXPECT_EQ(audio_device.loop_volume(1).level, -3000);
  // Uses up one block, so that the next update() has one to refill. Only then does the fade step:
  // 2 over the 1,000 ms passed takes off 2,000, from -3,000 to -5,000, and the gain becomes
  // 10^-2.5.
  render(2048);
  audio_device.update();
  EXPECT_EQ(audio_device.loop_volume(1).level, -5000);
  EXPECT_NEAR(gain_of(audio_device.loop_slot(0).source), 0.003162f, 1e-5f);
  // A step this large goes far below the lowest volume and is held at -10,000.
  audio_device.fade_loop(1, 100);
  now += 1000;
  render(2048);
  audio_device.update();
  EXPECT_EQ(audio_device.loop_volume(1).level, -10000);

  // Setting a volume also ends a fade; otherwise the next refill could pull the new volume down
  // again.
  audio_device.set_loop_volume(1, -1000, -2000);
  EXPECT_EQ(audio_device.loop_fading(1), 0);
  EXPECT_EQ(audio_device.loop_volume(1).level, -1000);
  EXPECT_EQ(audio_device.loop_slot(0).source->position[0] < 0, true);
  audio_device.stop_loop(1);
  EXPECT_EQ(audio_device.loop_volume(1).level, -10000);
  EXPECT_EQ(sound_3d.source_count(), 0);
}

TEST_F(AudioDeviceTest, StreamSlotsAndControls) {
  put("MUSIC/S.WAV", pcm16_wav(50000, 44100));
  init_device();
  i32 ids[AudioDevice::kStreams];
  // Fills every stream slot, so the next play has none to go to and returns 0.
  for (i32& id : ids) ASSERT_NE(id = audio_device.play_stream("MUSIC\\S.WAV", -100, 0), 0);
  EXPECT_EQ(audio_device.play_stream("MUSIC\\S.WAV", 0, 0), 0);
  audio_device.set_stream_volume(ids[2], -4000, 9999);
  EXPECT_EQ(audio_device.stream_slot(2).volume, -4000);
  EXPECT_EQ(audio_device.stream_slot(2).pan, 0);  // the pan is not changed
  EXPECT_EQ(audio_device.stop_stream(ids[1]), 1);
  EXPECT_EQ(audio_device.stream_playing(ids[1]), 0);
  // Works only because the stop above freed a slot.
  EXPECT_NE(audio_device.play_stream("MUSIC\\S.WAV", 0, 0), 0);
  audio_device.stop_streams();
  EXPECT_EQ(sound_3d.source_count(), 0);
}

TEST_F(AudioDeviceTest, StreamFileThatCannotOpenIsReportedNotFatal) {
  init_device();
  // Catches the message boxes, so the failed opens can be counted and the text compared.
  kvtest::BoxRecorder boxes(plat::IDOK);
  EXPECT_EQ(audio_device.play_stream("MUSIC\\NONE.WAV", 0, 0), 0);
  EXPECT_EQ(audio_device.play_loop("MUSIC\\NONE.WAV", 0, 0, 0), 0);
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Cannot open MUSIC\\NONE.WAV");
  // A file that is no wave is refused without a box.
  put("MUSIC/BAD.WAV", Bytes(300, 0));
  EXPECT_EQ(audio_device.play_stream("MUSIC\\BAD.WAV", 0, 0), 0);
  EXPECT_EQ(boxes.calls.size(), 2u);
}

// ---------------------------------------------------------------- song channel

TEST_F(AudioDeviceTest, SongChannelKeepsOnlyItsSwitches) {
  init_device();
  EXPECT_EQ(audio_device.load_song("SONG"), 0);  // not open
  EXPECT_EQ(audio_device.open_songs(), 1);
  EXPECT_EQ(audio_device.songs_open, 1);
  EXPECT_EQ(audio_device.load_song("SONG"), 0);  // the song archive has no records
  EXPECT_EQ(audio_device.song_playing(), 0);
  // Counted from here, since earlier calls may have sent stops of their own.
  const int stops = drive.stops;
  audio_device.stop_song();  // goes to the open drive
  EXPECT_EQ(drive.stops, stops + 1);
  // Switching songs off sends one stop to the drive itself. After that stop_song() no longer
  // reaches the drive, so the count stays at two more.
  audio_device.enable_songs(0);
  EXPECT_EQ(drive.stops, stops + 2);
  audio_device.stop_song();
  EXPECT_EQ(drive.stops, stops + 2);
  audio_device.noop(5);
  audio_device.close_songs();
  EXPECT_EQ(audio_device.songs_open, 0);
}
