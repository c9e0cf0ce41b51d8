/*
 * Moves a city car along a road graph and saves or restores it. The route is a window of four
 * nodes and three links: link 1, from node 1 to node 2, is being driven, and reaching its end
 * shifts the window down one slot. On each step process() lets the look-ahead and the speed rules
 * turn elapsed time into a distance, then spends that distance link by link. The look-ahead walks
 * the path graph or, when there is one, the lane table, and its last result may be reused. Road
 * pieces and the per-link lists must follow the car, since other cars find it through them.
 */
#include "world/traffic/car.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/angle.h"
#include "core/file.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/car_res.h"
#include "gfx/bound_box.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "path/path_nodes.h"
#include "scene/view3d.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/car_array.h"
#include "world/traffic/lane_table.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/traffic_light.h"

// Byte offsets of the saved image. Fields lie without padding: remove takes one byte at 180, so
// last_update starts at 181, and most fields after it are unaligned. Moving an offset makes images
// written earlier unreadable.
#define KV_CAR_LAYOUT(F, Z) \
  F(0, type)                \
  F(4, x)                   \
  F(8, y)                   \
  F(12, z)                  \
  F(16, angle_x)            \
  F(20, angle_y)            \
  F(24, angle_z)            \
  F(28, extra)              \
  F(32, inited)             \
  F(36, path_nodes)         \
  F(52, path_links)         \
  F(64, points)             \
  F(112, tangents)          \
  F(160, valid)             \
  F(164, offscreen_since)   \
  F(168, car_type)          \
  F(172, number)            \
  F(176, city)              \
  F(180, remove)            \
  F(181, last_update)       \
  F(185, road_piece)        \
  F(189, on_link)           \
  F(190, link_pos)          \
  F(194, link_length)       \
  F(198, speed)
KV_RECORD_DEFINE(CarRecord, CarRecord::kSize, KV_CAR_LAYOUT)

namespace {

// Stands for "no stop here" in curve_stop and for lanes that never part in merge_clearance.
constexpr float kInfinite = std::numeric_limits<float>::infinity();

struct CarLampLook {
  ColorRGBA colour;
  float width, height;
};

// Lamps count from 1, so init() passes its index plus one: 1 and 2 are white, 3 to 6 amber, 7 and
// 8 large red, and from 9 on small red.
CarLampLook car_lamp_look(int lamp) {
  if (lamp <= 2) return {{255, 255, 255, 125}, 40, 40};
  if (lamp <= 6) return {{255, 128, 0, 125}, 28, 20};
  if (lamp <= 8) return {{255, 0, 0, 125}, 40, 30};
  return {{255, 0, 0, 125}, 28, 20};
}

const CarTuning& car_tuning() { return car_array.tuning; }

// Arc cosine with rounding past +-1 kept in range.
float car_acos(float cosine) { return float(std::acos(double(std::clamp(cosine, -1.0f, 1.0f)))); }

float car_dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Two ends at the same point give a zero vector instead of a division by zero. Its dot product
// with another direction is 0, which reads as a right angle.
D3DVECTOR car_unit_dir(const PathLink& l) {
  D3DVECTOR d{l.b->pos.x - l.a->pos.x, l.b->pos.y - l.a->pos.y, l.b->pos.z - l.a->pos.z};
  const float n = std::sqrt(car_dot(d, d));
  if (n > 0) d.x /= n, d.y /= n, d.z /= n;
  return d;
}

float car_heading(float dx, float dy) {
  Angle a;
  a.set_vector(dx, dy);
  return a.radians();
}

// The look-ahead being kept (Car::kept_check_obstacles): every lane whose
// cars or signal it reads is listed; more than fit and it is not kept.
Car::KeptLook* recording = nullptr;
// Set when a walk reads more lanes than the list holds; the result still serves that one call but
// is stored with generation 0.
bool recording_full = false;
// The walk met a car or a signal; the nearest lane start it left out.
bool recording_met = false;
// Measured from the end of the car's own link, as the scan's distances are, so it can be compared
// with the look-ahead limit less the rest of that link.
float recording_cut = kInfinite;

// Lists a lane for kept_lanes_unchanged. A lane listed already returns before the space check, so
// a repeat cannot mark a full list as overflowing.
void record_lane(u32 link) {
  // A walk may read a lane more than once (merging lanes met from two
  // nodes); it is checked once.
  for (u32 i = recording->count; i-- > 0;)
    if (recording->lanes[i] == link) return;
  if (recording->count < Car::KeptLook::kLanes)
    recording->lanes[recording->count++] = link;
  else
    recording_full = true;
}

// Compares exact bits, because a kept result stands in for a new walk only if the same sums would
// be done on the same input. 0 and -0 count as different here.
bool same_bits(float a, float b) { return std::bit_cast<u32>(a) == std::bit_cast<u32>(b); }

// The smaller candidate wins; an equal one found later does not replace.
struct CarStop {
  // Code 0 means no stop, and then the distance has no meaning. Distances may be negative, so code
  // and not the distance tells whether something was found.
  int code = 0;
  float at = 0;
  // Offers of 30, 12 and again 12 leave the code of the first 12, so the order of the offers
  // decides between equal stops.
  void offer(int c, float distance) {
    if (code == 0 || distance < at) code = c, at = distance;
  }
};

}  // namespace

// ---- lamps -------------------------------------------------------------------

void CarLight::set_on(u8 flag) {
  // Switching off gives the lamp's actor back, after checking that the view still knows it.
  // Switching on only sets the flag.
  on = flag;
  if (!flag && actor && view_api().city_actor(actor)) view_api().release_city_actor(actor);
}

// ---- life cycle --------------------------------------------------------------

Car::Car() = default;

Car::~Car() { Car::deinit(); }

// A second call does nothing until deinit() has run. The piece is only noted by number here; the
// car is not added to the piece's own list, and no route is set.
void Car::init(RoadPiece* piece_ref, float px, float py, float pz, u32 type, u32 city_no) {
  if (inited) return;
  car_type = type;
  city = city_no;
  City* c = get_city();
  city_map = c ? c->get_city_map() : nullptr;
  map_object = city_map ? city_map->find_object_at(px, py, pz) : nullptr;
  road_piece = piece_ref ? piece_ref->number : 0;
  set_position(px, py, pz);
  for (int i = 0; i < kLights; ++i) {
    const CarLampLook look = car_lamp_look(i + 1);
    lights[i].colour = look.colour;
    lights[i].width = look.width;
    lights[i].height = look.height;
  }
  curve = std::make_unique<CarPathCurve>();
  inited = 1;
}

// The shift comes first: it moves the driven link to slot 0, where leave_link() finds it, so a car
// that entered a link also leaves it. The piece is looked up through the city, which must still be
// reachable here.
void Car::deinit() {
  if (!inited) return;
  shift_path();
  curve.reset();
  if (RoadPiece* p = piece()) p->remove_car(number);
  inited = 0;
}

// City 0 means none. Otherwise the low 16 bits, taken as signed, are the index, which is the form
// read_record() checks and stores.
City* Car::get_city() const { return city ? city_array[i32(i16(city))] : nullptr; }

PathNodes* Car::graph() const { return map_object ? map_object->path_nodes : nullptr; }

RoadPiece* Car::piece() const {
  City* c = road_piece ? get_city() : nullptr;
  return c ? roads::piece(*c, i32(road_piece)) : nullptr;
}

// Link slot i joins node slots i and i + 1: slot 0 is the link just left, 1 the one being driven,
// 2 the next. A zero entry or a missing graph gives null.
PathLink* Car::link(int slot) const {
  PathNodes* g = graph();
  return g && path_links[slot] ? g->get_link(i32(path_links[slot])) : nullptr;
}

// ---- saved state -------------------------------------------------------------

CarRecord Car::record() const {
  // Pointers, extent, standing time and the kept look-ahead are not saved. read_record() finds the
  // map and the scene object again from the position and the route.
  CarRecord r;
  const WorldObjectState s = state();
  r.type = s.type, r.x = s.x, r.y = s.y, r.z = s.z;
  r.angle_x = s.angle_x, r.angle_y = s.angle_y, r.angle_z = s.angle_z, r.extra = s.extra;
  r.inited = inited;
  std::memcpy(r.path_nodes, path_nodes, sizeof path_nodes);
  std::memcpy(r.path_links, path_links, sizeof path_links);
  if (curve) {
    for (int k = 0; k < CarPathCurve::kPoints; ++k) {
      const CarVec& p = curve->points[k];
      const CarVec& t = curve->tangents[k];
      r.points[3 * k] = p.x, r.points[3 * k + 1] = p.y, r.points[3 * k + 2] = p.z;
      r.tangents[3 * k] = t.x, r.tangents[3 * k + 1] = t.y, r.tangents[3 * k + 2] = t.z;
      r.valid[k] = curve->valid[k];
    }
  }
  r.offscreen_since = offscreen_since;
  r.car_type = car_type;
  r.number = number;
  r.city = city;
  r.remove = remove;
  r.last_update = last_update;
  r.road_piece = road_piece;
  r.on_link = on_link;
  r.link_pos = link_pos, r.link_length = link_length, r.speed = speed;
  return r;
}

void Car::write_record(ByteWriter& w) const { record().write(w); }

bool Car::write(File& file) {
  u8 image[CarRecord::kSize];
  record().to_image(image);
  return file.write(image, sizeof image) != 0;
}

bool Car::read(File& file) {
  u8 image[CarRecord::kSize];
  if (!file.read(image, sizeof image)) return false;
  ByteReader r(image, sizeof image);
  return read_record(r);
}

// Checks the whole record before apply_record() touches the car, so a refused record leaves the
// car as it was.
bool Car::read_record(ByteReader& r) {
  CarRecord rec;
  if (!rec.read(r)) return false;
  // Only the low 16 bits count: a stored 0x10005 is checked as 5, and the same shortened values
  // are put back into the record before it is applied.
  const u16 type16 = u16(rec.car_type), city16 = u16(rec.city);
  if (!car_res.has_id(type16)) return false;
  City* c = city16 ? city_array[i32(i16(city16))] : nullptr;
  if (!c) return false;
  // Rejects NaN, infinities and negative values, which would otherwise run through the division by
  // link_length and the braking sums. In the speed bound below, start_speed counts too, since
  // process() gives it to a new car without comparing it with top_speed.
  for (float v : {rec.link_pos, rec.link_length, rec.speed})
    if (!std::isfinite(v) || v < 0) return false;
  // No car drives faster than the tuning's top speed; the look-ahead grows
  // with the square of the speed.
  if (rec.speed > std::max(car_tuning().top_speed, car_tuning().start_speed)) return false;
  // A car marked as on a link must name that link, or the later shift would clear the mark with no
  // link to leave.
  if (rec.on_link && !rec.path_links[1]) return false;
  CityMap* map = c->get_city_map();
  CityMapNode* node = map ? map->find_object_at(rec.x, rec.y, rec.z) : nullptr;
  // Zero entries are empty slots and pass, so a car with no route is accepted even without a
  // graph. A nonzero node or link must exist in the graph of the object tested.
  const auto holds_route = [&](const CityMapNode* n) {
    const PathNodes* g = n ? n->path_nodes : nullptr;
    for (u32 p : rec.path_nodes)
      if (p && (!g || !g->get_node(i32(p)))) return false;
    for (u32 l : rec.path_links)
      if (l && (!g || !g->get_link(i32(l)))) return false;
    return true;
  };
  // A car keeps the scene object it was made in while it drives on, so the
  // one under it now may be another whose graph is not the road network's:
  // then it is the object holding the network's graph.
  if (!holds_route(node) && map && c->road_system && c->road_system->get_graph())
    for (i32 i = 1; i <= map->node_count(); ++i)
      if (CityMapNode* n = map->get_node(i); n && n->path_nodes == c->road_system->get_graph()) node = n;
  // Asked again because the loop above may have swapped in another object, or found none.
  if (!holds_route(node)) return false;
  if (rec.road_piece && !roads::piece(*c, i32(rec.road_piece))) return false;
  rec.car_type = type16;
  rec.city = city16;
  apply_record(rec);
  city_map = map;
  map_object = node;
  return true;
}

void Car::apply_record(const CarRecord& r) {
  set_state({r.type, r.x, r.y, r.z, r.angle_x, r.angle_y, r.angle_z, r.extra});
  inited = r.inited;
  std::memcpy(path_nodes, r.path_nodes, sizeof path_nodes);
  std::memcpy(path_links, r.path_links, sizeof path_links);
  // Runs before the record's number is taken over, so the link is filed under the number this
  // object has already; an object numbered 0 files nothing.
  file_current_link();
  curve = std::make_unique<CarPathCurve>();
  for (int k = 0; k < CarPathCurve::kPoints; ++k) {
    curve->points[k] = {r.points[3 * k], r.points[3 * k + 1], r.points[3 * k + 2]};
    // Tangents are taken as saved and not computed again, so the car goes on along the same curve
    // it was on.
    curve->tangents[k] = {r.tangents[3 * k], r.tangents[3 * k + 1], r.tangents[3 * k + 2]};
    curve->valid[k] = r.valid[k];
  }
  offscreen_since = r.offscreen_since;
  car_type = r.car_type;
  number = r.number;
  city = r.city;
  remove = r.remove;
  last_update = r.last_update;
  road_piece = r.road_piece;
  on_link = r.on_link;
  link_pos = r.link_pos, link_length = r.link_length, speed = r.speed;
}

// ---- the renderer's calls ----------------------------------------------------

bool Car::is_shown() {
  if (!WorldObject::is_shown()) return false;
  // Types outside the table have no switch of their own and stay shown.
  const u32 t = get_type();
  return t < u32(kKindCount) ? kind_visible[t] != 0 : true;
}

// Maps the minute of the day to darkness: 255 at midnight, falling evenly to 0 at 360 (06:00), 0
// through the day, and rising again from 1080 (18:00). Minutes 180 and 1260 both give 127, cut
// down from 127.5. Values outside 0 to 1440 give 0.
i32 Car::night_level(float m) {
  if (m > 360 && m < 1080) return 0;
  if (m >= 1080 && m <= 1440) return i32(255.0f * (m - 1080.0f) / 360.0f);
  if (m >= 0 && m <= 360) return i32(255.0f * (1.0f - m / 360.0f));
  return 0;
}

void Car::update() {
  Actor* a = actor ? view_api().city_actor(actor) : nullptr;
  if (!a || !sys3d.time_of_day_lighting) return;
  // Level 0 turns both overrides off, so by day the actor shows with its own brightness and alpha.
  const i32 level = night_level(game_clock.minute_of_day());
  a->enable_brightness_override(level ? 1 : 0);
  a->set_brightness_override(u8(level));
  a->enable_alpha_override(level ? 1 : 0, 10);
  a->set_alpha_override(u8(level));
}

i32 Car::set_highlight(i32 flag) {
  if (flag) {
    last_seen = sys.last_ms;
    // Only the change from out of view to in view cancels a pending recycle; a repeated call while
    // in view leaves the mark alone. in_view also turns on the finer steps in move_step() and the
    // braking for bends.
    if (!in_view) recycle = 0;
    in_view = 1;
  } else {
    in_view = 0;
  }
  return flag;
}

// The answer does not depend on where this car is: it comes from the pass, the quality level and
// the camera distance. A null view counts as an ordinary pass.
bool Car::is_visible_in_view(View3D* view, i32) {
  const bool shadow_pass = view && view->shadow_view != 0;
  return TrafficLight::shadow_test(shadow_pass, i32(game_config.quality_level), view_focus().camera.dist);
}

// offscreen_since holds the time of the first failed test and is 0 while the car is seen, so
// further failures do not move it. A car without an actor keeps its old value.
void Car::test_visible(View3D* view) {
  Actor* a = actor ? view_api().city_actor(actor) : nullptr;
  if (!a) return;
  if (a->test_visible(view, 1)) {
    offscreen_since = 0;
  } else if (!offscreen_since) {
    offscreen_since = sys.last_ms;
  }
}

// ---- the path window ---------------------------------------------------------

void Car::set_path_node(int slot, u32 node) {
  PathNodes* g = graph();
  PathNode* n = g ? g->get_node(i32(node)) : nullptr;
  if (!n || !curve) return;
  path_nodes[slot] = node;
  // The point goes in before the tangents are computed. The slot before it is done again as well,
  // because the curve there now has a new point to lead to.
  curve->set_point(slot, n->pos.x, n->pos.y, n->pos.z);
  curve->compute_tangent(slot);
  if (slot > 0) curve->compute_tangent(slot - 1);
}

// Refiling after the links are zeroed moves the car off its old lane's list; filed_link still
// holds the old link at that moment.
void Car::reset_path() {
  std::memset(path_nodes, 0, sizeof path_nodes);
  std::memset(path_links, 0, sizeof path_links);
  file_current_link();
  if (curve) curve->clear();
  link_pos = 0;
  link_length = 0;
}

// Nodes 7, 8, 9, 12 become 8, 9, 12, 0. The curve is not shifted here; process_move() does that
// right after, and the two must stay in step because point k belongs to node k.
void Car::shift_path() {
  path_nodes[0] = path_nodes[1], path_nodes[1] = path_nodes[2], path_nodes[2] = path_nodes[3], path_nodes[3] = 0;
  path_links[0] = path_links[1], path_links[1] = path_links[2], path_links[2] = 0;
  file_current_link();
  // Comes after the shift because leave_link() looks in slot 0. Clearing on_link lets
  // process_move() enter the next link exactly once.
  if (on_link) {
    leave_link();
    on_link = 0;
  }
}

void Car::enter_link() {
  if (PathLink* l = link(1)) l->enter();
}

void Car::leave_link() {
  if (PathLink* l = link(0)) l->leave();
}

// Tells the car array when the driven link changes. The slot must hold this very object, so a car
// not in the array yet files nothing, and filed_link keeps the last link reported, ready to be
// passed as the old one next time.
void Car::file_current_link() {
  if (filed_link == path_links[1] || !number || car_array[i32(number)] != this) return;
  car_array.file_on_link(number, filed_link, path_links[1]);
  filed_link = path_links[1];
}

// Calls fn for the other cars whose driven link is l; a car that merely has l as its next link
// does not count. The plain walk through the piece's list and the filed lists must give the same
// cars.
template <class Fn>
void Car::for_cars_on(const PathLink& l, Fn&& fn) {
  // Most links hold no car: the piece is looked up only when one is filed.
  if (!car_array.plain_walks && !car_array.link_has_cars(l.number)) return;
  // A car alone on its own link meets nobody there: the piece and the
  // link's ends are not looked up.
  const u32 sole = car_array.plain_walks ? 0 : car_array.sole_car_on_link(l.number);
  if (sole && sole == number && car_array[i32(number)] == this) return;
  City* c = get_city();
  const i32 owner = l.common_owner();
  RoadPiece* p = c ? roads::piece(*c, owner) : nullptr;
  if (!p) return;
  if (car_array.plain_walks) {
    for (size_t i = p->cars.size(); i-- > 0;) {
      const u32 n = p->cars[i];
      Car* other = car_array.is_deleted(i32(n)) ? nullptr : car_array[i32(n)];
      if (other && other != this && other->path_links[1] == l.number) fn(*other);
    }
    return;
  }
  // A car is in the list of exactly the piece it names, so the cars filed
  // on the link that name the link's piece are the ones the walk finds.
  if (sole) {
    Car* other = car_array[i32(sole)];
    if (other && other != this && other->road_piece == u32(owner) && other->path_links[1] == l.number &&
        other->city == city)
      fn(*other);
    return;
  }
  for (const u32 n : car_array.cars_on_link(l.number)) {
    Car* other = car_array[i32(n)];
    if (other && other != this && other->road_piece == u32(owner) && other->path_links[1] == l.number &&
        other->city == city)
      fn(*other);
  }
}

void Car::fill_default_extent() {
  if (extent_known) return;
  extent[1] = -car_tuning().default_length / 2;
  extent[4] = car_tuning().default_length / 2;
}

// Takes a cube around the bounding sphere. Without an actor extent_known stays 0, and process()
// tries again on the next step.
void Car::update_extent() {
  City* c = get_city();
  Actor* a = actor ? view_api().city_actor(actor) : nullptr;
  if (!c || !a || !c->get_scene()) return;
  BoundSphere s;
  a->get_bounding_sphere(s, 0);
  extent[0] = s.center.x - s.radius, extent[1] = s.center.y - s.radius, extent[2] = s.center.z - s.radius;
  extent[3] = s.center.x + s.radius, extent[4] = s.center.y + s.radius, extent[5] = s.center.z + s.radius;
  extent_known = 1;
}

// Moves the car to the list of the piece it has driven into. With a node behind it, the owners of
// node 1 decide; a car that has passed no node yet takes the piece its driven link belongs to.
void Car::update_road_piece() {
  City* c = get_city();
  PathNodes* g = graph();
  RoadPiece* old = piece();
  if (!c || !g || !old) return;
  const i32 k = i32(road_piece);
  i32 next = 0;
  if (path_nodes[0]) {
    const PathNode* p = g->get_node(i32(path_nodes[0]));
    const PathNode* n = g->get_node(i32(path_nodes[1]));
    if (!n) return;
    const auto shared = [&](i32 o) { return p && (p->owner[0] == o || p->owner[1] == o); };
    // The first pass wants an owner that node 0 shares, the second takes any other than the
    // present piece. With node 0 owned by 3 and 5 and node 1 by 5 and 8, a car in piece 3 goes to
    // 5, and a car in piece 5 goes to 8.
    for (int pass = 0; pass < 2 && !next; ++pass)
      for (int slot = 0; slot < 2 && !next; ++slot) {
        const i32 o = n->owner[slot];
        if (o > 0 && o != k && (pass == 1 || shared(o))) next = o;
      }
  } else {
    const PathLink* l = link(1);
    if (!l || l->common_owner() == k) return;
    next = l->common_owner();
  }
  if (next <= 0) return;
  RoadPiece* np = roads::piece(*c, next);
  if (!np) return;
  // Done only once the new piece is known to exist, so the car is never left in no list. Both
  // lists and road_piece change together, because the searches compare the piece a car names with
  // the link's owner.
  old->remove_car(number);
  np->add_car(number);
  road_piece = u32(next);
}

// ---- driving -----------------------------------------------------------------

void Car::process() {
  // A last_update of 0 marks a car that has not run yet. The move over no distance enters the link
  // and sets position and heading from the start of the curve.
  if (!last_update) {
    last_update = sys.game_ms;
    speed = car_tuning().start_speed;
    process_find_next_paths();
    float none = 0;
    process_move(none);
  }
  // Precedes process_speed(), whose gaps are measured from the car's front.
  if (!extent_known) update_extent();
  // Caps the moves per step: a sys.speed of 2 allows 20. A link of no length uses up no distance,
  // so a ring of them would otherwise keep the loop running.
  u16 budget = u16(sys.speed * 10);
  float d = 0;
  process_speed(d);
  // The route is topped up before each move, since a finished link shifts the window and leaves
  // slot 3 empty.
  while (d > 0 && budget >= 1) {
    process_find_next_paths();
    process_move(d);
    --budget;
  }
  process_car_signal();
  last_update = sys.game_ms;
}

// Slot 2 is normally filled by the last shift and is chosen here only for a car without a next
// node. Then the driven link is new as well, so its piece and length are set. The return value is
// 0 also when slot 3 was filled already.
u32 Car::process_find_next_paths() {
  if (choose_next_node(2)) {
    update_road_piece();
    const PathLink* l = link(1);
    link_length = l ? l->length : 0;
  }
  return choose_next_node(3);
}

// Fills a slot only if it is empty and the one before it is set. With both open and closed lanes
// on offer, a closed one is taken one time in three; links in pass state -1 are tried only when
// there are neither.
u32 Car::choose_next_node(int slot) {
  if (!graph() || !path_nodes[slot - 1] || path_nodes[slot]) return 0;
  u32 open_link = 0, closed_link = 0, l = 0;
  const u32 a = pick_link(slot - 1, 1, open_link);
  const u32 b = pick_link(slot - 1, 0, closed_link);
  u32 node = 0;
  if (!a)
    node = b, l = closed_link;
  else if (!b)
    node = a, l = open_link;
  else if (misc.random(3) == 0)
    node = b, l = closed_link;
  else
    node = a, l = open_link;
  if (!node) node = pick_link(slot - 1, -1, l);
  if (node) {
    set_path_node(slot, node);
    set_path_link(slot - 1, l);
  }
  return node;
}

// Picks evenly among the links that start at this node and have the given state. neighbour_list
// runs parallel to link_list, so the same index gives the node at the far end. link_out is left
// alone when nothing qualifies.
u32 Car::pick_link(int slot, i8 state, u32& link_out) {
  PathNodes* g = graph();
  const PathNode* n = g ? g->get_node(i32(path_nodes[slot])) : nullptr;
  if (!n) return 0;
  const auto qualifies = [&](int i) { return n->link_list[i]->pass_state == state && n->link_list[i]->a == n; };
  int count = 0;
  for (int i = 0; i < n->link_count; ++i) count += qualifies(i);
  if (!count) return 0;
  // With three candidates and r = 1, the first brings r to 0 and the second to -1, so the second
  // is taken.
  int r = misc.random(count);
  for (int i = 0; i < n->link_count; ++i)
    if (qualifies(i) && --r < 0) {
      link_out = n->link_list[i]->number;
      return n->neighbour_list[i]->number;
    }
  return 0;
}

// Spends d on the driven link and, at its end, moves the window on. Setting d to 0 is what ends
// the loop in process() when the car cannot drive.
void Car::process_move(float& d) {
  if (!path_nodes[1] || !path_nodes[2] || !sys.clock_step || !graph()) {
    d = 0;
    return;
  }
  if (!on_link) {
    enter_link();
    on_link = 1;
  }
  // move_step() clears stopped_since. It is put back for a car at a dead end, so its waiting time
  // keeps growing and it can still be recycled.
  const u32 standing_since = stopped_since;
  if (!move_step(d)) return;
  if (!path_nodes[3]) {
    // No lane leaves the node reached: the car stands at the end of its
    // link and keeps it, or the cars behind, which look for cars on their
    // lanes, would drive into it.
    link_pos = link_length;
    d = 0;
    speed = 0;
    stopped_since = standing_since;
    return;
  }
  shift_path();
  if (curve) curve->shift();
  if (path_nodes[2]) {
    update_road_piece();
    const PathLink* l = link(1);
    link_length = l ? l->length : 0;
  } else {
    link_pos = 0;
    link_length = 0;
  }
}

// Returns 1 when the end of the link is reached, with d cut to what is left for the next link, and
// 0 otherwise. link_pos is a distance, while the curve takes a fraction from 0 to 1.
int Car::move_step(float& d) {
  CarVec p, t;
  if (!curve) return 0;
  if (link_length <= 0) {
    // A link of no length is passed at once, with the whole distance left.
    if (!curve->evaluate(1, p, t)) return 0;
    set_position(p.x, p.y, p.z);
    link_pos = 0;
    if (d <= 0) set_angle_x(car_heading(t.x, t.y));
    stopped_since = 0;
    return 1;
  }
  const float u = link_pos / link_length;
  float du = d / link_length;
  if (!curve->evaluate(u + du, p, t)) return 0;
  const int passes = in_view ? 3 : 1;
  // Equal fractions are not equal distances on a curve, so for cars in view du is scaled twice by
  // wanted over measured distance. On a link of 1000 with d = 100, du starts at 0.1; if the point
  // lies 125 away it becomes 0.08.
  for (int pass = 1; pass < passes; ++pass) {
    const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
    const float h = std::sqrt(dx * dx + dy * dy + dz * dz);
    // No distance measured means the car already stands there, and the division below would fail.
    if (h == 0) break;
    du = du * d / h;
    curve->evaluate(u + du, p, t);
  }
  set_position(p.x, p.y, p.z);
  int result = 0;
  if (u + du >= 1) {
    // At 950 of 1000 with d = 100, the last 50 are used here and 50 go on to the next link.
    d -= link_length - link_pos;
    link_pos = 0;
    result = 1;
  } else {
    d = 0;
    link_pos = u + du > 0 ? (u + du) * link_length : 0;
  }
  // The heading is turned only by the move that uses up the distance, not at each node passed on
  // the way.
  if (d <= 0) set_angle_x(car_heading(t.x, t.y));
  stopped_since = 0;
  return result;
}

// ---- speed and look-ahead ----------------------------------------------------

int Car::find_car_ahead(float& position, PathLink* l, bool ahead_only) {
  fill_default_extent();
  const float own_front = link_pos + front();
  CarStop best;
  for_cars_on(*l, [&](Car& other) {
    other.fill_default_extent();
    // On the car's own link only fronts farther along than its own count; a front exactly level is
    // not ahead.
    if (ahead_only && !(other.link_pos + other.front() > own_front)) return;
    best.offer(kStopCar, other.link_pos - other.rear());
  });
  if (best.code) position = best.at;
  return best.code;
}

// Measures from the front of the nearest car to the end of its link: length 1000, position 700 and
// front 200 give 100. A front hanging over the end gives a negative distance.
int Car::find_car_to_end(float& distance, PathLink* l) {
  CarStop best;
  for_cars_on(*l, [&](Car& other) {
    other.fill_default_extent();
    best.offer(kStopCar, other.link_length - (other.link_pos + other.front()));
  });
  if (best.code) distance = best.at;
  return best.code;
}

// How far before the meeting point two lanes of lane_width are still clear of each other. For a
// width of 300 meeting at 60 degrees it is 150 / tan 30, about 260; from a right angle on it is
// half the width.
float Car::merge_clearance(float cosine) const {
  const float theta = car_acos(cosine);
  const float half = car_tuning().lane_width / 2;
  // Lanes in the same direction never part, so the clearance is infinite and the stop lies behind
  // the car however far off the merge is.
  if (theta == 0) return kInfinite;
  if (theta < float(std::numbers::pi / 2)) return half / std::tan(theta / 2);
  return half;
}

// Finds the nearest thing to stop for; s becomes the distance from the car's front to it, and
// stays as it was when the result is 0. lanes_check_obstacles() is the same search over the lane
// table, so a change to one rule belongs in both.
int Car::process_check_obstacles(float& s, float limit, float merge_limit, float margin) {
  if (const LaneTable* t = lanes()) return lanes_check_obstacles(*t, s, limit, merge_limit, margin);
  PathLink* l = link(1);
  if (!l) return 0;
  fill_default_extent();
  const PathNode* e = l->b;
  const float rem = link_length - link_pos;
  float r = 0;
  // A car ahead on the own link ends the search, since whatever lies past the link's end is
  // farther away.
  if (find_car_ahead(r, l, true)) {
    s = r - link_pos - front();
    return kStopCar;
  }
  // A car whose own link is not open, such as one already crossing on a closed link, does not look
  // at the signals farther on.
  const bool ignore = l->pass_state <= 0;
  CarStop best, merge;
  float clearance = 0;
  bool leaves = false;
  for (int i = 0; i < e->link_count; ++i) {
    PathLink* x = e->link_list[i];
    if (x == l) continue;
    if (x->a == e) {
      leaves = true;
      float v = rem;
      // The scan counts from the start of x, so limits go in less the rest of this link, and the
      // rest is added back to the stop found.
      if (const int k = scan_ahead(v, limit - rem, merge_limit, x, ignore, margin - rem)) best.offer(k, v + rem);
    } else if (x->b == e) {
      float m = 0;
      if (scan_merging(m, merge_limit, x) && (!merge.code || m < merge.at)) {
        merge.code = kStopMerge, merge.at = m;
        clearance = merge_clearance(car_dot(car_unit_dir(*l), car_unit_dir(*x)));
      }
    }
  }
  if (!leaves) best.offer(kStopEnd, rem - front());
  // The car gives way only if the other lane's car is strictly nearer to the meeting point than
  // its own front. The stop lies short of the node by the clearance, where the lanes do not
  // overlap yet.
  if (merge.code && rem - front() > merge.at) best.offer(kStopMerge, rem - front() - clearance);
  // The front has already reached the signal, so there is nothing left to stop for. This drops the
  // whole result, not just the signal's part in it.
  if (l->pass_state == 1 && best.code == kStopSignal && best.at <= 0) best.code = 0;
  if (best.code) s = best.at;
  return best.code;
}

// Holds while none of the listed lanes has changed since the walk. The car's own lane is not in
// the list; kept_own_lane_holds() judges it.
bool Car::kept_lanes_unchanged(const LaneTable& t) const {
  if (kept.generation != t.generation()) return false;
  for (u32 i = 0; i < kept.count; ++i)
    if (t.changed_at(kept.lanes[i]) > kept.tick) return false;
  return true;
}

// When just the own lane has changed, this reads that lane again instead of repeating the walk.
// The result holds if the signal state and the rear of the car ahead come out as before.
bool Car::kept_own_lane_holds(const LaneTable& t) {
  const u32 own = path_links[1];
  if (!t.has_lane(own) || t.changed_at(own) <= kept.tick) return true;
  const LaneTable::Lane& l = t.lane(own);
  if (t.pass_state(l) != kept.own_pass) return false;
  float r = 0;
  const int ahead = lanes_car_ahead(r, own, l, true);
  return ahead == kept.own_code && (!ahead || same_bits(r, kept.own_at));
}

// Gives the same answer as process_check_obstacles() but reuses the last walk where it can.
// Outside the car array's stepping, or without a lane table, it walks directly and keeps nothing.
int Car::kept_check_obstacles(float& s, float limit, float merge_limit, float margin) {
  const LaneTable* t = car_array.stepping() && car_array.keep_looks ? lanes() : nullptr;
  if (!t) return process_check_obstacles(s, limit, merge_limit, margin);
  fill_default_extent();
  KeptLook& k = kept;
  const float lane_width = car_tuning().lane_width;
  if (k.generation == t->generation() && k.link == path_links[1] && same_bits(k.link_length, link_length) &&
      same_bits(k.front, front()) && same_bits(k.lane_width, lane_width) && same_bits(k.merge_limit, merge_limit)) {
    // Asked the same: the same walk. A walk that met nothing walks the same
    // lanes from farther along, its reach shorter or as long, as long as
    // the nearest lane it left out stays out (the same sums as the walk's).
    const bool same_ask = same_bits(k.link_pos, link_pos) && same_bits(k.limit, limit) && same_bits(k.margin, margin);
    // Example: link 1000, position 700 and limit 500 reach 200 past the node, leaving out a lane
    // that starts at 250. At position 740 the reach is 240 and the walk still holds; at 760 it is
    // 260, and that lane must now be read.
    const float reach = limit - (link_length - link_pos);
    const bool drove_on = k.met_nothing && link_pos >= k.link_pos && !(reach - k.cut_at > 0);
    if ((same_ask || drove_on) && kept_lanes_unchanged(*t) && kept_own_lane_holds(*t)) {
      ++car_array.looks_kept;
      // All of it is as it was now: the own lane is not asked again until
      // it changes again.
      k.tick = t->clock();
      k.fresh = 1;
      if (k.code) s = k.s;
      return k.code;
    }
  }
  ++car_array.looks_walked;
  k.count = 0;
  // The searches note what they read through this pointer. It has to be cleared right after the
  // walk, or later searches by other cars would write into this car's record.
  recording = &k, recording_full = false, recording_met = false, recording_cut = kInfinite;
  const int code = process_check_obstacles(s, limit, merge_limit, margin);
  recording = nullptr;
  // A walk reads nothing it changes, so the clock still stands where it
  // stood when the walk began.
  k.generation = recording_full ? 0 : t->generation();
  k.tick = t->clock();
  k.link = path_links[1];
  k.link_pos = link_pos, k.link_length = link_length, k.front = front(), k.lane_width = lane_width;
  k.limit = limit, k.merge_limit = merge_limit, k.margin = margin;
  k.cut_at = recording_cut;
  // A car on a merging lane counts as met even if it caused no stop, because whether it does
  // depends on how far this car has driven.
  k.met_nothing = !recording_met && code == 0;
  k.code = code, k.s = s;
  k.fresh = 1;
  return code;
}

// On entry s is the distance from the car to the root's start; on a hit it becomes the stop
// measured from that start. limit bounds where a link may start, so a car far along a long link
// can still be reported.
int Car::scan_ahead(float& s, float limit, float merge_limit, PathLink* root, bool ignore_signals, float margin) {
  if (const LaneTable* t = lanes(); t && t->has_lane(root->number))
    return lanes_scan_ahead(*t, s, limit, merge_limit, root->number, ignore_signals, margin);
  // Every lane ahead, nearest first, each link once at the least distance it
  // is reached by: lanes that loop or meet again would otherwise be walked
  // once per route, a count that grows exponentially with the look-ahead.
  // `at` is how far a link's start lies past the root's: a later route to a
  // link reaches it farther, so its stops there come farther too.
  struct Open {
    float at;
    PathLink* link;
    bool operator>(const Open& o) const { return at > o.at; }
  };
  // Kept between calls to save allocations. That works because nothing called inside the loop
  // scans ahead again.
  static thread_local std::vector<Open> open;
  // A link is seen when its stamp is this scan's: no list to search.
  static thread_local std::vector<u32> seen_stamp;
  static thread_local u32 stamp = 0;
  // Stamp 0 means never seen. When the counter wraps, old stamps are wiped, or links from long ago
  // would pass as seen.
  if (++stamp == 0) {
    std::fill(seen_stamp.begin(), seen_stamp.end(), 0);
    stamp = 1;
  }
  // The literal walks keep the list, for comparison.
  static thread_local std::vector<PathLink*> seen;
  seen.clear();
  const auto seen_before = [](PathLink* x) {
    if (car_array.plain_walks) {
      if (std::find(seen.begin(), seen.end(), x) != seen.end()) return true;
      seen.push_back(x);
      return false;
    }
    if (x->number >= seen_stamp.size()) seen_stamp.resize(size_t(x->number) + 1, 0);
    if (seen_stamp[x->number] == stamp) return true;
    seen_stamp[x->number] = stamp;
    return false;
  };
  open.assign(1, {0, root});
  CarStop best;
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end(), std::greater<>());
    const auto [at, x] = open.back();
    open.pop_back();
    if (limit - at <= 0 || seen_before(x)) continue;
    CarStop here;
    float r = 0;
    if (find_car_ahead(r, x, false)) here.offer(kStopCar, r - front());
    // The signal stop puts the front at the link's entry. margin holds half the braking distance
    // less the way to the root: when braking takes 600, a front 250 from an amber entry drives on,
    // as 250 is below 300.
    if (!ignore_signals && (x->pass_state == 0 || x->pass_state == -1)) {
      const float stop = -front();
      // Within half the braking distance of an amber entry: too close to stop.
      if (!(x->pass_state == -1 && stop <= margin - at)) here.offer(kStopSignal, stop);
    }
    if (here.code) {
      // Nothing is read past a blocked link, where a stop could only be farther; other routes stay
      // in the heap.
      best.offer(here.code, at + here.at);
      continue;
    }
    const float in = s + at;
    const PathNode* f = x->b;
    const float len = x->length;
    CarStop merge;
    float clearance = 0;
    bool leaves = false;
    for (int i = 0; i < f->link_count; ++i) {
      PathLink* y = f->link_list[i];
      if (y == x) continue;
      if (y->a == f) {
        leaves = true;
        open.push_back({at + len, y});
        std::push_heap(open.begin(), open.end(), std::greater<>());
      } else if (y->b == f) {
        float m = 0;
        if (scan_merging(m, merge_limit, y) && (!merge.code || m < merge.at)) {
          merge.code = kStopMerge, merge.at = m;
          clearance = merge_clearance(car_dot(x->dir, y->dir));
        }
      }
    }
    if (!leaves) best.offer(kStopEnd, at + len - front());
    // Two origins meet here: the comparison uses the distance from the car, which includes s,
    // while the stop offered is measured from the root's start like the others.
    if (merge.code && len + in - front() > merge.at) best.offer(kStopMerge, at + len - front() - clearance);
  }
  if (best.code) s = best.at;
  return best.code;
}

// Looks back up a lane that joins the car's route and gives the distance from its nearest car's
// front to the joint. Lanes farther back are read only if y is empty.
int Car::scan_merging(float& s, float limit, PathLink* y) {
  if (const LaneTable* t = lanes(); t && t->has_lane(y->number)) return lanes_scan_merging(*t, s, limit, y->number);
  if (limit <= 0) return 0;
  float d = 0;
  if (find_car_to_end(d, y)) {
    s = d;
    return kStopCar;
  }
  const float in = s;
  const PathNode* start = y->a;
  const float len = y->length;
  CarStop best;
  for (int i = 0; i < start->link_count; ++i) {
    PathLink* z = start->link_list[i];
    if (z == y || z->b != start || z->a == start) continue;
    float v = len + in;
    // v counts to the end of z, which is the start of y: a car 40 from the end of z with y 300
    // long is 340 from the joint. The limit shrinks by each lane's length, which ends the
    // recursion.
    if (scan_merging(v, limit - len, z)) best.offer(kStopCar, v + len);
  }
  if (best.code) s = best.at;
  return best.code;
}

// ---- the look-ahead over the lane table ---------------------------------------

const LaneTable* Car::lanes() const { return car_array.lanes_for(graph()); }

template <class Fn>
void Car::for_cars_on_lane(u32 l, const LaneTable::Lane& lane, Fn&& fn) {
  // Comes before the empty test, because a car entering a lane that was empty must also make the
  // kept walk stale.
  if (recording) record_lane(l);
  if (!lane.occupied) return;
  const u32 sole = lane.sole;
  if (sole && sole == number && car_array[i32(number)] == this) return;
  // The piece is asked for as the walk asks for it: a link whose shared
  // owner is no piece holds nobody.
  City* c = get_city();
  if (!c || !roads::piece(*c, lane.owner)) return;
  // The walk finds the cars in the list of the piece, which holds the cars
  // of this city that name it.
  const auto offer = [&](u32 n) {
    Car* other = car_array[i32(n)];
    if (other && other != this && other->road_piece == u32(lane.owner) && other->path_links[1] == l &&
        other->city == city)
      fn(*other);
  };
  if (sole) {
    offer(sole);
    return;
  }
  for (const u32 n : car_array.cars_on_link(l)) offer(n);
}

int Car::lanes_car_ahead(float& position, u32 l, const LaneTable::Lane& lane, bool ahead_only) {
  fill_default_extent();
  const float own_front = link_pos + front();
  CarStop best;
  for_cars_on_lane(l, lane, [&](Car& other) {
    other.fill_default_extent();
    if (ahead_only && !(other.link_pos + other.front() > own_front)) return;
    best.offer(kStopCar, other.link_pos - other.rear());
  });
  if (best.code) position = best.at;
  if (recording && best.code) recording_met = true;
  return best.code;
}

int Car::lanes_car_to_end(float& distance, u32 l, const LaneTable::Lane& lane) {
  CarStop best;
  for_cars_on_lane(l, lane, [&](Car& other) {
    other.fill_default_extent();
    best.offer(kStopCar, other.link_length - (other.link_pos + other.front()));
  });
  if (best.code) distance = best.at;
  if (recording && best.code) recording_met = true;
  return best.code;
}

// The table version of process_check_obstacles(), which adds the notes a kept walk needs. With no
// route or an unknown lane it reports no obstacle.
int Car::lanes_check_obstacles(const LaneTable& t, float& s, float limit, float merge_limit, float margin) {
  const u32 own = path_links[1];
  if (!t.has_lane(own)) return 0;
  const LaneTable::Lane& l = t.lane(own);
  fill_default_extent();
  const float rem = link_length - link_pos;
  float r = 0;
  // A kept walk notes what it met on its own lane apart from the rest.
  KeptLook* const keeping = recording;
  recording = nullptr;
  const int ahead = lanes_car_ahead(r, own, l, true);
  recording = keeping;
  if (recording) {
    recording->own_code = ahead, recording->own_at = r, recording->own_pass = t.pass_state(l);
    if (ahead) recording_met = true;
  }
  if (ahead) {
    s = r - link_pos - front();
    return kStopCar;
  }
  const i8 pass = t.pass_state(l);
  const bool ignore = pass <= 0;
  CarStop best, merge;
  float clearance = 0;
  bool leaves = false;
  for (const u32 x : t.leaving(l)) {
    if (x == own) continue;
    leaves = true;
    float v = rem;
    if (const int k = lanes_scan_ahead(t, v, limit - rem, merge_limit, x, ignore, margin - rem)) best.offer(k, v + rem);
  }
  for (const u32 x : t.entering(l)) {
    if (x == own) continue;
    float m = 0;
    if (lanes_scan_merging(t, m, merge_limit, x) && (!merge.code || m < merge.at)) {
      merge.code = kStopMerge, merge.at = m;
      clearance = merge_clearance(car_dot(car_unit_dir(*t.link(own)), car_unit_dir(*t.link(x))));
    }
  }
  if (!leaves) {
    best.offer(kStopEnd, rem - front());
    // A dead end counts as met: its stop distance shrinks as the car drives, so the result cannot
    // be carried along.
    if (recording) recording_met = true;
  }
  if (merge.code && rem - front() > merge.at) best.offer(kStopMerge, rem - front() - clearance);
  if (pass == 1 && best.code == kStopSignal && best.at <= 0) best.code = 0;
  if (best.code) s = best.at;
  return best.code;
}

// Same contract as scan_ahead(). Lanes are marked with a stamp from the table, so one scan's marks
// do not hide lanes from the next.
int Car::lanes_scan_ahead(const LaneTable& t, float& s, float limit, float merge_limit, u32 root, bool ignore_signals,
                          float margin) {
  // scan_ahead's walk: nearest first, each link once at the least distance.
  struct Open {
    float at;
    u32 lane;
    bool operator>(const Open& o) const { return at > o.at; }
  };
  static thread_local std::vector<Open> open;
  const u32 stamp = t.next_stamp();
  open.assign(1, {0, root});
  CarStop best;
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end(), std::greater<>());
    const auto [at, x] = open.back();
    open.pop_back();
    if (limit - at <= 0) {
      // One look-ahead runs a scan for each lane leaving the own link, so the nearest cut is taken
      // over all those scans.
      if (recording) recording_cut = std::min(recording_cut, at);
      continue;
    }
    const LaneTable::Lane& lx = t.lane(x);
    if (lx.seen == stamp) continue;
    lx.seen = stamp;
    // Its end's lists are read once the lane is looked at.
    __builtin_prefetch(t.ahead_address(lx));
    CarStop here;
    float r = 0;
    if (lanes_car_ahead(r, x, lx, false)) here.offer(kStopCar, r - front());
    if (!ignore_signals) {
      const i8 pass = t.pass_state(lx);
      // A signal that is not open is noted even if the car drives through on amber, since that
      // choice depends on the distance.
      if (recording && (pass == 0 || pass == -1)) recording_met = true;
      if (pass == 0 || pass == -1) {
        const float stop = -front();
        // Within half the braking distance of an amber entry: too close to stop.
        if (!(pass == -1 && stop <= margin - at)) here.offer(kStopSignal, stop);
      }
    }
    if (here.code) {
      best.offer(here.code, at + here.at);
      continue;
    }
    const float in = s + at;
    const float len = lx.length;
    bool leaves = false;
    for (const u32 y : t.leaving(lx)) {
      if (y == x) continue;
      leaves = true;
      // Read when it comes off the heap.
      __builtin_prefetch(&t.lane(y));
      __builtin_prefetch(t.link_address(y));
      open.push_back({at + len, y});
      std::push_heap(open.begin(), open.end(), std::greater<>());
    }
    CarStop merge;
    float clearance = 0;
    for (const u32 y : t.entering(lx)) {
      if (y == x) continue;
      float m = 0;
      if (lanes_scan_merging(t, m, merge_limit, y) && (!merge.code || m < merge.at)) {
        merge.code = kStopMerge, merge.at = m;
        clearance = merge_clearance(car_dot(t.link(x)->dir, t.link(y)->dir));
      }
    }
    if (!leaves) {
      best.offer(kStopEnd, at + len - front());
      if (recording) recording_met = true;
    }
    if (merge.code && len + in - front() > merge.at) best.offer(kStopMerge, at + len - front() - clearance);
  }
  if (best.code) s = best.at;
  return best.code;
}

// Same result as scan_merging(), with the table giving the lanes that lead into y. Cars it finds
// mark the walk through lanes_car_to_end().
int Car::lanes_scan_merging(const LaneTable& t, float& s, float limit, u32 y) {
  if (limit <= 0) return 0;
  const LaneTable::Lane& ly = t.lane(y);
  float d = 0;
  if (lanes_car_to_end(d, y, ly)) {
    s = d;
    return kStopCar;
  }
  const float in = s;
  const float len = ly.length;
  CarStop best;
  for (const u32 z : t.feeding(ly)) {
    if (z == y) continue;
    float v = len + in;
    if (lanes_scan_merging(t, v, limit - len, z)) best.offer(kStopCar, v + len);
  }
  if (best.code) s = best.at;
  return best.code;
}

// Turns the speed a bend allows into a stop point past it. decel is negative, so the subtraction
// adds: rem 100, next link 400, a right angle, centripetal 300 and decel -600 give radius 200 and
// a stop at 150. Braking for that point passes the bend at exactly v * v = 300 * 200.
float Car::curve_stop(float rem, float next_length, float cosine) const {
  const float theta = car_acos(cosine);
  if (theta == 0) return kInfinite;
  // |sin|: at a half turn float rounding gives a slightly negative sine.
  const float sine = std::fabs(std::sin(theta));
  if (sine == 0) return kInfinite;
  const float radius = (next_length / 2) / sine;
  return rem - (car_tuning().centripetal * radius) / (2 * car_tuning().decel);
}

// Only the next link of the chosen route is examined, not the other ways out of the node.
// process_speed() asks this for cars in view.
int Car::check_curve(float& s, float limit) {
  PathLink* l = link(1);
  if (limit <= 0 || !l || !path_links[2]) return 0;
  const PathNode* e = l->b;
  const float rem = link_length - link_pos;
  CarStop best;
  for (int i = 0; i < e->link_count; ++i) {
    PathLink* x = e->link_list[i];
    if (x->number != path_links[2]) continue;
    // Equal directions are tested directly, because their dot product can round to just under 1
    // and turn a straight road into a slight bend.
    const bool same = x->dir.x == l->dir.x && x->dir.y == l->dir.y && x->dir.z == l->dir.z;
    const float stop = same ? kInfinite : curve_stop(rem, x->length, car_dot(l->dir, x->dir));
    if (stop != kInfinite) best.offer(kStopCurve, stop);
    float v = rem;
    if (const int k = scan_curve(v, limit - rem, x)) best.offer(k, v + rem);
    break;
  }
  if (best.code) s = best.at;
  return best.code;
}

int Car::scan_curve(float& s, float limit, PathLink* x) {
  if (limit <= 0) return 0;
  const PathNode* f = x->b;
  int leaving = 0;
  for (int i = 0; i < f->link_count; ++i) leaving += f->link_list[i]->a == f;
  // Past a fork the car's way is not settled, so bends beyond it are not judged.
  if (leaving > 1) return 0;
  const float in = s, len = x->length;
  CarStop best;
  for (int i = 0; i < f->link_count; ++i) {
    PathLink* y = f->link_list[i];
    if (y == x || y->a != f) continue;
    const bool same = x->dir.x == y->dir.x && x->dir.y == y->dir.y && x->dir.z == y->dir.z;
    // Here the whole length of x takes the place of the remaining distance, so stops count from
    // the start of x and each caller adds its own part.
    const float stop = same ? kInfinite : curve_stop(len, y->length, car_dot(x->dir, y->dir));
    if (stop != kInfinite) best.offer(kStopCurve, stop);
    float v = len + in;
    if (const int k = scan_curve(v, limit - len, y)) best.offer(k, v + len);
  }
  if (best.code) s = best.at;
  return best.code;
}

// Works out the distance for this step and the speed after it. With no time passed the distance is
// 0 and the speed stays as it is.
void Car::process_speed(float& distance) {
  const CarTuning& t = car_tuning();
  if (!sys.clock_step) {
    distance = 0;
    return;
  }
  const float dt = float(sys.clock_step) * 0.001f;
  float v = speed;
  // decel is negative, which makes this positive: a speed of 600 with decel -300 needs 600 to
  // stop.
  const float braking = -v * v / (2 * t.decel);
  const float free_run = dt * v;
  fill_default_extent();
  const float ahead = std::max(braking, 500.0f);
  float s = 0;
  const int k = kept_check_obstacles(s, ahead, 500, braking / 2);
  s -= t.min_gap;
  bool stop = k != 0;
  float at = s;
  if (in_view) {
    float c = 0;
    // A bend replaces the obstacle's stop only when it is nearer. min_gap has been taken off
    // obstacles alone, because no room need be left before a bend.
    if (check_curve(c, stop ? at : ahead) && (!stop || c < at)) stop = true, at = c;
  }
  float d = 0;
  // Braking starts once one more step at the present speed would leave less than the braking
  // distance. Until then the car goes on speeding up towards top_speed.
  if (stop && free_run + braking >= at) {
    if (at <= 0) {
      d = 0, v = 0;
    } else if (at <= braking) {
      // Too near for normal braking, so the deceleration that ends exactly at the stop is used.
      // With speed 600, 300 left and dt 0.1 it is -600: the car covers 57 and slows to 540.
      const float a = -v * v / (2 * at);
      d = (0.5f * a * dt + v) * dt;
      v += a * dt;
    } else {
      // The car first runs on to the point where braking must begin; the cap further down keeps
      // the sum from passing the stop.
      d = (at - braking) + (0.5f * t.decel * dt + v) * dt;
      v += t.decel * dt;
    }
    if (v < 0) v = 0;
  } else if (v < t.top_speed) {
    const float next = v + t.accel * dt;
    if (next <= t.top_speed) {
      d = (0.5f * t.accel * dt + v) * dt;
      v = next;
    } else {
      // Top speed falls within the step. From 980 to 1000 at accel 100 with dt 0.5, speeding up
      // takes 0.2 s and covers 198, then 0.3 s at 1000 adds 300, making 498.
      d = (t.top_speed * t.top_speed - v * v) / (2 * t.accel) + (dt - (t.top_speed - v) / t.accel) * t.top_speed;
      v = t.top_speed;
    }
  } else {
    // A car at or above top speed keeps its speed; nothing but a stop slows it.
    d = free_run;
  }
  // A stop behind the front makes the distance negative, which process() treats as no move.
  if (stop && at < d) d = at;
  // The wait starts at the first slow step and is cleared by move_step(), so a car that still
  // creeps forward is not recycled. The unsigned difference stays right when game_ms wraps.
  if (v <= t.stuck_speed) {
    if (!stopped_since)
      stopped_since = sys.game_ms;
    else if (float(u32(sys.game_ms - stopped_since)) > t.stuck_wait)
      recycle = 1;
  }
  speed = v;
  distance = d;
}

// Tests whether the car fits at the start of its link, with min_gap to spare both ways. Without a
// link it is not clear.
bool Car::is_spawn_clear() {
  PathLink* l = link(1);
  if (!l) return false;
  fill_default_extent();
  CarStop best;
  float v = 0;
  // Signals are ignored, and a merge limit of 0 makes scan_merging() return at once, so joining
  // traffic farther on does not matter here.
  if (scan_ahead(v, 500, 0, l, true, 0)) best.offer(kStopCar, v - car_tuning().min_gap);
  const PathNode* start = l->a;
  for (int i = 0; i < start->link_count; ++i) {
    PathLink* x = start->link_list[i];
    if (x == l || x->a == start || x->b != start) continue;
    float m = 0;
    // Cars coming up behind: the distance from their front to the link's start must be more than
    // this car's rear overhang plus the gap.
    if (scan_merging(m, 500, x)) best.offer(kStopCar, m - rear() - car_tuning().min_gap);
  }
  return !(best.code && best.at <= 0);
}
