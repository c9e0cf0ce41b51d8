// Table talk with the clip set of the partner's seat, the long wait for
// the food with a look toward a captain, and the temporary order.
#include "world/unit/unit_orders_table_talk.h"

#include <vector>

#include "core/misc.h"
#include "game/game_clock.h"
#include "world/firm/floor.h"
#include "world/firm/item_seat.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// Drives the seated table talk, the long wait for food and the temporary order as chains of
// numbered clips. Begin picks the first clip, from the seats' relation or the order's argument,
// and each process call moves to the next until the unit is back in its seated idle. The temporary
// order is the exception and never reports done.
constexpr i32 kTalk1First = 95, kTalk2First = 98, kTalkLast = 112;
constexpr i32 kAttractWait1 = 352, kAttractWait2 = 353, kAttractWait3 = 354, kWaitLongTime = 355;
constexpr i32 kTempWalk = 506, kTempIdle = 507;

// Each relation owns six actions, three for each talk: the first talk starts at 95, 101 or 107,
// the second at 98, 104 or 110.
void begin_talk(Unit& u, i32 first) { u.set_action(first + 6 * unit_orders::talk_relation(u)); }

}  // namespace

namespace unit_orders {

i32 talk_relation(const Unit& u) {
  const ItemDChair* a = customer_tasks::dining_place_of(u);
  const Unit* partner = u.f.partner ? unit_array[u.f.partner] : nullptr;
  const ItemDChair* b = partner ? customer_tasks::dining_place_of(*partner) : nullptr;
  // A missing partner or place counts as sitting across, so a talk always has a clip set.
  if (!a || !b || a->is_opposite(*b)) return 0;
  if (a->is_corner_left(*b)) return 1;
  return a->is_corner_right(*b) ? 2 : 0;
}

void begin_sit_talk1(Unit& u, ItemPlace*) { begin_talk(u, kTalk1First); }
void begin_sit_talk2(Unit& u, ItemPlace*) { begin_talk(u, kTalk2First); }

i32 process_sit_talk(Unit& u) {
  const i32 a = u.f.action.action;
  if (a < kTalk1First || a > kTalkLast) return 0;
  // Both talks and all relations share this step, since every set is three long. Action 104 gives
  // 9 % 3 = 0, so it stamps the time and goes to 105; 106 gives 2 and ends the talk.
  switch ((a - kTalk1First) % 3) {
    case 0:
      u.f.order_stamp = game_clock.minute_of_day();
      u.set_action(a + 1);
      return 0;
    case 1:
      u.set_action(a + 1);
      return 0;
    default:
      u.set_action(Unit::kActionSitIdle);
      return 1;
  }
}

// Argument 0 plays the three clips 352 to 354; any other value plays the single clip 355, with a
// look at a randomly chosen captain on the same floor. Without a captain or a floor only the look
// is left out.
void begin_wait_too_long(Unit& u, ItemPlace*) {
  if (u.f.cur_order.argument == 0) {
    u.set_action(kAttractWait1);
    return;
  }
  std::vector<u16> captains;
  if (const Floor* fl = u.get_floor())
    for (i32 i = fl->unit_count(); i >= 1; --i)
      if (const Unit* other = unit_array[fl->get_unit(i)]; other && other->f.unit_type == kUnitCaptain)
        captains.push_back(u16(other->f.record_no));
  if (!captains.empty()) u.look_at_unit(captains[size_t(misc.random_range(1, i32(captains.size())) - 1)]);
  u.set_action(kWaitLongTime);
}

i32 process_wait_too_long(Unit& u) {
  switch (u.f.action.action) {
    case kAttractWait1:
    case kAttractWait2:
      u.set_action(u.f.action.action + 1);
      return 0;
    case kAttractWait3:
    case kWaitLongTime:
      // Undoes the look begun with clip 355; the three-clip variant passes here too, though it
      // turned no head.
      u.reset_head_turn();
      u.set_action(Unit::kActionSitIdle);
      return 1;
    default:
      return 1;
  }
}

void begin_temp(Unit& u, ItemPlace*) { u.set_action(kTempWalk); }

// Holds 507 once the walk clip is over and keeps returning 0, so the order lasts until something
// outside replaces it.
i32 process_temp(Unit& u) {
  if (u.f.action.action == kTempWalk) u.set_action(kTempIdle);
  return 0;
}

}  // namespace unit_orders
