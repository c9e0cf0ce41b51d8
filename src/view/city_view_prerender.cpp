// The pre-render of the city's objects: every shown object gets its actor
// in the view's actor list, placed and put into its scene sector; cars and
// pedestrians out of sight are brought up to date only every few frames.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/sys.h"
#include "audio/sound_man.h"
#include "game/tables/animation_res.h"
#include "game/tables/car_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/place_res.h"
#include "game/tables/street_light_res.h"
#include "game/tables/traffic_light_res.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/billboard.h"
#include "scene/frame_passes.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "platform/ascii_text.h"
#include "view/city_view.h"
#include "view/place_bui.h"
#include "view/view_owners.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/building.h"
#include "world/city/decor.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/food/supplier_link_array.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/city/map_item_res.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/walker.h"

namespace {

// Added to a car's own angle to get its actor's heading. Placing the car and leaning it both add
// the same amount; if one of them changed alone, the car would swing between two headings.
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;
// Limit on the x and y sides of a sector stretched to take in one more object, a little over 14
// tiles of 256. Height has no limit, and a new sector made for a single object is not checked
// against it.
constexpr float kMaxSectorSide = 3635.2f;
constexpr float kTile = 256.0f;
// Serves as either of the two shadow levels handed to new_actor; 0 there means none.
constexpr i8 kShadowYes = 10;
constexpr u32 kGroundUpgradeFlag = 0x20;
// Height added for each level above the first, so an upgrade at level 3 stands 320 above the
// building's z.
constexpr float kStoreyRise = 160.0f;
// Pedestrians are heard within 2,000 units of the camera.
constexpr float kHearingSquared = 4000000.0f;

// The pass a draw profile files an owner's actors under.
FramePass profile_pass_of(i32 owner_type) {
  // Decor, lights, place buildings and firm upgrades have no case of their own and count as
  // buildings.
  switch (owner_type) {
    case kOwnerRoadPiece:
      return FramePass::roads;
    case kOwnerCar:
    case kOwnerWalker:
      return FramePass::actors;
    default:
      return FramePass::buildings;
  }
}

// A new actor of the definition in the view's list, owned by `owner` with
// its owner type, the views' draw callback and the two shadow levels.
Actor* new_actor(ActorDef* def, WorldObject& owner, i32 owner_type, i8 cast, u8 receive, u32& slot_out) {
  // The list slot is the link between an object and its actor: it goes out through slot_out,
  // usually straight into the owner's own field, and later frames look it up to see whether the
  // actor still exists. The owner's type_word is overwritten here, so the object passed in must be
  // one that may carry owner_type.
  const i32 slot = view_actor_list.add(def);
  Actor* a = view_actor_list[slot];
  a->set_draw_callback(BaseView::preview_item_callback);
  owner.type_word = owner_type;
  a->owner = &owner;
  a->profile_pass = u8(profile_pass_of(owner_type));
  a->shadow_level = cast;
  a->casts_shadow = cast > 0 ? 1 : 0;
  a->second_shadow_level = receive;
  slot_out = u32(slot);
  return a;
}

// The heading is passed apart from the object because not every caller uses angle_x as it stands:
// cars add a quarter turn and decor has its placed heading.
void place(Actor* a, const WorldObject& o, float heading) {
  a->set_position_xyz(o.x, o.y, o.z);
  a->set_heading(heading);
}

// Without a sector the actor stays where it was, so callers may pass on a failed search. An actor
// already in the sector is not added a second time.
void move_to_sector(Actor* a, SceneSector* s) {
  if (s && a->sector != s) s->add_actor(a);
}

// The lowest terrain corner under the tiles x1..x2, y1..y2 (corners up to
// one past the last), or `keep` for an empty rectangle.
float lowest_corner(City& c, i32 x1, i32 y1, i32 x2, i32 y2, float keep) {
  // Tiles have one more corner than their count along each side: tiles 2 to 3 read corners 2 to 4.
  // That is why the loops run to x2 + 1 and y2 + 1 and may reach size_x and size_y themselves.
  if (x1 > x2 || y1 > y2) return keep;
  float low = c.corner(x1, y1)->height;
  for (i32 y = y1; y <= y2 + 1 && y <= c.size_y; ++y)
    for (i32 x = x1; x <= x2 + 1 && x <= c.size_x; ++x) low = std::min(low, c.corner(x, y)->height);
  return low;
}

// Sets the bottom of the box to the lowest ground beneath it, which can raise it as well as lower
// it. With x from 300 to 700 and extra 0 the tiles are 1 to 2; extra 1 takes in tile 3 too. A box
// wholly past the far edge of the map gives an empty range and keeps its bottom.
void lower_to_terrain(City& c, BoundBox& box, i32 extra) {
  const i32 x1 = std::max(i32(box.min.x / kTile), 0);
  const i32 y1 = std::max(i32(box.min.y / kTile), 0);
  const i32 x2 = std::min(i32(box.max.x / kTile) + extra, c.size_x - 1);
  const i32 y2 = std::min(i32(box.max.y / kTile) + extra, c.size_y - 1);
  box.min.z = lowest_corner(c, x1, y1, x2, y2, box.min.z);
}

// Zero for a box flat in some direction; object_sector_for tests for that before it divides.
float volume(const BoundBox& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z); }

// The smallest box around both, which is what a sector would have to become to take the object in.
BoundBox box_union(const BoundBox& a, const BoundBox& b) {
  BoundBox u;
  u.min = Vector3{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)};
  u.max = Vector3{std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)};
  return u;
}

// The bottoms are left out of the test, since a sector's bottom is set from the terrain and not
// from its objects. An object that just touches a side or the top does not count as held.
bool holds_strictly(const BoundBox& s, const BoundBox& o) {
  return s.min.x < o.min.x && o.max.x < s.max.x && s.min.y < o.min.y && o.max.y < s.max.y && o.max.z < s.max.z;
}

// For new sectors. One that is stretched later has its box written directly and does not go
// through init again.
void set_sector_box(SceneSector& s, const BoundBox& b) {
  const float bounds[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
  s.init(bounds);
}

}  // namespace

// ---- rules ----

u32 CityView::update_stride(i32 count) { return u32(std::max(1, count / 20)); }

// Spreads the hidden objects over the frames by their index. With 100 cars the stride is 5, so car
// 7 has its turn at frames 3, 8, 13 and so on; below 40 objects the stride is 1 and each has its
// turn every frame. Visible ones do not wait.
bool CityView::update_due(i32 index, u32 frame, i32 count, bool visible) {
  return visible || (u32(index) + frame) % update_stride(count) == 0;
}

// The letters count anywhere in the name and in either case; a null name is treated as empty and
// so receives shadows. The u8 cast keeps toupper defined for characters above 127.
bool CityView::receives_decor_shadow(const char* model_name) {
  std::string upper = model_name ? model_name : "";
  for (char& ch : upper) ch = char(std::toupper(u8(ch)));
  return upper.find("TREE") == std::string::npos;
}

// ---- sectors ----

SceneSector* CityView::find_sector(City& c, Actor* actor, bool by_position) {
  // The city map is asked first, with the centre of the bounding sphere or, for cars and
  // pedestrians, the actor's own position. If there is no map or it gives no sector, a cube around
  // the sphere is matched against the city's object sectors. The actor must already be placed and
  // scaled, since both ways measure it as it stands.
  BoundSphere sphere;
  actor->get_bounding_sphere(sphere, 1);
  if (c.has_terrain() && c.get_city_map()) {
    Vector3 point = sphere.center;
    if (by_position) actor->get_position(point);
    const float p[3] = {point.x, point.y, point.z};
    CityMapNode* node = nullptr;
    SceneSector* picked = nullptr;
    if (c.get_city_map()->pick_object(node, picked, p) && picked) return picked;
  }
  BoundBox object;
  object.min =
      Vector3{sphere.center.x - sphere.radius, sphere.center.y - sphere.radius, sphere.center.z - sphere.radius};
  object.max =
      Vector3{sphere.center.x + sphere.radius, sphere.center.y + sphere.radius, sphere.center.z + sphere.radius};
  return object_sector_for(c, object);
}

// Three tries in order: a sector that already holds the object, the one that needs the least
// stretching, then a new sector. The result is null when nothing fits and the city has no scene to
// add one to.
SceneSector* CityView::object_sector_for(City& c, const BoundBox& object) {
  // These lists are kept by city record and hold just the sectors made here, so the map's own
  // sectors are not stretched by this search.
  std::vector<SceneSector*>& list = object_sectors[city_record_of(c)];
  for (SceneSector* s : list)
    if (holds_strictly(s->box, object)) return s;
  SceneSector* best = nullptr;
  float best_growth = 0;
  BoundBox best_union;
  for (SceneSector* s : list) {
    const BoundBox u = box_union(s->box, object);
    if (u.max.x - u.min.x > kMaxSectorSide || u.max.y - u.min.y > kMaxSectorSide) continue;
    const float v = volume(s->box);
    // Growth is relative to the sector's size: going from 1000 to 1200 counts 0.2 and beats going
    // from 100 to 150, which counts 0.5, though it adds more volume. A flat sector counts as
    // infinite growth and is taken only while there is no other candidate; on a tie the earlier
    // one stays.
    const float growth = v > 0 ? (volume(u) - v) / v : INFINITY;
    if (!best || growth < best_growth) best = s, best_growth = growth, best_union = u;
  }
  Scene* scene = c.get_scene();
  if (best) {
    lower_to_terrain(c, best_union, 0);
    // Only the box changes: the sector keeps its actors and meshes.
    best->box = best_union;
    // The tree goes after the box has changed, so that none built over the old box stays in use.
    if (scene) scene->free_sector_tree();
    return best;
  }
  if (!scene) return nullptr;
  BoundBox box = object;
  // One tile more on the far sides than for a stretched sector, so the bottom also allows for the
  // ground just beyond the object.
  lower_to_terrain(c, box, 1);
  SceneSector* s = scene->add_sector();
  set_sector_box(*s, box);
  list.push_back(s);
  return s;
}

// Finds the record by comparing addresses. Records start at 1, so 0 means the city is not in the
// array.
i32 CityView::city_record_of(const City& c) const {
  for (i32 i = city_array.size(); i >= 1; --i)
    if (city_array[i] == &c) return i;
  return 0;
}

// ---- the pre-render ----

i32 CityView::upgrade_level(i32 placement, bool single_storey) {
  // A placement outside 1 to 3 falls back to level 1. A building with one storey has two levels,
  // the storey and what lies above it, so 3 becomes 2 while 1 and 2 both become 1.
  const i32 level = placement >= 1 && placement <= 3 ? placement : 1;
  if (!single_storey) return level;
  return level == 3 ? 2 : 1;
}

// An interior upgrade needs its own storey on view with the walls showing. Others are cut away
// from the top: with storey 2 of the viewed firm shown, level 1 is drawn, level 2 depends on the
// walls and level 3 is left out. With no storey shown, or for another firm, they are all drawn.
bool CityView::upgrade_shown(bool interior_upgrade, bool firm_is_viewed, i32 shown_storey, i32 level, u8 walls) {
  if (interior_upgrade) return firm_is_viewed && shown_storey == level && walls != 0;
  return shown_storey == 0 || !firm_is_viewed || level < shown_storey || (level == shown_storey && walls != 0);
}

// The passes for roads, traffic lights, place buildings and upgrades skip an object whose actor is
// still in the list, so a frame with nothing new costs them little more than the walk. Cars and
// pedestrians are also moved here.
void CityView::pre_render() {
  City* c = get_city();
  if (!c) return;
  pre_render_item();
  pre_render_decor(*c);
  pre_render_slight(*c);
  pre_render_tlight(*c);
  pre_render_building(*c);
  pre_render_place_building(*c);
  pre_render_unit();
  pre_render_car(*c);
  pre_render_walker(*c);
  pre_render_roads(*c);
}

void CityView::pre_render_roads(City& c) {
  RoadPieceArray* roads = c.road_system;
  if (!roads) return;
  for (u32 n = 1; n <= roads->count(); ++n) {
    RoadPiece* piece = roads->get_piece(i32(n));
    // A stored slot number is not enough: the list may have let the actor go, and then the lookup
    // gives null and the piece gets a new one. The other passes test their slots in the same way.
    if (!piece || (piece->actor && view_actor_list[i32(piece->actor)])) continue;
    // A road model without a lane record never gets an actor.
    RoadLaneModel* lanes = road_res_2.get_model_lanes(i32(piece->model));
    ActorDef* model = lanes ? acquire_road_actor(*lanes) : nullptr;
    if (!model) continue;
    Actor* a = new_actor(model, *piece, kOwnerRoadPiece, 0, kShadowYes, piece->actor);
    place(a, *piece, piece->angle_x);
    // The piece keeps its scale in its extra value.
    a->set_scale(piece->extra);
    // The search measures the bounding sphere, so position, heading and scale have to be set
    // before it.
    move_to_sector(a, find_sector(c, a, false));
  }
}

// Can be called again for the same decor, as a live actor ends it at once. Without a city the
// actor is still made but gets no sector.
void CityView::make_decor_actor(Decor& d) {
  if (d.actor && view_actor_list[i32(d.actor)]) return;
  ActorDef* model = d.info ? d.info->get_model() : nullptr;
  if (!model) return;
  const i8 receive = receives_decor_shadow(d.info->name) ? kShadowYes : 0;
  Actor* a = new_actor(model, d, kOwnerDecor, kShadowYes, u8(receive), d.actor);
  place(a, d, d.placed_heading);
  a->set_scale(d.scale);
  City* c = city_array[d.city];
  if (c) move_to_sector(a, find_sector(*c, a, false));
  // Substitutions are numbered from 1 and applied from the last to the first, on this actor's
  // plane.
  for (i32 i = d.substitution_count(); i >= 1; --i) substitute_texture(a->plane, *d.substitution(i));
}

// Swaps one texture for another in the mesh and its levels of detail: level 0 is the mesh itself,
// and a level that does not exist is passed over. Names must match in full, whatever their case.
void CityView::substitute_texture(Plane* mesh, const DecorSubstitution& s) {
  if (!mesh) return;
  Texture* with = nullptr;
  for (i32 level = 0; level <= Plane::kLevels; ++level) {
    Plane* p = level ? mesh->lod(level) : mesh;
    for (i32 m = 0; p && m < p->material_count; ++m) {
      const Texture* t = p->materials[m].textures[0];
      if (!t || !equal_nocase(t->name, s.texture)) continue;
      // Loaded at the first match, so a mesh without the named texture loads nothing. If the load
      // fails, the mesh keeps what it had.
      if (!with) with = texture_manager.get_texture(s.replacement, TextureManager::kKind2D, 0, 0);
      if (!with) return;
      p->materials[m].set_texture(0, with);
      p->invalidate(Plane::kChangedVertices);
    }
  }
  // Gives back the one reference taken above, however many materials received the texture.
  if (with) texture_manager.release_texture(with);
}

void CityView::pre_render_place_building(City& c) {
  for (size_t i = c.place_buildings.size(); i-- > 0;) {
    Occupier* o = occupier_array[c.place_buildings[i]];
    PlaceBui* b = o ? o->as_place_bui() : nullptr;
    if (!b || (b->actor && view_actor_list[i32(b->actor)])) continue;
    // Some places have no model; they are passed over here each frame and get no actor.
    if (!place_res.has_id(b->place_id) || !place_res[b->place_id].has_model) continue;
    ActorDef* model = place_res[b->place_id].get_model();
    if (!model) continue;
    Actor* a = new_actor(model, *b, PlaceBui::kActorOwner, kShadowYes, kShadowYes, b->actor);
    place(a, *b, b->angle_x);
    move_to_sector(a, find_sector(c, a, false));
  }
}

void CityView::pre_render_decor(City& c) {
  // In the game decor actors are made as the city's decor is read.
  if (mode.is_editor_mode()) create_all_decor_actors(c);
}

// The pole and the glow of each street light, made once; the pole's draw
// callback runs the light's own update (the glow facing the camera, the
// lamps switched) every frame.
void CityView::pre_render_slight(City& c) {
  for (size_t i = c.street_lights.size(); i-- > 0;) {
    StreetLight* l = street_light_array[i32(c.street_lights[i])];
    if (!l) continue;
    if (Actor* pole = l->own.lamp_actor ? view_actor_list[l->own.lamp_actor] : nullptr) {
      // An existing pole is not placed again; its callback is run here directly.
      if (pole->on_draw) pole->on_draw(pole, view3d, 1, nullptr, nullptr, nullptr);
      continue;
    }
    if (l->own.type < 1 || l->own.type > street_light_res.count()) continue;
    const StreetLightInfo& type = street_light_res[l->own.type];
    if (!type.model) continue;
    // The light keeps its slot as a signed number, so new_actor fills a local first.
    u32 slot = 0;
    Actor* a = new_actor(type.model, *l, kOwnerStreetLight, kShadowYes, 0, slot);
    l->own.lamp_actor = i32(slot);
    a->set_position_xyz(l->own.pos[0], l->own.pos[1], l->own.pos[2]);
    a->set_heading(l->own.heading);
    SceneSector* sector = find_sector(c, a, false);
    // The glow goes into the sector found for the pole, not one of its own, so the two stay
    // together.
    move_to_sector(a, sector);
    l->own.glow_actor = make_glow_actor(*l, type, sector);
    // Marked once both actors are recorded, so the light's update finds the pole and the glow.
    l->set_changed(true);
  }
}

i32 CityView::make_glow_actor(const StreetLight& l, const StreetLightInfo& type, SceneSector* sector) {
  // The glow's offset belongs to the unturned pole and is turned with its heading: at a quarter
  // turn an offset of (10, 0) becomes (0, 10). The height is simply added.
  const float h = l.own.heading, ox = type.glow_x, oy = type.glow_y;
  const Vector3 at{l.own.pos[0] + std::cos(h) * ox - std::sin(h) * oy,
                   l.own.pos[1] + std::cos(h) * oy + std::sin(h) * ox, l.own.pos[2] + type.glow_z};
  // The device colour: blue in the low byte.
  const u8* rgba = l.own.colour;
  // Alpha goes in the top byte, then red, green and blue: 255, 128, 0 with alpha 64 gives
  // 0x40FF8000.
  const u32 colour = u32(rgba[3]) << 24 | u32(rgba[0]) << 16 | u32(rgba[1]) << 8 | rgba[2];
  auto* quad = new Billboard;
  quad->create(at, type.glow_width, type.glow_height, type.glow_texture, u32(type.billboard_mode), colour, 0, 0, 0, 0,
               0, Billboard::MaterialWords{});
  auto* def = new ActorDef;
  // The radius is the larger side of the quad, which covers it whichever way it turns to the
  // camera.
  const BoundSphere sphere{Vector3{0, 0, 0}, std::max(type.glow_width, type.glow_height)};
  def->create_from_plane(quad->get_plane(), &sphere);
  const i32 slot = view_actor_list.add(def);
  Actor* glow = view_actor_list[slot];
  // The actor owns both; the quad turns the actor's own copy of the plane,
  // which it stands in the world by itself.
  glow->def_mode = Actor::kOwnDefBillboard;
  glow->anchor = quad;
  // Must come after the actor is in the list, because the actor's plane does not exist before
  // that. Left on its first plane, the quad would turn a mesh that is not the one drawn.
  quad->plane = glow->plane;
  // These fields are set by hand because the glow does not go through new_actor: it has no owner
  // and no draw callback.
  glow->profile_pass = u8(FramePass::buildings);
  glow->shadow_level = 0;
  glow->casts_shadow = 0;
  glow->second_shadow_level = 0;
  move_to_sector(glow, sector);
  return slot;
}

void CityView::pre_render_tlight(City& c) {
  for (size_t i = c.traffic_lights.size(); i-- > 0;) {
    TrafficLight* t = traffic_light_array[i32(c.traffic_lights[i])];
    if (!t || (t->actor && view_actor_list[t->actor])) continue;
    if (t->type < 1 || t->type > traffic_light_res.count()) continue;
    ActorDef* model = traffic_light_res[t->type].model;
    if (!model) continue;
    u32 slot = 0;
    Actor* a = new_actor(model, *t, kOwnerTrafficLight, kShadowYes, 0, slot);
    t->actor = i32(slot);
    place(a, *t, t->angle_x);
    move_to_sector(a, find_sector(c, a, false));
    // A new actor has not had the light's state put on it yet. The slot and sector are set first,
    // so the state has an actor to show on.
    t->set_state(TrafficLight::kShowAgain);
  }
}

void CityView::pre_render_building(City& c) {
  Floor* shown = get_floor();
  // 0 stands for no storey on view, which upgrade_shown relies on.
  const i32 shown_storey = shown ? shown->floor_no : 0;
  for (const std::vector<u16>* list : {&c.firms, &c.buildings})
    for (size_t i = list->size(); i-- > 0;) {
      Occupier* o = occupier_array[(*list)[i]];
      if (Building* b = o ? o->as_building() : nullptr) pre_render_upgrades(c, *b, shown_storey);
    }
}

void CityView::pre_render_upgrades(City& c, Building& b, i32 shown_storey) {
  const i32 links = b.link_count();
  // One slot for each supplier link, link i at index i - 1. The list grows but does not shrink, so
  // actors already recorded keep their places, and a new 0 means no actor yet.
  if (i32(b.link_actors.size()) < links) b.link_actors.resize(size_t(links), 0);
  Firm* firm = b.as_firm();
  const bool single = firm ? firm->get_floor_count() == 1 : b.storeys == 1;
  const bool viewed = firm && firm == get_viewed_firm() && shown_storey != 0;
  for (i32 i = links; i >= 1; --i) {
    u32& slot = b.link_actors[size_t(i - 1)];
    // An upgrade that has its actor is left alone before the viewing rule is asked, so that rule
    // decides whether an actor is made and does not take one away.
    if (slot && view_actor_list[i32(slot)]) continue;
    const SupplierLink* link = supplier_link_array[b.get_supplier_link(i)];
    if (!link || !firm_upgrade_item_res.has_id(link->item)) continue;
    FirmUpgradeItem& item = firm_upgrade_item_res[link->item];
    const i32 level = upgrade_level(item.storey, single);
    if (!upgrade_shown(item.draw_flag != 0, viewed, shown_storey, level, wall_mode)) continue;
    ActorDef* model = item.get_model();
    if (!model) continue;
    Actor* a = new_actor(model, b, kOwnerFirmBuilding, kShadowYes, kShadowYes, slot);
    if (level == 1 && a->plane)
      for (i32 m = 0; m < a->plane->material_count; ++m) a->plane->materials[m].flags |= kGroundUpgradeFlag;
    a->set_position_xyz(b.x, b.y, b.z + float(level - 1) * kStoreyRise);
    a->set_heading(b.angle_x);
    SceneSector* sector = nullptr;
    // An interior upgrade goes into the first light sector of the storey on view; if there is
    // none, it is placed by the ordinary search.
    if (item.draw_flag && get_floor()) sector = static_cast<SceneSector*>(get_floor()->light_sectors[0]);
    if (!sector) sector = find_sector(c, a, false);
    move_to_sector(a, sector);
  }
}

void CityView::pre_render_car(City& c) {
  const i32 n = i32(c.cars.size());
  const u32 frame = sys.draw_count;
  for (i32 i = n; i >= 1; --i) {
    if (i > i32(c.cars.size())) continue;  // released while walking the list
    Car* car = car_array[i32(c.cars[size_t(i - 1)])];
    if (!car) continue;
    Actor* a = car->actor ? view_actor_list[i32(car->actor)] : nullptr;
    if (!a) {
      // Types are numbered from 1; a car outside the table is left without an actor.
      if (car->car_type < 1 || i32(car->car_type) > car_res.row_count()) continue;
      ActorDef* model = car_res[i32(car->car_type)].get_model();
      if (!model) continue;
      // A new actor is placed in the same frame without waiting for its turn; otherwise it would
      // stand unplaced until then.
      a = new_actor(model, *car, kOwnerCar, kShadowYes, kShadowYes, car->actor);
    } else if (!update_due(i, frame, n, a->visible != 0)) {
      continue;
    }
    place(a, *car, car->angle_x + kQuarterTurn);
    move_to_sector(a, find_sector(c, a, true));
  }
}

void CityView::update_car_actor(Car& car) {
  Actor* a = car.actor ? view_actor_list[i32(car.actor)] : nullptr;
  City* c = city_array[i32(car.city)];
  // Leaning is left to cars already put into a sector. Position is not touched here;
  // pre_render_car sets it.
  if (!a || !a->sector || !c) return;
  // The car leans with the ground under it.
  const float heading = car.angle_x + kQuarterTurn;
  float z = 0, pitch = 0, roll = 0;
  c->ground_height_and_tilt(car.x, car.y, z, heading, pitch, roll);
  a->set_angles(heading, pitch, roll);
}

void CityView::pre_render_walker(City& c) {
  const i32 n = i32(c.walkers.size());
  const u32 frame = sys.draw_count;
  // Most of the crowd waits for its turn, but every one is looked at: the
  // pedestrians a few places on, then their bodies, are asked for early.
  constexpr i32 kFetchAhead = 8;
  // The list is walked from its end, so "ahead" means lower indexes. At i = 20 the pedestrian at
  // index 19 is handled, the record at index 11 is requested, and the body of index 15 is
  // requested through a record asked for four steps earlier. The tests on i keep both indexes from
  // going below 0.
  for (i32 i = n; i >= 1; --i) {
    if (i > i32(c.walkers.size())) continue;
    if (i > kFetchAhead) __builtin_prefetch(walker_array[i32(c.walkers[size_t(i - 1 - kFetchAhead)])]);
    if (i > kFetchAhead / 2) {
      const Walker* near = walker_array[i32(c.walkers[size_t(i - 1 - kFetchAhead / 2)])];
      if (const Actor* body = near && near->f.actor ? view_actor_list[i32(near->f.actor)] : nullptr)
        __builtin_prefetch(&body->visible);
    }
    Walker* w = walker_array[i32(c.walkers[size_t(i - 1)])];
    if (!w) continue;
    Actor* body = w->f.actor ? view_actor_list[i32(w->f.actor)] : nullptr;
    // Making a body does not wait for a turn, so a new pedestrian is updated in the frame it
    // appears.
    if (!body) {
      body = make_walker_body(*w);
      if (!body) continue;
    } else if (!update_due(i, frame, n, body->visible != 0)) {
      continue;
    }
    update_walker(c, *w, *body);
  }
}

// Works from the body outwards: position and clip first, then the head, which depends on the
// body's pose, then the sector, found from the body's new position.
void CityView::update_walker(City& c, Walker& w, Actor& body) {
  body.set_position_xyz(w.x, w.y, w.z);
  // The clip of the pedestrian's current order, looped from its start.
  if (body.anim_def) {
    // The clip is looked up by order on each update, so a changed order shows at the pedestrian's
    // next turn.
    const char* clip = animation_res.get_order_anim_name(w.f.anim_order, kOwnerWalker, &body, body.anim_def);
    body.play_animation(body.anim_def, clip, w.f.anim_start, 1, 0, 0);
  }
  Actor* head = w.f.proxy_actor ? view_actor_list[i32(w.f.proxy_actor)] : nullptr;
  if (!head && w.head_model()) head = make_walker_head(w, body);
  if (head) {
    // The head hangs on a bone: the body's pose now, so that it follows
    // (its skin waits for its drawing).
    if (head->get_node()) head->get_node()->invalidate();
    // Posing is skipped when the bones already match the body's clock, which saves the work for a
    // pose that has not changed.
    if (body.plane && !body.multi_part && body.anim_def && (body.pose_stale || body.clock_now() != body.pose_time)) {
      body.pose_bones(view3d);
      if (body.on_draw) body.on_draw(&body, view3d, 1, nullptr, nullptr, nullptr);
    }
  }
  // Head and body share the sector found from the body's position.
  SceneSector* sector = find_sector(c, &body, true);
  move_to_sector(&body, sector);
  if (head) move_to_sector(head, sector);
  if (w.sound_flag && pedestrian_sound_switch && view3d && walker_heard(*view3d, w)) sound_man.play_object_sound(&body);
}

// Compares squares to avoid a root. The listening point is the eye lowered by the zoom. A
// pedestrian 1200 and 1600 away along the two ground axes, level with that point, is exactly at
// the limit and is not heard.
bool CityView::walker_heard(const View3D& view, const WorldObject& w) {
  const float dx = view.eye.x - w.x, dy = view.eye.y - w.y, dz = view.eye.z - view.zoom - w.z;
  return dx * dx + dy * dy + dz * dz < kHearingSquared;
}

TransformNode* CityView::head_bone(const Actor& body) {
  // A body in several parts uses the first set of shared nodes, another body the bones of its
  // plane. The count is taken from the same source as the nodes, as the range tests below depend
  // on it.
  TransformNode* nodes = body.multi_part ? body.shared_nodes[0] : body.plane ? body.plane->bones : nullptr;
  const i32 count = body.multi_part ? body.bone_count : body.plane ? body.plane->node_count : 0;
  if (!nodes) return nullptr;
  // The body model's own tree numbers the plane's nodes; the animation
  // set's may order the same bones otherwise.
  const ActorDef* def = body.get_actor_def();
  const BoneTree* tree = def && def->model ? def->model->bones : nullptr;
  // With no tree the negative value fails the range test, so cuhb is tried instead; that is
  // checked against the count too before it is used.
  i32 bone = tree ? tree->find_bone(1) : -999;
  if (bone < 0 || bone >= count) bone = cuhb;
  return bone >= 0 && bone < count ? &nodes[bone] : nullptr;
}

Actor* CityView::make_walker_head(Walker& w, Actor& body) {
  ModelHeadInfo* info = model_res.get_head(w.head_model());
  ActorDef* model = info ? info->get_model() : nullptr;
  // A body with neither bone 1 nor node CUHB has nowhere to hold a head.
  TransformNode* bone = head_bone(body);
  if (!model || !bone) return nullptr;
  // A slot still recorded is released before the new head takes its place in the record.
  if (w.f.proxy_actor) release_actor(i32(w.f.proxy_actor));
  u32 slot = 0;
  // The owner is the pedestrian's proxy and not the pedestrian, because new_actor writes the
  // head's type into its owner and would overwrite the one the body relies on. The proxy carries
  // the record number that leads back to the pedestrian.
  Actor* head = new_actor(model, w.proxy, kOwnerWalkerHead, 0, 0, slot);
  w.f.proxy_actor = slot;
  w.proxy.actor = slot;
  w.proxy.walker = w.f.record_no;
  if (TransformNode* node = head->get_node()) {
    node->set_parent(bone);
    // A head of the user's own makes sits one unit up its bone.
    if (info->source == kUserModel) node->local._41 = 1, node->local._42 = 0, node->local._43 = 0;
    node->invalidate();
  }
  return head;
}

void CityView::update_walker_actor(Actor* actor, Walker& w) {
  // Cleared before the test for an actor, so it is reset even when there is none.
  w.not_drawn = 0;
  if (!actor) return;
  // Moving or turning asks for a new pose: only when something changed.
  Vector3 at;
  actor->get_position(at);
  if (at.x != w.x || at.y != w.y || at.z != w.z) actor->set_position_xyz(w.x, w.y, w.z);
  if (actor->get_heading() != w.angle_x) actor->set_heading(w.angle_x);
}

void CityView::attach_walker_head(Walker& w) {
  Actor* body = w.f.actor ? view_actor_list[i32(w.f.actor)] : nullptr;
  Actor* head = w.f.proxy_actor ? view_actor_list[i32(w.f.proxy_actor)] : nullptr;
  if (!body || !head || !head->get_node() || !body->anim_def) return;
  const i32 clip = body->anim_index;
  // Clip numbers start at 1, hence the range test and the index one lower. Clips whose user value
  // is not 1 leave the head as it is.
  if (clip < 1 || clip > body->anim_def->clip_count || body->anim_def->clips[clip - 1].user_value != 1) return;
  // The body's root bones hang under its actor's node already; the head
  // goes on bone 1 and takes its place for this frame.
  TransformNode* bone = head_bone(*body);
  if (!bone) return;
  if (head->get_node()->parent != bone) head->get_node()->set_parent(bone);
  // Worked out at once, after the parent is set, so the head has its place from the bone in this
  // frame.
  head->get_node()->update_world(true);
}

Actor* CityView::make_walker_body(Walker& w) {
  const UnitLook& look = w.f.look;
  ActorDef* model = nullptr;
  i32 model_class = look.model_class;
  // A unique model takes precedence. If its record is missing there is no fall back to the
  // ordinary body, and the pedestrian stays without an actor.
  if (look.unique_model > 0) {
    if (ModelUniqueInfo* u = model_res.get_unique(look.unique_model)) model = u->get_model();
  } else if (ModelBodyInfo* b = model_res.get_body(look.model)) {
    model = b->get_model();
  }
  if (!model) return nullptr;
  Actor* a = new_actor(model, w, kOwnerWalker, kShadowYes, 0, w.f.actor);
  // A definition that brings its own animations keeps them; otherwise the set of the model class
  // is used. With neither, update_walker moves the body but plays no clip.
  if (!a->anim_def)
    if (ModelClassInfo* mc = model_res.get_model_class(model_class); mc && mc->anim_set > 0)
      a->anim_def = animation_res(mc->anim_set);
  return a;
}
