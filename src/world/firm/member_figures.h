#pragma once
// Figures that companies and franchises take from their restaurants: the
// 16-bit sums of a month's counts and the means of the ratings. `firm(i)`
// gives member i (1..n) or null for an occupier that is gone, which adds
// nothing but still counts in the divisor.
#include <algorithm>
#include <vector>

#include "world/firm/firm.h"

template <class GetFirm>
i16 sum_member_counts(i32 n, GetFirm firm, i16 (FirmState::*series)[kHistoryMonths]) {
  i16 sum = 0;
  for (i32 i = 1; i <= n; ++i)
    if (const Firm* f = firm(i)) sum = i16(sum + (f->*series)[kThisMonth]);
  return sum;
}

// Byte series as a 16-bit sum divided by n in whole numbers, float series
// as a float sum over n; nothing without members.
template <class Figures, class GetFirm>
void update_member_rating_means(Figures& to, i32 n, GetFirm firm) {
  if (n <= 0) return;
  i16 rating = 0, environment = 0, price = 0, complaint = 0, appeal = 0;
  float food = 0, service = 0, satisfaction = 0;
  for (i32 i = 1; i <= n; ++i) {
    const Firm* f = firm(i);
    if (!f) continue;
    rating = i16(rating + f->rating_history[kThisMonth]);
    environment = i16(environment + f->environment_rating_history[kThisMonth]);
    price = i16(price + f->price_level_history[kThisMonth]);
    complaint = i16(complaint + f->complaint_history[kThisMonth]);
    appeal = i16(appeal + f->appeal_history[kThisMonth]);
    food += f->food_rating_history[kThisMonth];
    service += f->service_rating_history[kThisMonth];
    satisfaction += f->satisfaction_history[kThisMonth];
  }
  to.rating_history[kThisMonth] = u8(rating / n);
  to.environment_rating_history[kThisMonth] = u8(environment / n);
  to.price_level_history[kThisMonth] = u8(price / n);
  to.complaint_history[kThisMonth] = u8(complaint / n);
  to.appeal_history[kThisMonth] = u8(appeal / n);
  to.food_rating_history[kThisMonth] = food / float(n);
  to.service_rating_history[kThisMonth] = service / float(n);
  to.satisfaction_history[kThisMonth] = satisfaction / float(n);
}

// The members' summed market shares over the number of distinct cities
// they stand in; false (nothing to store) without a member.
template <class GetFirm>
bool member_market_share(i32 n, GetFirm firm, float& share) {
  float sum = 0;
  std::vector<u16> cities;
  for (i32 i = 1; i <= n; ++i) {
    const Firm* f = firm(i);
    if (!f) continue;
    sum += f->market_share_history[kThisMonth];
    if (std::find(cities.begin(), cities.end(), f->city_no) == cities.end()) cities.push_back(f->city_no);
  }
  if (cities.empty()) return false;
  share = sum / float(cities.size());
  return true;
}
