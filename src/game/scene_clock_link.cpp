/*
 * Answers the light system's time queries straight from the global game_clock.
 */
#include "game/scene_clock_link.h"

#include "game/game_clock.h"

float SceneClockLink::time_of_day() { return game_clock.minute_of_day(); }

float SceneClockLink::minutes_since(float m) { return game_clock.minutes_since(m); }
