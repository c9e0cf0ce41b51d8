#pragma once
// Helpers of the navigation-mesh tests: outlines drawn from coordinate
// lists, a message sink for the triangulation and small checks.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lib/nav_mesh_writer.h"
#include "path/nav_mesh.h"
#include "platform/bytes.h"

namespace navtest {

using Coords = std::vector<std::pair<i32, i32>>;

// The messages of the last triangulation run that used `collect`.
inline std::vector<std::string>& messages() {
  static std::vector<std::string> m;
  return m;
}

inline void collect(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  messages().push_back(text);
}

inline bool said(const std::string& text) {
  for (const std::string& m : messages())
    if (m == text) return true;
  return false;
}

// A closed loop of new points joined by lines of `set` in list order;
// returns the number of the first point.
inline i32 loop(NavMesh& mesh, const Coords& corners, NavLineSet set = NavLineSet::path, i32 z = 0) {
  i32 first = mesh.point_count() + 1;
  for (auto [x, y] : corners) mesh.add_point(x, y, z);
  i32 n = i32(corners.size());
  for (i32 i = 0; i < n; ++i) mesh.add_line(set, first + i, first + (i + 1) % n);
  return first;
}

inline Coords square(i32 x, i32 y, i32 side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

// Twice the signed area of a polygon (positive when positively oriented).
inline i64 twice_area(const NavPolygon& p) {
  i64 sum = 0;
  for (i32 k = 1; k <= p.vertex_count; ++k) {
    const NavPoint& a = *p.vertex(k);
    const NavPoint& b = *p.vertex(k + 1);
    sum += i64(a.x) * b.y - i64(a.y) * b.x;
  }
  return sum;
}

// The search steps between polygon centres: the mean of the corners,
// truncated toward zero.
inline bool centre_is_corner_mean(const NavPolygon& p) {
  i64 x = 0, y = 0, z = 0;
  for (i32 k = 1; k <= p.vertex_count; ++k) x += p.vertex(k)->x, y += p.vertex(k)->y, z += p.vertex(k)->z;
  const i64 n = p.vertex_count;
  return p.centre_x == x / n && p.centre_y == y / n && p.centre_z == u16(z / n);
}

inline i64 twice_area(const Coords& c) {
  i64 sum = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    auto [ax, ay] = c[i];
    auto [bx, by] = c[(i + 1) % c.size()];
    sum += i64(ax) * by - i64(ay) * bx;
  }
  return sum;
}

// Triangulates with the message sink and no complaint boxes kept.
inline int triangulate(NavMesh& mesh, int secondary = 0) {
  messages().clear();
  return mesh.triangulate(secondary, collect);
}

// Loads a file made by the writer from memory.
inline int load(NavMesh& mesh, const kvtools::NavMeshFile& file) {
  std::vector<u8> bytes = kvtools::write_nav_mesh_file(file);
  ByteReader r(bytes.data(), bytes.size());
  return mesh.load(r);
}

// A file polygon over the given point numbers.
inline kvtools::NavMeshFilePolygon file_polygon(std::vector<i32> vertices, i32 height_source = 0) {
  kvtools::NavMeshFilePolygon p;
  p.height_source = height_source;
  p.vertices = std::move(vertices);
  return p;
}

}  // namespace navtest
