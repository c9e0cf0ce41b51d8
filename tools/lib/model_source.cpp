/*
 * Turns the statement text of a model into a ModelDescription, then into the files the game loads:
 * a model stream, a bone tree for a skinned model, or an archive made from a folder.
 * parse_model_source hands the statements one by one to ModelSourceParser, which remembers the
 * current settings and applies them to the geometry lines that follow, so statement order matters.
 * Its finish() has to run after the last statement, because bounds and detail sets depend on the
 * complete model. The functions below the parser add file reading, packing and the content rules.
 * A fault rises as a std::runtime_error that gains the line number first and the path of the
 * source after it.
 */
#include "lib/model_source.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

#include "lib/anim_writer.h"
#include "lib/image_writers.h"
#include "lib/source_axes.h"
#include "lib/text_lines.h"
#include "lib/texture_source.h"

namespace fs = std::filesystem;

namespace kvtools {

namespace {

// These are matched against the end of a file name, and without_suffix cuts by their length, so
// ".model" takes six characters off.
constexpr const char* kModelSourceSourceSuffix = ".model";
constexpr const char* kArchiveSuffix = ".models";
constexpr const char* kSpriteSuffix = ".SPR";
constexpr float kPi = 3.14159265358979f;
// A flat colour's texture: small, as every texel is the same.
constexpr u32 kFlatTextureSide = 4;

using Vec = std::array<float, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Swapping the two factors reverses the result, so the order of a face's corners decides which way
// its normal points.
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A face without area has a zero cross product; the fixed direction returned then avoids a
// division by zero.
Vec normalized(const Vec& v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return len > 0 ? Vec{v[0] / len, v[1] / len, v[2] / len} : Vec{0, 0, 1};
}

// Being noreturn, it can end a lookup such as bone_index, where no value is left to return.
[[noreturn]] void fault(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// A small state machine: colour, bones, detail level, material and pinned texture point stay in
// force until another line changes them, and add_vertex reads them for each vertex it stores.
class ModelSourceParser {
 public:
  // Keeps references into `out`, which therefore has to outlive the parser; the folder is copied.
  ModelSourceParser(ModelSource& out, const fs::path& folder) : out_(out), model_(out.model), folder_(folder) {}

  // `w` holds at least the keyword. w_ points at the caller's words, so it is good only during
  // this call. A keyword not listed here goes on to material_setting, where even an unknown one is
  // first reported as lacking a 'material' line if there is none yet.
  void line(size_t number, const std::vector<std::string>& w) {
    ln_ = number;
    w_ = &w;
    const std::string& op = w[0];
    if (op == "kind") {
      need(2);
      // The kind is consulted as each vertex is added, so this line belongs above the geometry:
      // vertices stored before a change to skinned carry no influences.
      if (w[1] == "static")
        model_.kind = ModelKind::static_model;
      else if (w[1] == "skinned")
        model_.kind = ModelKind::skinned;
      else
        fault(ln_, "the kind is static or skinned");
    } else if (op == "version") {
      need(2);
      model_.version = integer(1, 0, 501);
      // The range check in integer() alone would let a number such as 77 through.
      if (model_.version != 0 && model_.version != 50 && model_.version != 100 && model_.version != 500 &&
          model_.version != 501)
        fault(ln_, "versions are 0, 50, 100, 500 and 501");
    } else if (op == "bounds") {
      need(5);
      // Only the centre changes axes; the size is stored as given.
      const Vec centre = source_to_model(point(1));
      for (size_t i = 0; i < 3; ++i) model_.bounds[i] = centre[i];
      model_.bounds[3] = real(4);
      bounds_given_ = true;
    } else if (op == "texture") {
      texture();
    } else if (op == "bone") {
      bone();
    } else if (op == "flatnormals") {
      model_.flat_normals = 1;
    } else if (op == "material") {
      need(2);
      select_material(w[1]);
      // A pin lasts for one material's run of lines, even when the same material is selected
      // again. Colour, bones and detail level carry over.
      pinned_uv_.reset();
    } else if (op == "uv") {
      // Every corner of the geometry that follows at one point of the
      // texture: a part of a body takes its colour from its band of the
      // body's one texture.
      if (w.size() == 2 && w[1] == "faces") {
        pinned_uv_.reset();
      } else {
        need(3);
        const float u = real(1), v = real(2);
        // Written as a negated test so that a NaN, which fails every comparison, is refused too.
        if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) fault(ln_, "texture coordinates run from 0 to 1");
        pinned_uv_ = std::array<float, 2>{u, v};
      }
    } else if (op == "lod") {
      need(2);
      // Level 0 is the material's own geometry; level n is kept in lods[n - 1].
      level_ = integer(1, 0, 64);
    } else if (op == "colour") {
      need(4);
      color_ = {real(1), real(2), real(3)};
    } else if (op == "bind") {
      need(2);
      // The -1 in second place ends the influence loop in add_vertex after one bone, which then
      // has the full weight of 1.
      bind_ = {bone_index(w[1]), -1};
      blend_ = 1.0f;
    } else if (op == "blend") {
      need(4);
      bind_ = {bone_index(w[1]), bone_index(w[2])};
      // The share of the first bone; the second gets the rest, so 0.75 leaves it 0.25.
      blend_ = real(3);
    } else if (op == "box" || op == "quad" || op == "cylinder" || op == "tri") {
      geometry(op);
    } else {
      material_setting(op);
    }
  }

  // A 'material' line may come after a detail set was sized, and the default bounds need every
  // vertex, so both jobs wait until here.
  void finish() {
    if (!bounds_given_) default_bounds();
    // Every level-of-detail set holds a record for each material.
    for (std::vector<ModelGeometry>& set : model_.lods) set.resize(model_.materials.size());
  }

 private:
  // `n` counts the keyword as well: need(2) asks for one value, and the message says 1.
  void need(size_t n) const {
    if (w_->size() != n) fault(ln_, "'" + (*w_)[0] + "' takes " + std::to_string(n - 1) + " values");
  }
  void need_at_least(size_t n) const {
    if (w_->size() < n) fault(ln_, "'" + (*w_)[0] + "' takes at least " + std::to_string(n - 1) + " values");
  }
  // Both limits are allowed values. The number is checked as a long before it is narrowed, and the
  // ranges passed in this class all fit an i32.
  i32 integer(size_t i, long lo, long hi) const {
    long v = 0;
    if (!parse_int((*w_)[i], v)) fault(ln_, "\"" + (*w_)[i] + "\" is not a whole number");
    if (v < lo || v > hi) fault(ln_, (*w_)[i] + " is outside " + std::to_string(lo) + "-" + std::to_string(hi));
    return i32(v);
  }
  float real(size_t i) const {
    float v = 0;
    if (!parse_real((*w_)[i], v)) fault(ln_, "\"" + (*w_)[i] + "\" is not a number");
    return v;
  }
  // Reads words i to i + 2; the caller has already checked the word count with need().
  Vec point(size_t i) const { return {real(i), real(i + 1), real(i + 2)}; }

  // texture_names_ and model_.textures grow together, here and in flat_colour, so a name's
  // position is its record number. Without 'embed' the record gets a name but no image.
  void texture() {
    need_at_least(2);
    ModelTextureRecord t;
    t.name = (*w_)[1];
    if (t.name.size() > 20) fault(ln_, "texture names have at most 20 characters");
    if (w_->size() == 4 && (*w_)[2] == "embed") {
      try {
        t.image = build_texture_source(folder_ / (*w_)[3]);
      } catch (const std::exception& e) {
        // Rethrown so that the message gives the line of the 'texture' statement and the embedded
        // file as well as the cause.
        fault(ln_, (*w_)[3] + ": " + e.what());
      }
    } else if (w_->size() != 2) {
      fault(ln_, "a texture is: texture NAME [embed FILE.texgen]");
    }
    texture_names_.push_back(t.name);
    model_.textures.push_back(std::move(t));
  }

  // A texture record by name, or a number as it stands.
  i32 texture_number(const std::string& w) const {
    long v = 0;
    // Numbers are tried first, so a texture whose name reads as a number can be reached only by
    // its position.
    if (parse_int(w, v)) return i32(v);
    if (w == "none") return -1;
    for (size_t i = 0; i < texture_names_.size(); ++i)
      if (texture_names_[i] == w) return i32(i);
    fault(ln_, "no texture \"" + w + "\" above");
  }

  // Names, parents and positions are filled in step, one entry per bone. A position is absolute,
  // not relative to the parent, as add_vertex subtracts it directly from the vertex position. A
  // parent declared further down is a fault; "-" marks a top bone.
  void bone() {
    need(6);
    const std::string& parent = (*w_)[2];
    out_.bone_names.push_back((*w_)[1]);
    out_.bone_parents.push_back(parent == "-" ? -1 : bone_index(parent));
    out_.bone_positions.push_back(source_to_model(point(3)));
    model_.bone_count = i32(out_.bone_names.size());
  }

  // The index is the bone's place in the text. If two bones share a name, the first is found.
  i32 bone_index(const std::string& name) const {
    for (size_t i = 0; i < out_.bone_names.size(); ++i)
      if (out_.bone_names[i] == name) return i32(i);
    fault(ln_, "no bone \"" + name + "\" above");
  }

  // Naming a material again goes back to it, so its geometry and settings can be spread over
  // several places in the text.
  void select_material(const std::string& name) {
    auto it = std::find(material_names_.begin(), material_names_.end(), name);
    if (it != material_names_.end()) {
      material_ = size_t(it - material_names_.begin());
      return;
    }
    material_names_.push_back(name);
    model_.materials.emplace_back();
    material_ = model_.materials.size() - 1;
  }

  // The reference holds only until another material is added, since the vector may then move its
  // elements.
  ModelMaterial& material() {
    if (model_.materials.empty()) fault(ln_, "'" + (*w_)[0] + "' comes after a 'material' line");
    return model_.materials[material_];
  }

  // Grows the detail sets on demand. With three materials, a first 'lod 2' line makes two sets and
  // gives the second three records; the first stays empty until finish() fills it up.
  ModelGeometry& geometry_target() {
    ModelMaterial& m = material();
    if (level_ == 0) return m.geometry;
    if (model_.lods.size() < size_t(level_)) model_.lods.resize(size_t(level_));
    std::vector<ModelGeometry>& set = model_.lods[size_t(level_) - 1];
    if (set.size() < model_.materials.size()) set.resize(model_.materials.size());
    return set[material_];
  }

  void material_setting(const std::string& op) {
    ModelMaterial& m = material();
    static const std::map<std::string, int> colours = {
        {"ambient", 0}, {"diffuse", 1}, {"specular", 2}, {"emissive", 3}, {"colour5", 4}};
    if (auto c = colours.find(op); c != colours.end()) {
      if (w_->size() != 4 && w_->size() != 5) fault(ln_, "a colour is: red green blue [alpha], 0 to 1");
      for (size_t i = 0; i + 1 < w_->size(); ++i) m.colors[c->second][i] = real(1 + i);
      // Without a fourth value the alpha becomes 1, replacing one set by an earlier line.
      if (w_->size() == 4) m.colors[c->second][3] = 1.0f;
      return;
    }
    ModelBlocks& b = m.blocks;
    if (op == "flat") {
      flat_colour(m);
    } else if (op == "uses") {
      need(2);
      m.texture_index = texture_number((*w_)[1]);
    } else if (op == "opaque") {
      m.skip_transparency_test = true;
    } else if (op == "transparency") {
      need(2);
      b.transparency = integer(1, -0x7FFFFFFF, 0x7FFFFFFF);
    } else if (op == "shine") {
      need_at_least(2);
      ModelBlocks::Specular s;
      s.value = integer(1, -0x7FFFFFFF, 0x7FFFFFFF);
      if (w_->size() == 4 && (*w_)[2] == "flag")
        s.flag = u8(integer(3, 0, 255));
      else if (w_->size() != 2)
        fault(ln_, "shine is: shine VALUE [flag F]");
      b.specular = s;
    } else if (op == "second") {
      need_at_least(2);
      // Starts from the block already there, so a 'reflect' line above keeps its map and the two
      // statements can come in either order.
      ModelBlocks::SecondTexture s = b.second_texture.value_or(ModelBlocks::SecondTexture{});
      // Stored one higher than the record number: record 0 becomes 1, and "none", which is -1,
      // becomes 0.
      s.texture = i16(texture_number((*w_)[1]) + 1);
      if (w_->size() == 4 && (*w_)[2] == "reflect") {
        s.flags = 1;
        s.reflection_map = (*w_)[3];
      } else if (w_->size() != 2) {
        fault(ln_, "second is: second TEXTURE [reflect MAP]");
      }
      b.second_texture = s;
    } else if (op == "reflect") {
      need(2);
      // Creates the block if no 'second' line has done so, and otherwise changes only the
      // reflection part.
      ModelBlocks::SecondTexture s = b.second_texture.value_or(ModelBlocks::SecondTexture{});
      s.flags = 1;
      s.reflection_map = (*w_)[1];
      b.second_texture = s;
    } else if (op == "duplicate") {
      b.duplicate = 1;
    } else if (op == "normalmap") {
      normal_map(b);
    } else if (op == "thirdpass") {
      b.third_pass = ModelBlocks::ThirdPass{1, i16(w_->size() > 1 ? integer(1, -32768, 32767) : 1)};
    } else if (op == "effect") {
      need(3);
      b.effect = ModelBlocks::Effect{0, i16(integer(1, -32768, 32767)), i16(integer(2, -32768, 32767))};
    } else {
      fault(ln_, "unknown statement '" + op + "'");
    }
  }

  // A static model of version 500 or 501 gets fixed grey ambient and diffuse
  // colours, so its own colour has to come from a texture: a solid one,
  // carried in the model under a name made of its colour, so that models of
  // one colour share it. The emissive colour goes back to black: added to
  // the lit texture it would wash the colour out toward white.
  void flat_colour(ModelMaterial& m) {
    if (w_->size() != 4 && w_->size() != 5) fault(ln_, "a flat colour is: red green blue [alpha], 0 to 1");
    u8 rgba[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < w_->size(); ++i) {
      const float v = real(1 + i);
      if (!(v >= 0.0f && v <= 1.0f)) fault(ln_, (*w_)[1 + i] + " is outside 0-1");
      // Rounds to the nearest step: 0.5 gives 127.5 and so 128.
      rgba[i] = u8(std::lround(v * 255.0f));
    }
    const bool opaque = rgba[3] == 255;
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = "flat";
    // Two hex digits per channel, with alpha only when it is below 255: "flat 1 0.5 0" gives
    // flatFF8000.tga, and a fourth value of 0.5 gives flatFF800080.tga.
    for (size_t i = 0; i < (opaque ? 3u : 4u); ++i) name += {kHex[rgba[i] >> 4], kHex[rgba[i] & 15]};
    name += ".tga";
    auto known = std::find(texture_names_.begin(), texture_names_.end(), name);
    if (known == texture_names_.end()) {
      std::vector<u8> texels;
      // The texels keep four bytes each, even when the image is written with 24 bits.
      for (u32 i = 0; i < kFlatTextureSide * kFlatTextureSide; ++i) texels.insert(texels.end(), rgba, rgba + 4);
      ModelTextureRecord t;
      t.name = name;
      t.image = encode_tga(kFlatTextureSide, kFlatTextureSide, texels.data(), opaque ? 24 : 32, false);
      texture_names_.push_back(name);
      model_.textures.push_back(std::move(t));
      // push_back may move the names and leave the old iterator dangling, so it is taken afresh.
      known = texture_names_.end() - 1;
    }
    m.texture_index = i32(known - texture_names_.begin());
    // Applies at this point in the text only: an 'emissive' line further down sets the colour
    // again.
    for (int i = 0; i < 3; ++i) m.colors[3][i] = 0.0f;
  }

  // normalmap TEXTURE [alpha] [mask T] [colourmap T] [reflection] [reflmask T] [reflmap T] [translucent]
  void normal_map(ModelBlocks& b) {
    need_at_least(2);
    // Slots 0, 2 and 5 are switches that start at 0; the others are texture numbers that start at
    // -1 for none. With textures n as 2 and m as 3, "normalmap n alpha mask m" gives 0, 2, 1, 3,
    // -1, 0, -1, -1.
    std::array<i32, 8> e{0, -1, 0, -1, -1, 0, -1, -1};
    e[1] = texture_number((*w_)[1]);
    for (size_t i = 2; i < w_->size(); ++i) {
      const std::string& k = (*w_)[i];
      // Takes the next word and moves the loop's `i` past it, so the texture name isn't read as an
      // item of its own.
      auto value = [&] {
        if (i + 1 >= w_->size()) fault(ln_, "'" + k + "' takes a texture");
        return texture_number((*w_)[++i]);
      };
      if (k == "alpha")
        e[2] = 1;
      else if (k == "mask")
        e[3] = value();
      else if (k == "colourmap")
        e[4] = value();
      else if (k == "reflection")
        e[5] = 1;
      else if (k == "reflmask")
        e[6] = value();
      else if (k == "reflmap")
        e[7] = value();
      else if (k == "translucent")
        e[0] = 1;
      else
        fault(ln_, "unknown normal map item '" + k + "'");
    }
    b.normal_map = e;
  }

  // ---------------------------------------------------------------------
  // Geometry

  void geometry(const std::string& op) {
    ModelGeometry& g = geometry_target();
    if (op == "tri") {
      need(16);
      const Vec a = point(1), b = point(6), c = point(11);
      // Worked out from the corners in source axes; add_vertex turns it into model space together
      // with the position.
      const Vec n = normalized(cross(sub(b, a), sub(c, a)));
      const u16 first = add_vertex(g, a, n, real(4), real(5));
      add_vertex(g, b, n, real(9), real(10));
      add_vertex(g, c, n, real(14), real(15));
      g.triangles.push_back({first, u16(first + 1), u16(first + 2)});
    } else if (op == "quad") {
      need(13);
      add_quad(g, point(1), point(4), point(7), point(10));
    } else if (op == "box") {
      need(7);
      box(g, point(1), point(4));
    } else {
      need(7);
      // Fewer than three sides would enclose nothing.
      cylinder(g, point(1), real(4), real(5), integer(6, 3, 64));
    }
  }

  // `p` and `n` are in the source's axes; the vertex keeps them in model space.
  u16 add_vertex(ModelGeometry& g, const Vec& source_p, const Vec& source_n, float u, float v) {
    // Keeps the highest index at 65534, so it fits the u16 used by the triangles. The limit holds
    // for each material at each detail level separately.
    if (g.vertices.size() >= 0xFFFF) fault(ln_, "a material holds at most 65535 vertices");
    const Vec p = source_to_model(source_p), n = source_to_model(source_n);
    ModelVertex vx;
    for (int i = 0; i < 3; ++i) vx.position[i] = p[size_t(i)], vx.normal[i] = n[size_t(i)];
    // A pinned point replaces the coordinates of every shape, including those written out in a
    // 'tri' line.
    vx.uv[0] = pinned_uv_ ? (*pinned_uv_)[0] : u, vx.uv[1] = pinned_uv_ ? (*pinned_uv_)[1] : v;
    for (int i = 0; i < 3; ++i) vx.color[i] = color_[size_t(i)];
    if (model_.kind == ModelKind::skinned) {
      if (bind_[0] < 0) fault(ln_, "geometry of a skinned model follows a 'bind' or 'blend' line");
      // Bones rest without turning, so a bone-space position is the model
      // position less the bone's rest position; normals stay as they are.
      for (int k = 0; k < 2; ++k) {
        const i32 bone = bind_[size_t(k)];
        if (bone < 0) break;
        ModelInfluence in;
        in.bone = bone;
        in.weight = k == 0 ? blend_ : 1.0f - blend_;
        const Vec local = sub(p, out_.bone_positions[size_t(bone)]);
        for (int i = 0; i < 3; ++i) in.position[i] = local[size_t(i)], in.normal[i] = n[size_t(i)];
        vx.influences.push_back(in);
      }
    }
    g.vertices.push_back(vx);
    return u16(g.vertices.size() - 1);
  }

  // Corners in drawing order; the normal follows (b - a) x (c - a).
  void add_quad(ModelGeometry& g, const Vec& a, const Vec& b, const Vec& c, const Vec& d) {
    // The fourth corner plays no part in the normal, so the four are expected to lie in one plane.
    // They are split into triangles a-b-c and a-c-d.
    const Vec n = normalized(cross(sub(b, a), sub(c, a)));
    const u16 first = add_vertex(g, a, n, 0, 1);
    add_vertex(g, b, n, 0, 0);
    add_vertex(g, c, n, 1, 0);
    add_vertex(g, d, n, 1, 1);
    g.triangles.push_back({first, u16(first + 1), u16(first + 2)});
    g.triangles.push_back({first, u16(first + 2), u16(first + 3)});
  }

  // Each face has its own four vertices, because normals and texture coordinates differ at the
  // shared corners: 24 vertices and 12 triangles. `lo` is expected to be the smaller corner on
  // each axis; with one axis swapped the corner order reverses and the normals point inward.
  void box(ModelGeometry& g, const Vec& lo, const Vec& hi) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    add_quad(g, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});  // -z
    add_quad(g, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1});  // +z
    add_quad(g, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0});  // -x
    add_quad(g, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});  // +x
    add_quad(g, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});  // +y
    add_quad(g, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1});  // -y
  }

  // Upright, from `base` up by `height`, with both caps.
  void cylinder(ModelGeometry& g, const Vec& base, float radius, float height, int sides) {
    // Height runs along y, the upright axis of the source. Corner 0 lies on the +x side and the
    // angle grows toward +z.
    auto rim = [&](int k, float y) {
      const float a = 2.0f * kPi * float(k) / float(sides);
      return Vec{base[0] + radius * std::cos(a), y, base[2] + radius * std::sin(a)};
    };
    const float y0 = base[1], y1 = base[1] + height;
    for (int k = 0; k < sides; ++k) add_quad(g, rim(k, y0), rim(k, y1), rim(k + 1, y1), rim(k + 1, y0));
    // Each cap is a fan from corner 0 with sides - 2 triangles. The top one takes its rim corners
    // in reverse so that it faces up while the bottom faces down. Six sides give 24 vertices
    // around and 12 per cap, 48 in all.
    for (int k = 1; k + 1 < sides; ++k) {
      add_triangle(g, rim(0, y1), rim(k + 1, y1), rim(k, y1));
      add_triangle(g, rim(0, y0), rim(k, y0), rim(k + 1, y0));
    }
  }

  void add_triangle(ModelGeometry& g, const Vec& a, const Vec& b, const Vec& c) {
    const Vec n = normalized(cross(sub(b, a), sub(c, a)));
    const u16 first = add_vertex(g, a, n, 0, 0);
    add_vertex(g, b, n, 1, 0);
    add_vertex(g, c, n, 0, 1);
    g.triangles.push_back({first, u16(first + 1), u16(first + 2)});
  }

  // The sphere about the base geometry's box: its centre and its diagonal
  // as the size (twice the radius).
  void default_bounds() {
    // The limits start inside out, so the first vertex replaces both.
    Vec lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    // Vertices are already in model space and need no change of axes. The sets in model_.lods are
    // left out.
    for (const ModelMaterial& m : model_.materials)
      for (const ModelVertex& v : m.geometry.vertices) {
        any = true;
        for (size_t i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], v.position[i]);
          hi[i] = std::max(hi[i], v.position[i]);
        }
      }
    // Without base geometry the start values would give a meaningless sphere, so the bounds stay
    // as they were.
    if (!any) return;
    const Vec d = sub(hi, lo);
    for (size_t i = 0; i < 3; ++i) model_.bounds[i] = (lo[i] + hi[i]) / 2;
    // A box of 2 by 2 by 1 gives a size of 3, the square root of 4 + 4 + 1.
    model_.bounds[3] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }

  ModelSource& out_;
  ModelDescription& model_;
  fs::path folder_;
  size_t ln_ = 0;
  const std::vector<std::string>* w_ = nullptr;
  std::vector<std::string> texture_names_;
  std::vector<std::string> material_names_;
  // Index into model_.materials, of use only once a material exists; material() checks that first.
  size_t material_ = 0;
  i32 level_ = 0;
  Vec color_{1, 1, 1};
  std::optional<std::array<float, 2>> pinned_uv_;
  // Bone indices for the vertices to come, with -1 for none; a skinned model needs the first one
  // set.
  std::array<i32, 2> bind_{-1, -1};
  float blend_ = 1.0f;
  bool bounds_given_ = false;
};

// Cuts by length without looking at the text, so the caller must have tested the suffix first.
std::string without_suffix(const fs::path& p, const char* suffix) {
  std::string name = p.filename().string();
  return name.substr(0, name.size() - std::string(suffix).size());
}

}  // namespace

ModelSource parse_model_source(const std::string& text, const fs::path& folder) {
  ModelSource out;
  ModelSourceParser parser(out, folder);
  for_each_statement(text, [&](size_t number, const std::vector<std::string>& w) { parser.line(number, w); });
  parser.finish();
  return out;
}

// Embedded files are looked for beside the source itself, not in the working directory. The path
// goes in front of the line number that fault() has put there.
ModelSource read_model_source(const fs::path& source) {
  try {
    return parse_model_source(read_text_file(source), source.parent_path());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(source.string() + ": " + e.what());
  }
}

// Yields the model stream alone; the bone tree has to be asked for through model_bone_tree.
Bytes build_model_source(const fs::path& source) { return write_model(read_model_source(source).model); }

std::optional<Bytes> model_bone_tree(const ModelSource& source) {
  // Bones listed in a static model produce no tree.
  if (source.model.kind != ModelKind::skinned || source.bone_names.empty()) return std::nullopt;
  return write_am3(bone_tree_file(source.bone_names, source.bone_parents));
}

namespace {

// X.AM1 of "X.AM1.model" becomes X.AM3.
std::string tree_name(const std::string& model_name) { return model_name.substr(0, model_name.size() - 4) + ".AM3"; }

// A sprite text is its own source; the game's reader ends lines at CR.
Bytes sprite_text(const fs::path& p) {
  const std::string text = to_crlf(read_text_file(p));
  return Bytes(text.begin(), text.end());
}

}  // namespace

Bytes pack_model_archive(const fs::path& dir) {
  std::vector<fs::path> files;
  // Looks at the folder itself only: subfolders and names that begin with a dot are left out.
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  // A directory is listed in no fixed order; sorting makes the same folder give its records in the
  // same order each time.
  std::sort(files.begin(), files.end());
  std::vector<ResRecord> records;
  for (const fs::path& p : files) {
    const std::string name = p.filename().string();
    if (ends_with_nocase(name, kModelSourceSourceSuffix)) {
      const ModelSource source = read_model_source(p);
      const std::string model_name = without_suffix(p, kModelSourceSourceSuffix);
      records.push_back({model_name, write_model(source.model)});
      // The tree comes right after its model, made from the same parse, so its bone order matches
      // the influence indices in the stream.
      if (std::optional<Bytes> tree = model_bone_tree(source)) records.push_back({tree_name(model_name), *tree});
    } else if (ends_with_nocase(name, kSpriteSuffix)) {
      records.push_back({name, sprite_text(p)});
    } else
      records.push_back({name, read_binary_file(p)});
  }
  return make_res_lx(records);
}

// The three tests exclude each other: archives have to be directories, the other two regular
// files, and no name ends in both remaining suffixes.
std::vector<ContentRule> model_content_rules() {
  return {
      {"sprite text",
       [](const fs::path& p) {
         return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), kSpriteSuffix);
       },
       [](const fs::path& p, const fs::path& out) { write_binary_file(out / p.filename(), sprite_text(p)); }},
      {"model archive",
       [](const fs::path& p) { return fs::is_directory(p) && ends_with_nocase(p.filename().string(), kArchiveSuffix); },
       [](const fs::path& p, const fs::path& out) {
         write_binary_file(out / without_suffix(p, kArchiveSuffix), pack_model_archive(p));
       }},
      {"model source",
       [](const fs::path& p) {
         return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), kModelSourceSourceSuffix);
       },
       [](const fs::path& p, const fs::path& out) {
         // Parsed once for both outputs, so the stream and the tree come from the same reading of
         // the file.
         const ModelSource source = read_model_source(p);
         const std::string model_name = without_suffix(p, kModelSourceSourceSuffix);
         write_binary_file(out / model_name, write_model(source.model));
         // A skinned model's own tree, which model definitions read.
         if (std::optional<Bytes> tree = model_bone_tree(source)) write_binary_file(out / tree_name(model_name), *tree);
       }},
  };
}

}  // namespace kvtools
