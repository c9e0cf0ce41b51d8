/*
 * Loads the tables of person classes, textures, unique models, bodies and heads, and loads a model
 * itself only when it is asked for. init reads classes before the models, whose rows name a class,
 * and adds the user's combinations last, so they are numbered after the table and variant-file
 * records. A record's id is its 1-based position in its array. Each get_model notes the time of
 * use and then goes through load_once, which does nothing once a model is held. The animation
 * sets, the units and model_head_body_res must be loaded before init.
 */
#include "game/tables/model_res.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/sys.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/tables/anim_order_names.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/story_character.h"
#include "game/tables/unit_res.h"
#include "gfx/model_dir.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"

ModelRes model_res;

namespace {

constexpr u8 kActorFlag = 1;
// Every level file a person's model has: one loaded at a lower detail
// setting (its "#2" or "#3" file) still keeps the further levels for the
// people far off in a crowd.
constexpr u16 kMeshMode = 0x000F;
constexpr const char* kBodyExt = ".AM1";
constexpr const char* kHeadExt = ".SMO";
// What the preview letters give, and what a story character's 'P' gives.
constexpr i16 kPreviewA = 6, kPreviewB = 7, kPreviewF = 8, kPreviewP = 0;
constexpr i16 kStoryPreview[story_character::kCount] = {9, 254, 260, 264, 271, 275, 279, 283, 288, 297, 302, 306, 311};
// Story characters whose preview clip no idle clip replaces.
constexpr i32 kFixedPreviewA = 1, kFixedPreviewB = 10;

template <class Record>
i16 search_in_class(const HeapArray<Record>& records, const char* text, i32 model_class) {
  if (!text) return 0;
  // Class 0 matches a record of any class; otherwise both name and class must agree, and the first
  // such record wins.
  return i16(first_match(records, [&](const Record& r) {
    return equal_nocase(r.name, text) && (model_class == 0 || r.model_class == model_class);
  }));
}

template <class Record>
u16 fit_in_class(const HeapArray<Record>& records, i32 number, i32 model_class) {
  // 0 is a look not chosen yet: it is drawn when the person is next shown.
  if (number >= 0 && number <= records.size()) return u16(number);
  // An empty table has no record 1 to fall back on.
  if (records.size() < 1) return 0;
  const i32 first = first_match(records, [&](const Record& r) { return r.model_class == model_class; });
  // A number outside the table becomes the first record of the class, or record 1 when the class
  // has none. With 40 records, 40 is kept and 41 is replaced.
  return u16(first ? first : 1);
}

std::string path_of(const char* folder, const char* name, const char* ext) { return std::string(folder) + name + ext; }

// In the model directory or as a plain file; else the load ends here.
void require_model_file(const char* folder, const char* name, const char* ext) {
  const std::string path = path_of(folder, name, ext);
  if (!Misc::file_exists(path.c_str()) && !model_dir.find_file(path.c_str())) err.fatal("Cannot find Item : %s", name);
}

}  // namespace

std::string ModelRes::detail_name(const char* folder, const char* name, const char* ext) {
  u32 level = game_config.model_detail;
  char variant[ModelRecord::kNameSize + 8];
  // Detail 2 tries name#3, then name#2; detail 1 tries only name#2. Finding a file leaves level at
  // 1 or 2 with its name in variant, while running out leaves 0, which selects the plain name
  // below. A setting of 0 or above 2 skips the loop and also takes the plain name.
  for (; level >= 1 && level <= 2; --level) {
    std::snprintf(variant, sizeof variant, "%s#%u", name, level + 1);
    if (Misc::file_exists(path_of(folder, variant, ext).c_str())) break;
  }
  std::string chosen = level >= 1 && level <= 2 ? variant : name;
  if (chosen.size() > size_t(ModelRecord::kNameWidth)) chosen.resize(ModelRecord::kNameWidth);
  return chosen;
}

namespace {

// Variant-file models wear the "x" variant of each texture that has one.
void use_x_textures(ActorDef& def) {
  Plane* mesh = def.model ? def.model->main : nullptr;
  if (!mesh) return;
  for (i32 i = 0; i < mesh->material_count; ++i) {
    PlaneMaterial& m = mesh->materials[i];
    const Texture* t = m.textures[0];
    if (!t || !t->name[0]) continue;
    // A texture named WALL looks for WALLx, and the material keeps WALL when there is none.
    const std::string x = std::string(t->name) + "x";
    if (Texture* found = texture_manager.get_texture(x.c_str(), TextureManager::kKind2D, 0, 0)) {
      m.set_texture(0, found);
      // Gives back the reference taken by the lookup above, once the material has been set.
      texture_manager.release_texture(found);
    }
  }
}

AnimDef* class_anim(i32 model_class, bool user_set) {
  const ModelClassInfo* c = model_res.get_model_class(model_class);
  // An unknown class asks for animation set 0.
  const i32 set = c ? (user_set ? c->user_anim_set : c->anim_set) : 0;
  return animation_res(set);
}

// The first position of a clip name among the person clips, -1 when none.
i16 clip_code(const char* name) {
  // Clip 0 is a real position, so a blank or unknown name is -1 and callers test for 0 or more.
  if (!name[0]) return -1;
  for (i32 i = 0; i < anim_order_names::kPersonCount; ++i)
    if (equal_nocase(anim_order_names::kPerson[i], name)) return i16(i);
  return -1;
}

i16 preview_of(char letter, i32 story) {
  switch (letter) {
    case 'A':
      return kPreviewA;
    case 'B':
      return kPreviewB;
    case 'F':
      return kPreviewF;
    case 'P':
      // Story numbers start at 1, so story 3 reads the third value, 260. A person outside the
      // story has number 0 and takes the common preview.
      return story ? kStoryPreview[story - 1] : kPreviewP;
    default:
      return -1;
  }
}

void upper_case(char* text) {
  for (; *text; ++text) *text = char(Misc::to_upper(u8(*text)));
}

// The columns bodies and heads share.
void fill_part(ModelPartInfo& r, const TableRow& row, i16 id, u8 source, i32 quality_width) {
  r.id = id;
  r.model_class = model_res.search_class(row.key(0, 20));
  r.unit_kind = unit_res.search(row.key(20, 8));
  row.text(r.name, 28, 20);
  // The quality column is 8 wide for bodies and 20 for heads. The textured flag follows at column
  // 56 or 68, and the texture groups begin one column later, at 57 or 69.
  r.quality = ModelRes::quality_from_text(row.key(48, quality_width));
  r.textured = row.flag(48 + quality_width);
  r.source = source;
  r.folder = ModelRes::kModelFolder;
}

// The table's records, then the variant file's as source 1; each model
// file must be there.
template <class Record, class Fill>
void load_parts(HeapArray<Record>& records, const char* table, const char* variant_file, int columns, const char* ext,
                Fill fill) {
  records.release();
  // The table goes first, so variant records are numbered after it: with 30 table rows the first
  // variant row becomes 31. A missing variant file simply ends the loop.
  for (u8 source : {kTableModel, kVariantModel}) {
    if (source == kVariantModel && !Misc::file_exists(variant_file)) break;
    const auto read = [&](const TableReader& reader) {
      const i32 first = records.size();
      // The array grows to its full size before any reference into it is taken.
      records.resize(first + reader.count());
      for (i32 n = 1; n <= reader.count(); ++n) {
        Record& r = records[first + n - 1];
        fill(r, reader.row(n), i16(first + n), source);
        // Has to follow fill, which sets the folder and name checked here.
        require_model_file(r.folder, r.name, ext);
      }
    };
    if (source == kTableModel)
      read(TableReader(table, columns));
    else
      read(TableReader(TableReader::File{variant_file}, columns));
  }
}

// The user's record of that name, class and kind, appended when missing.
template <class Record>
i16 user_record(HeapArray<Record>& records, const char* name, i16 model_class, i16 unit_kind) {
  // Only user records are compared, so a table record with the same name stays separate.
  // Combinations that share a body or head of the same class and kind share one record.
  const i32 found = first_match(records, [&](const Record& r) {
    return r.source == kUserModel && equal_nocase(r.name, name) && r.model_class == model_class &&
           r.unit_kind == unit_kind;
  });
  if (found) return i16(found);
  Record& r = records.push_back(Record{});
  // The size already counts the new record, so it is that record's 1-based position.
  r.id = i16(records.size());
  r.model_class = model_class;
  r.unit_kind = unit_kind;
  r.quality = 1;
  copy_text(r.name, sizeof r.name, name);
  r.folder = ModelRes::kUserFolder;
  r.source = kUserModel;
  return r.id;
}

// The class of a combination: by unit kind and gender, 0 when it has none.
i16 combination_class(i16 unit_kind, char gender) {
  // Any letter other than M counts as a woman. Unit kind 5 gives class 5 for a man and 10 for a
  // woman, in line with class_gender, which takes 1 to 5 as male and 6 to 10 as female.
  const bool man = gender == 'M';
  if (unit_kind == 1) return man ? 2 : 7;
  if (unit_kind == 2 || unit_kind == 3) return man ? 1 : 6;
  if (unit_kind >= 4 && unit_kind <= 13) return man ? 5 : 10;
  return 0;
}

}  // namespace

// ---- records ----------------------------------------------------------------------

u8 ModelTexInfo::part_of(const char* text) {
  // Parts are numbered from 1 in this order, so U_BODY is 2. The comparison heeds case, and any
  // other text is kOtherPart.
  static constexpr const char* kParts[] = {"SKIN", "U_BODY", "L_BODY", "HEAD_N", "HEAD_H", "HEAD_U"};
  for (u8 i = 0; i < std::size(kParts); ++i)
    if (std::strcmp(text, kParts[i]) == 0) return u8(i + 1);
  return kOtherPart;
}

Texture* ModelTexInfo::get_texture() {
  // The texture is fetched on first use and kept until release; if the manager returns none, the
  // next call asks again.
  if (!texture) texture = texture_manager.get_texture(file_name, TextureManager::kKind2D, 0, 0);
  return texture;
}

void ModelTexInfo::release() {
  if (texture) texture_manager.release_texture(texture);
  // Clearing the pointer keeps a second call from giving the same reference back twice.
  texture = nullptr;
}

void ModelRecord::touch() { last_use = sys.last_ms; }

bool ModelRecord::release_after(u32 idle_ms) {
  if (!model_) return false;
  // Idle time runs from the last use, or from loading when the model was never asked for since.
  // With a last use at 5000, a time of 12000 and a limit of 10000, 7000 have passed and the model
  // stays.
  if (sys.last_ms - (last_use ? last_use : load_time) < idle_ms) return false;
  release();
  load_time = last_use = 0;
  return true;
}

template <class Load>
void ModelRecord::load_once(Load load) {
  if (model_) return;
  // The model is held before it is filled, so the load runs once and is not repeated until the
  // record is released.
  model_ = std::make_unique<ActorDef>();
  load(*model_);
  load_time = sys.last_ms;
}

ActorDef* ModelUniqueInfo::get_model() {
  touch();
  load_once([this](ActorDef& def) {
    // Unique models load under their plain name, without the detail variants that bodies and heads
    // look for.
    def.load(ModelRes::kModelFolder, name, kActorFlag, kBodyExt, class_anim(model_class, false), kMeshMode);
  });
  return model_.get();
}

// Loads without noting a use, so a body loaded ahead of time leaves last_use alone; get_model is
// the call that marks it.
void ModelBodyInfo::load_model() {
  load_once([this](ActorDef& def) {
    const ModelClassInfo* c = model_res.get_model_class(model_class);
    // A user model whose class has a user animation set loads with that set and under its plain
    // name. Without such a set it continues below with the class's usual animations, still from
    // its own folder.
    if (source == kUserModel && c && c->user_anim_set) {
      def.load(folder, name, kActorFlag, kBodyExt, class_anim(model_class, true), kMeshMode);
      return;
    }
    AnimDef* anim = class_anim(model_class, false);
    def.load(folder, ModelRes::detail_name(folder, name, kBodyExt).c_str(), kActorFlag, kBodyExt, anim, kMeshMode);
    if (source == kVariantModel) use_x_textures(def);
  });
}

ActorDef* ModelBodyInfo::get_model() {
  touch();
  load_model();
  return model_.get();
}

void ModelHeadInfo::load_model() {
  load_once([this](ActorDef& def) {
    // A head passes neither an extension nor animations to load; kHeadExt serves only to find the
    // detail file.
    def.load(folder, ModelRes::detail_name(folder, name, kHeadExt).c_str(), kActorFlag, nullptr, nullptr, kMeshMode);
    if (source == kVariantModel) use_x_textures(def);
  });
}

ActorDef* ModelHeadInfo::get_model() {
  touch();
  load_model();
  return model_.get();
}

// ---- the tables ---------------------------------------------------------------------

void ModelRes::init() {
  deinit();
  read_records(classes_, kClassTable, 63, [](ModelClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.name, 0, 20);
    r.gender = row.letter(20);
    r.letters[0] = row.letter(21);
    r.letters[1] = row.letter(22);
    r.anim_set = animation_res.search(row.key(23, 20));
    r.user_anim_set = animation_res.search(row.key(43, 20));
  });
  read_records(textures_, kTextureTable, 51, [](ModelTexInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.group, 0, 20);
    r.part = ModelTexInfo::part_of(row.key(20, 8));
    row.text(r.file_name, 28, 20);
    row.text(r.code, 48, 3);
    upper_case(r.file_name);
    upper_case(r.code);
    // No texture is held yet, so release has nothing to give back until get_texture has fetched
    // one.
    r.texture = nullptr;
  });
  load_uniques();
  load_bodies();
  load_heads();
  // Runs after both tables are filled, since it appends to the body and head arrays.
  add_user_combinations();
  loaded_ = 1;
}

void ModelRes::load_uniques() {
  read_records(uniques_, kUniqueTable, 114, [this](ModelUniqueInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    r.model_class = search_class(row.key(0, 20));
    r.unit_kind = unit_res.search(row.key(20, 8));
    row.text(r.name, 28, 20);
    const i32 story = story_character::number_of(r.name);
    r.preview_idle = preview_of(row.letter(48), story);
    r.heavy = row.flag(49);
    r.idle_code = clip_code(row.key(50, 20));
    r.idle_break_code = clip_code(row.key(70, 20));
    r.walk_code = clip_code(row.key(94, 20));
    // The idle clip replaces the preview only if the letter was a known one: letter A with idle
    // clip 20 previews 20 instead of 6, while an unknown letter stays at -1.
    if (r.preview_idle >= 0 && r.idle_code >= 0 && story != kFixedPreviewA && story != kFixedPreviewB)
      r.preview_idle = r.idle_code;
    // The column holds whole seconds; four digits give at most 9999 * 1000, well within 32 bits.
    r.idle_break_ms = row.number(90, 4) * 1000;
    require_model_file(kModelFolder, r.name, kBodyExt);
  });
}

void ModelRes::load_bodies() {
  load_parts(bodies_, kBodyTable, kBodyVariantFile, 117, kBodyExt,
             [](ModelBodyInfo& r, const TableRow& row, i16 id, u8 source) {
               fill_part(r, row, id, source, 8);
               // The group columns are read only for a textured body.
               if (r.textured)
                 for (int g = 0; g < ModelBodyInfo::kGroups; ++g) row.text(r.texture_groups[g], 57 + 20 * g, 20);
             });
}

void ModelRes::load_heads() {
  load_parts(heads_, kHeadTable, kHeadVariantFile, 89, kHeadExt,
             [](ModelHeadInfo& r, const TableRow& row, i16 id, u8 source) {
               fill_part(r, row, id, source, 20);
               if (r.textured) row.text(r.texture_group, 69, 20);
             });
}

void ModelRes::add_user_combinations() {
  for (i32 i = 1; i <= model_head_body_res.count(); ++i) {
    HeadBodyEntry& e = *model_head_body_res.get_entry(i);
    const i16 model_class = combination_class(e.unit_kind, e.gender);
    // A unit kind without a class, such as 14, gets no records and its entry's numbers are left
    // untouched.
    if (!model_class) continue;
    // The numbers are written into the entry itself, so model_head_body_res must keep its entries
    // while they are in use.
    e.body_number = user_record(bodies_, e.body, model_class, e.unit_kind);
    e.head_number = user_record(heads_, e.head, model_class, e.unit_kind);
  }
}

void ModelRes::deinit() {
  heads_.release();
  bodies_.release();
  uniques_.release();
  // Each record gives its texture back to the manager before the array that holds the pointers is
  // released.
  for (ModelTexInfo& t : textures_) t.release();
  textures_.release();
  classes_.release();
  loaded_ = 0;
  // A cursor of 0 makes the next walk start at record 1.
  unique_cursor_ = body_cursor_ = 0;
}

void ModelRes::process() {
  // Only the walk is kept: nothing is released before deinit.
  const auto walk = [](i16& cursor, i32 count, i32 visits) {
    // The cursor goes round from the last record to 1: with 5 records and 3 visits, 4 moves to 5,
    // 1 and 2. Taking the smaller number keeps one pass from visiting a record twice, and an empty
    // table is not walked.
    for (i32 n = std::min(visits, count); n > 0; --n) cursor = i16(cursor < 1 || cursor >= count ? 1 : cursor + 1);
  };
  walk(unique_cursor_, unique_count(), kUniqueVisits);
  walk(body_cursor_, body_count(), kBodyVisits);
}

i16 ModelRes::search_class(const char* name) const { return i16(first_nocase(classes_, &ModelClassInfo::name, name)); }

i16 ModelRes::search_texture(const char* file_name) const {
  return i16(first_nocase(textures_, &ModelTexInfo::file_name, file_name));
}

i16 ModelRes::search_unique(const char* name, i32 model_class) const {
  return search_in_class(uniques_, name, model_class);
}

i16 ModelRes::search_body(const char* name, i32 model_class) const {
  return search_in_class(bodies_, name, model_class);
}

i16 ModelRes::search_head(const char* name, i32 model_class) const {
  return search_in_class(heads_, name, model_class);
}

u16 ModelRes::fit_body(i32 number, i32 model_class) const { return fit_in_class(bodies_, number, model_class); }

u16 ModelRes::fit_head(i32 number, i32 model_class) const { return fit_in_class(heads_, number, model_class); }

i16 ModelRes::quality_from_text(const char* text) {
  if (equal_nocase(text, "LOW")) return 1;
  if (equal_nocase(text, "MEDIUM")) return 2;
  if (equal_nocase(text, "HIGH")) return 3;
  return 0;
}

i32 ModelRes::class_gender(i32 model_class) const {
  constexpr i32 kMale = 1, kFemale = 2;
  // These numbers are answered without looking at the table, so they hold whatever letter a row
  // has. Any other class, such as 12, must exist and goes by its gender letter; outside the table
  // the answer is 0.
  if ((model_class >= 1 && model_class <= 5) || model_class == 11) return kMale;
  if (model_class >= 6 && model_class <= 10) return kFemale;
  if (model_class < 1 || model_class > class_count()) return 0;
  return classes_[model_class - 1].gender == 'M' ? kMale : kFemale;
}

i32 ModelRes::body_gender(i32 body) const {
  // Body numbers start at 1, so 0, a look not chosen yet, has no gender and must not reach the
  // index below.
  if (body < 1 || body > body_count()) return 0;
  return class_gender(bodies_[body - 1].model_class);
}
