#pragma once
// Run-length coding with a caller-chosen escape byte e: a byte other than e
// stands for itself, e k v (1 <= k <= 255) for k copies of v, and e 0 ends
// the data.
//
// Decoders are given the size of their destination: a run that would pass it
// refuses the data (-1), as does data that ends before its end code.
#include "platform/types.h"

class File;
class FileMem;

class Rle {
 public:
  Rle() = default;

  // Decoded byte count, or -1.
  static i32 decode_filemem(FileMem& in, u8* dest, u32 dest_size, u8 escape);
  static i32 decode_file(File& in, u8* dest, u32 dest_size, u8 escape);
  // Decodes coded bytes (at most `size` of them); consumed gets the coded
  // bytes used, end code included.
  static i32 decode(const u8* coded, u32 size, u8* dest, u32 dest_size, u8 escape, u32* consumed);

  static u32 encoded_size(const u8* data, u32 count, u8 escape);
  // Writes the coded form; its size, or -1 when dest_size is too small.
  static i32 encode(const u8* data, u32 count, u8* dest, u32 dest_size, u8 escape);
  // One write per literal run or triple, and the end code; bytes written or -1.
  static i32 encode_to_file(const u8* data, u32 count, File& out, u8 escape);
};
