// Restaurants stepped in a batch share their owners' means once, when the
// batch closes: the owners' figures must come out bit for bit as when each
// member's step shares them at once.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/game_clock.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

using namespace firmtest;

namespace {

constexpr i32 kMembers = 5, kSteps = 8;

// One company's restaurants, the last three a franchise.
struct Chain {
  Group* company = nullptr;
  Franchise* franchise = nullptr;
  std::vector<Firm*> firms;
};

// The owners' series a share writes, with the rating means' ones that may
// write over them, as bits.
std::vector<u32> owner_bits(const Chain& c) {
  std::vector<u32> bits;
  auto add = [&bits](float v) {
    u32 b = 0;
    std::memcpy(&b, &v, 4);
    bits.push_back(b);
  };
  for (const MonthlySeries* s :
       {static_cast<const MonthlySeries*>(c.company), static_cast<const MonthlySeries*>(c.franchise)}) {
    add(s->satisfaction_history[kThisMonth]);
    add(s->seat_occupancy_history[kThisMonth]);
    add(s->hourly_profit_history[kThisMonth]);
  }
  return bits;
}

// The owner's three means as each member's step has always worked them out.
template <class Owner>
std::array<float, 3> literal_owner_means(const Owner& owner) {
  float satisfaction = 0;
  i32 n = 0;
  double occupied = 0;
  i64 samples = 0;
  float margin = 0, hours = 0;
  i32 customers = 0;
  for (i32 i = 1; i <= owner.firm_count(); ++i)
    if (const Firm* f = owner.get_firm(i)) satisfaction += f->satisfaction, ++n;
  for (i32 i = 1; i <= owner.firm_count(); ++i)
    if (const Firm* f = owner.get_firm(i)) {
      occupied += double(f->occupancy_samples) * f->seat_occupancy_history[kThisMonth];
      samples += f->occupancy_samples;
    }
  for (i32 i = 1; i <= owner.firm_count(); ++i)
    if (const Firm* f = owner.get_firm(i)) {
      margin += f->month_margin();
      hours += f->hours_open_today();
      customers += f->customer_history[kThisMonth];
    }
  return {n ? satisfaction / float(n) : owner.satisfaction_history[kThisMonth],
          samples ? float(occupied / double(samples)) : 0.0f,
          hours == 0 || customers == 0 ? 0.0f : margin / hours / float(customers)};
}

// After a member's step that left the rating means alone, its owners hold
// the literal means; the occupancy only when the member was open to share it.
template <class Owner>
void expect_literal_means(const Owner& owner, bool open, i32 step) {
  const std::array<float, 3> want = literal_owner_means(owner);
  EXPECT_EQ(owner.satisfaction_history[kThisMonth], want[0]) << "step " << step;
  if (open) {
    EXPECT_EQ(owner.seat_occupancy_history[kThisMonth], want[1]) << "step " << step;
  }
  EXPECT_EQ(owner.hourly_profit_history[kThisMonth], want[2]) << "step " << step;
}

class FirmStepBatchTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
    saved_clock = game_clock.minute;
    game_clock.minute = 12 * 60;
    // Demand moves only demand counters, but both chains would draw on one
    // city's pools: it stays out.
    firm_const.prodemin = 1e6f;
    firm_const.caupint = 1;
  }
  void TearDown() override {
    game_clock.minute = saved_clock;
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }

  Chain make_chain(i32 row) {
    Chain c;
    const i16 g = group_array.add_group(1, row ? "Copper Pot" : "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    c.company = group_array[g];
    for (i32 k = 0; k < kMembers; ++k) {
      const Vector3 pos{float((1 + 2 * k) * kTileSize + 128), float((1 + 3 * row) * kTileSize + 128), 0};
      const i32 r =
          occupier_array.add_firm(city, pos, 0, citytest::kSmallSteak, 2, 2, u16(g), 1, 0, 0, "Grill", 0, 0, 0);
      Firm& f = *occupier_array[r]->as_firm();
      // Differing figures; the last member is out of business, so it
      // closes and shares no occupancy, while its rating means, due in
      // turns with the appeal, write the franchise's.
      f.in_business = k == kMembers - 1 ? 0 : 1;
      f.satisfaction = 31.7f + 9.3f * float(k);
      f.seat_occupancy_history[kThisMonth] = 0.13f * float(k + 1);
      f.occupancy_samples = 7 * k;
      f.occupancy_time = game_clock.minute - float(k);
      f.appeal_time = game_clock.minute - float(k % 2);
      f.satisfaction_appeal = 10.0f * float(k);
      c.firms.push_back(&f);
    }
    c.franchise = franchise_array[franchise_array.add(c.firms[2]->record_no, u16(g))];
    for (i32 k = 3; k < kMembers; ++k) c.firms[size_t(k)]->set_franchise(c.franchise->recno);
    return c;
  }

  // Between steps the members' own figures move, each its own way.
  static void move_figures(Chain& c, i32 step) {
    for (i32 k = 0; k < kMembers; ++k) {
      Firm& f = *c.firms[size_t(k)];
      f.satisfaction = std::clamp(f.satisfaction + 1.7f * float((k + step) % 3) - 1.1f, 0.0f, 100.0f);
      f.add_month_total(FIN_REVENUE, 17.25f * float(k + 1) + float(step));
      f.add_month_total(FIN_FOOD_COST, 3.1f * float(k));
      f.customer_history[kThisMonth] = i16(5 + k + step);
    }
  }

  u16 city = 0;
  float saved_clock = 0;
};

TEST_F(FirmStepBatchTest, FirmStepBatchOwnersMeansMatchSharingAtEachStep) {
  // Two companies alike in every figure: one steps in batches, the other
  // member by member with its shares at once.
  Chain batched = make_chain(0), plain = make_chain(1);
  ASSERT_EQ(owner_bits(batched), owner_bits(plain));
  i32 appeal_steps = 0;
  for (i32 step = 0; step < kSteps; ++step) {
    game_clock.minute += 0.75f;
    move_figures(batched, step);
    move_figures(plain, step);
    {
      FirmStepBatch batch;
      for (Firm* f : batched.firms) f->process();
    }
    const float appeal_time = plain.firms[1]->appeal_time;
    for (Firm* f : plain.firms) {
      const float due = f->appeal_time;
      f->process();
      if (f->appeal_time != due) continue;
      const bool open = f->open_state == kFirmOpen;
      expect_literal_means(*plain.company, open, step);
      if (f->in_franchise()) expect_literal_means(*plain.franchise, open, step);
    }
    appeal_steps += plain.firms[1]->appeal_time != appeal_time;
    EXPECT_EQ(owner_bits(batched), owner_bits(plain)) << "step " << step;
  }
  // The rating means wrote over the shares in some steps, not in others.
  EXPECT_GT(appeal_steps, 0);
  EXPECT_LT(appeal_steps, kSteps);
  EXPECT_EQ(plain.firms.back()->open_state, kFirmClosed);
  EXPECT_NE(plain.company->hourly_profit_history[kThisMonth], 0.0f);
}

TEST_F(FirmStepBatchTest, FirmStepBatchNestedBatchesShareWhenTheOutermostCloses) {
  Chain c = make_chain(0);
  Firm& first = *c.firms[0];
  first.satisfaction = 90;
  const float before = c.company->satisfaction_history[kThisMonth];
  {
    FirmStepBatch outer;
    {
      FirmStepBatch inner;
      first.share_satisfaction();
    }
    EXPECT_EQ(c.company->satisfaction_history[kThisMonth], before);
  }
  float sum = 0;
  for (const Firm* f : c.firms) sum += f->satisfaction;
  EXPECT_EQ(c.company->satisfaction_history[kThisMonth], sum / float(kMembers));
  // Outside a batch the share is at once.
  first.satisfaction = 10;
  first.share_satisfaction();
  EXPECT_FLOAT_EQ(c.company->satisfaction_history[kThisMonth], (sum - 80) / float(kMembers));
}

}  // namespace
