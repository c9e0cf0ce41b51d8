// Speed of the older sound layer's per-frame work, each against a plain
// alternative doing the same job:
// - the effect arbiter's decision against sorting every request by level
//   and starting the loudest ones while slots are free;
// - the stream update of a frame with nothing to refill against asking the
//   eight sources for finished buffers directly;
// - a frame of mixing with the refills against the same sources looping
//   over buffers held whole in memory.
#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_main.h"
#include "audio/audio_device.h"
#include "audio/sound_3d.h"
#include "audio/sound_effects.h"
#include "audio/sound_source.h"
#include "core/game_config.h"
#include "lib/wav_source.h"
#include "lib/wav_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kRate = 44100;
constexpr u32 kFrameSamples = kRate / 60;  // one frame at 60 a second

void write(const fs::path& p, const kvtools::Bytes& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

kvtools::Bytes wav(u32 bytes) { return kvtools::make_wav({kRate, 16, 1, 1}, kvtools::Bytes(bytes, 3)); }

// A data folder with the archives and a long stream, the loopback device
// and the layer brought up, once for the run.
void ready() {
  static bool done = [] {
    fs::path d = fs::temp_directory_path() / ("kv-audio-device-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    if (chdir(d.c_str()) != 0) std::abort();
    std::vector<kvtools::ResRecord> own, device;
    for (int i = 0; i < 24; ++i) own.push_back({"FX" + std::to_string(10 + i) + ".WAV", wav(2000)});
    for (int i = 0; i < 8; ++i) device.push_back({"DV" + std::to_string(10 + i) + ".WAV", wav(2000)});
    write(d / "RESOURCE/A_WAVE1.RES", kvtools::make_sample_archive(own));
    write(d / "RESOURCE/A_WAVE2.RES", kvtools::make_sample_archive(device));
    write(d / "MUSIC/LONG.WAV", wav(4 << 20));
    game_config.sound_switch = 1;
    if (!sound_3d.init_loopback(kRate)) std::abort();
    audio_device.init();
    std::atexit([] {
      audio_device.deinit();
      sound_3d.deinit();
    });
    return true;
  }();
  (void)done;
}

// This frame's requests: 12 of the 32 effects, 1 to 3 requests each.
template <class Add>
void frame_requests(u32 frame, Add add) {
  for (int k = 0; k < 12; ++k) {
    const i32 effect = i32((frame * 7 + u32(k) * 5) % 32) + 1;
    for (int r = 0; r <= k % 3; ++r) add(effect, 10 + i32((frame + u32(k) * 13 + u32(r) * 29) % 90));
  }
}

void BM_EffectArbiter(benchmark::State& state) {
  ready();
  SoundEffects fx(&audio_device);
  fx.init();
  u32 frame = 0;
  for (auto _ : state) {
    frame_requests(frame++, [&fx](i32 effect, i32 level) { fx.request(effect, level, 0); });
    fx.process();
    audio_device.stop_all();
  }
  fx.deinit();
}
BENCHMARK(BM_EffectArbiter);

void BM_PlainLoudestFirst(benchmark::State& state) {
  ready();
  SoundEffects fx(&audio_device);
  fx.init();  // the same effect table, for the images and records
  struct Request {
    i32 effect, level;
  };
  std::vector<Request> requests;
  u32 frame = 0;
  for (auto _ : state) {
    requests.clear();
    frame_requests(frame++, [&requests](i32 effect, i32 level) { requests.push_back({effect, level}); });
    std::sort(requests.begin(), requests.end(), [](const Request& a, const Request& b) { return a.level > b.level; });
    i32 free = audio_device.free_sound_slots();
    for (const Request& r : requests) {
      if (free-- <= 0) break;
      const SoundEffect* e = fx.effect(r.effect);
      const SoundVolume v = SoundVolume(r.level, 0).to_device();
      if (e->image)
        audio_device.play_sound_image(e->image, e->image_size, v.level, v.pan);
      else
        audio_device.play_sound_rec(e->record, v.level, v.pan);
    }
    audio_device.stop_all();
  }
  fx.deinit();
}
BENCHMARK(BM_PlainLoudestFirst);

// Four one-shot streams and four loops of one long file.
void start_streams() {
  audio_device.stop_all();
  for (int i = 0; i < AudioDevice::kStreams; ++i) audio_device.play_stream("MUSIC\\LONG.WAV", 0, 0);
  for (int i = 0; i < AudioDevice::kLoops; ++i) audio_device.play_loop("MUSIC\\LONG.WAV", 0, 0, 0);
}

void BM_StreamUpdateIdle(benchmark::State& state) {
  ready();
  start_streams();
  for (auto _ : state) audio_device.update();
  audio_device.stop_all();
}
BENCHMARK(BM_StreamUpdateIdle);

void BM_PlainSourcePoll(benchmark::State& state) {
  ready();
  start_streams();
  std::vector<ALuint> names;
  for (int i = 0; i < AudioDevice::kStreams; ++i) names.push_back(audio_device.stream_slot(i).source->name);
  for (int i = 0; i < AudioDevice::kLoops; ++i) names.push_back(audio_device.loop_slot(i).source->name);
  for (auto _ : state) {
    ALint sum = 0;
    for (ALuint n : names) {
      ALint state_ = 0, processed = 0;
      alGetSourcei(n, AL_SOURCE_STATE, &state_);
      alGetSourcei(n, AL_BUFFERS_PROCESSED, &processed);
      sum += state_ + processed;
    }
    benchmark::DoNotOptimize(sum);
  }
  audio_device.stop_all();
}
BENCHMARK(BM_PlainSourcePoll);

void BM_MixFrameWithRefills(benchmark::State& state) {
  ready();
  start_streams();
  std::vector<i16> mix(kFrameSamples * 2);
  for (auto _ : state) {
    sound_3d.render_loopback(mix.data(), kFrameSamples);
    audio_device.update();
  }
  audio_device.stop_all();
}
BENCHMARK(BM_MixFrameWithRefills);

// The same eight sources' worth of mixing from looping buffers held whole
// in memory: no refills at all.
void BM_PlainLoopingBuffers(benchmark::State& state) {
  ready();
  audio_device.stop_all();
  const kvtools::Bytes samples(4 * 16384, 3);
  std::vector<SoundSource*> sources;
  std::vector<SoundBuffer*> buffers;
  for (int i = 0; i < AudioDevice::kStreams + AudioDevice::kLoops; ++i) {
    SoundBuffer* b = sound_3d.new_buffer();
    SoundSource* s = sound_3d.new_source();
    b->load_raw(samples.data(), u32(samples.size()), 1, kRate, 16);
    s->queue(b);
    s->set_looping(1);
    s->play();
    sources.push_back(s);
    buffers.push_back(b);
  }
  std::vector<i16> mix(kFrameSamples * 2);
  for (auto _ : state) sound_3d.render_loopback(mix.data(), kFrameSamples);
  for (SoundSource* s : sources) sound_3d.release_source(s);
  for (SoundBuffer* b : buffers) sound_3d.release_buffer(b);
}
BENCHMARK(BM_PlainLoopingBuffers);

}  // namespace

KV_BENCHMARK_MAIN(
    "the older sound layer's per-frame work (effect arbiter, stream update, mixing), each against a plain alternative "
    "doing the same job");
