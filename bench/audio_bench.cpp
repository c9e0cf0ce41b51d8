// Speed of the audio paths that run all the time: the synthesiser rendering
// the music stream (CPU seconds per second of music), and the sound
// manager's per-frame update against a plain scan of the same channels.
#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "bench_main.h"
#include "app/seams/game_seam.h"
#include "app/sys.h"
#include "audio/direct_music_player.h"
#include "audio/sound_3d.h"
#include "audio/sound_man.h"
#include "audio/sound_res.h"
#include "core/game_set.h"
#include "core/view_focus.h"
#include "lib/midi_writer.h"
#include "lib/music_files_writer.h"
#include "lib/set_writer.h"
#include "lib/sound_table.h"
#include "lib/wav_source.h"
#include "lib/wav_writer.h"
#include "platform/music/music_performance.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const kvtools::Bytes& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scratch data folder as the working folder, for the whole run.
const fs::path& scratch() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kv-audio-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    if (chdir(d.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

// One minute of the demo restaurant tune, rendered by the synthesisers into
// the stream (and mixed by a loopback device, which costs little).
static void BM_MusicMinute(benchmark::State& state) {
  const fs::path tune = fs::path(KV_SOURCE_DIR) / "content/MUSIC/REST1.MID.tune";
  if (!fs::exists(tune) || !fs::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
    state.SkipWithError("needs the demo content and the General MIDI sound font");
    return;
  }
  write(scratch() / "MUSIC/REST1.MID", kvtools::build_tune_source(tune));
  std::ofstream(scratch() / "MUSIC/audiopath1.aud") << kvtools::write_music_settings(plat::MusicSettings{});
  sound_3d.init_loopback(44100);
  direct_music.set_pump_thread(false);
  direct_music.init(nullptr, 128, 1);
  direct_music.set_search_directory((scratch().string() + "\\MUSIC\\").c_str());
  direct_music.set_default_audio_path_from_file("audiopath1.aud");
  MusicFile midi = direct_music.loader().load("REST1.MID");
  std::vector<i16> mix(1024 * 2);
  double music_seconds = 0, cpu = 0;
  for (auto _ : state) {
    direct_music.performance()->play(*midi, -1, 0, false, &state);
    double start = cpu_seconds();
    for (u32 frames = 0; frames < 44100 * 60; frames += 1024) {
      direct_music.pump();
      sound_3d.render_loopback(mix.data(), 1024);
    }
    cpu += cpu_seconds() - start;
    music_seconds += 60;
  }
  state.counters["cpu_s_per_music_s"] = cpu / music_seconds;
  sound_3d.deinit();
  direct_music.release();
}
BENCHMARK(BM_MusicMinute)->Unit(benchmark::kMillisecond)->Iterations(kvbench::iterations(2));

namespace {

// Eleven channels busy with effects, the listener at the city camera, the
// car ambience running: the state the city view's frame update finds.
void start_manager() {
  static bool done = false;
  if (done) return;
  done = true;
  scratch();
  std::vector<int16_t> tone(44100 * 10);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(double(i) * 0.05));
  write("RESOURCE/WAVE.RES", kvtools::make_sample_archive({{"FX.WAV", kvtools::make_wav16(22050, 1, tone)},
                                                           {"AMB_CAR.WAV", kvtools::make_wav16(22050, 1, tone)}}));
  kvtools::SoundTableRow fx, car;
  fx.code = "FX", fx.file = "FX.WAV", car.code = "AMB_CAR", car.file = "AMB_CAR.WAV", car.loop = true;
  write("RESOURCE/STD.SET",
        kvtools::make_set("STD", "Standard", {{"SOUND", kvtools::make_dbf(kvtools::make_sound_table({fx, car}))}}));
  // The gameplay constants the manager reads.
  static struct : GameSeam {
    const char* gameplay_value(const char*, const char* key) override {
      return std::string(key) == "ambiMaxZ" ? "1100" : "100";
    }
    bool load_gameplay_constants() override { return false; }
    void unload_gameplay_constants() override {}
    void run() override {}
    void deinit_ingame_data() override {}
    void unload_all_res() override {}
    void deinit() override {}
    void load_help(const char*) override {}
    void release_help() override {}
    void advance_clock() override {}
    void process_script() override {}
    void free_scene_actors() override {}
    void prepare_menu_scene() override {}
    void begin_wait() override {}
    void end_wait() override {}
    bool suppress_switch() override { return false; }
    void set_game_loaded() override {}
    bool demo_screen_open() override { return false; }
    void upkeep(int) override {}
  } constants;
  install_game_seam(constants);
  sound_3d.init_loopback(44100);
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  sound_res.init();
  sound_man.init();
  ViewFocus city;
  city.view_mode = ViewFocus::kCityView;
  city.city_3d_view = true;
  city.camera.v_dir = 0.8f;
  city.camera.dist = 600;
  set_view_focus(city);
  sys.running = 1;
  sound_man.car_ambience = 1;
  for (int k = 1; k <= SoundMan::kChannels; ++k) sound_man.play_sound("FX", float(50 * k), 0, 0);
  // Down again in reverse once the runs are over, the OpenAL device closed
  // with the rest.
  std::atexit([] {
    sound_man.deinit();
    sound_res.deinit();
    game_set.deinit();
    sound_3d.deinit();
  });
}

}  // namespace

static void BM_CityFrameUpdate(benchmark::State& state) {
  start_manager();
  for (auto _ : state) sound_man.update_sound_cityview();
}
BENCHMARK(BM_CityFrameUpdate);

// The least a manager can do per frame: ask OpenAL each channel's state.
static void BM_PlainChannelScan(benchmark::State& state) {
  start_manager();
  for (auto _ : state) {
    int playing = 0;
    for (SoundChannel& c : sound_man.channels) {
      ALint st = 0;
      alGetSourcei(c.source->name, AL_SOURCE_STATE, &st);
      playing += st == AL_PLAYING;
    }
    benchmark::DoNotOptimize(playing);
  }
}
BENCHMARK(BM_PlainChannelScan);

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "CPU seconds per second of music from the synthesiser, and the sound manager's per-frame "
                              "update against a plain scan of the same channels (BM_PlainChannelScan)");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double x = reporter.cpu_times["BM_CityFrameUpdate"], y = reporter.cpu_times["BM_PlainChannelScan"];
      x > 0 && y > 0)
    kvbench::report_aim("city view update / plain channel scan, CPU", x / y, 1.85, true);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
