// Harbourton of the demo data over a whole game day at game speed 8, with
// the visitor generation and the walkers run every frame as the city view
// runs them and the crossings stepped after them: the walkers keep to the
// graph and the signals, the city's lists stay consistent and the
// pedestrian count follows the city's target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/sys.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/game_play_res.h"
#include "game/tables/city_res.h"
#include "gfx/texture_fixture.h"
#include "path/path_nodes.h"
#include "support/demo_city.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace {

class PedestrianDayTest : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    if (!kvtest::enter_demo_data("pedestrian_day")) GTEST_SKIP() << "no demo data: make data";
    entered_ = true;
    saved_ms_[0] = sys.game_ms, saved_ms_[1] = sys.last_ms, saved_ms_[2] = sys.clock_step;
    saved_speed_ = sys.speed;
    saved_minute_ = game_clock.minute;
  }
  void TearDown() override {
    if (!entered_) return;
    walker_array.deinit();
    visitor_array.deinit();
    visitor_array.reset_generation();
    walker_emitter_array.deinit();
    reset_view_focus();
    kvtest::release_demo_city();
    sys.game_ms = saved_ms_[0], sys.last_ms = saved_ms_[1], sys.clock_step = saved_ms_[2];
    sys.speed = saved_speed_;
    game_clock.minute = saved_minute_;
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> views_swap{view_api, install_view_api, views};

 private:
  bool entered_ = false;
  u32 saved_ms_[3] = {};
  i16 saved_speed_ = 0;
  float saved_minute_ = 0;
};

TEST_F(PedestrianDayTest, HarbourtonPedestriansOverAGameDay) {
  const i32 record = kvtest::load_demo_city("Harbourton.MAP");
  ASSERT_GT(record, 0);
  City& city = *city_array[record];
  ASSERT_NE(city.road_system, nullptr);
  RoadPieceArray& net = *city.road_system;
  PathNodes& graph = *net.get_graph();
  std::set<u32> signalled;
  for (u32 n = 1; n <= net.count(); ++n)
    if (net.get_piece(i32(n))->intersection) signalled.insert(n);

  // The new game's residents wait at their emitters.
  GameTrafficLink traffic;
  CityGameLink cities;
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, cities};
  game.create_visitors();
  GameClock::load_settings();
  walker_array.init();
  visitor_array.init();
  visitor_array.reset_generation();
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.city = u16(record);
  set_view_focus(focus);
  misc.set_seed(6911);

  sys.speed = 8;
  sys.clock_step = 16u * 8u;
  sys.game_ms = 1000, sys.last_ms = 1000;
  game_clock.minute = 0;

  // The target the counts follow: population x walker share x POPRATIO x
  // the hour's weight, in hundredths twice.
  const double share = double(i8(city_res[i16(city.city_res_id)].walker_share));
  const double ratio = gameplay_real(game_play_res.value("WALKER", "POPRATIO"));
  const auto target = [&](i32 h) {
    return i32(std::round(double(city.population) * share * ratio * visitor_array.restaurant_rate(h) / 1e4));
  };

  std::map<u32, u32> entered_link;  // walker -> link it was last seen on
  i32 red_entries = 0, max_count = 0;
  i32 count_at_hour_end[24] = {};
  float elapsed = 0;
  i32 frame = 0;
  while (elapsed < GameClock::kDayMinutes) {
    const float before = game_clock.minute;
    sys.game_ms += sys.clock_step, sys.last_ms += 16;
    game_clock.advance();
    elapsed +=
        game_clock.minute >= before ? game_clock.minute - before : game_clock.minute + GameClock::kDayMinutes - before;
    visitor_array.process();
    walker_array.process();

    // The city's list holds each live walker of the city once.
    std::set<u32> listed(city.walkers.begin(), city.walkers.end());
    ASSERT_EQ(listed.size(), city.walkers.size());
    for (u32 n : city.walkers) {
      const Walker* w = walker_array[i32(n)];
      ASSERT_NE(w, nullptr) << "walker " << n;
      ASSERT_EQ(w->f.city, u16(record));
      ASSERT_FALSE(w->is_done());
      for (u32 node : w->f.nodes) ASSERT_TRUE(!node || graph.get_node(i32(node))) << "walker " << n;
      for (u32 link : w->f.links) ASSERT_TRUE(!link || graph.get_link(i32(link))) << "walker " << n;
      ASSERT_TRUE(std::isfinite(w->x) && std::isfinite(w->y) && std::isfinite(w->z)) << "walker " << n;
      const Visitor* v = visitor_array[i32(w->f.visitor)];
      ASSERT_NE(v, nullptr) << "walker " << n;
      ASSERT_EQ(v->f.walker, n);
      // A walker steps onto a crossing only while it may pass.
      const u32 link = w->f.on_link ? w->f.links[1] : 0;
      if (link && entered_link[n] != link) {
        const PathLink* l = graph.get_link(i32(link));
        if (signalled.count(u32(l->common_owner())) && l->pass_state == 0) ++red_entries;
      }
      entered_link[n] = link;
    }
    for (i32 n = 1; n <= walker_array.size(); ++n)
      if (const Walker* w = walker_array[n]; w && w->f.city == u16(record)) {
        ASSERT_TRUE(listed.count(u32(n)));
      }
    for (u32 n : frame++ % 16 ? std::vector<u32>{} : city.visitors) {
      const Visitor* v = visitor_array[i32(n)];
      ASSERT_NE(v, nullptr) << "visitor " << n;
      if (v->f.walker) {
        ASSERT_NE(walker_array[i32(v->f.walker)], nullptr) << "visitor " << n;
      }
      // Rival restaurants get no visitors.
      if (v->f.target_firm) {
        const Firm* firm = restaurant_of(v->f.target_firm);
        ASSERT_TRUE(!firm || !firm->get_ai_group()) << "visitor " << n;
      }
    }
    max_count = std::max(max_count, i32(city.walkers.size()));
    count_at_hour_end[std::clamp(i32(game_clock.minute / 60.0f), 0, 23)] = i32(city.walkers.size());

    for (i32 k = city.intersections->size(); k >= 1; --k)
      if (RoadIntersect* in = city.intersections->get(k)) in->process_at(sys.game_ms);
  }
  // Out of sight, surplus parties go home and new ones leave the emitters:
  // by each hour's end the count stands at the hour's target, give or take
  // a party.
  i32 busiest = 0;
  for (i32 h = 0; h < 24; ++h) {
    EXPECT_NEAR(count_at_hour_end[h], target(h), 3) << "hour " << h;
    busiest = std::max(busiest, target(h));
  }
  EXPECT_GT(busiest, 5);
  EXPECT_EQ(red_entries, 0);
  EXPECT_GT(max_count, 0);

  while (!city.walkers.empty()) walker_array.del(city.walkers.back());
  for (i32 l = 1; l <= graph.get_link_count(); ++l) EXPECT_EQ(graph.get_link(l)->occupancy, 0) << "link " << l;
}

}  // namespace
