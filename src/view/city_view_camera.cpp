// The city view's camera limits (inside the city's boundary planes from
// outside, inside the viewed restaurant's building from inside), its
// placements on a building, the default camera, the whole city and a
// point, and the pointer mapped onto a storey's cells and walls.
#include "view/city_view_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "api/panels_api.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "core/err.h"
#include "game/tables/game_play_res.h"
#include "platform/math/mtk.h"
#include "scene/view3d.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"

namespace {

// Requests to look at something build a candidate Camera3D, limit_camera bends it to the rules,
// and place_camera installs it at once or hands it to cam_man as a move. The limits come in
// inside/outside pairs, and the half that applies depends on whether get_viewed_firm() returns a
// firm. Pointer queries run the other way: a screen position becomes a ground point or a ray, is
// carried into local space by an inverse matrix, and is then measured in 16-unit cells.
constexpr const char* kLimitSection = "MOUSELIM";
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kPlot = 256.0f, kHalfPlot = 128.0f, kCell = 16.0f, kWallHeight = 160.0f;
constexpr float kFlyAngle = kPi / 4;
constexpr float kFlyInside = 600.0f, kFlyPerPlot = 650.0f;
constexpr float kWholeCityDistance = 10000.0f;
constexpr float kNearFactor = 1.2f, kNearSquared = 800000.0f;

float& pair_value(CameraLimits::Pair& p, int i) { return i == 0 ? p.inside : p.outside; }

// The text holds the inside value first, then the outside one, so "a/b" fills p.inside with a.
CameraLimits::Pair read_pair(const char* key) {
  CameraLimits::Pair p;
  if (std::sscanf(game_play_res.value(kLimitSection, key), "%f/%f", &p.inside, &p.outside) != 2)
    err.fatal("GAMEPLAY.RES: key %s of section %s is not two values a/b", key, kLimitSection);
  return p;
}

// A vector from `from` to `point`, turned by -heading.
void into_frame(float heading, float dx, float dy, float& x, float& y) {
  // Heading pi/2 turns (0, 1) into (1, 0). Passing the negated heading undoes the turn, which is
  // how limit_camera gets back to world axes.
  const float c = std::cos(-heading), s = std::sin(-heading);
  x = dx * c - dy * s;
  y = dx * s + dy * c;
}

// Cells of kinds 4 to 10 and 12 are walls.
bool wall_cell(const Floor& s, i32 x, i32 y) {
  // No bounds test is made here, so callers check in_grid first.
  const u8 kind = s.cell_code(x, y);
  return (kind >= 4 && kind <= 10) || kind == 12;
}

bool in_grid(const Floor& s, i32 x, i32 y) { return x >= 0 && y >= 0 && x < s.grid_width && y < s.grid_height; }

// The storey's placement as a matrix, and its inverse.
bool storey_inverse(const Floor& s, D3DMATRIX& out) {
  D3DMATRIX m;
  // The copy gives the storey's float array the D3DMATRIX type that matrix_inverse takes.
  std::memcpy(&m, s.world_matrix, sizeof m);
  return matrix_inverse(out, m);
}

// How far past the building's bounds the eye may go while the interior
// build strip covers the bottom of the view: the ground length from under
// the eye to the first ground seen above the strip, so that the storey's
// near edge can be brought into view above it. 0 while the strip is shut.
float strip_slack(const Camera3D& camera) {
  if (!panels_api().city_panel_visible(CityScreenPanel::interior_panel)) return 0;
  const float top = float(screen_layout.view_y1), bottom = float(screen_layout.view_y2);
  const float strip = float(screen_layout.build_panel_pos[1]);
  if (bottom <= top || strip <= top || strip >= bottom) return 0;
  // The strip's top edge below the view's axis, as a share of the half
  // height, and its angle below the axis.
  const float below = 2 * (strip - top) / (bottom - top + 1) - 1;
  // A strip whose top edge lies on or above the view's axis gives no slack.
  if (below <= 0 || camera.field <= 0) return 0;
  // The field is taken as the tangent of the full view angle, hence the halving after atan. With
  // field 1, below 0.5 and v_dir 45 degrees, the angle is about 11.7 degrees; at distance 600 the
  // eye is 424 high and the result is about 279.
  const float angle = std::atan(below * std::tan(std::atan(camera.field) / 2));
  const float down = camera.v_dir + angle;
  // At 0 the line of sight never meets the ground and the tangent below would be zero; from a
  // right angle on, there is no ground ahead of the eye to measure.
  if (down <= 0 || down >= kPi / 2) return 0;
  return camera.dist * std::sin(camera.v_dir) / std::tan(down);
}

}  // namespace

float wrap_angle(float a) {
  // An infinite angle would never leave the loops below, since subtracting a turn doesn't change
  // it. Finite results lie between -pi and pi, and both ends stay as they are: 3pi/2 becomes
  // -pi/2, but pi remains pi.
  if (!std::isfinite(a)) return a;
  // Far out, one remainder first keeps the loops short.
  if (std::fabs(a) > 64 * kPi) a = std::remainder(a, kTwoPi);
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

CameraLimits CameraLimits::read() {
  CameraLimits l;
  l.offset = read_pair("scoffset");
  l.min_v = read_pair("min_vdir");
  l.max_v = read_pair("max_vdir");
  l.min_dist = read_pair("minCamDs");
  l.max_dist = read_pair("maxCamDs");
  // Only the two pitch limits are converted from degrees to radians; offset and distances are used
  // as read.
  for (int i = 0; i < 2; ++i) {
    pair_value(l.min_v, i) *= kPi / 180.0f;
    pair_value(l.max_v, i) *= kPi / 180.0f;
  }
  char inside = 0, outside = 0;
  // Each side of the slash must be a single character: "T/F" matches, while "true/false" stops at
  // the second letter and is rejected.
  if (std::sscanf(game_play_res.value(kLimitSection, "boundEye"), " %c/%c", &inside, &outside) != 2)
    err.fatal("GAMEPLAY.RES: key %s of section %s is not two characters a/b", "boundEye", kLimitSection);
  l.bound_eye_inside = inside == 'T' || inside == 't';
  l.bound_eye_outside = outside == 'T' || outside == 't';
  l.field = float(gameplay_real(game_play_res.value(kLimitSection, "perspfld")));
  return l;
}

const CameraLimits& camera_limits() {
  // Read on the first call and kept from then on, so game_play_res must hold its values before
  // that call, and later changes to it have no effect here.
  static const CameraLimits limits = CameraLimits::read();
  return limits;
}

// Element 14 is the z translation of a row-major 4x4 matrix, so this is the world height of the
// storey's origin.
float storey_height(const Floor& s) { return s.world_matrix[14]; }

bool CityView::limit_camera(Camera3D& camera) {
  if (!get_city()) return false;
  return limit_camera(camera, camera_limits());
}

// Edits the camera in place and returns whether it differs from what was passed in.
// fly_to_building relies on this to test a view on a copy. Without a city nothing is touched and
// the result is false.
bool CityView::limit_camera(Camera3D& camera, const CameraLimits& lim) {
  City* c = get_city();
  if (!c) return false;
  const Camera3D before = camera;
  Firm* f = get_viewed_firm();
  const bool inside = f != nullptr;
  auto pick = [inside](const CameraLimits::Pair& p) { return inside ? p.inside : p.outside; };
  camera.type = 0;
  camera.roll = 0;
  camera.field = camera.ortho_scale = lim.field;
  camera.h_dir = wrap_angle(camera.h_dir);
  camera.v_dir = wrap_angle(camera.v_dir);
  // The editor gets normalised angles and the fixed projection, but its pitch, distance and
  // position stay free.
  if (mode.is_editor_mode()) return camera_differs(before, camera);

  // std::clamp needs its low bound not above its high one. If the resource has them reversed,
  // std::max makes the minimum win.
  camera.v_dir = std::clamp(camera.v_dir, pick(lim.min_v), std::max(pick(lim.min_v), pick(lim.max_v)));
  if (!follow_unit)
    camera.dist = std::clamp(camera.dist, pick(lim.min_dist), std::max(pick(lim.min_dist), pick(lim.max_dist)));
  if (!inside) {
    // Boundary planes are numbered from 1. A positive plane value means the point is outside, and
    // each push acts on the target as already moved by the planes before it.
    for (i32 i = c->boundary_plane_count(); i >= 1; --i) {
      const PlaneEq& p = *c->get_boundary_plane(i);
      const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
      // A plane without a normal gives no direction to push in and would divide by zero.
      if (length == 0) continue;
      auto push_back = [&](float v) {
        camera.x -= v * p.a / length;
        camera.y -= v * p.b / length;
        camera.z -= v * p.c / length;
      };
      const float v = p.a * camera.x + p.b * camera.y + p.c * camera.z + p.d;
      if (v > 0) push_back(v);
      if (lim.bound_eye_outside) {
        // Computed after the target's own push, so the eye tested belongs to the moved camera.
        const CameraEye eye = orbit_to_eye(camera);
        const float w = p.a * eye.eye_x + p.b * eye.eye_y + p.c * eye.eye_z + p.d;
        if (w > 0) push_back(w);
      }
    }
  } else {
    const float heading = f->angle_x;
    const float hw = float(f->width()) * kHalfPlot + lim.offset.inside;
    const float hd = float(f->height()) * kHalfPlot + lim.offset.inside;
    float x = 0, y = 0;
    // In the firm's own frame a turned building becomes an axis-aligned rectangle around the
    // origin, so two plain clamps are enough.
    into_frame(heading, camera.x - f->x, camera.y - f->y, x, y);
    x = std::clamp(x, -hw, hw);
    y = std::clamp(y, -hd, hd);
    if (lim.bound_eye_inside) {
      // The camera still holds the unclamped target here, so only the offset from target to eye is
      // taken from it.
      const CameraEye eye = orbit_to_eye(camera);
      float ex = 0, ey = 0;
      into_frame(heading, eye.eye_x - camera.x, eye.eye_y - camera.y, ex, ey);
      ex += x, ey += y;  // the eye of the clamped target
      const float slack = strip_slack(camera);
      const float ew = hw + slack, ed = hd + slack;
      // The target moves by the eye's overshoot, which keeps heading, pitch and distance: with ew
      // 300 and ex 340, x drops by 40. The target isn't clamped again, so the eye's bound has the
      // last word.
      if (ex < -ew) x += -ew - ex;
      if (ex > ew) x -= ex - ew;
      if (ey < -ed) y += -ed - ey;
      if (ey > ed) y -= ey - ed;
    }
    float wx = 0, wy = 0;
    into_frame(-heading, x, y, wx, wy);
    camera.x = wx + f->x;
    camera.y = wy + f->y;
  }
  // The target's height snaps to the viewed storey, or to 0 without one. While a unit is followed,
  // height and distance are left alone.
  if (!follow_unit) {
    Floor* s = inside ? get_floor() : nullptr;
    camera.z = s ? storey_height(*s) : 0.0f;
  }
  return camera_differs(before, camera);
}

// Applies no limits itself, so callers run limit_camera first. It does nothing until both view3d
// and cam_man exist.
void CityView::place_camera(const Camera3D& camera, bool immediate) {
  if (!view3d || !cam_man) return;
  if (immediate) {
    // Any move under way is finished before the new camera is set, so that the new one comes last.
    cam_man->finish_move();
    view3d->set_camera(&camera);
    return;
  }
  cam_man->start_move(installed_camera(), camera);
}

void CityView::fly_to_building(i32 building_record, bool immediate, bool search) {
  // Any building of the map: a restaurant, a plain building or a place's.
  Occupier* b = occupier_array[building_record];
  if (!b) return;
  Camera3D cam = installed_camera();
  cam.v_dir = kFlyAngle;
  // From outside, the distance grows with the longer side: a building of 3 by 2 plots is seen from
  // 1950.
  cam.dist = get_viewed_firm() ? kFlyInside : kFlyPerPlot * float(std::max(b->width(), b->height()));
  const float x1 = float(b->tile_x) * kPlot, y1 = float(b->tile_y) * kPlot;
  const float x2 = float(b->last_tile_x() + 1) * kPlot, y2 = float(b->last_tile_y() + 1) * kPlot;
  // The centre is tried before the corners, each with four headings diagonal to the building. The
  // search takes the first of these 20 views that limit_camera leaves unchanged.
  const float targets[5][2] = {{(x1 + x2) / 2, (y1 + y2) / 2}, {x1, y1}, {x2, y2}, {x2, y1}, {x1, y2}};
  constexpr float kOffsets[4] = {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4};
  bool accepted = false;
  for (const auto& t : targets) {
    for (float offset : kOffsets) {
      cam.x = t[0], cam.y = t[1];
      cam.h_dir = wrap_angle(b->angle_x + offset);
      // Without a search the first combination, centre and pi/4, is kept and goes through
      // limit_camera below.
      if (!search) break;
      Camera3D copy = cam;
      limit_camera(copy);
      if (!camera_differs(copy, cam)) {
        accepted = true;
        break;
      }
    }
    if (!search || accepted) break;
  }
  if (!accepted) limit_camera(cam);
  place_camera(cam, immediate);
}

void CityView::reset_camera(bool immediate) {
  if (!default_camera) return;
  Camera3D cam = *default_camera;
  // The stored point suits a city of the full size: one on or past a
  // smaller city's edge would leave most of the view over nothing, so such
  // a city is looked at from its middle.
  if (City* c = get_city(); c && c->size_x > 0 && c->size_y > 0) {
    // A city 10 plots wide spans 2560 units, so a stored x of 3000 moves the target to the middle,
    // 1280. Both coordinates are replaced even if just one is out.
    const float w = float(c->size_x) * kPlot, h = float(c->size_y) * kPlot;
    if (!(cam.x > 0 && cam.x < w && cam.y > 0 && cam.y < h)) cam.x = w / 2, cam.y = h / 2;
  }
  limit_camera(cam);
  place_camera(cam, immediate);
}

void CityView::show_whole_city(bool immediate) {
  City* c = get_city();
  if (!c) return;
  Camera3D cam = installed_camera();
  cam.x = float(c->size_x) * kHalfPlot;
  cam.y = float(c->size_y) * kHalfPlot;
  cam.h_dir = kPi;
  cam.v_dir = kPi / 2;
  // Distance and the straight-down pitch are requests: outside the editor, limit_camera still cuts
  // them to the configured maxima.
  cam.dist = kWholeCityDistance;
  limit_camera(cam);
  place_camera(cam, immediate);
}

void CityView::look_at_point(float x, float y, bool immediate) {
  Camera3D cam = installed_camera();
  cam.x = x, cam.y = y;
  limit_camera(cam);
  place_camera(cam, immediate);
}

bool CityView::camera_near_firm() {
  Firm* f = get_viewed_firm();
  if (!f) return false;
  const Camera3D cam = installed_camera();
  // Two tests must pass: the orbit distance is at most 1.2 times the configured maximum, and the
  // target lies within about 894 units of the firm, compared as squares to avoid a root.
  if (cam.dist > kNearFactor * sys.cam_dist_max[0]) return false;
  const float dx = cam.x - f->x, dy = cam.y - f->y, dz = cam.z - f->z;
  return dx * dx + dy * dy + dz * dz <= kNearSquared;
}

// A null firm means the viewed one. The outputs are written only on success, and the cell isn't
// checked against the grid, so callers must do that.
bool CityView::screen_to_floor_loc(i32 sx, i32 sy, i32* cell_x, i32* cell_y, i32 storey_number, Firm* firm) {
  Firm* f = firm ? firm : get_viewed_firm();
  Floor* s = f ? f->get_floor(storey_number) : nullptr;
  if (!s) return false;
  float gx = 0, gy = 0;
  if (!screen_to_ground(sx, sy, &gx, &gy, storey_height(*s))) return false;
  D3DMATRIX inverse;
  if (!matrix_inverse(inverse, f->placement)) return false;
  D3DVECTOR p{gx, gy, storey_height(*s)};
  point_transform(p, inverse);
  *cell_x = i32(p.x / kCell);
  *cell_y = i32(p.y / kCell);
  return true;
}

bool CityView::pick_wall(i32 sx, i32 sy, i32* cell_x, i32* cell_y, i32* dir, i32 item_class, i32 storey_number,
                         Firm* firm) {
  Firm* f = firm ? firm : get_viewed_firm();
  Floor* s = f ? f->get_floor(storey_number) : nullptr;
  if (!s || s->grid.empty()) return false;
  float seg[6];
  if (!view_ray(sx, sy, seg)) return false;
  D3DMATRIX inverse;
  if (!storey_inverse(*s, inverse)) return false;
  // Both ray ends go into the storey's frame, where walls follow the axes and one fraction t
  // describes the same point for both passes.
  D3DVECTOR a{seg[0], seg[1], seg[2]}, b{seg[3], seg[4], seg[5]};
  point_transform(a, inverse);
  point_transform(b, inverse);
  const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z};

  // Real hits have t from 0 to 1, so a value still above 1 after the loops means that no wall was
  // met.
  float best = 2.0f;
  i32 best_x = 0, best_y = 0, best_dir = 0;
  // Lines of constant y (axis 1), then of constant x (axis 0): the first
  // line crossed from the open side onto a wall cell, at a wall's height.
  for (int axis : {1, 0}) {
    const int other = 1 - axis;
    // A ray parallel to these lines never crosses them, and the division by the difference would
    // fail.
    if (A[axis] == B[axis]) continue;
    const i32 step = A[axis] < B[axis] ? 1 : -1;
    const i32 size = axis == 1 ? s->grid_height : s->grid_width;
    // Lines are visited in the ray's direction, so t rises and the first accepted hit is this
    // axis's nearest, which allows the break.
    for (i32 k = step > 0 ? -1 : size; step > 0 ? k <= size : k >= -1; k += step) {
      const float t = (float(k) * kCell - A[axis]) / (B[axis] - A[axis]);
      if (!(t >= 0.0f && t <= 1.0f)) continue;
      const float p_other = A[other] + (B[other] - A[other]) * t;
      const float pz = A[2] + (B[2] - A[2]) * t;
      if (!(pz >= 0.0f && pz <= kWallHeight)) continue;
      const i32 across = step > 0 ? k : k - 1;
      // floor sends a slightly negative position to cell -1, which in_grid rejects; truncation
      // would move it into cell 0.
      const i32 along = i32(std::floor(p_other / kCell));
      const i32 cx = axis == 1 ? along : across, cy = axis == 1 ? across : along;
      if (!in_grid(*s, cx, cy) || !wall_cell(*s, cx, cy)) continue;
      // This is the cell the ray comes from. If it is a wall too, the line is inside the wall and
      // not a face; a cell outside the grid counts as open.
      const i32 px = axis == 1 ? cx : cx - step, py = axis == 1 ? cy - step : cy;
      if (in_grid(*s, px, py) && wall_cell(*s, px, py)) continue;
      if (t < best) {
        best = t;
        best_x = cx, best_y = cy;
        // The code follows the ray's travel: 0 for rising y, 4 for falling y, 6 for rising x, 2
        // for falling x.
        best_dir = axis == 1 ? (step > 0 ? 0 : 4) : (step > 0 ? 6 : 2);
      }
      break;
    }
  }
  if (best > 1.0f) return false;
  // For this class the direction is turned to its opposite when the cell in front of the hit face
  // belongs to a room. With direction 0 the ray came from y - 1, so that cell is looked up.
  if (item_class == 6) {
    switch (best_dir) {
      case 0:
        if (s->get_room_at(best_x, best_y - 1)) best_dir = 4;
        break;
      case 2:
        if (s->get_room_at(best_x + 1, best_y)) best_dir = 6;
        break;
      case 4:
        if (s->get_room_at(best_x, best_y + 1)) best_dir = 0;
        break;
      case 6:
        if (s->get_room_at(best_x - 1, best_y)) best_dir = 2;
        break;
      default:
        break;
    }
  }
  *cell_x = best_x, *cell_y = best_y, *dir = best_dir;
  return true;
}
