// The customer unit: set-up, the task table, the frame hook, the name and
// the accessors the meal task, the captain, the panels and scripts read.
#include "world/unit/unit_customer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/animation_res.h"
#include "game/tables/city_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/unit_name_res.h"
#include "mesh/anim_def.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_kinds.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/list_image.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_array.h"

// The fields are packed without padding: item takes bytes 0 to 1, type 2, price 3 to 6, food_order
// 7 to 8, state 9 to 12 and rating 13, which makes the 14 of Course::kSize. Widening one field
// shifts the offsets after it and the stored size of both course lists.
#define KV_COURSE_LAYOUT(F, Z) \
  F(0, item)                   \
  F(2, type)                   \
  F(3, price)                  \
  F(7, food_order)             \
  F(9, state)                  \
  F(13, rating)
KV_RECORD_DEFINE(Course, Course::kSize, KV_COURSE_LAYOUT)

// Offsets are those of the whole unit object less 1139.
#define KV_CUSTOMER_HEAD_LAYOUT(F, Z) \
  F(0, script_slot)                   \
  F(4, texts_slot)                    \
  F(8, first_name)                    \
  F(10, last_name)                    \
  F(12, meal_status)                  \
  F(13, arrival_time)                 \
  F(17, stamps)                       \
  F(61, stage_allowance)              \
  F(85, resume_state)                 \
  F(89, unnamed_1228)
KV_RECORD_DEFINE(CustomerHead, CustomerHead::kSize, KV_CUSTOMER_HEAD_LAYOUT)

// Offsets less 1708.
#define KV_CUSTOMER_TAIL_LAYOUT(F, Z) \
  F(0, course_count)                  \
  F(2, saved_course_count)            \
  F(4, offered_recipe)                \
  F(6, offered_price)                 \
  F(10, party_slot)                   \
  F(14, party_count)                  \
  F(16, meal_flags1)                  \
  F(17, meal_flags2)                  \
  F(18, task_start)                   \
  F(22, visitor)                      \
  F(26, entry_road_piece)             \
  F(30, bill)                         \
  F(34, current_food_order)           \
  F(36, unnamed_1744)
KV_RECORD_DEFINE(CustomerTail, CustomerTail::kSize, KV_CUSTOMER_TAIL_LAYOUT)

namespace {

// The anchors of the saved image within the unit object.
static_assert(1139 + CustomerHead::kSize == 1232, "courses start at +1232");
// Two lists of 17 courses at 14 bytes take 476 bytes, and 1232 + 476 = 1708. Raising kMaxCourses
// or the size of Course therefore moves the tail and fails here at compile time.
static_assert(1232 + 2 * UnitCustomer::kMaxCourses * Course::kSize == 1708, "course count at +1708");
// The 52-byte tail ends at 1760, where write_parts puts the opinion list. These anchors hold only
// while the parts are written in that same order.
static_assert(1708 + CustomerTail::kSize == 1760, "opinions at +1760");

// Upper limit handed to read_list_image when a saved opinion list is loaded.
constexpr i32 kOpinionLimit = 0x7FFF;

// The position in this array decides the task number, counted from 1: kTaskHaveMeal (1) is the
// first row and kTaskLeave (4) the fourth. Rows must not be reordered, since the numbers are also
// stored in the running task and on the task stack. Each row holds begin, process, order done and
// end.
const UnitTaskHandlers kCustomerTasks[UnitCustomer::kTaskCount] = {
    {[](Unit& u) { u.as_customer()->have_meal_begin(); }, [](Unit& u) { u.as_customer()->have_meal_process(); },
     [](Unit& u, i16 r) { u.as_customer()->have_meal_order_done(r); },
     [](Unit& u) { u.as_customer()->have_meal_end(); }},
    {customer_tasks::go_floor_begin, customer_tasks::go_floor_process, customer_tasks::go_floor_done,
     customer_tasks::no_end},
    {customer_tasks::enter_begin, customer_tasks::enter_process, customer_tasks::enter_done, customer_tasks::no_end},
    {customer_tasks::leave_begin, customer_tasks::leave_process, customer_tasks::leave_done, customer_tasks::no_end},
    {customer_tasks::sit_talk_begin, customer_tasks::sit_talk_process, customer_tasks::sit_talk_done,
     customer_tasks::sit_talk_end},
    {customer_tasks::restroom_begin, customer_tasks::restroom_process, customer_tasks::restroom_done,
     customer_tasks::restroom_end},
    {customer_tasks::celebrate_begin, customer_tasks::celebrate_process, customer_tasks::celebrate_done,
     customer_tasks::no_end},
    // The debug meal task does nothing.
    {[](Unit&) {}, [](Unit&) {}, [](Unit&, i16) {}, [](Unit&) {}},
};

// Gives 0 when the visitor, its city or the city's table row is absent. Callers rely on that:
// set_preferred_class falls to its default case, and pick_random_name looks for names filed under
// country 0.
i16 city_country(const Visitor* v) {
  const City* c = v ? city_array[v->f.city] : nullptr;
  return c && city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].country_id : 0;
}

}  // namespace

UnitCustomer::UnitCustomer() {
  for (Course& c : courses) c = Course{};
  for (Course& c : saved_courses) c = Course{};
}

// The opinions are unlinked only when the unit array still holds this very object under its
// number. A unit that was not entered there, or whose number already belongs to another, leaves
// the opinions of that number alone.
UnitCustomer::~UnitCustomer() {
  // The list holds plain pointers to other units, so clearing it destroys none of them.
  party.clear();
  // Its record number may soon name another unit: the opinions forget it.
  if (f.record_no > 0 && unit_array[f.record_no] == this) opinion_array.unlink_customer(f.record_no);
  opinions.clear();
  end_script();
}

const UnitTaskTable& UnitCustomer::task_table() {
  static const UnitTaskTable table{1, kCustomerTasks};
  return table;
}

void register_customer_class() {
  // The factory makes an empty customer; the visitor is attached later by init_class.
  register_unit_class(kUnitCustomer, [] { return static_cast<Unit*>(new UnitCustomer); });
}

// ---- set-up ----

void UnitCustomer::init_class(u32, u32 visitor, u32) {
  // Must come first: the steps below reach the visitor's record through this number.
  tail.visitor = visitor;
  // A repeated call keeps a party that was already gathered; the list is emptied only when the
  // buffer is first set up.
  if (!has_party_buffer) {
    has_party_buffer = true;
    party.clear();
    tail.party_count = 0;
  }
  // A visitor with a name of its own keeps it, and get_name prefers it to the two table ids drawn
  // here.
  const Visitor* v = get_visitor();
  if (!v || v->f.name[0] == 0) pick_random_name();
  head.arrival_time = game_clock.minute_of_day();
  set_preferred_class();
  // The -1 asks for the allowances of all six stages at once.
  set_stage_allowances(-1);
  if (v && v->f.desired_recipe == 0) choose_favourite_recipe();
}

// Writes the wish into the visitor's record, not the unit. A local wants whatever cuisine the
// restaurant has. A tourist from a city of country 1, 2 or 3 wants one of the two other classes,
// so country 2 gives 1 or 3 with equal chance. Other origins keep the wish they came with.
void UnitCustomer::set_preferred_class() {
  Visitor* v = get_visitor();
  if (!v) return;
  const Firm* firm = get_firm();
  // Without a restaurant the present wish stands in, so assigning `own` below changes nothing.
  const u8 own = firm ? firm->cuisine_class : v->f.recipe_class_wish;
  if (v->f.origin == Visitor::kLocal) {
    v->f.recipe_class_wish = own;
  } else if (v->f.origin == Visitor::kTourist) {
    // Drawn before the country is known, so each tourist uses one random number even where the
    // default case ignores it. Moving the draw into the cases would change the random sequence
    // that follows.
    const bool first = misc.random(2) == 0;
    switch (city_country(v)) {
      case 1:
        v->f.recipe_class_wish = first ? 2 : 3;
        break;
      case 2:
        v->f.recipe_class_wish = first ? 1 : 3;
        break;
      case 3:
        v->f.recipe_class_wish = first ? 1 : 2;
        break;
      default:
        v->f.recipe_class_wish = own;
    }
  }
  // Comes after the origin cases and applies to any origin: a scripted visitor gets a fixed
  // spending level and accepts any quality.
  if (v->f.scripted) {
    v->f.budget_level = 100;
    v->f.quality_expectation = 0;
  }
}

// Collects the ids that fit the visitor's country, then draws one from each list. Reserved names
// are left out.
void UnitCustomer::pick_random_name() {
  const Visitor* v = get_visitor();
  const i16 country = city_country(v);
  const i8 gender = v ? v->f.gender : i8(get_gender());
  std::vector<i16> firsts, lasts;
  for (i32 id = 1; id <= unit_name_res.count(); ++id) {
    const UnitName& n = unit_name_res[id];
    if (n.country_id != country || n.reserved) continue;
    // A row is either a first name or a last name. Gender is compared for first names only; last
    // names serve both.
    if (n.first_name) {
      if (n.gender == gender) firsts.push_back(n.id);
    } else {
      lasts.push_back(n.id);
    }
  }
  // An empty list leaves that half 0: the other half is shown alone.
  head.first_name = firsts.empty() ? 0 : u16(firsts[size_t(misc.random(i32(firsts.size())))]);
  // The generator is asked only when the list has entries, which also keeps random() from being
  // called with a range of 0.
  head.last_name = lasts.empty() ? 0 : u16(lasts[size_t(misc.random(i32(lasts.size())))]);
}

// ---- tasks ----

void UnitCustomer::choose_task() {
  // An interrupted customer, or one with a task running, is left as it is. Otherwise the
  // restaurant must be both open and admitting for a meal to start; a customer without a
  // restaurant leaves.
  if ((f.flags & kInterrupted) || f.task.task) return;
  const Firm* firm = get_firm();
  if (firm && firm->is_open() && firm->is_admitting())
    set_task(kTaskHaveMeal, 0);
  else
    set_task(kTaskLeave, 0);
}

void UnitCustomer::task_begin() { run_task_begin(task_table()); }

void UnitCustomer::task_process() {
  // A task advances only between movements; while the unit is still busy with an order nothing
  // happens here.
  if (!is_at_rest()) return;
  if (!f.task.task) {
    if (f.flags & kInterrupted) return;
    // With no task running, a suspended one is taken back from the stack. The return that follows
    // means its process handler does not run in this same call.
    if (f.stack_count) pop_task();
    return;
  }
  run_task_process(task_table());
}

void UnitCustomer::order_done(i16 success) {
  if (!f.task.task) return;
  // The state is passed on before the handler runs, because the handler may move the task to
  // another state.
  customer_tasks::set_state_at_done(f.task, f.task.state);
  run_task_order_done(task_table(), success);
}

void UnitCustomer::task_end() {
  run_task_end(task_table());
  // Cleared after the end handler, which still needs to know which task is ending. Zero is what
  // choose_task and task_process read as having no task.
  f.task.task = 0;
}

void UnitCustomer::process_class() {
  process_script();
  show_complaint_prop();
}

namespace {
i32 complaint_item = 0;
}  // namespace

// Drawn for the whole run, the item was drawn from the game's generator in
// the first game alone: a later game of the same seed went another way.
void UnitCustomer::forget_complaint_item() { complaint_item = 0; }
i32 UnitCustomer::complaint_item_of_game() { return complaint_item; }
void UnitCustomer::set_complaint_item_of_game(i32 item) { complaint_item = item; }

void UnitCustomer::show_complaint_prop() {
  bool serious = false;
  // Scans from the newest opinion back and stops at the first one of seriousness 4 or more.
  // Entries whose opinion record is gone are skipped.
  for (i32 i = opinion_count(); i >= 1 && !serious; --i)
    if (const Opinion* o = get_opinion(i)) serious = o->seriousness() >= 4;
  if (!serious) return;
  u32 item = 0;
  char hand = 0;
  // Type 89 is also the type picked below, so a customer already found carrying such an item gets
  // no second one. The item and hand filled in by the search are not used.
  for (i32 type : {89, 87, 88, 90})
    if (find_carried_item(type, item, hand)) return;
  // One item of the type serves every customer for the whole game.
  if (!complaint_item) complaint_item = item_res.pick_random_item(kComplaintPropType, nullptr, nullptr);
  // A failed pick leaves the shared number at 0, so the pick is made again on the next call.
  if (!complaint_item) return;
  float offset[3] = {};
  if (raises_props()) offset[2] = 16;
  attach_prop(complaint_item, UnitProp::kFourth, 9, offset, 0, 0, 0, 0);
}

void UnitCustomer::post_process() {
  // A unique model's own clip wins over the pose variants.
  if (substitute_unique_anim()) return;
  // Keeps the action as it was before a pose variant replaces it below.
  f.prev_action = f.anim_action;
  const i32 a = f.anim_action;
  const i32 p = f.idle_style, w = f.walk_style;
  // Only the plain idle actions 0 and 18 and the walking actions 11 and 20 have variants. The
  // replacements, 1 to 5 and 12 to 16, are outside these sets, so an action already replaced is
  // not replaced again.
  const bool idle = a == 0 || a == 18, walking = a == 11 || a == 20;
  i32 to = a;
  const Visitor* v = get_visitor();
  // A visitor number whose record is gone counts as gender 1; only a unit without any visitor
  // number uses its own gender.
  const i32 gender = v ? v->f.gender : tail.visitor ? 1 : get_gender();
  // Idle style 2 gives action 2 for gender 1 and action 5 for the other. Walk style 3 gives action
  // 15 for both, while walk style 0 changes only the other gender, to 12. A style outside these
  // ranges keeps the plain action.
  if (gender == 1 && idle && p >= 1 && p <= 3)
    to = p;
  else if (gender != 1 && idle && (p == 1 || p == 2))
    to = p + 3;
  else if (walking && w >= 1 && w <= 4)
    to = 12 + w;
  else if (gender != 1 && walking && w == 0)
    to = 12;
  if (to == a) return;
  f.anim_action = i16(to);
  // The new action's clip in the unit's animation set, as units play them.
  const char* name = anim_set ? animation_res.get_order_anim_name(to, Unit::kObjectType, this, anim_set) : nullptr;
  // Without an animation set or a clip name the action number has changed, but the clip fields
  // keep their former values.
  if (!name) return;
  u16 number = 0, sub = 0;
  anim_set->find_animation(number, sub, name, 0, nullptr);
  f.clip_index = i16(number);
  f.clip_flag = i8(sub);
}

// ---- answers to the peers ----

UnitCustomer* UnitCustomer::of(u16 unit) {
  Unit* u = unit_array[unit];
  return u ? u->as_customer() : nullptr;
}

u32 UnitCustomer::visitor_of(u16 unit) {
  const UnitCustomer* c = of(unit);
  return c ? c->tail.visitor : 0;
}

// The -1 keeps a missing customer apart from kStarting, which is 0.
i32 UnitCustomer::meal_state_of(u16 unit) {
  const UnitCustomer* c = of(unit);
  return c ? c->head.meal_status : -1;
}

void UnitCustomer::send_out() {
  if (Visitor* v = get_visitor()) v->set_script("");
  f.flags |= kRemoved;
}

// ---- the visitor ----

Visitor* UnitCustomer::get_visitor() const { return tail.visitor ? visitor_array[i32(tail.visitor)] : nullptr; }

i8 UnitCustomer::get_preferred_class() const {
  const Visitor* v = get_visitor();
  return v ? i8(v->f.recipe_class_wish) : 0;
}

i8 UnitCustomer::get_min_quality() const {
  const Visitor* v = get_visitor();
  return v ? v->f.quality_expectation : 0;
}

i16 UnitCustomer::get_spending_level() const {
  const Visitor* v = get_visitor();
  return v ? v->f.budget_level : 0;
}

// The value is a catalogue recipe id, not a cuisine class; the class wish comes from
// get_preferred_class.
i16 UnitCustomer::get_visitor_class() const {
  const Visitor* v = get_visitor();
  return v ? i16(v->f.desired_recipe) : 0;
}

void UnitCustomer::set_favourite_recipe(i16 recipe_id) {
  if (Visitor* v = get_visitor()) v->f.desired_recipe = u16(recipe_id);
}

// Spending level times the city's price level: level 100 at price level 2 gives 200. An unknown
// city makes the budget 0.
float UnitCustomer::get_budget() const {
  const Visitor* v = get_visitor();
  const City* c = v ? city_array[v->f.city] : nullptr;
  const float level = c && city_res.has_id(c->city_res_id) ? float(city_res[c->city_res_id].price_level) : 0;
  return float(get_spending_level()) * level;
}

u8 UnitCustomer::is_special() const {
  const Visitor* v = get_visitor();
  return v ? u8(v->f.scripted) : 0;
}

bool UnitCustomer::is_scripted() const {
  const Visitor* v = get_visitor();
  return v && v->has_script();
}

i16 UnitCustomer::get_rand_cust() const {
  const Visitor* v = get_visitor();
  return v ? i16(v->f.special_customer) : 0;
}

// Looks among the members gathered in `party`, then at the customer itself. The result is null for
// a follower whose leader is not in that list.
UnitCustomer* UnitCustomer::get_party_leader() const {
  for (UnitCustomer* m : party)
    if (m && m->is_party_leader()) return m;
  return is_party_leader() ? const_cast<UnitCustomer*>(this) : nullptr;
}

// Goes through the visitor records instead of the party list, so it does not depend on the
// leader's unit having been gathered. It falls back to the customer's own visitor.
Visitor* UnitCustomer::get_leader_visitor() const {
  Visitor* v = get_visitor();
  if (!v) return nullptr;
  Visitor* leader = v->get_party_leader();
  return leader ? leader : v;
}

// A unit without a visitor record counts as its own leader.
bool UnitCustomer::is_party_leader() const {
  const Visitor* v = get_visitor();
  return !v || v->f.follower == 0;
}

i32 UnitCustomer::get_party_genders(u8* out) const {
  const Visitor* v = get_visitor();
  if (!v) {
    // Without a visitor the unit's own; a visitor since gone counts as 1.
    out[0] = u8(tail.visitor ? 1 : get_gender());
    return 1;
  }
  // The customer's own gender comes first, followed by the others in member order. The own record
  // is skipped in the loop; room for kMaxMembers + 1 bytes also covers a member list that does not
  // name this visitor.
  out[0] = u8(v->f.gender);
  i32 n = 1;
  if (!v->party) return n;
  for (u32 i = 0; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
    const Visitor* m = visitor_array[i32(v->party->members[i].visitor)];
    if (m && m != v) out[n++] = u8(m->f.gender);
  }
  return n;
}

i32 UnitCustomer::firm_class_group() const {
  const Firm* firm = get_firm();
  return firm ? RecipeRes::class_group(firm->cuisine_class) : 0;
}

FoodMenu* UnitCustomer::firm_menu() const {
  const Firm* firm = get_firm();
  return firm ? food_menu_array[firm->food_menu_recno] : nullptr;
}

i32 UnitCustomer::find_course(u32 state) const {
  for (i32 i = 1; i <= course_count(); ++i)
    if (course(i).state == state) return i;
  return 0;
}

// ---- food orders ----

FoodOrder* UnitCustomer::get_food_order(i32 i) const {
  if (i < 1 || i > course_count()) return nullptr;
  FoodOrder* order = food_order_array[course(i).food_order];
  // The order must name this unit as its customer. A course whose order number now belongs to
  // someone else's order therefore gives null.
  if (!order || order->validate() != FoodOrder::kValid || order->customer != u16(f.record_no)) return nullptr;
  return order;
}

FoodOrder* UnitCustomer::current_food_order() const {
  FoodOrder* order = food_order_array[tail.current_food_order];
  if (!order || order->validate() != FoodOrder::kValid || order->customer != u16(f.record_no)) return nullptr;
  return order;
}

float UnitCustomer::current_order_price() const {
  const FoodOrder* order = current_food_order();
  return order ? order->price : 0;
}

bool UnitCustomer::is_outside_door() const {
  const Floor* floor = get_floor();
  // Only storeys numbered below 2 can count as being at the door.
  if (!floor || floor->floor_no >= 2) return false;
  const Firm* firm = get_firm();
  i32 x1, y1, x2, y2;
  if (!firm || !firm->get_door_waiting_area(x1, y1, x2, y2)) return false;
  const i32 x = cell_x(), y = cell_y();
  // The unit covers two cells each way, and both must lie inside the inclusive bounds. For an area
  // with x from 10 to 12 the unit may stand at x 10 or 11, not 12.
  return x >= x1 && y >= y1 && x + 1 <= x2 && y + 1 <= y2;
}

float UnitCustomer::get_light_level() const {
  float sum = 0;
  if (const Floor* floor = get_floor()) {
    // Cell units: the unit holds a 2 x 2 block, an item its footprint.
    const i32 ux = cell_x() + 1, uy = cell_y() + 1;
    for (i32 i = 1; i <= floor->item_count(); ++i) {
      Item* item = floor->get_item2(i);
      const ItemLight* light = item ? item->as_light() : nullptr;
      if (!light) continue;
      // The item's centre is its two edge cells plus one, halved, to match the unit's centre at
      // cell + 1. A light over cells 4 to 5 has centre 5, the same as a unit standing at cell 4.
      const i32 dx = (light->x1 + light->x2 + 1) / 2 - ux, dy = (light->y1 + light->y2 + 1) / 2 - uy;
      // The radius is divided by 16 to compare it with a distance in cells, so a radius of 64
      // reaches 4 cells. Lights in reach add up.
      if (light->radius / 16 >= float(Misc::isqrt(dx * dx + dy * dy))) sum += light->intensity;
    }
  }
  // With no light in reach the answer is a coin toss between dark and full light, so repeated
  // calls can differ and each uses a random number.
  if (sum == 0) return misc.random(2) ? 1.0f : 0.0f;
  return std::min(sum, 1.0f);
}

// The text lives in one buffer shared by all customers. The pointer is good only until the next
// call for any customer, so copy it before asking for a second name.
const char* UnitCustomer::get_name() const {
  static std::string text;
  const Visitor* v = get_visitor();
  auto display = [](i32 id) { return unit_name_res.has_id(id) ? unit_name_res[id].display : ""; };
  if (v && v->f.name[0]) {
    const std::string name(v->f.name);
    // Splits at the first blank, so a name of three words gives a first name of one word and a
    // last name of two.
    const size_t blank = name.find(' ');
    const std::string first = name.substr(0, blank);
    const std::string last = blank == std::string::npos ? std::string() : name.substr(blank + 1);
    const i16 a = unit_name_res.search(first.c_str());
    const i16 b = last.empty() ? i16(0) : unit_name_res.search(last.c_str());
    // Parts found in the name table are shown in the table's display form. A name whose first part
    // is not found there is shown as the visitor's record has it.
    if (a && b)
      text = std::string(display(a)) + " " + display(b);
    else if (a)
      text = display(a);
    else
      text = name;
    return text.c_str();
  }
  // The head-and-body names of special characters come with their tables.
  if (head.first_name && head.last_name)
    text = std::string(display(head.first_name)) + " " + display(head.last_name);
  else
    text = std::string(display(head.first_name)) + display(head.last_name);
  return text.c_str();
}

// ---- queries ----

bool UnitCustomer::has_eaten_food() const {
  // Types 16 and 17 are not active, so a finished drink does not count as food.
  for (i32 i = course_count(); i >= 1; --i)
    if (course(i).is_active() && course(i).state == Course::kEaten) return true;
  return false;
}

bool UnitCustomer::has_ordered_favourite() const {
  const i16 fav = get_visitor_class();
  for (i32 i = course_count(); i >= 1; --i) {
    // A course stores the restaurant's recipe number while the favourite is a catalogue id, so the
    // recipe must be looked up before comparing. Drinks are excluded first because their item is a
    // beverage id, which would name an unrelated recipe.
    const Recipe* r = course(i).is_active() ? recipe_array[course(i).item] : nullptr;
    if (r && fav && r->catalogue_id == u16(fav)) return true;
  }
  return false;
}

// The last matching course decides. Its rating can be -1 when it has not been rated yet; 0 means
// the favourite was not ordered or there is none.
i16 UnitCustomer::get_favourite_rating() const {
  const i16 fav = get_visitor_class();
  for (i32 i = course_count(); i >= 1; --i) {
    const Recipe* r = course(i).is_active() ? recipe_array[course(i).item] : nullptr;
    if (r && fav && r->catalogue_id == u16(fav)) return course(i).rating;
  }
  return 0;
}

// Unrated dishes (-1) enter neither the sum nor the count. Each drink counts as 100 when asked
// for: dishes of 60 and 81 with one drink give 241 / 3 = 80, and without drinks 141 / 2 = 70.
i32 UnitCustomer::get_average_rating(bool count_drinks) const {
  i32 sum = 0, n = 0;
  for (i32 i = course_count(); i >= 1; --i) {
    const Course& c = course(i);
    if (c.is_active()) {
      if (c.rating >= 0 && c.rating <= 100) sum += c.rating, ++n;
    } else if (count_drinks) {
      sum += 100, ++n;
    }
  }
  return n ? sum / n : 0;
}

u16 UnitCustomer::best_rated_dish() const {
  u16 best = 0;
  // Starting at -1 with a strict comparison lets a rating of 0 win but passes over an unrated
  // dish. The result is 0 when no eaten dish was rated.
  i32 best_rating = -1;
  for (i32 i = course_count(); i >= 1; --i) {
    const Course& c = course(i);
    // Scanning from the last, a later course keeps a tie.
    if (c.is_active() && c.state == Course::kEaten && c.rating > best_rating) best = c.item, best_rating = c.rating;
  }
  return best;
}

u16 UnitCustomer::dish_missing_optional_ingredient() const {
  // The recipe of this name is exempt from the check. When the table does not have it the search
  // gives 0, and no recipe is exempt.
  const i16 mixed = recipe_res.search("MIXEDCAS");
  for (i32 i = course_count(); i >= 1; --i) {
    const Course& c = course(i);
    const Recipe* r = c.is_active() && c.state == Course::kEaten ? recipe_array[c.item] : nullptr;
    if (r && (mixed == 0 || r->catalogue_id != u16(mixed)) && r->missing_optional_ingredient()) return c.item;
  }
  return 0;
}

// ---- saved form ----

void UnitCustomer::write_parts(ByteWriter& w) const {
  // The base part, head, both course lists, tail and opinions must stay in this order, because
  // read_parts takes them back in the same sequence.
  Unit::write_parts(w);
  CustomerHead h = head;
  h.script_slot = h.texts_slot = 0;
  h.write(w);
  // All 17 entries are written whatever the course count, so that the tail keeps its fixed place.
  for (const Course& c : courses) c.write(w);
  for (const Course& c : saved_courses) c.write(w);
  CustomerTail t = tail;
  // Only the existence of the buffer and its size are stored; the pointers to the members mean
  // nothing in a later run.
  t.party_slot = has_party_buffer ? 1 : 0;
  t.party_count = u16(party.size());
  t.write(w);
  write_list_image(w, opinions, kOpinionGrowth);
}

// The customer's own data is read into locals and checked before any of it is stored. A false
// return leaves head, courses, tail and opinions as they were, though the base unit's fields have
// already been read by then.
bool UnitCustomer::read_parts(ByteReader& r) {
  if (!Unit::read_parts(r)) return false;
  // The meal task has no state outside 2..16, on the stack or running.
  auto meal_sound = [](const UnitTask& t) { return t.task != kTaskHaveMeal || (t.state >= 2 && t.state <= 16); };
  if (!meal_sound(f.task)) return false;
  for (i32 i = 0; i < f.stack_count && i < UnitFields::kStackSize; ++i)
    if (!meal_sound(f.task_stack[i])) return false;
  CustomerHead h;
  Course c[kMaxCourses], s[kMaxCourses];
  CustomerTail t;
  if (!h.read(r)) return false;
  for (Course& x : c)
    if (!x.read(r)) return false;
  for (Course& x : s)
    if (!x.read(r)) return false;
  if (!t.read(r)) return false;
  // The counts limit the loops that index the course arrays, so a count above 17 would lead
  // course() past their end.
  if (t.course_count < 0 || t.course_count > kMaxCourses || t.saved_course_count < 0 ||
      t.saved_course_count > kMaxCourses || t.party_count > kMaxParty)
    return false;
  // Checks only the entries within the count; unused slots may hold anything. A type must be 1 to
  // 17 and a state no higher than kDropped.
  auto bad = [](const Course* list, i32 n) {
    for (i32 i = 0; i < n; ++i)
      if (list[i].type < 1 || list[i].type > 17 || list[i].state > Course::kDropped) return true;
    return false;
  };
  if (bad(c, t.course_count) || bad(s, t.saved_course_count)) return false;
  std::vector<u16> list;
  if (!read_list_image(r, list, kOpinionLimit)) return false;
  head = h;
  head.script_slot = head.texts_slot = 0;
  std::copy(std::begin(c), std::end(c), courses);
  std::copy(std::begin(s), std::end(s), saved_courses);
  tail = t;
  // The party buffer comes back empty; the meal task fills it again.
  has_party_buffer = t.party_slot != 0;
  party.clear();
  // Matches the emptied list; the stored count was needed only for the range check above.
  tail.party_count = 0;
  opinions = std::move(list);
  return true;
}
