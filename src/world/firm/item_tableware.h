#pragma once
// What is laid on a table in front of a dining place: cutlery, plates,
// glasses, the dish. Each remembers the place it was put at.
#include "world/firm/item.h"

class ItemTableware : public Item {
 public:
  ItemTableware* as_tableware() override { return this; }
  // The item's image, then the place.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  i32 place = 0;  // the dining place's item record, 0 none
};

// Plates and cutlery of item class 1; their saved block adds nothing.
class ItemClass1 : public ItemTableware {
 public:
  ItemClass1* as_class1() override { return this; }
};

// A served dish (item class 8); its saved block adds nothing.
class ItemDish : public ItemTableware {
 public:
  ItemDish* as_dish() override { return this; }
};
