// What the game object asks of the restaurants through its seam.
#include "world/firm/firm_fixture.h"
#include "world/firm/firm_game_link.h"

using namespace firmtest;

namespace {

class FirmGameLinkTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
  }
  u16 city = 0;
  FirmGameLink link;
};

TEST_F(FirmGameLinkTest, FirmGameLinkPlayerHours) {
  PlayerHours none = link.player_hours();
  EXPECT_FALSE(none.any_restaurant);
  EXPECT_FALSE(none.any_player);
  EXPECT_FLOAT_EQ(none.earliest_open, firm_const.eopen);

  Firm& a = add_firm(city, 1, 1, "A");
  Firm& b = add_firm(city, 3, 3, "B");
  a.open_time = 600, a.close_time = 1200;
  b.open_time = 480, b.close_time = 1300;
  PlayerHours h = link.player_hours();
  EXPECT_TRUE(h.any_restaurant);
  EXPECT_TRUE(h.any_player);
  EXPECT_TRUE(h.all_closed);
  EXPECT_FLOAT_EQ(h.first_open, 480);
  EXPECT_FLOAT_EQ(h.last_close, 1300);
  b.open_state = kFirmOpen;
  EXPECT_FALSE(link.player_hours().all_closed);
}

TEST_F(FirmGameLinkTest, FirmGameLinkFindsRestaurants) {
  u16 a = 0, b = 0;
  add_firm(city, 1, 1, "A", &a).set_name_id(2);
  add_firm(city, 3, 3, "B", &b).set_name_id(2);
  EXPECT_EQ(link.find_firm_by_name_id(2), b);
  EXPECT_EQ(link.find_firm_by_name_id(5), 0);
  EXPECT_EQ(link.firm_array_size(), 2);
  EXPECT_EQ(link.firm_at(1), a);
  EXPECT_EQ(link.firm_at(3), 0);
  EXPECT_TRUE(link.firm_is_player(a));
  EXPECT_FALSE(link.firm_is_player(99));
  EXPECT_STREQ(link.firm_name(b), restaurant_name_res[2].name);
  EXPECT_STREQ(link.firm_name(99), "");
  link.set_title_byte(a, 100);
  EXPECT_EQ(occupier_array[a]->as_firm()->overall_rating, 100);
  const UpgradeSelectors s = link.firm_selectors(a);
  EXPECT_EQ(s, (UpgradeSelectors{{0, 1, 1}}));
}

TEST_F(FirmGameLinkTest, FirmGameLinkMessagesAreSavedWithTheList) {
  u16 a = 0;
  Firm& f = add_firm(city, 1, 1, "A", &a);
  const i32 n = link.add_message(a, 4, "hello");
  ASSERT_NE(n, 0);
  EXPECT_EQ(link.add_message(99, 4, "none"), 0);
  ASSERT_EQ(link.firm_messages(a), &f.messages);
  ByteWriter w;
  occupier_array.write_occupier(w, a);
  OccupierArray loaded;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(loaded.read_occupier(r));
  EXPECT_EQ(loaded[1]->as_firm()->messages.number(1), n);
  link.remove_message(a, 1);
  EXPECT_EQ(f.get_message_count(), 0);
}

TEST_F(FirmGameLinkTest, FirmGameLinkSatisfiedCount) {
  u16 a = 0;
  Firm& f = add_firm(city, 1, 1, "A", &a);
  f.perfect_visits = 12;
  EXPECT_EQ(link.firm_satisfied_count(a), 12);
  link.reset_satisfied_count(a);
  EXPECT_EQ(f.perfect_visits, 0);
}

}  // namespace
