/*
 * Turns the keyword lines of a restaurant script into a set of figures and then writes these onto
 * a Firm. handle_section takes one keyword with its text, finds its id in kKeywords and stores the
 * value, with most figures limited to their range on the way in. apply comes after the lines have
 * been read: it swaps the upgrades, overwrites ratings, hours and this month's statistics, and
 * books revenue and expense. The firm's franchise and company come last, since their statistics
 * are recomputed from their members' histories.
 */
#include "world/firm/ai_rest_script.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/tables/building_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "platform/ascii_text.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/supplier_link_array.h"

// The ids start at 1 because find_keyword returns 0 for a word that is not listed.
const RivalKeyword AiRestScript::kKeywords[kKeyCount] = {
    {1, "FIRMRAT"},   {2, "FOODRAT"},  {3, "SERVRAT"},   {4, "PRICERAT"},  {5, "ENVRAT"},    {6, "COMFRAT"},
    {7, "DECORRAT"},  {8, "MUSICRAT"}, {9, "VIEWRAT"},   {10, "CA"},       {11, "COMPEN"},   {12, "SATISRAT"},
    {13, "SEATCO"},   {14, "SATIS"},   {15, "EMPLOCO"},  {16, "LREVENUE"}, {17, "LEXPENSE"}, {18, "CUSTCO"},
    {19, "RECIPCO"},  {20, "DRINKCO"}, {21, "AVGSEATO"}, {22, "PERCOUR"},  {23, "AVGSPEND"}, {24, "AVGPROFI"},
    {25, "FUPGRADE"}, {26, "OPENT"},   {27, "CLOSET"}};

namespace {

// A decimal number after leading blanks, up to the first character that
// cannot continue it; 0 when there is none.
double script_number(const char* text, i32 length) {
  // The text need not be terminated, so each step checks i against length before it reads a
  // character.
  i32 i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  double sign = 1;
  if (i < length && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
  double value = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  // Each digit weighs a tenth of the one before: "-2.75" gives 2 + 0.7 + 0.05, and the sign is
  // applied at the end. ".5" works as well, as the whole part may be empty.
  if (i < length && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  return sign * value;
}

// Clamped as a real first, so a huge value gives the range's end.
i32 script_int(double v, double lo, double hi) { return i32(std::clamp(v, lo, hi)); }
// Out-of-range counts saturate instead of wrapping: 40000 becomes 32767.
i16 script_count(double v) { return i16(script_int(v, -32768, 32767)); }
// The fraction is cut, not rounded, so 87.9 is stored as 87; script_percent keeps it.
i8 script_rating(double v) { return i8(script_int(v, 0, 100)); }
float script_percent(double v) { return float(std::clamp(v, 0.0, 100.0)); }

// The month's sums, means and weighted occupancy over members 1..n, as a
// franchise or a company keeps them.
template <class Figures, class GetFirm>
void recompute_members(Figures& to, i32 n, GetFirm firm) {
  // Without members the figures keep their old values, and the means below never divide by 0.
  if (n <= 0) return;
  i16 seats = 0, dishes = 0, drinks = 0, customers = 0, staff = 0;
  float satisfaction = 0, percour = 0, spend = 0, profit = 0, occupancy = 0, minutes = 0;
  for (i32 i = 1; i <= n; ++i) {
    const Firm* f = firm(i);
    if (!f) continue;
    seats = i16(seats + f->seat_history[kThisMonth]);
    dishes = i16(dishes + f->dish_history[kThisMonth]);
    drinks = i16(drinks + f->drink_history[kThisMonth]);
    customers = i16(customers + f->customer_history[kThisMonth]);
    staff = i16(staff + f->staff_history[kThisMonth]);
    satisfaction += f->satisfaction_history[kThisMonth];
    percour += f->percour_history[kThisMonth];
    spend += f->average_spend_history[kThisMonth];
    profit += f->hourly_profit_history[kThisMonth];
    // Occupancy is weighted by each member's occupancy_time: 60 over 600 and 30 over 300 give
    // (36000 + 9000) / 900 = 50, where a plain mean would give 45.
    occupancy += f->seat_occupancy_history[kThisMonth] * f->occupancy_time;
    minutes += f->occupancy_time;
  }
  to.seat_history[kThisMonth] = seats;
  to.dish_history[kThisMonth] = dishes;
  to.drink_history[kThisMonth] = drinks;
  to.customer_history[kThisMonth] = customers;
  to.staff_history[kThisMonth] = staff;
  to.satisfaction_history[kThisMonth] = satisfaction / float(n);
  to.percour_history[kThisMonth] = percour / float(n);
  to.average_spend_history[kThisMonth] = spend / float(n);
  to.hourly_profit_history[kThisMonth] = profit / float(n);
  // Both ratios fall back to 0 when their divisor is 0, as with members that have no
  // occupancy_time or no seats.
  to.seat_occupancy_history[kThisMonth] = minutes != 0 ? occupancy / minutes : 0;
  to.customers_per_seat_history[kThisMonth] = seats != 0 ? float(customers) / float(seats) : 0;
}

}  // namespace

void AiRestScript::set_name(const char* text) {
  // A name that does not fit with its terminator is dropped whole, not cut short.
  if (std::strlen(text) < kNameSize)
    std::strcpy(name, text);
  else
    name[0] = 0;
}

u16 AiRestScript::find_keyword(const char* keyword) {
  for (const RivalKeyword& k : kKeywords)
    if (equal_nocase(k.keyword, keyword)) return k.id;
  return 0;
}

// Returns the keyword's id, or 0 for an unknown word, which changes no field. A repeated keyword
// overwrites the earlier value, except that upgrade lines add up.
i32 AiRestScript::handle_section(const char* keyword, const char* text, i32 length) {
  const u16 key = find_keyword(keyword);
  // Handled before the number is parsed, because this keyword's text is a model name.
  if (key == kUpgrade) {
    // The rest of the line as written, up to the line's terminator.
    const std::string upgrade(text, strnlen(text, size_t(std::max(length, 0))));
    // An id of 0 means that no item has this model name; the line is then ignored, though its key
    // is still returned.
    if (const i16 id = firm_upgrade_item_res.search_by_model_name(upgrade.c_str())) upgrades.push_back(u16(id));
    return key;
  }
  const double v = script_number(text, length);
  switch (key) {
    case kFirmRat:
      firm_rating = script_rating(v);
      break;
    case kFoodRat:
      food_rating = script_rating(v);
      break;
    case kServRat:
      service_rating = script_rating(v);
      break;
    case kPriceRat:
      // The price rating runs to 200, unlike the other ratings, which end at 100.
      price_rating = i16(script_int(v, 0, 200));
      break;
    case kEnvRat:
      environment_rating = script_rating(v);
      break;
    case kComfRat:
      comfort_rating = script_rating(v);
      break;
    case kDecorRat:
      decoration_rating = script_rating(v);
      break;
    case kMusicRat:
      music_rating = script_rating(v);
      break;
    case kViewRat:
      view_rating = script_rating(v);
      break;
    case kAppeal:
      appeal = script_rating(v);
      break;
    case kComplaints:
      complaints = script_rating(v);
      break;
    case kSatisRat:
      satisfaction_rating = script_rating(v);
      break;
    case kSeatCount:
      seat_count = script_count(v);
      break;
    case kSatis:
      satisfaction = script_percent(v);
      break;
    case kStaffCount:
      staff_count = script_count(v);
      break;
    case kRevenue:
      revenue = float(v);
      break;
    case kExpense:
      expense = float(v);
      break;
    case kCustCount:
      customer_count = script_count(v);
      break;
    case kRecipeCount:
      recipe_count = script_count(v);
      break;
    case kDrinkCount:
      drink_count = script_count(v);
      break;
    case kAvgSeatOcc:
      seat_occupancy = script_percent(v);
      break;
    case kPercour:
      percour = script_percent(v);
      break;
    case kAvgSpend:
      average_spend = float(v);
      break;
    case kAvgProfit:
      hourly_profit = float(v);
      break;
    case kOpenTime:
      // The script gives hours and the field holds minutes: 10.5 becomes 630. Opening is then held
      // to eopen at the earliest, and closing below to lclose at the latest.
      open_time = std::max(float(v * 60), firm_const.eopen);
      break;
    case kCloseTime:
      close_time = std::min(float(v * 60), firm_const.lclose);
      break;
    default:
      break;
  }
  return key;
}

// Replaces the restaurant's default upgrades with the scripted ones that fit its building. A
// script without upgrades leaves the defaults in place.
void AiRestScript::install_upgrades(Firm& firm) const {
  // Installed at most once: the flag is saved with the restaurant.
  if (upgrades.empty() || firm.ai_script_applied) return;
  // Runs from the last link down, so that a deletion cannot shift the links still to be visited.
  for (i32 i = firm.link_count(); i >= 1; --i) {
    const i32 link = firm.get_supplier_link(i);
    const i32 item = supplier_link_array.item_of(link);
    // Links to items with a default_digit of 0, or to ids that are not upgrade items, are kept.
    if (firm_upgrade_item_res.has_id(item) && firm_upgrade_item_res[item].default_digit != 0)
      supplier_link_array.del(link);
  }
  if (!building_res.has_id(firm.building_type)) return;
  const BuildingInfo& building = building_res[firm.building_type];
  for (u16 id : upgrades) {
    if (!firm_upgrade_item_res.has_id(id)) continue;
    const FirmUpgradeItem& item = firm_upgrade_item_res[id];
    // An item goes in when its kind matches the restaurant's and both its style numbers equal the
    // building's width and height; a larger building does not take a smaller item.
    if (item.firm_kind == firm.firm_kind && item.style1 == building.width && item.style2 == building.height)
      supplier_link_array.add(id, firm.record_no);
  }
}

void AiRestScript::apply(Firm& firm) const {
  // Has to run before the flag is set at the end of this method, since install_upgrades does
  // nothing once it is set.
  install_upgrades(firm);
  firm.overall_rating = firm_rating;
  firm.food_rating = float(food_rating);
  firm.service_rating = float(service_rating);
  firm.price_level = price_rating;
  firm.environment_rating = environment_rating;
  firm.comfort_rating = comfort_rating;
  firm.decoration_rating = decoration_rating;
  firm.entertainment_rating = music_rating;
  firm.view_rating = view_rating;
  firm.appeal = appeal;
  firm.complaints = float(complaints);
  firm.satisfaction = float(satisfaction_rating);

  firm.seat_history[kThisMonth] = seat_count;
  firm.satisfaction_history[kThisMonth] = satisfaction;
  firm.staff_history[kThisMonth] = staff_count;
  // Booked, not assigned, so totals, history and margin follow, and an amount of 0 or less books
  // nothing. Passing false keeps the sums out of the recurring amounts that repeat_recurring
  // multiplies over skipped days.
  firm.add_income(FIN_REVENUE, revenue, false);
  // update_margin adds write-offs back, so this expense does not lower the margin: in an otherwise
  // empty month, revenue 1000 and expense 400 give (400 + 600) / 1000 = 1.
  firm.add_expense(FIN_WRITE_OFF, expense, false);
  firm.customer_history[kThisMonth] = customer_count;
  firm.dish_history[kThisMonth] = recipe_count;
  firm.drink_history[kThisMonth] = drink_count;
  firm.seat_occupancy_history[kThisMonth] = seat_occupancy;
  firm.customers_per_seat_history[kThisMonth] = seat_count != 0 ? float(customer_count) / float(seat_count) : 0;
  firm.percour_history[kThisMonth] = percour;
  firm.average_spend_history[kThisMonth] = average_spend;
  firm.hourly_profit_history[kThisMonth] = hourly_profit;

  firm.planned_open_time = firm.open_time = open_time;
  firm.planned_close_time = firm.close_time = close_time;
  // Admission ends an hour before closing but not before opening: 600 to 1320 gives 1260, while
  // 600 to 630 gives 600.
  firm.planned_last_admission = firm.last_admission_time = std::max(open_time, close_time - 60);

  if (Franchise* chain = firm.franchise()) {
    // Reads the histories written above, this firm's included, so it must follow them. It covers
    // no money, which is why revenue and expense are booked on the chain separately.
    recompute_members(*chain, chain->firm_count(), [chain](i32 i) { return chain->get_firm(i); });
    chain->add_income(FIN_REVENUE, revenue, false);
    chain->add_expense(FIN_WRITE_OFF, expense, false);
  }
  // Independent of the franchise: a firm with both passes its figures to each.
  if (AiGroup* company = firm.get_ai_group()) {
    recompute_members(*company, company->firm_count(), [company](i32 i) { return company->get_firm(i); });
    company->add_revenue(FIN_REVENUE, revenue, false);
    company->add_expense(FIN_WRITE_OFF, expense, false);
  }
  // Set even when the script listed no upgrades, so a later apply will not install any.
  firm.ai_script_applied = 1;
}
