// The per-frame updates of the actors of the people and the furniture a
// view shows: bodies, heads and carried items built when missing, animated,
// placed and kept in their room's sector; items placed once, lit, faded and
// dropped when their fade-out ends; blob shadows while no shadow maps are
// drawn; the object sounds of the items.
#include <cstring>
#include <vector>

#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/game_config.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/shadow_res.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/math/mtk.h"
#include "scene/emitter_man.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/scene_shadows.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"
#include "world/unit/unit.h"

namespace {

constexpr float kUnitSide = 32.0f, kUnitHalf = 16.0f;
constexpr float kUnitCell = 16.0f;
constexpr float kChairShift = 8.0f;
constexpr float kUnitShadowLift = 1.0f, kItemShadowLift = 2.0f;
constexpr float kRugLift = 1.0f;
constexpr i16 kRugType = 25;
constexpr const char* kUnitShadow = "128x128c";
constexpr u32 kBlobShadowFlags = 0x20002;
constexpr ColorRGBA kUnlit(0, 0, 0, 255);
constexpr u8 kNotPlaced = 0, kPlaced = 1, kPlacedAndLit = 2;
constexpr i32 kHeadPoint = 1, kRightHandPoint = 3;

// Slots count from 1; zero or less means that no actor has been made.
Actor* unit_live_actor(i32 slot) { return slot > 0 ? view_actor_list[slot] : nullptr; }

// Gives null for a record number that is out of range or deleted, so callers can pass a stored
// number without checking it first.
Item* unit_live_item(u32 recno) {
  const i32 r = i32(recno);
  return r > 0 && r <= item_array.size() && !item_array.is_deleted(r) ? item_array[r] : nullptr;
}

Matrix4 storey_matrix_of(const Floor& f) {
  Matrix4 m;
  std::memcpy(&m, f.world_matrix, sizeof m);
  return m;
}

// Takes a point in the storey's own coordinates to world space. Positions and shadow corners both
// go through here, so they follow the storey's matrix.
Vector3 on_storey(const Matrix4& m, float x, float y, float z) {
  D3DVECTOR p{x, y, z};
  point_transform(p, m);
  return Vector3(p.x, p.y, p.z);
}

// The two points are opposite corners of the shadow. A record of zero or less, or a missing scene,
// draws nothing.
void lay_blob_shadow(Scene* scene, const Actor& actor, i32 record, const Vector3& a, const Vector3& b, u8 alpha) {
  if (!scene || record <= 0) return;
  SceneShadows shadows(*scene);
  shadow_res.make_fake_shadow(shadows, actor.view_depth, record, a, b, ColorRGBA(255, 255, 255, alpha),
                              kBlobShadowFlags);
}

// The carried entry's attach point: by hold kind in the first list, the
// right hand in the second.
i32 attach_point_of(i32 list, i32 hold_kind) {
  if (list == 1) return kRightHandPoint;
  switch (hold_kind) {
    case UnitProp::kLeftHand:
      return 2;
    case UnitProp::kFourth:
      return 4;
    case UnitProp::kHead:
      return kHeadPoint;
    default:
      return 0;
  }
}

// Every stage-0 texture of the mesh and of its levels of detail becomes
// the body texture.
void dress_body(Plane* mesh, Texture* texture) {
  if (!mesh || !texture) return;
  auto dress = [texture](Plane& p) {
    bool changed = false;
    for (i32 m = 0; m < p.material_count; ++m)
      if (p.materials[m].textures[0]) {
        p.materials[m].set_texture(0, texture);
        changed = true;
      }
    if (changed) p.invalidate(Plane::kChangedVertices);
  };
  dress(*mesh);
  for (i32 level = 1; level <= Plane::kLevels; ++level)
    if (Plane* lod = mesh->lod(level)) dress(*lod);
}

// Does nothing for an actor without a sector or a mesh, as the light comes from the sector.
void light_mesh(Actor& a) {
  if (a.sector && a.plane) a.sector->light_plane(a.plane, kUnlit.value());
}

}  // namespace

// Works in a fixed order: body, head, carried actors, pose, item animations, sector, shadow,
// sound. The head and carried actors hang from the body's bones, so the body must exist first, and
// the sector move comes after all of them are collected.
void BaseView::update_unit_actors(Unit& u) {
  Floor* storey = u.get_floor();
  if (!storey) return;
  const Matrix4 m = storey_matrix_of(*storey);
  // Read once, so the building loop and the later search over the carried entries use the same
  // limits.
  const i32 counts[2] = {u.carried_item_count_1(), u.carried_item_count_2()};

  // The body; a body made in this frame gets a new head and new carried
  // actors too.
  Actor* body = unit_live_actor(i32(u.f.actor));
  const bool fresh = !body;
  if (fresh) {
    ActorDef* model = u.body_model();
    // A unit with a unique model gets no body entry here and so keeps the textures of its own
    // mesh.
    const ModelBodyInfo* dress = u.has_unique_model() ? nullptr : model_res.get_body(u.f.look.model);
    if (!model) return;
    body = create_unit_actor(model, u, 0, 0);
    if (dress && u.f.look.random_texture_1)
      if (ModelTexInfo* t = model_res.get_texture(u.f.look.random_texture_1)) dress_body(body->plane, t->get_texture());
  }
  // With a fresh body the stored head slot is ignored, which forces a new head below.
  Actor* head = fresh ? nullptr : unit_live_actor(i32(u.f.head_actor));

  body->set_view_layer(1, 1, 1);
  u.play_order_anim(u.f.anim_action, sys.game_ms, 0, 1.0f, body);
  // The unit's position is the corner of its 32 unit square, so half a side is added to reach the
  // centre: 64, 96 becomes 80, 112.
  const Vector3 at = on_storey(m, u.f.pos_x + kUnitHalf, u.f.pos_y + kUnitHalf, u.f.pos_z);
  Vector3 was;
  body->get_position(was);
  if (was != at) body->set_position(at);
  Matrix4 turn = *matrix_for_byte_angle(u.f.facing);
  // The facing is relative to the storey, so it is combined with the storey's matrix before it
  // goes to the body.
  matrix_multiply(turn, m);
  body->set_matrix(turn);

  // When the head entry or its model is missing, head stays null and the same attempt is made on
  // the next update.
  if (!head && u.f.look.model_set) {
    ModelHeadInfo* h = model_res.get_head(u.f.look.model_set);
    if (ActorDef* model = h ? h->get_model() : nullptr) {
      head = create_unit_actor(model, u, 1, 0);
      const float none[3] = {0, 0, 0};
      if (TransformNode* node = head->get_node()) u.attach_to_bone(*node, kHeadPoint, none, 0, 0, 0);
      // The shift is set once, when the head is made; kind 2 takes precedence over the customer's
      // shift.
      if (h->unit_kind == 2)
        head->set_position(Vector3(1, 0, 0));
      else if (u.as_customer())
        head->set_position(Vector3(-0.3f, 0, 0));
    }
  }

  // Holds the actors found or made in this update, by list and entry. Null marks an entry without
  // one, and the later steps skip it.
  Actor* carried[2][UnitProp::kPerList] = {};
  for (i32 list = 0; list < 2; ++list)
    for (i32 i = counts[list] - 1; i >= 0; --i) {
      const UnitProp& e = u.props[list][i];
      Item* it = unit_live_item(e.item);
      if (!it) continue;
      // A fresh body ignores the item's old actor too, because the new one has to be attached to
      // the new body.
      Actor* a = fresh ? nullptr : unit_live_actor(it->actor);
      if (!a && item_res.has_id(it->item_id)) {
        ActorDef* model = item_res[it->item_id].get_model();
        if (!model) continue;
        // The part number is 2 for the first list and 3 for the second, next to 0 for the body and
        // 1 for the head.
        a = create_unit_actor(model, u, i8(2 + list), i);
        if (TransformNode* node = a->get_node())
          u.attach_to_bone(*node, attach_point_of(list, e.place), e.offset, e.angles[0], e.angles[1], e.angles[2]);
        if (this == &city_view) light_mesh(*a);
      }
      if (!a) continue;
      carried[list][i] = a;
      if (a->on_draw) a->on_draw(a, view3d, 1, nullptr, nullptr, nullptr);
    }

  // Without a head nothing hangs from the bones yet: the draw poses it.
  if (head) {
    if (TransformNode* node = head->get_node()) node->invalidate();
    // The level of detail of the view, the clock of the owner, the pose at
    // most once per clock value.
    body->prepare_draw(view3d, 1, nullptr, nullptr, nullptr);
    if (body->on_draw) body->on_draw(body, view3d, 1, nullptr, nullptr, nullptr);
  }

  for (i32 list = 0; list < 2; ++list)
    for (i32 i = UnitProp::kPerList - 1; i >= 0; --i) {
      Actor* a = carried[list][i];
      if (!a) continue;
      // Carried actors follow the bones, so their nodes are invalidated after the body has been
      // posed.
      if (TransformNode* node = a->get_node()) node->invalidate();
      const Item* it = unit_live_item(u.props[list][i].item);
      if (it && it->emitter > 0 && it->emitter <= emitter_man.size() && !emitter_man.is_deleted(it->emitter))
        if (EmitterInst* inst = emitter_man[it->emitter])
          if (Actor* own = inst->emitter.get_actor()) own->placed_state = kNotPlaced;
    }

  const i32 used = u.item_anim_count();
  // Item animations are numbered from 1. The actor is looked for among the carried ones first, and
  // only then through the item's own slot.
  for (i32 k = 1; k <= used; ++k) {
    Item* it = unit_live_item(u.get_item_anim(k).item);
    if (!it) continue;
    Actor* a = nullptr;
    for (i32 list = 0; list < 2 && !a; ++list)
      for (i32 i = 0; i < counts[list] && !a; ++i)
        if (u.props[list][i].item == u32(it->item_recno)) a = carried[list][i];
    if (!a) a = unit_live_actor(it->actor);
    if (a) u.update_item_actor(a);
  }

  // The body's sector stands for the whole unit: when it differs from the room's, the body, head
  // and carried actors all move together. Without a room sector they stay where they are.
  if (SceneSector* room = get_room_sector(u.update_room()); room && body->sector != room) {
    auto move = [room](Actor* a) {
      if (!a) return;
      // Taken out of the old sector before it is added to the new one, so that it is never listed
      // in both.
      if (a->sector) a->sector->remove_actor(a);
      room->add_actor(a);
    };
    move(body);
    move(head);
    for (auto& list : carried)
      for (Actor* a : list) move(a);
  }

  // A seated unit lays no blob shadow: the standing bit is its shadow flag.
  if (game_config.quality_level == 0 && (u.f.flags & Unit::kStanding) && body->visible) {
    // The shadow spans the full 32 unit square from the corner, raised by 1 so that it does not
    // coincide with the floor.
    const float z = u.f.pos_z + kUnitShadowLift;
    lay_blob_shadow(get_scene(), *body, shadow_res.search(kUnitShadow), on_storey(m, u.f.pos_x, u.f.pos_y, z),
                    on_storey(m, u.f.pos_x + kUnitSide, u.f.pos_y + kUnitSide, z), 255);
  }

  if (unit_sound_allowed(u.f.cur_order.order, plays_ending())) sound_man.play_object_sound(body);
}

// Silences orders 23 to 27 and 35 to 39 only while the ending plays: then order 25 is silent, but
// order 30 is still heard.
bool BaseView::unit_sound_allowed(i32 order, bool ending) {
  const bool cooking = (order >= 23 && order <= 27) || (order >= 35 && order <= 39);
  return !(ending && cooking);
}

// Follows the links from the prop to its stage, group, group entry and item record; a break at any
// link gives a height of 0.
float BaseView::stage_prop_height(Item& item) {
  ItemStageProp* prop = item.as_stage_prop();
  ItemStage* stage = prop ? prop->get_stage() : nullptr;
  const i32 group = stage ? stage->get_perform_group() : 0;
  const PerformGroup* g = group && !perform_group_array.is_deleted(group) ? perform_group_array[group] : nullptr;
  if (!g || !perform_group_res.has_id(g->group_id)) return 0;
  const PerformGroupItem* entry = perform_group_res[g->group_id].get_item(prop->entry);
  const PerformGroupItem* record = entry ? perform_group_res.get_item_record(entry->id) : nullptr;
  return record ? float(record->height_offset) : 0.0f;
}

// Makes the actor when missing, animates it, places it when needed, then updates the fade, which
// may remove the item. The shadow comes last, as it needs the alpha of this update.
void BaseView::update_item_actor(Item& item) {
  if (!item_res.has_id(item.item_id)) return;
  ItemInfo& info = item_res[item.item_id];
  const ItemTypeInfo& type = item_res.get_type_of_item(item.item_id);
  Floor* storey = floor_array[item.floor_recno];
  if (!storey) return;
  const bool in_place = storey->as_place() != nullptr;

  Actor* a = unit_live_actor(item.actor);
  if (!a) {
    ActorDef* model = info.get_model();
    if (!model) return;
    a = create_item_actor(model, item);
    // Looked up only when the actor is made, and only if the model brought no animation of its
    // own.
    if (!a->anim_def && info.anim_name[0]) {
      i32 record = 0, clip = 0;
      a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
    }
  }
  a->set_view_layer(1, 1, 1);
  if (a->anim_def && !item.as_door()) item.run_animation(a);
  // Stands before the placing below, so an animated item is lit in the update after it was placed.
  // The third state keeps this from repeating until the item is placed anew.
  if (a->anim_def && this == &city_view && a->placed_state == kPlaced) {
    a->placed_state = kPlacedAndLit;
    light_mesh(*a);
  }

  const Matrix4 m = storey_matrix_of(*storey);
  ItemChair* pulled = item.as_chair();
  if (pulled && !pulled->is_pulled_out()) pulled = nullptr;
  // In a place, a walk height of 0 counts as not yet read, so the item is placed again until a
  // height other than 0 is found.
  if (a->placed_state == kNotPlaced || (in_place && item.walk_height == 0.0f) || pulled) {
    a->placed_state = kPlaced;
    const i32 dir = item.direction & 7;
    float z = 0;
    switch (type.placement) {
      case 'C':
      case 'G':
      case 'W':
        z = float(info.mount_height);
        break;
      case 'O':
        // An item of this placement stands on the one beneath it and takes that item's top height;
        // with nothing known beneath, z stays 0.
        if (const Item* under = item_array[storey->get_item2_under(info, dir, item.x1, item.y1)];
            under && item_res.has_id(under->item_id))
          z = float(item_res[under->item_id].top_height);
        break;
      default:
        break;
    }
    // The centre of the item's cells at 16 units each: x1 = 5 and a width of 3 give 80 + 24 = 104.
    // The width depends on the direction, so it is asked for with dir.
    float x = float(item.x1 * 16 + ((info.get_width(dir) * 16) >> 1));
    float y = float(item.y1 * 16 + ((info.get_height(dir) * 16) >> 1));
    if (info.item_class == ItemPlace::kChairs) {
      // Chairs move half a cell off the centre along one axis in the four even directions; in odd
      // directions they stay centred.
      switch (dir) {
        case 0:
          y -= kChairShift;
          break;
        case 2:
          x += kChairShift;
          break;
        case 4:
          y += kChairShift;
          break;
        case 6:
          x -= kChairShift;
          break;
        default:
          break;
      }
    }
    if (item.as_stage_prop()) z += stage_prop_height(item);
    if (in_place) {
      // Read at the final x and y, after the chair shift, and kept in the item so that later
      // updates can use it.
      if (item.walk_height == 0.0f) item.walk_height = storey->get_unit_walk_z(x, y);
      z += item.walk_height;
    }
    if (item.item_type == kRugType) z += kRugLift;
    a->set_position(on_storey(m, x, y, z));
    Matrix4 turn = facing_matrix(dir);
    matrix_multiply(turn, m);
    a->set_matrix(turn);
    // A chair pulled out stands off its place: placed again each frame, so
    // its offsets apply to its own placement and never add up.
    if (pulled) {
      pulled->apply_offsets();
      a->placed_state = kNotPlaced;
    }
    if (ItemLight* lamp = item.as_light()) {
      Matrix4 world;
      // The lamp's offset is given in the item's own space, so the world matrix is fetched only
      // after position and rotation have been set.
      a->get_world_matrix(world);
      D3DVECTOR p{info.light_offset[0], info.light_offset[1], info.light_offset[2]};
      point_transform(p, world);
      for (void* slot : lamp->lights)
        if (auto* light = static_cast<Light3D*>(slot)) {
          light->position = Vector3(p.x, p.y, p.z);
          light->set_enabled(1);
          light->invalidate();
        }
    }
    if (this == &city_view && city_view.item_lighting_valid) light_mesh(*a);
  }

  item.update_fade();
  item.update_actor();
  if (ItemTV* screen = item.as_tv()) screen->update_frame(a->plane);

  if (item.is_removing() && item.alpha == 0) {
    // The item and its actor go; nothing of them is touched after this.
    for (i32 i = storey->item_count(); i >= 1; --i)
      if (storey->get_item2_recno(i) == item.item_recno) {
        // remove_item takes the position in the storey's list, not the record number, hence the
        // search.
        storey->remove_item(i, false, false);
        break;
      }
    return;
  }

  if (game_config.quality_level == 0 && info.shadow > 0 && a->visible) {
    const i32 dir = item.direction & 7;
    // The height is worked out afresh from the mount height, as most updates skip the placing
    // above.
    const float lift = float(info.mount_height) + kItemShadowLift + (in_place ? item.walk_height : 0.0f);
    // The shadow reaches beyond the item's cells by the margin on both sides: x1 = 5, a margin of
    // 1 and a width of 3 give 64 to 144.
    const float x1 = float(item.x1 - info.shadow_dx) * kUnitCell, y1 = float(item.y1 - info.shadow_dy) * kUnitCell;
    const float x2 = x1 + float(info.get_width(dir) + 2 * info.shadow_dx) * kUnitCell;
    const float y2 = y1 + float(info.get_height(dir) + 2 * info.shadow_dy) * kUnitCell;
    lay_blob_shadow(get_scene(), *a, info.shadow, on_storey(m, x1, y1, lift), on_storey(m, x2, y2, lift), item.alpha);
  }
}

// Collects each item's actor followed by its emitter's own actor, if there is one. Stages are left
// out, and nothing is added without a storey.
void BaseView::item_sound_actors(std::vector<Actor*>& out) {
  Floor* storey = get_floor();
  if (!storey) return;
  for (i32 i = storey->item_count(); i >= 1; --i) {
    Item* it = storey->get_item2(i);
    if (!it || it->as_stage()) continue;
    Actor* a = unit_live_actor(it->actor);
    if (!a) continue;
    out.push_back(a);
    if (it->emitter > 0 && it->emitter <= emitter_man.size() && !emitter_man.is_deleted(it->emitter))
      if (EmitterInst* inst = emitter_man[it->emitter])
        if (Actor* own = inst->emitter.get_actor()) out.push_back(own);
  }
}

void BaseView::play_item_sounds() {
  // Kept between frames: no allocation once it has grown.
  static std::vector<Actor*> actors;
  // Drops the pointers of the last call, which may belong to actors that are gone by now; the
  // storage stays.
  actors.clear();
  item_sound_actors(actors);
  for (Actor* a : actors) sound_man.play_object_sound(a);
}
