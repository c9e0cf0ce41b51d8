#pragma once
// VideoCap: records frames of uncompressed RGB pixels into a movie file
// through the media runtime's writer, under the runtime's 320 x 240 profile
// (one video stream; frames of another size are scaled). Nothing in the
// game records; the data tools make the demo movies with it. Opening does
// nothing while the system's movie switch is 0.
#include "platform/media/wm_interfaces.h"
#include "platform/module.h"
#include "platform/types.h"

class VideoCap {
 public:
  static constexpr const char* kSource = "VIDEOCAP";
  static constexpr const char* kMissingRuntime = "Windows Media Format 9 Series Runtime not installed";

  VideoCap();
  ~VideoCap();
  VideoCap(const VideoCap&) = delete;
  VideoCap& operator=(const VideoCap&) = delete;

  // Starts the file (a game path) for frames of an engine pixel format (2,
  // 3, 5, 7 or 11) and size, rows bottom first; `unused` is ignored. Any
  // file still open is finished first. `open` tells whether it worked.
  void open(const char* file_name, const char* unused, i32 pixel_format, i32 frame_width, i32 frame_height);
  // Writes one frame at `time_ms`: `pixels` are copied into the sample
  // first unless null or the sample's own buffer.
  void write_frame(const void* pixels, u32 time_ms);
  // Finishes the file.
  void close();

  u32 opened = 0;
  u32 bytes_per_pixel = 0;
  u32 width = 0;
  u32 height = 0;
  u8* sample_buffer = nullptr;
  i32 video_input = -1;
  HMODULE runtime = nullptr;
  IWMWriter* writer = nullptr;
  IWMHeaderInfo* header_info = nullptr;
  INSSBuffer* sample = nullptr;

 private:
  // Sets the video input to the subtype; false when no input format has it.
  bool configure_inputs(GUID subtype);
  bool set_video_input(DWORD input, GUID subtype);
};
