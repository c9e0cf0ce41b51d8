// The writer over FFmpeg's encoders and its ASF muxer, and the profile
// manager with its profiles: video of 320 x 240 (or 640 x 480) encoded as
// WMV2 (frames of another size are scaled) and 44,100 Hz stereo sound
// encoded as WMA 2.
// Inputs take packed RGB rows (RGB555, RGB565, RGB24, RGB32) and 8- or
// 16-bit PCM of one or two channels at any rate.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/ff_common.h"
#include "platform/media/wm_objects.h"
#include "platform/path.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

namespace plat::media {

namespace {

constexpr size_t kWmWriterMaxNameBytes = 259;
constexpr int kWmWriterMaxSide = 16384;
// 268,435,456 bytes, the most AllocateSample will give.
constexpr DWORD kMaxSampleBytes = 256u << 20;
constexpr u32 kProfileVideoRate = 400000;  // bits a second at 320 x 240
constexpr u32 kProfileSoundRate = 44100;
constexpr u16 kProfileChannels = 2;
constexpr u32 kProfileSoundBits = 64000;
// Pictures from one key frame to the next, used as the encoder's group size.
constexpr int kKeyFrameEvery = 15;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A view onto the writer's attributes. List and lock are shared by pointer, so several of these
// see each other's changes and one stays usable after its writer is gone.
class HeaderInfo final : public Com<IWMHeaderInfo> {
 public:
  HeaderInfo(std::shared_ptr<Attributes> a, std::shared_ptr<bool> locked) : attrs_(std::move(a)), locked_(locked) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return query_interface<IWMHeaderInfo>(this, iid, out, {IID_IWMHeaderInfo});
  }
  HRESULT GetAttributeCount(WORD stream, WORD* count) override {
    if (!count || stream != 0) return E_INVALIDARG;
    *count = WORD(attrs_->size());
    return S_OK;
  }
  HRESULT GetAttributeByName(WORD* stream, const char* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                             WORD* length) override {
    if (!name || !length || (stream && *stream != 0)) return E_INVALIDARG;
    for (const auto& [key, text] : *attrs_) {
      if (key != name) continue;
      if (type) *type = WMT_TYPE_STRING;
      // Counts the terminator: "Demo" needs 5 bytes. As with media types, a null value asks for
      // the size, and a short buffer gets it back with an error.
      WORD need = WORD(text.size() + 1);
      if (!value) {
        *length = need;
        return S_OK;
      }
      if (*length < need) {
        *length = need;
        return ASF_E_BUFFERTOOSMALL;
      }
      std::memcpy(value, text.c_str(), need);
      *length = need;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT SetAttribute(WORD stream, const char* name, WMT_ATTR_DATATYPE type, const BYTE* value, WORD length) override {
    // BeginWriting copies the attributes into the file's header, so a change made while writing
    // would not reach the file.
    if (*locked_) return NS_E_INVALID_REQUEST;
    if (stream != 0 || !name || !*name || type != WMT_TYPE_STRING || (length && !value)) return E_INVALIDARG;
    std::string text(reinterpret_cast<const char*>(value), length);
    // The length may or may not count a terminator: "Demo" with length 4 or 5 is stored the same.
    text = text.substr(0, text.find('\0'));
    // Setting a name again replaces its text in place, so names stay unique and lookup by name has
    // one answer.
    for (auto& [key, old] : *attrs_)
      if (key == name) {
        old = text;
        return S_OK;
      }
    attrs_->emplace_back(name, text);
    return S_OK;
  }

 private:
  std::shared_ptr<Attributes> attrs_;
  std::shared_ptr<bool> locked_;
};

// The container's names for the usual attributes.
const char* metadata_key(const std::string& name) {
  if (name == "Title") return "title";
  if (name == "Author") return "author";
  if (name == "Copyright") return "copyright";
  if (name == "Description") return "comment";
  // Other names go through unchanged. The pointer then belongs to the argument and is good only
  // while that string lives.
  return name.c_str();
}

// Writes the file again without the streams not kept (streams that got no
// sample), through a temporary file beside it.
bool drop_streams(const std::string& path, const std::vector<bool>& keep) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return false;
  // Beside the file, so that the final rename stays within one directory.
  std::string temporary = path + ".part";
  AVFormatContext* out = nullptr;
  bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
            avformat_alloc_output_context2(&out, nullptr, "asf", temporary.c_str()) >= 0 && out;
  // From input stream to output stream, -1 for one left out: keeping the first and third of three
  // gives 0, -1, 1.
  std::vector<int> map(in->nb_streams, -1);
  if (ok) {
    // Asks the muxer to avoid writing data that varies from run to run.
    out->flags |= AVFMT_FLAG_BITEXACT;
    av_dict_copy(&out->metadata, in->metadata, 0);
    for (unsigned i = 0; i < in->nb_streams && ok; ++i) {
      if (i >= keep.size() || !keep[i]) continue;
      AVStream* s = avformat_new_stream(out, nullptr);
      ok = s && avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar) >= 0;
      if (!ok) break;
      // Lets the muxer choose the tag that suits its own format.
      s->codecpar->codec_tag = 0;
      // Only a wish: writing the header may replace it, which is why the packets below are
      // rescaled to the base found in the output stream.
      s->time_base = in->streams[i]->time_base;
      map[i] = s->index;
    }
  }
  ok = ok && avio_open(&out->pb, temporary.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  PacketPtr p(av_packet_alloc());
  while (ok && av_read_frame(in, p.get()) >= 0) {
    int to = p->stream_index >= 0 && unsigned(p->stream_index) < in->nb_streams ? map[size_t(p->stream_index)] : -1;
    if (to >= 0) {
      av_packet_rescale_ts(p.get(), in->streams[p->stream_index]->time_base, out->streams[to]->time_base);
      p->stream_index = to;
      // The byte position belonged to the old file.
      p->pos = -1;
      ok = av_interleaved_write_frame(out, p.get()) >= 0;
    }
    // Needed for packets of dropped streams; a packet that was written has already been taken over
    // by the muxer.
    av_packet_unref(p.get());
  }
  ok = ok && av_write_trailer(out) >= 0;
  if (out) {
    // Freeing the context does not close its file, so that comes first. This part runs after
    // failures too.
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
  }
  avformat_close_input(&in);
  // Both files are closed by now. The first file stays as it was until the rename succeeds, and on
  // a failure the temporary one is removed.
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

// stream is what the profile wants written, type what the caller will feed in. The two may differ
// in size or rate; the scaler and the resampler bridge them.
struct Input {
  StreamInfo stream;
  std::vector<MediaTypeData> formats;
  MediaTypeData type;
};

// One stream being written, with what its input needs between samples.
struct Encoder {
  // The queue is a bare pointer and has to be freed by hand. The stream is not freed here, as it
  // belongs to the output context.
  ~Encoder() {
    if (fifo) av_audio_fifo_free(fifo);
  }
  CodecPtr ctx;
  AVStream* stream = nullptr;
  // Packets written so far; EndWriting drops the streams where this is still 0.
  u64 packets = 0;
  // Video.
  Scaler scaler;
  FramePtr picture;
  // In milliseconds; -1 lets the first picture have time 0.
  i64 last_ms = -1;
  // Sound.
  ResamplePtr resampler;
  AVAudioFifo* fifo = nullptr;
  i64 sound_start = 0;  // samples before the first sound sample
  // Samples per channel sent to the encoder, at the encoder's rate; the next frame's time follows
  // from it.
  i64 sound_written = 0;
  bool sound_started = false;
};

// Needs a profile and a file name, in either order, then BeginWriting, WriteSample calls and
// EndWriting. SetProfile resets the input types, so SetInputProps comes after it. While writing_
// is set, the calls that change this setup are refused, which lets the encoders rely on fixed
// input types.
class Writer final : public Com<IWMWriter> {
 public:
  ~Writer() override {
    // A writer let go in mid-file still finishes the file.
    if (writing_) EndWriting();
    release_output();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IWMHeaderInfo) {
      *out = static_cast<IWMHeaderInfo*>(new HeaderInfo(attrs_, locked_));
      return S_OK;
    }
    return query_interface<IWMWriter>(this, iid, out, {IID_IWMWriter});
  }

  HRESULT SetProfile(IWMProfile* profile) override;
  HRESULT SetOutputFilename(const char* file_name) override {
    if (writing_) return NS_E_INVALID_REQUEST;
    if (!file_name || std::strlen(file_name) > kWmWriterMaxNameBytes) return E_INVALIDARG;
    // Just remembered; the file is created by BeginWriting.
    file_ = file_name;
    return S_OK;
  }
  HRESULT GetInputCount(DWORD* count) override {
    if (!count) return E_INVALIDARG;
    *count = DWORD(inputs_.size());
    return S_OK;
  }
  HRESULT GetInputProps(DWORD input, IWMInputMediaProps** props) override {
    if (!props || input >= inputs_.size()) return E_INVALIDARG;
    *props = new InputProps(inputs_[input].type, IID_IWMInputMediaProps);
    return S_OK;
  }
  HRESULT SetInputProps(DWORD input, IWMInputMediaProps* props) override;
  HRESULT GetInputFormatCount(DWORD input, DWORD* count) override {
    if (!count || input >= inputs_.size()) return E_INVALIDARG;
    *count = DWORD(inputs_[input].formats.size());
    return S_OK;
  }
  HRESULT GetInputFormat(DWORD input, DWORD index, IWMInputMediaProps** props) override {
    if (!props || input >= inputs_.size() || index >= inputs_[input].formats.size()) return E_INVALIDARG;
    *props = new InputProps(inputs_[input].formats[index], IID_IWMInputMediaProps);
    return S_OK;
  }
  HRESULT BeginWriting() override;
  HRESULT EndWriting() override;
  HRESULT AllocateSample(DWORD size, INSSBuffer** sample) override {
    if (!sample) return E_INVALIDARG;
    *sample = nullptr;
    if (size > kMaxSampleBytes) return E_OUTOFMEMORY;
    *sample = new SampleBuffer(size);
    return S_OK;
  }
  HRESULT WriteSample(DWORD input, QWORD time, DWORD flags, INSSBuffer* sample) override;

 private:
  bool open_encoder(size_t index);
  bool write_video(Encoder& e, const Input& in, const u8* data, DWORD length, QWORD time);
  bool write_sound(Encoder& e, const Input& in, const u8* data, DWORD length, QWORD time);
  bool encode_sound_frames(Encoder& e, bool final);
  // Sends a frame (null: the end) and writes every packet that comes out.
  bool encode(Encoder& e, AVFrame* frame);
  void release_output();

  std::vector<Input> inputs_;
  // Matched to inputs_ by index; filled by BeginWriting and emptied by release_output.
  std::vector<std::unique_ptr<Encoder>> encoders_;  // one per input
  std::string file_;
  bool writing_ = false;
  std::shared_ptr<Attributes> attrs_ = std::make_shared<Attributes>();
  // Follows writing_, for the HeaderInfo objects that share it.
  std::shared_ptr<bool> locked_ = std::make_shared<bool>(false);
  AVFormatContext* out_ = nullptr;
  std::string path_;  // host path of the file being written
  PacketPtr packet_{av_packet_alloc()};
};

HRESULT Writer::SetProfile(IWMProfile* profile) {
  if (writing_) return NS_E_INVALID_REQUEST;
  std::vector<StreamInfo> streams;
  // Read before the old inputs are cleared, so a refused profile leaves them in place. Inputs take
  // the order of the profile's streams.
  if (!profile_streams(profile, streams)) return E_INVALIDARG;
  inputs_.clear();
  for (const StreamInfo& s : streams) {
    Input& in = inputs_.emplace_back();
    in.stream = s;
    if (s.type == WMMEDIATYPE_Video) {
      VIDEOINFOHEADER v{};
      s.coded.video_info(v);
      u32 w = u32(v.bmiHeader.biWidth), h = u32(v.bmiHeader.biHeight);
      for (GUID sub : {WMMEDIASUBTYPE_RGB555, WMMEDIASUBTYPE_RGB565, WMMEDIASUBTYPE_RGB24, WMMEDIASUBTYPE_RGB32})
        in.formats.push_back(video_type(sub, w, h));
      // The type in force until SetInputProps is RGB24, although the offered list begins with
      // RGB555.
      in.type = video_type(WMMEDIASUBTYPE_RGB24, w, h);
    } else {
      WAVEFORMATEX wf{};
      s.coded.wave_format(wf);
      // With a 44,100 Hz profile this offers 44,100 stereo, 44,100 mono, 22,050 stereo and 22,050
      // mono.
      for (u32 rate : {wf.nSamplesPerSec, 22050u})
        for (u16 channels : {u16(2), u16(1)}) in.formats.push_back(pcm_type(channels, rate, 16));
      in.type = pcm_type(wf.nChannels, wf.nSamplesPerSec, 16);
    }
  }
  return S_OK;
}

HRESULT Writer::SetInputProps(DWORD input, IWMInputMediaProps* props) {
  if (writing_) return NS_E_INVALID_REQUEST;
  if (input >= inputs_.size()) return E_INVALIDARG;
  MediaTypeData t;
  if (!media_type_of(props, t)) return E_INVALIDARG;
  Input& in = inputs_[input];
  if (!(t.head.majortype == in.stream.type)) return NS_E_INVALID_INPUT_FORMAT;
  if (in.stream.type == WMMEDIATYPE_Video) {
    VIDEOINFOHEADER v{};
    u16 bits = subtype_bits(t.head.subtype);
    // The depth must agree with the subtype, because write_video works out the row size from the
    // subtype alone.
    if (!t.video_info(v) || bits == 0 || v.bmiHeader.biBitCount != bits) return NS_E_INVALID_INPUT_FORMAT;
    LONG w = v.bmiHeader.biWidth, h = v.bmiHeader.biHeight;
    // A negative height is allowed and means rows from the top down; it is stored with its sign
    // for write_video.
    if (w <= 0 || w > kWmWriterMaxSide || h == 0 || h < -kWmWriterMaxSide || h > kWmWriterMaxSide)
      return NS_E_INVALID_INPUT_FORMAT;
  } else {
    WAVEFORMATEX wf{};
    // The offered formats are not consulted: whatever lies within these limits is accepted, such
    // as 8-bit mono at 8,000 Hz.
    if (!t.wave_format(wf) || !(t.head.subtype == WMMEDIASUBTYPE_PCM) || wf.wFormatTag != WAVE_FORMAT_PCM ||
        wf.nChannels < 1 || wf.nChannels > 2 || (wf.wBitsPerSample != 8 && wf.wBitsPerSample != 16) ||
        wf.nSamplesPerSec < 1000 || wf.nSamplesPerSec > 192000)
      return NS_E_INVALID_INPUT_FORMAT;
  }
  in.type = std::move(t);
  return S_OK;
}

// Sets the encoder up from the profile's coded type, not from the input type, so the file's
// picture size and sound rate do not depend on what is fed in.
bool Writer::open_encoder(size_t index) {
  const Input& in = inputs_[index];
  Encoder& e = *encoders_[index];
  bool video = in.stream.type == WMMEDIATYPE_Video;
  const AVCodec* codec = avcodec_find_encoder(video ? AV_CODEC_ID_WMV2 : AV_CODEC_ID_WMAV2);
  if (!codec) return false;
  e.ctx.reset(avcodec_alloc_context3(codec));
  if (!e.ctx) return false;
  AVCodecContext* c = e.ctx.get();
  c->bit_rate = in.stream.bit_rate;
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (video) {
    VIDEOINFOHEADER v{};
    in.stream.coded.video_info(v);
    c->width = v.bmiHeader.biWidth;
    c->height = v.bmiHeader.biHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // Picture times are in milliseconds, as write_video makes them.
    c->time_base = {1, 1000};
    c->gop_size = kKeyFrameEvery;
    // Without B-frames the packets come out in the order the pictures went in.
    c->max_b_frames = 0;
  } else {
    WAVEFORMATEX wf{};
    in.stream.coded.wave_format(wf);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = int(wf.nSamplesPerSec);
    av_channel_layout_default(&c->ch_layout, wf.nChannels);
    // One tick is one sample, so sound times are plain sample counts.
    c->time_base = {1, c->sample_rate};
  }
  // Must be set before the encoder opens: it then puts its setup data in the context, from where
  // it is copied for the container's header.
  if (out_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  e.stream = avformat_new_stream(out_, nullptr);
  // Comes after the opening because it copies figures and setup data that the encoder fills in
  // then.
  if (!e.stream || avcodec_parameters_from_context(e.stream->codecpar, c) < 0) return false;
  e.stream->time_base = c->time_base;
  return true;
}

HRESULT Writer::BeginWriting() {
  if (writing_) return NS_E_INVALID_REQUEST;
  if (inputs_.empty() || file_.empty()) return NS_E_NOT_CONFIGURED;
  quiet_library_log();
  std::string path = plat::host_path(file_);
  if (avformat_alloc_output_context2(&out_, nullptr, "asf", path.c_str()) < 0 || !out_) {
    out_ = nullptr;
    return NS_E_FILE_OPEN_FAILED;
  }
  out_->flags |= AVFMT_FLAG_BITEXACT;
  encoders_.clear();
  // Every input gets its entry before the first encoder is opened, so the indexes match from the
  // start.
  for (size_t i = 0; i < inputs_.size(); ++i) encoders_.push_back(std::make_unique<Encoder>());
  bool ok = true;
  for (size_t i = 0; i < inputs_.size() && ok; ++i) ok = open_encoder(i);
  // Has to come before the header is written, since that is where the attributes go.
  for (const auto& [key, text] : *attrs_) av_dict_set(&out_->metadata, metadata_key(key), text.c_str(), 0);
  // The file is first touched here, so an encoder that fails to open leaves an existing file
  // alone.
  if (!ok || avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out_, nullptr) < 0) {
    release_output();
    return NS_E_FILE_OPEN_FAILED;
  }
  // Set only once the header is out; until then EndWriting and WriteSample refuse.
  writing_ = true;
  *locked_ = true;
  path_ = path;
  return S_OK;
}

bool Writer::encode(Encoder& e, AVFrame* frame) {
  // A null frame starts the draining, after which this encoder takes no more frames.
  if (avcodec_send_frame(e.ctx.get(), frame) < 0) return false;
  AVPacket* p = packet_.get();
  int r = 0;
  while ((r = avcodec_receive_packet(e.ctx.get(), p)) >= 0) {
    // The muxer may have set its own time base. If it is 1/1000, sound at sample 44,100 of a
    // 44,100 Hz stream gets the time 1,000.
    av_packet_rescale_ts(p, e.ctx->time_base, e.stream->time_base);
    p->stream_index = e.stream->index;
    if (av_interleaved_write_frame(out_, p) < 0) return false;
    ++e.packets;
  }
  // The encoder either wants more input or has been drained; other codes are real errors.
  return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

bool Writer::write_video(Encoder& e, const Input& in, const u8* data, DWORD length, QWORD time) {
  VIDEOINFOHEADER v{};
  in.type.video_info(v);
  AVPixelFormat f = subtype_pixel_format(in.type.head.subtype);
  int w = v.bmiHeader.biWidth, h = std::abs(v.bmiHeader.biHeight);
  // Rows are taken as unpadded: 320 x 240 in RGB24 needs 960 * 240 = 230,400 bytes. A longer
  // sample passes and its tail is ignored.
  if (size_t(length) < size_t(av_image_get_linesize(f, w, 0)) * size_t(h)) return false;
  // Made at the first picture, in the encoder's size, and used again for the later ones.
  if (!e.picture) {
    e.picture.reset(av_frame_alloc());
    e.picture->format = e.ctx->pix_fmt;
    e.picture->width = e.ctx->width;
    e.picture->height = e.ctx->height;
    if (av_frame_get_buffer(e.picture.get(), 0) < 0) {
      e.picture.reset();
      return false;
    }
  }
  // The encoder may still hold the last picture; this gives a fresh buffer in that case, so its
  // pixels are not overwritten.
  if (av_frame_make_writable(e.picture.get()) < 0) return false;
  if (!e.scaler.rows_to_frame(data, f, w, h, v.bmiHeader.biHeight > 0, e.picture.get())) return false;
  // Times must rise for the encoder; equal or earlier ones move up a step.
  i64 ms = i64(time / 10000);
  // Times 330,000 and 335,000 both come to 33 ms, so the second is written as 34.
  if (ms <= e.last_ms) ms = e.last_ms + 1;
  e.last_ms = ms;
  e.picture->pts = ms;
  return encode(e, e.picture.get());
}

bool Writer::write_sound(Encoder& e, const Input& in, const u8* data, DWORD length, QWORD time) {
  WAVEFORMATEX wf{};
  in.type.wave_format(wf);
  AVCodecContext* c = e.ctx.get();
  int block = wf.nChannels * wf.wBitsPerSample / 8;
  // An incomplete block at the end is ignored: 10 bytes of 16-bit stereo are 2 frames of 4 bytes.
  int frames = int(length / DWORD(block));
  // Can be built once and kept, since the input type cannot change while writing.
  if (!e.resampler) {
    AVChannelLayout in_layout;
    av_channel_layout_default(&in_layout, wf.nChannels);
    SwrContext* swr = nullptr;
    AVSampleFormat in_format = wf.wBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    if (swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &in_layout, in_format,
                            int(wf.nSamplesPerSec), 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    e.resampler.reset(swr);
    // Just a starting size; the queue grows as it is written to.
    e.fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, c->frame_size > 0 ? c->frame_size : 1024);
    if (!e.fifo) return false;
  }
  if (!e.sound_started) {
    e.sound_started = true;
    // Only the first sample's time counts; later sound is laid end to end behind it. A time of
    // 5,000,000 is half a second, or 22,050 samples at 44,100 Hz.
    e.sound_start = av_rescale(i64(time), c->sample_rate, 10000000);
  }
  // Placed after the start time, so even an empty first sample fixes where the sound begins.
  if (frames <= 0) return true;
  int room = swr_get_out_samples(e.resampler.get(), frames);
  if (room <= 0) return true;
  // A passing buffer in the encoder's format, with room for the most the resampler can give; only
  // got samples of it go into the queue.
  FramePtr converted(av_frame_alloc());
  converted->format = c->sample_fmt;
  converted->nb_samples = room;
  converted->sample_rate = c->sample_rate;
  if (av_channel_layout_copy(&converted->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(converted.get(), 0) < 0)
    return false;
  const u8* src[1] = {data};
  int got = swr_convert(e.resampler.get(), converted->extended_data, room, src, frames);
  if (got < 0) return false;
  if (got > 0 && av_audio_fifo_write(e.fifo, reinterpret_cast<void**>(converted->extended_data), got) < got)
    return false;
  return encode_sound_frames(e, false);
}

// Cuts the queued sound into frames of the size the encoder wants. A rest stays queued for the
// next sample unless final is set: with frames of 2,048, a queue of 5,000 gives two frames and
// leaves 904.
bool Writer::encode_sound_frames(Encoder& e, bool final) {
  AVCodecContext* c = e.ctx.get();
  int frame_size = c->frame_size > 0 ? c->frame_size : 1024;
  // There is no queue if the input never got a sample; then there is nothing to send.
  while (e.fifo && (av_audio_fifo_size(e.fifo) >= frame_size || (final && av_audio_fifo_size(e.fifo) > 0))) {
    FramePtr f(av_frame_alloc());
    f->format = c->sample_fmt;
    f->nb_samples = frame_size;
    f->sample_rate = c->sample_rate;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f.get(), 0) < 0) return false;
    // The last frame is filled up with silence.
    av_samples_set_silence(f->extended_data, 0, frame_size, c->ch_layout.nb_channels, c->sample_fmt);
    if (av_audio_fifo_read(e.fifo, reinterpret_cast<void**>(f->extended_data), frame_size) < 0) return false;
    // The encoder's own delay is added so that its first packet starts at
    // the sound's first sample, not before the file's start.
    f->pts = e.sound_start + e.sound_written + c->initial_padding;
    // Counts whole frames, the silence in the last one included.
    e.sound_written += frame_size;
    if (!encode(e, f.get())) return false;
  }
  return true;
}

HRESULT Writer::WriteSample(DWORD input, QWORD time, DWORD, INSSBuffer* sample) {
  if (!writing_) return NS_E_INVALID_REQUEST;
  if (input >= inputs_.size()) return E_INVALIDARG;
  const u8* data = nullptr;
  DWORD length = 0;
  // Accepts sample buffers of other makes too, since it goes through the interface.
  if (!sample_bytes(sample, &data, &length)) return E_INVALIDARG;
  const Input& in = inputs_[input];
  Encoder& e = *encoders_[input];
  bool ok = in.stream.type == WMMEDIATYPE_Video ? write_video(e, in, data, length, time)
                                                : write_sound(e, in, data, length, time);
  return ok ? S_OK : E_FAIL;
}

HRESULT Writer::EndWriting() {
  if (!writing_) return NS_E_INVALID_REQUEST;
  bool ok = true;
  std::vector<bool> keep;
  for (size_t i = 0; i < encoders_.size(); ++i) {
    Encoder& e = *encoders_[i];
    // The queued rest goes in before the null frame, after which the encoder would refuse it. The
    // calls stand before "&& ok" so that a failure in one stream does not keep the others from
    // being finished.
    if (inputs_[i].stream.type == WMMEDIATYPE_Audio) ok = encode_sound_frames(e, true) && ok;
    ok = encode(e, nullptr) && ok;
    keep.push_back(e.packets > 0);
  }
  // Comes after every encoder is drained, as no packet may follow the trailer.
  ok = av_write_trailer(out_) >= 0 && ok;
  // Closes the file, which drop_streams opens again by its path. path_ survives this call.
  release_output();
  bool some = std::find(keep.begin(), keep.end(), true) != keep.end();
  bool all = std::find(keep.begin(), keep.end(), false) == keep.end();
  // With every stream used there is nothing to drop, and with none used the file is left as it is.
  if (ok && some && !all) ok = drop_streams(path_, keep);
  return ok ? S_OK : E_FAIL;
}

// Ends a finished writing and a failed BeginWriting alike, and does no harm when nothing is open.
// It writes no trailer; EndWriting does that before.
void Writer::release_output() {
  writing_ = false;
  *locked_ = false;
  encoders_.clear();
  if (out_) {
    if (out_->pb) avio_closep(&out_->pb);
    avformat_free_context(out_);
  }
  out_ = nullptr;
}

class ProfileManager final : public Com<IWMProfileManager> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return query_interface<IWMProfileManager>(this, iid, out, {IID_IWMProfileManager});
  }
  HRESULT LoadProfileByID(REFGUID id, IWMProfile** profile) override {
    if (!profile) return E_INVALIDARG;
    *profile = nullptr;
    // Twice the width and height means four times the bit rate: 1,600,000 for 640 x 480.
    u32 scale = id == WMProfile_640x480 ? 2 : 1;
    // A scale of 1 also stands for an unknown id, so that case is sorted out here.
    if (!(id == WMProfile_320x240) && scale == 1) return E_INVALIDARG;
    u32 rate = kProfileVideoRate * scale * scale;
    // Video comes first, so a writer given this profile has it as input 0 and the sound as input
    // 1, while their stream numbers are 1 and 2.
    StreamInfo video{WMMEDIATYPE_Video, 1, rate, coded_video_type(WMMEDIASUBTYPE_WMV2, 320 * scale, 240 * scale, rate)};
    StreamInfo sound{
        WMMEDIATYPE_Audio, 2, kProfileSoundBits,
        coded_audio_type(WMMEDIASUBTYPE_WMAudioV2, kProfileChannels, kProfileSoundRate, kProfileSoundBits)};
    *profile = new Profile({video, sound});
    return S_OK;
  }
};

}  // namespace

}  // namespace plat::media

// The first argument is not used. The new writer has no inputs, and BeginWriting refuses until it
// has a profile and a file name.
HRESULT WMCreateWriter(IUnknown*, IWMWriter** writer) {
  if (!writer) return E_INVALIDARG;
  *writer = nullptr;
  if (plat::media::creation_fails()) return E_OUTOFMEMORY;
  *writer = new plat::media::Writer;
  return S_OK;
}

HRESULT WMCreateProfileManager(IWMProfileManager** manager) {
  if (!manager) return E_INVALIDARG;
  *manager = nullptr;
  if (plat::media::creation_fails()) return E_OUTOFMEMORY;
  *manager = new plat::media::ProfileManager;
  return S_OK;
}
