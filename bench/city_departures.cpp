// Visitors leaving their walker emitters on the demo city as a new game
// opens it, from the city view's starting camera:
// - the longest world step (`CityView::process`) of the first three game
//   hours at 60 frames a second, aim under 50 ms;
// - one departure try at the fullest emitter with its spawn points in view
//   (as they are when the camera stands over them):
//   the game's (the visitor taken out by its slot, the emitter left after
//   its first refusal) against the loop as first written (every waiting
//   visitor tried in turn, each found by a scan of the list).
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "api/view_api.h"
#include "support/demo_city_view.h"
#include "support/silent_seams.h"
#include "support/view_bench_city.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/departure_plain.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace {

double departure_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Every actor seen: the spawn points of every emitter are in view.
class AllInView : public SilentViewApi {
 public:
  bool city_actor_in_view(u32) override { return true; }
};

// The waiting list of `em` from its end, as the departure round walks it;
// `plain` tries every visitor with the first loop, else the game's rule.
// Answers the tries made.
i32 try_departures(WalkerEmitter& em, bool plain) {
  i32 tries = 0;
  for (i32 pos = em.waiting_count(); pos > 0;) {
    Visitor* v = em.get_waiting(pos);
    pos = std::min(pos - 1, em.waiting_count());
    if (!v || v->f.walker || v->f.unit || !v->f.emitter || v->party || v->age_class() == 1) continue;
    ++tries;
    if (plain ? roadtest::literal_leave_emitter(*v, 1) != 0 : v->leave_emitter(1) != 0) break;
    if (!plain && !em.spawn_hidden()) break;
  }
  return tries;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::Initialize(&argc, argv);
  if (!kvbench::start_view_screen()) {
    std::printf("no device: nothing measured\n");
    return 0;
  }
  const i32 record = kvbench::open_demo_city_view(true);
  if (!record) {
    std::printf("no demo city (Harbourton.MAP in the working folder): nothing measured\n");
    return 0;
  }
  City& city = *city_array[record];
  walker_array.init();
  visitor_array.init();
  game.create_visitors();
  size_t waiting = 0;
  WalkerEmitter* fullest = nullptr;
  for (u16 e : city.walker_emitters)
    if (WalkerEmitter* em = walker_emitter_array[e]) {
      waiting += size_t(em->waiting_count());
      if (!fullest || em->waiting_count() > fullest->waiting_count()) fullest = em;
    }
  kvbench::show_city(record, *city_view.default_camera, 2);
  size_t in_view = 0;
  for (u16 e : city.walker_emitters)
    if (const WalkerEmitter* em = walker_emitter_array[e]; em && !em->spawn_hidden())
      in_view += size_t(em->waiting_count());
  std::printf("demo city: %zu emitters, %zu visitors waiting (%zu where the spawn points are in view), population %u\n",
              city.walker_emitters.size(), waiting, in_view, city.population);

  // The first three game hours of the city view's world step.
  misc.set_seed(115);
  sys.speed = 1;
  game_clock.minute = 11 * 60;
  // Three game hours at 4 game minutes a game second, 60 frames a second.
  const i32 frames = kvbench::smoke() ? 120 : 3 * 60 / 4 * 60;
  double longest = 0, total = 0;
  i32 longest_at = 0;
  for (i32 i = 0; i < frames; ++i) {
    kvbench::advance_view_frame();
    game_clock.minute += float(sys.clock_step) * 4.0f / 1000.0f;
    const double t0 = departure_cpu_ms();
    city_view.process();
    const double ms = departure_cpu_ms() - t0;
    total += ms;
    if (ms > longest) longest = ms, longest_at = i;
  }
  std::printf(
      "  world step, %d frames from 11:00: longest %.2f ms at frame %d (aim under 50), mean %.3f ms; %zu walking\n",
      frames, longest, longest_at, total / frames, city.walkers.size());

  // One try at the fullest emitter, its spawn points in view.
  if (fullest) {
    AllInView all;
    ViewApi& shown = view_api();
    install_view_api(all);
    double t0 = departure_cpu_ms();
    const i32 game_tries = try_departures(*fullest, false);
    const double game_ms = departure_cpu_ms() - t0;
    // The first loop's try is quadratic: a smoke run tries a short list.
    if (kvbench::smoke())
      while (fullest->waiting_count() > 500) fullest->remove_waiting(1);
    t0 = departure_cpu_ms();
    const i32 plain_tries = try_departures(*fullest, true);
    const double plain_ms = departure_cpu_ms() - t0;
    install_view_api(shown);
    std::printf(
        "  departure at an emitter in view, %d waiting: first loop %d tries %.2f ms, game %d tries %.3f ms, %.0fx\n",
        fullest->waiting_count(), plain_tries, plain_ms, game_tries, game_ms, plain_ms / std::max(game_ms, 1e-3));
  }
  kvbench::close_demo_city_view(true);
  benchmark::Shutdown();
  return 0;
}
