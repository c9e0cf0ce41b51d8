// Movement on a storey's cell grid: the 2 x 2 block a unit holds, walking
// along a path with a stack of walk targets, waiting, making way, detours
// and the catch-up of units that nobody watches.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "game/tables/story_character.h"
#include "path/path_finder.h"
#include "core/mem.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/room.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_move.h"
#include "world/unit/unit_order.h"

namespace {

constexpr i32 kMaxBlocked = 5;
constexpr u32 kWaitMin = 500, kWaitSpread = 2001;
constexpr float kMaxStep = 15.0f;
constexpr i32 kMoveWalkAction = 11;
constexpr i16 kGateType = 58;
constexpr i16 kKitchenKind = 1;
// The story character who walks at WALKIMUL, known by the first seven
// letters of its model's name.
constexpr i32 kOwnPaceCharacter = 2;
constexpr size_t kOwnPacePrefix = 7;

i16 point_x(u32 p) { return i16(p & 0xFFFF); }
i16 point_y(u32 p) { return i16(p >> 16); }

}  // namespace

// Units mostly walk along the axes and diagonals of the cell grid. Within a
// thousandth of a radian of one of those lines the rounded step is the
// line's, far from any rounding edge; the other ways ask the arc tangent.
u8 unit_heading(float dx, float dy) {
  const float ax = std::fabs(dx), ay = std::fabs(dy);
  if (std::isfinite(ax) && std::isfinite(ay)) {
    if (ax > 0 && ay * 1024 <= ax) return dx > 0 ? 64 : 192;
    if (ay > 0 && ax * 1024 <= ay) return dy < 0 ? 0 : 128;
    const float lo = std::min(ax, ay);
    if (lo > 0 && std::fabs(ax - ay) * 1024 <= lo) return dx > 0 ? (dy < 0 ? 32 : 96) : (dy < 0 ? 224 : 160);
  }
  const float turn = std::atan2(dx, -dy) / (2.0f * 3.14159265f);
  return u8(i32(std::lround(turn * 256.0f)) & 255);
}

namespace {

// Sine and cosine of each of the 256 headings.
struct HeadingTable {
  float sin[256], cos[256];
  HeadingTable() {
    for (i32 i = 0; i < 256; ++i) {
      const float a = float(i) * 2.0f * 3.14159265f / 256.0f;
      sin[i] = std::sin(a), cos[i] = std::cos(a);
    }
  }
};
const HeadingTable kHeadings;

u32 random_wait() { return kWaitMin + u32(misc.random(i32(kWaitSpread))); }

}  // namespace

UnitWalkConstants unit_walk_constants;

i32 unit_entered_cell(float coord, i32 p, i32 g) {
  const i32 n = i32(coord);
  if (n < p) return g <= n ? n / 16 + 1 : g / 16;
  if (n > p) return n < g ? n / 16 : g / 16;
  return p / 16;
}

const UnitWalkConstants& UnitWalkConstants::get() {
  if (!read && game_play_res.is_loaded()) {
    walkimul = float(gameplay_real(game_play_res.value("UNIT", "WALKIMUL")));
    upstair = float(gameplay_real(game_play_res.value("UNIT", "UPSTAIR")));
    downstai = float(gameplay_real(game_play_res.value("UNIT", "DOWNSTAI")));
    read = true;
  }
  return *this;
}

// ---- speed ----

float Unit::walk_speed() {
  float b = walkrmul;
  if (const float r = walk_skill(); r >= 0 && as_staff() && !as_chef()) {
    b = (1 - r / 100) * walkrmul + (r / 100) * walkmult;
  }
  if (const ModelUniqueInfo* u = f.look.unique_model ? model_res.get_unique(f.look.unique_model) : nullptr)
    if (std::strncmp(u->name, story_character::kCodes[kOwnPaceCharacter - 1], kOwnPacePrefix) == 0)
      b = unit_walk_constants.get().walkimul;
  return float(std::min<u32>(sys.elapsed_ms, 1000)) * b / 1000.0f * float(std::max<i16>(sys.speed, 0));
}

float Unit::step_distance() { return std::min(walk_speed(), kMaxStep); }

bool Unit::is_unwatched() const {
  const Firm* firm = get_firm();
  return firm && firm->sim_mode == 2;
}

void Unit::turn_toward(u8 target) {
  const i32 diff = i8(u8(target - f.facing));
  if (diff > 32)
    f.facing = u8(f.facing + 32);
  else if (diff < -32)
    f.facing = u8(f.facing - 32);
  else
    f.facing = target;
}

// ---- ground cells ----

void Unit::claim_ground(i32 wx, i32 wy) {
  if ((f.flags & kHoldsCells) && (f.ground_x >> 4) == (wx >> 4) && (f.ground_y >> 4) == (wy >> 4)) return;
  release_ground();
  f.ground_x = i16(wx), f.ground_y = i16(wy);
  if (Floor* fl = get_floor()) fill_cells(*fl, wx >> 4, wy >> 4, (wx >> 4) + 1, (wy >> 4) + 1, 2);
  f.flags |= kHoldsCells;
}

void Unit::release_ground() {
  if (!(f.flags & kHoldsCells)) return;
  if (Floor* fl = get_floor()) fill_cells(*fl, cell_x(), cell_y(), cell_x() + 1, cell_y() + 1, 1);
  f.ground_x = f.ground_y = -1;
  f.flags &= u8(~kHoldsCells);
}

void Unit::release_claimed_cells() {
  if (f.flags & kHoldsCells) release_ground();
}

void Unit::claim_cells(i32 x, i32 y) {
  if (f.flags & kHoldsCells) return;
  if (Floor* fl = get_floor()) fill_cells(*fl, x, y, x + 1, y + 1, 2);
  f.flags |= kHoldsCells;
}

void Unit::fill_cells(Floor& fl, i32 x1, i32 y1, i32 x2, i32 y2, i32 mode) {
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min<i32>(x2, fl.width() - 1), y2 = std::min<i32>(y2, fl.height() - 1);
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x) {
      const u8 code = fl.cell_code(x, y);
      u8 next = u8(mode);
      switch (code) {
        case StoreyGrid::DOOR_FRAME:
          next = mode == 2 ? u8(StoreyGrid::UNIT_ON_FRAME) : code;
          break;
        case StoreyGrid::UNIT_ON_FRAME:
          next = mode == 1 ? u8(StoreyGrid::DOOR_FRAME) : code;
          break;
        case StoreyGrid::STAGE:
          next = mode == 2 ? u8(StoreyGrid::UNIT_ON_STAGE) : code;
          break;
        case StoreyGrid::UNIT_ON_STAGE:
          next = mode == 1 ? u8(StoreyGrid::STAGE) : code;
          break;
        default:
          break;
      }
      if (next != code) fl.set_cells(i16(x), i16(y), i16(x), i16(y), next);
    }
}

bool Unit::cells_free(const Floor& fl, i32 x1, i32 y1, i32 x2, i32 y2) {
  if (x1 > x2 || y1 > y2 || x1 < 0 || y1 < 0 || x2 >= fl.width() || y2 >= fl.height()) return false;
  bool frame = false;
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x) {
      const u8 code = fl.cell_code(x, y);
      if (code == StoreyGrid::DOOR_FRAME)
        frame = true;
      else if (code != StoreyGrid::OPEN)
        return false;
    }
  if (!frame) return true;
  // A swinging gate in use closes the frame cells it covers.
  for (i32 i = 1; i <= fl.room_count(); ++i) {
    const Room* room = room_array[fl.get_room(i)];
    if (!room || room->kind != kKitchenKind) continue;
    for (i32 k = 1; k <= room->item_count(); ++k) {
      const Item* it = room->get_item(k);
      if (it && it->item_type == kGateType && it->is_in_use(-1) && it->x1 <= x2 && it->x2 >= x1 && it->y1 <= y2 &&
          it->y2 >= y1)
        return false;
    }
  }
  return true;
}

bool Unit::can_step_to(i32 x, i32 y, i32 level) const {
  const Floor* fl = get_floor();
  if (!fl) return false;
  if (level != -128 && level != fl->floor_no) return false;
  if (f.flags & kHoldsCells) {
    const i32 hx = cell_x(), hy = cell_y();
    if (x == hx && y == hy) return true;
    if (std::abs(x - hx) <= 1 && std::abs(y - hy) <= 1) {
      // Only the cells the move adds: one axis at a time.
      bool ok = true;
      if (x < hx) ok = ok && cells_free(*fl, x, y, x, y + 1);
      if (x > hx) ok = ok && cells_free(*fl, x + 1, y, x + 1, y + 1);
      if (y < hy) ok = ok && cells_free(*fl, x, y, x + 1, y);
      if (y > hy) ok = ok && cells_free(*fl, x, y + 1, x + 1, y + 1);
      return ok;
    }
  }
  return cells_free(*fl, x, y, x + 1, y + 1);
}

namespace {

// Up to four units of the storey, last listed first, whose held blocks lie
// within `reach` cells of the block at (x, y) on both axes.
void ask_units_to_make_way(const Unit& asker, i32 x, i32 y, i32 reach) {
  const Floor* fl = asker.get_floor();
  if (!fl) return;
  i32 asked = 0;
  for (i32 i = fl->unit_count(); i >= 1 && asked < 4; --i) {
    Unit* other = unit_array[fl->get_unit(i)];
    if (!other || other == &asker || !(other->f.flags & Unit::kHoldsCells)) continue;
    if (std::abs(other->cell_x() - x) <= reach && std::abs(other->cell_y() - y) <= reach) {
      other->f.flags |= Unit::kMakeWay;
      ++asked;
    }
  }
}

}  // namespace

void Unit::ask_to_make_way(i32 x, i32 y) { ask_units_to_make_way(*this, x, y, 1); }

void Unit::ask_neighbours_to_make_way() { ask_units_to_make_way(*this, cell_x(), cell_y(), 2); }

bool Unit::find_detour(i32& out_x, i32& out_y) const {
  const Floor* fl = get_floor();
  if (!fl) return false;
  const i32 tries = sys.fps >= 40 ? 20 : sys.fps >= 20 ? 10 : 4;
  const i32 x = cell_x(), y = cell_y();
  static constexpr i8 kSign[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
  const i32 dir = ((f.facing + 16) / 32) & 7;
  for (i32 t = 0; t < tries; ++t) {
    const i32 dx = misc.random(8) + 3, dy = misc.random(8) + 3;
    const i32 nx = x + kSign[dir][0] * dx, ny = y + kSign[dir][1] * dy;
    if (nx < 0 || ny < 0 || nx >= fl->width() - 1 || ny >= fl->height() - 1) continue;
    if (fl->check_area(nx, ny, nx + 1, ny + 1, false)) {
      out_x = nx, out_y = ny;
      return true;
    }
  }
  return false;
}

// ---- walk targets and the path ----

bool Unit::push_walk_target(i32 x, i32 y) {
  if (f.walk_target_count >= UnitFields::kWalkTargets) return false;
  f.walk_targets[2 * f.walk_target_count] = i16(x);
  f.walk_targets[2 * f.walk_target_count + 1] = i16(y);
  ++f.walk_target_count;
  return true;
}

bool Unit::walk_target(i32 n, i32& x, i32& y) const {
  if (n < 1 || n > f.walk_target_count) return false;
  x = f.walk_targets[2 * (n - 1)], y = f.walk_targets[2 * (n - 1) + 1];
  return true;
}

bool Unit::top_walk_target(i32& x, i32& y) const { return walk_target(f.walk_target_count, x, y); }

void Unit::pop_walk_target() {
  if (f.walk_target_count) --f.walk_target_count;
}

void Unit::remove_walk_target(i32 n) {
  if (n < 1 || n > f.walk_target_count) return;
  for (i32 i = n; i < f.walk_target_count; ++i) {
    f.walk_targets[2 * (i - 1)] = f.walk_targets[2 * i];
    f.walk_targets[2 * (i - 1) + 1] = f.walk_targets[2 * i + 1];
  }
  --f.walk_target_count;
}

void Unit::clear_walk_targets() { f.walk_target_count = 0; }

i32 Unit::last_walk_target_x() const {
  i32 x = -1, y = -1;
  return top_walk_target(x, y) ? x : -1;
}

i32 Unit::last_walk_target_y() const {
  i32 x = -1, y = -1;
  return top_walk_target(x, y) ? y : -1;
}

void Unit::clear_path() { f.path_index = f.path_length = 0; }

bool Unit::search_path(i32 gx, i32 gy, bool whole) {
  Floor* fl = get_floor();
  clear_path();
  // A goal block off the storey has no path.
  if (!fl || gx < 0 || gy < 0 || gx >= fl->width() - 1 || gy >= fl->height() - 1) return false;
  path_finder.set_mover(2, 2, f.unit_type == kUnitCustomer ? 0 : 1, as_player() ? 0 : 1);
  const i32 sx = (f.flags & kHoldsCells) ? cell_x() : pos_cell_x();
  const i32 sy = (f.flags & kHoldsCells) ? cell_y() : pos_cell_y();
  const bool reached = path_finder.find_path(*fl, i16(sx), i16(sy), i16(gx), i16(gy), i16(gx), i16(gy), i16(gx + 1),
                                             i16(gy + 1), true, true, 0, 0);
  if (whole && !reached) return false;
  // The finder's copy lands in a block of its own; the unit keeps a list.
  u32 count = 0, length = 0;
  PathPoint* buffer = nullptr;
  i16 capacity = 0;
  const bool found = path_finder.get_path(count, length, buffer, capacity) && length != 0;
  if (found) {
    if (path.size() < count + 1) path.resize(count + 1);
    for (u32 i = 0; i <= count; ++i) path[i] = u32(u16(buffer[i].x)) | (u32(u16(buffer[i].y)) << 16);
  }
  if (buffer) mem.del(buffer, "unit", __LINE__);
  if (!found) return false;
  f.path_capacity = u16(std::min<size_t>(path.size(), kMaxPathCapacity));
  f.path_index = i32(count);
  f.path_length = i32(length);
  return true;
}

// ---- the walking step ----

i32 Unit::give_up_walk() {
  clear_path();
  clear_walk_targets();
  f.blocked = 0;
  set_action(kActionIdle);
  return 2;
}

i32 Unit::walk_path_step(float s) {
  i32 tx = 0, ty = 0;
  if (!top_walk_target(tx, ty)) return give_up_walk();
  if (f.path_length == 0 && !search_path(tx, ty)) {
    // No step toward the goal: on the storey, others stand in the way
    // (the finder's nearest point is where the unit stands), so it waits as
    // for a path that ends short of the goal; off the storey it gives up.
    const Floor* fl = get_floor();
    if (!fl || !fl->check_area(tx, ty, tx + 1, ty + 1, true) || ++f.blocked > kMaxBlocked) return give_up_walk();
    // Those who box it in are asked to step aside, as one in its way is.
    ask_neighbours_to_make_way();
    wait_action(random_wait());
    return 2;
  }
  const i32 gx = point_x(path[0]), gy = point_y(path[0]);
  if (f.path_index == 0 && std::fabs(f.pos_x - float(gx * 16)) < s && std::fabs(f.pos_y - float(gy * 16)) < s) {
    f.pos_x = float(gx * 16), f.pos_y = float(gy * 16);
    claim_ground(gx * 16, gy * 16);
    clear_path();
    if (gx == tx && gy == ty) {
      pop_walk_target();
      return f.walk_target_count == 0 ? 1 : 0;
    }
    if (++f.blocked > kMaxBlocked) return give_up_walk();
    // Stopped short by others standing round it: they are asked to step
    // aside, or two units that each stand in the other's way wait for good.
    ask_neighbours_to_make_way();
    wait_action(random_wait());
    return 2;
  }
  // The restaurant is looked up once a step: it answers both questions.
  const Firm* firm = get_firm();
  const bool unwatched = firm && firm->sim_mode == 2;
  if (unwatched && firm->units_per_tick != 0 && firm->units_per_tick != firm->unit_count())
    if (catch_up(s, firm->unit_count(), firm->units_per_tick)) return 0;
  const u32 wp = path[size_t(f.path_index)];
  const float px = float(point_x(wp) * 16), py = float(point_y(wp) * 16);
  if (std::fabs(f.pos_x - px) <= s && std::fabs(f.pos_y - py) <= s) {
    f.pos_x = px, f.pos_y = py;
    claim_ground(i32(px), i32(py));
    if (f.path_index > 0) --f.path_index;
    return 0;
  }
  const u8 h = unit_heading(px - f.pos_x, py - f.pos_y);
  if (unwatched) f.facing = h;
  turn_toward(h);
  if (f.facing != h) {
    f.action_start += sys.elapsed_ms * u32(std::max<i16>(sys.speed, 0));
    return 0;
  }
  const float nx = f.pos_x + kHeadings.sin[h] * s, ny = f.pos_y - kHeadings.cos[h] * s;
  const i32 cx = unit_entered_cell(nx, i32(px), f.ground_x), cy = unit_entered_cell(ny, i32(py), f.ground_y);
  if (can_step_to(cx, cy, -128)) {
    f.pos_x = nx, f.pos_y = ny;
    claim_ground(cx * 16, cy * 16);
    return 0;
  }
  if (++f.blocked > kMaxBlocked) return give_up_walk();
  ask_to_make_way(cx, cy);
  wait_action(random_wait());
  return 2;
}

bool Unit::catch_up(float s, i32 n, i32 q) {
  f.crowd_distance += i32(s * float(n) / float(q));
  const float owed = float(f.crowd_distance);
  float sum = 0, before = 0;
  float fx = float(f.ground_x), fy = float(f.ground_y);
  i32 chosen = -1;
  bool first = true;
  for (i32 i = f.path_index; i >= 0; --i, first = false) {
    const float wx = float(point_x(path[size_t(i)]) * 16), wy = float(point_y(path[size_t(i)]) * 16);
    before = sum;
    sum += float(misc.distance(i32(fx), i32(fy), i32(wx), i32(wy)));
    fx = wx, fy = wy;
    if (sum > owed) {
      if (!first) chosen = sum - owed < owed - before ? i : i + 1;
      break;
    }
    if (i == 0) chosen = 0;
  }
  if (chosen >= 0) {
    const i32 cx = point_x(path[size_t(chosen)]), cy = point_y(path[size_t(chosen)]);
    if (can_step_to(cx, cy, -128)) {
      f.crowd_distance = 0;
      f.path_index = std::max(chosen - 1, 0);
      release_ground();
      set_location(f.floor, cx, cy);
      return true;
    }
  }
  f.crowd_distance = i32(float(f.crowd_distance) - s);
  return false;
}

// ---- waiting ----

i32 Unit::wait_step() {
  if (f.path_length != 0) {
    const float s = step_distance();
    const u32 wp = path[size_t(f.path_index)];
    const i32 cx = unit_entered_cell(f.pos_x + kHeadings.sin[f.facing] * s, point_x(wp) * 16, f.ground_x);
    const i32 cy = unit_entered_cell(f.pos_y - kHeadings.cos[f.facing] * s, point_y(wp) * 16, f.ground_y);
    if (can_step_to(cx, cy, -128)) {
      claim_ground(cx * 16, cy * 16);
      set_action(UnitAction{kMoveWalkAction, 0, f.action.a2, f.action.a3}, 0);
      return 2;
    }
  }
  const u32 wait = sys.speed > 0 ? f.wait_ms / u32(sys.speed) : 0;
  if (sys.game_ms - f.action_start < wait) return 0;
  i32 bx = 0, by = 0;
  const Floor* fl = get_floor();
  // Only a path that reaches the goal replaces the walk; short of it the
  // unit tries the detours below rather than walk up to the one in its way.
  if (walk_target(1, bx, by) && fl && fl->check_area(bx, by, bx + 1, by + 1, true) && search_path(bx, by, true)) {
    clear_walk_targets();
    set_action(UnitAction{kMoveWalkAction, 0, i16(bx), i16(by)}, 1);
    return 2;
  }
  if (f.walk_target_count > 1) {
    pop_walk_target();
    clear_path();
    set_action(UnitAction{kMoveWalkAction, 0, f.action.a2, f.action.a3}, 0);
    return 2;
  }
  i32 dx = 0, dy = 0;
  if (find_detour(dx, dy)) {
    clear_path();
    set_action(UnitAction{kMoveWalkAction, 0, i16(dx), i16(dy)}, 1);
    return 2;
  }
  return give_up_walk();
}
