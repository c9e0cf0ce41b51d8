/*
 * Parses readable restaurant layouts into firmfile::Layout, serialises them, and checks the
 * sources of a content folder against its tables and the built files. The parser makes a
 * LayoutLineReader for each line and carries over only whether a building was seen and which
 * storey is current. Parsing stops at the first error by throwing, while the check collects
 * messages and goes on with the next source. The check fills layout_room_codes before anything
 * asks layout_room_has_wall, and as that list is shared, only one check may run at a time.
 */
#include "lib/firm_layout.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>

#include "lib/content_build.h"
#include "lib/table_csv.h"
#include "platform/ascii_text.h"

namespace kvtools {

namespace {

// A cursor over one line: each call consumes the next word, so the order of calls is the order of
// values in the text. It refers to the file name without copying it, so that string must outlive
// the reader.
struct LayoutLineReader {
  const std::string& file;
  int line;
  std::istringstream in;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
  }
  std::string word(const char* what) {
    std::string w;
    if (!(in >> w)) fail(std::string("missing ") + what);
    return w;
  }
  // The whole word must be a number: "12x" stops the conversion at the x and fails. A value too
  // large for long is clamped by strtol to the limit of the type, which the range test then
  // refuses.
  long number(const char* what, long lo, long hi) {
    const std::string w = word(what);
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end || v < lo || v > hi) fail(std::string("bad ") + what + " " + w);
    return v;
  }
  // N includes the terminating zero, so an array of 9 takes names of up to 8 characters. Clearing
  // the whole array first keeps leftover bytes out of the unused tail.
  template <size_t N>
  void name(char (&out)[N], const char* what) {
    const std::string w = word(what);
    if (w.size() >= N) fail(std::string(what) + " " + w + " is longer than " + std::to_string(N - 1) + " characters");
    std::memset(out, 0, N);
    std::memcpy(out, w.data(), w.size());
  }
  void keyword(const char* expected) {
    if (word(expected) != expected) fail(std::string("expected ") + expected);
  }
  // Skips blanks first, so trailing blanks or a carriage return do not count as another value.
  bool more() {
    in >> std::ws;
    return !in.eof();
  }
  void end() {
    if (more()) fail("unexpected " + word("value"));
  }
  firmfile::TextureRef texture(const char* what) {
    keyword(what);
    firmfile::TextureRef ref;
    name(ref.name, "texture name");
    ref.width = u16(number("texture width", 0, 65535));
    ref.height = u16(number("texture height", 0, 65535));
    return ref;
  }
};

}  // namespace

firmfile::Layout parse_firm_layout(const std::string& text, const std::string& file) {
  firmfile::Layout layout;
  bool has_building = false;
  // The storey that set and item lines are added to; null until the first storey line.
  firmfile::LayoutStorey* storey = nullptr;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    LayoutLineReader r{file, number, std::istringstream(raw)};
    if (!r.more() || raw.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::string key = r.word("keyword");
    // The test is on the first word, so a comment line may be indented.
    if (key[0] == '#') continue;
    if (key == "version") {
      layout.version = u16(r.number("version", 1, 3));
    } else if (key == "building") {
      r.name(layout.building_name, "building name");
      layout.building_width = u16(r.number("width", 0, 65535));
      layout.building_height = u16(r.number("height", 0, 65535));
      layout.storey_count = u16(r.number("storeys", 0, 255));
      layout.firm_storeys = u16(r.number("restaurant storeys", 0, 255));
      // Creates all storeys at once, so those without a line stay empty and a storey line can
      // index its slot directly.
      layout.storeys.assign(layout.storey_count, {});
      has_building = true;
    } else if (key == "room") {
      if (!has_building) r.fail("room before the building line");
      firmfile::LayoutRoom room;
      r.name(room.room.code, "room code");
      room.room.storey = u16(r.number("storey", 0, 65535));
      room.room.x1 = u16(r.number("x1", 0, 65535));
      room.room.y1 = u16(r.number("y1", 0, 65535));
      room.room.x2 = u16(r.number("x2", 0, 65535));
      room.room.y2 = u16(r.number("y2", 0, 65535));
      room.floor = r.texture("floor");
      // The wall is optional, but whatever follows the floor has to be a complete wall texture.
      room.has_wall = r.more();
      if (room.has_wall) room.wall = r.texture("wall");
      layout.rooms.push_back(room);
    } else if (key == "storey") {
      if (!has_building) r.fail("storey before the building line");
      // The upper bound keeps the index below inside the vector; with a storey count of 0 no
      // number is accepted.
      const long n = r.number("storey", 1, layout.storey_count);
      // Stored from the top storey down.
      storey = &layout.storeys[size_t(layout.storey_count - n)];
      storey->floor = r.texture("floor");
      storey->wall = r.texture("wall");
    } else if (key == "set" || key == "item") {
      if (!storey) r.fail(key + " before a storey line");
      if (key == "set") {
        firmfile::SetRecord set;
        r.name(set.name, "set name");
        set.dir = u8(r.number("direction", 0, 255));
        set.x = u16(r.number("x", 0, 65535));
        set.y = u16(r.number("y", 0, 65535));
        storey->sets.push_back(set);
      } else {
        firmfile::ItemRecord item;
        r.name(item.name, "item name");
        item.dir = u8(r.number("direction", 0, 255));
        item.x = u16(r.number("x", 0, 65535));
        item.y = u16(r.number("y", 0, 65535));
        storey->items.push_back(item);
      }
    } else {
      r.fail("unknown keyword " + key);
    }
    // Applies to every keyword: values left over after the expected ones are an error, not
    // ignored.
    r.end();
  }
  if (!has_building) throw std::runtime_error(file + ": no building line");
  return layout;
}

std::vector<u8> write_firm_layout(const firmfile::Layout& layout) {
  ByteWriter w;
  firmfile::write(w, layout);
  return w.take();
}

namespace {

namespace fs = std::filesystem;

// A column of a demo table, letter case folded, trailing blanks dropped.
std::vector<std::string> layout_table_column(const fs::path& content, const char* table, size_t column) {
  std::vector<std::string> values;
  const fs::path csv = content / "RESOURCE/STD.SET.d" / (std::string(table) + ".csv");
  // A missing table gives an empty list, so each name looked up in it is reported.
  if (!fs::exists(csv)) return values;
  for (const DbfRecord& r : parse_table_csv(read_text_file(csv)).records) {
    // A row too short for the column still adds an empty value. This keeps positions equal to row
    // numbers, which layout_room_has_wall depends on for ROOM.
    std::string v = column < r.values.size() ? r.values[column] : "";
    while (!v.empty() && v.back() == ' ') v.pop_back();
    for (char& c : v) c = char(plat::fold_ascii(c));
    values.push_back(v);
  }
  return values;
}

bool layout_names_row(const std::vector<std::string>& rows, const char* name) {
  // The rows were folded when the column was loaded, so only the name is folded here.
  std::string v = name;
  for (char& c : v) c = char(plat::fold_ascii(c));
  for (const std::string& r : rows)
    if (r == v) return true;
  return false;
}

// Kept at file scope because layout_room_has_wall is handed to the layout reader and receives
// nothing but a room code.
std::vector<std::string> layout_room_codes;  // the ROOM codes of the check under way

bool layout_room_has_wall(const char* code) {
  // The kind is the row's position in ROOM counted from 1, so index 3 is the one without walls.
  // Reordering the table therefore changes the answer. An unknown code counts as having walls.
  for (size_t i = 0; i < layout_room_codes.size(); ++i)
    if (equal_nocase(layout_room_codes[i].c_str(), code)) return i + 1 != 4;  // kind 4 has no walls
  return true;
}

}  // namespace

TableCheck check_firm_layout_content(const fs::path& content, const fs::path& data) {
  TableCheck out;
  const fs::path folder = content / "FIRM";
  if (!fs::exists(folder)) return out;
  const auto buildings = layout_table_column(content, "BUILDING", 1);
  const auto floors = layout_table_column(content, "FLOOR_T", 0);
  const auto walls = layout_table_column(content, "WALL_T", 0);
  const auto sets = layout_table_column(content, "SET", 2);
  const auto items = layout_table_column(content, "ITEM", 2);
  layout_room_codes = layout_table_column(content, "ROOM", 0);
  std::vector<fs::path> sources;
  for (const auto& e : fs::directory_iterator(folder))
    if (ends_with_nocase(e.path().filename().string(), ".FRM.layout")) sources.push_back(e.path());
  // Directory order is unspecified; sorting keeps the messages in the same order on each run.
  std::sort(sources.begin(), sources.end());
  for (const fs::path& src : sources) {
    const std::string where = src.lexically_relative(content).string();
    const auto need = [&](const std::vector<std::string>& rows, const char* name, const char* table) {
      if (!layout_names_row(rows, name)) out.errors.push_back(where + ": " + name + " is no " + table + " row");
    };
    firmfile::Layout layout;
    // A source that does not parse yields one message and skips its remaining checks, the built
    // file included.
    try {
      layout = parse_firm_layout(read_text_file(src), where);
    } catch (const std::exception& e) {
      out.errors.push_back(e.what());
      continue;
    }
    need(buildings, layout.building_name, "BUILDING");
    for (const firmfile::LayoutRoom& room : layout.rooms) {
      need(layout_room_codes, room.room.code, "ROOM");
      need(floors, room.floor.name, "FLOOR_T");
      if (room.has_wall) need(walls, room.wall.name, "WALL_T");
      // Catches both directions, a wall given where the kind has none and one left out where it is
      // needed. The built file is read back below with the same function.
      if (room.has_wall != layout_room_has_wall(room.room.code))
        out.errors.push_back(where + ": room " + room.room.code +
                             (room.has_wall ? " has no walls" : " needs a wall texture"));
    }
    for (const firmfile::LayoutStorey& s : layout.storeys) {
      need(floors, s.floor.name, "FLOOR_T");
      need(walls, s.wall.name, "WALL_T");
      for (const firmfile::SetRecord& set : s.sets) need(sets, set.name, "SET");
      for (const firmfile::ItemRecord& item : s.items) need(items, item.name, "ITEM");
    }
    const fs::path built = data / "FIRM" / name_without_suffix(src, ".layout");
    // A built file that does not exist is treated as zero bytes and goes through the same
    // read-back test.
    const std::vector<u8> bytes = fs::exists(built) ? read_binary_file(built) : std::vector<u8>{};
    ByteReader r(bytes.data(), bytes.size());
    firmfile::Layout back;
    // The header has to be read first, as the body continues in the same reader and layout. Bytes
    // left at the end count as a failure too.
    if (!firmfile::read_header(r, back) || !firmfile::read_body(r, back, layout_room_has_wall) || r.remaining() != 0)
      out.errors.push_back(where + ": the built file " + built.filename().string() + " does not read back whole");
  }
  return out;
}

}  // namespace kvtools
