#include "lib/scene_script_writer.h"

#include <cstdio>

namespace kvtools {

namespace {

std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

void line(std::string& out, const std::string& text) { out += text + "\r\n"; }

// Name values lose their last character when read: a ';' ends them, which
// also keeps an empty value on its own line.
void name_field(std::string& out, const std::string& key, const std::string& value) {
  line(out, key + " " + value + ";");
}

void head(std::string& out, int w, int h) {
  line(out, "Scene Script Grid");
  line(out, std::to_string(w));
  line(out, "Height " + std::to_string(h));
}

void block_name(std::string& out, const std::string& command, const std::string& name) {
  line(out, command);
  line(out, "{");
  name_field(out, "Name =", name);
}

}  // namespace

std::string make_scene_script(const SceneScriptDef& def) {
  std::string out;
  head(out, def.grid_width, def.grid_height);
  line(out, "Version 1");
  for (const auto& s : def.sectors) {
    block_name(out, "CreateSceneSector", s.name);
    line(out, "MinX " + std::to_string(s.min_x));
    line(out, "MaxX " + std::to_string(s.max_x));
    line(out, "MinY " + std::to_string(s.min_y));
    line(out, "MaxY " + std::to_string(s.max_y));
    line(out, "MinZ " + std::to_string(s.min_z));
    line(out, "MaxZ " + std::to_string(s.max_z));
    for (int i = 0; i < 5; ++i) line(out, "Reserved 0");
    line(out, "}");
  }
  for (const auto& l : def.lights) {
    block_name(out, "CreateLight", l.name);
    line(out, "Comment none");
    line(out, "Type " + std::to_string(l.type));
    static const char* const kColour[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) line(out, std::string(kColour[i]) + " " + std::to_string(l.rgba[i]));
    line(out, "HD " + num(l.heading));
    line(out, "VD " + num(l.pitch));
    line(out, "X " + num(l.x));
    line(out, "Y " + num(l.y));
    line(out, "Z " + num(l.z));
    for (int i = 0; i < 3; ++i) line(out, "Atten" + std::to_string(i) + " " + num(l.attenuation[i]));
    line(out, "Range " + num(l.range));
    name_field(out, "Target", "none");
    line(out, "}");
  }
  for (const auto& o : def.objects) {
    block_name(out, "CreateObject", o.prefix + o.part);
    name_field(out, "Class", "object");
    name_field(out, "Part", o.part);
    name_field(out, "Prefix", o.prefix);
    line(out, "X " + num(o.x));
    line(out, "Y " + num(o.y));
    line(out, "Z " + num(o.z));
    line(out, "HD " + num(o.heading));
    if (o.has_pitch) line(out, "VD " + num(o.pitch));
    if (o.has_roll) line(out, "RD " + num(o.roll));
    line(out, "SizeX " + std::to_string(o.sizes[0]));
    line(out, "SizeY " + std::to_string(o.sizes[1]));
    line(out, "SizeZ " + std::to_string(o.sizes[2]));
    name_field(out, "Group", "none");
    name_field(out, "Level", "0");
    line(out, "0");
    if (o.scale != 0) line(out, "Scale " + num(o.scale));
    line(out, "}");
  }
  for (const auto& w : def.waters) {
    block_name(out, "CreateWater", "water");
    name_field(out, "Texture2", w.second_texture);
    name_field(out, "Shader", "water");
    line(out, "X " + num(w.x));
    line(out, "Y " + num(w.y));
    line(out, "Z " + num(w.z));
    line(out, "Detail 0");
    line(out, "TileSize " + std::to_string(w.texture_size));
    name_field(out, "Texture1", w.first_texture);
    line(out, "Speed 0");
    line(out, "Surface " + std::to_string(w.on));
    line(out, "SizeX " + num(w.size_x));
    line(out, "SizeY " + num(w.size_y));
    name_field(out, "Particle1", w.script1);
    name_field(out, "Particle2", w.script2);
    line(out, "}");
  }
  return out;
}

std::string make_scene11_script(int cell_size, bool width_word) {
  std::string out;
  head(out, 0, 0);
  line(out, std::string(width_word ? "Width " : "Cells ") + std::to_string(cell_size));
  line(out, "Depth 0");
  return out;
}

std::string make_world_file(double a, double b, const std::vector<WorldNodeDef>& nodes) {
  std::string out;
  line(out, "World File Columns");
  line(out, num(a));
  line(out, "Rows " + num(b));
  line(out, "Nodes");
  for (const auto& n : nodes) {
    line(out, "CreateNode");
    line(out, "{");
    name_field(out, "Class =", "node");
    name_field(out, "Name", n.name);
    line(out, "Comment none");
    line(out, "Group none");
    line(out, "X " + num(n.x / 32));
    line(out, "Y " + num(n.y / 32));
    line(out, "Z 0");
    line(out, std::string(n.degrees ? "HD " : "H ") + num(n.heading));
    line(out, "SizeX " + num(n.size_x / 32));
    line(out, "SizeY " + num(n.size_y / 32));
    line(out, "SizeZ 0");
    line(out, "}");
  }
  return out;
}

}  // namespace kvtools
