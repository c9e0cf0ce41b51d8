#pragma once
// The talk, gesture and intro orders (58-70): they only play animation.
#include "platform/types.h"

class Unit;
class ItemPlace;

inline constexpr i32 kOrderWave = 58, kOrderWin = 59, kOrderLose = 60, kOrderStandTalk = 61, kOrderSitTalk3 = 62,
                     kOrderIntroFlip = 63, kOrderIntroWalk = 69, kOrderIntroSit = 70;

namespace unit_orders {
// Wave, win and lose: a turn to the arrival facing first.
void begin_gesture(Unit&, ItemPlace*);
i32 process_wave(Unit&);
i32 process_win(Unit&);
i32 process_lose(Unit&);
void begin_stand_talk(Unit&, ItemPlace*);
i32 process_stand_talk(Unit&);
void begin_sit_talk3(Unit&, ItemPlace*);
i32 process_sit_talk3(Unit&);
// Orders 63-68 and 70: a lead-in clip, then its hold clip.
void begin_intro(Unit&, ItemPlace*);
i32 process_intro(Unit&);
void begin_intro_walk(Unit&, ItemPlace*);
i32 process_intro_walk(Unit&);
}  // namespace unit_orders
