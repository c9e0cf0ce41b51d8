/*
 * Turns a line-based text of bones, clips and keys into animation files. The parser fills an
 * AnimSource statement by statement, and its order matters: a parent stands above its children, a
 * bone above its keys, and a clip above the keys that belong to it. The AM2 step then samples each
 * clip, composes the bones' local transforms from parent to child and stores the results as keys,
 * while the AM3 step passes on names and parent links. If the source asks for it, the two written
 * files are loaded back from disk and saved in compiled form.
 */
#include "lib/anim_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/file.h"
#include "mesh/bone_tree.h"
#include "lib/source_axes.h"
#include "lib/text_lines.h"
#include "platform/bytes.h"

namespace fs = std::filesystem;

namespace kvtools {

namespace {

constexpr const char* kSourceSuffix = ".anim";
// Degrees to radians: 90 becomes about 1.5708.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Knows only the line number; build_anim_source puts the file name in front.
[[noreturn]] void fault(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Handles one statement at a time. line() sets ln_ and w_, which the helpers read, and w_ points
// into the caller's words, so it is good only during that call. finish() must follow the last
// statement.
class Parser {
 public:
  explicit Parser(AnimSource& out) : out_(out) {}

  void line(size_t number, const std::vector<std::string>& w) {
    ln_ = number;
    w_ = &w;
    // The words must not be empty; the first one names the statement.
    const std::string& op = w[0];
    if (op == "bone") {
      bone();
    } else if (op == "clip") {
      clip();
    } else if (op == "key") {
      key();
    } else if (op == "colour") {
      need(6, 6);
      // Colour and alpha times are stored on the set's line, unlike bone keys: time 250 in a clip
      // starting at 1000 is kept as 1250.
      const float t = clip_time(2);
      colors(integer(1)).push_back(ColorKey{t, real(3), real(4), real(5)});
    } else if (op == "alpha") {
      need(4, 4);
      const float t = clip_time(2);
      alphas(integer(1)).push_back(AlphaKey{t, real(3)});
    } else if (op == "compiled") {
      need(1, 1);
      out_.compiled = true;
    } else {
      fault(ln_, "unknown statement '" + op + "'");
    }
  }

  void finish() {
    for (AnimSourceClip& c : out_.clips) {
      // Bones may be declared after a clip or its last key, so the lists are brought to the final
      // bone count only now.
      c.keys.resize(out_.bones.size());
      for (std::vector<AnimSourceKey>& keys : c.keys)
        std::stable_sort(keys.begin(), keys.end(),
                         [](const AnimSourceKey& a, const AnimSourceKey& b) { return a.time < b.time; });
    }
    // These lists hold the keys of all clips together, so clips given out of time order are merged
    // here. The stable sort keeps source order for equal times.
    auto by_time = [](const auto& a, const auto& b) { return a.time < b.time; };
    for (auto& t : out_.colors) std::stable_sort(t.begin(), t.end(), by_time);
    for (auto& t : out_.alphas) std::stable_sort(t.begin(), t.end(), by_time);
  }

 private:
  // The limits count the statement word itself, the message does not: need(4, 5) reports "3 or 4
  // values".
  void need(size_t lo, size_t hi) const {
    if (w_->size() < lo || w_->size() > hi)
      fault(ln_, "'" + (*w_)[0] + "' takes " + std::to_string(lo - 1) +
                     (hi > lo ? " or " + std::to_string(hi - 1) : std::string()) + " values");
  }
  i32 integer(size_t i) const {
    long v = 0;
    // The upper limit also bounds how far a material number can grow the colour and alpha lists.
    if (!parse_int((*w_)[i], v) || v < 0 || v > 0xFFFF) fault(ln_, "\"" + (*w_)[i] + "\" is not a number 0-65535");
    return i32(v);
  }
  float real(size_t i) const {
    float v = 0;
    if (!parse_real((*w_)[i], v)) fault(ln_, "\"" + (*w_)[i] + "\" is not a number");
    return v;
  }
  std::array<float, 3> triple(size_t i) const { return {real(i), real(i + 1), real(i + 2)}; }

  void bone() {
    need(6, 6);
    const std::string& name = (*w_)[1];
    if (name.empty() || name.size() > 50) fault(ln_, "bone names have 1 to 50 characters");
    if (find_bone(name) >= 0) fault(ln_, "bone \"" + name + "\" is already there");
    const std::string& parent = (*w_)[2];
    // The parent is looked up before the new bone is added, so its index is always lower and a
    // bone cannot be its own parent. anim_source_am2 relies on this order.
    out_.bones.push_back({name, parent == "-" ? -1 : bone_index(parent), triple(3)});
  }

  i32 find_bone(const std::string& name) const {
    for (size_t i = 0; i < out_.bones.size(); ++i)
      if (out_.bones[i].name == name) return i32(i);
    return -1;
  }
  i32 bone_index(const std::string& name) const {
    const i32 i = find_bone(name);
    if (i < 0) fault(ln_, "no bone \"" + name + "\" above");
    return i;
  }

  void clip() {
    need(4, 5);
    AnimSourceClip c;
    c.name = (*w_)[1];
    if (c.name.empty() || c.name.size() > 50) fault(ln_, "clip names have 1 to 50 characters");
    c.start = real(2);
    c.end = real(3);
    // Written as a negation so that a NaN is refused too. Equal start and end are allowed.
    if (!(c.end >= c.start)) fault(ln_, "a clip ends at or after its start");
    if (w_->size() == 5) {
      long v = 0;
      if (!parse_int((*w_)[4], v)) fault(ln_, "\"" + (*w_)[4] + "\" is not a whole number");
      c.value = i32(v);
    }
    out_.clips.push_back(std::move(c));
  }

  AnimSourceClip& current_clip() const {
    if (out_.clips.empty()) fault(ln_, "'" + (*w_)[0] + "' comes after a 'clip' line");
    return out_.clips.back();
  }

  // A time within the current clip; the result is on the set's line.
  float clip_time(size_t i) const {
    const AnimSourceClip& c = current_clip();
    const float t = real(i);
    // The end is included: in a clip from 1000 to 1500, time 500 passes and 501 fails.
    if (!(t >= 0 && c.start + t <= c.end)) fault(ln_, "times run from 0 to the clip's length");
    return c.start + t;
  }

  void key() {
    need(6, 9);
    // need() checks only the range, so 7 or 8 words, an incomplete translation, are caught here.
    if (w_->size() != 6 && w_->size() != 9) fault(ln_, "a key is: key BONE TIME RX RY RZ [TX TY TZ]");
    AnimSourceClip& c = current_clip();
    const i32 b = bone_index((*w_)[1]);
    AnimSourceKey k;
    // clip_time checks the limits but returns a time on the set's line; bone keys are kept
    // relative to the clip.
    k.time = clip_time(2) - c.start;
    k.angles = triple(3);
    if (w_->size() == 9) k.translation = triple(6);
    // Bones may have been added since this clip's last key, so the index could lie past the end
    // without this.
    if (c.keys.size() < out_.bones.size()) c.keys.resize(out_.bones.size());
    c.keys[size_t(b)].push_back(k);
  }

  std::vector<ColorKey>& colors(i32 m) {
    // Material numbers may skip: a first key for material 3 makes lists 0 to 3, the first three
    // empty.
    if (out_.colors.size() <= size_t(m)) out_.colors.resize(size_t(m) + 1);
    return out_.colors[size_t(m)];
  }
  std::vector<AlphaKey>& alphas(i32 m) {
    if (out_.alphas.size() <= size_t(m)) out_.alphas.resize(size_t(m) + 1);
    return out_.alphas[size_t(m)];
  }

  AnimSource& out_;
  size_t ln_ = 0;
  const std::vector<std::string>* w_ = nullptr;
};

std::array<float, 3> lerp(const std::array<float, 3>& a, const std::array<float, 3>& b, float f) {
  return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

// A bone's local transform at clip time t: its keys' angles and
// translation moving linearly between keys, held before the first and
// after the last; the rest pose without keys.
Matrix4 local_at(const AnimSource& s, const std::vector<AnimSourceKey>& keys, size_t bone, float t) {
  const AnimSourceBone& b = s.bones[bone];
  std::array<float, 3> offset = b.rest;
  // Rest positions count from the model's origin, so the parent's is taken off: a child at height
  // 14 under a parent at 10 gets an offset of 4.
  if (b.parent >= 0)
    for (int i = 0; i < 3; ++i) offset[size_t(i)] -= s.bones[size_t(b.parent)].rest[size_t(i)];
  std::array<float, 3> angles{}, move = offset;
  // A key without a translation stands for the rest offset, so a neighbour that has one blends to
  // or from rest.
  auto translation_of = [&](const AnimSourceKey& k) { return k.translation ? *k.translation : offset; };
  if (!keys.empty()) {
    // Finds the first key at or after t. Of two keys with the same time, the first gives the pose
    // at that moment and the second the start of the motion after it.
    size_t hi = 0;
    while (hi < keys.size() && keys[hi].time < t) ++hi;
    if (hi == 0 || hi == keys.size()) {
      const AnimSourceKey& k = keys[hi == 0 ? 0 : keys.size() - 1];
      angles = k.angles;
      move = translation_of(k);
    } else {
      const AnimSourceKey& a = keys[hi - 1];
      const AnimSourceKey& c = keys[hi];
      // With keys at 0 and 400, t = 100 gives 0.25.
      const float f = c.time > a.time ? (t - a.time) / (c.time - a.time) : 1.0f;
      angles = lerp(a.angles, c.angles, f);
      move = lerp(translation_of(a), translation_of(c), f);
    }
  }
  Matrix4 rx, ry, rz;
  matrix_rotation_x(rx, angles[0] * kDegrees);
  matrix_rotation_y(ry, angles[1] * kDegrees);
  matrix_rotation_z(rz, angles[2] * kDegrees);
  Matrix4 m = rx * ry * rz;
  m._41 = move[0], m._42 = move[1], m._43 = move[2];
  return m;
}

void set_mtime_after(const fs::path& file, const fs::path& a, const fs::path& b) {
  // An equal time counts as not newer, so the file is then moved one second past the later of the
  // two.
  const fs::file_time_type newest = std::max(fs::last_write_time(a), fs::last_write_time(b));
  if (fs::last_write_time(file) <= newest) fs::last_write_time(file, newest + std::chrono::seconds(1));
}

}  // namespace

AnimSource parse_anim_source(const std::string& text) {
  AnimSource out;
  Parser parser(out);
  for_each_statement(text, [&](size_t number, const std::vector<std::string>& w) { parser.line(number, w); });
  parser.finish();
  return out;
}

Am2File anim_source_am2(const AnimSource& s) {
  Am2File file;
  const size_t bones = s.bones.size();
  file.tracks.resize(bones);
  // The game turns the keys relative to the parent bone by pairing each
  // key with the parent's first key at or after its time, so a clip that
  // starts where another ends would take the other clip's pose there: such
  // a clip starts a moment later in the file.
  constexpr float kAfterTheOther = 1.0f;  // ms
  std::set<float> written;
  for (const AnimSourceClip& c : s.clips) {
    float start = c.start;
    // With clips 0-1000 and 1000-2000, the second starts at 1001. A clip shorter than the shift
    // stays put, as it would otherwise start after its end.
    if (written.count(start) && c.end - c.start >= kAfterTheOther) start += kAfterTheOther;
    file.clips.push_back({c.name, c.value, start, c.end});
    // The set sorts the times and drops duplicates; both ends are always in it, so a clip without
    // keys still gets the rest pose.
    std::set<float> times{0.0f, c.end - c.start};
    for (const std::vector<AnimSourceKey>& keys : c.keys)
      for (const AnimSourceKey& k : keys) times.insert(k.time);
    static const std::vector<AnimSourceKey> kNone;
    float last = -1;
    for (float t : times) {
      // In a clip moved by 1 ms, times 0 and 0.5 both land on the new start. The first is kept, so
      // the clip still opens with its pose at time 0.
      const float at = std::max(c.start + t, start);
      if (at == last) continue;
      last = at;
      written.insert(at);
      // Parents come before their children, so one pass composes the tree.
      std::vector<Matrix4> world(bones);
      for (size_t b = 0; b < bones; ++b) {
        const Matrix4 local = local_at(s, b < c.keys.size() ? c.keys[b] : kNone, b, t);
        const i32 parent = s.bones[b].parent;
        world[b] = parent >= 0 ? local * world[size_t(parent)] : local;
        // Axes are converted after composing, so parent and child are multiplied in the same
        // source axes.
        file.tracks[b].keys.push_back(matrix_key(at, source_to_model(world[b])));
      }
    }
  }
  // The two lists grow separately, so the longer one sets the count and the checks below guard the
  // shorter.
  const size_t materials = std::max(s.colors.size(), s.alphas.size());
  if (materials) {
    AnimBlockSpec block;
    block.materials.resize(materials);
    for (size_t m = 0; m < materials; ++m) {
      if (m < s.colors.size()) block.materials[m].colors = s.colors[m];
      if (m < s.alphas.size()) block.materials[m].alphas = s.alphas[m];
    }
    file.blocks.push_back(std::move(block));
  }
  return file;
}

Am3File anim_source_am3(const AnimSource& s) {
  std::vector<std::string> names;
  std::vector<i32> parents;
  for (const AnimSourceBone& b : s.bones) {
    names.push_back(b.name);
    parents.push_back(b.parent);
  }
  return bone_tree_file(names, parents);
}

Bytes compile_anim_set(const fs::path& am2, const fs::path& am3) {
  // The bone names are shared state: they are set up and released here only if the caller had not
  // done so.
  const bool own_names = !bone_name_res.initialised();
  if (own_names) bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  FileMem am2_file, am3_file;
  am2_file.open(am2.c_str());
  am3_file.open(am3.c_str());
  const std::string folder = am2.parent_path().string() + "/";
  ByteWriter out;
  bool written = false;
  {
    // The inner block destroys the set before the bone names are released.
    AnimDef set;
    set.load_from_streams(am2_file, &am3_file, folder.c_str(), am2.stem().c_str(), false);
    written = set.write_compiled(out);
  }
  if (own_names) bone_name_res.deinit();
  if (!written) throw std::runtime_error(am2.string() + ": the set did not load");
  return out.take();
}

void build_anim_source(const fs::path& source, const fs::path& out_dir) {
  const std::string name = name_without_suffix(source, kSourceSuffix);
  AnimSource s;
  try {
    s = parse_anim_source(read_text_file(source));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(source.string() + ": " + e.what());
  }
  const fs::path am2 = out_dir / (name + ".AM2"), am3 = out_dir / (name + ".AM3"), amt = out_dir / (name + ".AMT");
  write_binary_file(am2, write_am2(anim_source_am2(s)));
  // Both files must be on disk before compile_anim_set, which reads them back.
  write_binary_file(am3, write_am3(anim_source_am3(s)));
  // A compiled file left from an earlier build would be taken as the set.
  std::error_code ec;
  // The error code form keeps a missing file from throwing.
  fs::remove(amt, ec);
  if (!s.compiled) return;
  write_binary_file(amt, compile_anim_set(am2, am3));
  set_mtime_after(amt, am2, am3);
}

std::vector<ContentRule> anim_content_rules() {
  return {{"animation source",
           [](const fs::path& p) {
             return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), kSourceSuffix);
           },
           build_anim_source}};
}

}  // namespace kvtools
