#include "lib/road_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "lib/content_build.h"
#include "lib/image_writers.h"
#include "lib/model_writer.h"
#include "world/traffic/road_res.h"
#include "world/traffic/road_res_2.h"

namespace kvtools {
namespace {

constexpr float kCarLaneValue = 48;
constexpr float kWalkerLaneValue = 16;
constexpr float kMinPointGap = 3;  // the road build merges points closer than this
constexpr float kLightInset = 16;  // car lights stand this far inside the edge
constexpr float kDegToRad = 0.017453292f;
constexpr int kTextureSize = 256;

[[noreturn]] void road_kit_fault(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// The lane sets of every tile code, built once by the game's own builders.
const RoadRes& kit_lane_sets() {
  static RoadRes res;
  if (res.car_sets.count() == 0) res.init();
  return res;
}

// Stored with two decimals, as the lane text writes them, so that ends
// computed on arcs meet exactly.
float two_decimals(float v) { return std::round(v * 100) / 100; }

struct Point {
  float x, y;
};

// (x, y) after `turns` quarter turns of a piece of side `size`.
Point turned(Point p, float size, int turns) {
  for (int t = 0; t < ((turns % 4) + 4) % 4; ++t) p = {size - p.y, p.x};
  return p;
}

// The side whose edge the point lies on, or -1.
int side_of(Point p, float size) {
  if (std::fabs(p.y) < 0.5f) return 0;
  if (std::fabs(p.x - size) < 0.5f) return 1;
  if (std::fabs(p.y - size) < 0.5f) return 2;
  if (std::fabs(p.x) < 0.5f) return 3;
  return -1;
}

class KitBuilder {
 public:
  KitBuilder(const RoadKitPiece& piece) : piece_(piece), size_(tile_code::piece_size(piece.code)) {
    std::snprintf(m_.entry_name, sizeof m_.entry_name, "%s", piece.name.c_str());
    std::snprintf(m_.model_name, sizeof m_.model_name, "%s", piece.name.c_str());
  }

  RoadLaneModel build() {
    const RoadRes& res = kit_lane_sets();
    const LaneSet* cars = res.find_car_set(piece_.code);
    const LaneSet* walkers = res.find_walker_set(piece_.code);
    if (piece_.signalled) {
      // One phase per side that cars enter by: lanes entering from one
      // side never cross, while a turn from one side crosses the lanes
      // coming straight on from the others.
      for (const auto& s : cars->segments)
        if (const int side = side_of(at(*s, 0), size_); side >= 0) phase_[side] = 1;
      for (i32& phase : phase_)
        if (phase) phase = m_.add_lane_set(false);
      always_on_ = m_.add_lane_set(true);
    } else {
      always_on_ = m_.add_lane_set(false);
      std::fill(std::begin(phase_), std::end(phase_), always_on_);
    }
    for (const auto& s : cars->segments) add_segment(*s, ROAD_POINT_CAR, car_set(*s), kCarLaneValue);
    for (const auto& s : walkers->segments) add_segment(*s, ROAD_POINT_WALKER, walker_set(*s), kWalkerLaneValue);
    if (piece_.signalled) {
      add_car_lights(*cars);
      for (const auto& s : walkers->segments)
        if (crossing_axis(*s) >= 0) add_walker_lights(*s);
    }
    check_road_kit_points(m_, piece_);
    return std::move(m_);
  }

 private:
  Point at(const LaneSegment& s, float d) const { return {two_decimals(s.get_x(d)), two_decimals(s.get_y(d))}; }

  // 0: a crossing running along y, 1: along x, -1: not a crossing.
  int crossing_axis(const LaneSegment& s) const {
    const LaneLine* l = s.as_line();
    if (!s.crossing || !l) return -1;
    return std::fabs(l->dx) < 0.5f ? 0 : std::fabs(l->dy) < 0.5f ? 1 : -1;
  }

  i32 car_set(const LaneSegment& s) const {
    const int side = side_of(at(s, 0), size_);
    return side < 0 ? always_on_ : phase_[side];
  }
  // A crossing goes with the cars running along it: those entering from
  // side 0 (or 2) for one along y, from side 1 (or 3) along x.
  i32 crossing_phase(int axis) const { return phase_[axis] ? phase_[axis] : phase_[axis + 2]; }
  i32 walker_set(const LaneSegment& s) const {
    const int axis = crossing_axis(s);
    return axis < 0 ? always_on_ : crossing_phase(axis);
  }

  u32 point(Point p, u32 type) {
    for (i32 i = 0; i < m_.point_count; ++i) {
      const RoadLanePoint& q = m_.points[size_t(i)];
      if (q.type == type && q.x == p.x - size_ / 2 && q.y == p.y - size_ / 2) return u32(i + 1);
    }
    return u32(m_.add_point({p.x - size_ / 2, p.y - size_ / 2, 0, type}));
  }

  void lane(i32 set_n, u32 from, u32 to, float value) {
    RoadLaneSet& set = m_.sets[size_t(set_n - 1)];
    for (i32 i = 0; i < set.lane_count; ++i)
      if (set.from_points[size_t(i)] == from && set.to_points[size_t(i)] == to) return;
    set.from_points.push_back(from);
    set.to_points.push_back(to);
    set.lane_values.push_back(value);
    ++set.lane_count;
  }

  // Arcs become two links through their middle; so do lines on a piece
  // without signals, so that it has spawn points of its own.
  void add_segment(const LaneSegment& s, u32 type, i32 set, float value) {
    const u32 from = point(at(s, 0), type), to = point(at(s, s.length), type);
    if (s.as_arc() || !piece_.signalled) {
      const u32 middle = point(at(s, s.length / 2), type);
      lane(set, from, middle, value);
      lane(set, middle, to, value);
    } else {
      lane(set, from, to, value);
    }
  }

  void add_light(Point p, float heading_degrees, u32 type, i32 set_n) {
    const i32 n = m_.add_light({p.x - size_ / 2, p.y - size_ / 2, 0, heading_degrees * kDegToRad, type});
    RoadLaneSet& set = m_.sets[size_t(set_n - 1)];
    set.lights.push_back(u32(n));
    set.light_count = i32(set.lights.size());
  }

  // One per entry side: between the outer entering lane and the corner it
  // is nearest, just inside the edge, facing the cars that come in.
  void add_car_lights(const LaneSet& cars) {
    for (int side = 0; side < 4; ++side) {
      float outer = -1;  // distance of the outer entering lane from the corner of side + 1
      for (const auto& s : cars.segments) {
        const Point start = at(*s, 0);
        if (side_of(start, size_) != side) continue;
        const float d = size_ - turned(start, size_, -side).x;
        if (outer < 0 || d < outer) outer = d;
      }
      if (outer < 0) continue;
      const Point p = turned({size_ - outer * 0.75f, kLightInset}, size_, side);
      add_light({two_decimals(p.x), two_decimals(p.y)}, float(side * 90), ROAD_POINT_CAR, phase_[side]);
    }
  }

  // One at each end of a crossing, facing out along it; a crossing walked
  // both ways gets its lights once.
  void add_walker_lights(const LaneSegment& s) {
    const Point a = at(s, 0), b = at(s, s.length);
    for (const auto& [p, q] : crossings_)
      if ((p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y) ||
          (p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y))
        return;
    crossings_.push_back({a, b});
    const i32 set = crossing_phase(crossing_axis(s));
    for (const auto& [end, other] : {std::pair{a, b}, std::pair{b, a}}) {
      const float h = std::atan2(end.x - other.x, other.y - end.y) / kDegToRad;
      add_light(end, h < 0 ? h + 360 : h, ROAD_POINT_WALKER, set);
    }
  }

  const RoadKitPiece& piece_;
  float size_;
  RoadLaneModel m_;
  i32 phase_[4] = {};  // the lane set of the cars entering from each side, 0 none
  i32 always_on_ = 0;
  std::vector<std::pair<Point, Point>> crossings_;
};

}  // namespace

std::vector<RoadKitPiece> parse_road_kit(const std::string& text) {
  std::vector<RoadKitPiece> out;
  std::istringstream in(text);
  std::string row;
  size_t line = 0;
  while (std::getline(in, row)) {
    ++line;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::istringstream words(row);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    if (w.size() != 3) road_kit_fault(line, "a road model is: NAME CODE none|signalled");
    RoadKitPiece piece{w[0], 0, false, line};
    char* end = nullptr;
    piece.code = i32(std::strtol(w[1].c_str(), &end, 0));
    if (*end || !kit_lane_sets().find_car_set(piece.code)) road_kit_fault(line, "unknown tile code " + w[1]);
    if (w[2] == "signalled") {
      if (tile_code::connected_sides(piece.code) < 3)
        road_kit_fault(line, "a signal plan needs three or more connected sides (" + w[1] + ")");
      piece.signalled = true;
    } else if (w[2] != "none") {
      road_kit_fault(line, "the signal plan is none or signalled");
    }
    out.push_back(piece);
  }
  return out;
}

std::vector<RoadKitPiece> read_road_kit(const std::filesystem::path& source) {
  return parse_road_kit(read_text_file(source));
}

void check_road_kit_points(const RoadLaneModel& lanes, const RoadKitPiece& piece) {
  for (i32 i = 0; i < lanes.point_count; ++i)
    for (i32 k = i + 1; k < lanes.point_count; ++k) {
      const RoadLanePoint &p = lanes.points[size_t(i)], &q = lanes.points[size_t(k)];
      if (std::hypot(p.x - q.x, p.y - q.y) < kMinPointGap)
        road_kit_fault(piece.line, piece.name + ": lane points " + std::to_string(i + 1) + " and " +
                                       std::to_string(k + 1) + " lie within 3 units of each other");
    }
}

RoadLaneModel make_road_kit_lanes(const RoadKitPiece& piece) { return KitBuilder(piece).build(); }

Bytes make_road_lane_res(const std::vector<RoadKitPiece>& pieces) {
  std::vector<ResRecord> records;
  for (const RoadKitPiece& piece : pieces) {
    const std::string text = make_road_kit_lanes(piece).text();
    records.push_back({piece.name, Bytes(text.begin(), text.end())});
  }
  std::sort(records.begin(), records.end(), [](const ResRecord& a, const ResRecord& b) { return a.name < b.name; });
  return make_res_lx(records);
}

Bytes make_road_kit_model(const RoadKitPiece& piece) {
  const RoadLaneModel lanes = make_road_kit_lanes(piece);
  const float half = tile_code::piece_size(piece.code) / 2;

  // Asphalt, the car lanes in white and the walker paths in light grey.
  std::vector<u8> rgba(size_t(kTextureSize * kTextureSize * 4));
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = rgba[i + 1] = rgba[i + 2] = 70;
    rgba[i + 3] = 255;
  }
  for (const RoadLaneSet& set : lanes.sets)
    for (i32 i = 0; i < set.lane_count; ++i) {
      const RoadLanePoint& a = lanes.points[set.from_points[size_t(i)] - 1];
      const RoadLanePoint& b = lanes.points[set.to_points[size_t(i)] - 1];
      const u8 shade = a.type == ROAD_POINT_CAR ? 250 : 170;
      const float scale = kTextureSize / (2 * half);
      const int steps = int(std::hypot(b.x - a.x, b.y - a.y) * scale) + 1;
      for (int k = 0; k <= steps; ++k) {
        const float t = float(k) / float(steps);
        const int px = std::clamp(int((a.x + (b.x - a.x) * t + half) * scale), 0, kTextureSize - 1);
        const int py = std::clamp(int((a.y + (b.y - a.y) * t + half) * scale), 0, kTextureSize - 1);
        u8* p = &rgba[size_t((py * kTextureSize + px) * 4)];
        p[0] = p[1] = p[2] = shade;
      }
    }

  ModelDescription model;
  model.textures.push_back({piece.name + ".TGA", encode_tga(kTextureSize, kTextureSize, rgba.data(), 24, true), {}});
  ModelMaterial material;
  material.texture_index = 0;
  const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (const auto& c : corners) {
    ModelVertex v;
    v.position[0] = c[0];
    v.position[1] = c[1];
    v.uv[0] = (c[0] + half) / (2 * half);
    v.uv[1] = (c[1] + half) / (2 * half);
    material.geometry.vertices.push_back(v);
  }
  material.geometry.triangles = {{0, 2, 1}, {0, 3, 2}};
  model.materials.push_back(material);
  model.bounds[3] = half * 2 * std::sqrt(2.0f);
  return write_model(model);
}

}  // namespace kvtools
