// Movies on the software renderer.
//   BM_PlayIntro, BM_Play640x480: the movie stream's updates at 60 game
//     frames a second from the first frame to the end (decoding, and the
//     frame copied into its texture), without sound. The counter
//     x_realtime is seconds of movie per second of work: above 1 the movie
//     plays without falling behind.
//   BM_WriteIntro: the demo intro recorded through the video writer with
//     its tone, in frames per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/sys.h"
#include "audio/movie_sound_link.h"
#include "lib/content_build.h"
#include "lib/movie_writer.h"
#include "scene/video_stream.h"

#include "headless_screen.h"
#include "bench_main.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kGameFrameMs = 1000 / 60;

struct Setup {
  bool ok = false;
  kvtools::MovieSource intro;
  std::string intro_file, big_file;
  double intro_seconds = 0, big_seconds = 0;
};

Setup& setup() {
  static Setup s = [] {
    Setup out;
    if (!start_headless_screen()) return out;
    install_movie_sound_seam(movie_sound_link);
    sys.movie_switch = 1;
    fs::path dir = fs::temp_directory_path() / ("kv-movie-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    out.intro =
        kvtools::parse_movie_source(kvtools::read_text_file(fs::path(KV_SOURCE_DIR) / "content/MOVIE/INTRO.WMV.movie"));
    out.intro_file = (dir / "INTRO.WMV").string();
    kvtools::write_movie(out.intro, out.intro_file);
    out.intro_seconds = double(out.intro.frames) / out.intro.rate;

    // Five seconds at 30 frames a second on the larger profile: the intro's
    // shapes drawn at 640 x 480.
    kvtools::MovieSource big = kvtools::parse_movie_source(
        "size 640 480\nframes 150 30\nvgradient 30 40 120 255 220 130 50 255\n"
        "disc -60..700 220 60 250 245 220\nrect 40 410 0..560 28 250 210 40\nchecker 40 0 0 0 40\n");
    kvtools::RawMovie raw;
    raw.profile = WMProfile_640x480;
    raw.width = 640;
    raw.height = 480;
    raw.frames = big.frames;
    raw.rate = big.rate;
    raw.paint = [&big](u32 n, size_t, std::vector<u16>& rows) {
      kvtools::TexturePicture p = kvtools::draw_movie_frame(big, n);
      for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = kvtools::rgb565(p.rgba[i * 4], p.rgba[i * 4 + 1], p.rgba[i * 4 + 2]);
    };
    out.big_file = (dir / "BIG.WMV").string();
    kvtools::write_raw_movie(out.big_file, raw);
    out.big_seconds = double(big.frames) / big.rate;
    out.ok = true;
    return out;
  }();
  return s;
}

void play(benchmark::State& state, const std::string& file, double seconds) {
  VideoStream v;
  for (auto _ : state) {
    v.open(file.c_str(), nullptr);
    if (!v.is_open()) {
      state.SkipWithError("the movie did not open");
      return;
    }
    for (u32 t = 0; v.update(t) < VideoStream::kEndedNoVideo; t += kGameFrameMs) {
    }
    v.close();
  }
  state.counters["x_realtime"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlayIntro(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  play(state, s.intro_file, s.intro_seconds);
}
BENCHMARK(BM_PlayIntro)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Play640x480(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  play(state, s.big_file, s.big_seconds);
}
BENCHMARK(BM_Play640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteIntro(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError("no device");
  std::string file = s.intro_file + ".out";
  for (auto _ : state) kvtools::write_movie(s.intro, file);
  state.counters["frames"] =
      benchmark::Counter(double(s.intro.frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteIntro)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KV_BENCHMARK_MAIN(
    "movie playback as seconds of movie per second of work (above 1 plays in time), and the demo intro written through "
    "the video writer in frames a second");
