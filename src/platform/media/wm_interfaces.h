#pragma once
// The media runtime in the calling shape the movie code is written against:
// a synchronous reader that hands out decoded samples of every stream, a
// writer that encodes samples into a movie file under a profile, their
// media types with the video-info and wave-format records, and sample
// buffers. Decoding and encoding are FFmpeg's.
//
// Differences from what such a runtime is usually taken to be, kept on
// purpose: file names are bytes in the game's code page and go through the
// platform's path mapping; picture rows in samples are packed tight (width
// x bytes per pixel, no row padding), bottom row first unless the record's
// height is negative; profiles are chosen by identity, not read from files.
#include "platform/com.h"
#include "platform/guid.h"

using QWORD = u64;
using LONGLONG = i64;
using LONG = i32;

// The media kinds are told apart by their first word alone.
constexpr GUID media_guid(u32 n) { return GUID{n, 0, 0, {}}; }

constexpr GUID GUID_NULL = media_guid(0);
// Stream and media kinds.
constexpr GUID WMMEDIATYPE_Video = media_guid(0x100);
constexpr GUID WMMEDIATYPE_Audio = media_guid(0x101);
constexpr GUID WMMEDIATYPE_Script = media_guid(0x102);
// Uncompressed subtypes.
constexpr GUID WMMEDIASUBTYPE_RGB555 = media_guid(0x200);
constexpr GUID WMMEDIASUBTYPE_RGB565 = media_guid(0x201);
constexpr GUID WMMEDIASUBTYPE_RGB24 = media_guid(0x202);
constexpr GUID WMMEDIASUBTYPE_RGB32 = media_guid(0x203);
constexpr GUID WMMEDIASUBTYPE_PCM = media_guid(0x204);
// Compressed subtypes of the writer's profile streams.
constexpr GUID WMMEDIASUBTYPE_WMV2 = media_guid(0x210);
constexpr GUID WMMEDIASUBTYPE_WMAudioV2 = media_guid(0x211);
// Format blocks.
constexpr GUID WMFORMAT_VideoInfo = media_guid(0x300);
constexpr GUID WMFORMAT_MPEG2Video = media_guid(0x301);
constexpr GUID WMFORMAT_WaveFormatEx = media_guid(0x302);
// The system profiles: a video stream of 320 x 240 (or 640 x 480) and a
// sound stream.
constexpr GUID WMProfile_320x240 = media_guid(0x400);
constexpr GUID WMProfile_640x480 = media_guid(0x401);

constexpr IID IID_INSSBuffer{0x500};
constexpr IID IID_IWMMediaProps{0x501};
constexpr IID IID_IWMOutputMediaProps{0x502};
constexpr IID IID_IWMInputMediaProps{0x503};
constexpr IID IID_IWMStreamConfig{0x504};
constexpr IID IID_IWMProfile{0x505};
constexpr IID IID_IWMSyncReader{0x506};
constexpr IID IID_IWMHeaderInfo{0x507};
constexpr IID IID_IWMProfileManager{0x508};
constexpr IID IID_IWMWriter{0x509};

constexpr HRESULT NS_E_NO_MORE_SAMPLES = HRESULT(0xC00D0BCFu);
constexpr HRESULT NS_E_FILE_OPEN_FAILED = HRESULT(0xC00D001Du);
constexpr HRESULT NS_E_INVALID_REQUEST = HRESULT(0xC00D002Bu);
constexpr HRESULT NS_E_INVALID_INPUT_FORMAT = HRESULT(0xC00D0BB8u);
constexpr HRESULT NS_E_INVALID_OUTPUT_FORMAT = HRESULT(0xC00D0B69u);
constexpr HRESULT ASF_E_BUFFERTOOSMALL = HRESULT(0xC00D07D1u);
constexpr HRESULT NS_E_NOT_CONFIGURED = HRESULT(0xC00D0BC1u);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr WORD WAVE_FORMAT_PCM = 1;
// Sample flags.
constexpr DWORD WM_SF_CLEANPOINT = 0x1;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom first
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// Also the leading part of the MPEG-2 video block.
struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  LONGLONG AvgTimePerFrame;  // 100-nanosecond units
  BITMAPINFOHEADER bmiHeader;
};

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// GetMediaType writes the record and its format block behind it into one
// buffer of the size it reported; pbFormat points at the block.
struct WM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

struct INSSBuffer : IUnknown {
  virtual HRESULT GetLength(DWORD* length) = 0;
  // At most the buffer's size.
  virtual HRESULT SetLength(DWORD length) = 0;
  virtual HRESULT GetMaxLength(DWORD* length) = 0;
  virtual HRESULT GetBuffer(BYTE** buffer) = 0;
  virtual HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) = 0;
};

struct IWMMediaProps : IUnknown {
  virtual HRESULT GetType(GUID* type) = 0;
  // With a null `type` only the size; a smaller size gives ASF_E_BUFFERTOOSMALL.
  virtual HRESULT GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) = 0;
  virtual HRESULT SetMediaType(WM_MEDIA_TYPE* type) = 0;
};
struct IWMOutputMediaProps : IWMMediaProps {};
struct IWMInputMediaProps : IWMMediaProps {};

struct IWMStreamConfig : IUnknown {
  virtual HRESULT GetStreamType(GUID* type) = 0;
  virtual HRESULT GetStreamNumber(WORD* number) = 0;
  // 1 to 63.
  virtual HRESULT SetStreamNumber(WORD number) = 0;
  virtual HRESULT GetBitrate(DWORD* bits_per_second) = 0;
};

struct IWMProfile : IUnknown {
  virtual HRESULT GetStreamCount(DWORD* count) = 0;
  // A copy of the stream's configuration.
  virtual HRESULT GetStream(DWORD index, IWMStreamConfig** config) = 0;
  // Adds a copy of a configuration of this layer (its number unused so far).
  virtual HRESULT AddStream(IWMStreamConfig* config) = 0;
  virtual HRESULT RemoveStreamByNumber(WORD number) = 0;
};

// Queried from a reader: its streams in file order, numbered from 1. Output
// n carries the stream of index n.
struct IWMSyncReader : IUnknown {
  virtual HRESULT Open(const char* file_name) = 0;
  virtual HRESULT Close() = 0;
  // Start and length in 100-nanosecond units; length 0 runs to the end.
  virtual HRESULT SetRange(QWORD start, LONGLONG duration) = 0;
  // The next decoded sample of stream `stream` (0: any stream), its time,
  // duration, flags, output and stream number. NS_E_NO_MORE_SAMPLES at the end.
  virtual HRESULT GetNextSample(WORD stream, INSSBuffer** sample, QWORD* time, QWORD* duration, DWORD* flags,
                                DWORD* output, WORD* stream_number) = 0;
  virtual HRESULT GetOutputCount(DWORD* count) = 0;
  virtual HRESULT GetOutputNumberForStream(WORD stream, DWORD* output) = 0;
  virtual HRESULT GetStreamNumberForOutput(DWORD output, WORD* stream) = 0;
  virtual HRESULT GetOutputProps(DWORD output, IWMOutputMediaProps** props) = 0;
  virtual HRESULT SetOutputProps(DWORD output, IWMOutputMediaProps* props) = 0;
  virtual HRESULT GetOutputFormatCount(DWORD output, DWORD* count) = 0;
  virtual HRESULT GetOutputFormat(DWORD output, DWORD index, IWMOutputMediaProps** props) = 0;
};

enum WMT_ATTR_DATATYPE : i32 { WMT_TYPE_DWORD = 0, WMT_TYPE_STRING = 1 };

// Text attributes of a file written by a writer ("Title", "Author",
// "Copyright", "Description"), for the whole file (stream 0).
struct IWMHeaderInfo : IUnknown {
  virtual HRESULT GetAttributeCount(WORD stream, WORD* count) = 0;
  // `length` in: the buffer's bytes, out: the value's bytes with its 0.
  virtual HRESULT GetAttributeByName(WORD* stream, const char* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                     WORD* length) = 0;
  virtual HRESULT SetAttribute(WORD stream, const char* name, WMT_ATTR_DATATYPE type, const BYTE* value,
                               WORD length) = 0;
};

struct IWMProfileManager : IUnknown {
  virtual HRESULT LoadProfileByID(REFGUID id, IWMProfile** profile) = 0;
};

// Inputs follow the profile's streams; an input takes uncompressed samples
// in one of its input formats. A stream whose input got no sample is left
// out of the file.
struct IWMWriter : IUnknown {
  virtual HRESULT SetProfile(IWMProfile* profile) = 0;
  virtual HRESULT SetOutputFilename(const char* file_name) = 0;
  virtual HRESULT GetInputCount(DWORD* count) = 0;
  virtual HRESULT GetInputProps(DWORD input, IWMInputMediaProps** props) = 0;
  virtual HRESULT SetInputProps(DWORD input, IWMInputMediaProps* props) = 0;
  virtual HRESULT GetInputFormatCount(DWORD input, DWORD* count) = 0;
  virtual HRESULT GetInputFormat(DWORD input, DWORD index, IWMInputMediaProps** props) = 0;
  virtual HRESULT BeginWriting() = 0;
  virtual HRESULT EndWriting() = 0;
  virtual HRESULT AllocateSample(DWORD size, INSSBuffer** sample) = 0;
  // `time` in 100-nanosecond units.
  virtual HRESULT WriteSample(DWORD input, QWORD time, DWORD flags, INSSBuffer* sample) = 0;
};

// The runtime's entry points (found through LoadLibraryA "wmvcore.dll" and
// GetProcAddress, platform/module.h).
HRESULT WMCreateSyncReader(IUnknown* certificate, DWORD rights, IWMSyncReader** reader);
HRESULT WMCreateWriter(IUnknown* certificate, IWMWriter** writer);
HRESULT WMCreateProfileManager(IWMProfileManager** manager);
using WMCreateSyncReaderFn = HRESULT (*)(IUnknown*, DWORD, IWMSyncReader**);
using WMCreateWriterFn = HRESULT (*)(IUnknown*, IWMWriter**);
using WMCreateProfileManagerFn = HRESULT (*)(IWMProfileManager**);

namespace plat::media {

// Test hook: the creation functions fail with E_OUTOFMEMORY while set.
void set_creation_failure(bool on);

}  // namespace plat::media
