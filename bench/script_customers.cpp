// The customers' dialogue scripts: one frame of 200 seated special guests,
// each running the recipe teller's script, which waits for the player's
// click on its guest, against the same tests made directly from C++. The
// figure is what each such guest adds to a frame of the restaurant.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "bench_main.h"
#include "play/script/es_state.h"
#include "play/script/game_event_sys.h"
#include "play/script/script_commands.h"
#include "view/city_view.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr int kGuests = 200;
constexpr i32 kGuestBenchType = 10;  // a type without a class in the game
class GuestBenchUnit final : public Unit {};

std::vector<std::unique_ptr<ScriptStatementCompile>> guest_roots;
std::vector<Unit*> guest_units;

std::string teller_script() {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/content/RESOURCE/SSCRIPT.RES.scripts/TELL_RECIPE_1.TXT");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void guest_script_frames(benchmark::State& state) {
  ScriptOwner owner;
  owner.context = kScriptCustomer;
  for (auto _ : state)
    for (size_t i = 0; i < guest_roots.size(); ++i) {
      owner.unit = guest_units[i];
      benchmark::DoNotOptimize(guest_roots[i]->execute(owner));
    }
}

// The same by hand: the used flag, the seated guest's arrow and key, the
// click on the city view.
struct DirectGuest {
  Unit* unit = nullptr;
  i32 done = 0;
  bool frame() const {
    if (done == 1 || !city_view.adventure_mode) return false;
    if (!(unit->f.flags & Unit::kSeated)) return false;
    u32 arrow = 0;
    char hand = 0;
    if (!unit->find_carried_item(87, arrow, hand)) unit->hold_prop(87, 9, nullptr, 1);
    if (!game_event_sys.find_event(unit->f.record_no, 2)) game_event_sys.add_event(unit->f.record_no, 2);
    return mouse.single_click_in_area(0, 0, 1023, 767, 0) != 0;
  }
};
std::vector<DirectGuest> direct_guests;

void direct_guest_frames(benchmark::State& state) {
  for (auto _ : state)
    for (const DirectGuest& g : direct_guests) benchmark::DoNotOptimize(g.frame());
}

void guest_bench_setup() {
  register_unit_class(kGuestBenchType, [] { return static_cast<Unit*>(new GuestBenchUnit); });
  city_view.adventure_mode = 1;
  const std::string text = teller_script();
  for (int i = 0; i < kGuests; ++i) {
    Unit& u = *unit_array[unit_array.add(kGuestBenchType)];
    u.f.flags |= Unit::kSeated;
    guest_units.push_back(&u);
    auto root = std::make_unique<ScriptStatementCompile>();
    if (!root->compile(text.c_str(), false)) std::printf("%s\n", root->get_message().c_str());
    guest_roots.push_back(std::move(root));
    direct_guests.push_back({&u, 0});
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "one frame of 200 seated special guests running the recipe teller's dialogue script "
                              "(waiting for a click on the guest) against the same tests made directly from C++");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  guest_bench_setup();
  benchmark::RegisterBenchmark("guest_scripts_200", guest_script_frames);
  benchmark::RegisterBenchmark("direct_guests_200", direct_guest_frames);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatio (aim: 200 guests under 0.5 ms a frame):\n");
  reporter.print_ratio("scripts / direct calls", "guest_scripts_200", "direct_guests_200");
  benchmark::Shutdown();
  guest_roots.clear();
  return 0;
}
