/*
 * Feeds raw frames to a Windows Media writer loaded at run time. open loads the library, creates
 * the writer, gives it a profile and a file name, describes the frames through configure_inputs
 * and set_video_input, then starts writing and allocates one sample. write_frame reuses that
 * sample for each frame, and close ends the file and drops what open took. A failure on the way
 * goes through close, and opened is set only at the very end of open.
 */
#include "scene/video_cap.h"

#include <cstring>

#include "app/sys.h"
#include "core/err.h"
#include "gfx/format_tables.h"
#include "platform/media/media_type_buffer.h"

namespace {

constexpr QWORD kUnitsPerMs = 10000;
// At four bytes a pixel the largest frame is 16384 x 16384 x 4 = 2^30 bytes, which still fits a
// DWORD.
constexpr i32 kMaxSide = 16384;

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The input subtype of an engine pixel format; GUID_NULL outside the table.
GUID subtype_of(i32 pixel_format) {
  switch (pixel_format) {
    case kPixel15:
      return WMMEDIASUBTYPE_RGB555;
    case kPixel16:
      return WMMEDIASUBTYPE_RGB565;
    case kPixel24:
      return WMMEDIASUBTYPE_RGB24;
    case kPixel32:
    case kPixel32Alpha:
      return WMMEDIASUBTYPE_RGB32;
    default:
      return GUID_NULL;
  }
}

}  // namespace

VideoCap::VideoCap() { CoInitialize(nullptr); }

VideoCap::~VideoCap() {
  // The interfaces have to be released while COM is still initialised.
  close();
  CoUninitialize();
}

void VideoCap::open(const char* file_name, const char*, i32 pixel_format, i32 frame_width, i32 frame_height) {
  close();
  if (!sys.movie_switch) return;
  // Loaded by hand, so the program can start on a system without the library.
  runtime = LoadLibraryA("wmvcore.dll");
  auto create_writer =
      runtime ? reinterpret_cast<WMCreateWriterFn>(GetProcAddress(runtime, "WMCreateWriter")) : nullptr;
  auto create_manager =
      runtime ? reinterpret_cast<WMCreateProfileManagerFn>(GetProcAddress(runtime, "WMCreateProfileManager")) : nullptr;
  if (!create_writer || !create_manager) {
    err.message("%s", kMissingRuntime);
    close();
    return;
  }
  const GUID subtype = subtype_of(pixel_format);
  if (subtype == GUID_NULL) {
    err.message("VideoCap: pixel format %d cannot be recorded", pixel_format);
    close();
    return;
  }
  bool ok = frame_width > 0 && frame_height > 0 && frame_width <= kMaxSide && frame_height <= kMaxSide && file_name &&
            create_writer(nullptr, &writer) == S_OK && writer;
  if (ok) writer->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&header_info));
  // The runtime's fixed profile stands where a profile file was read.
  IWMProfileManager* manager = nullptr;
  IWMProfile* profile = nullptr;
  ok = ok && create_manager(&manager) == S_OK && manager &&
       SUCCEEDED(manager->LoadProfileByID(WMProfile_320x240, &profile)) && SUCCEEDED(writer->SetProfile(profile));
  release(profile);
  release(manager);
  ok = ok && SUCCEEDED(writer->SetOutputFilename(file_name));
  // set_video_input works from these three values, so they are set before configure_inputs runs.
  bytes_per_pixel = d3d_format_bytes_per_pixel(pixel_format_to_d3d_format(pixel_format));
  width = u32(frame_width > 0 ? frame_width : 0);
  height = u32(frame_height > 0 ? frame_height : 0);
  video_input = -1;
  if (ok && !configure_inputs(subtype)) {
    err.message("VideoCap: the writer takes no frames of pixel format %d", pixel_format);
    ok = false;
  }
  const DWORD frame_bytes = bytes_per_pixel * width * height;
  ok = ok && SUCCEEDED(writer->BeginWriting());
  // A file that could not be started leaves the object closed.
  if (!ok || FAILED(writer->AllocateSample(frame_bytes, &sample)) || !sample ||
      FAILED(sample->GetBuffer(&sample_buffer))) {
    // opened is still 0 here, so close would not end the writing.
    if (ok) writer->EndWriting();
    close();
    return;
  }
  opened = 1;
}

// A profile without a video input still gives true; video_input then stays -1 and write_frame
// writes nothing. With several video inputs, the last one set is used.
bool VideoCap::configure_inputs(GUID subtype) {
  DWORD inputs = 0;
  writer->GetInputCount(&inputs);
  for (DWORD i = 0; i < inputs; ++i) {
    IWMInputMediaProps* props = nullptr;
    MediaTypeBuffer t;
    bool read = SUCCEEDED(writer->GetInputProps(i, &props)) && t.read(props);
    release(props);
    // Sound inputs are left as they are.
    if (!read || !(t.type()->majortype == WMMEDIATYPE_Video)) continue;
    video_input = i32(i);
    if (!set_video_input(i, subtype)) return false;
  }
  return true;
}

bool VideoCap::set_video_input(DWORD input, GUID subtype) {
  DWORD formats = 0;
  writer->GetInputFormatCount(input, &formats);
  IWMInputMediaProps* chosen = nullptr;
  for (DWORD k = 0; k < formats; ++k) {
    IWMInputMediaProps* format = nullptr;
    MediaTypeBuffer t;
    if (SUCCEEDED(writer->GetInputFormat(input, k, &format)) && t.read(format) && t.type()->subtype == subtype) {
      release(chosen);  // the last match counts
      chosen = format;
      continue;
    }
    release(format);
  }
  MediaTypeBuffer t;
  if (!chosen || !t.read(chosen) || !t.type()->pbFormat || t.type()->cbFormat < sizeof(VIDEOINFOHEADER)) {
    release(chosen);
    return false;
  }
  const u32 bytes = bytes_per_pixel * width * height;
  WM_MEDIA_TYPE* type = t.type();
  type->lSampleSize = bytes;
  VIDEOINFOHEADER v;
  // The header is edited in a copy and put back, which leaves any format bytes behind it alone and
  // asks no alignment of pbFormat.
  std::memcpy(&v, type->pbFormat, sizeof(v));
  v.rcSource = {0, 0, LONG(width), LONG(height)};
  v.rcTarget = v.rcSource;
  v.dwBitRate = bytes * 8;
  v.bmiHeader.biWidth = LONG(width);
  // A positive height means rows stored bottom first.
  v.bmiHeader.biHeight = LONG(height);
  v.bmiHeader.biPlanes = 1;
  v.bmiHeader.biBitCount = WORD(bytes_per_pixel * 8);
  v.bmiHeader.biCompression = BI_RGB;
  v.bmiHeader.biSizeImage = bytes;
  std::memcpy(type->pbFormat, &v, sizeof(v));
  // Changing chosen does not reach the writer until SetInputProps hands it over.
  bool ok = SUCCEEDED(chosen->SetMediaType(type)) && SUCCEEDED(writer->SetInputProps(input, chosen));
  release(chosen);
  return ok;
}

void VideoCap::write_frame(const void* pixels, u32 time_ms) {
  if (!opened || !writer) return;
  // Reads a full frame from pixels: 320 x 240 at two bytes is 153600 bytes. With null, the sample
  // goes out with what it already holds.
  if (pixels && pixels != sample_buffer) std::memcpy(sample_buffer, pixels, size_t(bytes_per_pixel) * width * height);
  // Widened before the multiplication, which would overflow 32 bits past 429496 ms, about seven
  // minutes.
  if (video_input >= 0) writer->WriteSample(DWORD(video_input), QWORD(time_ms) * kUnitsPerMs, 0, sample);
}

// EndWriting comes first, while the writer still exists to finish the file. The sample, header and
// writer come from the library, so they are released before it is freed. The fields are cleared on
// the way, so a second call does nothing.
void VideoCap::close() {
  if (opened && writer) writer->EndWriting();
  opened = 0;
  sample_buffer = nullptr;
  release(sample);
  release(header_info);
  release(writer);
  if (runtime) FreeLibrary(runtime);
  runtime = nullptr;
}
