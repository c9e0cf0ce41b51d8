// Doors: the entrance door's four states in time with its clips, its
// walker list, the restaurant's step and the street's questions; wall
// doors counting passing units; their saved blocks.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/sys.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "platform/bytes.h"
#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"

namespace {

// Doors read the global clock and reach their actor by number, so the fixture pins the clock and
// owns what that number stands for. view_swap is declared after views and is therefore destroyed
// before it, so the object installed in the seam outlives its use.
class ItemDoorTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    saved_ms_ = sys.game_ms;
    // A round start time makes the sums exact: a door made now carries state_time 1000, and an 800
    // ms clip is over at 1800.
    sys.game_ms = 1000;
  }
  void TearDown() override {
    if (def_) {
      // clips_ and order_ are arrays inside the fixture, so def_ has to let go of them before its
      // unique_ptr destroys it.
      def_->clips = nullptr;  // the test's own
      def_->clip_order = nullptr;
      def_->clip_count = 0;
    }
    item_array.deinit();
    occupier_array.deinit();
    sys.game_ms = saved_ms_;
    FirmTest::TearDown();
  }
  // The template only carries the record, direction and cell. create_item puts the real object in
  // item_array, which owns it, and the tests work on that one.
  static ItemDoor& make_door(i8 dir = 0, i16 x = 10, i16 y = 10) {
    Item tpl;
    tpl.init(item_res.search_item("DOOR1"), dir, x, y);
    return *item_array[item_array.create_item(tpl)]->as_door();
  }
  // An actor whose set holds the door's four clips, `ms` long each.
  void stage_actor(ItemDoor& door, float ms) {
    def_ = std::make_unique<AnimDef>();
    // Index s takes the name that animation order s + 1 yields for this door, so the door finds
    // its clips by the same lookup the game uses.
    for (i32 s = 0; s < 4; ++s) {
      AnimClip& c = clips_[s];
      std::memset(&c, 0, sizeof c);
      std::strncpy(c.name, animation_res.get_order_anim_name(s + 1, 1, &door, nullptr), AnimClip::kNameSize);
      // Starts lie 1000 apart: with ms = 800 the clips span 0 to 800, 1000 to 1800 and so on. Keep
      // ms below 1000 or neighbouring clips overlap.
      c.start = float(s) * 1000;
      c.end = c.start + ms;
    }
    def_->clips = clips_;
    def_->clip_count = 4;
    for (i32 s = 0; s < 4; ++s) order_[s] = s;
    // clip_order lists indices into clips_ sorted by name without regard to case. The clips
    // themselves stay where they are, so their indices keep matching the order numbers above.
    std::sort(order_, order_ + 4, [this](i32 a, i32 b) { return strcasecmp(clips_[a].name, clips_[b].name) < 0; });
    def_->clip_order = order_;
    actor_.anim_def = def_.get();
    door.actor = 5;
    // Only number 5 leads to an actor; any other number yields null, as for an actor that is gone.
    views.on_city_actor = [this](u32 n) { return n == 5 ? &actor_ : nullptr; };
    views.on_release_city_actor = [](u32) {};
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, views};
  Actor actor_;
  AnimClip clips_[4];
  i32 order_[4] = {};
  std::unique_ptr<AnimDef> def_;
  u32 saved_ms_ = 0;
};

TEST_F(ItemDoorTest, ItemDoorWithoutActorOpensAndClosesStepByStep) {
  ItemDoor& door = make_door();
  EXPECT_EQ(door.state, ItemDoor::kClosed);
  EXPECT_EQ(door.state_time, 1000u);
  door.process();
  EXPECT_EQ(door.state, ItemDoor::kClosed);
  door.add_walker(7);
  door.add_walker(7);  // registered again: still one entry
  EXPECT_EQ(door.walker_count(), 1);
  // With no actor there is no clip to wait for, so each process call moves one state on although
  // the clock stands still. The third entry shows that the door then stays open while its list
  // holds a walker.
  const u8 want[] = {ItemDoor::kOpening, ItemDoor::kOpen, ItemDoor::kOpen};
  for (u8 s : want) {
    door.process();
    EXPECT_EQ(door.state, s);
  }
  // remove_walker takes a position in the list, counted from 1, not the walker's number, hence the
  // find_walker call.
  door.remove_walker(door.find_walker(7));
  door.process();
  EXPECT_EQ(door.state, ItemDoor::kClosing);
  door.process();
  EXPECT_EQ(door.state, ItemDoor::kClosed);
}

TEST_F(ItemDoorTest, ItemDoorWaitsForItsClipAndPlaysEachState) {
  ItemDoor& door = make_door();
  stage_actor(door, 800);
  door.add_walker(3);
  door.process();
  ASSERT_EQ(door.state, ItemDoor::kOpening);
  EXPECT_EQ(actor_.anim_index, 2);  // the opening clip
  // Position 1 is the only entry, so the list is now empty. An opening door still finishes opening
  // and closes from the open state; it does not turn round halfway.
  door.remove_walker(1);            // the walker leaves during the opening
  // The opening began at 1000. At 1799 the clip has run 799 of its 800 ms and the state holds; at
  // 1800 the full length is reached and the door moves on.
  sys.game_ms += 799;
  door.process();
  EXPECT_EQ(door.state, ItemDoor::kOpening);
  sys.game_ms += 1;
  door.process();
  EXPECT_EQ(door.state, ItemDoor::kOpen);
  EXPECT_EQ(actor_.anim_index, 3);
  // The clock has not moved since the door became open, so closing depends on the empty list alone
  // and not on the length of the open clip.
  door.process();
  EXPECT_EQ(door.state, ItemDoor::kClosing);
  // The length comes from the staged clip, its end less its start, for example 1800 - 1000 = 800.
  EXPECT_FLOAT_EQ(door.state_duration(ItemDoor::kClosing), 800);
}

TEST_F(ItemDoorTest, ItemDoorOpensOnlyWhenClosedAndClosesOnlyWhenOpen) {
  ItemDoor& door = make_door();
  // A closed door refuses to close. Both calls return whether they started a movement, and a
  // refused call leaves the state as it was.
  EXPECT_FALSE(door.close());
  EXPECT_TRUE(door.open());
  EXPECT_FALSE(door.open());
  // Set by hand to skip the opening. The refusal just before came from the kOpening state, this
  // one checks kOpen.
  door.state = ItemDoor::kOpen;
  EXPECT_FALSE(door.open());
  EXPECT_EQ(door.state, ItemDoor::kOpen);
  EXPECT_TRUE(door.close());
  EXPECT_EQ(door.state, ItemDoor::kClosing);
}

TEST_F(ItemDoorTest, ItemDoorOfTheRestaurantStepsWithItAndAnswersTheStreets) {
  u16 city = 0;
  new_city(8, 8, &city);
  Firm& firm = add_firm(city, 3, 1);
  EXPECT_FALSE(firm_has_door(firm.record_no));
  firm_door_add_walker(firm.record_no, 4);  // no door: nothing
  ItemDoor& door = make_door(0, 4, 6);
  // The restaurant refers to its door by item number only; until this is set, the firm_door
  // functions find no door.
  firm.door_item = u32(door.item_recno);
  FirmDoorPlace place;
  ASSERT_TRUE(firm_door_place(firm.record_no, place));
  EXPECT_EQ(place.recno, door.item_recno);
  EXPECT_EQ(place.x1, 4);
  EXPECT_EQ(place.y2, door.y2);
  firm_door_add_walker(firm.record_no, 4);
  firm_door_add_walker(firm.record_no, 9);
  // Here the walker is named by its own number, unlike ItemDoor::remove_walker. Removing 4 closes
  // the gap, so 9 moves up to position 1.
  firm_door_remove_walker(firm.record_no, 4);
  EXPECT_EQ(firm_door_walker_count(firm.record_no), 1);
  EXPECT_EQ(door.get_walker(1), 9);
  // The restaurant's step runs the door's step, and with 9 still listed the closed door starts to
  // open.
  firm.process();
  EXPECT_EQ(door.state, ItemDoor::kOpening);
}

TEST_F(ItemDoorTest, ItemDoorWaitingCellsFillTheBandInFrontOfIt) {
  struct Case {
    i8 dir;
    i32 x1, y1, x2, y2;  // the band
  };
  ItemDoor& door = make_door();
  // Cells are inclusive, hence the + 1. The width is measured on a door facing 0; for directions 2
  // and 6 the same width runs along y.
  const i32 w = door.x2 - door.x1 + 1;
  // Each band is as wide as the door and 8 cells deep, starting in the cell next to it. From a
  // door at 10,10, direction 0 covers y 2 to 9 and direction 4 covers y 11 to 18.
  const Case cases[] = {
      {0, 10, 2, 10 + w - 1, 9}, {4, 10, 11, 10 + w - 1, 18}, {2, 11, 10, 18, 10 + w - 1}, {6, 2, 10, 9, 10 + w - 1}};
  for (const Case& c : cases) {
    ItemDoor& d = make_door(c.dir);
    std::set<std::pair<i32, i32>> seen;
    // The range check catches cells outside the band. The set keeps each cell once, so its final
    // size shows that all 8 * w cells can come up, edges included.
    for (i32 k = 0; k < 2000; ++k) {
      i32 x = 0, y = 0;
      d.random_waiting_cell(x, y);
      ASSERT_TRUE(x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) << int(c.dir) << " " << x << "," << y;
      seen.insert({x, y});
    }
    EXPECT_EQ(seen.size(), size_t((c.x2 - c.x1 + 1) * (c.y2 - c.y1 + 1))) << int(c.dir);
  }
}

TEST_F(ItemDoorTest, ItemDoorInAWallIsInUseWhileUnitsPass) {
  // The test adds a record of its own, and create_item must build an ItemWallDoor from it; the
  // ASSERT guards the calls made through that pointer.
  const i16 id = i16(item_res.add_item_record(6, 59, "WALLDOOR_T", 2, 1, ""));
  Item tpl;
  tpl.init(id, 0, 3, 3);
  Item* item = item_array[item_array.create_item(tpl)];
  ItemWallDoor* wall = item->as_wall_door();
  ASSERT_NE(wall, nullptr);
  EXPECT_FALSE(item->is_in_use(-1));
  EXPECT_EQ(wall->add_pass(), 1);
  EXPECT_TRUE(item->is_in_use(-1));
  // Purging drops the passes counted so far, so the count below starts from 0 again: two added and
  // one removed leave 1.
  item->purge_users();
  EXPECT_FALSE(item->is_in_use(-1));
  wall->add_pass();
  wall->add_pass();
  wall->remove_pass();
  EXPECT_EQ(wall->pass_count(), 1);
}

TEST_F(ItemDoorTest, ItemDoorSavedBlocksRoundTripAndRefuseDamage) {
  ItemDoor& door = make_door();
  door.open();
  door.add_walker(21);
  door.add_walker(22);
  ByteWriter w;
  door.write_image(w);
  const std::vector<u8> bytes = w.bytes();
  ByteWriter base;
  door.Item::write_image(base);
  // The door's block follows the plain item's: one byte of state, four of state_time, the list's
  // header, then four bytes for each of the two walkers.
  EXPECT_EQ(bytes.size(), base.bytes().size() + 5 + DynArray::kImageSize + 2 * 4);

  std::unique_ptr<Item> back(ItemArray::factory(door.item_id));
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back->read_image(r));
  // Nothing may be left over, or whatever is saved after this item would be read from the wrong
  // place.
  EXPECT_EQ(r.remaining(), 0u);
  ItemDoor* d = back->as_door();
  EXPECT_EQ(d->state, ItemDoor::kOpening);
  EXPECT_EQ(d->state_time, 1000u);
  EXPECT_EQ(d->walker_count(), 2);
  EXPECT_EQ(d->get_walker(2), 22);

  std::vector<u8> bad_state = bytes;
  // The state is the first byte after the plain item's block, and 9 is none of the four states.
  bad_state[base.bytes().size()] = 9;
  // One byte short, so the last walker's number is incomplete and the read has to fail.
  const std::vector<u8> cut(bytes.begin(), bytes.end() - 1);
  for (const auto& damaged : {bad_state, cut}) {
    std::unique_ptr<Item> other(ItemArray::factory(door.item_id));
    ByteReader rd(damaged.data(), damaged.size());
    EXPECT_FALSE(other->read_image(rd));
  }
}

}  // namespace
