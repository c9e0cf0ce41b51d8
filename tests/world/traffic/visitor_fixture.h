#pragma once
// What the visitor and walker tests share: the road fixture's Harbourton
// with the visitor and walker constants, a view that reports chosen road
// actors as on screen, and the arrays emptied after each test.
#include <set>

#include "road_fixture.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace roadtest {

inline constexpr const char* kVisitorConstants =
    "{GVISITOR}\n[will/go]80\n[script]5\n[script/f]2\n"
    "{WALKER}\n[speed]30-50\n";

class ActorView : public RecordingViewApi {
 public:
  std::set<u32> on_screen;
  bool city_actor_in_view(u32 actor) override { return on_screen.count(actor) != 0; }
};

class VisitorTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    citytest::set_constants(kVisitorConstants);
    misc.set_seed(1234);
  }
  void TearDown() override {
    walker_array.deinit();
    visitor_array.deinit();
    walker_emitter_array.deinit();
    RoadTest::TearDown();
  }

  // A bare node of the map's graph at (x, y, z).
  i32 node_at(float x, float y, float z) const {
    const u32 n = graph().add_node();
    graph().get_node(i32(n))->pos = {x, y, z};
    return i32(n);
  }
  Visitor& visitor(u32 n) const { return *visitor_array[i32(n)]; }
  // A walker model: two walker points joined both ways.
  static RoadLaneModel walkway_model() {
    RoadLaneModel m;
    m.add_point({-128, 0, 0, ROAD_POINT_WALKER});
    m.add_point({128, 0, 0, ROAD_POINT_WALKER});
    const i32 s = m.add_lane_set(false);
    m.add_lane_link(s, 1, 2, 0);
    m.add_lane_link(s, 2, 1, 0);
    return m;
  }
  // Model number of the walkway once added.
  i32 add_walkway_model() {
    road_res_2.models.push_back(walkway_model());
    road_res_2.model_count = i32(road_res_2.models.size());
    return road_res_2.model_count;
  }

  ActorView actors;
  SeamSwap<ViewApi> actors_swap{view_api, install_view_api, actors};
};

}  // namespace roadtest
