// Eating with knife and fork, fork or spoon, drinking from the glass or
// cup at the place and from a vessel, with the reaction to the food.
#include "world/unit/unit_orders_eat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/item_res.h"
#include "game/tables/tableware_res.h"
#include "world/firm/firm.h"
#include "world/firm/item.h"
#include "world/firm/item_seat.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_customer.h"

namespace {

// Item types: in the hand, on the place.
constexpr i16 kKnifeHand = 91, kForkHand = 83, kSpoonHand = 111;
// A piece of cutlery has one item type in the hand and another on the place: knife 91 and 134,
// fork 83 and 132, spoon 111 and 136. Each step that takes one up carries the first and detaches
// the second, so the pairs must stay matched.
constexpr i16 kKnifePlace = 134, kForkPlace = 132, kSpoonPlace = 136, kWaterGlass = 133, kVessel = 65;
// Reactions in the argument's top four bits.
constexpr i16 kTooMuch = 0x1000, kLike = 0x2000, kSatisfied = 0x3000, kDislike = 0x4000, kToast = 0x5000;
constexpr i32 kSpoonEater = 4;  // the story character who eats with a spoon
constexpr i32 kEatSitIdle = 32;
constexpr i32 kEat1 = 72, kEat2 = 73, kEat3 = 74, kFork1 = 75, kFork2 = 76, kFork3 = 77, kFork4 = 78;
constexpr i32 kSoup1 = 79, kSoup2 = 80, kSoup3 = 81, kSoup4 = 82, kSoup5 = 83;
constexpr i32 kOwnEat1 = 268, kOwnEat2 = 269, kOwnEat3 = 270;
constexpr i32 kEatTooMuch = 351, kLikeFood = 356, kSatisfyPre = 357, kSatisfyMiddle = 358, kSatisfyEnd = 359,
              kDislikeFood = 360, kToastGlasses = 361;
// Six families of six clips fill 466 to 501, so this range, the step arithmetic in
// process_drink_vessel and the rows of kFamilies have to change together.
constexpr i32 kVesselFirst = 466, kVesselLast = 501;

// The reaction kept apart; the argument left with the minutes.
i16 split_argument(Unit& u) {
  // An argument of 0x2014 gives the reaction 0x2000 and leaves 20 minutes. The bits are gone
  // afterwards and a second call returns 0, so the result has to travel on as the action's a1.
  const i16 r = i16(u.f.cur_order.argument & 0xF000);
  if (r) u.f.cur_order.argument = i16(u.f.cur_order.argument & 0x0FFF);
  return r;
}

void stamp(Unit& u) { u.f.order_stamp = game_clock.minute_of_day(); }

i32 eat_finish_seated(Unit& u) {
  u.set_action(kEatSitIdle);
  return 1;
}

// For a unit without a dining place this does nothing, and its clips go on.
void take_off(Unit& u, i16 type) {
  if (ItemDChair* place = customer_tasks::dining_place_of(u)) place->detach_item(type, false);
}

void put_back(Unit& u, i16 type) {
  if (ItemDChair* place = customer_tasks::dining_place_of(u)) place->attach_tableware(type, false, true);
}

// A satisfied customer gets the plain kEat3 here; its own clips branch off earlier, in
// process_eat_knife_fork.
i32 reaction_action(i16 r) {
  switch (r) {
    case kTooMuch:
      return kEatTooMuch;
    case kLike:
      return kLikeFood;
    case kDislike:
      return kDislikeFood;
    default:
      return kEat3;
  }
}

// The closing clips leave the unit sitting idle. An action the chain does not know also ends the
// order with 1, but stays set as it is.
i32 end_of_meal(Unit& u, i32 action) {
  switch (action) {
    case kEat3:
    case kOwnEat3:
    case kEatTooMuch:
    case kLikeFood:
    case kDislikeFood:
      return eat_finish_seated(u);
    default:
      return 1;
  }
}

}  // namespace

namespace unit_orders {

// ---- knife and fork ----

void begin_eat_knife_fork(Unit& u, ItemPlace*) {
  // Split before the branch, so the argument is plain minutes for the spoon eater too, whose chain
  // starts with a1 at 0 and shows no reaction.
  const i16 r = split_argument(u);
  if (u.get_story_character() == kSpoonEater)
    u.set_action(kOwnEat1, 0);
  else
    u.set_action(kEat1, r);
}

// The current action selects the step. A liked meal runs 72, 73, 356, a satisfied one 72, 357,
// 358, 359, 74, and the spoon eater's 268, 269, 270.
i32 process_eat_knife_fork(Unit& u) {
  const i32 a = u.f.action.action;
  const i16 r = u.f.action.a1;
  const bool spoon = u.get_story_character() == kSpoonEater;
  switch (a) {
    case kEat1:
    case kOwnEat1:
      u.carry_tableware(spoon ? kSpoonHand : kKnifeHand, 'r');
      u.carry_tableware(kForkHand, 'l');
      take_off(u, spoon ? kSpoonPlace : kKnifePlace);
      take_off(u, kForkPlace);
      stamp(u);
      if (a == kOwnEat1)
        u.set_action(kOwnEat2);
      else if (r == kSatisfied)
        u.set_action(kSatisfyPre, r);
      else
        u.set_action(kEat2, r);
      return 0;
    case kSatisfyPre:
      u.set_action(kSatisfyMiddle, r);
      return 0;
    case kEat2:
    case kOwnEat2:
    case kSatisfyMiddle:
      // All three eating clips meet here, so the cutlery is back on the place and out of the hands
      // before any closing clip starts.
      put_back(u, spoon ? kSpoonPlace : kKnifePlace);
      put_back(u, kForkPlace);
      u.release_hand('r', -10, false);
      u.release_hand('l', -10, false);
      if (a == kOwnEat2)
        u.set_action(kOwnEat3);
      else if (a == kSatisfyMiddle)
        u.set_action(kSatisfyEnd);
      else
        u.set_action(reaction_action(r));
      return 0;
    case kSatisfyEnd:
      u.set_action(kEat3);
      return 0;
    default:
      return end_of_meal(u, a);
  }
}

// ---- fork ----

void begin_eat_fork(Unit& u, ItemPlace*) { u.set_action(kEat1, split_argument(u)); }

i32 process_eat_fork(Unit& u) {
  const i32 a = u.f.action.action;
  const i16 r = u.f.action.a1;
  switch (a) {
    case kEat1:
      u.carry_tableware(kForkHand, 'l');
      take_off(u, kForkPlace);
      u.set_action(kFork1, r);
      return 0;
    case kFork1:
      // Stamped before the draw, so the optional kFork3 clip counts towards the time since the
      // stamp.
      stamp(u);
      u.set_action(misc.random(5) == 0 ? kFork3 : kFork2, r);
      return 0;
    case kFork2:
      u.set_action(kFork4, r);
      return 0;
    case kFork3:
      u.set_action(kFork2, r);
      return 0;
    case kFork4:
      put_back(u, kForkPlace);
      u.release_hand('l', -10, false);
      u.set_action(reaction_action(r));
      return 0;
    case kOwnEat3:
      return 1;
    default:
      return end_of_meal(u, a);
  }
}

// ---- soup ----

void begin_eat_soup(Unit& u, ItemPlace*) { u.set_action(kEat1, split_argument(u)); }

i32 process_eat_soup(Unit& u) {
  const i32 a = u.f.action.action;
  const i16 r = u.f.action.a1;
  switch (a) {
    case kEat1:
      u.carry_tableware(kSpoonHand, 'r');
      take_off(u, kSpoonPlace);
      u.set_action(kSoup1, r);
      return 0;
    case kSoup1:
      // Two draws in turn: if they are even, kSoup4 follows in 3 of 15 cases, kSoup3 in 4 and
      // kSoup2 at once in 8. The stamp is set just before kSoup2, so unlike with the fork the
      // detours are not counted.
      if (misc.random(5) == 0) {
        u.set_action(kSoup4, r);
      } else if (misc.random(3) == 0) {
        u.set_action(kSoup3, r);
      } else {
        stamp(u);
        u.set_action(kSoup2, r);
      }
      return 0;
    case kSoup2:
      u.set_action(kSoup5, r);
      return 0;
    case kSoup3:
    case kSoup4:
      // Another kSoup3 may follow, by a draw from 30 after kSoup3 and from 10 after kSoup4; kSoup4
      // itself cannot come twice.
      if (misc.random(a == kSoup3 ? 30 : 10) == 0) {
        u.set_action(kSoup3, r);
      } else {
        stamp(u);
        u.set_action(kSoup2, r);
      }
      return 0;
    case kSoup5:
      put_back(u, kSpoonPlace);
      u.release_hand('r', -10, false);
      u.set_action(reaction_action(r));
      return 0;
    case kOwnEat3:
      return 1;
    default:
      return end_of_meal(u, a);
  }
}

// ---- the glass or cup at the place ----

namespace {

// 1 a water glass or a plain drink, 2 beer or coffee, 3 a drink of type 17.
i16 drink_kind(Unit& u) {
  // A unit that is no customer, or has no place, gets 0, which plays the same clips as 1.
  const ItemDChair* place = u.as_customer() ? customer_tasks::dining_place_of(u) : nullptr;
  if (!place) return 0;
  // The water glass is tested first and wins over a beverage noted on the place.
  if (place->get_attached_item(kWaterGlass)) return 1;
  if (!beverage_res.has_id(place->beverage)) return 0;
  const BeverageInfo& b = beverage_res[place->beverage];
  if (b.recipe_type == 16) return std::strcmp(b.code, "BEER") == 0 || std::strcmp(b.code, "CCOFFEE") == 0 ? 2 : 1;
  return b.recipe_type == 17 ? 3 : 0;
}

}  // namespace

void begin_drink(Unit& u, ItemPlace*) {
  const i16 r = split_argument(u);
  const i16 k = drink_kind(u);
  // From here on the argument holds the drink kind and the minutes are lost, so the reaction must
  // be split off before this.
  u.f.cur_order.argument = k;
  u.set_action(k == 3 ? 90 : 84, r);
}

// Kinds 0 and 1 run 84, 85, 86, 88, 89; kind 2 has 87 in place of 86; kind 3 runs 90 to 94. A
// toast puts 361 in after 85 or 91.
i32 process_drink(Unit& u) {
  const i16 k = u.f.cur_order.argument;
  const i16 r = u.f.action.a1;
  UnitCustomer* c = u.as_customer();
  switch (u.f.action.action) {
    case 84:
    case 90:
      // A unit that is no customer plays the clips and leaves the place be.
      if (c) c->pick_up_drink();
      u.set_action(k == 3 ? 91 : 85, r);
      return 0;
    case 85:
    case 91:
    case kToastGlasses:
      if (r == kToast)
        u.set_action(kToastGlasses);  // once: its a1 is 0
      else
        u.set_action(k == 2 ? 87 : k == 3 ? 92 : 86);
      return 0;
    case 86:
    case 87:
    case 92:
      u.set_action(k == 3 ? 93 : 88);
      return 0;
    case 88:
    case 93:
      if (c) c->put_down_drink();
      u.set_action(k == 3 ? 94 : 89);
      return 0;
    case 89:
    case 94:
      u.f.partner = 0;
      return eat_finish_seated(u);
    default:
      return 0;
  }
}

// ---- vessels ----

namespace {

// How a vessel sits in the right hand, one row per clip family.
struct VesselFamily {
  float offset[3];
  float angles[2];  // radians
};
constexpr VesselFamily kFamilies[] = {
    {{6.854f, 3.389f, 0}, {1.1182499f, -0.3082426f}},      {{4.05f, 2.1f, -3.19f}, {1.1808897f, -0.04642576f}},
    {{7.68f, 2.8f, -2.92f}, {1.1625638f, -0.13631022f}},   {{6.4f, 4, -1.53f}, {1.1260865f, -0.17278759f}},
    {{4.83f, 2.19f, -2.37f}, {1.1705923f, -0.044505894f}}, {{4.59f, 2.23f, -2.92f}, {1.2569861f, 0.17872171f}},
};

// Orders 115 and 116 share row 0; 117 gives 1, and 121 gives 5, the last row.
i32 family_of_order(i32 order) { return order <= 116 ? 0 : order - 116; }

// Rounds to whole degrees: 1.1182499 becomes 64 and -0.3082426 becomes -18.
i32 degrees(float radians) { return i32(std::lround(radians * 57.29578f)); }

}  // namespace

void begin_drink_vessel(Unit& u, ItemPlace*) {
  const i16 r = split_argument(u);
  // Set once for the whole order; the later sips measure their minutes from this same stamp.
  stamp(u);
  u.set_action(kVesselFirst + 6 * family_of_order(u.f.cur_order.order), r);
}

i32 process_drink_vessel(Unit& u) {
  const i32 a = u.f.action.action;
  // Keeps the family within the table: action 485 is 19 past the first, so family 3, step 1, with
  // b at 484.
  if (a < kVesselFirst || a > kVesselLast) return 0;
  const i32 family = (a - kVesselFirst) / 6, step = (a - kVesselFirst) % 6, b = kVesselFirst + 6 * family;
  ItemDChair* place = customer_tasks::dining_place_of(u);
  switch (step) {
    case 0: {
      const Item* vessel = place ? place->get_attached_item(kVessel) : nullptr;
      if (vessel) {
        const VesselFamily& v = kFamilies[family];
        u.attach_prop(vessel->item_id, UnitProp::kRightHand, 10, v.offset, 0, degrees(v.angles[0]),
                      degrees(v.angles[1]), 0);
        // Noted while the vessel is still on the place, because step 3 needs the id to find the
        // kind of vessel to put back.
        place->remembered_vessel = u16(vessel->item_id);
        place->detach_item(kVessel, false);
      }
      u.set_action(b + 1);
      return 0;
    }
    case 1:
    case 2:
      u.set_action(a + 1);
      return 0;
    case 3: {
      const float m = game_clock.minutes_since(u.f.order_stamp);
      u.release_hand('r', -10, false);
      // Without a remembered vessel there is nothing to put back, so the order ends here, with the
      // hand already emptied.
      if (!place || !place->remembered_vessel) return eat_finish_seated(u);
      const float t = float(u.f.cur_order.argument);
      // The share of the time used up sets how empty the vessel returns. With 20 minutes it is
      // stage 1 up to minute 9, stage 2 up to 19, then stage 3, whose zeroed argument tells step 4
      // to finish.
      const i32 stage = m <= 0.45f * t ? 1 : m <= 0.95f * t ? 2 : 3;
      if (stage == 3) u.f.cur_order.argument = 0;
      const i32 item = vessel_stages::get_layout_entry(vessel_stages::find_stage_kind(place->remembered_vessel), stage);
      if (item) place->attach_item(i16(item), false, true);
      // Cleared so that a later round that finds no vessel ends at step 3 instead of using an old
      // id.
      place->remembered_vessel = 0;
      u.set_action(b + 4);
      return 0;
    }
    case 4:
      if (u.f.cur_order.argument == 0) return eat_finish_seated(u);
      u.set_action(b + 5);
      return 0;
    // The pause between sips repeats while time is left and the draw gives 0. Once the time is
    // over the next sip starts at once, and it returns the vessel at stage 3, which ends the
    // order.
    default: {
      const float m = game_clock.minutes_since(u.f.order_stamp);
      if (float(u.f.cur_order.argument) < m || misc.random(3) != 0)
        u.set_action(b);
      else
        u.set_action(b + 5);
      return 0;
    }
  }
}

}  // namespace unit_orders

// ---- the vessel-stage table ----

namespace vessel_stages {

namespace {
constexpr const char* kKindNames[kKinds] = {"DRINK_HOT_PL_1", "DRINK_HOT_PL_2", "DRINK_MUG_PL"};
}

// Kind 3 with stage 2 searches for "DRINK_MUG_PL-L2". Kinds count from 1, which leaves 0 free to
// mean none.
i32 get_layout_entry(i32 kind, i32 stage) {
  if (stage == -1) stage = 1;
  if (kind < 1 || kind > kKinds || stage < 1 || stage > 3) return 0;
  char name[32];
  std::snprintf(name, sizeof name, "%s-L%d", kKindNames[kind - 1], stage);
  return item_res.search_item(name);
}

i32 find_stage_kind(i32 item_id) {
  // Refused first, since an id of 0 could otherwise match a stage that has no item.
  if (item_id <= 0) return 0;
  for (i32 k = 1; k <= kKinds; ++k)
    for (i32 s = 1; s <= 3; ++s)
      if (get_layout_entry(k, s) == item_id) return k;
  return 0;
}

}  // namespace vessel_stages

// ---- cutlery into the hand ----

i32 Unit::carry_tableware(i16 item_type, char hand) {
  const Firm* firm = get_firm();
  const TablewareEntry* e = firm ? tableware_res.find(item_type, i8(firm->cuisine_class)) : nullptr;
  if (!e) return 0;
  // An item fixed in the tableware entry goes first; without one, a random item of the type is
  // picked.
  const i32 id = e->item ? e->item : item_res.pick_random_item(item_type, nullptr, nullptr);
  // Any letter other than 'l' means the right hand. The result is 0 when no item was found.
  return id ? attach_prop(id, hand == 'l' ? UnitProp::kLeftHand : UnitProp::kRightHand, 10, nullptr, 0, 0, 0, 0) : 0;
}
