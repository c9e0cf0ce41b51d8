#include "path/collide_clip.h"

#include "core/heap_array.h"

namespace {

// Each replacement puts an end on the border, so four rounds settle any
// segment in exact arithmetic; rounding near a corner can bounce an end
// between two borders, and such a segment only grazes the corner.
constexpr int kMaxClipRounds = 8;

// y of the line through p and q at x, and x at y.
double y_at(const ClipPoint& p, const ClipPoint& q, double x) {
  return p.y + (double(q.y) - p.y) * (x - p.x) / (double(q.x) - p.x);
}
double x_at(const ClipPoint& p, const ClipPoint& q, double y) {
  return p.x + (double(q.x) - p.x) * (y - p.y) / (double(q.y) - p.y);
}

}  // namespace

int clip_outcode_2d(float x, float y, float xmin, float xmax, float ymin, float ymax) {
  int code = 0;
  if (x < xmin)
    code |= 8;
  else if (x > xmax)
    code |= 4;
  if (y < ymin)
    code |= 2;
  else if (y > ymax)
    code |= 1;
  return code;
}

int clip_outcode_3d(float x, float y, float z, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax) {
  int code = 0;
  if (x < xmin)
    code |= 16;
  else if (x > xmax)
    code |= 32;
  if (y < ymin)
    code |= 4;
  else if (y > ymax)
    code |= 8;
  if (z < zmin)
    code |= 2;
  else if (z > zmax)
    code |= 1;
  return code;
}

bool clip_segment_2d(float& x0, float& y0, float& x1, float& y1, float xmin, float xmax, float ymin, float ymax) {
  int c0 = clip_outcode_2d(x0, y0, xmin, xmax, ymin, ymax);
  int c1 = clip_outcode_2d(x1, y1, xmin, xmax, ymin, ymax);
  for (int round = 0; round <= kMaxClipRounds; ++round) {
    if ((c0 | c1) == 0) return true;
    if (c0 & c1) return false;
    if (round == kMaxClipRounds) break;
    // The outside end's bit has no partner at the other end, so the
    // divisors below are never 0.
    const bool first = c0 != 0;
    const int k = first ? c0 : c1;
    const ClipPoint p{x0, y0}, q{x1, y1};
    double x, y;
    if (k & 1) {
      y = ymax, x = x_at(p, q, y);
    } else if (k & 2) {
      y = ymin, x = x_at(p, q, y);
    } else if (k & 4) {
      x = xmax, y = y_at(p, q, x);
    } else {
      x = xmin, y = y_at(p, q, x);
    }
    if (first) {
      x0 = float(x), y0 = float(y);
      c0 = clip_outcode_2d(x0, y0, xmin, xmax, ymin, ymax);
    } else {
      x1 = float(x), y1 = float(y);
      c1 = clip_outcode_2d(x1, y1, xmin, xmax, ymin, ymax);
    }
  }
  return false;
}

bool clip_segment_3d(float x0, float y0, float z0, float x1, float y1, float z1, float xmin, float xmax, float ymin,
                     float ymax, float zmin, float zmax) {
  int c0 = clip_outcode_3d(x0, y0, z0, xmin, xmax, ymin, ymax, zmin, zmax);
  int c1 = clip_outcode_3d(x1, y1, z1, xmin, xmax, ymin, ymax, zmin, zmax);
  for (int round = 0; round <= kMaxClipRounds; ++round) {
    if ((c0 | c1) == 0) return true;
    if (c0 & c1) return false;
    if (round == kMaxClipRounds) break;
    const bool first = c0 != 0;
    const int k = first ? c0 : c1;
    const double dx = double(x1) - x0, dy = double(y1) - y0, dz = double(z1) - z0;
    double x, y, z;
    float t;
    if (k & 3) {
      z = (k & 1) ? zmax : zmin;
      t = float((z - z0) / dz);
      x = x0 + dx * t, y = y0 + dy * t;
    } else if (k & 12) {
      y = (k & 4) ? ymin : ymax;
      t = float((y - y0) / dy);
      x = x0 + dx * t, z = z0 + dz * t;
    } else {
      x = (k & 16) ? xmin : xmax;
      t = float((x - x0) / dx);
      y = y0 + dy * t, z = z0 + dz * t;
    }
    if (first) {
      x0 = float(x), y0 = float(y), z0 = float(z);
      c0 = clip_outcode_3d(x0, y0, z0, xmin, xmax, ymin, ymax, zmin, zmax);
    } else {
      x1 = float(x), y1 = float(y), z1 = float(z);
      c1 = clip_outcode_3d(x1, y1, z1, xmin, xmax, ymin, ymax, zmin, zmax);
    }
  }
  return false;
}

bool clip_polygon_2d(const ClipPoint* points, int n, float xmin, float xmax, float ymin, float ymax) {
  if (n <= 0) return false;
  int all = ~0, any = 0;
  for (int i = 0; i < n; ++i) {
    const int code = clip_outcode_2d(points[i].x, points[i].y, xmin, xmax, ymin, ymax);
    all &= code, any |= code;
  }
  if (all) return false;
  if (!any) return true;

  // The x pass adds at most two points per edge. Small polygons keep them on
  // the stack.
  constexpr int kStackPoints = 32;
  ClipPoint stack_points[kStackPoints];
  HeapArray<ClipPoint> heap_points;
  ClipPoint* out = stack_points;
  if (2 * n > kStackPoints) {
    heap_points.resize(2 * n);
    out = heap_points.data();
  }
  int m = 0;
  auto add = [&](double x, double y) { out[m++] = ClipPoint{float(x), float(y)}; };
  for (int i = 0; i < n; ++i) {
    const ClipPoint& p = points[i];
    const ClipPoint& q = points[(i + 1) % n];
    if (p.x < xmin) {
      if (q.x < xmin) continue;
      add(xmin, y_at(p, q, xmin));
    } else if (p.x > xmax) {
      if (q.x > xmax) continue;
      add(xmax, y_at(p, q, xmax));
    } else {
      add(p.x, p.y);
    }
    if (q.x < xmin)
      add(xmin, y_at(p, q, xmin));
    else if (q.x > xmax)
      add(xmax, y_at(p, q, xmax));
  }

  all = ~0, any = 0;
  for (int i = 0; i < m; ++i) {
    const int code = clip_outcode_2d(out[i].x, out[i].y, xmin, xmax, ymin, ymax);
    all &= code, any |= code;
  }
  if (m == 0 || all) return false;
  if (!any) return true;

  // The y pass only has to say whether it would keep a point: the first
  // point it would add settles the answer.
  for (int i = 0; i < m; ++i) {
    const ClipPoint& p = out[i];
    const ClipPoint& q = out[(i + 1) % m];
    if (p.y < ymin) {
      if (q.y >= ymin) return true;
    } else if (p.y > ymax) {
      if (q.y <= ymax) return true;
    } else {
      return true;
    }
  }
  return false;
}
