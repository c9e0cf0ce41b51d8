/*
 * Loads texture-coordinate animations from text descriptions and finds them by name. init() clears
 * old data, feeds the archive records and then the .TTI files to read_description(), and last
 * builds the sorted number tables that the lookups search by halving. Within a description, curves
 * are read before animations, because animation entries refer to curves by number. Models own
 * their curves, the resource owns the animations, and the two are linked by 1-based animation
 * numbers. Descriptions added after init() need build_indices() again, since the lookups take
 * their search range from the arrays and not from the tables.
 */
#include "gfx/tex_tran_res.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file_txt.h"
#include "core/mem.h"
#include "core/res_lx.h"
#include "gfx/tex_curve.h"
#include "platform/file_io.h"
#include "platform/ascii_text.h"

constinit TexTranRes tex_tran_res;

namespace {

// The one order for animations: model name, then sub-name, both without regard to case. The sorts
// here and the search in find_anim() must agree on it.
int compare_anims(const TexAnimUV& a, const TexAnimUV& b) {
  int c = compare_nocase(a.name, b.name);
  return c ? c : compare_nocase(a.sub_name, b.sub_name);
}

// The result is the place in the list plus one, which matches the Direct3D address mode numbers:
// CLAMP at place 2 gives 3. An unknown or empty word counts as WRAP, 1.
u32 address_mode(const char* name) {
  static constexpr const char* kNames[] = {"WRAP", "MIRROR", "CLAMP", "BORDER", "MIRRORONCE"};
  for (u32 i = 0; i < 5; ++i)
    if (compare_nocase(name, kNames[i]) == 0) return i + 1;
  return 1;
}

// The tokens of one description; reads past the end give empty tokens.
class Description {
 public:
  Description(const void* text, u32 size) : f_(text, size) {}

  const char* peek() { return f_.get_token(0); }
  // Returns a copy, so the text stays usable while further tokens are read.
  std::string token() {
    const char* t = f_.get_token(1);
    return t ? t : "";
  }
  // Skips the key and returns the token after it.
  std::string value() {
    f_.get_token(1);
    return token();
  }
  // A missing or non-numeric token reads as 0, because strtod finds no number in it; integer()
  // behaves the same way.
  float real() { return float(std::strtod(token().c_str(), nullptr)); }
  i32 integer() { return i32(std::strtol(token().c_str(), nullptr, 10)); }
  // Frame counts and phases are milliseconds; a negative one counts as 0.
  u32 frames() {
    i32 v = integer();
    // A plain cast would turn -5 into 4294967291, a nearly endless duration.
    return v > 0 ? u32(v) : 0;
  }
  // Moves to the section's first item; false when the text has no such section.
  bool section(const char* name) {
    // Each search starts from the top, so the sections may stand in any order in the text.
    f_.rewind();
    if (!f_.find(name)) return false;
    skip_comments();
    return true;
  }
  void skip_comments() {
    for (const char* t = peek(); t && t[0] == ';'; t = peek()) {
      f_.get_token(1);
      // Without a next line the loop must end here, as nothing more can be skipped.
      if (!f_.next_line()) break;
    }
  }
  bool starts(char c) {
    const char* t = peek();
    return t && t[0] == c;
  }
  bool is(const char* text) {
    const char* t = peek();
    return t && std::strcmp(t, text) == 0;
  }

 private:
  FileTxt f_;
};

// Expects the opening brace to be consumed already and consumes the closing one itself. The caller
// owns the returned curve.
TexCurve* tex_tran_res_read_curve(Description& d, const TexTranModel& m, const char* file_name) {
  const std::string type = d.token();
  const char* t = type.c_str();
  TexCurve* c = nullptr;
  if (compare_nocase(t, "CONST") == 0) {
    // Numbers are read into variables first, since the order in which constructor arguments are
    // evaluated is not fixed and the tokens must be taken left to right.
    float base = d.real(), value = d.real();
    c = new TexCurveConst(base, value, 0);
  } else if (compare_nocase(t, "CONST2") == 0) {
    float base = d.real(), value = d.real();
    c = new TexCurveConst(base, value, d.frames());
  } else if (compare_nocase(t, "LINEAR") == 0) {
    float base = d.real(), from = d.real(), to = d.real();
    c = new TexCurveLinear(base, from, to, d.frames());
  } else if (compare_nocase(t, "SIN") == 0 || compare_nocase(t, "COS") == 0) {
    float base = d.real(), cycles = d.real(), amplitude = d.real();
    u32 frames = d.frames(), phase = d.frames();
    if (compare_nocase(t, "SIN") == 0)
      c = new TexCurveSin(base, cycles, amplitude, frames, phase);
    else
      c = new TexCurveCos(base, cycles, amplitude, frames, phase);
  } else if (compare_nocase(t, "COMPOSE") == 0) {
    auto* compose = new TexCurveCompose;
    // Numbers of earlier curves up to the closing brace; one that names no
    // earlier curve is left out.
    while (d.peek() && !d.is("}")) {
      i32 n = d.integer();
      // Numbers are 0-based places in m.curves. The curve being read is not in that list yet, so
      // it can't include itself: as the third curve, "COMPOSE 0 1 2" keeps 0 and 1 and drops 2.
      if (n >= 0 && n < m.curves.size()) compose->add(m.curves[n]);
    }
    d.token();  // "}"
    return compose;
  } else {
    err.fatal("unknown token in %s", file_name);
  }
  d.token();  // the closing token
  return c;
}

}  // namespace

// ---- animations and models ----

TexAnimUV::~TexAnimUV() {
  for (TexTransform* t : entries) delete t;
}

// The three arrays run in parallel: place i in each describes the same entry, so they must grow
// together.
void TexAnimUV::add_entry(TexTransform* transform, u32 material_number, u32 stage_number) {
  entries.push_back(transform);
  material.push_back(material_number);
  stage.push_back(stage_number);
}

TexAnimUV* TexTranModel::get_anim(i16 number, const char* sub_name) const {
  // A lone animation is returned whatever its sub-name is; the sub-name asked for is not looked
  // at.
  if (anim_ids.size() == 1) return (number == 0 || number == 1) ? tex_tran_res.anim(i32(anim_ids[0])) : nullptr;
  const char* want = sub_name ? sub_name : "";
  i32 lo = 0, hi = anim_ids.size() - 1;
  while (lo <= hi) {
    const i32 mid = (lo + hi) / 2;
    TexAnimUV* a = tex_tran_res.anim(i32(anim_ids[mid]));
    // Comparing sub-names alone is enough: the list is sorted by name first, but the animations of
    // one model all carry that model's name. An empty list skips the loop and gives null.
    const int c = compare_nocase(a->sub_name, want);
    if (c == 0) return a;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

void TexTranModel::clear() {
  anim_ids.release();
  for (TexCurve* c : curves) delete c;
  curves.release();
}

// ---- the resource ----

TexAnimUV* TexTranRes::new_anim(TexTranModel& m) {
  auto* a = new TexAnimUV;
  anims.push_back(a);
  // Taken after the append, which makes it 1-based: the first animation gets 1, and anim(1) reads
  // place 0.
  a->index = u32(anims.size());
  copy_text(a->name, sizeof a->name, m.name);
  a->kind = m.kind;
  m.anim_ids.push_back(a->index);
  return a;
}

void TexTranRes::read_description(const void* text, u32 size, const char* file_name) {
  models.emplace_back();
  const i32 slot = models.size() - 1;
  Description d(text, size);

  // Without a header the version stays 0, so entries are read in the short form.
  if (d.section("[HEADER]")) models[slot].version = float(std::strtod(d.value().c_str(), nullptr));
  if (d.section("[MODEL]")) {
    TexTranModel& m = models[slot];
    copy_text(m.name, sizeof m.name, d.value().c_str());
    d.skip_comments();
    const std::string kind = d.value();
    // An empty kind word is no problem: kind[0] is then the terminating zero, and the kind becomes
    // 1.
    m.kind = (kind[0] == 'S' || kind[0] == 's') ? 0 : 1;
  } else {
    models[slot].kind = 1;
  }
  // Both sides are floats, so the text "1.1" compares equal. The flag decides whether four more
  // tokens are read per entry, and a wrong choice would shift every token after them.
  const bool extended = models[slot].version == 1.1f;

  if (d.section("[CURVE]")) {
    for (;;) {
      d.skip_comments();
      const char* t = d.peek();
      if (!t) break;
      if (std::strcmp(t, "[/CURVE]") == 0) break;
      // Another section heading before [/CURVE] means the list was never closed.
      if (t[0] == '[') err.fatal("syntax error in %s", file_name);
      d.token();  // "{"
      TexCurve* c = tex_tran_res_read_curve(d, models[slot], file_name);
      TexTranModel& m = models[slot];
      // Appended in file order, since the place in this list is the number that COMPOSE and the
      // animation entries use.
      m.curves.push_back(c);
    }
  }

  if (d.section("[ANIMUV]")) {
    for (;;) {
      d.skip_comments();
      const char* t = d.peek();
      if (!t || std::strcmp(t, "[/ANIMUV]") == 0) break;
      if (t[0] == '[') err.fatal("syntax error in %s", file_name);
      if (t[0] != '(' && t[0] != '{') break;  // anything else ends the list
      TexAnimUV* a = new_anim(models[slot]);
      // A header takes four tokens: "(", a word that is ignored, the sub-name and ")". Without one
      // the sub-name stays empty. The loop below takes all entries that follow, so an unnamed
      // animation can only be the first of the section.
      if (t[0] == '(') {
        d.token();
        d.token();
        copy_text(a->sub_name, sizeof a->sub_name, d.token().c_str());
        d.token();
      }
      for (;;) {
        d.skip_comments();
        if (!d.starts('{')) break;
        d.token();
        const u32 material = u32(d.integer());
        const u32 stage = u32(d.integer());
        const i32 u = d.integer(), v = d.integer();
        const TexTranModel& m = models[slot];
        // A curve number outside the list, such as -1, leaves that axis with a null curve.
        auto* tr = new TexTransform(u >= 0 && u < m.curves.size() ? m.curves[u] : nullptr,
                                    v >= 0 && v < m.curves.size() ? m.curves[v] : nullptr);
        if (extended) {
          tr->loop_u = d.integer() > 0 ? 1 : 0;
          tr->loop_v = d.integer() > 0 ? 1 : 0;
          tr->address_u = address_mode(d.token().c_str());
          tr->address_v = address_mode(d.token().c_str());
        }
        d.token();  // the closing token
        a->add_entry(tr, material, stage);
      }
    }
  }

  TexTranModel& m = models[slot];
  // get_anim() searches this list by halving, so it must be sorted once all animations are in.
  std::sort(m.anim_ids.begin(), m.anim_ids.end(),
            [this](u32 x, u32 y) { return compare_anims(*anim(i32(x)), *anim(i32(y))) < 0; });
  m.index = u32(models.size());
}

void TexTranRes::read_folder(const char* folder) {
  char pattern[600];
  plat::FindFile find;
  plat::FileInfo info;
  std::snprintf(pattern, sizeof pattern, "%s*%s", folder, ".TTI");
  for (bool ok = find.first(pattern, info); ok; ok = find.next(info)) {
    // A folder whose name matches the pattern is passed over here; the second search visits it.
    if (info.is_dir()) continue;
    std::string path = std::string(folder) + info.name;
    std::vector<u8> text;
    if (!plat::read_whole_file(path.c_str(), text)) err.fatal("Error reading file %s", path.c_str());
    read_description(text.data(), u32(text.size()), path.c_str());
  }
  find.close();
  std::snprintf(pattern, sizeof pattern, "%s*", folder);
  std::vector<std::string> subfolders;
  // Names are gathered first and the search is closed before going deeper. The "." and ".."
  // entries must be left out, or the recursion would never end.
  for (bool ok = find.first(pattern, info); ok; ok = find.next(info))
    if (info.is_dir() && info.name != "." && info.name != "..") subfolders.push_back(info.name);
  find.close();
  for (const std::string& sub : subfolders) {
    char path[600];
    std::snprintf(path, sizeof path, "%s%s\\", folder, sub.c_str());
    read_folder(path);
  }
}

void TexTranRes::init() {
  // Makes a repeated init() a reload instead of adding everything a second time.
  deinit();
  if (plat::file_exists(kArchiveName)) {
    ResLx archive;
    archive.open(kArchiveName, 1, 0);
    for (i32 i = 1; i <= archive.rec_count(); ++i) {
      // The record buffer belongs to the archive; the reader copies what it keeps.
      if (const u8* data = archive.read(i)) read_description(data, archive.rec_size(i), kArchiveName);
    }
    archive.close();
  }
  if (plat::dir_exists(kFolder)) read_folder(kFolder);
  build_indices();
}

// Fills each table with the numbers 1 to count and sorts the numbers, leaving the arrays in place,
// so the numbers stored in models and animations stay valid. An empty array gets no table.
void TexTranRes::build_indices() {
  if (anim_index) MEM_DEL(anim_index);
  if (model_index) MEM_DEL(model_index);
  anim_index = model_index = nullptr;
  const i32 anim_count = anims.size(), model_count = models.size();
  if (anim_count) {
    anim_index = static_cast<u32*>(MEM_ADD(u32(sizeof(u32) * anim_count)));
    for (i32 i = 0; i < anim_count; ++i) anim_index[i] = u32(i + 1);
    std::sort(anim_index, anim_index + anim_count,
              [this](u32 x, u32 y) { return compare_anims(*anim(i32(x)), *anim(i32(y))) < 0; });
  }
  if (model_count) {
    model_index = static_cast<u32*>(MEM_ADD(u32(sizeof(u32) * model_count)));
    for (i32 i = 0; i < model_count; ++i) model_index[i] = u32(i + 1);
    std::sort(model_index, model_index + model_count,
              [this](u32 x, u32 y) { return compare_nocase(model(i32(x))->name, model(i32(y))->name) < 0; });
  }
}

void TexTranRes::deinit() {
  // Animations go first, as their transforms were built on curves that the models delete below.
  for (TexAnimUV* a : anims) delete a;
  anims.release();
  if (anim_index) MEM_DEL(anim_index);
  if (model_index) MEM_DEL(model_index);
  anim_index = model_index = nullptr;
  // The curves are raw pointers, so each model must delete its own before the array is released.
  for (TexTranModel& m : models) m.clear();
  models.release();
}

// The result points into the models array itself, so it should not be kept while descriptions are
// added or after deinit().
TexTranModel* TexTranRes::find_model(const char* name, i32) const {
  if (!name) return nullptr;
  if (!model_index) {
    // Before the table is built, a plain walk in load order finds the first match.
    for (i32 i = 1; i <= models.size(); ++i)
      if (compare_nocase(model(i)->name, name) == 0) return model(i);
    return nullptr;
  }
  i32 lo = 0, hi = models.size() - 1;
  while (lo <= hi) {
    const i32 mid = (lo + hi) / 2;
    TexTranModel* m = model(i32(model_index[mid]));
    const int c = compare_nocase(m->name, name);
    if (c == 0) return m;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

TexAnimUV* TexTranRes::find_anim(const char* name, u16, const char* sub_name) const {
  if (!name) return nullptr;
  if (!anim_index) {
    for (TexAnimUV* a : anims) {
      if (compare_nocase(a->name, name) == 0 && (!sub_name || compare_nocase(a->sub_name, sub_name) == 0)) return a;
    }
    return nullptr;
  }
  // The unnamed animation has an empty sub-name, so null is searched as an empty text.
  const char* want = sub_name ? sub_name : "";
  i32 lo = 0, hi = anims.size() - 1;
  while (lo <= hi) {
    const i32 mid = (lo + hi) / 2;
    TexAnimUV* a = anim(i32(anim_index[mid]));
    int c = compare_nocase(a->name, name);
    // The sub-name only decides between equal names, the same order the table was sorted in.
    if (c == 0) c = compare_nocase(a->sub_name, want);
    if (c == 0) return a;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}
