// The media runtime's stand-in on its own: its entry points through the
// module functions, the writer's profile, inputs and file, and the reader's
// streams, outputs and samples of a file the writer made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/media/media_type_buffer.h"
#include "platform/module.h"
#include "support/movie_fixture.h"
#include "support/test_support.h"

namespace {

using kvtools::RawMovie;
using kvtools::rgb565;

// Holds one COM reference and gives it back when it leaves scope, so an ASSERT that returns early
// still releases it. Don't copy a Ref: both copies would release the same reference.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  // Hands out the bare slot for a creating call to fill. A pointer already held is not released
  // first, so use a fresh Ref for a new result.
  T** out() { return &p; }
};

// A media type with its format blocks.
struct TypeBuffer : MediaTypeBuffer {
  // The cast fits only when the type read into the buffer carries a video format block; wave()
  // likewise needs a sound one.
  VIDEOINFOHEADER* video() { return reinterpret_cast<VIDEOINFOHEADER*>(type()->pbFormat); }
  WAVEFORMATEX* wave() { return reinterpret_cast<WAVEFORMATEX*>(type()->pbFormat); }
};

// What one pass over a file yields: sample counts, the start time of the last picture, the sound
// length in bytes and the pixels of the first picture.
struct ReadBack {
  int video = 0, sound = 0;
  QWORD last_video_time = 0;
  u64 sound_bytes = 0;
  std::vector<u16> first_frame;  // bottom row first
};

// Opens `name`, switches the video output to RGB565 and reads every sample.
ReadBack read_movie(const char* name) {
  ReadBack r;
  Ref<IWMSyncReader> reader;
  EXPECT_EQ(WMCreateSyncReader(nullptr, 0, reader.out()), S_OK);
  EXPECT_EQ(reader->Open(name), S_OK);
  DWORD outputs = 0;
  reader->GetOutputCount(&outputs);
  // Tries the formats of each output in turn. This must come before the first sample is read, or
  // first_frame would hold pixels of another depth.
  for (DWORD o = 0; o < outputs; ++o) {
    DWORD count = 0;
    reader->GetOutputFormatCount(o, &count);
    for (DWORD k = 0; k < count; ++k) {
      Ref<IWMOutputMediaProps> f;
      reader->GetOutputFormat(o, k, f.out());
      TypeBuffer t;
      t.read(f.p);
      // A sound output offers no such subtype, so it passes through the loop with its format
      // unchanged.
      if (t.type()->subtype == WMMEDIASUBTYPE_RGB565) {
        EXPECT_EQ(reader->SetOutputProps(o, f.p), S_OK);
      }
    }
  }
  for (;;) {
    // Declared inside the loop, so one sample is released before the next is asked for.
    Ref<INSSBuffer> s;
    QWORD time = 0, duration = 0;
    DWORD flags = 0, output = 0;
    WORD stream = 0;
    HRESULT hr = reader->GetNextSample(0, s.out(), &time, &duration, &flags, &output, &stream);
    // The normal end arrives as an error code too, so it has to be sorted out before the check for
    // S_OK.
    if (hr == NS_E_NO_MORE_SAMPLES) break;
    EXPECT_EQ(hr, S_OK);
    // EXPECT_EQ does not leave the function. Without this break a lasting error would loop forever
    // and the code below would use an empty sample.
    if (FAILED(hr)) break;
    BYTE* data = nullptr;
    DWORD length = 0;
    s->GetBufferAndLength(&data, &length);
    Ref<IWMOutputMediaProps> props;
    // Picture and sound samples come mixed from one call, so the kind is looked up through the
    // output number that came with the sample.
    reader->GetOutputProps(output, props.out());
    GUID type{};
    props->GetType(&type);
    if (type == WMMEDIATYPE_Video) {
      // The count is tested before it goes up, so just the first picture is kept. length is in
      // bytes: 320 x 240 pixels of 2 bytes are 153,600 bytes, or 76,800 entries.
      if (r.video++ == 0) r.first_frame.assign(reinterpret_cast<u16*>(data), reinterpret_cast<u16*>(data + length));
      // Equal times pass; a picture earlier than the one before it does not.
      EXPECT_GE(time, r.last_video_time);
      r.last_video_time = time;
    } else {
      ++r.sound;
      r.sound_bytes += length;
    }
  }
  return r;
}

class MediaTest : public ::testing::Test {
 protected:
  // The directory is named after the running test, which keeps the files of different tests apart.
  void SetUp() override { dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  // Hidden modules and the creation failure outlast a test object, so they are undone here, which
  // also runs after a failed ASSERT. The last test sets the failure and relies on this to clear
  // it.
  void TearDown() override {
    plat::clear_hidden_modules();
    plat::media::set_creation_failure(false);
  }
  std::string file(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(MediaTest, ModulesFindTheRuntimeEntriesUnlessHidden) {
  HMODULE m = LoadLibraryA("WMVCORE.DLL");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, "WMCreateSyncReader"), reinterpret_cast<FARPROC>(&WMCreateSyncReader));
  EXPECT_NE(GetProcAddress(m, "WMCreateWriter"), nullptr);
  EXPECT_NE(GetProcAddress(m, "WMCreateProfileManager"), nullptr);
  // Entry names must match in case, while module names need not: both WMVCORE.DLL and wmvcore.dll
  // are found.
  EXPECT_EQ(GetProcAddress(m, "wmcreatewriter"), nullptr);
  EXPECT_EQ(LoadLibraryA("other.dll"), nullptr);
  // Hiding one entry also works on the handle obtained earlier and leaves the module's other
  // entries in place.
  plat::hide_module("wmvcore.dll", "WMCreateWriter");
  EXPECT_EQ(GetProcAddress(m, "WMCreateWriter"), nullptr);
  EXPECT_NE(GetProcAddress(m, "WMCreateSyncReader"), nullptr);
  // Without an entry name the whole module is hidden and no longer loads.
  plat::hide_module("wmvcore.dll");
  EXPECT_EQ(LoadLibraryA("wmvcore.dll"), nullptr);
  plat::clear_hidden_modules();
  EXPECT_NE(LoadLibraryA("wmvcore.dll"), nullptr);
}

TEST_F(MediaTest, ComStartsCountPerThread) {
  // The thread may already have starts on its count, so the test compares with this value and not
  // with zero.
  i32 before = plat::com_init_count();
  EXPECT_EQ(CoInitialize(nullptr), before == 0 ? S_OK : S_FALSE);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(plat::com_init_count(), before + 2);
  // The start that answered S_FALSE counted as well, so it takes two calls to get back.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(plat::com_init_count(), before);
}

TEST_F(MediaTest, WrittenMovieReadsBackWithItsPictureAndSound) {
  std::string name = file("MOVIE.WMV");
  // One colour pair gives one scene, top colour first: red over blue, 15 pictures and one second
  // of sound.
  kvtools::write_raw_movie(name, kvtest::raw_movie(64, 48, {{rgb565(240, 40, 40), rgb565(40, 40, 240)}}, 15, 1.0));
  ReadBack r = read_movie(name.c_str());
  EXPECT_EQ(r.video, 15);
  // Scaled to the profile's 320 x 240, bottom row (blue) first.
  ASSERT_EQ(r.first_frame.size(), 320u * 240u);
  // Row 10 lies near the bottom and row 230 near the top, both in the middle column and far from
  // the colour border at row 120. The gap of 24 leaves room for lossy coding.
  EXPECT_LE(kvtest::rgb565_gap(r.first_frame[10 * 320 + 160], rgb565(40, 40, 240)), 24);
  EXPECT_LE(kvtest::rgb565_gap(r.first_frame[230 * 320 + 160], rgb565(240, 40, 40)), 24);
  // Times count in 100 ns units, so a picture at 15 per second lasts about 666,667. The last of 15
  // starts after 14 of them, near 9,333,338, with 2 ms of slack.
  EXPECT_NEAR(double(r.last_video_time), 14 * 666667.0, 20000.0);
  // One second of 44,100 Hz stereo 16-bit sound, give or take a codec frame.
  EXPECT_GT(r.sound, 0);
  // Two channels of 2 bytes make 4 bytes per sample frame: 176,400 bytes are expected, with 16,384
  // either way.
  EXPECT_NEAR(double(r.sound_bytes), 44100.0 * 4, 2 * 2048 * 4);
}

TEST_F(MediaTest, ReaderListsStreamsAndOffersTheUncompressedOutputs) {
  std::string name = file("A.WMV");
  kvtools::write_raw_movie(name, kvtest::raw_movie(32, 32, {{0, 0xFFFF}}, 3, 0.2));
  Ref<IWMSyncReader> reader;
  ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.out()), S_OK);
  ASSERT_EQ(reader->Open(name.c_str()), S_OK);
  Ref<IWMProfile> profile;
  // The profile is another interface of the reader object and comes with its own reference, which
  // the Ref releases.
  ASSERT_EQ(reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(profile.out())), S_OK);
  DWORD streams = 0;
  profile->GetStreamCount(&streams);
  ASSERT_EQ(streams, 2u);
  GUID kinds[2];
  for (DWORD i = 0; i < 2; ++i) {
    Ref<IWMStreamConfig> c;
    ASSERT_EQ(profile->GetStream(i, c.out()), S_OK);
    WORD number = 0;
    c->GetStreamNumber(&number);
    // Stream numbers start at 1, but indexes and output numbers start at 0.
    EXPECT_EQ(number, i + 1);
    c->GetStreamType(&kinds[i]);
    // Starts at a number that is no valid output here, so a call that leaves it alone fails the
    // check below.
    DWORD output = 9;
    EXPECT_EQ(reader->GetOutputNumberForStream(number, &output), S_OK);
    EXPECT_EQ(output, i);
  }
  EXPECT_TRUE(kinds[0] == WMMEDIATYPE_Video);
  EXPECT_TRUE(kinds[1] == WMMEDIATYPE_Audio);

  // Video: RGB24 until asked, four formats; the picture size in the record.
  Ref<IWMOutputMediaProps> v;
  reader->GetOutputProps(0, v.out());
  TypeBuffer vt;
  ASSERT_TRUE(vt.read(v.p));
  EXPECT_TRUE(vt.type()->subtype == WMMEDIASUBTYPE_RGB24);
  EXPECT_TRUE(vt.type()->formattype == WMFORMAT_VideoInfo);
  EXPECT_EQ(vt.video()->rcTarget.right, 320);
  EXPECT_EQ(vt.video()->rcTarget.bottom, 240);
  DWORD count = 0;
  reader->GetOutputFormatCount(0, &count);
  EXPECT_EQ(count, 4u);
  // A type buffer too small is refused with the size it needs.
  DWORD small = sizeof(WM_MEDIA_TYPE);
  // Elements of 8 bytes keep the structure aligned, and the extra one makes up for the
  // rounded-down division.
  std::vector<u64> tiny(small / 8 + 1);
  EXPECT_EQ(v->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(tiny.data()), &small), ASF_E_BUFFERTOOSMALL);
  EXPECT_EQ(small, sizeof(WM_MEDIA_TYPE) + sizeof(VIDEOINFOHEADER));

  // Sound: 16-bit PCM at the stream's rate, two channels.
  Ref<IWMOutputMediaProps> a;
  reader->GetOutputProps(1, a.out());
  TypeBuffer at;
  ASSERT_TRUE(at.read(a.p));
  EXPECT_TRUE(at.type()->subtype == WMMEDIASUBTYPE_PCM);
  EXPECT_EQ(at.wave()->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(at.wave()->nChannels, 2);
  EXPECT_EQ(at.wave()->nSamplesPerSec, 44100u);
  EXPECT_EQ(at.wave()->wBitsPerSample, 16);
  // A subtype the output does not offer is refused.
  EXPECT_EQ(reader->SetOutputProps(1, v.p), NS_E_INVALID_OUTPUT_FORMAT);
}

TEST_F(MediaTest, StreamsWithoutSamplesAreLeftOutAndAddedStreamsAreWritten) {
  std::string silent = file("SILENT.WMV");
  kvtools::write_raw_movie(silent, kvtest::raw_movie(16, 16, {{0, 0}}, 2));
  Ref<IWMSyncReader> reader;
  ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.out()), S_OK);
  ASSERT_EQ(reader->Open(silent.c_str()), S_OK);
  DWORD outputs = 0;
  reader->GetOutputCount(&outputs);
  // With no sound length given the movie is silent, so the profile's sound stream must not show up
  // as an output.
  EXPECT_EQ(outputs, 1u);
  EXPECT_EQ(read_movie(silent.c_str()).video, 2);

  // Profiles take copies of streams under numbers not yet used.
  Ref<IWMProfileManager> manager;
  ASSERT_EQ(WMCreateProfileManager(manager.out()), S_OK);
  Ref<IWMProfile> profile;
  ASSERT_EQ(manager->LoadProfileByID(WMProfile_320x240, profile.out()), S_OK);
  Ref<IWMStreamConfig> copy;
  ASSERT_EQ(profile->GetStream(0, copy.out()), S_OK);
  // The copy still carries the number of the stream it was taken from, which the profile already
  // uses.
  EXPECT_EQ(profile->AddStream(copy.p), NS_E_INVALID_REQUEST);
  // ASF stream numbers run from 1 to 63, so 64 is the first one too high.
  EXPECT_EQ(copy->SetStreamNumber(64), E_INVALIDARG);
  EXPECT_EQ(profile->RemoveStreamByNumber(9), E_INVALIDARG);
  std::string twice = file("TWICE.WMV");
  // Two colour pairs with 2 pictures each must give 4 pictures.
  kvtools::write_raw_movie(twice, kvtest::raw_movie(16, 16, {{0, 0}, {0xFFFF, 0xFFFF}}, 2));
  ReadBack r = read_movie(twice.c_str());
  EXPECT_EQ(r.video, 4);
  EXPECT_EQ(r.sound, 0);
}

TEST_F(MediaTest, WriterRefusesWrongInputsAndShortSamples) {
  Ref<IWMWriter> writer;
  ASSERT_EQ(WMCreateWriter(nullptr, writer.out()), S_OK);
  // Writing can't begin before a profile is set.
  EXPECT_EQ(writer->BeginWriting(), NS_E_NOT_CONFIGURED);
  Ref<IWMProfileManager> manager;
  WMCreateProfileManager(manager.out());
  Ref<IWMProfile> profile;
  EXPECT_EQ(manager->LoadProfileByID(media_guid(0x999), profile.out()), E_INVALIDARG);
  ASSERT_EQ(manager->LoadProfileByID(WMProfile_320x240, profile.out()), S_OK);
  ASSERT_EQ(writer->SetProfile(profile.p), S_OK);
  // The sound input's type on the video input, a video type with the wrong depth.
  Ref<IWMInputMediaProps> sound, video;
  writer->GetInputProps(1, sound.out());
  writer->GetInputProps(0, video.out());
  EXPECT_EQ(writer->SetInputProps(0, sound.p), NS_E_INVALID_INPUT_FORMAT);
  TypeBuffer t;
  ASSERT_TRUE(t.read(video.p));
  t.video()->bmiHeader.biBitCount = 16;  // RGB24 says 24
  // The edit above changed just the buffer in t. It has to be put back into the input's properties
  // before the writer can see it.
  video->SetMediaType(t.type());
  EXPECT_EQ(writer->SetInputProps(0, video.p), NS_E_INVALID_INPUT_FORMAT);
  std::string name = file("SHORT.WMV");
  ASSERT_EQ(writer->SetOutputFilename(name.c_str()), S_OK);
  ASSERT_EQ(writer->BeginWriting(), S_OK);
  // The same properties got a format error before; once writing has begun, the refusal is about
  // the moment instead.
  EXPECT_EQ(writer->SetInputProps(0, video.p), NS_E_INVALID_REQUEST);
  Ref<INSSBuffer> sample;
  // A 24-bit picture needs 320 x 240 x 3 = 230,400 bytes, and this sample is one byte short.
  ASSERT_EQ(writer->AllocateSample(320 * 240 * 3 - 1, sample.out()), S_OK);
  EXPECT_EQ(writer->WriteSample(0, 0, 0, sample.p), E_FAIL);
  // The same short sample gets another error here, because there is no input 7.
  EXPECT_EQ(writer->WriteSample(7, 0, 0, sample.p), E_INVALIDARG);
  // A length may not exceed what was allocated, here 230,399 bytes.
  EXPECT_EQ(sample->SetLength(320 * 240 * 3), E_INVALIDARG);
  EXPECT_EQ(writer->EndWriting(), S_OK);
  EXPECT_EQ(writer->EndWriting(), NS_E_INVALID_REQUEST);
}

TEST_F(MediaTest, HeaderAttributesAreKeptUntilWritingStarts) {
  Ref<IWMWriter> writer;
  ASSERT_EQ(WMCreateWriter(nullptr, writer.out()), S_OK);
  Ref<IWMHeaderInfo> info;
  ASSERT_EQ(writer->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(info.out())), S_OK);
  const char title[] = "Intro";
  // The size counts the closing zero, so "Intro" is stored as 6 bytes.
  EXPECT_EQ(info->SetAttribute(0, "Title", WMT_TYPE_STRING, reinterpret_cast<const BYTE*>(title), sizeof(title)), S_OK);
  // Four bytes are the right length for a DWORD, so the refusal isn't about the size. The count
  // below stays at 1.
  EXPECT_EQ(info->SetAttribute(0, "Title", WMT_TYPE_DWORD, reinterpret_cast<const BYTE*>(title), 4), E_INVALIDARG);
  WORD count = 0, stream = 0, length = 0;
  info->GetAttributeCount(0, &count);
  EXPECT_EQ(count, 1);
  WMT_ATTR_DATATYPE type{};
  // A null buffer asks for the length alone.
  ASSERT_EQ(info->GetAttributeByName(&stream, "Title", &type, nullptr, &length), S_OK);
  EXPECT_EQ(length, sizeof(title));
  char back[8] = {};
  length = 3;
  EXPECT_EQ(info->GetAttributeByName(&stream, "Title", &type, reinterpret_cast<BYTE*>(back), &length),
            ASF_E_BUFFERTOOSMALL);
  // length carries the buffer size in and the data size out, so it is set again before each call.
  length = sizeof(back);
  ASSERT_EQ(info->GetAttributeByName(&stream, "Title", &type, reinterpret_cast<BYTE*>(back), &length), S_OK);
  EXPECT_STREQ(back, "Intro");
}

TEST_F(MediaTest, ReaderFailsOnMissingAndBrokenFilesAndEndsCleanly) {
  Ref<IWMSyncReader> reader;
  ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.out()), S_OK);
  EXPECT_EQ(reader->Open(file("NONE.WMV").c_str()), NS_E_FILE_OPEN_FAILED);
  kvtest::write_file(file("JUNK.WMV"), std::vector<unsigned char>(300, 0x5A));
  EXPECT_EQ(reader->Open(file("JUNK.WMV").c_str()), NS_E_FILE_OPEN_FAILED);
  // A name of 300 characters is refused as an argument and not reported as a file that failed to
  // open.
  EXPECT_EQ(reader->Open(std::string(300, 'a').c_str()), E_INVALIDARG);
  Ref<INSSBuffer> s;
  // None of the three refused opens may leave the reader with a file to read from.
  EXPECT_EQ(reader->GetNextSample(0, s.out(), nullptr, nullptr, nullptr, nullptr, nullptr), NS_E_INVALID_REQUEST);

  // Names go through the game's path mapping.
  std::string name = file("CLIP.WMV");
  kvtools::write_raw_movie(name, kvtest::raw_movie(16, 16, {{0, 0}}, 4));
  std::string game_name = name;
  // Builds the name as the game would write it: backslashes, and the last 8 characters, CLIP.WMV,
  // in lower case.
  for (char& c : game_name) c = c == '/' ? '\\' : c;
  game_name.replace(game_name.size() - 8, 8, "clip.wmv");
  ASSERT_EQ(reader->Open(game_name.c_str()), S_OK);
  int n = 0;
  // The break skips the ++n, so n counts just the samples that were delivered.
  for (;; ++n) {
    Ref<INSSBuffer> sample;
    HRESULT hr = reader->GetNextSample(0, sample.out(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
      EXPECT_EQ(hr, NS_E_NO_MORE_SAMPLES);
      break;
    }
  }
  EXPECT_EQ(n, 4);
  // Asking again after the end gives the same answer.
  EXPECT_EQ(reader->GetNextSample(0, s.out(), nullptr, nullptr, nullptr, nullptr, nullptr), NS_E_NO_MORE_SAMPLES);
  // The range starts the file again, here from its third frame.
  ASSERT_EQ(reader->SetRange(2 * 666667, 0), S_OK);
  QWORD time = 0;
  Ref<INSSBuffer> again;
  ASSERT_EQ(reader->GetNextSample(0, again.out(), &time, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_NEAR(double(time), 2 * 666667.0, 20000.0);
}

TEST_F(MediaTest, CreationFailureHookFailsEveryEntry) {
  plat::media::set_creation_failure(true);
  // Plain pointers will do, since nothing is created that would need a release.
  IWMSyncReader* r = nullptr;
  IWMWriter* w = nullptr;
  IWMProfileManager* m = nullptr;
  EXPECT_EQ(WMCreateSyncReader(nullptr, 0, &r), E_OUTOFMEMORY);
  EXPECT_EQ(WMCreateWriter(nullptr, &w), E_OUTOFMEMORY);
  EXPECT_EQ(WMCreateProfileManager(&m), E_OUTOFMEMORY);
  EXPECT_EQ(r, nullptr);
}

}  // namespace
