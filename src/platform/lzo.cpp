/*
 * Forwards the LZO calls to liblzo2, converting between 32-bit lengths and the library's lzo_uint.
 * The constants are copied before the library's header is included, because its macros then take
 * over their names, and the asserts compare the two sets at compile time.
 */
#include "platform/lzo.h"

// The shaped names the library's header below defines as macros too.
namespace {
constexpr int kShapedOk = plat::LZO_E_OK;
constexpr int kShapedOutputOverrun = plat::LZO_E_OUTPUT_OVERRUN;
constexpr u32 kShapedWork = plat::LZO1X_1_MEM_COMPRESS;
}  // namespace

#include <lzo/lzo1x.h>

static_assert(kShapedOk == LZO_E_OK && kShapedOutputOverrun == LZO_E_OUTPUT_OVERRUN);
static_assert(kShapedWork == LZO1X_1_MEM_COMPRESS);

namespace plat {

// The parentheses keep the library's lzo_init() macro from expanding in the definition; the call
// in the body does expand and reaches the library.
int(lzo_init)() { return lzo_init(); }

int(lzo1x_1_compress)(const u8* src, u32 src_len, u8* dst, u32* dst_len, void* work) {
  lzo_uint n = 0;
  int r = ::lzo1x_1_compress(src, src_len, dst, &n, work);
  *dst_len = u32(n);
  return r;
}

int(lzo1x_decompress_safe)(const u8* src, u32 src_len, u8* dst, u32* dst_len, void* work) {
  lzo_uint n = *dst_len;
  int r = ::lzo1x_decompress_safe(src, src_len, dst, &n, work);
  *dst_len = u32(n);
  return r;
}

}  // namespace plat
