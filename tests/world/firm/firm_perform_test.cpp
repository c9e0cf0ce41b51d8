// Hired performance groups: hiring, releasing with the fee booked, the
// shows while open, and the music of only the group nearest the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/seams/game_seam.h"
#include "audio/sound_3d.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "audio/sound_source.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/perform_group_res.h"
#include "gfx/transform_node.h"
#include "lib/res_writer.h"
#include "lib/wav_source.h"
#include "lib/wav_writer.h"
#include "mesh/actor.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_stage.h"
#include "support/recording_seams.h"
#include "world/staff/perform_group.h"

using namespace firmtest;

namespace {

// A stage model standing at a point of the city.
struct StageModel {
  explicit StageModel(float x) {
    node.local._41 = x;
    actor.node = &node;
  }
  ~StageModel() { actor.node = nullptr; }
  TransformNode node;
  Actor actor;
};

class FirmPerformTest : public DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    sound_res.init();
    perform_group_res.init();
    views.on_city_actor = [this](u32 id) -> Actor* {
      return id >= 1 && id <= models.size() ? &models[id - 1]->actor : nullptr;
    };
    game_clock.minute = 1200;
    firm_const.eopen = 600, firm_const.lclose = 1320;
  }
  void TearDown() override {
    perform_group_array.deinit();
    perform_group_res.deinit();
    sound_res.deinit();
    DiningTest::TearDown();
  }
  std::string extra_constants() override {
    return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n{PERFGP}\n[PSTART]19\n[PDURAT]3\n";
  }

  static void camera_at(float x, float y, float z) {
    ViewFocus focus = view_focus();
    focus.camera_position[0] = x, focus.camera_position[1] = y, focus.camera_position[2] = z;
    set_view_focus(focus);
  }
  // Two groups with music, in their window, on stages whose models stand at
  // x = 0 and x = 1000.
  Firm& firm_with_two_bands() {
    Floor& floor = firm_floor();
    Firm& f = *floor.get_firm();
    f.open_state = kFirmOpen;
    for (i32 k = 0; k < 2; ++k) {
      const i32 stage = floor.create_item(id_of("STAGE1"), 0, i16(2 + 6 * k), 2, false, true);
      EXPECT_GT(stage, 0) << k;
      models.push_back(std::make_unique<StageModel>(float(1000 * k)));
      item_array[stage]->actor = i32(models.size());
      PerformGroup& g = *perform_group_array[f.hire_perform_group(u16(perform_group_res.search("TRIO1")))];
      g.set_schedule(600, 1320);
      g.set_stage(stage);
      EXPECT_NE(g.get_stage(), nullptr) << k;
    }
    return f;
  }

  std::vector<std::unique_ptr<StageModel>> models;
};

TEST_F(FirmPerformTest, FirmPerformHiringAndReleasing) {
  Floor& floor = firm_floor();
  Firm& f = *floor.get_firm();
  EXPECT_EQ(f.hire_perform_group(1), 1);
  const i16 g = f.hire_perform_group(1);
  ASSERT_EQ(g, 2);
  EXPECT_EQ(f.perform_group_count(), 2);
  EXPECT_EQ(f.get_perform_group(2), u16(g));
  // The company knows the groups its restaurants hired.
  ASSERT_NE(f.player_group(), nullptr);
  EXPECT_TRUE(f.player_group()->uses_perform_group(1));
  EXPECT_FALSE(f.player_group()->uses_perform_group(2));
  // Releasing books the pending fee as performers' cost and deletes it.
  perform_group_array[g]->accrued_cost = 30;
  const float before = f.month_totals[FIN_PERFORMERS];
  EXPECT_FLOAT_EQ(f.perform_group_fees(), 30);
  f.del_perform_group(2);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_PERFORMERS], before + 30);
  EXPECT_EQ(perform_group_array[g], nullptr);
  EXPECT_EQ(f.perform_group_count(), 1);
}

TEST_F(FirmPerformTest, FirmPerformOnlyTheNearestBandPlays) {
  Firm& f = firm_with_two_bands();
  camera_at(100, 0, 0);
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 1);
  // The camera moves to the other stage: the music follows.
  camera_at(900, 0, 50);
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 2);
  // A group without a stage model is never the nearest.
  item_array[perform_group_array[2]->stage_item]->actor = 0;
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 1);
}

TEST_F(FirmPerformTest, FirmPerformOnlyTheNearerBandIsHeard) {
  // A loopback device, the bands' sample, and the sound manager's channels.
  ASSERT_TRUE(sound_3d.init_loopback(44100));
  std::vector<int16_t> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(12000 * std::sin(double(i) * 0.2));
  kvtest::write_file("RESOURCE/WAVE.RES",
                     kvtools::make_sample_archive({{"BANDLOOP.WAV", kvtools::make_wav16(22050, 1, tone)}}));
  RecordingGameSeam game;
  game.on_gameplay_value = [](const char* section, const char*) -> const char* {
    return std::strcmp(section, "SOUND") == 0 ? "0" : nullptr;
  };
  {
    SeamSwap<GameSeam> game_swap{game_seam, install_game_seam, game};
    sound_man.init();
  }
  Firm& f = firm_with_two_bands();
  PerformGroup& near = *perform_group_array[1];
  PerformGroup& far = *perform_group_array[2];
  const auto heard = [](PerformGroup& g, const StageModel& model) {
    const SoundChannel* c = sound_man.channel(i16(g.sound_channel));
    return g.is_sound_playing() && c && c->owner == &model.actor && c->source->get_state() == SoundSource::kPlaying;
  };
  camera_at(100, 0, 0);
  f.process_perform_groups();
  EXPECT_TRUE(heard(near, *models[0]));
  EXPECT_EQ(far.sound_channel, 0u);
  const i16 first_channel = i16(near.sound_channel);
  // The camera moves to the other stage: one band stops, the other plays.
  camera_at(900, 0, 50);
  f.process_perform_groups();
  EXPECT_TRUE(heard(far, *models[1]));
  EXPECT_EQ(near.sound_channel, 0u);
  const SoundChannel* was = sound_man.channel(first_channel);
  ASSERT_NE(was, nullptr);
  EXPECT_TRUE(far.sound_channel == u32(first_channel) || was->source->get_state() != SoundSource::kPlaying);
  sound_man.deinit();
  sound_res.deinit();
  sound_3d.deinit();
}

TEST_F(FirmPerformTest, FirmPerformClosedRestaurantRunsNoShow) {
  Firm& f = firm_with_two_bands();
  camera_at(0, 0, 0);
  f.process_perform_groups();
  PerformGroup& first = *perform_group_array[1];
  const float accrued = first.accrued_cost;
  ASSERT_GT(accrued, 0);
  EXPECT_EQ(first.unit_count(), 0);  // no performer class in these tests
  // Closed: the groups are not stepped, their stage light goes off.
  models[0]->actor.enable_brightness_override(1);
  f.open_state = kFirmClosed;
  game_clock.minute = 1270;
  f.process_perform_groups();
  EXPECT_FLOAT_EQ(first.accrued_cost, accrued);
  EXPECT_EQ(models[0]->actor.brightness_override, 0);
  // Open again, the restaurant's step runs them.
  f.open_state = kFirmOpen;
  f.process();
  EXPECT_GT(first.accrued_cost, accrued);
  EXPECT_EQ(models[0]->actor.brightness_override, 1);
}

}  // namespace
