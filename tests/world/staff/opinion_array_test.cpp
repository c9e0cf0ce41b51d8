// Recorded opinions: forming, the lists of the customer and the restaurant,
// deletion and own texts.
#include <gtest/gtest.h>

#include <cstring>

#include "world/staff/opinion_fixture.h"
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
