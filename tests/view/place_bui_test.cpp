// The place table from packages the tests write, its models with their
// texture effect, and the place buildings of the demo city: their places,
// the night glow, what the city asks of them and their saved image.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/game_set.h"
#include "game/game_clock.h"
#include "game/tables/place_name_res.h"
#include "game/tables/place_res.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_fixture.h"
#include "lib/dbf_writer.h"
#include "lib/model_source.h"
#include "lib/script_archive.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "support/test_support.h"
#include "view/city_view.h"
#include "view/place_entry.h"
#include "view/place_fixture.h"
#include "view/view_owners.h"

namespace {

namespace fs = std::filesystem;

// A package holding only PLACE, in a fresh folder.
class PlaceResTest : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    place_res.deinit();
    tex_effect_res.deinit();
    game_set.deinit();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void load(const std::string& rows) {
    const std::string csv = "NAME:C:32,WIDTH:N:2,DEPTH:N:2,MODEL:C:1\n" + rows;
    kvtest::write_file(
        "RESOURCE/STD.SET",
        kvtools::make_set("STD", "Standard", {{"PLACE", kvtools::make_dbf(kvtools::parse_table_csv(csv))}}));
    game_set.deinit();
    game_set.init();
    game_set.open_set(game_set.find_set("STD"));
    place_res.init();
  }

 private:
  std::string dir_;
};

TEST_F(PlaceResTest, KindsAreSearchedFromTheLastWithoutRegardToCase) {
  load("ARENA,3,3,Y\nstage,2,2,y\nArena,4,1,N\n");
  ASSERT_EQ(place_res.count(), 3);
  EXPECT_EQ(place_res.search("arena"), 3);
  EXPECT_EQ(place_res.search("STAGE"), 2);
  EXPECT_EQ(place_res.search("hall"), 0);
  EXPECT_EQ(place_res[1].has_model, 1);
  EXPECT_EQ(place_res[2].has_model, 0);  // "y" is no "Y"
  EXPECT_EQ(place_res[3].width, 4);
  EXPECT_EQ(place_res[3].depth, 1);
  EXPECT_EQ(place_res[2].id, 2);
  place_res.process();  // nothing to do
  EXPECT_EQ(place_res[1].model, nullptr);
}

TEST_F(PlaceResTest, AKindWithoutSizeIsFatalNamingItsRow) {
  EXPECT_FATAL(load("ARENA,3,3,Y\nSTAGE,0,2,Y\n"), "PLACE record 2 (STAGE)");
  EXPECT_FATAL(load("ARENA,3,-1,Y\n"), "PLACE record 1 (ARENA)");
}

// A kind named like a texture effect: its model's materials take the
// effect's textures and word; the model is loaded once.
TEST_F(PlaceResTest, TheModelLoadsOnceWithItsTextureEffect) {
  const fs::path content = fs::path(kvtest::source_dir()) / "content";
  kvtest::write_file("RESOURCE/texteff.res", kvtools::pack_script_folder(content / "RESOURCE/texteff.res.scripts"));
  tex_effect_res.init();
  kvtest::write_file("MODEL/EXTERIOR/PLACE/sign_blink.SMO",
                     kvtools::build_model_source(content / "MODEL/EXTERIOR/BUILDING/sign_blink.SMO.model"));
  load("sign_blink,1,1,Y\n");
  PlaceInfo& info = place_res[1];
  const i32 effect = tex_effect_res.find_effect("sign_blink");
  ASSERT_GT(effect, 0);
  EXPECT_EQ(info.tex_effect, u32(effect));
  sys.last_ms = 5000;
  ActorDef* model = info.get_model();
  ASSERT_TRUE(model && model->model && model->model->main);
  EXPECT_EQ(info.load_time, 5000u);
  EXPECT_EQ(info.use_time, 0u);
  const PlaneMaterial& m = model->model->main->materials[0];
  EXPECT_TRUE(m.flags & PlaceRes::kTexEffectFlag);
  EXPECT_EQ(m.shade_mode, u32(effect) | 0x1000000u);  // slot 0
  sys.last_ms = 6000;
  EXPECT_EQ(info.get_model(), model);
  EXPECT_EQ(info.use_time, 6000u);
  info.unload_model();
  EXPECT_EQ(info.model, nullptr);
  EXPECT_EQ(info.load_time, 0u);
}

// ---- place buildings ----

using placetest::PlaceSuite;

class PlaceBuiTest : public PlaceSuite {
 protected:
  PlaceBuiTest() : PlaceSuite("place_bui") {}
};

TEST_F(PlaceBuiTest, GlowRisesFromSixInTheEveningToMidnightAndFadesBySixInTheMorning) {
  const struct {
    float minute;
    i32 level;
  } cases[] = {{18 * 60, 0}, {21 * 60, 127}, {0, 255}, {24 * 60, 255}, {3 * 60, 127}, {6 * 60, 0}, {12 * 60, 0}};
  for (const auto& c : cases) EXPECT_EQ(PlaceBui::glow_level(c.minute), c.level) << c.minute;
}

TEST_F(PlaceBuiTest, TheDemoArenaStandsOnTheMapWithItsPlace) {
  const i32 city = open_harbourton();
  ASSERT_GT(city, 0);
  PlaceBui* b = first_place_building(city);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->place_id, place_res.search("ARENA"));
  EXPECT_EQ(b->width(), 3);
  EXPECT_EQ(b->height(), 3);
  // The scene contents made its place, 50 x 50, named, with its access.
  Place* p = b->get_place();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width(), 50);
  EXPECT_EQ(p->building, b->record_no);
  EXPECT_EQ(p->get_place_building(), b);
  EXPECT_EQ(p->name_id, place_name_res.search("Harbourton Arena"));
  EXPECT_NE(b->default_access, 0);
  // What the city file keeps of it.
  const PlaceFileFacts facts = view_api().place_file_facts(b->record_no);
  EXPECT_EQ(facts.type, "ARENA");
  EXPECT_TRUE(facts.has_place);
  EXPECT_EQ(facts.name, "Harbourton Arena");
  EXPECT_EQ(facts.setting, b->default_access);
  EXPECT_EQ(view_api().place_name_id(b->record_no), p->name_id);
  EXPECT_STREQ(p->script_name, "");  // the scenario gives the arena its script
  // The intro's stage plays the script its map item names, and the title's
  // New Game finds it by the place's name.
  PlaceBui* intro = first_place_building(city, "STAGE");
  ASSERT_NE(intro, nullptr);
  ASSERT_NE(intro->get_place(), nullptr);
  EXPECT_EQ(intro->get_place()->name_id, place_name_res.search("Intro"));
  EXPECT_STREQ(intro->get_place()->script_name, "Intro.txt");
  EXPECT_EQ(place_view.find_place(PlaceView::kIntroPlace), intro->get_place()->floor_recno);
  EXPECT_TRUE(place_view.is_intro());
  // Deleting the building deletes its place.
  const u16 floor = p->floor_recno;
  occupier_array.del(b->record_no);
  EXPECT_EQ(place_of_floor(floor), nullptr);
}

TEST_F(PlaceBuiTest, TheCityViewsPreRenderMakesThePlaceBuildingsActor) {
  const i32 city = open_harbourton();
  ASSERT_GT(city, 0);
  PlaceBui* b = first_place_building(city);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(place_res[b->place_id].has_model);
  city_view.set_city(city);
  city_view.enter();
  city_view.pre_render();
  Actor* a = view_actor_list[i32(b->actor)];
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->owner_type(), PlaceBui::kActorOwner);
  EXPECT_EQ(a->get_actor_def(), place_res[b->place_id].get_model());
  EXPECT_NE(a->sector, nullptr);
  Vector3 at;
  a->get_position(at);
  EXPECT_FLOAT_EQ(at.x, b->x);
  EXPECT_FLOAT_EQ(at.y, b->y);
  // Released, the next frame makes it again.
  city_view.release_actor(i32(b->actor));
  EXPECT_EQ(b->actor, 0u);
  city_view.pre_render();
  EXPECT_NE(view_actor_list[i32(b->actor)], nullptr);
  city_view.leave(true, false);
}

// Releasing the whole occupier list takes the places too: they stayed in
// the floor array, and one left there to the process's end was released
// after the views it reports to.
TEST_F(PlaceBuiTest, ReleasingTheOccupiersTakesTheirPlaces) {
  const i32 city = open_harbourton();
  ASSERT_GT(city, 0);
  PlaceBui* b = first_place_building(city);
  ASSERT_TRUE(b && b->get_place());
  const u16 floor = b->get_place()->floor_recno;
  occupier_array.deinit();
  EXPECT_EQ(floor_array[floor], nullptr);
}

// The city view's double click on a place building: its place (made at
// 150 x 150 when it has none yet), shown, with the player's chef put in.
TEST_F(PlaceBuiTest, TheCityViewsWayIntoAPlace) {
  const i32 city = open_harbourton();
  ASSERT_GT(city, 0);
  PlaceBui* arena = first_place_building(city);
  ASSERT_NE(arena, nullptr);
  Place& p = *arena->get_place();
  p.access = 1;
  PlaceViewEntry entry;
  PlaceEntryFacts facts;
  ASSERT_TRUE(entry.place_of(arena->record_no, facts));
  EXPECT_EQ(facts.city, city);
  EXPECT_TRUE(facts.open);
  EXPECT_EQ(facts.floor, p.floor_recno);
  EXPECT_EQ(facts.place_name, p.name_id);
  EXPECT_FALSE(facts.has_script);
  contests.named.insert(p.cook_cont);
  ASSERT_TRUE(entry.place_of(arena->record_no, facts));
  EXPECT_TRUE(facts.has_script);
  EXPECT_FALSE(entry.place_of(0, facts));
  arena->delete_place();
  ASSERT_TRUE(entry.place_of(arena->record_no, facts));
  ASSERT_NE(arena->get_place(), nullptr);
  EXPECT_EQ(arena->get_place()->width(), 150);
  entry.enter_place(facts.floor);
  EXPECT_EQ(place_view.get_place(), arena->get_place());
  const i32 chef = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 5, 5, 0, "", "chef");
  entry.put_unit(chef, 12, 14, 2, "Quillet");
  Place& shown = *place_view.get_place();
  ASSERT_GT(shown.player_unit, 0);
  EXPECT_EQ(unit_array[shown.player_unit]->cell_x(), 12);
  EXPECT_STREQ(unit_array[shown.player_unit]->as_player()->p.name, "Quillet");
}

TEST_F(PlaceBuiTest, ThePlaceComesOnlyWhenMadeAndTheActorGoesWithItsRelease) {
  PlaceBui b;
  b.init(0, Vector3(1000, 1000, 0), 0, u16(place_res.search("STAGE")));
  EXPECT_EQ(b.get_place(), nullptr);
  EXPECT_EQ(b.width(), 2);
  Place* p = b.create_place(PlaceBui::kVisitSide, PlaceBui::kVisitSide);
  EXPECT_EQ(b.get_place(), p);
  EXPECT_EQ(p->width(), 150);
  // The actor's release clears the building's index, its draw stamps the kind.
  ActorDef* model = place_res[b.place_id].get_model();
  ASSERT_NE(model, nullptr);
  const i32 slot = view_actor_list.add(model);
  Actor* a = view_actor_list[slot];
  a->owner = &b;
  b.type_word = kOwnerPlaceBuilding;
  b.actor = u32(slot);
  sys.last_ms = 777;
  BaseView::preview_item_callback(a, nullptr, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(place_res[b.place_id].use_time, 777u);
  place_view.release_actor(slot);
  EXPECT_EQ(b.actor, 0u);
  EXPECT_EQ(view_actor_list[slot], nullptr);
  b.deinit();
  EXPECT_EQ(b.get_place(), nullptr);
}

TEST_F(PlaceBuiTest, TheSavedImageComesBackWithoutItsActor) {
  PlaceBui b;
  b.init(1, Vector3(512, 768, 0), 0, u16(place_res.search("ARENA")));
  b.create_place(50, 50);
  b.actor = 42;
  b.default_access = 2;
  b.words = {7, 9};
  ByteWriter w;
  b.write_image(w);
  const std::vector<u8> image = w.take();
  PlaceBui back;
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(back.read_image(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(back.place_id, b.place_id);
  EXPECT_EQ(back.place_recno, b.place_recno);
  EXPECT_EQ(back.actor, 0u);
  EXPECT_EQ(back.default_access, 2);
  EXPECT_EQ(back.words, b.words);
  EXPECT_EQ(back.tile_x, b.tile_x);

  const size_t own = image.size() - PlaceBuiBlock::kSize - 4;  // the land occupier's part
  struct Damage {
    const char* what;
    size_t at;
    i16 value;
  };
  for (const Damage& d : {Damage{"a place number naming no place", own + 2, 999},
                          Damage{"a word count below 0", own + 13, -1}, Damage{"more words than bytes", own + 13, 3}}) {
    std::vector<u8> bad = image;
    std::memcpy(&bad[d.at], &d.value, 2);
    PlaceBui refused;
    ByteReader rr(bad.data(), bad.size());
    EXPECT_FALSE(refused.read_image(rr)) << d.what;
  }
  b.deinit();
}

}  // namespace
