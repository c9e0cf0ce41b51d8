// Movie files (MOVIE\*.WMV) through the media runtime's reader stand-in:
// the container and codecs are FFmpeg's, the stream listing, the output
// formats and the sample conversion are ours.
#include <cstdio>

#include "fuzz_target.h"
#include "lib/content_build.h"
#include "lib/movie_writer.h"
#include "platform/media/media_type_buffer.h"

namespace {

// Samples read at most, so that a file of endless tiny packets ends.
constexpr int kMaxSamples = 5000;

// Picks `subtype` among the output's formats, as the movie stream does.
void choose(IWMSyncReader* reader, DWORD output, GUID subtype) {
  DWORD count = 0;
  reader->GetOutputFormatCount(output, &count);
  for (DWORD k = 0; k < count; ++k) {
    IWMOutputMediaProps* props = nullptr;
    MediaTypeBuffer type;
    if (SUCCEEDED(reader->GetOutputFormat(output, k, &props)) && type.read(props) && type.type()->subtype == subtype)
      reader->SetOutputProps(output, props);
    if (props) props->Release();
  }
}

void movie_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.wmv", data, size);
  IWMSyncReader* reader = nullptr;
  if (WMCreateSyncReader(nullptr, 0, &reader) != S_OK) return;
  if (SUCCEEDED(reader->Open(name.c_str()))) {
    DWORD outputs = 0;
    reader->GetOutputCount(&outputs);
    for (DWORD o = 0; o < outputs; ++o) {
      choose(reader, o, WMMEDIASUBTYPE_RGB565);
      choose(reader, o, WMMEDIASUBTYPE_PCM);
    }
    u32 sum = 0;
    for (int n = 0; n < kMaxSamples; ++n) {
      INSSBuffer* sample = nullptr;
      if (FAILED(reader->GetNextSample(0, &sample, nullptr, nullptr, nullptr, nullptr, nullptr))) break;
      BYTE* bytes = nullptr;
      DWORD length = 0;
      if (SUCCEEDED(sample->GetBufferAndLength(&bytes, &length)))
        for (DWORD i = 0; i < length; ++i) sum += bytes[i];
      sample->Release();
    }
    volatile u32 keep = sum;
    (void)keep;
    reader->SetRange(0, 0);
    kvfuzz::reached();
  }
  reader->Release();
}

void movie_seeds(kvfuzz::Seeds& out) {
  struct Kind {
    const char* name;
    size_t pictures;
    double tone;
  } kinds[] = {{"picture.wmv", 1, 0}, {"sound.wmv", 0, 0.2}, {"both.wmv", 1, 0.1}, {"two.wmv", 2, 0}};
  for (const Kind& k : kinds) {
    kvtools::RawMovie m;
    m.width = m.height = 16;
    m.frames = 3;
    m.pictures.assign(k.pictures, {0x07E0, 0xF800});
    m.tone_seconds = k.tone;
    std::string file = kvfuzz::write_input(std::string("seed-") + k.name, nullptr, 0);
    kvtools::write_raw_movie(file, m);
    out.push_back({k.name, kvtools::read_binary_file(file)});
    std::remove(file.c_str());
  }
}

const int movie_registered = kvfuzz::add_target({"movie", movie_run, movie_seeds, nullptr});

}  // namespace
