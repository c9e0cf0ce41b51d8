/*
 * Plays MIDI data by rendering it with FluidSynth into 16-bit stereo blocks queued on an OpenAL
 * source. Two voices, a main piece and a jingle, each own a synthesiser and are mixed into one
 * stream. Calls such as play, stop and set_volume change state under mutex_; pump() then recycles
 * finished buffers, renders new ones and keeps the source running. A path must be created before
 * anything can play, and a stream opened before it is heard. Fades work per voice in the samples,
 * while set_volume ramps the source's gain.
 */
#include "platform/music/music_performance.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/debug_output.h"

namespace plat {

namespace {

void fluid_log(int level, const char* message, void*) {
  if (level > FLUID_WARN) return;
  std::string line = std::string("music synthesiser: ") + (message ? message : "") + "\n";
  output_debug_string(line.c_str());
}

void route_fluid_log() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, fluid_log, nullptr);
}

// Makes the music context current on this thread for the scope.
class ContextScope {
 public:
  // Sets the context for this thread alone; the one other threads use stays as it is.
  explicit ContextScope(ALCcontext* context) : previous_(alcGetThreadContext()) { alcSetThreadContext(context); }
  ~ContextScope() { alcSetThreadContext(previous_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ALCcontext* previous_;
};

// Hundredths of a decibel to an amplitude factor: 0 gives 1, -600 gives 10^-0.3, about 0.5, and
// -2000 gives 0.1. Values above 0 are held at 1, so a volume can only lower the level.
float gain_of(i32 volume) { return float(std::pow(10.0, std::clamp(volume, kMusicVolumeMin, 0) / 2000.0)); }

}  // namespace

// One synthesiser with at most one player on it.
class MidiVoice {
 public:
  MidiVoice() = default;
  // The order matters: the player uses the synthesiser and the synthesiser uses the settings, so
  // each goes before what it depends on.
  ~MidiVoice() {
    stop_now();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }
  MidiVoice(const MidiVoice&) = delete;
  MidiVoice& operator=(const MidiVoice&) = delete;

  // The synthesiser reads the settings as it is made, so they are set first. After a failure the
  // destructor frees the parts already made.
  bool create(const MusicSettings& s, i32 polyphony, const std::string& font, std::string& error) {
    settings_ = new_fluid_settings();
    if (!settings_) return error = "cannot make the synthesiser settings", false;
    fluid_settings_setnum(settings_, "synth.sample-rate", double(s.sample_rate));
    fluid_settings_setint(settings_, "synth.polyphony", std::clamp(polyphony, 1, 65535));
    fluid_settings_setnum(settings_, "synth.gain", double(s.gain));
    fluid_settings_setint(settings_, "synth.reverb.active", s.reverb ? 1 : 0);
    fluid_settings_setint(settings_, "synth.chorus.active", s.chorus ? 1 : 0);
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    // Makes the player advance by rendered samples instead of a system timer, so the tempo holds
    // even though blocks are rendered ahead of time and in bursts.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return error = "cannot make the synthesiser", false;
    if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED)
      return error = "cannot load the sound font " + font, false;
    return true;
  }

  // Replaces whatever this voice was playing. The tag is stored only after a successful start, so
  // a failed one leaves the voice without a tag. FluidSynth takes -1 for `loops` as repeating
  // without end.
  bool play(std::span<const u8> midi, i32 loops, float gain, const void* tag) {
    stop_now();
    player_ = new_fluid_player(synth_);
    if (!player_) return false;
    // The player keeps its own copy of the file.
    if (fluid_player_add_mem(player_, midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_set_loop(player_, loops) != FLUID_OK || fluid_player_play(player_) != FLUID_OK) {
      stop_now();
      return false;
    }
    gain_ = gain;
    loops_ = loops;
    tag_ = tag;
    fade_total_ = fade_left_ = 0;
    return true;
  }

  void fade(u32 frames) {
    if (!player_ && !voices_left()) return;
    if (frames == 0) return stop_now();
    // A fade already under way keeps its pace.
    if (fade_total_ && fade_left_ <= frames) return;
    fade_total_ = fade_left_ = frames;
  }

  void stop_now() {
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
      player_ = nullptr;
    }
    // Channel -1 means all channels. Deleting the player alone would leave its started notes
    // sounding.
    if (synth_) fluid_synth_all_sounds_off(synth_, -1);
    fade_total_ = fade_left_ = 0;
    tag_ = nullptr;
  }

  bool playing() const { return player_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING; }
  bool sounding() const { return playing() || voices_left(); }
  const void* tag() const { return tag_; }

  // Adds `frames` frames of this voice into the mix.
  void render_add(float* left, float* right, float* own_left, float* own_right, u32 frames) {
    if (!sounding()) return;
    std::fill(own_left, own_left + frames, 0.0f);
    std::fill(own_right, own_right + frames, 0.0f);
    fluid_synth_write_float(synth_, int(frames), own_left, 0, 1, own_right, 0, 1);
    for (u32 i = 0; i < frames; ++i) {
      float g = gain_;
      if (fade_total_) {
        // Linear ramp, one step a frame: with a fade of 4 frames the factors are 1, 0.75, 0.5 and
        // 0.25, then 0 for the rest of the block, after which the voice is stopped below.
        g *= float(fade_left_) / float(fade_total_);
        if (fade_left_) --fade_left_;
      }
      left[i] += own_left[i] * g;
      right[i] += own_right[i] * g;
    }
    if (fade_total_ && fade_left_ == 0) stop_now();
    // A piece that has ended lets its last notes ring out, until they are
    // too quiet to reach a 16-bit sample.
    if (player_ && fluid_player_get_status(player_) == FLUID_PLAYER_DONE) {
      delete_fluid_player(player_);
      player_ = nullptr;
      tag_ = nullptr;
    }
    if (!fade_total_ && in_tail() && inaudible(own_left, own_right, frames)) stop_now();
  }

 private:
  bool voices_left() const { return synth_ && fluid_synth_get_active_voice_count(synth_) > 0; }
  // Past the last event of a piece that plays once: only its notes' tails
  // are left (the player reports the end only once they have died away).
  bool in_tail() const {
    if (!player_) return true;
    int total = fluid_player_get_total_ticks(player_);
    // A looping piece never counts as being in its tail, since a silent passage before the next
    // round must not end it.
    return loops_ == 1 && total > 0 && fluid_player_get_current_tick(player_) >= total;
  }
  static bool inaudible(const float* left, const float* right, u32 frames) {
    constexpr float kQuiet = 0.5f / 32768.0f;
    for (u32 i = 0; i < frames; ++i)
      if (std::abs(left[i]) >= kQuiet || std::abs(right[i]) >= kQuiet) return false;
    return true;
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  float gain_ = 1.0f;
  i32 loops_ = 1;
  const void* tag_ = nullptr;
  u32 fade_total_ = 0;
  u32 fade_left_ = 0;
};

// The OpenAL side of the stream. A buffer listed in `free` is not queued on the source; pump()
// moves buffers between the two.
struct MusicPerformance::Stream {
  ALCcontext* context = nullptr;
  ALuint source = 0;
  ALuint buffers[kStreamBuffers] = {};
  std::vector<ALuint> free;
  u32 frames = 0;  // per buffer
  bool flush = false;
  std::vector<i16> pcm;
};

MusicPerformance::MusicPerformance() { route_fluid_log(); }

MusicPerformance::~MusicPerformance() { close_stream(); }

bool MusicPerformance::open(ALCdevice* device, const ALCint* attributes, i32 polyphony, bool pump_thread,
                            std::string& error) {
  // Called before the lock is taken, since close_stream locks the same mutex and waits for the
  // pump thread, which needs it too.
  close_stream();
  std::lock_guard lock(mutex_);
  polyphony_ = polyphony;
  if (!device) return error = "no sound device", false;
  if (!alcIsExtensionPresent(device, "ALC_EXT_thread_local_context"))
    return error = "the sound device has no thread-local contexts", false;
  auto stream = std::make_unique<Stream>();
  stream->context = alcCreateContext(device, attributes);
  if (!stream->context) return error = "cannot make the music context", false;
  bool made = false;
  {
    ContextScope scope(stream->context);
    alGetError();
    alGenSources(1, &stream->source);
    alGenBuffers(kStreamBuffers, stream->buffers);
    made = alGetError() == AL_NO_ERROR;
    if (!made) {
      alDeleteSources(1, &stream->source);
      alDeleteBuffers(kStreamBuffers, stream->buffers);
      error = "cannot make the music source";
    } else {
      // The stream sits at the listener, whatever the listener does.
      alSourcei(stream->source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(stream->source, AL_ROLLOFF_FACTOR, 0.0f);
      alSource3f(stream->source, AL_POSITION, 0, 0, 0);
    }
  }
  if (!made) {
    alcDestroyContext(stream->context);
    return false;
  }
  stream->free.assign(stream->buffers, stream->buffers + kStreamBuffers);
  stream_ = std::move(stream);
  // No real gain is negative, so the first pump() sees a difference and sends the current gain to
  // the new source.
  gain_sent_ = -1.0f;
  if (pump_thread) {
    quit_ = false;
    thread_ = std::thread(&MusicPerformance::pump_thread_main, this);
  }
  return true;
}

// Also works with no stream or thread. The flag is set under the lock so the thread cannot miss
// the wake-up between testing it and waiting; the join happens with the lock free, because a
// pump() in progress needs it to finish.
void MusicPerformance::close_stream() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  if (!stream_) return;
  {
    ContextScope scope(stream_->context);
    alSourceStop(stream_->source);
    alSourcei(stream_->source, AL_BUFFER, 0);
    alDeleteSources(1, &stream_->source);
    alDeleteBuffers(kStreamBuffers, stream_->buffers);
  }
  alcDestroyContext(stream_->context);
  stream_.reset();
}

bool MusicPerformance::stream_open() const { return stream_ != nullptr; }

// Builds both voices before taking the lock, so a running stream is not held up while the sound
// font loads, and a failure leaves the old pair in use. The polyphony is the one stored by open().
bool MusicPerformance::create_path(const MusicSettings& settings, const std::string& sound_font, std::string& error) {
  auto piece = std::make_unique<MidiVoice>();
  auto jingle = std::make_unique<MidiVoice>();
  if (!piece->create(settings, polyphony_, sound_font, error) ||
      !jingle->create(settings, polyphony_, sound_font, error))
    return false;
  std::lock_guard lock(mutex_);
  piece_ = std::move(piece);
  jingle_ = std::move(jingle);
  sample_rate_ = settings.sample_rate;
  // Room for one second of frames, which bounds the `frames` render_block may be given.
  mix_left_.assign(sample_rate_, 0.0f);
  mix_right_ = voice_left_ = voice_right_ = mix_left_;
  return true;
}

bool MusicPerformance::has_path() const { return piece_ != nullptr; }

bool MusicPerformance::play(std::span<const u8> midi, i32 loops, i32 volume, bool jingle, const void* tag) {
  std::lock_guard lock(mutex_);
  if (!piece_ || !midi_file_valid(midi.data(), midi.size())) return false;
  MidiVoice& voice = jingle ? *jingle_ : *piece_;
  if (!voice.play(midi, loops, gain_of(volume), tag)) return false;
  if (stream_) stream_->flush = false;
  return true;
}

void MusicPerformance::stop(u32 fade_ms) {
  std::lock_guard lock(mutex_);
  if (!piece_) return;
  // Widened to 64 bits because 600000 * 96000 does not fit in 32. For example, 500 ms at 44100 Hz
  // is 22050 frames.
  u32 frames = u32(u64(fade_ms) * sample_rate_ / 1000);
  piece_->fade(frames);
  jingle_->fade(frames);
  // Stopping at once also drops what is queued.
  if (frames == 0 && stream_) stream_->flush = true;
}

void MusicPerformance::stop_tag(const void* tag) {
  std::lock_guard lock(mutex_);
  if (!piece_ || !tag) return;
  // Tags are compared as addresses and never followed. Blocks already queued still play out, as no
  // flush is asked for here.
  if (piece_->tag() == tag) piece_->stop_now();
  if (jingle_->tag() == tag) jingle_->stop_now();
}

bool MusicPerformance::is_playing(const void* tag) {
  std::lock_guard lock(mutex_);
  if (!piece_ || !tag) return false;
  return (piece_->tag() == tag && piece_->playing()) || (jingle_->tag() == tag && jingle_->playing());
}

void MusicPerformance::set_volume(i32 volume, u32 duration_ms) {
  std::lock_guard lock(mutex_);
  gain_target_ = gain_of(volume);
  u64 frames = u64(duration_ms) * sample_rate_ / 1000;
  if (frames == 0) {
    gain_now_ = gain_target_;
    gain_step_ = 0;
  } else {
    // Change per frame, starting from the gain reached so far, so a new call in mid-ramp causes no
    // jump. The ramp advances in render_block and therefore stands still while nothing sounds.
    gain_step_ = (gain_target_ - gain_now_) / float(frames);
  }
}

bool MusicPerformance::sounding() const { return piece_ && (piece_->sounding() || jingle_->sounding()); }

void MusicPerformance::render_block(std::vector<i16>& out, u32 frames) {
  std::fill(mix_left_.begin(), mix_left_.begin() + frames, 0.0f);
  std::fill(mix_right_.begin(), mix_right_.begin() + frames, 0.0f);
  piece_->render_add(mix_left_.data(), mix_right_.data(), voice_left_.data(), voice_right_.data(), frames);
  jingle_->render_add(mix_left_.data(), mix_right_.data(), voice_left_.data(), voice_right_.data(), frames);
  out.resize(size_t(frames) * 2);
  i32 peak = 0;
  for (u32 i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      float v = (c ? mix_right_ : mix_left_)[i] * 32767.0f;
      // The two voices can add up past full scale: a sum of 1.5 is 49150.5 here and is held at
      // 32767 instead of wrapping.
      i16 s = i16(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
      out[size_t(i) * 2 + c] = s;
      peak = std::max(peak, std::abs(i32(s)));
    }
  }
  last_peak_ = peak;
  ++buffers_rendered_;
  if (gain_step_ != 0) {
    gain_now_ += gain_step_ * float(frames);
    // The last step may overshoot, so the test follows the ramp's direction and the gain is then
    // set exactly to the target.
    if ((gain_step_ > 0 && gain_now_ >= gain_target_) || (gain_step_ < 0 && gain_now_ <= gain_target_)) {
      gain_now_ = gain_target_;
      gain_step_ = 0;
    }
  }
}

void MusicPerformance::pump() {
  std::lock_guard lock(mutex_);
  if (!stream_) return;
  Stream& s = *stream_;
  ContextScope scope(s.context);
  alGetError();
  if (s.flush) {
    // Stopping turns all queued buffers into processed ones, so the loop below takes them back.
    alSourceStop(s.source);
    s.flush = false;
  }
  ALint processed = 0;
  alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint b = 0;
    alSourceUnqueueBuffers(s.source, 1, &b);
    if (alGetError() != AL_NO_ERROR) break;
    s.free.push_back(b);
  }
  if (gain_now_ != gain_sent_) {
    alSourcef(s.source, AL_GAIN, gain_now_);
    gain_sent_ = gain_now_;
  }
  // A 25th of a second: 1764 frames at 44100 Hz, or 40 ms a buffer.
  s.frames = std::max<u32>(sample_rate_ / 25, 64);
  while (!s.free.empty() && sounding()) {
    render_block(s.pcm, s.frames);
    ALuint b = s.free.back();
    alBufferData(b, AL_FORMAT_STEREO16, s.pcm.data(), ALsizei(s.pcm.size() * sizeof(i16)), ALsizei(sample_rate_));
    alSourceQueueBuffers(s.source, 1, &b);
    if (alGetError() != AL_NO_ERROR) break;
    // Taken off the list only once queued, so after a failure the buffer is still there for the
    // next pass.
    s.free.pop_back();
  }
  ALint state = 0, queued = 0;
  alGetSourcei(s.source, AL_SOURCE_STATE, &state);
  alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
  // Also after the stream ran dry, which leaves it stopped.
  if (queued > 0 && state != AL_PLAYING) alSourcePlay(s.source);
}

MusicPerformance::Stats MusicPerformance::stats() {
  std::lock_guard lock(mutex_);
  Stats st;
  st.buffers_rendered = buffers_rendered_;
  st.last_peak = last_peak_;
  st.gain = gain_sent_;
  if (!stream_) return st;
  ContextScope scope(stream_->context);
  alGetSourcei(stream_->source, AL_SOURCE_STATE, &st.state);
  alGetSourcei(stream_->source, AL_BUFFERS_QUEUED, &st.queued);
  return st;
}

void MusicPerformance::pump_thread_main() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    // pump() takes the lock itself, so it must be free here. The 10 ms wait below is a quarter of
    // a buffer's 40 ms, and close_stream cuts it short.
    lock.unlock();
    pump();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return quit_; });
  }
}

}  // namespace plat
