// RESOURCE\ITEM.BIN: the item tables as one image, so that start-up skips
// the table parsing and the model checks. Little-endian, packed: the
// 83-byte header, the types (101 bytes each), the classes (44), the dish
// table (12), then each 248-byte item record with its restaurant-type list,
// its supplier list and its layout mask when one is stored. Reference words
// are written 0 or 1 (whether the list is there); a reader trusts none of
// them beyond that. A cache failing any check is stale, as an old one is.
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/misc.h"
#include "game/tables/item_res.h"
#include "platform/bytes.h"
#include "scene/particle_script_res.h"

namespace {

constexpr i32 kMaxIds = 0x7FFF;
constexpr i32 kMaxMaskSide = 64;
constexpr size_t kItemRecord = 248, kTypeRecord = 101, kClassRecord = 44, kDishRecord = 12;
constexpr const char* kSetFile = "RESOURCE\\STD.SET";

u32 ref_word(bool present) { return present ? 1 : 0; }

void put_type(ByteWriter& w, const ItemTypeInfo& t) {
  w.put_i16(t.item_class);
  w.put_i16(t.id);
  w.put_text(t.code, sizeof t.code);
  w.put_text(t.name, sizeof t.name);
  w.put_u8(t.placement);
  w.put_u8(t.flags);
  w.put(t.rooms);
  w.put_u8(t.option);
}

void take_type(ByteReader& r, ItemTypeInfo& t) {
  t.item_class = r.take_i16();
  t.id = r.take_i16();
  r.take_bytes(t.code, sizeof t.code);
  r.take_bytes(t.name, sizeof t.name);
  t.placement = r.take_u8();
  t.flags = r.take_u8();
  r.take_into(t.rooms);
  t.option = r.take_u8();
  t.code[sizeof t.code - 1] = t.name[sizeof t.name - 1] = 0;
}

void put_class(ByteWriter& w, const ItemClassInfo& c) {
  w.put_i16(c.id);
  w.put_text(c.code, sizeof c.code);
  w.put_text(c.name, sizeof c.name);
}

void take_class(ByteReader& r, ItemClassInfo& c) {
  c.id = r.take_i16();
  r.take_bytes(c.code, sizeof c.code);
  r.take_bytes(c.name, sizeof c.name);
  c.code[sizeof c.code - 1] = c.name[sizeof c.name - 1] = 0;
}

// The 248-byte record. Models, times and bounds belong to the run and are
// stored as 0.
void put_item(ByteWriter& w, const ItemInfo& i) {
  w.put_i16(i.item_class);
  w.put_i16(i.type);
  w.put_i16(i.id);
  w.put_text(i.name, sizeof i.name);
  w.put_text(i.description, sizeof i.description);
  w.put_text(i.anim_name, sizeof i.anim_name);
  w.put_i16(i.comfort);
  w.put_i16(i.decoration);
  w.put_i16(i.music);
  w.put_i16(i.fourth_value);
  w.put_f32(i.price);
  w.put_i16(i.width);
  w.put_i16(i.depth);
  w.put_i16(i.top_height);
  w.put_i16(i.mount_height);
  w.put_i16(i.user_count);
  w.put_i16(i.use_count);
  w.put(i.use_dx);
  w.put(i.use_dy);
  w.put_u8(i.mirror_y);
  w.put_u8(i.mirror_x);
  w.put(i.use_dir);
  w.put_i8(i.running_cost);
  w.put_i16(i.shadow);
  w.put_u8(i.shadow_shape);
  w.put_i8(i.shadow_dx);
  w.put_i8(i.shadow_dy);
  w.put_u32(ref_word(i.particle_script != 0));
  w.put(i.light_offset);
  w.put_zeros(8);
  w.put_text(i.particle_file, sizeof i.particle_file);
  w.put_u32(ref_word(!i.themes.empty()));
  w.put_i16(i16(i.themes.size()));
  w.put_u32(ref_word(!i.suppliers.empty()));
  w.put_i16(i16(i.suppliers.size()));
  w.put_u32(0);  // model
  w.put_u32(0);  // load time
  w.put_u32(0);  // last use
  w.put_u8(0);   // bounds computed
  w.put_f32(0);
  w.put_f32(0);
  w.put_u32(ref_word(i.has_layout()));
  w.put_u8(i.layout_looked_up);
}

// The record's fields and the lengths of what follows it; false when the
// record does not fit.
bool take_item(ByteReader& r, ItemInfo& i, i32& themes, i32& suppliers, bool& mask) {
  i.item_class = r.take_i16();
  i.type = r.take_i16();
  i.id = r.take_i16();
  r.take_bytes(i.name, sizeof i.name);
  r.take_bytes(i.description, sizeof i.description);
  r.take_bytes(i.anim_name, sizeof i.anim_name);
  i.name[sizeof i.name - 1] = i.description[sizeof i.description - 1] = i.anim_name[sizeof i.anim_name - 1] = 0;
  i.comfort = r.take_i16();
  i.decoration = r.take_i16();
  i.music = r.take_i16();
  i.fourth_value = r.take_i16();
  i.price = r.take_f32();
  i.width = r.take_i16();
  i.depth = r.take_i16();
  i.top_height = r.take_i16();
  i.mount_height = r.take_i16();
  i.user_count = r.take_i16();
  i.use_count = r.take_i16();
  r.take_into(i.use_dx);
  r.take_into(i.use_dy);
  i.mirror_y = r.take_u8();
  i.mirror_x = r.take_u8();
  r.take_into(i.use_dir);
  i.running_cost = r.take_i8();
  i.shadow = r.take_i16();
  i.shadow_shape = r.take_u8();
  i.shadow_dx = r.take_i8();
  i.shadow_dy = r.take_i8();
  r.take_u32();  // particle script: looked up again by its file name
  r.take_into(i.light_offset);
  r.skip(8);
  r.take_bytes(i.particle_file, sizeof i.particle_file);
  i.particle_file[sizeof i.particle_file - 1] = 0;
  r.take_u32();
  themes = r.take_i16();
  r.take_u32();
  suppliers = r.take_i16();
  r.skip(4 + 4 + 4 + 1 + 4 + 4);  // model, times and bounds
  mask = r.take_u32() != 0;
  r.take_u8();  // looked up: a stored mask counts as looked up, none is looked for again
  return r.ok();
}

void take_list(ByteReader& r, HeapArray<i16>& list, i32 n) {
  list.resize(n);
  for (i32 k = 0; k < n; ++k) list[k] = r.take_i16();
}

}  // namespace

bool ItemRes::is_cache_fresh() {
  if (!Misc::file_exists(kCacheFile) || Misc::file_exists(kRebuildSwitch)) return false;
  const std::string pscript = std::string(ParticleScriptRes::kFolder) + ParticleScriptRes::kFile;
  for (const char* source : {kSetFile, kLayoutFile, pscript.c_str()}) {
    const int order = Misc::compare_file_time(source, kCacheFile);
    if (order == -2 || order > 0) return false;  // missing, or newer than the cache
  }
  return true;
}

std::vector<u8> ItemRes::write_cache() const {
  ByteWriter w;
  w.put_i32(count());
  w.put_i32(type_count());
  w.put_i32(class_count());
  w.put_i32(count());  // capacity = count
  w.put_u32(ref_word(count() > 0));
  w.put_u32(ref_word(type_count() > 0));
  w.put_u32(ref_word(class_count() > 0));
  w.put_u32(0);  // the archive is opened again
  w.put_u32(ref_word(dish_count() > 0));
  w.put_i32(dish_count());
  w.put_i32(dish_count());  // capacity = count
  w.put_u16(untyped_count_);
  w.put(theme_counts_);
  w.put_u8(initialised_);
  w.put_i32(visit_cursor_);
  for (const ItemTypeInfo& t : types_) put_type(w, t);
  for (const ItemClassInfo& c : classes_) put_class(w, c);
  for (const DishItemEntry& d : dishes_) {
    w.put_i32(d.recipe);
    w.put_i32(d.variant);
    w.put_i32(d.item);
  }
  for (const ItemInfo& i : records_) {
    put_item(w, i);
    for (i16 t : i.themes) w.put_i16(t);
    for (i16 s : i.suppliers) w.put_i16(s);
    if (i.has_layout()) w.put_bytes(i.layout.data(), size_t(i.layout.size()));
  }
  return w.take();
}

bool ItemRes::read_cache(const u8* data, size_t size) {
  deinit();
  ByteReader r(data, size);
  const i32 items = r.take_i32(), types = r.take_i32(), classes = r.take_i32();
  r.skip(4 + 5 * 4);  // capacity and references
  const i32 dishes = r.take_i32();
  r.skip(4);
  untyped_count_ = r.take_u16();
  r.take_into(theme_counts_);
  r.take_u8();
  visit_cursor_ = r.take_i32();
  // Each count within its ids and the bytes left; dishes are items too.
  if (!r.check_count(items, kItemRecord, kMaxIds) || !r.check_count(types, kTypeRecord, kMaxIds) ||
      !r.check_count(classes, kClassRecord, kMaxIds) || !r.check_count(dishes, kDishRecord, items)) {
    deinit();
    return false;
  }
  types_.resize(types);
  for (i32 n = 0; n < types; ++n) {
    ItemTypeInfo& t = types_[n];
    take_type(r, t);
    if (t.id != n + 1 || t.item_class < 0 || t.item_class > classes) r.fail();
  }
  classes_.resize(classes);
  for (i32 n = 0; n < classes; ++n) {
    take_class(r, classes_[n]);
    if (classes_[n].id != n + 1) r.fail();
  }
  dishes_.resize(dishes);
  for (DishItemEntry& d : dishes_) {
    d.recipe = r.take_i32();
    d.variant = r.take_i32();
    d.item = r.take_i32();
    if (d.item < 1 || d.item > items || d.variant < 1 || d.variant > 3) r.fail();
  }
  records_.resize(items);
  for (i32 n = 0; n < items && r.ok(); ++n) {
    ItemInfo& i = records_[n];
    i32 themes = 0, suppliers = 0;
    bool mask = false;
    if (!take_item(r, i, themes, suppliers, mask)) break;
    // Dish records carry the dish class and type whatever the tables hold.
    const bool dish = n >= items - dishes;
    if (i.id != n + 1 || (!dish && (i.item_class < 1 || i.item_class > classes || i.type < 1 || i.type > types)))
      r.fail();
    if (!r.check_count(themes, 2, kMaxIds)) break;
    take_list(r, i.themes, themes);
    if (!r.check_count(suppliers, 2, kMaxIds)) break;
    take_list(r, i.suppliers, suppliers);
    if (mask) {
      if (i.width < 1 || i.depth < 1 || i.width > kMaxMaskSide || i.depth > kMaxMaskSide ||
          !r.has(size_t(i.width * i.depth)))
        r.fail();
      if (!r.ok()) break;
      i.layout.resize(i.width * i.depth);
      r.take_bytes(i.layout.data(), size_t(i.layout.size()));
      i.layout_looked_up = 1;
    }
    if (i.particle_file[0]) i.particle_script = particle_emitter_res.find(i.particle_file, true);
  }
  if (!r.ok()) {
    deinit();
    return false;
  }
  loaded_ = 1;
  initialised_ = 1;
  return true;
}

bool ItemRes::cache_matches(const char* path) const {
  FileMem file;
  if (!Misc::file_exists(path) || !file.open(path)) return false;
  ItemRes scratch;
  if (!scratch.read_cache(file.image(), size_t(file.size()))) return false;
  if (scratch.count() != count() || scratch.type_count() != type_count() || scratch.class_count() != class_count() ||
      scratch.dish_count() != dish_count() || scratch.untyped_count_ != untyped_count_ ||
      std::memcmp(scratch.theme_counts_, theme_counts_, sizeof theme_counts_) != 0)
    return false;
  const auto same = [](auto put, const auto& a, const auto& b) {
    ByteWriter x, y;
    put(x, a);
    put(y, b);
    return x.bytes() == y.bytes();
  };
  for (i32 n = 0; n < types_.size(); ++n)
    if (!same(put_type, types_[n], scratch.types_[n])) return false;
  for (i32 n = 0; n < classes_.size(); ++n)
    if (!same(put_class, classes_[n], scratch.classes_[n])) return false;
  for (i32 n = 0; n < dishes_.size(); ++n) {
    const DishItemEntry &a = dishes_[n], &b = scratch.dishes_[n];
    if (a.recipe != b.recipe || a.variant != b.variant || a.item != b.item) return false;
  }
  for (i32 n = 0; n < records_.size(); ++n)
    if (!records_[n].equals(scratch.records_[n])) return false;
  return true;
}
