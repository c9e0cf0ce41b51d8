/*
 * Turns the text scripts of an archive into a table of fixed-size effect records, looks records up
 * by number or name, and computes their texture shifts and alpha changes at a given time. Loading
 * goes from `init` through `read_script` to the layer readers, which pull tokens strictly in
 * sequence, so one item read too few or too many shifts the meaning of what follows. Lookups need
 * a loaded table, and `deinit` frees the records, their frame lists and the name index together.
 * The curve functions keep no state: they work from the record and the time passed in.
 */
#include "gfx/tex_effect_res.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/file_txt.h"
#include "core/mem.h"
#include "core/res_lx.h"
#include "platform/ascii_text.h"

constinit TexEffectRes tex_effect_res;

// Number 1 is `effects[0]`. Before `init` and after `deinit` the table pointer is null, so the
// result is null for every number. A returned pointer dies with the next `deinit` or repeated
// `init`.
const TexEffect* TexEffectRes::get(i32 id) const {
  if (!effects || id < 1 || id > count) return nullptr;
  return &effects[id - 1];
}

// ---- script reading ----

namespace {

// The tokens of one script. Every read past the end gives an empty token, so
// a short script leaves the remaining fields at zero.
class Script {
 public:
  Script(const void* text, u32 size) : f_(text, size) {}

  bool at_end() { return !f_.has_token(); }
  // Null becomes an empty string, so the number parsers and name comparisons always get valid
  // text; an empty token parses as 0.
  const char* token() {
    const char* t = f_.get_token(1);
    return t ? t : "";
  }
  // A key-value item: the key is not checked.
  const char* value() {
    f_.get_token(1);
    return token();
  }
  i32 int_value() { return i32(std::strtol(value(), nullptr, 10)); }
  float real_value() { return float(std::strtod(value(), nullptr)); }
  float real_token() { return float(std::strtod(token(), nullptr)); }
  // Case matters here, unlike for keywords: "True" counts as false.
  bool true_value() { return std::strcmp(value(), "true") == 0; }
  u32 op_value() { return TexEffectRes::op_value(value()); }
  // An optional item: consumed only when it starts with the keyword.
  bool keyword(const char* k) { return f_.match_token(k); }

 private:
  FileTxt f_;
};

// Optional "<Type>" curve name, then "<Para>1" to "<Para>3" in order; the
// first token that is not the next expected keyword ends the list.
void read_curve(Script& s, const char* type_key, const char* para_key, i32& curve, float params[3]) {
  // Without the type keyword nothing is consumed and the curve stays as it was, which in a zeroed
  // record is type 0 with zero parameters.
  if (!s.keyword(type_key)) return;
  curve = TexEffectRes::curve_type(s.token());
  for (int i = 0; i < 3; ++i) {
    char key[32];
    // For "UShiftPara" this builds "UShiftPara1", "UShiftPara2" and "UShiftPara3" in turn.
    std::snprintf(key, sizeof key, "%s%d", para_key, i + 1);
    if (!s.keyword(key)) break;
    params[i] = s.real_token();
  }
}

u32 address_value(Script& s) { return s.true_value() ? 1 : 3; }

void read_layer_1(Script& s, TexEffect& e, int v, int l) {
  e.alpha_arg1[v][l] = s.op_value();
  e.alpha_arg2[v][l] = s.op_value();
  if (s.keyword("AlphaArg3")) e.alpha_arg3[v][l] = TexEffectRes::op_value(s.token());
  e.alpha_op[v][l] = s.op_value();
  e.color_arg1[v][l] = s.op_value();
  e.color_arg2[v][l] = s.op_value();
  if (s.keyword("ColorArg3")) e.color_arg3[v][l] = TexEffectRes::op_value(s.token());
  e.color_op[v][l] = s.op_value();
  // Without the keyword the value is 1, the same number `op_value` gives for "current".
  e.result_arg[v][l] = s.keyword("ResultArg") ? TexEffectRes::op_value(s.token()) : 1;
  e.extra_arg[v][l] = s.op_value();

  e.frame_duration[v][l] = s.real_value();
  // The count comes before the texture name in the script, so it must be read here although it is
  // used only afterwards.
  const i32 frames = s.int_value();
  copy_text(e.texture_name[v][l], sizeof e.texture_name[v][l], s.value());
  if (frames > 0) {
    // More frames than the record keeps are read and dropped.
    const i32 kept = frames < TexEffectRes::kMaxFrames ? frames : TexEffectRes::kMaxFrames;
    float* times = static_cast<float*>(MEM_ADD(u32(sizeof(float) * kept)));
    // This fill is what counts when the script has no custom list: all frames then share the
    // layer's one duration.
    for (i32 i = 0; i < kept; ++i) times[i] = e.frame_duration[v][l];
    if (s.keyword("LayerSecondsPerFrameCustomBegin")) {
      // Frames the text runs out of keep the written frame duration.
      for (i32 i = 0; i < frames && !s.at_end(); ++i) {
        // The token is taken even when it is not stored. With 70000 frames the last 4464 are
        // consumed this way, so the closing word is still found in its place.
        float t = s.real_token();
        if (i < kept) times[i] = t;
      }
      s.token();  // the closing word
    }
    e.frame_times[v][l] = times;
    e.frame_count[v][l] = kept;
  }

  read_curve(s, "AlphaChangeType", "AlphaChangePara", e.alpha_curve[v][l], e.alpha_params[v][l]);
  read_curve(s, "UShiftType", "UShiftPara", e.u_curve[v][l], e.u_params[v][l]);
  e.u_speed[v][l] = s.real_value();
  e.u_address[v][l] = address_value(s);
  read_curve(s, "VShiftType", "VShiftPara", e.v_curve[v][l], e.v_params[v][l]);
  e.v_speed[v][l] = s.real_value();
  e.v_address[v][l] = address_value(s);

  // The six bump values exist in the script only after "true"; otherwise the next item is the
  // environment-map flag.
  if (s.true_value()) {
    e.bump[v][l] = 1;
    e.bump_mat00[v][l] = s.real_value();
    e.bump_mat01[v][l] = s.real_value();
    e.bump_mat10[v][l] = s.real_value();
    e.bump_mat11[v][l] = s.real_value();
    e.bump_lscale[v][l] = s.real_value();
    e.bump_loffset[v][l] = s.real_value();
  }
  e.env_map[v][l] = s.true_value() ? 1 : 0;
  e.projected[v][l] = s.true_value() ? 1 : 0;
  e.u_offset[v][l] = s.real_value();
  e.v_offset[v][l] = s.real_value();
  e.u_scale[v][l] = s.real_value();
  e.v_scale[v][l] = s.real_value();
}

// Allocates nothing and leaves the fields format 2 lacks untouched, so they stay zero in a zeroed
// record.
void read_layer_2(Script& s, TexEffect& e, int v, int l) {
  copy_text(e.texture_name[v][l], sizeof e.texture_name[v][l], s.value());
  read_curve(s, "UShiftType", "UShiftPara", e.u_curve[v][l], e.u_params[v][l]);
  e.u_speed[v][l] = s.real_value();
  e.u_address[v][l] = address_value(s);
  read_curve(s, "VShiftType", "VShiftPara", e.v_curve[v][l], e.v_params[v][l]);
  e.v_speed[v][l] = s.real_value();
  e.v_address[v][l] = address_value(s);
  e.u_offset[v][l] = s.real_value();
  e.v_offset[v][l] = s.real_value();
  e.u_scale[v][l] = s.real_value();
  e.v_scale[v][l] = s.real_value();
}

// Clearing each pointer lets this run repeatedly on one record, as the scratch record needs
// between layers.
void free_frames(TexEffect& e) {
  for (auto& row : e.frame_times)
    for (float*& p : row) {
      if (p) MEM_DEL(p);
      p = nullptr;
    }
}

// Variants and layers beyond the record are read into a scratch record and
// dropped, so the items after them are read in step.
class Scratch {
 public:
  TexEffect& get() {
    if (!e_) {
      e_.reset(new TexEffect);
      // Plain `new` leaves the fields undefined, and `free_frames` would then delete garbage
      // pointers.
      std::memset(e_.get(), 0, sizeof(TexEffect));
    }
    return *e_;
  }
  // The body runs before the member is destroyed, so the frame lists are freed while the record
  // that points to them still exists.
  ~Scratch() {
    if (e_) free_frames(*e_);
  }

 private:
  std::unique_ptr<TexEffect> e_;
};

i32 clamp_count(i32 n, i32 limit) { return n < 0 ? 0 : n > limit ? limit : n; }

}  // namespace

u32 TexEffectRes::op_value(const char* name) {
  struct Op {
    const char* name;
    u32 value;
  };
  // Operations and arguments share one table, so numbers repeat: "modulate" and "specular" are
  // both 4, and the field that receives the number decides its meaning.
  static constexpr Op kOps[] = {
      {"disable", 1},
      {"arg1", 2},
      {"arg2", 3},
      {"modulate", 4},
      {"modulate2", 5},
      {"modulate4", 6},
      {"add", 7},
      {"addsigned", 8},
      {"addsigned2", 9},
      {"subtract", 10},
      {"addsmooth", 11},
      {"blenddiffusealpha", 12},
      {"blendtexturealpha", 13},
      {"blendfactoralpha", 14},
      {"blendtexturealphapm", 15},
      {"blendcurrentalpha", 16},
      {"premodulate", 17},
      {"modulatealpha_addcolor", 18},
      {"modulatecolor_addalpha", 19},
      {"modulateinvalpha_addcolor", 20},
      {"modulateinvcolor_addalpha", 21},
      {"bumpenvmap", 22},
      {"bumpenvmapluminance", 23},
      {"dotproduct3", 24},
      {"multiplyadd", 25},
      {"lerp", 26},
      {"force_dword", 0x7FFFFFFF},
      {"current", 1},
      {"diffuse", 0},
      {"selectmask", 15},
      {"specular", 4},
      {"temp", 5},
      {"texture", 2},
      {"tfactor", 3},
      {"complement", 18},  // the complement flag with the texture
      {"alphareplicate", 32},
  };
  if (!name) return 0;
  for (const Op& op : kOps)
    if (compare_nocase(name, op.name) == 0) return op.value;
  // An unknown word cannot be told from "diffuse", which is also 0.
  return 0;
}

i32 TexEffectRes::curve_type(const char* name) {
  // The position is the stored type and must match the cases in `curve_value`.
  static constexpr const char* kCurves[] = {"Linear", "Sin", "Cos", "Tan", "Sin^2", "Cos^2", "1/x^2"};
  if (!name) return 0;
  for (i32 i = 0; i < i32(sizeof kCurves / sizeof *kCurves); ++i)
    if (compare_nocase(name, kCurves[i]) == 0) return i;
  return 0;
}

void TexEffectRes::read_script(TexEffect& e, const void* text, u32 size) {
  Script s(text, size);
  s.token();  // the key
  const double version = std::strtod(s.token(), nullptr);
  // Exact comparison works because 1.0 and 2.0 have exact floating-point forms; "1" passes as
  // well, while "1.1" gives 0.
  const int format = version == 1.0 ? 1 : version == 2.0 ? 2 : 0;
  if (format == 0) return;

  Scratch scratch;
  const i32 variants = s.int_value();
  e.variant_count = i16(clamp_count(variants, TexEffect::kVariants));
  copy_text(e.name, sizeof e.name, s.value());

  // The loop runs to the script's own count, not the clamped one, so surplus variants are consumed
  // too; the end-of-text test stops an oversized count.
  for (i32 v = 0; v < variants && !s.at_end(); ++v) {
    const bool kept = v < TexEffect::kVariants;
    TexEffect& rec = kept ? e : scratch.get();
    const i32 rv = kept ? v : 0;
    rec.variant_key[rv] = i16(s.int_value());
    const i32 layers = s.int_value();
    rec.layer_count[rv] = i16(clamp_count(layers, TexEffect::kLayers));
    if (format == 1) {
      rec.base_alpha[rv] = i16(s.int_value());
      rec.variant_param[rv] = s.real_value();
      for (i32 l = 0; l < layers && !s.at_end(); ++l) {
        if (kept && l < TexEffect::kLayers) {
          read_layer_1(s, e, v, l);
        } else {
          TexEffect& x = scratch.get();
          // `read_layer_1` overwrites the frame pointer, so the list of the previous dropped layer
          // must be freed first.
          free_frames(x);
          read_layer_1(s, x, 0, 0);
        }
      }
    } else {
      for (i32 l = 0; l < layers && !s.at_end(); ++l) {
        // Layer number 3 goes to index 2. A word that is not a number gives -1 and lands in the
        // scratch record.
        const i32 target = s.int_value() - 1;  // layers may come in any order
        if (kept && target >= 0 && target < TexEffect::kLayers) {
          read_layer_2(s, e, v, target);
        } else {
          read_layer_2(s, scratch.get(), 0, 0);
        }
      }
    }
  }
}

void TexEffectRes::init() {
  if (loaded) deinit();
  ResLx archive;
  archive.open(kFileName, 1, 0);
  i32 n = archive.rec_count();
  if (n > 0x7FFF) n = 0x7FFF;  // effect numbers are 16-bit
  count = i16(n);
  // `read_script` skips absent optional items, so it relies on this cleared memory.
  effects = n ? static_cast<TexEffect*>(MEM_ADD_CLEAR(u32(sizeof(TexEffect) * n))) : nullptr;
  for (i32 i = 1; i <= n; ++i) {
    TexEffect& e = effects[i - 1];
    e.id = u16(i);
    const u8* data = archive.read(i);
    // An entry without data keeps its slot with an empty name, so later effects keep their
    // numbers.
    if (data) read_script(e, data, archive.rec_size(i));
  }
  archive.close();

  if (n) {
    name_index = static_cast<u16*>(MEM_ADD(u32(sizeof(u16) * n)));
    // Only this list of numbers is sorted. The records stay in archive order, because `get`
    // derives the position from the number.
    for (i32 i = 0; i < n; ++i) name_index[i] = u16(i + 1);
    std::sort(name_index, name_index + n,
              [this](u16 a, u16 b) { return compare_nocase(effects[a - 1].name, effects[b - 1].name) < 0; });
  }
  loaded = 1;
}

void TexEffectRes::deinit() {
  if (!loaded) return;
  // Must precede deleting `effects`, since the records hold the only pointers to the frame lists.
  for (i32 i = 0; i < count; ++i) free_frames(effects[i]);
  if (effects) MEM_DEL(effects);
  if (name_index) MEM_DEL(name_index);
  effects = nullptr;
  name_index = nullptr;
  count = 0;
  loaded = 0;
}

i32 TexEffectRes::find_effect(const char* name) const {
  if (!name || !effects) return 0;
  // Without an index the records are scanned in order, giving the lowest number among equal names;
  // the binary search below may return any of them.
  if (!name_index) {
    for (i32 i = 0; i < count; ++i)
      if (compare_nocase(effects[i].name, name) == 0) return i + 1;
    return 0;
  }
  i32 lo = 0, hi = count - 1;
  while (lo <= hi) {
    const i32 mid = (lo + hi) / 2;
    const int c = compare_nocase(effects[name_index[mid] - 1].name, name);
    if (c == 0) return name_index[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

namespace {

constexpr float kTexEffectResPi = 3.14159265f;

// One period of rate k (per second) runs x from 0 towards 1.
float curve_value(i32 type, float rate, float amplitude, i32 time) {
  // A rate from a file may be anything: no rate (0 or not a number) stands
  // still, and a period longer than any clock value never wraps it.
  if (rate == 0.0f || std::isnan(rate)) return 0.0f;
  // The period in milliseconds. Rate 2 gives 500, so time 1250 leaves 250 and x = 250 * 2 / 1000 =
  // 0.5. With a negative rate and a positive time, x runs from 0 towards -1.
  const float p = 1000.0f / rate;
  // The bound keeps the conversion to an integer defined, even when a tiny rate makes `p`
  // infinite. The substitute, 2^32, exceeds any 32-bit time.
  const i64 period = std::fabs(p) < 4e9f ? i64(p) : p < 0 ? -(i64(1) << 32) : i64(1) << 32;
  // A rate above 1000 per second has no whole-millisecond period.
  if (period == 0) return 0.0f;
  float x = float(i64(time) % period) * rate / 1000.0f;
  switch (type) {
    // Linear ignores the amplitude.
    case 0:
      return x;
    case 1:
      return amplitude * std::sin(2 * kTexEffectResPi * x);
    case 2:
      return amplitude * std::cos(2 * kTexEffectResPi * x);
    case 3:
      return amplitude * std::tan(2 * kTexEffectResPi * x);
    // Uses half the angle of the other trigonometric cases, giving one hump per period with its
    // peak at x = 0.5.
    case 4: {
      float s = std::sin(kTexEffectResPi * x);
      return amplitude * s * s;
    }
    // Uses the full angle, so it peaks twice per period: at x = 0 and x = 0.5, with zeros at 0.25
    // and 0.75.
    case 5: {
      float c = std::cos(2 * kTexEffectResPi * x);
      return amplitude * c * c;
    }
    // A parabola, whatever the curve's name suggests: 0 at x = 0, 0.75 of the amplitude at 0.25,
    // the full amplitude at 0.5, and back towards 0 at 1.
    case 6: {
      float y = (x - 0.5f) / 0.5f;
      return amplitude * (1 - y * y);
    }
    default:
      return 0.0f;
  }
}

// Checks the array bounds, not the record's own counts. An unused slot of a zeroed record has rate
// 0 and so yields 0 anyway.
bool in_record(i32 variant, i32 layer) {
  return variant >= 0 && variant < TexEffect::kVariants && layer >= 0 && layer < TexEffect::kLayers;
}

}  // namespace

// Linear takes its rate from `u_speed`, the other curves from the second parameter; the first is
// the amplitude. A Linear speed of 0.25 repeats every 4000 ms and gives 0.25 at 1000 ms.
float TexEffectRes::u_shift(const TexEffect& e, i32 time, i32 v, i32 l) {
  if (!in_record(v, l)) return 0.0f;
  i32 type = e.u_curve[v][l];
  float rate = type == 0 ? e.u_speed[v][l] : e.u_params[v][l][1];
  return curve_value(type, rate, e.u_params[v][l][0], time);
}

float TexEffectRes::v_shift(const TexEffect& e, i32 time, i32 v, i32 l) {
  if (!in_record(v, l)) return 0.0f;
  i32 type = e.v_curve[v][l];
  float rate = type == 0 ? e.v_speed[v][l] : e.v_params[v][l][1];
  return curve_value(type, rate, e.v_params[v][l][0], time);
}

// With a Linear first parameter of 0.5 the period is 2000 ms, and time 500 gives 0.25.
float TexEffectRes::alpha_change(const TexEffect& e, i32 time, i32 v, i32 l) {
  if (!in_record(v, l)) return 0.0f;
  i32 type = e.alpha_curve[v][l];
  // The alpha curve has no speed of its own: Linear runs at its amplitude.
  float rate = type == 0 ? e.alpha_params[v][l][0] : e.alpha_params[v][l][1];
  return curve_value(type, rate, e.alpha_params[v][l][0], time);
}
