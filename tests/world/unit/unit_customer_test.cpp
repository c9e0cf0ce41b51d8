// The customer unit: its wishes from the visitor, its name, the task
// choice and dispatch, the pose variants, the queries over its courses and
// its saved part.
#include <cstring>
#include <set>

#include "game/tables/item_res.h"
#include "game/tables/unit_name_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/firm_types.h"
#include "world/unit/unit_links.h"
#include "game/tables/model_res.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

using UnitCustomerTest = CustomerTest;

// Course numbers start at 1, and a fresh customer already has every slot up to kMaxCourses
// readable with rating -1, the mark of an unrated course, although course_count is still 0.
TEST_F(UnitCustomerTest, FactoryMakesACustomerForTypeOne) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  EXPECT_EQ(c.as_customer(), &c);
  EXPECT_EQ(c.task_count(), 8);
  EXPECT_EQ(c.course_count(), 0);
  for (i32 i = 1; i <= UnitCustomer::kMaxCourses; ++i) EXPECT_EQ(c.course(i).rating, -1);
  EXPECT_EQ(c.get_firm(), firm);
}

// The city is put in country 2, so tourists may want class 1 or 3 but not 2. The answer is drawn,
// so 40 customers are collected in a set: the comparison fails both when a wrong class turns up
// and when one of the two is missing.
TEST_F(UnitCustomerTest, TouristsPreferAnotherCountrysCuisine) {
  city_res[city_array[city]->city_res_id].country_id = 2;
  std::set<i32> seen;
  for (i32 n = 0; n < 40; ++n) {
    u32 v = 0;
    add_visitor(&v).f.origin = Visitor::kTourist;
    seen.insert(add_customer(v).get_preferred_class());
  }
  EXPECT_EQ(seen, (std::set<i32>{1, 3}));
  // This visitor keeps the origin add_visitor gave it and must want the firm's own cuisine, with
  // no draw involved.
  u32 local = 0;
  add_visitor(&local);
  EXPECT_EQ(add_customer(local).get_preferred_class(), firm->cuisine_class);
}

// The budget level and the expectation of 90 are set to show that the scripted flag overrides
// both: spending is 100 and the minimum quality 0 whatever the record holds.
TEST_F(UnitCustomerTest, SpecialVisitorSpendsFullyAndAcceptsAnyQuality) {
  u32 v = 0;
  Visitor& visitor = add_visitor(&v);
  visitor.f.scripted = 1;
  visitor.f.budget_level = 3;
  visitor.f.quality_expectation = 90;
  UnitCustomer& c = add_customer(v);
  EXPECT_EQ(c.get_spending_level(), 100);
  EXPECT_EQ(c.get_min_quality(), 0);
  EXPECT_TRUE(c.is_special_customer());
}

TEST_F(UnitCustomerTest, GoneVisitorGivesTheZeroAnswers) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  // The record goes after the customer was made, so the unit still holds a number that no longer
  // leads to a visitor. Each query has to survive that: it counts as its own party leader and
  // reports a party of one with gender 1.
  visitor_array.del(v);
  EXPECT_EQ(c.get_preferred_class(), 0);
  EXPECT_EQ(c.get_min_quality(), 0);
  EXPECT_EQ(c.get_spending_level(), 0);
  EXPECT_EQ(c.get_visitor_class(), 0);
  EXPECT_FALSE(c.is_special_customer());
  EXPECT_TRUE(c.is_party_leader());
  u8 genders[4] = {};
  EXPECT_EQ(c.get_party_genders(genders), 1);
  EXPECT_EQ(genders[0], 1);
  c.tail.visitor = 0;  // none at all: the unit's own
  // With visitor number 0 the gender comes from the unit's look instead of the fixed 1. The
  // expected value is asked of get_gender, so the check is that the two methods agree.
  c.f.look.model_class = 2;
  EXPECT_EQ(c.get_party_genders(genders), 1);
  EXPECT_EQ(genders[0], c.get_gender());
}

TEST_F(UnitCustomerTest, NameFromTheVisitorOrTheDrawnRecords) {
  // Records 1 and 2 are both used below, so the table needs at least two.
  ASSERT_GT(unit_name_res.count(), 1);
  const UnitName& first = unit_name_res[1];
  u32 v = 0;
  Visitor& visitor = add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  struct Case {
    std::string name, shown;
  };
  // A word that matches a record's key is replaced by that record's display text, and the
  // unmatched word beside it is dropped. When no word matches, the name is shown exactly as
  // written.
  const Case cases[] = {
      {std::string(first.key) + " NOSUCHKEY", first.display},
      {"Nobody Known", "Nobody Known"},
  };
  for (const Case& k : cases) {
    std::snprintf(visitor.f.name, sizeof visitor.f.name, "%s", k.name.c_str());
    EXPECT_EQ(std::string(c.get_name()), k.shown) << k.name;
  }
  // An empty visitor name makes get_name fall back on the two record numbers in the head, joined
  // by one space.
  visitor.f.name[0] = 0;
  c.head.first_name = 1;
  c.head.last_name = 2;
  EXPECT_EQ(std::string(c.get_name()), std::string(unit_name_res[1].display) + " " + unit_name_res[2].display);
}

TEST_F(UnitCustomerTest, RandomNameFitsCountryAndGender) {
  const i16 country = city_res[city_array[city]->city_res_id].country_id;
  for (i32 n = 0; n < 10; ++n) {
    u32 v = 0;
    // The gender alternates: n = 0 gives 1, n = 1 gives 2, and so on. The checks on the first name
    // below use the same expression.
    add_visitor(&v).f.gender = i8(1 + n % 2);
    const UnitCustomer& c = add_customer(v);
    // Zero means no name was drawn, which is allowed, so the record is looked up only for a
    // nonzero number.
    if (c.head.first_name) {
      const UnitName& f = unit_name_res[c.head.first_name];
      EXPECT_TRUE(f.first_name && f.gender == 1 + n % 2 && f.country_id == country && !f.reserved);
    }
    if (c.head.last_name) {
      EXPECT_FALSE(unit_name_res[c.head.last_name].first_name);
    }
  }
}

TEST_F(UnitCustomerTest, ChoosesTheMealWhileAdmittingElseLeaves) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  firm->open_state = kFirmOpen;
  // The firm's times are minutes of the day while set_time takes hours. Noon is 720, between the
  // opening at 480 and the last admission at 1320, so the customer chooses its meal.
  firm->open_time = 8 * 60;
  firm->close_time = 23 * 60;
  firm->last_admission_time = 22 * 60;
  set_time(12);
  c.choose_task();
  EXPECT_EQ(c.f.task.task, UnitCustomer::kTaskHaveMeal);
  c.choose_task();  // a current task stays
  EXPECT_EQ(c.f.task.task, UnitCustomer::kTaskHaveMeal);
  // The task has to be cleared before each new choice, because choose_task leaves a current one
  // alone.
  c.f.task = {};
  // Half past ten is minute 1350: past the last admission at 1320 but before the close at 1380.
  // The customer leaves although the firm is still open, so admission decides and not the closing
  // time.
  set_time(22.5f);
  c.choose_task();
  EXPECT_EQ(c.f.task.task, UnitCustomer::kTaskLeave);
  c.f.task = {};
  // The clock still says 22:30, so without this flag the choice would be to leave; an interrupted
  // unit gets no task at all.
  c.f.flags |= Unit::kInterrupted;
  c.choose_task();
  EXPECT_EQ(c.f.task.task, 0u);
}

TEST_F(UnitCustomerTest, IdleProcessPopsASavedTaskUnlessInterrupted) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  // One saved task and no current one: task_process must take it off the stack, but only once the
  // interruption is over. Until then the stack count stays at 1.
  c.f.task_stack[0].task = 5;
  c.f.stack_count = 1;
  c.f.flags |= Unit::kInterrupted;
  c.task_process();
  EXPECT_EQ(c.f.stack_count, 1);
  c.f.flags &= u8(~Unit::kInterrupted);
  c.task_process();
  EXPECT_EQ(c.f.stack_count, 0);
  EXPECT_EQ(c.f.task.task, 5u);
  c.task_end();
  EXPECT_EQ(c.f.task.task, 0u);
}

TEST_F(UnitCustomerTest, PoseAndWalkStyleVariants) {
  u32 v = 0;
  Visitor& visitor = add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  struct Case {
    i8 gender;
    u8 pose, walk;
    i16 action, becomes;
  };
  // Columns are gender, pose, walk style, action before and action after. Actions 0 and 18 follow
  // the pose, 11 and 20 the walk style: gender 1 with pose 2 turns 0 into 2, and gender 2 with
  // walk style 1 turns 11 into 13 whatever its pose. A style without a variant leaves the action
  // as it was.
  const Case cases[] = {
      {1, 2, 0, 0, 2},  {1, 3, 0, 18, 3}, {1, 4, 0, 0, 0},   {1, 0, 3, 11, 15}, {1, 0, 0, 20, 20}, {2, 1, 0, 0, 4},
      {2, 2, 0, 18, 5}, {2, 3, 0, 0, 0},  {2, 0, 4, 20, 16}, {2, 0, 0, 11, 12}, {2, 1, 1, 11, 13},
  };
  // All four inputs are set again each time, since post_process overwrites anim_action with the
  // variant and keeps the replaced action in prev_action.
  for (const Case& k : cases) {
    visitor.f.gender = k.gender;
    c.f.idle_style = k.pose;
    c.f.walk_style = k.walk;
    c.f.anim_action = k.action;
    c.post_process();
    EXPECT_EQ(c.f.anim_action, k.becomes) << int(k.gender) << " " << int(k.pose) << " " << int(k.walk);
    EXPECT_EQ(c.f.prev_action, k.action);
  }
  // A unique model's own idle and walk clips come before the pose variants.
  const i16 unique = model_res.search_unique("UNIQ_CHEF_A", 0);
  ASSERT_NE(unique, 0);
  const ModelUniqueInfo& m = *model_res.get_unique(unique);
  ASSERT_GE(m.idle_code, 0);
  ASSERT_GE(m.walk_code, 0);
  c.f.look.unique_model = u16(unique);
  visitor.f.gender = 1;
  c.f.idle_style = 2;
  c.f.walk_style = 3;
  // The styles set above would turn action 0 into 2, as in the first row of the other table, so
  // getting idle_code proves that the model's own clip wins. Action 22 is neither idle nor walk
  // and passes through unchanged.
  const Case own[] = {{1, 2, 3, 0, i16(m.idle_code)}, {1, 2, 3, 20, i16(m.walk_code)}, {1, 2, 3, 22, 22}};
  for (const Case& k : own) {
    c.f.anim_action = k.action;
    c.post_process();
    EXPECT_EQ(c.f.anim_action, k.becomes) << k.action;
  }
}

TEST_F(UnitCustomerTest, RatingQueriesOverTheCourses) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  EXPECT_EQ(c.get_favourite_rating(), 0);
  EXPECT_EQ(c.get_average_rating(true), 0);
  EXPECT_EQ(c.best_rated_dish(), 0);
  const u16 a = recipe(steak), b = recipe(soup);
  // The favourite is given as steak itself, while the courses carry recipe(steak); the favourite
  // queries have to match the two.
  c.set_favourite_recipe(i16(steak));
  // The count is raised first because courses are numbered from 1, so the first call fills course
  // 1.
  auto put = [&](u16 item, i8 type, u32 state, i8 rating) {
    Course& k = c.course(++c.tail.course_count);
    k.item = item, k.type = type, k.state = state, k.rating = rating;
  };
  put(a, 4, Course::kEaten, 70);
  put(b, 3, Course::kEaten, 70);
  put(tea, 17, Course::kEaten, -1);
  put(a, 4, Course::kOrdered, -1);
  EXPECT_TRUE(c.has_eaten_food());
  EXPECT_TRUE(c.has_ordered_favourite());
  EXPECT_EQ(c.get_favourite_rating(), -1);  // the last course of the favourite
  // The two rated courses give (70 + 70) / 2 = 70; the ratings of -1 stay out of the average.
  // Passing true lifts the same courses to 80.
  EXPECT_EQ(c.get_average_rating(false), 70);
  EXPECT_EQ(c.get_average_rating(true), 80);
  EXPECT_EQ(c.best_rated_dish(), b);  // a tie goes to the later course
}

TEST_F(UnitCustomerTest, SavedPartRoundTripsAndRefusesDamage) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  c.tail.course_count = 2;
  c.course(1) = Course{7, 4, 12.5f, 3, Course::kOrdered, 55};
  c.course(2) = Course{2, 16, 3.0f, 0, Course::kToOrder, -1};
  c.add_opinion(11);
  c.add_opinion(12);
  c.set_entry_road_piece(0x01020304);
  c.tail.bill = 9.5f;
  // The party list and the script slot are filled so that the checks after reading can show they
  // are not restored: they come back empty and zero.
  c.party.push_back(&c);
  c.head.script_slot = 5;
  ByteWriter w;
  c.write_parts(w);
  const std::vector<u8> bytes = w.take();
  // The customer's image follows the unit's part: +1139 is its start.
  ByteWriter unit_part;
  c.Unit::write_parts(unit_part);
  // The unit's part is written alone to learn its length, which is where the customer's image
  // begins in the full bytes. Offsets below are given from +1139, so a field at +1708 lies 1708 -
  // 1139 = 569 bytes further on.
  const size_t at_1139 = unit_part.take().size();
  ASSERT_GE(bytes.size(), at_1139 + 621);

  UnitCustomer back;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back.read_parts(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(back.course_count(), 2);
  EXPECT_EQ(back.course(1).price, 12.5f);
  EXPECT_EQ(back.course(1).rating, 55);
  EXPECT_EQ(back.course(2).type, 16);
  EXPECT_EQ(back.opinion_count(), 2);
  EXPECT_EQ(back.opinion_at(2), 12);
  // There are two opinions, so removing the third changes nothing. Removing the first moves 12
  // down to place 1, and place 2 then reads 0.
  back.remove_opinion(3);
  back.remove_opinion(1);
  EXPECT_EQ(back.opinion_count(), 1);
  EXPECT_EQ(back.opinion_at(1), 12);
  EXPECT_EQ(back.opinion_at(2), 0);
  EXPECT_EQ(back.entry_road_piece(), 0x01020304u);
  EXPECT_EQ(back.tail.bill, 9.5f);
  EXPECT_EQ(back.head.script_slot, 0u);
  EXPECT_TRUE(back.party.empty());
  EXPECT_EQ(back.tail.party_count, 0);
  EXPECT_TRUE(back.has_party_buffer);

  // Each damage made in a copy of the customer's written part.
  struct Damage {
    const char* what;
    void (*apply)(UnitCustomer&);
  };
  const Damage damages[] = {
      {"course count 18", [](UnitCustomer& x) { x.tail.course_count = 18; }},
      {"saved count 18", [](UnitCustomer& x) { x.tail.saved_course_count = 18; }},
      {"type 0", [](UnitCustomer& x) { x.course(1).type = 0; }},
      {"type 18", [](UnitCustomer& x) { x.course(2).type = 18; }},
      {"state 4", [](UnitCustomer& x) { x.course(1).state = 4; }},
  };
  // Each round reads the good bytes, spoils one field and writes the result out again. Writing
  // accepts the bad value; it is read_parts that must refuse it.
  for (const Damage& d : damages) {
    UnitCustomer copy;
    ByteReader again(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.read_parts(again));
    d.apply(copy);
    ByteWriter bad;
    copy.write_parts(bad);
    const std::vector<u8> image = bad.take();
    UnitCustomer refused;
    ByteReader rr(image.data(), image.size());
    EXPECT_FALSE(refused.read_parts(rr)) << d.what;
  }
  // A party count above four, written by hand at its place in the tail.
  std::vector<u8> party = bytes;
  const size_t opinions_image = at_1139 + (1760 - 1139);
  party[at_1139 + (1722 - 1139)] = 5;
  // The course count at +1708 reads back.
  EXPECT_EQ(bytes[at_1139 + (1708 - 1139)], 2);
  UnitCustomer refused;
  ByteReader pr(party.data(), party.size());
  EXPECT_FALSE(refused.read_parts(pr));
  // Cut inside the opinion list.
  for (size_t cut : {bytes.size() - 1, opinions_image + 3}) {
    UnitCustomer shortened;
    // The reader is given a shorter length over the same bytes: one byte short of the end, then
    // three bytes into the opinion list. Both must end in false.
    ByteReader sr(bytes.data(), cut);
    EXPECT_FALSE(shortened.read_parts(sr)) << cut;
  }
}

}  // namespace
}  // namespace customertest

namespace customertest {
namespace {

TEST_F(UnitCustomerTest, AnswersForTheRestaurantAndTheFoodOrders) {
  u32 v = 0;
  Visitor& visitor = add_visitor(&v);
  visitor.set_script("GREET");
  UnitCustomer& c = add_customer(v);
  const u16 unit = u16(c.f.record_no);
  c.head.meal_status = UnitCustomer::kEating;
  EXPECT_EQ(UnitCustomer::of(unit), &c);
  EXPECT_EQ(UnitCustomer::visitor_of(unit), v);
  EXPECT_EQ(UnitCustomer::meal_state_of(unit), UnitCustomer::kEating);
  // Neither number belongs to a customer. The lookups answer with visitor 0 and meal state -1
  // instead of failing.
  for (u16 none : {u16(0), u16(unit + 1)}) {
    EXPECT_EQ(UnitCustomer::visitor_of(none), 0u);
    EXPECT_EQ(UnitCustomer::meal_state_of(none), -1);
  }
  // The dialogue box names a speaking customer.
  std::snprintf(visitor.f.name, sizeof visitor.f.name, "Nobody Known");
  UiUnitLink ui;
  EXPECT_STREQ(ui.speaker_name(unit), "Nobody Known");
  // Sending the customer out also takes the script from its visitor. The unit is marked as removed
  // but can still be queried afterwards.
  c.send_out();
  EXPECT_FALSE(visitor.has_script());
  EXPECT_TRUE(c.is_removed());
  // Away from the door's waiting zone, or upstairs, it is not at the door.
  EXPECT_FALSE(c.is_outside_door());
}

}  // namespace
}  // namespace customertest

namespace customertest {
namespace {

TEST_F(UnitCustomerTest, LightFromTheLampsInReachOrACoinToss) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  std::set<float> unlit;
  // With no lamp in reach the level is drawn as 0 or 1. Twenty draws are collected because the set
  // must hold both values.
  for (i32 n = 0; n < 20; ++n) unlit.insert(c.get_light_level());
  EXPECT_EQ(unlit, (std::set<float>{0.0f, 1.0f}));

  c.f.ground_x = c.f.ground_y = 4 * 16;  // its block's centre is cell (5, 5)
  Floor& storey = *firm->get_floor(1);
  auto lamp = [&](i16 x, float intensity) -> ItemLight& {
    Item tpl;
    tpl.floor_recno = storey.floor_recno;
    tpl.init(item_res.search_item("WLAMP1"), 0, 2, 2);
    const i32 recno = item_array.create_item(tpl);
    ItemLight& l = *item_array[recno]->as_light();
    l.x1 = l.x2 = x, l.y1 = l.y2 = 5;
    l.intensity = intensity;
    // Creating the item puts it in item_array; the storey's own list needs its number as well. The
    // returned reference lets the test change the radius later.
    storey.all_item_list.add(&recno);
    return l;
  };
  ItemLight& near = lamp(5, 0.4f);
  ItemLight& far = lamp(8, 0.8f);  // three cells away
  near.radius = 32;
  struct Case {
    float far_radius, level;
  };
  // The far lamp is three cells of 16 away, which is 48. Radius 32 falls short and leaves the near
  // lamp's 0.4; radius 48 just reaches, so the limit is inclusive, and 0.4 + 0.8 is capped at 1.0.
  for (const Case& k : {Case{32, 0.4f}, Case{48, 1.0f}}) {
    far.radius = k.far_radius;
    EXPECT_FLOAT_EQ(c.get_light_level(), k.level) << k.far_radius;
  }
}

}  // namespace
}  // namespace customertest

namespace customertest {
namespace {

TEST_F(UnitCustomerTest, PartyGendersOwnFirstAndTheLeader) {
  const u32 leader = visitor_array.create_party(city, 1, firm_record);
  ASSERT_NE(leader, 0u);
  const VisitorParty& party = *visitor_array[i32(leader)]->party;
  ASSERT_EQ(party.member_count, 2u);
  // The order of the two members is not assumed: the partner is whichever one is not the leader.
  // Its own gender must then come first and the leader's second.
  const u32 partner = party.members[0].visitor == leader ? party.members[1].visitor : party.members[0].visitor;
  UnitCustomer& c = add_customer(partner);
  u8 genders[4] = {};
  ASSERT_EQ(c.get_party_genders(genders), 2);
  EXPECT_EQ(genders[0], u8(visitor_array[i32(partner)]->f.gender));
  EXPECT_EQ(genders[1], u8(visitor_array[i32(leader)]->f.gender));
  EXPECT_TRUE(c.is_party_member());
  EXPECT_EQ(c.get_leader_visitor(), visitor_array[i32(leader)]);
}

}  // namespace
}  // namespace customertest

namespace customertest {
namespace {

TEST_F(UnitCustomerTest, CustomersComeBackThroughTheUnitSection) {
  u32 v = 0;
  add_visitor(&v);
  UnitCustomer& c = add_customer(v);
  c.add_course(0, true, false);  // no such dish: nothing added
  c.tail.course_count = 1;
  c.course(1) = Course{4, 5, 6.5f, 8, Course::kEaten, 77};
  c.add_opinion(3);
  c.set_entry_road_piece(21);
  c.head.meal_status = UnitCustomer::kEaten;
  // The number is copied because clearing unit_array ends the life of the unit behind c. After the
  // read the customer is found again under the same number.
  const i32 recno = c.f.record_no;
  ByteWriter w;
  unit_array.write(w);
  const std::vector<u8> bytes = w.take();
  unit_array.clear();
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(unit_array.read(r));
  UnitCustomer* back = UnitCustomer::of(u16(recno));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->course(1).rating, 77);
  EXPECT_EQ(back->course(1).state, Course::kEaten);
  EXPECT_EQ(back->opinion_at(1), 3);
  EXPECT_EQ(back->entry_road_piece(), 21u);
  EXPECT_EQ(back->visitor_recno(), v);
  EXPECT_EQ(back->head.meal_status, UnitCustomer::kEaten);
  EXPECT_EQ(back->script, nullptr);
}

}  // namespace
}  // namespace customertest
