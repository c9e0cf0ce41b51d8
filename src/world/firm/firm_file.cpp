/*
 * Saves a restaurant's interior as a layout file and rebuilds it in another restaurant. The
 * firmfile functions turn bytes into a Layout and back, while FirmFile translates between a Layout
 * and the live rooms, textures, sets and items, which are stored by name and not by table number.
 * The body is parsed completely before the restaurant is touched, so a damaged one changes
 * nothing. FirmFileArray keeps the files found on disk, numbered from 1, and the restaurant picks
 * its layout by that number.
 */
#include "world/firm/firm_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/file_finder.h"
#include "game/tables/building_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"
#include "game/tables/texture_table.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

// Holds no entries until scan() or add() puts them in.
FirmFileArray firm_file_array;

namespace firmfile {

// Each F gives a field's byte offset in the file. Version 2 inserts firm_storeys at 10, which
// moves the name to 12, and version 3 appends the building's size after it, so each version needs
// its own record.
#define KV_FRM_HEADER_V1(F, Z) \
  F(0, magic)                  \
  F(4, version)                \
  F(6, has_body)               \
  F(8, storey_count)           \
  F(10, building_name)
KV_RECORD_DEFINE(HeaderV1, HeaderV1::kSize, KV_FRM_HEADER_V1)
#define KV_FRM_HEADER_V2(F, Z) \
  F(0, magic)                  \
  F(4, version)                \
  F(6, has_body)               \
  F(8, storey_count)           \
  F(10, firm_storeys)          \
  F(12, building_name)
KV_RECORD_DEFINE(HeaderV2, HeaderV2::kSize, KV_FRM_HEADER_V2)
#define KV_FRM_HEADER_V3(F, Z) \
  F(0, magic)                  \
  F(4, version)                \
  F(6, has_body)               \
  F(8, storey_count)           \
  F(10, firm_storeys)          \
  F(12, building_name)         \
  F(45, building_width)        \
  F(47, building_height)
KV_RECORD_DEFINE(HeaderV3, HeaderV3::kSize, KV_FRM_HEADER_V3)
#define KV_FRM_TEXTURE(F, Z) \
  F(0, name)                 \
  F(33, width)               \
  F(35, height)
KV_RECORD_DEFINE(TextureRef, TextureRef::kSize, KV_FRM_TEXTURE)
#define KV_FRM_ROOM(F, Z) \
  F(0, code)              \
  F(9, storey)            \
  F(11, x1)               \
  F(13, y1)               \
  F(15, x2)               \
  F(17, y2)
KV_RECORD_DEFINE(RoomRecord, RoomRecord::kSize, KV_FRM_ROOM)
#define KV_FRM_SET(F, Z) \
  F(0, name)             \
  F(33, dir)             \
  F(34, x)               \
  F(36, y)
KV_RECORD_DEFINE(SetRecord, SetRecord::kSize, KV_FRM_SET)
#define KV_FRM_ITEM(F, Z) \
  F(0, name)              \
  F(17, dir)              \
  F(18, x)                \
  F(20, y)
KV_RECORD_DEFINE(ItemRecord, ItemRecord::kSize, KV_FRM_ITEM)

namespace {

// A text field without its zero is cut at the field's width.
template <size_t N>
void terminate(char (&text)[N]) {
  // The names are later searched and compared as C strings, so each one has to end inside its
  // field.
  text[N - 1] = 0;
}

// Reads a 32-bit count and then that many records; Rec needs a kSize, a read() and a name field.
template <typename Rec>
bool read_list(ByteReader& r, std::vector<Rec>& out) {
  const u32 count = r.take_u32();
  // The count is checked against the bytes left before resize, so a damaged count cannot ask for a
  // huge allocation. With 38-byte records and 100 bytes left, at most 2 pass.
  if (!r.ok() || count > r.remaining() / Rec::kSize) return false;
  out.resize(count);
  for (Rec& rec : out) {
    if (!rec.read(r)) return false;
    terminate(rec.name);
  }
  return true;
}

}  // namespace

// Looks at the magic and the version first, then reads the header record that this version uses.
// Fields an older version lacks keep the value they had in out.
bool read_header(ByteReader& r, Layout& out) {
  // This only peeks. The records start with the magic themselves, so the reader has to stand at
  // the start when h.read runs.
  const u8* lead = r.has(6) ? r.here() : nullptr;
  if (!lead || std::memcmp(lead, kMagic, 4) != 0) return false;
  // The version is stored low byte first.
  const u16 version = u16(lead[4] | lead[5] << 8);
  out.version = version;
  if (version == 1) {
    HeaderV1 h;
    if (!h.read(r)) return false;
    out.has_body = h.has_body, out.storey_count = h.storey_count;
    std::memcpy(out.building_name, h.building_name, kNameSize);
  } else if (version == 2) {
    HeaderV2 h;
    if (!h.read(r)) return false;
    out.has_body = h.has_body, out.storey_count = h.storey_count, out.firm_storeys = h.firm_storeys;
    std::memcpy(out.building_name, h.building_name, kNameSize);
  } else if (version == 3) {
    HeaderV3 h;
    if (!h.read(r)) return false;
    out.has_body = h.has_body, out.storey_count = h.storey_count, out.firm_storeys = h.firm_storeys;
    std::memcpy(out.building_name, h.building_name, kNameSize);
    out.building_width = h.building_width, out.building_height = h.building_height;
  } else {
    // An unknown version is refused, as its field offsets are not known.
    return false;
  }
  terminate(out.building_name);
  return true;
}

// Parses rooms first, then storeys, into out, whose storey_count must already come from the
// header. A false result can leave out partly filled, so the caller must not use it then.
bool read_body(ByteReader& r, Layout& out, bool (*room_has_wall)(const char* code)) {
  const u16 room_count = r.take_u16();
  // Measured with the smallest possible room, one without a wall texture; a wall that does not fit
  // fails in its own read.
  if (!r.ok() || room_count > r.remaining() / (RoomRecord::kSize + TextureRef::kSize)) return false;
  out.rooms.resize(room_count);
  for (LayoutRoom& room : out.rooms) {
    if (!room.room.read(r) || !room.floor.read(r)) return false;
    // Has to come before the lookup below, which takes the code as a C string.
    terminate(room.room.code);
    terminate(room.floor.name);
    room.has_wall = room_has_wall(room.room.code);
    // Nothing in the file says whether a wall texture follows; the room's code decides it. A wrong
    // answer here would shift everything read after it.
    if (room.has_wall) {
      if (!room.wall.read(r)) return false;
      terminate(room.wall.name);
    }
  }
  // The smallest storey is two texture references and two empty lists, each a 4-byte count, hence
  // the 8.
  if (out.storey_count > r.remaining() / (2 * TextureRef::kSize + 8)) return false;
  out.storeys.resize(out.storey_count);
  for (LayoutStorey& s : out.storeys) {
    if (!s.floor.read(r) || !s.wall.read(r)) return false;
    terminate(s.floor.name);
    terminate(s.wall.name);
    if (!read_list(r, s.sets) || !read_list(r, s.items)) return false;
  }
  return r.ok();
}

// Mirrors read_header and read_body, so a field added or moved here has to change there as well.
void write(ByteWriter& w, const Layout& layout) {
  if (layout.version == 1) {
    HeaderV1 h;
    std::memcpy(h.magic, kMagic, 4);
    h.version = 1, h.has_body = layout.has_body, h.storey_count = layout.storey_count;
    std::memcpy(h.building_name, layout.building_name, kNameSize);
    h.write(w);
  } else if (layout.version == 2) {
    HeaderV2 h;
    std::memcpy(h.magic, kMagic, 4);
    h.version = 2, h.has_body = layout.has_body, h.storey_count = layout.storey_count;
    h.firm_storeys = layout.firm_storeys;
    std::memcpy(h.building_name, layout.building_name, kNameSize);
    h.write(w);
  } else {
    HeaderV3 h;
    std::memcpy(h.magic, kMagic, 4);
    // Any version other than 1 and 2 gets this header shape, but read_header accepts just 3 back.
    h.version = layout.version, h.has_body = layout.has_body, h.storey_count = layout.storey_count;
    h.firm_storeys = layout.firm_storeys;
    std::memcpy(h.building_name, layout.building_name, kNameSize);
    h.building_width = layout.building_width, h.building_height = layout.building_height;
    h.write(w);
  }
  // Without a body the file ends after its header; FirmFile::read_body tests the same value before
  // parsing.
  if (layout.has_body != 1) return;
  w.put_u16(u16(layout.rooms.size()));
  for (const LayoutRoom& room : layout.rooms) {
    room.room.write(w);
    room.floor.write(w);
    // Must agree with what room_has_wall answers for the room's code, or the reader loses its
    // place.
    if (room.has_wall) room.wall.write(w);
  }
  for (const LayoutStorey& s : layout.storeys) {
    s.floor.write(w);
    s.wall.write(w);
    w.put_u32(u32(s.sets.size()));
    for (const SetRecord& set : s.sets) set.write(w);
    w.put_u32(u32(s.items.size()));
    for (const ItemRecord& item : s.items) item.write(w);
  }
}

}  // namespace firmfile

namespace {

// Matches the has_wall rule in FirmFile::write, so files written there read back in step.
bool game_room_has_wall(const char* code) { return room_res.search(code) != Room::kNoWalls; }

// The texture the reference names when the table admits it for the area
// and restaurant type, else the first the table admits; never below 1.
i16 texture_of(const TextureTable& table, const firmfile::TextureRef& ref, i32 area, i32 firm_type) {
  return Room::usable_texture(table, table.find_sized(ref.name, ref.width, ref.height, false), area, firm_type);
}

// Stores a texture by name and size, which find_sized uses to look it up again. An id outside the
// table leaves the reference as constructed.
firmfile::TextureRef texture_ref(const TextureTable& table, i32 id) {
  firmfile::TextureRef ref;
  if (id >= 1 && id <= table.count()) {
    copy_text(ref.name, sizeof ref.name, table[id].name);
    ref.width = u16(table[id].width), ref.height = u16(table[id].height);
  }
  return ref;
}

// The four directions used for items and sets; anything else in a file is rejected before it
// reaches the storey.
bool valid_direction(i32 dir) { return dir == 0 || dir == 2 || dir == 4 || dir == 6; }

// The file part of a name: after the last backslash, before the last point.
std::string file_part(const char* name) {
  std::string s = name ? name : "";
  // The folder goes first, so a point in a folder's name cannot be taken for the extension:
  // A.B\Bistro.X gives Bistro.
  if (const size_t cut = s.rfind('\\'); cut != std::string::npos) s = s.substr(cut + 1);
  if (const size_t dot = s.rfind('.'); dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

}  // namespace

// Copies the header into the members once it has been read completely; on failure they keep their
// old values.
bool FirmFile::read_header(ByteReader& r) {
  firmfile::Layout head;
  if (!firmfile::read_header(r, head)) return false;
  version = head.version, has_body = head.has_body, storey_count = head.storey_count;
  firm_storeys = head.firm_storeys;
  std::memcpy(building_name, head.building_name, sizeof building_name);
  building_width = head.building_width, building_height = head.building_height;
  return true;
}

void FirmFile::read(Firm& firm) {
  std::vector<u8> data;
  // An unreadable file is reported and leaves the restaurant as it is, while a wrong header below
  // is fatal.
  if (!plat::read_whole_file(path, data)) {
    err.message("Restaurant layout %s: cannot be read", path);
    return;
  }
  ByteReader r(data.data(), data.size());
  if (!read_header(r)) err.fatal("Invalid FirmFile: \"%s\"", path);
  read_body(r, firm);
}

// Continues where read_header left the reader, so the two must run in that order on the same
// reader.
void FirmFile::read_body(ByteReader& r, Firm& firm) {
  if (has_body != 1) return;
  firmfile::Layout layout;
  // The body does not repeat these header values: parsing needs the storey count, and restore_firm
  // the building height.
  layout.version = version, layout.storey_count = storey_count;
  layout.building_height = building_height;
  if (!firmfile::read_body(r, layout, game_room_has_wall)) {
    err.message("Restaurant layout %s: damaged or cut short; nothing applied", path);
    return;
  }
  restore_firm(layout, firm);
}

// Adds the layout's contents to the restaurant, skipping entries that do not fit or whose names
// are unknown. It removes nothing that already stands there.
void FirmFile::restore_firm(const firmfile::Layout& layout, Firm& firm) {
  const i32 height = building_res.has_id(firm.building_type) ? building_res[firm.building_type].height : 0;
  // A taller building moves everything down by 8 for each unit of extra height: 12 against a
  // stored 10 gives 16. A lower one gives 0, so nothing is moved up.
  const i32 shift = std::max(0, (height - i32(layout.building_height)) * 8);
  const i32 storeys = firm.get_floor_count();
  const i32 type = firm.firm_kind;
  for (const firmfile::LayoutRoom& entry : layout.rooms) {
    const firmfile::RoomRecord& rec = entry.room;
    Floor* f = rec.storey >= 1 && rec.storey <= storeys ? firm.get_floor(rec.storey) : nullptr;
    const i16 kind = room_res.search(rec.code);
    const i32 y1 = rec.y1 + shift, y2 = rec.y2 + shift;
    // Rooms the storey cannot hold are skipped like unknown names.
    if (!f || kind <= 0 || rec.x1 > rec.x2 || y1 > y2 || rec.x2 >= f->width() || y2 >= f->height()) continue;
    const u16 recno = f->add_room(kind, i16(rec.x1), i16(y1), i16(rec.x2), i16(y2));
    Room* room = room_array[recno];
    if (!room) continue;
    room->floor_texture = texture_of(floor_texture_res, entry.floor, kind, type);
    // Rooms of the kind without walls have no wall reference in the file, so their wall texture is
    // left alone.
    if (kind != Room::kNoWalls) room->wall_texture = texture_of(wall_texture_res, entry.wall, kind, type);
  }
  for (size_t k = 0; k < layout.storeys.size(); ++k) {
    // Storeys are stored from the top down: of three, entry 0 is storey 3 and entry 2 is storey 1.
    // Storeys above the restaurant's own count are dropped.
    const i32 n = i32(layout.storeys.size() - k);
    Floor* f = n <= storeys ? firm.get_floor(n) : nullptr;
    if (!f) continue;
    const firmfile::LayoutStorey& s = layout.storeys[k];
    f->floor_texture = texture_of(floor_texture_res, s.floor, Floor::kAreaOutside, type);
    f->wall_texture = texture_of(wall_texture_res, s.wall, Floor::kAreaOutside, type);
    const auto on_storey = [f](i32 x, i32 y) { return x < f->width() && y < f->height(); };
    for (const firmfile::SetRecord& set : s.sets) {
      const i16 id = item_set_res.search(set.name);
      const i32 y = set.y + shift;
      // The same checks as for single items below: a known name, a valid direction and a position
      // on the storey.
      if (id > 0 && valid_direction(set.dir) && on_storey(set.x, y))
        f->create_item_set(id, i8(set.dir), i16(set.x), i16(y), true, true);
    }
    for (const firmfile::ItemRecord& item : s.items) {
      const i16 id = item_res.search_item(item.name);
      const i32 y = item.y + shift;
      if (id <= 0 || !valid_direction(item.dir) || !on_storey(item.x, y)) continue;
      if (item_res[id].item_class == 9) {
        // This class links storeys, so a restaurant with a single one does not get it.
        if (storeys < 2) continue;
        // A lift made from another storey's part already stands here.
        const Item* there = item_array[f->get_item2_at(item.x, y, Floor::kFilterAll)];
        // Item, column and row must all match; a different item at this place does not stop the
        // creation.
        if (there && there->item_id == id && there->x1 == item.x && there->y1 == y) continue;
      }
      f->create_item(id, i8(item.dir), i16(item.x), i16(y), true, true);
    }
  }
}

// Builds a Layout from the live restaurant, turns it into bytes and writes them to path. The
// result is that of the file write.
bool FirmFile::write(const Firm& firm) {
  firmfile::Layout layout;
  const i32 storeys = firm.get_floor_count();
  layout.storey_count = u16(storeys);
  layout.firm_storeys = firm.firm_storeys;
  if (building_res.has_id(firm.building_type)) {
    const BuildingInfo& b = building_res[firm.building_type];
    copy_text(layout.building_name, sizeof layout.building_name, b.name);
    layout.building_width = b.width, layout.building_height = b.height;
  }
  // Room order does not matter for placing them, since each record carries its own storey number.
  for (i32 i = firm.get_room_count(); i >= 1; --i) {
    const Room* room = room_array[firm.get_room(i)];
    const Floor* f = room ? floor_array[room->floor_recno] : nullptr;
    // A room whose kind is not in the table has no code to store and is left out.
    if (!f || !room_res.has_id(room->kind)) continue;
    firmfile::LayoutRoom out;
    copy_text(out.room.code, sizeof out.room.code, room_res[room->kind].code);
    out.room.storey = u16(f->floor_no);
    out.room.x1 = u16(room->x1), out.room.y1 = u16(room->y1), out.room.x2 = u16(room->x2), out.room.y2 = u16(room->y2);
    out.floor = texture_ref(floor_texture_res, room->floor_texture);
    out.has_wall = room->kind != Room::kNoWalls;
    if (out.has_wall) out.wall = texture_ref(wall_texture_res, room->wall_texture);
    layout.rooms.push_back(out);
  }
  const i16 window = firm.default_window_item();
  // From the top storey down, the order restore_firm counts on. A missing storey still adds an
  // empty entry, so the numbering stays right.
  for (i32 n = storeys; n >= 1; --n) {
    const Floor* f = firm.get_floor(n);
    firmfile::LayoutStorey s;
    if (f) {
      s.floor = texture_ref(floor_texture_res, f->floor_texture);
      s.wall = texture_ref(wall_texture_res, f->wall_texture);
      for (i32 i = 1; i <= f->extra_list_count(); ++i) {
        const ItemSet* set = item_set_array[f->get_item_set(i)];
        // A set is stored by its code, so one without a table entry cannot be written.
        if (!set || !item_set_res.has_id(set->set_id)) continue;
        firmfile::SetRecord rec;
        copy_text(rec.name, sizeof rec.name, item_set_res[set->set_id].code);
        rec.dir = set->direction;
        // The corner the direction names.
        const bool right = set->direction == 2 || set->direction == 4;
        // Direction 0 gives the top left corner, 2 the top right, 4 the bottom right and 6 the
        // bottom left.
        const bool bottom = set->direction == 4 || set->direction == 6;
        rec.x = u16(right ? set->x2 : set->x1), rec.y = u16(bottom ? set->y2 : set->y1);
        s.sets.push_back(rec);
      }
      for (i32 i = 1; i <= f->item_count(); ++i) {
        Item* item = f->get_item2(i);
        // The restaurant's own fittings, the sets' members and what the
        // dining places lay come back by themselves.
        if (!item || item->item_set || item->as_door() || item->as_stairs() || item->item_id == window ||
            item->as_tableware() || item->as_dish())
          continue;
        if (!item_res.has_id(item->item_id)) continue;
        firmfile::ItemRecord rec;
        copy_text(rec.name, sizeof rec.name, item_res[item->item_id].name);
        // Single items are stored by their x1, y1 corner whatever their direction, unlike the sets
        // above.
        rec.dir = u8(item->direction), rec.x = u16(item->x1), rec.y = u16(item->y1);
        s.items.push_back(rec);
      }
    }
    layout.storeys.push_back(std::move(s));
  }
  ByteWriter w;
  firmfile::write(w, layout);
  // The folder has to exist before the file is written, as add() builds the paths inside it.
  plat::create_directory("FIRM");
  return plat::write_file_atomic(path, w.bytes().data(), w.bytes().size());
}

// ---- the list ----

void FirmFileArray::scan() {
  // Clears the list first, so a second scan does not enter the files twice.
  deinit();
  FileFinder finder;
  finder.find_files(kPattern, 0);
  // Runs from the last match to the first, so the last one found becomes record 1.
  for (i32 i = finder.size(); i >= 1; --i) add(finder[i]->name);
}

// Reads the file's header at once and appends the entry; the returned size is also its record
// number. A file with an invalid header is fatal.
i32 FirmFileArray::add(const char* name) {
  auto file = std::make_unique<FirmFile>();
  const char* cut = name ? std::strrchr(name, '\\') : nullptr;
  // Any folder in the name is dropped and replaced by FIRM, so a full path and a bare name lead to
  // the same file.
  const std::string path = std::string("FIRM\\") + (cut ? cut + 1 : name ? name : "");
  copy_text(file->path, sizeof file->path, path.c_str());
  std::vector<u8> head;
  plat::read_whole_file(file->path, head);
  ByteReader r(head.data(), head.size());
  if (!file->read_header(r)) err.fatal("Invalid FirmFile: \"%s\"", file->path);
  files_.push_back(std::move(file));
  files_.back()->record_no = u16(files_.size());
  return size();
}

void FirmFileArray::del(i32 i) {
  if (i < 1 || i > size()) return;
  files_.erase(files_.begin() + (i - 1));
  // The entries behind the removed one move up, and their numbers must follow: after deleting 2 of
  // 4, the old 3 and 4 become 2 and 3. Numbers kept elsewhere are not adjusted.
  for (i32 k = i; k <= size(); ++k) files_[size_t(k - 1)]->record_no = u16(k);
}

void FirmFileArray::deinit() {
  while (!files_.empty()) files_.pop_back();
}

// Compares names without folder, extension or case, and returns the record number or 0 when
// nothing matches.
i32 FirmFileArray::search(const char* name) const {
  const std::string wanted = file_part(name);
  // Searches from the end, so of two equal names the one with the higher number is returned.
  for (i32 i = size(); i >= 1; --i)
    if (equal_nocase(file_part(files_[size_t(i - 1)]->path).c_str(), wanted.c_str())) return i;
  return 0;
}

// ---- the restaurant's side ----

void Firm::apply_layout_file(u16 layout) {
  // Layout 0 stands for none and changes nothing, as does a restaurant without a player group.
  FirmFile* file = firm_file_array[layout];
  if (!layout || !file || !player_group()) return;
  file->read(*this);
}

void Firm::load_layout_file(u16 layout) { apply_layout_file(layout); }
