// The road network stream: the owner city, the piece counts, the graph, the
// intersection states and every piece record. Each item is one file-service
// write: behind a u16 length in saved games, bare in the cache. Writing and
// reading walk the same field lists. A read appends the graph, decodes and
// checks the rest before it builds anything, and takes the graph's new
// nodes and links back when it refuses: nothing is left behind.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/err.h"
#include "core/file.h"
#include "core/prefixed_field.h"
#include "game/tables/city_res.h"
#include "path/path_nodes.h"
#include "platform/file_io.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_lot.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"

namespace {

// A name may fill all 24 bytes with no terminator, so code that needs a C string copies it into a
// buffer one byte longer.
constexpr u32 kNameSize = 24;
// The fewest bytes a piece record takes.
constexpr u32 kMinPieceBytes = 80;
// A piece's road plot takes tile numbers of 16 bits.
constexpr float kMaxCoordinate = 32767.0f * float(kTileSize);

// One piece record in plain form. Writing fills it from a piece; reading fills it from the stream,
// so that all records can be checked against each other before a single RoadPiece is made.
struct PieceImage {
  u32 type = 0;
  float pos[3] = {0, 0, 0};
  float heading = 0, third = 0, second = 0, scale = 0;
  u32 initialised = 0, model = 0, number = 0, city = 0;
  char name[kNameSize] = {};
  u32 intersection = 0;
  u32 point_junction_count = 0;
  // One entry per lane point of the model, or no entries at all; each runs from 0 to
  // junction_count.
  std::vector<u32> point_junction;
  u32 junction_capacity = 0, junction_count = 0;
  std::vector<u32> junctions;  // neighbour, neighbour point, own point
  // One graph node number per lane point of the model; 0 is allowed and also serves as padding.
  std::vector<u32> lane_nodes;
  u32 car_capacity = 0, car_count = 0;
  std::vector<u32> cars;
  u32 walker_capacity = 0, walker_count = 0;
  std::vector<u32> walkers;
};

u32 model_points(u32 model) {
  const RoadLaneModel* m = road_res_2.get_model_lanes(i32(model));
  return m ? u32(m->point_count) : 0;
}

// The piece record's field list; `io` writes or reads each item.
template <class Io>
void piece_fields(Io& io, PieceImage& p) {
  // The order of these calls is the layout of the record, so a change here makes existing caches
  // and saved games unreadable. The conditions below rely on values that a read has just taken.
  io.field(p.type);
  io.field(p.pos);
  io.field(p.heading);
  io.field(p.third);
  io.field(p.second);
  io.field(p.scale);
  io.field(p.initialised);
  io.field(p.model);
  io.field(p.number);
  io.field(p.city);
  if (i32(p.city) > 0) io.field(p.name);
  io.field(p.intersection);
  io.field(p.point_junction_count);
  if (p.point_junction_count > 0) io.block(p.point_junction, p.point_junction_count);
  io.field(p.junction_capacity);
  io.field(p.junction_count);
  // Three numbers per junction; the product is 64 bits wide so that a huge count cannot wrap to a
  // small one.
  if (p.junction_count > 0) io.block(p.junctions, u64(p.junction_count) * 3);
  // The length of the lane node block comes from the model and is not stored, so a reader without
  // the model cannot find the fields after it.
  if (!io.model_known(p.model)) return;
  if (const u32 points = model_points(p.model)) io.block(p.lane_nodes, points);
  io.field(p.car_capacity);
  io.field(p.car_count);
  if (p.car_count > 0) io.block(p.cars, p.car_count);
  io.field(p.walker_capacity);
  io.field(p.walker_count);
  if (p.walker_count > 0) io.block(p.walkers, p.walker_count);
}

struct StreamPut {
  ByteWriter& w;
  bool prefixed;
  template <class T>
  void field(T& v) {
    put_prefixed_field(w, v, prefixed);
  }
  void block(std::vector<u32>& v, u64 n) {
    // The length prefix has 16 bits: 16383 entries give 65532, while 16384 would give 65536 and
    // are written with a prefix of 0.
    if (prefixed) w.put_u16(n * 4 >= 65536 ? 0 : u16(n * 4));
    for (u64 i = 0; i < n; ++i) w.put_u32(v[i]);
  }
  bool model_known(u32) { return true; }
};

struct StreamTake {
  ByteReader& r;
  bool prefixed;
  template <class T>
  void field(T& v) {
    take_prefixed_field(r, v, prefixed);
  }
  void block(std::vector<u32>& v, u64 n) {
    // The count is held against the bytes left before memory is taken for it: with 40 bytes left,
    // 10 entries pass and 11 fail the reader. Dividing the rest avoids an overflow in n * 4.
    if (!r.ok() || n > r.remaining() / 4) {
      r.fail();
      return;
    }
    v.resize(size_t(n));
    ByteWriter raw;
    const u32 bytes = u32(n * 4);
    std::vector<u8> buf(bytes);
    if (prefixed ? !take_prefixed_block(r, buf.data(), bytes) : !r.take_bytes(buf.data(), bytes)) return;
    for (size_t i = 0; i < v.size(); ++i) v[i] = le::u32_at(buf.data() + i * 4);
  }
  // A record of a model road_res_2 does not have cannot be walked further.
  bool model_known(u32 model) {
    if (!road_res_2.get_model_lanes(i32(model))) r.fail();
    return r.ok();
  }
};

// The name stays all zeros when the city is not live or its resource is not known.
void city_name_field(u32 city_no, char (&name)[kNameSize]) {
  std::memset(name, 0, kNameSize);
  const City* c = city_array[i32(i16(city_no))];
  if (c && city_res.has_id(c->city_res_id)) std::memcpy(name, city_res[c->city_res_id].name, kNameSize);
}

// The stored number while it still names the city of that name, else the
// city of the name; 0 for none.
i32 resolve_city(u32 stored, const char (&name)[kNameSize]) {
  char text[kNameSize + 1] = {};
  std::memcpy(text, name, kNameSize);
  const i32 n = i32(i16(stored));
  const City* c = city_array[n];
  if (!c) return city_array.find_by_name(text);
  const char* own = city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].name : "";
  // A city number may have gone to another city since the stream was written. If 3 was stored with
  // the name Alpha and city 3 is now Beta, the search is for Alpha.
  if (std::strncmp(own, text, kNameSize) != 0) return city_array.find_by_name(text);
  return n;
}

// The phase count of each intersection a rebuild of the graph would make.
void rebuilt_phase_counts(const PathNodes& g, std::vector<i32>& out) {
  // Follows the same grouping as RoadIntersectArray::rebuild without touching the city's
  // crossings, so a stream can still be refused afterwards. Entry 0 belongs to intersection 1: ids
  // 5, 5, 7 give two entries, for intersections 1 and 2.
  u32 last = 0;
  for (i32 n = 1; n <= g.get_link_count(); ++n) {
    const PathLink* l = g.get_link(n);
    if (!l || !l->signal_id) continue;
    if (out.empty() || last != l->signal_id) out.push_back(i8(l->signal_phase_count));
    last = l->signal_id;
  }
}

u32 signalled_sets(const RoadLaneModel& m) {
  u32 n = 0;
  for (const RoadLaneSet& s : m.sets)
    if (s.phase != RoadLaneSet::kAlwaysOn) ++n;
  return n;
}

// Tests the numbers that the build and later code use as indexes. It needs all the images because
// a neighbour may come later in the stream. Pieces, nodes and intersections count from 1, lane
// points from 0.
bool piece_image_sound(const PieceImage& p, const std::vector<PieceImage>& all, u32 graph_nodes,
                       const std::vector<i32>& phase_counts) {
  const RoadLaneModel* m = road_res_2.get_model_lanes(i32(p.model));
  if (!m) return false;
  // The comparison is written so that the limit itself passes; NaN and infinity are caught before
  // it.
  for (const float v : p.pos)
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
  const u32 points = u32(m->point_count);
  if (p.point_junction_count != 0 && p.point_junction_count != points) return false;
  if (p.junction_capacity < p.junction_count) return false;
  for (u32 e : p.point_junction)
    if (e > p.junction_count) return false;
  for (u32 j = 0; j < p.junction_count; ++j) {
    const u32 neighbour = p.junctions[j * 3], their_point = p.junctions[j * 3 + 1], own_point = p.junctions[j * 3 + 2];
    // With 10 pieces in the stream, neighbours 1 to 10 pass and 0 and 11 are refused.
    if (neighbour < 1 || neighbour > all.size() || own_point >= points) return false;
    if (their_point >= model_points(all[neighbour - 1].model)) return false;
  }
  for (u32 node : p.lane_nodes)
    if (node > graph_nodes) return false;
  if (p.car_count > p.car_capacity || p.walker_count > p.walker_capacity) return false;
  // A piece with intersection 0 has no crossing and skips these tests.
  if (p.intersection) {
    if (p.intersection > phase_counts.size()) return false;
    // Each governed lane set needs a phase of its own. A negative phase count is raised to 0
    // first, as it would turn into a huge number when made unsigned.
    if (signalled_sets(*m) > u32(std::max(phase_counts[p.intersection - 1], 0))) return false;
  }
  return true;
}

}  // namespace

// ---- writing ----------------------------------------------------------------

bool RoadPieceArray::write(ByteWriter& w, bool prefixed) const {
  City* owner = city_array[i32(i16(city))];
  // Refused before anything is put into the writer, so the caller's bytes stay as they were.
  if (!graph || !owner) return false;
  StreamPut put{w, prefixed};
  u32 owner_no = city;
  put.field(owner_no);
  char name[kNameSize];
  city_name_field(city, name);
  if (i32(city) > 0) put.field(name);
  u32 capacity = piece_capacity, count = piece_count;
  put.field(capacity);
  put.field(count);
  graph->write(w, prefixed);
  if (owner->intersections)
    owner->intersections->write(w, prefixed);
  else
    put_prefixed_field(w, i32(0), prefixed);
  // Records go out in array order, and a neighbour number of 1 is checked on reading against the
  // first of them.
  for (u32 i = 0; i < piece_count; ++i) {
    const RoadPiece& p = *pieces[i];
    PieceImage im;
    im.type = p.get_type();
    im.pos[0] = p.x, im.pos[1] = p.y, im.pos[2] = p.z;
    im.heading = p.angle_x, im.third = p.angle_z, im.second = p.angle_y, im.scale = p.extra;
    im.initialised = p.initialised, im.model = p.model, im.number = p.number, im.city = p.city;
    city_name_field(p.city, im.name);
    im.intersection = p.intersection;
    im.point_junction_count = p.point_junction_count;
    im.point_junction = p.point_junction;
    // The count is stored as the capacity too, here and for cars and walkers, which meets the
    // reader's rule that a capacity is not below its count.
    im.junction_count = im.junction_capacity = p.junction_count();
    for (const RoadJunction& j : p.junctions)
      im.junctions.insert(im.junctions.end(), {j.neighbour, j.neighbour_point, j.own_point});
    im.lane_nodes = p.lane_nodes;
    // The block writes exactly as many entries as the model has points, so a shorter list is
    // filled up with 0; without this the writer would run past its end.
    im.lane_nodes.resize(model_points(p.model), 0);
    im.car_capacity = im.car_count = p.car_count();
    im.cars = p.cars;
    im.walker_capacity = im.walker_count = p.walker_count();
    im.walkers = p.walkers;
    piece_fields(put, im);
  }
  return true;
}

int RoadPieceArray::write(File& file) const {
  ByteWriter w;
  if (!write(w, file.length_prefix() != 0)) return 0;
  const u8 prefix = file.length_prefix();
  // The fields already carry their own prefixes, so the file's prefix is switched off for this one
  // large write and put back whether or not it succeeds.
  file.set_length_prefix(0);
  const int ok = file.write(w.data(), u32(w.size()));
  file.set_length_prefix(prefix);
  return ok ? 1 : 0;
}

int RoadPieceArray::write_file(const char* path) const {
  ByteWriter w;
  // The stream is finished in memory first, so a network that cannot be written leaves an existing
  // cache untouched.
  if (!write(w, false) || !plat::write_file_atomic(path, w.data(), w.size())) {
    std::fprintf(stderr, "Road cache %s could not be written; the roads are built again at the next start\n", path);
    return 0;
  }
  return 1;
}

// ---- reading ----------------------------------------------------------------

int RoadPieceArray::read(FileMem& file) {
  const u8* image = file.image();
  if (!image) return 0;
  const i32 at = file.tell();
  ByteReader r(image + at, size_t(file.size() - at));
  const int ok = read(r, file.length_prefix() != 0);
  // The file moves on by just the bytes used, and only after success; a refused read leaves its
  // position alone.
  if (ok) file.seek(at + i32(r.pos()), 0);
  return ok;
}

int RoadPieceArray::read(ByteReader& r, bool prefixed) {
  // Only an empty network can be read into, because the records name their neighbours by place in
  // this stream.
  if (piece_count) return 0;
  StreamTake take{r, prefixed};
  u32 stored_city = 0;
  char name[kNameSize] = {};
  take.field(stored_city);
  if (i32(stored_city) > 0) take.field(name);
  const i32 owner_no = r.ok() ? resolve_city(stored_city, name) : 0;
  City* owner = city_array[owner_no];
  // The crossings are rebuilt into the owner's list, so the list has to exist before the read.
  if (!owner || !owner->intersections) return 0;

  u32 capacity = 0, count = 0;
  take.field(capacity);
  take.field(count);
  // A piece record has at least 20 values of 4 bytes, with no name and no lists, which makes 80.
  // The count is tested against this before the images are allocated.
  if (!r.ok() || capacity < count || capacity > kMaxPieces + kPieceGrowth ||
      !r.check_count(i64(count), kMinPieceBytes, kMaxPieces))
    return 0;

  // The graph is appended at once and taken back when the rest of the
  // stream is refused.
  PathNodes* target = graph;
  std::unique_ptr<PathNodes> made;
  if (!target) {
    // A graph made here stays in this local pointer until all checks pass, so a refusal destroys
    // it along with its contents.
    made = std::make_unique<PathNodes>();
    made->init();
    target = made.get();
  }
  const i32 old_nodes = target->get_node_count(), old_links = target->get_link_count();
  if (!target->read(r, prefixed)) return 0;
  auto refuse = [&] {
    target->truncate(old_nodes, old_links);
    return 0;
  };

  std::vector<RoadIntersectState> states;
  if (!RoadIntersectArray::decode(r, prefixed, states)) return refuse();

  std::vector<PieceImage> images(count);
  std::vector<i32> piece_cities(count);
  for (u32 i = 0; i < count; ++i) {
    piece_fields(take, images[i]);
    if (!r.ok()) return refuse();
    piece_cities[i] = i32(images[i].city) > 0 ? resolve_city(images[i].city, images[i].name) : 0;
    if (!city_array[piece_cities[i]]) return refuse();
  }

  // This count includes nodes the graph held before the read, as the lane nodes are numbers in the
  // whole graph.
  const u32 graph_nodes = u32(target->get_node_count());
  std::vector<i32> phase_counts;
  rebuilt_phase_counts(*target, phase_counts);
  // These are the limits of RoadIntersectArray::check, tested here against the predicted counts
  // because the crossings are not built yet. That lets the apply at the end succeed.
  for (const auto& s : states)
    if (s.number < 1 || s.number > phase_counts.size() || i64(s.current_phase) >= phase_counts[s.number - 1] ||
        s.state > RoadIntersect::kClearing)
      return refuse();
  for (const PieceImage& p : images)
    if (!piece_image_sound(p, images, graph_nodes, phase_counts)) return refuse();

  // ---- build ----
  city = u32(owner_no);
  if (made) {
    own_graph_ = std::move(made);
    graph = own_graph_.get();
  }
  // From here on nothing is refused. The rebuild gives the crossings the numbers that the pieces
  // and states carry, and drops old crossings.
  owner->intersections->rebuild(*graph);

  grow_to(capacity);
  spawn_key_valid_ = false;
  char owner_name[kNameSize + 1] = {};
  std::memcpy(owner_name, name, kNameSize);
  for (u32 i = 0; i < count; ++i) {
    PieceImage& im = images[i];
    pieces.push_back(std::make_unique<RoadPiece>());
    RoadPiece& p = *pieces.back();
    p.set_type(im.type);
    // The qualified call runs the WorldObject version of set_position, whatever RoadPiece itself
    // defines.
    p.WorldObject::set_position(im.pos[0], im.pos[1], im.pos[2]);
    p.angle_x = im.heading, p.angle_z = im.third, p.angle_y = im.second, p.extra = im.scale;
    p.initialised = im.initialised;
    p.number = im.number;
    p.city = u32(piece_cities[i]);
    p.graph = graph;
    p.intersection = im.intersection;
    p.set_model(im.model);
    // The stream holds no lights, so they are made again once the placing and the model are in.
    p.create_traffic_lights();
    p.point_junction = std::move(im.point_junction);
    p.point_junction_count = im.point_junction_count;
    p.junction_capacity = im.junction_capacity;
    for (u32 j = 0; j < im.junction_count; ++j)
      p.junctions.push_back(RoadJunction{im.junctions[j * 3], im.junctions[j * 3 + 1], im.junctions[j * 3 + 2]});
    p.lane_nodes = std::move(im.lane_nodes);
    p.car_capacity = im.car_capacity;
    p.cars = std::move(im.cars);
    p.walker_capacity = im.walker_capacity;
    p.walkers = std::move(im.walkers);
    // The link to the map is not stored either and is looked up again.
    p.map_object = p.find_map_object();
    char piece_name[kNameSize + 1] = {};
    std::memcpy(piece_name, im.name, kNameSize);
    // Pieces of a city whose name contains MainMenu get no plot. The others refer to their piece
    // by its stored number, so it must be set by now.
    if (!std::strstr(piece_name, "MainMenu")) make_road_lot(u16(p.city), Vector3{p.x, p.y, p.z}, p.angle_x, p.number);
    ++piece_count;
  }
  for (u32 i = 0; i < piece_count; ++i) {
    const RoadPiece& p = *pieces[i];
    // The rebuild left the phases without codes and lights; the pieces supply them here. A piece
    // whose number finds no crossing is passed over.
    if (RoadIntersect* in = owner->intersections->get(i32(p.intersection))) p.set_up_phases(*in);
  }
  // Once the crossings know their phases, so that their links take the
  // saved phase's pass states again.
  owner->intersections->apply(states);
  return 1;
}
