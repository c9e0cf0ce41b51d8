// The restaurant's statistics of the month that its own counters give.
// Counts are made floating point before they divide.
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"

// Companies: each update also refreshes the franchise's and the company's
// figure.

void Firm::update_average_spend() {
  const i32 customers = customer_history[kThisMonth];
  average_spend_history[kThisMonth] = customers != 0 ? revenue_counter / float(customers) : 0;
}

void Firm::update_customers_per_seat() {
  const i32 seats = seat_history[kThisMonth];
  customers_per_seat_history[kThisMonth] = seats != 0 ? float(customer_history[kThisMonth]) / float(seats) : 0;
}

void Firm::update_percour() {
  const i32 served = i32(dish_history[kThisMonth]) + i32(drink_history[kThisMonth]);
  percour_history[kThisMonth] = served != 0 ? float(meal_counter) / float(served) : 0;
}

float Firm::update_market_share() {
  const City* city = city_array[city_no];
  const i32 total = city ? city->get_base_demand() : 0;
  if (total == 0) return 0;
  const float share = float(demand_total()) / float(total);
  market_share_history[kThisMonth] = share;
  return share;
}
