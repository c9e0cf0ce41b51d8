#include "view/place_actor_steps.h"

#include "view/base_view.h"
#include "view/place.h"
#include "world/firm/item.h"
#include "world/unit/unit.h"

namespace place_actor_steps {

namespace {

// The configuration keeps no brightness of its own yet: the neutral level.
constexpr i8 kNeutralBrightness = 5;

}  // namespace

// The item's storey is the place, whose ground height the update asks.
void update_item(BaseView& view, Place&, Item& item) { view.update_item_actor(item); }

void update_unit(BaseView& view, Unit& unit) { view.update_unit_actors(unit); }

void prepare_particles(BaseView&) {}

void draw_brightness_overlay(BaseView&) { BaseView::draw_brightness_tint(kNeutralBrightness); }

}  // namespace place_actor_steps
