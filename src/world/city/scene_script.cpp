// The scene script of a city scene node: fields are taken by position,
// command and unit words compared without regard to case.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <cstring>
#include "platform/ascii_text.h"

#include "core/err.h"
#include "core/file_txt.h"
#include "gfx/bound_box.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "world/city/city_map.h"
#include "world/city/map_item_res.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

const char* word(FileTxt& txt) {
  const char* w = txt.get_token();
  return w ? w : "";
}

bool word_is(const char* w, const char* what) { return equal_nocase(w, what); }

// Numbers too large for their field saturate.
i32 int_word(const char* w) { return i32(std::clamp<long long>(std::strtoll(w, nullptr, 10), INT32_MIN, INT32_MAX)); }

// The key before the value is skipped unchecked, as fields go by position: the words "Any 12" give
// 12.
i32 int_value(FileTxt& txt) {
  txt.get_token();
  return int_word(word(txt));
}

double real_value(FileTxt& txt) {
  txt.get_token();
  return std::atof(word(txt));
}

// A value line of at most n characters without its last character.
void name_line(FileTxt& txt, char* out, int n) {
  const int len = txt.read_line(out, n);
  if (len > 0) out[len - 1] = 0;
}

// Two words, then the name line.
void block_name(FileTxt& txt, char* out) {
  txt.get_token();
  txt.get_token();
  name_line(txt, out, 64);
}

void key_name(FileTxt& txt, char* out, int n) {
  txt.get_token();
  name_line(txt, out, n);
}

void skip_line(FileTxt& txt) {
  char line[300];
  txt.read_line(line, 256);
}

// A unit other than the degree word leaves the value as it stands, in radians: with the degree
// word HD, "HD 90" gives about 1.571 and "H 90" gives 90.
double angle(const char* unit, const char* degree_word, double v) {
  return word_is(unit, degree_word) ? v * kDegree : v;
}

}  // namespace

// Steps over the same words and lines that read_head takes the grid width and height from, then
// looks for the optional Width key. A scene text without it gets the default cell size.
i16 read_cell_size(FileTxt& txt) {
  char line[300];
  for (int i = 0; i < 3; ++i) txt.get_token();
  txt.read_line(line, 256);
  txt.get_token();
  txt.read_line(line, 256);
  if (!word_is(word(txt), "Width")) return CityMap::kDefaultCellSize;
  txt.read_line(line, 256);
  const long v = std::strtol(line, nullptr, 10);
  txt.get_token();
  txt.read_line(line, 256);
  // The long is limited first, as a plain cast to 16 bits would wrap: 40000 gives 32767 and not
  // -25536.
  return i16(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

i32 CityMapNode::read_head(FileTxt& txt) {
  char line[300];
  for (int i = 0; i < 3; ++i) txt.get_token();
  txt.read_line(line, 256);
  const long w = std::strtol(line, nullptr, 10);
  txt.get_token();
  txt.read_line(line, 256);
  const long h = std::strtol(line, nullptr, 10);
  // Tested as long values, before the cast to i16 could turn a size such as 65537 into 1.
  if (w < 0 || h < 0 || w > CityMap::kMaxTiles || h > CityMap::kMaxTiles) {
    char path[300];
    archive_path(path, sizeof path);
    err.fatal("%s: entry %s.STG gives grid size %ld x %ld", path, name, w, h);
  }
  grid_width = i16(w);
  grid_height = i16(h);
  return 1;
}

// Takes just the sectors and passes over the words of other blocks. Lights and objects look their
// sectors up in the scene when run_script creates them, so a sector has to exist by then to
// receive them.
i32 CityMapNode::read_sectors(FileTxt& txt) {
  read_head(txt);
  while (const char* w = txt.get_token())
    if (word_is(w, "CreateSceneSector")) create_scene_sector(txt);
  return 1;
}

i32 CityMapNode::run_script(FileTxt& txt, i32 flags) {
  // Emptied per run, so create_object reports a missing resource once for each run of the script
  // and not once per object.
  unknown_names.clear();
  read_head(txt);
  txt.get_token();
  while (const char* w = txt.get_token()) {
    if (word_is(w, "CreateLight")) {
      if (flags & kLoadLights) create_light(txt);
    } else if (word_is(w, "CreateObject")) {
      if (flags & kLoadObjects) create_object(txt);
    } else if (word_is(w, "CreateWater")) {
      if (flags & kLoadWater) create_water(txt);
    }
  }
  return 1;
}

void CityMapNode::create_scene_sector(FileTxt& txt) {
  char sector[80];
  block_name(txt, sector);
  // The order is lowest x, highest x, lowest y, highest y, lowest z, highest z, which is why the
  // origin is added by pairs below and `area` takes v[0], v[2] and v[4] first.
  i32 v[6];
  for (i32& x : v) x = int_value(txt);
  for (int i = 0; i < 6; ++i) skip_line(txt);
  // A sector lies in the largest world a map may have; checked before the
  // origin and the height margins are added, so that no sum overflows and
  // the sector tree splits bounds a float holds exactly.
  const auto outside = [](i64 a) { return a < -CityMap::kMaxWorld || a > CityMap::kMaxWorld; };
  bool out = false;
  for (int i = 0; i < 6; ++i) out = out || outside(i64(v[i]) + (i < 2 ? origin_x : i < 4 ? origin_y : 0));
  if (out) {
    char path[300];
    archive_path(path, sizeof path);
    err.fatal("%s: entry %s.STG gives sector %s bounds outside the world", path, name, sector);
  }
  const float area[6] = {float(v[0] + origin_x), float(v[2] + origin_y), float(v[4] - 5000),
                         float(v[1] + origin_x), float(v[3] + origin_y), float(v[5] + 10000)};
  // The box given to init reaches two cells past the area in x and y, while sec->area keeps the
  // bounds without that: with origin 0, cells of 100 and x from 0 to 6400, the box spans -200 to
  // 6600.
  const float widen = 2.0f * float(map->cell_size);
  const float bounds[6] = {area[0] - widen, area[1] - widen, area[2], area[3] + widen, area[4] + widen, area[5]};
  const i32 s = add_sector();
  SceneSector* sec = get_sector(s);
  sec->init(bounds);
  std::memcpy(sec->area, area, sizeof area);
  set_sector_name(s, sector);
}

// The light is filled as a temporary in the scene, copied into the sectors its range can reach,
// and removed at the end, so the copies are what remains. One named "Main scene" is read the same
// way but copied to no sector.
void CityMapNode::create_light(FileTxt& txt) {
  char light_name[80], line[80];
  block_name(txt, light_name);
  Scene& scene = *map->scene;
  Light3D* light = scene.add_light();
  skip_line(txt);
  const i32 type = int_value(txt);
  // Types 0 to 3 are stored as 1 to 4; another number keeps the type the new light came with.
  if (type >= 0 && type <= 3) light->set_type(u32(type + 1));
  u8 colour[4];
  for (u8& c : colour) c = u8(std::clamp(int_value(txt), 0, 255));
  light->color = ColorRGBA{colour[0], colour[1], colour[2], colour[3]};
  const char* unit = word(txt);
  std::string heading_unit = unit;
  const double heading = angle(heading_unit.c_str(), "HD", std::atof(word(txt)));
  unit = word(txt);
  std::string pitch_unit = unit;
  const double pitch = angle(pitch_unit.c_str(), "VD", std::atof(word(txt)));
  const double x = real_value(txt), y = real_value(txt), z = real_value(txt);
  for (float& a : light->attenuation) a = float(real_value(txt));
  const double range = real_value(txt);
  key_name(txt, line, 64);
  while (const char* w = txt.get_token())
    if (std::strcmp(w, "}") == 0) break;
  light->yaw = float(heading);
  light->pitch = float(pitch);
  light->position = Vector3(float(x + origin_x), float(y + origin_y), float(z));
  light->range = float(range);
  light->set_enabled(1);
  light->invalidate();
  if (!equal_nocase(light_name, "Main scene")) {
    // A flat square around the light, both corners at its own height: position (1000, 2000) with
    // range 500 searches x 500 to 1500 and y 1500 to 2500.
    const float px = light->position.x, py = light->position.y, r = float(range);
    BoundBox square;
    square.min = Vector3(px - r, py - r, float(z));
    square.max = Vector3(px + r, py + r, float(z));
    i32 count = 0;
    SceneSector** found = scene.find_sectors_at(square, &count);
    for (i32 i = 0; i < count; ++i) found[i]->add_light()->copy_from(*light);
  }
  scene.remove_light(light);
}

void CityMapNode::create_object(FileTxt& txt) {
  char line[300], part[80], prefix[300];
  block_name(txt, line);
  key_name(txt, line, 64);
  key_name(txt, part, 64);
  key_name(txt, prefix, 260);
  const double x = real_value(txt), y = real_value(txt), z = real_value(txt);
  std::string resource = std::string(prefix) + part;
  const i32 type = map_item_res.find(resource.c_str());
  // Type 0 means no such resource. The item is still made with it further down, but the missing
  // info then ends the method before a sector is enlarged.
  if (!type) {
    bool shown = false;
    for (const auto& n : unknown_names) shown = shown || equal_nocase(n.data(), resource.c_str());
    if (!shown) {
      err.message("object %1s not found!", resource.c_str());
      unknown_names.emplace_back(resource.c_str(), resource.c_str() + resource.size() + 1);
    }
  }
  std::string unit = word(txt);
  const double heading = angle(unit.c_str(), "HD", std::atof(word(txt)));
  double pitch = 0, roll = 0;
  // Pitch and roll are optional, so a key is read first and decides. For "V 0.5 X 10" the pitch
  // becomes 0.5, the next key X is no roll key, and 10 is left as the first size.
  std::string key = word(txt);
  if (word_is(key.c_str(), "V") || word_is(key.c_str(), "VD")) {
    pitch = angle(key.c_str(), "VD", std::atof(word(txt)));
    key = word(txt);
  }
  if (word_is(key.c_str(), "R") || word_is(key.c_str(), "RD")) {
    roll = angle(key.c_str(), "RD", std::atof(word(txt)));
    key = word(txt);
  }
  // `key` is the key of the first size.
  const i32 s1 = int_word(word(txt));
  const i32 s2 = int_value(txt), s3 = int_value(txt);
  key_name(txt, line, 64);
  char k_line[80];
  // The key word of field 15 decides whether field 16 has a second word.
  const char* k_word = word(txt);
  const bool treasure = word_is(k_word, "TreasureLevel");
  txt.read_line(k_line, 64);
  txt.get_token();
  if (treasure) txt.get_token();
  double scale = 1;
  bool scaled = false;
  while (const char* w = txt.get_token()) {
    if (std::strcmp(w, "}") == 0) break;
    if (word_is(w, "Scale")) {
      scale = std::atof(word(txt));
      scaled = true;
    } else if (word_is(w, "InitState") || word_is(w, "FinalState")) {
      // The state's value is dropped here, so that it can't be taken for a key or the closing
      // brace.
      txt.get_token();
    }
  }
  const float px = float(x + origin_x), py = float(y + origin_y), pz = float(z);
  MapItem* item = map_item_array[map_item_array.add(u32(type))];
  item->set_city_map(map);
  attach_item(*item);
  item->set_angle_x(float(heading));
  item->set_angle_y(float(pitch));
  item->set_angle_z(float(roll));
  item->set_position(px, py, pz);
  if (scaled) {
    item->set_extra(float(scale));
    item->set_angle_x(item->get_angle_x());
  }
  const MapItemInfo* info = type ? map_item_res[type] : nullptr;
  if (!info) return;
  // Half the largest size, negatives counting as 0, cut to a whole number at each step: sizes 100,
  // 300 and 200 with scale 2 give 150, 212, 424, and then 599 for a type that enlarges its sector.
  i32 m = std::max({0, s1, s2, s3}) / 2;
  m = i32(m * 1.414);
  m = i32(m * scale);
  if (info->enlarge_scene_sector) m = i32(m * 1.414);
  if (m <= 0) return;
  BoundBox point;
  point.min = point.max = Vector3(px, py, pz);
  i32 count = 0;
  SceneSector** found = map->scene->find_sectors_at(point, &count);
  for (i32 i = 0; i < count; ++i) {
    SceneSector* sec = found[i];
    // The first found sector whose area holds the point is grown and the loop ends, so one object
    // widens at most one box; its z limits stay.
    if (!sec->area_contains(px, py, pz)) continue;
    sec->box.min.x = std::min(sec->box.min.x, px - float(m));
    sec->box.min.y = std::min(sec->box.min.y, py - float(m));
    sec->box.max.x = std::max(sec->box.max.x, px + float(m));
    sec->box.max.y = std::max(sec->box.max.y, py + float(m));
    // A tree built earlier was split by the former boxes, so it is dropped once a box has grown.
    map->scene->free_sector_tree();
    break;
  }
}

void CityMapNode::create_water(FileTxt& txt) {
  char line[80], second[80], first[80], q1[40], q2[40];
  block_name(txt, line);
  key_name(txt, second, 64);
  key_name(txt, line, 48);
  const double x = real_value(txt), y = real_value(txt), z = real_value(txt);
  int_value(txt);
  const i32 texture_size = int_value(txt);
  key_name(txt, first, 64);
  int_value(txt);
  const i32 on = int_value(txt);
  const double sx = real_value(txt), sy = real_value(txt);
  key_name(txt, q1, 32);
  key_name(txt, q2, 32);
  skip_line(txt);
  // x and y are the centre: x 100 with sx 40 spans 80 to 120. Top and bottom share z, as the water
  // is a flat sheet.
  const float bounds[6] = {float(x - sx / 2), float(y - sy / 2), float(z),
                           float(x + sx / 2), float(y + sy / 2), float(z)};
  const i32 s = add_sector();
  SceneSector* sec = get_sector(s);
  sec->init(bounds);
  set_sector_name(s, "Water");
  const i32 record =
      water_sys.add(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5], 0, sec, float(origin_x),
                    float(origin_y), u8(on != 0), 0, 0, first, second, texture_size, texture_size, 0);
  WaterSurface* surface = water_sys[record];
  if (!surface) return;
  surface->owner = this;
  if (q1[0]) surface->add_emitter(q1);
  if (q2[0]) surface->add_emitter(q2);
}
