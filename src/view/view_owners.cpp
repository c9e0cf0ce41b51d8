/*
 * Goes both ways between a scene actor and the city object that owns it. One way takes the type
 * from the actor and the number from whichever owner class matches; the other switches on the
 * type, looks the number up among the objects of that type and passes their actors to a callback.
 * Numbers start at 1 and are checked on each call, because the object may have been deleted since
 * its number was taken.
 */
#include "view/view_owners.h"

#include "core/view_focus.h"
#include "mesh/actor.h"
#include "view/base_view.h"
#include "view/place_bui.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/city/occupier_array.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/walker.h"

namespace {

// A building with 14 link actors has only the first ten visited.
constexpr i32 kMaxUpgradeActors = 10;

// An id that gives no actor is skipped, so fn is not handed a null.
void call_listed(u32 slot, const std::function<void(Actor*)>& fn) {
  if (Actor* a = view_actor_list[i32(slot)]) fn(a);
}

}  // namespace

// Use `out` only after a true result: its type is written before the owner's class is matched.
bool view_owner_of(const Actor* actor, ViewOwner& out) {
  if (!actor || !actor->owner) return false;
  out.type = actor->owner_type();
  ActorOwner* owner = actor->owner;
  if (auto* o = dynamic_cast<Occupier*>(owner))
    out.number = o->record_no;
  else if (auto* d = dynamic_cast<Decor*>(owner))
    out.number = i32(d->number);
  else if (auto* c = dynamic_cast<Car*>(owner))
    out.number = i32(c->number);
  else if (auto* w = dynamic_cast<Walker*>(owner))
    out.number = i32(w->f.record_no);
  else if (auto* r = dynamic_cast<RoadPiece*>(owner))
    out.number = i32(r->number);
  else
    return false;
  return true;
}

void for_owner_actors(const ViewOwner& owner, const std::function<void(Actor*)>& fn) {
  const i32 n = owner.number;
  switch (owner.type) {
    case kOwnerFirmBuilding: {
      if (n <= 0 || n > occupier_array.size() || occupier_array.is_deleted(n)) return;
      Building* b = occupier_array[n]->as_building();
      if (!b) return;
      i32 limit = std::min(i32(b->link_actors.size()), kMaxUpgradeActors);
      for (i32 i = 0; i < limit; ++i) call_listed(b->link_actors[size_t(i)], fn);
      return;
    }
    case kOwnerCar:
      if (n > 0 && n <= car_array.size() && !car_array.is_deleted(n)) call_listed(car_array[n]->actor, fn);
      return;
    case kOwnerWalker:
      if (n > 0 && n <= walker_array.size() && !walker_array.is_deleted(n)) call_listed(walker_array[n]->f.actor, fn);
      return;
    case kOwnerDecor:
      if (n > 0 && n <= decor_array.size() && !decor_array.is_deleted(u32(n)))
        call_listed(decor_array[u32(n)]->actor, fn);
      return;
    case kOwnerRoadPiece: {
      // A ViewOwner carries no city, so a road piece number is looked up in the city now in focus
      // and means something else once the focus moves.
      const i32 city = view_focus().city;
      if (city <= 0 || city > city_array.size() || city_array.is_deleted(city)) return;
      RoadPieceArray* roads = city_array[city]->road_system;
      if (RoadPiece* piece = roads ? roads->get_piece(n) : nullptr) call_listed(piece->actor, fn);
      return;
    }
    case kOwnerPlaceBuilding:
      if (n > 0 && n <= occupier_array.size() && !occupier_array.is_deleted(n))
        if (PlaceBui* b = occupier_array[n]->as_place_bui()) call_listed(b->actor, fn);
      return;
    default:
      return;
  }
}
