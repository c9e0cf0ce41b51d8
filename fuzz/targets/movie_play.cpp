// Movies played as the shell plays them: the movie stream opens the file,
// copies its frames into the frame texture on a real (offscreen) device,
// paces them against the caller's clock, seeks back and copies frames into
// a smaller texture.
#include <cstdlib>

#include "app/sys.h"
#include "fuzz_target.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "platform/gfx/d3d9.h"
#include "scene/video_stream.h"

namespace {

// Updates at most, so that a file of endless tiny frames ends.
constexpr int kMaxUpdates = 1000;

// The device wrapper's device and caps, set once: the stream's textures
// are created on it.
bool start_device() {
  static const bool started = [] {
    IDirect3DDevice9* d = kvfuzz::offscreen_device();
    if (!d) return false;
    d->GetDirect3D(&sys3d.d3d);
    sys3d.device = d;
    d->AddRef();
    d->GetDeviceCaps(&sys3d.caps);
    return true;
  }();
  return started;
}

void movie_play_run(const u8* data, size_t size) {
  if (!start_device()) std::abort();
  const std::string name = kvfuzz::write_input("input.wmv", data, size);
  sys.movie_switch = 1;
  VideoStream stream;
  stream.open(name.c_str(), nullptr);
  if (!stream.is_open()) return;
  u32 ms = 0;
  for (int n = 0; n < kMaxUpdates; ++n, ms += 40) {
    const i32 status = stream.update(ms);
    if (status == VideoStream::kEndedNoVideo || status == VideoStream::kEndedVideo) break;
  }
  stream.seek(0);
  Texture2D* small = texture_manager.new_texture2d();
  small->create(8, 4, 1, kPixel16, D3DPOOL_MANAGED);
  u32 sample_ms = 0;
  for (int n = 0; n < 8 && stream.read_sample_into(&sample_ms, 1, small) != 0; ++n) {
  }
  small->release();
  stream.close();
  kvfuzz::reached();
}

// The movie files of the reader's target: a picture, sound alone, both,
// two pictures.
void movie_play_seeds(kvfuzz::Seeds& out) { kvfuzz::find_target("movie")->seeds(out); }

const int movie_play_registered = kvfuzz::add_target({"movie_play", movie_play_run, movie_play_seeds, nullptr});

}  // namespace
