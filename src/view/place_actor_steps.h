#pragma once
// What the place view's frame needs of the views' shared actor updates:
// bringing one item's and one unit's actors up to date, the particle
// emitters' preparation and the brightness overlay. The place view calls
// only these; they hand on to the updates the storey views share.
#include "platform/types.h"

class BaseView;
class Item;
class Place;
class Unit;

namespace place_actor_steps {

// The item's actor, placed once it stands on the place's ground height.
void update_item(BaseView& view, Place& place, Item& item);
// The unit's body, head and carried actors, at the unit's position.
void update_unit(BaseView& view, Unit& unit);
void prepare_particles(BaseView& view);
void draw_brightness_overlay(BaseView& view);

}  // namespace place_actor_steps
