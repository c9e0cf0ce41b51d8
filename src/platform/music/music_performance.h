#pragma once
// The music performance: two General MIDI synthesisers (the piece and a
// jingle over it) rendering Standard MIDI Files into one OpenAL streaming
// source that lives in a context of its own on the sound device, so the
// effects' listener gain never scales the music.
//
// The players run on the synthesisers' sample clock: what is heard depends
// only on how many frames were rendered, so tests pump the stream by hand.
// In the game a thread of its own keeps the stream filled (frames stall
// during loads); the music context is current on that thread alone. Every
// public operation takes the one lock the pump holds while it renders.
#include <AL/alc.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/music/music_files.h"
#include "platform/types.h"

namespace plat {

class MidiVoice;

class MusicPerformance {
 public:
  static constexpr int kStreamBuffers = 4;

  MusicPerformance();
  ~MusicPerformance();
  MusicPerformance(const MusicPerformance&) = delete;
  MusicPerformance& operator=(const MusicPerformance&) = delete;

  // The stream's own context on `device` (with `attributes`, null for a
  // real device; a loopback device needs its format) and its source, and
  // with `pump_thread` the thread that keeps it filled.
  bool open(ALCdevice* device, const ALCint* attributes, i32 polyphony, bool pump_thread, std::string& error);
  // Stops the pump, releases the source, its buffers and the context; must
  // run before the device closes. The synthesisers stay until destruction.
  void close_stream();
  bool stream_open() const;

  // The synthesisers for the settings and sound font (the audio path).
  bool create_path(const MusicSettings& settings, const std::string& sound_font, std::string& error);
  bool has_path() const;

  // Plays a Standard MIDI File, `loops` times through (-1 forever), at
  // `volume` hundredths of a decibel: as the piece, replacing the current
  // one, or as a jingle over it. `tag` names who asked (is_playing, stop).
  bool play(std::span<const u8> midi, i32 loops, i32 volume, bool jingle, const void* tag);
  // Stops the piece and the jingle, fading out over `fade_ms`.
  void stop(u32 fade_ms);
  // Stops at once whatever `tag` started.
  void stop_tag(const void* tag);
  bool is_playing(const void* tag);
  // The stream gain 10^(volume/2000), volume clamped to -9600..0, reached
  // over `duration_ms` of music.
  void set_volume(i32 volume, u32 duration_ms);

  // One step of the pump: takes back the played buffers, renders new ones
  // while anything sounds and keeps the source playing.
  void pump();

  struct Stats {
    i32 state = 0;  // AL_SOURCE_STATE of the stream source, 0 without one
    i32 queued = 0;
    u64 buffers_rendered = 0;
    i32 last_peak = 0;  // largest sample of the last rendered buffer
    float gain = 0;     // the gain last sent to the source
  };
  Stats stats();

 private:
  struct Stream;
  bool sounding() const;
  void render_block(std::vector<i16>& out, u32 frames);
  void pump_thread_main();

  std::mutex mutex_;
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<MidiVoice> piece_;
  std::unique_ptr<MidiVoice> jingle_;
  u32 sample_rate_ = 44100;
  i32 polyphony_ = 128;
  float gain_now_ = 1.0f;
  float gain_target_ = 1.0f;
  float gain_step_ = 0;  // per frame towards the target
  float gain_sent_ = -1.0f;
  u64 buffers_rendered_ = 0;
  i32 last_peak_ = 0;
  std::vector<float> mix_left_, mix_right_, voice_left_, voice_right_;

  std::thread thread_;
  std::condition_variable wake_;
  bool quit_ = false;
};

}  // namespace plat
