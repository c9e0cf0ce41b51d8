// The cars' section of a saved game: the slot frame over the cars'
// records; the road pieces name their cars in the road network's stream.
#include <algorithm>
#include <memory>

#include "app/sys.h"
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

namespace {
// A stamp of the main loop's clock as its age plus one, so a load goes on
// from the clock it finds; 0 is kept for "none". Every stamp, 0 included,
// is a time (an age at the u32 limit, 49 days, is kept 1 ms short of it).
u32 stamp_age(u32 stamp) { return std::min(u32(sys.last_ms - stamp), u32(0xFFFFFFFE)) + 1; }
u32 stamp_of_age(u32 age) { return sys.last_ms - (age - 1); }
}  // namespace

bool CarArray::write(ByteWriter& w) const {
  if (!cars_.write_frame(w, kCarFrame, [&](const Car& car) { car.write_record(w); })) return false;
  // The traffic's own pace: cars owed to the street and when the last came
  // and went.
  w.put_i32(pending);
  w.put_u32(has_addition ? stamp_age(last_addition) : 0);
  // A removal pass is due from the clock's start on, so its stamp is never
  // "none".
  w.put_u32(stamp_age(last_removal));
  // Each car's sighting by the view and the game time it stopped: how long
  // it has gone unseen or stood decides when it is recycled, so a load that
  // forgot them would recycle every car at once (all unseen since the
  // clock's start) and give a stuck car a fresh wait.
  for (i32 n = 1; n <= cars_.size(); ++n)
    if (const Car* car = cars_.get(n)) {
      w.put_u32(u32(sys.last_ms - car->last_seen));  // every car has a sighting: no 0 for none
      w.put_u8(car->in_view);
      w.put_u8(car->recycle);
      w.put_u32(car->stopped_since);
    }
  return true;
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
  if (!ok) return false;
  const i32 owed = r.take_i32();
  const u32 added = r.take_u32(), removed = r.take_u32();
  if (!r.ok() || owed < 0) {
    deinit();
    return false;
  }
  for (i32 n = 1; n <= cars_.size(); ++n)
    if (Car* car = cars_.get(n)) {
      const u32 seen = r.take_u32();
      const u8 in_view = r.take_u8(), recycle = r.take_u8();
      const u32 stopped_since = r.take_u32();
      if (!r.ok() || in_view > 1 || recycle > 1) {
        deinit();
        return false;
      }
      car->last_seen = sys.last_ms - seen;
      car->in_view = in_view;
      car->recycle = recycle;
      car->stopped_since = stopped_since;
    }
  pending = owed;
  has_addition = added != 0;
  last_addition = has_addition ? stamp_of_age(added) : 0;
  // 0: a save that wrote the clock's start as "none"; its age is lost.
  last_removal = removed ? stamp_of_age(removed) : 0;
  return true;
}
