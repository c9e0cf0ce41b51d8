// The orders between guests and the front-of-house staff, and the seated
// pastime orders. They play clips with props and item animations only;
// the calling tasks book the order, the bill and the greeting.
#include "world/unit/unit_orders_front.h"

#include "app/sys.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit.h"

namespace {

constexpr i32 kFrontTurn = 20;
constexpr i16 kNotebookType = 64;
constexpr i16 kMenuAnim = 1, kNotebookOpen = 27, kNotebookOpened = 28, kNotebookClose = 29;

// For standing staff and guests; the seated orders use front_finish_seated, as the idle clip here
// is not the sitting one.
i32 front_finish(Unit& u) {
  u.set_action(Unit::kActionIdle);
  return 1;
}

i32 front_finish_seated(Unit& u) {
  u.set_action(Unit::kActionSitIdle);
  return 1;
}

// A captain turns its head to the customer of the place it attends.
void look_at_customer(Unit& captain) {
  // The captain looks only if the place still names it as the attending unit and somebody sits
  // there, so a place taken over by another captain draws no glance.
  Item* work = captain.f.job_items[0] ? item_array[i32(captain.f.job_items[0])] : nullptr;
  const ItemDChair* place = work ? work->as_dining_chair() : nullptr;
  if (place && place->order_unit == captain.f.record_no && place->seated_unit) captain.look_at_unit(place->seated_unit);
}

// A customer turns its head to the captain attending its place.
void look_at_captain(Unit& customer) {
  const ItemDChair* place = customer_tasks::dining_place_of(customer);
  if (place && place->order_unit) customer.look_at_unit(place->order_unit);
}

}  // namespace

namespace unit_orders {

// ---- seated pastimes ----

void begin_notebook(Unit& u, ItemPlace*) {
  ItemDChair* place = customer_tasks::dining_place_of(u);
  const i32 notebook = place ? place->attach_tableware(kNotebookType, false, false) : 0;
  // The order's target keeps the notebook for the later steps. It is 0 when there is no place or
  // nothing could be attached; the clips then play without item animations.
  u.f.cur_order.target = u32(notebook);
  if (notebook) u.add_item_anim(u32(notebook), kNotebookOpen);
  u.set_action(113);
}

i32 process_notebook(Unit& u) {
  switch (u.f.action.action) {
    case 113:
      // Each step clears the last notebook animation before adding the next, so that opening, open
      // and closing do not pile up on the item.
      u.clear_item_anims();
      if (u.f.cur_order.target) u.add_item_anim(u.f.cur_order.target, kNotebookOpened);
      // Timed from the moment the notebook lies open, so the opening clip is not counted.
      u.f.order_stamp = game_clock.minute_of_day();
      u.set_action(114);
      return 0;
    case 114:
      u.clear_item_anims();
      if (u.f.cur_order.target) u.add_item_anim(u.f.cur_order.target, kNotebookClose);
      u.set_action(115);
      return 0;
    case 115:
      u.clear_item_anims();
      // The reference goes before the notebook is detached, so the order does not keep pointing at
      // an item that has left the place.
      u.f.cur_order.target = 0;
      if (ItemDChair* place = customer_tasks::dining_place_of(u)) place->detach_item(kNotebookType, false);
      return front_finish_seated(u);
    default:
      return 0;
  }
}

// The PDA and the phone never report completion: once the clip has played
// the customer sits idle and the framework ends the order as failed.
void begin_pda(Unit& u, ItemPlace*) {
  u.set_action(116);
  u.carry_item(98, 'l', 10);
  u.carry_item(99, 'r', 10);
}

i32 process_pda(Unit& u) {
  if (u.f.action.action == 116) {
    u.release_hand('l', -10, false);
    u.release_hand('r', -10, false);
    u.set_action(Unit::kActionSitIdle);
  }
  return 0;
}

void begin_phone(Unit& u, ItemPlace*) {
  u.set_action(119);
  u.carry_item(77, 'l', 10);
}

i32 process_phone(Unit& u) {
  if (u.f.action.action == 119) {
    u.release_hand('l', -10, false);
    u.set_action(Unit::kActionSitIdle);
  }
  return 0;
}

void begin_short_clip(Unit& u, ItemPlace*) { u.set_action(122); }

i32 process_short_clip(Unit& u) {
  switch (u.f.action.action) {
    case 122:
      u.set_action(123);
      return 0;
    case 123:
      return front_finish_seated(u);
    default:
      return 0;
  }
}

void begin_bill_clip(Unit& u, ItemPlace*) { u.set_action(124); }

i32 process_bill_clip(Unit& u) {
  switch (u.f.action.action) {
    case 124:
    case 125:
      // Relies on the three clips having consecutive codes: 124 leads to 125 and 125 to 126, which
      // finishes.
      u.set_action(u.f.action.action + 1);
      return 0;
    case 126:
      return front_finish_seated(u);
    default:
      return 0;
  }
}

// ---- the order ----

void begin_take_order(Unit& u, ItemPlace*) { u.set_action(kFrontTurn, u.f.cur_order.argument); }

// The turn comes first, with the order's argument as its parameter, then one of two clips that end
// alike. An action outside the chain returns 1 and so ends the order, whereas the notebook and the
// short clips return 0 there.
i32 process_take_order(Unit& u) {
  switch (u.f.action.action) {
    case kFrontTurn:
      u.carry_item(95, 'l', 9);
      u.carry_item(100, 'r', 9);
      look_at_customer(u);
      // 214 is the rarer variant, played when the draw from 5 gives 0.
      u.set_action(misc.random(5) == 0 ? 214 : 215);
      return 0;
    case 214:
    case 215:
      u.release_hand('l', -9, false);
      u.release_hand('r', -9, false);
      u.reset_head_turn();
      return front_finish(u);
    default:
      return 1;
  }
}

void begin_place_order(Unit& u, ItemPlace*) { u.set_action(209); }

i32 process_place_order(Unit& u) {
  switch (u.f.action.action) {
    case 209: {
      u.carry_item(92, 'l', 9);
      u32 menu = 0;
      char hand = 0;
      // The menu's animation needs the item itself, so it is looked up again among the carried
      // items; if it is not there, the clips go on without it.
      if (u.find_carried_item(92, menu, hand)) u.add_item_anim(menu, kMenuAnim);
      u.set_action(210);
      return 0;
    }
    case 210:
      u.set_action(211);
      return 0;
    case 211:
      // The animation is cleared while the menu is still in the hand, and the customer looks up at
      // the captain only after letting go of it.
      u.clear_item_anims();
      u.release_hand('l', -9, false);
      look_at_captain(u);
      u.set_action(212);
      return 0;
    case 212:
      // The head stays turned for clip 212 alone and is straight again for 213.
      u.reset_head_turn();
      u.set_action(213);
      return 0;
    case 213:
      return front_finish_seated(u);
    default:
      return 1;
  }
}

// ---- the bill ----

void begin_take_bill(Unit& u, ItemPlace*) { u.set_action(kFrontTurn, u.f.cur_order.argument); }

// Runs 20, 219, 220, 221, 222. Item 113 comes into the right hand after 219 and item 81 after 221;
// the hand is released and the head turned back only at the end.
i32 process_take_bill(Unit& u) {
  switch (u.f.action.action) {
    case kFrontTurn:
      look_at_customer(u);
      u.set_action(219);
      return 0;
    case 219:
      u.carry_item(113, 'r', 9);
      u.set_action(220);
      return 0;
    case 220:
      u.set_action(221);
      return 0;
    case 221:
      u.carry_item(81, 'r', 10);
      u.set_action(222);
      return 0;
    case 222:
      u.release_hand('r', -10, false);
      u.reset_head_turn();
      return front_finish(u);
    default:
      return 1;
  }
}

void begin_pay_bill(Unit& u, ItemPlace*) {
  // The head turns before the first clip and stays turned through 216, 217 and 218; the last step
  // resets it.
  look_at_captain(u);
  u.set_action(216);
}

i32 process_pay_bill(Unit& u) {
  switch (u.f.action.action) {
    case 216:
      u.carry_item(81, 'r', 9);
      u.set_action(217);
      return 0;
    case 217:
      // Item 81 is in the customer's hand during clip 217 only.
      u.release_hand('r', -10, false);
      u.set_action(218);
      return 0;
    case 218:
      u.reset_head_turn();
      return front_finish_seated(u);
    default:
      return 1;
  }
}

// ---- the greeting ----

void begin_greeting(Unit& u, ItemPlace*) { u.set_action(kFrontTurn, u.f.arrival_facing); }

// The guest's side, process_greeted, has the same shape with clip 224 instead of 223; both end
// standing.
i32 process_greeting(Unit& u) {
  switch (u.f.action.action) {
    case kFrontTurn:
      u.set_action(223);
      return 0;
    case 223:
      return front_finish(u);
    default:
      return 1;
  }
}

void begin_greeted(Unit& u, ItemPlace*) {
  // This stamp is in game milliseconds, while begin_notebook's chain stores the minute of the day
  // in the same field, so a reader has to know which order set it.
  u.f.order_stamp = float(sys.game_ms);
  u.set_action(kFrontTurn, u.f.arrival_facing);
}

i32 process_greeted(Unit& u) {
  switch (u.f.action.action) {
    case kFrontTurn:
      u.set_action(224);
      return 0;
    case 224:
      return front_finish(u);
    default:
      return 1;
  }
}

}  // namespace unit_orders
