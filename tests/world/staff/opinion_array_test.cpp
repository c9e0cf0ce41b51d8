// Recorded opinions: forming, the lists of the customer and the restaurant,
// deletion and own texts.
#include <gtest/gtest.h>

#include <cstring>

#include "core/misc.h"
#include "game/tables/firm_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_res.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_fixture.h"
#include "world/staff/staff_links.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"

namespace {

using opiniontest::opinion_source;
using opiniontest::Variant;

std::vector<u16> restaurant_list(const Firm& firm) {
  std::vector<u16> out;
  for (i32 i = 1; i <= firm.get_opinion_count(); ++i) out.push_back(u16(firm.get_opinion_recno(i)));
  return out;
}

class OpinionArrayTest : public opiniontest::OpinionTest {
 protected:
  void SetUp() override {
    OpinionTest::SetUp();
    // Opinion 2 holds variants of seriousness 2 and 4.
    use_catalogue(opinion_source(1, {{3, "Fine.", "1"}}) + opinion_source(2, {{2, "Meh.", "1"}, {4, "Bad.", "1"}}));
  }
};

TEST_F(OpinionArrayTest, FormingRecordsTheTopVariantInBothListsAndRaisesTheFigure) {
  UnitCustomer& c = guest();
  const i32 recno = opinion_array.form_opinion(2, c);
  ASSERT_GT(recno, 0);
  const Opinion& o = *opinion_array[recno];
  EXPECT_EQ(o.record_no, recno);
  EXPECT_EQ(o.opinion_id, 2);
  EXPECT_EQ(o.sub_opinion, 2);
  EXPECT_EQ(o.customer, c.f.record_no);
  EXPECT_EQ(o.firm, firm->record_no);
  EXPECT_STREQ(o.get_text(), "Bad.");
  EXPECT_EQ(c.opinions, std::vector<u16>{u16(recno)});
  EXPECT_EQ(restaurant_list(*firm), std::vector<u16>{u16(recno)});
  EXPECT_FLOAT_EQ(firm->complaints, 4 * 2.0f);  // SERIRAT 2

  // The customer already voices the worst: nothing more is recorded.
  EXPECT_EQ(opinion_array.form_opinion(2, c), 0);
  EXPECT_EQ(opinion_array.live_count(), 1);
  EXPECT_FLOAT_EQ(firm->complaints, 8.0f);
  // Another opinion is recorded beside it.
  const i32 second = opinion_array.form_opinion(1, c);
  EXPECT_EQ(c.opinions, (std::vector<u16>{u16(recno), u16(second)}));
}

TEST_F(OpinionArrayTest, TheCustomerReadsItsOpinionsAndTheirSeriousnessUpTo100) {
  UnitCustomer& c = guest();
  const i32 recno = opinion_array.form_opinion(2, c);
  EXPECT_EQ(c.get_opinion(1), opinion_array[recno]);
  EXPECT_EQ(c.get_opinion(2), nullptr);
  EXPECT_EQ(c.opinion_seriousness(), 4);
  // A listed record that is gone adds nothing.
  c.add_opinion(u16(recno + 5));
  EXPECT_EQ(c.opinion_seriousness(), 4);
  for (i32 k = 0; k < 30; ++k) opinion_array[opinion_array.add(2, c.f.record_no, firm->record_no)]->sub_opinion = 2;
  EXPECT_EQ(c.opinion_seriousness(), 100);
}

TEST_F(OpinionArrayTest, ScriptedCustomersAndUnknownIdsRecordNothing) {
  UnitCustomer& scripted = guest();
  std::strcpy(scripted.get_visitor()->f.script, "TALK.SCR");
  UnitCustomer& plain = guest();
  EXPECT_EQ(opinion_array.form_opinion(2, scripted), 0);
  EXPECT_EQ(opinion_array.form_opinion(0, plain), 0);
  EXPECT_EQ(opinion_array.form_opinion(3, plain), 0);
  EXPECT_EQ(opinion_array.size(), 0);
  EXPECT_TRUE(scripted.opinions.empty());
  EXPECT_EQ(firm->get_opinion_count(), 0);
  EXPECT_FLOAT_EQ(firm->complaints, 0.0f);
}

// Opinions live until the day's close; a busy day's last numbers of the
// 16-bit record field stay the limit.
TEST_F(OpinionArrayTest, WithEveryRecordNumberTakenNothingMoreIsRecorded) {
  UnitCustomer& c = guest();
  UnitCustomer& other = guest();
  const i32 held = opinion_array.form_opinion(1, c);
  while (opinion_array.live_count() < OpinionArray::kMaxRecord)
    ASSERT_GT(opinion_array.add(1, other.f.record_no, firm->record_no), 0);
  const float complaints = firm->complaints;
  EXPECT_EQ(opinion_array.add(2, c.f.record_no, firm->record_no), 0);
  EXPECT_EQ(opinion_array.form_opinion(2, c), 0);
  EXPECT_EQ(c.opinions, std::vector<u16>{u16(held)});
  EXPECT_FLOAT_EQ(firm->complaints, complaints);
  // A freed number is used again.
  opinion_array.del(held);
  EXPECT_EQ(opinion_array.form_opinion(2, c), held);
  EXPECT_EQ(opinion_array.size(), OpinionArray::kMaxRecord);
}

TEST_F(OpinionArrayTest, DeletingTakesTheRecordOutOfBothListsAndFreesTheSlot) {
  UnitCustomer& a = guest();
  UnitCustomer& b = guest();
  const i32 first = opinion_array.add(1, a.f.record_no, firm->record_no);
  const i32 second = opinion_array.add(2, b.f.record_no, firm->record_no);
  const i32 third = opinion_array.add(2, a.f.record_no, firm->record_no);
  EXPECT_EQ(opinion_array[second]->sub_opinion, 0);
  opinion_array.del(first);
  EXPECT_TRUE(opinion_array.is_deleted(first));
  EXPECT_EQ(a.opinions, std::vector<u16>{u16(third)});
  EXPECT_EQ(restaurant_list(*firm), (std::vector<u16>{u16(second), u16(third)}));
  opinion_array.del(first);  // an empty slot: nothing
  EXPECT_EQ(firm->get_opinion_count(), 2);
  // The freed slot is used again.
  EXPECT_EQ(opinion_array.add(1, b.f.record_no, firm->record_no), first);
}

TEST_F(OpinionArrayTest, AnUnlinkedCustomersNumberReusedByANewUnitKeepsItsListUntouched) {
  UnitCustomer& gone = guest();
  const i16 unit = gone.f.record_no;
  const i32 recno = opinion_array.add(1, unit, firm->record_no);
  opinion_array.unlink_customer(unit);
  EXPECT_EQ(opinion_array[recno]->customer, 0);
  unit_array.del(unit);
  // A new unit with the same record number and an opinion record number
  // in its list that happens to be the same.
  UnitCustomer* fresh = nullptr;
  for (i32 tries = 0; tries < 20 && !fresh; ++tries) {
    UnitCustomer& c = guest();
    if (c.f.record_no == unit) fresh = &c;
  }
  ASSERT_NE(fresh, nullptr);
  fresh->add_opinion(u16(recno));
  opinion_array.del(recno);
  EXPECT_EQ(fresh->opinions, std::vector<u16>{u16(recno)});
  EXPECT_EQ(firm->get_opinion_count(), 0);
}

TEST_F(OpinionArrayTest, DeinitDestroysTheRecordsAndLeavesTheListsAlone) {
  UnitCustomer& c = guest();
  opinion_array.form_opinion(1, c);
  opinion_array.form_opinion(2, c);
  opinion_array.deinit();
  EXPECT_EQ(opinion_array.size(), 0);
  EXPECT_EQ(c.opinion_count(), 2);
  EXPECT_EQ(firm->get_opinion_count(), 2);
}

// Opinions 1..33: 9 names the course, 18 the restaurant's kind, 33 judges
// service with variants of seriousness 4, 6 and 7 by the expectation.
class OpinionRecordingTest : public opiniontest::OpinionTest {
 protected:
  std::string extra_constants() override { return "{MAINTAIN}\n[MAINCON2]0\n" + OpinionTest::extra_constants(); }
  void SetUp() override {
    OpinionTest::SetUp();
    std::string source;
    for (i32 id = 1; id <= 33; ++id) {
      if (id == 9)
        source += opinion_source(id, {{3, "The %s was poor.", "1"}});
      else if (id == 18)
        source += opinion_source(id, {{2, "Not what a %s should serve.", "1"}});
      else if (id == 33)
        source += opinion_source(id, {{4, "The %s, %s, was slow.", "CUSTOMER_QUALITY_EXPECTATION > 10"},
                                      {6, "Poor service.", "CUSTOMER_QUALITY_EXPECTATION > 20"},
                                      {7, "Hopeless.", "CUSTOMER_QUALITY_EXPECTATION > 30"}});
      else
        source += opinion_source(id, {{1, "Never.", "0"}});
    }
    use_catalogue(source);
  }
};

TEST_F(OpinionRecordingTest, AMoreSeriousVariantReplacesTheHeldOneAndAddsItsFigure) {
  UnitCustomer& c = guest();
  c.get_visitor()->f.quality_expectation = 15;
  const i32 first = opinion_array.form_opinion(33, c);
  ASSERT_GT(first, 0);
  EXPECT_FLOAT_EQ(firm->complaints, 4 * 2.0f);
  // The same variant again: the earlier one is as serious, nothing is kept.
  EXPECT_EQ(opinion_array.form_opinion(33, c), 0);
  EXPECT_EQ(opinion_array.live_count(), 1);
  EXPECT_FLOAT_EQ(firm->complaints, 8.0f);
  // Seriousness 6 replaces it; the figure is not taken back.
  c.get_visitor()->f.quality_expectation = 25;
  const i32 second = opinion_array.form_opinion(33, c);
  ASSERT_GT(second, 0);
  EXPECT_TRUE(opinion_array.is_deleted(first));
  EXPECT_EQ(c.opinions, std::vector<u16>{u16(second)});
  EXPECT_EQ(restaurant_list(*firm), std::vector<u16>{u16(second)});
  EXPECT_FLOAT_EQ(firm->complaints, 8.0f + 12.0f);
  EXPECT_EQ(c.opinion_seriousness(), 6);
  // A less serious variant later leaves the held one.
  c.get_visitor()->f.quality_expectation = 15;
  EXPECT_EQ(opinion_array.form_opinion(33, c), 0);
  EXPECT_EQ(c.opinions, std::vector<u16>{u16(second)});
  // At the top no variant is chosen again: not even a slot is taken.
  c.get_visitor()->f.quality_expectation = 40;
  const i32 top = opinion_array.form_opinion(33, c);
  ASSERT_GT(top, 0);
  const i32 slots = opinion_array.size();
  c.get_visitor()->f.quality_expectation = 100;
  EXPECT_EQ(opinion_array.form_opinion(33, c), 0);
  EXPECT_EQ(opinion_array.size(), slots);
  // Nothing applies: nothing is recorded.
  UnitCustomer& calm = guest();
  EXPECT_EQ(opinion_array.form_opinion(33, calm), 0);
  EXPECT_EQ(opinion_array.form_opinion(1, calm), 0);
  EXPECT_TRUE(calm.opinions.empty());
}

TEST_F(OpinionRecordingTest, TheDayCloseEmptiesBothListsAndTheFigure) {
  UnitCustomer& a = guest();
  UnitCustomer& b = guest();
  for (UnitCustomer* c : {&a, &b}) {
    c->get_visitor()->f.quality_expectation = 40;
    ASSERT_GT(opinion_array.form_opinion(33, *c), 0);
    ASSERT_GT(opinion_array.form_opinion(9, *c), 0);
  }
  ASSERT_GT(firm->complaints, 0);
  // A stale entry naming no opinion goes as well.
  firm->add_opinion(40);
  firm->close_day(1);
  EXPECT_EQ(firm->get_opinion_count(), 0);
  EXPECT_FLOAT_EQ(firm->complaints, 0.0f);
  EXPECT_TRUE(a.opinions.empty());
  EXPECT_TRUE(b.opinions.empty());
  EXPECT_EQ(opinion_array.live_count(), 0);
}

TEST_F(OpinionRecordingTest, ADeletedCustomersOpinionsForgetIt) {
  UnitCustomer& c = guest();
  c.get_visitor()->f.quality_expectation = 40;
  const i32 recno = opinion_array.form_opinion(33, c);
  unit_array.del(c.f.record_no);
  EXPECT_EQ(opinion_array[recno]->customer, 0);
  // Deleting it later only touches the restaurant's list.
  opinion_array.del(recno);
  EXPECT_EQ(firm->get_opinion_count(), 0);
}

TEST_F(OpinionRecordingTest, OwnTextsNameTheCourseTheKindAndTheStaffMember) {
  UnitCustomer& c = guest();
  // No course being eaten: the catalogue's text serves.
  const i32 plain = opinion_array.form_opinion(9, c);
  EXPECT_STREQ(opinion_array[plain]->get_text(), "The %s was poor.");
  EXPECT_EQ(opinion_array[plain]->text_word, 0u);
  opinion_array.del(plain);

  // Runs of blanks in the filled text shrink to one.
  const u16 soup = recipe(1);
  std::strcpy(recipe_array[soup]->name, "Onion   Soup");
  Course& k = c.course(1);
  k.item = soup, k.type = 3, k.state = Course::kOrdered;
  c.tail.course_count = 1;
  EXPECT_STREQ(opinion_array[opinion_array.form_opinion(9, c)]->get_text(), "The Onion Soup was poor.");
  EXPECT_EQ(std::string(opinion_array[opinion_array.form_opinion(18, c)]->get_text()),
            "Not what a " + std::string(firm_res[firm->firm_kind].name) + " should serve.");
  // Opinion 33 without a judged staff member keeps the catalogue's text.
  c.get_visitor()->f.quality_expectation = 15;
  EXPECT_STREQ(opinion_array[opinion_array.form_opinion(33, c)]->get_text(), "The %s, %s, was slow.");
  // With one: its role, then its name.
  register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new UnitStaff); });
  ASSERT_GE(staff_res.count(), 1);
  UnitCustomer& d = guest();
  d.get_visitor()->f.quality_expectation = 15;
  UnitStaff& waiter = *unit_array[unit_array.add(kUnitServer)]->as_staff();
  waiter.staff.staff_id = 1;
  opinion_array.set_judged_staff(&waiter);
  EXPECT_EQ(std::string(opinion_array[opinion_array.form_opinion(33, d)]->get_text()),
            std::string("The ") + unit_res.get_name(kUnitServer) + ", " + staff_res[1]->full_name + ", was slow.");
  register_unit_class(kUnitServer, nullptr);
}

TEST_F(OpinionArrayTest, ChoosingAgainKeepsWhatStillHoldsAndDropsTheRest) {
  // 1 and 2 are food opinions, 3 a price opinion; all hold above 20.
  const std::string cond = "CUSTOMER_QUALITY_EXPECTATION > 20";
  use_catalogue(opinion_source(1, {{2, "a", cond}}) + opinion_source(2, {{3, "b", cond}}) +
                opinion_source(3, {{4, "c", cond}}, "PRICE", "PRICE"));
  UnitCustomer& c = guest();
  c.get_visitor()->f.quality_expectation = 30;
  const i32 one = opinion_array.form_opinion(1, c), two = opinion_array.form_opinion(2, c);
  const i32 three = opinion_array.form_opinion(3, c);
  c.get_visitor()->f.quality_expectation = 10;
  opinion_array.reevaluate(1, 0, 2);  // food opinions other than 2
  EXPECT_TRUE(opinion_array.is_deleted(one));
  EXPECT_EQ(c.opinions, (std::vector<u16>{u16(two), u16(three)}));
  // An unlinked customer's opinion is left as it is.
  opinion_array.unlink_customer(c.f.record_no);
  opinion_array.reevaluate(0, 0, 0);
  EXPECT_FALSE(opinion_array.is_deleted(two));
  EXPECT_FALSE(opinion_array.is_deleted(three));
}

// Section 30: three opinions, the first deleted, the third with its own
// text.
class OpinionSectionTest : public OpinionRecordingTest {
 protected:
  std::vector<u8> saved() {
    UnitCustomer& c = guest();
    c.get_visitor()->f.quality_expectation = 15;
    const i32 first = opinion_array.form_opinion(1 + 32, c);
    opinion_array.add(2, c.f.record_no, firm->record_no);
    opinion_array[2]->sub_opinion = 1;
    const i32 third = opinion_array.add(18, c.f.record_no, firm->record_no);
    opinion_array[third]->sub_opinion = 1;
    opinion_array.fill_text(third, c);
    opinion_array.del(first);
    ByteWriter w;
    opinion_array.write(w);
    return w.take();
  }
};

TEST_F(OpinionSectionTest, WritingAndReadingGiveTheSameArray) {
  const std::vector<u8> bytes = saved();
  const std::string text = opinion_array[3]->own_text;
  // Count, a deleted slot, a slot without text, one with its text, the
  // queue with the first slot.
  EXPECT_EQ(bytes.size(), 2 + 1 + (1 + 13) + (1 + 13 + 2 + text.size()) + 4 + 8);
  opinion_array.deinit();
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(opinion_array.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(opinion_array.size(), 3);
  EXPECT_TRUE(opinion_array.is_deleted(1));
  EXPECT_EQ(opinion_array[2]->own_text, "");
  EXPECT_STREQ(opinion_array[3]->get_text(), text.c_str());
  EXPECT_EQ(opinion_array[3]->opinion_id, 18);
  ByteWriter again;
  opinion_array.write(again);
  EXPECT_EQ(again.take(), bytes);
  // The freed slot is used again first.
  UnitCustomer& c = guest();
  EXPECT_EQ(opinion_array.add(2, c.f.record_no, firm->record_no), 1);
  StaffGameLink link;
  EXPECT_EQ(link.opinion_record_count(), 3);
  register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new UnitStaff); });
  opinion_array.set_judged_staff(unit_array[unit_array.add(kUnitServer)]);
  ASSERT_NE(opinion_array.judged_staff(), nullptr);
  link.deinit_ingame(IngameStep::opinion_array);
  EXPECT_EQ(link.opinion_record_count(), 0);
  EXPECT_EQ(opinion_array.judged_staff(), nullptr);
  register_unit_class(kUnitServer, nullptr);
}

TEST_F(OpinionSectionTest, DamagedSectionsAreRefusedAndTheArrayKept) {
  const std::vector<u8> good = saved();
  // Offsets: slot 2's opinion at 4, slot 3's at 19, its text length at 32.
  const size_t second = 2 + 1 + 1, third = second + 13 + 1, length = third + 13;
  auto patched = [&](size_t at, std::vector<u8> bytes) {
    std::vector<u8> out = good;
    std::copy(bytes.begin(), bytes.end(), out.begin() + i64(at));
    return out;
  };
  const struct {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"a count the data cannot hold", patched(0, {0x7F, 0x00})},
      {"a negative count", patched(0, {0xFF, 0xFF})},
      {"a deleted byte of 2", patched(2, {2})},
      {"a record number other than its slot", patched(second + 2, {3, 0})},
      {"an opinion id outside the catalogue", patched(second, {34, 0})},
      {"no variant", patched(second + 4, {0})},
      {"a variant outside the opinion's", patched(second + 4, {2})},
      {"a text of length 0", patched(length, {0, 0})},
      {"a text beyond the data", patched(length, {0xFF, 0x00})},
      {"a text above 1,024", patched(length, {0x01, 0x04})},
      {"a queue naming a live slot", patched(good.size() - 8, {2, 0, 0, 0})},
      {"cut short", std::vector<u8>(good.begin(), good.end() - 3)},
  };
  opinion_array.deinit();
  UnitCustomer& c = guest();
  const i32 kept = opinion_array.add(1, c.f.record_no, firm->record_no);
  for (const auto& k : cases) {
    ByteReader r(k.bytes.data(), k.bytes.size());
    EXPECT_FALSE(opinion_array.read(r)) << k.what;
    EXPECT_EQ(opinion_array.size(), 1) << k.what;
    EXPECT_EQ(opinion_array[kept]->opinion_id, 1) << k.what;
  }
}

TEST(OpinionArrayText, OwnTextsFillOnlyTheirPlaceholdersAndCollapseBlanks) {
  struct Case {
    const char* format;
    std::initializer_list<const char*> args;
    const char* expected;
  } cases[] = {
      {"The %s was poor.", {"Onion Soup"}, "The Onion Soup was poor."},
      {"The %s,   %s, was   hopeless!", {"waiter", "Ann Lee"}, "The waiter, Ann Lee, was hopeless!"},
      {"Odd %n and 100% and %d.", {"x"}, "Odd %n and 100% and %d."},
      {"%s and %s", {"one"}, "one and %s"},
  };
  for (const Case& c : cases) {
    Opinion o;
    o.set_text(c.format, c.args);
    EXPECT_STREQ(o.get_text(), c.expected) << c.format;
    EXPECT_EQ(o.text_word, 1u);
  }
  Opinion o;
  o.set_text("%s", {"x"});
  o.free_text();
  EXPECT_STREQ(o.get_text(), "");  // no variant chosen, no text
  EXPECT_EQ(o.text_word, 0u);
}

}  // namespace

TEST_F(OpinionArrayTest, ASeriousComplaintShowsOneComplaintProp) {
  UnitCustomer& c = guest();
  u32 item = 0;
  char hand = 0;
  opinion_array.form_opinion(1, c);  // seriousness 3
  c.show_complaint_prop();
  EXPECT_FALSE(c.find_carried_item(UnitCustomer::kComplaintPropType, item, hand));

  opinion_array.form_opinion(2, c);  // seriousness 4
  c.show_complaint_prop();
  ASSERT_TRUE(c.find_carried_item(UnitCustomer::kComplaintPropType, item, hand));
  EXPECT_EQ(c.props[1][0].item, 0u);  // the fourth place lives in the first list
  c.show_complaint_prop();
  EXPECT_EQ(c.carried_item_count_1(), 1);

  // Another complaint kind already shown: none is added.
  UnitCustomer& other = guest();
  opinion_array.form_opinion(2, other);
  ASSERT_GT(other.carry_item(88, 'l', 10), 0);
  other.show_complaint_prop();
  EXPECT_FALSE(other.find_carried_item(UnitCustomer::kComplaintPropType, item, hand));

  // Each game draws its item once: two games of one seed draw alike.
  u32 after[2] = {};
  for (u32& seed_after : after) {
    UnitCustomer::forget_complaint_item();
    misc.set_seed(77);
    UnitCustomer& g = guest();
    opinion_array.form_opinion(2, g);
    misc.set_seed(77);
    g.show_complaint_prop();
    seed_after = misc.get_seed();
  }
  EXPECT_NE(after[0], 77u);
  EXPECT_EQ(after[0], after[1]);
}
