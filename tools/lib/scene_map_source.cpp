/*
 * Reads a folder of text statements into definition structs and turns those structs into named
 * archives. Each source line is split into words and wrapped in a LineReader, which converts the
 * words and puts file and line number into every error it raises. The map file is read first, and
 * each of its node lines pulls in that node's own file. Inside a node file the order counts: the
 * ground statement copies the grid size and sectors read so far, and paint then edits that ground.
 * Making the archives is a separate step that works on the filled structs alone.
 */
#include "lib/scene_map_source.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "lib/content_build.h"
#include "lib/light_file_writer.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

std::string scene_map_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The statements of a source file: words per line, '#' starting a comment.
std::vector<std::vector<std::string>> scene_map_lines(const fs::path& file) {
  // Blank and comment-only lines stay in as empty entries, so that index + 1 is the line number
  // shown in errors.
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(read_text_file(file));
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    lines.push_back(w);
  }
  return lines;
}

// One statement together with its place in the source. It holds references to the path and the
// words, so both must outlive it, and w must not be empty because need() quotes w[0].
struct LineReader {
  const fs::path& file;
  size_t number;
  const std::vector<std::string>& w;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + what);
  }
  // n counts the statement word too: need(5) asks for four values after it.
  void need(size_t n) const {
    if (w.size() < n) fail("'" + w[0] + "' needs " + std::to_string(n - 1) + " values");
  }
  double real(size_t i) const {
    try {
      // at() throws for a missing word, so a short line ends in the same error as bad text, with
      // '' as the word.
      return std::stod(w.at(i));
    } catch (const std::exception&) {
      fail("'" + (i < w.size() ? w[i] : std::string()) + "' is not a number");
    }
  }
  // Rounds to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  int integer(size_t i) const { return int(std::lround(real(i))); }
  // The words from i on, joined by blanks.
  std::string rest(size_t i) const {
    // The words were split at white space, so a run of blanks inside a name comes back as a single
    // blank.
    std::string s;
    for (size_t k = i; k < w.size(); ++k) s += (k > i ? " " : "") + w[k];
    return s;
  }
};

// Applies the keys from left to right to each point of a rectangle that includes both corners. A
// later key sees what an earlier one set, and a later paint overwrites an earlier one.
void paint(GridFileDef& g, const LineReader& r) {
  r.need(5);
  const int x0 = r.integer(1), y0 = r.integer(2), x1 = r.integer(3), y1 = r.integer(4);
  // x1 may equal the width and y1 the height: points are cell corners, so there is one more of
  // them than cells each way.
  if (x0 < 0 || y0 < 0 || x1 > g.width || y1 > g.height || x0 > x1 || y0 > y1) r.fail("paint outside the grid");
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) {
      GridPointDef& p = grid_point(g, x, y);
      // The key list is parsed again for each point. The check above leaves at least one point, so
      // a bad key is reported even for a one-point paint.
      for (size_t i = 5; i < r.w.size();) {
        const std::string& key = r.w[i];
        // Claims the n values after the current key, returns the index of the first and moves i to
        // the next key. With the key at word 5 and n = 3 it returns 6 and sets i to 9. The
        // reference key still names the old word afterwards.
        auto take = [&](size_t n) {
          if (i + n >= r.w.size()) r.fail("'" + key + "' needs " + std::to_string(n) + " values");
          const size_t at = i + 1;
          i += n + 1;
          return at;
        };
        if (key == "present") {
          p.present = r.integer(take(1)) != 0;
        } else if (key == "sector") {
          p.sector_index = r.integer(take(1));
        } else if (key == "height") {
          p.height = r.integer(take(1));
        } else if (key == "ramp") {  // base, then rises per column and per row
          const size_t a = take(3);
          // The rises count from the rectangle's own corner. With x0 = 4, base 100 and 2.5 per
          // column, the point at x = 6 gets 100 + 2.5 * 2 = 105.
          p.height = int(std::lround(r.real(a) + r.real(a + 1) * (x - x0) + r.real(a + 2) * (y - y0)));
        } else if (key == "hill") {  // peak height at the middle, falling to 0 at the edge
          const size_t a = take(1);
          // The radius is half the extent in x, whatever the extent in y, and at least 1 so that a
          // one-column hill does not divide by zero. For a peak of 100 over 0..4 both ways, point
          // (3, 2) has d = 0.5 and gets 50, while corner (0, 0) is clamped to d = 1 and gets 0.
          const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0, rad = std::max(1.0, (x1 - x0) / 2.0);
          const double d = std::min(1.0, std::hypot(x - cx, y - cy) / rad);
          p.height = int(std::lround(r.real(a) * (1 - d)));
        } else if (key == "colour") {
          const size_t a = take(3);
          p.red = (unsigned char)r.integer(a), p.green = (unsigned char)r.integer(a + 1);
          p.blue = (unsigned char)r.integer(a + 2);
        } else if (key == "blend") {
          p.alpha_byte = (unsigned char)r.integer(take(1));
        } else if (key == "textures") {
          const size_t a = take(g.layered ? 4 : 2);
          for (size_t k = 0; k < (g.layered ? 4u : 2u); ++k) p.texture_index[k] = r.integer(a + k);
        } else if (key == "layer2" || key == "layer3" || key == "layer4") {
          const int v = r.integer(take(1));
          // The value is stored as written for all three layers, without inverting it for layer 2,
          // and fills all four bytes of the field.
          auto& f = key == "layer2" ? p.layer2_alpha_complement : (key == "layer3" ? p.layer3_alpha : p.layer4_alpha);
          f = {(unsigned char)v, (unsigned char)v, (unsigned char)v, (unsigned char)v};
        } else if (key == "subdivide") {  // 1 or 2, samples at the point's colour and height
          p.subdivision = r.integer(take(1));
          if (p.subdivision != 1 && p.subdivision != 2) r.fail("subdivide takes 1 or 2");
          // 9 is 3 x 3 samples and 25 is 5 x 5. fit_subdivided_cells later replaces them for
          // points that start a cell; points in the last column or row keep these. Sample heights
          // are unsigned, so a negative height becomes 0.
          p.samples.assign(p.subdivision == 1 ? 9 : 25, {p.red, p.green, p.blue, unsigned(std::max(0, p.height))});
        } else {
          r.fail("unknown paint key '" + key + "'");
        }
      }
    }
}

// A subdivided cell's samples follow its four corners (bilinear), so that
// its edges meet the plain cells beside it, whose edges run straight from
// corner to corner: a cell flat at one corner's height left cracks the sky
// showed through. Done once every paint has set the corners.
void fit_subdivided_cells(GridFileDef& g) {
  // Stops before the last column and row of points, because each cell also reads its neighbours at
  // x + 1 and y + 1.
  for (int x = 0; x < g.width; ++x)
    for (int y = 0; y < g.height; ++y) {
      GridPointDef& p = grid_point(g, x, y);
      if (p.subdivision != 1 && p.subdivision != 2) continue;
      // n is the number of steps along a side, so a side has n + 1 samples.
      const int n = p.subdivision == 1 ? 2 : 4;
      const double h00 = std::max(0, p.height), h10 = std::max(0, grid_point(g, x + 1, y).height),
                   h01 = std::max(0, grid_point(g, x, y + 1).height),
                   h11 = std::max(0, grid_point(g, x + 1, y + 1).height);
      // The whole cell takes the final colour of its own point; just the heights are blended
      // between corners.
      p.samples.assign(size_t((n + 1) * (n + 1)), {p.red, p.green, p.blue, 0});
      // Sample j * (n + 1) + i stands j / n across the cell and i / n down it.
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          const double u = double(j) / n, v = double(i) / n;
          // With n = 2, left corners at 0 and right corners at 100, sample j = 1, i = 0 has u =
          // 0.5 and v = 0, giving height 50 at index 3.
          const double h = h00 * (1 - u) * (1 - v) + h10 * u * (1 - v) + h01 * (1 - u) * v + h11 * u * v;
          p.samples[size_t(j * (n + 1) + i)].height = unsigned(std::lround(h));
        }
    }
}

// Name, position and size come from the node line of the map file; this file adds the script and
// the optional ground.
SceneMapNodeSource read_node(const fs::path& file, const WorldNodeDef& node) {
  SceneMapNodeSource out;
  out.node = node;
  const auto lines = scene_map_lines(file);
  for (size_t n = 0; n < lines.size(); ++n) {
    const auto& w = lines[n];
    if (w.empty()) continue;
    const LineReader r{file, n + 1, w};
    if (w[0] == "grid") {
      r.need(3);
      out.script.grid_width = r.integer(1);
      out.script.grid_height = r.integer(2);
    } else if (w[0] == "sector") {
      r.need(8);
      // The name comes last so that it may contain blanks; the six numbers before it are the min
      // and max pairs for x, y and z.
      out.script.sectors.push_back(
          {r.rest(7), r.integer(1), r.integer(2), r.integer(3), r.integer(4), r.integer(5), r.integer(6)});
    } else if (w[0] == "light") {
      r.need(13);
      // Attenuation has no word in the statement, so the struct's defaults of 1, 0, 0 go through
      // to the script.
      SceneLightDef l;
      l.type = r.integer(1);
      for (int k = 0; k < 4; ++k) l.rgba[k] = r.integer(size_t(2 + k));
      l.heading = r.real(6), l.pitch = r.real(7);
      l.x = r.real(8), l.y = r.real(9), l.z = r.real(10);
      l.range = r.real(11);
      l.name = r.rest(12);
      out.script.lights.push_back(l);
    } else if (w[0] == "water") {
      r.need(10);
      SceneWaterDef v;
      v.x = r.real(1), v.y = r.real(2), v.z = r.real(3);
      v.size_x = r.real(4), v.size_y = r.real(5);
      v.texture_size = r.integer(6);
      v.first_texture = w[7];
      v.second_texture = w[8];
      v.script1 = w[9];
      out.script.waters.push_back(v);
    } else if (w[0] == "object") {
      r.need(9);
      SceneObjectDef o;
      // The type's folder part is the prefix, its file part the part.
      const size_t slash = w[1].rfind('\\');
      o.prefix = slash == std::string::npos ? "" : w[1].substr(0, slash + 1);
      o.part = w[1].substr(o.prefix.size());
      o.x = r.real(2), o.y = r.real(3), o.z = r.real(4);
      o.heading = r.real(5);
      for (int k = 0; k < 3; ++k) o.sizes[k] = r.integer(size_t(6 + k));
      // The rest of the line is key and value pairs. The has_ flags record that a pitch or roll
      // was given, so an explicit 0 still gets written.
      for (size_t i = 9; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) r.fail("'" + w[i] + "' needs a value");
        if (w[i] == "pitch") {
          o.has_pitch = true, o.pitch = r.real(i + 1);
        } else if (w[i] == "roll") {
          o.has_roll = true, o.roll = r.real(i + 1);
        } else if (w[i] == "scale") {
          o.scale = r.real(i + 1);
        } else {
          r.fail("unknown object key '" + w[i] + "'");
        }
      }
      out.script.objects.push_back(o);
    } else if (w[0] == "ground") {
      r.need(3);
      if (w[1] != "gr2" && w[1] != "gri") r.fail("ground is gr2 or gri");
      out.has_ground = true;
      out.ground.layered = w[1] == "gr2";
      out.ground.repeat = r.integer(2);
      out.ground.width = out.script.grid_width;
      out.ground.height = out.script.grid_height;
      // Grid and sector statements have to stand before ground, since their values are copied
      // here; a sector further down reaches the script but not this list.
      for (const auto& s : out.script.sectors) out.ground.sector_names.push_back(s.name);
      grid_point(out.ground, out.ground.width, out.ground.height);
    } else if (w[0] == "texture") {
      r.need(2);
      // Textures may stand before or after the ground line, which sets single fields and leaves
      // this list alone.
      out.ground.textures.push_back(w[1]);
    } else if (w[0] == "paint") {
      if (!out.has_ground) r.fail("paint before ground");
      paint(out.ground, r);
    } else {
      r.fail("unknown statement '" + w[0] + "'");
    }
  }
  if (out.has_ground) fit_subdivided_cells(out.ground);
  return out;
}

}  // namespace

SceneMapSource read_scene_map_source(const fs::path& folder) {
  SceneMapSource out;
  std::string stem = folder.filename().string();
  // Cuts at the first dot: oldtown.scenemap gives the stem oldtown and the map name OLDTOWN.
  stem = stem.substr(0, stem.find('.'));
  out.name = scene_map_upper(stem);
  const fs::path map_file = folder / "map.txt";
  const auto lines = scene_map_lines(map_file);
  for (size_t n = 0; n < lines.size(); ++n) {
    const auto& w = lines[n];
    if (w.empty()) continue;
    const LineReader r{map_file, n + 1, w};
    if (w[0] == "cell") {
      r.need(2);
      out.cell_size = r.integer(1);
    } else if (w[0] == "world") {
      r.need(3);
      out.world_a = r.real(1), out.world_b = r.real(2);
    } else if (w[0] == "node") {
      r.need(6);
      WorldNodeDef node{scene_map_upper(w[1]), r.real(2), r.real(3), 0, true, r.real(4), r.real(5)};
      // The heading counts only as the seventh word with its value after it; otherwise it stays 0.
      if (w.size() >= 8 && w[6] == "heading") node.heading = r.real(7);
      // The file is looked up with the name as typed, while the node itself carries it in upper
      // case.
      const fs::path node_file = folder / (w[1] + ".node");
      if (!fs::exists(node_file)) r.fail("no " + node_file.filename().string());
      out.nodes.push_back(read_node(node_file, node));
    } else {
      r.fail("unknown statement '" + w[0] + "'");
    }
  }
  const fs::path day = folder / (stem + ".day.lights");
  // The day file is optional: without it day_text stays empty and no .DAY record is made.
  if (fs::exists(day)) out.day_text = read_text_file(day);
  return out;
}

SceneMapSource blank_scene_map(const std::string& name, int tiles_x, int tiles_y) {
  SceneMapSource s;
  s.name = scene_map_upper(name);
  // The world file counts in blocks of 32 cells.
  const double block = s.cell_size * 32.0 / 256.0;
  // With the default cell size of 128 a block is 16 tiles, so 64 tiles give 4. Fractions are kept:
  // 8 tiles give 0.5.
  s.world_a = tiles_x / block, s.world_b = tiles_y / block;
  return s;
}

// Archives are keyed by file name, so node names must differ from each other and from the map
// name; a repeated key replaces the earlier archive.
std::map<std::string, Bytes> make_scene_map_archives(const SceneMapSource& s) {
  std::map<std::string, Bytes> out;
  auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  out[s.name + "_11.res"] = make_res_lx({{"11.STG", text(make_scene11_script(s.cell_size))}});
  std::vector<WorldNodeDef> nodes;
  for (const auto& n : s.nodes) nodes.push_back(n.node);
  std::vector<ResRecord> world = {{s.name + ".WOR", text(make_world_file(s.world_a, s.world_b, nodes))}};
  if (!s.day_text.empty()) {
    const LightBytes day = write_day_schedule(day_from_source(s.day_text));
    world.push_back({s.name + ".DAY", Bytes(day.begin(), day.end())});
  }
  out[s.name + "_" + s.name + ".res"] = make_res_lx(world);
  for (const auto& n : s.nodes) {
    std::vector<ResRecord> records = {{n.node.name + ".STG", text(make_scene_script(n.script))}};
    // The extension follows the same layered flag that set how many textures each point takes.
    if (n.has_ground) records.push_back({n.node.name + (n.ground.layered ? ".GR2" : ".GRI"), make_grid_file(n.ground)});
    out[s.name + "_" + n.node.name + ".res"] = make_res_lx(records);
  }
  return out;
}

}  // namespace kvtools
