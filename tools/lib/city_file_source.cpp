/*
 * Turns the text of a city file source into the sections that write_city_file stores. The lines
 * are split into words once and then walked twice: first for version and size, which fix the grids
 * and record lengths, then for the commands that fill them. Land textures are gathered as three
 * bytes a corner whatever the version, and changed into the version's own form at the end, when
 * the whole palette is known. A faulty line ends the work with an exception that carries its
 * number.
 */
#include "lib/city_file_source.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/bytes.h"

namespace kvtools {

namespace {

[[noreturn]] void city_source_fail(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Quotes and # have their meaning just at the start of a word: A#1 stays one word, and a # inside
// quotes is text. An unclosed quote runs to the end of the line, and a pair of quotes with nothing
// between gives an empty word.
std::vector<std::string> city_source_words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      w = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    words.push_back(w);
  }
  return words;
}

// The words of one line with its number for error texts. Word 0 is the command, so values count
// from 1; lines without words are not stored, so word 0 exists.
class CitySourceLine {
 public:
  CitySourceLine(size_t n, std::vector<std::string> words) : n_(n), words_(std::move(words)) {}
  size_t size() const { return words_.size(); }
  // The count includes the command: need(6) asks for five values, and the message says 5. Surplus
  // words pass here.
  void need(size_t count) const {
    if (words_.size() < count) city_source_fail(n_, words_[0] + " needs " + std::to_string(count - 1) + " values");
  }
  const std::string& text(size_t i) const { return words_.at(i); }
  double real(size_t i) const {
    char* end = nullptr;
    const double v = std::strtod(words_.at(i).c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over, as the x in 3x,
    // refuses the word.
    if (!end || *end) city_source_fail(n_, "\"" + words_[i] + "\" is not a number");
    return v;
  }
  long whole(size_t i) const {
    char* end = nullptr;
    const long v = std::strtol(words_.at(i).c_str(), &end, 10);
    if (!end || *end) city_source_fail(n_, "\"" + words_[i] + "\" is not a whole number");
    return v;
  }
  float f(size_t i) const { return float(real(i)); }
  [[noreturn]] void fail(const std::string& what) const { city_source_fail(n_, what); }

 private:
  size_t n_;
  std::vector<std::string> words_;
};

}  // namespace

CityFileSections parse_city_file_source(const std::string& text) {
  CityFileSections s;
  std::istringstream in(text);
  std::string raw;
  size_t n = 0;
  std::vector<CitySourceLine> lines;
  while (std::getline(in, raw)) {
    ++n;
    std::vector<std::string> words = city_source_words(raw);
    if (!words.empty()) lines.emplace_back(n, std::move(words));
  }
  // version and size may stand anywhere in the source, even after commands that depend on them; if
  // one is repeated, the last counts.
  for (const CitySourceLine& l : lines) {
    const std::string& cmd = l.text(0);
    if (cmd == "version") {
      l.need(2);
      s.version = u16(l.whole(1));
      if (s.version < 1 || s.version > cityfile::kVersion) l.fail("a version is 1 to 33");
    } else if (cmd == "size") {
      l.need(3);
      s.width = u16(l.whole(1));
      s.height = u16(l.whole(2));
    }
  }
  s.heights.assign(s.corner_count(), 0);
  const cityfile::Forms forms = cityfile::forms_of(s.version);
  // A corner that no texture command covers names palette entry 1 twice, with an extra byte of 0.
  std::vector<std::array<u8, 3>> corner_bytes(s.corner_count(), {1, 1, 0});
  // These are corners, not tiles, so the far edge belongs to the map: size 4 2 allows X from 0 to
  // 4 and Y from 0 to 2. The check has to come before the loops, which turn the values into
  // unsigned grid indexes.
  const auto in_map = [&](const CitySourceLine& l, long x1, long y1, long x2, long y2) {
    if (x1 < 0 || y1 < 0 || x2 > s.width || y2 > s.height || x1 > x2 || y1 > y2) l.fail("corners outside the map");
  };
  // Commands apply in source order, so where two height or texture areas overlap, the later one
  // stays.
  for (const CitySourceLine& l : lines) {
    const std::string& cmd = l.text(0);
    if (cmd == "version" || cmd == "size") continue;
    if (cmd == "height") {
      l.need(6);
      in_map(l, l.whole(1), l.whole(2), l.whole(3), l.whole(4));
      for (long x = l.whole(1); x <= l.whole(3); ++x)
        for (long y = l.whole(2); y <= l.whole(4); ++y) s.heights[s.corner_index(u32(x), u32(y))] = l.f(5);
    } else if (cmd == "palette") {
      l.need(6);
      s.palette.push_back({l.text(1), {u16(l.whole(2)), u16(l.whole(3)), u16(l.whole(4)), u16(l.whole(5))}});
    } else if (cmd == "texture") {
      l.need(8);
      in_map(l, l.whole(1), l.whole(2), l.whole(3), l.whole(4));
      for (long x = l.whole(1); x <= l.whole(3); ++x)
        for (long y = l.whole(2); y <= l.whole(4); ++y)
          corner_bytes[s.corner_index(u32(x), u32(y))] = {u8(l.whole(5)), u8(l.whole(6)), u8(l.whole(7))};
    } else if (cmd == "decor") {
      l.need(11);
      CityFileDecor d{l.text(1), l.text(2), l.text(3) == "-" ? "" : l.text(3),
                      l.f(4),    l.f(5),    l.f(6),
                      l.f(7),    l.f(8),    l.f(9),
                      l.f(10),   0,         {}};
      // Swaps come in threes from word 11 on: a line of 14 words holds one, while 13 words leave
      // it without its replacement and fail.
      for (size_t i = 11; i < l.size(); i += 3) {
        if (l.text(i) != "swap" || i + 2 >= l.size()) l.fail("a swap is: swap TEXTURE REPLACEMENT");
        d.swaps.push_back({l.text(i + 1), l.text(i + 2)});
      }
      s.decors.push_back(d);
    } else if (cmd == "light") {
      l.need(6);
      s.lights.push_back({l.f(1), l.f(2), l.f(3), l.f(4), l.text(5)});
    } else if (cmd == "box") {
      l.need(7);
      s.boxes.push_back({l.f(1), l.f(2), l.f(3), l.f(4), l.f(5), l.f(6)});
    } else if (cmd == "building") {
      l.need(9);
      ByteWriter w;
      w.put_u16(u16(l.whole(1)));
      w.put_u16(u16(l.whole(2)));
      w.put_u8(u8(l.whole(3)));
      w.put_text(l.text(4), 33);
      w.put_u16(u16(l.whole(5)));
      w.put_f32(l.f(6));
      w.put_u16(u16(l.whole(7)));
      w.put_u16(u16(l.whole(8)));
      w.put_zeros(9);
      std::vector<u8> rec = w.take();
      // A size of 0 keeps the record as laid out above; otherwise its tail is cut or filled with
      // zeros to the version's length.
      rec.resize(forms.building_size ? forms.building_size : rec.size());
      s.buildings.push_back(rec);
    } else if (cmd == "firm") {
      l.need(13);
      ByteWriter w;
      w.put_u16(u16(l.whole(1)));
      w.put_u16(u16(l.whole(2)));
      w.put_u8(u8(l.whole(3)));
      w.put_text(l.text(4), 33);
      w.put_u16(u16(l.whole(5)));
      w.put_u16(u16(l.whole(6)));
      w.put_u16(u16(l.whole(7)));
      w.put_u8(u8(l.whole(8)));
      w.put_u8(u8(l.whole(9)));
      w.put_u8(u8(l.whole(10)));
      w.put_u8(0);
      // NAME and SCRIPT must both be present as words, so a dash stands for an empty one.
      w.put_text(l.text(11) == "-" ? "" : l.text(11), 33);
      w.put_zeros(261);
      w.put_text(l.text(12) == "-" ? "" : l.text(12), 17);
      std::vector<u8> rec = w.take();
      rec.resize(forms.firm_size ? forms.firm_size : rec.size());
      s.firms.push_back(rec);
    } else if (cmd == "space") {
      l.need(8);
      ByteWriter w;
      w.put_u16(u16(l.whole(1)));
      w.put_u16(u16(l.whole(2)));
      w.put_u8(u8(l.whole(3)));
      w.put_u8(u8(l.whole(4)));
      w.put_u8(u8(l.whole(5)));
      w.put_u8(u8(l.whole(6)));
      w.put_u16(u16(l.whole(7)));
      std::vector<u8> rec = w.take();
      rec.resize(forms.space_size ? forms.space_size : rec.size());
      s.spaces.push_back(rec);
    } else if (cmd == "emitter") {
      l.need(5);
      if (l.text(4).size() != 1) l.fail("an emitter's type is one letter");
      s.emitters.push_back({l.f(1), l.f(2), i32(l.whole(3)), u8(l.text(4)[0])});
    } else if (cmd == "place") {
      l.need(6);
      CityFilePlace p{u16(l.whole(1)), u16(l.whole(2)), u8(l.whole(3)), u8(l.whole(4)), l.text(5), 0, "", 0, "", 0, ""};
      for (size_t i = 6; i < l.size(); i += 2) {
        if (i + 1 >= l.size()) l.fail("\"" + l.text(i) + "\" needs a value");
        if (l.text(i) == "script")
          p.has_place = 1, p.script = l.text(i + 1);
        else if (l.text(i) == "name")
          p.has_name = 1, p.name = l.text(i + 1);
        else if (l.text(i) == "running")
          p.has_running = 1, p.running = l.text(i + 1);
        else
          l.fail("a place takes script, name and running");
      }
      // Tested after the loop because the pairs may come in any order. The writer stores name and
      // running script just behind a set has_place, so without a script they would be lost.
      if ((p.has_name || p.has_running) && !p.has_place) l.fail("a place's name and running script need its script");
      s.places.push_back(p);
    } else if (cmd == "plane") {
      l.need(5);
      s.planes.push_back({l.f(1), l.f(2), l.f(3), l.f(4)});
    } else {
      l.fail("unknown command \"" + cmd + "\"");
    }
  }
  // The land textures in the version's form.
  if (forms.land == cityfile::Form::v33) {
    s.corner_textures = corner_bytes;
  } else if (forms.land != cityfile::Form::none) {
    // Palette numbers start at 1, so id 1 is palette[0]; 0 or a number past the end gives a blank
    // entry.
    const auto entry = [&](u8 id) { return id >= 1 && id <= s.palette.size() ? s.palette[id - 1] : CityFileLandTex{}; };
    const auto old_of = [&](const std::array<u8, 3>& b) {
      CityFileOldLandTex t{{entry(b[0]), entry(b[1])}, b[2]};
      // The t9 and t10 forms store two numbers a texture, so the other two are cleared; below,
      // forms other than t14 lose the second layer and the extra byte.
      if (forms.land == cityfile::Form::t9 || forms.land == cityfile::Form::t10)
        for (auto& layer : t.layer) layer.numbers[2] = layer.numbers[3] = 0;
      if (forms.land != cityfile::Form::t14) t.layer[1] = {}, t.extra = 0;
      return t;
    };
    // The t9 form has one entry a tile, so the corners on the far edges drop out: a 2 x 2 map
    // stores (1,1), (1,0), (0,1), (0,0). The other old forms store one a corner, in grid order.
    if (forms.land == cityfile::Form::t9) {
      // Per tile, from the last tile down: the tile's own corner.
      for (u32 x = s.width; x-- > 0;)
        for (u32 y = s.height; y-- > 0;) s.old_textures.push_back(old_of(corner_bytes[s.corner_index(x, y)]));
    } else {
      for (const auto& b : corner_bytes) s.old_textures.push_back(old_of(b));
    }
    // The entries now hold copies of the palette's textures. Clearing must wait until here,
    // because entry reads the palette.
    s.palette.clear();
  } else {
    s.palette.clear();
  }
  return s;
}

}  // namespace kvtools
