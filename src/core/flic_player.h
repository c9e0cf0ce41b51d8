#pragma once
// Opens a FLIC animation with buffers of its own, decodes it frame by frame
// and copies rectangles out of the frame buffer.
#include "core/flic.h"
#include "platform/types.h"

class FlicPlayer {
 public:
  FlicPlayer() = default;
  ~FlicPlayer() { close(); }
  FlicPlayer(const FlicPlayer&) = delete;
  FlicPlayer& operator=(const FlicPlayer&) = delete;

  int open_file(const char* path);
  int open_mem(const void* image, u32 size);
  void close();
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  bool next_frame();
  void rewind();
  // Copies rows y1..y2 and columns x1..x2 (inclusive, either order) one after
  // another into dest; parts outside the frame come out as 0.
  void copy_rect(u8* dest, int x1, int y1, int x2, int y2) const;
  static void set_error_function(TFErrorFunction f) { TFError_SetFunction(f); }

  const u8* pixels() const { return pixels_; }
  const u8* palette() const { return palette_; }
  const TFAnimationInfo& info() const { return info_; }
  bool loaded() const { return loaded_ != 0; }

 private:
  int finish_open();

  TFAnimation* anim_ = nullptr;
  u8* pixels_ = nullptr;
  u8* palette_ = nullptr;
  TFAnimationInfo info_ = {};
  u8 loaded_ = 0;
};
