// Items on a storey: placing them in rooms or free, fading, removing with
// what stands on them, refunds and write-offs, cell marks of openings, the
// lookups, the money and opening checks and the seat counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "core/view_focus.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "lib/storey_plan.h"
#include "lib/txr_writer.h"
#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"

namespace {

using CellOf = StoreyGrid::CellCode;

struct Shown {
  std::string text;
  i32 kind;
};

class FloorItemsTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    const auto source = std::filesystem::path(kvtest::source_dir()) / "content/RESOURCE/T_INTER.TXR";
    std::filesystem::create_directories("RESOURCE");
    kvtest::write_file("RESOURCE/T_INTER.TXR", kvtools::txr_from_source(kvtools::read_text_file(source)));
    txt_inter.load_inter();
    views.on_show_status_message = [this](const char* text, i32 kind) { shown.push_back({text, kind}); };
    views.on_storey_changed = [this](u16 floor, i32 flags) { refreshes.push_back({floor, flags}); };
  }
  void TearDown() override {
    floor_array.deinit();
    room_array.deinit();
    item_array.deinit();
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    txt_inter.deinit();
    FirmTest::TearDown();
  }
  std::string extra_constants() override { return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n"; }

  static i16 id_of(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    return id;
  }
  // A class-6 item of the type without a layout mask, by default one cell
  // thick and two wide; made once.
  static i16 opening_of_type(i16 type, i16 width = 2, i16 depth = 1) {
    const std::string name = "OPENING" + std::to_string(type) + "_" + std::to_string(width * 10 + depth);
    if (const i16 id = item_res.search_item(name.c_str())) return id;
    return i16(item_res.add_item_record(6, type, name.c_str(), width, depth, ""));
  }

  // A place storey from a plan of w x h cells: walls round open floor.
  static Floor& plan_floor(i32 w = 20, i32 h = 14) {
    std::string text;
    for (i32 y = 0; y < h; ++y) {
      for (i32 x = 0; x < w; ++x) text += x == 0 || y == 0 || x == w - 1 || y == h - 1 ? '#' : '.';
      text += '\n';
    }
    const kvtools::StoreyPlan plan = kvtools::parse_storey_plan(text, "test", false);
    auto* f = new Floor;
    f->init_for_place(i16(plan.width), i16(plan.height), plan.frames[0].data(), Floor::ImageKind::flc);
    floor_array.add(f);
    return *f;
  }
  // The ground storey of a player restaurant in its company and a
  // franchise of its own.
  Floor& firm_floor(Firm*& firm_out) {
    if (!group_array[1]) group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    if (!city) new_city(8, 8, &city);
    Firm& firm = add_firm(city, 1 + 2 * firms++, 1);
    franchise_array.add(firm.record_no, 1);
    auto* f = new Floor;
    f->init_for_firm(firm.record_no, 1, nullptr, Floor::ImageKind::flc);
    floor_array.add(f);
    firm_out = &firm;
    return *f;
  }
  // A room as its storey files it: listed, its inside given its kind and,
  // unless it has none, its walls shareable.
  static u16 add_room(Floor& f, i16 kind, i16 x1, i16 y1, i16 x2, i16 y2) {
    const u16 r = room_array.add(kind, x1, y1, x2, y2, nullptr);
    room_array[r]->floor_recno = f.floor_recno;
    f.room_list.add(&r);
    f.set_cell_rooms(i16(x1 + 1), i16(y1 + 1), i16(x2 - 1), i16(y2 - 1), u8(kind));
    if (kind != Room::kNoWalls) {
      f.set_cells(x1, y1, x2, y1, CellOf::WALL_CAN_SHARE);
      f.set_cells(x1, y2, x2, y2, CellOf::WALL_CAN_SHARE);
      f.set_cells(x1, y1, x1, y2, CellOf::WALL_CAN_SHARE);
      f.set_cells(x2, y1, x2, y2, CellOf::WALL_CAN_SHARE);
    }
    return r;
  }
  static void show_storey(const Floor& f) {
    ViewFocus focus;
    focus.view_mode = ViewFocus::kCityView;
    focus.storey = f.floor_recno;
    set_view_focus(focus);
  }
  static std::vector<i32> entries(const DynArray& list) {
    std::vector<i32> out;
    for (i32 i = 1; i <= list.size(); ++i) {
      i32 v = 0;
      std::memcpy(&v, list.element_ptr(i), 4);
      out.push_back(v);
    }
    return out;
  }
  static i32 position_of(const Floor& f, i32 recno) {
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (f.get_item2_recno(i) == recno) return i;
    return 0;
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, views};
  std::vector<Shown> shown;
  std::vector<std::pair<u16, i32>> refreshes;
  u16 city = 0;
  i32 firms = 0;
};

TEST_F(FloorItemsTest, FloorItemsGoIntoTheRoomTheirTestCellLiesIn) {
  Floor& f = plan_floor();
  const u16 kitchen = add_room(f, 1, 2, 2, 8, 8);
  const i16 picture = id_of("PICTURE1");  // hangs on a wall
  // On the kitchen's right wall: facing out it is free, facing in the
  // kitchen's, although it stands on the wall either way.
  const i32 outside = f.create_item(picture, 2, 8, 4, false, true);
  const i32 inside = f.create_item(picture, 6, 8, 5, false, true);
  const i32 chair = f.create_item(id_of("CHAIR1"), 0, 4, 4, false, true);
  ASSERT_NE(outside, 0);
  ASSERT_NE(inside, 0);
  ASSERT_NE(chair, 0);
  EXPECT_EQ(f.create_item(picture, 3, 8, 6, false, true), 0);  // no such direction
  EXPECT_EQ(entries(f.free_item_list), (std::vector<i32>{outside}));
  EXPECT_EQ(entries(f.all_item_list), (std::vector<i32>{outside, inside, chair}));
  EXPECT_EQ(entries(room_array[kitchen]->items), (std::vector<i32>{inside, chair}));
  EXPECT_EQ(item_array[inside]->room_recno, kitchen);
  EXPECT_EQ(item_array[inside]->floor_recno, f.floor_recno);
  EXPECT_EQ(item_array[outside]->room_recno, 0);
  EXPECT_EQ(item_array[outside]->floor_recno, f.floor_recno);
  // The chair's type marks its cells; the picture's does not.
  EXPECT_EQ(f.cell_code(4, 4), CellOf::BLOCKED_ITEM);
  EXPECT_EQ(f.cell_code(8, 5), CellOf::WALL_CAN_SHARE);
}

TEST_F(FloorItemsTest, FloorItemsFadeInOnlyOnTheStoreyOnScreen) {
  struct Case {
    bool on_screen, no_fade;
    u8 alpha;
  } cases[] = {{false, false, 255}, {true, false, 1}, {true, true, 255}};
  for (const Case& c : cases) {
    Floor& f = plan_floor();
    reset_view_focus();
    if (c.on_screen) show_storey(f);
    const i32 chair = f.create_item(id_of("CHAIR1"), 0, 4, 4, false, c.no_fade);
    EXPECT_EQ(item_array[chair]->alpha, c.alpha) << c.on_screen << c.no_fade;
  }
}

TEST_F(FloorItemsTest, FloorItemsOnScreenFadeOutWithWhatRestsOnThemAndGoOnceFaded) {
  Floor& f = plan_floor();
  show_storey(f);
  const i32 table = f.create_item(id_of("TABLE1"), 0, 10, 5, false, true);  // 10,5 - 11,6
  const i32 cup1 = f.create_item(id_of("COFFEE_PL"), 0, 10, 5, false, true);
  const i32 cup2 = f.create_item(id_of("TEA_PL"), 0, 11, 6, false, true);
  const i32 stray = f.create_item(id_of("TEA_PL"), 0, 14, 5, false, true);
  EXPECT_EQ(f.remove_item_by_recno(table, false, false), 0);
  for (i32 r : {table, cup1, cup2}) {
    EXPECT_TRUE(item_array[r]->is_removing()) << r;
    EXPECT_EQ(item_array[r]->alpha, 253) << r;
  }
  EXPECT_FALSE(item_array[stray]->is_removing());
  EXPECT_EQ(f.fading_items, 3);
  EXPECT_EQ(f.item_count(), 4);
  // Asked again, nothing is counted twice.
  f.remove_item_by_recno(table, false, false);
  EXPECT_EQ(f.fading_items, 3);

  // Faded out, the view takes the table off; the cups go with it.
  for (i32 r : {table, cup1, cup2}) item_array[r]->alpha = 0;
  f.remove_item(position_of(f, table), false, false);
  for (i32 r : {table, cup1, cup2}) EXPECT_TRUE(item_array.is_deleted(r)) << r;
  EXPECT_EQ(entries(f.all_item_list), (std::vector<i32>{stray}));
  EXPECT_EQ(entries(f.free_item_list), (std::vector<i32>{stray}));
  EXPECT_EQ(f.fading_items, 0);
  EXPECT_EQ(f.cell_code(10, 5), CellOf::OPEN);
  EXPECT_EQ(f.cell_code(11, 6), CellOf::OPEN);
  // Not on the storey: nothing.
  EXPECT_EQ(f.remove_item_by_recno(table, true, true), 0);
  EXPECT_EQ(f.item_count(), 1);
}

TEST_F(FloorItemsTest, FloorItemsAreBoughtAndRefundedOnRestaurantCompanyAndFranchise) {
  Firm* firm = nullptr;
  Floor& f = firm_floor(firm);
  Group& company = *group_array[1];
  Franchise& chain = *firm->franchise();
  const float cash = company.get_cash();
  const i32 table = f.create_item(id_of("TABLE1"), 0, 4, 4, true, true);  // 30
  f.create_item(id_of("COFFEE_PL"), 0, 4, 4, false, true);                // 3 each
  f.create_item(id_of("TEA_PL"), 0, 5, 5, false, true);
  const i32 fading = f.create_item(id_of("TEA_PL"), 0, 5, 4, false, true);
  const i32 beside = f.create_item(id_of("TEA_PL"), 0, 7, 4, false, true);
  f.start_item_fade_out(*item_array[fading]);
  EXPECT_FLOAT_EQ(firm->asset_values[ASSET_FURNISHINGS], 30);
  EXPECT_FLOAT_EQ(firm->asset_values[ASSET_CASH], -30);
  EXPECT_FLOAT_EQ(company.asset_values[ASSET_FURNISHINGS], 30);
  EXPECT_FLOAT_EQ(company.get_cash(), cash - 30);
  EXPECT_FLOAT_EQ(chain.asset_values[ASSET_FURNISHINGS], 30);

  // Off screen the table goes at once: its value and the unflagged things
  // on it come back (36), less the write-off share; the flagged cup goes
  // with it and refunds itself (3).
  EXPECT_FLOAT_EQ(f.remove_item_by_recno(table, true, false), 39);
  const float write_off = 39 * firm_const.writeoff;
  ASSERT_GT(firm_const.writeoff, 0);
  EXPECT_FLOAT_EQ(firm->asset_values[ASSET_FURNISHINGS], -9);
  EXPECT_FLOAT_EQ(firm->asset_values[ASSET_CASH], 9);
  EXPECT_FLOAT_EQ(company.get_cash(), cash - 30 + 39 - write_off);  // the company pays its write-off
  EXPECT_FLOAT_EQ(chain.asset_values[ASSET_CASH], 9);
  EXPECT_FLOAT_EQ(firm->month_totals[FIN_WRITE_OFF], write_off);
  EXPECT_FLOAT_EQ(company.month_totals[FIN_WRITE_OFF], write_off);
  EXPECT_FLOAT_EQ(chain.month_totals[FIN_WRITE_OFF], write_off);
  // The flagged cup went with the table; the others wait for the upkeep.
  EXPECT_TRUE(item_array.is_deleted(fading));
  EXPECT_EQ(f.item_count(), 3);
  EXPECT_EQ(f.fading_items, 0);
  // Without a refund nothing is booked.
  EXPECT_EQ(f.remove_item_by_recno(beside, false, true), 0);
  EXPECT_FLOAT_EQ(firm->month_totals[FIN_WRITE_OFF], write_off);
}

TEST_F(FloorItemsTest, FloorItemsRemovedFromTheirListTakeWhatStandsOnThem) {
  Floor& f = plan_floor();
  const u16 room = add_room(f, 1, 2, 2, 9, 9);
  const i32 table = f.create_item(id_of("TABLE1"), 0, 4, 4, false, true);
  f.create_item(id_of("COFFEE_PL"), 0, 4, 4, false, true);
  f.create_item(id_of("TEA_PL"), 0, 5, 5, false, true);
  const i32 chair = f.create_item(id_of("CHAIR1"), 0, 3, 4, false, true);
  const i32 free_table = f.create_item(id_of("TABLE1"), 0, 12, 4, false, true);
  f.create_item(id_of("TEA_PL"), 0, 13, 5, false, true);
  ASSERT_EQ(f.item_count(), 6);

  // Positions outside a list change nothing.
  EXPECT_EQ(f.remove_listed_item(5, room, true, true), 0);
  EXPECT_EQ(f.remove_listed_item(3, 0, true, true), 0);
  EXPECT_EQ(f.remove_listed_item(1, 99, true, true), 0);
  EXPECT_EQ(f.remove_item(0, true, true), 0);
  EXPECT_EQ(f.remove_item(7, true, true), 0);
  EXPECT_EQ(f.item_count(), 6);

  f.remove_listed_item(1, room, false, true);
  EXPECT_TRUE(item_array.is_deleted(table));
  EXPECT_EQ(entries(room_array[room]->items), (std::vector<i32>{chair}));
  f.remove_listed_item(1, 0, false, true);
  EXPECT_TRUE(item_array.is_deleted(free_table));
  EXPECT_EQ(f.item_count2(), 0);
  // No entry names a deleted item.
  EXPECT_EQ(entries(f.all_item_list), (std::vector<i32>{chair}));
  EXPECT_EQ(f.cell_code(4, 4), CellOf::OPEN);
}

TEST_F(FloorItemsTest, FloorItemsOfOpeningsMarkWallsAndGiveThemBack) {
  Floor& f = plan_floor();
  add_room(f, 1, 2, 4, 10, 10);
  // A door frame (type 58) three wide and two deep over the top wall: the
  // wall row takes the frame, the row before it is blocked.
  ItemInfo& frame = item_res[opening_of_type(58, 3, 2)];
  f.mark_item_cells(frame, 0, 4, 3, 6, 4);
  for (i32 x = 4; x <= 6; ++x) {
    EXPECT_EQ(f.cell_code(x, 4), CellOf::DOOR_FRAME) << x;
    EXPECT_EQ(f.cell_code(x, 3), CellOf::BLOCKED_ITEM) << x;
  }
  f.unmark_item_cells(frame, 0, 4, 3, 6, 4);
  for (i32 x = 4; x <= 6; ++x) {
    EXPECT_EQ(f.cell_code(x, 4), CellOf::WALL_CAN_SHARE) << x;
    EXPECT_EQ(f.cell_code(x, 3), CellOf::OPEN) << x;
  }
  // A footprint reaching past the storey marks only what is on it.
  f.mark_item_cells(frame, 0, -1, -1, 1, 0);
  EXPECT_EQ(f.cell_code(0, 0), CellOf::DOOR_FRAME);
  f.unmark_item_cells(frame, 0, -1, -1, 1, 0);
  EXPECT_EQ(f.cell_code(0, 0), CellOf::WALL_CAN_SHARE);

  // A door placed through the storey: in the kitchen's list, its cells
  // doors, the view told; taken away, the wall is whole again.
  const i32 door = f.create_item(opening_of_type(60), 0, 5, 4, false, true);
  ASSERT_NE(door, 0);
  EXPECT_EQ(item_array[door]->room_recno, 1);
  EXPECT_EQ(f.item_count2(), 0);
  EXPECT_EQ(f.cell_code(5, 4), CellOf::DOOR);
  EXPECT_EQ(f.cell_code(6, 4), CellOf::DOOR);
  EXPECT_EQ(refreshes.back(), (std::pair<u16, i32>{f.floor_recno, Floor::kRefreshCells}));
  refreshes.clear();
  f.remove_item_by_recno(door, false, true);
  EXPECT_EQ(f.cell_code(5, 4), CellOf::WALL_CAN_SHARE);
  EXPECT_EQ(f.cell_code(6, 4), CellOf::WALL_CAN_SHARE);
  ASSERT_FALSE(refreshes.empty());
  EXPECT_EQ(refreshes.back(), (std::pair<u16, i32>{f.floor_recno, Floor::kRefreshCells}));
  EXPECT_EQ(room_array[1]->item_count(), 0);
}

TEST_F(FloorItemsTest, FloorItemsLookupsFilterAndWalkFromTheLast) {
  Floor& f = plan_floor();
  const u16 room = add_room(f, 1, 14, 2, 18, 8);
  const i32 rug = f.create_item(id_of("RUG1"), 0, 2, 2, false, true);  // type 25, 2 x 3
  const i32 table = f.create_item(id_of("TABLE1"), 0, 6, 5, false, true);
  const i32 cup = f.create_item(id_of("COFFEE_PL"), 0, 6, 5, false, true);
  const i32 chair = f.create_item(id_of("CHAIR1"), 0, 16, 4, false, true);
  ASSERT_EQ(item_array[rug]->item_type, 25);
  ASSERT_EQ(item_array[chair]->room_recno, room);
  struct Case {
    i32 x, y, filter, free_hit, any_hit;
  } cases[] = {
      {6, 5, Floor::kFilterAll, cup, cup},        {6, 5, Floor::kFilterOnTop, cup, cup},
      {6, 5, Floor::kFilterGround, table, table}, {7, 6, Floor::kFilterOnTop, 0, 0},
      {3, 4, Floor::kFilterAll, rug, rug},        {3, 4, Floor::kFilterGround, 0, 0},
      {16, 4, Floor::kFilterAll, 0, chair},       {9, 9, Floor::kFilterAll, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.get_item_at(c.x, c.y, c.filter), c.free_hit) << c.x << "," << c.y << " " << c.filter;
    EXPECT_EQ(f.get_item2_at(c.x, c.y, c.filter), c.any_hit) << c.x << "," << c.y << " " << c.filter;
  }
  // A 2 x 2 table overlapping from (5, 4) meets the table, not the cup,
  // under the ground filter; and the room's chair only in the all-items form.
  ItemInfo& probe = item_res[id_of("TABLE1")];
  EXPECT_EQ(f.get_item_overlapping(probe, 0, 5, 4, Floor::kFilterGround), table);
  EXPECT_EQ(f.get_item_overlapping(probe, 0, 5, 4, Floor::kFilterAll), cup);
  EXPECT_EQ(f.get_item_overlapping(probe, 0, 15, 3, Floor::kFilterAll), 0);
  EXPECT_EQ(f.get_item2_overlapping(probe, 0, 15, 3, Floor::kFilterAll), chair);
}

TEST_F(FloorItemsTest, FloorItemsOpeningChecksAnswerWithTheirMessages) {
  // Each case on a fresh storey with a kitchen (2,4)-(8,10); the opening
  // is a type-60 door two cells wide unless the case says otherwise.
  struct Case {
    const char* what;
    void (*extra)(Floor&);  // more rooms or things
    i16 item;
    i8 dir;
    i16 x, y;
    std::string text;
    i32 kind;
    bool served;
  };
  const i16 door = opening_of_type(60);
  const i16 bar = opening_of_type(59);     // suits no room
  const i16 fitting = opening_of_type(7);  // not placeable
  const std::string ok = txt_inter.text_idoor_7();
  const std::vector<Case> cases = {
      {"kitchen to the floor", nullptr, door, 0, 4, 4, ok, 1, true},
      {"kitchen to open kitchen", [](Floor& f) { add_room(f, 4, 8, 4, 16, 10); }, door, 2, 8, 6, ok, 1, true},
      {"two restrooms", [](Floor& f) { add_room(f, 2, 8, 4, 16, 10), add_room(f, 2, 16, 4, 19, 10); }, door, 2, 16, 6,
       txt_inter.text_idoor_2(), -1, false},
      {"a wall with no room", [](Floor& f) { f.set_cells(12, 1, 12, 12, CellOf::WALL_CAN_SHARE); }, door, 2, 12, 6,
       txt_inter.text_idoor_1(), -1, false},
      {"into two rooms", [](Floor& f) { add_room(f, 3, 7, 4, 14, 10); }, door, 0, 7, 4, txt_inter.text_idoor_3(), -1,
       false},
      {"off the storey", nullptr, door, 0, 4, 0, txt_inter.text_item_3(), -1, false},
      {"unsuited room", nullptr, bar, 0, 4, 4, txt_inter.text_idoor_4("Kitchen"), -1, false},
      {"not placeable", nullptr, fitting, 0, 4, 4, txt_inter.text_item_4(), -1, false},
      {"beside the wall's end", nullptr, door, 0, 7, 4, txt_inter.text_idoor_1(), -1, false},
      {"something in front", [](Floor& f) { f.create_item(item_res.search_item("CHAIR1"), 0, 5, 2, false, true); },
       door, 0, 4, 4, txt_inter.text_idoor_8(), -1, false},
      {"a picture on the wall", [](Floor& f) { f.create_item(item_res.search_item("PICTURE1"), 0, 5, 4, false, true); },
       door, 0, 4, 4, txt_inter.text_idoor_6(), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor& f = plan_floor();
    const u16 kitchen = add_room(f, 1, 2, 4, 8, 10);
    if (c.extra) c.extra(f);
    shown.clear();
    const i32 served = f.check_door_place(c.item, c.dir, c.x, c.y);
    EXPECT_EQ(served != 0, c.served);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, c.text);
    EXPECT_EQ(shown.back().kind, c.kind);
    if (c.served && c.dir == 0) {
      EXPECT_EQ(served, kitchen);
    }
    floor_array.del(f.floor_recno);
  }

  // Across the kitchen's side wall the opening serves the open kitchen.
  Floor& f = plan_floor();
  add_room(f, 1, 2, 4, 8, 10);
  const u16 open = add_room(f, 4, 8, 4, 16, 10);
  EXPECT_EQ(f.check_door_place(door, 2, 8, 6), open);
}

TEST_F(FloorItemsTest, FloorItemsRestroomsTakeOneOpeningOnly) {
  // No demo opening suits a restroom: let the door type suit kind 2 here.
  struct RoomsGuard {
    ItemTypeInfo& type = const_cast<ItemTypeInfo&>(item_res.get_item_type(60));
    i16 kept = type.rooms[5];
    RoomsGuard() { type.rooms[5] = 2; }
    ~RoomsGuard() { type.rooms[5] = kept; }
  } guard;
  const i16 door = opening_of_type(60);
  Floor& f = plan_floor();
  const u16 gents = add_room(f, 2, 10, 4, 16, 10);
  const i32 first = f.create_item(door, 0, 12, 4, false, true);
  ASSERT_NE(first, 0);
  EXPECT_EQ(item_array[first]->room_recno, gents);
  shown.clear();
  EXPECT_EQ(f.check_door_place(door, 4, 13, 10), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, txt_inter.text_idoor_5());
}

TEST_F(FloorItemsTest, FloorItemsMoneyIsCheckedOnlyWhileTheViewBuys) {
  Firm* firm = nullptr;
  Floor& f = firm_floor(firm);
  Group& company = *group_array[1];
  RecordingScriptSeam scripts;
  SeamSwap<ScriptSeam> script_swap{script_seam, install_script_seam, scripts};
  bool buying = false, tutorial = false;
  views.on_city_view_buying = [&] { return buying; };
  scripts.on_tutorial_running = [&] { return tutorial; };
  const i16 chair = id_of("CHAIR1");  // 40
  company.cash = 39;
  EXPECT_TRUE(f.can_afford_item(chair, false));
  buying = true;
  EXPECT_FALSE(f.can_afford_item(chair, false));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, txt_inter.text_common_1());
  EXPECT_EQ(shown[0].kind, -1);
  tutorial = true;
  EXPECT_TRUE(f.can_afford_item(chair, false));
  tutorial = false;
  company.cash = 40;
  EXPECT_TRUE(f.can_afford_item(chair, false));
  // A set costs its items together.
  const float set_price = item_set_res.price_of(1);
  ASSERT_GT(set_price, 40);
  EXPECT_FALSE(f.can_afford_item(1, true));
  company.cash = set_price;
  EXPECT_TRUE(f.can_afford_item(1, true));
  // A storey of no restaurant pays for nothing.
  company.cash = 0;
  EXPECT_TRUE(plan_floor().can_afford_item(chair, false));
}

TEST_F(FloorItemsTest, FloorItemsSeatsReachTheFranchiseAndTheCompany) {
  Firm* a = nullptr;
  Firm* b = nullptr;
  Floor& fa = firm_floor(a);
  firm_floor(b);
  b->set_franchise(a->get_franchise());
  b->seat_history[kThisMonth] = 5;
  a->customer_history[kThisMonth] = 12;
  Group& company = *group_array[1];
  company.customer_history[kThisMonth] = 16;
  fa.change_seat_count(3);
  EXPECT_EQ(a->seat_history[kThisMonth], 3);
  EXPECT_EQ(a->franchise()->seat_history[kThisMonth], 8);
  EXPECT_EQ(company.seat_history[kThisMonth], 8);
  EXPECT_FLOAT_EQ(a->customers_per_seat_history[kThisMonth], 4);
  EXPECT_FLOAT_EQ(company.customers_per_seat_history[kThisMonth], 2);
  fa.change_seat_count(-3);
  EXPECT_EQ(a->seat_history[kThisMonth], 0);
  EXPECT_FLOAT_EQ(a->customers_per_seat_history[kThisMonth], 0);
  EXPECT_EQ(company.seat_history[kThisMonth], 5);
}

}  // namespace

TEST_F(FloorItemsTest, FloorItemsOpeningsKeepTheirUsePositionsReachable) {
  // A door into the kitchen (2,4)-(8,10) whose use block lies some rows
  // inside: clear of the kitchen's far wall, or on it.
  i16 door = item_res.search_item("OPENING60_USE");
  if (!door) door = i16(item_res.add_item_record(6, 60, "OPENING60_USE", 2, 1, ""));
  for (i16 depth : {3, 5}) {
    item_res[door].use_dy[0] = depth;
    Floor& f = plan_floor();
    add_room(f, 1, 2, 4, 8, 10);
    shown.clear();
    const i32 served = f.check_door_place(door, 0, 4, 4);
    ASSERT_FALSE(shown.empty());
    if (depth == 3) {
      EXPECT_NE(served, 0);
      EXPECT_EQ(shown.back().text, txt_inter.text_idoor_7());
    } else {
      EXPECT_EQ(served, 0);
      EXPECT_EQ(shown.back().text, txt_inter.text_item_13());
      EXPECT_EQ(shown.back().kind, -1);
    }
    floor_array.del(f.floor_recno);
  }
}
