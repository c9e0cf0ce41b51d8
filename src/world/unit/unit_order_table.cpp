// The order table, the order names and the action rules.
#include <array>

#include "platform/ascii_text.h"
#include "world/unit/unit.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_cook.h"
#include "world/unit/unit_orders_scene.h"
#include "world/unit/unit_orders_service.h"
#include "world/unit/unit_orders_talk.h"
#include "world/firm/item_place.h"
#include "world/unit/unit_orders_eat.h"
#include "world/unit/unit_orders_front.h"
#include "world/unit/unit_orders_table_talk.h"

namespace {

using namespace unit_orders;

// An inclusive range of order numbers that share the same three flags. The runs must cover 0 to
// 123 without a gap: make_table fills an entry only when some run reaches its number, and an entry
// left out keeps null handlers, which call_begin and call_process would then call. When an order
// needs flags of its own, split the run around it, as {50, 50} and {51, 51} do between their
// neighbours.
struct FlagRun {
  i32 first, last;
  u8 walk_first, in_place, uses_item;
};

// Flags (walk first, in place, uses item) by runs of order numbers.
constexpr FlagRun kFlagRuns[] = {
    {0, 0, 0, 0, 0},   {1, 2, 0, 1, 0},   {3, 3, 1, 0, 0},    {4, 6, 1, 0, 1},     {7, 9, 0, 1, 1},
    {10, 13, 1, 0, 1}, {14, 24, 0, 1, 0}, {25, 49, 1, 0, 1},  {50, 50, 0, 0, 1},   {51, 51, 0, 1, 0},
    {52, 52, 0, 0, 1}, {53, 53, 0, 1, 0}, {54, 55, 0, 0, 1},  {56, 57, 1, 0, 1},   {58, 60, 1, 0, 0},
    {61, 61, 0, 0, 0}, {62, 62, 0, 1, 0}, {63, 68, 0, 0, 0},  {69, 69, 1, 0, 0},   {70, 70, 0, 0, 0},
    {71, 71, 0, 1, 0}, {72, 73, 0, 0, 0}, {74, 74, 0, 1, 0},  {75, 90, 0, 0, 0},   {91, 92, 1, 0, 0},
    {93, 96, 0, 1, 0}, {97, 98, 0, 0, 0}, {99, 114, 1, 0, 1}, {115, 121, 0, 1, 0}, {122, 123, 0, 0, 0},
};

// The begin and process halves of one order, returned together so that handlers_of is the one
// place where they are paired. Flags stay out of it because they come from the runs, which are cut
// along other borders than the handler families.
struct Handlers {
  void (*begin)(Unit&, ItemPlace*);
  i32 (*process)(Unit&);
};

// Picks the handlers of one order while the table is built at compile time. The two number ranges
// are tested before the switch, so a case label inside 25..40 or 99..114 would have no effect.
// Order 30 leaves at the first test with the cooking pair, order 17 falls through to the switch
// and gets the drink pair, and a number that matches nothing ends in the default branch.
constexpr Handlers handlers_of(i32 order) {
  // The same bounds stand in kitchen_chain, which indexes its list with order - 25. Widening the
  // range here alone would give the new orders a handler that finds no chain and answers 0.
  if (order >= ORDER_COOK_CHOP && order <= 40) return {begin_cook, process_cook};
  if (order >= ORDER_COOK_MAKE_ICE_CREAM && order <= 114) return {begin_pastry, process_pastry};
  switch (order) {
    case ORDER_STOP:
      return {begin_stop, process_stop};
    case ORDER_SIT_WAIT:
      return {begin_sit_wait, process_sit_wait};
    case ORDER_SIT_AWHILE:
      return {begin_sit_awhile, process_sit_awhile};
    case ORDER_MOVE:
      return {begin_move, process_move};
    case ORDER_SIT_FRONT:
      // The three ways of sitting down begin alike, with a turn to the arrival facing. They differ
      // only in the clips that follow, so each has its own process.
      return {begin_sit, process_sit_front};
    case ORDER_SIT_BACK:
      return {begin_sit, process_sit_back};
    case ORDER_SIT_BOOTH:
      return {begin_sit, process_sit_booth};
    case ORDER_STAND_UP_FRONT:
      return {begin_stand_up_front, process_stand_up_front};
    case ORDER_STAND_UP_BACK:
      // Back and booth seats share a begin that only sets the waiting action 34. The front seat
      // has its own begin, because there the standing clip starts at once.
      return {begin_stand_up_seat, process_stand_up_back};
    case ORDER_STAND_UP_BOOTH:
      return {begin_stand_up_seat, process_stand_up_booth};
    // One pair serves all four stair orders. The handlers read the order number from the unit
    // again to choose the clip chain, so a fifth stair order would also need an entry in
    // stair_first.
    case ORDER_USE_STAIR_UP:
    case ORDER_USE_STAIR_UP_SPECIAL:
    case ORDER_USE_STAIR_DOWN:
    case ORDER_USE_STAIR_DOWN_SPECIAL:
      return {begin_stairs, process_stairs};
    case ORDER_PASS_DOOR:
      return {begin_pass_door, process_pass_door};
    case ORDER_USE_TOILET:
      return {begin_use_toilet, process_use_toilet};
    case ORDER_USE_SINK:
      return {begin_use_sink, process_use_sink};
    case kOrderTakeFood:
      return {begin_take_food, process_take_food};
    case kOrderServeFood:
      return {begin_serve_food, process_serve_food};
    case kOrderCollectDish:
      return {begin_collect_dish, process_collect_dish};
    case kOrderPourWater:
      return {begin_service_turn, process_pour_water};
    case kOrderWashDish:
      return {begin_service_turn, process_wash_dish};
    case kOrderDishwasher:
      return {begin_service_turn, process_dishwasher};
    case kOrderLiftOut:
      return {begin_service_turn, process_lift_out};
    case kOrderLiftIn:
      return {begin_service_turn, process_lift_in};
    case kOrderWave:
      return {begin_gesture, process_wave};
    case kOrderWin:
      return {begin_gesture, process_win};
    case kOrderLose:
      return {begin_gesture, process_lose};
    case kOrderStandTalk:
      return {begin_stand_talk, process_stand_talk};
    case kOrderSitTalk3:
      return {begin_sit_talk3, process_sit_talk3};
    // Six consecutive numbers counted from one constant, plus the sitting one, share a pair.
    // Moving the constant moves all six, and should one of them land on another label, the
    // duplicate case stops the build.
    case kOrderIntroFlip:
    case kOrderIntroFlip + 1:
    case kOrderIntroFlip + 2:
    case kOrderIntroFlip + 3:
    case kOrderIntroFlip + 4:
    case kOrderIntroFlip + 5:
    case kOrderIntroSit:
      return {begin_intro, process_intro};
    case kOrderIntroWalk:
      return {begin_intro_walk, process_intro_walk};
    case kOrderOvenOut:
      return {begin_oven_out, process_oven_out};
    case kOrderPutDownDuck:
      return {begin_put_down_duck, process_put_down_duck};
    case kOrderEndingWalk:
      return {begin_ending_walk, process_ending_walk};
    case kOrderCustom:
      return {begin_custom, process_custom};
    case ORDER_SIT_EAT_KNIFEFORK:
      return {begin_eat_knife_fork, process_eat_knife_fork};
    case ORDER_SIT_EAT_FORK:
      return {begin_eat_fork, process_eat_fork};
    case ORDER_SIT_EAT_SOUP:
      return {begin_eat_soup, process_eat_soup};
    case 17:
      return {begin_drink, process_drink};
    // These seven numbers have no enumerator and an empty name, so they are written as literals
    // here and scripts cannot reach them through order_by_name.
    case 115:
    case 116:
    case 117:
    case 118:
    case 119:
    case 120:
    case 121:
      return {begin_drink_vessel, process_drink_vessel};
    // The two seated talks differ only in how they begin; one process carries both on.
    case ORDER_SIT_TALK1:
      return {begin_sit_talk1, process_sit_talk};
    case ORDER_SIT_TALK2:
      return {begin_sit_talk2, process_sit_talk};
    case ORDER_WAIT_ORDER_TOO_LONG:
      return {begin_wait_too_long, process_wait_too_long};
    case ORDER_TEMP:
      return {begin_temp, process_temp};
    case 20:
      return {begin_notebook, process_notebook};
    case 21:
      return {begin_pda, process_pda};
    case 22:
      return {begin_phone, process_phone};
    case 23:
      return {begin_short_clip, process_short_clip};
    case 24:
      return {begin_bill_clip, process_bill_clip};
    case ORDER_TAKE_ORDER:
      return {begin_take_order, process_take_order};
    case ORDER_PLACE_ORDER:
      return {begin_place_order, process_place_order};
    case ORDER_TAKE_BILL:
      return {begin_take_bill, process_take_bill};
    case ORDER_PAY_BILL:
      return {begin_pay_bill, process_pay_bill};
    case ORDER_GREETING:
      return {begin_greeting, process_greeting};
    case ORDER_GREETED:
      return {begin_greeted, process_greeted};
    default:
      // The scene range is tested last on purpose: a number inside it that has its own case above
      // keeps that special pair, and only the remaining ones get the general scene handlers. What
      // lies outside the range as well falls to the pair that ends the order as failed.
      if (order >= kOrderSceneFirst && order <= kOrderSceneLast) return {begin_scene, process_scene};
      return {begin_none, process_none};
  }
}

// Guards the name list against a lost line. An initializer that is too short leaves null pointers
// at the tail, so dropping one name from the middle shifts the rest and leaves entry 123 null,
// which fails the assertion. Two swapped names pass unnoticed, since only null is tested, so the
// position of a name in the list has to be checked by hand.
constexpr bool names_complete(const char* const (&names)[kUnitOrderCount]) {
  // The parameter is a reference to the whole array, which keeps its length in the type; as a
  // plain pointer it could not be walked by this loop.
  for (const char* n : names)
    if (!n) return false;
  return true;
}

// Joins the flag runs with the handlers into one entry per order. It is evaluated by the compiler,
// so a run that reaches past 123 is a build error and not a stray write. If two runs overlapped,
// the later one would win.
constexpr std::array<UnitOrder, kUnitOrderCount> make_table() {
  // Before the runs are applied, the entries hold null handlers and zero flags.
  std::array<UnitOrder, kUnitOrderCount> t{};
  for (const FlagRun& r : kFlagRuns)
    for (i32 o = r.first; o <= r.last; ++o) {
      // The handlers are looked up per number while the flags come from the run. Order 5 lies in
      // {4, 6, 1, 0, 1}, so its entry becomes begin_sit, process_sit_back, walk_first 1, in_place
      // 0, uses_item 1; its neighbour 4 gets the same flags but process_sit_front.
      const Handlers h = handlers_of(o);
      t[size_t(o)] = UnitOrder{h.begin, h.process, r.walk_first, r.in_place, r.uses_item};
    }
  return t;
}

// A compile-time constant, so it is ready before any dynamic initialization runs, and the pointers
// that unit_order hands out stay valid for the whole program.
constexpr std::array<UnitOrder, kUnitOrderCount> kTable = make_table();

// Names by order number; empty for orders given by number only.
constexpr const char* kNames[kUnitOrderCount] = {
    "ORDER_STOP",
    "",
    "",
    "ORDER_MOVE",
    "ORDER_SIT_FRONT",
    "ORDER_SIT_BACK",
    "ORDER_SIT_BOOTH",
    "ORDER_STAND_UP_FRONT",
    "ORDER_STAND_UP_BACK",
    "ORDER_STAND_UP_BOOTH",
    "ORDER_USE_STAIR_UP",
    "ORDER_USE_STAIR_UP_SPECIAL",
    "ORDER_USE_STAIR_DOWN",
    "ORDER_USE_STAIR_DOWN_SPECIAL",
    "ORDER_SIT_EAT_KNIFEFORK",
    "ORDER_SIT_EAT_FORK",
    "ORDER_SIT_EAT_SOUP",
    "",
    "ORDER_SIT_TALK1",
    "ORDER_SIT_TALK2",
    "",
    "",
    "",
    "",
    "",  // 20-24
    "ORDER_COOK_CHOP",
    "ORDER_COOK_FRY",
    "ORDER_COOK_BOIL",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",  // 28-40
    "ORDER_TAKE_FOOD",
    "ORDER_SERVE_FOOD",
    "ORDER_COLLECT_EMPTY_DISH",
    "ORDER_POUR_WATER",
    "ORDER_PASS_DOOR",
    "ORDER_USE_TOILET",
    "ORDER_USE_SINK",
    "ORDER_WASH_DISH",
    "",  // 49
    "ORDER_TAKE_ORDER",
    "ORDER_PLACE_ORDER",
    "ORDER_TAKE_BILL",
    "ORDER_PAY_BILL",
    "ORDER_GREETING",
    "ORDER_GREETED",
    "",
    "",
    "",
    "",
    "",  // 56-60
    "ORDER_STAND_TALK",
    "ORDER_SIT_TALK3",
    "ORDER_INTRO_FLIP",
    "ORDER_INTRO_SCENE2",
    "ORDER_INTRO_COOK",
    "ORDER_INTRO_CLOSEUP",
    "ORDER_INTRO_CHOP",
    "ORDER_INTRO_TURN",
    "ORDER_INTRO_WALK",
    "ORDER_INTRO_SIT",
    "ORDER_WAIT_ORDER_TOO_LONG",
    "ORDER_SC14_SNEAK",
    // The scene-14 orders of the two lovers, then the ending's steps.
    "ORDER_SC14_DISCOVERED_QUILLET",
    "ORDER_SC14_DISCOVERED_ROSSA",
    "ORDER_SC14_RUNAWAY_QUILLET",
    "ORDER_SC14_RUNAWAY_ROSSA",
    "ORDER_SC14_REST_KISS_QUILLET",
    "ORDER_SC14_REST_KISS_ROSSA",
    "ORDER_SC14_KISS_QUILLET",
    "ORDER_SC14_KISS_ROSSA",
    "ORDER_ENDING_01_QUILLET_TALK",
    "ORDER_ENDING_02_QUILLET_TALK",
    "ORDER_ENDING_03_MENTOR_TALK",
    "ORDER_ENDING_04_QUILLET_TALK",
    "ORDER_ENDING_05_OVEN_OUT",
    "ORDER_ENDING_06_SMELL_TALK",
    "ORDER_ENDING_07_MENTOR_TALK",
    "ORDER_ENDING_08_QUILLET_TALK",
    "ORDER_ENDING_09_MENTOR_TALK",
    "ORDER_ENDING_10_QUILLET_TALK",
    "ORDER_ENDING_QUILLET_PUT_DOWN_DUCK",
    "ORDER_ENDING_MENTOR_WALK",
    "ORDER_ENDING_ROSSA_SIT_TALK",
    "ORDER_ENDING_GUEST1_SIT_TALK",
    "ORDER_ENDING_GUEST2_SIT_TALK",
    "ORDER_ENDING_GUEST3_SIT_TALK",
    "ORDER_ENDING_GUEST4_STAND_TALK",
    "ORDER_ENDING_GUEST5_STAND_TALK",
    "ORDER_COOK_MAKE_ICE_CREAM",
    "ORDER_COOK_BLEND_NEW",
    "ORDER_COOK_MAKE_TEA",
    "ORDER_COOK_MAKE_ICED_TEA",
    "ORDER_COOK_MAKE_COFFEE",
    "ORDER_COOK_MAKE_SANDWICH",
    "ORDER_COOK_DECORATE_COFFEE",
    "ORDER_COOK_MOLD_CAKE",
    "ORDER_COOK_KNEAD",
    "ORDER_COOK_MIX_CAKE",
    "ORDER_COOK_MIX_DOUGH",
    "ORDER_COOK_FREEZE_PUDDING",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",  // 111-121
    "ORDER_CUSTOM",
    "ORDER_TEMP",
};
// Fails the build when the list has fewer than 124 entries; a longer list is refused by the array
// bound itself.
static_assert(names_complete(kNames), "every order number has a name entry");

// An inclusive range of action numbers that end in the same way. Unlike the flag runs these may
// leave gaps, because an action without a run has a meaning: it does not end by itself.
struct RuleRun {
  i16 first, last;
  ActionRule rule;
};

using R = ActionRule;
// Grouped by rule rather than sorted by number, so search the whole list before adding a run;
// {141, 149}, for example, stands after {504, 504}. The handlers rely on these entries. Action 32,
// the seated idle, is left out and therefore lasts until something replaces it, 30 ends by
// minutes, 34 waits for the standing spot, and 42 to 69 are the four stair chains of seven
// actions.
constexpr RuleRun kRuleRuns[] = {
    {0, 0, R::idle},           {9, 9, R::idle},           {249, 250, R::idle},       {254, 254, R::idle},
    {260, 260, R::idle},       {264, 264, R::idle},       {271, 271, R::idle},       {275, 275, R::idle},
    {279, 279, R::idle},       {283, 284, R::idle},       {288, 290, R::idle},       {295, 298, R::idle},
    {302, 302, R::idle},       {306, 306, R::idle},       {311, 311, R::idle},       {315, 326, R::idle},
    {506, 506, R::idle},       {11, 11, R::walk},         {347, 347, R::walk},       {403, 403, R::walk},
    {407, 407, R::walk},       {18, 18, R::wait},         {20, 20, R::turn},         {22, 29, R::clip},
    {33, 33, R::clip},         {35, 41, R::clip},         {72, 72, R::clip},         {74, 75, R::clip},
    {77, 79, R::clip},         {81, 95, R::clip},         {97, 98, R::clip},         {100, 101, R::clip},
    {103, 104, R::clip},       {106, 107, R::clip},       {109, 110, R::clip},       {112, 113, R::clip},
    {115, 116, R::clip},       {118, 119, R::clip},       {121, 124, R::clip},       {126, 127, R::clip},
    {129, 131, R::clip},       {133, 135, R::clip},       {137, 138, R::clip},       {140, 140, R::clip},
    {150, 183, R::clip},       {186, 223, R::clip},       {225, 234, R::clip},       {236, 236, R::clip},
    {238, 238, R::clip},       {240, 240, R::clip},       {242, 242, R::clip},       {244, 245, R::clip},
    {247, 248, R::clip},       {251, 253, R::clip},       {255, 259, R::clip},       {261, 263, R::clip},
    {265, 268, R::clip},       {270, 270, R::clip},       {272, 274, R::clip},       {276, 278, R::clip},
    {280, 282, R::clip},       {285, 287, R::clip},       {291, 293, R::clip},       {299, 301, R::clip},
    {303, 305, R::clip},       {307, 310, R::clip},       {312, 314, R::clip},       {330, 330, R::clip},
    {332, 332, R::clip},       {334, 335, R::clip},       {337, 337, R::clip},       {339, 339, R::clip},
    {341, 341, R::clip},       {343, 343, R::clip},       {345, 345, R::clip},       {349, 349, R::clip},
    {351, 357, R::clip},       {359, 362, R::clip},       {364, 364, R::clip},       {366, 366, R::clip},
    {368, 368, R::clip},       {370, 370, R::clip},       {373, 373, R::clip},       {376, 376, R::clip},
    {378, 378, R::clip},       {380, 380, R::clip},       {382, 382, R::clip},       {384, 384, R::clip},
    {386, 386, R::clip},       {388, 388, R::clip},       {390, 391, R::clip},       {393, 393, R::clip},
    {395, 395, R::clip},       {397, 397, R::clip},       {399, 399, R::clip},       {401, 401, R::clip},
    {404, 405, R::clip},       {409, 415, R::clip},       {417, 418, R::clip},       {420, 421, R::clip},
    {423, 437, R::clip},       {439, 440, R::clip},       {442, 443, R::clip},       {445, 448, R::clip},
    {450, 459, R::clip},       {462, 464, R::clip},       {466, 502, R::clip},       {504, 504, R::clip},
    {141, 149, R::clip},       {30, 30, R::sit_timed},    {34, 34, R::stand_check},  {42, 69, R::stairs},
    {73, 73, R::eating},       {76, 76, R::eating},       {80, 80, R::eating},       {269, 269, R::eating},
    {358, 358, R::eating},     {96, 96, R::timed_clip},   {99, 99, R::timed_clip},   {102, 102, R::timed_clip},
    {105, 105, R::timed_clip}, {108, 108, R::timed_clip}, {111, 111, R::timed_clip}, {114, 114, R::timed_clip},
    {117, 117, R::timed_clip}, {120, 120, R::timed_clip}, {125, 125, R::timed_clip}, {243, 243, R::timed_clip},
    {246, 246, R::timed_clip}, {333, 333, R::timed_clip}, {372, 372, R::timed_clip}, {375, 375, R::timed_clip},
    {128, 128, R::timed_clip}, {132, 132, R::timed_clip}, {136, 136, R::timed_clip}, {139, 139, R::timed_clip},
    {416, 416, R::timed_clip}, {419, 419, R::timed_clip}, {422, 422, R::timed_clip}, {438, 438, R::timed_clip},
    {441, 441, R::timed_clip}, {444, 444, R::timed_clip}, {449, 449, R::timed_clip}, {460, 461, R::timed_clip},
    {465, 465, R::timed_clip}, {184, 185, R::server},     {224, 224, R::millis},     {336, 336, R::move_only},
    {338, 338, R::move_only},  {340, 340, R::move_only},  {342, 342, R::move_only},  {344, 344, R::move_only},
    {346, 346, R::move_only},  {348, 348, R::move_only},  {350, 350, R::move_only},  {363, 363, R::move_only},
    {365, 365, R::move_only},  {367, 367, R::move_only},  {369, 369, R::move_only},  {371, 371, R::move_only},
    {374, 374, R::move_only},  {377, 377, R::move_only},  {379, 379, R::move_only},  {381, 381, R::move_only},
    {383, 383, R::move_only},  {385, 385, R::move_only},  {387, 387, R::move_only},  {389, 389, R::move_only},
    {392, 392, R::move_only},  {394, 394, R::move_only},  {396, 396, R::move_only},  {398, 398, R::move_only},
    {400, 400, R::move_only},  {402, 402, R::move_only},  {406, 406, R::move_only},  {408, 408, R::move_only},
};

// Spreads the runs over one rule per action, again at compile time, so an action above 508 in a
// run stops the build.
constexpr std::array<ActionRule, kUnitActionCount> make_rules() {
  // Value initialization gives the enumerator with value 0, which is `never` only because it is
  // listed first in ActionRule. Putting another one before it would change the rule of the actions
  // that have no run.
  std::array<ActionRule, kUnitActionCount> t{};  // never
  // A later run overwrites an earlier one for the same action, so an overlap is settled by
  // position in the list and without a warning.
  for (const RuleRun& r : kRuleRuns)
    for (i32 a = r.first; a <= r.last; ++a) t[size_t(a)] = r.rule;
  return t;
}

constexpr std::array<ActionRule, kUnitActionCount> kRules = make_rules();

}  // namespace

// Both bounds are tested before the cast to size_t, so a negative order gives null and does not
// wrap to a huge index. The entry belongs to the table and must not be freed.
const UnitOrder* unit_order(i32 order) {
  return order >= 0 && order < kUnitOrderCount ? &kTable[size_t(order)] : nullptr;
}

// Starts an order through its table entry. An unknown number returns before anything on the unit
// is touched, so its current action stays as it was.
void UnitOrder::call_begin(Unit& unit, i32 order, ItemPlace* place) {
  const UnitOrder* o = unit_order(order);
  if (!o) return;
  // Stands in for a missing place so that table handlers can read its fields without a null test.
  // It lives only for this call, so a handler must copy what it needs and not keep the pointer.
  ItemPlace cleared;
  o->begin(unit, place ? place : &cleared);
}

// Steps an order through its table entry. Handlers also answer 0 in the middle of a chain, so the
// result alone does not tell an unknown number from an order still under way.
i32 UnitOrder::call_process(Unit& unit, i32 order) {
  const UnitOrder* o = unit_order(order);
  return o ? o->process(unit) : 0;
}

// A linear search in number order, so if two orders had the same name the lower number would win.
// "order_move" gives 3.
i32 order_by_name(const char* name) {
  // Null and empty names are refused before the search. The loop skips empty entries too, so an
  // order without a name cannot be found by accident.
  if (!name || !*name) return -1;
  for (i32 i = 0; i < kUnitOrderCount; ++i)
    if (*kNames[i] && equal_nocase(kNames[i], name)) return i;
  return -1;
}

// Gives a string literal that needs no freeing and is not null, even for a number out of range. An
// empty answer does not convert back: order 28 has the name "", for which order_by_name answers
// -1.
const char* unit_order_name(i32 order) { return order >= 0 && order < kUnitOrderCount ? kNames[order] : ""; }

// An action outside the table is treated like one without a run, so it has no end of its own.
ActionRule action_rule(i32 action) {
  return action >= 0 && action < kUnitActionCount ? kRules[size_t(action)] : ActionRule::never;
}
