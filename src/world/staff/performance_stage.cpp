/*
 * Runs an overlay of short-lived actors in a scene and view of its own, drawn into the back
 * buffer. add_actor() only prepares an actor and chooses whether it stays put, flies straight or
 * flies a curve. process() shows each one when its start time comes, moves flights by one step per
 * call and removes actors whose time is up; draw() then renders the models and puts the bitmaps on
 * top. Flights are worked out in screen pixels, and move_to_screen() keeps the pixel and world
 * positions together. init() must run first, as it creates the scene, sector and view.
 */
#include "world/staff/performance_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "api/panels_api.h"
#include "api/steps.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "core/screen_mode.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "gfx/color_rgba.h"
#include "gfx/shared_colors.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "scene/emitter_inst.h"
#include "scene/emitter_man.h"
#include "scene/light3d.h"
#include "scene/particle_script_res.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view_2d.h"

PerformanceStage performance_stage;

namespace {

constexpr float kStageHalfBox = 50000.0f;
constexpr float kQuarterTurn = 1.5707964f;
// Pixels a straight flight covers per step at 30 steps a second.
constexpr double kFlightPixelsPerFrame = 15.0 * 30;
// A point of the curve is close enough to the measured step within this
// many squared pixels.
constexpr i32 kCurveTolerance = 10;

u32 frame_now() { return sys.last_ms; }

// strncpy adds no terminator when the source fills the space, so the last byte is set by hand:
// with size 4, "abcdef" becomes "abc". Null gives an empty string. The size must be at least 1.
void copy_cut(char* dst, u32 size, const char* src) {
  std::strncpy(dst, src ? src : "", size - 1);
  dst[size - 1] = 0;
}

// Works in 64 bits and caps the result: 50000 pixels on both axes give 5,000,000,000, which would
// not fit an i32.
i32 squared_distance(i32 ax, i32 ay, i32 bx, i32 by) {
  const i64 dx = i64(ax) - bx, dy = i64(ay) - by;
  return i32(std::min<i64>(dx * dx + dy * dy, 0x7FFFFFFF));
}

}  // namespace

// ---- StageActor ----------------------------------------------------------------

void StageActor::deinit() {
  // The actor goes before its model record is stamped as used. model_is_item tells which of the
  // two tables model_id belongs to, and 0 means no record to stamp.
  delete actor;
  actor = nullptr;
  if (!model_id) return;
  // The record's model may be drawn by other actors too: it is stamped and
  // left to the record's idle release.
  if (model_is_item) {
    if (item_res.initialised() && item_res.has_id(model_id)) item_res[model_id].stamp_use();
  } else if (ModelUniqueInfo* u = model_res.get_unique(model_id)) {
    u->touch();
  }
}

void StageActor::play_animation(const char* name) {
  if (actor) actor->play_animation(actor->anim_def, name, frame_now(), 1, 0, 0);
}

// A null or unknown code clears the name, and show() then plays nothing.
void StageActor::set_sound(const char* code) {
  if (code && sound_res.find(code))
    copy_cut(sound_name, sizeof(sound_name), code);
  else
    sound_name[0] = 0;
}

// ---- the layer ------------------------------------------------------------------

void PerformanceStage::init() {
  if (initialised) return;
  scene = new Scene;
  scene->init();
  scene->set_render_option(1);
  sector = scene->add_sector();
  const float box[6] = {-kStageHalfBox, -kStageHalfBox, -kStageHalfBox, kStageHalfBox, kStageHalfBox, kStageHalfBox};
  sector->init(box);

  view = new View3D;
  view->init();
  view->set_viewport(&back_buffer, &depth_buffer, screen_layout.view_x1, screen_layout.view_y1, screen_layout.view_x2,
                     screen_layout.view_y2);
  view->set_scene(scene);
  view->set_clear(0, 1, default_material_color);
  view->enable_fog(0);

  Camera3D camera;
  camera.type = 1;
  camera.x = camera.y = camera.z = 0;
  camera.h_dir = 0;
  camera.v_dir = kQuarterTurn;  // straight down on the target
  camera.roll = -kQuarterTurn;
  camera.dist = 100.0f;
  camera.field = 1.0f;
  camera.ortho_scale = 0.3f;
  // Must come after the view is created, because set_camera() does nothing without one.
  set_camera(camera);

  scene->add_light()->set_type(1);

  next_id = 1;
  preview_bitmaps = panels_api().bitmap_set(BmpStep::ingredient_preview_res);
  if (!preview_texture) preview_texture = texture_manager.get_texture(kPreviewName, 1, 0, 0);
  initialised = 1;
}

void PerformanceStage::deinit() {
  if (!initialised) return;
  // The shown actors leave the sector while it still exists; the sector and the scene are taken
  // down after that, and the stage actors themselves go last.
  for (StageActor* a : actors)
    if (a->actor && a->shown) sector->remove_actor(a->actor);
  scene->remove_sector(sector);
  sector = nullptr;
  delete scene;
  scene = nullptr;
  for (StageActor* a : actors) {
    // An emitter may already be gone from the manager, so its number is checked before removal.
    if (a->emitter && !emitter_man.is_deleted(a->emitter)) emitter_man.remove(a->emitter);
    a->emitter = 0;
    // The actor is out of its sector with the scene gone.
    if (a->actor) a->actor->sector = nullptr;
    delete a;
  }
  actors.release();
  delete view;
  view = nullptr;
  preview_bitmaps = nullptr;
  if (preview_texture) texture_manager.release_texture(preview_texture);
  preview_texture = nullptr;
  initialised = 0;
}

void PerformanceStage::set_camera(const Camera3D& camera) {
  if (view) view->set_camera(&camera);
}

Camera3D PerformanceStage::get_camera() const {
  Camera3D c{};
  if (view) view->get_camera(&c);
  return c;
}

// Uses only the first two values of the ray and fixes z at 0, so actors move in one flat plane.
// Without a view the ray stays zero and every pixel maps to the origin.
void PerformanceStage::world_point(i32 x, i32 y, float* out) {
  float ray[6] = {};
  if (view) view->unproject_point(x, y, ray);
  out[0] = ray[0], out[1] = ray[1], out[2] = 0;
}

StageActor* PerformanceStage::find_actor(i32 id) const {
  for (StageActor* a : actors)
    if (a->id == id) return a;
  return nullptr;
}

// The screen position is kept beside the world one because curve_step() measures its steps in
// pixels and draw() places the bitmap by it.
void PerformanceStage::move_to_screen(StageActor& a, i32 x, i32 y) {
  float p[3];
  world_point(x, y, p);
  a.x = p[0], a.y = p[1], a.z = p[2];
  if (a.actor) a.actor->set_position_xyz(p[0], p[1], p[2]);
  a.screen_x = x, a.screen_y = y;
}

i32 PerformanceStage::add_actor(const char* model_name, const char* emitter_name, i32 x, i32 y, u32 delay, u32 duration,
                                i32 end_x, i32 end_y, u32 linger, bool curved, const char* bitmap_name,
                                const BmpRes* bitmap_set, i32 bitmap_w, i32 bitmap_h) {
  auto* a = new StageActor;
  ActorDef* def = nullptr;
  // Without a model name the actor takes the fallback item's model. If no record is found def
  // stays null, and the actor is still made and listed.
  if (model_name && *model_name) {
    a->model_id = model_res.search_unique(model_name, 0);
    if (ModelUniqueInfo* u = model_res.get_unique(a->model_id)) def = u->get_model();
  } else {
    a->model_is_item = 1;
    a->model_id = item_res.initialised() ? item_res.search_item(kFallbackItem) : 0;
    if (a->model_id) def = item_res[a->model_id].get_model();
  }
  a->actor = new Actor;
  a->actor->def = def;
  a->actor->owner = a;
  a->actor->init();
  a->actor->set_position_xyz(0, 0, 0);
  a->actor->set_heading(0);
  a->actor->set_scale(1.0f);
  a->actor->set_highlight(a->model_is_item ? 0 : 1);
  a->created = 1;

  if (emitter_name && *emitter_name) {
    a->emitter_script = particle_emitter_res.find(emitter_name, true);
    const ParticleScriptEntry* entry = particle_emitter_res[a->emitter_script];
    if (entry && entry->emitter && sector) {
      const Vector3 origin(0, 0, 0);
      a->emitter = emitter_man.add(sector, entry->emitter, origin, origin, 0, 0, 0, 0, a);
      if (EmitterInst* inst = emitter_man[a->emitter]) inst->set_attachment(a->actor, nullptr);
    }
  }
  if (bitmap_name && *bitmap_name && bitmap_set) {
    copy_cut(a->bitmap_name, sizeof(a->bitmap_name), bitmap_name);
    a->bitmap_set = bitmap_set;
    a->bitmap_w = bitmap_w, a->bitmap_h = bitmap_h;
    a->has_bitmap = 1;
  }

  move_to_screen(*a, x, y);
  a->p0[0] = x, a->p0[1] = y;
  const u32 now = frame_now();
  // An end of -1, -1 with a duration means staying put: at time 1000 with delay 200, duration 500
  // and linger 100 the actor starts at 1200 and ends at 1800. For a flight the duration is not
  // used, and linger counts from arrival.
  if (duration != 0 && end_x == -1 && end_y == -1) {
    a->mode = StageActor::kModeStay;
    a->start_time = now + delay;
    a->end_time = a->start_time + duration + linger;
  } else if (end_x >= 0 && end_y >= 0) {
    a->start_time = now + delay;
    a->end_time = StageActor::kEndUnknown;
    world_point(end_x, end_y, a->target);
    a->p3[0] = end_x, a->p3[1] = end_y;
    a->linger = linger;
    if (curved) {
      a->mode = StageActor::kModeCurve;
      // The two middle control points bend the path. From (0, 0) to (90, 60) they are (45, 60) and
      // (0, 30).
      a->p1[0] = (end_x + x) / 2, a->p1[1] = end_y;
      a->p2[0] = x, a->p2[1] = (end_y + y) / 2;
      a->ref_step = -1;
      a->ref_t = 0;
      const i32 m = std::max(std::abs(x - end_x), std::abs(y - end_y));
      // Allows about one step per three pixels of the longer axis: 90 pixels give n = 30 and dt =
      // 1/30, while 91 give 30.33 + 1.
      float n = float(m) / 3.0f;
      if (m % 3 != 0) n += 1;
      a->t = 0;
      // A curve without length is done at its first point.
      a->dt = n > 0 ? 1.0f / n : 1.0f;
    } else {
      a->mode = StageActor::kModeStraight;
      const i32 dx = end_x - x, dy = end_y - y;
      const i32 length = std::max(std::abs(dx), std::abs(dy));
      // A frame of 0 ms would give no step size.
      const double s = kFlightPixelsPerFrame * (double(std::max<u32>(sys.elapsed_ms, 1)) / 1000.0);
      // The step comes from the length of the current frame: at 40 ms s is 18, so 200 pixels take
      // 11 whole steps plus one for the rest, 12 steps of about 16.7 pixels.
      const i32 whole = i32(s);
      a->step_count = i32(double(length) / s);
      // At 1 or 2 ms s is below 1 and whole is 0, which the remainder must not divide by.
      if (whole > 0 && length % whole != 0) a->step_count += 1;
      a->step_dx = a->step_count ? float(dx) / float(a->step_count) : 0;
      a->step_dy = a->step_count ? float(dy) / float(a->step_count) : 0;
    }
  }
  a->id = next_id++;
  actors.push_back(a);
  return a->id;
}

// process() calls this only while shown is 0, so the actor joins the sector once and its sound
// plays once.
void PerformanceStage::show(StageActor& a) {
  if (sector && a.actor) sector->add_actor(a.actor);
  a.shown = 1;
  // At the origin the sound plays at the listener.
  if (a.sound_name[0]) sound_man.play_sound(a.sound_name, 0, 0, 0);
}

// Also works for an actor not yet shown: it has no sector to leave, but its emitter has existed
// since add_actor().
void PerformanceStage::hide(StageActor& a) {
  if (a.emitter && !emitter_man.is_deleted(a.emitter)) emitter_man.remove(a.emitter);
  a.emitter = 0;
  if (a.actor && a.actor->sector) a.actor->sector->remove_actor(a.actor);
  a.shown = 0;
}

// hide() must come first, while the actor still exists; otherwise the sector would keep a pointer
// to a deleted actor.
void PerformanceStage::remove_at(i32 index) {
  StageActor* a = actors[index];
  hide(*a);
  a->deinit();
  delete a;
  actors.erase(index);
}

void PerformanceStage::remove_actor(i32 id) {
  for (i32 i = 0; i < actors.size(); ++i)
    if (actors[i]->id == id) {
      remove_at(i);
      return;
    }
}

// A cubic Bezier curve in polynomial form: u = 0 gives p0 and u = 1 gives p3. With x values 0, 45,
// 0, 90 the factors are 225, -270 and 135, and u = 0.5 gives 28.125, cut to 28.
void PerformanceStage::curve_point(const StageActor& a, float u, i32* out) {
  for (i32 k = 0; k < 2; ++k) {
    const float p0 = float(a.p0[k]), p1 = float(a.p1[k]), p2 = float(a.p2[k]), p3 = float(a.p3[k]);
    const float ca = -p0 + 3 * p1 - 3 * p2 + p3;
    const float cb = 3 * p0 - 6 * p1 + 3 * p2;
    const float cc = 3 * p1 - 3 * p0;
    out[k] = i32(((ca * u + cb) * u + cc) * u + p0);
  }
}

// Each position is worked out from the start point and the step index, not from the last pixel, so
// the cut to whole pixels does not add up along the way.
void PerformanceStage::straight_step(StageActor& a) {
  const i32 px = i32(float(a.p0[0]) + float(a.step_index) * a.step_dx);
  const i32 py = i32(float(a.p0[1]) + float(a.step_index) * a.step_dy);
  a.step_index += 1;
  move_to_screen(a, px, py);
}

void PerformanceStage::curve_step(StageActor& a) {
  i32 p[2];
  // The first call lands on the start point, where the distance is 0 and nothing is measured. The
  // next call that moves at least a pixel sets ref_step, the squared step length that later calls
  // aim for.
  if (a.ref_step <= 0) {
    curve_point(a, a.t, p);
    const i32 d = squared_distance(a.screen_x, a.screen_y, p[0], p[1]);
    if (d > 0) a.ref_step = d, a.ref_t = a.t;
    move_to_screen(a, p[0], p[1]);
    a.t = std::min(a.t + a.dt, 1.0f);
    return;
  }
  // Search the parameter whose point lies one measured step away, so that
  // the flight keeps an even speed.
  float u = std::min(a.t + a.dt, 1.0f), h = a.dt;
  for (i32 round = 0; round < kMaxCurveRounds; ++round) {
    curve_point(a, u, p);
    // Near the end no point is a full step away, so u grows past 1. Setting it to 1 puts the actor
    // exactly on the end point, which process() waits for.
    if (u > 1) {
      u = 1;
      break;
    }
    const i32 d = squared_distance(a.screen_x, a.screen_y, p[0], p[1]);
    if (std::abs(d - a.ref_step) < kCurveTolerance) break;
    if (d > a.ref_step)
      u -= h / 2;
    else
      u += h / 2;
    h /= 2;
    // Repeated halving can bring h down to zero, where u would stop moving, so the search starts
    // again with half of dt.
    if (!(h > 0)) h = a.dt / 2;
  }
  a.t = u;
  curve_point(a, a.t, p);
  move_to_screen(a, p[0], p[1]);
}

// Moves each shown flight by one step per call, so its pace follows the call rate. After a removal
// i stays put, because the next actor has moved into that place.
void PerformanceStage::process() {
  const u32 now = frame_now();
  for (i32 i = 0; i < actors.size();) {
    StageActor& a = *actors[i];
    // An actor made with no way to move or stay is kept but never shown.
    if (a.mode != StageActor::kModeNone && a.start_time <= now && !a.shown) show(a);
    if (a.mode == StageActor::kModeStay) {
      if (a.shown && a.end_time <= now) {
        remove_at(i);
        continue;
      }
    } else if ((a.mode == StageActor::kModeStraight || a.mode == StageActor::kModeCurve) && a.shown) {
      bool arrived = a.step_index == a.step_count;
      if (a.mode == StageActor::kModeCurve) {
        Vector3 at(a.x, a.y, a.z);
        if (a.actor) a.actor->get_position(at);
        // The exact comparison works because target and the final position both come from
        // world_point() for the same end pixel. The camera must therefore stay unchanged while a
        // curved flight is under way.
        arrived = at.x == a.target[0] && at.y == a.target[1] && at.z == a.target[2];
      }
      if (arrived) {
        // The end time is fixed once, at the first check after arrival. With a linger of 0 the
        // actor is removed in the same call; otherwise it waits at its last position.
        if (a.end_time == StageActor::kEndUnknown) a.end_time = now + a.linger;
        if (a.end_time <= now) {
          remove_at(i);
          continue;
        }
      } else if (a.mode == StageActor::kModeStraight) {
        straight_step(a);
      } else {
        curve_step(a);
      }
    }
    ++i;
  }
}

// The models are rendered before the bitmaps are queued and flushed, so the bitmaps lie over them.
void PerformanceStage::draw() {
  if (!initialised || !view || actors.empty()) return;
  view->render(0);
  const ColorRGBA white(255, 255, 255, 255);
  for (StageActor* a : actors) {
    if (!a->has_bitmap) continue;
    // Centres the bitmap on the actor: 64 wide at screen x 300, it spans 268 to 332.
    const i32 x1 = a->screen_x - a->bitmap_w / 2, y1 = a->screen_y - a->bitmap_h / 2;
    view_2d.put_bitmap(i16(x1), i16(y1), a->bitmap_name, a->bitmap_set, white, 0, 0, 0, -1, -1, -1, -1, 0,
                       i16(x1 + a->bitmap_w), i16(y1 + a->bitmap_h));
  }
  view_2d.render();
}
