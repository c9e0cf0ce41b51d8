#pragma once
// What the city view benchmarks share beside the demo city of
// demo_city_view.h: the device at 1024 x 768, and a synthetic city of
// 128 x 128 tiles beside the demo city: a flat ground node carrying the road grid of
// the road benchmarks (bench/support/synthetic_city), decor, and cars and
// pedestrians of the demo's models.
#include <filesystem>

#include "core/camera3d.h"
#include "platform/types.h"

class City;

namespace kvbench {

// The device in a 1024 x 768 window on SDL's offscreen driver.
bool start_view_screen();

// One frame of 16 ms on the shell's clocks.
void advance_view_frame();
// The city shown from the camera, after warm-up frames that make and place
// every actor.
void show_city(i32 record, const Camera3D& camera, i32 warm_frames);

class SyntheticViewCity {
 public:
  static constexpr i32 kTiles = 128;
  // A working folder under /tmp linking the demo data, whose MAP folder
  // also holds the flat map `map_name` (up to 8 letters): the second CITY
  // record is pointed at it. The demo city opens from there
  // (open_demo_city_view with the people).
  explicit SyntheticViewCity(const char* map_name);
  ~SyntheticViewCity();
  SyntheticViewCity(const SyntheticViewCity&) = delete;
  SyntheticViewCity& operator=(const SyntheticViewCity&) = delete;

  // The city with its roads, `decor` pieces of the demo decor, `cars` cars
  // on the roads and `walkers` pedestrians in the streets, then shown by
  // the city view; its record.
  i32 build(i32 decor, i32 cars, i32 walkers);
  City* city() const;
  float extent() const { return float(kTiles) * 256.0f; }

 private:
  std::filesystem::path work_;
  std::string map_;
  char kept_map_[9] = {};
  i32 record_ = 0;
};

// Every car and pedestrian of the city drawn in the last frame, as the
// stride treats those in sight.
void mark_movers_visible(City& c);

}  // namespace kvbench
