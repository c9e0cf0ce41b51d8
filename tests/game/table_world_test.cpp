// The building, room, city, light, shadow, set and texture tables.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "game/table_fixture.h"
#include "game/tables/table_model.h"
#include "lib/model_source.h"
#include "mesh/actor_def.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace {

// Rooms of the kinds these tests place things in.
constexpr const char* kRooms =
    "CODE:C:8,SKIP1:C:50,NAME:C:25,PRICE:N:5,NUM1:N:5,NUM2:N:5,NUM3:N:2\n"
    "DINING,,Dining room,500,4,40,1\nKITCHEN,,Kitchen,800,2,20,1\nTOILET,,Toilet,300,1,4,0\nSTORE,,Store "
    "room,200,1,8,0\n";

using tabletest::TablesTest;
using tabletest::TexturedTablesTest;

// Ends in a newline, so a test can append rows straight after it. A row has eleven cells: in
// DINESET,ANYWHERE,,,A,,,,ANY,, the word ANY falls in PLACE4, so place cells may have gaps before
// them.
constexpr const char* kSetType =
    "CLASS:C:32,CODE:C:32,SKIP1:C:64,NAME:C:32,RAW:C:1,PLACE1:C:8,PLACE2:C:8,PLACE3:C:8,PLACE4:C:8,PLACE5:C:8,"
    "PLACE6:C:8\n";

// Record ids start at 1 and 0 means not found, while firm types count from 0 and use -1 for none.
// STEAK is the first firm, hence firm_type 0 for record 1.
TEST_F(TablesTest, BuildingsResolveFirmsAndAreFoundFromTheLast) {
  write_set();
  // The firm codes have to be in place before building_res.init, which turns each FIRM cell into a
  // firm type.
  firm_res.init_code();
  put("BUILDING",
      "FIRM:C:8,NAME:C:32,CLASS:C:1,INWIDTH:N:3,INHEIGHT:N:3,WIDTH:N:1,HEIGHT:N:1\n"
      "STEAK,Grill,2,12,10,1,1\nsteak,Grill two,1,8,8,1,1\nNOSUCH,Shed,x,0,0,2,1\n,Plain,3,0,0,2,1\n");
  building_res.init();
  EXPECT_EQ(building_res[1].firm_type, 0);
  EXPECT_EQ(building_res[1].class_digit, 2);
  EXPECT_EQ(building_res[1].number1, 12);
  // An unknown firm code does not drop the row: record 3 stays, with firm type -1. Its class x is
  // no digit and becomes 0.
  EXPECT_EQ(building_res[3].firm_type, -1);
  EXPECT_EQ(building_res[3].class_digit, 0);
  // Records 1 and 2 both belong to STEAK and measure 1 by 1, since the firm code is matched
  // without regard to case. The later one is the answer.
  EXPECT_EQ(building_res.search(0, 1, 1), 2);
  // Searching for -1 finds buildings without a firm. NOSUCH and the empty cell both gave -1 at 2
  // by 1, and the later record, 4, is returned.
  EXPECT_EQ(building_res.search(-1, 2, 1), 4);
  EXPECT_EQ(building_res.search(0, 2, 2), 0);
  EXPECT_EQ(building_res.search_by_name("GRILL"), 1);
}

TEST_F(TablesTest, CityNumbersAndLookups) {
  write_set();
  country_res.init();
  city_res.init();
  const CityInfo& c = city_res[1];
  EXPECT_STREQ(c.display, "Harbourton");
  // These three numbers are parts of one whole, so a change to one in the demo table must be
  // balanced in the other two.
  EXPECT_EQ(c.numbers[9] + c.numbers[10] + c.numbers[11], 100);
  EXPECT_EQ(c.population, 250000);
  EXPECT_EQ(c.price_level, 100);
  EXPECT_FLOAT_EQ(c.real, 1.25f);
  EXPECT_EQ(c.market_demand, 35);
  int locals = 0, tourists = 0;
  // The shares are bytes but are summed in an int, so a total above 255 would show up as it is and
  // not wrap round.
  for (u8 s : c.local_shares) locals += s;
  for (u8 s : c.tourist_shares) tourists += s;
  EXPECT_EQ(locals, 100);
  EXPECT_EQ(tourists, 100);
  EXPECT_EQ(c.rows4[2][3], 40);
  // The accented display name is converted from the DOS page.
  EXPECT_STREQ(city_res[2].display,
               "Millbr\xFC"
               "ck");
  EXPECT_EQ(city_res.search("harbourton"), 0);
  // The text passed in is the longer side: a city is found when its own name begins that text.
  // Mill is shorter than the city's name, so it finds nothing.
  EXPECT_EQ(city_res.search_prefix("Millbrook-East"), 2);
  EXPECT_EQ(city_res.search_prefix("Mill"), 0);
}

// A demo model's stream written where the tables look for it.
void put_demo_model(const std::string& folder, const std::string& file) {
  // The extension .model is added to the full file name, so LAMP1.SMO is built from
  // LAMP1.SMO.model in the source content and written under MODEL with its plain name.
  kvtest::write_file(
      "MODEL/" + folder + "/" + file,
      kvtools::build_model_source(gametest::source_dir() / "content/MODEL" / folder / (file + ".model")));
}

// Follows the light tables through loading, a repeated init and release. The street lights have
// their model file and the traffic light does not, so both outcomes of a load are seen side by
// side.
TEST_F(TexturedTablesTest, LightsLoadTheirModelsAndReleaseThem) {
  // A second lamp row names the model without its extension.
  csv["SLIGHT"] += "LAMP1,LampGlow,N,0.00,0.00,2.00,1.00,1.00,xyOnZ\n";
  write_set();
  start_textures();
  // The lamp's file is there, the traffic light's is not.
  put_demo_model("EXTERIOR/SLIGHT", "LAMP1.SMO");
  street_light_res.init();
  traffic_light_res.init();
  // Record 1 comes from the demo table and record 2 from the row added above. Both must reach the
  // same file, whether or not the name carries its extension.
  for (i32 id : {1, 2}) {
    SCOPED_TRACE(id);
    const ActorDef* def = street_light_res[id].model;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->loaded, 1);
    const Plane* mesh = table_model::mesh(def);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->vertex_count, 0);
  }
  // Two records naming one file still get a definition each, so a definition must not be taken as
  // shared between lights.
  EXPECT_NE(street_light_res[1].model, street_light_res[2].model);
  // A missing model file leaves a loaded, empty definition.
  const ActorDef* missing = traffic_light_res[1].model;
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->loaded, 1);
  // The loaded mark alone does not promise a mesh. Code that draws a light has to check the mesh
  // for null even when loaded is 1.
  EXPECT_EQ(table_model::mesh(missing), nullptr);
  const StreetLightInfo& lamp = street_light_res[1];
  EXPECT_EQ(lamp.lit, 1);
  EXPECT_FLOAT_EQ(lamp.glow_z, 180.0f);
  EXPECT_EQ(lamp.billboard_mode, StreetLightInfo::kFacing);
  // Comes from the last cell of the added row, xyOnZ.
  EXPECT_EQ(street_light_res[2].billboard_mode, StreetLightInfo::kAboutZ);
  EXPECT_EQ(street_light_res.search("lamp1.smo"), 1);
  // Kept so that the pointer can be compared after the second init; a reload would be expected to
  // put another definition in its place.
  const ActorDef* first = lamp.model;
  street_light_res.init();  // loads only once
  EXPECT_EQ(street_light_res[1].model, first);
  street_light_res.deinit();
  traffic_light_res.deinit();
  EXPECT_EQ(street_light_res.count(), 0);
  EXPECT_EQ(traffic_light_res.count(), 0);
  // The words are matched without regard to case: xyOnZ in any spelling gives 1, yzOnZ gives 2,
  // and an unknown word gives 0.
  EXPECT_EQ(StreetLightRes::billboard_mode_of("XYONZ"), 1);
  EXPECT_EQ(StreetLightRes::billboard_mode_of("yzOnZ"), 2);
  EXPECT_EQ(StreetLightRes::billboard_mode_of("other"), 0);
}

// Init sets kMaterialFlags on materials that have a texture and leaves the others with different
// flags. The image is written first, because without it no material would have a texture to be
// counted.
TEST_F(TexturedTablesTest, TrafficLightMaterialsWithATextureGetTheFlags) {
  write_set();
  put_image("TEXTURE/Ttrafficlight01.tga");
  start_textures();
  // The demo car signal: its body on the shared texture and five
  // untextured lamps.
  put_demo_model("EXTERIOR/TLIGHT", "TLIGHT1.SMO");
  traffic_light_res.init();
  Plane* mesh = table_model::mesh(traffic_light_res[1].model);
  ASSERT_NE(mesh, nullptr);
  i32 textured = 0, plain = 0;
  for (i32 m = 0; m < mesh->material_count; ++m) {
    // A material counts as textured when any one of its texture slots is filled, not just the
    // first.
    const bool has_texture = std::any_of(std::begin(mesh->materials[m].textures), std::end(mesh->materials[m].textures),
                                         [](const Texture* t) { return t != nullptr; });
    if (has_texture) {
      ++textured;
      EXPECT_EQ(mesh->materials[m].flags, TrafficLightRes::kMaterialFlags);
    } else {
      ++plain;
      EXPECT_NE(mesh->materials[m].flags, TrafficLightRes::kMaterialFlags);
    }
  }
  // One body and five lamps make the six materials, so a lamp that wrongly picked up a texture
  // would upset both counts.
  EXPECT_EQ(textured, 1);
  EXPECT_EQ(plain, 5);
  EXPECT_EQ(mesh->material_count, 6);
  traffic_light_res.deinit();
}

// The last letter of the code decides the kind, in either case: R gives 1, C gives 2 and anything
// else 3. Thus SHc is kind 2 and SH4r is kind 1.
TEST_F(TablesTest, ShadowsKindsUvsAndBestMatch) {
  put("SHADOW",
      "CODE:C:8,NAME:C:32,LEFT:N:4,TOP:N:4,RIGHT:N:4,BOTTOM:N:4,NUM1:N:1,WIDTH:N:4,DEPTH:N:4\n"
      "SHc,Round,0,0,128,128,1,10,10\nSH2R,Long,0,128,256,192,1,20,10\nSH3,Plain,0,0,64,64,0,10,10\n"
      "SH4r,Long two,0,0,256,64,1,40,20\nSH5R,Flat,0,0,1,1,0,5,0\n");
  shadow_res.init();
  EXPECT_EQ(shadow_res[1].kind, 2);
  EXPECT_EQ(shadow_res[2].kind, 1);
  EXPECT_EQ(shadow_res[3].kind, 3);
  EXPECT_EQ(shadow_res.search("sh2r"), 2);
  // The pixel rectangle is divided by the texture size. Record 2 runs from 0,128 to 256,192, so on
  // a 256 by 256 texture va is 128/256 = 0.5, ub is 256/256 = 1 and vb is 192/256 = 0.75.
  const ShadowUv uv = ShadowRes::uv_of(shadow_res[2], 256, 256);
  EXPECT_FLOAT_EQ(uv.va, 0.5f);
  EXPECT_FLOAT_EQ(uv.ub, 1.0f);
  EXPECT_FLOAT_EQ(uv.vb, 0.75f);
  // A texture size of 0, as when no texture is loaded, cannot be divided by, so the whole range
  // from 0 to 1 is used instead.
  const ShadowUv whole = ShadowRes::uv_of(shadow_res[2], 0, 0);
  EXPECT_FLOAT_EQ(whole.ua, 0);
  EXPECT_FLOAT_EQ(whole.va, 0);
  EXPECT_FLOAT_EQ(whole.ub, 1);
  EXPECT_FLOAT_EQ(whole.vb, 1);
  // Records 2 and 4 are both 2:1: the higher id, met first, stays; depth 0 never matches.
  EXPECT_EQ(shadow_res.best_match(2, 1, 1), 4);
  // No shadow of kind 1 is 3:1, so the nearest shape, 2:1, is taken, and the tie between records 2
  // and 4 falls the same way as above.
  EXPECT_EQ(shadow_res.best_match(3, 1, 1), 4);
  // The third argument is the kind. Only SHc has kind 2, no record has kind 4, and a footprint of
  // 0 by 0 matches nothing.
  EXPECT_EQ(shadow_res.best_match(1, 1, 2), 1);
  EXPECT_EQ(shadow_res.best_match(1, 1, 4), 0);
  EXPECT_EQ(shadow_res.best_match(0, 0, 1), 0);
}

// Stands in for an object that carries a shadow. It owns the plane handed to attach_shadow_plane
// and deletes it at the end; while plane is null, make_fake_shadow has to create one.
struct Holder : ShadowHolder {
  Plane* plane = nullptr;
  Plane* shadow_plane() override { return plane; }
  void attach_shadow_plane(Plane* p) override { plane = p; }
  ~Holder() { delete plane; }
};

TEST_F(TablesTest, FakeShadowQuads) {
  write_set();
  gametest::parse_demo_constants();  // minAlpha 16
  shadow_res.init();
  Holder holder;
  // Alpha 15 is just under the minimum of 16, so no plane is created at all. The next call uses
  // exactly 16, which is enough.
  shadow_res.make_fake_shadow(holder, 5, 1, {0, 0, 0}, {1, 1, 0}, ColorRGBA(0, 0, 0, 15), 0);
  EXPECT_EQ(holder.plane, nullptr);
  shadow_res.make_fake_shadow(holder, 5, 1, {4, 6, 2}, {1, 3, 9}, ColorRGBA(10, 20, 30, 16), 0x40);
  ASSERT_NE(holder.plane, nullptr);
  const Plane& p = *holder.plane;
  ASSERT_EQ(p.vertex_count, 4);
  ASSERT_EQ(p.triangle_count, 2);
  EXPECT_EQ(p.material_count, 1);
  EXPECT_EQ(p.materials[0].flags, 0x40u);
  // The cast is needed because vertex_records is called on a non-const plane; the records are only
  // read here.
  const auto* v = const_cast<Plane&>(p).vertex_records<PlaneVertex4>();
  // Corners ordered, all on corner A's height; no texture loaded: the whole of it.
  const float want[4][4] = {{1, 3, 0, 0}, {4, 3, 0, 1}, {1, 6, 1, 0}, {4, 6, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].position.x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].position.y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].position.z, 2) << i;
    EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, want[i][3]) << i;
  }
  // Both triangles run the same way round and share the edge between vertices 1 and 2. Swapping
  // two indices in one of them would turn that half of the quad over.
  const u16 want_triangles[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.triangles[i], want_triangles[i]) << i;
  // A second quad joins the same mesh and material.
  shadow_res.make_fake_shadow(holder, 5, 1, {0, 0, 0}, {1, 1, 0}, ColorRGBA(0, 0, 0, 255), 0);
  EXPECT_EQ(holder.plane->vertex_count, 8);
  EXPECT_EQ(holder.plane->material_count, 1);
  game_play_res.release();
}

// Covers where a set type may stand, then the slots, price, turned sizes and suppliers of a demo
// set. Rooms, firms and items are loaded before the sets, whose rows refer to them by code.
TEST_F(TablesTest, SetTypesPlacesAndItemSlots) {
  write_set();
  put("ROOM", kRooms);
  room_res.init();
  firm_res.init_code();
  put("SETTYPE", std::string(kSetType) + "DINESET,ANYWHERE,,,A,,,,ANY,,\nDINESET,ONFLOOR,,,F,FLOOR,,,,,\n" +
                     "DINESET,DINING,,,D,DINING,TOILET,,,,\n");
  item_res.init();
  item_set_res.init();
  const i16 any = item_set_res.search_type("anywhere"), floor = item_set_res.search_type("ONFLOOR");
  // ANY in a single place cell opens the type to every number tried here, the negative ones
  // included.
  for (i32 room : {-3, -2, -1, 0, 1, 4}) EXPECT_TRUE(item_set_res.type_allows_room(any, room)) << room;
  EXPECT_TRUE(item_set_res.type_allows_room(floor, -2));
  EXPECT_TRUE(item_set_res.type_allows_room(floor, -1));
  EXPECT_TRUE(item_set_res.type_allows_room(floor, 0));  // its empty places
  EXPECT_FALSE(item_set_res.type_allows_room(floor, 1));
  // TOILET is the second place of this type; a match in any of the listed places is enough.
  EXPECT_TRUE(item_set_res.type_allows_room(item_set_res.search_type("DINING"), room_res.search("TOILET")));

  // The demo sets: TABLE4 is a table with four chairs, and SETTHM ties
  // sets to firms.
  const i16 table4 = item_set_res.search("table4");
  const ItemSetInfo& s = item_set_res[table4];
  EXPECT_EQ(s.item_count, 5);
  EXPECT_EQ(s.items[0].item, 3);  // TABLE1
  EXPECT_EQ(s.items[3].facing, 2);
  EXPECT_EQ(s.items[4].facing, 6);
  // The price is the sum of the members: 30 for the table and 40 for each of four chairs, 190 in
  // all.
  EXPECT_FLOAT_EQ(item_set_res.price_of(table4), 30 + 40 * 4);
  // Facings go up by 2 for each quarter turn. At 2 the two sizes change places, and at 4, a half
  // turn, they are back as they were at 0.
  EXPECT_EQ(item_set_res.size_along(table4, 0), s.size1);
  EXPECT_EQ(item_set_res.size_along(table4, 2), s.size2);
  EXPECT_EQ(item_set_res.size_across(table4, 4), s.size2);
  // Firm type -1 stands for no particular firm, so themes do not restrict it.
  EXPECT_TRUE(item_set_res.allows_firm_type(table4, -1));
  item_set_res.add_supplier(table4, 7);
  EXPECT_TRUE(item_set_res.has_supplier(table4, 7));
  EXPECT_FALSE(item_set_res.has_supplier(table4, 8));
  EXPECT_TRUE(item_set_res.any_placement(0, 0, 0));
}

// Each demo set's members, laid out facing 0, stand inside the set's
// footprint and on no cell of another member: no chair inside its table.
TEST_F(TablesTest, DemoSetMembersStandApartInsideTheirFootprint) {
  write_set();
  room_res.init();
  firm_res.init_code();
  item_res.init();
  item_set_res.init();
  // Without a record the loop below would check nothing and the test would pass.
  ASSERT_GT(item_set_res.count(), 0);
  for (i32 id = 1; id <= item_set_res.count(); ++id) {
    const ItemSetInfo& s = item_set_res[id];
    SCOPED_TRACE(s.code);
    // The cells already claimed by members of this set. Inserting a cell a second time returns
    // false, which is how an overlap is noticed.
    std::set<std::pair<i32, i32>> taken;
    for (i32 i = 0; i < s.item_count; ++i) {
      const ItemSlot& m = s.items[i];
      // Item 0 would mean that the name was not found, and the item table is indexed with it next.
      ASSERT_GT(m.item, 0);
      const ItemInfo& item = item_res[m.item];
      // Width and height are asked for the member's own facing, as a turned item covers other
      // cells. A 2 by 2 item at 1,1 covers 1,1 to 2,2 and so needs a set of at least 3 by 3.
      for (i32 dy = 0; dy < item.get_height(m.facing); ++dy)
        for (i32 dx = 0; dx < item.get_width(m.facing); ++dx) {
          const i32 x = m.x + dx, y = m.y + dy;
          EXPECT_TRUE(x >= 0 && x < s.size1 && y >= 0 && y < s.size2) << item.name << " at " << x << ", " << y;
          EXPECT_TRUE(taken.insert({x, y}).second) << item.name << " on a member's cell " << x << ", " << y;
        }
    }
  }
}

TEST_F(TablesTest, SetItemSlotsStopAtTheFirstEmptyName) {
  write_set();
  put("ROOM", kRooms);
  room_res.init();
  firm_res.init_code();
  // Keeps only the header row of the demo table, so that GAPPY becomes record 1.
  std::string set = csv["SET"].substr(0, csv["SET"].find('\n') + 1);
  // Each slot takes five cells. The third slot is left empty and a chair follows in the fourth,
  // which must not be counted.
  set += "DINESET,TABLESET,GAPPY,,Gappy,2,2,TABLE1,1,1,0,N,CHAIR1,0,0,0,S,,,,,,CHAIR1,1,1,0,W\n";
  put("SET", set);
  put("SETTHM", "SET:C:31,FIRM:C:8\nGAPPY,STEAK\nGAPPY,FRENCH\nNOSUCH,STEAK\n");
  item_set_res.init();
  const ItemSetInfo& s = item_set_res[1];
  EXPECT_EQ(s.item_count, 2);
  ASSERT_EQ(s.firm_types.size(), 2);
  // The theme rows are STEAK, firm type 0, then FRENCH, firm type 1. Reading from the bottom puts
  // FRENCH first.
  EXPECT_EQ(s.firm_types[0], 1);                                   // read from the last row
  EXPECT_TRUE(item_set_res.allowed(1, TableRow::kFloorPlace, 0));  // table sets stand on the floor
  EXPECT_FALSE(item_set_res.allows_firm_type(1, 2));
  // Firm type 0 is allowed by the theme, so it is the room that rules this out: both place and
  // firm must pass.
  EXPECT_FALSE(item_set_res.allowed(1, room_res.search("STORE"), 0));
}

TEST_F(TablesTest, TexturesFoundBySizeAndByWhatTheyAllow) {
  write_set();
  put("ROOM", kRooms);
  room_res.init();
  firm_res.init_code();
  // The ids matter below: A 1, B 2, OAK 3, C 4, D 5, FLAT 6 and the larger OAK 7. D has no place
  // and FLAT has height 0.
  put("FLOOR_T",
      "NAME:C:32,SKIP1:C:64,DISPLAY:C:32,WIDTH:N:2,HEIGHT:N:2,PLACE1:C:8,PLACE2:C:8,PLACE3:C:8,PLACE4:C:8,"
      "PLACE5:C:8,PLACE6:C:8,PRICE:N:3\n"
      "A,,A,2,2,DINING,,,,,,1\nB,,B,2,2,KITCHEN,,,,,,1\nOAK,,Oak,2,2,DINING,,,,,,1\nC,,C,2,2,STORE,,,,,,1\n"
      "D,,D,2,2,,,,,,,1\nFLAT,,Flat,2,0,ANY,,,,,,1\nOAK,,Oak,4,4,DINING,,,,,,1\n");
  put("FLOORTHM", "TEXTURE:C:32,FIRM:C:8\nOAK,FRENCH\nC,STEAK\nNOSUCH,STEAK\n");
  floor_texture_res.init("FLOOR_T", "FLOORTHM", nullptr);
  // Without exact, a smaller texture may serve: the 2 by 2 OAK fits a 4 by 2 area. At 4 by 4 the
  // record of that very size wins. A zero size, asked for or stored, finds nothing.
  const struct {
    const char* name;
    i32 w, h;
    bool exact;
    i16 want;
  } sized[] = {{"OAK", 4, 2, false, 3}, {"oak", 4, 2, true, 0},   {"OAK", 4, 4, false, 7},
               {"OAK", 0, 2, false, 0}, {"NONE", 2, 2, false, 0}, {"FLAT", 1, 1, false, 0}};
  for (const auto& c : sized)
    EXPECT_EQ(floor_texture_res.find_sized(c.name, c.w, c.h, c.exact), c.want) << c.name << c.w << c.h;

  const i16 dining = room_res.search("DINING"), store = room_res.search("STORE");
  EXPECT_EQ(floor_texture_res.next_allowed(store, -1, 5), 6);  // FLAT (ANY) before wrapping
  // The search starts after the given id. From 7, the last, it goes on at 1 and passes A, B and
  // OAK, which are for other rooms, before it reaches C.
  EXPECT_EQ(floor_texture_res.next_allowed(store, 0, 7), 4);   // wraps to C, themed for STEAK
  // C is themed for STEAK alone and is refused to firm type 1; D has no place at all, so FLAT is
  // next.
  EXPECT_EQ(floor_texture_res.next_allowed(store, 1, 7), 6);
  EXPECT_EQ(floor_texture_res.next_allowed(dining, 0, 2), 6);  // OAK is FRENCH only
  // Room 99 does not exist, so only a texture for ANY room can match.
  EXPECT_EQ(floor_texture_res.next_allowed(99, 0, 1), 6);
  EXPECT_TRUE(floor_texture_res.allows_firm_type(3, 1));
  EXPECT_FALSE(floor_texture_res.allows_firm_type(3, 0));
  EXPECT_TRUE(floor_texture_res.allows_firm_type(3, -1));
  EXPECT_STREQ(TextureTable::small_name("OAK"), "OAK-s");
}

// A theme restricts only firm types 0 to 15. The table has eighteen firms, 0 to 17, and OAKFLOOR
// is themed for F1: 15 is refused, 16 and 17 pass, and 18 is refused because there is no such
// firm.
TEST_F(TablesTest, FirmTypesFromSixteenUpPassEveryTheme) {
  std::string firms = csv["FIRM"].substr(0, csv["FIRM"].find('\n') + 1);
  for (int i = 0; i < 18; ++i) firms += "F" + std::to_string(i) + ",,Firm\n";
  put("FIRM", firms);
  put("FLOORTHM", "TEXTURE:C:32,FIRM:C:8\nOAKFLOOR,F1\n");
  room_res.init();
  firm_res.init_code();
  floor_texture_res.init("FLOOR_T", "FLOORTHM", nullptr);
  const i16 oak = floor_texture_res.search("OAKFLOOR");
  EXPECT_FALSE(floor_texture_res.allows_firm_type(oak, 15));
  EXPECT_TRUE(floor_texture_res.allows_firm_type(oak, 16));
  EXPECT_TRUE(floor_texture_res.allows_firm_type(oak, 17));
  EXPECT_FALSE(floor_texture_res.allows_firm_type(oak, 18));
}

TEST_F(TexturedTablesTest, UserTexturesJoinTheTable) {
  write_set();
  put("ROOM", kRooms);
  room_res.init();
  firm_res.init_code();
  const std::string long_name(33, 'x');
  // Only userwood may join. The others begin with an underscore or a dot, or have 33 characters,
  // one more than the longest name tried in the tables' 32-character columns.
  for (const std::string& name : {std::string("userwood"), std::string("_x"), std::string(".x"), long_name})
    put_image("USERDATA/FLOOR_T/" + name + ".bmp");
  // A file with the right extension that cannot be read as an image is left out as well.
  kvtest::write_text("USERDATA/FLOOR_T/broken.bmp", "not an image");
  start_textures();
  floor_texture_res.init("FLOOR_T", "FLOORTHM", "USERDATA\\FLOOR_T\\");
  const i16 wood = floor_texture_res.search("userwood");
  ASSERT_GT(wood, 0);
  EXPECT_EQ(floor_texture_res.count(), 5);  // the four demo records and userwood
  const TextureInfo& r = floor_texture_res[wood];
  EXPECT_STREQ(r.display, "userwood");
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.height, 2);
  EXPECT_EQ(r.price, 0);
  // Here -1 leaves the texture free for every room, as the STORE check below shows. Empty place
  // cells in a table row do not have that effect: record D in the test above is passed over.
  for (i16 p : r.places) EXPECT_EQ(p, -1);
  EXPECT_TRUE(floor_texture_res.allows(wood, room_res.search("STORE"), 3));
  // Without the folder nothing is added.
  wall_texture_res.init("WALL_T", "WALLTHM", "USERDATA\\WALL_T\\");
  EXPECT_EQ(wall_texture_res.count(), 3);
}

}  // namespace
