/*
 * Reads and writes a city file whose section layouts changed from version to version. On reading,
 * parse turns the bytes into a CityFileSections record without touching a city, with forms_of
 * choosing each section's layout from the version, and apply then carries the sections picked by
 * the flags into the city. On writing, collect fills the same record from the city and
 * write_sections lays it out in the current form. The sections have no index or tags, so reader
 * and writer must agree on their order and on each field's width. Some sections are parsed just to
 * get past them or to move the loading bar.
 */
#include "world/city/city_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "api/view_api.h"
#include "app/seams/panel_seam.h"
#include "core/err.h"
#include "game/tables/building_name_res.h"
#include "game/tables/building_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/shadow_res.h"
#include "game/tables/land_tex_res.h"
#include "game/tables/street_light_res.h"
#include "platform/ascii_text.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/traffic/road_city.h"
#include "world/traffic/walker_emitter.h"

using cityfile::Form;

namespace cityfile {

// Maps a version to the layout of each section. Form::none means the file has no such section,
// Form::skip that its records are stepped over by size, and Form::v33 the current layout. Version
// 16, for example, has t14 land, v33 roads, d6 decor, s11 lights, 61-byte buildings, 53-byte firms
// and 8-byte spaces, but no emitters, places or planes.
Forms forms_of(u16 v) {
  Forms f{};
  f.land = v >= 25   ? Form::v33
           : v >= 14 ? Form::t14
           : v >= 12 ? Form::t12
           : v >= 10 ? Form::t10
           : v == 9  ? Form::t9
                     : Form::none;
  f.road = v >= 16 ? Form::v33 : v >= 7 ? Form::r7 : Form::r1;
  f.decor = v >= 31  ? Form::v33
            : v >= 6 ? Form::d6
            : v == 5 ? Form::d5
            : v == 4 ? Form::d4
            : v == 3 ? Form::d3
            : v == 2 ? Form::d2
                     : Form::none;
  f.water = v >= 11 ? Form::v33 : v >= 8 ? Form::w8 : Form::none;
  f.light = v >= 33 ? Form::v33 : v >= 11 ? Form::s11 : Form::none;
  f.box = v >= 13 ? Form::v33 : Form::none;
  f.building = v >= 22 ? Form::v33 : v >= 15 ? Form::skip : Form::none;
  // The size of a whole record on disk. A wrong size would shift every section after this one.
  f.building_size = v >= 22 ? kBuildingSize : v == 21 ? 55 : v == 20 ? 57 : v >= 16 ? 61 : v == 15 ? 50 : 0;
  f.firm = v >= 30 ? Form::v33 : v >= 15 ? Form::skip : Form::none;
  f.firm_size = v >= 30   ? kFirmSize
                : v == 29 ? 358
                : v == 28 ? 341
                : v == 27 ? 338
                : v >= 22 ? 370
                : v >= 18 ? 368
                : v == 17 ? 107
                : v == 16 ? 53
                : v == 15 ? 44
                          : 0;
  f.space = v >= 22 ? Form::v33 : v >= 16 ? Form::skip : Form::none;
  f.space_size = v >= 22 ? kSpaceSize : v >= 16 ? 8 : 0;
  f.emitter = v >= 22 ? Form::v33 : v >= 20 ? Form::e20 : Form::none;
  f.place = v >= 30 ? Form::v33 : v >= 26 ? Form::p26 : v >= 24 ? Form::p24 : v == 23 ? Form::p23 : Form::none;
  f.planes = v >= 32 ? Form::v33 : Form::none;
  return f;
}

u8 emitter_type_of(u8 letter) { return WalkerEmitter::type_of_char(char(letter)); }

// Turns a type back into its letter for writing: 1 gives 'c', 5 gives 't', and a type outside 1 to
// 5 is written as 'r'.
u8 emitter_letter_of(u8 type) {
  static constexpr char kLetters[] = "cfsrt";
  return type >= 1 && type <= 5 ? u8(kLetters[type - 1]) : u8('r');
}

}  // namespace cityfile

namespace {

// ---- reading ----------------------------------------------------------------------

// Counts are signed: a negative one reads as no records. A count whose
// smallest records would not fit the bytes left fails the reader.
i64 city_file_count(ByteReader& r, bool wide, size_t min_record) {
  const i64 n = wide ? i64(r.take_i32()) : i64(r.take_i16());
  if (n <= 0) return 0;
  // This bounds the resize the callers do next. With 100 bytes left and records of at least 24, up
  // to 4 records pass and a count of 5 fails.
  if (!r.ok() || u64(n) > r.remaining() / min_record) {
    r.fail();
    return 0;
  }
  return n;
}

// A texture entry is a 33-byte text and then two or four numbers, by form. Numbers past the given
// count keep their initial value.
void read_land_tex(ByteReader& r, CityFileLandTex& t, int numbers) {
  t.name = r.take_text(33);
  for (int i = 0; i < numbers; ++i) t.numbers[i] = r.take_u16();
}

void read_terrain(ByteReader& r, CityFileSections& s) {
  const u64 n = s.corner_count();
  // The size is checked before the resize, so a header with a huge grid allocates nothing. Failing
  // the reader is how a section reports trouble: parse sees it and names the section.
  if (n * 4 > r.remaining()) return r.fail(), void();
  s.heights.resize(size_t(n));
  for (float& h : s.heights) h = r.take_f32();
}

void read_land_v33(ByteReader& r, CityFileSections& s) {
  // The count is a single byte, so the palette has at most 255 entries, each of 33 + 4 * 2 = 41
  // bytes.
  const u8 n = r.take_u8();
  s.palette.resize(n);
  for (auto& e : s.palette) read_land_tex(r, e, 4);
  const u64 corners = s.corner_count();
  if (corners * 3 > r.remaining()) return r.fail(), void();
  s.corner_textures.resize(size_t(corners));
  for (auto& c : s.corner_textures) r.take_bytes(c.data(), 3);
}

// T9 (per tile, two numbers), T10 (per corner, two), T12 (per corner,
// four), T14 (per corner, two layers of four and a byte).
void read_land_old(ByteReader& r, CityFileSections& s, Form form) {
  const u64 n = form == Form::t9 ? u64(s.width) * s.height : s.corner_count();
  const int numbers = form == Form::t9 || form == Form::t10 ? 2 : 4;
  const int layers = form == Form::t14 ? 2 : 1;
  // The bytes of one element: 37 for t9 and t10, 41 for t12, and 2 * 41 + 1 = 83 for t14.
  const u64 size = u64(layers) * (33 + 2 * numbers) + (form == Form::t14 ? 1 : 0);
  if (n * size > r.remaining()) return r.fail(), void();
  s.old_textures.resize(size_t(n));
  for (auto& t : s.old_textures) {
    for (int l = 0; l < layers; ++l) read_land_tex(r, t.layer[l], numbers);
    if (form == Form::t14) t.extra = r.take_u8();
  }
}

void read_road(ByteReader& r, CityFileSections& s, Form form) {
  // The smallest record is 8 bytes in r1 (4 + 2 + 2), 10 in r7 with the flag, and 19 in the
  // current form. The extra numbers are left out of the minimum because they follow only a nonzero
  // flag.
  const i64 n = city_file_count(r, false, form == Form::r1 ? 8 : form == Form::r7 ? 10 : 19);
  // Roads differ in length, so they are appended one by one and the loop stops as soon as the
  // reader fails.
  for (i64 i = 0; i < n && r.ok(); ++i) {
    CityFileRoad& road = s.roads.emplace_back();
    road.a = r.take_u32();
    road.b = r.take_u16();
    road.c = r.take_u16();
    if (form == Form::r1) continue;
    if (form == Form::v33) r.take_bytes(road.middle, sizeof road.middle);
    road.flag = r.take_u16();
    if (road.flag)
      for (u32& e : road.extra) e = r.take_u32();
  }
}

// Five floats, 20 bytes, laid out alike in every decor form.
void read_placement(ByteReader& r, CityFileDecor& d) {
  d.x = r.take_f32();
  d.y = r.take_f32();
  d.z = r.take_f32();
  d.angle = r.take_f32();
  d.scale = r.take_f32();
}

void read_swaps(ByteReader& r, CityFileDecor& d) {
  const u16 n = r.take_u16();
  // One swap is two texts of 33 bytes, 66 in all.
  if (u64(n) * 66 > r.remaining()) return r.fail(), void();
  d.swaps.resize(n);
  for (auto& swap : d.swaps) {
    swap.texture = r.take_text(33);
    swap.replacement = r.take_text(33);
  }
}

// This form has a 2-byte word in place of a model name. apply_decor makes nothing from it, but the
// records must still be read to reach the sections behind them.
void read_decor_d2(ByteReader& r, CityFileSections& s) {
  const i64 n = city_file_count(r, true, 22);
  for (i64 i = 0; i < n && r.ok(); ++i) {
    CityFileDecor& d = s.decors.emplace_back();
    d.word = r.take_u16();
    read_placement(r, d);
  }
}

// D3 (model only), D4 (short texts), D5 and D6 (long texts, D6 with swaps).
void read_decor_old(ByteReader& r, CityFileSections& s, Form form) {
  // Field widths by form. The smallest record is then 0 + 21 + 20 = 41 bytes for d3, 51 + 31 + 20
  // = 102 for d4, and 261 + 41 + 20 + 2 = 324 for d6, whose last 2 are the swap count.
  const size_t folder = form == Form::d3 ? 0 : form == Form::d4 ? 51 : 261;
  const size_t model = form == Form::d3 ? 21 : form == Form::d4 ? 31 : 41;
  const i64 n = city_file_count(r, true, folder + model + 20 + (form == Form::d6 ? 2 : 0));
  for (i64 i = 0; i < n && r.ok(); ++i) {
    CityFileDecor& d = s.decors.emplace_back();
    if (folder) d.folder = r.take_text(folder);
    d.model = r.take_text(model);
    read_placement(r, d);
    if (form == Form::d6) read_swaps(r, d);
  }
}

void read_decor_v33(ByteReader& r, CityFileSections& s) {
  // The 9 is the shadow's text, the 28 seven floats (two for the shadow, five for the placement)
  // and the 2 the swap count.
  const i64 n = city_file_count(r, true, 261 + 41 + 9 + 28 + 2);
  for (i64 i = 0; i < n && r.ok(); ++i) {
    CityFileDecor& d = s.decors.emplace_back();
    d.folder = r.take_text(261);
    d.model = r.take_text(41);
    d.shadow = r.take_text(9);
    d.shadow_width = r.take_f32();
    d.shadow_height = r.take_f32();
    read_placement(r, d);
    read_swaps(r, d);
  }
}

void read_water(ByteReader& r, CityFileSections& s) {
  // Water records have a fixed size, so once the count has passed the list can be sized in one go.
  const i64 n = city_file_count(r, true, 32);
  s.waters.resize(size_t(n));
  for (auto& w : s.waters) {
    r.take_bytes(w.head, sizeof w.head);
    w.a = r.take_u32();
    w.b = r.take_u32();
  }
}

void read_lights(ByteReader& r, CityFileSections& s, Form form) {
  // The s11 form has just a position, 3 * 4 = 12 bytes; the later one adds a heading and a 33-byte
  // model name, 49 in all.
  const i64 n = city_file_count(r, true, form == Form::s11 ? 12 : 49);
  s.lights.resize(size_t(n));
  for (auto& l : s.lights) {
    l.x = r.take_f32();
    l.y = r.take_f32();
    l.z = r.take_f32();
    if (form == Form::s11) continue;
    l.heading = r.take_f32();
    l.model = r.take_text(33);
  }
}

void read_boxes(ByteReader& r, CityFileSections& s) {
  const i64 n = city_file_count(r, true, 24);
  s.boxes.resize(size_t(n));
  for (auto& b : s.boxes)
    for (float& f : b) f = r.take_f32();
}

// Keeps each record as undecoded bytes. The size comes from forms_of, so one reader serves every
// version of the building, firm and empty space sections.
void read_raw(ByteReader& r, std::vector<std::vector<u8>>& out, u16 size) {
  const i64 n = city_file_count(r, true, size);
  out.resize(size_t(n));
  for (auto& rec : out) {
    rec.resize(size);
    r.take_bytes(rec.data(), size);
  }
}

void read_emitters(ByteReader& r, CityFileSections& s, Form form) {
  const i64 n = city_file_count(r, false, form == Form::e20 ? 12 : 13);
  s.emitters.resize(size_t(n));
  for (auto& e : s.emitters) {
    e.x = r.take_f32();
    e.y = r.take_f32();
    e.weight = r.take_i32();
    // The e20 form has no letter; the field keeps its initial value, and apply takes the type from
    // that.
    if (form == Form::v33) e.letter = r.take_u8();
  }
}

void read_places(ByteReader& r, CityFileSections& s, Form form) {
  // The minimum is the part every record has: 2 + 2 + 1 + 33 + 1 = 39 bytes, and 40 with the
  // setting byte of the current form.
  const i64 n = city_file_count(r, false, form == Form::v33 ? 40 : 39);
  for (i64 i = 0; i < n && r.ok(); ++i) {
    CityFilePlace& p = s.places.emplace_back();
    p.x = r.take_u16();
    p.y = r.take_u16();
    p.facing = r.take_u8();
    if (form == Form::v33) p.setting = r.take_u8();
    p.type = r.take_text(33);
    p.has_place = r.take_u8();
    // A building without a place ends at this byte; none of the fields below are in the file.
    if (!p.has_place) continue;
    p.script = r.take_text(261);
    // The tail grew with the versions: p23 ends after the script, p24 adds the running text, and
    // p26 and later put an optional name before it.
    if (form == Form::p23) continue;
    if (form != Form::p24) {
      p.has_name = r.take_u8();
      if (p.has_name) p.name = r.take_text(33);
    }
    p.has_running = r.take_u8();
    if (p.has_running) p.running = r.take_text(261);
  }
}

void read_planes(ByteReader& r, CityFileSections& s) {
  const i64 n = city_file_count(r, false, 16);
  s.planes.resize(size_t(n));
  for (auto& p : s.planes)
    for (float& f : p) f = r.take_f32();
}

// ---- applying --------------------------------------------------------------------

// The loading bar: a step every tenth of the records, then up to eleven
// steps in the section.
void city_file_progress(const char* text, i64 records, i64 step_base, const char* trailing = nullptr) {
  PanelSeam& panels = panel_seam();
  // With 40 records the step is 4, which gives 10 steps here and one more from the last loop. With
  // fewer than 10 the step is 0, and all eleven come from the last loop, which uses the trailing
  // text if there is one.
  const i64 step = step_base / 10;
  i64 advanced = step ? records / step : 0;
  for (i64 i = 0; i < advanced; ++i) panels.step_progress(text);
  for (; advanced < 11; ++advanced) panels.step_progress(trailing ? trailing : text);
}

// Starting folder of the decor dialog, one per section form, for the run.
std::array<std::string, size_t(Form::p26) + 1>& dialog_folders() {
  // Indexed by the form's value, so the array has room for values up to Form::p26 and no further.
  static std::array<std::string, size_t(Form::p26) + 1> folders;
  return folders;
}
std::string& dialog_folder(Form form) {
  std::string& f = dialog_folders()[size_t(form)];
  // An empty entry means no folder has been picked yet; reset_dialog_folders relies on this.
  if (f.empty()) f = DecorInfoArray::kDefaultFolder;
  return f;
}

// A model the file asked for and the one the user picked in its place.
struct DecorReplacement {
  std::string old_folder, old_model, new_folder, new_model;
};

// Model resolution of one decor section read.
class DecorResolver {
 public:
  // The picker and the path are kept as pointers, so both must outlive the resolver.
  DecorResolver(Form form, const CityFilePicker* picker, const char* path)
      : form_(form), picker_(picker), path_(path) {}

  // Tries the cheapest source first: the model already known in its folder, then a load from that
  // folder, then a load by name without a folder, then an earlier pick, and last the dialog. Null
  // means the decor is to be skipped.
  DecorInfo* resolve(const std::string& folder_in, const std::string& model) {
    // A model without a folder is one of the default folder.
    const bool no_folder = form_ == Form::d3;
    const std::string folder = no_folder ? std::string(DecorInfoArray::kDefaultFolder) : folder_in;
    if (DecorInfo* info = decor_info_array.find(model.c_str(), folder.c_str())) return info;
    if (!no_folder && DecorInfoArray::is_model_folder(folder.c_str()))
      if (DecorInfo* info = decor_info_array.resolve(model.c_str(), folder.c_str(), true)) return info;
    if (DecorInfo* info = decor_info_array.resolve(model.c_str(), "", true)) return info;
    // The d3 form has no folder, so its picks are remembered under an empty one, not under the
    // default folder used for the lookup.
    const std::string old_folder = no_folder ? std::string() : folder;
    // A pick that could not be loaded is remembered as well. The find then gives null and the
    // decor is skipped without a second question.
    for (size_t i = replacements_.size(); i-- > 0;) {
      const DecorReplacement& e = replacements_[i];
      if (equal_nocase(e.old_model.c_str(), model.c_str()) && equal_nocase(e.old_folder.c_str(), old_folder.c_str()))
        return decor_info_array.find(e.new_model.c_str(), e.new_folder.c_str());
    }
    if (!picker_) {
      // Without a picker each missing model is reported once per section, however many decors use
      // it.
      if (noted_.insert(model).second)
        err.message("City file %s: the decor model %s is not found; its decor is skipped", path_, model.c_str());
      return nullptr;
    }
    std::string picked;
    // A cancelled dialog is not remembered, so the next decor with the same model asks again.
    if (!(*picker_)(model.c_str(), dialog_folder(form_), picked)) return nullptr;
    // Splits the pick into folder and bare model name: "ITEM\TREES\OAK.SMO" gives "ITEM\TREES\"
    // and "OAK". A pick without a backslash gives an empty folder.
    const size_t cut = picked.find_last_of('\\');
    const std::string new_folder = cut == std::string::npos ? std::string() : picked.substr(0, cut + 1);
    std::string new_model = cut == std::string::npos ? picked : picked.substr(cut + 1);
    if (const size_t dot = new_model.find_last_of('.'); dot != std::string::npos) new_model.resize(dot);
    // The next dialog for this form opens in the folder just used.
    dialog_folder(form_) = new_folder.empty() ? std::string(DecorInfoArray::kDefaultFolder) : new_folder;
    DecorInfo* info = decor_info_array.resolve(new_model.c_str(), new_folder.c_str(), true);
    replacements_.push_back({old_folder, model, new_folder, new_model});
    return info;
  }

 private:
  Form form_;
  const CityFilePicker* picker_;
  const char* path_;
  std::vector<DecorReplacement> replacements_;
  std::set<std::string> noted_;
};

// Resolves the model of each record and, when the decor flag is set, places a decor with it. A
// record whose model cannot be found is skipped and the others go on.
void apply_decor(City& city, const CityFileSections& s, Form form, u32 flags, const CityFilePicker* picker,
                 const char* path) {
  if (form == Form::none) return;
  if (form == Form::d2) {
    err.message("Your CityFile is outdated. Decors are not loaded.");
    return;
  }
  DecorResolver resolver(form, picker, path);
  for (const CityFileDecor& rec : s.decors) {
    // The model is resolved before the flag is tested, so a read with decor switched off still
    // loads the models and may still ask the picker.
    DecorInfo* info = resolver.resolve(rec.folder, rec.model);
    if (!(flags & cityfile::kDecor) || !info) continue;
    if (form == Form::v33) {
      // The shadow belongs to the model, which its decors share, so the last record of a model
      // decides the shadow for all of them.
      info->shadow = u16(shadow_res.search(rec.shadow.c_str()));
      info->shadow_width = rec.shadow_width;
      info->shadow_height = rec.shadow_height;
    }
    Decor* d = decor_array[decor_array.add_decor(city.city_no, 0, info)];
    if (!d) continue;
    d->set_position(rec.x, rec.y, rec.z);
    d->set_angle_x(rec.angle);
    d->scale = rec.scale;
    view_api().add_decor(*d);
    for (const CityFileSwap& swap : rec.swaps) d->set_substitution(swap.texture.c_str(), swap.replacement.c_str());
  }
  if (form == Form::v33) city_file_progress("Load Decor", i64(s.decors.size()), i64(s.decors.size()));
}

// ---- writing ---------------------------------------------------------------------

void put_land_tex(ByteWriter& w, const CityFileLandTex& t) {
  w.put_text(t.name, 33);
  for (u16 n : t.numbers) w.put_u16(n);
}

// The heading of an occupier in eighths of a turn.
u8 occupier_dir8(Occupier& o) {
  constexpr float kTwoPi = 6.2831853f;
  // fmod keeps the sign of its argument, so a negative heading is lifted by a full turn: -90
  // degrees becomes 270.
  float turn = std::fmod(o.get_angle_x(), kTwoPi);
  if (turn < 0) turn += kTwoPi;
  // The mask brings 256 back to 0. That value can arise when a tiny negative heading plus a full
  // turn rounds to exactly a full turn.
  const i32 byte_angle = i32(turn * 256.0f / kTwoPi) & 0xff;
  // Adding 16, half a step, rounds to the nearest eighth. A quarter turn is 64, and (64 + 16) >> 5
  // is 2; 250 gives 8, which the mask turns into 0.
  return u8(((byte_angle + 16) >> 5) & 7);
}

// The fields add up to 2 + 2 + 1 + 33 + 2 + 4 + 2 + 2 + 9 = 57 bytes. The names are written rather
// than the table ids, and an id missing from its table is written as an empty text of the same
// width.
std::vector<u8> building_record(Building& b) {
  ByteWriter w;
  w.put_u16(u16(b.tile_x));
  w.put_u16(u16(b.tile_y));
  w.put_u8(occupier_dir8(b));
  w.put_text(building_res.has_id(b.building_type) ? building_res[b.building_type].name : "", 33);
  w.put_u16(u16(b.storeys));
  w.put_f32(b.quality);
  w.put_u16(u16(b.sale_status));
  w.put_u16(u16(b.view));
  w.put_text(building_name_res.has_id(b.aux_word) ? building_name_res[b.aux_word].name : "", 9);
  return w.take();
}

// Takes the firm's figures from firm_facts and the position, type and view from the building. The
// order and widths are fixed by the file; the fields come to 359 bytes.
std::vector<u8> firm_record(Building& b) {
  const FirmFacts facts = b.firm_facts();
  ByteWriter w;
  w.put_u16(u16(b.tile_x));
  w.put_u16(u16(b.tile_y));
  w.put_u8(occupier_dir8(b));
  w.put_text(building_res.has_id(b.building_type) ? building_res[b.building_type].name : "", 33);
  w.put_u16(u16(facts.first_storey));
  w.put_u16(u16(facts.group));
  w.put_u16(u16(b.view));
  w.put_u8(u8(facts.firm_type));
  w.put_u8(u8(facts.recipe_class));
  w.put_u8(u8(facts.price_level));
  // This byte and the 261 zeros below fill fields for which the city gives no value; they must
  // stay so that the script name keeps its place.
  w.put_u8(0);
  w.put_text(restaurant_name_res.has_id(facts.name_id) ? restaurant_name_res[facts.name_id].name : "", 33);
  w.put_zeros(261);
  Firm* firm = b.as_firm();
  // Only a firm with an AI group has its script named; for others the field is empty.
  w.put_text(firm && firm->get_ai_group() ? firm->ai_script_name : "", 17);
  return w.take();
}

// Ten bytes. The sale state takes one byte here, not the two it has in a building record.
std::vector<u8> space_record(EmptySpace& e) {
  ByteWriter w;
  w.put_u16(u16(e.tile_x));
  w.put_u16(u16(e.tile_y));
  w.put_u8(e.sale_status);
  w.put_u8(u8(e.width()));
  w.put_u8(u8(e.height()));
  w.put_u8(occupier_dir8(e));
  w.put_u16(u16(e.view));
  return w.take();
}

// Writes the count but not the record size, so each record must be exactly as long as forms_of
// says for the current version.
void put_raw(ByteWriter& w, const std::vector<std::vector<u8>>& list) {
  w.put_u32(u32(list.size()));
  for (const auto& rec : list) w.put_bytes(rec.data(), rec.size());
}

}  // namespace

// ---- the record -------------------------------------------------------------------

bool CityFile::read_header(ByteReader& r) {
  const u16 form = r.take_u16();
  const u16 ver = r.take_u16();
  u16 w = width, h = height;
  // Only header form 1 carries the grid size. With any other form the width and height already in
  // the object are used, so they have to be set before the read.
  if (form == 1) {
    w = r.take_u16();
    h = r.take_u16();
  }
  if (!r.ok()) return false;
  header_form = form;
  version = ver;
  width = w;
  height = h;
  return true;
}

// Reads all sections into s in file order and returns false at the first that fails, after one
// message. On false s may be partly filled and should not be applied.
bool CityFile::parse(ByteReader& r, CityFileSections& s) {
  s = {};
  if (!read_header(r)) {
    err.message("City file %s: the file ends inside its header", path);
    return false;
  }
  s.form = header_form;
  s.version = version;
  s.width = width;
  s.height = height;
  // Checked before forms_of, which would give a layout for any number, even one past the current
  // version.
  if (version < 1 || version > cityfile::kVersion) {
    err.message("City file %s: version %d is not one of 1 to %d", path, version, cityfile::kVersion);
    return false;
  }
  const cityfile::Forms f = cityfile::forms_of(version);
  // Runs one section's read and reports it by name if the reader fails. The calls are joined by
  // &&, so nothing is read once the position in the file can no longer be relied on.
  const auto section = [&](const char* name, auto&& read) {
    if (!r.ok()) return false;
    read();
    if (r.ok()) return true;
    err.message("City file %s: the %s section does not fit the file", path, name);
    return false;
  };
  return section("Terrain", [&] { read_terrain(r, s); }) &&
         section("Land Texture",
                 [&] {
                   if (f.land == Form::v33)
                     read_land_v33(r, s);
                   else if (f.land != Form::none)
                     read_land_old(r, s, f.land);
                 }) &&
         section("Road", [&] { read_road(r, s, f.road); }) &&
         section("Decor",
                 [&] {
                   if (f.decor == Form::d2)
                     read_decor_d2(r, s);
                   else if (f.decor == Form::v33)
                     read_decor_v33(r, s);
                   else if (f.decor != Form::none)
                     read_decor_old(r, s, f.decor);
                 }) &&
         section("Water",
                 [&] {
                   if (f.water == Form::v33) read_water(r, s);
                 }) &&
         section("Street Light",
                 [&] {
                   if (f.light != Form::none) read_lights(r, s, f.light);
                 }) &&
         section("City Box",
                 [&] {
                   if (f.box != Form::none) read_boxes(r, s);
                 }) &&
         section("Dummy Building",
                 [&] {
                   // The skip form and the current one both come here; they differ only in the
                   // record size.
                   if (f.building != Form::none) read_raw(r, s.buildings, f.building_size);
                 }) &&
         section("Dummy Firm",
                 [&] {
                   if (f.firm != Form::none) read_raw(r, s.firms, f.firm_size);
                 }) &&
         section("Empty Space",
                 [&] {
                   if (f.space != Form::none) read_raw(r, s.spaces, f.space_size);
                 }) &&
         section("Walker Emitter",
                 [&] {
                   if (f.emitter != Form::none) read_emitters(r, s, f.emitter);
                 }) &&
         section("Place Building",
                 [&] {
                   if (f.place != Form::none) read_places(r, s, f.place);
                 }) &&
         section("Boundary Planes", [&] {
           if (f.planes != Form::none) read_planes(r, s);
         });
}

// Carries parsed sections into the city, each only when its flag is set. The loading bar moves
// even for sections that are switched off or make nothing, so the number of steps does not depend
// on the flags. The sections must come from a successful parse.
void CityFile::apply(City& city, const CityFileSections& s, u32 flags, const CityFilePicker* picker) {
  const cityfile::Forms f = cityfile::forms_of(s.version);
  const i64 corners = i64(s.heights.size());
  // Only the corners inside the city's grid are stored.
  if (flags & cityfile::kTerrain)
    for (i32 x = 0; x <= std::min(i32(s.width), i32(city.size_x)); ++x)
      for (i32 y = 0; y <= std::min(i32(s.height), i32(city.size_y)); ++y)
        city.corner(x, y)->height = s.heights[s.corner_index(u32(x), u32(y))];
  // The step base leaves out one row of corners. A 100 by 100 file with 101 corners a side has
  // 10201 records and a base of 10100, so a step is 1010 records: 10 steps and one to fill up.
  city_file_progress("Load Terrain", corners, (i64(s.width) + 1) * s.height);
  // Land textures and roads make nothing here; just the bar advances, by eleven steps for the zero
  // count.
  if (f.land == Form::v33) city_file_progress("Load Land Texture", 0, 0);
  if (f.road == Form::v33) city_file_progress("Load Road", i64(s.roads.size()), i64(s.roads.size()));
  apply_decor(city, s, f.decor, flags, picker, path);
  if (f.water == Form::v33) city_file_progress("Load Water", i64(s.waters.size()), i64(s.waters.size()));
  // Only the older forms make lights; a version-33 city takes its lights
  // from its scene map.
  if (f.light == Form::s11 && (flags & cityfile::kStreetLight))
    for (const CityFileLight& l : s.lights) roads::add_street_light(city.city_no, Vector3(l.x, l.y, l.z), 0, 1);
  if (f.light != Form::none) city_file_progress("Load Street Light", i64(s.lights.size()), i64(s.lights.size()));
  if (f.box != Form::none) {
    if (flags & cityfile::kCityBox)
      for (const auto& box : s.boxes) city_box_array.add(city.city_no, box.data());
    city_file_progress("Load City Box", i64(s.boxes.size()), i64(s.boxes.size()));
  }
  // Buildings, firms and empty spaces are counted for the bar and nothing more.
  // City::build_contents makes the city's own from its map items.
  if (f.building == Form::v33)
    city_file_progress("Load Dummy Building", i64(s.buildings.size()), i64(s.buildings.size()));
  if (f.firm == Form::v33) city_file_progress("Load Dummy Firm", i64(s.firms.size()), i64(s.firms.size()));
  if (f.space == Form::v33) city_file_progress("Load Empty Space", i64(s.spaces.size()), i64(s.spaces.size()));
  // Each emitter is added by position and then looked up again to set its weight and type; if the
  // lookup gives null, the record is passed over.
  if (f.emitter != Form::none && (flags & cityfile::kWalkerEmitter))
    for (const CityFileEmitter& e : s.emitters)
      if (WalkerEmitter* em = walker_emitter_array[walker_emitter_array.add(city.city_no, e.x, e.y)]) {
        em->f.capacity_weight = u32(e.weight);
        em->f.type = cityfile::emitter_type_of(e.letter);
      }
  if (f.emitter == Form::v33) city_file_progress("Load Water Emitter", i64(s.emitters.size()), i64(s.emitters.size()));
  if (f.place == Form::v33)
    city_file_progress("Load Place Building", i64(s.places.size()), i64(s.places.size()), "Load Place Bulding");
  if (f.planes != Form::none && (flags & cityfile::kBoundaryPlanes)) {
    // The file's planes replace the city's, so a file with an empty list leaves none, while a
    // version before 32 leaves them alone. Removal goes from the highest number down, so that the
    // numbers still to be removed do not shift.
    for (i32 i = city.boundary_plane_count(); i >= 1; --i) city.remove_boundary_plane(i);
    for (const auto& p : s.planes) {
      PlaneEq plane;
      plane.a = p[0], plane.b = p[1], plane.c = p[2], plane.d = p[3];
      city.add_boundary_plane(plane);
    }
  }
}

// Parses the whole file before the city is touched, so a damaged one changes nothing in it. False
// means the parse failed; a file that cannot be opened is a fatal error.
bool CityFile::read(City& city, u32 flags, const CityFilePicker* picker) {
  std::vector<u8> bytes;
  if (!plat::read_whole_file(path, bytes)) err.fatal("Error opening file %s.", path);
  ByteReader r(bytes.data(), bytes.size());
  CityFileSections s;
  const bool parsed = parse(r, s);
  // The decor flag is cleared whatever the caller passes, so a read places no decor, yet
  // apply_decor still resolves the models and sets their shadows.
  if (parsed) apply(city, s, flags & ~u32(cityfile::kDecor), picker);
  return parsed;
}

// ---- writing ---------------------------------------------------------------------

CityFileSections CityFile::collect(City& city) {
  CityFileSections s;
  s.width = u16(city.size_x);
  s.height = u16(city.size_y);
  s.heights.resize(s.corner_count());
  s.corner_textures.resize(s.corner_count());
  // Both loops include the upper bound, because a grid has one more corner than tiles along each
  // side.
  for (u32 x = 0; x <= s.width; ++x)
    for (u32 y = 0; y <= s.height; ++y) {
      const CityCorner& c = *city.corner(i32(x), i32(y));
      s.heights[s.corner_index(x, y)] = c.height;
      std::copy(c.texture, c.texture + 3, s.corner_textures[s.corner_index(x, y)].begin());
    }
  // Texture ids start at 1, so the palette's entry 0 is texture 1.
  for (i32 id = 1; id <= land_tex_res.count(); ++id) {
    const LandTexInfo& t = land_tex_res[id];
    s.palette.push_back({t.name, {t.tex[0], t.tex[1], t.tex[2], t.tex[3]}});
  }
  for (size_t i = city.decors.size(); i-- > 0;) {
    const Decor* d = decor_array[city.decors[i]];
    if (!d || !d->info) continue;
    CityFileDecor& rec = s.decors.emplace_back();
    rec.folder = d->info->folder;
    rec.model = d->info->name;
    // The shadow is stored by its code, which apply_decor searches for on loading. Without a valid
    // shadow the text stays empty.
    if (shadow_res.has_id(d->info->shadow)) rec.shadow = shadow_res[d->info->shadow].code;
    rec.shadow_width = d->info->shadow_width;
    rec.shadow_height = d->info->shadow_height;
    rec.x = d->placed_position.x, rec.y = d->placed_position.y, rec.z = d->placed_position.z;
    rec.angle = d->placed_heading;
    rec.scale = d->scale;
    // Substitutions are numbered from 1 and are written last first.
    for (i32 k = d->substitution_count(); k >= 1; --k)
      rec.swaps.push_back({d->substitution(k)->texture, d->substitution(k)->replacement});
  }
  for (size_t i = city.street_lights.size(); i-- > 0;) {
    const i32 n = i32(city.street_lights[i]);
    // A number left in the city's list after its light has gone is passed over.
    if (!roads::street_light_exists(n)) continue;
    const Vector3 pos = roads::street_light_position(n);
    const u16 type = roads::street_light_type(n);
    s.lights.push_back({pos.x, pos.y, pos.z, roads::street_light_heading(n),
                        street_light_res.has_id(type) ? street_light_res[type].model_name : ""});
  }
  for (size_t i = city.walker_emitters.size(); i-- > 0;)
    if (const WalkerEmitter* e = walker_emitter_array[city.walker_emitters[i]])
      s.emitters.push_back({e->f.x, e->f.y, i32(e->f.capacity_weight), cityfile::emitter_letter_of(e->f.type)});
  for (size_t i = city.city_boxes.size(); i-- > 0;)
    if (const CityBox* box = city_box_array[city.city_boxes[i]])
      s.boxes.push_back({box->box[0], box->box[1], box->box[2], box->box[3], box->box[4], box->box[5]});
  // Gives the occupier with this number if it exists, belongs to this city and is of the wanted
  // kind, and null otherwise.
  const auto mine = [&](i32 o, u8 kind) {
    Occupier* occ = occupier_array[o];
    return occ && occ->city_no == city.city_no && occ->kind == kind ? occ : nullptr;
  };
  // The array is shared by all cities, so every number is tried and mine() picks out this city's.
  // A record matches one kind at most and lands in a single list.
  for (i32 o = occupier_array.size(); o >= 1; --o) {
    if (Occupier* b = mine(o, kBuildingKind)) s.buildings.push_back(building_record(*b->as_building()));
    if (Occupier* b = mine(o, kFirmKind)) s.firms.push_back(firm_record(*b->as_building()));
    if (Occupier* e = mine(o, kEmptySpaceKind)) s.spaces.push_back(space_record(*e->as_empty_space()));
  }
  for (size_t i = city.place_buildings.size(); i-- > 0;) {
    Occupier* o = occupier_array[city.place_buildings[i]];
    if (!o) continue;
    // The place's own data is asked of the view through its interface; the occupier gives just the
    // position and heading.
    const PlaceFileFacts facts = view_api().place_file_facts(city.place_buildings[i]);
    CityFilePlace& p = s.places.emplace_back();
    p.x = u16(o->tile_x);
    p.y = u16(o->tile_y);
    p.facing = occupier_dir8(*o);
    p.setting = facts.setting;
    p.type = facts.type;
    p.has_place = facts.has_place;
    // The remaining fields are written only for a building with a place.
    if (!p.has_place) continue;
    p.script = facts.script;
    // The flags are derived from the texts, so an empty name takes one byte in the file instead of
    // a further 33.
    p.has_name = !facts.name.empty();
    p.name = facts.name;
    p.has_running = !facts.running.empty();
    p.running = facts.running;
  }
  for (size_t i = city.boundary_planes.size(); i-- > 0;) {
    const PlaneEq& p = city.boundary_planes[i];
    s.planes.push_back({p.a, p.b, p.c, p.d});
  }
  return s;
}

// Writes the sections in the very order parse reads them, in the layouts forms_of gives for the
// current version. A change to a field here needs the same change in its reader and a new version,
// or older files will be misread.
void CityFile::write_sections(ByteWriter& w, const CityFileSections& s) {
  // No count goes before the heights or the corner textures; the reader works it out from the
  // width and height in the header.
  for (float h : s.heights) w.put_f32(h);
  // The count is one byte, so the file has room for 255 entries at most.
  w.put_u8(u8(s.palette.size()));
  for (const auto& e : s.palette) put_land_tex(w, e);
  for (const auto& c : s.corner_textures) w.put_bytes(c.data(), 3);
  w.put_u16(0);  // roads come from the scene map
  w.put_u32(u32(s.decors.size()));
  for (const CityFileDecor& d : s.decors) {
    w.put_text(d.folder, 261);
    w.put_text(d.model, 41);
    w.put_text(d.shadow, 9);
    // The order has to match read_decor_v33: the two shadow sizes first, then the five floats of
    // read_placement.
    for (float v : {d.shadow_width, d.shadow_height, d.x, d.y, d.z, d.angle, d.scale}) w.put_f32(v);
    w.put_u16(u16(d.swaps.size()));
    for (const CityFileSwap& swap : d.swaps) {
      w.put_text(swap.texture, 33);
      w.put_text(swap.replacement, 33);
    }
  }
  w.put_u32(0);  // water comes from the scene map
  w.put_u32(u32(s.lights.size()));
  for (const CityFileLight& l : s.lights) {
    for (float v : {l.x, l.y, l.z, l.heading}) w.put_f32(v);
    w.put_text(l.model, 33);
  }
  w.put_u32(u32(s.boxes.size()));
  for (const auto& b : s.boxes)
    for (float v : b) w.put_f32(v);
  put_raw(w, s.buildings);
  put_raw(w, s.firms);
  put_raw(w, s.spaces);
  // The counts of emitters, places and planes are 16 bits and are read back as signed, so a list
  // may have up to 32767 records.
  w.put_u16(u16(s.emitters.size()));
  for (const CityFileEmitter& e : s.emitters) {
    w.put_f32(e.x);
    w.put_f32(e.y);
    w.put_i32(e.weight);
    w.put_u8(e.letter);
  }
  w.put_u16(u16(s.places.size()));
  for (const CityFilePlace& p : s.places) {
    w.put_u16(p.x);
    w.put_u16(p.y);
    w.put_u8(p.facing);
    w.put_u8(p.setting);
    w.put_text(p.type, 33);
    w.put_u8(p.has_place);
    // The record stops here without a place, just as read_places stops after the same byte.
    if (!p.has_place) continue;
    w.put_text(p.script, 261);
    w.put_u8(p.has_name);
    if (p.has_name) w.put_text(p.name, 33);
    w.put_u8(p.has_running);
    if (p.has_running) w.put_text(p.running, 261);
  }
  w.put_u16(u16(s.planes.size()));
  for (const auto& p : s.planes)
    for (float v : p) w.put_f32(v);
}

// Writes the city in the current version whatever version was read before, and sets the header
// members to match what is written. The sections are collected and laid out in memory first, so
// the file is replaced in a single step.
bool CityFile::write(City& city) {
  const CityFileSections s = collect(city);
  header_form = 1;
  version = cityfile::kVersion;
  width = s.width;
  height = s.height;
  ByteWriter w;
  // Header form 1 tells the reader that the width and height follow, which makes the header 8
  // bytes long.
  for (u16 v : {header_form, version, width, height}) w.put_u16(v);
  write_sections(w, s);
  std::string folder = path;
  // A path without a backslash has no folder part, so there is nothing to create.
  if (const size_t cut = folder.find_last_of('\\'); cut != std::string::npos) {
    folder.resize(cut);
    if (!plat::dir_exists(folder.c_str())) plat::create_directory(folder.c_str());
  }
  if (plat::write_file_atomic(path, w.data(), w.size())) return true;
  err.message("Error writing file %s", path);
  return false;
}

// Gives a picker that shows the open dialog and answers with a path relative to the working
// folder, in backslashes, as the model folders are written. It returns false when the user cancels
// or the file cannot be given that way.
CityFilePicker CityFile::dialog_picker() {
  return [](const char* model, const std::string& folder, std::string& picked) {
    plat::OpenFileRequest request;
    request.title = "(^_^) File not exist, please select a new SMO / BDM (^_^)";
    request.filters = {{"SMO (*.SMO)", "*.SMO"}, {"Building Mesh (*.BDM)", "*.BDM"}};
    request.initial_folder = folder;
    request.initial_file = model;
    request.flags = plat::OFN_FILEMUSTEXIST | plat::OFN_HIDEREADONLY;
    std::string path;
    if (!plat::get_open_file_name(request, path)) return false;
    // The dialog may answer with forward slashes, while DecorResolver splits the pick at
    // backslashes.
    for (char& c : path)
      if (c == '/') c = '\\';
    // The error code form does not throw; when it fails, an absolute pick is refused below.
    std::error_code ec;
    std::string working = std::filesystem::current_path(ec).string();
    for (char& c : working)
      if (c == '/') c = '\\';
    // The closing backslash makes the comparison stop at a folder boundary: "\game\" does not
    // match "\gamedata\OAK.SMO". It also leaves the relative path without a leading backslash.
    if (!working.empty() && working.back() != '\\') working += '\\';
    const bool absolute = !path.empty() && path.front() == '\\';
    if (absolute) {
      // A file outside the working folder has no relative path of this kind and is refused. Inside
      // it the prefix is cut off: with "\game\" as the working folder, "\game\ITEM\OAK.SMO"
      // becomes "ITEM\OAK.SMO".
      if (ec || path.size() <= working.size() || !equal_nocase(path.substr(0, working.size()).c_str(), working.c_str()))
        return false;
      path.erase(0, working.size());
    }
    picked = path;
    return true;
  };
}

// Empties the remembered folders, so the next dialog of each form opens in the default folder
// again.
void CityFile::reset_dialog_folders() {
  for (std::string& f : dialog_folders()) f.clear();
}
