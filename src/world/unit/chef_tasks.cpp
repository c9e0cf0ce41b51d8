// What the chef's cooking steps share: the step times by cooking method
// and the memory of the tool last used for each kind of tool.
#include <cmath>

#include "game/tables/game_play_res.h"
#include "world/unit/unit_chef.h"

namespace {

// The COOKMETH multipliers, read once.
struct CookMethods {
  bool loaded = false;
  float prepare = 0, chop = 0, fry = 0, boil = 0, grill = 0, micro = 0, mix = 0, bake = 0;
};
CookMethods cook_methods;

const CookMethods& cook_method_rule() {
  if (!cook_methods.loaded) {
    const auto key = [](const char* name) { return float(gameplay_real(game_play_res.value("COOKMETH", name))); };
    cook_methods.prepare = key("PREPARET");
    cook_methods.chop = key("CMCHOP");
    cook_methods.fry = key("CMFRY");
    cook_methods.boil = key("CMBOIL");
    cook_methods.grill = key("CMGRILL");
    cook_methods.micro = key("CMMICRO");
    cook_methods.mix = key("CMMIX");
    cook_methods.bake = key("CMBAKE");
    cook_methods.loaded = true;
  }
  return cook_methods;
}

}  // namespace

void cook_step_time(i32 order, float base, float& out) {
  const CookMethods& m = cook_method_rule();
  switch (order) {
    case 25:
      out = base * m.chop;
      break;
    case 26:
      out = base * m.fry;
      break;
    case 27:
      out = base * m.boil;
      break;
    case 31:
      out = base * m.grill;
      break;
    case 34:
      out = base * m.micro;
      break;
    case 36:
      out = base * m.mix;
      break;
    case 38:
    case 111:
    case 113:
      out = base * m.bake;
      break;
    // Tea and coffee are made at once.
    case 101:
    case 102:
    case 103:
    case 105:
      out = 0;
      break;
    default:
      out = base;
  }
}

float cook_prepare_factor() { return cook_method_rule().prepare; }

void reset_cook_methods() { cook_methods = {}; }

i32 UnitChef::tool_slot(i32 tool_item_type) {
  switch (tool_item_type) {
    case 20:
      return 1;
    case 14:
      return 2;
    case 17:
      return 3;
    case 16:
      return 4;
    default:
      return 5;
  }
}

void UnitChef::clear_tool_memory(u32 item) {
  bool found = false;
  if (item)
    for (u32& slot : c.tool_memory)
      if (slot == item) {
        slot = 0;
        found = true;
        break;
      }
  if (!found)
    for (u32& slot : c.tool_memory) slot = 0;
}
