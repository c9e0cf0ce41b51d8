// Each moving test against its overlap test: random shapes that start apart
// move in 1,000 steps; the overlap test, with the shapes shrunk by a small
// margin, must find no overlap before the reported first contact (or none at
// all on a miss), and with the shapes grown by that margin it must find the
// shapes touching at the reported fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "path/collide_box.h"
#include "path/collide_cylinder.h"
#include "path/collide_overlap.h"
#include "path/collide_shape.h"
#include "path/collide_sphere.h"

namespace {

// Must stay well below the smallest shape sizes drawn here (radii from 0.2, sides from 0.4),
// because shapes are also shrunk by it and have to keep a positive size.
constexpr float kMargin = 1e-3f;
constexpr int kSteps = 1000;
constexpr int kCases = 300;

using Rng = std::mt19937;

// Each call advances the generator, so adding, removing or reordering a draw changes the shapes
// that come after it.
float uniform(Rng& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
Vector3 random_vec(Rng& rng, float lo, float hi) {
  // C++ does not fix the order in which arguments are evaluated, so the same seed can hand these
  // three draws to different axes under another compiler.
  return Vector3(uniform(rng, lo, hi), uniform(rng, lo, hi), uniform(rng, lo, hi));
}
Vector3 random_direction(Rng& rng) {
  for (;;) {
    const Vector3 v = random_vec(rng, -1, 1);
    const float len = length(v);
    // Keeping only points inside the unit ball makes the directions even, where the cube's corners
    // would otherwise be favoured. The lower bound avoids scaling up a vector close to zero.
    if (len > 0.1f && len <= 1) return v * (1 / len);
  }
}
Vector3 at(const Vector3& p, const Vector3& d, float t) { return p + d * t; }

// A start some way off and a displacement aimed near `target`, so that about
// half of the motions make contact.
void aim(Rng& rng, Vector3& start, Vector3& d, const Vector3& target, float spread) {
  // The distance of 4 to 8 keeps most starts clear of the target; the few that still touch are
  // dropped by cross_check.
  start = target + random_direction(rng) * uniform(rng, 4, 8);
  const Vector3 goal = target + random_vec(rng, -spread, spread);
  // A factor below 1 stops short of the goal and one above 1 goes past it. With the goal 5 away,
  // 0.6 travels 3 and 1.5 travels 7.5, so both late contacts and near misses turn up.
  d = (goal - start) * uniform(rng, 0.6f, 1.5f);
}

BoundBox random_box(Rng& rng, const Vector3& centre) {
  const Vector3 half(uniform(rng, 0.2f, 1.5f), uniform(rng, 0.2f, 1.5f), uniform(rng, 0.2f, 1.5f));
  BoundBox b;
  b.min = centre - half, b.max = centre + half;
  return b;
}
BoundBox grown(const BoundBox& b, float e) {
  BoundBox out;
  // A negative e shrinks the box by moving both corners inwards.
  out.min = b.min - Vector3(e, e, e), out.max = b.max + Vector3(e, e, e);
  return out;
}
// Upright (turned about z only) unless `tilted`.
OrientedBox random_oriented(Rng& rng, const Vector3& centre, bool tilted) {
  Matrix4 r;
  // With the second and third angles at 0 only the turn about z is left. The limit 6.3 is just
  // over a full turn, so every heading can come up.
  matrix_rotation_zyx(r, uniform(rng, 0, 6.3f), tilted ? uniform(rng, -1.5f, 1.5f) : 0,
                      tilted ? uniform(rng, 0, 6.3f) : 0);
  OrientedBox b;
  // The matrix rows are unit vectors, so the factor is the full side length. 0.4 to 3 matches
  // random_box, whose half sides run from 0.2 to 1.5.
  b.edge0 = Vector3(r._11, r._12, r._13) * uniform(rng, 0.4f, 3);
  b.edge1 = Vector3(r._21, r._22, r._23) * uniform(rng, 0.4f, 3);
  b.edge2 = Vector3(r._31, r._32, r._33) * uniform(rng, 0.4f, 3);
  b.center = centre;
  return b;
}
OrientedBox grown(const OrientedBox& b, float e) {
  OrientedBox out = b;
  // An edge spans the whole box, so growing by e on both sides adds 2 * e: an edge of length 2
  // with e = 0.001 is scaled by 2.002 / 2. An edge of length 0 would divide by zero, which the
  // sizes drawn above rule out.
  for (Vector3* edge : {&out.edge0, &out.edge1, &out.edge2}) *edge *= (length(*edge) + 2 * e) / length(*edge);
  return out;
}
// Whether two oriented boxes overlap, seen from the second one's frame.
bool overlap_oriented_pair(const OrientedBox& a, const OrientedBox& b) {
  // In b's own frame b becomes a plain box, so once a is carried into that frame the test of an
  // oriented box against a plain one answers for the pair.
  const BoxFrame frame(b);
  OrientedBox carried;
  OrientedBox::transform_to(carried, a, frame.m);
  return overlap_oriented_box_box(carried, frame.local);
}

std::string describe(std::initializer_list<float> values) {
  std::ostringstream out;
  // Nine significant digits are enough to restore a float exactly, so a failing case can be
  // rebuilt from its message.
  out.precision(9);
  for (float v : values) out << v << " ";
  return out.str();
}

// One random case. Both functions must capture their shapes by value, since they are called after
// the maker that drew the shapes has returned.
struct Trial {
  std::function<bool(float&)> sweep;
  // Overlap at fraction t with the moving shape grown by e (shrunk when e < 0).
  std::function<bool(float, float)> overlap;
  std::string what;
};

// Draws cases from make until kCases have counted or five have failed, comparing the sweep's
// answer with the overlap test sampled along the motion. The two need no shared code path: the
// overlap test knows nothing of motion, so it serves as the reference.
void cross_check(const char* name, const std::function<Trial(Rng&)>& make) {
  // The fixed seed repeats the same cases on every run of a build, and each pair of shapes starts
  // from the same point in the sequence.
  Rng rng(20240613);
  int hits = 0, misses = 0, failures = 0;
  for (int n = 0; n < kCases && failures < 5;) {
    const Trial trial = make(rng);
    // A start that overlaps or lies within the margin is thrown away uncounted, as n rises only
    // below. A maker whose shapes always overlapped would therefore loop for ever.
    if (trial.overlap(0, kMargin)) continue;
    ++n;
    float t = -1;
    const bool hit = trial.sweep(t);
    int first = -1;
    // Finds the earliest sampled fraction at which the shrunk shape overlaps, or leaves first at
    // -1. Shrinking keeps a mere touch or rounding error from counting as an overlap.
    for (int k = 0; k <= kSteps && first < 0; ++k)
      if (trial.overlap(float(k) / kSteps, -kMargin)) first = k;
    const int before = failures;
    if (hit) {
      ++hits;
      // Written as a negation so that a NaN fails too, as does the initial -1 if the sweep reports
      // a hit without setting t. The range is tested first, so the overlap test never sees a bad
      // fraction.
      if (!(t >= 0 && t <= 1) || !trial.overlap(t, kMargin)) {
        ++failures;
        ADD_FAILURE() << name << ": no contact at the reported t " << t << "; " << trial.what;
      } else if (first >= 0 && float(first) / kSteps < t - 1.f / kSteps) {
        // One step of slack is allowed: an overlap at 0.400 is accepted for t = 0.4005, since
        // 0.3995 is not above it, but fails for t = 0.402.
        ++failures;
        ADD_FAILURE() << name << ": overlap at " << float(first) / kSteps << " before the reported t " << t << "; "
                      << trial.what;
      }
    } else {
      ++misses;
      if (first >= 0) {
        ++failures;
        ADD_FAILURE() << name << ": no hit reported, overlap at " << float(first) / kSteps << "; " << trial.what;
      }
    }
    (void)before;
  }
  // More than 60 of the 300 cases must hit and more than 60 must miss, or one branch above would
  // hardly have been tried. Stopping early after five failures can make these fail as well.
  EXPECT_GT(hits, kCases / 5) << name;
  EXPECT_GT(misses, kCases / 5) << name;
}

TEST(CollideCrossCheckTest, MovingSpheres) {
  cross_check("sphere-sphere", [](Rng& rng) {
    const BoundSphere b{random_vec(rng, -1, 1), uniform(rng, 0.2f, 2)};
    BoundSphere a{Vector3(), uniform(rng, 0.2f, 2)};
    Vector3 d;
    // The target has to be drawn first, because aim places the moving sphere and its displacement
    // around it. A spread of both radii together puts goals on either side of a graze.
    aim(rng, a.center, d, b.center, b.radius + a.radius);
    return Trial{[=](float& t) { return sweep_sphere_sphere(t, a, d, b); },
                 [=](float t, float e) {
                   return overlap_sphere_sphere({at(a.center, d, t), a.radius + e}, b);
                 },
                 describe({a.center.x, a.center.y, a.center.z, a.radius, d.x, d.y, d.z})};
  });
  cross_check("sphere-box", [](Rng& rng) {
    const BoundBox box = random_box(rng, random_vec(rng, -1, 1));
    BoundSphere s{Vector3(), uniform(rng, 0.2f, 1.5f)};
    Vector3 d, c;
    box.center(c);
    aim(rng, s.center, d, c, 2);
    return Trial{[=](float& t) { return sweep_sphere_box(t, s, d, box); },
                 [=](float t, float e) {
                   return overlap_sphere_box({at(s.center, d, t), s.radius + e}, box);
                 },
                 describe({s.center.x, s.center.y, s.center.z, s.radius, d.x, d.y, d.z})};
  });
  cross_check("sphere-oriented box", [](Rng& rng) {
    const OrientedBox box = random_oriented(rng, random_vec(rng, -1, 1), true);
    BoundSphere s{Vector3(), uniform(rng, 0.2f, 1.5f)};
    Vector3 d;
    aim(rng, s.center, d, box.center, 2);
    return Trial{[=](float& t) { return sweep_sphere_oriented_box(t, s, d, box); },
                 [=](float t, float e) {
                   // The sphere's centre is taken into the box's frame while its radius is used
                   // unchanged, which relies on the frame keeping lengths.
                   const BoxFrame frame(box);
                   return overlap_sphere_box({frame.point(at(s.center, d, t)), s.radius + e}, frame.local);
                 },
                 describe({s.center.x, s.center.y, s.center.z, s.radius, d.x, d.y, d.z})};
  });
  // Half of the motions aim at the rim.
  cross_check("sphere-cylinder", [](Rng& rng) {
    const BoundCylinder c{random_vec(rng, -1, 1), uniform(rng, 0.4f, 2), uniform(rng, 0.4f, 3)};
    BoundSphere s{Vector3(), uniform(rng, 0.2f, 1.5f)};
    Vector3 d, target = c.center;
    float spread = 2.5f;
    if (rng() & 1) {
      // The target becomes a point on the top or bottom rim, half the height from the centre, and
      // the spread drops to the sphere's radius so that goals stay close to that edge.
      spread = s.radius;
      const float a = uniform(rng, 0, 6.3f);
      target += Vector3(c.radius * std::cos(a), c.radius * std::sin(a), (rng() & 1 ? 0.5f : -0.5f) * c.height);
    }
    aim(rng, s.center, d, target, spread);
    return Trial{[=](float& t) { return sweep_sphere_cylinder(t, s, d, c); },
                 [=](float t, float e) {
                   return overlap_cylinder_sphere(c, {at(s.center, d, t), s.radius + e});
                 },
                 describe({s.center.x, s.center.y, s.center.z, s.radius, d.x, d.y, d.z, c.center.x, c.center.y,
                           c.center.z, c.radius, c.height})};
  });
}

TEST(CollideCrossCheckTest, MovingCylinders) {
  cross_check("cylinder-box", [](Rng& rng) {
    const BoundBox box = random_box(rng, random_vec(rng, -1, 1));
    BoundCylinder c{Vector3(), uniform(rng, 0.2f, 1.5f), uniform(rng, 0.3f, 3)};
    Vector3 d, centre;
    box.center(centre);
    aim(rng, c.center, d, centre, 2);
    return Trial{[=](float& t) { return sweep_cylinder_box(t, c, d, box); },
                 [=](float t, float e) {
                   // The height is a full length about the centre, so it takes 2 * e where the
                   // radius takes e.
                   return overlap_cylinder_box({at(c.center, d, t), c.radius + e, c.height + 2 * e}, box);
                 },
                 describe({c.center.x, c.center.y, c.center.z, c.radius, c.height, d.x, d.y, d.z, box.min.x, box.min.y,
                           box.min.z, box.max.x, box.max.y, box.max.z})};
  });
  cross_check("cylinder-cylinder", [](Rng& rng) {
    const BoundCylinder b{random_vec(rng, -1, 1), uniform(rng, 0.2f, 1.5f), uniform(rng, 0.3f, 3)};
    BoundCylinder a{Vector3(), uniform(rng, 0.2f, 1.5f), uniform(rng, 0.3f, 3)};
    Vector3 d;
    aim(rng, a.center, d, b.center, 2);
    return Trial{[=](float& t) { return sweep_cylinder_cylinder(t, a, d, b); },
                 [=](float t, float e) {
                   // Only the moving cylinder changes size; the standing one keeps its own, so the
                   // gap between them shifts by e once and not twice.
                   return overlap_cylinder_cylinder({at(a.center, d, t), a.radius + e, a.height + 2 * e}, b);
                 },
                 describe({a.center.x, a.center.y, a.center.z, a.radius, a.height, d.x, d.y, d.z})};
  });
}

TEST(CollideCrossCheckTest, MovingBoxes) {
  auto moved = [](const BoundBox& b, const Vector3& d, float t, float e) {
    BoundBox out = grown(b, e);
    // Both corners move by the same amount, so the box travels without changing size.
    out.min += d * t, out.max += d * t;
    return out;
  };
  cross_check("box-box", [moved](Rng& rng) {
    const BoundBox b = random_box(rng, random_vec(rng, -1, 1));
    Vector3 start, d, centre;
    b.center(centre);
    aim(rng, start, d, centre, 2);
    // Built after aim, because the box needs the start as its centre.
    const BoundBox a = random_box(rng, start);
    return Trial{[=](float& t) { return sweep_box_box(t, a, d, b); },
                 [=](float t, float e) { return moved(a, d, t, e).intersects(b); },
                 describe({a.min.x, a.min.y, a.min.z, a.max.x, a.max.y, a.max.z, d.x, d.y, d.z})};
  });
  // The face tests see every contact of boxes that stand upright.
  cross_check("oriented box-box", [](Rng& rng) {
    const BoundBox b = random_box(rng, random_vec(rng, -1, 1));
    Vector3 start, d, centre;
    b.center(centre);
    aim(rng, start, d, centre, 2);
    const OrientedBox a = random_oriented(rng, start, false);
    return Trial{[=](float& t) { return sweep_oriented_box_box(t, a, d, b); },
                 [=](float t, float e) {
                   // Resizing leaves the centre alone, so the box can be grown first and then
                   // placed at fraction t.
                   OrientedBox m = grown(a, e);
                   m.center = at(a.center, d, t);
                   return overlap_oriented_box_box(m, b);
                 },
                 describe({a.center.x, a.center.y, a.center.z, a.edge0.x, a.edge0.y, a.edge1.x, a.edge1.y, a.edge2.z,
                           d.x, d.y, d.z})};
  });
  cross_check("box-oriented box", [moved](Rng& rng) {
    const OrientedBox b = random_oriented(rng, random_vec(rng, -1, 1), false);
    Vector3 start, d;
    aim(rng, start, d, b.center, 2);
    const BoundBox a = random_box(rng, start);
    // Here the plain box moves and the oriented one stands still. Overlap does not depend on
    // order, so the arguments can be swapped to suit the overlap test.
    return Trial{[=](float& t) { return sweep_box_oriented_box(t, a, d, b); },
                 [=](float t, float e) { return overlap_oriented_box_box(b, moved(a, d, t, e)); },
                 describe({a.min.x, a.min.y, a.min.z, a.max.x, a.max.y, a.max.z, d.x, d.y, d.z})};
  });
  cross_check("oriented box-oriented box", [](Rng& rng) {
    const OrientedBox b = random_oriented(rng, random_vec(rng, -1, 1), false);
    Vector3 start, d;
    aim(rng, start, d, b.center, 2);
    const OrientedBox a = random_oriented(rng, start, false);
    return Trial{[=](float& t) { return sweep_oriented_box_oriented_box(t, a, d, b); },
                 [=](float t, float e) {
                   OrientedBox m = grown(a, e);
                   m.center = at(a.center, d, t);
                   return overlap_oriented_pair(m, b);
                 },
                 describe({a.center.x, a.center.y, a.center.z, d.x, d.y, d.z})};
  });
}

}  // namespace
