/*
 * Wraps one animation together with buffers it allocates and frees itself. Both open calls close
 * the previous animation and end in finish_open, which alone sets loaded_; the other calls do
 * nothing useful until then.
 */
#include "core/flic_player.h"

#include <cstring>
#include <utility>

#include "core/mem.h"

// On failure anim_ ends up null and loaded_ stays 0, so close has nothing to undo.
int FlicPlayer::finish_open() {
  if (!anim_) return 0;
  if (!TFAnimation_GetInfo(anim_, &info_)) {
    TFAnimation_Delete(anim_);
    anim_ = nullptr;
    return 0;
  }
  size_t area = size_t(info_.width) * info_.height;
  pixels_ = static_cast<u8*>(MEM_ADD_CLEAR(u32(area ? area : 1)));
  palette_ = static_cast<u8*>(MEM_ADD_CLEAR(768));
  TFBuffers_Set(anim_, pixels_, palette_);
  info_.pixels = pixels_;
  info_.palette = palette_;
  loaded_ = 1;
  return 1;
}

int FlicPlayer::open_file(const char* path) {
  close();
  anim_ = TFAnimation_NewFile(path);
  return finish_open();
}

int FlicPlayer::open_mem(const void* image, u32 size) {
  close();
  anim_ = TFAnimation_NewMem(image, size);
  return finish_open();
}

void FlicPlayer::close() {
  if (!loaded_) return;
  // The animation treats these buffers as the caller's and leaves them alone, so they are freed
  // here, after the last object pointing at them is gone.
  TFAnimation_Delete(anim_);
  anim_ = nullptr;
  MEM_DEL(pixels_);
  MEM_DEL(palette_);
  pixels_ = nullptr;
  palette_ = nullptr;
  info_ = {};
  loaded_ = 0;
}

bool FlicPlayer::next_frame() {
  if (!loaded_ || !TFFrame_Decode(anim_)) return false;
  info_.current = anim_->current;
  return true;
}

void FlicPlayer::rewind() {
  if (!loaded_) return;
  TFFrame_Reset(anim_);
  info_.current = 0;
}

// dest needs (x2 - x1 + 1) * (y2 - y1 + 1) bytes once the corners are ordered: 0,0 to 3,1 writes
// 8.
void FlicPlayer::copy_rect(u8* dest, int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      bool inside = loaded_ && x >= 0 && y >= 0 && x < info_.width && y < info_.height;
      *dest++ = inside ? pixels_[size_t(y) * info_.width + x] : 0;
    }
  }
}
