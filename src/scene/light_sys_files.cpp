// The light files of a city map: keyframes (".lgt"), their scattering
// blocks (".sca") and the day schedule (the ".DAY" record of the map's scene
// archive). Every value follows one label token, which is not checked. The
// files can be replaced by players, so counts are checked and a file that
// ends early is refused with a fatal report naming it.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/angle.h"
#include "core/err.h"
#include "core/file_txt.h"
#include "core/res_lx.h"
#include "platform/ascii_text.h"
#include "scene/light_sys.h"

namespace {

// Radians in one degree: the yaw and pitch in the light text are degrees and are stored as
// radians, so 90 becomes about 1.5708.
constexpr float kDegrees = 0.017453292519943295f;
constexpr i32 kMaxKeyframes = 32767;  // numbered by i16
// LightSys keeps its current_entry as an i16, so a longer schedule could not be numbered.
constexpr i32 kMaxEntries = 32767;

// Label-value pairs of one text, each read refusing an early end.
class LabelledValues {
 public:
  // Keeps the reference and the pointer without copying either, so the text and the report name
  // must outlive this object.
  LabelledValues(FileTxt& txt, const char* where) : txt_(txt), where_(where) {}

  // Skips one token as the label and returns the next. `what` only goes into the report and is not
  // compared with the label. Since ended() does not return, a caller never gets null.
  const char* value(const char* what) {
    if (!txt_.get_token()) ended(what);
    const char* v = txt_.get_token();
    if (!v) ended(what);
    return v;
  }
  // Text without digits gives 0. Clamping matters where long is wider than i32: 4294967297 becomes
  // INT_MAX and fails the later range checks, while a plain cast would turn it into 1 and pass.
  i32 integer(const char* what) {
    const long v = std::strtol(value(what), nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : i32(v));
  }
  float decimal(const char* what) { return float(std::strtod(value(what), nullptr)); }
  // The rest of the label's line, or the whole next line when nothing
  // follows the label; 63 characters kept, the rest of the line skipped.
  void name(char* out, const char* what) {
    if (!txt_.get_token()) ended(what);
    const char* c = txt_.cursor();
    while (FileTxt::is_separator(*c)) ++c;
    // A carriage return right after the label means the name stands on the next line; otherwise it
    // starts at the first character that is no separator.
    if (*c == '\r') {
      txt_.next_line();
      c = txt_.cursor();
    }
    if (*c == FileTxt::kEnd) ended(what);
    // `out` must hold kNameSize bytes. The terminator forced at the last index of that size keeps
    // the copy within it, whatever read_line left in the buffer.
    char line[LightKeyframe::kNameSize + 1];
    txt_.read_line(line, LightKeyframe::kNameSize);
    line[LightKeyframe::kNameSize - 1] = 0;
    std::strcpy(out, line);
  }
  // `fmt` must take exactly one integer. The finished text is cut to 159 characters, then reported
  // behind the file's name.
  [[noreturn]] void refuse(const char* fmt, i32 value) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, value);
    err.fatal("%s: %s", where_, text);
  }

 private:
  [[noreturn]] void ended(const char* what) { err.fatal("%s: the file ends before the %s", where_, what); }

  FileTxt& txt_;
  const char* where_;
};

}  // namespace

// Turns the sun angle into a direction in the x-z plane: 0 degrees gives x 0 and z -1, 90 degrees
// gives x 1 and z 0. The y component is left alone, so the caller has to set it.
void set_sun_angle_direction(ScatteringParams& s, float degrees) {
  Angle a;
  a.set_degrees(degrees);
  s.sun_direction[0] = a.sin();
  s.sun_direction[2] = -a.cos();
}

// The .lgt text must be read first, because its keyframe count decides how many blocks are taken
// from the .sca text. The two are matched by position alone. The old set of keyframes is released
// before the new one is read.
void LightSys::parse_keyframes(FileTxt& lgt, const char* lgt_name, FileTxt& sca, const char* sca_name, bool special) {
  LabelledValues in(lgt, lgt_name);
  const i32 n = in.integer("light count");
  if (n < 0 || n > kMaxLights) in.refuse("light count %d outside 0 to 9", n);
  const i32 k = in.integer("keyframe count");
  if (k < 0 || k > kMaxKeyframes) in.refuse("keyframe count %d outside 0 to 32767", k);

  HeapArray<LightKeyframe>& frames = special ? special_keyframes : common_keyframes;
  frames.release();
  frames.resize(k);
  for (i32 f = 0; f < k; ++f) {
    LightKeyframe& kf = frames[f];
    kf.light_count = u16(n);
    for (i32 i = 0; i < n; ++i) {
      LightRecord& l = kf.lights[i];
      l.on = u8(in.integer("on flag") != 0);
      // In a common file a light that is off has nothing but its flag, so reading further would
      // swallow the next light's values. A special file carries the full record for every light.
      if (!l.on && !special) continue;
      char name[LightKeyframe::kNameSize];
      in.name(name, "light name");
      // The keyframe has no name of its own in the text: it takes that of its last light that is
      // on. With B and C on, in that order, it is called C.
      if (l.on) std::strcpy(kf.name, name);
      const i32 type = in.integer("type code");
      if (!special && type != 0 && type != 1) in.refuse("a light that is on has the type code %d (0 or 1)", type);
      l.type_code = u8(type);
      // Colours are whole numbers in the text; a fraction is dropped, so 0.5 would be read as 0.
      for (float& c : l.color) c = float(in.integer("colour"));
      l.yaw = in.decimal("yaw") * kDegrees;
      l.pitch = in.decimal("pitch") * kDegrees;
    }
  }
  // Only the common file sets the number of scene lights; reading the special file leaves it as it
  // was.
  if (!special) light_count = i16(n);

  LabelledValues sc(sca, sca_name);
  for (LightKeyframe& kf : frames) {
    ScatteringParams& s = kf.scattering;
    s.reset();
    char title[LightKeyframe::kNameSize];
    // Read to get past it; the title is not compared with the keyframe's name.
    sc.name(title, "block title");
    s.rayleigh_scale = sc.decimal("Rayleigh scale");
    s.mie_scale = sc.decimal("Mie scale");
    s.term_multiplier = sc.decimal("in-scatter scale");
    s.hg_g = sc.decimal("phase asymmetry");
    s.distance_scale = sc.decimal("extinction scale");
    s.sun_color.r = sc.decimal("sun colour");
    s.sun_color.g = sc.decimal("sun colour");
    s.sun_color.b = sc.decimal("sun colour");
    s.sun_color.a = 100.0f;
    // These values are read to keep the place in the text and then replaced: y becomes 0, x and z
    // come from the sun angle that follows.
    for (float& d : s.sun_direction) d = sc.decimal("sun direction");
    s.spare = sc.decimal("sun angle");
    s.sun_direction[1] = 0;
    set_sun_angle_direction(s, s.spare);
  }
}

// The common keyframes must be loaded before this, since each entry's keyframe name is turned into
// its number at once and an unknown name is fatal.
void LightSys::parse_day(FileTxt& day, const char* where) {
  LabelledValues in(day, where);
  const i32 e = in.integer("entry count");
  if (e <= 0) in.refuse("the schedule has %d entries", e);
  if (e > kMaxEntries) in.refuse("entry count %d above 32767", e);
  // The four numbers are dropped, but skipping the reads would shift every later value.
  for (int i = 0; i < 4; ++i) in.decimal("header value");
  char unused[LightKeyframe::kNameSize];
  in.name(sky_model_name, "sky model name");
  in.name(unused, "header name");
  in.name(unused, "header name");
  entries.release();
  entries.resize(e);
  for (DayEntry& entry : entries) {
    char name[LightKeyframe::kNameSize];
    in.name(name, "keyframe name");
    // The cast loses nothing: parse_keyframes refuses more than 32767 keyframes. 0 is free to mean
    // "not found" because numbering starts at 1.
    entry.keyframe = i16(find_keyframe(name));
    if (entry.keyframe == 0) err.fatal("%s: no common keyframe is named \"%s\"", where, name);
    entry.start = in.decimal("start minute");
    entry.duration = in.decimal("duration");
  }
}

void LightSys::read_light_files(const char* name, bool special) {
  // The strings are named locals because the parser keeps their character pointers for its reports
  // until it returns.
  const std::string base = std::string("MAP\\") + name;
  const std::string lgt_name = base + ".lgt", sca_name = base + ".sca";
  FileTxt lgt(lgt_name.c_str());
  FileTxt sca(sca_name.c_str());
  parse_keyframes(lgt, lgt_name.c_str(), sca, sca_name.c_str(), special);
}

void LightSys::read_keyframes(const char* name) { read_light_files(name, false); }

void LightSys::read_special_keyframes() { read_light_files("special", true); }

// The archive map picks the file and the map picks the record in it: map "Town" with archive map
// "Base" reads TOWN.DAY from MAP\Base\Base_Base.res.
void LightSys::read_day(const char* map_name, const char* archive_map) {
  const char* m = archive_map ? archive_map : map_name;
  const std::string path = std::string("MAP\\") + m + "\\" + m + "_" + m + ".res";
  std::string record = std::string(map_name) + ".day";
  for (char& c : record)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  ResLx archive;
  archive.open(path.c_str(), 0, 0);
  u32 size = 0;
  File* file = archive.seek_name(record.c_str(), &size);
  if (!file) err.fatal("%s: the record %s is missing", path.c_str(), record.c_str());
  FileTxt day(*file, size);
  const std::string where = path + " " + record;
  parse_day(day, where.c_str());
}

i32 LightSys::find_keyframe(const char* name) const {
  for (i32 i = 0; i < common_keyframes.size(); ++i)
    if (equal_nocase(common_keyframes[i].name, name)) return i + 1;
  return 0;
}

// A miss is -1 here and 0 in find_keyframe, so the two results need different tests.
i32 LightSys::find_special_keyframe(const char* name) const {
  for (i32 i = 0; i < special_keyframes.size(); ++i)
    if (equal_nocase(special_keyframes[i].name, name)) return i + 1;
  return -1;
}
