// Movies played as the shell plays them: the movie stream opens the file,
// copies its frames into the frame texture on a real (offscreen) device,
// paces them against the caller's clock, seeks back and copies frames into
// a smaller texture.
#include <cstdio>
#include <cstdlib>

#include "app/sys.h"
#include "fuzz_target.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/movie_writer.h"
#include "platform/gfx/d3d9.h"
#include "scene/video_stream.h"

namespace {

// Updates at most, so that a file of endless tiny frames ends.
constexpr int kMaxUpdates = 1000;

// The device wrapper's device and caps, made once: the stream's textures
// are created on it.
bool start_device() {
  static const bool started = [] {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    IDirect3DDevice9* d = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &d)))
      return false;
    sys3d.d3d = d3d;
    sys3d.device = d;
    d->GetDeviceCaps(&sys3d.caps);
    return true;
  }();
  return started;
}

void run(const u8* data, size_t size) {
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

void seeds(kvfuzz::Seeds& out) {
  struct Kind {
    const char* name;
    u32 width, height, frames;
    size_t pictures;
  } kinds[] = {{"one.wmv", 16, 16, 3, 1}, {"wide.wmv", 40, 8, 2, 1}, {"two.wmv", 16, 8, 2, 2}};
  for (const Kind& k : kinds) {
    kvtools::RawMovie m;
    m.width = k.width, m.height = k.height;
    m.frames = k.frames;
    m.pictures.assign(k.pictures, {0x07E0, 0xF800});
    std::string file = kvfuzz::write_input(std::string("seed-") + k.name, nullptr, 0);
    kvtools::write_raw_movie(file, m);
    out.push_back({k.name, kvtools::read_binary_file(file)});
    std::remove(file.c_str());
  }
}

const int registered = kvfuzz::add_target({"movie_play", run, seeds, nullptr});

}  // namespace
