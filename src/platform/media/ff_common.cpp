/*
 * Converts pictures between packed rows and FFmpeg frames through a cached swscale context. Both
 * Scaler conversions check their arguments, fetch the context from get, describe the packed side
 * as a single plane and run sws_scale. The context fits one pair of sizes and formats, so a Scaler
 * that alternates between two conversions rebuilds it each time.
 */
#include "platform/media/ff_common.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace plat::media {

AVPixelFormat subtype_pixel_format(GUID subtype) {
  if (subtype == WMMEDIASUBTYPE_RGB555) return AV_PIX_FMT_RGB555LE;
  if (subtype == WMMEDIASUBTYPE_RGB565) return AV_PIX_FMT_RGB565LE;
  // These formats are named by byte order in memory, blue first; BGR0 has an unused fourth byte.
  if (subtype == WMMEDIASUBTYPE_RGB24) return AV_PIX_FMT_BGR24;
  if (subtype == WMMEDIASUBTYPE_RGB32) return AV_PIX_FMT_BGR0;
  return AV_PIX_FMT_NONE;
}

SwsContext* Scaler::get(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df) {
  const int key[6] = {sw, sh, int(sf), dw, dh, int(df)};
  bool same = ctx_ != nullptr;
  for (int i = 0; i < 6; ++i) same = same && key_[i] == key[i];
  if (same) return ctx_.get();
  // If creation fails ctx_ is null, so the next call tries again even with an equal key.
  ctx_.reset(sws_getContext(sw, sh, sf, dw, dh, df, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                            nullptr));
  for (int i = 0; i < 6; ++i) key_[i] = key[i];
  return ctx_.get();
}

namespace {

// The plane pointer and stride of packed rows, walked from the last row up
// when the picture is stored bottom first.
void packed_plane(u8* base, AVPixelFormat f, int w, int h, bool bottom_up, u8*& plane, int& stride) {
  int row = av_image_get_linesize(f, w, 0);
  if (bottom_up) {
    // For 320 x 240 in BGR24 a row is 960 bytes: plane starts at base + 229440 and the stride is
    // -960.
    plane = base + size_t(h - 1) * size_t(row);
    stride = -row;
  } else {
    plane = base;
    stride = row;
  }
}

}  // namespace

bool Scaler::frame_to_rows(const AVFrame* src, AVPixelFormat dst_format, int dst_w, int dst_h, bool bottom_up,
                           u8* dst) {
  if (!src || src->width <= 0 || src->height <= 0 || dst_w <= 0 || dst_h <= 0) return false;
  SwsContext* s = get(src->width, src->height, AVPixelFormat(src->format), dst_w, dst_h, dst_format);
  if (!s) return false;
  u8* plane[4] = {};
  int stride[4] = {};
  packed_plane(dst, dst_format, dst_w, dst_h, bottom_up, plane[0], stride[0]);
  // sws_scale returns the number of rows written; fewer than asked for, or a negative error,
  // counts as failure.
  return sws_scale(s, src->data, src->linesize, 0, src->height, plane, stride) == dst_h;
}

bool Scaler::rows_to_frame(const u8* src, AVPixelFormat src_format, int src_w, int src_h, bool bottom_up,
                           AVFrame* dst) {
  if (!src || src_w <= 0 || src_h <= 0 || !dst) return false;
  SwsContext* s = get(src_w, src_h, src_format, dst->width, dst->height, AVPixelFormat(dst->format));
  if (!s) return false;
  u8* plane[4] = {};
  int stride[4] = {};
  // The cast only lets packed_plane serve both directions; the source rows are just read.
  packed_plane(const_cast<u8*>(src), src_format, src_w, src_h, bottom_up, plane[0], stride[0]);
  const u8* const in[4] = {plane[0], nullptr, nullptr, nullptr};
  return sws_scale(s, in, stride, 0, src_h, dst->data, dst->linesize) == dst->height;
}

void quiet_library_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace plat::media
