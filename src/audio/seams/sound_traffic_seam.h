#pragma once
// What the car ambience asks of the city's traffic: its cars.
#include "platform/types.h"

struct SoundCar {
  float speed = 0;
  u32 last_visible_ms = 0;   // system milliseconds when last drawn
  bool actor_alive = false;  // its actor is still in the view's list
};

class SoundTrafficSeam {
 public:
  virtual ~SoundTrafficSeam() = default;
  // The cars of the shown city, 1..car_count().
  virtual i32 car_count() = 0;
  virtual SoundCar car(i32 n) = 0;
};

SoundTrafficSeam& sound_traffic_seam();
void install_sound_traffic_seam(SoundTrafficSeam& seam);
