/*
 * Keeps a list of type and constructor pairs that add fills and create searches from the front, so
 * types must be registered before units are made.
 */
#include "world/unit/unit_factory.h"

#include "core/err.h"

UnitFactory unit_factory;

void UnitFactory::add(UnitType type, Maker maker) {
  if (find(type)) err.fatal("UnitFactory: unit type %d has a constructor already", type);
  entries_.push_back({type, maker});
}

Unit* UnitFactory::create(UnitType type) const {
  const Entry* entry = find(type);
  return entry ? entry->maker() : nullptr;
}

const UnitFactory::Entry* UnitFactory::find(UnitType type) const {
  for (const Entry& e : entries_)
    if (e.type == type) return &e;
  return nullptr;
}
