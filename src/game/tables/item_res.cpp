/*
 * Fills the item tables, answers lookups in them and manages the models of the items. A load takes
 * either the cache image or the tables, in the order classes, types, items, dish items, themes,
 * because each step looks up ids made by earlier ones. Ids are positions counted from 1, and 0
 * stands for none. Dish items are appended after the table's own items, which the dish lookup and
 * the random pick build on. Models are loaded at the first request and may be dropped by time
 * stamps kept on the item, while a dish item borrows its model from the recipe table.
 */
#include "game/tables/item_res.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/file.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/room_res.h"
#include "game/tables/shadow_res.h"
#include "gfx/model_dir.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/skin.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "platform/timer.h"
#include "scene/particle_script_res.h"

ItemRes item_res;

namespace {

// Agrees with read_item, whose last field starts at 409 and takes two characters.
constexpr int kItemColumns = 411;

// "N" 0 .. "NW" 7; -1 for any other text.
int use_direction(const char* text) {
  static constexpr const char* kNames[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  // The match is exact, so a blank or lower-case text gives -1, which read_item takes as an unused
  // slot.
  for (int d = 0; d < 8; ++d)
    if (std::strcmp(text, kNames[d]) == 0) return d;
  return -1;
}

// The file, then the model directory by path, then by bare name.
void require_item_model(const ItemInfo& r) {
  const std::string path = std::string(ItemRes::kModelFolder) + r.name + (r.anim_name[0] ? ".AM1" : ".SMO");
  if (Misc::file_exists(path.c_str()) || model_dir.find_file(path.c_str()) || model_dir.find_file(r.name)) return;
  err.fatal("Cannot find Item : %s", r.name);
}

// A blank or any other letter counts as kShapeOther, so only an explicit N asks for no shadow.
u8 shadow_shape_of(char letter) {
  if (letter == 'R' || letter == 'r') return ItemInfo::kShapeRound;
  if (letter == 'N' || letter == 'n') return ItemInfo::kShapeNone;
  return ItemInfo::kShapeOther;
}

// Cut at the field, never overrun.
void copy_item_text(char* dest, size_t size, const char* text) {
  // One byte is kept for the terminator: a 21-byte name field holds at most 20 characters. A null
  // text becomes an empty string.
  const size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
  if (n) std::memcpy(dest, text, n);
  dest[n] = 0;
}

// The least and greatest third coordinate of the plane's vertices.
void measure_height(Plane& mesh, float& lowest, float& highest) {
  i32 stride = 0;
  const u8* v = mesh.get_vertex_data(&stride);
  // Leaves both outputs as they were, so the caller must set them first. Three 4-byte floats need
  // a stride of at least 12.
  if (!v || stride < 12 || mesh.vertex_count < 1) return;
  // The third coordinate lies 8 bytes in, after two floats. The first vertex seeds both ends, so a
  // model wholly above or below 0 is not stretched to 0.
  lowest = highest = le::f32_at(v + 8);
  for (i32 i = 1; i < mesh.vertex_count; ++i) {
    const float z = le::f32_at(v + i * stride + 8);
    lowest = std::min(lowest, z);
    highest = std::max(highest, z);
  }
}

}  // namespace

// Defaulted here and not in the header, where ActorDef is only declared: destroying the unique_ptr
// needs the complete type.
ItemInfo::ItemInfo() = default;
ItemInfo::~ItemInfo() = default;
ItemInfo::ItemInfo(ItemInfo&&) noexcept = default;
ItemInfo& ItemInfo::operator=(ItemInfo&&) noexcept = default;

bool ItemTypeInfo::allows_room(i32 room_kind) const {
  // -1 works on both sides: as the question it means any room, and as an entry of the list it
  // admits every room.
  if (room_kind == -1) return true;
  for (i16 room : rooms)
    if (room == -1 || room == room_kind) return true;
  return false;
}

bool ItemInfo::suits_room_and_theme(i32 room_kind, i32 firm_type) const {
  return item_res.get_item_type(type).allows_room(room_kind) && has_theme(firm_type);
}

// The type is compared first, which spares other items the walk through the dish entries. A record
// of the dish type without an entry is not a dish.
bool ItemInfo::is_dish() const { return type == ItemRes::kDishType && item_res.is_dish_item(id); }

ActorDef* ItemInfo::get_model() {
  last_use = plat::time_get_time();
  if (is_dish()) return dish_model();
  if (!model) load_model();
  return model.get();
}

// A dish shows its recipe's model for its variant, which the recipe table
// keeps; the item only refers to it.
ActorDef* ItemInfo::dish_model() const {
  const DishItemEntry* e = item_res.find_dish_entry(id);
  // The entry may name a recipe that is not there or a variant outside 1 to 3; both give null
  // instead of an index out of range.
  if (!e || !recipe_res.has_id(e->recipe) || e->variant < 1 || e->variant > 3) return nullptr;
  return recipe_res[e->recipe].get_model(e->variant);
}

void ItemInfo::load_model() {
  // A dish never owns a model here, so unload_if_idle has nothing to drop for it.
  if (is_dish() || model) return;
  model = std::make_unique<ActorDef>();
  // The animation name decides the kind of model: with one, the .AM1 model is loaded together with
  // its animation, otherwise neither an extension nor an animation is passed.
  if (anim_name[0]) {
    i32 record = 0, clip = 0;
    AnimDef* anim = animation_res.find_anim(anim_name, record, clip, true);
    model->load(ItemRes::kModelFolder, name, 0, ".AM1", anim, 0);
  } else {
    model->load(ItemRes::kModelFolder, name, 0, nullptr, nullptr, 0);
  }
  load_time = plat::time_get_time();
}

void ItemInfo::unload_model() { model.reset(); }

void ItemInfo::stamp_use() {
  if (!is_dish()) {
    last_use = plat::time_get_time();
    return;
  }
  // The use is passed on to the recipe table, which keeps the dish's model; the item's own
  // last_use is left alone.
  if (const DishItemEntry* e = item_res.find_dish_entry(id);
      e && recipe_res.has_id(e->recipe) && e->variant >= 1 && e->variant <= 3)
    recipe_res[e->recipe].touch_model(e->variant);
}

bool ItemInfo::unload_if_idle() {
  if (!model) return false;
  const u32 now = plat::time_get_time();
  // A last_use of 0 means never used, so the load time counts instead. The unsigned difference
  // survives a wrap of the timer: last used 1000 ms before the wrap and asked 1000 ms after it
  // gives 2000, not yet idle.
  const bool idle = last_use ? now - last_use >= kIdleMs : now - load_time >= kIdleMs;
  if (!idle) return false;
  unload_model();
  // Cleared so that the next load is not judged by the stamps of the model just dropped.
  load_time = last_use = 0;
  return true;
}

void ItemInfo::get_vertical_bounds(float* lowest_out, float* highest_out) {
  if (!bounds_computed) {
    // Set before the model is fetched, so an item without a model or mesh keeps the bounds 0 and 0
    // and is not measured again.
    bounds_computed = 1;
    lowest = highest = 0;
    ActorDef* def = get_model();
    ModelSet* set = def ? def->model : nullptr;
    Plane* mesh = set ? set->main : nullptr;
    if (mesh && mesh->vertex_count > 0) {
      // A skinned model is measured as it stands at the start of its clip.
      AnimDef* anim = nullptr;
      u16 clip = 0, sub = 0;
      if (set->skin && anim_name[0]) {
        i32 record = 0, index = 0;
        anim = animation_res.find_anim(anim_name, record, index, true);
        if (anim) anim->find_animation(clip, sub, anim_name, 0, nullptr);
      }
      // If no clip was found, the mesh is measured as stored, even for a skinned model.
      if (anim && clip) {
        Plane posed(*mesh, false);
        // The pose is evaluated into a separate Plane and the skin applied to it before measuring;
        // the vertices are in place only after both steps.
        anim->evaluate_pose(&posed, clip, i16(sub), 0, false, def->bone_map, nullptr, 0, nullptr, nullptr);
        set->skin->deform(&posed);
        measure_height(posed, lowest, highest);
      } else {
        measure_height(*mesh, lowest, highest);
      }
    }
  }
  if (lowest_out) *lowest_out = lowest;
  if (highest_out) *highest_out = highest;
}

// Floats compare by their bits, so that a stored record equals itself.
bool ItemInfo::equals(const ItemInfo& o) const {
  const auto same_list = [](const HeapArray<i16>& a, const HeapArray<i16>& b) {
    // Empty lists are equal by size alone, so memcmp is not handed the data pointer of an empty
    // array.
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), size_t(a.size()) * 2) == 0);
  };
  // The record number particle_script is left out, and the file name it was looked up from is
  // compared instead. Comparing bits makes 0.0 differ from -0.0, but lets a NaN equal itself.
  return item_class == o.item_class && type == o.type && id == o.id && !std::strcmp(name, o.name) &&
         !std::strcmp(description, o.description) && !std::strcmp(anim_name, o.anim_name) && comfort == o.comfort &&
         decoration == o.decoration && music == o.music && fourth_value == o.fourth_value &&
         !std::memcmp(&price, &o.price, sizeof price) && width == o.width && depth == o.depth &&
         top_height == o.top_height && mount_height == o.mount_height && user_count == o.user_count &&
         use_count == o.use_count && !std::memcmp(use_dx, o.use_dx, sizeof use_dx) &&
         !std::memcmp(use_dy, o.use_dy, sizeof use_dy) && mirror_x == o.mirror_x && mirror_y == o.mirror_y &&
         !std::memcmp(use_dir, o.use_dir, sizeof use_dir) && running_cost == o.running_cost && shadow == o.shadow &&
         shadow_shape == o.shadow_shape && shadow_dx == o.shadow_dx && shadow_dy == o.shadow_dy &&
         !std::memcmp(light_offset, o.light_offset, sizeof light_offset) &&
         !std::strcmp(particle_file, o.particle_file) && same_list(themes, o.themes) &&
         same_list(suppliers, o.suppliers);
}

void ItemRes::init() {
  // Makes a repeated call start from empty tables; otherwise the new records would follow the old
  // ones and the ids would shift.
  deinit();
  if (is_cache_fresh()) {
    FileMem file;
    if (file.open(kCacheFile, 0) && read_cache(file.image(), size_t(file.size()))) {
      open_layout();
      return;
    }
    // Clears whatever the cache attempt left before the tables are read in its place.
    deinit();
  }
  read_classes();
  read_types();
  read_items();
  // Must follow read_items: the items of the table take the first ids, and the dish items form the
  // tail that pick_random_item leaves out.
  add_dish_items();
  read_themes();
  open_layout();
  initialised_ = 1;
  // A load from the cache has already returned, so the file is written only from tables just read.
  if (Misc::file_exists(kWriteSwitch)) {
    const std::vector<u8> image = write_cache();
    File out;
    out.create(kCacheFile);
    out.write(image.data(), u32(image.size()));
    out.close();
  }
}

void ItemRes::deinit() {
  clear_records();
  types_.release();
  classes_.release();
  dishes_.release();
  layout_archive_.close();
  untyped_count_ = 0;
  for (u16& n : theme_counts_) n = 0;
  initialised_ = 0;
  visit_cursor_ = 0;
}

void ItemRes::open_layout() { layout_archive_.open(kLayoutFile, 0, 0); }

void ItemRes::read_classes() {
  read_records(classes_, kClassTable, 104, [](ItemClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 72, 32);
  });
}

void ItemRes::read_types() {
  read_records(types_, kTypeTable, 241, [this](ItemTypeInfo& r, const TableRow& row, i16 id) {
    // Needs the classes loaded. An unknown code gives 0 and is not fatal here, but an item of such
    // a type fails the class comparison in read_item.
    r.item_class = search_item_class(row.key(0, 8));
    r.id = id;
    row.text(r.code, 8, 32);
    row.display_text(r.name, 136, 48);
    r.placement = u8(row.letter(184));
    r.flags = 0;
    // Columns 185 to 191 become bits 0 to 6. A 'Y' in column 188, for example, sets bit 3, value
    // 8, which is kPlaceable.
    for (int bit = 0; bit < 7; ++bit)
      if (row.letter(185 + bit) == 'Y') r.flags |= u8(1 << bit);
    for (int i = 0; i < ItemTypeInfo::kRooms; ++i) r.rooms[i] = row.placement(192 + 8 * i);
    r.option = row.letter(240) == '1' ? 1 : 0;
  });
}

void ItemRes::read_items() {
  load_rows(kTable, kItemColumns, [this](ItemInfo& r, const TableRow& row, i16 id) { read_item(r, row, id); });
}

void ItemRes::read_item(ItemInfo& r, const TableRow& row, i16 id) {
  r.id = id;
  row.text(r.name, 40, 20);
  row.display_text(r.description, 188, 64);
  row.text(r.anim_name, 252, 20);
  // Needs name and anim_name, read just above, because the animation name picks the extension to
  // look for.
  require_item_model(r);
  r.item_class = search_item_class(row.key(0, 8));
  r.type = search_item_type(row.key(8, 32));
  // Must come before the next check, since get_item_type indexes with the type less 1 and 0 would
  // fall before the array.
  if (!r.item_class || !r.type) err.fatal("Cannot find class and type for item!!");
  if (get_item_type(r.type).item_class != r.item_class) err.fatal("Unmatched class and type for item!!");
  r.comfort = i16(row.number(272, 3));
  r.decoration = i16(row.number(275, 3));
  r.music = i16(row.number(278, 3));
  r.fourth_value = i16(row.number(281, 3));
  r.price = float(row.real(284, 10));
  r.width = i16(row.number(294, 2));
  r.depth = i16(row.number(296, 2));
  r.top_height = i16(row.number(298, 3));
  r.mount_height = i16(row.number(301, 3));
  r.user_count = i16(row.number(304, 2));

  // Starts full and loses one for each slot without a known direction. Directions "N", blank, "S",
  // blank give a count of 2 and use_dir 0, 0, 4, 0, so the count does not tell which slots are
  // used.
  r.use_count = ItemInfo::kUseSlots;
  for (int i = 0; i < ItemInfo::kUseSlots; ++i) {
    // Offsets come in pairs of 3 characters and directions in a block after them: slot 2 reads dx
    // at 318, dy at 321 and its direction at 334.
    r.use_dx[i] = i16(row.number(306 + 6 * i, 3));
    r.use_dy[i] = i16(row.number(309 + 6 * i, 3));
    const int d = use_direction(row.key(330 + 2 * i, 2));
    r.use_dir[i] = i8(d < 0 ? 0 : d);
    if (d < 0) --r.use_count;
  }
  r.mirror_x = row.letter(338) == 'T' || row.letter(338) == 'Y';
  r.mirror_y = row.letter(339) == 'T' || row.letter(339) == 'Y';

  r.particle_script = 0;
  r.particle_file[0] = 0;
  const TableKey particle = row.key(340, 20);
  if (!particle.empty()) {
    copy_item_text(r.particle_file, sizeof r.particle_file, (std::string(particle.text) + ".TXT").c_str());
    r.particle_script = particle_emitter_res.find(r.particle_file, true);
  }
  for (int i = 0; i < 3; ++i) r.light_offset[i] = float(row.real(367 + 7 * i, 7));
  r.running_cost = i8(row.number(388, 2));

  r.shadow = shadow_res.search(row.key(390, 16));
  r.shadow_shape = shadow_shape_of(row.letter(406));
  // A shadow named in the row wins. Otherwise one is chosen by footprint and shape, so width and
  // depth must already be read; shape N stays without.
  if (!r.shadow && r.shadow_shape != ItemInfo::kShapeNone)
    r.shadow = shadow_res.best_match(r.width, r.depth, r.shadow_shape);
  r.shadow_dx = i8(row.number(407, 2));
  r.shadow_dy = i8(row.number(409, 2));
}

i32 ItemRes::add_item_record(i16 item_class, i16 type, const char* name, i16 width, i16 depth, const char* anim) {
  // The reference holds only until the next record is added, as the vector may move its elements.
  ItemInfo& r = records_.emplace_back();
  r.item_class = item_class;
  r.type = type;
  // Taken after the append, so the new size is the new record's id, counted from 1.
  r.id = i16(records_.size());
  r.width = width;
  r.depth = depth;
  copy_item_text(r.name, sizeof r.name, name);
  copy_item_text(r.anim_name, sizeof r.anim_name, anim);
  return r.id;
}

void ItemRes::add_dish_entry(i32 recipe, i32 variant, i32 item) {
  // An entry already found for the pair is kept, and the new one is dropped.
  if (get_dish_item(recipe, variant) == 0) dishes_.push_back({recipe, variant, item});
}

void ItemRes::add_dish_items() {
  // Recipes outside and variants inside give the entry order that get_dish_item computes its index
  // from.
  for (i32 r = 1; r <= recipe_res.count(); ++r)
    for (i32 v = 1; v <= 3; ++v)
      add_dish_entry(r, v, add_item_record(kDishClass, kDishType, recipe_res[r].code, 1, 1, nullptr));
}

i32 ItemRes::get_dish_item(i32 recipe, i32 variant) const {
  if (variant == -1) variant = 1;
  // Finds the entry by position, three to a recipe: recipe 3, variant 2 is index 7. The 64-bit sum
  // cannot overflow for a large recipe number, and an index outside the table gives 0.
  const i64 at = (i64(recipe) - 1) * 3 + variant - 1;
  return at >= 0 && at < dishes_.size() ? dishes_[i32(at)].item : 0;
}

const DishItemEntry* ItemRes::find_dish_entry(i32 item) const {
  // The pointer returned leads into dishes_, so don't keep it while entries are added or removed.
  for (const DishItemEntry& e : dishes_)
    if (e.item == item) return &e;
  return nullptr;
}

i32 ItemRes::get_dish_recipe(i32 item) const {
  const DishItemEntry* e = find_dish_entry(item);
  return e ? e->recipe : 0;
}

void ItemRes::remove_dish_entry(i32 recipe, i32 variant) {
  // Runs from the end so that an erase moves only entries already looked at. The item record
  // itself stays, and with it the ids of the others.
  for (i32 i = dishes_.size() - 1; i >= 0; --i)
    if (dishes_[i].recipe == recipe && dishes_[i].variant == variant) dishes_.erase(i);
}

void ItemRes::read_themes() {
  {
    TableReader reader(kThemeTable, 28);
    for (i32 n = 1; n <= reader.count(); ++n) {
      const TableRow row = reader.row(n);
      // A row naming an unknown item is skipped. An item named in several rows collects one type
      // from each.
      if (const i16 item = search_item(row.key(0, 20))) (*this)[item].add_theme(firm_res.search(row.key(20, 8)));
    }
  }
  count_themes();
}

void ItemRes::count_themes() {
  untyped_count_ = 0;
  for (u16& n : theme_counts_) n = 0;
  for (const ItemInfo& r : records_) {
    // Items without a decoration value count nowhere, listed or not.
    if (!r.decoration) continue;
    if (r.is_unthemed()) ++untyped_count_;
    for (i16 t : r.themes)
      if (t >= 0 && t < kThemeSlots) ++theme_counts_[t];
  }
}

i16 ItemRes::search_item(const char* name) const { return i16(first_nocase(&ItemInfo::name, name)); }

// The leading :: reaches the free function; the plain name would find the member inherited from
// TableRecords, which search_item uses.
i16 ItemRes::search_item_type(const char* code) const { return i16(::first_nocase(types_, &ItemTypeInfo::code, code)); }

i16 ItemRes::search_item_class(const char* code) const {
  return i16(::first_nocase(classes_, &ItemClassInfo::code, code));
}

i16 ItemRes::pick_random_item(i32 type, const char* with, const char* without) const {
  // Other types start below the dish items, which saves walking through three records per recipe.
  i32 from = type == kDishType ? count() : count() - dish_count();
  i16 pool[kRandomPool];
  int found = 0;
  // Goes down from the highest id and stops at ten matches; with twelve, the two lowest can never
  // be drawn.
  for (i32 id = from; id >= 1 && found < kRandomPool; --id) {
    const ItemInfo& r = records_[id - 1];
    if (r.type != type) continue;
    if (with && !std::strstr(r.name, with)) continue;
    if (without && std::strstr(r.name, without)) continue;
    pool[found++] = i16(id);
  }
  return found ? pool[misc.random(found)] : 0;
}

i16 ItemRes::search_item_variant(i32 type, const char* base, const char* add, const char* cut) const {
  std::string name = base ? base : "";
  // The text may be found anywhere, but the characters are dropped from the end. "SOFA-L1" with
  // cut "-L1" and add "-L2" becomes "SOFA-L2".
  if (cut && *cut && name.find(cut) != std::string::npos) name.resize(name.size() - std::strlen(cut));
  if (add) name += add;
  return i16(last_id([&](const ItemInfo& r) { return r.type == type && equal_nocase(r.name, name.c_str()); }));
}

i16 ItemRes::find_level_variant(i32 item, i32 level) const {
  if (level == -1) level = 1;
  if (level < 1 || level > 3) return 0;
  const ItemInfo& r = (*this)[item];
  std::string base = r.name;
  // A type 4 name loses everything from its first "-L", while a type 5 name is the base as it
  // stands. From "BAR-L1" or "BAR", level 3 looks for "BAR-L3", always among type 4 and with case
  // respected.
  if (r.type == 4) {
    const size_t at = base.find("-L");
    if (at != std::string::npos) base.resize(at);
  } else if (r.type != 5) {
    return 0;
  }
  const std::string wanted = base + "-L" + char('0' + level);
  return i16(last_id([&](const ItemInfo& o) { return o.type == 4 && wanted == o.name; }));
}

void ItemRes::visit_models() {
  // Capped at the count, so no record is visited twice in one call and an empty table is never
  // indexed.
  for (i32 n = std::min(kVisitStep, count()); n > 0; --n) {
    // Wraps from the last id to 1. With 120 items the first calls cover 1 to 50 and 51 to 100, the
    // third 101 to 120 and then 1 to 30.
    visit_cursor_ = visit_cursor_ < 1 || visit_cursor_ >= count() ? 1 : visit_cursor_ + 1;
    (void)(*this)[visit_cursor_];
  }
}
