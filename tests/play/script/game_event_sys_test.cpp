// The game event list: the order of its keys by city and restaurant, finding
// and deleting them, section 5's bytes and refusals, its life with the city
// view, and the restaurant and the customer that delete their own keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "play/script/game_event_sys.h"
#include "play/script/script_link.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

using Keys = std::vector<std::pair<i16, i16>>;  // message, unit

// Lists the keys in their order, counting from 1. A unit key shows as {0, unit} and a message key
// as {message, 0}.
Keys keys_of(const GameEventSys& list) {
  Keys keys;
  for (i32 i = 1; i <= list.size(); ++i) keys.emplace_back(list[i]->message, list[i]->unit);
  return keys;
}

std::vector<u8> event_image(const GameEventSys& list) {
  ByteWriter w;
  EXPECT_TRUE(list.write(w));
  return w.take();
}

// Two cities with a bare restaurant each, and units that a test can place in either. The event
// list, the units and the floors are shared by the whole program, so TearDown has to empty them
// for the next test.
class GameEventSysTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city_one);
    new_city(16, 16, &city_two);
    // The restaurant of city 2 has the lower record: the city sorts first.
    firm_in_two = file_bare_firm(city_two);
    firm_in_one = file_bare_firm(city_one);
    // Server units are made as plain Unit objects here. TearDown takes the maker away again after
    // the units are gone.
    register_unit_class(kUnitServer, [] { return new Unit; });
    // Twelve units, so that the numbers the tests place, up to 12, exist.
    for (int i = 1; i <= 12; ++i) unit_array.add(kUnitServer);
    game_event_sys.init();
  }
  void TearDown() override {
    game_event_sys.deinit();
    unit_array.clear();
    register_unit_class(kUnitServer, nullptr);
    floor_array.deinit();
    FirmTest::TearDown();
  }
  // The unit stands on a storey of the restaurant.
  void put(i32 unit, u16 firm) {
    // A unit has no restaurant number of its own here: its place is found through its storey,
    // whose owner is the restaurant. The tests call this before add_event, so the place is known
    // when the key is filed.
    auto* storey = new Floor;
    storey->owner_recno = firm;
    unit_array[unit]->f.floor = floor_array.add(storey);
  }

  u16 city_one = 0, city_two = 0, firm_in_one = 0, firm_in_two = 0;
  ScriptLink link;
  // Built from link and so declared after it. Members are destroyed in reverse order, which ends
  // the swap while link still exists.
  SeamSwap<ScriptApi> scripts_swap{script_api, install_script_api, link};
};

TEST_F(GameEventSysTest, GameEventSysKeysSortByCityRestaurantMessageAndUnit) {
  put(12, firm_in_two);
  put(5, firm_in_one);
  put(3, firm_in_one);
  game_event_sys.add_event(12, GameEventSys::kUnit);
  game_event_sys.add_event(5, GameEventSys::kUnit);
  // Unit 12 was added first and its restaurant has the lower record, yet unit 5 leads because its
  // city comes first.
  EXPECT_EQ(keys_of(game_event_sys), (Keys{{0, 5}, {0, 12}}));

  // Within a restaurant its units ascending, then its messages ascending;
  // a unit in no restaurant and a message of none come first, in the same
  // order.
  const i32 late = message_array.add(5, "late", firm_in_one);
  // Added second, so it has the higher number and sorts after "late": the number decides, not the
  // text.
  const i32 early = message_array.add(5, "early", firm_in_one);
  const i32 nowhere = message_array.add(5, "global", 0);
  game_event_sys.add_event(late, GameEventSys::kMessage);
  game_event_sys.add_event(3, GameEventSys::kUnit);
  game_event_sys.add_event(early, GameEventSys::kMessage);
  // The returned key is read again after one more add, which shows that it still holds unit 7 once
  // the list has grown.
  const GameEvent* loose = game_event_sys.add_event(7, GameEventSys::kUnit);
  game_event_sys.add_event(nowhere, GameEventSys::kMessage);
  EXPECT_EQ(keys_of(game_event_sys),
            (Keys{{0, 7}, {i16(nowhere), 0}, {0, 3}, {0, 5}, {i16(late), 0}, {i16(early), 0}, {0, 12}}));
  EXPECT_EQ(loose->unit, 7);

  // Both start at -1, a value key_place does not give here, so a result left unwritten would show.
  i32 city = -1, restaurant = -1;
  GameEventSys::key_place(*game_event_sys[7], city, restaurant);
  EXPECT_EQ(city, city_two);
  EXPECT_EQ(restaurant, firm_in_two);
  // There is no unit 99. Both results are set to 0, overwriting the city and restaurant of the
  // call before.
  GameEventSys::key_place(GameEvent{0, 99}, city, restaurant);
  EXPECT_EQ(city, 0);
  EXPECT_EQ(restaurant, 0);
}

TEST_F(GameEventSysTest, GameEventSysFindsDeletesAndLivesWithTheCityView) {
  // Unit 4 and message 4 are separate keys, so the same number can be listed once for each kind.
  game_event_sys.add_event(4, GameEventSys::kUnit);
  game_event_sys.add_event(4, GameEventSys::kMessage);
  game_event_sys.add_event(0, GameEventSys::kUnit);
  ASSERT_EQ(game_event_sys.size(), 3);
  // The key for number 0 was added and counted, but a search for 0 finds nothing. 0 is also the
  // answer for not found, as it is for the unknown kind 3.
  EXPECT_EQ(game_event_sys.find_event(0, GameEventSys::kUnit), 0);
  EXPECT_EQ(game_event_sys.find_event(0, GameEventSys::kMessage), 0);
  EXPECT_EQ(game_event_sys.find_event(4, 3), 0);
  // Through the game's interface: kind first.
  const i32 unit_key = link.find_event(GameEventSys::kUnit, 4);
  // Stops the test on failure, because the position is used as an index just below.
  ASSERT_NE(unit_key, 0);
  EXPECT_EQ(game_event_sys[unit_key]->unit, 4);
  link.del_event(unit_key);
  EXPECT_EQ(link.find_event(GameEventSys::kUnit, 4), 0);
  EXPECT_NE(link.find_event(GameEventSys::kMessage, 4), 0);
  // There is no key for unit 9, and positions 0 and 3 lie just outside the two keys left. None of
  // these calls changes the list.
  game_event_sys.del_event(9, GameEventSys::kUnit);
  game_event_sys.remove(0);
  game_event_sys.remove(3);
  EXPECT_EQ(game_event_sys.size(), 2);
  EXPECT_EQ(game_event_sys[0], nullptr);
  EXPECT_EQ(game_event_sys[3], nullptr);

  link.free_event_list();
  EXPECT_FALSE(game_event_sys.initialised());
  EXPECT_EQ(game_event_sys.size(), 0);
  // Never started, a free keeps what is there.
  game_event_sys.add_event(2, GameEventSys::kUnit);
  game_event_sys.deinit();
  EXPECT_EQ(game_event_sys.size(), 1);
  // Started again so that TearDown's deinit does free the list. On a list not started it would
  // leave the key of unit 2 for the next test.
  link.start_event_list();
  EXPECT_TRUE(game_event_sys.initialised());
}

TEST_F(GameEventSysTest, GameEventSysSavesItsMessageKeysOnly) {
  put(5, firm_in_one);
  put(9, firm_in_one);
  const i32 m = message_array.add(5, "news", firm_in_one);
  game_event_sys.add_event(9, GameEventSys::kUnit);
  game_event_sys.add_event(m, GameEventSys::kMessage);
  game_event_sys.add_event(5, GameEventSys::kUnit);
  const std::vector<u8> image = event_image(game_event_sys);
  // The started flag 1, the count 3 in two bytes, then the keys in order. Units 5 and 9 are a
  // single 0 byte each; the message is a 1, its number in two bytes and a unit of 0 in two bytes.
  EXPECT_EQ(image, (std::vector<u8>{1, 3, 0, 0, 0, 1, u8(m), 0, 0, 0}));

  game_event_sys.deinit();
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(game_event_sys.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_TRUE(game_event_sys.initialised());
  // The section counted three keys, but the two unit keys had no numbers saved, so one key comes
  // back.
  EXPECT_EQ(keys_of(game_event_sys), (Keys{{i16(m), 0}}));

  game_event_sys.deinit();
  // A list not started still writes its flag and its count, both zero.
  EXPECT_EQ(event_image(game_event_sys), (std::vector<u8>{0, 0, 0}));
}

TEST_F(GameEventSysTest, GameEventSysABadSectionIsRefusedAndTheListKept) {
  // A message key, because its number is part of the bytes compared below. A unit key would show
  // as a bare 0.
  game_event_sys.add_event(6, GameEventSys::kMessage);
  const std::vector<u8> kept = event_image(game_event_sys);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  // After the flag and count, a saved key must have flag 0 or 1, and after a 1 a message above 0.
  // The bytes 0xFF, 0xFF read as -1. Each case breaks one such rule or ends too early.
  const Case cases[] = {
      {"nothing", {}},
      {"no count", {1}},
      {"more keys than bytes", {1, 2, 0, 0}},
      {"a flag of 2", {1, 1, 0, 2, 6, 0, 0, 0}},
      {"a saved unit key", {1, 1, 0, 1, 0, 0, 5, 0}},
      {"message 0", {1, 1, 0, 1, 0, 0, 0, 0}},
      {"a negative message", {1, 1, 0, 1, 0xFF, 0xFF, 0, 0}},
      {"a key cut short", {1, 1, 0, 1, 6, 0}},
  };
  for (const Case& c : cases) {
    ByteReader r(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(game_event_sys.read(r)) << c.what;
    EXPECT_EQ(event_image(game_event_sys), kept) << c.what;
  }
}

TEST_F(GameEventSysTest, GameEventSysTheRestaurantAndTheCustomerDeleteTheirKeys) {
  Firm& firm = *occupier_array[firm_in_one]->as_firm();
  const i32 number = firm.add_message(5, "about us");
  game_event_sys.add_event(number, GameEventSys::kMessage);
  // The same number under both kinds: deleting the message must take the message key and leave the
  // unit key.
  game_event_sys.add_event(number, GameEventSys::kUnit);
  firm.del_message(1);
  EXPECT_EQ(keys_of(game_event_sys), (Keys{{0, i16(number)}}));

  register_customer_class();
  const i32 customer = unit_array.add(kUnitCustomer);
  game_event_sys.add_event(customer, GameEventSys::kUnit);
  // Ending the script removes the customer's own key while the customer still exists; the other
  // unit key stays.
  unit_array[customer]->as_customer()->end_script();
  EXPECT_EQ(keys_of(game_event_sys), (Keys{{0, i16(number)}}));
  // The customer goes first, then its class, which this test alone registered.
  unit_array.del(customer);
  register_unit_class(kUnitCustomer, nullptr);
}

}  // namespace
