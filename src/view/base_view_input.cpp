// The camera input of the views (scroll, zoom, turn), following a unit, the
// two camera forms, screen points on world planes and picking.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "core/err.h"
#include "core/float_math.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/game_play_res.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/skin.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "view/base_view.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "view/view_ray.h"
#include "world/city/city.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

u32 BaseView::scroll_clock = 0;

namespace {

constexpr const char* kTuningSection = "MOUSEVAR";
constexpr float kMaxTurn = 2.96706f;  // 170 degrees a frame
constexpr float kFollowRaise = 36.0f;
constexpr float kOccluderGap = 10.0f;

ViewTuning tuning_pair(const char* key) { return BaseView::read_view_tuning(key); }

i32 tuning_int(const char* key) { return gameplay_int(game_play_res.value(kTuningSection, key)); }
float tuning_real(const char* key) { return float(gameplay_real(game_play_res.value(kTuningSection, key))); }

// The configured speed: 5 leaves every amount as it is.
float speed_factor() { return float(i8(game_config.scroll_speed)) * 0.2f; }

bool shift_held() { return (mouse.modifiers & key_mod::kShift) != 0; }
bool ctrl_held() { return (mouse.modifiers & key_mod::kCtrl) != 0; }
bool alt_held() { return (mouse.modifiers & key_mod::kLeftAlt) != 0; }

struct ScrollTuning {
  ViewTuning mf[2], mt[2], ap[2], dp[2];  // [0] drag, [1] edge and keys
  i32 move_time = 0;
  float decel = 0;
};

const ScrollTuning& scroll_tuning() {
  static const ScrollTuning t = [] {
    ScrollTuning s;
    s.mf[0] = tuning_pair("sc-lr-mf"), s.mf[1] = tuning_pair("sc-ed-mf");
    s.mt[0] = tuning_pair("sc-lr-mt"), s.mt[1] = tuning_pair("sc-ed-mt");
    s.ap[0] = tuning_pair("sc-lr-ap"), s.ap[1] = tuning_pair("sc-ed-ap");
    s.dp[0] = tuning_pair("sc-lr-dp"), s.dp[1] = tuning_pair("sc-ed-dp");
    s.move_time = tuning_int("moveTime");
    s.decel = tuning_real("decelPer");
    return s;
  }();
  return t;
}

// Zoom and rotate keep copies of their own, read on first need.
struct PairTuning {
  ViewTuning a, b;
};
const PairTuning& zoom_tuning() {
  static const PairTuning t{tuning_pair("zm-mw-mf"), tuning_pair("zm-sd-mf")};
  return t;
}
const PairTuning& rotate_tuning() {
  static const PairTuning t{tuning_pair("rt-xh-mf"), tuning_pair("rt-yv-mf")};
  return t;
}
i32 move_time() {
  static const i32 v = tuning_int("moveTime");
  return v;
}
float decel_fraction() {
  static const float v = tuning_real("decelPer");
  return v;
}

// The segment point at t.
void segment_point(const float* seg, float t, float* out) {
  for (int a = 0; a < 3; ++a) out[a] = seg[a] + (seg[3 + a] - seg[a]) * t;
}

// t of the segment against nx x + ny y + nz z + w = 0; false when parallel
// or outside the segment.
bool segment_plane(const float* seg, const float* plane, float* t) {
  float start = plane[0] * seg[0] + plane[1] * seg[1] + plane[2] * seg[2] + plane[3];
  float end = plane[0] * seg[3] + plane[1] * seg[4] + plane[2] * seg[5] + plane[3];
  float denom = start - end;
  if (denom == 0.0f) return false;
  float s = start / denom;
  if (!(s >= 0.0f && s <= 1.0f)) return false;
  *t = s;
  return true;
}

}  // namespace

bool camera_differs(const Camera3D& a, const Camera3D& b) { return std::memcmp(&a, &b, sizeof(Camera3D)) != 0; }

ViewTuning BaseView::read_view_tuning(const char* key) {
  ViewTuning v;
  if (!parse_view_tuning(game_play_res.value(kTuningSection, key), v))
    err.fatal("GAMEPLAY.RES: key %s of section %s is not two values a/b", key, kTuningSection);
  return v;
}

bool parse_view_tuning(const char* text, ViewTuning& out) {
  float a = 0, b = 0;
  if (!text || std::sscanf(text, "%f/%f", &a, &b) != 2) return false;
  out.floor = a;
  out.city = b;
  return true;
}

// ---- committing --------------------------------------------------------------

BaseView::Commit BaseView::commit_camera(Camera3D proposed) {
  limit_camera(proposed);
  if (!camera_differs(proposed, cam_man->target_camera())) return Commit::unchanged;
  Camera3D current;
  view3d->get_camera(&current);
  if (!get_floor()) {
    if (City* c = city_view.get_city()) {
      // A camera already inside a box may move freely.
      const CameraEye from = orbit_to_eye(current), to = orbit_to_eye(proposed);
      if (!c->find_city_box(D3DVECTOR{from.eye_x, from.eye_y, from.eye_z}) &&
          c->find_city_box(D3DVECTOR{to.eye_x, to.eye_y, to.eye_z}))
        return Commit::refused;
    }
  }
  cam_man->start_move(current, proposed);
  cam_man->duration = move_time();
  cam_man->decel_fraction = decel_fraction();
  return Commit::moved;
}

// ---- scroll, zoom and rotate ---------------------------------------------------

void BaseView::scroll(bool ignore_arrows) {
  i32 dx = 0, dy = 0;
  bool edge = false;
  if (mouse.left_down && mouse.right_down) {
    const int last = mouse.button[1].down_time > mouse.button[0].down_time ? 1 : 0;
    dx = mouse.x - mouse.button[last].down_x;
    dy = mouse.y - mouse.button[last].down_y;
  } else {
    auto add = [&](bool on, i32& d, i32 step) {
      if (!on) return;
      d += step;
      edge = true;
    };
    add(mouse.x <= 1, dx, -1);
    add(mouse.y <= 1, dy, -1);
    add(mouse.x >= screen_layout.width - 2, dx, 1);
    add(mouse.y >= screen_layout.height - 2, dy, 1);
    if (!ignore_arrows) {
      add(mouse.arrows & 0x01, dx, -1);
      add(mouse.arrows & 0x04, dy, -1);
      add(mouse.arrows & 0x02, dx, 1);
      add(mouse.arrows & 0x08, dy, 1);
    }
  }
  // Without scroll input the scroll ends, also while a modifier holds it
  // up: a clock left running would throw the next scroll far at its start.
  if (dx == 0 && dy == 0) {
    scroll_clock = 0;
    return;
  }
  if (shift_held() || ctrl_held() || alt_held()) return;
  const ScrollTuning& tune = scroll_tuning();
  const bool floor_shown = get_floor() != nullptr;
  const int k_set = edge ? 1 : 0;
  const u32 now = Misc::get_time();
  const float t = scroll_clock ? float_pow(float(now - scroll_clock), tune.ap[k_set].get(floor_shown)) : 1.0f;
  Camera3D camera;
  view3d->get_camera(&camera);
  const float k = float_pow(camera.dist, tune.dp[k_set].get(floor_shown)) * t * tune.mf[k_set].get(floor_shown);
  const float term = tune.mt[k_set].get(floor_shown);
  const float mx = (float(dx) * k + term) * speed_factor();
  const float my = (float(dy) * k + term) * speed_factor();
  camera.move(mx, my);
  commit_camera(camera);
  if (scroll_clock == 0) scroll_clock = now;
}

void BaseView::zoom() {
  if (ctrl_held() || alt_held()) return;
  const PairTuning& tune = zoom_tuning();
  const bool floor_shown = get_floor() != nullptr;
  float amount = 0;
  if (mouse.dz != 0 && i64(mouse.dz) * i64(mouse.prev_dz) >= 0 && !shift_held() && wheel_zoom_allowed())
    amount = float(-mouse.dz * mouse.wheel_granularity()) / 120.0f * tune.a.get(floor_shown);
  if (mouse.right_down && shift_held()) amount = float(mouse.y - mouse.button[1].down_y) * tune.b.get(floor_shown);
  if (amount == 0) return;
  Camera3D camera;
  view3d->get_camera(&camera);
  camera.dist += speed_factor() * amount;
  commit_camera(camera);
}

void BaseView::rotate() {
  if (shift_held() || ctrl_held() || alt_held()) return;
  if (!mouse.right_down || mouse.left_down) return;
  const PairTuning& tune = rotate_tuning();
  const bool floor_shown = get_floor() != nullptr;
  float dh = float(mouse.x - mouse.button[1].down_x) * tune.a.get(floor_shown);
  float dv = float(mouse.y - mouse.button[1].down_y) * tune.b.get(floor_shown);
  if (dh == 0 && dv == 0) return;
  dh = std::clamp(speed_factor() * dh, -kMaxTurn, kMaxTurn);
  dv = speed_factor() * dv;
  Camera3D camera;
  view3d->get_camera(&camera);
  camera.h_dir += dh;
  camera.v_dir -= dv;
  commit_camera(camera);
}

bool BaseView::wheel_zoom_allowed() const {
  PanelsApi& panels = panels_api();
  for (WheelPanel p : {WheelPanel::report, WheelPanel::chef, WheelPanel::recipe_book, WheelPanel::load_save_options,
                       WheelPanel::ingredient_buying, WheelPanel::exterior_upgrades, WheelPanel::restaurant_overview,
                       WheelPanel::customer, WheelPanel::interior_build})
    if (panels.takes_wheel(p)) return false;
  return true;
}

// ---- following a unit ----------------------------------------------------------

bool BaseView::camera_follow_unit(i32 unit, float distance, float angle) {
  follow_unit = unit;
  follow_distance = distance;
  if (unit <= 0 || unit > unit_array.size() || unit_array.is_deleted(unit)) {
    follow_unit = 0;
    return false;
  }
  if (!get_floor()) return false;
  Unit* u = unit_array[unit];
  if (this == &city_view && u->f.floor != u16(city_view.storey)) {
    if (Floor* storey = floor_array[u->f.floor]) city_view.enter_firm_floor(storey->owner_recno, storey->floor_no);
    return true;
  }
  Actor* actor = view_actor_list[i32(u->f.actor)];
  if (!actor) return true;
  BoundSphere sphere;
  actor->get_bounding_sphere(sphere, 1);
  Camera3D current;
  view3d->get_camera(&current);
  Camera3D proposed = current;
  proposed.x = sphere.center.x;
  proposed.y = sphere.center.y;
  proposed.z = sphere.center.z + kFollowRaise;
  proposed.v_dir = angle;
  proposed.dist = distance;
  if (kPullBeforeOccluders) pull_before_occluders(proposed, actor);
  if (camera_differs(proposed, current)) view3d->set_camera(&proposed);
  return true;
}

bool BaseView::pull_before_occluders(Camera3D& camera, const Actor* skip) {
  const CameraEye eye = orbit_to_eye(camera);
  const float seg[6] = {eye.eye_x, eye.eye_y, eye.eye_z, eye.x, eye.y, eye.z};
  float hit[3], t = 0;
  if (!nearest_hit(seg, hit, &t, ~0u, ~0u, skip)) return false;
  const float length = float_sqrt((seg[3] - seg[0]) * (seg[3] - seg[0]) + (seg[4] - seg[1]) * (seg[4] - seg[1]) +
                                  (seg[5] - seg[2]) * (seg[5] - seg[2]));
  camera.dist = std::max(1.0f, (1.0f - t) * length - kOccluderGap);
  return true;
}

// ---- camera forms ----------------------------------------------------------------

CameraEye BaseView::orbit_to_eye(const Camera3D& c) {
  const float d = c.dist == 0.0f ? 1.0f : c.dist;
  CameraEye e;
  e.type = c.type;
  e.x = c.x, e.y = c.y, e.z = c.z;
  e.eye_x = c.x - d * cos_float(c.v_dir) * cos_float(c.h_dir);
  e.eye_y = c.y - d * cos_float(c.v_dir) * sin_float(c.h_dir);
  e.eye_z = c.z + d * sin_float(c.v_dir);
  e.roll = c.roll;
  e.field = c.field;
  e.ortho_scale = c.ortho_scale;
  return e;
}

Camera3D BaseView::eye_to_orbit(const CameraEye& e) {
  Camera3D c;
  c.type = e.type;
  c.x = e.x, c.y = e.y, c.z = e.z;
  const float dx = e.x - e.eye_x, dy = e.y - e.eye_y, dz = e.eye_z - e.z;
  const float flat = float_sqrt(dx * dx + dy * dy);
  c.h_dir = float_atan2(dy, dx);
  c.v_dir = float_atan2(dz, flat);
  c.dist = float_sqrt(dx * dx + dy * dy + dz * dz);
  c.roll = e.roll;
  c.field = e.field;
  c.ortho_scale = e.ortho_scale;
  return c;
}

// ---- screen to plane -------------------------------------------------------------

bool BaseView::view_ray(i32 sx, i32 sy, float* segment) {
  i32 vx = 0, vy = 0;
  if (!view3d || !view3d->screen_to_viewport(sx, sy, &vx, &vy)) return false;
  view3d->unproject_point(vx, vy, segment);
  return true;
}

bool BaseView::screen_to_ground(i32 sx, i32 sy, float* out_x, float* out_y, float z) {
  const float plane[4] = {0, 0, 1, -z};
  float p[3];
  if (!screen_to_plane(sx, sy, p, plane)) return false;
  *out_x = p[0], *out_y = p[1];
  return true;
}

bool BaseView::screen_to_plane_x(i32 sx, i32 sy, float plane_x, float* out_y, float* out_z) {
  const float plane[4] = {1, 0, 0, -plane_x};
  float p[3];
  if (!screen_to_plane(sx, sy, p, plane)) return false;
  *out_y = p[1], *out_z = p[2];
  return true;
}

bool BaseView::screen_to_plane_y(i32 sx, i32 sy, float* out_x, float plane_y, float* out_z) {
  const float plane[4] = {0, 1, 0, -plane_y};
  float p[3];
  if (!screen_to_plane(sx, sy, p, plane)) return false;
  *out_x = p[0], *out_z = p[2];
  return true;
}

bool BaseView::screen_to_plane(i32 sx, i32 sy, float* out, const float* plane) {
  float seg[6], t = 0;
  if (!view_ray(sx, sy, seg) || !segment_plane(seg, plane, &t)) return false;
  segment_point(seg, t, out);
  return true;
}

// ---- picking ---------------------------------------------------------------------

// The ray against an actor's mesh as it is drawn. A skinned body's own
// vertices need not hold its pose (a batched body is deformed into its
// batch and goes on sharing its model's), so its skin gives them, over the
// bones as they stand. A mesh the card deforms, or whose format is never
// tested, answers as it is.
i32 BaseView::actor_mesh_hit(const Actor& a, float* t, const float* seg) {
  const Plane& p = *a.plane;
  const Plane& g = p.shares_geometry && p.geometry_source ? *p.geometry_source : p;
  const ActorDef* def = a.get_actor_def();
  Skin* skin = !a.multi_part && def && def->model ? def->model->skin : nullptr;
  if (skin && g.vertex_format != 6 && g.vertex_format != 7 && g.vertex_format != 8) {
    static thread_local std::vector<D3DVECTOR> posed;
    if (skin->deformed_positions(p, posed)) return p.intersect_ray_at(posed.data(), i32(posed.size()), t, seg, true);
  }
  return p.intersect_ray(t, seg, true);
}

Plane* BaseView::pick_actor(i32 sx, i32 sy, float* hit, u32 kind_mask, u32 owner_mask) {
  float seg[6], t = 0;
  if (!view_ray(sx, sy, seg)) return nullptr;
  return nearest_hit(seg, hit, &t, kind_mask, owner_mask, nullptr);
}

Plane* BaseView::nearest_hit(const float* seg, float* hit, float* t_best, u32 kind_mask, u32 owner_mask,
                             const Actor* skip) {
  Scene* scene = get_scene();
  if (!scene) return nullptr;
  // The sectors the ray meets, nearest entry first: a sector entered past
  // the best hit so far holds nothing nearer, so the walk stops there. Each
  // candidate keeps its place in the list walk (sectors from the last,
  // in each its own mesh and then its actors), so that of equal hits the
  // one that walk meets first wins, whatever order they are tested in.
  struct Met {
    float entry;
    i32 sector;
  };
  static thread_local std::vector<Met> met;
  met.clear();
  for (i32 n = scene->get_sector_count(); n >= 1; --n) {
    SceneSector* sector = scene->get_sector(n);
    float entry = 0;
    if (sector && segment_meets_box(seg, seg + 3, sector->box, &entry)) met.push_back({plain_picks ? 0 : entry, n});
  }
  // Stable: equal entries keep the list walk's order.
  std::stable_sort(met.begin(), met.end(), [](const Met& a, const Met& b) { return a.entry < b.entry; });
  Plane* best = nullptr;
  float best_t = 0;
  i32 best_sector = 0, best_rank = 0;
  auto consider = [&](Plane* p, float t, i32 sector, i32 rank) {
    // Ties go to the candidate the list walk meets first: the higher
    // sector, then the lower rank in it.
    const bool earlier = sector > best_sector || (sector == best_sector && rank < best_rank);
    if (!best || t < best_t || (t == best_t && earlier)) best = p, best_t = t, best_sector = sector, best_rank = rank;
  };
  auto kind_bit = [](const Plane* p) { return p->owner_kind < 32 ? 1u << p->owner_kind : 0u; };
  for (const Met& m : met) {
    if (best && m.entry > best_t) break;
    SceneSector* sector = scene->get_sector(m.sector);
    float t = 0;
    if (Plane* own = sector->main_plane;
        own && (kind_bit(own) & kind_mask) && own->is_renderable() && own->intersect_ray(&t, seg, true))
      consider(own, t, m.sector, 0);
    // The filters, then the visibility test (it steps fades), then the mesh.
    auto try_candidate = [&](Actor* a, i32 rank) {
      if (a == skip || !a->plane) return;
      const i32 type = a->owner_type();
      if (type == 20) return;  // item companions never pick
      if (!(kind_bit(a->plane) & kind_mask) || !((1u << (u32(type) % 32u)) & owner_mask)) return;
      if (!a->test_visible(view3d, 1)) return;
      if (actor_mesh_hit(*a, &t, seg)) consider(a->plane, t, m.sector, rank);
    };
    if (plain_picks) {
      // The list walk as first written: the chain, newest first, each
      // actor's sphere worked out afresh after the filters.
      i32 rank = 0;
      for (Actor* a = sector->get_first_actor(); a; a = a->get_prev_in_sector()) {
        ++rank;
        if (a == skip || !a->plane) continue;
        const i32 type = a->owner_type();
        if (type == 20) continue;
        if (!(kind_bit(a->plane) & kind_mask) || !((1u << (u32(type) % 32u)) & owner_mask)) continue;
        BoundSphere sphere;
        a->get_bounding_sphere(sphere, 1);
        if (!segment_meets_sphere(seg, seg + 3, sphere)) continue;
        if (!a->test_visible(view3d, 1)) continue;
        if (actor_mesh_hit(*a, &t, seg)) consider(a->plane, t, m.sector, rank);
      }
      continue;
    }
    // The same walk over the sector's kept spheres (oldest first, so read
    // backwards): only the actors the ray comes near are fetched. The
    // sphere test is pure, so testing it before the filters picks the same.
    const std::vector<SceneSector::PickSphere>& spheres = sector->pick_spheres();
    const i32 count = i32(spheres.size());
    for (i32 rank = 1; rank <= count; ++rank) {
      const SceneSector::PickSphere& e = spheres[size_t(count - rank)];
      BoundSphere sphere{{e.x, e.y, e.z}, e.radius};
      if (e.fresh) e.actor->get_bounding_sphere(sphere, 1);
      if (segment_meets_sphere(seg, seg + 3, sphere)) try_candidate(e.actor, rank);
    }
  }
  if (best) {
    segment_point(seg, best_t, hit);
    *t_best = best_t;
  }
  return best;
}
