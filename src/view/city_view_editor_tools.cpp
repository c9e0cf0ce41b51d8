// The developer city editor's six object tools in the city view's scene: a
// building-mesh box, placing and removing street lights, an object
// selection that reports an item's particle script, and drawing and
// editing curves. Nothing in the game calls them; the editor's menu holds
// their settings. They report through the city's editor panel.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/mouse.h"
#include "game/tables/item_res.h"
#include "game/tables/street_light_res.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "view/city_view.h"
#include "view/editor_input.h"
#include "view/view_owners.h"
#include "world/city/building_mesh.h"
#include "world/city/city.h"
#include "world/city/city_edit_menu.h"
#include "world/city/curve.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/traffic/street_light.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr float kToolPi = std::numbers::pi_v<float>;
constexpr ColorRGBA kSelectionRed(255, 0, 0, 136);
constexpr ColorRGBA kCurveBlue(0, 0, 255, 255);
constexpr ColorRGBA kCurvePointPink(255, 102, 255, 255);
constexpr ColorRGBA kCurveSegmentRed(255, 0, 0, 255);
constexpr ColorRGBA kCurveSelectedGreen(0, 255, 0, 255);
constexpr ColorRGBA kCurveRectangle(136, 238, 238, 255);
constexpr ColorRGBA kMeshBoxGreen(0, 255, 0, 136);
constexpr ColorRGBA kMeshEdgeOrange(255, 170, 51, 136);
constexpr i16 kCurveMarkerHalf = 3;
constexpr const char* kMeshTexture = "BDM01";
// Compared with differences of the segment parameter, which runs from 0 to 1 along the ray, so the
// distance it stands for grows with the length of the ray.
constexpr float kMeshHitTolerance = 0.0001f;
// Turns a pointer drag into a height in proportion to the camera distance: at distance 600,
// dragging up 50 pixels gives 50 * 600 / 300 = 100.
constexpr float kPixelsPerHeight = 300.0f;

void tool_message(const std::string& text) { city_edit_menu.message(text.c_str()); }

Vector3 tool_point(const float* p) { return Vector3(p[0], p[1], p[2]); }

// The item an actor shows: its owner for an item's actor, for a carried
// item the one of its carrier's list whose actor this is.
Item* selected_item(Actor& a) {
  const i32 type = a.owner_type();
  // Null when the owner is not an Item, so both branches below return null for it instead of using
  // a wrong type.
  auto* owner = dynamic_cast<Item*>(a.owner);
  if (type == kOwnerItem) return owner;
  if ((type != kOwnerCarried1 && type != kOwnerCarried2) || !owner) return nullptr;
  const i32 carrier = owner->carrier;
  // Record numbers start at 1, so 0 or less means no carrier. The range and deletion tests must
  // come before the lookup.
  if (carrier <= 0 || carrier > unit_array.size() || unit_array.is_deleted(carrier)) return nullptr;
  Unit& u = *unit_array[carrier];
  const i32 list = type == kOwnerCarried1 ? 0 : 1;
  const i32 count = list == 0 ? u.carried_item_count_1() : u.carried_item_count_2();
  for (i32 i = 0; i < count; ++i) {
    const i32 recno = i32(u.props[list][i].item);
    Item* held = recno > 0 && recno <= item_array.size() && !item_array.is_deleted(recno) ? item_array[recno] : nullptr;
    // The owner of a carried item's actor leads to the carrier, not to the item shown. The item is
    // recognised by holding the same actor slot as this actor.
    if (held && held->actor == a.list_slot) return held;
  }
  return nullptr;
}

// The city's curves from the last of its list to the first.
void for_city_curves(City& c, const auto& fn) {
  // The callback returns true to stop and false to go on. The test-then-decrement form suits the
  // unsigned index: an empty list ends at once, and otherwise the body sees size - 1 down to 0.
  for (size_t i = c.curves.size(); i-- > 0;)
    if (Curve* cv = curve_array[i16(c.curves[i])])
      if (fn(*cv)) return;
}

// The index of a point's flag in the curve's picking order; -1 for none.
i32 point_index(Curve& cv, const u8* flag) {
  // Four slots are the most a curve fills here. The flags are compared by address, not by value,
  // so the argument must be a pointer into this same curve, as pick_point returns it.
  Vector3* pts[4];
  u8* flags[4];
  for (i32 i = 0, n = cv.points(pts, flags); i < n; ++i)
    if (flags[i] == flag) return i;
  return -1;
}

// Segment against triangle, both faces: the segment parameter of the hit.
bool segment_triangle(const float* seg, const Vector3& a, const Vector3& b, const Vector3& c, float& t) {
  // The direction is left at full length rather than normalised, which is what makes the resulting
  // t a fraction of the segment: 0 at its start, 1 at its end.
  const Vector3 o(seg[0], seg[1], seg[2]), d(seg[3] - seg[0], seg[4] - seg[1], seg[5] - seg[2]);
  const Vector3 e1 = b - a, e2 = c - a;
  const Vector3 p(d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x);
  const float det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
  // A determinant near zero means the segment runs parallel to the triangle's plane or the
  // triangle has no area. Its sign is not tested, so both faces count.
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const Vector3 s = o - a;
  const float u = (s.x * p.x + s.y * p.y + s.z * p.z) * inv;
  // u and v are the hit's weights towards b and c. Outside the range 0 to 1, or with a sum above
  // 1, the line passes beside the triangle.
  if (u < 0 || u > 1) return false;
  const Vector3 q(s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x);
  const float v = (d.x * q.x + d.y * q.y + d.z * q.z) * inv;
  if (v < 0 || u + v > 1) return false;
  t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) * inv;
  return t >= 0 && t <= 1;
}

// The slot of the last live part whose quad the segment meets within the
// tolerance of `t`; 0 for none.
i32 part_hit(const BuildingMesh& mesh, const float* seg, float t) {
  for (i32 slot = mesh.slot_count(); slot >= 1; --slot) {
    const BuildingMeshPart* p = mesh.part(slot);
    if (!p) continue;
    const Vector3* c = p->corners;
    float tq = 0;
    // The corners run left top, left bottom, right top, right bottom, so 0-1-2 and 2-1-3 are the
    // two halves along the shared diagonal 1-2. Comparing with t rejects parts the same ray
    // crosses nearer or farther than the hit already found.
    if ((segment_triangle(seg, c[0], c[1], c[2], tq) || segment_triangle(seg, c[2], c[1], c[3], tq)) &&
        std::fabs(tq - t) <= kMeshHitTolerance)
      return slot;
  }
  return 0;
}

// The facing from the camera's horizontal angle: its quadrant (0, 2, 4, 6)
// or its eighth of a turn.
u8 view_facing(float h_dir, bool eighths) {
  if (!std::isfinite(h_dir)) return 0;
  // fmod keeps the sign of its argument, so a negative angle gets one more turn: -90 degrees
  // becomes 270.
  float a = std::fmod(h_dir, 2 * kToolPi);
  if (a < 0) a += 2 * kToolPi;
  // The remainder folds the rounding at the top of the turn back to 0: 350 degrees is 7.78
  // eighths, rounds to 8 and gives 0. The quadrant line does the same with 4 and then doubles, so
  // both results share one scale: 100 degrees gives 2 either way.
  if (eighths) return u8(i32(std::lround(a / (kToolPi / 4))) % 8);
  return u8(i32(std::lround(a / (kToolPi / 2))) % 4 * 2);
}

// The ends, left then right as seen from outside, of the wall of each
// facing; the camera looking along the facing sees that wall's outside.
// Indices into {x1, x2} for the left and right end, then into {y1, y2}.
constexpr i32 kWallEnds[8][4] = {{0, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 1},
                                 {1, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0, 1, 0}};

}  // namespace

// ---- street lights ------------------------------------------------------------

void CityView::place_street_light() {
  CityEditor& e = editor;
  if (!get_city() || !view3d) return;
  const i16 type = e.street_light_type;
  Actor* ghost = editor_actor(e.street_light_ghost);
  if (!ghost) {
    // With no ghost yet, an unknown type or one without a model ends the call here, before a click
    // could place a light.
    if (!street_light_res.has_id(type) || !street_light_res[type].model) return;
    ghost = create_object_actor(street_light_res[type].model, -1, nullptr);
    ghost->set_heading(e.street_light_heading);
    e.street_light_ghost = editor_ref(ghost);
  }
  // Read first because the unsnapped branch needs a height: the pointer is then followed on the
  // horizontal plane at the ghost's present z, which may come from an earlier snap.
  Vector3 at;
  ghost->get_position(at);
  if (e.street_light_snap) {
    float hit[3];
    if (!editor_pick(mouse.x, mouse.y, hit, ghost)) return;
    at = tool_point(hit);
  } else if (!screen_to_ground(mouse.x, mouse.y, &at.x, &at.y, at.z)) {
    return;
  }
  // Rounds towards zero: with a grid of 10, 17 becomes 10 and -17 becomes -10. A grid of 0 turns
  // this off, and z is left as found.
  if (const float g = e.street_light_grid; g != 0) {
    at.x = std::trunc(at.x / g) * g;
    at.y = std::trunc(at.y / g) * g;
  }
  ghost->set_position_xyz(at.x, at.y, at.z);
  // The ghost has already been moved by now, so it follows the pointer on calls without a click,
  // and a new light lands exactly where the ghost is shown.
  if (!editor_input::right_clicked(*view3d)) return;
  if (StreetLight* l = street_light_array[street_light_array.add_light(u16(e.street_light_city))])
    l->set_location(at.x, at.y, at.z, e.street_light_heading, u16(type));
}

void CityView::remove_street_light() {
  if (!get_city() || !view3d || !editor_input::right_clicked(*view3d)) return;
  float hit[3];
  // Aims at the point where the right button went down, so pointer movement before the release
  // does not change the target.
  Plane* p = editor_pick(mouse.button[1].down_x, mouse.button[1].down_y, hit, nullptr, kActorMeshes);
  Actor* a = p ? p->owner_actor() : nullptr;
  if (!a || (a->owner_type() != kOwnerStreetLight && a->owner_type() != kOwnerStreetLightAlike)) return;
  if (auto* l = dynamic_cast<StreetLight*>(a->owner)) street_light_array.remove_light(i32(l->own.record_no));
}

// ---- the object selection -------------------------------------------------------

void CityView::select_object() {
  CityEditor& e = editor;
  if (!view3d) return;
  if (editor_input::clicked(*view3d)) {
    // Kept until the new pick is known, because the old actor is released only if the selection
    // really changed. Clicking the same actor again leaves it in place.
    const CityEditor::ActorRef old = e.selected_actor;
    // Cleared before the pick, so a click that meets nothing deselects.
    e.selected_actor = {};
    e.selected_emitter = 0;
    float hit[3];
    Plane* p = editor_pick(mouse.x, mouse.y, hit, nullptr, kActorMeshes);
    if (Actor* a = p ? p->owner_actor() : nullptr) {
      // Only actors of kind 0 become the selection, but the script report below also runs for an
      // actor of another kind.
      if (a->kind == 0) e.selected_actor = editor_ref(a);
      // An item's script is its particle script.
      const Item* item = selected_item(*a);
      if (item && item_res.has_id(item->item_id)) {
        const ItemInfo& info = item_res[item->item_id];
        // The class number is checked against 1 to class_count() before it is used to fetch the
        // class name for the message.
        if (info.particle_file[0] && info.item_class >= 1 && info.item_class <= item_res.class_count())
          tool_message(std::string(item_res.get_item_class(info.item_class).name) + " uses script \"" +
                       info.particle_file + "\"");
      }
    }
    // The pre-render makes the old selection anew in its own colours.
    if (old.actor != e.selected_actor.actor || old.slot != e.selected_actor.slot)
      if (Actor* was = editor_actor(old)) release_actor(was);
    if (!editor_actor(e.selected_actor))
      tool_message("No object selected.");
    else if (!(e.selected_emitter > 0 && view_actor_list[e.selected_emitter]))
      tool_message("The selected object does not have a particle emitter.");
  }
  // Outside the click branch, so the tint is applied on calls without a click too, for as long as
  // the reference still resolves to an actor with a plane.
  if (Actor* s = editor_actor(e.selected_actor); s && s->plane) tint_mesh(*s->plane, kSelectionRed);
}

// ---- curves ------------------------------------------------------------------------

void CityView::draw_curves() {
  CityEditor& e = editor;
  City* c = get_city();
  if (!c || !view3d) return;
  const bool modifiers = editor_input::shift() || editor_input::ctrl() || editor_input::alt();
  if (!modifiers && editor_input::clicked(*view3d) && e.curve_point_count < 4) {
    float x = 0, y = 0;
    if (screen_to_ground(mouse.button[0].down_x, mouse.button[0].down_y, &x, &y, 0)) {
      float* p = e.curve_points[e.curve_point_count++];
      // The pointer is resolved on the plane at height 0, but the point is stored at height 1.
      p[0] = x, p[1] = y, p[2] = 1.0f;
    }
  }
  const u8 needed = e.curve_kind == 0 ? 2 : 4;
  // At least, not exactly, because the kind can change halfway: three points placed for a Bezier
  // curve and then kind 0 make a straight from the first two, and the third is dropped.
  if (e.curve_point_count >= needed) {
    const float(*p)[3] = e.curve_points;
    if (e.curve_kind == 0)
      curve_array.add_straight(tool_point(p[0]), tool_point(p[1]), i16(city), 0);
    else
      curve_array.add_bezier(tool_point(p[0]), tool_point(p[1]), tool_point(p[2]), tool_point(p[3]), i16(city), 0);
    // The next curve starts where this one ends.
    std::copy(p[needed - 1], p[needed - 1] + 3, e.curve_points[0]);
    // With the end kept as point 0, a chain of straights takes two clicks for the first and one
    // for each that follows; a chain of Beziers takes four and then three.
    e.curve_point_count = 1;
  }

  float marker[3];
  // A lone point has no segment, so the loop below would not draw it.
  if (e.curve_point_count == 1 && e.curve_numbers)
    draw_point_marker(marker, tool_point(e.curve_points[0]), kCurvePointPink, 0, kCurveMarkerHalf);
  // Draws nothing for zero or one point. An inner point is drawn twice, as the end of one segment
  // and the start of the next, with the same number both times.
  for (i32 i = 0; i + 1 < e.curve_point_count; ++i) {
    const Vector3 a = tool_point(e.curve_points[i]), b = tool_point(e.curve_points[i + 1]);
    draw_point_marker(marker, a, kCurvePointPink, i, kCurveMarkerHalf);
    draw_point_marker(marker, b, kCurvePointPink, i + 1, kCurveMarkerHalf);
    add_overlay_line(a, b, kCurveSegmentRed);
  }
  for_city_curves(*c, [&](Curve& cv) {
    add_curve_overlay(cv, kCurveBlue, e.curve_numbers != 0);
    return false;
  });
}

void CityView::edit_curves() {
  CityEditor& e = editor;
  City* c = get_city();
  if (!c || !view3d) return;
  View3D& v = *view3d;
  const bool shift_or_alt = editor_input::shift() || editor_input::alt();
  const i32 px = mouse.button[0].down_x, py = mouse.button[0].down_y;
  // Looks the pick up again on each use instead of keeping a pointer between calls, and gives null
  // if the curve is gone or the index is out of its range. The reference is set only when a curve
  // is returned, and it points into that curve, so writing through it changes the curve.
  auto picked = [&](Vector3*& point) -> Curve* {
    Curve* cv = e.picked_curve > 0 ? curve_array[e.picked_curve] : nullptr;
    Vector3* pts[4];
    u8* flags[4];
    if (!cv || e.picked_index < 0 || e.picked_index >= cv->points(pts, flags)) return nullptr;
    point = pts[e.picked_index];
    return cv;
  };
  auto clear_pick = [&] {
    e.picked_curve = 0;
    e.picked_index = -1;
    e.picked_number = 0;
  };
  // Every curve with a control point at the screen point, in turn; the
  // first call after all were deselected unless Ctrl is held.
  auto for_curves_under = [&](i32 sx, i32 sy, const auto& fn) {
    // pick_point works in viewport coordinates, so the screen point is converted first; if that
    // fails, nothing is picked or deselected.
    i32 vx = 0, vy = 0;
    if (!v.screen_to_viewport(sx, sy, &vx, &vy)) return;
    bool first = true;
    for_city_curves(*c, [&](Curve& cv) {
      i32 which = 0;
      u8* flag = cv.pick_point(vx, vy, v, which);
      if (!flag) return false;
      // Deselecting waits for the first hit, so a click on empty ground keeps the selection. It
      // comes before the callback, so a plain click on a selected point clears the flag and then
      // toggles it back on; with Ctrl the same click turns it off.
      if (first && !editor_input::ctrl()) for_city_curves(*c, [](Curve& other) { return other.select_none(), false; });
      first = false;
      fn(cv, flag);
      return false;
    });
  };

  Vector3* point = nullptr;
  // 1. The drag: the picked point follows the pointer on the drag plane,
  // and the selected points of every curve move with it.
  if (mouse.button_held(0) && !shift_or_alt) {
    // A point is looked for only while none is held, and at the press position, so dragging across
    // other points does not change the target. The first curve found wins, which is the one latest
    // in the city's list.
    i32 vx = 0, vy = 0;
    if (!picked(point) && v.screen_to_viewport(px, py, &vx, &vy))
      for_city_curves(*c, [&](Curve& cv) {
        i32 which = 0;
        const u8* flag = cv.pick_point(vx, vy, v, which);
        if (!flag) return false;
        e.picked_curve = cv.number;
        e.picked_index = point_index(cv, flag);
        e.picked_number = u8(which);
        return true;
      });
    if (picked(point)) {
      const Vector3 from = *point;
      // Starts as the point itself because the plane modes each write two coordinates: mode 1
      // leaves z alone, mode 2 leaves x and mode 3 leaves y.
      float to[3] = {from.x, from.y, from.z};
      bool on_plane = false;
      switch (e.drag_plane) {
        // Drags on a plane through the point that faces the camera, with the ray through the
        // middle of the view as its normal.
        case 0: {
          float centre[6];
          if (!view_ray((v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2, centre)) break;
          Vector3 n(centre[3] - centre[0], centre[4] - centre[1], centre[5] - centre[2]);
          const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
          if (len == 0) break;
          n = n * (1.0f / len);
          // The fourth term makes the plane pass through the point: with normal (0, 0, 1) and a
          // point at z = 5 it is -5, so n * p + d is 0 there.
          const float plane[4] = {n.x, n.y, n.z, -(n.x * from.x + n.y * from.y + n.z * from.z)};
          on_plane = screen_to_plane(mouse.x, mouse.y, to, plane);
          break;
        }
        case 1:
          on_plane = screen_to_ground(mouse.x, mouse.y, &to[0], &to[1], from.z);
          break;
        case 2:
          on_plane = screen_to_plane_x(mouse.x, mouse.y, from.x, &to[1], &to[2]);
          break;
        case 3:
          on_plane = screen_to_plane_y(mouse.x, mouse.y, &to[0], from.y, &to[2]);
          break;
        default:
          break;
      }
      if (on_plane) {
        const Vector3 delta = tool_point(to) - from;
        for_city_curves(*c, [&](Curve& cv) { return cv.move_selected(delta), false; });
      }
    }
  }
  // 2. The selection rectangle while the press lasts.
  if (mouse.button_held(0) && !picked(point))
    view_2d.put_outline(i16(std::min(px, mouse.x)), i16(std::min(py, mouse.y)), i16(std::max(px, mouse.x)),
                        i16(std::max(py, mouse.y)), kCurveRectangle, 1);
  // 3. A right click selects whole curves; 4. a quick click toggles points.
  if (!shift_or_alt && editor_input::right_clicked(v))
    for_curves_under(mouse.button[1].down_x, mouse.button[1].down_y, [](Curve& cv, u8*) { cv.select_all(); });
  // Kept for the release step too, where a quick click must not also count as a selection
  // rectangle.
  const bool quick = editor_input::clicked(v);
  if (!shift_or_alt && quick) for_curves_under(px, py, [](Curve&, u8* flag) { *flag = !*flag; });
  // 5 and 6. The end of a press.
  if (mouse.release_event(0) == 1) {
    if (Curve* cv = picked(point)) {
      if (e.curve_snap == 1) {
        float hit[3];
        // Snap 1 puts the point where the pointer meets an actor; with no hit the point stays
        // where the drag left it.
        if (pick_actor(mouse.x, mouse.y, hit, ~0u, ~0u)) {
          *point = tool_point(hit);
          // The point was written directly, past the curve's own methods, so the curve has to be
          // updated afterwards.
          cv->update();
        }
      } else if (e.curve_snap == 2) {
        i32 vx = 0, vy = 0;
        // Snap 2 searches at the point's own place on the screen, not at the pointer, which may be
        // some way off it.
        if (v.project_point(D3DVECTOR{point->x, point->y, point->z}, &vx, &vy, nullptr))
          for_city_curves(*c, [&](Curve& other) {
            // Without this the search could find the dragged point itself.
            if (&other == cv) return false;
            i32 which = 0;
            const u8* flag = other.pick_point(vx, vy, v, which);
            // Only the start or end of another curve is accepted, not a control point between
            // them. The coordinates are copied exactly, so the two curves meet without a gap.
            if (!flag || (which != 1 && which != 2)) return false;
            *point = which == 1 ? other.start : other.end;
            cv->update();
            return true;
          });
      }
      // Without this the next press would go on moving the old point, since a held pick suppresses
      // the search for a new one.
      clear_pick();
    } else if (!quick && (mouse.button[0].up_x != px || mouse.button[0].up_y != py)) {
      i32 ax = 0, ay = 0, bx = 0, by = 0;
      if (v.screen_to_viewport(px, py, &ax, &ay) &&
          v.screen_to_viewport(mouse.button[0].up_x, mouse.button[0].up_y, &bx, &by)) {
        // Unlike a click, a rectangle that encloses nothing still clears the selection. After the
        // clearing, toggling can only select; with Ctrl it inverts the points inside and leaves
        // the others.
        if (!editor_input::ctrl()) for_city_curves(*c, [](Curve& cv) { return cv.select_none(), false; });
        for_city_curves(*c, [&](Curve& cv) {
          // The drag may run in any direction, so the corners are put in order first.
          cv.toggle_in_rect(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), v);
          return false;
        });
      }
    }
  }
  // 7. The curves and their selected points.
  for_city_curves(*c, [&](Curve& cv) {
    add_curve_overlay(cv, kCurveBlue, e.curve_numbers != 0);
    float marker[3];
    CurveBezier* bezier = cv.as_bezier();
    if (cv.start_selected) draw_point_marker(marker, cv.start, kCurveSelectedGreen, 0, kCurveMarkerHalf);
    // The end is numbered after the control points: 3 on a Bezier curve, whose controls are 1 and
    // 2, and 1 on a straight.
    if (cv.end_selected) draw_point_marker(marker, cv.end, kCurveSelectedGreen, bezier ? 3 : 1, kCurveMarkerHalf);
    if (bezier && bezier->control1_selected)
      draw_point_marker(marker, bezier->control1, kCurveSelectedGreen, 1, kCurveMarkerHalf);
    if (bezier && bezier->control2_selected)
      draw_point_marker(marker, bezier->control2, kCurveSelectedGreen, 2, kCurveMarkerHalf);
    return false;
  });
}

// ---- the building-mesh box ------------------------------------------------------

void CityView::edit_building_mesh() {
  CityEditor& e = editor;
  if (!get_city() || !view3d) return;
  View3D& v = *view3d;
  const bool shift = editor_input::shift(), ctrl = editor_input::ctrl(), alt = editor_input::alt();
  // Letting go of Shift at any stage abandons the box.
  if (!shift) e.mesh_state = 0;
  // The steps are 0 for no box, 1 for sizing the base and 2 for the height. Branches test the step
  // as it was on entry, so the click that starts a box cannot also finish it in the same call.
  const u8 was = e.mesh_state;
  const bool click = editor_input::clicked(v), press = editor_input::pressed(v);
  const i32 px = mouse.button[0].down_x, py = mouse.button[0].down_y;
  const float g = e.mesh_grid, s = e.mesh_height_step;
  // The anchor is snapped down and the moving corner up, so a box covers at least one grid cell:
  // with a grid of 10 and both points at x = 12, it runs from 10 to 20.
  auto snap_down = [g](float x) { return g != 0 ? std::floor(x / g) * g : x; };
  // Moves on to the next multiple even from an exact one: with a step of 10, 12 gives 20 and 20
  // gives 30. A step of 0 leaves the value alone.
  auto snap_up = [](float x, float step) { return step != 0 ? std::floor(x / step + 1) * step : x; };

  if (was == 0 && click && shift && !ctrl && !alt) {
    float hit[3];
    float x = 0, y = 0;
    if (pick_actor(px, py, hit, 1u << 4, ~0u)) {
      std::copy(hit, hit + 3, e.mesh_anchor);
    } else if (screen_to_ground(px, py, &x, &y, 0)) {
      e.mesh_anchor[0] = x, e.mesh_anchor[1] = y, e.mesh_anchor[2] = 0;
    } else {
      return;
    }
    e.mesh_anchor[0] = snap_down(e.mesh_anchor[0]);
    e.mesh_anchor[1] = snap_down(e.mesh_anchor[1]);
    // The box starts with no extent. Its height stays zero through step 1, so a click that ends it
    // there fails the size test below.
    std::copy(e.mesh_anchor, e.mesh_anchor + 3, e.mesh_corner);
    e.mesh_state = 1;
  } else if (was == 0 && click && !shift && ctrl != alt) {
    // A face of the mesh actor under the press: Ctrl switches it, Alt
    // splits it at the hit point.
    Actor* mesh_actor = editor_actor(e.mesh_actor);
    float seg[6];
    i32 triangle = 0;
    float t = 0;
    if (mesh_actor && mesh_actor->plane && e.building_mesh && view_ray(px, py, seg))
      triangle = mesh_actor->plane->intersect_ray(&t, seg, true);
    // The plane reports a triangle and a ray parameter but not a building part, so the part is
    // found again from the parameter.
    if (const i32 slot = triangle ? part_hit(*e.building_mesh, seg, t) : 0) {
      if (ctrl) {
        BuildingMeshPart& part = *e.building_mesh->part(slot);
        part.selected = part.selected ? 0 : 1;
      } else {
        // The hit point by interpolation along the ray: from 0 to 10 with t = 0.25 it is 2.5.
        const Vector3 at(seg[0] + (seg[3] - seg[0]) * t, seg[1] + (seg[4] - seg[1]) * t,
                         seg[2] + (seg[5] - seg[2]) * t);
        e.building_mesh->split_part(slot, at);
      }
      e.mesh_stale = 1;
    }
  } else if (was == 1) {
    float x = 0, y = 0;
    // Measured on the horizontal plane at the anchor's height, so a base begun on a roof follows
    // the pointer at roof level. If the pointer misses that plane, the corner keeps its last
    // place.
    if (screen_to_ground(mouse.x, mouse.y, &x, &y, e.mesh_anchor[2]))
      e.mesh_corner[0] = snap_up(x, g), e.mesh_corner[1] = snap_up(y, g);
    if (press) e.mesh_state = 2;
  } else if (was == 2 && !press) {
    // Screen y grows downwards, so moving the pointer above the press gives a positive height.
    // This runs before the closing test, so the final click uses the latest height.
    const float h = float(py - mouse.y) * installed_camera().dist / kPixelsPerHeight;
    e.mesh_corner[2] = snap_up(h, s);
    if (e.mesh_box_kind == 1) e.mesh_facing = view_facing(installed_camera().h_dir, e.mesh_facing_source != 0);
  }

  // The end of the box: its faces become parts of the building mesh.
  if ((was == 1 || was == 2) && click) {
    e.mesh_state = 0;
    // The corner may lie on either side of the anchor, so the bounds are sorted before walls are
    // built from them.
    const float x1 = std::min(e.mesh_anchor[0], e.mesh_corner[0]), x2 = std::max(e.mesh_anchor[0], e.mesh_corner[0]);
    const float y1 = std::min(e.mesh_anchor[1], e.mesh_corner[1]), y2 = std::max(e.mesh_anchor[1], e.mesh_corner[1]);
    const float z1 = std::min(e.mesh_anchor[2], e.mesh_corner[2]), z2 = std::max(e.mesh_anchor[2], e.mesh_corner[2]);
    // The strict comparisons matter when the grid or height step is 0, because the other tests
    // would then accept a box with no width or height.
    const bool big_enough = x2 - x1 >= g && y2 - y1 >= g && z2 - z1 >= s && x2 > x1 && y2 > y1 && z2 > z1;
    if (big_enough) {
      if (!e.building_mesh) e.building_mesh = new BuildingMesh;
      // How many grid squares a side spans, rounded and at least 1: with a grid of 10, 47 gives 5
      // and 3 gives 1. Heights are counted with the grid too, not with the height step.
      auto squares = [g](float length) { return i16(g != 0 ? std::max(1L, std::lround(length / g)) : 1); };
      const float xs[2] = {x1, x2}, ys[2] = {y1, y2};
      auto add_wall = [&](i32 facing) {
        // Facing 0 reads {0, 0, 1, 0}: left end (x1, y2), right end (x1, y1), the side at x1. Odd
        // facings join opposite corners, giving a diagonal wall.
        const i32* k = kWallEnds[facing];
        const Vector3 left(xs[k[0]], ys[k[2]], 0), right(xs[k[1]], ys[k[3]], 0);
        // This corner order must agree with the two triangles that part_hit tests.
        const Vector3 corners[4] = {
            {left.x, left.y, z2}, {left.x, left.y, z1}, {right.x, right.y, z2}, {right.x, right.y, z1}};
        const float length = std::hypot(right.x - left.x, right.y - left.y);
        e.building_mesh->add_part(corners, 2, 1, squares(length), squares(z2 - z1), kMeshTexture, 0, 0);
      };
      if (e.mesh_box_kind == 1) {
        add_wall(e.mesh_facing % 8);
      } else {
        // The even facings are the four sides of the box. A roof is added after them, but no
        // floor.
        for (i32 facing : {0, 2, 4, 6}) add_wall(facing);
        const Vector3 roof[4] = {{x1, y2, z2}, {x1, y1, z2}, {x2, y2, z2}, {x2, y1, z2}};
        e.building_mesh->add_part(roof, 2, 1, squares(x2 - x1), squares(y2 - y1), kMeshTexture, 0, 0);
      }
      e.mesh_stale = 1;
    }
  }

  // A stale model is built anew; one that does not build keeps the old.
  if (e.mesh_stale && e.building_mesh && e.building_mesh->part_count() > 0) {
    // Cleared before the build, so parts that do not build are tried once and reported once, until
    // another edit marks the model stale.
    e.mesh_stale = 0;
    // One node of its own: an actor's copy takes the vertices from it when
    // it first changes them.
    auto* mesh = new Plane(1, 0);
    mesh->init(0, 0, 0, 1);
    e.building_mesh->build_plane(*mesh, e.mesh_build_switch);
    if (mesh->triangle_count == 0) {
      delete mesh;
      tool_message("The building mesh could not be built from its parts.");
    } else {
      // The old actor is released before the model it was created from is deleted, and the new
      // actor comes last, from the new model.
      if (Actor* old = editor_actor(e.mesh_actor)) release_actor(old);
      delete e.mesh_model;
      e.mesh_model = new ActorDef;
      e.mesh_model->create_from_plane(mesh, nullptr);
      e.mesh_actor = editor_ref(create_object_actor(e.mesh_model, -1, nullptr));
    }
  }

  // The box being sized, with its two upright edges.
  if (e.mesh_state == 1 || e.mesh_state == 2) {
    // Uses the step as it now stands, so a box begun in this call is drawn at once and one just
    // finished is not. The lower bounds fill the first three values and the upper bounds the last
    // three.
    float box[6];
    for (int i = 0; i < 3; ++i) {
      box[i] = std::min(e.mesh_anchor[i], e.mesh_corner[i]);
      box[3 + i] = std::max(e.mesh_anchor[i], e.mesh_corner[i]);
    }
    ColorRGBA faces[6];
    std::fill(faces, faces + 6, kMeshBoxGreen);
    add_overlay_box(box, faces);
    add_overlay_line(Vector3(e.mesh_anchor[0], e.mesh_anchor[1], box[2]),
                     Vector3(e.mesh_anchor[0], e.mesh_anchor[1], box[5]), kMeshEdgeOrange);
    add_overlay_line(Vector3(e.mesh_corner[0], e.mesh_corner[1], box[2]),
                     Vector3(e.mesh_corner[0], e.mesh_corner[1], box[5]), kMeshEdgeOrange);
  }
}
