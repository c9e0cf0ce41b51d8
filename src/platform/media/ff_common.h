#pragma once
// What the reader and the writer share of FFmpeg (internal to
// platform/media): owning handles, the pixel formats of the uncompressed
// subtypes, and moving pictures between packed bottom-up rows and frames.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include "platform/media/wm_interfaces.h"

namespace plat::media {

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResampleFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFree>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleFree>;

// The packed pixel format of an uncompressed subtype; AV_PIX_FMT_NONE for others.
AVPixelFormat subtype_pixel_format(GUID subtype);

// A scaler kept between frames, made again when the sizes or formats change.
class Scaler {
 public:
  // Converts `src` into packed rows of `dst_format` at `dst` (`dst_w` x
  // `dst_h`), bottom row first when `bottom_up`.
  bool frame_to_rows(const AVFrame* src, AVPixelFormat dst_format, int dst_w, int dst_h, bool bottom_up, u8* dst);
  // Converts packed rows into `dst` (allocated by the caller).
  bool rows_to_frame(const u8* src, AVPixelFormat src_format, int src_w, int src_h, bool bottom_up, AVFrame* dst);

 private:
  SwsContext* get(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df);
  ScalePtr ctx_;
  int key_[6] = {};
};

// Quiets FFmpeg's own log once per process (errors still come back as codes).
void quiet_library_log();

}  // namespace plat::media
