/*
 * Saves and loads a tableware item; a short image leaves its place unchanged.
 */
#include "world/firm/item_tableware.h"

void ItemTableware::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_i32(place);
}

bool ItemTableware::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(4)) return false;
  place = r.take_i32();
  return true;
}
