// The scene of the two lovers and the final ending: each order plays its
// lead-in clips and completes, leaving the character in a held pose.
#include "world/unit/unit_orders_scene.h"

#include "core/angle.h"
#include "world/unit/unit.h"

namespace unit_orders {

namespace {

constexpr i32 kSceneIdle = 0, kSceneWalk = 11, kSceneTurn = 20, kSceneSitIdle = 32;
constexpr i32 kOvenTray = 86, kOvenMitt = 85;

// A scene order's clips: the lead-in, an optional second lead-in (the
// rest clip before the kiss), then the clip it completes in.
struct SceneRow {
  i32 lead = 0, second = 0, last = 0;
};

constexpr SceneRow scene_row(i32 order) {
  switch (order) {
    case 77:
      return {372, 373, 374};
    case 78:
      return {375, 376, 377};
    case 86:
      return {393, 0, 394};
    case 89:
      return {399, 0, 400};
    case 90:
      return {401, 0, 402};
    case 93:
      return {409, 0, kSceneSitIdle};
    case 94:
    case 95:
    case 96:
      return {410 + order - 94, 0, kSceneSitIdle};
    case 97:
    case 98:
      return {413 + order - 97, 0, kSceneIdle};
    default:
      break;
  }
  // 72-76 and 79-84 lead in with 362 .. 389 in pairs; 87 and 88 with 395, 397.
  if (order >= 72 && order <= 76) return {362 + 2 * (order - 72), 0, 363 + 2 * (order - 72)};
  if (order >= 79 && order <= 84) return {378 + 2 * (order - 79), 0, 379 + 2 * (order - 79)};
  if (order == 87 || order == 88) return {395 + 2 * (order - 87), 0, 396 + 2 * (order - 87)};
  return {};
}

}  // namespace

void begin_scene(Unit& u, ItemPlace*) {
  const SceneRow r = scene_row(u.f.cur_order.order);
  if (!r.lead) return;
  if (u.f.cur_order.order == 89) u.carry_item_by_name("End_wine", 'r', 10);
  u.set_action(r.lead);
}

i32 process_scene(Unit& u) {
  const SceneRow r = scene_row(u.f.cur_order.order);
  const i32 a = u.f.action.action;
  if (!r.lead) return 0;
  if (r.second && a == r.lead) {
    u.set_action(r.second);
    return 0;
  }
  if (a != (r.second ? r.second : r.lead)) return 0;
  u.set_action(r.last);
  return 1;
}

void begin_oven_out(Unit& u, ItemPlace*) {
  u.carry_item(kOvenTray, 'r', 10);
  u.carry_item(kOvenMitt, 'l', 10);
  u.set_action(390);
}

i32 process_oven_out(Unit& u) {
  switch (u.f.action.action) {
    case 390:
      u.carry_item_by_name("End_duck", 'l', 10);
      u.set_action(391);
      return 0;
    case 391:
      u.set_action(392);
      return 1;
    default:
      return 0;
  }
}

// Turns on the spot toward where it already faces: the turn ends at once.
void begin_put_down_duck(Unit& u, ItemPlace*) { u.set_action(kSceneTurn, i16(u.f.facing)); }

i32 process_put_down_duck(Unit& u) {
  switch (u.f.action.action) {
    case kSceneWalk:
    case kSceneTurn: {
      const i16 dir = u.f.cur_order.argument;
      if (ByteAngle(u.f.facing).dir8() != dir) {
        ByteAngle to;
        to.set_dir8(dir & 255);
        u.set_action(kSceneTurn, i16(to.value()));
      } else {
        u.set_action(404);
      }
      return 0;
    }
    case 404:
      u.release_hand('l', -10, false);
      u.carry_item(kOvenMitt, 'l', 10);
      u.set_action(405);
      return 0;
    case 405:
      u.set_action(406);
      return 1;
    default:
      return 0;
  }
}

void begin_ending_walk(Unit& u, ItemPlace*) { u.set_action(408); }

i32 process_ending_walk(Unit& u) {
  if (u.f.action.action == kSceneWalk || u.f.action.action == kSceneTurn) u.set_action(408);
  return 0;
}

}  // namespace unit_orders
