// A customer's patience, stage by stage against its allowances, and the
// pastimes of a seated customer: talk, drinks, toasts, gadgets, the
// food-wait gesture and a table's celebration.
#include <algorithm>
#include <vector>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/game_play_const.h"
#include "world/firm/firm.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_set.h"
#include "world/food/food_order.h"
#include "world/traffic/visitor.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

using customer_tasks::dining_place_of;
using customer_tasks::same_party;
using customer_tasks::table_places;

namespace {

constexpr u32 kMealTask = 1;
// Meal-task arguments by pastime.
constexpr i16 kTalking = 1, kDrinking = 3, kFoodWait = 6, kToasting = 7, kNotebook = 8, kPda = 9, kPhone = 10,
              kCelebrating = 20;
constexpr i32 kOrderDrink = 17, kOrderNotebook = 20, kOrderPda = 21, kOrderPhone = 22, kOrderWaitTooLong = 71;
constexpr i16 kToastArgument = 0x5000;
constexpr i16 kPlaceWaterGlass = 133, kDrink = 1, kHandGlass = 84, kNotebookType = 64, kPresentType = 5;
constexpr i32 kFoodOrderDone = 4;
constexpr u8 kFoodWaitShown = 0x08;

bool live_unit(u16 recno) { return recno && unit_array[recno] != nullptr; }

// A dining place, unused, of a table set of kind 1 (a dining set).
bool free_dining_place(const ItemDChair& place) {
  if (place.flags != 0) return false;
  const ItemSet* set = place.item_set ? item_set_array[place.item_set] : nullptr;
  return set && set->set_class == 1;
}

bool neighbours(const ItemDChair& a, const ItemDChair& b) {
  return &a != &b && (a.is_opposite(b) || a.is_corner_left(b) || a.is_corner_right(b));
}

// Waiting at the table for the captain, a course or the bill, and free for
// a pastime.
bool waiting_seated(const UnitCustomer& c, std::initializer_list<i32> states) {
  // A partner, another task or another order each mark the customer as busy. Because a set partner
  // is enough to fail here, pairing two customers also keeps a third from claiming either.
  if (c.f.partner != 0 || c.f.task.task != kMealTask || c.f.cur_order.order != Unit::kOrderSitWait) return false;
  if (std::find(states.begin(), states.end(), c.f.task.state) == states.end()) return false;
  // Having no current food order is acceptable; only a finished one rules the customer out.
  const FoodOrder* o = c.current_food_order();
  return !o || o->state != kFoodOrderDone;
}

UnitCustomer* seated_customer(const ItemDChair& place) {
  return place.seated_unit ? UnitCustomer::of(u16(place.seated_unit)) : nullptr;
}

void give(Unit& u, i32 order, i16 argument) { u.go_to(UnitDestination::set(order, 0, 0, 0, argument)); }

}  // namespace

// ---- patience ----

i32 UnitCustomer::stage_stamp(i32 k) {
  // Gives the index into head.stamps at which a stage's clock starts. Stage 0 and anything above 5
  // have no stamp and yield -1, which callers must test before indexing.
  switch (k) {
    case 1:
      return kWaitPlace;
    case 2:
      return kSeated;
    case 3:
      return kOrderPlaced;
    case 4:
      return kAllEaten;
    case 5:
      return kStage5;
    default:
      return -1;
  }
}

// Loads the allowances from the grid chosen by the visitor's origin, in the row of the income
// class. With k = -1 all stages are loaded, otherwise only stage k.
void UnitCustomer::set_stage_allowances(i32 k) {
  const Visitor* v = get_visitor();
  if (!v || k < -1 || k >= CustomerHead::kStages) return;
  const i32 row = v->f.income_class;
  const i16* keys = nullptr;
  // A row outside its table leaves the allowances as they are.
  if (v->f.origin == 0 && row >= 0 && row < GamePlayConst::kLRows)
    keys = l_grid[row];
  else if (v->f.origin == 1 && row >= 0 && row < GamePlayConst::kTRows)
    keys = t_grid[row];
  if (!keys) return;
  // n counts from 1 while stages count from 0, so k = 2 matches n = 3 and writes
  // stage_allowance[2].
  for (i32 n = 1; n <= CustomerHead::kStages; ++n)
    if (k == -1 || n == k + 1) head.stage_allowance[n - 1] = float(keys[n - 1]);
}

// Grades the time spent in stage k: 0 within the allowance, 1 over it, 2 over twice the allowance.
// Both limits are exclusive: with an allowance of 10 minutes, 10 gives 0, 20 gives 1 and 21 gives
// 2. A stage without a stamp gives 0.
i32 UnitCustomer::stage_verdict(i32 k) const {
  const i32 stamp = stage_stamp(k);
  if (stamp < 0) return 0;
  const float t = game_clock.minutes_since(head.stamps[stamp]);
  const float a = head.stage_allowance[k];
  if (t > 2 * a) return 2;
  return t > a ? 1 : 0;
}

// Takes the minutes by which stage k overran away from the later stages in equal parts. An overrun
// of 9 in stage 2 costs stages 3, 4 and 5 three minutes each. No later allowance ends below 5
// minutes. Stage 5 has no successor, and returning early for it also keeps the divisor 5 - k above
// zero.
void UnitCustomer::spread_overrun(i32 k) {
  const i32 stamp = stage_stamp(k);
  if (stamp < 0 || k >= 5) return;
  const float e = game_clock.minutes_since(head.stamps[stamp]) - head.stage_allowance[k];
  if (e <= 0) return;
  for (i32 j = k + 1; j <= 5; ++j) head.stage_allowance[j] = std::max(head.stage_allowance[j] - e / float(5 - k), 5.0f);
}

// ---- partners ----

i32 UnitCustomer::find_talk_partner(bool same) {
  // A live partner means the customer is taken. A number that no longer leads to a unit is stale
  // and is cleared, so that it can't block later pairings.
  if (live_unit(f.partner)) return 0;
  f.partner = 0;
  ItemDChair* place = dining_place_of(*this);
  if (!place || !free_dining_place(*place)) return 0;
  const std::vector<ItemDChair*> places = table_places(*place);
  UnitCustomer* found = nullptr;
  // Walks the table backwards, so of several suitable neighbours the last in table_places order is
  // picked.
  for (auto it = places.rbegin(); it != places.rend() && !found; ++it) {
    const ItemDChair& other = **it;
    if (!neighbours(*place, other) || other.flags != 0) continue;
    UnitCustomer* c = seated_customer(other);
    if (c && c != this && waiting_seated(*c, {8, 10, 12, 14})) found = c;
  }
  if (!found || (same && !same_party(*this, *found))) return 0;
  // The link is written on both sides at once. A caller that then gives up must clear both, or the
  // two stay unavailable to others.
  f.partner = u16(found->f.record_no);
  found->f.partner = u16(f.record_no);
  return found->f.record_no;
}

// Builds on find_talk_partner, which has already linked the pair when it returns. If the partner
// has no drink or is of an excluded model class, both links are undone before returning 0.
i32 UnitCustomer::find_toast_partner(bool same) {
  if (is_model_class_1_or_6() || !has_drink_on_table()) return 0;
  const i32 p = find_talk_partner(same);
  UnitCustomer* c = p ? UnitCustomer::of(u16(p)) : nullptr;
  if (!c) return 0;
  if (!c->is_model_class_1_or_6() && c->has_drink_on_table()) return p;
  c->f.partner = 0;
  f.partner = 0;
  return 0;
}

// ---- pastimes ----

void UnitCustomer::start_sit_talk() {
  // The argument is true when st_part is off, which limits talk to the customer's own party.
  const i32 p = find_talk_partner(!st_part);
  UnitCustomer* other = p ? UnitCustomer::of(u16(p)) : nullptr;
  if (!other) return;
  // A full task stack cannot hold the meal aside.
  if (task_stack_full() || other->task_stack_full()) {
    f.partner = other->f.partner = 0;
    return;
  }
  // One draw gives the two talkers opposite starting values: if this customer gets 0 the other
  // gets 1, and the reverse.
  const i16 first = i16(misc.random(2));
  // The argument belongs to the meal task, so it must be written before push_task sets that task
  // aside and set_task installs the talk. The same order applies to the partner below.
  f.task.argument = kTalking;
  push_task(0);
  set_task(customer_tasks::kSitTalk, first);
  other->f.task.argument = kTalking;
  other->push_task(0);
  other->set_task(customer_tasks::kSitTalk, i16(1 - first));
}

// Needs both a beverage recorded at the place and a glass or drink item attached to it; either one
// alone is not enough.
bool UnitCustomer::has_drink_on_table() const {
  const ItemDChair* place = dining_place_of(*this);
  return place && place->beverage && (place->get_attached_item(kPlaceWaterGlass) || place->get_attached_item(kDrink));
}

// Unlike talk, this pushes no task: the meal task stays current with its argument marking the
// pastime, while an order carries out the action.
void UnitCustomer::start_drink() {
  if (!has_drink_on_table()) return;
  f.task.argument = kDrinking;
  give(*this, kOrderDrink, 0);
}

// Both customers get the same order as for plain drinking, told apart by kToastArgument. The
// partner link made by find_toast_partner is left in place.
void UnitCustomer::start_toast() {
  const i32 p = find_toast_partner(!st_toas);
  UnitCustomer* other = p ? UnitCustomer::of(u16(p)) : nullptr;
  if (!other) return;
  f.task.argument = kToasting;
  other->f.task.argument = kToasting;
  give(*this, kOrderDrink, kToastArgument);
  give(*other, kOrderDrink, kToastArgument);
}

// The wait is measured from the kOrderPlaced stamp, and reaching wftltl exactly already counts.
// Once the kFoodWaitShown bit is set, the answer is no however long the wait.
bool UnitCustomer::is_impatient_for_food() const {
  if (is_model_class_1_or_6() || (tail.meal_flags2 & kFoodWaitShown)) return false;
  return game_clock.minutes_since(head.stamps[kOrderPlaced]) >= wftltl;
}

void UnitCustomer::start_impatience() {
  if (!is_impatient_for_food()) return;
  f.task.argument = kFoodWait;
  give(*this, kOrderWaitTooLong, 1);
}

// Requires room for the notebook on the place and a set head item that really converts to one;
// then the neighbours are checked.
bool UnitCustomer::can_use_notebook() const {
  if (is_model_class_1_or_6()) return false;
  const ItemDChair* place = dining_place_of(*this);
  if (!place || !place->can_place_tableware(kNotebookType)) return false;
  const Item* head_item = place->set_head ? item_array[place->set_head] : nullptr;
  if (!head_item || !const_cast<Item*>(head_item)->as_set_head()) return false;
  // One notebook open at a time between neighbours.
  for (ItemDChair* other : table_places(*place)) {
    if (!neighbours(*place, *other) || !other->seated_unit) continue;
    const Unit* u = unit_array[other->seated_unit];
    if (u && u->f.cur_order.order == kOrderNotebook) return false;
  }
  return true;
}

// lo and hi come from the firm's activity row, and the number drawn between them is passed on as
// the order's argument.
void UnitCustomer::start_notebook(i32 lo, i32 hi) {
  if (!can_use_notebook()) return;
  f.task.argument = kNotebook;
  give(*this, kOrderNotebook, i16(misc.random_range(lo, hi)));
}

void UnitCustomer::start_pda(i32 lo, i32 hi) {
  if (is_model_class_1_or_6()) return;
  f.task.argument = kPda;
  give(*this, kOrderPda, i16(misc.random_range(lo, hi)));
}

void UnitCustomer::start_phone(i32 lo, i32 hi) {
  if (is_model_class_1_or_6()) return;
  f.task.argument = kPhone;
  give(*this, kOrderPhone, i16(misc.random_range(lo, hi)));
}

// Every other place at the table must agree, empty ones included: each needs room for the present
// and no flags set. Whoever sits there must be a customer waiting in state 12 or 14, and of the
// same party if same is set. At least one such guest is needed, so nobody celebrates alone.
bool UnitCustomer::can_celebrate(bool same) const {
  if (is_model_class_1_or_6() || live_unit(f.partner)) return false;
  const ItemDChair* place = dining_place_of(*this);
  if (!place || !place->can_place_tableware(kPresentType) || !free_dining_place(*place)) return false;
  const std::vector<ItemDChair*> places = table_places(*place);
  bool guest = false;
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    const ItemDChair& other = **it;
    if (&other == place) continue;
    if (!other.can_place_tableware(kPresentType) || other.flags != 0) return false;
    if (!other.seated_unit) continue;
    const UnitCustomer* c = seated_customer(other);
    if (!c || !waiting_seated(*c, {12, 14}) || (same && !same_party(*this, *c))) return false;
    guest = true;
  }
  return guest;
}

// Works in two passes: the first gathers the participants and may still give up, the second
// changes them. Merging the two could leave part of the table celebrating when a later guest's
// task stack turns out full.
void UnitCustomer::start_celebrate() {
  if (!can_celebrate(!st_cele)) return;
  const ItemDChair* place = dining_place_of(*this);
  std::vector<UnitCustomer*> table;
  for (ItemDChair* p : table_places(*place)) {
    UnitCustomer* c = seated_customer(*p);
    if (!c || (c != this && !st_cele && !same_party(*this, *c))) continue;
    // A full task stack cannot hold the meal aside: no celebration.
    if (c->task_stack_full()) return;
    table.push_back(c);
  }
  for (UnitCustomer* c : table) {
    // The customer who starts the celebration is marked by holding its own record number as
    // partner; the guests hold 0.
    c->f.partner = c == this ? u16(f.record_no) : 0;
    c->f.task.argument = kCelebrating;
    c->push_task(0);
    c->set_task(customer_tasks::kCelebrate, 0);
  }
}

// ---- the drink between the table and the hand ----

void UnitCustomer::pick_up_drink() {
  ItemDChair* place = dining_place_of(*this);
  if (!place) return;
  // A water glass takes precedence over a beverage: if one stands at the place, it goes to the
  // hand and the drink stays where it is.
  if (place->get_attached_item(kPlaceWaterGlass)) {
    place->detach_item(kPlaceWaterGlass, false);
    carry_tableware(kHandGlass, 'r');
    return;
  }
  // The drink leaves the table before its beverage is checked, so an unknown beverage empties the
  // place and puts nothing in the hand.
  place->detach_item(kDrink, false);
  if (!beverage_res.has_id(place->beverage)) return;
  const BeverageInfo& b = beverage_res[place->beverage];
  if (const i16 held = b.get_item(BeverageInfo::kNormal))
    attach_prop(held, UnitProp::kRightHand, 10, nullptr, 0, 0, 0, 0);
  // For a beverage served in a cup, a further item is put on the table while the drink is in the
  // hand. An item number of 0 means there is none to attach.
  if (b.serving == BeverageInfo::kCup)
    if (const i16 saucer = b.get_item(BeverageInfo::kCup)) place->attach_item(saucer, false, false);
}

// Clears the place first, then the hand, then sets out the drink afresh, so that old and new items
// don't pile up. What was removed is added to the firm's dirty tableware. The new item is the
// beverage's item 0, or a water glass when the place has no valid beverage.
void UnitCustomer::put_down_drink() {
  ItemDChair* place = dining_place_of(*this);
  if (!place) return;
  const i32 removed = place->detach_item(kPlaceWaterGlass, false) + place->detach_item(kDrink, false);
  if (Firm* firm = get_firm()) firm->dirty_tableware = i16(firm->dirty_tableware + removed);
  release_list(0, -10, false);  // the right hand's list
  if (place->beverage && beverage_res.has_id(place->beverage)) {
    if (const i16 own = beverage_res[place->beverage].get_item(0)) place->attach_item(own, false, false);
  } else {
    place->attach_tableware(kPlaceWaterGlass, false, false);
  }
}

// ---- the pastime draw ----

i32 UnitCustomer::draw_pastime(i32 state) {
  const Firm* firm = get_firm();
  // firm_kind indexes firm_res from 0, so a value equal to the count is already out of range.
  if (!firm || firm->firm_kind >= firm_res.count()) return 0;
  const FirmActivity* row = firm_res[firm->firm_kind].activity;
  if (!row) return 0;
  // The row's fields after the firm type.
  enum Field {
    fTalk = 1,
    fDrink,
    fToast,
    fFoodWait,
    fNotebook,
    fNotebookLo,
    fNotebookHi,
    fPda,
    fPdaLo,
    fPdaHi,
    fPhone,
    fPhoneLo,
    fPhoneHi,
    fCelebrate
  };
  // Indexed by Field, so it must keep the enum's order. The zeros at the Lo and Hi positions stand
  // for fields that are bounds, not pastimes.
  static constexpr i16 kPastimeOf[] = {0,    kTalking, kDrinking, kToasting, kFoodWait, kNotebook, 0,           0,
                                       kPda, 0,        0,         kPhone,    0,         0,         kCelebrating};
  std::vector<i32> order;
  // The meal state decides which pastimes can be drawn: celebrating only in 12, the notebook in 10
  // and 12. The list order matters too, because each entry takes its share from the top of the
  // range downwards.
  switch (state) {
    case 8:
    case 14:
      order = {fPhone, fPda, fTalk, fDrink, fToast};
      break;
    case 10:
      order = {fNotebook, fPhone, fPda, fTalk, fDrink, fToast};
      break;
    case 12:
      order = {fCelebrate, fNotebook, fPhone, fPda, fTalk, fDrink, fToast};
      break;
    default:
      return 0;
  }
  // r runs from 1 to 10000 and the row's values are shares of 10000. With phone at 500 and PDA at
  // 300 in state 8, r above 9500 picks the phone and 9201 to 9500 the PDA. An r at or below what
  // remains after the last share picks nothing.
  const i32 r = misc.random(10000) + 1;
  i32 x = 10000;
  for (i32 field : order) {
    x -= row->values[field];
    if (x >= r) continue;
    const i16* v = row->values;
    switch (field) {
      case fPhone:
        start_phone(v[fPhoneLo], v[fPhoneHi]);
        break;
      case fPda:
        start_pda(v[fPdaLo], v[fPdaHi]);
        break;
      case fNotebook:
        start_notebook(v[fNotebookLo], v[fNotebookHi]);
        break;
      case fTalk:
        start_sit_talk();
        break;
      case fDrink:
        start_drink();
        break;
      case fToast:
        start_toast();
        break;
      default:
        start_celebrate();
    }
    // Reports the pastime that was drawn. The start methods return nothing, so a non-zero result
    // doesn't prove that their conditions were met and the pastime began.
    return kPastimeOf[field];
  }
  return 0;
}
