#pragma once
// LZO1X-1 packing in the calling shape of the miniature LZO library, over
// liblzo2. Include this header before the library's own.
#include "platform/types.h"

namespace plat {

constexpr int LZO_E_OK = 0;
constexpr int LZO_E_ERROR = -1;
constexpr int LZO_E_INPUT_OVERRUN = -4;
constexpr int LZO_E_OUTPUT_OVERRUN = -5;
constexpr int LZO_E_LOOKBEHIND_OVERRUN = -6;
constexpr int LZO_E_INPUT_NOT_CONSUMED = -8;

// Bytes of work memory the compressor needs.
constexpr u32 LZO1X_1_MEM_COMPRESS = 16384 * sizeof(u8*);

// The largest packed form of n bytes.
constexpr u32 lzo1x_worst_case(u32 n) { return n + n / 16 + 67; }

// The library's start-up test: LZO_E_OK when it can be used.
int lzo_init();
// Packs `src_len` bytes into `dst`, which holds lzo1x_worst_case(src_len)
// bytes; `dst_len` receives the packed length.
int lzo1x_1_compress(const u8* src, u32 src_len, u8* dst, u32* dst_len, void* work);
// Unpacks into at most `*dst_len` bytes (set to the count written); never
// reads or writes outside the two blocks, whatever `src` holds.
int lzo1x_decompress_safe(const u8* src, u32 src_len, u8* dst, u32* dst_len, void* work);

}  // namespace plat
