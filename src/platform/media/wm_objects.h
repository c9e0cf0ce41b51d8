#pragma once
// The small objects the reader and the writer hand out: media types and
// their properties, sample buffers, stream configurations and profiles
// (internal to platform/media).
#include <string>
#include <vector>

#include "platform/media/wm_interfaces.h"

namespace plat::media {

// A media type kept by value: the record and its format block.
struct MediaTypeData {
  WM_MEDIA_TYPE head{};  // pbFormat unused here
  std::vector<u8> format;

  DWORD size() const { return DWORD(sizeof(WM_MEDIA_TYPE) + format.size()); }
  // Into a caller's buffer of `*size` bytes (GetMediaType's contract).
  HRESULT get(WM_MEDIA_TYPE* out, DWORD* size) const;
  // From a caller's record; refuses a block that is missing or too short
  // for its kind.
  HRESULT set(const WM_MEDIA_TYPE* in);
  bool video_info(VIDEOINFOHEADER& out) const;
  bool wave_format(WAVEFORMATEX& out) const;
};

// Uncompressed video of a subtype (RGB555, RGB565, RGB24, RGB32), rows
// bottom first, packed tight.
MediaTypeData video_type(GUID subtype, u32 width, u32 height);
// Bits per pixel of an uncompressed video subtype; 0 for anything else.
u16 subtype_bits(GUID subtype);
MediaTypeData pcm_type(u16 channels, u32 rate, u16 bits);
// A compressed stream's type: the picture or sound format with its subtype.
MediaTypeData coded_video_type(GUID subtype, u32 width, u32 height, u32 bit_rate);
MediaTypeData coded_audio_type(GUID subtype, u16 channels, u32 rate, u32 bit_rate);

template <class I>
class MediaProps final : public Com<I> {
 public:
  MediaProps(const MediaTypeData& t, IID own) : type(t), own_(own) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return query_interface<I>(this, iid, out, {IID_IWMMediaProps, own_});
  }
  HRESULT GetType(GUID* out) override {
    if (!out) return E_INVALIDARG;
    *out = type.head.majortype;
    return S_OK;
  }
  HRESULT GetMediaType(WM_MEDIA_TYPE* out, DWORD* size) override { return type.get(out, size); }
  HRESULT SetMediaType(WM_MEDIA_TYPE* in) override { return type.set(in); }

  MediaTypeData type;

 private:
  IID own_;
};

using OutputProps = MediaProps<IWMOutputMediaProps>;
using InputProps = MediaProps<IWMInputMediaProps>;

// The media type inside any props object of this layer; false for others.
bool media_type_of(IWMMediaProps* props, MediaTypeData& out);

class SampleBuffer final : public Com<INSSBuffer> {
 public:
  explicit SampleBuffer(size_t size) : data(size), length(DWORD(size)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return query_interface<INSSBuffer>(this, iid, out, {IID_INSSBuffer});
  }
  HRESULT GetLength(DWORD* out) override;
  HRESULT SetLength(DWORD n) override;
  HRESULT GetMaxLength(DWORD* out) override;
  HRESULT GetBuffer(BYTE** out) override;
  HRESULT GetBufferAndLength(BYTE** out, DWORD* n) override;

  std::vector<u8> data;
  DWORD length;
};

// The bytes and length of a sample buffer of any kind; false when it
// refuses either.
bool sample_bytes(INSSBuffer* sample, const u8** data, DWORD* length);

struct StreamInfo {
  GUID type = GUID_NULL;
  WORD number = 0;
  DWORD bit_rate = 0;
  MediaTypeData coded;  // the stream's own (compressed) type
};

class StreamConfig final : public Com<IWMStreamConfig> {
 public:
  explicit StreamConfig(const StreamInfo& s) : info(s) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return query_interface<IWMStreamConfig>(this, iid, out, {IID_IWMStreamConfig});
  }
  HRESULT GetStreamType(GUID* out) override;
  HRESULT GetStreamNumber(WORD* out) override;
  HRESULT SetStreamNumber(WORD number) override;
  HRESULT GetBitrate(DWORD* out) override;

  StreamInfo info;
};

class Profile final : public Com<IWMProfile> {
 public:
  explicit Profile(std::vector<StreamInfo> s) : streams(std::move(s)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return query_interface<IWMProfile>(this, iid, out, {IID_IWMProfile});
  }
  HRESULT GetStreamCount(DWORD* out) override;
  HRESULT GetStream(DWORD index, IWMStreamConfig** out) override;
  HRESULT AddStream(IWMStreamConfig* config) override;
  HRESULT RemoveStreamByNumber(WORD number) override;

  std::vector<StreamInfo> streams;
};

// The streams of a profile made by this layer; false for any other object.
bool profile_streams(IWMProfile* profile, std::vector<StreamInfo>& out);

// Whether the creation functions are to fail (set_creation_failure).
bool creation_fails();

}  // namespace plat::media
