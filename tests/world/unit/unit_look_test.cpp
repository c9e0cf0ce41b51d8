// Looks over the demo people tables with a few rows added: the gender
// rule, picking bodies, heads, textures and unique models, and uniforms.
#include <filesystem>
#include <string>

#include "game/table_fixture.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_res.h"
#include "core/misc.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_look.h"

namespace {

namespace fs = std::filesystem;
using unittest::RecordingUnit;

// Three bodies of the old man's class for customers, all of probability
// group 1; only the first has textures.
class UnitLookTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    csv["M_CLASS"] += "EXTRA_M,M,N,N,PERSON,PERSON_HB\nEXTRA_W,m,N,N,PERSON,PERSON_HB\n";
    csv["M_BODY"] +=
        "CUST_M_OLD,UCUSTOM,OLD_A,LOW,Y,SKIN_LIGHT,TOP_RED,LEGS\n"
        "CUST_M_OLD,UCUSTOM,OLD_B,LOW,N,,,\nCUST_M_OLD,UCUSTOM,OLD_C,LOW,N,,,\n";
    for (const char* name : {"OLD_A", "OLD_B", "OLD_C"})
      fs::copy_file("MODEL/INTERIOR/UNIT/BODY_CHEF_M.AM1", std::string("MODEL/INTERIOR/UNIT/") + name + ".AM1",
                    fs::copy_options::overwrite_existing);
    write_set();
    unit_res.init();
    model_res.init();
    uniform_res.init();
    saved_rows_ = cmstyc, saved_columns_ = cmblc, saved_cell_ = cm_grid[0][0];
    cmstyc = GamePlayConst::kCmRows, cmblc = GamePlayConst::kCmColumns;
    for (i32 type : {kUnitCustomer, kUnitServer})
      register_unit_class(type, [] { return static_cast<Unit*>(new RecordingUnit); });
  }
  void TearDown() override {
    unit_array.clear();
    for (i32 type : {kUnitCustomer, kUnitServer}) register_unit_class(type, nullptr);
    cmstyc = saved_rows_, cmblc = saved_columns_, cm_grid[0][0] = saved_cell_;
    TablesTest::TearDown();
  }
  static u16 body(const char* name) { return u16(model_res.search_body(name, 0)); }
  static UnitLook old_man() {
    UnitLook look;
    look.model_class = u16(model_res.search_class("CUST_M_OLD"));
    return look;
  }
  static bool in_group(u16 texture, const char* group) {
    const ModelTexInfo* t = model_res.get_texture(texture);
    return t && std::string(t->group) == group;
  }

 private:
  i16 saved_rows_ = 0, saved_columns_ = 0, saved_cell_ = 0;
};

TEST_F(UnitLookTest, UnitLookGenderByClassNumberThenByTheCapitalLetter) {
  ASSERT_EQ(model_res.class_count(), 15);
  const i32 want[] = {2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 1, 2, 2};
  for (i32 c = 0; c <= 16; ++c) EXPECT_EQ(Unit::gender_of_model_class(c), want[c]) << c;
}

TEST_F(UnitLookTest, UnitLookSecondPassPicksWhenEveryDrawFails) {
  cm_grid[0][0] = 0;  // group 1, column 1: no draw passes
  misc.set_seed(7);
  UnitLook look = old_man();
  pick_model(look, kUnitCustomer, {}, 1, true);
  EXPECT_TRUE(look.model == body("OLD_A") || look.model == body("OLD_B") || look.model == body("OLD_C"));
  // Exclusions and restricted records are left out in both passes.
  const u16 others[] = {body("OLD_B"), body("OLD_C")};
  look = old_man();
  pick_model(look, kUnitCustomer, others, 1, true);
  EXPECT_EQ(look.model, body("OLD_A"));
  model_res.get_body(body("OLD_A"))->source = kUserModel;
  look = old_man();
  const u32 seed = misc.get_seed();
  pick_model(look, kUnitCustomer, others, 0, false);
  EXPECT_EQ(look.model, 0);
  EXPECT_EQ(misc.get_seed(), seed);  // nothing to pick: no number drawn
  // No class or no type: nothing.
  look = UnitLook{};
  pick_model(look, kUnitCustomer, {}, 0, true);
  EXPECT_EQ(look.model, 0);
}

TEST_F(UnitLookTest, UnitLookKeepsItsBodyAndDrawsItsTexturesAgain) {
  UnitLook look = old_man();
  look.model = body("OLD_A");
  pick_model(look, kUnitCustomer, {}, 0, true);
  EXPECT_EQ(look.model, body("OLD_A"));
  EXPECT_TRUE(in_group(look.random_texture_1, "SKIN_LIGHT"));
  EXPECT_TRUE(in_group(look.random_texture_2, "TOP_RED"));
  // The fixed texture is the group's last.
  EXPECT_EQ(look.fixed_texture, model_res.search_texture("LEGS2"));
  // A head of the customers' adult class with its hair.
  UnitLook head;
  head.model_class = u16(model_res.search_class("CUST_M_ADULT"));
  pick_model_set(head, kUnitCustomer, {}, 0, true);
  EXPECT_EQ(head.model_set, model_res.search_head("HEAD_CUST_M", 0));
  EXPECT_TRUE(in_group(head.model_set_texture, "HAIR"));
  acquire(head);
  EXPECT_EQ(head.loaded, 1);
  release(head);
  EXPECT_EQ(head.loaded, 0);
}

TEST_F(UnitLookTest, UnitLookNewUnitsGetALookOfTheirType) {
  // A customer without a look: class 2 and that class's customer body.
  const i32 a = unit_array.add(kUnitCustomer);
  unit_array[a]->init(kUnitCustomer, 0, 2, 3, UnitLook{});
  const UnitLook& got = unit_array[a]->f.look;
  EXPECT_EQ(got.model_class, 2);
  EXPECT_EQ(got.model, body("BODY_CUST_M1"));
  const ModelHeadInfo* head = model_res.get_head(got.model_set);
  ASSERT_NE(head, nullptr) << "the men the city draws wear a head";
  EXPECT_EQ(head->model_class, 2);
  EXPECT_EQ(unit_array[a]->setup_state(), 2);
  // One whose visitor chose a head keeps the visitor's look whole.
  UnitLook visitor = old_man();
  visitor.model_set = 5;
  visitor.model = 9;
  visitor.random_texture_1 = 3;
  const i32 b = unit_array.add(kUnitCustomer);
  unit_array[b]->init(kUnitCustomer, 0, 2, 3, visitor);
  EXPECT_EQ(unit_array[b]->f.look, visitor);
  // A unique model of the chef's class for chefs.
  UnitLook chef;
  chef.model_class = u16(model_res.search_class("CHEF_M"));
  misc.set_seed(3);
  pick_unique_model(chef, unit_res.search("UCHEF"));
  const char* name = model_res.get_unique(chef.unique_model)->name;
  EXPECT_TRUE(std::string(name) == "UNIQ_QUILLET" || std::string(name) == "UNIQ_CHEF_A" ||
              std::string(name) == "UNIQ_CHEF_C")
      << name;
  unit_array[b]->f.look = chef;
  unit_array[b]->f.story_character = -1;
  EXPECT_EQ(unit_array[b]->get_story_character(), std::string(name) == "UNIQ_QUILLET" ? 1 : 0);
}

TEST_F(UnitLookTest, UnitLookUniformTakesTheModelOfTheUnitsGender) {
  const i32 recno = unit_array.add(kUnitServer);
  Unit& u = *unit_array[recno];
  const i32 coat = uniform_res.search("Captain coat");
  ASSERT_GT(coat, 0);
  u.f.look.model = body("BODY_VEST_F");
  u.apply_uniform(coat);  // no woman's coat
  EXPECT_EQ(u.f.look.model, body("BODY_VEST_F"));
  u.f.look.model = body("BODY_VEST_M");
  u.apply_uniform(coat);
  EXPECT_EQ(u.f.look.model, body("BODY_COAT_M"));
}

}  // namespace
