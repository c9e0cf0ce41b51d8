// Walker emitters: types of the city file's characters, population shares,
// the new game's population at residential emitters, the spawn node and
// the hidden-spawn test, deletion and the saved record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/misc.h"
#include "game/game.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/game_clock.h"
#include "visitor_fixture.h"
#include "world/city/city_game_link.h"
#include "world/traffic/traffic_links.h"

namespace roadtest {
namespace {

using WalkerEmitterTest = VisitorTest;

TEST_F(WalkerEmitterTest, TypesOfTheCityFileCharacters) {
  struct Case {
    char c;
    u8 type;
  };
  for (const Case c : {Case{'c', 1}, Case{'f', 2}, Case{'s', 3}, Case{'t', 5}, Case{'r', 4}, Case{'C', 4}, Case{0, 4}})
    EXPECT_EQ(WalkerEmitter::type_of_char(c.c), c.type) << c.c;
  const u16 e = walker_emitter_array.add(number, 10, 20);
  EXPECT_EQ(walker_emitter_array[e]->f.type, WalkerEmitter::kResidential);
  EXPECT_EQ(walker_emitter_array[e]->f.capacity_weight, 100u);
  EXPECT_EQ(city->walker_emitters, std::vector<u16>{e});
}

TEST_F(WalkerEmitterTest, PopulationSharesByWeight) {
  city->population = 1000000;
  const u16 a = walker_emitter_array.add(number, 0, 0), b = walker_emitter_array.add(number, 0, 0),
            none = walker_emitter_array.add(number, 0, 0);
  walker_emitter_array[a]->f.capacity_weight = 5000;
  walker_emitter_array[b]->f.capacity_weight = 15000;
  walker_emitter_array[none]->f.capacity_weight = 0;
  // 10^6 x 5,000 does not fit 32 bits.
  EXPECT_EQ(walker_emitter_array[a]->population_share(), 250000);
  EXPECT_EQ(walker_emitter_array[b]->population_share(), 750000);
  EXPECT_EQ(walker_emitter_array[none]->population_share(), 0);
  walker_emitter_array[a]->f.capacity_weight = 0;
  walker_emitter_array[b]->f.capacity_weight = 0;
  EXPECT_EQ(walker_emitter_array[b]->population_share(), 0);
}

TEST_F(WalkerEmitterTest, ANewGameFillsTheResidentialEmittersOnly) {
  city->population = 300;
  const u16 home = walker_emitter_array.add(number, 0, 0), shop = walker_emitter_array.add(number, 0, 0),
            flats = walker_emitter_array.add(number, 0, 0);
  walker_emitter_array[shop]->f.type = WalkerEmitter::kShopping;
  walker_emitter_array[flats]->f.capacity_weight = 200;
  GameTrafficLink traffic;
  CityGameLink cities;
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, cities};
  game.create_visitors();
  // Weights 100, 100, 200 of 300 people.
  EXPECT_EQ(walker_emitter_array[home]->waiting_count(), 75);
  EXPECT_EQ(walker_emitter_array[shop]->waiting_count(), 0);
  EXPECT_EQ(walker_emitter_array[flats]->waiting_count(), 150);
  EXPECT_EQ(visitor_array.live_count(), 225);
  EXPECT_EQ(city->visitors.size(), 225u);
  for (u16 e : {home, flats}) {
    const WalkerEmitter& em = *walker_emitter_array[e];
    for (i32 i = 1; i <= em.waiting_count(); ++i) {
      const Visitor& v = *em.get_waiting(i);
      EXPECT_EQ(v.f.emitter, e);
      EXPECT_EQ(v.f.home_emitter, e);
      EXPECT_EQ(v.f.city, number);
    }
  }
  traffic.visitor_next_month();
}

// The departures run on the game's own clock: a new game took over the
// last one's stamp, so its first residents left at once or late, as the
// minute the last game ended fell, and two games of one seed parted.
TEST_F(WalkerEmitterTest, ANewGameStartsTheDeparturesOnItsOwnClock) {
  std::string hours;
  for (const char* table : {"GENERATE", "GENECAFE"}) {
    hours += std::string("{") + table + "}\n";
    for (i32 h = 0; h < 24; ++h) hours += "[C" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00]50\n";
  }
  hours += "{GENERATE}\n[GVISMOD]1\n";
  citytest::set_constants(hours + "{GVISITOR}\n[GVISINT]10\n[GVISINTR]5\n[single/a]70\n[2fri/a]50\n[2fri/s]30\n" +
                          kVisitorConstants + "[POPRATIO]1\n");
  city->population = 400;
  walker_emitter_array.add(number, 0, 0);
  GameTrafficLink traffic;
  CityGameLink cities;
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, cities};
  visitor_array.init();
  game.create_visitors();
  // The last game's departures stamped late in its day.
  game_clock.minute = 1430;
  visitor_array.process_visitors_leave_walker_emitter();
  // The next game at ten: within its first interval nobody is sent out (a
  // departure draws from the generator).
  visitor_array.init();
  game_clock.minute = 600;
  u32 seed = misc.get_seed();
  visitor_array.process_visitors_leave_walker_emitter();
  EXPECT_EQ(misc.get_seed(), seed);
  game_clock.minute = 606;
  visitor_array.process_visitors_leave_walker_emitter();
  EXPECT_NE(misc.get_seed(), seed);
  traffic.visitor_next_month();
}

TEST_F(WalkerEmitterTest, SpawnsOnlyWhereTheRoadIsOutOfSight) {
  const i32 walkway = add_walkway_model();
  add(u32(walkway), 1000, 1000);
  RoadPiece& piece = *net().get_piece(1);
  piece.actor = 77;
  const PathNode* end = graph().get_node(i32(piece.lane_nodes[0]));
  ASSERT_NE(end, nullptr);
  const u16 e = walker_emitter_array.add(number, end->pos.x + 5, end->pos.y);
  WalkerEmitter& em = *walker_emitter_array[e];
  EXPECT_EQ(em.find_spawn_node(), end);
  EXPECT_TRUE(em.spawn_hidden());
  actors.on_screen.insert(77);
  EXPECT_FALSE(em.spawn_hidden());
  actors.on_screen.clear();
  // A spawn node without a first road piece.
  graph().get_node(i32(piece.lane_nodes[0]))->owner[0] = 0;
  EXPECT_FALSE(em.spawn_hidden());
  // An emitter of a city that is not there.
  const u16 far = walker_emitter_array.add(99, end->pos.x, end->pos.y);
  EXPECT_EQ(walker_emitter_array[far]->find_spawn_node(), nullptr);
  EXPECT_FALSE(walker_emitter_array[far]->spawn_hidden());
}

TEST_F(WalkerEmitterTest, DeletingLeavesTheVisitorsWithoutEmitter) {
  const u16 e = walker_emitter_array.add(number, 0, 0), kept = walker_emitter_array.add(number, 0, 0);
  const u32 v = visitor_array.add(number);
  visitor(v).wait_at_emitter(e);
  walker_emitter_array.del(e);
  EXPECT_TRUE(walker_emitter_array.is_deleted(e));
  EXPECT_EQ(visitor(v).f.emitter, 0);
  EXPECT_FALSE(visitor_array.is_deleted(i32(v)));
  EXPECT_EQ(city->walker_emitters, std::vector<u16>{kept});
  // The slot is used again by a new emitter, which has nobody waiting.
  EXPECT_EQ(walker_emitter_array.add(number, 0, 0), e);
  EXPECT_EQ(walker_emitter_array[e]->waiting_count(), 0);
}

// The waiting list against a plain vector: entries appended, taken out by
// position and by visitor (the last entry holding it), through squeezes,
// duplicates, a visitor listed at two emitters and a list read from a save.
TEST_F(WalkerEmitterTest, WaitingListsMatchAPlainList) {
  const u16 a = walker_emitter_array.add(number, 0, 0), b = walker_emitter_array.add(number, 0, 0);
  std::vector<u32> visitors;
  for (i32 i = 0; i < 60; ++i) visitors.push_back(visitor_array.add(number));
  std::vector<u32> plain[2];
  const auto emitter = [&](i32 k) { return walker_emitter_array[k ? b : a]; };
  const auto check = [&](i32 step) {
    for (i32 k = 0; k < 2; ++k) {
      ASSERT_EQ(emitter(k)->waiting_count(), i32(plain[k].size())) << step;
      for (size_t i = 0; i < plain[k].size(); ++i) ASSERT_EQ(emitter(k)->waiting_no(i32(i) + 1), plain[k][i]) << step;
    }
  };
  misc.set_seed(99);
  for (i32 step = 0; step < 6000; ++step) {
    const i32 k = misc.random(2), op = misc.random(10);
    std::vector<u32>& list = plain[k];
    if (op < 5 || list.empty()) {
      const u32 v = visitors[size_t(misc.random(60))];
      emitter(k)->add_waiting(v);
      list.push_back(v);
    } else if (op < 7) {
      const i32 pos = misc.random(i32(list.size())) + 1;
      emitter(k)->remove_waiting(pos);
      list.erase(list.begin() + pos - 1);
    } else if (op < 9) {
      const u32 v = visitors[size_t(misc.random(60))];
      emitter(k)->remove_visitor(visitor(v));
      for (size_t i = list.size(); i-- > 0;)
        if (list[i] == v) {
          list.erase(list.begin() + std::ptrdiff_t(i));
          break;
        }
    } else {
      // Through the saved form: the read list knows no slots yet.
      ByteWriter out;
      emitter(k)->write_record(out);
      ByteReader in(out.data(), out.size());
      ASSERT_TRUE(emitter(k)->read_record(in));
    }
    check(step);
  }
  emitter(0)->clear_waiting();
  emitter(0)->remove_visitor(visitor(plain[1].empty() ? visitors[0] : plain[1][0]));
  EXPECT_EQ(emitter(0)->waiting_count(), 0);
}

TEST_F(WalkerEmitterTest, SavedEmitterRoundTripsAndRefusesABadType) {
  WalkerEmitter& em = *walker_emitter_array[walker_emitter_array.add(number, 1.5f, 2.5f)];
  em.f.type = WalkerEmitter::kTourist;
  em.add_waiting(7);
  em.add_waiting(9);
  ByteWriter out;
  em.write_record(out);
  EXPECT_EQ(out.size(), WalkerEmitterFields::kSize + 32 + 8);
  WalkerEmitter back;
  ByteReader r(out.data(), out.size());
  ASSERT_TRUE(back.read_record(r));
  EXPECT_EQ(back.waiting_count(), 2);
  EXPECT_EQ(back.waiting_no(2), 9u);
  EXPECT_FLOAT_EQ(back.f.y, 2.5f);
  for (u8 type : {u8(0), u8(6)}) {
    std::vector<u8> bytes = out.bytes();
    bytes[12] = type;
    ByteReader bad(bytes.data(), bytes.size());
    EXPECT_FALSE(WalkerEmitter().read_record(bad)) << i32(type);
  }
  ByteReader cut(out.data(), out.size() - 1);
  EXPECT_FALSE(WalkerEmitter().read_record(cut));
}

}  // namespace
}  // namespace roadtest
