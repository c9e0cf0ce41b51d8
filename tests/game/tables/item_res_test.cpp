// The item tables: classes, types, items with their columns, the checks
// that stop the game, themes, dish items, the searches and the model times.
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "game/anim_table_fixture.h"
#include "game/tables/item_fixture.h"
#include "gfx/model_dir.h"
#include "lib/anim_source.h"
#include "lib/model_source.h"
#include "core/view_focus.h"
#include "game/game_link.h"
#include "mesh/actor_def.h"
#include "platform/timer.h"

namespace {

using itemtest::ItemRow;

// Takes the item tables from loading through searches, themes, dish items and random picks to the
// unloading of idle models. A test that needs known ids replaces the ITEM table through
// put_items() before init(), so row n becomes item n and the dish items follow. The other tests
// use the demo tables as they stand. The tables are global, so a change to a csv text shows only
// after the table, and the tables that look it up, are loaded again. The bounds tests at the end
// load real models and therefore start a device first.
class ItemResTest : public itemtest::ItemTablesTest {};

TEST_F(ItemResTest, TypesAndClassesByCodeWithTheirFlagsAndRooms) {
  item_res.init();
  EXPECT_EQ(item_res.class_count(), 22);
  EXPECT_EQ(item_res.type_count(), 192);
  // Item, type and class codes are all found without regard to case; 0 stands for no match, so ids
  // start at 1.
  const i16 stove = item_res.search_item("stove1");
  ASSERT_GT(stove, 0);
  const ItemTypeInfo& type = item_res.get_type_of_item(stove);
  EXPECT_EQ(type.id, item_res.search_item_type("Stove"));
  EXPECT_EQ(type.item_class, item_res.search_item_class("kitchen"));
  EXPECT_EQ(type.item_class, 4);
  EXPECT_EQ(type.placement, 'G');
  // Offered by the interior build panel's catalogue.
  EXPECT_EQ(type.flags, ItemTypeInfo::kUsePositions | ItemTypeInfo::kPlaceable | ItemTypeInfo::kMarksCells |
                            ItemTypeInfo::kFurniture);
  EXPECT_TRUE(type.allows_room(room_res.search("KITCHEN")));
  EXPECT_TRUE(type.allows_room(room_res.search("OPENKIT")));
  EXPECT_FALSE(type.allows_room(room_res.search("GENTS")));
  // Room -1 asks about no room in particular and is admitted.
  EXPECT_TRUE(type.allows_room(-1));
  // The entrance door stands anywhere and marks no cells.
  const ItemTypeInfo& door = item_res.get_item_type(item_res.search_item_type("DOOR"));
  EXPECT_EQ(door.id, 72);
  EXPECT_TRUE(door.allows_room(room_res.search("LADIES")));
  EXPECT_EQ(door.flags & ItemTypeInfo::kMarksCells, 0);
  EXPECT_EQ(item_res.search_item("NOSUCH"), 0);
  // A null code is answered like an unknown one.
  EXPECT_EQ(item_res.search_item(nullptr), 0);
}

TEST_F(ItemResTest, EveryColumnOfAnItemRow) {
  // The three rows become items 1, 2 and 3 in the order given to put_items(). Each differs from
  // the defaults only in the columns under test.
  ItemRow named;
  named.shadow = "128x64r";
  named.particle = "STEAM";
  named.width = 3;
  named.depth = 2;
  ItemRow bare;
  bare.shape = "N";
  bare.particle = "ABCDEFGHIJKLMNOPQRST";  // 20 characters: ".TXT" does not fit
  ItemRow round;
  round.shape = "r";
  round.width = 2;
  put_items({named, bare, round});
  item_res.init();
  // Besides the three rows, the load adds three dish items for every recipe.
  ASSERT_EQ(item_res.count(), 3 + 3 * recipe_res.count());
  const ItemInfo& a = item_res[1];
  EXPECT_STREQ(a.description, "A thing");
  EXPECT_EQ(a.comfort, 4);
  EXPECT_EQ(a.music, 6);
  EXPECT_EQ(a.fourth_value, 7);
  EXPECT_FLOAT_EQ(a.price, 12.5f);
  EXPECT_EQ(a.top_height, 9);
  EXPECT_EQ(a.mount_height, 3);
  EXPECT_EQ(a.user_count, 2);
  // Two blanks give direction 0 and one slot less.
  EXPECT_EQ(a.use_count, 3);
  // The slots come from the row's four pairs of offsets, with N, NE and NW read as directions 0, 1
  // and 7. The blank third slot keeps its 255, 255 although it is not counted.
  const i16 dx[] = {1, 0, 255, 0}, dy[] = {2, 0, 255, 0};
  const i8 dir[] = {0, 1, 0, 7};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.use_dx[i], dx[i]) << i;
    EXPECT_EQ(a.use_dy[i], dy[i]) << i;
    EXPECT_EQ(a.use_dir[i], dir[i]) << i;
  }
  EXPECT_EQ(a.mirror_x, 1);
  EXPECT_EQ(a.mirror_y, 0);
  EXPECT_STREQ(a.particle_file, "STEAM.TXT");
  EXPECT_FLOAT_EQ(a.light_offset[0], 1.5f);
  EXPECT_FLOAT_EQ(a.light_offset[1], -2.25f);
  EXPECT_FLOAT_EQ(a.light_offset[2], 3.0f);
  EXPECT_EQ(a.running_cost, 15);
  EXPECT_EQ(a.shadow, shadow_res.search("128x64r"));
  // The shape column is empty here. "N" gives no shape and "r" the round one, in lower case as
  // well.
  EXPECT_EQ(a.shadow_shape, ItemInfo::kShapeOther);
  EXPECT_EQ(a.shadow_dx, 1);
  EXPECT_EQ(a.shadow_dy, -1);
  // Directions 2 and 6 turn the item sideways, so width and height change places: 3 by 2 becomes 2
  // by 3.
  EXPECT_EQ(a.get_width(0), 3);
  EXPECT_EQ(a.get_width(2), 2);
  EXPECT_EQ(a.get_height(6), 3);

  const ItemInfo& b = item_res[2];
  EXPECT_STREQ(b.particle_file, "ABCDEFGHIJKLMNOPQRST");  // cut at its field
  EXPECT_EQ(b.shadow_shape, ItemInfo::kShapeNone);
  EXPECT_EQ(b.shadow, 0);
  // No shadow named: the round one nearest the item's proportions.
  const ItemInfo& c = item_res[3];
  EXPECT_EQ(c.shadow_shape, ItemInfo::kShapeRound);
  // The row sets a width of 2 and keeps the default depth of 1, hence the proportions 2 to 1.
  EXPECT_EQ(c.shadow, shadow_res.best_match(2, 1, ItemInfo::kShapeRound));
}

TEST_F(ItemResTest, AContentFaultStopsTheLoadNamingIt) {
  ItemRow unknown_type;
  unknown_type.type = "NOSUCH";
  ItemRow unknown_class;
  unknown_class.item_class = "NOSUCH";
  // Here both codes exist, but the type TABLE does not belong to the default class KITCHEN, which
  // gives a message of its own.
  ItemRow foreign;
  foreign.type = "TABLE";
  ItemRow no_model;
  no_model.name = "NOMODEL";
  ItemRow static_door;  // DOOR1 exists only as the animated model
  static_door.item_class = "DOOR";
  static_door.type = "DOOR";
  static_door.name = "DOOR1";
  const struct {
    ItemRow row;
    const char* message;
  } cases[] = {
      {unknown_type, "Cannot find class and type for item!!"},
      {unknown_class, "Cannot find class and type for item!!"},
      {foreign, "Unmatched class and type for item!!"},
      {no_model, "Cannot find Item : NOMODEL"},
      {static_door, "Cannot find Item : DOOR1"},
  };
  for (const auto& c : cases) {
    // Each faulty row is the whole table, so the message can only come from that row.
    put_items({c.row});
    EXPECT_FATAL(item_res.init(), c.message);
  }
  // Naming the animated model in its column is all that changes, and the same row now loads.
  static_door.anim = "DOOR1";
  put_items({static_door});
  item_res.init();
  EXPECT_EQ(item_res.search_item("DOOR1"), 1);
}

TEST_F(ItemResTest, AModelInAnArchiveIsFoundThroughTheModelDirectory) {
  // With the loose file gone, the only PLATE1 model is the one packed into the archive below.
  std::filesystem::remove("MODEL/INTERIOR/ITEM/PLATE1.SMO");
  kvtools::write_binary_file(
      "MODEL/INTERIOR/ITEM/DEMOITEM.RES",
      kvtools::pack_model_archive(gametest::source_dir() / "content/MODEL/INTERIOR/ITEM/DEMOITEM.RES.models"));
  EXPECT_FATAL(item_res.init(), "Cannot find Item : PLATE1");
  // Between the failing and the passing load only the model directory is set up, so it must be
  // what finds the archived model. It is closed again once the items are loaded.
  model_dir.init();
  model_dir.add_folder("model", 1, nullptr);
  model_dir.rescan(1);
  item_res.init();
  model_dir.deinit();
  EXPECT_GT(item_res.search_item("PLATE1"), 0);
}

TEST_F(ItemResTest, ThemesCountDecoratedItemsByRestaurantType) {
  // These become items 1 to 4. Only the first three have a decoration value, and only the first
  // has no theme row.
  ItemRow plain, themed, both, undecorated;
  plain.decoration = themed.decoration = both.decoration = 5;
  themed.name = "TABLE1";
  themed.item_class = "SETHEAD";
  themed.type = "TABLE";
  both.name = "CHAIR1";
  both.item_class = "CHAIR";
  both.type = "CHAIR";
  undecorated.name = "PLATE1";
  undecorated.item_class = "TABLWARE";
  undecorated.type = "PLATE";
  put_items({plain, themed, both, undecorated});
  // The rows cover a code in lower case, an item with two themes, an unknown item and an item
  // without decoration value.
  put("ITEMTHM", "ITEM:C:20,FIRM:C:8\ntable1,FRENCH\nCHAIR1,FRENCH\nCHAIR1,STEAK\nNOSUCH,STEAK\nPLATE1,STEAK\n");
  item_res.init();
  const i32 french = firm_res.search("FRENCH"), steak = firm_res.search("STEAK");
  ASSERT_GE(french, 0);
  ASSERT_GE(steak, 0);
  // The untyped are decorated items without a theme, here the stove alone.
  EXPECT_EQ(item_res.untyped_count(), 1);
  EXPECT_EQ(item_res.theme_item_count(french), 2);
  EXPECT_EQ(item_res.theme_item_count(steak), 1);  // the plate has no decoration value
  const ItemInfo& table = item_res[2];
  EXPECT_EQ(table.theme_count(), 1);
  EXPECT_EQ(table.get_theme(1), french);
  EXPECT_TRUE(table.has_theme(french));
  EXPECT_FALSE(table.has_theme(steak));
  // Theme -1 asks for none in particular. An item without themes, in turn, suits whichever theme
  // is asked for.
  EXPECT_TRUE(table.has_theme(-1));
  EXPECT_TRUE(item_res[1].is_unthemed());
  EXPECT_TRUE(item_res[1].has_theme(steak));
  // Room and theme must both fit; the two lines after this break one of them at a time.
  EXPECT_TRUE(table.suits_room_and_theme(TableRow::kFloorPlace, french));
  EXPECT_FALSE(table.suits_room_and_theme(room_res.search("KITCHEN"), french));
  EXPECT_FALSE(table.suits_room_and_theme(TableRow::kFloorPlace, steak));

  // Types from 16 up are listed but counted nowhere.
  std::string firms = csv["FIRM"].substr(0, csv["FIRM"].find('\n') + 1);
  // Restaurant types count from 0, so the code F16 gets index 16 and F15 is the last one that is
  // counted.
  for (int i = 0; i < 18; ++i) firms += "F" + std::to_string(i) + ",,Firm\n";
  put("FIRM", firms);
  put("ITEMTHM", "ITEM:C:20,FIRM:C:8\nSTOVE1,F16\nTABLE1,F15\n");
  // The theme rows name restaurant types by code, so the new types must be loaded before the
  // items.
  firm_res.init_code();
  item_res.init();
  EXPECT_TRUE(item_res[1].has_theme(16));
  // The stove has a theme, though one beyond the counters, so it is not untyped. The plate has no
  // decoration value, which leaves the chair.
  EXPECT_EQ(item_res.untyped_count(), 1);  // CHAIR1
  EXPECT_EQ(item_res.theme_item_count(15), 1);
  for (i32 t = 0; t < 15; ++t) EXPECT_EQ(item_res.theme_item_count(t), 0) << t;
}

TEST_F(ItemResTest, DishItemsCloseTheTableThreePerRecipe) {
  // A single row, so the dish items start at id 2.
  put_items({ItemRow{}});
  item_res.init();
  const i32 recipes = recipe_res.count();
  ASSERT_GT(recipes, 1);
  ASSERT_EQ(item_res.count(), 1 + 3 * recipes);
  ASSERT_EQ(item_res.dish_count(), 3 * recipes);
  for (i32 r = 1; r <= recipes; ++r)
    for (i32 v = 1; v <= 3; ++v) {
      const i32 id = item_res.get_dish_item(r, v);
      // Three ids in a row for each recipe: variant 1 of recipe 2 is 1 + 3 + 1 = 5.
      EXPECT_EQ(id, 1 + (r - 1) * 3 + v);
      const ItemInfo& dish = item_res[id];
      EXPECT_STREQ(dish.name, recipe_res[r].code);
      EXPECT_EQ(dish.type, ItemRes::kDishType);
      EXPECT_EQ(dish.item_class, ItemRes::kDishClass);
      EXPECT_EQ(dish.width, 1);
      EXPECT_TRUE(item_res.is_dish_item(id));
      EXPECT_EQ(item_res.get_dish_recipe(id), r);
    }
  // Variant -1 leaves the choice open and gives the first one.
  EXPECT_EQ(item_res.get_dish_item(2, -1), item_res.get_dish_item(2, 1));
  EXPECT_EQ(item_res.get_dish_item(recipes + 1, 1), 0);
  EXPECT_EQ(item_res.get_dish_item(0, 1), 0);
  EXPECT_FALSE(item_res.is_dish_item(1));
  EXPECT_EQ(item_res.get_dish_recipe(1), 0);
  // An entry is added once per recipe and variant.
  item_res.add_dish_entry(1, 1, 1);
  EXPECT_EQ(item_res.dish_count(), 3 * recipes);
  item_res.remove_dish_entry(recipes, 3);
  EXPECT_EQ(item_res.dish_count(), 3 * recipes - 1);
  EXPECT_EQ(item_res.get_dish_item(recipes, 3), 0);
  // The entries decide what is a dish: the last item id stops being one as soon as its entry is
  // removed.
  EXPECT_FALSE(item_res.is_dish_item(1 + 3 * recipes));
}

TEST_F(ItemResTest, RandomPicksComeFromTheTenHighestMatches) {
  std::vector<ItemRow> rows(25);
  // Ids are one above the index, so the odd ids are named "stove1" and the even ones "STOVE1".
  for (int i = 0; i < 25; ++i) rows[i].name = i % 2 ? "STOVE1" : "stove1";
  ItemRow other;
  other.item_class = "TABLWARE";
  other.type = "PLATE";
  other.name = "PLATE1";
  rows.push_back(other);
  put_items(rows);
  item_res.init();
  const i16 stove = item_res.search_item_type("STOVE");
  std::set<i16> seen;
  for (int n = 0; n < 300; ++n) {
    const i16 id = item_res.pick_random_item(stove, nullptr, nullptr);
    // Of the stoves 1 to 25 the ten highest are 16 to 25; the plate at 26 is of another type and
    // must not take a place among them.
    ASSERT_GE(id, 16);
    ASSERT_LE(id, 25);
    seen.insert(id);
  }
  // If the picks are spread evenly, 300 draws leave practically no chance of missing one of ten
  // ids.
  EXPECT_EQ(seen.size(), 10u);
  // Texts are matched case by case: the even rows hold "stove1".
  for (int n = 0; n < 50; ++n) {
    // The first text must occur in the name and the second must not, so "sto" and "x" leave the
    // lower-case names.
    const i16 id = item_res.pick_random_item(stove, "sto", "x");
    EXPECT_EQ((id - 1) % 2, 0) << id;
  }
  // Every name with "STOVE" also holds the excluded "1", so nothing is left and the answer is 0.
  EXPECT_EQ(item_res.pick_random_item(stove, "STOVE", "1"), 0);
  EXPECT_EQ(item_res.pick_random_item(item_res.search_item_type("PLATE"), nullptr, nullptr), 26);
  // Dishes are drawn from the very end only for their own type.
  const i16 dish = item_res.pick_random_item(ItemRes::kDishType, nullptr, nullptr);
  EXPECT_TRUE(item_res.is_dish_item(dish));
}

TEST_F(ItemResTest, VariantsAndLevelFamiliesByName) {
  item_res.init();  // the demo family CAKE1 (type 5) with CAKE1-L1 .. -L3 (type 4)
  const i16 base = item_res.search_item("CAKE1"), l1 = item_res.search_item("CAKE1-L1"),
            l2 = item_res.search_item("CAKE1-L2"), l3 = item_res.search_item("CAKE1-L3");
  ASSERT_TRUE(base && l1 && l2 && l3);
  // The family spans two types, so a level variant cannot be found by the type of the item asked
  // about.
  ASSERT_EQ(item_res[base].type, 5);
  ASSERT_EQ(item_res[l2].type, 4);
  EXPECT_EQ(item_res.find_level_variant(l2, 3), l3);
  // Level -1 gives the first level, and a level the family does not have gives 0.
  EXPECT_EQ(item_res.find_level_variant(l3, -1), l1);
  EXPECT_EQ(item_res.find_level_variant(base, 2), l2);
  EXPECT_EQ(item_res.find_level_variant(base, 4), 0);
  EXPECT_EQ(item_res.find_level_variant(item_res.search_item("TABLE1"), 1), 0);
  // The stove (a kitchen type, no "-L") has no family.
  EXPECT_EQ(item_res.find_level_variant(item_res.search_item("STOVE1"), 1), 0);

  // The excluded part is taken out of the name and the new ending put on: "CAKE1-L1" without "-L1"
  // and with "-L3" is "CAKE1-L3". The result must also be of the type asked for.
  EXPECT_EQ(item_res.search_item_variant(4, "CAKE1-L1", "-L3", "-L1"), l3);
  EXPECT_EQ(item_res.search_item_variant(4, "cake1", "-l2", nullptr), l2);
  EXPECT_EQ(item_res.search_item_variant(5, "CAKE1-L1", nullptr, "-L1"), base);
  EXPECT_EQ(item_res.search_item_variant(5, "CAKE1", "-L1", nullptr), 0);  // of another type
}

TEST_F(ItemResTest, IdleModelsUnloadAfterFiveSeconds) {
  put_items({ItemRow{}});
  item_res.init();
  ItemInfo& r = item_res[1];
  // Read once, so that the ages of all cases are measured from the same moment.
  const u32 now = plat::time_get_time();
  const struct {
    u32 load_ago, use_ago;  // 0: never
    bool unloads;
  } cases[] = {
      {6000, 0, true},      // loaded long ago and never used
      {1000, 0, false},     // loaded just now
      {9000, 6000, true},   // last used long ago
      {9000, 4000, false},  // used lately
  };
  // The last use decides when there is one, otherwise the load time. A model loaded 9000 ms ago
  // but used 4000 ms ago therefore stays.
  for (const auto& c : cases) {
    r.model = std::make_unique<ActorDef>();
    r.load_time = now - c.load_ago;
    r.last_use = c.use_ago ? now - c.use_ago : 0;
    EXPECT_EQ(r.unload_if_idle(), c.unloads) << c.load_ago << " " << c.use_ago;
    EXPECT_EQ(r.model == nullptr, c.unloads);
    if (c.unloads) {
      // Both times are cleared together with the model.
      EXPECT_EQ(r.load_time + r.last_use, 0u);
    }
  }
  r.model.reset();
  // Without a model there is nothing to unload, and the answer is false.
  EXPECT_FALSE(r.unload_if_idle());
}

TEST_F(ItemResTest, TheVisitRoundWrapsOverTheRecords) {
  item_res.init();
  const i32 n = item_res.count();
  // Makes sure that the first round ends before the table does, so its cursor is simply the step.
  ASSERT_GT(n, ItemRes::kVisitStep);
  item_res.visit_models();
  EXPECT_EQ(item_res.visit_cursor(), ItemRes::kVisitStep);
  item_res.visit_models();
  // The cursor runs from 1 to n, not from 0. With n = 30 and a step of 20, for example, the second
  // round would end at (40 - 1) % 30 + 1 = 10.
  EXPECT_EQ(item_res.visit_cursor(), (2 * ItemRes::kVisitStep - 1) % n + 1);
  item_res.deinit();
  item_res.visit_models();  // nothing to visit
  // An empty table puts the cursor back to 0.
  EXPECT_EQ(item_res.visit_cursor(), 0);
}

TEST_F(ItemResTest, TheShellsUpkeepVisitsOnlyInTheCityViewOutsideRestaurants) {
  item_res.init();
  GameLink link;
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  // The city view alone is not enough: while a restaurant is set the upkeep must pass the models
  // by and leave the cursor at 0.
  focus.restaurant = 3;
  set_view_focus(focus);
  link.upkeep(upkeep_step::item_res);
  EXPECT_EQ(item_res.visit_cursor(), 0);
  focus.restaurant = 0;
  set_view_focus(focus);
  link.upkeep(upkeep_step::item_res);
  EXPECT_EQ(item_res.visit_cursor(), ItemRes::kVisitStep);
  focus.view_mode = ViewFocus::kPlaceView;
  set_view_focus(focus);
  link.upkeep(upkeep_step::item_res);
  // The cursor still stands where the second call left it, so the call in the place view visited
  // nothing.
  EXPECT_EQ(item_res.visit_cursor(), ItemRes::kVisitStep);
  // The focus is shared state outside this test and must not carry over to the next one.
  reset_view_focus();
}

TEST_F(ItemResTest, TheDemoTablesFindTheirItemsAfterTheGameOrder) {
  tabletest::load_data_tables();
  // Restaurant types are indexed from 0, while the sets, recipe classes and beverages below count
  // from 1.
  for (i32 f = 0; f < firm_res.count(); ++f) {
    EXPECT_GT(firm_res[f].items[0], 0) << f;  // door
    EXPECT_GT(firm_res[f].items[1], 0) << f;  // window
  }
  for (i32 s = 1; s <= item_set_res.count(); ++s)
    for (i32 i = 0; i < item_set_res[s].item_count; ++i) EXPECT_GT(item_set_res[s].items[i].item, 0) << s;
  ASSERT_GT(tableware_res.entry_count(), 0);
  for (i32 c = 1; c <= recipe_res.class_table_count(); ++c) {
    const TablewareGroup* group = tableware_res.find_entry(c);
    // A class may have no tableware of its own; the assertion above makes sure that there are
    // entries at all.
    if (!group) continue;
    for (i32 e = 1; e <= group->entries.size(); ++e) {
      const TablewareEntry& entry = tableware_res.get_entry(*group, e);
      EXPECT_GT(entry.item, 0);
      EXPECT_GT(entry.item_type, 0);
    }
  }
  // A serving of 0 means that the beverage names no item, so there is nothing to look up.
  for (i32 b = 1; b <= beverage_res.count(); ++b)
    if (beverage_res[b].serving) {
      EXPECT_GT(beverage_res[b].get_item(beverage_res[b].serving), 0) << b;
    }
}

}  // namespace

namespace {

// Measures real models, which needs a device; it is started once for the whole suite. The
// animation fixture is the base here, so SetUp() writes and loads the item lookups itself. The
// items are left to each test, because the second one must put its clip in place first.
class ItemBoundsTest : public animtest::AnimTablesTest {
 protected:
  static void SetUpTestSuite() { textest::start_device(nullptr); }
  static void TearDownTestSuite() { textest::stop_device(); }
  void SetUp() override {
    AnimTablesTest::SetUp();
    write_set();
    room_res.init();
    shadow_res.init();
    firm_res.init_code();
  }
};

TEST_F(ItemBoundsTest, AStaticModelIsMeasuredAsItStands) {
  item_res.init();
  ItemInfo& stove = item_res[item_res.search_item("STOVE1")];  // a box 32 wide, 16 deep, 36 high
  // Neither start value is a possible answer, so the low bound of 0 proves that it was written.
  float low = -1, high = -1;
  // Asking for the bounds also loads the model, which the next line relies on.
  stove.get_vertical_bounds(&low, &high);
  ASSERT_NE(stove.model, nullptr);
  EXPECT_EQ(stove.bounds_computed, 1);
  EXPECT_FLOAT_EQ(low, 0);
  EXPECT_FLOAT_EQ(high, 36);
  // A bound that is not wanted may be passed as null.
  stove.get_vertical_bounds(nullptr, &high);  // kept
  EXPECT_FLOAT_EQ(high, 36);
}

TEST_F(ItemBoundsTest, ASkinnedModelIsMeasuredAtTheStartOfItsClip) {
  // The door (84 high as it rests on the floor) lifted by 50 at the clip's
  // start spans 50 .. 134.
  kvtest::write_text("door.anim",
                     "bone bip01 - 0 0 0\nbone Door bip01 -7.2 0 0\nclip DOOR1 0 1000\nkey bip01 0 0 0 0 0 50 0\n");
  kvtools::build_anim_source("door.anim", "ANIM");
  // The files are built under the source's name and must carry the clip's name, DOOR1, to be found
  // for the door.
  std::filesystem::rename("ANIM/door.AM2", "ANIM/DOOR1.AM2");
  std::filesystem::rename("ANIM/door.AM3", "ANIM/DOOR1.AM3");
  // The clips are read before the items, since the door is measured in the pose of its clip.
  animation_res.init();
  item_res.init();
  ItemInfo& door = item_res[item_res.search_item("DOOR1")];
  float low = 0, high = 0;
  door.get_vertical_bounds(&low, &high);
  ASSERT_NE(door.model, nullptr);
  EXPECT_NEAR(low, 50, 0.01f);  // 0 as it rests
  // The resting height of 84 plus the lift of 50; the tolerance leaves room for the rounding of
  // the bone transforms.
  EXPECT_NEAR(high, 134, 0.01f);
}

}  // namespace
