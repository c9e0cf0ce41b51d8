#pragma once
// The owner object of an upgrade actor in the upgrade panel's previews:
// type 47 (an upgrade record), and its drawing keeps the record's model
// from being released while it is shown.
#include "game/tables/firm_upgrade_item_res.h"
#include "game/world_object.h"

class UgUpgradeOwner final : public WorldObject {
 public:
  static constexpr u32 kType = 47;

  explicit UgUpgradeOwner(u16 id) : upgrade(id) { set_type(kType); }
  void update() override {
    if (firm_upgrade_item_res.has_id(upgrade)) firm_upgrade_item_res[upgrade].touch();
  }

  u16 upgrade = 0;
};
