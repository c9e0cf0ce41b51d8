#pragma once
// What picks the exterior upgrade items a restaurant of the title world is
// linked with: three selector values the item and the restaurant must
// share.
#include "platform/types.h"

struct UpgradeSelectors {
  i32 value[3] = {};
  bool operator==(const UpgradeSelectors&) const = default;
};

// A firm upgrade item as the title world reads it.
struct UpgradeItemUse {
  float price_factor = 0;
  UpgradeSelectors selectors;
};
