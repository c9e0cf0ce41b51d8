/*
 * Checks that sound_res turns the SOUND table of a game set into sorted entries and loads their
 * samples on demand. An entry caches each sample in a slot chosen by variant and set, so a later
 * request gives the same buffer. Slots are emptied by release_sample(), by deinit(), or by the
 * sweep that process() runs, which spares samples still queued on a source.
 */
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "core/err.h"

using audiotest::AudioTest;
using kvtools::SoundTableRow;

namespace {

// Passing std::nullopt for variants leaves the table field blank, which is a different case from
// 0.
SoundTableRow sound_res_row(const std::string& code, const std::string& file, std::optional<int> variants = 1) {
  SoundTableRow r;
  r.code = code;
  r.file = file;
  r.variants = variants;
  return r;
}

// Answers gender 1 for the object at address 1.
class GenderSeam final : public SoundUnitSeam {
 public:
  i32 unit_gender(const ActorOwner* u) override { return u == reinterpret_cast<const ActorOwner*>(1) ? 1 : 2; }
  i32 walker_gender(const ActorOwner* w) override { return unit_gender(w); }
};

}  // namespace

TEST_F(AudioTest, TableLoadsSortedWithItsColumns) {
  SoundTableRow car = sound_res_row("AMB_CAR", "CAR.WAV");
  car.gain = 0.6, car.pitch_low = 0.8, car.pitch_high = 1.2, car.loop = true;
  car.reference_distance = 250.5, car.max_distance = 9000, car.rolloff = 0.75;
  SoundTableRow step = sound_res_row("STEP", "STEP%1d_%2d.WAV", 3);
  step.owner = 'W', step.anim = "walk", step.first_frame = 10, step.last_frame = 120, step.fast = true;
  load_sound_table({sound_res_row("zz_last", "Z.WAV"), step, car, sound_res_row("BLANK", "B.WAV", std::nullopt),
                    sound_res_row("ZERO", "Z.WAV", 0), sound_res_row("TWO", "TWO%1d.WAV", 2)});
  ASSERT_EQ(sound_res.count(), 6);
  const char* order[] = {"AMB_CAR", "BLANK", "STEP", "TWO", "ZERO", "zz_last"};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_STREQ(sound_res[i]->code, order[i - 1]);
    // The rows were given in another order; number is the place after sorting, counted from 1.
    EXPECT_EQ(sound_res[i]->number, i);
  }
  EXPECT_EQ(sound_res[0], nullptr);
  EXPECT_EQ(sound_res[7], nullptr);

  // Case does not matter, but the whole code has to match: "AMB_CA" finds nothing below.
  SoundInfo* c = sound_res.find("amb_car");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->code, "AMB_CAR");
  EXPECT_FLOAT_EQ(c->gain, 0.6f);
  EXPECT_FLOAT_EQ(c->pitch_low, 0.8f);
  EXPECT_FLOAT_EQ(c->pitch_high, 1.2f);
  EXPECT_FLOAT_EQ(c->reference_distance, 250.5f);
  EXPECT_FLOAT_EQ(c->max_distance, 9000.0f);
  EXPECT_FLOAT_EQ(c->rolloff, 0.75f);
  EXPECT_TRUE(c->loops());
  EXPECT_FALSE(c->fast());
  EXPECT_EQ(sound_res.find("AMB_CA"), nullptr);
  EXPECT_EQ(sound_res.find("ZZ_LAST"), sound_res[6]);

  SoundInfo* s = sound_res.find("STEP");
  EXPECT_EQ(s->has_sets, 1);
  // The "%2d" in the file name gives the entry two sets, so 3 variants * 2 sets make slots 0 to 5,
  // and variant 3 of set 1 takes the last.
  EXPECT_EQ(s->slot_count(), 6);
  EXPECT_EQ(s->slot_of(3, 1), 5);
  EXPECT_EQ(s->slot_of(1, 0), 0);
  EXPECT_EQ(s->owner_kind, 'W');
  EXPECT_STREQ(s->anim_name, "walk");
  EXPECT_EQ(s->first_frame, 10);
  EXPECT_EQ(s->last_frame, 120);
  EXPECT_TRUE(s->fast());
  // %1d and %2d say which number goes in, variant or set. Read as a printf width, %2d would put a
  // blank before the 1.
  EXPECT_STREQ(s->file_name(3, 1), "STEP3_1.WAV");

  // A blank or zero variant count is one variant.
  EXPECT_EQ(sound_res.find("BLANK")->variant_count, 1);
  EXPECT_EQ(sound_res.find("ZERO")->variant_count, 1);
}

TEST_F(AudioTest, SamplesLoadOnceIntoTheirSlots) {
  put_samples({{"TWO1.WAV", audiotest::tone_wav()},
               {"TWO2.WAV", audiotest::tone_wav()},
               {"STEP1_0.WAV", audiotest::tone_wav()},
               {"STEP3_1.WAV", audiotest::tone_wav()}});
  load_sound_table({sound_res_row("TWO", "TWO%1d.WAV", 2), sound_res_row("STEP", "STEP%1d_%2d.WAV", 3),
                    sound_res_row("GONE", "GONE.WAV")});
  SoundInfo* two = sound_res.find("TWO");
  // Without "%2" both sets share one slot.
  SoundBuffer* b = two->get_sample(2, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(two->get_sample(2, 0), b);
  // Variant 2 sits at index 1; the set adds nothing because the file name has no "%2".
  EXPECT_EQ(two->samples[1], b);
  EXPECT_EQ(b->loaded, 1);
  EXPECT_NE(two->get_sample(1, 0), b);
  // Out of range: nothing, where the table's numbers would index past it.
  EXPECT_EQ(two->get_sample(3, 0), nullptr);
  EXPECT_EQ(two->get_sample(0, 0), nullptr);
  // Variants count from 1 but sets from 0, so set 2 is one too many.
  EXPECT_EQ(two->get_sample(1, 2), nullptr);

  SoundInfo* step = sound_res.find("STEP");
  SoundBuffer* s31 = step->get_sample(3, 1);
  EXPECT_EQ(step->samples[5], s31);
  EXPECT_EQ(s31->loaded, 1);
  EXPECT_NE(step->get_sample(1, 0), s31);

  // A record the archive lacks gives a cached buffer without data.
  SoundBuffer* gone = sound_res.find("GONE")->get_sample(1, 0);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->loaded, 0);
  // The failed load stays cached as well, so asking again does not make another buffer.
  EXPECT_EQ(sound_res.find("GONE")->get_sample(1, 1), gone);

  i16 buffers = sound_3d.buffer_count();
  step->release_sample(3, 1);
  EXPECT_EQ(step->samples[5], nullptr);
  EXPECT_EQ(sound_3d.buffer_count(), buffers - 1);
  sound_res.deinit();
  EXPECT_EQ(sound_3d.buffer_count(), 0);
}

TEST_F(AudioTest, PeopleSamplesFollowGender) {
  GenderSeam genders;
  install_sound_unit_seam(genders);
  put_samples({{"V1_0.WAV", audiotest::tone_wav()}, {"V1_1.WAV", audiotest::tone_wav()}});
  load_sound_table({sound_res_row("VOICE", "V%1d_%2d.WAV", 1)});
  SoundInfo* v = sound_res.find("VOICE");
  // Gender 1 picks set 1 and gender 2 picks set 0.
  EXPECT_EQ(v->get_unit_sample(reinterpret_cast<const ActorOwner*>(1)), v->samples[1]);
  EXPECT_EQ(v->get_walker_sample(reinterpret_cast<const ActorOwner*>(2)), v->samples[0]);
  EXPECT_NE(v->samples[0], v->samples[1]);
}

TEST_F(AudioTest, SweepEvery401stCallKeepsQueuedSamples) {
  put_samples({{"A.WAV", audiotest::tone_wav()}, {"B.WAV", audiotest::tone_wav()}});
  load_sound_table({sound_res_row("A", "A.WAV"), sound_res_row("B", "B.WAV")});
  SoundBuffer* a = sound_res.find("A")->get_sample(1, 0);
  SoundBuffer* b = sound_res.find("B")->get_sample(1, 0);
  SoundSource* looping = sound_3d.new_source();
  // B stays queued because its source loops, so the sweep must not delete the buffer under it.
  looping->queue(b);
  looping->set_looping(1);
  looping->play();
  for (int i = 0; i < 400; ++i) sound_res.process();
  EXPECT_EQ(sound_res.find("A")->samples[0], a);
  sound_res.process();  // the 401st
  EXPECT_EQ(sound_res.find("A")->samples[0], nullptr);
  EXPECT_EQ(sound_res.find("B")->samples[0], b);
  // The count starts again: 400 more calls do not sweep.
  sound_res.find("A")->get_sample(1, 0);
  for (int i = 0; i < 400; ++i) sound_res.process();
  EXPECT_NE(sound_res.find("A")->samples[0], nullptr);
  // The 400 calls before this make its first call the 401st, so one sweep falls in this loop; B is
  // still queued and stays.
  for (int i = 0; i < 401; ++i) sound_res.process();
  EXPECT_EQ(sound_res.find("B")->samples[0], b);
}

TEST_F(AudioTest, MissingOrNarrowTableIsFatal) {
  put("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", {}));
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  // This set has no SOUND table at all; the next one has a table with just the CODE column. Both
  // end in the same error.
  EXPECT_FATAL(sound_res.init(), "Error Loading SOUND");
  kvtools::DbfTable narrow{{{"CODE", 'C', 10}}, {{{"X"}}}};
  put("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", {{"SOUND", kvtools::make_dbf(narrow)}}));
  // The sets are closed and read again so that the replaced file takes effect.
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  EXPECT_FATAL(sound_res.init(), "Error Loading SOUND");
  EXPECT_EQ(sound_res.count(), 0);
}

TEST_F(AudioTest, ClosedDeviceLeavesSamplesUnloaded) {
  load_sound_table({sound_res_row("A", "A.WAV")});
  // Closed after the table was loaded, so the entry exists but gives null, unlike a record the
  // archive lacks, which gives an empty buffer.
  sound_3d.deinit();
  EXPECT_EQ(sound_res.find("A")->get_sample(1, 0), nullptr);
}
