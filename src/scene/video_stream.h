#pragma once
// VideoStream: plays a movie file through the media runtime's synchronous
// reader. Video frames arrive as RGB565 rows bottom first and are copied
// into a texture, top row first; sound samples arrive as PCM and are queued
// on the caller's OpenAL streaming source. The movie is paced against the
// caller's clock, or against the system clock once its sound plays.
//
// One global, `video_stream`, which the shell's frame draw shows in place
// of the 3D view while it is open. Opening does nothing while the system's
// movie switch (`sys.movie_switch`) is 0.
#include "platform/media/wm_interfaces.h"
#include "platform/types.h"

class MediaTypeBuffer;
class Texture2D;
class SoundSource;

class VideoStream {
 public:
  static constexpr const char* kRuntime = "wmvcore.dll";
  static constexpr const char* kMissingRuntime =
      "Windows Media Format 9 Series Runtime is not installed on your machine - you will not be able to hear "
      "background and environmental music in the game.";
  static constexpr const char* kRuntimeError =
      "Error in Windows Media Format 9 Series Runtime - you will not be able to hear background and "
      "environmental music in the game.";
  // Silence queued when the sound starts.
  static constexpr u32 kPrimingBytes = 768;
  // Wait after the sound of a movie with pictures starts late.
  static constexpr u32 kLateStartWaitMs = 500;

  // update's results.
  static constexpr i32 kNotPlaying = 0;
  static constexpr i32 kPlayingNoFrame = 1;
  static constexpr i32 kPlayingFrame = 2;
  static constexpr i32 kEndedNoVideo = 3;
  static constexpr i32 kEndedVideo = 4;

  VideoStream();
  ~VideoStream();
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // Opens a movie (a game path); `source_slot` points at the slot of the
  // source that is to play its sound, or is null. `open` tells afterwards
  // whether it succeeded.
  void open(const char* file_name, SoundSource** source_slot);
  void close();
  // Reads the samples due at `movie_ms` and returns the status (0 to 4).
  i32 update(u32 movie_ms);
  // The next sample of any stream: 0 end or error, 1 video, 2 sound, -1
  // another stream. A video frame is copied into the frame texture when
  // `copy` is set.
  i32 read_sample(u32 movie_ms, u32* sample_ms, u8 copy);
  // The same, copying a video frame into `target`.
  i32 read_sample_into(u32* sample_ms, u8 copy, Texture2D* target);
  void seek(u32 ms);
  bool has_video() const { return opened && video_stream_number != 0; }
  bool has_audio() const { return opened && audio_stream_number != 0; }
  bool has_frame_texture() const { return opened && frame_texture; }
  bool has_sound_source() const { return opened && sound_source && *sound_source; }
  bool is_open() const { return opened != 0; }

  // How long the priming silence plays, in milliseconds.
  static u32 priming_wait_ms(u16 channels, u16 bits_per_sample, u32 samples_per_second);
  // The texture size for a picture on the current device.
  static void texture_size(u32 width, u32 height, u32* texture_width, u32* texture_height);
  // Test entry: forgets the loaded runtime and that it was reported missing.
  static void forget_runtime();

  u32 opened = 0;
  Texture2D* frame_texture = nullptr;    // owned
  SoundSource** sound_source = nullptr;  // the caller's slot
  u16 video_stream_number = 0;
  u16 audio_stream_number = 0;
  u32 width = 0;
  u32 height = 0;
  u16 channels = 0;
  u16 bits_per_sample = 0;
  u32 samples_per_second = 0;
  u32 start_time = 0;               // system clock of movie time 0; 0 not known
  IWMSyncReader* reader = nullptr;  // owned
  u32 last_video_time = 0;
  u32 last_audio_time = 0;

 private:
  // The reader's streams: the first video stream, and the first sound
  // stream when there is a source; false when a chosen stream fails.
  bool open_streams(SoundSource** source_slot);
  // Switches the output to `subtype` when it is not already; its media type
  // into `type`.
  bool select_output(DWORD output, GUID subtype, MediaTypeBuffer& type);
  bool open_video(WORD number, DWORD output);
  bool open_audio(WORD number, DWORD output, SoundSource** source_slot);
  void release_taken();
  void prime_sound();
  void copy_frame(INSSBuffer* sample, Texture2D* target);
  void queue_sound(INSSBuffer* sample);
  i32 read_next(u32* sample_ms, u8 copy, Texture2D* target);
};

extern VideoStream video_stream;
