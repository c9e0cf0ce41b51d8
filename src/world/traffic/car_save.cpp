// The cars' section of a saved game: the slot frame over the cars'
// records; the road pieces name their cars in the road network's stream.
#include <memory>

#include "platform/bytes.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"

namespace {

constexpr SlotFrame kCarFrame{4};

// Gives up a car read before a refusal: it was never listed on a link,
// and its piece's list is the road network's.
void discard_car(Car* car) {
  car->inited = 0;
  delete car;
}

}  // namespace

bool CarArray::write(ByteWriter& w) const {
  return cars_.write_frame(w, kCarFrame, [&](const Car& car) { car.write_record(w); });
}

bool CarArray::read(ByteReader& r) {
  deinit();
  const bool ok = cars_.read_frame_or_release(
      r, kCarFrame,
      [&](i32, u16) -> Car* {
        auto car = std::make_unique<Car>();
        if (!car->read_record(r)) {
          discard_car(car.release());
          return nullptr;
        }
        return car.release();
      },
      [](const Car& car) { return i64(car.number); }, discard_car);
  refile_links();
  return ok;
}
