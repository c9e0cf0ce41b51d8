// The pre-render of what stands inside the restaurants: each player
// restaurant's entrance door, the items of the shown storey (and the food
// lifts of the one below) handed to the view's item update, the lamp pass
// once after each lighting change, and the units of the shown storey and of
// the stairs above and below handed to the view's unit update.
#include <algorithm>
#include <cstring>

#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/math/mtk.h"
#include "scene/scene_sector.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/city/city.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// Given to both of a door actor's shadow levels when create_door_actor makes it.
constexpr i8 kDoorShadow = 10;
constexpr i16 kDoorClass = 11, kLampClass = 10;
constexpr i16 kHiddenType = 122;
// The only items of the storey below that show through: its class-17 items.
constexpr i16 kShownFromBelowClass = 17;
// Set by place_door; pre_render_item places a door again when it finds placed_state at 0.
constexpr u8 kPlaced = 1;
// Channel value of a lamp at brightness 1, and also the ceiling for brighter ones.
constexpr float kFullLamp = 200.0f;

Actor* storey_live_actor(i32 slot) { return slot > 0 ? view_actor_list[slot] : nullptr; }

SceneSector* item_sector_of(const Floor& f) { return static_cast<SceneSector*>(f.light_sectors[1]); }

// The centre of the door's footprint on its restaurant's ground, turned by
// its direction, through the given matrix.
void place_door(Actor& a, const ItemDoor& door, const Matrix4& m) {
  // A door whose item record is missing keeps its old position and stays unplaced.
  if (!item_res.has_id(door.item_id)) return;
  const ItemInfo& info = item_res[door.item_id];
  // The mask keeps the direction within 0 to 7; width and height are then asked for that
  // direction, as a turned door covers other cells.
  const i32 dir = door.direction & 7;
  // A cell is 16 units wide. A door at x1 3 with width 2 is centred at 48 + 16 = 64.
  D3DVECTOR p{float(door.x1 * 16 + info.get_width(dir) * 16 / 2), float(door.y1 * 16 + info.get_height(dir) * 16 / 2),
              0};
  point_transform(p, m);
  a.set_position(Vector3(p.x, p.y, p.z));
  Matrix4 turn = facing_matrix(dir);
  // The door's own facing is combined with the matrix that also moved its centre, so position and
  // facing follow the building together.
  matrix_multiply(turn, m);
  a.set_matrix(turn);
  a.placed_state = kPlaced;
}

// The storeys whose items show: the one below (from storey 2 on), then the
// shown one.
i32 considered_storeys(Floor& shown, Floor* out[2]) {
  // The shown storey comes last, after at most one other, so out needs room for two. Storey 1 has
  // none below and yields itself alone.
  i32 n = 0;
  Firm* firm = shown.get_firm();
  if (firm && shown.floor_no >= 2)
    if (Floor* below = firm->get_floor(shown.floor_no - 1)) out[n++] = below;
  out[n++] = &shown;
  return n;
}

bool item_shows(const Item& item, bool below) {
  return item.item_type != kHiddenType && (!below || item.item_class == kShownFromBelowClass);
}

}  // namespace

Actor* CityView::create_door_actor(Firm& firm, ItemDoor& door) {
  // Without an item record or a model there is no actor; the door still has no live one, so
  // pre_render_item tries again on its next call.
  if (!item_res.has_id(door.item_id)) return nullptr;
  ItemInfo& info = item_res[door.item_id];
  ActorDef* model = info.get_model();
  if (!model) return nullptr;
  Actor* a = create_item_actor(model, door);
  a->shadow_level = kDoorShadow;
  a->casts_shadow = 1;
  a->second_shadow_level = u8(kDoorShadow);
  a->set_second_shadow_flag(1);
  if (!a->anim_def && info.anim_name[0]) {
    i32 record = 0, clip = 0;
    a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
  }
  // The door is placed by the matrix of storey 1, whichever storey is being shown.
  if (Floor* first = firm.get_floor(1)) {
    Matrix4 m;
    std::memcpy(&m, first->world_matrix, sizeof m);
    place_door(*a, door, m);
  }
  Floor* shown = get_floor();
  // With a storey shown the door joins that storey's item sector; otherwise the sector is looked
  // up in the city.
  SceneSector* sector = shown ? item_sector_of(*shown) : nullptr;
  if (!sector)
    if (City* c = get_city()) sector = find_sector(*c, a, false);
  if (sector) sector->add_actor(a);
  return a;
}

void CityView::pre_render_item() {
  City* c = get_city();
  if (!c) return;
  Floor* shown = get_floor();
  // The test comes before the decrement, so three firms are visited as 2, 1, 0 and an empty list
  // gives no round, without the unsigned counter wrapping.
  for (size_t k = c->firms.size(); k-- > 0;) {
    Occupier* o = occupier_array[c->firms[k]];
    Firm* firm = o ? o->as_firm() : nullptr;
    ItemDoor* door = firm && !firm->get_ai_group() ? firm->get_door() : nullptr;
    if (!door) continue;
    Actor* a = storey_live_actor(door->actor);
    if (!a) {
      create_door_actor(*firm, *door);
      continue;
    }
    // Moving between city sectors and placing anew concern the city view; with a storey shown,
    // existing door actors are left alone here.
    if (shown) continue;
    if (SceneSector* s = find_sector(*c, a, false); s && s != a->sector) s->add_actor(a);
    if (a->placed_state == 0) place_door(*a, *door, firm->placement);
  }
  if (!shown) return;

  Floor* storeys[2] = {};
  const i32 n = considered_storeys(*shown, storeys);
  for (i32 s = 0; s < n; ++s) {
    Floor& f = *storeys[s];
    const bool below = &f != shown;
    // An item whose fade-out ends leaves the list: the count is asked again.
    for (i32 i = f.item_count(); i >= 1; --i) {
      // If items leave during the walk, the index can lie past the new end: when handling item 5
      // of 5 shortens the list to 3, index 4 is skipped and the walk goes on at 3.
      if (i > f.item_count()) continue;
      Item* item = f.get_item2(i);
      if (!item) continue;
      // The actors of the entrance doors are made in the loop above, so a door just plays its
      // state animation here and is not passed to the item update.
      if (item->item_class == kDoorClass) {
        if (ItemDoor* d = item->as_door()) d->play_state_animation();
      } else if (item_shows(*item, below)) {
        prepare_interior_item(*item);
      }
    }
  }
  // Runs after the items' update, so it lights the actors as that update left them. apply_lamps
  // sets the flag, and the pass rests until the flag is cleared.
  if (!item_lighting_valid) apply_lamps(storeys, n);
}

void CityView::prepare_interior_item(Item& item) { update_item_actor(item); }

void CityView::apply_lamps(Floor* const* storeys, i32 n) {
  Floor* shown = get_floor();
  SceneSector* items = shown ? item_sector_of(*shown) : nullptr;
  for (i32 s = 0; s < n; ++s) {
    Floor& f = *storeys[s];
    const bool below = &f != shown;
    for (i32 i = f.item_count(); i >= 1; --i) {
      Item* item = f.get_item2(i);
      if (!item || !item_shows(*item, below)) continue;
      Actor* a = storey_live_actor(item->actor);
      // An item without a live actor or mesh has nothing to light and is passed over.
      if (!a || !a->plane) continue;
      if (ItemLight* lamp = item->as_light(); lamp && item->item_class == kLampClass) {
        // Brightness 0.5 gives 100 and 1 gives 200; 2 would give 400 and is held at 200, which
        // also keeps the value within a byte.
        const u8 b = u8(std::min(lamp->brightness * kFullLamp, kFullLamp));
        if (a->sector) a->sector->light_plane(a->plane, ColorRGBA(b, b, b, 255).value());
        // Besides the light given through the sector, each material of the lamp's own mesh glows
        // in the same grey.
        for (i32 m = 0; m < a->plane->material_count; ++m) a->plane->materials[m].set_emissive(ColorRGBA(b, b, b, 255));
        continue;
      }
      // The door is moved first because the next line lights it through whichever sector it is in
      // by then.
      if (item->item_class == kDoorClass && items && a->sector != items) items->add_actor(a);
      if (a->sector) a->sector->light_plane(a->plane, ColorRGBA(0, 0, 0, 255).value());
    }
  }
  item_lighting_valid = 1;
}

void CityView::pre_render_unit() {
  Floor* shown = get_floor();
  Firm* firm = get_viewed_firm();
  if (!shown || !firm) return;
  // Up to three storeys are gathered: with storey 2 of 3 shown they are 1, 2 and 3, while the
  // lowest and the top storey lack a neighbour on one side.
  Floor* storeys[3] = {};
  i32 n = 0;
  if (shown->floor_no >= 2) storeys[n++] = firm->get_floor(shown->floor_no - 1);
  storeys[n++] = shown;
  if (shown->floor_no < firm->get_floor_count()) storeys[n++] = firm->get_floor(shown->floor_no + 1);
  for (i32 s = 0; s < n; ++s) {
    Floor* f = storeys[s];
    // get_floor may have given null for a neighbour, so the slot is checked here rather than when
    // it is filled.
    if (!f) continue;
    for (i32 i = f->unit_count(); i >= 1; --i) {
      if (i > f->unit_count()) continue;
      const u16 recno = f->get_unit(i);
      Unit* u = recno && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr;
      // On the neighbouring storeys just the units on the stairs are handed on; the shown storey
      // hands on all its live units.
      if (u && (f == shown || u->is_on_stairs())) draw_item_preview(*u);
    }
  }
}

void CityView::draw_item_preview(Unit& unit) { update_unit_actors(unit); }
