/*
 * Builds the script and world texts in memory, one line at a time, and returns them as strings.
 * The small helpers add the line ends, the closing mark of name values and the opening of a block;
 * the three public writers decide which lines follow and in what order. That order is part of the
 * format, so lines with fixed values and lines without a key word must keep their places too. No
 * state is shared between calls.
 */
#include "lib/scene_script_writer.h"

#include <cstdio>

namespace kvtools {

namespace {

// Six significant digits without trailing zeros: 2.0 becomes 2, 1234.5678 becomes 1234.57 and
// 1234567 becomes 1.23457e+06, so larger coordinates lose their last digits.
std::string script_num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// Each line of every text passes through here, which keeps the CR LF ends uniform.
void script_line(std::string& out, const std::string& text) { out += text + "\r\n"; }

// Name values lose their last character when read: a ';' ends them, which
// also keeps an empty value on its own line.
void script_name_field(std::string& out, const std::string& key, const std::string& value) {
  script_line(out, key + " " + value + ";");
}

// The width stands bare on the second line and just the height has a key word: a 64 by 48 grid
// gives the lines Scene Script Grid, 64 and Height 48.
void script_head(std::string& out, int w, int h) {
  script_line(out, "Scene Script Grid");
  script_line(out, std::to_string(w));
  script_line(out, "Height " + std::to_string(h));
}

// Leaves the block open: the caller adds its fields and must write the closing brace itself.
void script_block_name(std::string& out, const std::string& command, const std::string& name) {
  script_line(out, command);
  script_line(out, "{");
  script_name_field(out, "Name =", name);
}

}  // namespace

// Blocks come out grouped by kind, in the order sectors, lights, objects, waters, and within a
// kind in list order, however the source mixed them.
std::string make_scene_script(const SceneScriptDef& def) {
  std::string out;
  script_head(out, def.grid_width, def.grid_height);
  script_line(out, "Version 1");
  for (const auto& s : def.sectors) {
    script_block_name(out, "CreateSceneSector", s.name);
    script_line(out, "MinX " + std::to_string(s.min_x));
    script_line(out, "MaxX " + std::to_string(s.max_x));
    script_line(out, "MinY " + std::to_string(s.min_y));
    script_line(out, "MaxY " + std::to_string(s.max_y));
    script_line(out, "MinZ " + std::to_string(s.min_z));
    script_line(out, "MaxZ " + std::to_string(s.max_z));
    // Fillers that carry no value but take up five field positions before the brace.
    for (int i = 0; i < 5; ++i) script_line(out, "Reserved 0");
    script_line(out, "}");
  }
  for (const auto& l : def.lights) {
    script_block_name(out, "CreateLight", l.name);
    script_line(out, "Comment none");
    script_line(out, "Type " + std::to_string(l.type));
    // The words follow the index order of rgba, so the two must change together.
    static const char* const kColour[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) script_line(out, std::string(kColour[i]) + " " + std::to_string(l.rgba[i]));
    script_line(out, "HD " + script_num(l.heading));
    script_line(out, "VD " + script_num(l.pitch));
    script_line(out, "X " + script_num(l.x));
    script_line(out, "Y " + script_num(l.y));
    script_line(out, "Z " + script_num(l.z));
    // The digit is part of the key: the default attenuation gives Atten0 1, Atten1 0 and Atten2 0.
    for (int i = 0; i < 3; ++i) script_line(out, "Atten" + std::to_string(i) + " " + script_num(l.attenuation[i]));
    script_line(out, "Range " + script_num(l.range));
    script_name_field(out, "Target", "none");
    script_line(out, "}");
  }
  for (const auto& o : def.objects) {
    // The name is the joined type, while Part and Prefix below repeat its two halves separately.
    script_block_name(out, "CreateObject", o.prefix + o.part);
    script_name_field(out, "Class", "object");
    script_name_field(out, "Part", o.part);
    script_name_field(out, "Prefix", o.prefix);
    script_line(out, "X " + script_num(o.x));
    script_line(out, "Y " + script_num(o.y));
    script_line(out, "Z " + script_num(o.z));
    script_line(out, "HD " + script_num(o.heading));
    // The flag decides, not the value: a pitch of 0 with has_pitch set writes VD 0, and without
    // the flag the line is left out.
    if (o.has_pitch) script_line(out, "VD " + script_num(o.pitch));
    if (o.has_roll) script_line(out, "RD " + script_num(o.roll));
    script_line(out, "SizeX " + std::to_string(o.sizes[0]));
    script_line(out, "SizeY " + std::to_string(o.sizes[1]));
    script_line(out, "SizeZ " + std::to_string(o.sizes[2]));
    script_name_field(out, "Group", "none");
    script_name_field(out, "Level", "0");
    // A bare value without a key word, which still takes up a field position.
    script_line(out, "0");
    // Here the value itself is the switch, unlike the flags for pitch and roll.
    if (o.scale != 0) script_line(out, "Scale " + script_num(o.scale));
    script_line(out, "}");
  }
  for (const auto& w : def.waters) {
    script_block_name(out, "CreateWater", "water");
    // The second texture is written well ahead of the first, so the lines do not follow the order
    // of the struct's fields.
    script_name_field(out, "Texture2", w.second_texture);
    script_name_field(out, "Shader", "water");
    script_line(out, "X " + script_num(w.x));
    script_line(out, "Y " + script_num(w.y));
    script_line(out, "Z " + script_num(w.z));
    script_line(out, "Detail 0");
    script_line(out, "TileSize " + std::to_string(w.texture_size));
    script_name_field(out, "Texture1", w.first_texture);
    script_line(out, "Speed 0");
    script_line(out, "Surface " + std::to_string(w.on));
    script_line(out, "SizeX " + script_num(w.size_x));
    script_line(out, "SizeY " + script_num(w.size_y));
    script_name_field(out, "Particle1", w.script1);
    // The map source sets no second script, so this usually reads Particle2 with a lone semicolon,
    // which keeps the line in place.
    script_name_field(out, "Particle2", w.script2);
    script_line(out, "}");
  }
  return out;
}

std::string make_scene11_script(int cell_size, bool width_word) {
  std::string out;
  // This scene has no grid of its own, so both sizes are 0; the cell size in the next line is the
  // value that varies.
  script_head(out, 0, 0);
  script_line(out, std::string(width_word ? "Width " : "Cells ") + std::to_string(cell_size));
  script_line(out, "Depth 0");
  return out;
}

std::string make_world_file(double a, double b, const std::vector<WorldNodeDef>& nodes) {
  std::string out;
  script_line(out, "World File Columns");
  // As in the script head, the first number stands bare and the second follows a key word. Both
  // are written as given, without the division by 32 used for nodes.
  script_line(out, script_num(a));
  script_line(out, "Rows " + script_num(b));
  script_line(out, "Nodes");
  for (const auto& n : nodes) {
    script_line(out, "CreateNode");
    script_line(out, "{");
    script_name_field(out, "Class =", "node");
    script_name_field(out, "Name", n.name);
    script_line(out, "Comment none");
    script_line(out, "Group none");
    // Positions and sizes are divided by 32: a node at x = 640 is written as X 20.
    script_line(out, "X " + script_num(n.x / 32));
    script_line(out, "Y " + script_num(n.y / 32));
    script_line(out, "Z 0");
    // The flag changes just the key word; the heading number is not converted, so it must already
    // be in the matching unit.
    script_line(out, std::string(n.degrees ? "HD " : "H ") + script_num(n.heading));
    script_line(out, "SizeX " + script_num(n.size_x / 32));
    script_line(out, "SizeY " + script_num(n.size_y / 32));
    script_line(out, "SizeZ 0");
    script_line(out, "}");
  }
  return out;
}

}  // namespace kvtools
