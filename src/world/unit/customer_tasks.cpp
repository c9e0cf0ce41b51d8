// The customer's tasks beside the meal: another storey, entering, leaving
// through the door zone, table talk, the restroom and a celebration.
#include "world/unit/customer_tasks.h"

#include <cstring>

#include "core/misc.h"
#include "game/tables/game_play_const.h"
#include "game/tables/item_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_order.h"

namespace customer_tasks {

namespace {

// Task states.
constexpr i32 kStandUp = 17, kClimb = 18, kEnterMain = 20, kReachGround = 21, kWalkOut = 22, kTalk = 23,
              kFindToilet = 24, kToToiletStorey = 25, kUseToilet = 26, kWashHands = 27, kPresent = 28, kShare = 29;
constexpr i32 kStairClass = 17;
constexpr i32 kRestroomClass = 20, kToiletType = 127, kSinkType = 126;
constexpr i16 kPresentType = 5, kPortionType = 4, kKnifeAtPlace = 131, kDishAtPlace = 65;
constexpr i32 kMaxStairRetries = 3;
constexpr i32 kZoneDraws = 100;
constexpr i32 kOpinionNoSink = 52, kOpinionNoToilet = 53;
// Orders of the celebration.
constexpr i32 kOrderShortClip = 23, kOrderBillClip = 24, kOrderEatFork = 15;

i32 storey_level(const Unit& u) {
  const Floor* fl = u.get_floor();
  return fl ? fl->floor_no : 0;
}

Item* first_job_item(const Unit& u) { return u.f.job_items[0] ? item_array[i32(u.f.job_items[0])] : nullptr; }

void release_first_job_item(Unit& u) {
  if (first_job_item(u)) u.use_item(i32(u.f.job_items[0]), false, -1);
  u.f.job_items[0] = 0;
}

// Reported through the customer's order-done dispatch, as an order's end.
void report(Unit& u, bool success) { u.order_done(success ? 1 : 0); }

void give_order_on(Unit& u, i32 order, i32 item, i16 argument) {
  ItemPlace place;
  const Floor* fl = u.get_floor();
  if (fl) fl->get_item_place(item, place);
  u.go_to(UnitDestination::set(order, u32(item), place.x1, place.y1, argument));
}

// With the task stack full the storey task would replace this one and end
// the tasks put aside: the step fails instead.
void push_go_floor(Unit& u, i32 level) {
  if (u.task_stack_full()) return report(u, false);
  u.push_task(0);
  u.set_task(kGoFloor, i16(level));
}

}  // namespace

i32 state_at_done(const UnitTask& t) {
  i32 s = 0;
  std::memcpy(&s, t.vars, sizeof s);
  return s;
}

void set_state_at_done(UnitTask& t, i32 state) { std::memcpy(t.vars, &state, sizeof state); }

ItemDChair* dining_place_of(const Unit& u) {
  Item* seat = u.f.seat_item ? item_array[i32(u.f.seat_item)] : nullptr;
  return seat ? seat->as_dining_chair() : nullptr;
}

std::vector<ItemDChair*> table_places(const ItemDChair& place) {
  std::vector<ItemDChair*> out;
  Item* h = place.set_head ? item_array[place.set_head] : nullptr;
  const ItemSetHead* head = h ? h->as_set_head() : nullptr;
  if (!head) return out;
  for (i32 i = 1; i <= ItemSetHead::kSeatSlots; ++i)
    if (ItemDChair* p = head->get_linked_item(i)) out.push_back(p);
  return out;
}

bool same_party(const UnitCustomer& a, const UnitCustomer& b) {
  const Visitor* va = a.get_visitor();
  const Visitor* vb = b.get_visitor();
  const Visitor* la = va ? va->get_party_leader() : nullptr;
  return la && vb && la == vb->get_party_leader();
}

void no_end(Unit&) {}

// ---- GO_FLOOR ----

void go_floor_begin(Unit& u) { u.f.task.state = kStandUp; }

void go_floor_process(Unit& u) {
  if (u.f.task.state == kStandUp) {
    if (!(u.f.flags & Unit::kSeated))
      report(u, true);
    else if (u.stand_up() == 0)
      report(u, false);
    return;
  }
  if (u.f.task.state != kClimb) return;
  const i32 t = u.f.task.argument;
  const Firm* firm = u.get_firm();
  // A storey the restaurant does not have is never reached: no retries.
  if (t <= 0 || !firm || t > firm->get_floor_count()) return u.finish_task(0);
  const i32 level = storey_level(u);
  if (level == t) return report(u, true);
  const Floor* fl = u.get_floor();
  ItemPlace stairs;
  const i32 item = fl ? fl->find_item_for_unit(kStairClass, 0, 0, &stairs) : 0;
  if (!item) return report(u, false);
  u.go_to(
      UnitDestination::set(t > level ? ORDER_USE_STAIR_UP : ORDER_USE_STAIR_DOWN, u32(item), stairs.x1, stairs.y1, 0));
}

void go_floor_done(Unit& u, i16 success) {
  UnitTask& t = u.f.task;
  switch (state_at_done(t)) {
    case kStandUp:
      if (success)
        t.state = kClimb;
      else
        u.finish_task(0);
      return;
    case kClimb:
      if (success) {
        if (storey_level(u) == t.argument)
          u.finish_task(1);
        else
          set_retry_count(t, 0);
      } else if (retry_count(t) < kMaxStairRetries) {
        set_retry_count(t, u8(retry_count(t) + 1));
      } else {
        u.finish_task(0);
      }
      return;
    default:
      u.finish_task(success ? 1 : 0);
  }
}

// ---- ENTER ----

void enter_begin(Unit& u) { u.f.task.state = kEnterMain; }

void enter_process(Unit& u) {
  const Firm* firm = u.get_firm();
  const Floor* main = firm ? firm->get_floor(firm->get_main_floor_index()) : nullptr;
  if (!main) return report(u, false);
  if (u.f.floor == main->floor_recno) return report(u, true);
  report(u, u.transfer_to_level(main->floor_no, -1, -1));
}

void enter_done(Unit& u, i16 success) { u.finish_task(success ? 1 : 0); }

// ---- LEAVE ----

namespace {

// Once, when the customer has reached the zone: the visit counts and the
// restaurant takes the unit out there.
void score_visit(Unit& u) {
  if (Firm* firm = u.get_firm()) {
    firm->calc_rating();
    if (UnitCustomer* c = u.as_customer()) firm->add_visit_score(c->calc_visit_score());
  }
  u.f.flags |= Unit::kRemoved;
}

}  // namespace

void leave_begin(Unit& u) { u.f.task.state = kReachGround; }

void leave_process(Unit& u) {
  if (u.f.task.state == kReachGround) return push_go_floor(u, 1);
  if (u.f.task.state != kWalkOut) return;
  const Firm* firm = u.get_firm();
  const Floor* fl = u.get_floor();
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (firm && fl && firm->get_door_waiting_area(x1, y1, x2, y2)) {
    for (i32 i = 0; i < kZoneDraws; ++i) {
      const i32 x = misc.random_range(x1, x2 - 1), y = misc.random_range(y1, y2 - 1);
      if (fl->check_area(x, y, x + 1, y + 1, false)) {
        u.go_to(UnitDestination::set(ORDER_MOVE, 0, i16(x), i16(y), 0));
        return;
      }
    }
    // A zone that others fill has no block to walk to, but one who stands
    // in it already has arrived.
    const i32 cx = u.cell_x(), cy = u.cell_y();
    if (cx >= x1 && cx < x2 && cy >= y1 && cy < y2) return report(u, true);
  }
  report(u, false);
}

void leave_done(Unit& u, i16 success) {
  UnitTask& t = u.f.task;
  switch (state_at_done(t)) {
    case kReachGround:
      // A failed climb leaves the task to be started again; the customer
      // stands outside the zone and must not be marked as gone.
      if (!success)
        u.finish_task(0);
      else if (storey_level(u) == 1 && !(u.f.flags & Unit::kSeated))
        t.state = kWalkOut;
      return;
    case kWalkOut:
      // Scored either way: the restaurant then takes the guest out where
      // it stands. Unscored, a guest that found the zone full started to
      // leave again for ever, and guests that block each other's way to
      // the zone never got out.
      score_visit(u);
      u.finish_task(success ? 1 : 0);
      return;
    default:
      u.finish_task(success ? 1 : 0);
  }
}

// ---- SIT_TALK ----

void sit_talk_begin(Unit& u) { u.f.task.state = kTalk; }

void sit_talk_process(Unit& u) {
  if (u.f.task.state != kTalk) return;
  u.go_to(UnitDestination::set(u.f.task.argument == 1 ? 19 : 18, 0, 0, 0, 0));
}

void sit_talk_done(Unit& u, i16 success) {
  if (state_at_done(u.f.task) == kTalk) u.f.partner = 0;
  u.finish_task(success ? 1 : 0);
}

void sit_talk_end(Unit& u) { u.f.partner = 0; }

// ---- GO_RESTROOM ----

void restroom_begin(Unit& u) { u.f.task.state = kFindToilet; }

void restroom_process(Unit& u) {
  switch (u.f.task.state) {
    case kFindToilet: {
      const Firm* firm = u.get_firm();
      UnitCustomer* c = u.as_customer();
      if (!c || u.is_model_class_1_or_6() || !firm || !firm->is_admitting()) return report(u, false);
      const i32 toilet = c->find_restroom_item();
      if (!toilet) {
        opinion_array.form_opinion(kOpinionNoToilet, *c);
        return report(u, false);
      }
      u.f.job_items[0] = u32(toilet);
      u.use_item(toilet, true, -1);
      return report(u, true);
    }
    case kToToiletStorey: {
      const Item* toilet = first_job_item(u);
      const Floor* fl = toilet ? floor_array[toilet->floor_recno] : nullptr;
      if (!fl) return report(u, false);
      return push_go_floor(u, fl->floor_no);
    }
    case kUseToilet: {
      if (!first_job_item(u)) return report(u, false);
      i32 g = u.get_gender();
      if (g == 1 && misc.random(10) == 0) g = 2;
      return give_order_on(u, ORDER_USE_TOILET, i32(u.f.job_items[0]), i16(g));
    }
    case kWashHands: {
      if (first_job_item(u) || !u.f.room) return report(u, false);
      ItemPlace sink;
      const i32 item = u.find_free_item_in_room(u.f.room, kRestroomClass, kSinkType, &sink, false);
      if (!item) {
        // Busy basins are no complaint; a restroom without any is.
        UnitCustomer* c = u.as_customer();
        const Room* room = room_array[u.f.room];
        bool any = false;
        for (i32 i = 1; room && i <= room->item_count() && !any; ++i)
          if (const Item* it = room->get_item(i)) any = it->item_type == kSinkType;
        if (c && !any) opinion_array.form_opinion(kOpinionNoSink, *c);
        return report(u, false);
      }
      u.f.job_items[0] = u32(item);
      u.use_item(item, true, -1);
      return give_order_on(u, ORDER_USE_SINK, item, 0);
    }
    default:
      return;
  }
}

void restroom_done(Unit& u, i16 success) {
  UnitTask& t = u.f.task;
  switch (state_at_done(t)) {
    case kFindToilet:
    case kToToiletStorey:
      if (success) {
        t.state = state_at_done(t) + 1;
      } else {
        release_first_job_item(u);
        u.finish_task(0);
      }
      return;
    case kUseToilet:
      release_first_job_item(u);
      t.state = kWashHands;
      return;
    case kWashHands:
      // Hands washed or not, the visit is over; with no sink to use the
      // task fails.
      release_first_job_item(u);
      u.finish_task(success ? 1 : 0);
      return;
    default:
      u.finish_task(success ? 1 : 0);
  }
}

void restroom_end(Unit& u) {
  if (first_job_item(u)) release_first_job_item(u);
}

// ---- CELEBRATE ----

namespace {

bool is_initiator(const Unit& u) { return u.f.partner != 0 && u.f.partner == u16(u.f.record_no); }

// The customers seated at the place's table that pass the party filter
// of the initiator, the initiator included.
std::vector<UnitCustomer*> party_at_table(const ItemDChair& place, const UnitCustomer& initiator) {
  std::vector<UnitCustomer*> out;
  for (ItemDChair* p : table_places(place)) {
    UnitCustomer* c = p->seated_unit ? UnitCustomer::of(u16(p->seated_unit)) : nullptr;
    if (!c) continue;
    if (c != &initiator && !st_cele && !same_party(initiator, *c)) continue;
    out.push_back(c);
  }
  return out;
}

void leave_celebration(Unit& u, u8 result) {
  u.f.partner = 0;
  u.f.job_items[0] = 0;
  u.finish_task(result);
}

// The initiator's failure ends the celebration for every guest too.
void fail_table(Unit& initiator) {
  const ItemDChair* place = dining_place_of(initiator);
  UnitCustomer* self = initiator.as_customer();
  if (place && self)
    for (UnitCustomer* c : party_at_table(*place, *self))
      if (c != self && c->f.task.task == kCelebrate) leave_celebration(*c, 0);
  leave_celebration(initiator, 0);
}

// A guest whose part failed before the present came is back at its meal:
// it is handed nothing and waited for by nobody, or the host would wait for
// it for good and its meal would carry the host's item.
bool celebrating(const UnitCustomer& c) { return c.f.task.task == kCelebrate; }

void initiator_process(Unit& u) {
  ItemDChair* place = dining_place_of(u);
  UnitCustomer* self = u.as_customer();
  if (!place || !self) return report(u, false);
  const std::vector<UnitCustomer*> table = party_at_table(*place, *self);
  if (u.f.task.state == kPresent) {
    const i32 item = place->attach_tableware(kPresentType, false, false);
    u.f.job_items[0] = u32(item);
    for (UnitCustomer* c : table)
      if (c != self && celebrating(*c)) c->f.job_items[0] = u32(item);
    u.go_to(UnitDestination::set(kOrderShortClip, 0, 0, 0, 0));
    return;
  }
  for (UnitCustomer* c : table)
    if (c != self && celebrating(*c) && c->f.job_items[0]) return;  // guests still busy
  const Item* present = place->get_attached_item(kPresentType);
  const i16 portion = present ? item_res.find_level_variant(present->item_id, 1) : 0;
  place->detach_item(kPresentType, false);
  u.f.job_items[0] = 0;
  for (ItemDChair* p : table_places(*place)) {
    UnitCustomer* c = p->seated_unit ? UnitCustomer::of(u16(p->seated_unit)) : nullptr;
    if (!c || (c != self && !st_cele && !same_party(*self, *c))) continue;
    p->detach_item(kKnifeAtPlace, false);
    p->detach_item(kDishAtPlace, false);
    const u32 served = portion ? u32(p->attach_item(portion, false, false)) : 0;
    if (celebrating(*c)) c->f.job_items[0] = served;
  }
  u.go_to(UnitDestination::set(kOrderEatFork, 0, 0, 0, i16(misc.random(5) + 1)));
}

void guest_process(Unit& u) {
  const Item* item = first_job_item(u);
  if (u.f.task.state == kPresent) {
    if (!u.f.job_items[0]) return report(u, false);
    u.go_to(UnitDestination::set(kOrderBillClip, 0, 0, 0, i16(misc.random(5) + 1)));
    return;
  }
  if (!u.f.job_items[0]) return;  // the initiator has not shared yet
  if (item && item->item_type == kPortionType)
    u.go_to(UnitDestination::set(kOrderEatFork, 0, 0, 0, i16(misc.random(5) + 1)));
  else
    report(u, false);
}

}  // namespace

void celebrate_begin(Unit& u) { u.f.task.state = kPresent; }

void celebrate_process(Unit& u) {
  if (u.f.task.state != kPresent && u.f.task.state != kShare) return;
  if (is_initiator(u))
    initiator_process(u);
  else
    guest_process(u);
}

void celebrate_done(Unit& u, i16 success) {
  const i32 state = state_at_done(u.f.task);
  if (state != kPresent && state != kShare) return u.finish_task(success ? 1 : 0);
  if (is_initiator(u)) {
    if (!success) return fail_table(u);
    if (state == kPresent) {
      u.f.task.state = kShare;
      return;
    }
    return leave_celebration(u, 1);
  }
  if (state == kPresent && success) {
    u.f.job_items[0] = 0;
    u.f.task.state = kShare;
    return;
  }
  leave_celebration(u, success ? 1 : 0);
}

}  // namespace customer_tasks

// ---- the toilet search ----

i32 UnitCustomer::find_restroom_item() {
  const Visitor* v = get_visitor();
  const i32 gender = v ? v->f.gender : get_gender();
  const i16 kind = gender == 1 ? 2 : 3;
  const Firm* firm = get_firm();
  std::vector<const Floor*> storeys{get_floor()};
  if (firm && firm->get_floor_count() > 1) {
    const Floor* here = get_floor();
    const i32 other = here && here->floor_no == 1 ? 2 : 1;
    for (i32 i = 1; i <= firm->get_floor_count(); ++i)
      if (const Floor* fl = firm->get_floor(i); fl && fl->floor_no == other) storeys.push_back(fl);
  }
  for (const Floor* fl : storeys) {
    if (!fl) continue;
    std::vector<i32> found;
    for (i32 r = 1; r <= fl->room_count(); ++r) {
      const Room* room = room_array[fl->get_room(r)];
      if (!room || room->kind != kind) continue;
      for (i32 i = 1; i <= room->item_count(); ++i) {
        const Item* it = room->get_item(i);
        if (it && it->item_class == customer_tasks::kRestroomClass && it->item_type == customer_tasks::kToiletType &&
            !it->is_in_use(-1))
          found.push_back(it->item_recno);
      }
    }
    if (!found.empty()) return found[size_t(misc.random_range(1, i32(found.size())) - 1)];
  }
  return 0;
}
