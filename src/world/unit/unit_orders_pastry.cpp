// The dessert, drink and pastry orders (99-114): ice cream, blending, tea,
// iced tea, coffee, sandwiches, decorated coffee, moulded cake, kneading,
// cake and dough mixing that turn the food item in preparation into its
// next stage, the pudding freezer run twice, and the oven variants.
#include "world/unit/unit_orders_cook.h"

#include "world/unit/unit.h"

namespace cook_chain {

namespace {

const std::vector<Chain>& dessert_chains() {
  static const std::vector<Chain> chains = {
      // 99 ice cream
      {false,
       {carry(144, 'r'), clear_anims(), anim(30)},
       415,
       {{415, {release_all(-9), clear_anims(), anim(31), stamp()}, 416},
        {416, {carry(146, 'l'), carry(145, 'r'), clear_anims(), anim(32)}, 417},
        {417, {release_all(-9), clear_anims()}, kFinish}},
       0},
      // 100 blend
      {false,
       {clear_anims(), anim(33)},
       418,
       {{418, {clear_anims(), anim(34), stamp()}, 419},
        {419, {carry(150, 'r'), clear_anims(), anim(35)}, 420},
        {420, {release_all(-9), clear_anims()}, kFinish}},
       0},
      // 101 tea
      {false,
       {carry(159, 'l')},
       424,
       {{424, {carry(161, 'r')}, 425},
        {425, {release_hand('l', -10), carry(160, 'l')}, 426},
        {426, {release_hand('l', -10)}, 427},
        {427, {release_hand('r', -10)}, 428},
        {428, {release_all(-10), clear_anims()}, kFinish}},
       0},
      // 102 iced tea
      {false,
       {carry(158, 'r'), clear_anims(), anim(38)},
       421,
       {{421, {release_hand('r', -10), clear_anims(), carry(156, 'l'), stamp()}, 422},
        {422, {release_hand('l', -9), carry(157, 'l')}, 423},
        {423, {release_all(-10), clear_anims()}, kFinish}},
       0},
      // 103 coffee: the beans first, then the grinding
      {false,
       {clear_anims(), anim(36), carry(152, 'r')},
       434,
       {{434, {stamp()}, 435},
        {435, {release_hand('r', -9)}, 436},
        {436, {release_all(-9), clear_anims(), anim(37)}, 429},
        {429, {clear_anims(), carry(153, 'l')}, 430},
        {430, {}, 431},
        {431, {release_hand('l', -9), carry(154, 'l')}, 432},
        {432, {release_hand('l', -9)}, 433},
        {433, {release_all(-9), clear_anims()}, kFinish}},
       0},
      // 104 sandwich
      {false, {}, 437, {{437, {stamp()}, 438}, {438, {}, 439}, {439, {release_all(-9), clear_anims()}, kFinish}}, 0},
      // 105 decorate coffee
      {false,
       {carry(163, 'r')},
       440,
       {{440, {release_hand('r', -9), carry(164, 'r'), stamp()}, 441},
        {441, {release_hand('r', -9)}, 442},
        {442, {release_all(-9), clear_anims()}, kFinish}},
       0},
      // 106 mould cake
      {false, {}, 443, {{443, {stamp()}, 444}, {444, {}, 445}, {445, {release_all(-9), clear_anims()}, kFinish}}, 0},
      // 107 knead
      {false,
       {},
       446,
       {{446, {}, 447},
        {447, {replace(167, 168, 0, 0, 0), carry(169, 'r')}, 448},
        {448, {stamp()}, 449},
        {449, {drop(168), release_hand('r', -9)}, 450},
        {450, {release_all(-9), clear_anims()}, kFinish}},
       0},
      // 108 mix cake
      {false,
       {carry(170, 'r')},
       451,
       {{451, {}, 452},
        {452, {release_hand('r', -10)}, 453},
        {453, {carry(173, 'r')}, 454},
        {454, {}, 455},
        {455, {release_hand('r', -10), replace(174, 171, -1, 0, 1)}, 456},
        {456, {carry(175, 'l', 10), replace(171, 172, -1, 0, 1)}, 457},
        {457, {release_hand('l', -10), drop(172)}, 458},
        {458, {release_all(-9), clear_anims()}, kFinish}},
       0},
      // 109 mix dough: the second clip runs twice, each time timed
      {false,
       {},
       459,
       {{459, {stamp()}, 460},
        {460, {replace(176, 177, 0, 0, 1), stamp()}, 461},
        {461, {replace(177, 178, 0, 0, 1)}, 462},
        {462, {drop(178), release_all(-9), clear_anims()}, kFinish}},
       0},
  };
  return chains;
}

const std::vector<Chain>& oven_variants() {
  static const std::vector<Chain> chains = {oven_in(186, 1), oven_out(187, 1), oven_in(188, 1), oven_out(148, 1)};
  return chains;
}

constexpr i32 kFreezePudding = 110;
constexpr i16 kPuddingProp = 166;
constexpr i16 kFreezeIn = 463, kFreezeOut = 464, kFreezeWait = 465;

// The freezer's first clips, from the start or after the wait.
const Chain& freezer_start() {
  static const Chain chain{false, {carry(kPuddingProp, 'r'), clear_anims(), anim(39)}, kFreezeIn, {}, 0};
  return chain;
}

// The pudding goes in, the freezer shows it taken out, and after a timed
// wait the chain runs a second pass; the unit's own pass flag tells them
// apart.
i32 process_freezer(Unit& u) {
  switch (u.f.action.action) {
    case 11:
    case 20:
      return process(u, freezer_start());
    case kFreezeIn:
      if (u.freeze_pass)
        apply(u, carry(kPuddingProp, 'r'));
      else
        u.release_hand('r', -9, false);
      u.clear_item_anims();
      apply(u, anim(40));
      u.set_action(kFreezeOut);
      return 0;
    case kFreezeOut:
      u.clear_item_anims();
      if (!u.freeze_pass) {
        u.set_action(kFreezeWait);
        return 0;
      }
      u.release_hand('r', -9, false);
      u.freeze_pass = 0;
      u.set_action(0);
      return 1;
    case kFreezeWait:
      u.freeze_pass = 1;
      u.clear_item_anims();
      apply(u, anim(39));
      u.set_action(kFreezeIn);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

const Chain* pastry_chain(i32 order) {
  if (order >= 99 && order <= 109) return &dessert_chains()[size_t(order - 99)];
  if (order >= 111 && order <= 114) return &oven_variants()[size_t(order - 111)];
  return nullptr;
}

}  // namespace cook_chain

namespace unit_orders {

void begin_pastry(Unit& u, ItemPlace*) {
  if (u.f.cur_order.order == cook_chain::kFreezePudding)
    cook_chain::begin(u, cook_chain::freezer_start());
  else if (const cook_chain::Chain* chain = cook_chain::pastry_chain(u.f.cur_order.order))
    cook_chain::begin(u, *chain);
}

i32 process_pastry(Unit& u) {
  if (u.f.cur_order.order == cook_chain::kFreezePudding) return cook_chain::process_freezer(u);
  const cook_chain::Chain* chain = cook_chain::pastry_chain(u.f.cur_order.order);
  return chain ? cook_chain::process(u, *chain) : 0;
}

}  // namespace unit_orders
