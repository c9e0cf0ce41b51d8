/*
 * Opens and closes the OpenAL device and keeps every buffer and source object in a pool sorted by
 * OpenAL name. The open indicator is the one test for an open device: the pool and parameter calls
 * return early without it, so it has to exist before finish_open() sets the listener and the 3D
 * parameters. Objects are built in memory from the tracked allocator, so they are created and
 * freed only through the helper templates here. deinit() undoes it all in reverse, from the music
 * stream down to the device.
 */
#include "audio/sound_3d.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "audio/direct_music_player.h"
#include "core/err.h"
#include "core/mem.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"

Sound3D sound_3d;

namespace {

constexpr const char* kSource = "sound3d";
constexpr u32 kIndicatorSize = 10;

template <class T>
T* make_tracked(int line) {
  // Placement new runs the constructor on the cleared block; free_tracked() is its counterpart,
  // since plain delete would hand the block to the wrong allocator.
  return new (mem.add_clear(u32(sizeof(T)), kSource, line)) T();
}

template <class T>
void free_tracked(T* p, int line) {
  p->~T();
  mem.del(p, kSource, line);
}

// The pools: pointer arrays sorted by OpenAL name (unsigned), growing and
// shrinking in steps of kPoolStep.
template <class T>
i32 pool_lower_bound(T* const* items, i16 count, u32 name) {
  // Binary search for the first entry whose name is not below the wanted one. With names 2, 5, 9,
  // looking for 6 gives 2, the place to insert it; looking for 10 gives 3, which equals count, so
  // callers check the range before reading.
  i32 lo = 0, hi = count;
  while (lo < hi) {
    i32 mid = (lo + hi) / 2;
    if (items[mid]->name < name)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

template <class T>
void pool_insert(T**& items, i16& count, i16& capacity, T* item) {
  // Growth comes before the move, which needs one free place at the end.
  if (count == capacity) {
    capacity = i16(capacity + Sound3D::kPoolStep);
    items = static_cast<T**>(mem.resize(items, u32(capacity) * u32(sizeof(T*)), kSource, __LINE__));
  }
  i32 at = pool_lower_bound(items, count, item->name);
  // Entries from the insertion point on shift up by one, which keeps the order the search relies
  // on.
  std::memmove(items + at + 1, items + at, size_t(count - at) * sizeof(T*));
  items[at] = item;
  ++count;
}

template <class T>
i32 pool_index(T* const* items, i16 count, u32 name) {
  i32 at = pool_lower_bound(items, count, name);
  return at < count && items[at]->name == name ? at : -1;
}

template <class T>
void pool_remove(T**& items, i16& count, i16& capacity, i32 at) {
  std::memmove(items + at, items + at + 1, size_t(count - at - 1) * sizeof(T*));
  --count;
  // Shrinks once a whole step is free: at capacity 64 the removal that leaves 32 entries brings
  // the capacity down to 32.
  if (capacity - count >= Sound3D::kPoolStep) {
    capacity = i16(capacity - Sound3D::kPoolStep);
    items = static_cast<T**>(mem.resize(items, u32(capacity) * u32(sizeof(T*)), kSource, __LINE__));
  }
}

}  // namespace

int Sound3D::init() {
  if (is_open()) return 0;
  open_indicator_ = mem.add_clear(kIndicatorSize, kSource, __LINE__);
  // The toolkit opens the default device (the one the original asked for
  // by name), makes a context and makes it current.
  bool toolkit = alutInit(nullptr, nullptr) == AL_TRUE;
  bool ok = alGetError() == AL_NO_ERROR && toolkit;
  if (ok) {
    context_ = alcGetCurrentContext();
    device_ = context_ ? alcGetContextsDevice(context_) : nullptr;
    ok = device_ != nullptr;
  }
  if (!ok) {
    // The toolkit is shut down only if its own start succeeded; a failure after that point, such
    // as a missing context, still needs it.
    if (toolkit) alutExit();
    mem.del(open_indicator_, kSource, __LINE__);
    open_indicator_ = nullptr;
    context_ = nullptr;
    device_ = nullptr;
    plat::log_line("sound: the sound device cannot be opened");
    // The caller ends the start: everything started so far is stopped
    // once, in order, instead of by the exit handlers. Nobody there to
    // answer: the game goes on without sound rather than end unseen.
    if (!msg_box.ask(kNoSoundQuestion, nullptr, plat::MB_YESNO | plat::MB_ICONASTERISK, plat::IDYES))
      return kNoSoundExitCode;
    plat::log_line("sound: going on without sound effects");
    // The result is 0 as on success, so callers tell the two apart by is_open().
    return 0;
  }
  finish_open();
  const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
  std::string line = std::string("sound: device open (") + (name ? name : "default") + ")";
  plat::log_line(line.c_str());
  return 0;
}

bool Sound3D::init_loopback(u32 frequency) {
  if (is_open()) return false;
  device_ = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!device_) return false;
  // Three key and value pairs and the closing zero that ends an OpenAL attribute list.
  const ALCint attributes[7] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_SHORT_SOFT,
                                ALC_FREQUENCY,
                                ALCint(frequency),
                                0};
  // The list is kept in the object because context_attributes() hands out a pointer to it.
  std::memcpy(loopback_attributes_, attributes, sizeof attributes);
  context_ = alcCreateContext(device_, loopback_attributes_);
  if (!context_ || !alcMakeContextCurrent(context_)) {
    if (context_) alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    return false;
  }
  loopback_ = 1;
  // Set before finish_open(), whose setters would otherwise return without doing anything.
  open_indicator_ = mem.add_clear(kIndicatorSize, kSource, __LINE__);
  return finish_open();
}

bool Sound3D::finish_open() {
  listener_ = make_tracked<SoundListener>(__LINE__);
  listener_->reset();
  set_distance_model(2);
  // A factor of 0 switches the Doppler effect off in OpenAL, whatever the velocity set after it.
  set_doppler_factor(0.0f);
  set_doppler_velocity(343.0f);
  return true;
}

// Sources are released before buffers, because OpenAL refuses to delete a buffer that is still
// attached to a source. Both loops take the last pool entry, so no pointers have to move. The
// indicator goes last, as the release calls do nothing once it is null.
void Sound3D::deinit() {
  if (!is_open()) return;
  // The music stream's context lives on this device.
  direct_music.close_stream();
  free_tracked(listener_, __LINE__);
  listener_ = nullptr;
  while (source_count_) release_source(sources_[source_count_ - 1]);
  while (buffer_count_) release_buffer(buffers_[buffer_count_ - 1]);
  if (loopback_) {
    // A context should not be current when it is destroyed, so it is detached first. The toolkit
    // does its own teardown in the other branch.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    loopback_ = 0;
  } else {
    alutExit();
  }
  context_ = nullptr;
  device_ = nullptr;
  mem.del(open_indicator_, kSource, __LINE__);
  open_indicator_ = nullptr;
}

void Sound3D::set_distance_model(u8 model) {
  if (!is_open()) return;
  // An unknown number is remembered too, but OpenAL keeps the model it had.
  distance_model_ = model;
  switch (model) {
    case 0:
      alDistanceModel(AL_NONE);
      break;
    case 1:
      alDistanceModel(AL_INVERSE_DISTANCE);
      break;
    case 2:
      alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
      break;
    default:
      break;
  }
}

void Sound3D::set_doppler_factor(float v) {
  if (!is_open()) return;
  doppler_factor_ = v;
  alDopplerFactor(v);
}

void Sound3D::set_doppler_velocity(float v) {
  if (!is_open()) return;
  doppler_velocity_ = v;
  alDopplerVelocity(v);
}

SoundBuffer* Sound3D::new_buffer() {
  if (!is_open()) return nullptr;
  ALuint name = 0;
  alGenBuffers(1, &name);
  // The name stays 0 when OpenAL could not make a buffer, and 0 fails this check, so no object is
  // created for it.
  if (!alIsBuffer(name)) return nullptr;
  SoundBuffer* b = make_tracked<SoundBuffer>(__LINE__);
  // The name must be set before the insertion, which sorts by it.
  b->name = name;
  pool_insert(buffers_, buffer_count_, buffer_capacity_, b);
  return b;
}

SoundBuffer* Sound3D::find_buffer(u32 al_name) const {
  if (!is_open()) return nullptr;
  i32 at = pool_index(buffers_, buffer_count_, al_name);
  return at < 0 ? nullptr : buffers_[at];
}

void Sound3D::release_buffer(SoundBuffer* buffer) {
  if (!is_open() || !buffer) return;
  i32 at = pool_index(buffers_, buffer_count_, buffer->name);
  // Only the very object the pool holds under that name is released; another object carrying the
  // same name is left alone.
  if (at < 0 || buffers_[at] != buffer) return;
  pool_remove(buffers_, buffer_count_, buffer_capacity_, at);
  // Copied out because the object is gone by the time OpenAL needs the name.
  ALuint name = buffer->name;
  free_tracked(buffer, __LINE__);
  alDeleteBuffers(1, &name);
}

SoundSource* Sound3D::new_source() {
  if (!is_open()) return nullptr;
  ALuint name = 0;
  alGenSources(1, &name);
  if (!alIsSource(name)) return nullptr;
  SoundSource* s = make_tracked<SoundSource>(__LINE__);
  s->name = name;
  // Runs after the name is set and before the source can be found in the pool.
  s->set_defaults();
  pool_insert(sources_, source_count_, source_capacity_, s);
  return s;
}

void Sound3D::release_source(SoundSource* source) {
  if (!is_open() || !source) return;
  source->reset();
  i32 at = pool_index(sources_, source_count_, source->name);
  if (at < 0 || sources_[at] != source) return;
  pool_remove(sources_, source_count_, source_capacity_, at);
  ALuint name = source->name;
  free_tracked(source, __LINE__);
  alDeleteSources(1, &name);
}

bool Sound3D::render_loopback(i16* out, u32 frames) {
  if (!is_open() || !loopback_) return false;
  // Writes two 16-bit samples per frame, so `out` needs room for 2 * frames values.
  alcRenderSamplesSOFT(device_, out, ALCsizei(frames));
  return true;
}
