// The signal cycle, the rebuild from the graph, the states and the link
// states derived after a read; traffic and street lights.
#include <gtest/gtest.h>

#include "api/steps.h"
#include "game/tables/street_light_res.h"
#include "mesh/actor_test_util.h"
#include "road_fixture.h"
#include "world/city/occupier_array.h"
#include "world/traffic/road_lot.h"
#include "world/traffic/traffic_links.h"

namespace roadtest {
namespace {

using RoadIntersectTest = RoadTest;

// The crossing's links: code 1 first, then code 2; the always-on last.
struct Crossing {
  RoadIntersect* in;
  PathLink* one;
  PathLink* two;
  // Its set is made always-on, so the cycle is expected to leave its pass_state at 1.
  PathLink* open;
};

// Call it after the first add(kCross, ...) on the empty graph: the crossing is then intersection
// 1, and the always-on set, added last to the model, owns the graph's last link. A further piece
// would put another link last.
Crossing make_crossing(RoadTest& t, PathNodes& g, RoadIntersectArray& a) {
  (void)t;
  (void)a;
  RoadIntersect* in = a.get(1);
  return {in, in->links[0], in->links[1], g.get_link(g.get_link_count())};
}

// A phase stays open for 7000, then stops for 3000, then clears until the closing link is empty. A
// pass_state of 1 is open, 0 closed and -1 closing.
TEST_F(RoadIntersectTest, PhasesTurnOnTheGameClock) {
  add(kCross, 1000, 1000);
  Crossing c = make_crossing(*this, graph(), crossings());
  const RoadPiece& x = *net().get_piece(1);
  TrafficLight& l1 = *traffic_light_array[i32(x.traffic_lights[0])];
  TrafficLight& l2 = *traffic_light_array[i32(x.traffic_lights[1])];
  c.in->process_at(6999);
  EXPECT_EQ(c.in->current_phase, 0u);
  c.in->process_at(7000);
  // current_phase moves on when the stopping starts, so from here it names the phase that is
  // waiting to open, not the one that was open.
  EXPECT_EQ(c.in->current_phase, 1u);
  EXPECT_EQ(c.one->pass_state, -1);
  EXPECT_EQ(l1.state, TrafficLight::kCaution);
  c.in->process_at(9999);
  EXPECT_EQ(c.in->state, RoadIntersect::kStopping);
  // A car on the closing link holds the clearing state.
  c.one->occupancy = 1;
  c.in->process_at(10000);
  EXPECT_EQ(c.in->state, RoadIntersect::kClearing);
  EXPECT_EQ(c.one->pass_state, -1);
  EXPECT_EQ(c.two->pass_state, 0);
  EXPECT_EQ(l1.state, TrafficLight::kCaution);
  c.one->occupancy = 0;
  // Clearing has no length of its own: the first step that finds the link empty opens the next
  // phase. That step's time, 10016, starts the new phase, not the 10000 at which the stopping
  // ended.
  c.in->process_at(10016);
  EXPECT_EQ(c.one->pass_state, 0);
  EXPECT_EQ(c.two->pass_state, 1);
  EXPECT_EQ(l1.state, TrafficLight::kStop);
  EXPECT_EQ(l2.state, TrafficLight::kGo);
  EXPECT_EQ(c.in->state, RoadIntersect::kGo);
  // 10016 + 7000 = 17016, and after the last phase the count goes back to 0.
  c.in->process_at(17016);
  EXPECT_EQ(c.in->current_phase, 0u);
  EXPECT_EQ(c.open->pass_state, 1);
  // A time before the last change counts as over: the stopping time ends
  // and code 1 opens in the same step.
  c.in->process_at(5);
  EXPECT_EQ(c.in->state, RoadIntersect::kGo);
  EXPECT_EQ(c.one->pass_state, 1);
  // The new start is the time passed in, though it lies behind the 17016 held before. Later phases
  // are measured from 5.
  EXPECT_EQ(c.in->changed_at, 5u);
}

TEST_F(RoadIntersectTest, PhaseCodesAboveFiveLight) {
  add(kCross, 1000, 1000);
  Crossing c = make_crossing(*this, graph(), crossings());
  // A phase opens the links whose extra equals its code, so both sides must change together. The
  // light has to follow code 7 as it did code 2.
  c.in->phases[1].code = 7;
  c.two->extra = 7;
  const TrafficLight& l2 = *traffic_light_array[i32(net().get_piece(1)->traffic_lights[1])];
  c.in->process_at(7000);
  c.in->process_at(10000);
  EXPECT_EQ(c.two->pass_state, 1);
  EXPECT_EQ(l2.state, TrafficLight::kGo);
}

TEST_F(RoadIntersectTest, RebuildMakesOneIntersectionPerRun) {
  PathNodes g;
  g.init();
  for (int i = 0; i < 6; ++i) {
    PathNode* n = g.get_node(i32(g.add_node()));
    n->pos = D3DVECTOR{float(i) * 10, 0, 0};
  }
  // Only neighbouring links with the same id join up: 3,3 then 5,5 then 3 make three
  // intersections, and the last 3 does not go back to the first.
  const u32 ids[] = {3, 3, 5, 5, 3};
  for (int i = 0; i < 5; ++i) {
    PathLink* l = g.get_link(i32(g.add_link(g.get_node(i + 1), g.get_node(i + 2))));
    l->signal_id = ids[i];
    l->signal_phase_count = 2;
    l->extra = 1;
  }
  RoadIntersectArray a;
  a.rebuild(g);
  ASSERT_EQ(a.size(), 3);
  EXPECT_EQ(a.get(1)->signal_id, 3u);
  EXPECT_EQ(a.get(2)->signal_id, 5u);
  EXPECT_EQ(a.get(3)->signal_id, 3u);
  EXPECT_EQ(a.get(1)->get_phase_count(), 2u);
  // Numbers count from 1, which leaves 0 free to mean that no intersection has the id.
  EXPECT_EQ(a.find_by_signal_id(5), 2);
  EXPECT_EQ(a.find_by_signal_id(9), 0);
  EXPECT_EQ(g.get_link(1)->pass_state, 0);

  // States of 1, 2 and 4 with slot 3 empty: N = 3, highest first.
  a.add();
  // Number 4 was just added. Removing 3 leaves a gap and does not renumber 4, so a state has to
  // carry its number.
  a.remove(3);
  ByteWriter w;
  a.write(w, false);
  ByteReader r(w.data(), w.size());
  std::vector<RoadIntersectState> states;
  ASSERT_TRUE(RoadIntersectArray::decode(r, false, states));
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].number, 4u);
  EXPECT_EQ(states[2].number, 1u);
}

TEST_F(RoadIntersectTest, LinkStatesFollowTheStateRead) {
  add(kCross, 1000, 1000);
  Crossing c = make_crossing(*this, graph(), crossings());
  // Phase 1 is current in each state applied, so current is what link two must show and other what
  // link one must show. No car is on either link, which is why state 2 gives 0 for both.
  struct Case {
    u8 state;
    i8 current, other;
  };
  for (const Case k : {Case{0, 1, 0}, Case{1, 0, -1}, Case{2, 0, 0}}) {
    const std::vector<RoadIntersectState> s = {{1, 1, 500, k.state}};
    ASSERT_TRUE(crossings().apply(s));
    EXPECT_EQ(c.two->pass_state, k.current) << int(k.state);
    EXPECT_EQ(c.one->pass_state, k.other) << int(k.state);
    EXPECT_EQ(c.open->pass_state, 1);
  }
  // Clearing while a car is still on a closed link: read back, the links
  // take the states the cycle gave them (that link closing).
  ASSERT_TRUE(crossings().apply({{1, 0, 0, RoadIntersect::kGo}}));
  // The state just applied puts phase 0 at time 0, so 7000 again starts the stopping and 10000
  // ends it.
  c.in->process_at(7000);
  c.one->occupancy = 1;
  c.in->process_at(10000);
  ASSERT_EQ(c.in->state, RoadIntersect::kClearing);
  std::vector<i8> live;
  for (const PathLink* l : c.in->links) live.push_back(l->pass_state);
  // The state holds number, phase, time and state but no link states. apply must work those out,
  // and only the car counted on link one tells it that this link is still closing.
  ASSERT_TRUE(crossings().apply({{1, c.in->current_phase, c.in->changed_at, c.in->state}}));
  std::vector<i8> read;
  for (const PathLink* l : c.in->links) read.push_back(l->pass_state);
  EXPECT_EQ(read, live);
  EXPECT_EQ(c.one->pass_state, -1);
  c.one->occupancy = 0;
  // Refused in turn: an intersection that does not exist, a phase past the two numbered 0 and 1,
  // and a state above 2.
  EXPECT_FALSE(crossings().apply({{2, 0, 0, 0}}));
  EXPECT_FALSE(crossings().apply({{1, 2, 0, 0}}));
  EXPECT_FALSE(crossings().apply({{1, 0, 0, 3}}));
}

using TrafficLightTest = RoadTest;

TEST_F(TrafficLightTest, LampColoursByKindAndState) {
  // Lamps count from 1. The 0xDEAD put in beforehand survives where lamp_colour writes nothing,
  // which tells a lamp the kind lacks, such as a walker signal's lamp 3, from one that is dark.
  auto lamps = [](u8 kind, u8 state) {
    std::vector<u32> out;
    for (u32 lamp = 1; lamp <= 5; ++lamp) {
      u32 c = 0xDEAD;
      TrafficLight::lamp_colour(kind, state, lamp, c);
      out.push_back(c);
    }
    return out;
  };
  const u32 dark = 0, red = 0x00FF0000, green = 0x0000FF00, yellow = 0x00FFFF00;
  EXPECT_EQ(lamps(kCarSignal, 0), (std::vector<u32>{green, dark, dark, dark, red}));
  EXPECT_EQ(lamps(kCarSignal, 1), (std::vector<u32>{dark, red, dark, yellow, dark}));
  EXPECT_EQ(lamps(kCarSignal, 2), (std::vector<u32>{dark, red, green, dark, dark}));
  EXPECT_EQ(lamps(kWalkerSignal, 0), (std::vector<u32>{dark, red, 0xDEAD, 0xDEAD, 0xDEAD}));
  EXPECT_EQ(lamps(kWalkerSignal, 1), lamps(kWalkerSignal, 2));

  const i32 n = traffic_light_array.add(number, 1, 1, kCarSignal);
  TrafficLight& l = *traffic_light_array[n];
  l.set_state(1);
  EXPECT_EQ(l.state, 1);
  // kShowAgain is a request to redraw and must not be stored as the state.
  l.set_state(TrafficLight::kShowAgain);
  EXPECT_EQ(l.state, 1);
  // The light is already set up by add, so a second init must not move it to another city. The
  // city's list would otherwise no longer match the light.
  l.init(9, 9, 9, 9);
  EXPECT_EQ(l.city, number);
  EXPECT_EQ(city->traffic_lights.back(), u32(n));
  traffic_light_array.remove_light(n);
  EXPECT_TRUE(traffic_light_array.is_deleted(n));
  EXPECT_TRUE(city->traffic_lights.empty());
}

TEST_F(TrafficLightTest, InGameStepsReleaseBothArrays) {
  traffic_light_array.add(number, 1, 1, kCarSignal);
  street_light_array.add_light(number);
  GameTrafficLink link;
  link.init_ingame(IngameStep::traffic_light_array);
  link.deinit_ingame(IngameStep::street_light_array);
  EXPECT_EQ(street_light_array.live_count(), 0);
  // Releasing the street lights must leave the traffic light alive: each step frees its own array
  // only.
  EXPECT_EQ(traffic_light_array.live_count(), 1);
  link.deinit_ingame(IngameStep::traffic_light_array);
  EXPECT_EQ(traffic_light_array.live_count(), 0);
  EXPECT_EQ(traffic_light_array.size(), 0);
}

TEST_F(TrafficLightTest, RoadLotKeepsItsCityAndPiece) {
  const i32 record = make_road_lot(number, Vector3{1024, 1024, 0}, 0, 7);
  ASSERT_GT(record, 0);
  RoadLot& lot = static_cast<RoadLot&>(*road_occupier_array[record]);
  EXPECT_EQ(lot.kind, kRoadLotKind);
  EXPECT_EQ(*city->road_cell(3, 3), u16(record));
  ByteWriter w;
  lot.write_image(w);
  RoadLot back;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(back.read_image(r));
  EXPECT_EQ(back.city_number, i32(number));
  EXPECT_EQ(back.road_piece, 7u);
  // Nothing left over shows that read_image takes in exactly the bytes write_image put out, so
  // whatever follows in a stream stays in place.
  EXPECT_EQ(r.remaining(), 0u);
  // No city has number 99, so no lot is made and the answer is 0. That is why the first record is
  // asserted to be above 0.
  EXPECT_EQ(make_road_lot(99, Vector3{0, 0, 0}, 0, 1), 0);
}

TEST_F(TrafficLightTest, EachLightRecoloursItsOwnActor) {
  // One model of a body and five lamps, two actors of it.
  ActorDef def;
  Plane* plane = actortest::triangle_plane(1);
  // The plane starts with one material, the body at index 0, so the five added here put each lamp
  // at the index of its own number.
  plane->add_materials(5);
  const BoundSphere sphere{{0, 0, 0}, 1};
  def.create_from_plane(plane, &sphere);
  Actor a, b;
  a.def = b.def = &def;
  a.init();
  b.init();
  TrafficLight go, stop;
  go.kind = stop.kind = kCarSignal;
  go.state = TrafficLight::kGo;
  stop.state = TrafficLight::kStop;
  // Both actors come from one definition. Were the materials shared between them, the second call
  // would overwrite what the first one wrote.
  go.apply_to_actor(a);
  stop.apply_to_actor(b);
  const ColorRGBA green(0, 255, 0, 0), red(255, 0, 0, 0), dark(0, 0, 0, 0);
  EXPECT_EQ(a.plane->materials[3].ambient, green);
  EXPECT_EQ(a.plane->materials[3].emissive, green);
  EXPECT_EQ(a.plane->materials[1].emissive, dark);
  EXPECT_EQ(b.plane->materials[1].ambient, green);
  EXPECT_EQ(b.plane->materials[5].emissive, red);
  EXPECT_EQ(b.plane->materials[3].emissive, dark);

  // A model with fewer lamps than the kind: the missing ones are skipped.
  ActorDef small;
  Plane* two = actortest::triangle_plane(1);
  two->add_materials(1);
  small.create_from_plane(two, &sphere);
  Actor c;
  c.def = &small;
  c.init();
  // Of the five lamps only lamp 1 has a material here. The others must neither be written past the
  // end nor add materials.
  stop.apply_to_actor(c);
  EXPECT_EQ(c.plane->material_count, 2);
  EXPECT_EQ(c.plane->materials[1].emissive, green);
}

TEST_F(TrafficLightTest, StateChangesReachTheViewsActor) {
  ActorDef def;
  Plane* plane = actortest::triangle_plane(1);
  plane->add_materials(5);
  const BoundSphere sphere{{0, 0, 0}, 1};
  def.create_from_plane(plane, &sphere);
  Actor a;
  a.def = &def;
  a.init();
  std::vector<u32> released;
  // A light holds only an actor id, and the view turns it into the actor. Id 7 stands for the
  // actor made above; any other id gives null.
  views.on_city_actor = [&](u32 id) { return id == 7 ? &a : nullptr; };
  views.on_release_city_actor = [&](u32 id) { released.push_back(id); };
  const i32 n = traffic_light_array.add(number, 1, 1, kCarSignal);
  TrafficLight& l = *traffic_light_array[n];
  l.actor = 7;
  const ColorRGBA red(255, 0, 0, 0), yellow(255, 255, 0, 0), blue(0, 0, 255, 0);
  l.set_state(TrafficLight::kCaution);
  EXPECT_EQ(a.plane->materials[2].emissive, red);
  EXPECT_EQ(a.plane->materials[4].ambient, yellow);
  // The same state again rewrites nothing; showing it again does.
  a.plane->materials[2].emissive = blue;
  l.set_state(TrafficLight::kCaution);
  EXPECT_EQ(a.plane->materials[2].emissive, blue);
  l.set_state(TrafficLight::kShowAgain);
  EXPECT_EQ(a.plane->materials[2].emissive, red);
  EXPECT_EQ(l.state, TrafficLight::kCaution);
  traffic_light_array.remove_light(n);
  EXPECT_EQ(released, std::vector<u32>{7});

  // A street light's change goes to its lamp once.
  const i32 s = street_light_array.add_light(number);
  StreetLight& street = *street_light_array[s];
  street.own.lamp_actor = 7;
  // The second argument is the minutes since 1140: 1200 - 1140 = 60 is lit, and below, 600 - 1140
  // + 1440 = 900 is dark.
  street.update_at(1200, 60);
  street.apply_to_actors();
  EXPECT_EQ(a.plane->materials[0].flags, StreetLight::kLitMaterialFlags);
  // Applying clears the changed mark, so the lamp is not rewritten until the light switches again.
  EXPECT_FALSE(street.is_changed());
  street.update_at(600, 900);
  street.apply_to_actors();
  EXPECT_EQ(a.plane->materials[0].flags, StreetLight::kDarkMaterialFlags);
  // Taken out while the actor and the list the view's hooks fill are here.
  street_light_array.remove_light(s);
  // One release came from the traffic light and one from the street light, which held the same id.
  EXPECT_EQ(released, (std::vector<u32>{7, 7}));
}

TEST_F(TrafficLightTest, ShadowTest) {
  // With the first argument true, the second sets how far the third may go: at 2, 2500 passes and
  // 3000 does not; at 0 even 10 fails, and at 4 even 9000 passes. With it false, the same 3000
  // passes.
  EXPECT_FALSE(TrafficLight::shadow_test(true, 2, 3000));
  EXPECT_TRUE(TrafficLight::shadow_test(false, 2, 3000));
  EXPECT_TRUE(TrafficLight::shadow_test(true, 2, 2500));
  EXPECT_FALSE(TrafficLight::shadow_test(true, 0, 10));
  EXPECT_TRUE(TrafficLight::shadow_test(true, 4, 9000));
}

TEST_F(TrafficLightTest, RecordReadsBackAndRefusesBadOnes) {
  const i32 n = traffic_light_array.add(number, 1, 1, kCarSignal);
  TrafficLight& l = *traffic_light_array[n];
  l.set_position(1, 2, 3);
  l.set_state(2);
  ByteWriter w;
  l.write_record(w);
  ASSERT_EQ(w.size(), 33u);
  // The state and x are overwritten first, so the values checked after the read can only have come
  // from the bytes.
  l.set_state(0);
  l.x = 0;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(l.read_record(r));
  EXPECT_EQ(l.state, 2);
  EXPECT_FLOAT_EQ(l.x, 1);
  std::vector<u8> bad(w.data(), w.data() + w.size());
  // The last of the 33 bytes is the state, and 3 is above the highest one, kGo at 2.
  bad[32] = 3;
  ByteReader r2(bad.data(), bad.size());
  EXPECT_FALSE(l.read_record(r2));
  // These bytes were read without trouble before; a light whose own type differs must refuse them.
  l.type = 999;
  ByteReader r3(w.data(), w.size());
  EXPECT_FALSE(l.read_record(r3));
}

using StreetLightTest = RoadTest;

TEST_F(StreetLightTest, LitAtNightAndFlickerAtDusk) {
  const i32 n = street_light_array.add_light(number);
  StreetLight& s = *street_light_array[n];
  EXPECT_EQ(s.own.colour[0], 255);
  EXPECT_FLOAT_EQ(s.own.radius, 30.0f);
  EXPECT_FALSE(s.is_lit());
  struct Case {
    float minute;
    bool lit;
  };
  // Lights are out from minute 420 up to but not including 1140, so each pair tests both sides of
  // a switch.
  for (const Case c : {Case{419, true}, Case{420, false}, Case{1139, false}, Case{1140, true}}) {
    // Minutes since 1140, wrapped over midnight: 419 gives 719, 1139 gives 1439 and 1140 gives 0.
    s.update_at(c.minute, c.minute - 1140 < 0 ? c.minute - 1140 + 1440 : c.minute - 1140);
    EXPECT_EQ(s.is_lit(), c.lit) << c.minute;
  }
  s.set_changed(false);
  // The light is lit already, so an update that leaves it lit must not mark it as changed.
  s.update_at(1140, 0);
  EXPECT_FALSE(s.is_changed());

  // LAMP1 flickers at dusk.
  ASSERT_TRUE(street_light_res.has_id(1));
  ASSERT_EQ(street_light_res[1].lit, 1);
  s.set_location(0, 0, 0, 0, 1);
  // Fractions of the first minute after 1140. The step back from 0.50 to 0.03 shows that the
  // answer follows the time passed in, not the order of the updates.
  for (const Case c : {Case{0.20f, false}, Case{0.50f, true}, Case{0.03f, true}, Case{0.05f, false}}) {
    s.update_at(1140 + c.minute, c.minute);
    EXPECT_EQ(s.is_lit(), c.lit) << c.minute;
  }
}

TEST_F(StreetLightTest, RecordAndListsOfTheCity) {
  const i32 n = roads::add_street_light(number, Vector3{5, 6, 7}, 1.5f, 1);
  EXPECT_TRUE(roads::street_light_exists(n));
  EXPECT_FLOAT_EQ(roads::street_light_position(n).y, 6);
  EXPECT_FLOAT_EQ(roads::street_light_heading(n), 1.5f);
  EXPECT_EQ(roads::street_light_type(n), 1);
  EXPECT_EQ(city->street_lights.back(), u32(n));
  StreetLight& s = *street_light_array[n];
  // An actor id has meaning only while its actor exists, so the 4 must come back as 0, while the
  // lit state is kept.
  s.own.lamp_actor = 4;
  s.set_lit(true);
  ByteWriter w;
  s.write_record(w);
  ASSERT_EQ(w.size(), 32u + 42u);
  StreetLight back;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(back.read_record(r));
  EXPECT_TRUE(back.is_lit());
  EXPECT_EQ(back.own.lamp_actor, 0);
  EXPECT_FLOAT_EQ(back.own.pos[2], 7);
  std::vector<u8> bad(w.data(), w.data() + w.size());
  // The street light's own 42 bytes follow the first 32, and its type sits at offset 18 in them. A
  // value of 0xEE there gets the whole record refused.
  bad[32 + 18] = 0xEE;  // type
  ByteReader r2(bad.data(), bad.size());
  EXPECT_FALSE(back.read_record(r2));
  roads::remove_street_light(n);
  EXPECT_FALSE(roads::street_light_exists(n));
  EXPECT_TRUE(city->street_lights.empty());
}

}  // namespace
}  // namespace roadtest
