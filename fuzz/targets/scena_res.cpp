// A campaign's scenario archive (RESOURCE\CAMPAIGN<n>.RES) loaded whole as
// the campaign start loads it: every SCENARIO<i> record read into its
// scenario on the city, goal and restaurant tables, each record walked as
// the world set-up walks it, then unloaded. An archive that does not open
// is a fatal report.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz_target.h"
#include "game/end_cond.h"
#include "game/tables/city_res.h"
#include "game/tables/restaurant_name_res.h"
#include "lib/archive_folder.h"
#include "lib/res_writer.h"
#include "play/script/scena_res.h"

namespace {

void scena_res_tables() {
  static const bool loaded = [] {
    kvfuzz::open_demo_set({"CITY", "ECOND", "RESTNAME"});
    city_res.init();
    end_cond_res.init();
    restaurant_name_res.init();
    return true;
  }();
  (void)loaded;
}

void scena_res_walk(const ScenarioEntries& e, size_t& sum) {
  if (e.count && (!e.names || !e.values)) std::abort();
  for (u16 i = 0; i < e.count; ++i) sum += std::strlen(e.names[i]) + (e.values[i] ? std::strlen(e.values[i]) : 0);
}

void scena_res_goals(const ScenarioGoals& g, size_t& sum) {
  if (g.count && (!g.condition || !g.comparison || !g.first || !g.second || !g.restaurant || !g.factor)) std::abort();
  for (u16 i = 0; i < g.count; ++i) {
    if (g.condition[i] > end_cond_res.count()) std::abort();
    sum += size_t(g.condition[i]) + size_t(g.restaurant[i]);
  }
}

void scena_res_run(const u8* data, size_t size) {
  scena_res_tables();
  std::filesystem::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/CAMPAIGN1.RES", data, size);
  ScenaRes& res = scena_res[0];
  res.load("RESOURCE\\CAMPAIGN1.RES");
  kvfuzz::reached();
  size_t sum = 0;
  for (i32 i = 1; i <= res.count(); ++i) {
    const ScenarioDef* def = res.scenario(i);
    if (!def || def->id != u16(i)) std::abort();
    if (!std::memchr(def->title, 0, sizeof def->title) || !std::memchr(def->script_name, 0, sizeof def->script_name))
      std::abort();
    if (def->city_count && (!def->city_ids || !def->city_files)) std::abort();
    for (u16 c = 0; c < def->city_count; ++c) sum += def->city_ids[c];
    scena_res_walk(def->places, sum);
    scena_res_walk(def->restaurants, sum);
    scena_res_walk(def->recipes, sum);
    scena_res_walk(def->views, sum);
    scena_res_goals(def->win_goals, sum);
    scena_res_goals(def->lose_goals, sum);
  }
  if (res.scenario(0) || res.scenario(res.count() + 1)) std::abort();
  res.unload();
  static volatile size_t scena_res_sink;
  scena_res_sink = sum;
}

void scena_res_seeds(kvfuzz::Seeds& out) {
  for (const char* campaign : {"CAMPAIGN1", "CAMPAIGN2"}) {
    const std::string dir = kvfuzz::source_path(std::string("content/RESOURCE/") + campaign + ".RES.scripts");
    out.push_back({std::string(campaign) + ".RES", kvtools::pack_archive_folder(dir, kvtools::ArchiveKind::res_lx)});
  }
  // A record missing between two, one of another name, and an empty one.
  const std::string text = "Title: T\nStart: 2001, 2\nDuration: 5\nScript: S.TXT\nChance: 3\n-\n-\nd\n<end>\n";
  const kvtools::Bytes bytes(text.begin(), text.end());
  out.push_back({"gaps.RES", kvtools::make_res_lx({{"SCENARIO1", bytes}, {"OTHER", bytes}, {"SCENARIO3", {}}})});
  out.push_back({"empty.RES", kvtools::make_res_lx({})});
}

const int scena_res_registered = kvfuzz::add_target({"scena_res", scena_res_run, scena_res_seeds, nullptr});

}  // namespace
