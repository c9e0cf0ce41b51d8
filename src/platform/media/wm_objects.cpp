/*
 * Holds the value records behind the media objects and the code that fills, copies and checks
 * them. A format travels as a MediaTypeData, which keeps the fixed record and its format block
 * apart: set() splits a caller's record into the two, and get() joins them again in one caller
 * buffer. The builder functions make such values from picture or sound figures. SampleBuffer,
 * StreamConfig and Profile answer their interfaces from their public fields, and profile_streams
 * copies the stream list straight out of a Profile. The creation-failure flag is state shared by
 * the whole process.
 */
#include "platform/media/wm_objects.h"

#include "platform/media/media_type_buffer.h"

#include <atomic>
#include <cstring>

namespace plat::media {

namespace {

// Atomic, so one thread can set it while a creation function reads it on another.
std::atomic<bool> fail_creation{false};
constexpr WORD kMaxStreamNumber = 63;

template <class T>
MediaTypeData with_block(GUID major, GUID sub, GUID format_type, const T& block, ULONG sample_size) {
  MediaTypeData t;
  t.head.majortype = major;
  t.head.subtype = sub;
  // A sample size of 0 marks samples of varying size, as the two coded builders pass it.
  // head.pbFormat stays null here; the block lives in format until get() lays it out.
  t.head.bFixedSizeSamples = sample_size != 0;
  t.head.bTemporalCompression = FALSE;
  t.head.lSampleSize = sample_size;
  t.head.formattype = format_type;
  t.head.cbFormat = sizeof(T);
  t.format.resize(sizeof(T));
  std::memcpy(t.format.data(), &block, sizeof(T));
  return t;
}

VIDEOINFOHEADER video_block(u32 width, u32 height, u16 bits, DWORD compression, u32 bit_rate) {
  VIDEOINFOHEADER v{};
  v.rcSource = {0, 0, LONG(width), LONG(height)};
  v.rcTarget = v.rcSource;
  v.dwBitRate = bit_rate;
  v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  v.bmiHeader.biWidth = LONG(width);
  v.bmiHeader.biHeight = LONG(height);
  v.bmiHeader.biPlanes = 1;
  v.bmiHeader.biBitCount = bits;
  v.bmiHeader.biCompression = compression;
  // Rows have no padding: 320 x 240 at 24 bits gives 320 * 240 * 3 = 230,400 bytes. A subtype of 0
  // bits gives 0.
  v.bmiHeader.biSizeImage = width * height * (bits / 8u);
  return v;
}

}  // namespace

HRESULT MediaTypeData::get(WM_MEDIA_TYPE* out, DWORD* size_io) const {
  if (!size_io) return E_INVALIDARG;
  DWORD need = size();
  // A null record asks for the size. Otherwise a buffer that is too small gets the needed size
  // back and nothing else is written.
  if (!out) {
    *size_io = need;
    return S_OK;
  }
  if (*size_io < need) {
    *size_io = need;
    return ASF_E_BUFFERTOOSMALL;
  }
  *out = head;
  // The block goes right behind the record in the caller's own buffer, so pbFormat is good for as
  // long as that buffer is, whatever becomes of this object.
  BYTE* block = reinterpret_cast<BYTE*>(out) + sizeof(WM_MEDIA_TYPE);
  if (!format.empty()) std::memcpy(block, format.data(), format.size());
  out->cbFormat = ULONG(format.size());
  out->pbFormat = format.empty() ? nullptr : block;
  out->pUnk = nullptr;
  *size_io = need;
  return S_OK;
}

HRESULT MediaTypeData::set(const WM_MEDIA_TYPE* in) {
  if (!in || (in->cbFormat && !in->pbFormat)) return E_INVALIDARG;
  // Stays 0 for format kinds not named below, which may then come with no block at all.
  size_t need = 0;
  if (in->formattype == WMFORMAT_VideoInfo || in->formattype == WMFORMAT_MPEG2Video) need = sizeof(VIDEOINFOHEADER);
  if (in->formattype == WMFORMAT_WaveFormatEx) need = sizeof(WAVEFORMATEX);
  // Accepts at most 1,048,576 bytes. The checks all come before the first assignment, so a refused
  // record leaves the old value whole.
  if (in->cbFormat < need || in->cbFormat > (1u << 20)) return E_INVALIDARG;
  head = *in;
  // The caller's pointers are not kept; the block is copied into format instead.
  head.pbFormat = nullptr;
  head.pUnk = nullptr;
  format.assign(in->pbFormat, in->pbFormat + in->cbFormat);
  return S_OK;
}

bool MediaTypeData::video_info(VIDEOINFOHEADER& out) const {
  // A record of kind WMFORMAT_MPEG2Video passes set() but is refused here. On false, out is left
  // untouched, so callers zero it first.
  if (!(head.formattype == WMFORMAT_VideoInfo) || format.size() < sizeof(VIDEOINFOHEADER)) return false;
  std::memcpy(&out, format.data(), sizeof(out));
  return true;
}

bool MediaTypeData::wave_format(WAVEFORMATEX& out) const {
  if (!(head.formattype == WMFORMAT_WaveFormatEx) || format.size() < sizeof(WAVEFORMATEX)) return false;
  std::memcpy(&out, format.data(), sizeof(out));
  return true;
}

u16 subtype_bits(GUID subtype) {
  if (subtype == WMMEDIASUBTYPE_RGB555 || subtype == WMMEDIASUBTYPE_RGB565) return 16;
  if (subtype == WMMEDIASUBTYPE_RGB24) return 24;
  if (subtype == WMMEDIASUBTYPE_RGB32) return 32;
  return 0;
}

MediaTypeData video_type(GUID subtype, u32 width, u32 height) {
  u16 bits = subtype_bits(subtype);
  // At 16 bits BI_RGB means 5-5-5 pixels, so RGB565 has to be marked BI_BITFIELDS to be told
  // apart.
  DWORD compression = subtype == WMMEDIASUBTYPE_RGB565 ? BI_BITFIELDS : BI_RGB;
  VIDEOINFOHEADER v = video_block(width, height, bits, compression, width * height * bits);
  return with_block(WMMEDIATYPE_Video, subtype, WMFORMAT_VideoInfo, v, v.bmiHeader.biSizeImage);
}

MediaTypeData pcm_type(u16 channels, u32 rate, u16 bits) {
  WAVEFORMATEX w{};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = channels;
  w.nSamplesPerSec = rate;
  w.wBitsPerSample = bits;
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a block, and at 44,100 Hz 176,400 bytes a second.
  w.nBlockAlign = WORD(channels * bits / 8);
  w.nAvgBytesPerSec = rate * w.nBlockAlign;
  MediaTypeData t = with_block(WMMEDIATYPE_Audio, WMMEDIASUBTYPE_PCM, WMFORMAT_WaveFormatEx, w, w.nBlockAlign);
  return t;
}

MediaTypeData coded_video_type(GUID subtype, u32 width, u32 height, u32 bit_rate) {
  // For subtypes built from a four-character code, Data1 is that code. GUID_NULL, which the reader
  // passes, gives 0.
  VIDEOINFOHEADER v = video_block(width, height, 24, subtype.Data1, bit_rate);
  MediaTypeData t = with_block(WMMEDIATYPE_Video, subtype, WMFORMAT_VideoInfo, v, 0);
  t.head.bTemporalCompression = TRUE;
  return t;
}

MediaTypeData coded_audio_type(GUID subtype, u16 channels, u32 rate, u32 bit_rate) {
  WAVEFORMATEX w{};
  // Wave subtypes carry their format tag in the low 16 bits of Data1.
  w.wFormatTag = WORD(subtype.Data1);
  w.nChannels = channels;
  w.nSamplesPerSec = rate;
  w.nAvgBytesPerSec = bit_rate / 8;
  w.nBlockAlign = 1;
  return with_block(WMMEDIATYPE_Audio, subtype, WMFORMAT_WaveFormatEx, w, 0);
}

bool media_type_of(IWMMediaProps* props, MediaTypeData& out) {
  MediaTypeBuffer buffer;
  // Goes through set(), so a record read from props meets the same checks as one given to
  // SetMediaType.
  return buffer.read(props) && SUCCEEDED(out.set(buffer.type()));
}

HRESULT SampleBuffer::GetLength(DWORD* out) {
  if (!out) return E_INVALIDARG;
  *out = length;
  return S_OK;
}

HRESULT SampleBuffer::SetLength(DWORD n) {
  // Moves the used length within the storage, which is never resized here; GetMaxLength keeps its
  // answer.
  if (n > data.size()) return E_INVALIDARG;
  length = n;
  return S_OK;
}

HRESULT SampleBuffer::GetMaxLength(DWORD* out) {
  if (!out) return E_INVALIDARG;
  *out = DWORD(data.size());
  return S_OK;
}

HRESULT SampleBuffer::GetBuffer(BYTE** out) {
  if (!out) return E_INVALIDARG;
  *out = data.data();
  return S_OK;
}

HRESULT SampleBuffer::GetBufferAndLength(BYTE** out, DWORD* n) {
  if (!out || !n) return E_INVALIDARG;
  *out = data.data();
  *n = length;
  return S_OK;
}

bool sample_bytes(INSSBuffer* sample, const u8** data, DWORD* length) {
  BYTE* p = nullptr;
  DWORD n = 0;
  // A null pointer passes only with a length of 0. The results are written only on success, and
  // the bytes still belong to the sample, so it must outlive their use.
  if (!sample || FAILED(sample->GetBufferAndLength(&p, &n)) || (!p && n)) return false;
  *data = p;
  *length = n;
  return true;
}

HRESULT StreamConfig::GetStreamType(GUID* out) {
  if (!out) return E_INVALIDARG;
  *out = info.type;
  return S_OK;
}

HRESULT StreamConfig::GetStreamNumber(WORD* out) {
  if (!out) return E_INVALIDARG;
  *out = info.number;
  return S_OK;
}

HRESULT StreamConfig::SetStreamNumber(WORD number) {
  // Checks the range 1 to 63 but not whether another stream has the number; AddStream looks for
  // that.
  if (number < 1 || number > kMaxStreamNumber) return E_INVALIDARG;
  info.number = number;
  return S_OK;
}

HRESULT StreamConfig::GetBitrate(DWORD* out) {
  if (!out) return E_INVALIDARG;
  *out = info.bit_rate;
  return S_OK;
}

HRESULT Profile::GetStreamCount(DWORD* out) {
  if (!out) return E_INVALIDARG;
  *out = DWORD(streams.size());
  return S_OK;
}

// Hands out a new StreamConfig holding a copy of the entry, so changing its number does not change
// the profile.
HRESULT Profile::GetStream(DWORD index, IWMStreamConfig** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (index >= streams.size()) return E_INVALIDARG;
  *out = new StreamConfig(streams[index]);
  return S_OK;
}

HRESULT Profile::AddStream(IWMStreamConfig* config) {
  // The cast also turns a null config into the refusal below.
  auto* c = dynamic_cast<StreamConfig*>(config);
  if (!c) return E_INVALIDARG;
  for (const StreamInfo& s : streams)
    if (s.number == c->info.number) return NS_E_INVALID_REQUEST;
  streams.push_back(c->info);
  return S_OK;
}

HRESULT Profile::RemoveStreamByNumber(WORD number) {
  for (size_t i = 0; i < streams.size(); ++i)
    if (streams[i].number == number) {
      // Later streams move down one place, so their GetStream indexes change while their numbers
      // stay.
      streams.erase(streams.begin() + std::ptrdiff_t(i));
      return S_OK;
    }
  return E_INVALIDARG;
}

bool profile_streams(IWMProfile* profile, std::vector<StreamInfo>& out) {
  auto* p = dynamic_cast<Profile*>(profile);
  if (!p) return false;
  out = p->streams;
  return true;
}

void set_creation_failure(bool on) { fail_creation = on; }
bool creation_fails() { return fail_creation; }

}  // namespace plat::media
