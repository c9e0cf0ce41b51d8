/*
 * Keeps one economy index and moves it a random step each month within a band around a default.
 * start reads the default and the half-width from the game play table, and must run before reset
 * or next_month can use them. The index alone is saved.
 */
#include "game/economy.h"

#include "core/misc.h"
#include "game/tables/game_play_res.h"
#include "game/saved_image.h"

Economy economy;
float Economy::default_index = 0;
float Economy::max_distance = 0;

void Economy::init() {
  start();
  reset();
}

void Economy::start() {
  default_index = float(gameplay_real(game_play_res.value("ECONOMY", "DEFLI")));
  max_distance = float(gameplay_real(game_play_res.value("ECONOMY", "MAXDI")));
}

void Economy::next_month() {
  const float d = default_index, m = max_distance;
  // Without a range there is nothing to drift in (and nothing to divide by).
  if (!(m > 0)) {
    index = d;
    return;
  }
  const int r = misc.random(101);
  // p is the index's place in the band, from 0 at the bottom to 100 at the top. With d = 8, m = 4
  // and index 10 it is 75, so only a draw above 75 raises the index and one below lowers it: the
  // further from d, the stronger the pull back.
  const float p = (index - d + m) * 100.0f / (2.0f * m);
  const float s = float(misc.random(10) + 1) / 10.0f;
  if (float(r) > p)
    index += s;
  else if (float(r) < p)
    index -= s;
  if (index < d - m) index = d - m;
  if (index > d + m) index = d + m;
}

void Economy::write(ByteWriter& w) const {
  u8 image[4];
  le::put(image, index);
  put_saved_image(w, image, sizeof image);
}

bool Economy::read(ByteReader& r) {
  const u8* image = take_saved_image(r, 4);
  // A failed read leaves the index as it was.
  if (!image) return false;
  le::get(image, index);
  return true;
}
