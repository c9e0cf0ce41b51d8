#pragma once
// Economy: the economy index, a float that drifts at random month by month
// inside [D − M, D + M] and is pulled back towards D (ECONOMY DEFLI and
// MAXDI). Companies read it as an interest rate in percent. Saved as
// section 3 of a saved game.
#include "platform/bytes.h"

class Economy {
 public:
  // Reads the constants and resets.
  void init();
  // Entering the city view: reads the constants again and keeps the index
  // (a drifted or loaded index would be lost otherwise).
  void start();
  void deinit() {}
  void reset() { index = default_index; }
  // With M at or below 0 the index stays at D.
  void next_month();
  void write(ByteWriter& w) const;
  bool read(ByteReader& r);

  float index = 0;

  static float default_index;  // ECONOMY DEFLI
  static float max_distance;   // ECONOMY MAXDI
};

extern Economy economy;
