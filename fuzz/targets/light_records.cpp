// The saved records of street lights (world object and 42-byte block) and
// traffic lights (world object and state byte), picked by the first byte:
// read as the saved-game loader reads them into a light of a test city,
// then written again and updated or shown.
#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/street_light_res.h"
#include "game/tables/traffic_light_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"

namespace {

// Harbourton (city 1) of the demo tables with the light tables, made once a
// process.
void light_records_world() {
  static const bool made = [] {
    kvfuzz::open_demo_set({"COUNTRY", "CITY", "TLIGHT", "SLIGHT"});
    kvfuzz::write_blank_scene_map("HARBOUR", 8, 8);
    country_res.init();
    city_res.init();
    traffic_light_res.init();
    street_light_res.init();
    kvfuzz::parse_city_constants();
    city_array.add(8, 8, 1);
    return true;
  }();
  (void)made;
}

void light_records_run(const u8* data, size_t size) {
  if (size < 1) return;
  light_records_world();
  ByteReader r(data + 1, size - 1);
  ByteWriter w;
  if (data[0] & 1) {
    const i32 n = traffic_light_array.add(1, 1, 1, u8(1 + (data[0] >> 1 & 1)));
    TrafficLight& light = *traffic_light_array[n];
    const bool ok = light.read_record(r);
    if (ok) {
      light.write_record(w);
      light.set_state(TrafficLight::kShowAgain);
    }
    traffic_light_array.deinit();
    city_array[1]->traffic_lights.clear();
    if (ok) kvfuzz::reached();
    return;
  }
  StreetLight light;
  if (!light.read_record(r)) return;
  light.write_record(w);
  light.update_at(1140.1f, 0.1f);
  light.apply_to_actors();
  kvfuzz::reached();
}

void light_records_seeds(kvfuzz::Seeds& out) {
  light_records_world();
  const i32 s = street_light_array.add_light(1);
  StreetLight& street = *street_light_array[s];
  street.set_location(100, 200, 3, 0.5f, 1);
  street.update_at(1200, 60);
  ByteWriter a;
  a.put_u8(0);
  street.write_record(a);
  kvfuzz::Bytes bytes = a.take();
  out.push_back({"street.bin", bytes});
  out.push_back({"street_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 1), true});
  street_light_array.deinit();

  for (const u8 kind : {1, 2}) {
    const i32 t = traffic_light_array.add(1, 1, 1, kind);
    TrafficLight& light = *traffic_light_array[t];
    light.set_position(10, 20, 0);
    light.set_state(TrafficLight::kCaution);
    ByteWriter b;
    b.put_u8(u8(1 | (kind - 1) << 1));
    light.write_record(b);
    out.push_back({kind == 1 ? "car_signal.bin" : "walker_signal.bin", b.take()});
    traffic_light_array.deinit();
  }
}

const int light_records_registered =
    kvfuzz::add_target({"light_records", light_records_run, light_records_seeds, nullptr});

}  // namespace
