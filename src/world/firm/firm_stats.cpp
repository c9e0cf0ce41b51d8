// The restaurant's statistics of the month that its own counters give.
// Counts are made floating point before they divide.
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

// Each update also refreshes the franchise's figure and the player's
// company's: a rival company's figures come from its rival scripts.

void Firm::update_average_spend() {
  const i32 customers = customer_history[kThisMonth];
  average_spend_history[kThisMonth] = customers != 0 ? revenue_counter / float(customers) : 0;
  if (Franchise* f = franchise()) f->update_average_spend();
  if (Group* g = player_group()) g->update_average_spend();
}

void Firm::update_customers_per_seat() {
  const i32 seats = seat_history[kThisMonth];
  customers_per_seat_history[kThisMonth] = seats != 0 ? float(customer_history[kThisMonth]) / float(seats) : 0;
  if (Franchise* f = franchise()) f->update_customers_per_seat();
  if (Group* g = player_group()) g->update_customers_per_seat();
}

void Firm::update_percour() {
  const i32 served = i32(dish_history[kThisMonth]) + i32(drink_history[kThisMonth]);
  percour_history[kThisMonth] = served != 0 ? float(meal_counter) / float(served) : 0;
  if (Franchise* f = franchise()) f->update_percour();
  if (Group* g = player_group()) g->update_percour();
}

float Firm::update_market_share() {
  const City* city = city_array[city_no];
  const i32 total = city ? city->get_base_demand() : 0;
  if (total == 0) return 0;
  const float share = float(demand_total()) / float(total);
  market_share_history[kThisMonth] = share;
  if (Franchise* f = franchise()) f->update_market_share();
  if (Group* g = player_group()) g->update_market_share();
  return share;
}
