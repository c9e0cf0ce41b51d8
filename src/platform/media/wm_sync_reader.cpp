// The synchronous reader over FFmpeg's demuxers and decoders: every stream
// of the file is listed; video and sound streams with a decoder offer
// uncompressed outputs (packed RGB rows bottom first, 16-bit PCM of at most
// two channels at the stream's rate), other streams hand out their packets
// as they are. Times are 100-nanosecond units from the file's start.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/media/ff_common.h"
#include "platform/media/wm_objects.h"
#include "platform/path.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace plat::media {

namespace {

// Compared with strlen, so the terminator is not counted.
constexpr size_t kMaxNameBytes = 259;
constexpr AVRational kUnits{1, 10000000};  // 100-nanosecond units
// Pictures beyond this size are refused rather than converted.
constexpr int kMaxSide = 16384;

// Has no destructor: whoever takes one off the queue must either hand its sample on or release it.
struct ReadySample {
  SampleBuffer* sample;  // one reference, handed to the caller
  QWORD time;
  QWORD duration;
  DWORD flags;
  size_t stream;  // index into the reader's streams
};

// One entry for each stream of the file, in file order. The index is at once FFmpeg's stream index
// and the output number, and info.number is that index plus one. An empty decoder means the stream
// is not decoded.
struct Stream {
  AVStream* av = nullptr;
  StreamInfo info;
  CodecPtr decoder;
  std::vector<MediaTypeData> formats;  // the uncompressed outputs offered
  MediaTypeData output;                // the one chosen
  Scaler scaler;
  ResamplePtr resampler;
  // Sample format, rate and channel count the resampler was built for; convert() builds a new one
  // when a frame differs.
  int resampler_key[3] = {};
  i64 next_time = 0;  // 100-ns time after the last sample, for frames without one
};

// Samples are pulled: GetNextSample takes from ready_, and when that is empty calls pump(), which
// reads one packet and passes it through decode() and convert() to add_ready(). One packet may
// queue no samples or several. No lock is held, so calls on one reader must not overlap.
class SyncReader final : public Com<IWMSyncReader> {
 public:
  ~SyncReader() override { Close(); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The profile is a separate object with copies of the stream records, so edits to it do not
    // reach the reader.
    if (out && iid == IID_IWMProfile) {
      if (!fmt_) {
        *out = nullptr;
        return NS_E_INVALID_REQUEST;
      }
      std::vector<StreamInfo> list;
      for (const Stream& s : streams_) list.push_back(s.info);
      *out = static_cast<IWMProfile*>(new Profile(std::move(list)));
      return S_OK;
    }
    return query_interface<IWMSyncReader>(this, iid, out, {IID_IWMSyncReader});
  }

  HRESULT Open(const char* file_name) override;
  HRESULT Close() override;
  HRESULT SetRange(QWORD start, LONGLONG duration) override;
  HRESULT GetNextSample(WORD stream, INSSBuffer** sample, QWORD* time, QWORD* duration, DWORD* flags, DWORD* output,
                        WORD* stream_number) override;
  HRESULT GetOutputCount(DWORD* count) override {
    if (!count) return E_INVALIDARG;
    *count = DWORD(streams_.size());
    // With no file open the count is still written, as 0, beside the error.
    return fmt_ ? S_OK : NS_E_INVALID_REQUEST;
  }
  HRESULT GetOutputNumberForStream(WORD number, DWORD* output) override {
    if (!output || number == 0 || number > streams_.size()) return E_INVALIDARG;
    *output = DWORD(number - 1);
    return S_OK;
  }
  HRESULT GetStreamNumberForOutput(DWORD output, WORD* number) override {
    if (!number || output >= streams_.size()) return E_INVALIDARG;
    *number = streams_[output].info.number;
    return S_OK;
  }
  HRESULT GetOutputProps(DWORD output, IWMOutputMediaProps** props) override {
    // The caller gets a copy; changing it has no effect until it comes back through
    // SetOutputProps.
    if (!props || output >= streams_.size()) return E_INVALIDARG;
    *props = new OutputProps(streams_[output].output, IID_IWMOutputMediaProps);
    return S_OK;
  }
  HRESULT SetOutputProps(DWORD output, IWMOutputMediaProps* props) override;
  HRESULT GetOutputFormatCount(DWORD output, DWORD* count) override {
    if (!count || output >= streams_.size()) return E_INVALIDARG;
    *count = DWORD(streams_[output].formats.size());
    return S_OK;
  }
  HRESULT GetOutputFormat(DWORD output, DWORD index, IWMOutputMediaProps** props) override {
    if (!props || output >= streams_.size() || index >= streams_[output].formats.size()) return E_INVALIDARG;
    *props = new OutputProps(streams_[output].formats[index], IID_IWMOutputMediaProps);
    return S_OK;
  }

 private:
  void add_stream(AVStream* av);
  // Reads and decodes one packet (or flushes at the end); false when
  // nothing more will come.
  bool pump();
  // The stream must be an element of streams_, since its index is worked out from its address.
  void decode(Stream& s, const AVPacket* packet);
  void convert(size_t index, const AVFrame* frame);
  void add_ready(size_t index, const u8* data, size_t size, i64 time, i64 duration, DWORD flags);
  void clear_ready();
  // Gives a sample's time from the file's start and moves the stream's next_time past it.
  i64 frame_time(Stream& s, i64 pts, i64 duration);

  AVFormatContext* fmt_ = nullptr;
  std::vector<Stream> streams_;
  std::deque<ReadySample> ready_;
  PacketPtr packet_{av_packet_alloc()};
  FramePtr frame_{av_frame_alloc()};
  i64 start_offset_ = 0;  // 100-ns time of the file's first sample
  // The file has been read out and the decoders drained; samples may still be waiting in ready_.
  bool flushed_ = false;
  // pump() will deliver nothing more until SetRange, Open or Close resets this.
  bool ended_ = false;
  // Set by the first pump() and kept through SetRange, so every later range seeks, even one
  // starting at 0.
  bool read_any_ = false;
  QWORD range_start_ = 0;
  QWORD range_end_ = 0;  // 0: to the end
};

HRESULT SyncReader::Open(const char* file_name) {
  // Lets a reader be opened again. The old file is gone even if the new name is then refused.
  Close();
  if (!file_name || std::strlen(file_name) > kMaxNameBytes) return E_INVALIDARG;
  quiet_library_log();
  std::string path = plat::host_path(file_name);
  if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) {
    fmt_ = nullptr;
    return NS_E_FILE_OPEN_FAILED;
  }
  if (avformat_find_stream_info(fmt_, nullptr) < 0) {
    Close();
    return NS_E_FILE_OPEN_FAILED;
  }
  // From microseconds to 100-ns units: a start time of 500,000 becomes 5,000,000. Without a known
  // start the offset stays at the 0 set by Close().
  if (fmt_->start_time != AV_NOPTS_VALUE) start_offset_ = av_rescale_q(fmt_->start_time, AV_TIME_BASE_Q, kUnits);
  streams_.reserve(fmt_->nb_streams);
  for (unsigned i = 0; i < fmt_->nb_streams; ++i) add_stream(fmt_->streams[i]);
  return S_OK;
}

// The stream is listed whatever happens below. Every early return leaves formats empty and the
// output at the coded type; a video or sound stream without a decoder then gets no samples from
// pump().
void SyncReader::add_stream(AVStream* av) {
  Stream& s = streams_.emplace_back();
  s.av = av;
  s.info.number = WORD(streams_.size());
  s.info.bit_rate = DWORD(av->codecpar->bit_rate > 0 ? av->codecpar->bit_rate : 0);
  const AVCodecParameters* par = av->codecpar;
  // Whatever is neither video nor sound is reported as script, and its packets are handed out
  // undecoded.
  if (par->codec_type == AVMEDIA_TYPE_VIDEO)
    s.info.type = WMMEDIATYPE_Video;
  else if (par->codec_type == AVMEDIA_TYPE_AUDIO)
    s.info.type = WMMEDIATYPE_Audio;
  else
    s.info.type = WMMEDIATYPE_Script;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO)
    s.info.coded =
        coded_video_type(GUID_NULL, u32(std::max(par->width, 0)), u32(std::max(par->height, 0)), s.info.bit_rate);
  else if (par->codec_type == AVMEDIA_TYPE_AUDIO)
    s.info.coded = coded_audio_type(GUID_NULL, u16(std::max(par->ch_layout.nb_channels, 0)),
                                    u32(std::max(par->sample_rate, 0)), s.info.bit_rate);
  s.output = s.info.coded;
  if (s.info.type == WMMEDIATYPE_Script) return;

  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return;
  CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) return;
  ctx->thread_count = 1;
  ctx->pkt_timebase = av->time_base;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return;
  // Stored only once opened, so a decoder that is present can be sent packets straight away.
  s.decoder = std::move(ctx);

  if (s.info.type == WMMEDIATYPE_Video) {
    // An unknown size becomes 0, and convert() queues nothing for a picture type of that size.
    u32 w = u32(std::clamp(par->width, 0, kMaxSide)), h = u32(std::clamp(par->height, 0, kMaxSide));
    // The first is what the output gives until the caller picks another.
    for (GUID sub : {WMMEDIASUBTYPE_RGB24, WMMEDIASUBTYPE_RGB32, WMMEDIASUBTYPE_RGB555, WMMEDIASUBTYPE_RGB565})
      s.formats.push_back(video_type(sub, w, h));
  } else if (par->sample_rate > 0 && par->ch_layout.nb_channels > 0) {
    // Mono stays mono; everything wider becomes stereo, so six channels are mixed down to two by
    // the resampler.
    u16 channels = par->ch_layout.nb_channels == 1 ? 1 : 2;
    s.formats.push_back(pcm_type(channels, u32(par->sample_rate), 16));
  }
  if (!s.formats.empty()) s.output = s.formats.front();
}

HRESULT SyncReader::Close() {
  clear_ready();
  // The entries point at streams owned by fmt_, so they go before the context does.
  streams_.clear();
  if (fmt_) avformat_close_input(&fmt_);
  fmt_ = nullptr;
  start_offset_ = 0;
  flushed_ = ended_ = read_any_ = false;
  range_start_ = range_end_ = 0;
  return S_OK;
}

HRESULT SyncReader::SetRange(QWORD start, LONGLONG duration) {
  if (!fmt_) return NS_E_INVALID_REQUEST;
  if (duration < 0) return E_INVALIDARG;
  range_start_ = start;
  // The end is exclusive: start 50,000,000 with duration 20,000,000 ends at 70,000,000. A duration
  // of 0 leaves the range open.
  range_end_ = duration > 0 ? start + QWORD(duration) : 0;
  if (!read_any_ && start == 0) return S_OK;  // already at the start
  clear_ready();
  // Callers count from the file's first sample, FFmpeg from its own zero. With an offset of
  // 5,000,000, start 20,000,000 becomes 25,000,000 units, or 2,500,000 microseconds.
  i64 target = av_rescale_q(i64(start) + start_offset_, kUnits, AV_TIME_BASE_Q);
  // Lands at or before the target where it can, so that decoding starts from a key frame;
  // GetNextSample drops what comes before the range. If that fails, the second call accepts any
  // position.
  if (av_seek_frame(fmt_, -1, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(fmt_, -1, INT64_MIN, target, INT64_MAX, 0) < 0)
    return E_FAIL;
  for (Stream& s : streams_) {
    // Clears frames from the old position. It is also what lets a decoder that was drained at the
    // end of the file take packets again.
    if (s.decoder) avcodec_flush_buffers(s.decoder.get());
    // Drops the sound still held inside the resampler; convert() makes a new one at the next
    // frame.
    s.resampler.reset();
    s.next_time = 0;
  }
  flushed_ = ended_ = false;
  return S_OK;
}

HRESULT SyncReader::SetOutputProps(DWORD output, IWMOutputMediaProps* props) {
  if (output >= streams_.size()) return E_INVALIDARG;
  MediaTypeData asked;
  if (!media_type_of(props, asked)) return E_INVALIDARG;
  Stream& s = streams_[output];
  // The stream keeps its own picture size and sound rate; the subtype picks
  // the conversion.
  for (const MediaTypeData& f : s.formats) {
    // Only the two GUIDs are compared, and the reader's own format is stored, so a size or rate
    // asked for is ignored. Samples already queued keep their former format. A stream with no
    // formats always falls through to the error.
    if (f.head.majortype == asked.head.majortype && f.head.subtype == asked.head.subtype) {
      s.output = f;
      return S_OK;
    }
  }
  return NS_E_INVALID_OUTPUT_FORMAT;
}

void SyncReader::clear_ready() {
  for (ReadySample& r : ready_) r.sample->Release();
  ready_.clear();
}

i64 SyncReader::frame_time(Stream& s, i64 pts, i64 duration) {
  // With a time base of 1/1000 and an offset of 5,000,000, pts 2000 becomes 20,000,000 - 5,000,000
  // = 15,000,000. A frame without a time follows straight on the one before.
  i64 t = pts == AV_NOPTS_VALUE ? s.next_time : av_rescale_q(pts, s.av->time_base, kUnits) - start_offset_;
  // Times are stored unsigned, so a negative one would turn into a huge value.
  if (t < 0) t = 0;
  s.next_time = t + std::max<i64>(duration, 0);
  return t;
}

void SyncReader::add_ready(size_t index, const u8* data, size_t size, i64 time, i64 duration, DWORD flags) {
  // The bytes are copied because the packet, frame and row buffers they come from are reused or
  // freed right after.
  auto* sample = new SampleBuffer(size);
  if (size) std::memcpy(sample->data.data(), data, size);
  ready_.push_back({sample, QWORD(time), QWORD(std::max<i64>(duration, 0)), flags, index});
}

void SyncReader::convert(size_t index, const AVFrame* frame) {
  Stream& s = streams_[index];
  if (s.info.type == WMMEDIATYPE_Video) {
    VIDEOINFOHEADER v{};
    // The chosen output sets the size and pixel format, so a frame of another size is scaled to
    // it.
    if (!s.output.video_info(v)) return;
    int w = v.bmiHeader.biWidth, h = v.bmiHeader.biHeight;
    AVPixelFormat f = subtype_pixel_format(s.output.head.subtype);
    if (w <= 0 || h <= 0 || f == AV_PIX_FMT_NONE) return;
    i64 duration = frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, s.av->time_base, kUnits) : 0;
    // Taken before the conversion, so the stream's clock moves on even when a picture fails to
    // convert.
    i64 time = frame_time(s, frame->best_effort_timestamp, duration);
    std::vector<u8> rows(size_t(av_image_get_linesize(f, w, 0)) * size_t(h));
    if (!s.scaler.frame_to_rows(frame, f, w, h, true, rows.data())) return;
    add_ready(index, rows.data(), rows.size(), time, duration, frame->key_frame ? WM_SF_CLEANPOINT : 0);
    return;
  }
  WAVEFORMATEX wf{};
  if (!s.output.wave_format(wf) || frame->sample_rate <= 0 || frame->nb_samples <= 0) return;
  // The decoded format can change in mid-stream, for example from mono to stereo, and the old
  // resampler would then misread the frame.
  const int key[3] = {frame->format, frame->sample_rate, frame->ch_layout.nb_channels};
  if (!s.resampler || std::memcmp(key, s.resampler_key, sizeof(key)) != 0) {
    AVChannelLayout out_layout, in_layout{};
    av_channel_layout_default(&out_layout, wf.nChannels);
    // Channels without named places are taken in the usual order for their count.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&in_layout, &frame->ch_layout) < 0)
      av_channel_layout_default(&in_layout, frame->ch_layout.nb_channels);
    SwrContext* swr = nullptr;
    bool made = swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, int(wf.nSamplesPerSec), &in_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) >= 0 &&
                swr_init(swr) >= 0;
    // The resampler keeps its own copy of the layout, so this one can go whether or not it was
    // made.
    av_channel_layout_uninit(&in_layout);
    if (!made) {
      swr_free(&swr);
      return;
    }
    s.resampler.reset(swr);
    std::memcpy(s.resampler_key, key, sizeof(key));
  }
  // An upper bound that counts samples the resampler still holds from earlier frames; the true
  // number comes from swr_convert.
  int room = swr_get_out_samples(s.resampler.get(), frame->nb_samples);
  if (room <= 0) return;
  std::vector<u8> pcm(size_t(room) * wf.nChannels * 2);
  // Packed 16-bit output has a single plane, whatever the channel count.
  u8* out[1] = {pcm.data()};
  int got = swr_convert(s.resampler.get(), out, room, const_cast<const u8**>(frame->extended_data), frame->nb_samples);
  if (got <= 0) return;
  // Worked out from the samples that came out, not those that went in: 1,024 at 44,100 Hz last
  // 232,199 units. The 64-bit product keeps the multiplication from overflowing.
  i64 duration = i64(got) * 10000000 / wf.nSamplesPerSec;
  i64 time = frame_time(s, frame->best_effort_timestamp, duration);
  add_ready(index, pcm.data(), size_t(got) * wf.nChannels * 2, time, duration, WM_SF_CLEANPOINT);
}

void SyncReader::decode(Stream& s, const AVPacket* packet) {
  size_t index = size_t(&s - streams_.data());
  // A packet the decoder refuses is skipped; the stream goes on.
  if (avcodec_send_packet(s.decoder.get(), packet) < 0 && packet) return;
  while (avcodec_receive_frame(s.decoder.get(), frame_.get()) >= 0) {
    convert(index, frame_.get());
    av_frame_unref(frame_.get());
  }
}

// True means only that a step was taken, not that a sample was queued, so the caller loops. The
// end takes two calls: the first drains the decoders and returns true, which lets their last
// frames be handed out; the next returns false.
bool SyncReader::pump() {
  if (!fmt_ || ended_) return false;
  read_any_ = true;
  if (flushed_) {
    ended_ = true;
    return false;
  }
  if (av_read_frame(fmt_, packet_.get()) < 0) {
    // The end, or a read error, which ends the file the same way.
    flushed_ = true;
    for (Stream& s : streams_)
      if (s.decoder) decode(s, nullptr);
    return true;
  }
  AVPacket* p = packet_.get();
  // A demuxer may find further streams while reading; they have no entry here and are passed over.
  if (p->stream_index >= 0 && size_t(p->stream_index) < streams_.size()) {
    Stream& s = streams_[size_t(p->stream_index)];
    if (s.decoder) {
      decode(s, p);
    } else if (s.info.type == WMMEDIATYPE_Script) {
      i64 duration = p->duration > 0 ? av_rescale_q(p->duration, s.av->time_base, kUnits) : 0;
      i64 time = frame_time(s, p->pts, duration);
      add_ready(size_t(p->stream_index), p->data, size_t(p->size), time, duration, 0);
    }
  }
  av_packet_unref(p);
  return true;
}

HRESULT SyncReader::GetNextSample(WORD stream, INSSBuffer** sample, QWORD* time, QWORD* duration, DWORD* flags,
                                  DWORD* output, WORD* stream_number) {
  if (!sample) return E_INVALIDARG;
  *sample = nullptr;
  if (!fmt_) return NS_E_INVALID_REQUEST;
  for (;;) {
    while (ready_.empty())
      if (!pump()) return NS_E_NO_MORE_SAMPLES;
    ReadySample r = ready_.front();
    ready_.pop_front();
    const Stream& s = streams_[r.stream];
    // Stream 0 takes samples of every stream. Samples of a stream not asked for are released, not
    // kept for a later call; reading them again takes a SetRange.
    bool wanted = stream == 0 || s.info.number == stream;
    // A sample that reaches into the range is kept. For start 20,000,000, one at 19,600,000
    // lasting 400,000 is dropped, one at 19,800,000 is kept. The test is off for start 0, where a
    // sample at time 0 without a duration would fail it.
    bool before = r.time + r.duration <= range_start_ && range_start_ > 0;
    // Tested before the stream number, so the first sample at or past the end stops the reading,
    // whichever stream it is from.
    if (range_end_ && r.time >= range_end_) {
      r.sample->Release();
      clear_ready();
      ended_ = true;
      return NS_E_NO_MORE_SAMPLES;
    }
    if (!wanted || before) {
      r.sample->Release();
      continue;
    }
    *sample = r.sample;
    // The queue's reference goes to the caller with the pointer, so nothing is released here. The
    // remaining results are optional.
    if (time) *time = r.time;
    if (duration) *duration = r.duration;
    if (flags) *flags = r.flags;
    if (output) *output = DWORD(r.stream);
    if (stream_number) *stream_number = s.info.number;
    return S_OK;
  }
}

}  // namespace

}  // namespace plat::media

// The first two arguments are not used. The reader starts with no file, and GetNextSample and
// SetRange refuse until Open succeeds.
HRESULT WMCreateSyncReader(IUnknown*, DWORD, IWMSyncReader** reader) {
  if (!reader) return E_INVALIDARG;
  *reader = nullptr;
  if (plat::media::creation_fails()) return E_OUTOFMEMORY;
  *reader = new plat::media::SyncReader;
  return S_OK;
}
