/*
 * Answers what other parts ask of the units by downcasting the given owner or indexing the unit
 * array, and gives null or 0 when it is no unit, walker or customer.
 */
#include "world/unit/unit_links.h"

#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

void UnitGameLink::init_ingame(IngameStep step) {
  if (step == IngameStep::unit_array) {
    unit_array.init();
    UnitCustomer::forget_complaint_item();
  }
}

void UnitGameLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::unit_array) unit_array.clear();
}

const char* UnitGameLink::chosen_clip_name(const void* unit) {
  // The void pointer must hold an ActorOwner pointer: the static cast is unchecked, and only then
  // can dynamic_cast test for a Unit.
  const Unit* u = dynamic_cast<const Unit*>(static_cast<const ActorOwner*>(unit));
  return u ? u->get_custom_anim_clip() : nullptr;
}

const char* UiUnitLink::speaker_name(i32 unit) {
  const Unit* u = unit_array[unit];
  const UnitCustomer* c = u ? const_cast<Unit*>(u)->as_customer() : nullptr;
  return c ? c->get_name() : nullptr;
}

i32 SoundUnitLink::unit_gender(const ActorOwner* owner) {
  const Unit* unit = dynamic_cast<const Unit*>(owner);
  return unit ? unit->get_gender() : 0;
}

i32 SoundUnitLink::walker_gender(const ActorOwner* owner) {
  // An owner that is no Walker itself may be a proxy, whose number finds the walker in
  // walker_array.
  const Walker* walker = dynamic_cast<const Walker*>(owner);
  if (!walker)
    if (const WalkerProxy* proxy = dynamic_cast<const WalkerProxy*>(owner)) walker = walker_array[i32(proxy->walker)];
  return walker ? Unit::gender_of_model_class(walker->f.look.model_class) : 0;
}
