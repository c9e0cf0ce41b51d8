#pragma once
// Decoder of 8-bit FLIC animations (a 128-byte header, then frames of typed
// chunks): one open animation per object, decoded frame by frame into an
// 8-bit frame buffer and a 256-entry palette of 6-bit red, green, blue.
//
// Every size in the file is checked against what holds it: a frame larger
// than the rest of the animation, a chunk larger than its frame, or a chunk
// whose data would draw outside the frame or palette fails the decode.
#include "platform/types.h"

namespace plat {
class FileHandle;
}

struct TFAnimation;
using TFPaletteFunction = void (*)(const u8* palette);
using TFErrorFunction = void (*)(const char* message);

struct TFAnimationInfo {
  u16 width;
  u16 height;
  u16 frames;
  u16 current;
  u8* pixels;
  u8* palette;
  u8 loop;
};

struct TFAnimation {
  u16 source;  // 0 a file opened by name, 1 a caller's file, 2 a memory image
  plat::FileHandle* file;
  u32 start;
  const u8* image;
  u32 image_size;
  u32 image_pos;
  u16 width, height, frames, current;
  u8 user_buffers;
  u8* pixels;
  u8* palette;
  TFAnimation* prev;
  TFAnimation* next;
  u8 loop;
  TFPaletteFunction on_palette;
};

constexpr u16 kFlicFrameType = 0xF1FA;
constexpr u32 kFlicHeaderSize = 128;
// The largest frame (width x height bytes) an animation may declare: its
// header alone decides the buffers' size.
constexpr u32 kFlicMaxArea = 1u << 26;

TFAnimation* TFAnimation_NewFile(const char* path);
// The caller's open file, from its current position; it must stay open.
TFAnimation* TFAnimation_NewHandle(plat::FileHandle* file);
// The image must stay valid while the animation is open.
TFAnimation* TFAnimation_NewMem(const void* image, u32 size);
bool TFAnimation_Delete(TFAnimation* a);
bool TFAnimation_DeleteAll();
bool TFAnimation_GetInfo(TFAnimation* a, TFAnimationInfo* info);
void TFAnimation_SetLoop(TFAnimation* a, bool loop);
void TFAnimation_SetPaletteFunction(TFAnimation* a, TFPaletteFunction f);

// The caller's frame buffer (width * height bytes) and palette (768 bytes).
void TFBuffers_Set(TFAnimation* a, u8* pixels, u8* palette);
bool TFBuffers_Alloc(TFAnimation* a);
bool TFBuffers_Free(TFAnimation* a);

bool TFFrame_Decode(TFAnimation* a);
void TFFrame_Reset(TFAnimation* a);
bool TFFrame_Seek(TFAnimation* a, u16 n);

void TFError_SetFunction(TFErrorFunction f);
