#pragma once
// What the game object, the shell and the sound ask of the roads, traffic
// and pedestrians. The lane tables load and release here, the car array
// starts and ends with a game; walkers and visitors answer as an empty city
// until they exist.
#include "app/seams/traffic_seam.h"
#include "audio/seams/sound_traffic_seam.h"
#include "game/seams/game_traffic_seam.h"

class GameTrafficLink final : public GameTrafficSeam {
 public:
  void load(ResStep step) override;
  void release(ResStep step) override;
  // The street and traffic light arrays and the car array.
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }

  void visitor_next_month() override;
  i32 city_emitter_count(i32 city) override;
  i32 city_emitter(i32 city, i32 i) override;
  u8 emitter_kind(i32 emitter) override;
  i32 visitor_quota(i32 emitter) override;
  i32 add_visitor(i32 city) override;
  void set_visitor_emitter(i32 visitor, i32 emitter) override;
  void add_emitter_visitor(i32 emitter, i32 visitor) override;
  void add_city_visitor(i32 city, i32 visitor) override;
};

class TrafficLink final : public TrafficSeam {
 public:
  void process_cars() override;
};

// The cars of the city the view shows.
class SoundTrafficLink final : public SoundTrafficSeam {
 public:
  i32 car_count() override;
  SoundCar car(i32 n) override;
};
