/*
 * Plays a Windows Media file by pulling samples from a synchronous reader: pictures go into a
 * 16-bit texture, sound into buffers queued on the caller's source. open creates the reader, and
 * open_streams sets up the first video stream and, if a source is given, the first audio stream.
 * The caller then calls update regularly; it works out the movie time, reads through read_next
 * until both streams have caught up, and keeps the source playing. last_video_time,
 * last_audio_time and start_time carry the position between calls, and seek and open reset the
 * first two.
 */
#include "scene/video_stream.h"

#include <algorithm>
#include <cstring>

#include "app/sys.h"
#include "core/err.h"
#include "core/misc.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "platform/media/media_type_buffer.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "scene/seams/movie_sound_seam.h"

VideoStream video_stream;

namespace {

constexpr u32 kVideoStreamUnitsPerMs = 10000;
// Sound read ahead of the clock: a movie of sound alone, and the start of a
// movie with pictures.
constexpr u32 kSoundLeadMs = 200;
// Used only while the movie time is 0, to build up a reserve of sound before the pictures run.
constexpr u32 kFirstLeadMs = 300;
// Differs from the results of read_next (-1, 0, 1 and 2), so update can tell that it had no need
// to read.
constexpr i32 kNothingRead = -2;

// Loaded once and never freed; the flag remembers that it was missing.
HMODULE runtime = nullptr;
bool runtime_missing = false;

template <class T>
void video_stream_release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Gives 512 for 320 and 1 for 0. The bound on p stops the shift from wrapping to 0, which would
// loop forever.
u32 next_power_of_two(u32 v) {
  u32 p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

}  // namespace

VideoStream::VideoStream() { CoInitialize(nullptr); }

VideoStream::~VideoStream() {
  // The reader has to be released before COM is shut down.
  close();
  CoUninitialize();
}

// Drops the handle without freeing the library; the next open loads it again and may report it
// missing again.
void VideoStream::forget_runtime() {
  runtime = nullptr;
  runtime_missing = false;
}

// The playing time of the priming silence plus 5 ms. kPrimingBytes / 2 / ch counts 16-bit samples
// per channel, and 16 / bits corrects for the width: 8-bit sound has twice as many samples in the
// same bytes and lasts twice as long. A zero argument gives 0 instead of a division by zero.
u32 VideoStream::priming_wait_ms(u16 ch, u16 bits, u32 rate) {
  if (ch == 0 || bits == 0 || rate == 0) return 0;
  return ((kPrimingBytes / 2 / ch) * 16 / bits * 1000) / rate + 5;
}

// A 320 x 240 picture becomes 512 x 256 where powers of two are required, and 512 x 512 if the
// device also wants squares. Squaring comes second and takes the larger side, so the result
// remains a power of two.
void VideoStream::texture_size(u32 w, u32 h, u32* tw, u32* th) {
  const DWORD caps = sys3d.caps.TextureCaps;
  if (caps & D3DPTEXTURECAPS_POW2) {
    w = next_power_of_two(w);
    h = next_power_of_two(h);
  }
  if (caps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  *tw = w;
  *th = h;
}

void VideoStream::open(const char* file_name, SoundSource** source_slot) {
  close();
  last_video_time = last_audio_time = 0;
  if (!sys.movie_switch || !file_name) return;
  // After one failure later calls return silently, so the message appears once.
  if (runtime_missing) return;
  if (!runtime) runtime = LoadLibraryA(kRuntime);
  auto create =
      runtime ? reinterpret_cast<WMCreateSyncReaderFn>(GetProcAddress(runtime, "WMCreateSyncReader")) : nullptr;
  if (!create) {
    err.message("%s", kMissingRuntime);
    runtime_missing = true;
    return;
  }
  if (create(nullptr, 0, &reader) != S_OK) {
    reader = nullptr;
    err.message("%s", kRuntimeError);
    return;
  }
  // A duration of 0 in SetRange means up to the end of the file. The streams are configured before
  // reading starts.
  bool ok = SUCCEEDED(reader->Open(file_name)) && open_streams(source_slot) && SUCCEEDED(reader->SetRange(0, 0));
  if (!ok) {
    // close returns at once while opened is 0, so what was taken is released directly.
    release_taken();
    return;
  }
  opened = 1;
  if (has_sound_source()) prime_sound();
}

bool VideoStream::open_streams(SoundSource** source_slot) {
  IWMProfile* profile = nullptr;
  if (FAILED(reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile))) || !profile) return false;
  // Stream numbers in these files start at 1, so 0 can stand for no stream.
  video_stream_number = audio_stream_number = 0;
  width = height = 0;
  channels = 0;
  samples_per_second = 0;
  DWORD count = 0;
  bool ok = SUCCEEDED(profile->GetStreamCount(&count));
  for (DWORD i = 0; i < count && ok; ++i) {
    IWMStreamConfig* config = nullptr;
    WORD number = 0;
    GUID type = GUID_NULL;
    DWORD output = 0;
    ok = SUCCEEDED(profile->GetStream(i, &config)) && config && SUCCEEDED(config->GetStreamNumber(&number)) &&
         SUCCEEDED(config->GetStreamType(&type));
    video_stream_release(config);
    if (!ok) break;
    // Sound is taken only when the caller passed a slot with a source in it. Without one the movie
    // still opens, and its audio samples are skipped by read_next.
    bool audio_wanted = type == WMMEDIATYPE_Audio && source_slot && *source_slot && audio_stream_number == 0;
    bool video_wanted = type == WMMEDIATYPE_Video && video_stream_number == 0;
    if (!audio_wanted && !video_wanted) continue;  // other streams and second ones are left alone
    // Samples arrive under the stream number, but formats are set by output number, so both are
    // needed.
    ok = SUCCEEDED(reader->GetOutputNumberForStream(number, &output)) &&
         (video_wanted ? open_video(number, output) : open_audio(number, output, source_slot));
  }
  video_stream_release(profile);
  return ok;
}

// Leaves in type the format the output really has. If the current one does not fit, the matching
// offers are set in turn, and a later success replaces an earlier one. The properties are then
// read back, because the callers take sizes and rates from type.
bool VideoStream::select_output(DWORD output, GUID subtype, MediaTypeBuffer& type) {
  IWMOutputMediaProps* props = nullptr;
  bool read = SUCCEEDED(reader->GetOutputProps(output, &props)) && type.read(props);
  video_stream_release(props);
  if (!read) return false;
  if (type.type()->subtype == subtype) return true;
  DWORD formats = 0;
  bool found = false;
  reader->GetOutputFormatCount(output, &formats);
  for (DWORD k = 0; k < formats; ++k) {
    IWMOutputMediaProps* format = nullptr;
    MediaTypeBuffer offered;
    if (SUCCEEDED(reader->GetOutputFormat(output, k, &format)) && offered.read(format) &&
        offered.type()->subtype == subtype) {
      format->SetMediaType(offered.type());
      found = SUCCEEDED(reader->SetOutputProps(output, format)) || found;
    }
    video_stream_release(format);
  }
  if (!found) return false;
  IWMOutputMediaProps* now = nullptr;
  bool ok = SUCCEEDED(reader->GetOutputProps(output, &now)) && type.read(now) && type.type()->subtype == subtype;
  video_stream_release(now);
  return ok;
}

bool VideoStream::open_video(WORD number, DWORD output) {
  video_stream_number = number;
  MediaTypeBuffer type;
  if (!select_output(output, WMMEDIASUBTYPE_RGB565, type)) return false;
  const WM_MEDIA_TYPE* t = type.type();
  // Both layouts begin with the same two rectangles, and rcTarget is the one read from the copy.
  bool known = t->formattype == WMFORMAT_VideoInfo || t->formattype == WMFORMAT_MPEG2Video;
  if (!known || !t->pbFormat || t->cbFormat < sizeof(VIDEOINFOHEADER)) return false;
  VIDEOINFOHEADER v;
  std::memcpy(&v, t->pbFormat, sizeof(v));
  // Worked out in 64 bits, since the difference of two extreme 32-bit edges could overflow.
  i64 w = i64(v.rcTarget.right) - v.rcTarget.left, h = i64(v.rcTarget.bottom) - v.rcTarget.top;
  // A picture without area, or beyond what the device takes, is not shown.
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
  width = u32(w);
  height = u32(h);
  u32 tw = 0, th = 0;
  texture_size(width, height, &tw, &th);
  // The padded size is what gets created, so that is what must stay within the device's limits.
  if (tw > sys3d.caps.MaxTextureWidth || th > sys3d.caps.MaxTextureHeight) return false;
  frame_texture = texture_manager.new_texture2d();
  frame_texture->create(tw, th, 1, kPixel16, D3DPOOL_MANAGED);
  return true;
}

bool VideoStream::open_audio(WORD number, DWORD output, SoundSource** source_slot) {
  audio_stream_number = number;
  MediaTypeBuffer type;
  if (!select_output(output, WMMEDIASUBTYPE_PCM, type)) return false;
  const WM_MEDIA_TYPE* t = type.type();
  if (!(t->formattype == WMFORMAT_WaveFormatEx) || !t->pbFormat || t->cbFormat < sizeof(WAVEFORMATEX)) return false;
  WAVEFORMATEX w;
  std::memcpy(&w, t->pbFormat, sizeof(w));
  channels = w.nChannels;
  samples_per_second = w.nSamplesPerSec;
  bits_per_sample = w.wBitsPerSample;
  if (w.wFormatTag != WAVE_FORMAT_PCM) return false;
  // Only what a sound buffer can hold; the timing divides by all three.
  if ((channels != 1 && channels != 2) || (bits_per_sample != 8 && bits_per_sample != 16) || samples_per_second == 0)
    return false;
  // Stored only after the checks, so a refused format leaves no source behind.
  sound_source = source_slot;
  movie_sound_seam().set_looping(*source_slot, 0);
  return true;
}

// Shared by close and a failed open. The source belongs to the caller, so only the pointer to its
// slot is dropped.
void VideoStream::release_taken() {
  sound_source = nullptr;
  if (frame_texture) frame_texture->release();
  frame_texture = nullptr;
  video_stream_release(reader);
  opened = 0;
}

// Plays a short silence before the first real sound and blocks the calling thread while it runs.
// The wait covers the whole buffer, so that it counts as processed and can be taken off the queue
// afterwards.
void VideoStream::prime_sound() {
  MovieSoundSeam& sound = movie_sound_seam();
  SoundSource* source = *sound_source;
  SoundBuffer* buffer = sound.new_buffer();
  if (buffer) {
    const u8 silence[kPrimingBytes] = {};
    sound.set_data(buffer, silence, kPrimingBytes, channels, samples_per_second, bits_per_sample);
    sound.queue(source, buffer);
  }
  sound.play(source);
  plat::sleep_ms(priming_wait_ms(channels, bits_per_sample, samples_per_second));
  sound.unqueue(source, sound.processed_count(source));
}

void VideoStream::close() {
  if (!opened) return;
  start_time = 0;
  if (has_sound_source()) {
    MovieSoundSeam& sound = movie_sound_seam();
    SoundSource* source = *sound_source;
    sound.stop(source);
    // The count is taken after the stop, so it includes buffers the stop has finished.
    sound.unqueue(source, sound.processed_count(source));
  }
  release_taken();
}

void VideoStream::seek(u32 ms) {
  if (!opened) return;
  if (reader) reader->SetRange(QWORD(ms) * kVideoStreamUnitsPerMs, 0);
  // With start_time at 0 the next update sets the clock from its movie_ms, and the zero sample
  // times make it read afresh.
  start_time = last_audio_time = last_video_time = 0;
}

void VideoStream::copy_frame(INSSBuffer* sample, Texture2D* target) {
  BYTE* data = nullptr;
  DWORD length = 0;
  if (!target || !target->texture || FAILED(sample->GetBufferAndLength(&data, &length)) || !data || length == 0) return;
  // A target smaller than the picture takes the part that fits.
  const u32 w = std::min(width, target->width), h = std::min(height, target->height);
  const size_t row_bytes = size_t(width) * 2;
  IDirect3DTexture9* texture = target->texture;
  texture->AddRef();
  D3DLOCKED_RECT locked{};
  RECT rect{0, 0, LONG(w), LONG(h)};
  if (w && h && SUCCEEDED(texture->LockRect(0, &locked, &rect, D3DLOCK_NOSYSLOCK))) {
    // Rows come bottom first; a short sample fills as far as it reaches.
    for (u32 r = 0; r < height; ++r) {
      size_t at = size_t(r) * row_bytes;
      if (at >= length) break;
      u32 row = height - 1 - r;
      // With a height of 240, sample row 0 belongs to texture row 239. In a target 200 rows high,
      // the first 40 sample rows fall outside and are skipped.
      if (row >= h) continue;
      // The smallest of a whole row, what is left of the sample and what the target can hold
      // across.
      size_t n = std::min({row_bytes, size_t(length) - at, size_t(w) * 2});
      std::memcpy(static_cast<u8*>(locked.pBits) + size_t(row) * size_t(locked.Pitch), data + at, n);
    }
    texture->UnlockRect(0);
  }
  texture->Release();
}

void VideoStream::queue_sound(INSSBuffer* sample) {
  BYTE* data = nullptr;
  DWORD length = 0;
  if (FAILED(sample->GetBufferAndLength(&data, &length)) || !data || length == 0) return;
  MovieSoundSeam& sound = movie_sound_seam();
  SoundBuffer* buffer = sound.new_buffer();
  if (!buffer) return;
  // Nothing here keeps the buffer once it is queued, so it is marked for automatic release.
  sound.set_auto_release(buffer, 1);
  sound.set_data(buffer, data, length, channels, samples_per_second, bits_per_sample);
  sound.queue(*sound_source, buffer);
}

// Takes the next sample of whichever stream comes first. Gives 1 for a picture, 2 for sound, -1
// for another stream and 0 at the end or on failure. sample_ms is written only for 1 and 2. A
// sample is used up even when copy is 0.
i32 VideoStream::read_next(u32* sample_ms, u8 copy, Texture2D* target) {
  if (!opened || !reader) return 0;
  INSSBuffer* sample = nullptr;
  QWORD time = 0, duration = 0;
  DWORD flags = 0, output = 0;
  WORD number = 0;
  if (FAILED(reader->GetNextSample(0, &sample, &time, &duration, &flags, &output, &number)) || !sample) {
    video_stream_release(sample);
    return 0;
  }
  i32 result = -1;
  // The test against 0 keeps an unopened stream from matching.
  if (number == video_stream_number && video_stream_number != 0) {
    if (sample_ms) *sample_ms = u32(time / kVideoStreamUnitsPerMs);
    result = 1;
    if (copy) copy_frame(sample, target);
  } else if (number == audio_stream_number && audio_stream_number != 0) {
    if (sample_ms) *sample_ms = u32(time / kVideoStreamUnitsPerMs);
    result = 2;
    if (has_sound_source()) queue_sound(sample);
  }
  video_stream_release(sample);
  return result;
}

i32 VideoStream::read_sample(u32, u32* sample_ms, u8 copy) { return read_next(sample_ms, copy, frame_texture); }

i32 VideoStream::read_sample_into(u32* sample_ms, u8 copy, Texture2D* target) {
  return read_next(sample_ms, copy && opened, target);
}

i32 VideoStream::update(u32 movie_ms) {
  if (!opened || !reader) return kNotPlaying;
  if (!frame_texture && !has_sound_source()) return kNotPlaying;
  u32 now = movie_ms;
  // With sound, the system clock since start_time replaces movie_ms after the first call; without
  // it, the caller's time is used each time.
  if (has_audio() && start_time != 0) now = Misc::get_time() - start_time;
  // If the clock reads 50000 and now is 1000, start_time becomes 49000, and at 50040 the movie
  // time is 1040.
  if (start_time == 0) start_time = Misc::get_time() - now;

  const bool video = has_video(), audio = has_audio();
  u32 lead = video ? 0 : kSoundLeadMs;
  if (video && now == 0) lead = kFirstLeadMs;
  i32 frames = 0, last = kNothingRead;
  for (;;) {
    // Pictures go first, and sound is asked for once they have caught up. A last time of 0 counts
    // as nothing read yet and forces a read.
    bool want_video = video && (last_video_time == 0 || last_video_time < now);
    bool want_sound = !want_video && audio && (last_audio_time == 0 || last_audio_time < now + lead);
    if (!want_video && !want_sound) break;
    u32 time = 0;
    // Just the first picture of a call is copied; further ones are read to catch up but not drawn
    // into the texture.
    last = read_sample(now, &time, frames == 0 ? 1 : 0);
    if (last == 0) break;
    if (last == 1) {
      ++frames;
      last_video_time = time;
      // At the very start, reading goes on past the first picture until 300 ms of sound are
      // queued.
      if (audio && now == 0 && last_audio_time >= kFirstLeadMs) break;
    } else if (last == 2) {
      last_audio_time = time;
      if (!video && time >= now + kSoundLeadMs) break;
    }
  }

  if (has_sound_source()) {
    MovieSoundSeam& sound = movie_sound_seam();
    SoundSource* source = *sound_source;
    sound.unqueue(source, sound.processed_count(source));
    // Covers the first start and a source that has run dry. A movie of sound alone waits for 200
    // ms of it, and nothing is started once reading has ended.
    if (sound.state(source) != 2 && last != 0 && (frame_texture || last_audio_time >= kSoundLeadMs)) {
      sound.play(source);
      if (start_time == 0) {
        start_time = Misc::get_time() - now;
        if (frame_texture) plat::sleep_ms(kLateStartWaitMs);
      }
    }
  }

  const bool shown = frame_texture && last_video_time > 0;
  if (last == 0) return shown ? kEndedVideo : kEndedNoVideo;
  // No read was due, so the picture from an earlier call, if there is one, still stands.
  if (last == kNothingRead) return shown ? kPlayingFrame : kPlayingNoFrame;
  if (last == 1) return kPlayingFrame;
  return kPlayingNoFrame;
}
