// The stair walk: seven waypoints through the stairs item, then the move
// to the storey above or below.
#include <array>
#include <cmath>

#include "core/misc.h"
#include "game/tables/game_play_const.h"
#include "gfx/matrix4.h"
#include "platform/math/mtk.h"
#include "world/firm/floor.h"
#include "world/firm/item_place.h"
#include "world/unit/unit.h"
#include "world/unit/unit_move.h"
#include "world/unit/unit_order.h"

namespace {

// Filled at program start from the first flight's x, the landing's height
// and the storey height.
struct StairTables {
  std::array<StairPoint, 6> up, down, down_special;

  StairTables(float fx, float landing, float storey) {
    const float lx = fx - 32;  // the second flight's x
    up = {{{fx, -8, 0, 4},
           {fx, 72, landing, 4},
           {fx, 96, landing, 4},
           {lx, 96, landing, 6},
           {lx, 88, landing, 0},
           {lx, 8, storey, 0}}};
    const float drop = landing - storey;
    down = {{{16, 8, 0, 4},
             {16, 88, drop, 4},
             {16, 128, drop, 4},
             {112, 128, drop, 2},
             {112, 72, drop, 0},
             {112, -8, -storey, 0}}};
    down_special = down;
    for (StairPoint& p : down_special) p.z += storey;
  }
};

const StairTables kStairs(80, 64, Floor::kStoreyHeight);

// Which table and point an action walks to; -1 for the exit actions.
i32 stair_point_of(i32 action, const std::array<StairPoint, 6>*& table) {
  if (action >= 42 && action <= 47) return table = &kStairs.up, action - 42;
  if (action >= 56 && action <= 61) return table = &kStairs.up, action - 56;
  if (action >= 49 && action <= 54) return table = &kStairs.down, action - 49;
  if (action >= 63 && action <= 68) return table = &kStairs.down_special, action - 63;
  table = nullptr;
  return -1;
}

bool is_flight(i32 a) { return a == 43 || a == 47 || a == 57 || a == 61 || a == 50 || a == 54 || a == 64 || a == 68; }
bool turns_first(i32 a) { return a == 45 || a == 46 || a == 52 || a == 53 || a == 59 || a == 60 || a == 66 || a == 67; }

}  // namespace

const std::array<StairPoint, 6>& stair_table(i32 which) {
  return which == 0 ? kStairs.up : which == 1 ? kStairs.down : kStairs.down_special;
}

StairPoint stair_world_point(const StairPoint& p, i32 cell_x, i32 cell_y, i32 dir) {
  D3DMATRIX rot;
  matrix_rotation_z(rot, float(dir) * 3.14159265f / 4.0f);
  D3DVECTOR out;
  point_transform(out, D3DVECTOR{p.x - 64, p.y - 72, 0}, rot);
  return {out.x + 64 + float(cell_x * 16), out.y + 72 + float(cell_y * 16), p.z, (p.dir + dir) & 7};
}

bool Unit::move_toward_3d(float tx, float ty, float tz, float s) {
  const float cx = f.pos_x + 16, cy = f.pos_y + 16, cz = f.pos_z;
  const float dx = tx - cx, dy = ty - cy, dz = tz - cz;
  const i32 dist = misc.isqrt(i32(dx * dx + dy * dy + dz * dz));
  if (float(dist) < s) {
    f.pos_x = tx - 16, f.pos_y = ty - 16, f.pos_z = tz;
    return true;
  }
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  f.pos_x += dx / len * s, f.pos_y += dy / len * s, f.pos_z += dz / len * s;
  return false;
}

i32 Unit::stairs_step() {
  const float s0 = step_distance();
  const Floor* fl = get_floor();
  ItemPlace stairs;
  if (!fl || !fl->find_item_place_at(f.cur_order.x, f.cur_order.y, 0, stairs) || !stairs.item) {
    // The stairs have gone: down to the storey, on the nearest free block.
    f.pos_z = 0;
    i32 x = pos_cell_x(), y = pos_cell_y(), bx = x, by = y;
    if (fl && fl->get_best_passable_floor_location(x, y, bx, by, -1, 10, true)) x = bx, y = by;
    release_claimed_cells();
    set_location(f.floor, x, y);
    set_action(kActionIdle);
    return 0;
  }
  const bool unwatched = is_unwatched();
  if (unwatched) {
    if (f.cur_order.order == ORDER_USE_STAIR_UP) f.action.action = 48;
    if (f.cur_order.order == ORDER_USE_STAIR_DOWN) f.action.action = 55;
  }
  const i32 a = f.action.action;
  const i32 d = stairs.direction & 7;
  const std::array<StairPoint, 6>* table = nullptr;
  const i32 k = stair_point_of(a, table);
  if (k >= 0) {
    const StairPoint p = stair_world_point((*table)[size_t(k)], stairs.x1, stairs.y1, d);
    if (unwatched) {
      f.pos_x = p.x - 16, f.pos_y = p.y - 16, f.pos_z = p.z;
      f.facing = u8(p.dir * 32);
      return 1;
    }
    float s = s0;
    if (is_flight(a))
      s *= (a == 43 || a == 47 || a == 57 || a == 61) ? unit_walk_constants.get().upstair
                                                      : unit_walk_constants.get().downstai;
    if (turns_first(a) && f.facing != u8(p.dir * 32)) {
      turn_toward(u8(p.dir * 32));
      return 0;
    }
    if (!move_toward_3d(p.x, p.y, p.z, s)) return 0;
    f.facing = u8(p.dir * 32);
    return 1;
  }
  // The exit actions 48, 55, 62 and 69.
  const bool up = a == 48 || a == 62;
  i32 ex = 0, ey = 0, edir = 0;
  if (!stairs.get_use_position(ItemPlace::kPlain, ex, ey, edir, up ? ORDER_USE_STAIR_UP : ORDER_USE_STAIR_DOWN, f.room,
                               up ? 1 : 3))
    ex = pos_cell_x(), ey = pos_cell_y(), edir = f.facing / 32;
  const float tz = up ? Floor::kStoreyHeight : a == 55 ? -Floor::kStoreyHeight : 0;
  const i32 level = fl->floor_no + (up ? 1 : -1);
  if (unwatched) {
    f.facing = u8(edir * 32);
    return transfer_to_level(level, ex, ey) ? 1 : 0;
  }
  if (!move_toward_3d(float(ex * 16 + 16), float(ey * 16 + 16), tz, s0)) return 0;
  f.facing = u8(edir * 32);
  if (a == 48 || a == 55) {
    if (!transfer_to_level(level, ex, ey)) return 0;
    f.pos_z = 0;
    return 1;
  }
  return 1;
}
