/*
 * Tests and clips what is seen through quads that join two sectors, and walks the sectors outward
 * from the one holding the camera. A portal needs its corners before it is linked, because the
 * corner plane decides which sector is front and which is back. The walk first opens portals and
 * counts the ways into each sector, then hands clip planes on from sector to sector and drops
 * those that lose their last way in. Its working state sits in the sectors and portals themselves,
 * so two walks over one scene must not overlap.
 */
#include "scene/scene_portal.h"

#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"

namespace {

Vector3 scene_portal_cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

PlaneEq negated(const PlaneEq& p) { return PlaneEq(-p.a, -p.b, -p.c, -p.d); }

Vector3 centre_of(const Vector3* corners) { return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f; }

// Whether the four corners go around the quad: every turn points the way
// the first one does.
bool goes_around(const Vector3* c) {
  Vector3 turns[4];
  // Each turn is the cross product of two consecutive edges. The order (0,0) (1,0) (1,1) (0,1)
  // gives z = 1 four times; (0,0) (1,0) (0,1) (1,1) gives 1, then -1, and is refused. A zero turn
  // passes.
  for (i32 k = 0; k < 4; ++k) turns[k] = scene_portal_cross(c[(k + 1) & 3] - c[k], c[(k + 2) & 3] - c[(k + 1) & 3]);
  for (i32 k = 1; k < 4; ++k)
    if (dot(turns[0], turns[k]) < 0) return false;
  return true;
}

}  // namespace

void ScenePortal::set_corners(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4) {
  // A bow-tie order is straightened by the one swap that makes the corners
  // go around; an order that already does is kept.
  const Vector3 orders[3][4] = {{p1, p2, p3, p4}, {p1, p3, p2, p4}, {p1, p2, p4, p3}};
  // Stays at the given order when none of the three goes around.
  i32 pick = 0;
  for (i32 i = 0; i < 3; ++i)
    if (goes_around(orders[i])) {
      pick = i;
      break;
    }
  for (i32 k = 0; k < 4; ++k) corners[k] = orders[pick][k];
  plane_from_points(plane, corners[0], corners[1], corners[2]);
  box = BoundBox{};
  for (const Vector3& c : corners) box.add_point(c);
}

bool ScenePortal::link(SceneSector* a, u8 a_open, SceneSector* b, u8 b_open) {
  if (!a || !b) return false;
  a->add_portal(this);
  if (b != a) b->add_portal(this);
  Vector3 c;
  a->box.center(c);
  // Only the centre of `a` is tested: at distance -2 it becomes the back and `b` the front, while
  // exactly 0 counts as front. Each open flag stays with its sector.
  if (plane_dot_coord(plane, c) < 0) {
    front = b, front_open = b_open;
    back = a, back_open = a_open;
  } else {
    front = a, front_open = a_open;
    back = b, back_open = b_open;
  }
  return true;
}

SceneSector* ScenePortal::other(const SceneSector* s) const {
  if (s == front) return back;
  if (s == back) return front;
  return nullptr;
}

bool ScenePortal::can_see(const SceneSector* from, View3D& view) const {
  view.update_matrices();
  const float side = plane_dot_coord(plane, view.eye);
  // The flag that counts is that of the sector being entered, and the eye must be strictly on the
  // side being left. A `from` on neither side gets the box test alone.
  if (from && from == front) {
    if (!back_open || !(side > 0)) return false;
  } else if (from && from == back) {
    if (!front_open || !(side < 0)) return false;
  }
  return view.test_box_no_near(box) != View3D::kOutside;
}

// Fails only when the whole box lies behind a single plane, so a box outside a corner of the
// opening can still pass. With no planes it is true.
bool ScenePortal::box_inside_planes(const PlaneEq* planes, i32 count) const {
  for (i32 i = 0; i < count; ++i)
    if (plane_box_max_dist(planes[i], box) < 0) return false;
  return true;
}

// Builds the planes bounding what is seen through the quad. `out` is written before the last reads
// of `in`, so the two arrays must not overlap.
void ScenePortal::clip_planes(const SceneSector* from, View3D& view, const PlaneEq* in, i32 in_count, PlaneEq* out,
                              i32* out_count) const {
  *out_count = 0;
  if (!can_see(from, view)) return;
  if (in_count > SceneSector::kMaxClipPlanes) in_count = SceneSector::kMaxClipPlanes;
  u32 frustum_mask[4] = {}, in_mask[4] = {};
  for (i32 k = 0; k < 4; ++k) {
    for (i32 j = 1; j < 6; ++j) {
      PlaneEq f;
      if (view.get_frustum_plane(j, &f) && plane_dot_coord(f, corners[k]) < 0) frustum_mask[k] |= 1u << j;
    }
    for (i32 j = 0; j < in_count; ++j)
      if (plane_dot_coord(in[j], corners[k]) < 0) in_mask[k] |= 1u << j;
  }
  PlaneEq turn;
  plane_from_points(turn, view.eye, corners[0], corners[1]);
  // The corners go around, so one test against the centre settles the sign for all four edge
  // planes: the opening ends up on their positive side.
  const bool flip = plane_dot_coord(turn, centre_of(corners)) < 0;
  u32 keep_in = 0;
  i32 n = 0;
  for (i32 k = 0; k < 4; ++k) {
    const i32 k2 = (k + 1) & 3;
    // An edge wholly behind an incoming plane is already cut away, so that plane is kept instead:
    // masks 6 and 2 share bit 1 and keep in[1]. An edge wholly outside one frustum plane needs no
    // plane of its own.
    if (const u32 shared = in_mask[k] & in_mask[k2]) {
      keep_in |= shared;
    } else if (!(frustum_mask[k] & frustum_mask[k2]) && n < SceneSector::kMaxClipPlanes) {
      PlaneEq e;
      plane_from_points(e, view.eye, corners[k], corners[k2]);
      out[n++] = flip ? negated(e) : e;
    }
  }
  // Edge planes take the slots first. A plane that no longer fits only leaves the opening wider,
  // so nothing visible is lost.
  for (i32 j = 0; j < in_count && n < SceneSector::kMaxClipPlanes; ++j)
    if (keep_in & (1u << j)) out[n++] = in[j];
  *out_count = n;
}

bool ScenePortal::setup_view(View3D& view, View3D& target) const {
  // Relies on the camera sector that walk_portals stored in the view.
  SceneSector* from = view.camera_sector;
  if (!other(from) || !can_see(from, view)) return false;
  if (!target.has_surfaces()) target.init();
  target.set_camera(&view.camera);
  target.set_viewport(view.colour_surface, view.depth_surface, view.x1, view.y1, view.x2, view.y2);
  target.set_projection(view.near, view.far_perspective, view.far_orthographic);
  target.set_clear(view.clear_colour_flag, view.clear_depth_flag, view.clear_colour);
  target.set_scene(view.scene);
  target.set_near_test(view.near_test);
  for (i32 i = 0; i < 6; ++i) target.camera_bounds[i] = view.camera_bounds[i];
  target.enable_fog(view.fog_on);
  target.set_fog_mode(view.fog_kind);
  target.fog_colour = view.fog_colour;
  target.set_fog_range(view.fog_start, view.fog_end);
  target.set_height_fog(view.fog_density, view.fog_top, view.fog_bottom);
  target.invalidate();
  target.update_matrices();
  target.clear_clip_planes();
  // The planes pass through the eye, which bounds the opening only when sight lines meet there;
  // other cameras get no clip planes.
  if (view.camera.type == Camera3D::kPerspective) {
    const Vector3 centre = centre_of(corners);
    for (i32 k = 0; k < 4; ++k) {
      PlaneEq e;
      plane_from_points(e, view.eye, corners[k], corners[(k + 1) & 3]);
      target.add_clip_plane(plane_dot_coord(e, centre) < 0 ? negated(e) : e);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The walk

namespace {

// The portal carries visibility out of `s` into its other side.
bool leads_out_of(const ScenePortal& p, const SceneSector* s) {
  // `toward_back` records the direction of travel, so an open portal leads out of just one of its
  // two sides.
  return p.open && (p.toward_back ? p.front == s : p.back == s);
}

}  // namespace

void Scene::walk_portals(View3D& view) {
  visible_sectors.clear();
  view.update_matrices();
  SceneSector* camera_sector = nullptr;
  // Without a break, the last listed sector wins where boxes overlap.
  for (SceneSector* s : sectors)
    if (s->box.contains_point(view.eye)) camera_sector = s;
  view.camera_sector = camera_sector;
  if (!camera_sector) return;

  for (SceneSector* s : sectors) {
    s->walk_done = s->walk_reached = 0;
    s->portal_visits = 0;
    for (ScenePortal* p : s->portals) p->processed = p->open = 0;
  }
  build_sector_tree();
  camera_sector->clip_plane_count = 0;
  for (i32 i = 0; i < view.clip_plane_count() && i < SceneSector::kMaxClipPlanes; ++i)
    view.get_clip_plane(i, &camera_sector->clip_planes[camera_sector->clip_plane_count++]);
  // This visit stands for the camera rather than a portal, so closing portals cannot bring the
  // count to 0 and remove the camera's sector.
  camera_sector->portal_visits = 1;
  camera_sector->walk_reached = 1;
  visible_sectors.push_back(camera_sector);

  // Spread: every sector seen through an open portal joins the list.
  for (i32 i = 0; i < visible_sectors.size(); ++i) {
    SceneSector* s = visible_sectors[i];
    for (ScenePortal* p : s->portals) {
      SceneSector* o = p->other(s);
      // An open portal is skipped, so it is crossed in one direction only and counted once.
      if (p->open || !o || !p->can_see(s, view)) continue;
      if (o->portal_visits == 0) visible_sectors.push_back(o);
      p->open = 1;
      p->toward_back = o != p->front;
      ++o->portal_visits;
    }
  }

  // Resolve: a sector is reached (and given its planes) once only one open
  // portal leads into it; a sweep without change forces the first waiting
  // sector in unclipped. Every change closes, processes or removes
  // something, so the sweeps end.
  i32 resolved = 1;
  while (resolved < visible_sectors.size()) {
    i32 changes = 0;
    SceneSector* waiting = nullptr;
    for (i32 i = 0; i < visible_sectors.size();) {
      SceneSector* s = visible_sectors[i];
      // With no way in left, the sector goes and the portals leading out of it close, which may
      // strand further sectors in turn. The index stays put because another sector now occupies
      // that slot.
      if (s->portal_visits <= 0) {
        visible_sectors.erase(i);
        for (ScenePortal* p : s->portals) {
          SceneSector* o = p->other(s);
          if (!o || !leads_out_of(*p, s)) continue;
          p->open = 0;
          --o->portal_visits;
        }
        ++changes;
        continue;
      }
      if (s->walk_reached && !s->walk_done) {
        s->walk_done = 1;
        for (ScenePortal* p : s->portals) {
          if (p->processed) continue;
          SceneSector* o = p->other(s);
          if (o && !o->walk_reached && leads_out_of(*p, s)) {
            if (!p->box_inside_planes(s->clip_planes, s->clip_plane_count)) {
              p->open = 0;
              --o->portal_visits;
            } else if (o->portal_visits == 1) {
              // With a single way in, the planes of `s` narrowed by this portal describe all that
              // can be seen of `o`.
              p->clip_planes(s, view, s->clip_planes, s->clip_plane_count, o->clip_planes, &o->clip_plane_count);
              o->walk_reached = 1;
              ++resolved;
            } else {
              s->walk_done = 0;  // more ways in: wait
              continue;
            }
            p->processed = 1;
            // The portal comes from a sector that nothing leads into any more, so it no longer
            // counts as a way into `s`.
            ++changes;
          } else if (o && leads_out_of(*p, o) && o->portal_visits <= 0) {
            --s->portal_visits;
            p->open = 0;
            p->processed = 1;
            ++changes;
          } else {
            s->walk_done = 0;
          }
        }
      }
      if (!waiting && !s->walk_reached && !s->walk_done) waiting = s;
      ++i;
    }
    if (changes) continue;
    // Sweeps stall on loops: if the camera opens A, A opens B and B opens D, which opens A, then A
    // has two ways in and waits for D, which waits for A.
    if (!waiting) break;
    // No planes means no narrowing, so the forced sector may show too much but never too little.
    waiting->clip_plane_count = 0;
    waiting->walk_reached = 1;
    ++resolved;
  }
}
