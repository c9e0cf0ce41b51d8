/*
 * Records movies through the Windows Media writer in two ways. A text source is parsed into a
 * MovieSource, whose shapes are drawn afresh for each frame and handed to VideoCap, while the tone
 * is sent in slices between the frames. A RawMovie instead goes straight to the runtime's writer,
 * one RGB565 sample per video stream and frame, with its tone as one block at the end. The content
 * rule ties parsing and recording together for the data build.
 */
#include "lib/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "app/sys.h"
#include "audio/wav_reader.h"
#include "gfx/format_tables.h"
#include "lib/wav_source.h"
#include "platform/media/media_type_buffer.h"
#include "scene/video_cap.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMovieWriterSourceSuffix = ".movie";
constexpr u32 kMaxSide = 4096;
constexpr u32 kMaxFrames = 36000;
constexpr u32 kMaxRate = 60;
constexpr double kMaxToneSeconds = 60;

// std::stod stops at the first character it cannot use, so the whole word has to be consumed:
// "12x" uses 2 of 3 characters and is refused. It also accepts "inf" and "nan", which the finite
// test turns away. After an exception `used` is 0, which fails the same length test.
double real_number(const std::string& word, int line) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || !std::isfinite(v)) fail_at_line(line, "'" + word + "' is not a number");
  return v;
}

// "A" or "A..B".
MovieSource::Value moving_value(const std::string& word, int line) {
  size_t dots = word.find("..");
  if (dots == std::string::npos) {
    i64 v = line_number(word, line);
    return {v, v};
  }
  return {line_number(word.substr(0, dots), line), line_number(word.substr(dots + 2), line)};
}

// Each number moves in a straight line and is rounded to the nearest whole, reaching `to` exactly
// at the last frame: 10..20 over 5 frames gives 10, 13, 15, 18, 20. A movie of one frame stays at
// `from`, which also avoids a division by zero.
std::vector<i64> values_at(const MovieSource::Shape& s, u32 n, u32 frames) {
  std::vector<i64> out;
  for (const MovieSource::Value& v : s.values) {
    if (frames <= 1 || v.from == v.to) {
      out.push_back(v.from);
      continue;
    }
    double t = double(n) / double(frames - 1);
    out.push_back(v.from + i64(std::llround(double(v.to - v.from) * t)));
  }
  return out;
}

// The tone as PCM in the sound input's format, through the sample sources.
std::vector<u8> render_tone(const MovieSource& m, const WAVEFORMATEX& format) {
  // The source text asks for the rate, sample size and channels of the writer's input, so that the
  // rendered blocks have the layout the input expects. The result comes back as a whole WAV, of
  // which only the sample data is kept.
  char text[200];
  std::snprintf(text, sizeof text, "format %u %u %s\ntone sine %.6f %.6f %.6f\n", format.nSamplesPerSec,
                format.wBitsPerSample, format.nChannels == 2 ? "stereo" : "mono", m.tone_hz, m.tone_seconds,
                m.tone_gain);
  Bytes wav = render_wav_source(text);
  WavImage image;
  if (!read_wav(wav.data(), wav.size(), image)) throw std::runtime_error("the tone could not be rendered");
  return std::vector<u8>(image.data, image.data + image.size);
}

// The writer's sound input and its format; false when it has none.
bool sound_input(VideoCap& cap, DWORD& input, WAVEFORMATEX& format) {
  DWORD inputs = 0;
  cap.writer->GetInputCount(&inputs);
  for (DWORD i = 0; i < inputs; ++i) {
    // VideoCap already knows which input takes its pictures, so that one is passed over without
    // asking for its properties.
    if (i32(i) == cap.video_input) continue;
    IWMInputMediaProps* props = nullptr;
    MediaTypeBuffer buffer;
    bool ok = SUCCEEDED(cap.writer->GetInputProps(i, &props)) && buffer.read(props);
    if (props) props->Release();
    const WM_MEDIA_TYPE* type = buffer.type();
    // The format block must be large enough for a WAVEFORMATEX before it is copied out. An input
    // that is unreadable, not audio or too short is skipped and the search goes on.
    if (!ok || !(type->majortype == WMMEDIATYPE_Audio) || type->cbFormat < sizeof(WAVEFORMATEX)) continue;
    std::memcpy(&format, type->pbFormat, sizeof(format));
    input = i;
    return true;
  }
  return false;
}

// Hands one run of PCM to the writer at `time`, counted in units of 100 nanoseconds. The sample is
// released before the result is tested, so a refused write does not keep the buffer.
void write_sound(VideoCap& cap, DWORD input, const u8* data, size_t bytes, QWORD time) {
  if (bytes == 0) return;
  INSSBuffer* sample = nullptr;
  if (FAILED(cap.writer->AllocateSample(DWORD(bytes), &sample)) || !sample)
    throw std::runtime_error("no sample for the sound");
  BYTE* to = nullptr;
  sample->GetBuffer(&to);
  std::memcpy(to, data, bytes);
  HRESULT hr = cap.writer->WriteSample(input, time, 0, sample);
  sample->Release();
  if (FAILED(hr)) throw std::runtime_error("the sound could not be written");
}

}  // namespace

// Reads one command per line, with '#' starting a comment and blank lines ignored. Settings not
// given keep the defaults of MovieSource. A word that is no setting is taken for a shape, so a
// misspelt setting also ends up in the shape list and is judged at the end.
MovieSource parse_movie_source(const std::string& text) {
  MovieSource m;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  bool drawn = false;
  while (std::getline(lines, raw)) {
    ++line;
    raw = raw.substr(0, raw.find('#'));
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word)) continue;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (word == "size") {
      if (args.size() != 2) fail_at_line(line, "usage: size WIDTH HEIGHT");
      if (drawn) fail_at_line(line, "size comes before the shapes");
      i64 w = line_number(args[0], line), h = line_number(args[1], line);
      // The range is tested on the 64-bit values, before narrowing to u32 could turn a negative or
      // huge number into a plausible one.
      if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) fail_at_line(line, "the size runs from 1 to 4096");
      m.width = u32(w), m.height = u32(h);
    } else if (word == "frames") {
      if (args.size() != 2) fail_at_line(line, "usage: frames COUNT RATE");
      i64 count = line_number(args[0], line), rate = line_number(args[1], line);
      if (count < 1 || count > kMaxFrames) fail_at_line(line, "the frame count runs from 1 to 36000");
      if (rate < 1 || rate > kMaxRate) fail_at_line(line, "the rate runs from 1 to 60 frames a second");
      m.frames = u32(count), m.rate = u32(rate);
    } else if (word == "tone") {
      if (args.size() < 2 || args.size() > 3) fail_at_line(line, "usage: tone FREQUENCY SECONDS [GAIN]");
      m.tone_hz = real_number(args[0], line);
      m.tone_seconds = real_number(args[1], line);
      if (args.size() == 3) m.tone_gain = real_number(args[2], line);
      if (m.tone_hz < 20 || m.tone_hz > 20000) fail_at_line(line, "the frequency runs from 20 to 20000");
      if (m.tone_seconds <= 0 || m.tone_seconds > kMaxToneSeconds) fail_at_line(line, "a tone lasts up to 60 seconds");
      if (m.tone_gain < 0 || m.tone_gain > 1) fail_at_line(line, "the gain runs from 0 to 1");
    } else {
      // The line number is stored with the shape because its word and values are only tried out
      // after the last line has been read.
      MovieSource::Shape s{word, {}, line};
      for (const std::string& a : args) s.values.push_back(moving_value(a, line));
      m.shapes.push_back(std::move(s));
      drawn = true;
    }
  }
  // Every shape is tried at both ends of its movement, so that a fault is
  // reported with its line before anything is recorded.
  TexturePicture probe{1, 1, std::vector<u8>(4)};
  // This waits for the whole text since a `frames` line may follow the shapes and changes where
  // the last frame lies. The frame count is at least 1, so the index of the last frame cannot wrap
  // below 0.
  for (const MovieSource::Shape& s : m.shapes)
    for (u32 n : {0u, m.frames - 1})
      if (!draw_shape(probe, s.word, values_at(s, n, m.frames), s.line))
        fail_at_line(s.line, "unknown command '" + s.word + "'");
  return m;
}

// Shapes are drawn in source order, so a later one covers an earlier one. Nothing is carried over
// from the previous frame, which means a frame can be drawn on its own and in whatever order.
TexturePicture draw_movie_frame(const MovieSource& m, u32 n) {
  TexturePicture p;
  p.width = m.width;
  p.height = m.height;
  p.rgba.assign(size_t(m.width) * m.height * 4, 0);
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;  // opaque black
  for (const MovieSource::Shape& s : m.shapes) draw_shape(p, s.word, values_at(s, n, m.frames), s.line);
  return p;
}

void write_movie(const MovieSource& m, const std::string& path) {
  // Restores the movie switch on every way out, exceptions included. `saved` is initialised before
  // the constructor body sets the switch, so it holds the old value. Being declared before `cap`,
  // this object is destroyed after it, and the switch stays on for as long as `cap` exists.
  struct SwitchOn {
    u8 saved = sys.movie_switch;
    SwitchOn() { sys.movie_switch = 1; }
    ~SwitchOn() { sys.movie_switch = saved; }
  } switch_on;
  VideoCap cap;
  cap.open(path.c_str(), nullptr, kPixel32, i32(m.width), i32(m.height));
  if (!cap.opened) throw std::runtime_error("the movie " + path + " could not be started");

  std::vector<u8> pcm;
  DWORD input = 0;
  WAVEFORMATEX format{};
  // The tone can only be rendered once the writer is open, because its format comes from the
  // writer's input. Without a tone `pcm` stays empty and the sound steps below are skipped.
  if (m.tone_hz > 0) {
    if (!sound_input(cap, input, format)) throw std::runtime_error("the movie writer has no sound input");
    pcm = render_tone(m, format);
  }
  // With no tone the format is all zeros, and a block size of 1 keeps it usable as a divisor.
  const size_t block = size_t(format.nBlockAlign ? format.nBlockAlign : 1);
  size_t sent = 0;  // bytes of the tone written so far
  // Writes the tone up to `ms` into the movie (all of it for kAll).
  constexpr u64 kAll = ~0ull;
  auto sound_until = [&](u64 ms) {
    // The cut falls on a whole block, so the channels of one sample are never split. At 44100 Hz
    // with 4-byte blocks, 66 ms gives 2910 blocks, or 11640 bytes. Once the tone has run out,
    // `until` stays at its end and nothing more is written.
    size_t until = ms == kAll ? pcm.size() : std::min(pcm.size(), size_t(ms * format.nSamplesPerSec / 1000) * block);
    if (until <= sent) return;
    // The start time follows from the blocks already sent rather than from the frame clock, so
    // consecutive slices join without gaps: after 2910 blocks at 44100 Hz it is 659863 units of
    // 100 ns.
    QWORD time = QWORD(sent / block) * 10000000ull / std::max<DWORD>(format.nSamplesPerSec, 1);
    write_sound(cap, input, pcm.data() + sent, until - sent, time);
    sent = until;
  };

  for (u32 n = 0; n < m.frames; ++n) {
    TexturePicture p = draw_movie_frame(m, n);
    // X8R8G8B8 rows, bottom first.
    for (u32 y = 0; y < m.height; ++y) {
      // The source row is counted from the bottom, and the loop below swaps red and blue: R, G, B,
      // A in the picture becomes B, G, R and a fixed 255 in the buffer.
      const u8* from = &p.rgba[size_t(m.height - 1 - y) * m.width * 4];
      u8* to = cap.sample_buffer + size_t(y) * m.width * 4;
      for (u32 x = 0; x < m.width; ++x, from += 4, to += 4)
        to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = 255;
    }
    // The time in milliseconds is worked out from the frame number and not summed up, so rounding
    // errors do not grow: at 15 frames a second the frames start at 0, 66, 133 and 200. The sound
    // then follows up to the end of this frame, which keeps both streams advancing together.
    cap.write_frame(cap.sample_buffer, u32(u64(n) * 1000 / m.rate));
    if (!pcm.empty()) sound_until(u64(n + 1) * 1000 / m.rate);
  }
  // Sends what is left of a tone that outlasts the pictures.
  if (!pcm.empty()) sound_until(kAll);
  cap.close();
}

namespace {

// Owns one COM reference and releases it on destruction. Copying is deleted because two holders
// would release the same reference twice; moving empties the source. `&p` is passed directly as an
// out parameter, so the holder has to be empty at that point or its old reference would be lost.
template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held(Held&& o) noexcept : p(o.p) { o.p = nullptr; }
  ~Held() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

void movie_writer_check(HRESULT hr, const char* step) {
  if (FAILED(hr)) throw std::runtime_error(std::string("the movie writer refused: ") + step);
}

// The writer's inputs of one kind, in order.
std::vector<DWORD> inputs_of(IWMWriter* writer, GUID kind) {
  // An input whose properties or type cannot be read is left out of the list, not reported as an
  // error.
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

// Sets a video input to RGB565 frames of the movie's size.
void take_rgb565(IWMWriter* writer, DWORD input, u32 w, u32 h) {
  // Starts from a format the writer itself offers and changes only the frame size in it, so the
  // other fields remain as the runtime filled them in.
  DWORD formats = 0;
  writer->GetInputFormatCount(input, &formats);
  for (DWORD k = 0; k < formats; ++k) {
    Held<IWMInputMediaProps> f;
    movie_writer_check(writer->GetInputFormat(input, k, &f.p), "an input format");
    MediaTypeBuffer buffer;
    if (!buffer.read(f.p)) throw std::runtime_error("the movie writer gave no media type");
    WM_MEDIA_TYPE* t = buffer.type();
    if (!(t->subtype == WMMEDIASUBTYPE_RGB565)) continue;
    VIDEOINFOHEADER v;
    // `pbFormat` is a plain byte pointer, so the header is copied out, changed and copied back.
    // SetMediaType then changes only the properties object; it is SetInputProps that puts them
    // into force on the writer.
    std::memcpy(&v, t->pbFormat, sizeof(v));
    v.bmiHeader.biWidth = LONG(w);
    v.bmiHeader.biHeight = LONG(h);
    std::memcpy(t->pbFormat, &v, sizeof(v));
    movie_writer_check(f->SetMediaType(t), "the frame size");
    movie_writer_check(writer->SetInputProps(input, f.p), "RGB565 frames");
    return;
  }
  throw std::runtime_error("the movie writer has no RGB565 input");
}

}  // namespace

// The order of steps matters: streams are added or removed while the profile is still being built,
// the writer then takes the profile, the inputs it derives from it get their formats, and only
// after that does BeginWriting start the file. The holders release the runtime's objects when a
// step throws.
void write_raw_movie(const std::string& path, const RawMovie& m) {
  Held<IWMWriter> writer;
  Held<IWMProfileManager> manager;
  Held<IWMProfile> profile;
  movie_writer_check(WMCreateWriter(nullptr, &writer.p), "a writer");
  movie_writer_check(WMCreateProfileManager(&manager.p), "a profile manager");
  movie_writer_check(manager->LoadProfileByID(m.profile, &profile.p), "the profile");
  // Each further picture clones the profile's first stream under a new number. Number 2 is passed
  // over, so `extra` 1 becomes stream 3 and `extra` 2 becomes stream 4.
  for (size_t extra = 1; extra < m.pictures.size(); ++extra) {
    Held<IWMStreamConfig> copy;
    movie_writer_check(profile->GetStream(0, &copy.p), "a stream");
    movie_writer_check(copy->SetStreamNumber(WORD(2 + extra)), "a stream number");
    movie_writer_check(profile->AddStream(copy.p), "a second video stream");
  }
  if (m.pictures.empty()) movie_writer_check(profile->RemoveStreamByNumber(1), "leaving out the video");
  movie_writer_check(writer->SetProfile(profile.p), "the profile");
  movie_writer_check(writer->SetOutputFilename(path.c_str()), "the file name");
  std::vector<DWORD> video = inputs_of(writer.p, WMMEDIATYPE_Video);
  std::vector<DWORD> sound = inputs_of(writer.p, WMMEDIATYPE_Audio);
  for (DWORD input : video) take_rgb565(writer.p, input, m.width, m.height);
  movie_writer_check(writer->BeginWriting(), "starting the file");

  const size_t pixels = size_t(m.width) * m.height;
  std::vector<Held<INSSBuffer>> frames(video.size());
  std::vector<u16> rows(pixels);
  for (u32 n = 0; n < m.frames; ++n) {
    for (size_t s = 0; s < video.size(); ++s) {
      if (!frames[s].p) movie_writer_check(writer->AllocateSample(DWORD(pixels * 2), &frames[s].p), "a frame sample");
      // `paint` takes precedence over the colours. `rows` is shared by the streams and not cleared
      // between calls, so `paint` has to set every pixel of its frame, and it must leave the size
      // alone because the copy below reads width times height entries.
      if (m.paint) {
        m.paint(n, s, rows);
      } else {
        // With an odd height the extra row goes to the bottom half: of 5 rows, 2 take the first
        // colour and 3 the second.
        for (u32 y = 0; y < m.height; ++y)
          std::fill_n(&rows[size_t(y) * m.width], m.width,
                      y < m.height / 2 ? m.pictures[s].first : m.pictures[s].second);
      }
      BYTE* bytes = nullptr;
      frames[s]->GetBuffer(&bytes);
      for (u32 y = 0; y < m.height; ++y)  // bottom row first
        std::memcpy(bytes + size_t(y) * m.width * 2, &rows[size_t(m.height - 1 - y) * m.width], m.width * 2);
      movie_writer_check(writer->WriteSample(video[s], QWORD(n) * 10000000 / m.rate, 0, frames[s].p), "a frame");
    }
  }
  if (m.tone_seconds > 0 && !sound.empty()) {
    // Counts stereo samples of 4 bytes each: half a second gives 22050 of them, or 88200 bytes.
    // The same 16-bit value goes to the left and right channel.
    u32 count = u32(44100 * m.tone_seconds);
    Held<INSSBuffer> pcm;
    movie_writer_check(writer->AllocateSample(count * 4, &pcm.p), "a sound sample");
    BYTE* p = nullptr;
    pcm->GetBuffer(&p);
    for (u32 i = 0; i < count; ++i) {
      i16 v = i16(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
      std::memcpy(p + i * 4, &v, 2);
      std::memcpy(p + i * 4 + 2, &v, 2);
    }
    movie_writer_check(writer->WriteSample(sound[0], 0, 0, pcm.p), "the sound");
  }
  // Reached only when the earlier steps succeeded; a step that throws leaves the file without this
  // finishing call.
  movie_writer_check(writer->EndWriting(), "finishing the file");
}

std::vector<ContentRule> movie_content_rules() {
  ContentRule rule;
  rule.name = "movie";
  rule.claims = [](const fs::path& p) {
    return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), kMovieWriterSourceSuffix);
  };
  // The parser's messages know only the line, so the source path is put in front here. The output
  // name is the source name without its suffix: "intro.wmv.movie" becomes "intro.wmv".
  rule.build = [](const fs::path& source, const fs::path& out_dir) {
    std::string name = name_without_suffix(source, kMovieWriterSourceSuffix);
    try {
      write_movie(parse_movie_source(read_text_file(source)), (out_dir / name).string());
    } catch (const std::exception& e) {
      throw std::runtime_error(source.string() + ": " + e.what());
    }
  };
  return {rule};
}

}  // namespace kvtools
