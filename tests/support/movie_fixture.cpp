#include "support/movie_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/wm_interfaces.h"

namespace kvtest {

namespace {

template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

// The writer's inputs of one kind, in order.
std::vector<DWORD> inputs_of(IWMWriter* writer, GUID kind) {
  std::vector<DWORD> out;
  DWORD count = 0;
  writer->GetInputCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    Held<IWMInputMediaProps> props;
    GUID type{};
    if (SUCCEEDED(writer->GetInputProps(i, &props.p)) && SUCCEEDED(props->GetType(&type)) && type == kind)
      out.push_back(i);
  }
  return out;
}

// Sets the input to RGB565 frames of the movie's size.
void take_rgb565(IWMWriter* writer, DWORD input, u32 w, u32 h) {
  DWORD formats = 0;
  writer->GetInputFormatCount(input, &formats);
  for (DWORD k = 0; k < formats; ++k) {
    Held<IWMInputMediaProps> f;
    ASSERT_EQ(writer->GetInputFormat(input, k, &f.p), S_OK);
    DWORD size = 0;
    f->GetMediaType(nullptr, &size);
    std::vector<u64> words((size + 7) / 8);
    auto* t = reinterpret_cast<WM_MEDIA_TYPE*>(words.data());
    ASSERT_EQ(f->GetMediaType(t, &size), S_OK);
    if (!(t->subtype == WMMEDIASUBTYPE_RGB565)) continue;
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(t->pbFormat);
    v->bmiHeader.biWidth = LONG(w);
    v->bmiHeader.biHeight = LONG(h);
    ASSERT_EQ(f->SetMediaType(t), S_OK);
    ASSERT_EQ(writer->SetInputProps(input, f.p), S_OK);
    return;
  }
  ADD_FAILURE() << "no RGB565 input format";
}

}  // namespace

void write_raw_movie(const std::string& path, const RawMovie& m) {
  Held<IWMWriter> writer;
  Held<IWMProfileManager> manager;
  Held<IWMProfile> profile;
  ASSERT_EQ(WMCreateWriter(nullptr, &writer.p), S_OK);
  ASSERT_EQ(WMCreateProfileManager(&manager.p), S_OK);
  ASSERT_EQ(manager->LoadProfileByID(WMProfile_320x240, &profile.p), S_OK);
  for (size_t extra = 1; extra < m.pictures.size(); ++extra) {
    Held<IWMStreamConfig> copy;
    ASSERT_EQ(profile->GetStream(0, &copy.p), S_OK);
    ASSERT_EQ(copy->SetStreamNumber(WORD(2 + extra)), S_OK);
    ASSERT_EQ(profile->AddStream(copy.p), S_OK);
  }
  if (m.pictures.empty()) {
    ASSERT_EQ(profile->RemoveStreamByNumber(1), S_OK);
  }
  ASSERT_EQ(writer->SetProfile(profile.p), S_OK);
  ASSERT_EQ(writer->SetOutputFilename(path.c_str()), S_OK);
  std::vector<DWORD> video = inputs_of(writer.p, WMMEDIATYPE_Video);
  std::vector<DWORD> sound = inputs_of(writer.p, WMMEDIATYPE_Audio);
  ASSERT_EQ(video.size(), m.pictures.size());
  for (DWORD input : video) take_rgb565(writer.p, input, m.width, m.height);
  ASSERT_EQ(writer->BeginWriting(), S_OK);

  std::vector<Held<INSSBuffer>> frames(m.pictures.size());
  for (size_t s = 0; s < m.pictures.size(); ++s) {
    ASSERT_EQ(writer->AllocateSample(m.width * m.height * 2, &frames[s].p), S_OK);
    BYTE* bytes = nullptr;
    frames[s]->GetBuffer(&bytes);
    auto* px = reinterpret_cast<u16*>(bytes);
    for (u32 y = 0; y < m.height; ++y)  // bottom row first
      std::fill_n(px + size_t(y) * m.width, m.width, y < m.height / 2 ? m.pictures[s].second : m.pictures[s].first);
  }
  for (int n = 0; n < m.frames; ++n)
    for (size_t s = 0; s < video.size(); ++s)
      ASSERT_EQ(writer->WriteSample(video[s], QWORD(n) * 10000000 / 15, 0, frames[s].p), S_OK);
  if (m.tone_seconds > 0 && !sound.empty()) {
    u32 count = u32(44100 * m.tone_seconds);
    Held<INSSBuffer> pcm;
    ASSERT_EQ(writer->AllocateSample(count * 4, &pcm.p), S_OK);
    BYTE* p = nullptr;
    pcm->GetBuffer(&p);
    for (u32 i = 0; i < count; ++i) {
      i16 v = i16(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
      std::memcpy(p + i * 4, &v, 2);
      std::memcpy(p + i * 4 + 2, &v, 2);
    }
    ASSERT_EQ(writer->WriteSample(sound[0], 0, 0, pcm.p), S_OK);
  }
  ASSERT_EQ(writer->EndWriting(), S_OK);
}

int rgb565_gap(u16 a, u16 b) {
  int dr = std::abs(int(a >> 11) - int(b >> 11)) * 8, dg = std::abs(int((a >> 5) & 63) - int((b >> 5) & 63)) * 4;
  int db = std::abs(int(a & 31) - int(b & 31)) * 8;
  return std::max({dr, dg, db});
}

}  // namespace kvtest
