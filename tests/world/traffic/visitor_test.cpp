// Visitors: the rolls of age and income class, parties for a restaurant and
// for event scripts, the party leader, waiting at an emitter, the monthly
// clearing, the joining operations, deletion and the saved records.
#include <gtest/gtest.h>

#include <cstring>

#include "core/misc.h"
#include "game/tables/city_res.h"
#include "visitor_fixture.h"

namespace roadtest {
namespace {

using VisitorRecordTest = VisitorTest;

TEST_F(VisitorRecordTest, ACoupleOfAYoungMaleLeaderHasAChildPartner) {
  i32 young_male_leaders = 0;
  for (i32 i = 0; i < 400; ++i) {
    Visitor& lead = visitor(visitor_array.create_party(number, 1, 0));
    Visitor& partner = visitor(lead.party->members[1].visitor);
    EXPECT_EQ(partner.f.gender, lead.f.gender == Visitor::kMale ? Visitor::kFemale : Visitor::kMale);
    EXPECT_EQ(lead.party->type, VisitorParty::kCouple);
    EXPECT_EQ(lead.party->members[1].role, VisitorParty::kPartner);
    const i32 d = partner.f.age - lead.f.age;
    if (lead.f.gender == Visitor::kMale) {
      // Up to four years younger, never below 0.
      EXPECT_TRUE(d <= 0 && (d >= -4 || partner.f.age == 0)) << d;
      EXPECT_GE(partner.f.age, 0);
      if (lead.f.age <= 2) {
        ++young_male_leaders;
        EXPECT_EQ(partner.age_class(), 1);
      }
    } else {
      EXPECT_TRUE(d >= 0 && d <= 4) << d;
    }
  }
  EXPECT_GT(young_male_leaders, 0);
}

TEST_F(VisitorRecordTest, IncomeClassFollowsTheCitySharesAndGapsKeepIt) {
  CityInfo& info = city_res[city->city_res_id];
  const CityInfo kept = info;
  const u8 shares[7] = {10, 10, 10, 10, 10, 20, 20};  // sums to 90
  std::memcpy(info.local_shares, shares, sizeof shares);
  i32 counts[8] = {};
  for (i32 i = 0; i < 2000; ++i) {
    Visitor& v = visitor(visitor_array.add(number));
    v.f.income_class = 7;  // a mark: left when no class is drawn
    v.roll_income_class();
    ++counts[v.f.income_class];
  }
  info = kept;
  // Each 10 % class near 200, each 20 % near 400, and about 10 % unchanged.
  for (i32 c = 0; c < 5; ++c) EXPECT_NEAR(counts[c], 200, 60) << c;
  EXPECT_NEAR(counts[5], 400, 80);
  EXPECT_NEAR(counts[7], 200, 60);
}

TEST_F(VisitorRecordTest, AgeRollsFollowTheShares) {
  i32 classes[4] = {};
  for (i32 i = 0; i < 3000; ++i) {
    Visitor& v = visitor(visitor_array.add(number));
    ++classes[v.age_class()];
    EXPECT_GE(v.f.age, 0);
    EXPECT_LE(v.f.age, 99);
    EXPECT_TRUE(v.f.gender == 1 || v.f.gender == 2);
  }
  EXPECT_NEAR(classes[1], 990, 120);
  EXPECT_NEAR(classes[2], 990, 120);
  EXPECT_NEAR(classes[3], 1020, 120);
  Visitor& v = visitor(visitor_array.add(number));
  v.roll_age(100, 0, 2);
  EXPECT_LT(v.f.age, 16);
  EXPECT_EQ(v.f.gender, 2);
}

TEST_F(VisitorRecordTest, PartiesByType) {
  struct Case {
    i16 type;
    u32 members;
    u8 role;
  };
  for (const Case c : {Case{0, 1, 0}, Case{1, 2, VisitorParty::kPartner}, Case{2, 2, VisitorParty::kFriend},
                       Case{3, 3, VisitorParty::kFriend}, Case{4, 4, VisitorParty::kFriend}}) {
    SCOPED_TRACE(c.type);
    const size_t listed = city->visitors.size();
    const u32 n = visitor_array.create_party(number, c.type, 0);
    Visitor& lead = visitor(n);
    EXPECT_EQ(city->visitors.size(), listed + c.members);
    if (c.members == 1) {
      EXPECT_EQ(lead.party, nullptr);
      continue;
    }
    ASSERT_NE(lead.party, nullptr);
    EXPECT_EQ(lead.party->member_count, c.members);
    EXPECT_EQ(lead.party->type, u8(c.type));
    EXPECT_EQ(lead.party->members[0].role, VisitorParty::kLeader);
    for (u32 i = 1; i < c.members; ++i) {
      Visitor& m = visitor(lead.party->members[i].visitor);
      EXPECT_EQ(lead.party->members[i].role, c.role);
      EXPECT_EQ(m.party, lead.party);
      EXPECT_EQ(m.f.follower, 1);
      EXPECT_EQ(m.f.income_class, lead.f.income_class);
      EXPECT_EQ(m.get_party_leader(), &lead);
    }
  }
  EXPECT_EQ(visitor_array.create_party(number, 5, 0), 0u);
  EXPECT_EQ(visitor_array.create_party(number, -2, 0), 0u);
}

TEST_F(VisitorRecordTest, TheLeaderIsTheMemberWhoseFollowerFlagIsClear) {
  Visitor& lead = visitor(visitor_array.create_party(number, 3, 0));
  Visitor& second = visitor(lead.party->members[1].visitor);
  Visitor& third = visitor(lead.party->members[2].visitor);
  lead.f.follower = 1;
  third.f.follower = 0;
  EXPECT_EQ(second.get_party_leader(), &third);
  third.f.follower = 1;
  EXPECT_EQ(second.get_party_leader(), nullptr);
  lead.f.follower = 0;
  EXPECT_EQ(visitor(visitor_array.add(number)).get_party_leader(), nullptr);
}

TEST_F(VisitorRecordTest, NamesAndScriptsTooLongAreIgnored) {
  Visitor& v = visitor(visitor_array.add(number));
  v.set_name("Ann");
  v.set_name(std::string(33, 'n').c_str());
  v.set_name(nullptr);
  EXPECT_STREQ(v.f.name, "Ann");
  v.set_name(std::string(32, 'n').c_str());
  EXPECT_EQ(std::strlen(v.f.name), 32u);
  v.set_script("A.TXT");
  EXPECT_EQ(v.f.script_changed, 1);
  v.f.script_changed = 0;
  v.set_script(std::string(261, 's').c_str());
  EXPECT_STREQ(v.f.script, "A.TXT");
  EXPECT_EQ(v.f.script_changed, 0);
  EXPECT_TRUE(v.has_script());
}

TEST_F(VisitorRecordTest, WaitingLeaderFreesThePartyAndTheFollowers) {
  const u16 e = walker_emitter_array.add(number, 100, 100);
  Visitor& lead = visitor(visitor_array.create_party(number, 3, 0));
  lead.f.walker = 5;
  std::vector<Visitor*> followers;
  for (u32 i = 1; i < 3; ++i) followers.push_back(&visitor(lead.party->members[i].visitor));
  lead.wait_at_emitter(e);
  EXPECT_EQ(lead.f.emitter, e);
  EXPECT_EQ(lead.f.walker, 0u);
  EXPECT_EQ(lead.party, nullptr);
  EXPECT_EQ(lead.f.in_party, 0);
  for (Visitor* f : followers) {
    EXPECT_EQ(f->party, nullptr);
    EXPECT_EQ(f->f.follower, 0);
    EXPECT_EQ(f->f.in_party, 0);
  }
  EXPECT_EQ(walker_emitter_array[e]->waiting_count(), 1);
  EXPECT_EQ(walker_emitter_array[e]->get_waiting(1), &lead);
}

TEST_F(VisitorRecordTest, ClearingTargetsKeepsWalkersAndDeletingUnlists) {
  const u32 a = visitor_array.create_party(number, 0, 0), b = visitor_array.create_party(number, 0, 0);
  visitor(a).f.target_firm = 3;
  visitor(a).f.walker = 9;
  visitor(b).f.target_firm = 4;
  visitor_array.clear_targets();
  EXPECT_EQ(visitor(a).f.target_firm, 0);
  EXPECT_EQ(visitor(b).f.target_firm, 0);
  EXPECT_EQ(visitor(a).f.walker, 9u);
  visitor_array.del(a);
  EXPECT_TRUE(visitor_array.is_deleted(i32(a)));
  EXPECT_EQ(city->visitors, std::vector<u32>{b});
  // A deleted leader's followers no longer name its party record.
  Visitor& lead = visitor(visitor_array.create_party(number, 2, 0));
  Visitor& friend_ = visitor(lead.party->members[1].visitor);
  visitor_array.del(lead.f.record_no);
  EXPECT_EQ(friend_.party, nullptr);
  EXPECT_EQ(friend_.f.in_party, 0);
  EXPECT_EQ(friend_.get_party_leader(), nullptr);
}

TEST_F(VisitorRecordTest, ScriptedVisitorsByModelClass) {
  const i32 rich = Visitor::income_class_from_name("tourist_upper");
  EXPECT_EQ(rich, 1);
  EXPECT_EQ(Visitor::income_class_from_name("LOCAL_LOWER"), 6);
  EXPECT_EQ(Visitor::income_class_from_name("NOBODY"), -1);
  EXPECT_EQ(Visitor::origin_from_name("Tourist"), 1);
  EXPECT_EQ(Visitor::origin_from_name("ALIEN"), -1);

  struct Case {
    u16 model_class;
    u16 unique, set, model, kept;
  };
  for (const Case c : {Case{1, 11, 0, 0, 33}, Case{6, 11, 0, 0, 33}, Case{2, 0, 11, 22, 33}, Case{5, 0, 11, 22, 33},
                       Case{7, 0, 11, 22, 33}, Case{10, 0, 11, 22, 33}, Case{3, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.model_class);
    visitor_array.create_scripted_visitor(number, 1, 2, 40, 2, "Zed", "Z.TXT", 0, c.model_class, 11, 22, 33);
    Visitor& v = visitor(u32(visitor_array.size()));
    EXPECT_EQ(v.f.origin, 1);
    EXPECT_EQ(v.f.income_class, 2);
    EXPECT_EQ(v.f.age, 40);
    EXPECT_EQ(v.f.gender, 2);
    EXPECT_STREQ(v.f.name, "Zed");
    EXPECT_STREQ(v.f.script, "Z.TXT");
    EXPECT_EQ(v.f.scripted, 1);
    EXPECT_EQ(v.f.walker, 0u);
    if (c.model_class == 3) continue;
    EXPECT_EQ(v.f.look.model_class, c.model_class);
    EXPECT_EQ(v.f.look.unique_model, c.unique);
    EXPECT_EQ(v.f.look.model_set, c.set);
    EXPECT_EQ(v.f.look.model, c.model);
    EXPECT_EQ(v.f.look.kept, c.kept);
  }
  // Values the name look-ups gave as -1 keep the rolled ones.
  visitor_array.create_scripted_visitor(number, u8(-1), u8(-1), 30, u8(-1), "", "", 0, 3, 0, 0, 0);
  Visitor& v = visitor(u32(visitor_array.size()));
  EXPECT_EQ(v.f.origin, 0);
  EXPECT_LT(v.f.income_class, 7);
  EXPECT_TRUE(v.f.gender == 1 || v.f.gender == 2);
}

TEST_F(VisitorRecordTest, JoiningWaitingVisitorsByPartyType) {
  auto adult = [&](i8 gender, i16 age) -> Visitor& {
    Visitor& v = visitor(visitor_array.add(number));
    v.f.gender = gender;
    v.f.age = age;
    return v;
  };
  struct Case {
    u8 before;
    char how;  // p partner, c child, f friend
    u8 after;
  };
  for (const Case c :
       {Case{0, 'p', 1}, Case{7, 'p', 5}, Case{2, 'p', 1}, Case{1, 'c', 5}, Case{5, 'c', 6}, Case{0, 'c', 7},
        Case{2, 'c', 7}, Case{0, 'f', 2}, Case{2, 'f', 3}, Case{3, 'f', 4}, Case{1, 'f', 2}}) {
    SCOPED_TRACE(std::string(1, c.how) + std::to_string(c.before));
    Visitor& lead = adult(1, 30);
    if (c.before) {
      ASSERT_TRUE(lead.join_as_friend(adult(1, 31), 0));
      lead.party->type = c.before;
    }
    Visitor& other = c.how == 'p' ? adult(2, 35) : c.how == 'c' ? adult(2, 8) : adult(1, 40);
    const bool joined = c.how == 'p'   ? lead.join_as_partner(other)
                        : c.how == 'c' ? lead.join_as_child(other)
                                       : lead.join_as_friend(other, 2);
    ASSERT_TRUE(joined);
    EXPECT_EQ(lead.party->type, c.after);
    EXPECT_EQ(other.party, lead.party);
    EXPECT_EQ(other.f.follower, 1);
    const u8 role = lead.party->members[lead.party->member_count - 1].role;
    EXPECT_EQ(role, c.how == 'p'   ? VisitorParty::kPartner
                    : c.how == 'c' ? VisitorParty::kDaughter
                                   : VisitorParty::kFriend);
  }
  Visitor& lead = adult(1, 30);
  EXPECT_FALSE(lead.join_as_partner(adult(1, 30)));  // same gender
  EXPECT_FALSE(lead.join_as_partner(adult(2, 70)));  // another age class
  EXPECT_FALSE(lead.join_as_child(adult(2, 20)));
  EXPECT_FALSE(lead.join_as_friend(adult(1, 70), 2));
}

TEST_F(VisitorRecordTest, SavedVisitorsRoundTripAndShareTheLeadersParty) {
  const u32 lead_no = visitor_array.create_party(number, 4, 0);
  visitor_array.create_party(number, 0, 0);
  visitor_array.del(visitor_array.create_party(number, 0, 0));
  visitor(lead_no).set_name("Lead");
  // Looks of the running tables: one outside them is repaired on reading.
  for (i32 n = 1; n <= visitor_array.size(); ++n)
    if (Visitor* v = visitor_array[n]) v->f.look.model = v->f.look.model_set = 1;
  ByteWriter out;
  ASSERT_TRUE(visitor_array.write(out));
  const i32 slots = visitor_array.size();

  visitor_array.deinit();
  ByteReader r(out.data(), out.size());
  ASSERT_TRUE(visitor_array.read(r));
  EXPECT_EQ(visitor_array.size(), slots);
  Visitor& lead = visitor(lead_no);
  EXPECT_STREQ(lead.f.name, "Lead");
  ASSERT_NE(lead.party, nullptr);
  for (u32 i = 1; i < 4; ++i) EXPECT_EQ(visitor(lead.party->members[i].visitor).party, lead.party);
  ByteWriter again;
  ASSERT_TRUE(visitor_array.write(again));
  EXPECT_EQ(again.bytes(), out.bytes());
}

TEST_F(VisitorRecordTest, SavedVisitorsRefuseWhatWouldBeIndexed) {
  const u32 lead_no = visitor_array.create_party(number, 2, 0);
  ByteWriter out;
  ASSERT_TRUE(visitor_array.write(out));
  // Offsets within the first record: after the count (4) and the deleted flag (1).
  const size_t first = 5;
  const size_t party = first + VisitorFields::kSize;
  const size_t follower = party + VisitorParty::kSize + 1;
  struct Case {
    size_t at;
    u8 value;
  };
  for (const Case c : {Case{first + 22, 0}, Case{first + 22, 3}, Case{first + 19, 2}, Case{first + 18, 7},
                       Case{first + 324, 2}, Case{party, 0}, Case{party, 5}, Case{party + 24, 0}, Case{party + 24, 8},
                       Case{follower + VisitorFields::kSize + 25, 9}}) {
    std::vector<u8> bytes = out.bytes();
    bytes[c.at] = c.value;
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(visitor_array.read(r)) << c.at;
    EXPECT_EQ(visitor_array.size(), 0);
  }
  // A follower whose leader is gone.
  std::vector<u8> bytes = out.bytes();
  bytes[first + 328] = 1;  // the leader's follower flag set
  ByteReader r(bytes.data(), bytes.size());
  EXPECT_FALSE(visitor_array.read(r));
  ByteReader cut(out.data(), out.size() - 1);
  EXPECT_FALSE(visitor_array.read(cut));
  (void)lead_no;
}

}  // namespace
}  // namespace roadtest
