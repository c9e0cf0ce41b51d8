// Talking, the avatar's gestures and the intro scene: orders 58-70, which
// change nothing but the unit's action (and the seated talk's stamp).
#include "world/unit/unit_orders_talk.h"

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/model_res.h"
#include "world/unit/unit.h"

namespace unit_orders {

namespace {

// Plays gestures, standing and seated talk, and the intro clips by stepping through action
// numbers. Gestures turn first and choose their clip once the turn is over, while talk and intro
// clips are chosen in begin. Many clips come in runs of consecutive numbers, so a step is often
// just the current action plus one; renumbering a clip means moving its whole run.
constexpr i32 kTalkIdle = 0, kTalkWalk = 11, kTalkTurn = 20, kTalkSitIdle = 32;
constexpr i32 kWave[3] = {231, 232, 233};
constexpr i32 kWinA = 234, kWinB = 236, kWinF = 504, kWinF2 = 505, kLoseA = 238, kLoseB = 240;
constexpr i32 kTalk1 = 242, kTalk11 = 245, kTalk2 = 248, kChefTalk = 330;
constexpr i32 kSitTalk1 = 332, kSitTalk2 = 333, kSitTalk3 = 334;
constexpr i32 kIntroWalkHold = 348;
// Orders 63-70: the lead-in clip (0: the walk).
constexpr i32 kIntroClips[] = {335, 337, 339, 341, 343, 345, 0, 349};
// The story characters' own talk clips for -1, -2, -3.
constexpr i32 kCharacterTalk[13] = {251, 255, 261, 265, 272, 276, 280, 285, 291, 299, 303, 307, 312};

i32 finish_talk(Unit& u) {
  u.set_action(kTalkIdle);
  return 1;
}

// The variants -1, -2 and -3 become offsets 0, 1 and 2 from the character's first clip: character
// 3 with -2 gives 261 + 1 = 262. A number outside 1 to 13 gives the idle action, which
// process_stand_talk then finishes at once.
i32 character_talk(i32 k, i32 v) {
  if (k < 1 || k > 13) return kTalkIdle;
  return kCharacterTalk[k - 1] + (-v - 1);
}

i32 talk_action(i32 k, i32 v) {
  switch (v) {
    case 0:
    case 1:
      return kTalk1;
    case 2:
      return kTalk11;
    case 3:
      return kTalk2;
    case -1:
    case -2:
    case -3:
      return character_talk(k, v);
    case -4:
      // Only character 2 has these two extra clips, following its 255 to 257; others fall back to
      // the common talk.
      return k == 2 ? 258 : kTalk1;
    case -5:
      return k == 2 ? 259 : kTalk1;
    default:
      return kTalk1;
  }
}

}  // namespace

// Turns even when already facing the right way, because the gesture's clip is chosen in the
// kTalkTurn case.
void begin_gesture(Unit& u, ItemPlace*) { u.set_action(kTalkTurn, i16(u.f.arrival_facing)); }

i32 process_wave(Unit& u) {
  const i32 a = u.f.action.action;
  if (a == kTalkWalk) {
    begin_gesture(u, nullptr);
  } else if (a == kTalkTurn) {
    i32 v = u.f.cur_order.argument;
    // Argument 0 asks for a random wave; 1 to 3 pick one, and anything else falls back to the
    // first.
    if (v == 0) v = misc.random(3) + 1;
    u.set_action(v >= 1 && v <= 3 ? kWave[v - 1] : kWave[0]);
  } else if (a == kWave[0] || a == kWave[1] || a == kWave[2]) {
    return finish_talk(u);
  }
  return 0;
}

i32 process_win(Unit& u) {
  switch (u.f.action.action) {
    case kTalkWalk:
      begin_gesture(u, nullptr);
      return 0;
    case kTalkTurn:
      if (u.get_gender() == 2)
        u.set_action(kWinF);
      else
        u.set_action(misc.random(2) == 0 ? kWinA : kWinB);
      return 0;
    case kWinA:
    case kWinB:
      // Goes from 234 to 235 or from 236 to 237. Neither has a case of its own, so the next call
      // takes the default and reports done, leaving the action as it is.
      u.set_action(u.f.action.action + 1);
      return 0;
    case kWinF:
      u.set_action(kWinF2);
      return 0;
    default:
      return 1;
  }
}

i32 process_lose(Unit& u) {
  switch (u.f.action.action) {
    case kTalkWalk:
      begin_gesture(u, nullptr);
      return 0;
    case kTalkTurn: {
      i32 v = u.f.cur_order.argument;
      if (v == 0) v = misc.random(2) + 1;
      // Argument 1 picks 238 and every other non-zero value 240; each is followed by its
      // successor.
      u.set_action(v == 1 ? kLoseA : kLoseB);
      return 0;
    }
    case kLoseA:
    case kLoseB:
      u.set_action(u.f.action.action + 1);
      return 0;
    default:
      return 1;
  }
}

void begin_stand_talk(Unit& u, ItemPlace*) {
  const i32 k = u.get_story_character();
  i32 v = u.f.cur_order.argument;
  // Story characters draw from their own negative variants, other units from the common positive
  // ones.
  if (v == 0) v = k != 0 ? -misc.random_range(1, 3) : misc.random_range(1, 3);
  i32 action = talk_action(k, v);
  const ModelUniqueInfo* m = u.has_unique_model() ? model_res.get_unique(u.f.look.unique_model) : nullptr;
  // Overrides even an explicit argument: such a unit with argument 2 plays 330, not 245.
  if (m && m->unit_kind == 2 && k == 0) action = kChefTalk;
  u.set_action(action);
}

// The runs from 242 and 245 are three clips long, ending with 244 and 247. Any other talk clip
// finishes after its first.
i32 process_stand_talk(Unit& u) {
  switch (u.f.action.action) {
    case kTalk1:
    case kTalk1 + 1:
    case kTalk11:
    case kTalk11 + 1:
      u.set_action(u.f.action.action + 1);
      return 0;
    default:
      return finish_talk(u);
  }
}

void begin_sit_talk3(Unit& u, ItemPlace*) { u.set_action(kSitTalk1); }

i32 process_sit_talk3(Unit& u) {
  switch (u.f.action.action) {
    case kSitTalk1:
      u.f.order_stamp = game_clock.minute_of_day();
      u.set_action(kSitTalk2);
      return 0;
    case kSitTalk2:
      u.set_action(kSitTalk3);
      return 0;
    case kSitTalk3:
      // Ends in the seated idle, not the standing one, since the unit keeps its seat.
      u.set_action(kTalkSitIdle);
      return 1;
    default:
      return 0;
  }
}

void begin_intro(Unit& u, ItemPlace*) {
  const i32 i = u.f.cur_order.order - kOrderIntroFlip;
  // The table's 0 entry starts nothing, as does an order outside the range.
  if (i >= 0 && i <= kOrderIntroSit - kOrderIntroFlip && kIntroClips[i]) u.set_action(kIntroClips[i]);
}

i32 process_intro(Unit& u) {
  const i32 i = u.f.cur_order.order - kOrderIntroFlip;
  if (i < 0 || i > kOrderIntroSit - kOrderIntroFlip || !kIntroClips[i] || u.f.action.action != kIntroClips[i]) return 0;
  // The held pose is the lead-in plus one, so 339 leads to 340. The order completes as the pose is
  // set, without waiting for it to end.
  u.set_action(kIntroClips[i] + 1);
  return 1;
}

// Leaves the unit's action alone; the hold is set by the first process call, whatever the action
// then is.
void begin_intro_walk(Unit&, ItemPlace*) {}

i32 process_intro_walk(Unit& u) {
  u.set_action(kIntroWalkHold);
  return 1;
}

}  // namespace unit_orders
