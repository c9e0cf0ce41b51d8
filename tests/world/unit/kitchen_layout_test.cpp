// Every demo layout's kitchen as its staff work in it: each tool's standing
// place (the 2 x 2 block a chef or porter stands on to use it, for each way
// the tool is used) is free, reached from the room's door, shares no cell
// with another tool's standing place nor the door's, and a unit standing
// there leaves every other standing place and the door reached. Two chefs
// whose tools share a standing place wait on each other: the order goes
// back to the queue and the guests give up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "support/copper_pot_suite.h"
#include "world/firm/firm_file.h"
#include "world/firm/item.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/unit/unit_order.h"

namespace {

struct LayoutCase {
  const char* city;
  const char* firm;
  i32 storeys;
  const char* layout;
};

// Where a tool is used from: the item type, the order (it picks the slot of
// some tools) and the slot.
struct ToolUse {
  i16 type;
  i32 order, slot;
  const char* what;
};

constexpr ToolUse kToolUses[] = {
    {12, 0, 0, "preparation table, putting food"},
    {12, 41, 1, "preparation table, taking food"},
    {13, 0, 0, "dishwasher"},
    {14, 0, 0, "blender"},
    {15, 0, 0, "fryer"},
    {16, 0, 0, "grill"},
    {17, 0, 0, "microwave"},
    {20, ORDER_COOK_CHOP, 0, "cooktop, chopping"},
    {20, ORDER_COOK_FRY, 0, "cooktop, frying"},
    {20, 38, 0, "cooktop, steaming"},
    {21, 0, 0, "sink"},
    {22, 0, 0, "stove"},
    {23, 0, 0, "cooking range"},
    {66, 0, 0, "food lift"},
    {67, 0, 0, "food lift top"},
};

// One standing place of one tool.
struct Stand {
  i32 x, y;
  i32 item, type;
  u16 room;
  std::string what;
};

bool overlap(i32 ax, i32 ay, i32 bx, i32 by) { return std::abs(ax - bx) < 2 && std::abs(ay - by) < 2; }

class KitchenLayoutTest : public kvtest::CopperPotSuite, public testing::WithParamInterface<LayoutCase> {
 protected:
  KitchenLayoutTest() : CopperPotSuite("kitchen_layout", 4242) {
    city_file = GetParam().city, firm_name = GetParam().firm, storeys = GetParam().storeys;
    watched = false, furnished = false;
  }
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    firm_file_array.init();
    const i32 layout = firm_file_array.search(GetParam().layout);
    ASSERT_GT(layout, 0) << GetParam().layout;
    pot->load_layout_file(u16(layout));
  }
  // Every standing place of the storey's tools.
  static std::vector<Stand> stands_of(const Floor& f) {
    std::vector<Stand> out;
    for (i32 i = 1; i <= f.item_count(); ++i) {
      Item* it = f.get_item2(i);
      if (!it) continue;
      ItemPlace place;
      it->get_place(place);
      for (const ToolUse& use : kToolUses) {
        if (it->item_type != use.type) continue;
        i32 x = 0, y = 0, dir = 0;
        if (!place.get_use_position(ItemPlace::kPlain, x, y, dir, use.order, 0, use.slot)) {
          out.push_back({-1, -1, i, use.type, 0, use.what});
          continue;
        }
        bool same = false;  // one tool's uses that stand on one block
        for (const Stand& s : out) same = same || (s.item == i && s.x == x && s.y == y);
        if (!same) out.push_back({x, y, i, use.type, f.get_room_at(x, y), use.what});
      }
    }
    return out;
  }
  // Where units stand to pass the storey's wall doors, on either side.
  static std::vector<std::pair<i32, i32>> door_places(const Floor& f) {
    std::vector<std::pair<i32, i32>> out;
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (Item* it = f.get_item2(i); it && it->item_class == ItemPlace::kWallOpening) {
        ItemPlace place;
        it->get_place(place);
        for (i32 r = 0; r <= f.room_count(); ++r) {
          i32 x = 0, y = 0, dir = 0;
          if (place.get_use_position(ItemPlace::kPlain, x, y, dir, ORDER_PASS_DOOR, r ? f.get_room(r) : 0, 0))
            out.push_back({x, y});
        }
      }
    return out;
  }
  // The spot a unit walks from to a place in the room: inside a walled
  // room, its side of the room's door; elsewhere the front door's waiting
  // area (upstairs, the top of the stairs).
  bool start_of(const Floor& f, u16 room, i32& x, i32& y) const {
    if (room && room_array[room]->wall_texture != 0) {
      for (i32 i = 1; i <= f.item_count(); ++i)
        if (Item* it = f.get_item2(i); it && it->item_class == ItemPlace::kWallOpening) {
          ItemPlace place;
          it->get_place(place);
          i32 dir = 0;
          if (place.get_use_position(ItemPlace::kPlain, x, y, dir, ORDER_PASS_DOOR, room, 0) &&
              f.get_room_at(x, y) == room)
            return true;
        }
      return false;
    }
    if (f.floor_recno == pot->get_floor(1)->floor_recno) {
      i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (!pot->get_door_waiting_area(x1, y1, x2, y2)) return false;
      for (y = y1; y < y2; ++y)
        for (x = x1; x < x2; ++x)
          if (f.check_area(x, y, x + 1, y + 1, true)) return true;
      return false;
    }
    ItemStairs* stairs = pot->get_floor_stairs(2);
    if (!stairs) return false;
    ItemPlace place;
    stairs->get_place(place);
    i32 dir = 0;
    return place.get_use_position(ItemPlace::kPlain, x, y, dir, ORDER_USE_STAIR_DOWN, 0, 0);
  }
  // The 2 x 2 blocks a unit reaches from (sx, sy) by steps of a cell, none
  // on the block held at (hx, hy) (none held: hx < -1).
  static std::vector<char> reach(const Floor& f, i32 sx, i32 sy, i32 hx = -9, i32 hy = -9) {
    const i32 w = f.width(), h = f.height();
    std::vector<char> seen(size_t(w * h), 0);
    const auto open = [&](i32 x, i32 y) {
      return x >= 0 && y >= 0 && x < w - 1 && y < h - 1 && !overlap(x, y, hx, hy) &&
             f.check_area(x, y, x + 1, y + 1, true);
    };
    if (!open(sx, sy)) return seen;
    std::deque<std::pair<i32, i32>> todo{{sx, sy}};
    seen[size_t(sy * w + sx)] = 1;
    while (!todo.empty()) {
      const auto [x, y] = todo.front();
      todo.pop_front();
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (open(x + dx, y + dy) && !seen[size_t((y + dy) * w + x + dx)]) {
          seen[size_t((y + dy) * w + x + dx)] = 1;
          todo.push_back({x + dx, y + dy});
        }
    }
    return seen;
  }
};

TEST_P(KitchenLayoutTest, EveryToolIsUsedFromAPlaceOfItsOwnReachedFromTheDoor) {
  i32 tools = 0;
  for (i32 n = 1; n <= pot->get_floor_count(); ++n) {
    const Floor& f = *pot->get_floor(n);
    const std::vector<Stand> stands = stands_of(f);
    const std::vector<std::pair<i32, i32>> doors = door_places(f);
    // Each door's side that opens on the hall is reached from the way in.
    i32 hx = 0, hy = 0;
    ASSERT_TRUE(start_of(f, 0, hx, hy));
    const std::vector<char> hall = reach(f, hx, hy);
    for (const auto& [dx, dy] : doors) {
      if (const u16 r = f.get_room_at(dx, dy); !r || room_array[r]->wall_texture == 0) {
        EXPECT_TRUE(hall[size_t(dy * f.width() + dx)])
            << GetParam().layout << " storey " << n << ": the door place at " << dx << "," << dy << " is not reached";
      }
    }
    for (const Stand& s : stands) {
      SCOPED_TRACE(testing::Message() << GetParam().layout << " storey " << n << ": " << s.what << " at " << s.x << ","
                                      << s.y);
      ++tools;
      ASSERT_GE(s.x, 0) << "no standing place";
      EXPECT_TRUE(f.check_area(s.x, s.y, s.x + 1, s.y + 1, true)) << "the standing place is taken";
      i32 sx = 0, sy = 0;
      ASSERT_TRUE(start_of(f, s.room, sx, sy)) << "no way into room " << s.room;
      for (const auto& [dx, dy] : doors)
        EXPECT_FALSE(overlap(s.x, s.y, dx, dy)) << "a unit at it stands in a door's way at " << dx << "," << dy;
      const i32 w = f.width();
      EXPECT_TRUE(reach(f, sx, sy)[size_t(s.y * w + s.x)]) << "not reached from " << sx << "," << sy;
      // Another unit at work: no other tool's place shares a cell with it,
      // and while it stands there the others and the door are still reached.
      const std::vector<char> around = reach(f, sx, sy, s.x, s.y);
      for (const Stand& o : stands) {
        if (&o == &s || o.x < 0 || o.room != s.room) continue;
        // The preparation table has two users at once; another tool's user
        // may come while this one works.
        if (o.item != s.item || s.type == 12) {
          EXPECT_FALSE(overlap(s.x, s.y, o.x, o.y))
              << "shares cells with the " << o.what << "'s at " << o.x << "," << o.y;
        }
        if (!overlap(s.x, s.y, o.x, o.y)) {
          EXPECT_TRUE(around[size_t(o.y * w + o.x)])
              << "the " << o.what << "'s place at " << o.x << "," << o.y << " is cut off from the door";
        }
      }
    }
  }
  EXPECT_GE(tools, 3);
}

const LayoutCase kLayouts[] = {
    {"Harbourton.MAP", "The Copper Pot", 2, "DEMOHALL.FRM"},
    {"Harbourton.MAP", "The Copper Pot", 2, "POT1.FRM"},
    {"Harbourton.MAP", "The Copper Pot", 2, "POT2.FRM"},
    {"Harbourton.MAP", "The Copper Pot", 2, "COSA1.FRM"},
    {"Harbourton.MAP", "The Copper Pot", 2, "SANDBOXHARBOURTON.FRM"},
    {"Millbrook.MAP", "Treize \xe0 table", 1, "CHEZ1.FRM"},
    {"Millbrook.MAP", "Treize \xe0 table", 1, "CHEZ2.FRM"},
    {"Millbrook.MAP", "Treize \xe0 table", 1, "GRILL1.FRM"},
    {"Millbrook.MAP", "Treize \xe0 table", 1, "QUILLET.FRM"},
    {"Millbrook.MAP", "Treize \xe0 table", 1, "DEMOGRILL.FRM"},
    {"Millbrook.MAP", "Treize \xe0 table", 1, "SANDBOXMILLBROOK.FRM"},
};

std::string layout_name(const testing::TestParamInfo<LayoutCase>& info) {
  const std::string name = info.param.layout;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(DemoLayouts, KitchenLayoutTest, testing::ValuesIn(kLayouts), layout_name);

}  // namespace
