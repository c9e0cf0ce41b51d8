#pragma once
// Makes a unit of a given type. Each class of unit registers its constructor
// under its type, so units of the classes of other peers (the staff) are made
// here without this folder including their headers.
#include <vector>

#include "world/unit/unit_types.h"

class UnitFactory {
 public:
  // A new unit of one class, owned by the caller.
  using Maker = Unit* (*)();

  // A type takes one constructor; a second one for it is a fatal error.
  void add(UnitType type, Maker maker);
  // A new unit of the type; null for a type nobody registered.
  Unit* create(UnitType type) const;

 private:
  struct Entry {
    UnitType type;
    Maker maker;
  };
  const Entry* find(UnitType type) const;

  std::vector<Entry> entries_;
};

extern UnitFactory unit_factory;
