/*
 * Stores the sections of a city file as bytes: a short header, then the sections in one fixed
 * order, each in the form that forms_of gives for the version. No section carries a tag, so a
 * reader can find its way just by the version, the map size and the counts, and a change of order
 * or field width here must be matched there. The options can replace the stored counts and cut the
 * end off, which yields files that disagree with themselves.
 */
#include "lib/city_file_writer.h"

#include "platform/bytes.h"

namespace kvtools {

namespace {

using cityfile::Form;

// Keeps references to the sections and options, so both must outlive it; write_city_file uses it
// within a single expression.
class CityFileWriter {
 public:
  CityFileWriter(const CityFileSections& s, const CityFileWriteOptions& o) : s_(s), o_(o) {}

  std::vector<u8> run() {
    w_.put_u16(s_.form);
    w_.put_u16(s_.version);
    if (s_.form == 1) {
      w_.put_u16(s_.width);
      w_.put_u16(s_.height);
    }
    // A version outside the known range gives a file of the header alone, as there are no forms to
    // look up.
    if (s_.version >= 1 && s_.version <= cityfile::kVersion) sections(cityfile::forms_of(s_.version));
    std::vector<u8> out = w_.take();
    // The cut shortens; a limit beyond the end adds nothing.
    if (out.size() > o_.cut) out.resize(o_.cut);
    return out;
  }

 private:
  void count(const char* section, size_t n, bool wide) {
    // A count given in the options replaces just the number: the entries that follow are still
    // those of the list. The value is cut to the field, so 65536 in a 16-bit count is stored as 0.
    const auto it = o_.counts.find(section);
    const long long value = it == o_.counts.end() ? static_cast<long long>(n) : it->second;
    if (wide)
      w_.put_u32(u32(value));
    else
      w_.put_u16(u16(value));
  }
  void land_tex(const CityFileLandTex& t, int numbers) {
    w_.put_text(t.name, 33);
    for (int i = 0; i < numbers; ++i) w_.put_u16(t.numbers[i]);
  }
  void placement(const CityFileDecor& d) {
    for (float v : {d.x, d.y, d.z, d.angle, d.scale}) w_.put_f32(v);
  }
  void swaps(const CityFileDecor& d) {
    // This count is written directly, so the options cannot replace it.
    w_.put_u16(u16(d.swaps.size()));
    for (const auto& swap : d.swaps) {
      w_.put_text(swap.texture, 33);
      w_.put_text(swap.replacement, 33);
    }
  }
  // The records go out as they are, without a length, so they must already have the version's
  // record size, as parse_city_file_source gives them.
  void raw(const char* section, const std::vector<std::vector<u8>>& list) {
    count(section, list.size(), true);
    for (const auto& rec : list) w_.put_bytes(rec.data(), rec.size());
  }

  void sections(const cityfile::Forms& f) {
    for (float h : s_.heights) w_.put_f32(h);
    land(f.land);
    road(f.road);
    decor(f.decor);
    if (f.water == Form::v33) {
      count("Water", s_.waters.size(), true);
      for (const auto& water : s_.waters) {
        w_.put_bytes(water.head, sizeof water.head);
        w_.put_u32(water.a);
        w_.put_u32(water.b);
      }
    }
    if (f.light != Form::none) {
      count("Street Light", s_.lights.size(), true);
      for (const auto& l : s_.lights) {
        for (float v : {l.x, l.y, l.z}) w_.put_f32(v);
        if (f.light == Form::s11) continue;
        w_.put_f32(l.heading);
        w_.put_text(l.model, 33);
      }
    }
    if (f.box != Form::none) {
      count("City Box", s_.boxes.size(), true);
      for (const auto& b : s_.boxes)
        for (float v : b) w_.put_f32(v);
    }
    if (f.building != Form::none) raw("Dummy Building", s_.buildings);
    if (f.firm != Form::none) raw("Dummy Firm", s_.firms);
    if (f.space != Form::none) raw("Empty Space", s_.spaces);
    if (f.emitter != Form::none) {
      count("Walker Emitter", s_.emitters.size(), false);
      for (const auto& e : s_.emitters) {
        w_.put_f32(e.x);
        w_.put_f32(e.y);
        w_.put_i32(e.weight);
        if (f.emitter == Form::v33) w_.put_u8(e.letter);
      }
    }
    if (f.place != Form::none) places(f.place);
    if (f.planes != Form::none) {
      count("Boundary Planes", s_.planes.size(), false);
      for (const auto& p : s_.planes)
        for (float v : p) w_.put_f32(v);
    }
  }

  void land(Form form) {
    if (form == Form::none) return;
    if (form == Form::v33) {
      const auto it = o_.counts.find("Palette");
      // The palette's count is a single byte: 255 entries are the most it can state, and 256 would
      // be stored as 0.
      w_.put_u8(u8(it == o_.counts.end() ? static_cast<long long>(s_.palette.size()) : it->second));
      for (const auto& e : s_.palette) land_tex(e, 4);
      for (const auto& c : s_.corner_textures) w_.put_bytes(c.data(), 3);
      return;
    }
    const int numbers = form == Form::t9 || form == Form::t10 ? 2 : 4;
    // No count precedes the land textures in the old forms; their number has to follow from the
    // map size.
    for (const auto& t : s_.old_textures) {
      land_tex(t.layer[0], numbers);
      if (form != Form::t14) continue;
      land_tex(t.layer[1], numbers);
      w_.put_u8(t.extra);
    }
  }

  // Unlike land and decor, this has no way out for Form::none: the road count is written for each
  // known version, even with no roads.
  void road(Form form) {
    count("Road", s_.roads.size(), false);
    for (const auto& r : s_.roads) {
      w_.put_u32(r.a);
      w_.put_u16(r.b);
      w_.put_u16(r.c);
      if (form == Form::r1) continue;
      if (form == Form::v33) w_.put_bytes(r.middle, sizeof r.middle);
      w_.put_u16(r.flag);
      // The extra values are present just when the flag before them is not 0.
      if (r.flag)
        for (u32 e : r.extra) w_.put_u32(e);
    }
  }

  void decor(Form form) {
    if (form == Form::none) return;
    count("Decor", s_.decors.size(), true);
    const size_t folder = form == Form::d4 ? 51 : 261;
    const size_t model = form == Form::d3 ? 21 : form == Form::d4 ? 31 : 41;
    for (const auto& d : s_.decors) {
      // The d2 form identifies a model by a number, with no folder or name.
      if (form == Form::d2) {
        w_.put_u16(d.word);
        placement(d);
        continue;
      }
      if (form != Form::d3) w_.put_text(d.folder, folder);
      w_.put_text(d.model, model);
      if (form == Form::v33) {
        w_.put_text(d.shadow, 9);
        w_.put_f32(d.shadow_width);
        w_.put_f32(d.shadow_height);
      }
      placement(d);
      if (form == Form::d6 || form == Form::v33) swaps(d);
    }
  }

  void places(Form form) {
    count("Place Building", s_.places.size(), false);
    for (const auto& p : s_.places) {
      w_.put_u16(p.x);
      w_.put_u16(p.y);
      w_.put_u8(p.facing);
      if (form == Form::v33) w_.put_u8(p.setting);
      w_.put_text(p.type, 33);
      w_.put_u8(p.has_place);
      // Each flag byte tells whether its text follows, so a 0 here ends the record. With a script,
      // p23 stops after it, p24 goes on with the running script, and later forms put the name in
      // between.
      if (!p.has_place) continue;
      w_.put_text(p.script, 261);
      if (form == Form::p23) continue;
      if (form != Form::p24) {
        w_.put_u8(p.has_name);
        if (p.has_name) w_.put_text(p.name, 33);
      }
      w_.put_u8(p.has_running);
      if (p.has_running) w_.put_text(p.running, 261);
    }
  }

  const CityFileSections& s_;
  const CityFileWriteOptions& o_;
  ByteWriter w_;
};

}  // namespace

std::vector<u8> write_city_file(const CityFileSections& s, const CityFileWriteOptions& options) {
  return CityFileWriter(s, options).run();
}

}  // namespace kvtools
