// Map item types read from property archives and kind archives, and the map
// items placed from them.
#include <filesystem>
#include <string>
#include <vector>

#include "city_fixture.h"
#include "core/file_txt.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/road_kit.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/traffic/road_res_2.h"

namespace citytest {
namespace {

using kvtools::MapItemText;

kvtools::Bytes text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The record name is how a kind archive's text is matched to its type: write_demo files the firm
// text under HB_FRENCH, the same word the type itself carries.
kvtools::ResRecord record(const std::string& name, const std::string& text) { return {name, text_bytes(text)}; }

// Sets only the three header values. The rest keep the writer's defaults, so a test shows just the
// fields it cares about.
MapItemText item(const std::string& kind, const std::string& name, const std::string& model) {
  MapItemText t;
  t.kind_name = kind;
  t.type_name = name;
  t.model_path = model;
  return t;
}

// The tests share the global tables and real files under the working directory, so each one writes
// its archives first and calls map_item_res.init() afterwards.
class MapItemTest : public CityTest {
 protected:
  void TearDown() override {
    // Placed items go before the types they were made from, and the types before the road models.
    // Some tests have already called deinit themselves, so a second call has to be harmless.
    map_item_array.deinit();
    map_item_res.deinit();
    road_res_2.deinit();
    // init takes in whatever archives lie under ITEM, so a leftover file would shift the type
    // numbers and counts that the next test expects.
    std::filesystem::remove_all("ITEM");
    std::filesystem::remove_all("RESOURCE/MAP_FIRM.RES");
    std::filesystem::remove_all("RESOURCE/MAP_BUILD.RES");
    std::filesystem::remove_all("RESOURCE/MAP_SPACE.RES");
    std::filesystem::remove_all("RESOURCE/MAP_PLACE.RES");
    CityTest::TearDown();
  }

  static void write_archive(const std::string& path, const std::vector<MapItemText>& texts) {
    std::vector<kvtools::ResRecord> records;
    // Records are called T1, T2 and so on by position. The name that find looks for comes from
    // inside the text, not from the record.
    for (size_t i = 0; i < texts.size(); ++i)
      records.push_back(record("T" + std::to_string(i + 1), kvtools::make_map_item_text(texts[i])));
    kvtest::write_file(path, kvtools::make_res_lx(records));
  }

  // One of each kind, the road in a sub-folder, with their kind archives.
  void write_demo() {
    // The mixed case is deliberate: the loaded name is expected as TREE01, and the model name as
    // the bare TREE01 without folder or extension.
    MapItemText tree = item("Normal Terrain Object", "OBJECT\\DECOR\\Tree01", "ITEM\\OBJECT\\DECOR\\TREE01.SMO");
    kvtools::MapItemEmitter leaves;
    leaves.name = "LEAVES";
    // Only slots 0 and 3 get values, and different ones, so a reader that shifts or swaps the
    // slots is noticed.
    leaves.values[0] = 1.5f;
    leaves.values[3] = -2;
    leaves.number = 7;
    tree.emitter = leaves;
    tree.load_lod = "24S";
    MapItemText shop = item("Normal Terrain Object", "OBJECT\\DECOR\\SHOP01", "ITEM\\OBJECT\\DECOR\\SHOP01.BDM");
    shop.enlarge_scene_sector = true;
    shop.shadow_casting = 2;
    shop.shadow_receiving = 3;
    // Order matters here: these eight records become types 1 to 8, and the tests address them by
    // number. HB_NOTEXT, the eighth, gets no record in MAP_FIRM.RES on purpose.
    write_archive("ITEM/OBJECT/CITY_pro.res",
                  {tree, shop, item("Firm", "HB_FRENCH", "ITEM\\OBJECT\\BUILDING\\BOX.SMO"),
                   item("Building", "BLD_SALE", "BOX.SMO"), item("Empty Space", "LOT2X2", "BOX.SMO"),
                   item("Place Building", "ARENA", "BOX.SMO"), item("Street Light", "LAMP1.SMO", "LAMP1.SMO"),
                   item("Firm", "HB_NOTEXT", "BOX.SMO")});
    // Read after the archive in the parent folder, so this road becomes type 9.
    write_archive("ITEM/OBJECT/ROAD/ROAD_pro.res", {item("Road", "ROAD_CROSS", "ROAD\\ROAD_CROSS.SMO")});

    kvtools::MapFirmText firm;
    firm.building = "LONGHALL";
    firm.recipe_class = "FR";
    firm.restaurant_name = "The Copper Pot";
    firm.street = "QUAYRD";
    firm.build_type = "SANDBOX";
    firm.number_1 = 12;
    firm.number_2 = -3;
    firm.level = "LOW";
    firm.text = "DEMOHALL.FRM";
    firm.word = "RIVAL1";
    kvtest::write_file("RESOURCE/MAP_FIRM.RES",
                       kvtools::make_res_lx({record("HB_FRENCH", kvtools::make_map_firm_text(firm))}));
    kvtools::MapBuildingText building;
    building.building = "LONGHALL";
    building.street = "ELMAVE";
    building.sale_state = "FOR_SALES";
    building.number_1 = 4;
    building.value = 2.5f;
    kvtest::write_file("RESOURCE/MAP_BUILD.RES",
                       kvtools::make_res_lx({record("BLD_SALE", kvtools::make_map_building_text(building))}));
    kvtools::MapEmptySpaceText lot;
    lot.street = "MILLLANE";
    lot.sale_state = "FOR_LEASE";
    lot.number_3 = 9;
    kvtest::write_file("RESOURCE/MAP_SPACE.RES",
                       kvtools::make_res_lx({record("LOT2X2", kvtools::make_map_empty_space_text(lot))}));
    kvtools::MapPlaceText place{"ARENA", "Harbourton Arena", "SCENARIO", "SCRIPT\\ARENA.TXT"};
    kvtest::write_file("RESOURCE/MAP_PLACE.RES",
                       kvtools::make_res_lx({record("ARENA", kvtools::make_map_place_text(place))}));

    // The road models must be loaded before map_item_res.init(), which ties road types to them.
    // ROAD_STRAIGHT has no map item type, which gives the tests an unlinked model.
    const auto pieces = kvtools::parse_road_kit("ROAD_STRAIGHT 0x4a none\nROAD_CROSS 0x4f signalled\n");
    kvtest::write_file("RESOURCE/ROADTEST.RES", kvtools::make_road_lane_res(pieces));
    road_res_2.init("RESOURCE\\ROADTEST.RES");
    // Stands in for the place lookup: ARENA gives 3, which must come back as place_code, and other
    // names give 0.
    views.on_search_place_type = [](const char* name) { return std::string(name) == "ARENA" ? 3 : 0; };
  }
};

TEST_F(MapItemTest, EveryKindLoadsWithItsFields) {
  write_demo();
  map_item_res.init();
  // Eight types from CITY_pro.res and one from the ROAD sub-folder.
  ASSERT_EQ(map_item_res.count(), 9);
  EXPECT_TRUE(map_item_res.loaded());

  MapItemInfo& tree = *map_item_res[1];
  EXPECT_EQ(tree.kind, kMapTerrainObject);
  EXPECT_STREQ(tree.name, "OBJECT\\DECOR\\TREE01");
  EXPECT_STREQ(tree.model_name, "TREE01");
  EXPECT_EQ(tree.model_not_smo, 0);
  EXPECT_STREQ(tree.emitter_name, "LEAVES");
  EXPECT_FLOAT_EQ(tree.emitter_values[0], 1.5f);
  EXPECT_FLOAT_EQ(tree.emitter_values[3], -2);
  EXPECT_EQ(tree.emitter_number, 7u);
  EXPECT_EQ(tree.load_levels, 0x105u);
  MapItemInfo& shop = *map_item_res[2];
  // SHOP01 has a BDM model, while the tree's SMO model leaves this flag at 0.
  EXPECT_EQ(shop.model_not_smo, 1);
  EXPECT_EQ(shop.enlarge_scene_sector, 1);
  EXPECT_EQ(shop.shadow_casting_level, 2u);
  EXPECT_EQ(shop.shadow_receiving_level, 3u);
  EXPECT_STREQ(shop.emitter_name, "");

  MapItemFirmInfo* firm = map_item_res[3]->as_firm();
  ASSERT_NE(firm, nullptr);
  // write_demo sets no owner, so this 1 is a default and not a value from the demo data.
  EXPECT_EQ(firm->owner_group, 1);
  EXPECT_EQ(firm->building_type, kLongHall);
  // The firm type is not in the text; it follows from the building type through building_res.
  EXPECT_EQ(firm->firm_type, u8(building_res[kLongHall].firm_type));
  EXPECT_EQ(firm->recipe_class, recipe_res.search_class("FR"));
  EXPECT_EQ(firm->restaurant_name, restaurant_name_res.search("The Copper Pot"));
  EXPECT_EQ(firm->street_name, road_name_res.search("QUAYRD"));
  EXPECT_EQ(firm->build_type, kBuildSandbox);
  EXPECT_EQ(firm->number_1, 12);
  EXPECT_EQ(firm->number_2, -3);
  EXPECT_EQ(firm->level, 2);
  EXPECT_STREQ(firm->text, "DEMOHALL.FRM");
  EXPECT_STREQ(firm->word, "RIVAL1");
  // Each as_ call answers for its own kind and gives null otherwise, so callers can test the
  // result instead of comparing kind.
  EXPECT_EQ(firm->as_building(), nullptr);

  MapItemBuildingInfo* building = map_item_res[4]->as_building();
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(building->building_type, kLongHall);
  EXPECT_EQ(building->street_name, road_name_res.search("ELMAVE"));
  EXPECT_EQ(building->sale_state, kForSale);
  EXPECT_EQ(building->number_1, 4);
  EXPECT_FLOAT_EQ(building->value, 2.5f);

  MapItemEmptySpaceInfo* lot = map_item_res[5]->as_empty_space();
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(lot->street_name, road_name_res.search("MILLLANE"));
  EXPECT_EQ(lot->sale_state, kForLease);
  EXPECT_EQ(lot->number_3, 9);

  MapItemPlaceInfo* place = map_item_res[6]->as_place_building();
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->place_code, 3);
  EXPECT_EQ(place->place_name_code, place_name_res.search("Harbourton Arena"));
  // The comparison above would also hold if both sides were 0, so this makes sure the name was
  // really found.
  EXPECT_NE(place->place_name_code, 0);
  EXPECT_EQ(place->build_type, kBuildScenario);
  EXPECT_STREQ(place->script_file, "SCRIPT\\ARENA.TXT");

  MapItemStreetLightInfo* lamp = map_item_res[7]->as_street_light();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->street_light_type, 1u);

  // A firm type whose kind text is missing keeps its common fields only.
  MapItemFirmInfo* bare = map_item_res[8]->as_firm();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->building_type, 0);
  EXPECT_STREQ(bare->name, "HB_NOTEXT");

  // The sub-folder's road type comes last and marks its road model.
  MapItemRoadInfo* road = map_item_res[9]->as_road();
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->road_model, u32(road_res_2.find_model("ROAD_CROSS")));
  // The link runs both ways: the type holds the model's number, and the model holds type number 9.
  // A model without a type keeps 0.
  EXPECT_EQ(road_res_2.get_model_by_name("ROAD_CROSS")->map_item_id, 9u);
  EXPECT_EQ(road_res_2.get_model_by_name("ROAD_STRAIGHT")->map_item_id, 0u);
  EXPECT_EQ(acquire_road_actor(*road_res_2.get_model_by_name("ROAD_STRAIGHT")), nullptr);  // no type names it

  // Names are found without regard to case, the folder part included.
  EXPECT_EQ(map_item_res.find("object\\decor\\tree01"), 1);
  // The whole name is compared, so the last part without its folder finds nothing.
  EXPECT_EQ(map_item_res.find("TREE01"), 0);
  // Types are numbered from 1 to count(). Number 0 and the first number past the nine types both
  // give null.
  EXPECT_EQ(map_item_res[0], nullptr);
  EXPECT_EQ(map_item_res[10], nullptr);

  map_item_res.deinit();
  EXPECT_FALSE(map_item_res.loaded());
  EXPECT_EQ(map_item_res.find("ARENA"), 0);
}

TEST_F(MapItemTest, MissingKindArchiveKeepsCommonFields) {
  write_demo();
  // Only the firm archive is taken away. The firm type still loads as number 3 with its common
  // fields, and the building type still gets its own text.
  std::filesystem::remove("RESOURCE/MAP_FIRM.RES");
  map_item_res.init();
  MapItemFirmInfo* firm = map_item_res[3]->as_firm();
  ASSERT_NE(firm, nullptr);
  EXPECT_EQ(firm->building_type, 0);
  EXPECT_STREQ(firm->model_name, "BOX");
  EXPECT_EQ(map_item_res[4]->as_building()->building_type, kLongHall);
}

TEST_F(MapItemTest, NoArchivesGiveAnEmptyList) {
  map_item_res.init();
  // loaded() tells that init has run, not that it found types.
  EXPECT_TRUE(map_item_res.loaded());
  EXPECT_EQ(map_item_res.count(), 0);
  EXPECT_EQ(map_item_res.find("ARENA"), 0);
}

TEST_F(MapItemTest, ArchivesNumberOnAndGrowTheList) {
  std::vector<MapItemText> three, twenty;
  for (int i = 1; i <= 3; ++i) three.push_back(item("Road", "A" + std::to_string(i), "A.SMO"));
  for (int i = 1; i <= 20; ++i) twenty.push_back(item("Road", "B" + std::to_string(i), "B.SMO"));
  write_archive("ITEM/OBJECT/A_pro.res", three);
  write_archive("ITEM/OBJECT/SUB/B_pro.res", twenty);
  map_item_res.init();
  EXPECT_EQ(map_item_res.count(), 23);
  // The list holds 23 types with room for 36. The exact figure pins the growth rule, so changing
  // that rule fails here even if lookups still work.
  EXPECT_EQ(map_item_res.capacity(), 36);
  EXPECT_EQ(map_item_res.find("A3"), 3);
  // Numbering carries on across archives: three types came first, so B1 is 4 and B20 is 23.
  EXPECT_EQ(map_item_res.find("B1"), 4);
  EXPECT_EQ(map_item_res.find("B20"), 23);
  EXPECT_EQ(map_item_res[23]->number, 23u);
}

// The name index answers as the plain search from the last type: the last
// of a repeated name, any case, nothing for an absent, cut or empty name.
TEST_F(MapItemTest, FindAnswersAsTheSearchFromTheLastType) {
  // R25 to R30 appear in both archives, in different case. The count is 30 + 16 + 1 = 47.
  std::vector<MapItemText> first, second;
  for (int i = 1; i <= 30; ++i) first.push_back(item("Road", "OBJECT\\R" + std::to_string(i), "A.SMO"));
  for (int i = 25; i <= 40; ++i) second.push_back(item("Road", "object\\r" + std::to_string(i), "B.SMO"));
  // A byte above 127 checks that the index folds case just as equal_nocase does, whatever that
  // makes of this letter.
  second.push_back(item("Road", "Caf\xe9", "C.SMO"));
  write_archive("ITEM/OBJECT/A_pro.res", first);
  write_archive("ITEM/OBJECT/SUB/B_pro.res", second);
  map_item_res.init();
  ASSERT_EQ(map_item_res.count(), 47);
  const auto plain = [](const std::string& name) {
    // Counting down makes the highest number win when a name is repeated, which is the rule the
    // index has to reproduce.
    for (i32 i = map_item_res.count(); i >= 1; --i)
      if (equal_nocase(map_item_res[i]->name, name.c_str())) return i;
    return 0;
  };
  // Besides empty and partial names, these include one of 64 characters, the length names are cut
  // to, and one far beyond it.
  std::vector<std::string> names = {
      "", "object", "OBJECT\\R", "caf\xe9", "CAF\xc9", std::string(64, 'A'), std::string(200, 'r')};
  // 0 and 41 to 45 lie outside both archives and must be absent. The variant with a trailing blank
  // checks that find does not trim its input.
  for (int i = 0; i <= 45; ++i) {
    names.push_back("object\\r" + std::to_string(i));
    names.push_back("OBJECT\\R" + std::to_string(i) + " ");
  }
  for (const std::string& n : names) EXPECT_EQ(map_item_res.find(n.c_str()), plain(n)) << n;
  // R26 is type 26 in the first archive and the second entry of the next one, 30 + 2 = 32.
  EXPECT_EQ(map_item_res.find("OBJECT\\R26"), 32);  // the second archive's, read after the first
  EXPECT_EQ(map_item_res.find(nullptr), 0);
  map_item_res.deinit();
  EXPECT_EQ(map_item_res.find("OBJECT\\R1"), 0);
}

// Reads one text straight from its bytes.
MapItemInfo* read_text(const std::string& text) {
  FileTxt txt(text.data(), u32(text.size()));
  // One empty slot for each kind, so only the property text is read and the kind's own fields get
  // no archive text.
  ResLx* none[MapItemRes::kKinds] = {};
  // The caller owns the result; the tests hold it in a unique_ptr.
  return MapItemRes::read_property(txt, 1, none);
}

TEST_F(MapItemTest, HeaderAndKeywordEdges) {
  // A blank after the kind name matches no kind.
  std::unique_ptr<MapItemInfo> blank(read_text(kvtools::make_map_item_text(item("Firm ", "X", "X.SMO"))));
  // An unknown kind still yields an object, with kind 0, rather than null.
  EXPECT_EQ(blank->kind, 0u);
  EXPECT_EQ(blank->as_firm(), nullptr);

  // Three characters give three bits: 24S sets bits 0, 2 and 8 (0x105), and 35v sets bits 1, 3 and
  // 9 (0x20A). Case does not matter for the letter v, and a word that is not understood gives 0.
  const struct {
    const char* value;
    u32 bits;
  } lods[] = {{"24S", 0x105}, {"all", 0xFFF}, {"default", 0}, {"none", 0}, {"35v", 0x20A}, {"x", 0}};
  for (const auto& lod : lods) {
    MapItemText t = item("Road", "R", "R.SMO");
    t.load_lod = lod.value;
    std::unique_ptr<MapItemInfo> info(read_text(kvtools::make_map_item_text(t)));
    EXPECT_EQ(info->load_levels, lod.bits) << lod.value;
  }

  // HasEmitter 0 reads no block: the keys after it still count.
  MapItemText t = item("Street Light", "L", "L.SMO");
  t.enlarge_scene_sector = true;
  std::unique_ptr<MapItemInfo> plain(read_text(kvtools::make_map_item_text(t)));
  EXPECT_EQ(plain->enlarge_scene_sector, 1);
  EXPECT_EQ(plain->emitter_number, 0u);

  // Names are cut at their sizes and upper-cased.
  std::unique_ptr<MapItemInfo> longer(
      read_text(kvtools::make_map_item_text(item("Road", std::string(80, 'n'), "m.smo"))));
  // Eighty letters go in and 64 come out, so the stored name needs room for 64 characters and its
  // terminator.
  EXPECT_EQ(std::string(longer->name), std::string(64, 'N'));
  // The extension is matched without regard to case: m.smo counts as SMO.
  EXPECT_EQ(longer->model_not_smo, 0);
}

TEST_F(MapItemTest, TextFoldersBecomeArchivesAndRefuseTextsThatDoNotRead) {
  kvtest::write_text("SRC/ITEM/A_pro.res.maptext/tree01", kvtools::make_map_item_text(item("Road", "R1", "R1.SMO")));
  kvtest::write_text("SRC/RESOURCE/MAP_FIRM.RES.maptext/HB_X", "Owner GROUP_AI_RECNO\nLevel HIGH\n");
  const auto props = kvtools::make_map_text_archive("SRC/ITEM/A_pro.res.maptext");
  kvtest::write_file("ITEM/OBJECT/A_pro.res", props);
  map_item_res.init();
  EXPECT_EQ(map_item_res.find("R1"), 1);
  // A firm text may leave out most keys; these two lines are enough.
  EXPECT_NO_THROW(kvtools::make_map_text_archive("SRC/RESOURCE/MAP_FIRM.RES.maptext"));

  // Roads is not a kind, and Owner in the next text lacks its value. One such text refuses the
  // whole folder, although the good text beside it is unchanged.
  kvtest::write_text("SRC/ITEM/A_pro.res.maptext/bad", kvtools::make_map_item_text(item("Roads", "R2", "R2.SMO")));
  kvtest::write_text("SRC/RESOURCE/MAP_FIRM.RES.maptext/HB_Y", "Owner\n");
  for (const char* dir : {"SRC/ITEM/A_pro.res.maptext", "SRC/RESOURCE/MAP_FIRM.RES.maptext"}) {
    try {
      kvtools::make_map_text_archive(dir);
      ADD_FAILURE() << dir;
    } catch (const std::runtime_error& e) {
      // The message has to name the offending text, so whoever builds the archive can find it.
      // Only the first folder's path contains ITEM, which picks the name to expect.
      EXPECT_NE(std::string(e.what()).find(std::string(dir).find("ITEM") != std::string::npos ? "bad" : "HB_Y"),
                std::string::npos)
          << e.what();
    }
  }
  // TearDown does not remove SRC, so the test does it here.
  std::filesystem::remove_all("SRC");
}

TEST_F(MapItemTest, TextCutAtAnyByteReadsSafely) {
  MapItemText t = item("Firm", "HB_FRENCH", "ITEM\\OBJECT\\BUILDING\\BOX.SMO");
  // An emitter adds its block to the text, so the cuts also fall inside that block.
  t.emitter = kvtools::MapItemEmitter{};
  const std::string whole = kvtools::make_map_item_text(t);
  // Cuts run from the empty text to the full one, through the middle of keys and values. A
  // shortened text only has to be read to its end and yield something deletable; the full length
  // also proves the sample itself is valid.
  for (size_t n = 0; n <= whole.size(); ++n) {
    std::unique_ptr<MapItemInfo> info(read_text(whole.substr(0, n)));
    if (n == whole.size()) {
      EXPECT_EQ(info->kind, u32(kMapFirm));
      EXPECT_STREQ(info->name, "HB_FRENCH");
    }
  }
}

TEST_F(MapItemTest, ItemsReuseRecordsAndLeaveTheirNode) {
  write_demo();
  map_item_res.init();
  // add takes a type number and returns a record number. They agree here only because the array
  // starts empty.
  for (u32 i = 1; i <= 5; ++i) EXPECT_EQ(map_item_array.add(i), i);
  EXPECT_EQ(map_item_array[3]->kind, kMapFirm);
  EXPECT_EQ(map_item_array[1]->type_number, 1u);
  map_item_array.remove(3);
  EXPECT_TRUE(map_item_array.is_deleted(3));
  // The freed record 3 is handed out again, now for type 4, so a record number kept after remove
  // may mean another item.
  EXPECT_EQ(map_item_array.add(4), 3u);
  EXPECT_EQ(map_item_array[3]->kind, kMapBuilding);
  EXPECT_EQ(map_item_array.add(0), 6u);  // an unknown name: type 0, kind 0
  EXPECT_EQ(map_item_array[6]->kind, 0);

  // Made-up addresses that serve as identities to compare. Code reached from here must not read
  // through them.
  auto* map_a = reinterpret_cast<CityMap*>(0x10);
  auto* map_b = reinterpret_cast<CityMap*>(0x20);
  auto* node = reinterpret_cast<CityMapNode*>(0x30);
  // The items refer back to this local chain, since they can leave it without being handed it.
  // They must be gone before it goes out of scope, which the deinit below ensures.
  MapItemChain chain;
  for (u32 r = 1; r <= 3; ++r) {
    // The map is set before attaching, because a later change of map takes the item off its chain.
    map_item_array[r]->set_city_map(map_a);
    chain.attach(*map_item_array[r], node);
  }
  // Setting the same map again changes nothing, so the item stays attached.
  map_item_array[2]->set_city_map(map_a);
  EXPECT_EQ(chain.count, 3);
  map_item_array[2]->set_city_map(map_b);
  EXPECT_EQ(chain.count, 2);
  EXPECT_EQ(map_item_array[2]->node, nullptr);
  // The chain ran 3, 2, 1 from newest to oldest. With 2 gone from the middle, 3 must link straight
  // to 1.
  EXPECT_EQ(map_item_array[3]->older, map_item_array[1]);
  map_item_array.remove(3);  // the newest leaves on destruction
  EXPECT_EQ(chain.newest, map_item_array[1]);
  EXPECT_EQ(chain.count, 1);
  // Destroying the remaining items empties the chain too, leaving no pointer to a destroyed item
  // in it.
  map_item_array.deinit();
  EXPECT_EQ(chain.newest, nullptr);
  EXPECT_EQ(map_item_array.size(), 0);
}

}  // namespace
}  // namespace citytest
