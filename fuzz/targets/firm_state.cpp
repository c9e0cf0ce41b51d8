// The restaurants' pieces of a saved game: a city to hold them, a 16-bit
// count and that many occupiers (restaurants among them), then the
// restaurant list. Each piece is read as the loader reads it, what loaded
// is stepped and written again.
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/message.h"
#include "game/tables/building_res.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/game_play_res.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_game_link.h"

namespace {

void firm_state_clear() {
  firm_array.deinit();
  occupier_array.deinit();
  city_array.deinit();
  message_array.clear();
}

// The books as loaded: every figure is a float or a count, so each
// reader, statistic and goal measure answers whatever the bytes.
void read_books(Firm& f) {
  FirmGameLink link;
  volatile float sink = f.last_month_profit() + f.expenses_months_sum(119) + f.rolling_year_expenses() +
                        f.asset_total() + f.update_market_share();
  for (i32 day : {-1, 0, 119, 120}) {
    sink = sink + link.firm_daily(f.record_no, DailyKind::customers, day) + link.firm_rating_of_day(f.record_no, day);
    sink = sink + link.firm_series(f.record_no, FinanceSeries::revenue, day - 119) +
           link.firm_series(f.record_no, FinanceSeries::monthly, day / 10);
  }
  (void)sink;
  f.update_average_spend();
  f.update_customers_per_seat();
  f.update_percour();
  f.add_income(FIN_REVENUE, 1, false);
  f.add_expense(FIN_FOOD_COST, 1, false);
}

void firm_state_run(const u8* data, size_t size) {
  struct Clear {
    ~Clear() { firm_state_clear(); }
  } clear;
  firm_state_clear();
  // The day closing reads the upkeep constants and a restaurant's tear-down
  // its rating mode, which a game always has.
  for (const auto& [section, key, text] :
       {std::array<const char*, 3>{"MAINTAIN", "MAINCON1", "{MAINTAIN}\n[MAINCON1]2.0\n[MAINCON2]0.01\n"},
        std::array<const char*, 3>{"FIRMRATI", "TWMODI", "{FIRMRATI}\n[TWMODI]0\n"}})
    if (!game_play_res.find_value(section, key)) game_play_res.parse(text, u32(std::strlen(text)), "replay");
  ByteReader r(data, size);
  if (!city_array.read_city(r, "Cities")) return;
  const u16 count = r.take_u16();
  if (!r.ok()) return;
  for (u16 i = 0; i < count; ++i)
    if (!occupier_array.read_occupier(r)) return;
  if (!firm_array.read(r)) return;
  firm_array.init();
  firm_array.process();
  firm_array.next_day(1);
  ByteWriter w;
  for (i32 i = 1; i <= firm_array.size(); ++i)
    if (Firm* f = firm_array[i]) {
      f->get_full_name();
      for (i32 k = 1; k <= f->unit_count(); ++k) f->get_unit(k);
      read_books(*f);
      occupier_array.write_occupier(w, f->record_no);
    }
  firm_array.write(w);
  kvfuzz::reached();
}

// Two restaurants of the demo tables, one with units, rooms, a message and
// a rival script's name, and a plot between them.
void firm_state_seeds(kvfuzz::Seeds& out) {
  kvfuzz::open_demo_harbourton("{LIGHT}\n[AMBBRIGO]0.6\n[AMBBRIGC]0.3\n{FIRMRATI}\n[TWMODI]0\n");

  City& city = *city_array[city_array.add(6, 5, 1)];
  const i32 a = occupier_array.add_firm(1, {384, 384, 0}, 0, 1, 2, 2, 1, 1, 0, 0, "Blue Door", 0, 0, 0);
  occupier_array.add_empty_space(1, {1152, 896, 0}, 0, 2, 1, 0);
  occupier_array.add_firm(1, {1152, 384, 0}, 0, 1, 1, 1, 1, 2, 1, 1, "Harbour Grill", 0, 0, 0);
  Firm& f = *occupier_array[a]->as_firm();
  f.add_unit(3), f.add_unit(4), f.add_room(2);
  f.add_message(1, "opened");
  f.add_income(FIN_REVENUE, 250, false);
  f.add_expense(FIN_FOOD_COST, 90, false);
  f.customer_history[kThisMonth] = 20, f.seat_history[kThisMonth] = 8;
  f.add_last_month_total(FIN_REVENUE, 400);
  f.ai_script = 1;
  std::strcpy(f.ai_script_name, "RIVAL1");

  ByteWriter w;
  city.write_saved(w);
  w.put_u16(u16(occupier_array.size()));
  for (i32 record = 1; record <= occupier_array.size(); ++record) occupier_array.write_occupier(w, u16(record));
  firm_array.write(w);
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"two_firms.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});

  firm_state_clear();
  game_play_res.release();
  city_res.deinit();
  building_res.deinit();
  firm_res.deinit();
  country_res.deinit();
  game_set.deinit();
}

const int firm_state_registered = kvfuzz::add_target({"firm_state", firm_state_run, firm_state_seeds, nullptr});

}  // namespace
