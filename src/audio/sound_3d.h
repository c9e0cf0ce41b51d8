#pragma once
// The OpenAL sound device (global `sound_3d`): opens the default output
// device, sets the 3D parameters and owns the pools of buffers and sources,
// each sorted by OpenAL name, and the one listener. With the device closed
// every operation does nothing and hands out nothing.
#include <AL/alc.h>

#include "audio/sound_buffer.h"
#include "audio/sound_listener.h"
#include "audio/sound_source.h"
#include "platform/types.h"

class Sound3D {
 public:
  static constexpr i16 kPoolStep = 32;
  // Exit code when the player declines to go on without sound effects.
  static constexpr int kNoSoundExitCode = -3;
  static constexpr const char* kNoSoundQuestion = "do you want to continue without sound effects?";

  Sound3D() = default;
  ~Sound3D() = default;
  Sound3D(const Sound3D&) = delete;
  Sound3D& operator=(const Sound3D&) = delete;

  // Opens the default device. When that fails the player is asked whether
  // to go on without sound effects: yes leaves the device closed (0), no
  // gives kNoSoundExitCode, with which the start is to end; the device is
  // then closed too and nothing is held.
  int init();
  // Test entry: a loopback device rendering 16-bit stereo at `frequency`
  // into render_loopback.
  bool init_loopback(u32 frequency);
  // Stops the music stream, releases the listener, sources and buffers and
  // closes the device.
  void deinit();
  bool is_open() const { return open_indicator_ != nullptr; }

  void set_distance_model(u8 model);
  void set_doppler_factor(float v);
  void set_doppler_velocity(float v);

  SoundBuffer* new_buffer();
  SoundBuffer* find_buffer(u32 al_name) const;
  void release_buffer(SoundBuffer* buffer);
  SoundSource* new_source();
  void release_source(SoundSource* source);

  SoundListener* listener() const { return listener_; }
  i16 buffer_count() const { return buffer_count_; }
  i16 buffer_capacity() const { return buffer_capacity_; }
  i16 source_count() const { return source_count_; }
  i16 source_capacity() const { return source_capacity_; }
  u8 distance_model() const { return distance_model_; }
  float doppler_factor() const { return doppler_factor_; }
  float doppler_velocity() const { return doppler_velocity_; }

  // The open device and the attributes a further context on it needs (null
  // for a real device), for the music stream's own context.
  ALCdevice* device() const { return device_; }
  const ALCint* context_attributes() const { return loopback_ ? loopback_attributes_ : nullptr; }
  // Test entry: mixes `frames` frames of every context on a loopback device.
  bool render_loopback(i16* out, u32 frames);

 private:
  bool finish_open();

  u8 distance_model_ = 0;
  float doppler_factor_ = 0;
  float doppler_velocity_ = 0;
  void* open_indicator_ = nullptr;
  SoundBuffer** buffers_ = nullptr;
  i16 buffer_count_ = 0;
  i16 buffer_capacity_ = 0;
  SoundSource** sources_ = nullptr;
  i16 source_count_ = 0;
  i16 source_capacity_ = 0;
  SoundListener* listener_ = nullptr;

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  u8 loopback_ = 0;
  ALCint loopback_attributes_[7] = {};
};

extern Sound3D sound_3d;
