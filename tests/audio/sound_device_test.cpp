/*
 * Checks the device layer over OpenAL: opening and closing the device, the listener, the pool of
 * sources, and the buffers queued on them. Many tests compare the object's own fields with what
 * OpenAL reports for the same name, since the two can drift apart. Sources count their queued
 * buffers and buffers count the sources holding them, so queueing, unqueueing and reset have to
 * keep both sides in step. The AudioTest cases work on an open device; the plain TEST cases open
 * it themselves or need it closed.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/wav_reader.h"
#include "audio_fixture.h"
#include "core/mem.h"
#include "platform/debug_output.h"

using audiotest::AudioTest;

namespace {

float al_gain(const SoundSource* s) {
  // Gain cannot be negative, so -1 remains visible if OpenAL does not answer.
  float g = -1;
  alGetSourcef(s->name, AL_GAIN, &g);
  return g;
}

// Queues `count` fresh buffers with a short tone on the source.
std::vector<SoundBuffer*> queue_tones(SoundSource* s, int count) {
  kvtools::Bytes wav = audiotest::tone_wav(64);
  std::vector<SoundBuffer*> out;
  for (int i = 0; i < count; ++i) {
    // Each round makes a separate buffer from the same bytes, so the queue count of every one can
    // be followed by itself.
    SoundBuffer* b = sound_3d.new_buffer();
    b->load_wav_memory(wav.data(), u32(wav.size()));
    s->queue(b);
    out.push_back(b);
  }
  return out;
}

}  // namespace

TEST(SoundDeviceClosedTest, HandsOutNothing) {
  // The case depends on earlier tests having closed the device.
  ASSERT_FALSE(sound_3d.is_open());
  EXPECT_EQ(sound_3d.new_source(), nullptr);
  EXPECT_EQ(sound_3d.new_buffer(), nullptr);
  u8 model = sound_3d.distance_model();
  // Flipping the lowest bit gives a value sure to differ from the current one, so an unchanged
  // model proves the call was ignored.
  sound_3d.set_distance_model(u8(model ^ 1));
  EXPECT_EQ(sound_3d.distance_model(), model);
  EXPECT_EQ(sound_3d.listener(), nullptr);
  sound_3d.deinit();  // nothing to close
}

TEST(SoundDeviceStartTest, DefaultDeviceOpensOnTheNullDriver) {
  std::string log;
  auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
  // Taken before init() so that everything allocated between opening and closing has to be
  // returned.
  u32 blocks = mem.block_count();
  sound_3d.init();
  plat::set_debug_output_capture(old);
  ASSERT_TRUE(sound_3d.is_open());
  EXPECT_NE(log.find("sound: device open"), std::string::npos) << log;
  EXPECT_EQ(sound_3d.distance_model(), 2);
  EXPECT_EQ(sound_3d.doppler_velocity(), 343.0f);
  sound_3d.deinit();
  EXPECT_FALSE(sound_3d.is_open());
  EXPECT_EQ(mem.block_count(), blocks);  // indicator and listener given back
}

TEST(SoundDeviceStartTest, QuestionWhenTheDeviceCannotOpen) {
  // The style is a global flag, so it is put back at the end. "threadsafe" starts each child
  // process afresh instead of only forking one that may already have audio threads, and the driver
  // setting made in a child never reaches this process.
  std::string style = ::testing::FLAGS_gtest_death_test_style;
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Yes: the game goes on with the device closed.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        kvtest::BoxRecorder yes(plat::IDYES);
        const bool goes_on = sound_3d.init() == 0;
        bool asked = yes.calls.size() == 1 && yes.calls[0].text == Sound3D::kNoSoundQuestion;
        std::exit(goes_on && !sound_3d.is_open() && asked ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // No: the answer is -3, for the start to end with; nothing is held.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        kvtest::BoxRecorder no(plat::IDNO);
        const u32 blocks = mem.block_count();
        const bool declined = sound_3d.init() == Sound3D::kNoSoundExitCode;
        std::exit(declined && !sound_3d.is_open() && mem.block_count() == blocks ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Nobody to answer (no display to show the box on): the question and the
  // answer taken go to standard error and the game goes on without sound.
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        plat::set_message_box_responder(nullptr);
        const bool goes_on = sound_3d.init() == 0;
        std::exit(goes_on && !sound_3d.is_open() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "continue without sound effects.*nobody to answer: taken as Yes");
  ::testing::FLAGS_gtest_death_test_style = style;
}

TEST_F(AudioTest, ListenerStartsBehindTheOriginLookingAlongX) {
  SoundListener* l = sound_3d.listener();
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(l->gain, 1.0f);
  EXPECT_NEAR(l->position[0], -100.0f, 1e-4);
  EXPECT_NEAR(l->position[1], 0.0f, 1e-4);
  EXPECT_NEAR(l->position[2], 0.0f, 1e-4);
  EXPECT_NEAR(l->at[0], 1.0f, 1e-6);
  EXPECT_NEAR(l->up[2], 1.0f, 1e-6);
  // The fields above are the listener's own; this reads the position back from OpenAL to show that
  // it was sent on.
  float pos[3];
  alGetListener3f(AL_POSITION, &pos[0], &pos[1], &pos[2]);
  EXPECT_NEAR(pos[0], -100.0f, 1e-4);

  // Looking straight down from 500 above a target at (10, 20, 0).
  Camera3D top;
  top.x = 10, top.y = 20;
  // A quarter turn points the view along -z. The eye lies 500 back from the target along that
  // line: 0 - 500 * (-1) = 500 in z, with x and y unchanged.
  top.v_dir = 3.14159265f / 2;
  top.dist = 500;
  l->set_from_camera(top);
  EXPECT_NEAR(l->position[2], 500.0f, 1e-3);
  EXPECT_NEAR(l->position[0], 10.0f, 1e-3);
  EXPECT_NEAR(l->at[2], -1.0f, 1e-6);
}

TEST_F(AudioTest, SourcePoolGrowsAndShrinksBy32) {
  std::vector<SoundSource*> made;
  // The 33rd source no longer fits in 32 places, so the capacity goes to 64.
  for (int i = 0; i < 33; ++i) made.push_back(sound_3d.new_source());
  EXPECT_EQ(sound_3d.source_count(), 33);
  EXPECT_EQ(sound_3d.source_capacity(), 64);
  // Releasing in the order of creation takes sources from the front of the pool, so the one that
  // remains must survive the shrink to 32.
  for (int i = 0; i < 32; ++i) sound_3d.release_source(made[size_t(i)]);
  EXPECT_EQ(sound_3d.source_count(), 1);
  EXPECT_EQ(sound_3d.source_capacity(), 32);
  sound_3d.release_source(made[32]);
  EXPECT_EQ(sound_3d.source_capacity(), 0);
}

TEST_F(AudioTest, NewSourceTakesTheDefaults) {
  SoundSource* s = sound_3d.new_source();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pitch, 1.0f);
  EXPECT_EQ(s->max_distance, 1e7f);
  EXPECT_EQ(s->reference_distance, 1000.0f);
  float outer = 0;
  alGetSourcef(s->name, AL_CONE_OUTER_ANGLE, &outer);
  EXPECT_NEAR(outer, 360.0f, 1e-3);
  // A name that no buffer has gives null, which later tests use to tell that a buffer is gone.
  EXPECT_EQ(sound_3d.find_buffer(12345), nullptr);
}

TEST_F(AudioTest, MutedSourceSendsZeroGain) {
  SoundSource* s = sound_3d.new_source();
  s->set_mute(1);
  // While muted, the wanted gain is only remembered and OpenAL keeps 0. Unmuting must then send
  // 0.5 without another set_gain().
  s->set_gain(0.5f);
  EXPECT_EQ(s->gain, 0.5f);
  EXPECT_EQ(al_gain(s), 0.0f);
  s->set_mute(0);
  EXPECT_EQ(al_gain(s), 0.5f);
}

TEST_F(AudioTest, UnqueueGoesInBatchesAndStopsWhenRefused) {
  SoundSource* s = sound_3d.new_source();
  EXPECT_EQ(s->unqueue(0), 0);
  EXPECT_EQ(s->unqueue(-1), 0);
  // 150 is more than two batches of 64, so the last one is a partial batch: 64 + 64 + 22.
  std::vector<SoundBuffer*> all = queue_tones(s, 150);
  s->play();
  s->stop();  // every buffer counts as played
  EXPECT_EQ(s->unqueue(150), 150);
  for (SoundBuffer* b : all) EXPECT_EQ(b->queue_count, 0);

  // 140 queued and played, 150 asked for: 64 and 64 come back, the batch
  // of 22 is refused and nothing is taken twice.
  all = queue_tones(s, 140);
  s->play();
  s->stop();
  // Only 12 buffers are left for the third batch. OpenAL refuses a request for more than have been
  // played and takes none of them, so the result is 64 + 64 = 128.
  EXPECT_EQ(s->unqueue(150), 128);
  EXPECT_EQ(s->buffers_queued(), 12);
  int still = 0;
  // The buffers' own counts must agree with the source: the refused batch still counts as queued.
  for (SoundBuffer* b : all) still += b->queue_count;
  EXPECT_EQ(still, 12);
}

TEST_F(AudioTest, ReleaseWhenUnusedWaitsForEverySource) {
  SoundSource* a = sound_3d.new_source();
  SoundSource* b = sound_3d.new_source();
  kvtools::Bytes wav = audiotest::tone_wav(64);
  SoundBuffer* buf = sound_3d.new_buffer();
  buf->load_wav_memory(wav.data(), u32(wav.size()));
  buf->set_release_when_unused(1);
  // The name is kept because the buffer may be gone after the last reset; from then on it is
  // looked up by name and the pointer is not used.
  u32 name = buf->name;
  a->queue(buf);
  b->queue(buf);
  EXPECT_EQ(buf->queue_count, 2);
  // Resetting one source lowers the count from 2 to 1, and the buffer must stay because the other
  // source still holds it.
  a->reset();
  ASSERT_EQ(sound_3d.find_buffer(name), buf);
  EXPECT_EQ(buf->queue_count, 1);
  b->reset();
  EXPECT_EQ(sound_3d.find_buffer(name), nullptr);
  EXPECT_EQ(sound_3d.buffer_count(), 0);
}

TEST_F(AudioTest, LoopingSourceGivesItsBufferBackWhenStopped) {
  SoundSource* s = sound_3d.new_source();
  queue_tones(s, 1);
  s->set_looping(1);
  s->play();
  render(256);
  s->stop();
  // A looping source does not count its buffer as played while it loops, so this checks that
  // stopping still lets the buffer be taken back.
  EXPECT_EQ(s->unqueue(s->buffers_queued()), 1);
  EXPECT_EQ(s->buffers_queued(), 0);
  ALint looping = 0;
  alGetSourcei(s->name, AL_LOOPING, &looping);
  EXPECT_EQ(looping, AL_TRUE);  // the setting stands
}

TEST_F(AudioTest, RawDataPicksTheFormatFromChannelsAndBits) {
  SoundBuffer* b = sound_3d.new_buffer();
  std::vector<i16> pcm(400, 1000);
  // 400 samples of two bytes make 800 bytes, or 200 stereo frames.
  b->load_raw(pcm.data(), 800, 2, 22050, 16);
  EXPECT_EQ(b->format, kFormatStereo16);
  EXPECT_EQ(b->size, 800u);
  EXPECT_EQ(b->loaded, 1);
  // Three channels have no matching format, so the buffer keeps the one from the load before.
  b->load_raw(pcm.data(), 600, 3, 22050, 16);
  EXPECT_EQ(b->format, kFormatStereo16);  // kept
  EXPECT_EQ(b->frequency, 22050u);
}

TEST_F(AudioTest, RefusedWavLeavesTheBufferSilentAndSaysWhich) {
  // The bad sample is twenty letters with no wave header, while NONE.WAV is not in the archive at
  // all. Both must fail and both must be named in the log.
  put_samples({{"GOOD.WAV", audiotest::tone_wav()}, {"BAD.WAV", kvtools::Bytes(20, 'x')}});
  SoundBuffer* b = sound_3d.new_buffer();
  std::string log;
  auto old = plat::set_debug_output_capture([&log](const std::string& s) { log += s; });
  EXPECT_FALSE(b->load_from_archive(SoundRes::kArchive, "BAD.WAV", true));
  EXPECT_FALSE(b->load_from_archive(SoundRes::kArchive, "NONE.WAV", true));
  plat::set_debug_output_capture(old);
  EXPECT_EQ(b->loaded, 0);
  EXPECT_NE(log.find("BAD.WAV"), std::string::npos) << log;
  EXPECT_NE(log.find("NONE.WAV"), std::string::npos) << log;
  // The same buffer is used again, so a refused load must not leave it unusable.
  ASSERT_TRUE(b->load_from_archive(SoundRes::kArchive, "GOOD.WAV", true));
  EXPECT_EQ(b->format, kFormatMono16);
  // Loading from an archive records no file name; loading from a file, below, does.
  EXPECT_STREQ(b->file_name, "");

  put("SAMPLE.WAV", audiotest::tone_wav(100, 2));
  ASSERT_TRUE(b->load_wav_file("sample.wav"));
  EXPECT_STREQ(b->file_name, "sample.wav");
  // 100 frames * 2 channels * 2 bytes = 400.
  EXPECT_EQ(b->size, 400u);
}

TEST_F(AudioTest, PlayingSourceIsHeardInTheMix) {
  SoundSource* s = sound_3d.new_source();
  // The tone outlasts the frames rendered below, so the silence at the end comes from the gain and
  // not from the tone running out.
  kvtools::Bytes wav = audiotest::tone_wav(22050);
  SoundBuffer* b = sound_3d.new_buffer();
  b->load_wav_memory(wav.data(), u32(wav.size()));
  s->queue(b);
  // A relative position is measured from the listener, which itself starts 100 units away from the
  // origin.
  s->set_relative(1);
  EXPECT_EQ(s->get_state(), SoundSource::kInitial);
  s->play();
  EXPECT_EQ(s->get_state(), SoundSource::kPlaying);
  EXPECT_GT(audiotest::peak(render(1024)), 1000);
  // Gain changes glide in over the next mixing periods.
  sound_3d.listener()->set_gain(0.0f);
  // These frames are thrown away to let the glide finish before the last, measured piece.
  render(4096);
  EXPECT_LE(audiotest::peak(render(256)), 2);  // dither
}
