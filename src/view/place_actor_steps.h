#pragma once
// What the place view's frame needs of the views' shared actor updates:
// bringing one item's and one unit's actors up to date, the particle
// emitters' preparation and the brightness overlay. The place view calls
// only these; until the shared updates of the storey views exist they make
// and place the actors plainly (an item's model at its footprint, a unit's
// body at its position) and the last two do nothing.
#include "platform/types.h"

class BaseView;
class Item;
class Place;
class Unit;

namespace place_actor_steps {

// The item's actor, made once, standing on the place's stage height.
void update_item(BaseView& view, Place& place, Item& item);
// The unit's body actor, made when missing, at the unit's position.
void update_unit(BaseView& view, Unit& unit);
void prepare_particles(BaseView& view);
void draw_brightness_overlay(BaseView& view);
// Forgets the placement of items (their stage height is asked again).
void forget_items();

}  // namespace place_actor_steps
