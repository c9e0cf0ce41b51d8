// The animation table: its records, loading sets and aliases on demand,
// finding clips, the order names and the per-frame step.
#include <cstring>
#include <string>

#include "game/anim_table_fixture.h"
#include "game/game.h"
#include "mesh/anim_def.h"

namespace {

using animtest::AnimTablesTest;

const std::string kHeader = [] {
  std::string h = "KIND:C:8,NAME:C:20,HEADBODY:C:1,KEEP:C:1,OTHER:C:20";
  for (int i = 1; i <= 25; ++i) h += ",ALIAS" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":C:20";
  return h + "\n";
}();

// n rows named A1.. of kind UNIT; every tenth marked for the head-and-body file.
std::string rows_with_head_body(int n) {
  std::string csv = kHeader;
  for (int i = 1; i <= n; ++i) csv += "UNIT,A" + std::to_string(i) + (i % 10 == 0 ? ",Y" : ",") + "\n";
  return csv;
}

TEST_F(AnimTablesTest, HeadAndBodyRowsNeedTheUserFileAndIdsStayDense) {
  put("ANIMATE", rows_with_head_body(100));
  animation_res.init();
  ASSERT_EQ(animation_res.count(), 90);
  for (i32 id = 1; id <= 90; ++id) EXPECT_EQ(animation_res.get_record(id).id, id);
  EXPECT_STREQ(animation_res.get_record(9).name, "A9");
  EXPECT_STREQ(animation_res.get_record(10).name, "A11");
  animation_res.deinit();

  kvtest::write_file("USERDATA/HEADBODY/HEADBODY.RES", {});
  animation_res.init();
  EXPECT_EQ(animation_res.count(), 100);
}

TEST_F(AnimTablesTest, RecordFieldsAliasSlotsAndSearch) {
  put("ANIMATE", kHeader +
                     "general,INTRO,,y,OTHER,,SECOND\n"
                     "ITEM,DOOR1\n"
                     "PROP,LAMP,,,,A_VERY_LONG_ALIAS_NA\n");
  animation_res.init();
  ASSERT_EQ(animation_res.count(), 3);
  const AnimationInfo& intro = animation_res.get_record(1);
  EXPECT_EQ(intro.kind, AnimationInfo::kGeneral);
  EXPECT_EQ(intro.keep, 1);
  EXPECT_EQ(intro.alias_count, 1);
  EXPECT_STREQ(intro.alias(1), "");
  EXPECT_STREQ(intro.alias(2), "SECOND");
  EXPECT_EQ(animation_res.get_record(2).kind, AnimationInfo::kItem);
  const AnimationInfo& lamp = animation_res.get_record(3);
  EXPECT_EQ(lamp.kind, 0);
  EXPECT_STREQ(lamp.alias(1), "A_VERY_LONG_ALIAS_N");  // 19 characters

  EXPECT_EQ(animation_res.search("door1"), 2);
  // Only the first alias-count slots are searched: slot 2 of a row with one alias is not.
  EXPECT_EQ(animation_res.search("SECOND"), 0);
  EXPECT_EQ(animation_res.search("a_very_long_alias_n"), 3);
  EXPECT_EQ(animation_res.search("NONE"), 0);
}

TEST_F(AnimTablesTest, ABadIdIsFatal) {
  put("ANIMATE", kHeader + "UNIT,PERSON\n");
  animation_res.init();
  EXPECT_FATAL(animation_res(0), "AnimationRes::operator()");
  EXPECT_FATAL(animation_res(2), "AnimationRes::operator()");
}

class DemoAnimTest : public AnimTablesTest {
 protected:
  void SetUp() override {
    AnimTablesTest::SetUp();
    write_set();
    build_demo_anims();
    animation_res.init();
    person = animation_res.search("PERSON");
    ASSERT_GT(person, 0);
  }
  i16 person = 0;
};

TEST_F(DemoAnimTest, ASetLoadsWithItsAliasesOnce) {
  AnimDef* def = animation_res(person);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->state, AnimDef::kLoaded);
  EXPECT_EQ(def->owner_id, person);
  ASSERT_EQ(def->subdef_count, 3);
  EXPECT_STREQ(def->get_sub_definition(1)->name, "PERSON_SIT");
  EXPECT_STREQ(def->get_sub_definition(2)->name, "PERSON_WORK");
  EXPECT_STREQ(def->get_sub_definition(3)->name, "PERSON_ACTS");
  EXPECT_EQ(animation_res.get_record(person).use_times.size(), 4);
  // Everything is there: nothing more loads.
  AnimDef* const first_sub = def->get_sub_definition(1);
  EXPECT_EQ(animation_res(person), def);
  EXPECT_EQ(def->subdef_count, 3);
  EXPECT_EQ(def->get_sub_definition(1), first_sub);

  // The clip hook keeps the set; the release takes it and its use times.
  AnimationInfo& record = animation_res.get_record(person);
  record.release_clip();
  EXPECT_TRUE(record.main_loaded());
  record.release();
  EXPECT_EQ(record.def, nullptr);
  EXPECT_TRUE(record.use_times.empty());
  EXPECT_STREQ(record.alias(1), "PERSON_SIT");
  EXPECT_EQ(animation_res(person)->subdef_count, 3);  // asked again, it loads again
}

TEST_F(DemoAnimTest, FindAnimByMainNameAliasAndClip) {
  i32 record = -7, clip = -7;
  // Load off: nothing loaded answers nothing.
  EXPECT_EQ(animation_res.find_anim("PERSON", record, clip, false), nullptr);
  EXPECT_EQ(animation_res.find_anim("sit1", record, clip, false), nullptr);
  EXPECT_EQ(animation_res.get_record(person).def, nullptr);

  // An alias loads the main set and that alias only, and answers its clip.
  AnimDef* def = animation_res.find_anim("person_work", record, clip, true);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(record, person);
  EXPECT_EQ(clip, 1);
  EXPECT_EQ(def->subdef_count, 1);
  // Asking for every clip adds the missing aliases.
  EXPECT_EQ(animation_res(person), def);
  EXPECT_EQ(def->subdef_count, 3);
  // Clips inside a loaded set answer with the set's clip number.
  EXPECT_EQ(animation_res.find_anim("Eat1", record, clip, false), def);
  EXPECT_EQ(clip, 3);
  EXPECT_EQ(animation_res.find_anim("walk1", record, clip, false), def);
  EXPECT_EQ(clip, 0);
  EXPECT_EQ(animation_res.find_anim("NO_SUCH_CLIP", record, clip, true), nullptr);

  // A main-name hit loads the set and leaves the outputs as they were.
  record = -7;
  clip = -7;
  const i16 door = animation_res.search("DOOR1");
  AnimDef* door_def = animation_res.find_anim("DOOR1", record, clip, true);
  ASSERT_NE(door_def, nullptr);
  EXPECT_EQ(door_def->owner_id, door);
  EXPECT_EQ(record, -7);
  EXPECT_EQ(clip, -7);
}

TEST_F(DemoAnimTest, TouchedClipsTakeTheFrameTime) {
  AnimDef* def = animation_res(person);
  sys.last_ms = 4321;
  animation_res.touch_clip(person, 2);
  EXPECT_EQ(animation_res.get_record(person).use_times[2], 4321u);
  animation_res.touch_clip(person, 3);  // outside the record's clips
  animation_res.touch_clip(0, 0);
  // A clip the game registers is stamped through its name.
  sys.last_ms = 5000;
  AnimClip* eat = def->get_sub_definition(1)->clips + (def->get_sub_definition(1)->find_clip("Eat1") - 1);
  game.register_anim_clip(1, eat);
  EXPECT_EQ(animation_res.get_record(person).use_times[1], 5000u);
  sys.last_ms = 6000;
  game.reload_anim_clips();
  EXPECT_EQ(animation_res.get_record(person).use_times[1], 6000u);
  game.unregister_anim_clip(1, nullptr);
}

TEST_F(DemoAnimTest, EveryDemoRowLoadsWithEveryAlias) {
  // With the player's head-and-body file the marked row is there too.
  kvtest::write_file("USERDATA/HEADBODY/HEADBODY.RES", {});
  animation_res.deinit();
  animation_res.init();
  ASSERT_EQ(animation_res.count(), 11);
  for (i32 id = 1; id <= animation_res.count(); ++id) {
    const AnimationInfo& r = animation_res.get_record(id);
    AnimDef* def = animation_res(id);
    ASSERT_NE(def, nullptr) << r.name;
    EXPECT_EQ(def->state, AnimDef::kLoaded) << r.name;
    EXPECT_GT(def->clip_count, 0) << r.name;
    i32 filled = 0;
    for (i32 slot = 1; slot <= AnimationInfo::kAliasCount; ++slot) filled += *r.alias(slot) ? 1 : 0;
    EXPECT_EQ(def->subdef_count, filled) << r.name;
  }
  // INTRO's one alias stands in its second column and still loads with the set.
  const i16 intro = animation_res.search("INTRO");
  EXPECT_EQ(animation_res.get_record(intro).keep, 1);
  EXPECT_STREQ(animation_res(intro)->get_sub_definition(1)->name, "INTRO_END");
}

TEST_F(DemoAnimTest, TheOrdersOfPeopleAtTableAndInTheKitchenResolve) {
  AnimDef* def = animation_res(person);
  for (i32 order : {0, 10, 11, 17, 22, 30, 35, 72, 127, 130, 182, 214}) {
    const char* name = animation_res.get_order_anim_name(order, 10, nullptr, def);
    u16 number = 0, sub = 0;
    def->find_animation(number, sub, name, 0, nullptr);
    EXPECT_NE(number, 0) << order << " " << name;
  }
}

TEST_F(AnimTablesTest, OrderNamesByUnitKind) {
  const int item = 1, holder = 2, person_unit = 3;
  fake.firm.on_item_anim_fields = [&](i32, const void* owner) {
    return owner == &holder ? ItemAnimFields{6, 59} : ItemAnimFields{1, 1};
  };
  fake.firm.on_placed_item_clip = [](const void*) { return "OwnClip"; };
  fake.unit.on_chosen_clip_name = [](const void*) { return "Chosen"; };
  struct Case {
    i32 order, kind;
    const void* unit;
    const char* name;
  } cases[] = {
      {3, 0, nullptr, "BigHeadIdle"}, {4, -1, nullptr, "story_idle"},    {7, 0, nullptr, "idle"},
      {41, 1, &item, "OwnClip"},      {2, 1, &item, "dopening"},         {600, 1, &item, "idle"},
      {0, 1, &holder, "idle"},        {6, 21, &holder, "Push"},          {0, 1, &item, "idle"},
      {42, 1, &item, "walk1"},        {502, 10, &person_unit, "Chosen"}, {503, 10, &person_unit, "Chosen"},
      {502, 10, nullptr, "idle"},     {12, 10, nullptr, "Walk_female"},  {1, 12, nullptr, "Menu_M"},
      {1, 13, nullptr, "Menu_M"},     {1, 38, nullptr, "walk1"},         {330, 22, nullptr, "ChefTalk_N"},
      {508, 23, nullptr, "idle"},     {249, 22, nullptr, "story_249"},   {414, 22, nullptr, "story_414"},
      {5, 99, nullptr, "idle"},       {-1, 10, nullptr, "idle"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(animation_res.get_order_anim_name(c.order, c.kind, c.unit, nullptr), c.name)
        << "order " << c.order << " kind " << c.kind;
  // The people's quick path answers as the whole rule does, for every kind
  // and order around the tables' ends, with and without a unit.
  std::string differ;
  for (const void* unit :
       {static_cast<const void*>(nullptr), static_cast<const void*>(&person_unit), static_cast<const void*>(&holder)})
    for (i32 kind = -2; kind <= 40; ++kind)
      for (i32 order = -3; order <= 520; ++order)
        if (std::strcmp(animation_res.get_order_anim_name(order, kind, unit, nullptr),
                        animation_res.order_anim_name(order, kind, unit, nullptr)) != 0)
          differ += " " + std::to_string(kind) + "/" + std::to_string(order);
  EXPECT_EQ(differ, "");
  // The placed item that keeps no clip plays idle.
  fake.firm.on_placed_item_clip = [](const void*) { return nullptr; };
  EXPECT_STREQ(animation_res.get_order_anim_name(41, 1, &item, nullptr), "idle");
}

TEST_F(AnimTablesTest, TheIdleStepVisitsAtMost25RecordsAFrameAndWraps) {
  std::string csv = kHeader;
  for (int i = 1; i <= 30; ++i) csv += "UNIT,A" + std::to_string(i) + "\n";
  put("ANIMATE", csv);
  animation_res.init();
  sys.view_mode = 4;
  animation_res.idle_step();
  EXPECT_EQ(animation_res.idle_cursor(), 0);
  sys.view_mode = 3;
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.restaurant = 3;  // inside a restaurant
  set_view_focus(focus);
  animation_res.idle_step();
  EXPECT_EQ(animation_res.idle_cursor(), 0);
  focus.restaurant = 0;
  set_view_focus(focus);
  animation_res.idle_step();
  EXPECT_EQ(animation_res.idle_cursor(), 25);
  animation_res.idle_step();
  EXPECT_EQ(animation_res.idle_cursor(), 20);
}

}  // namespace
