// The actors of the views' objects: made for items, units and the view
// tools, bound to their owner by owner type, and released through one
// routine that clears the owner's side.
#include <cstdio>
#include <numbers>

#include "gfx/transform_node.h"
#include "audio/sound_man.h"
#include "game/actor_link.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/emitter_man.h"
#include "scene/light3d.h"
#include "scene/particle_script_res.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "view/city_view.h"
#include "view/place_bui.h"
#include "world/city/building.h"
#include "world/city/decor.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_preview.h"
#include "world/traffic/car.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr u8 kShadowLevel = 10;
constexpr u32 kAllChanges = ~0u;
constexpr u32 kItemFlagBit = 0x80;
constexpr i16 kFlaggedItemType = 25;
constexpr u32 kLampLightType = 4;

// Slot 0 or below stands for no actor, so callers can pass an owner's unset field directly and
// test the result for null.
Actor* live_actor(i32 slot) { return slot > 0 ? view_actor_list[slot] : nullptr; }

// The remap, the type-25 flag bit, the invalidation and the material
// grouping every created mesh gets once.
void prepare_mesh(Actor* actor, u32 invalidate, bool flag_bit) {
  Plane* p = actor->plane;
  if (!p) return;
  // Materials are changed in place. Running this twice on one mesh would do no harm to the modes,
  // since 14, 15 and 19 map to themselves.
  for (i32 m = 0; m < p->material_count; ++m) {
    PlaneMaterial& mat = p->materials[m];
    mat.shade_mode = BaseView::remap_render_mode(mat.shade_mode);
    if (flag_bit) mat.flags |= kItemFlagBit;
  }
  p->invalidate(invalidate);
  p->group_triangles_by_material(true);
}

// Flag and level change together: on gives level 10, off gives 0.
void set_cast(Actor* a, u8 on) {
  a->casts_shadow = on;
  a->shadow_level = on ? i8(kShadowLevel) : 0;
}

void set_receive(Actor* a, u8 on) {
  a->set_second_shadow_flag(on);
  a->second_shadow_level = on ? kShadowLevel : 0;
}

// Record numbers start at 1 and include size() itself. The range is tested first, so is_deleted is
// not asked about a number outside the array.
Item* live_item(i32 recno) {
  return recno > 0 && recno <= item_array.size() && !item_array.is_deleted(recno) ? item_array[recno] : nullptr;
}

Unit* live_unit(i32 recno) {
  return recno > 0 && recno <= unit_array.size() && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr;
}

bool live_emitter(i32 recno) { return recno > 0 && recno <= emitter_man.size() && !emitter_man.is_deleted(recno); }

Light3D* light_of(void* p) { return static_cast<Light3D*>(p); }

// The storey's own sector is entry 0 of its light_sectors. Null when the item names no floor
// record or the record gives no floor, so callers must test it.
SceneSector* storey_default_sector(const Item& item) {
  Floor* storey = item.floor_recno ? floor_array[item.floor_recno] : nullptr;
  return storey ? static_cast<SceneSector*>(storey->light_sectors[0]) : nullptr;
}

}  // namespace

u32 BaseView::remap_render_mode(u32 mode) {
  switch (mode) {
    case 0:
    case 1:
      return 14;
    case 10:
      return 15;
    case 13:
      return 19;
    default:
      return mode;
  }
}

bool BaseView::actor_slot_live(i32 slot) { return live_actor(slot) != nullptr; }

// Both the scene and the owner may be null. With an owner, only the owner's type is set here: the
// new slot is not written into its actor field, so a caller that needs it there must store it.
Actor* BaseView::create_object_actor(ActorDef* model, i32 owner_type, WorldObject* owner) {
  Scene* scene = get_scene();
  Actor* a = view_actor_list[view_actor_list.add(model)];
  a->set_draw_callback(preview_item_callback);
  a->owner = owner;
  if (owner) owner->type_word = owner_type;
  if (scene) scene->add_actor(a);
  prepare_mesh(a, kAllChanges, false);
  return a;
}

Actor* BaseView::create_item_actor(ActorDef* model, Item& item) {
  // A live actor is returned as it stands; the model passed in is then ignored.
  if (Actor* existing = live_actor(item.actor)) return existing;
  const i32 slot = view_actor_list.add(model);
  Actor* a = view_actor_list[slot];
  a->set_draw_callback(preview_item_callback);
  a->owner = &item;
  item.type_word = kOwnerItem;
  const ItemTypeInfo* type = item_res.has_id(item.item_id) ? &item_res.get_type_of_item(item.item_id) : nullptr;
  // An item whose id is unknown has no type information and casts no shadow, the same as placement
  // 'W'.
  set_cast(a, type && type->placement != 'W' ? 1 : 0);
  set_receive(a, item.as_stage() ? 1 : 0);
  // The slot must be stored before attach_item_emitter runs, because that finds the actor through
  // item.actor. The sector is joined first as well, since the effect is added to the actor's
  // sector.
  item.actor = slot;
  SceneSector* sector = get_room_sector(item.room_recno);
  if (sector) sector->add_actor(a);
  prepare_mesh(a, 1, item.item_type == kFlaggedItemType);
  attach_item_emitter(item, nullptr);
  // A food lift's wall part takes the wall texture around it.
  if (ItemFoodLift* lift = item.as_food_lift()) lift->apply_wall_texture(a->plane);
  if (ItemLight* lamp = item.as_light()) {
    // Without a room sector the lamp gets no light at all, neither this one nor the storey's copy.
    Light3D* room_light = sector ? sector->add_light() : nullptr;
    if (room_light) {
      room_light->set_type(kLampLightType);
      room_light->range = lamp->radius;
      room_light->intensity = lamp->intensity;
      room_light->color = ColorRGBA(128, 128, 100, 255);
      room_light->attenuation[0] = 0.01f;
      room_light->attenuation[1] = 0.02f;
      room_light->attenuation[2] = 0.000001f;
      room_light->shadow_level = kShadowLevel;
      room_light->set_enabled(1);
      room_light->invalidate();
      // The two entries belong to different sectors: 0 to the room's, 1 to the storey's.
      // release_owner_side takes each off its own sector, so the order must stay the same in both
      // places.
      lamp->lights[0] = room_light;
      if (SceneSector* storey = storey_default_sector(item)) {
        Light3D* copy = storey->add_light();
        copy->copy_from(*room_light);
        lamp->lights[1] = copy;
      }
    }
    // City lighting computed before this lamp existed is marked stale and refreshed;
    // release_owner_side does the same when the item's actor goes.
    if (this == &city_view) {
      city_view.item_lighting_valid = 0;
      city_view.refresh(1);
    }
  }
  if (item.as_stage()) {
    a->enable_brightness_override(0);
    a->enable_alpha_override(0, Actor::kParts);
    a->reset_texture_transform();  // texture variant 0: the model's own
  }
  return a;
}

// Returns the item's actor, or null when it has none, whether or not an effect was attached. A
// caller that wants to know about the effect has to look at item.emitter.
Actor* BaseView::attach_item_emitter(Item& item, Unit* unit) {
  Actor* a = live_actor(item.actor);
  if (!a || !item_res.has_id(item.item_id)) return a;
  const ItemInfo& info = item_res[item.item_id];
  // A live emitter ends the call here, so calling again for the same item does not stack a second
  // effect on it.
  if (info.particle_script == 0 || live_emitter(item.emitter)) return a;
  ParticleScriptEntry* entry = particle_emitter_res[info.particle_script];
  if (!entry || !entry->emitter) return a;
  Vector3 at;
  item.get_position(at);
  // A full turn is 256 facing steps: a facing of 64 gives 64 * 2 * pi / 256, a quarter turn.
  // Without a carrying unit the heading is 0.
  const float heading = unit ? float(unit->f.facing) * 2.0f * std::numbers::pi_v<float> / 256.0f : 0.0f;
  // The item's link owns the effect's actor, so releasing that actor finds
  // the emitter.
  item.emitter_link.holder = u32(item.item_recno);
  item.emitter_link.type_word = kOwnerItemEmitter;
  const Vector3 offset{info.light_offset[0], info.light_offset[1], info.light_offset[2]};
  item.emitter = emitter_man.add(a->sector, entry->emitter, offset, at, 1, heading, 0, 0, &item.emitter_link);
  // The emitter's number is known only after add returns. release_owner_side reads it from the
  // link to find which emitter to remove.
  item.emitter_link.index = item.emitter;
  if (EmitterInst* inst = live_emitter(item.emitter) ? emitter_man[item.emitter] : nullptr) {
    inst->set_attachment(a, nullptr);
    // With a carrying unit the emitter is attached to the actor but not set to follow it.
    if (!unit) inst->set_follow(a);
    if (Actor* own = inst->emitter.get_actor()) own->set_draw_callback(preview_item_callback);
  }
  return a;
}

Actor* BaseView::create_unit_actor(ActorDef* model, Unit& unit, i8 part, i32 slot) {
  const i32 index = view_actor_list.add(model);
  Actor* a = view_actor_list[index];
  a->set_draw_callback(preview_item_callback);
  Item* carried = nullptr;
  if (part == 0) {
    a->owner = &unit;
    unit.type_word = kOwnerUnit;
    unit.f.actor = u32(index);
    set_cast(a, 1);
    // Outside the city view the body also gets the second shadow's level of 10; the flag that
    // set_receive would set with it is left alone.
    if (this != &city_view) a->second_shadow_level = kShadowLevel;
  } else if (part == 1) {
    a->owner = &unit.head_link;
    unit.head_link.type_word = kOwnerUnitHead;
    set_cast(a, 1);
    // The old head goes before the new slot is written. Its release zeroes head_actor and the
    // link's index, and would wipe the new values if they were stored first.
    if (live_actor(i32(unit.f.head_actor))) release_actor(i32(unit.f.head_actor));
    unit.f.head_actor = u32(index);
    unit.head_link.index = index;
    unit.head_link.holder = u32(unit.f.record_no);
  } else if ((part == 2 || part == 3) && slot >= 0 && slot < UnitProp::kPerList) {
    // Part 2 reads the first carried list and part 3 the second, hence part - 2. An empty entry or
    // a deleted item gives null, and the actor is then bound to no owner.
    carried = live_item(i32(unit.props[part - 2][slot].item));
    if (carried) {
      a->owner = carried;
      carried->type_word = part == 2 ? kOwnerCarried1 : kOwnerCarried2;
      carried->carrier = unit.f.record_no;
      set_cast(a, 1);
      // The carrier is set above because the release looks the unit up through it. The release
      // then searches the held items for the old slot and zeroes it, so the new index may only be
      // stored afterwards.
      if (live_actor(carried->actor)) release_actor(carried->actor);
      prepare_mesh(a, kAllChanges, false);
      carried->actor = index;
    }
  }
  if (SceneSector* sector = get_room_sector(unit.update_room())) sector->add_actor(a);
  // Comes last: it needs the slot in carried->actor and the sector the actor has just joined.
  // Releasing an earlier actor may have removed the item's effect, and this makes it again.
  if (carried) attach_item_emitter(*carried, &unit);
  return a;
}

Actor* BaseView::attach_item_companion(Item& item) {
  Actor* a = live_actor(item.actor);
  if (!a) return nullptr;
  // Recorded before the tests below, so it holds the last direction looked at even when no
  // companion is made.
  item.companion_state = item.direction;
  if (live_actor(item.companion_actor) || (item.direction != 2 && item.direction != 6)) return a;
  if (!item_res.has_id(item.item_id)) return a;
  // Room for the whole name field, its terminator included, plus the two added letters. An item
  // named "ABC" looks for "ABCLE"; when there is no such item, nothing is attached.
  char name[sizeof(ItemInfo::name) + 2];
  std::snprintf(name, sizeof name, "%sLE", item_res[item.item_id].name);
  const i16 other = item_res.search_item(name);
  if (other <= 0) return a;
  ActorDef* model = item_res[other].get_model();
  if (!model) return a;
  const i32 index = view_actor_list.add(model);
  Actor* companion = view_actor_list[index];
  companion->set_draw_callback(preview_item_callback);
  companion->owner = &item;
  item.type_word = kOwnerItemCompanion;
  item.companion_actor = index;
  if (a->sector) a->sector->add_actor(companion);
  // The companion's mesh hangs under its actor, the actor under the item's.
  TransformNode* mesh_node = companion->plane ? companion->plane->bones : nullptr;
  // The chain is built from the bottom: mesh bones under the companion's node, then that node
  // under the item's. Each node is invalidated after it gets its new parent.
  if (mesh_node && companion->get_node()) {
    mesh_node->set_parent(companion->get_node());
    mesh_node->invalidate();
  }
  if (companion->get_node() && a->get_node()) {
    companion->get_node()->set_parent(a->get_node());
    companion->get_node()->invalidate();
  }
  if (a->plane && a->plane->bones) a->plane->bones->invalidate();
  return a;
}

// An empty slot is ignored, so owners can pass their field without testing it.
void BaseView::release_actor(i32 slot) {
  if (Actor* actor = live_actor(slot)) release_actor(actor);
}

void BaseView::release_actor(Actor* actor) {
  if (!actor) return;
  // The owner is told first, while the actor still has its sector and slot. True means the actor
  // is already freed, so nothing below may touch it.
  if (actor->owner && release_owner_side(actor)) return;
  sound_man.stop_object_sound(actor);
  // Out of its sector first: leaving the scene forgets the sector without
  // taking the actor off the sector's list.
  Scene* scene = actor->scene;
  if (actor->sector) actor->sector->remove_actor(actor);
  if (scene) scene->remove_actor(actor);
  // Last, because the lines above still work on the actor through its pointer.
  if (actor->list_slot > 0) view_actor_list.remove(actor->list_slot);
}

// Each case clears the fields through which the owner knows the actor. The casts are checked, so
// an owner that does not fit its type word is left unchanged, and the actor is still taken out by
// the caller.
bool BaseView::release_owner_side(Actor* actor) {
  ActorOwner* owner = actor->owner;
  const i32 slot = actor->list_slot;
  switch (actor->owner_type()) {
    case kOwnerItem: {
      auto* item = dynamic_cast<Item*>(owner);
      if (!item) break;
      release_item_emitter(*item);
      item->actor = 0;
      if (ItemLight* lamp = item->as_light()) {
        // The actor is still in its sector here, since release_actor takes it out only after this
        // function returns. That sector is where create_item_actor added the first light.
        if (lamp->lights[0] && actor->sector) actor->sector->remove_light(light_of(lamp->lights[0]));
        lamp->lights[0] = nullptr;
        if (SceneSector* storey = storey_default_sector(*item); storey && lamp->lights[1])
          storey->remove_light(light_of(lamp->lights[1]));
        lamp->lights[1] = nullptr;
      }
      if (this == &city_view) {
        city_view.item_lighting_valid = 0;
        city_view.refresh(1);
      }
      break;
    }
    case kOwnerItemEmitter: {
      auto* link = dynamic_cast<ActorLink*>(owner);
      // When the emitter is already gone this falls through to false, and release_actor removes
      // the actor in the ordinary way.
      if (!link || !live_emitter(link->index)) break;
      // Removing the emitter frees its actor.
      sound_man.stop_object_sound(actor);
      const i32 emitter = link->index;
      link->index = 0;
      // The item's field is cleared only if it still names this emitter, so an effect attached
      // since then keeps its number.
      if (Item* item = live_item(i32(link->holder)); item && item->emitter == emitter) item->emitter = 0;
      emitter_man.remove(emitter);
      return true;
    }
    case kOwnerUnit:
      if (auto* unit = dynamic_cast<Unit*>(owner)) unit->f.actor = 0;
      break;
    case kOwnerUnitHead:
      if (auto* link = dynamic_cast<ActorLink*>(owner)) {
        // The holder is a record number, looked up afresh, so a unit deleted in the meantime is
        // skipped while the link is still reset.
        if (Unit* unit = live_unit(i32(link->holder))) unit->f.head_actor = 0;
        link->index = 0;
      }
      break;
    case kOwnerCarried1:
    case kOwnerCarried2: {
      auto* item = dynamic_cast<Item*>(owner);
      Unit* unit = item ? live_unit(item->carrier) : nullptr;
      if (!unit) break;
      const i32 list = actor->owner_type() == kOwnerCarried1 ? 0 : 1;
      const i32 count = list == 0 ? unit->carried_item_count_1() : unit->carried_item_count_2();
      if (slot <= 0) break;
      // Items are matched by actor slot, from the last entry down. If entry 1 of the list holds
      // slot 12 and slot 12 is released, that item loses its effect and its slot, and the others
      // stay as they are.
      for (i32 i = count - 1; i >= 0; --i) {
        Item* held = live_item(i32(unit->props[list][i].item));
        if (!held || held->actor != slot) continue;
        release_item_emitter(*held);
        held->actor = 0;
        break;
      }
      break;
    }
    case kOwnerItemCompanion:
      if (auto* item = dynamic_cast<Item*>(owner)) item->companion_actor = 0;
      break;
    case kOwnerItemPreview:
      if (slot > 0) item_preview_pool.get_preview(u32(slot), 0);
      break;
    case kOwnerFirmBuilding:
      // The matching entry is set to 0, not erased, so the building's other entries keep their
      // positions. The search runs from the end and stops at the first match.
      if (auto* b = dynamic_cast<Building*>(owner); b && slot > 0)
        for (auto it = b->link_actors.rbegin(); it != b->link_actors.rend(); ++it)
          if (*it == u32(slot)) {
            *it = 0;
            break;
          }
      break;
    case kOwnerPlaceBuilding:
      if (auto* b = dynamic_cast<PlaceBui*>(owner)) b->actor = 0;
      break;
    case kOwnerCar:
      if (auto* car = dynamic_cast<Car*>(owner)) car->actor = 0;
      break;
    case kOwnerWalker:
      if (auto* w = dynamic_cast<Walker*>(owner)) {
        w->f.actor = 0;
        // The head hangs on the body's bones, which go with it: the head
        // goes too, and both are made again together.
        if (Actor* head = live_actor(i32(w->f.proxy_actor))) {
          if (TransformNode* node = head->get_node()) node->set_parent(nullptr);
          release_actor(head);
        }
      }
      break;
    case kOwnerWalkerHead:
      if (auto* link = dynamic_cast<WalkerProxy*>(owner)) {
        // The walker may have been deleted before its head, so its number is checked against the
        // range and the deleted mark. The link's own slot is cleared either way.
        if (link->walker > 0 && i32(link->walker) <= walker_array.size() && !walker_array.is_deleted(i32(link->walker)))
          walker_array[i32(link->walker)]->f.proxy_actor = 0;
        link->actor = 0;
      }
      break;
    case kOwnerDecor:
      if (auto* d = dynamic_cast<Decor*>(owner)) d->actor = 0;
      break;
    case kOwnerStreetLight:
    case kOwnerStreetLightAlike:
      if (auto* l = dynamic_cast<StreetLight*>(owner)) l->own.lamp_actor = l->own.glow_actor = 0;
      break;
    case kOwnerTrafficLight:
      if (auto* l = dynamic_cast<TrafficLight*>(owner)) l->actor = 0;
      break;
    case kOwnerRoadPiece:
      if (auto* piece = dynamic_cast<RoadPiece*>(owner)) {
        if (RoadLaneModel* lanes = road_res_2.get_model_lanes(i32(piece->model))) lanes->release_actor();
        piece->actor = 0;
      }
      break;
    default:
      // Car parts keep their actor in their lamp record.
      if (actor->owner_type() >= kOwnerCarPartFirst && actor->owner_type() <= kOwnerCarPartLast)
        if (auto* lamp = dynamic_cast<CarLight*>(owner)) lamp->actor = 0;
      break;
  }
  return false;
}

// Releasing the effect's own actor normally comes back through the kOwnerItemEmitter case, which
// removes the emitter and zeroes item.emitter. The second live test then fails, which prevents a
// double removal. An emitter without an actor is still live at that point and is removed directly.
void BaseView::release_item_emitter(Item& item) {
  if (!live_emitter(item.emitter)) return;
  EmitterInst* inst = emitter_man[item.emitter];
  if (Actor* own = inst ? inst->emitter.get_actor() : nullptr) release_actor(own);
  if (live_emitter(item.emitter)) emitter_man.remove(item.emitter);
  // Cleared on both paths, so that neither the item nor its link names a removed emitter whose
  // number could be given out again.
  item.emitter = 0;
  item.emitter_link.index = 0;
}
