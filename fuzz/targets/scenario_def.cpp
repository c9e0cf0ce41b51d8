// One scenario definition text of a campaign archive read into its record
// with the city, goal and restaurant tables loaded: every list the record
// counts is there, every text ends within its field, and clearing frees it.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "game/end_cond.h"
#include "game/tables/city_res.h"
#include "game/tables/restaurant_name_res.h"
#include "play/script/scena_res.h"

namespace {

void scenario_def_tables() {
  // The static's initialiser runs on the first call only, so later runs reuse the loaded tables.
  // The set is opened before the three init calls that read from it.
  static const bool loaded = [] {
    kvfuzz::open_demo_set({"CITY", "ECOND", "RESTNAME"});
    city_res.init();
    end_cond_res.init();
    restaurant_name_res.init();
    return true;
  }();
  (void)loaded;
}

// Names and values are parallel arrays indexed by the same entry number; both may be null only
// when the count is 0. A null value is accepted, but one that is there must hold 1 to 999
// characters.
void scenario_def_check_entries(const ScenarioEntries& e) {
  if (e.count && (!e.names || !e.values)) std::abort();
  for (u16 i = 0; i < e.count; ++i) {
    if (!e.names[i]) std::abort();
    if (e.values[i] && (e.values[i][0] == 0 || std::strlen(e.values[i]) >= 1000)) std::abort();
  }
}

// The six goal columns share one index. A comparison is -1, 0 or 1, and a condition may be 0 or
// any number up to the goal table's count.
void scenario_def_check_goals(const ScenarioGoals& g) {
  if (g.count && (!g.condition || !g.comparison || !g.first || !g.second || !g.restaurant || !g.factor)) std::abort();
  for (u16 i = 0; i < g.count; ++i)
    if (g.comparison[i] < -1 || g.comparison[i] > 1 || g.condition[i] > end_cond_res.count()) std::abort();
}

void scenario_def_run(const u8* data, size_t size) {
  scenario_def_tables();
  ScenarioDef def;
  // No result is looked at, so the checks below have to hold for malformed and empty text as well.
  parse_scenario(data, size, def);
  kvfuzz::reached();
  if (std::memchr(def.title, 0, sizeof def.title) == nullptr) std::abort();
  if (std::memchr(def.script_name, 0, sizeof def.script_name) == nullptr) std::abort();
  if (!def.description) std::abort();
  if (def.city_count && (!def.city_ids || !def.city_files)) std::abort();
  // An id of 0 passes; only one beyond the city table's count aborts.
  for (u16 i = 0; i < def.city_count; ++i)
    if (def.city_ids[i] > city_res.count()) std::abort();
  scenario_def_check_entries(def.places);
  scenario_def_check_entries(def.restaurants);
  scenario_def_check_entries(def.recipes);
  scenario_def_check_entries(def.views);
  scenario_def_check_goals(def.win_goals);
  scenario_def_check_goals(def.lose_goals);
  // Clearing must leave a null description and zero counts, not just freed memory.
  clear_scenario(def);
  if (def.description || def.city_count || def.places.count || def.win_goals.count || def.lose_goals.count)
    std::abort();
}

void scenario_def_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/CAMPAIGN1.RES.scripts", false);
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/CAMPAIGN2.RES.scripts", false);
  auto text = [&](const char* name, const std::string& t) { out.push_back({name, kvfuzz::Bytes(t.begin(), t.end())}); };
  // Shared by two seeds: a city with a map file and one without, an empty R block before a filled
  // one, and entries with and without a value.
  const std::string sections =
      "C\nh\nHarbourton = H.MAP\nNowhere\n<end>\nP\nh\nArena = A.TXT, X\nStage\n<end>\n"
      "R\nh\n<end>\nR\nh\nSTEAK1 = BEEF, 2\n<end>\nV\nh\nCity = Harbourton\n<end>\n";
  text("lf_ends_negative_after_equals.txt",
       "Title: T\nStart: 2001, 2\nDuration: 5\nScript: S.TXT\nChance: 3\n-\n-\nrun   of    blanks\n<end>\n" + sections +
           "G\nh\nMonthly Profit = -5, 1\nGame Score + 1, 2, The Copper Pot, 0.5\n<end>\nL\nh\n<END>\n");
  text("cut_in_description.txt", "Title: T\r\nStart: -1, 0, 0, 0, 0\r\nDuration: 1\r\nScript\r\n\r\n-\r\n-\r\nno end");
  // Ends right after the plus sign, so the last goal has no number.
  text("cut_in_goals.txt", "Title\nStart\nDuration\nScript\nChance\n-\n-\n<end>\n" + sections + "G\nh\nGame Score +");
  // The first start number does not fit in 32 bits, and the second is no number at all.
  text("long_line.txt", "Title: " + std::string(1200, 'T') + "\nStart: 99999999999, x, -3\n");
}

const int scenario_def_registered = kvfuzz::add_target({"scenario_def", scenario_def_run, scenario_def_seeds, nullptr});

}  // namespace
