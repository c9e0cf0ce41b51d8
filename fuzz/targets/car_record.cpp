// A car's record in the saved-game form (first byte even), or the cars'
// section of a saved game (odd), read into a test city (Harbourton) whose
// one map node holds a graph with a row of straight road pieces; what
// loads is then driven for a few frames and ended, as the traffic step
// would.
#include <cstdlib>

#include "app/sys.h"
#include "fuzz_target.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_map.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"

namespace {

// Frames of 0.1 s for the cars' steps.
template <class Step>
void car_record_drive(int frames, Step&& step) {
  const u32 saved_ms = sys.game_ms, saved_step = sys.clock_step;
  const i16 saved_speed = sys.speed;
  sys.clock_step = 100, sys.speed = 1;
  for (int i = 0; i < frames; ++i) {
    sys.game_ms += 100;
    step();
  }
  sys.game_ms = saved_ms, sys.clock_step = saved_step, sys.speed = saved_speed;
}

// A loaded section writes what it read, reads that again, and its cars
// drive and end.
void car_record_section(ByteReader& r) {
  if (!car_array.read(r)) {
    if (car_array.size() != 0) std::abort();  // a refusal keeps nothing
    return;
  }
  kvfuzz::reached();
  ByteWriter first, second;
  if (!car_array.write(first)) std::abort();
  ByteReader again(first.bytes());
  if (!car_array.read(again) || !car_array.write(second) || first.bytes() != second.bytes()) std::abort();
  car_record_drive(4, [] {
    for (i32 n = 1; n <= car_array.size(); ++n)
      if (Car* car = car_array[n]) car->process();
  });
  car_array.deinit();
}

void car_record_run(const u8* data, size_t size) {
  kvfuzz::road_row_city();
  if (size < 1) return;
  ByteReader r(data + 1, size - 1);
  if (data[0] % 2) {
    car_record_section(r);
  } else {
    Car car;
    if (!car.read_record(r)) return;
    kvfuzz::reached();
    car_record_drive(4, [&] { car.process(); });
    ByteWriter w;
    car.write_record(w);
    car.deinit();
  }
  // Links the cars counted themselves on are left as the loaded graph had them.
  PathNodes* g = kvfuzz::road_row_city().get_city_map()->get_node(1)->path_nodes;
  for (i32 l = 1; l <= g->get_link_count(); ++l) g->get_link(l)->occupancy = 0;
}

void car_record_seeds(kvfuzz::Seeds& out) {
  City& city = kvfuzz::road_row_city();
  RoadPiece& first = *city.road_system->get_piece(1);
  const u32 n = car_array.create_car(first.x, first.y, first.z, 1, &first);
  car_array.place_car(n, &first, first.lane_nodes[0]);
  Car& car = *car_array[i32(n)];
  const auto add = [&](const std::string& name) {
    ByteWriter w;
    w.put_u8(0);
    car.write_record(w);
    kvfuzz::Bytes bytes = w.take();
    out.push_back({name + ".bin", bytes});
    out.push_back({name + "_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
  };
  add("placed");
  car_record_drive(6, [&] { car.process(); });
  add("driving");
  const u32 piece = car.road_piece;
  car.road_piece = 0;
  add("no_piece");
  car.road_piece = piece;

  // The section: a driving car, a freed slot and a car on the next piece.
  RoadPiece& second = *city.road_system->get_piece(2);
  const u32 gone = car_array.create_car(second.x, second.y, second.z, 1, &second);
  car_array.place_car(gone, &second, second.lane_nodes[0]);
  const u32 next = car_array.create_car(second.x, second.y, second.z, 1, &second);
  car_array.place_car(next, &second, second.lane_nodes[0]);
  car_array.del_car(gone);
  ByteWriter section;
  section.put_u8(1);
  if (!car_array.write(section)) std::abort();
  kvfuzz::Bytes bytes = section.take();
  out.push_back({"section.bin", bytes});
  out.push_back({"section_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 1), true});
  car_array.deinit();
}

const int car_record_registered = kvfuzz::add_target({"car_record", car_record_run, car_record_seeds, nullptr});

}  // namespace
