#pragma once
// What the place and contest benchmarks share of the demo arena: the hall
// on a place of the caller's (its floor map, the arena's inside and a
// light), the frame fields stepped as the main loop steps them, the crowd
// of avatars walking about it and the camera they are watched from.
#include <vector>

#include "platform/types.h"

class MinigameApi;
class Place;
class Unit;

namespace kvbench {

// A 1024 x 768 headless screen with the standard set, the tables, the
// companies and the place view; the contests answered by `contests`. The
// hall is then made on a new 60 x 60 place, shown in the place view. Null
// without a device.
Place* open_bench_arena(MinigameApi& contests, u32 seed);
// The ARENA.FLM grid, the arena's inside and a light on the shown place.
void dress_demo_arena();
// One frame of `ms` milliseconds at game speed 1.
void advance_place_frame(u32 ms);
// `count` walking avatars at free spots of the place.
std::vector<Unit*> add_walking_crowd(Place& place, i32 count);
// An avatar that stopped is sent walking again, far from where it stands.
void keep_walking(Place& place, const std::vector<Unit*>& crowd);
// The view from above the hall's middle.
void watch_arena();

}  // namespace kvbench
