// The saved records of street lights (world object and 42-byte block) and
// traffic lights (world object and state byte), picked by the first byte:
// read as the saved-game loader reads them into a light of a test city,
// then written again and updated or shown. With bit 2 of the first byte the
// whole sections: the street lights' slot frame, or the traffic lights
// restored into three lights the road network would have made.
#include <cstdlib>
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

void light_sections_run(u8 kind, ByteReader& r) {
  ByteWriter w;
  if (kind & 1) {
    for (int i = 0; i < 3; ++i) traffic_light_array.add(1, 1, 1, 1);
    const bool ok = traffic_light_array.read(r);
    if (ok) traffic_light_array.write(w);
    traffic_light_array.deinit();
    city_array[1]->traffic_lights.clear();
    if (ok) kvfuzz::reached();
    return;
  }
  const bool ok = street_light_array.read(r);
  if (ok) {
    street_light_array.process();
    if (!street_light_array.write(w)) std::abort();
    street_light_array.deinit();
    ByteReader again(w.data(), w.size());
    if (!street_light_array.read(again)) std::abort();
    kvfuzz::reached();
  }
  street_light_array.deinit();
}

void light_records_run(const u8* data, size_t size) {
  if (size < 1) return;
  light_records_world();
  ByteReader r(data + 1, size - 1);
  if (data[0] & 4) {
    light_sections_run(data[0], r);
    return;
  }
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

  // The sections: two street lights, the first gone; three traffic lights,
  // the second gone.
  for (int i = 0; i < 2; ++i) street_light_array[street_light_array.add_light(1)]->set_location(5, 6, 0, 0, 1);
  street_light_array.remove_light(1);
  ByteWriter streets;
  streets.put_u8(4);
  street_light_array.write(streets);
  kvfuzz::Bytes street_section = streets.take();
  out.push_back({"street_section.bin", street_section});
  out.push_back({"street_section_cut.bin", kvfuzz::Bytes(street_section.begin(), street_section.end() - 2), true});
  street_light_array.deinit();
  city_array[1]->street_lights.clear();
  for (int i = 0; i < 3; ++i) traffic_light_array.add(1, 1, 1, 1);
  traffic_light_array.remove_light(2);
  ByteWriter signals;
  signals.put_u8(5);
  traffic_light_array.write(signals);
  kvfuzz::Bytes signal_section = signals.take();
  out.push_back({"signal_section.bin", signal_section});
  kvfuzz::Bytes unknown = signal_section;
  unknown[1 + 8] = 9;  // a record number without a light
  out.push_back({"signal_section_unknown_light.bin", unknown, true});
  traffic_light_array.deinit();
  city_array[1]->traffic_lights.clear();
}

const int light_records_registered =
    kvfuzz::add_target({"light_records", light_records_run, light_records_seeds, nullptr});

}  // namespace
