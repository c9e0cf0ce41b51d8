// Harbourton of the demo data over a whole game day at game speed 8, with
// the visitor generation and the walkers run every frame as the city view
// runs them and the crossings stepped after them: the walkers keep to the
// graph and the signals, the city's lists stay consistent and the
// pedestrian count follows the city's target. The player's restaurant of
// the map draws parties by its demand, which walk to its door and become
// its customers on the ground storey; and its customers walk out, wait for
// their party and go back to the road.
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
#include "game/tables/building_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/city_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_fixture.h"
#include "path/path_nodes.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/city/occupier_array.h"
#include "gfx/matrix4.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_file.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item_door.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

// A party the test lets out of the player's restaurant, one member after
// the other.
struct LeavingParty {
  std::vector<u32> members;  // visitors, the leader first
  size_t out = 0;            // how many stepped out
  u32 next_frame = 0;        // when the next one steps out
  u32 leader_walker = 0;
  bool to_road = false;  // left the waiting spot with the whole party
  bool on_road = false;
  bool gone = false;  // sent home
};

class PedestrianDayTest : public kvtest::DemoGameSuite {
 protected:
  PedestrianDayTest() : DemoGameSuite("pedestrian_day") {}
  void SetUp() override {
    DemoGameSuite::SetUp();
    if (!entered()) return;
    saved_ms_[0] = sys.game_ms, saved_ms_[1] = sys.last_ms, saved_ms_[2] = sys.clock_step;
    saved_speed_ = sys.speed;
    saved_minute_ = game_clock.minute;
    register_customer_class();
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    register_unit_class(kUnitCustomer, nullptr);
    walker_array.deinit();
    visitor_array.deinit();
    visitor_array.reset_generation();
    walker_emitter_array.deinit();
    sys.game_ms = saved_ms_[0], sys.last_ms = saved_ms_[1], sys.clock_step = saved_ms_[2];
    sys.speed = saved_speed_;
    game_clock.minute = saved_minute_;
    DemoGameSuite::TearDown();
  }

 private:
  u32 saved_ms_[3] = {};
  i16 saved_speed_ = 0;
  float saved_minute_ = 0;
};

TEST_F(PedestrianDayTest, HarbourtonPedestriansOverAGameDay) {
  // Seeded before the new game: the buildings' storeys and the residents
  // draw from it, so tests run before this one do not change the day.
  misc.set_seed(6911);
  // A new game makes the player's company and the rivals' before the cities,
  // so the map's restaurants belong to them as they are built.
  kvtest::load_demo_tables();
  firms.load_constants();
  group_array.init();
  game.create_groups();
  const i32 record = city_array.open_city_file("Harbourton.MAP");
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

  sys.speed = 8;
  sys.clock_step = 16u * 8u;
  sys.game_ms = 1000, sys.last_ms = 1000;
  game_clock.minute = 0;

  // The player's restaurant of the map, open for business; its demand, which
  // the ratings set each day, is given.
  Firm* player = nullptr;
  for (u16 o : city.firms)
    if (Firm* f = restaurant_of(o); f && f->player_group() && f->get_door() && f->street_entry_node) player = f;
  ASSERT_NE(player, nullptr);
  const u16 player_no = player->record_no;
  ASSERT_EQ(RecipeRes::class_group(player->cuisine_class), 1);
  player->in_business = 1;
  player->demand_general = 60;
  FirmDoorPlace door;
  ASSERT_TRUE(firm_door_place(player_no, door));
  Matrix4 pose;
  player->storey_matrix(pose, 0);
  const float door_lx = float((door.x1 + 1 + door.x2) * 16 / 2), door_ly = float((door.y1 + 1 + door.y2) * 16 / 2);
  const D3DVECTOR door_at{door_lx * pose._11 + door_ly * pose._21 + pose._41,
                          door_lx * pose._12 + door_ly * pose._22 + pose._42, pose._43};
  const PathNode* entry = graph.get_node(i32(player->street_entry_node));
  ASSERT_NE(entry, nullptr);
  std::set<u32> sent;                  // leaders of the parties walking to it
  std::set<u32> entered;               // visitors that became its customers
  u32 came_by = u32(entry->owner[0]);  // the road piece the last customer came by
  const Floor* ground = player->get_floor(1);
  ASSERT_NE(ground, nullptr);
  bool share_grew[24] = {};  // the visitor accumulator grew in the hour
  std::vector<LeavingParty> leaving;
  const i32 weight_interval = i32(gameplay_real(game_play_res.value("GVISITOR", "GVISINT")));
  // The party's leading walker while it is still the leader's (slots are
  // used again).
  const auto leader_of = [](const LeavingParty& party) -> Walker* {
    Walker* w = walker_array[i32(party.leader_walker)];
    return w && w->f.visitor == party.members[0] ? w : nullptr;
  };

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
    player->process_open_hours();
    const float fraction_before = player->visitor_fraction;
    // Customers step out at the door now and then while it admits guests,
    // as the restaurant's step lets them out.
    if (frame % 150 == 75 && player->accepts_walk_ins()) {
      LeavingParty party;
      const u32 lead = visitor_array.create_party(u16(record), i16(leaving.size() % 5), player_no);
      const Visitor& v = *visitor_array[i32(lead)];
      if (v.party)
        for (u32 i = 0; i < v.party->member_count; ++i) party.members.push_back(v.party->members[i].visitor);
      else
        party.members.push_back(lead);
      party.next_frame = u32(frame);
      leaving.push_back(party);
    }
    for (LeavingParty& party : leaving) {
      if (party.out == party.members.size() || u32(frame) < party.next_frame) continue;
      // The restaurant has cleared the unit and the visitor's target.
      const u32 m = party.members[party.out++];
      visitor_array[i32(m)]->f.target_firm = 0;
      const u32 w = walker_array.create_leaving_walker(m, player_no, u16(came_by), door_at.x, door_at.y, door_at.z,
                                                       player->angle_x, 1);
      ASSERT_NE(w, 0u);
      if (party.out == 1) party.leader_walker = w;
      ASSERT_EQ(walker_array[i32(w)]->f.waiting_at, player_no);
      party.next_frame = u32(frame) + 30;
    }
    visitor_array.process();
    if (player->visitor_fraction > fraction_before)
      share_grew[std::clamp(i32(game_clock.minute / 60.0f), 0, 23)] = true;
    walker_array.process();

    // Parties sent to the restaurant; those that reached the door are its
    // customers, inside on the ground storey.
    for (u32 n : city.walkers) {
      const Walker* w = walker_array[i32(n)];
      const Visitor* v = w ? w->get_visitor() : nullptr;
      if (v && w->f.kind != Walker::kFollower && v->f.target_firm == player_no && v->f.will_go)
        sent.insert(v->f.record_no);
    }
    for (i32 i = ground->unit_count(); i >= 1; --i) {
      const u16 unit = ground->get_unit(i);
      const UnitCustomer* c = UnitCustomer::of(unit);
      ASSERT_NE(c, nullptr) << "unit " << unit;
      if (!entered.insert(c->visitor_recno()).second) continue;
      const Visitor* v = visitor_array[i32(c->visitor_recno())];
      ASSERT_NE(v, nullptr) << "unit " << unit;
      EXPECT_EQ(v->f.target_firm, player_no);
      EXPECT_EQ(v->f.unit, unit);
      EXPECT_EQ(v->f.walker, 0u);
      // Walked in at the door: its block lies within the search's reach of
      // the door's footprint, and no other customer stands on it.
      EXPECT_GE(c->cell_x(), door.x1 - 3 - 10);
      EXPECT_LE(c->cell_x(), door.x2 + 3 + 10);
      EXPECT_GE(c->cell_y(), door.y1 - 3 - 10);
      EXPECT_LE(c->cell_y(), door.y2 + 5 + 10);
      for (i32 k = ground->unit_count(); k >= 1; --k) {
        const Unit* o = unit_array[ground->get_unit(k)];
        if (o && o->f.record_no != i16(unit)) {
          EXPECT_FALSE(std::abs(o->cell_x() - c->cell_x()) < 2 && std::abs(o->cell_y() - c->cell_y()) < 2)
              << "units " << unit << " and " << o->f.record_no;
        }
      }
      EXPECT_NE(c->entry_road_piece(), 0u);
      came_by = c->entry_road_piece();
    }
    // A party waits in front of the door until its last member has stood
    // there for a while, then its leader takes them back to the road.
    // Checked in the frame it goes: later parties take the freed visitor
    // numbers again.
    for (LeavingParty& party : leaving) {
      if (party.gone || party.out == 0) continue;
      const Walker* lead = leader_of(party);
      if (!lead) {
        // Out of sight, a single customer or a party on its way back may be
        // sent home.
        ASSERT_TRUE(party.to_road || party.members.size() == 1) << "a waiting party was sent home";
        party.gone = true;
        for (u32 m : party.members) EXPECT_EQ(visitor_array[i32(m)], nullptr);
        continue;
      }
      if (party.on_road) continue;
      if (lead->f.flags & WalkerFields::kToWaiting) {
        ASSERT_FALSE(party.to_road);
        continue;
      }
      if (!party.to_road) {
        party.to_road = true;
        EXPECT_EQ(party.out, party.members.size());
        EXPECT_EQ(lead->follower_count(), i32(party.members.size()) - 1);
      }
      if (lead->f.flags & WalkerFields::kToRoad) continue;
      party.on_road = true;
      const PathNode* back = graph.get_node(i32(net.find_firm_nodes(player_no)->node_b));
      EXPECT_LT(std::hypot(lead->x - back->pos.x, lead->y - back->pos.y), 200.0f);
    }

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

  // The demand is spread by the restaurant table's hour weights (the
  // restaurant's class group): an hour whose weight truncates to nothing
  // over an interval adds nothing. Parties came and reached the door.
  for (i32 h = 0; h < 24; ++h)
    EXPECT_EQ(share_grew[h], i32(float(visitor_array.restaurant_rate(h)) * float(weight_interval) / 60.0f) > 0)
        << "hour " << h;
  EXPECT_GT(sent.size(), 5u);
  EXPECT_GT(entered.size(), sent.size() / 2);
  // Every party let out reached the road; sent home, its visitors, made for
  // the restaurant, are deleted.
  ASSERT_GT(leaving.size(), 3u);
  i32 on_road = 0;
  for (const LeavingParty& party : leaving) {
    EXPECT_TRUE(party.to_road || party.gone);
    on_road += party.on_road;
    if (party.gone) continue;
    ASSERT_NE(leader_of(party), nullptr);
    walker_array.send_home(party.leader_walker);
    for (u32 m : party.members) EXPECT_EQ(visitor_array[i32(m)], nullptr);
  }
  EXPECT_GT(on_road, 0);

  while (!city.walkers.empty()) walker_array.del(city.walkers.back());
  for (i32 l = 1; l <= graph.get_link_count(); ++l) EXPECT_EQ(graph.get_link(l)->occupancy, 0) << "link " << l;
}

// La Cosa Nostra, the restaurant campaign 1's fifth stage adds on the lot
// its script names, picked by hand: it stands by the street with its door,
// and the city's guests walk to that door and come in on its ground storey.
TEST_F(PedestrianDayTest, GuestsReachLaCosaNostrasDoorOnItsStagesLot) {
  misc.set_seed(6912);
  kvtest::load_demo_tables();
  firms.load_constants();
  group_array.init();
  game.create_groups();
  firm_file_array.scan();
  const i32 record = city_array.open_city_file("Harbourton.MAP");
  ASSERT_GT(record, 0);
  City& city = *city_array[record];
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

  // As the stage's script adds it: its position, a heading of 90 degrees in
  // the script's byte steps, the building, storeys, cuisine, level, kind
  // and layout.
  const i32 layout = firm_file_array.search("COSA1.LAY");
  ASSERT_GT(layout, 0);
  const float heading = float(u8(i32(90.0f * 0.7111111f))) * 6.2831853f / 256.0f;
  const i32 cosa_no =
      occupier_array.add_firm(u16(record), Vector3{5632.0f, 2432.0f, 0.0f}, heading,
                              u16(building_res.search_by_name("DEMOHALL")), 2, 2, 1, u8(recipe_res.search_class("FR")),
                              u8(FirmRes::parse_level("MEDIUM")), u8(firm_res.search("FRENCH")), "", 0, u16(layout), 0);
  ASSERT_GT(cosa_no, 0);
  Firm* cosa = restaurant_of(u16(cosa_no));
  ASSERT_NE(cosa, nullptr);
  ASSERT_NE(cosa->get_door(), nullptr);
  ASSERT_NE(cosa->street_entry_node, 0u) << "no street by the lot";
  // The company's other restaurants draw nobody: the guests are its own.
  for (u16 o : city.firms)
    if (Firm* f = restaurant_of(o); f && f != cosa && f->player_group()) f->in_business = 0, f->demand_general = 0;
  cosa->in_business = 1;
  cosa->demand_general = 60;
  const Floor* ground = cosa->get_floor(1);
  ASSERT_NE(ground, nullptr);

  sys.speed = 8;
  sys.clock_step = 16u * 8u;
  sys.game_ms = 1000, sys.last_ms = 1000;
  game_clock.minute = 11 * 60;
  bool sent = false, entered = false;
  // Up to three and a half game hours at speed 8.
  for (i32 frame = 0; frame < 20000 && !entered; ++frame) {
    sys.game_ms += sys.clock_step, sys.last_ms += 16;
    game_clock.advance();
    cosa->process_open_hours();
    visitor_array.process();
    walker_array.process();
    for (u32 n : city.walkers) {
      const Walker* w = walker_array[i32(n)];
      const Visitor* v = w ? w->get_visitor() : nullptr;
      if (v && v->f.target_firm == u16(cosa_no) && v->f.will_go) sent = true;
    }
    for (i32 i = ground->unit_count(); i >= 1 && !entered; --i)
      if (const UnitCustomer* c = UnitCustomer::of(ground->get_unit(i))) {
        const Visitor* v = visitor_array[i32(c->visitor_recno())];
        entered = v && v->f.target_firm == u16(cosa_no) && c->entry_road_piece() != 0;
      }
    for (i32 k = city.intersections->size(); k >= 1; --k)
      if (RoadIntersect* in = city.intersections->get(k)) in->process_at(sys.game_ms);
  }
  EXPECT_TRUE(sent) << "no guest set out for it";
  EXPECT_TRUE(entered) << "no guest came in";
  while (!city.walkers.empty()) walker_array.del(city.walkers.back());
  firm_file_array.deinit();
}

}  // namespace
