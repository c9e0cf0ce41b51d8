// Drawing a sequence: one camera-facing quad per live particle written into
// the emitter's mesh, or the actors of model particles turned as the
// facing mode asks.
#include <cmath>
#include <cstring>

#include "gfx/matrix4.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "scene/particle_sequence.h"
#include "mesh/actor.h"
#include "scene/particle_actors.h"
#include "scene/view3d.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kParticleQuadsFullTurn = 6.2831855f;
constexpr float kPi = 3.14159265f;

// The layout in which build_quads writes straight into the plane's vertex data, so field order and
// size must not change.
struct QuadVertex {
  float x, y, z;
  u32 colour;  // bytes blue, green, red, alpha
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);

// Corners lie at -1 and 1, row by row, so scaling by half the particle's size gives edges of the
// full size.
const Vector3 kDefaultCorners[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};

bool is_zero(const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

Vector3 cross(const Vector3& a, const Vector3& b) {
  Vector3 out;
  cross_product(out, a, b);
  return out;
}

Vector3 normalised(const Vector3& v) {
  Vector3 out;
  vector_normalize(out, v);
  return out;
}

// The corners as directions through rows a, b, c.
void turn_by_rows(Vector3 (&out)[4], const Vector3 (&in)[4], const Vector3& a, const Vector3& b, const Vector3& c) {
  for (int i = 0; i < 4; ++i) out[i] = a * in[i].x + b * in[i].y + c * in[i].z;
}

void turn_about(Vector3 (&corners)[4], const Vector3& axis, float angle) {
  // A zero axis names no direction, so the corners stay as they are.
  if (is_zero(axis)) return;
  Matrix4 m;
  matrix_rotation_axis(m, axis, angle);
  for (Vector3& c : corners) vector_transform(c, m);
}

// The angle of (x, y) in the ground plane.
float plane_angle(float x, float y) {
  // x of 0 is taken apart because y / x would divide by zero. Atan alone covers only the right
  // half plane, so a negative x adds half a turn: (-1, 1) gives -45 + 180 = 135 degrees.
  if (x == 0) return y > 0 ? kPi / 2 : y < 0 ? 4.712389f : 0.0f;
  return std::atan(y / x) + (x < 0 ? kPi : 0.0f);
}

float wrap_turn(float a) {
  // fmod keeps the sign of its argument, so a negative rest is lifted by one turn: -1 becomes
  // about 5.28.
  a = std::fmod(a, kParticleQuadsFullTurn);
  return a < 0 ? a + kParticleQuadsFullTurn : a;
}

}  // namespace

// Works out one set of corners for the facing mode, then copies, spins, scales and places it for
// each live particle. Facings 3 and 4 turn the default square inside the loop, the others before
// it. Spin angles advance here too, so a call changes the particles as well as the mesh.
void ParticleSequence::build_quads(Plane& plane, View3D& view, const D3DMATRIX& emitter_matrix, u16 source_blend,
                                   u16 dest_blend, float elapsed, ParticlePool& pool) {
  const i32 records = pool.record_count();
  if (records == 0) return;
  // The texture is held only while the quads are built; each return after this point has to
  // release it.
  Texture* tex = texture_name[0] ? texture_manager.get_texture(texture_name, 1, 0, 0) : nullptr;
  const i32 material = plane.add_materials(1);
  PlaneMaterial& mat = plane.materials[material];
  mat.set_texture(0, tex);
  mat.effect = blend_word(source_blend, dest_blend);
  mat.shade_mode = effect_word();
  mat.pass = 2;
  mat.flags &= ~0xF00u;

  const Matrix4& camera = view.get_camera_world_matrix();
  Vector3 right{camera._11, camera._12, camera._13};
  Vector3 up{camera._21, camera._22, camera._23};
  const Vector3 eye{camera._41, camera._42, camera._43};

  Vector3 corners[4];
  std::memcpy(corners, kDefaultCorners, sizeof corners);
  if (facing == 1) {
    // Facing 1 spans the quad with the camera's own right and up, so it lies parallel to the
    // screen.
    corners[0] = -right - up;
    corners[1] = right - up;
    corners[2] = -right + up;
    corners[3] = right + up;
  } else if (facing == 2) {
    // Facing 2 starts from a square standing in the YZ plane and turns it by the camera's heading
    // alone, so it stays upright however the camera is pitched.
    const Vector3 upright[4] = {{0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
    Camera3D cam;
    view.get_camera(&cam);
    Matrix4 turn;
    matrix_rotation_z(turn, cam.h_dir);
    for (int i = 0; i < 4; ++i) vector_transform(corners[i], upright[i], turn);
  } else if (facing == 0) {
    // With orientation at unit length, the cross product with the z axis is as long as the sine of
    // the angle between them. It is capped at 1 because rounding could push it over and asin would
    // return NaN. A length near zero gives no usable axis, and the square stays flat.
    vector_normalize(orientation);
    const Vector3 a = cross(Vector3{0, 0, 1}, orientation);
    const float len = length(a);
    if (len > 0.00001f) turn_about(corners, a, std::asin(len > 1 ? 1.0f : len));
  }
  Matrix4 to_emitter;
  if (matrix_inverse(to_emitter, emitter_matrix)) {
    for (Vector3& c : corners) vector_transform(c, to_emitter);
    vector_transform(right, to_emitter);
    vector_transform(up, to_emitter);
  }
  // Facing 0 spins about the script's axis; the other modes spin about the normal of the camera's
  // right and up, which turns a screen-facing quad within its own plane.
  const Vector3 spin_about = facing == 0 ? spin_axis : cross(right, up);
  const Vector3 emitter_at{emitter_matrix._41, emitter_matrix._42, emitter_matrix._43};

  // Indices are 16-bit: quads that would pass 65,535 vertices are left out.
  const i32 room = (Plane::kMaxVertices - plane.vertex_count) / 4;
  const i32 reserved = records < room ? records : room;
  if (reserved <= 0) {
    if (tex) texture_manager.release_texture(tex);
    return;
  }
  // Room is taken for every record, live or not, because the number of quads is known only after
  // the loop; the surplus is handed back at the end.
  const i32 first_vertex = plane.add_vertices(reserved * 4, 0);
  const i32 first_triangle = plane.add_triangles(reserved * 2, 0);
  auto* out = reinterpret_cast<QuadVertex*>(plane.get_vertex_data()) + first_vertex;
  // Frames lie side by side in the texture: with 4 of them du is 0.25, and frame 2 covers u from
  // 0.5 to 0.75.
  const float du = frame_count > 1 ? 1.0f / float(frame_count) : 1.0f;
  // spin_speed counts whole turns: a speed of 1 over an elapsed 0.5 adds half a turn.
  const float angle_step = elapsed * 360 * kDegree;

  Vector3 along_orientation[4];
  bool orientation_ready = false;
  i32 written = 0;
  // The plane was emptied this step, so it shares nothing: its arrays are
  // written directly.
  u16* tri = plane.triangles + size_t(first_triangle) * 3;
  u16* tri_material = plane.triangle_materials + first_triangle;
  Particle* particles = pool.records();
  for (i32 slot = 1; slot <= records && written < reserved; ++slot) {
    Particle& p = particles[slot - 1];
    if (!p.slot_used || !p.active) continue;
    Vector3 c[4];
    std::memcpy(c, corners, sizeof c);
    if (facing == 3) {
      // The particle's position is relative to the emitter here, so the emitter's is subtracted as
      // well. The quad's y side follows the velocity and its x side is square to both velocity and
      // line of sight. A particle at rest, or flying straight along that line, has no such side
      // and is not drawn.
      const Vector3 d = eye - p.world_position - emitter_at;
      const Vector3 s = cross(p.velocity, d);
      if (is_zero(s)) continue;
      const Vector3 sn = normalised(s), vn = normalised(p.velocity);
      turn_by_rows(c, corners, sn, vn, cross(sn, vn));
    } else if (facing == 4) {
      // These corners depend on the orientation and the camera but not on the particle, so the
      // first one drawn works them out for the rest.
      if (!orientation_ready) {
        Camera3D cam;
        view.get_camera(&cam);
        const Vector3 o = normalised(orientation);
        const Vector3 q = eye + Vector3{std::cos(cam.h_dir) * 100, std::sin(cam.h_dir) * 100, 0};
        const Vector3 d = normalised(eye - q);
        const Vector3 s = cross(o, d);
        if (is_zero(s)) continue;
        const Vector3 w = cross(s, o);
        if (is_zero(w)) continue;
        turn_by_rows(along_orientation, corners, s, o, w);
        orientation_ready = true;
      }
      std::memcpy(c, along_orientation, sizeof c);
    }
    if (spin_on) {
      p.spin_angle = wrap_turn(p.spin_angle + angle_step * p.spin_speed);
      turn_about(c, spin_about, p.spin_angle);
    }
    const float half = p.size * 0.5f;
    const float u0 = frame_count > 1 ? float(p.frame) * du : 0.0f;
    // On a little-endian machine this stores blue first: opaque red is 0xFFFF0000.
    const u32 colour = u32(p.colour.a) << 24 | u32(p.colour.r) << 16 | u32(p.colour.g) << 8 | p.colour.b;
    // Corners run row by row but vertices column by column: vertices 0 and 1 take corners 0 and 2,
    // which share u0.
    const int order[4] = {0, 2, 1, 3};
    const float us[4] = {u0, u0, u0 + du, u0 + du};
    const float vs[4] = {0, 1, 0, 1};
    QuadVertex* v = out + written * 4;
    for (int k = 0; k < 4; ++k) {
      const Vector3 at = c[order[k]] * half + p.world_position;
      v[k] = QuadVertex{at.x, at.y, at.z, colour, us[k], vs[k]};
    }
    const u16 b = u16(first_vertex + written * 4);
    u16* t = tri + size_t(written) * 6;
    // Both triangles share the edge b + 1 to b + 2 and wind the same way; a base of 8 gives 8, 9,
    // 10 and 10, 9, 11.
    t[0] = b, t[1] = u16(b + 1), t[2] = u16(b + 2);
    t[3] = u16(b + 2), t[4] = u16(b + 1), t[5] = u16(b + 3);
    tri_material[written * 2] = tri_material[written * 2 + 1] = u16(material);
    ++written;
  }
  // Quads are packed without gaps, so the unused ones are at the tail: 10 reserved and 7 written
  // drops 12 vertices and 6 triangles.
  plane.vertex_count -= (reserved - written) * 4;
  plane.triangle_count -= (reserved - written) * 2;
  plane.invalidate(Plane::kChangedAll);
  if (tex) texture_manager.release_texture(tex);
}

// ---- model particles ----

namespace {

// The angles ORIENTATION gives a model particle when it starts.
void initial_angles(const Vector3& o, float* heading, float* pitch) {
  float h = 0, p = 0;
  // These settle directions along a single axis; mixed ones are replaced further down.
  if (o.x > 0) h = 0;
  if (o.x < 0) h = kPi;
  if (o.y > 0) h = kPi / 2;
  if (o.y < 0) h = -kPi / 2;
  if (o.z > 0) p = -kPi / 2;
  if (o.z < 0) p = kPi / 2;
  auto angle_between = [](const Vector3& a, const Vector3& b) {
    const float d = length(a) * length(b);
    // Rounding can carry the cosine past 1, where acos gives NaN; a zero vector counts as no
    // angle.
    float c = d > 0 ? dot_product(a, b) / d : 1.0f;
    c = c > 1 ? 1 : c < -1 ? -1 : c;
    return std::acos(c);
  };
  if (o.x != 0 && o.y != 0) {
    h = angle_between(Vector3{1, 0, 0}, Vector3{o.x, o.y, 0});
    // acos gives no sign, so it comes from the component: (1, -1, 0) has a heading of -45 degrees.
    // Pitch below works likewise, with upward negative.
    if (o.y < 0) h = -h;
  }
  if (o.x != 0 && o.z != 0) {
    p = angle_between(Vector3{o.x, 0, 0}, Vector3{o.x, 0, o.z});
    if (o.z > 0) p = -p;
  } else if (o.y != 0 && o.z != 0) {
    p = angle_between(Vector3{0, o.y, 0}, Vector3{0, o.y, o.z});
    if (o.z > 0) p = -p;
  }
  *heading = h;
  *pitch = p;
}

// Written only when the whole-degree value differs (modulo 360).
bool degree_differs(float a, float b) { return i32(a / kDegree) % 360 != i32(b / kDegree) % 360; }

}  // namespace

void ParticleSequence::give_model_actor(Particle& p, const SequenceStep& step) {
  // The flag is set before the load, so a model that fails to load is not asked for again with
  // each particle.
  if (!model_requested) {
    model_requested = 1;
    model_def = particle_actors::load_model(model_name);
  }
  // Without a definition the particles move undrawn.
  if (!model_def) return;
  if (!p.model_actor) p.model_actor = particle_actors::create_model_actor(model_def, step.sector);
  Actor* a = p.model_actor;
  if (!a) return;
  particle_actors::set_sector(a, step.sector);
  if (step.mode == 2 && step.node)
    if (TransformNode* n = a->get_node()) n->set_parent(step.node);
  a->set_position(p.world_position);
  // The actor has no tint operation yet: the model keeps its own shading.
  a->set_scale(p.size);
  if (Plane* plane = a->plane) {
    // Blue goes first, matching the byte order of a quad's vertex colour.
    plane->set_color(ColorRGBA(p.colour.b, p.colour.g, p.colour.r, p.colour.a));
    for (i32 m = 0; m < plane->material_count; ++m) {
      plane->materials[m].effect = blend_word(step.source_blend, step.dest_blend);
      plane->materials[m].shade_mode = effect_word();
      plane->materials[m].pass = 2;
      plane->materials[m].flags &= ~0xF00u;
    }
  }
  float h, pitch;
  initial_angles(orientation, &h, &pitch);
  a->set_angles(h, pitch, extra_roll != 0 ? extra_roll * kDegree : 0.0f);
}

// Turns the actors of live particles by facing mode, then adds spin. What does not depend on the
// particle is computed before the loop.
void ParticleSequence::orient_models(View3D& view, const SequenceStep& step, ParticlePool& pool) {
  Camera3D cam;
  view.get_camera(&cam);
  float o_heading = 0, o_pitch = 0;
  initial_angles(orientation, &o_heading, &o_pitch);
  const bool no_orientation = is_zero(orientation);
  const float facing0_heading =
      no_orientation ? step.heading : plane_angle(orientation.x, orientation.y) + step.heading;
  const float o_len = length(orientation);
  // Measured from straight up: an orientation along z gives 0, a level one 90 degrees.
  const float facing4_pitch = o_len > 0 ? kPi / 2 - std::asin(orientation.z / o_len) : 0.0f;
  // Facing 0 with spin: the base turn from ORIENTATION and the emitter's
  // heading, worked out once.
  Matrix4 base;
  Vector3 spin_axis_turned{0, 0, 0};
  if (spin_on && facing == 0) {
    Matrix4 r;
    Vector3 y_axis;
    matrix_rotation_z(base, no_orientation ? step.heading : o_heading + step.heading);
    matrix_multiply(base, matrix_rotation_axis(r, matrix_get_y_axis(y_axis, base), o_pitch));
    Matrix4 h;
    matrix_rotation_z(h, step.heading);
    // The spin axis follows the emitter's heading only, not the pitch from ORIENTATION.
    vector_transform(spin_axis_turned, spin_axis, h);
  }
  const float angle_step = step.elapsed * 360 * kDegree;
  for (i32 slot = 1; slot <= pool.record_count(); ++slot) {
    Particle& p = *pool.at(slot);
    if (!p.slot_used || !p.active || !p.model_actor) continue;
    Actor* a = p.model_actor;
    float h, pitch, roll;
    a->get_angles(h, pitch, roll);
    // Angles that the facing mode does not set keep the actor's present value.
    float nh = h, np = pitch, nr = roll;
    switch (facing) {
      case 0:
        nh = facing0_heading;
        break;
      case 1:
        nh = cam.h_dir - kPi / 2;
        nr = -cam.v_dir;
        break;
      case 2:
        nh = cam.h_dir - kPi / 2;
        break;
      case 3: {
        const float v = length(p.velocity);
        nh = plane_angle(p.velocity.x, p.velocity.y) + step.heading;
        // A particle at rest has no direction to divide out and keeps its pitch.
        if (v > 0) np = kPi / 2 - std::asin(p.velocity.z / v);
        break;
      }
      case 4:
        nh = facing0_heading;
        np = facing4_pitch;
        break;
      default:
        break;
    }
    if (degree_differs(nh, h) || degree_differs(np, pitch) || degree_differs(nr, roll)) a->set_angles(nh, np, nr);
    if (!spin_on) continue;
    const float before = p.spin_angle;
    p.spin_angle = wrap_turn(p.spin_angle + angle_step * p.spin_speed);
    // The angle is stored even when the actor is not turned, so slow spins add up: at 0.3 degrees
    // a step from 0, the fourth step reaches 1.2 and turns it.
    if (!degree_differs(p.spin_angle, before)) continue;
    if (facing != 0) {
      // Read again because the facing turn above may have changed them.
      a->get_angles(h, pitch, roll);
      a->set_angles(h, pitch, p.spin_angle);
      continue;
    }
    Matrix4 m = base, s;
    if (!is_zero(spin_axis_turned)) matrix_multiply(m, matrix_rotation_axis(s, spin_axis_turned, p.spin_angle));
    Vector3 x;
    // The turned x axis alone fixes heading and pitch; pointing straight up it gives a pitch of
    // -90 degrees.
    matrix_get_x_axis(x, m);
    const float sh = std::atan2(x.y, x.x);
    const float sp = std::asin(x.z < -1 ? 1 : x.z > 1 ? -1 : -x.z);
    // What remains of M after the heading and pitch is the roll.
    Matrix4 hp, inverse, rest;
    matrix_rotation_zyx(hp, sh, sp, 0);
    float sr = 0;
    if (matrix_inverse(inverse, hp)) {
      matrix_multiply(rest, m, inverse);
      Vector3 axis;
      matrix_to_axis_angle(rest, axis, sr);
      const float* comp = &axis.x;
      int big = 0;
      for (int i = 1; i < 3; ++i)
        if (std::fabs(comp[i]) > std::fabs(comp[big])) big = i;
      const float xc = (&x.x)[big];
      // The angle comes with an axis that may point either way along the model's x axis. Comparing
      // signs on the largest component, the one least upset by rounding, decides the direction of
      // the roll.
      if ((comp[big] >= 0) == (xc >= 0)) sr = -sr;
    }
    a->set_angles(sh, sp, sr + extra_roll * kDegree);
  }
}
