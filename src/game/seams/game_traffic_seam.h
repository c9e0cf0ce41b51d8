#pragma once
// What the game object asks of the roads, traffic and
// pedestrians: its tables and in-game arrays, and the visitors' month step.
#include "api/game_step_seam.h"

class GameTrafficSeam : public GameStepSeam {
 public:
  virtual void visitor_next_month() = 0;

  // ---- new games: the visitors of the walker emitters ----
  // A city's walker emitters (1-based), an emitter's kind (4 residential)
  // and how many visitors it is to own.
  virtual i32 city_emitter_count(i32 city) = 0;
  virtual i32 city_emitter(i32 city, i32 i) = 0;
  virtual u8 emitter_kind(i32 emitter) = 0;
  virtual i32 visitor_quota(i32 emitter) = 0;
  // VisitorArray::add: the record number of a new visitor of the city.
  virtual i32 add_visitor(i32 city) = 0;
  // Both emitter fields of the visitor.
  virtual void set_visitor_emitter(i32 visitor, i32 emitter) = 0;
  // WalkerEmitter::add_visitor and City::add_visitor.
  virtual void add_emitter_visitor(i32 emitter, i32 visitor) = 0;
  virtual void add_city_visitor(i32 city, i32 visitor) = 0;
};

GameTrafficSeam& game_traffic_seam();
void install_game_traffic_seam(GameTrafficSeam& seam);
