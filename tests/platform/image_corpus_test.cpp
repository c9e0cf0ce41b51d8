// The public BMP and PNG test suites of the shared corpus through the image
// readers: the files the suites call good decode to their documented size
// and pixels, those they call bad are refused, and no cut of any file is
// read past its end (checked under the sanitizers). Skipped without the
// corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "support/test_support.h"

using plat::image::Image;

namespace {

namespace fs = std::filesystem;

// A suite file of the corpus as the readers took it.
struct Loaded {
  fs::path path;
  std::string name;  // after the suite's prefix, without extension
  bool ok = false;
  Image img;
  std::string err;
};

// The suite files of one folder of the corpus whose names start with
// `prefix`, in name order, each through the image readers.
std::vector<Loaded> load_suite(const std::string& folder, const std::string& prefix) {
  std::vector<Loaded> out;
  const std::string corpus = kvtest::corpus_dir();
  if (corpus.empty() || !fs::is_directory(corpus + "/" + folder)) return out;
  for (const fs::directory_entry& e : fs::directory_iterator(corpus + "/" + folder)) {
    if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
    Loaded l;
    l.path = e.path();
    l.name = e.path().stem().string().substr(prefix.size());
    const std::vector<u8> bytes = kvtest::read_file(l.path.string());
    l.ok = plat::image::load_image(bytes.data(), bytes.size(), l.img, l.err);
    out.push_back(std::move(l));
  }
  std::sort(out.begin(), out.end(), [](const Loaded& a, const Loaded& b) { return a.name < b.name; });
  return out;
}

using Rgba = std::array<u8, 4>;

Rgba pixel(const Image& img, u32 x, u32 y) {
  const u8* p = img.data[0].data() + (size_t(y) * img.width + x) * 4;
  return {p[2], p[1], p[0], p[3]};
}

// Every cut of the file decodes or is refused with a message.
void expect_cuts_handled(const fs::path& path) {
  const std::vector<u8> bytes = kvtest::read_file(path.string());
  for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 25) {
    const std::vector<u8> part(bytes.begin(), bytes.begin() + long(cut));
    Image img;
    std::string err;
    if (!plat::image::load_image(part.data(), part.size(), img, err)) {
      EXPECT_FALSE(err.empty()) << path << " cut at " << cut;
    }
  }
}

struct Sample {
  u32 x, y;
  Rgba rgba;
};

// Pixels of the suite pictures (x, y from the top left), as the files
// store them.
const std::map<std::string, std::vector<Sample>> kBmpSamples = {
    {"g_rgb24",
     {{0, 0, {255, 0, 0, 255}},
      {126, 0, {159, 159, 189, 255}},
      {63, 32, {255, 255, 255, 255}},
      {10, 10, {215, 82, 82, 255}},
      {100, 50, {109, 109, 113, 255}},
      {0, 63, {0, 0, 0, 255}}}},
    {"g_pal8",
     {{0, 0, {255, 0, 0, 255}},
      {126, 0, {153, 170, 204, 255}},
      {10, 10, {255, 85, 102, 255}},
      {100, 50, {102, 128, 102, 255}}}},
    {"g_pal4",
     {{0, 0, {255, 0, 0, 255}}, {126, 0, {255, 128, 255, 255}}, {100, 50, {0, 128, 0, 255}}, {0, 63, {0, 0, 0, 255}}}},
    {"q_rgba32-1", {{0, 0, {255, 0, 0, 255}}, {63, 32, {255, 0, 0, 0}}, {126, 0, {159, 159, 189, 255}}}},
};

// Files that hold the same picture as the first of their group, pixel for
// pixel: other depths, row orders, compression and headers.
const std::vector<std::vector<std::string>> kBmpSamePicture = {
    {"g_pal8", "g_pal8rle", "g_pal8topdown", "g_pal8v5"},
    {"g_rgb24", "g_rgb32", "g_rgb32bf"},
};

const std::map<std::string, std::vector<Sample>> kPngSamples = {
    {"basn0g08", {{0, 0, {0, 0, 0, 255}}, {31, 0, {31, 31, 31, 255}}, {16, 8, {238, 238, 238, 255}}}},
    {"basn2c08", {{0, 0, {255, 255, 255, 255}}, {31, 0, {255, 255, 224, 255}}, {5, 20, {122, 255, 255, 255}}}},
    {"basn3p08", {{0, 0, {1, 0, 0, 255}}, {16, 8, {0, 136, 0, 255}}, {5, 20, {255, 164, 68, 255}}}},
    {"basn6a08", {{0, 0, {255, 0, 8, 0}}, {31, 31, {0, 32, 255, 255}}, {16, 8, {255, 255, 6, 131}}}},
    {"ftbbn3p08", {{0, 0, {255, 255, 255, 0}}, {16, 8, {168, 66, 66, 255}}, {5, 20, {0, 164, 0, 255}}}},
};

// By the suite's names: the colour type is the digit before the last three
// characters (4 and 6 carry alpha); "tb..", "tp1.." and "tm.." (also after
// an "f" for the free replacements) carry a transparency chunk.
bool png_has_alpha(const std::string& name) {
  if (name.size() < 4) return false;
  const char type = name[name.size() - 4];
  const std::string base = name[0] == 'f' ? name.substr(1) : name;
  return type == '4' || type == '6' || base.rfind("tb", 0) == 0 || base.rfind("tp1", 0) == 0 ||
         base.rfind("tm", 0) == 0;
}

void expect_samples(const Image& img, const std::vector<Sample>& samples) {
  for (const Sample& s : samples) {
    EXPECT_EQ(pixel(img, s.x, s.y), s.rgba) << "at " << s.x << ", " << s.y;
  }
}

}  // namespace

TEST(ImageCorpus, BmpSuite) {
  const std::vector<Loaded> files = load_suite("bmp", "bmpsuite_");
  if (files.empty()) GTEST_SKIP() << "no BMP suite in the corpus";
  std::map<std::string, Image> decoded;
  for (const auto& [path, name, ok, img, err] : files) {
    SCOPED_TRACE(name);
    const char kind = name[0];  // g: good, q: questionable, b: bad
    if (kind == 'b') {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(err.empty());
    } else if (kind == 'g') {
      ASSERT_TRUE(ok) << err;
    }
    if (ok) {
      EXPECT_EQ(img.file_format, plat::image::FileFormat::Bmp);
      EXPECT_EQ(img.width, 127u);
      EXPECT_EQ(img.height, 64u);
      if (img.width == 127 && img.height == 64) {
        if (auto s = kBmpSamples.find(name); s != kBmpSamples.end()) expect_samples(img, s->second);
        decoded[name] = img;
      }
    }
    expect_cuts_handled(path);
  }
  for (const std::vector<std::string>& group : kBmpSamePicture) {
    const auto first = decoded.find(group[0]);
    if (first == decoded.end()) continue;
    for (size_t i = 1; i < group.size(); ++i) {
      const auto other = decoded.find(group[i]);
      if (other == decoded.end()) continue;
      EXPECT_TRUE(other->second.data[0] == first->second.data[0]) << group[i] << " differs from " << group[0];
    }
  }
  // 5-6-5 bits per pixel: the true-colour picture within their steps.
  const auto rgb16 = decoded.find("g_rgb16-565"), rgb24 = decoded.find("g_rgb24");
  if (rgb16 != decoded.end() && rgb24 != decoded.end()) {
    int worst = 0;
    for (size_t i = 0; i < rgb16->second.data[0].size(); ++i)
      worst = std::max(worst, std::abs(int(rgb16->second.data[0][i]) - int(rgb24->second.data[0][i])));
    EXPECT_LE(worst, 4);
  }
  // Only the file with an alpha mask has alpha.
  for (const auto& [name, img] : decoded)
    EXPECT_EQ(img.format, name == "q_rgba32-1" ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8) << name;
}

TEST(ImageCorpus, PngSuite) {
  const std::vector<Loaded> files = load_suite("png", "pngsuite_");
  if (files.empty()) GTEST_SKIP() << "no PNG suite in the corpus";
  std::map<std::string, Image> decoded;
  for (const auto& [path, name, ok, img, err] : files) {
    SCOPED_TRACE(name);
    if (name[0] == 'x') {  // the suite's corrupted files
      EXPECT_FALSE(ok);
      EXPECT_FALSE(err.empty());
      expect_cuts_handled(path);
      continue;
    }
    ASSERT_TRUE(ok) << err;
    EXPECT_EQ(img.file_format, plat::image::FileFormat::Png);
    // 32 x 32, but for the size tests (sNN...: NN x NN).
    u32 size = 32;
    if (name[0] == 's' && name.size() > 2 && std::isdigit(u8(name[1])) && std::isdigit(u8(name[2])))
      size = u32(std::stoi(name.substr(1, 2)));
    EXPECT_EQ(img.width, size);
    EXPECT_EQ(img.height, size);
    EXPECT_EQ(img.format, png_has_alpha(name) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
    if (img.width == 32 && img.height == 32) {
      if (auto s = kPngSamples.find(name); s != kPngSamples.end()) expect_samples(img, s->second);
      decoded[name] = img;
    }
    expect_cuts_handled(path);
  }
  // The interlaced files hold the pictures of their plain twins.
  for (const auto& [name, img] : decoded) {
    if (name[0] != 'i') continue;
    const auto twin = decoded.find(name.substr(1));
    if (twin == decoded.end()) continue;
    EXPECT_TRUE(img.data[0] == twin->second.data[0]) << name;
  }
}
