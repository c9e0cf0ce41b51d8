// The driver's texts, the fence and the pass profile of the device.
#include <SDL.h>

#include <chrono>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_device.h"

namespace plat {

namespace {

// A steady clock never runs backwards when the system time is changed. Only the difference between
// two readings means anything.
double pass_meter_now_ms() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

const char* pass_meter_gl_text(GLenum name) {
  // Without a current context there is nothing to ask, so callers get an empty string and never a
  // null pointer.
  if (!SDL_GL_GetCurrentContext()) return "";
  const char* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

}  // namespace

const char* gfx_renderer_text() { return pass_meter_gl_text(GL_RENDERER); }
const char* gfx_version_text() { return pass_meter_gl_text(GL_VERSION); }

void gfx_finish(IDirect3DDevice9* device) {
  if (!device) return;
  static_cast<gfx::Device*>(device)->make_current();
  glFinish();
}

void gfx_flush(IDirect3DDevice9* device) {
  if (!device) return;
  static_cast<gfx::Device*>(device)->make_current();
  glFlush();
}

GfxPassMeter& gfx_pass_meter() {
  static GfxPassMeter meter;
  return meter;
}

void GfxPassMeter::start(IDirect3DDevice9* device) {
  if (running() || !device) return;
  device_ = device;
  static_cast<gfx::Device*>(device)->make_current();
  glGenQueries(1, &query_);
  current_ = 0;
  // Work queued before the start is finished first, so that its time is not charged to slot 0.
  gfx_finish(device_);
  open_slot();
}

void GfxPassMeter::stop() {
  if (!running()) return;
  // The slot is closed first because that ends the query and reads its result, which needs query_
  // to exist still.
  close_slot();
  static_cast<gfx::Device*>(device_)->make_current();
  glDeleteQueries(1, &query_);
  query_ = 0;
  device_ = nullptr;
}

// Returns the slot that was active, so a caller can pass it back to enter when its pass ends.
// Slots out of range count as 0.
int GfxPassMeter::enter(int slot) {
  const int was = current_;
  if (slot < 0 || slot >= kSlots) slot = 0;
  if (!running()) {
    current_ = slot;
    return was;
  }
  if (slot == current_) return was;
  close_slot();
  current_ = slot;
  open_slot();
  return was;
}

void GfxPassMeter::clear() {
  for (GfxPassFigures& f : figures_) f = GfxPassFigures{};
}

void GfxPassMeter::open_slot() {
  const GfxStats s = gfx_stats(device_);
  draws_at_start_ = s.draw_calls;
  primitives_at_start_ = s.primitives;
  glBeginQuery(GL_SAMPLES_PASSED, query_);
  started_ms_ = pass_meter_now_ms();
}

void GfxPassMeter::close_slot() {
  static_cast<gfx::Device*>(device_)->make_current();
  glEndQuery(GL_SAMPLES_PASSED);
  // Waiting for the GPU before reading the clock makes the time include the drawing itself and not
  // just its submission.
  glFinish();
  GfxPassFigures& f = figures_[current_];
  f.ms += pass_meter_now_ms() - started_ms_;
  GLuint64 samples = 0;
  glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &samples);
  f.samples += samples;
  const GfxStats s = gfx_stats(device_);
  f.draws += s.draw_calls - draws_at_start_;
  f.primitives += s.primitives - primitives_at_start_;
}

}  // namespace plat
