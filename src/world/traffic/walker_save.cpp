// The walkers' section of a saved game: the slot frame over the walkers'
// records, and what each walker needs again after it is read.
#include <memory>

#include "game/tables/model_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/walker.h"

namespace {

constexpr SlotFrame kWalkerFrame{4};

// Gives up a walker read before a refusal: it was never on a link or a
// road piece's list, so it lets go of neither.
void discard_walker(Walker* walker) {
  walker->f.on_link = 0;
  walker->f.road_piece = 0;
  delete walker;
}

}  // namespace

void Walker::relink_saved() {
  f.look.model = model_res.fit_body(f.look.model, f.look.model_class);
  f.look.model_set = model_res.fit_head(f.look.model_set, f.look.model_class);
  choose_anim_set();
  f.reserved_4 = 0;
  f.actor = f.proxy_actor = 0;
  // A walk state outside standing (0) and walking (1), the orders the
  // walk modes set, starts the clip again from a walk mode; a walker that
  // stands keeps its clip and its start, so the game goes on as saved.
  if (f.anim_order < 0) {
    set_anim_state(1);
    set_anim_state(0);
  } else if (f.anim_order > 1) {
    set_anim_state(0);
    set_anim_state(1);
  }
  const City* c = city_array[f.city];
  city_map = c ? c->get_city_map() : nullptr;
  map_object = city_map ? city_map->find_object_at(x, y, z) : nullptr;
}

bool WalkerArray::write(ByteWriter& w) const {
  return walkers_.write_frame(w, kWalkerFrame, [&](const Walker& walker) { walker.write_record(w); });
}

bool WalkerArray::read(ByteReader& r) {
  deinit();
  const bool read = walkers_.read_frame_or_release(
      r, kWalkerFrame,
      [&](i32, u16) -> Walker* {
        auto walker = std::make_unique<Walker>();
        if (!walker->read_record(r, nullptr)) {
          discard_walker(walker.release());
          return nullptr;
        }
        walker->relink_saved();
        return walker.release();
      },
      [](const Walker& walker) { return i64(walker.f.record_no); }, discard_walker);
  // The pedestrian count looks only at the walkers it was told of.
  if (read) refile_loaded();
  return read;
}
