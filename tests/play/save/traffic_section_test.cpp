// The moving population's sections of a saved game (visitors, walkers,
// cars) written and read through the section table's rows: parties
// sharing their leader's block, routes, scene links, road pieces, model
// repairs, the queue of empty slots and the refusals.
#include <algorithm>
#include <ostream>
#include <vector>

#include "app/sys.h"
#include "game/tables/model_res.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "play/save/save_sections.h"
#include "section_rows.h"
#include "traffic_rows.h"
#include "world/city/city_map.h"

namespace {

using savetest::row;

class TrafficSectionTest : public savetest::TrafficRowsTest {
 protected:
  static std::vector<u8> written(i32 number) {
    ByteWriter w;
    EXPECT_TRUE(row(number).write(w)) << number;
    return w.bytes();
  }
  static bool read(i32 number, const std::vector<u8>& bytes) {
    ByteReader r(bytes);
    return row(number).read(r) && r.remaining() == 0;
  }
  // A walker of a new lone visitor, standing on a node of the graph.
  Walker& walker_at(float x, float y) {
    const u32 v = visitor_array.create_party(number, 0, 0);
    Walker& w = *walker_array[i32(walker_array.add(number))];
    w.f.visitor = v;
    w.f.kind = Walker::kSingle;
    w.set_position(x, y, 0);
    return w;
  }
  i32 node_at(float x, float y) const {
    const u32 n = graph().add_node();
    graph().get_node(i32(n))->pos = {x, y, 0};
    return i32(n);
  }
};

TEST_F(TrafficSectionTest, TrafficSectionVisitorsShareTheLeadersPartyAndKeepTheirSlots) {
  const u32 lone = visitor_array.create_party(number, 0, 0);
  const u32 lead = visitor_array.create_party(number, 3, 0);
  for (i32 i = 0; i < 4; ++i) visitor_array.create_party(number, 0, 0);
  ASSERT_GE(visitor_array.size(), 6);
  const i32 last = visitor_array.size();
  // Two lone visitors near the end leave slots.
  visitor_array.del(u32(last - 2));
  visitor_array.del(u32(last));
  visitor_array[i32(lone)]->f.look.model = 30000;  // beyond the table
  visitor_array[i32(lone)]->f.look.model_set = 0;
  const std::vector<u8> bytes = written(10);
  const u32 members = visitor_array[i32(lead)]->party->member_count;
  ASSERT_EQ(members, 3u);

  visitor_array.deinit();
  ASSERT_TRUE(read(10, bytes));
  const Visitor& leader = *visitor_array[i32(lead)];
  for (u32 i = 1; i < members; ++i)
    EXPECT_EQ(visitor_array[i32(leader.party->members[i].visitor)]->party, leader.party);
  EXPECT_EQ(visitor_array[i32(lone)]->party, nullptr);
  const Visitor& repaired = *visitor_array[i32(lone)];
  const i32 bodies = model_res.body_count();
  if (bodies > 0) {
    EXPECT_GE(repaired.f.look.model, 1);
    EXPECT_LE(repaired.f.look.model, bodies);
  } else {
    EXPECT_EQ(repaired.f.look.model, 0);
  }
  EXPECT_EQ(repaired.f.look.model_set,
            model_res.head_count() > 0 ? model_res.fit_head(0, repaired.f.look.model_class) : 0);
  // The slots freed before the save are taken again, the latest first.
  EXPECT_EQ(visitor_array.add(number), u32(last));
  EXPECT_EQ(visitor_array.add(number), u32(last - 2));

  // A follower whose copy of the party differs from its leader's.
  std::vector<u8> bad = bytes;
  visitor_array.deinit();
  ASSERT_TRUE(read(10, bytes));
  const size_t first_slot = 4;
  size_t at = first_slot;
  // Walk to the leader's first follower: lone (record + flag), leader.
  at += 1 + VisitorFields::kSize;                            // the lone visitor
  at += 1 + VisitorFields::kSize + VisitorParty::kSize;      // the leader and its party copy
  at += 1 + VisitorFields::kSize + VisitorParty::kSize - 1;  // the follower's copy, last byte
  ASSERT_LT(at, bad.size());
  bad[at] ^= 0x01;
  visitor_array.deinit();
  EXPECT_FALSE(read(10, bad));
  EXPECT_EQ(visitor_array.size(), 0);

  // A follower that its party's block does not list: the leader leaving
  // would not let go of it.
  visitor_array.deinit();
  ASSERT_TRUE(read(10, bytes));
  visitor_array[i32(lead)]->party->members[2].visitor = 999;
  const std::vector<u8> unlisted = written(10);
  visitor_array.deinit();
  EXPECT_FALSE(read(10, unlisted));
  EXPECT_EQ(visitor_array.size(), 0);
}

TEST_F(TrafficSectionTest, TrafficSectionWalkersComeBackOnTheirRoutesAndMaps) {
  const i32 a = node_at(1100, 1100), b = node_at(1300, 1100);
  Walker& routed = walker_at(1100, 1100);
  auto* route = new NodeStack();
  route->reset(graph().get_node(a), graph().get_node(b));
  routed.attach_route(route);
  walker_at(1150, 1150);
  Walker& lone = walker_at(1200, 1100);
  // An empty stack whose start is its only node (N = 0).
  Walker& start_only = walker_at(1300, 1100);
  auto* empty = new NodeStack();
  empty->set_start(graph().get_node(b));
  start_only.attach_route(empty);
  for (i32 i = 0; i < 2; ++i) walker_at(1150, 1150);
  const u32 routed_no = routed.f.record_no, lone_no = lone.f.record_no, start_no = start_only.f.record_no;
  routed.f.actor = 77;
  routed.f.anim_order = 5;
  routed.f.look.model = 0;  // no model of the table
  routed.f.look.model_set = 30000;
  walker_array.del(2);
  walker_array.del(5);
  const std::vector<u8> bytes = written(15);

  walker_array.deinit();
  ASSERT_TRUE(read(15, bytes));
  Walker& back = *walker_array[i32(routed_no)];
  ASSERT_NE(back.route(), nullptr);
  EXPECT_EQ(back.route()->peek(1)->number, u32(b));
  EXPECT_EQ(back.city_map, city->get_city_map());
  EXPECT_NE(back.map_object, nullptr);
  EXPECT_EQ(back.f.actor, 0u);  // actors belong to the running views
  EXPECT_EQ(back.f.anim_state, 1);
  EXPECT_EQ(back.f.look.model, model_res.fit_body(0, back.f.look.model_class));
  EXPECT_EQ(back.f.look.model_set, model_res.fit_head(30000, back.f.look.model_class));
  EXPECT_LE(back.f.look.model_set, model_res.head_count());
  EXPECT_EQ(walker_array[i32(lone_no)]->route(), nullptr);
  const Walker& started = *walker_array[i32(start_no)];
  ASSERT_NE(started.route(), nullptr);
  EXPECT_EQ(started.route()->get_count(), 0);
  EXPECT_EQ(started.route()->peek(0), graph().get_node(b));
  // The freed slots come back, the latest first.
  EXPECT_EQ(walker_array.add(number), 5u);
  EXPECT_EQ(walker_array.add(number), 2u);

  // A route naming a node the graph does not hold refuses the section.
  std::vector<u8> bad = written(15);
  const std::vector<u8> route_tail = [&] {
    ByteWriter w;
    back.route()->write(w);
    return w.bytes();
  }();
  const auto at = std::search(bad.begin(), bad.end(), route_tail.begin(), route_tail.end());
  ASSERT_NE(at, bad.end());
  le::put(&*at + 4, u32(99999));
  walker_array.deinit();
  EXPECT_FALSE(read(15, bad));
  EXPECT_EQ(walker_array.size(), 0);
}

TEST_F(TrafficSectionTest, TrafficSectionCarsFindTheirPiecesAndLinks) {
  one_way_row(2);
  const u32 on_piece = place(1, 0);
  const u32 second = place(2, 0);
  // A car that has left its piece.
  const u32 loose = place(2, 1);
  piece(2).remove_car(loose);
  car(loose).road_piece = 0;
  car_array.del_car(second);
  const u32 link = car(on_piece).path_links[1];
  const std::vector<u8> bytes = written(16);

  car_array.deinit();
  ASSERT_TRUE(read(16, bytes));
  EXPECT_EQ(car(on_piece).piece(), &piece(1));
  EXPECT_EQ(car(loose).piece(), nullptr);
  EXPECT_EQ(car(loose).road_piece, 0u);
  EXPECT_EQ(car(on_piece).city_map, city->get_city_map());
  if (link) {
    const std::vector<u32>& filed = car_array.cars_on_link(link);
    EXPECT_NE(std::find(filed.begin(), filed.end(), on_piece), filed.end());
  }
  EXPECT_TRUE(car_array.is_deleted(i32(second)));
  EXPECT_EQ(written(16), bytes);

  // A car filed under another record number.
  std::vector<u8> bad = bytes;
  ByteWriter one;
  car(on_piece).write_record(one);
  const auto at = std::search(bad.begin(), bad.end(), one.bytes().begin(), one.bytes().end());
  ASSERT_NE(at, bad.end());
  le::put(&*at + 172, u32(on_piece + 40));  // the car's record number
  car_array.deinit();
  EXPECT_FALSE(read(16, bad));
  EXPECT_EQ(car_array.size(), 0);
}

// How long the view has not seen a car, and since when it stands, decide
// when it is recycled: the sighting comes back as an age on the loading
// process's clock, so a load does not recycle every car as unseen since
// the clock began, and a stuck car keeps its wait.
TEST_F(TrafficSectionTest, TrafficSectionCarsKeepHowLongTheyWentUnseen) {
  one_way_row(2);
  const u32 seen = place(1, 0), unseen = place(2, 0);
  const u32 kept_clock = sys.last_ms;
  sys.last_ms = 50000;
  car(seen).last_seen = 49500, car(seen).in_view = 1, car(seen).recycle = 0;
  car(unseen).last_seen = 41000, car(unseen).in_view = 0, car(unseen).recycle = 1;
  car(unseen).stopped_since = 12345;
  const std::vector<u8> bytes = written(16);

  car_array.deinit();
  sys.last_ms = 700000;  // another process's clock
  ASSERT_TRUE(read(16, bytes));
  EXPECT_EQ(car(seen).last_seen, 699500u);
  EXPECT_EQ(car(seen).in_view, 1);
  EXPECT_EQ(car(seen).recycle, 0);
  EXPECT_EQ(car(unseen).last_seen, 691000u);
  EXPECT_EQ(car(unseen).in_view, 0);
  EXPECT_EQ(car(unseen).recycle, 1);
  EXPECT_EQ(car(unseen).stopped_since, 12345u);  // game time, which a load restores

  // A cut sighting list, or a flag that is not 0 or 1, keeps no car.
  std::vector<u8> bad = bytes;
  bad[bad.size() - 5] = 2;
  for (const std::vector<u8>& b : {std::vector<u8>(bytes.begin(), bytes.end() - 3), bad}) {
    car_array.deinit();
    EXPECT_FALSE(read(16, b));
    EXPECT_EQ(car_array.size(), 0);
  }
  sys.last_ms = kept_clock;
}

// What one traffic step booked and flagged, and how long ago it last added
// and removed.
struct PaceStep {
  i32 pending, flagged;
  u32 since_addition, since_removal;
  bool operator==(const PaceStep&) const = default;
  friend std::ostream& operator<<(std::ostream& o, const PaceStep& s) {
    return o << "pending " << s.pending << ", flagged " << s.flagged << ", added " << s.since_addition
             << " ms ago, removed " << s.since_removal << " ms ago";
  }
};

// The traffic's own pace comes back as ages on the loading clock. A stamp
// that lands on 0 there is still a time, not "no addition yet" (which
// books the whole shortage at once), and a removal pass not run since the
// clock's start is as old as the saving clock says, not new: one step after
// the load books and flags what the saving game's step does.
TEST_F(TrafficSectionTest, TrafficSectionCarsKeepTheirPaceOnAnyClock) {
  one_way_row(8);
  show_city();                                              // a target of 10
  for (u32 p = 1; p <= 8; ++p) piece(p).set_in_view(true);  // no spawn place: a step only books
  for (u32 i = 0; i < 7; ++i) car(place(1 + i, 0)).in_view = 1;
  sys.speed = 0;  // the fixture puts the clocks back
  sys.last_ms = 49800;
  car_array.process();  // the first shortage, booked at once
  ASSERT_EQ(car_array.last_addition, 49800u);
  ASSERT_EQ(car_array.pending, 3);
  ASSERT_EQ(car_array.last_removal, 0u);
  sys.last_ms = 50000;
  const std::vector<u8> bytes = written(16);

  // Loaded on `clock`, one step 100 ms on with the camera at `dist`.
  const auto step_after_load = [&](u32 clock, float dist) {
    car_array.deinit();
    sys.last_ms = clock;
    EXPECT_TRUE(read(16, bytes));
    ViewFocus f = view_focus();
    f.camera.dist = dist;
    set_view_focus(f);
    sys.last_ms += 100;
    car_array.process();
    PaceStep s{car_array.pending, 0, sys.last_ms - car_array.last_addition, sys.last_ms - car_array.last_removal};
    for (u32 n : city->cars) s.flagged += car(n).remove;
    return s;
  };
  // A shortage of 5 (one car a period after the first), then an excess of 4.
  for (const float dist : {3000.0f, 600.0f}) {
    const PaceStep saving = step_after_load(50000, dist);
    EXPECT_EQ(step_after_load(200, dist), saving) << dist;  // the addition's stamp rebuilt as 0
    EXPECT_EQ(step_after_load(7, dist), saving) << dist;
  }
  EXPECT_EQ(step_after_load(50000, 3000).pending, 3);
  EXPECT_EQ(step_after_load(50000, 600).flagged, 4);
}

}  // namespace
