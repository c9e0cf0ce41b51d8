/*
 * Places decor pieces that share counted model records, and saves and restores them. A name is
 * resolved to a record, add_decor or a read gives a piece that record and counts a use, and
 * get_model loads the model when it is first asked for. When the last use is released the record
 * and its model are deleted, so a pointer to it must not be kept beyond that. Reading a piece
 * gathers and checks its data in locals before assigning, and the array counts the use once the
 * piece is filed.
 */
#include "world/city/decor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/file.h"
#include "core/file_finder.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "gfx/model_dir.h"
#include "gfx/sys3d.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "world/city/building_mesh.h"
#include "world/city/city.h"
#include "world/city/city_array.h"

// The order of these definitions matters at exit: objects are destroyed in reverse, so decor_array
// goes first and can still release its uses in decor_info_array.
DecorInfoArray decor_info_array;
DecorArray decor_array;
std::string Decor::read_fault;

namespace {

// A type beyond the table has no switch and counts as on; the range test also guards the index.
bool kind_switched_on(u32 type) { return type >= u32(kKindCount) || kind_visible[type] != 0; }

template <class List, class T>
void remove_last_of(List& list, T value) {
  // Searches from the back and removes one entry at most; the others keep their order.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == value) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      return;
    }
}

City* city_of(u16 city) { return city ? city_array[city] : nullptr; }

// The file part of a name: no drive, folder or extension.
std::string file_part(const char* name) {
  // The base moves past each separator, and then the last dot cuts the extension: "A\B.V2.SMO"
  // gives "B.V2".
  const char* base = name;
  for (const char* c = name; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') base = c + 1;
  std::string part = base;
  if (const size_t dot = part.rfind('.'); dot != std::string::npos) part.resize(dot);
  return part;
}

// Applies the texture effect's slots to the model's materials of their numbers.
void apply_tex_effect(ActorDef& def, u32 effect_id) {
  const TexEffect* effect = tex_effect_res.get(i32(effect_id));
  Plane* plane = def.model ? def.model->main : nullptr;
  if (!effect || !plane) return;
  for (i32 m = plane->material_count - 1; m >= 0; --m) {
    PlaneMaterial& mat = plane->materials[m];
    for (i32 j = 0; j < TexEffect::kVariants; ++j) {
      // Variant keys number materials from 1, so key 3 means materials[2]. The search goes on
      // after a match, so a later variant with the same key overwrites the earlier one's layers
      // and shade mode.
      if (effect->variant_key[j] != m + 1) continue;
      for (i32 s = std::min<i32>(effect->layer_count[j], TexEffect::kLayers); s >= 1; --s) {
        Texture* t = texture_manager.get_texture(effect->texture_name[j][s - 1], 1, 0, 0);
        mat.set_texture(s - 1, t);
        if (t) texture_manager.release_texture(t);
      }
      mat.mat_flags |= 8;
      // The effect number fills the low 16 bits and the variant index sits above them: effect 5
      // with variant 2 gives 0x01020005.
      mat.shade_mode = effect_id | 0x1000000u | u32(j) << 16;
    }
  }
}

}  // namespace

// ---- model records ----

void DecorInfo::init() {
  model = nullptr;
  shadow = 0;
  shadow_width = shadow_height = 100.0f;
  init_bytes[0] = init_bytes[1] = 0;
}

void DecorInfo::deinit() {
  delete model;
  // The destructor calls deinit() again after remove() has done so; the null keeps the model from
  // being deleted twice.
  model = nullptr;
}

bool DecorInfo::is_shown() { return WorldObject::is_shown() && kind_switched_on(get_type()); }

// The record keeps ownership of the model, so callers must not delete it, and it lasts only as
// long as the record.
ActorDef* DecorInfo::get_model() {
  if (model) return model;
  model = new ActorDef;
  const std::string path = std::string(folder) + name + ".BDM";
  if (Misc::file_exists(path.c_str())) {
    BuildingMesh mesh;
    mesh.init();
    {
      File file;
      file.open(path.c_str(), 1, 0);
      if (!mesh.load(file)) err.fatal("Error reading file: \"%s\"", path.c_str());
    }
    auto* plane = new Plane(1, 0);
    plane->init(0, 0, 0, 0);
    mesh.build_plane(*plane, 1);
    mesh.clear();
    model->create_from_plane(plane, nullptr);
    copy_text(model->model->name, sizeof model->model->name, name);
  } else {
    model->load(folder, name, 0, nullptr, nullptr, 0);
    // Only this branch applies the effect; a model built from a building mesh keeps its own
    // materials.
    if (tex_effect) apply_tex_effect(*model, tex_effect);
  }
  return model;
}

void DecorInfoArray::deinit() {
  // Removes records whatever their use counts. Going from the last down means no record has to
  // move, and only the final removal resets the capacity.
  for (i32 i = count_; i >= 1; --i) remove(i, i == 1);
}

DecorInfo* DecorInfoArray::find(const char* name, const char* folder) const {
  for (i32 i = count_; i >= 1; --i) {
    DecorInfo* d = list_[size_t(i - 1)];
    if (equal_nocase(d->name, name) && equal_nocase(d->folder, folder)) return d;
  }
  return nullptr;
}

// Does not look for an existing record, so a caller that wants to share one calls find() first.
// The new record has no uses until add_use().
DecorInfo* DecorInfoArray::add(const char* name, const char* folder) {
  auto* d = new DecorInfo;
  d->init();
  copy_text(d->name, sizeof d->name, name);
  copy_text(d->folder, sizeof d->folder, folder);
  // A negative result from the lookup becomes 0, which get_model takes as no effect.
  d->tex_effect = u32(std::max(tex_effect_res.find_effect(name), 0));
  if (count_ == capacity_) capacity_ += kGrowth;
  list_.push_back(d);
  ++count_;
  return d;
}

bool DecorInfoArray::is_model_folder(const char* folder) {
  if (!folder || std::strchr(folder, ':')) return false;
  // The first part must be followed by a separator: "MODEL" alone is refused, and so is a leading
  // backslash, which makes the first part empty.
  const size_t root = std::strcspn(folder, "\\/");
  const std::string first(folder, root);
  if (!folder[root] || !(equal_nocase(first.c_str(), "MODEL") || equal_nocase(first.c_str(), "ITEM"))) return false;
  for (const char* part = folder; *part;) {
    const size_t n = std::strcspn(part, "\\/");
    // Only a whole part of two dots is a step up; "MODEL\A..B\" passes.
    if (n == 2 && part[0] == '.' && part[1] == '.') return false;
    part += n + (part[n] ? 1 : 0);
  }
  return true;
}

DecorInfo* DecorInfoArray::resolve(const char* name, const char* folder, bool search) {
  return resolve_in(name, folder, search, 0);
}

DecorInfo* DecorInfoArray::resolve_in(const char* name, const char* folder, bool search, int depth) {
  if (!name || !*name) return nullptr;
  if (!folder || !*folder) folder = kDefaultFolder;
  const std::string path = std::string(folder) + name;
  // The name is tried exactly as given, and a building mesh or model file on disk is enough; the
  // model directory is asked only once it is initialised.
  if (Misc::file_exists((path + ".BDM").c_str()) || Misc::file_exists((path + ".SMO").c_str()) ||
      (model_dir.initialised() && model_dir.find_file((path + ".SMO").c_str())))
    return add(name, folder);
  // The second try drops any folder and extension from the name, so "TREE.TGA" finds TREE.SMO. The
  // record then carries the shortened name.
  const std::string part = file_part(name);
  if (part != name && Misc::file_exists((folder + part + ".SMO").c_str())) return add(part.c_str(), folder);
  // The starting folder is depth 0, so folders up to 16 levels down are looked in but not
  // descended from there.
  if (!search || depth >= kMaxDepth) return nullptr;
  FileFinder entries;
  entries.find_files((std::string(folder) + "*.*").c_str(), 0);
  for (i32 i = entries.size(); i >= 1; --i) {
    const char* entry = entries[i]->name;
    // Skips "." and "..", which would lead back to this folder or its parent, along with other
    // names that begin with a dot.
    if (entry[0] == '.') continue;
    const std::string sub = std::string(folder) + entry;
    if (!Misc::dir_exists(sub.c_str())) continue;
    // Each branch is followed to its end before the next, and the first hit wins. The record
    // stores the sub-folder where the file was found.
    if (DecorInfo* d = resolve_in(name, (sub + "\\").c_str(), search, depth + 1)) return d;
  }
  return nullptr;
}

void DecorInfoArray::add_use(DecorInfo* info) {
  if (info) ++info->use_count;
}

void DecorInfoArray::release_use(DecorInfo* info) {
  // A record with no uses yet is left in place, and the count cannot wrap below zero.
  if (!info || info->use_count == 0) return;
  if (--info->use_count) return;
  for (i32 i = count_; i >= 1; --i)
    if (list_[size_t(i - 1)] == info) return remove(i, true);
}

// Expects i in 1..count. The last record moves into the gap, so indices are not stable: removing 2
// of 4 puts the former fourth at 2. With shrink, a capacity of 150 drops to 50 when the count
// falls to 50, since 150 - 50 reaches kShrink.
void DecorInfoArray::remove(i32 i, bool shrink) {
  DecorInfo* d = list_[size_t(i - 1)];
  d->deinit();
  delete d;
  list_[size_t(i - 1)] = list_.back();
  list_.pop_back();
  --count_;
  if (!shrink) return;
  if (count_ == 0) {
    list_.shrink_to_fit();
    capacity_ = 0;
  } else if (capacity_ - count_ >= kShrink) {
    capacity_ -= kShrink;
  }
}

// ---- decor ----

void Decor::deinit() { substitutions.clear(); }

void Decor::set_position(float px, float py, float pz) {
  WorldObject::set_position(px, py, pz);
  // write() saves this copy as the piece's position, so each override that places the piece must
  // keep it current.
  placed_position = Vector3(px, py, pz);
}

void Decor::move_to(float px, float py, float pz) {
  WorldObject::move_to(px, py, pz);
  placed_position = Vector3(px, py, pz);
}

void Decor::set_angle_x(float radians) {
  WorldObject::set_angle_x(radians);
  placed_heading = radians;
}

bool Decor::is_shown() {
  if (!WorldObject::is_shown()) return false;
  // The kind switches count only while the view shows a firm's interior close; at other times they
  // are ignored.
  return !view_api().shows_firm_interior_close() || kind_switched_on(get_type());
}

i32 Decor::night_brightness(float minute) {
  // Minute 1260 gives 180 / 360 * 255 = 127 after truncation, as does minute 180 on the way down.
  // Minutes 1440 and 0 both give 255, so there is no jump at midnight.
  if (minute >= 1080 && minute <= 1440) return i32((minute - 1080) / 360 * 255);
  if (minute >= 0 && minute < 360) return i32((1 - minute / 360) * 255);
  return 0;
}

void Decor::update() {
  Actor* a = actor ? view_api().city_actor(actor) : nullptr;
  if (!a || !sys3d.time_of_day_lighting) return;
  const i32 v = night_brightness(game_clock.minute_of_day());
  // A value of 0 switches both overrides off, so by day the actor keeps its own brightness and
  // alpha.
  a->enable_brightness_override(v ? 1 : 0);
  a->enable_alpha_override(v ? 1 : 0, 10);
  a->set_brightness_override(u8(v));  // every channel alike: the average is v
  a->set_alpha_override(u8(v));
}

void Decor::set_substitution(const char* texture, const char* replacement) {
  // Each texture has one entry, compared without regard to case, so setting it again changes the
  // replacement in place.
  for (size_t i = substitutions.size(); i-- > 0;)
    if (equal_nocase(substitutions[i].texture, texture)) {
      copy_text(substitutions[i].replacement, DecorSubstitution::kNameSize, replacement);
      return;
    }
  DecorSubstitution s;
  copy_text(s.texture, sizeof s.texture, texture);
  copy_text(s.replacement, sizeof s.replacement, replacement);
  substitutions.push_back(s);
}

void Decor::remove_substitution(const char* texture) {
  for (size_t i = substitutions.size(); i-- > 0;)
    if (equal_nocase(substitutions[i].texture, texture)) {
      substitutions.erase(substitutions.begin() + std::ptrdiff_t(i));
      return;
    }
}

const DecorSubstitution* Decor::substitution(i32 i) const {
  return i >= 1 && i <= substitution_count() ? &substitutions[size_t(i - 1)] : nullptr;
}

bool Decor::write(ByteWriter& w) const {
  // The record names its model by folder and name, so a piece without one cannot be stored.
  if (!info) return false;
  state().write(w);
  w.put_u32(number);
  w.put_u32(1);  // the model record follows by name
  w.put_u16(city);
  w.put_u16(floor);
  for (float f : {placed_position.x, placed_position.y, placed_position.z, placed_heading, scale}) w.put_f32(f);
  w.put_u32(actor);
  w.put_u8(tint);
  // From here the order fixes the offsets kSubFlagAt to kWordCountAt: the fields above take 37
  // bytes, so this flag lies at 37 and the count at 41.
  w.put_u32(substitutions.empty() ? 0 : 1);
  w.put_i16(i16(substitutions.size()));
  w.put_u32(0);  // no word list
  w.put_i16(0);
  w.put_u32(0);
  // Both fields are written at full size, so they start zeroed to keep stray stack bytes out of
  // the record.
  char folder[DecorInfo::kFolderSize] = {};
  char name[DecorInfo::kNameSize] = {};
  copy_text(folder, sizeof folder, info->folder);
  copy_text(name, sizeof name, info->name);
  w.put_bytes(folder, sizeof folder);
  w.put_bytes(name, sizeof name);
  for (const DecorSubstitution& sub : substitutions) {
    w.put_bytes(sub.texture, DecorSubstitution::kNameSize);
    w.put_bytes(sub.replacement, DecorSubstitution::kNameSize);
  }
  return true;
}

bool Decor::write(File& file) {
  ByteWriter w;
  if (!write(w)) return false;
  return file.write(w.bytes().data(), u32(w.bytes().size())) != 0;
}

namespace {

// The stored folder is searched only when it is one of the data's model
// trees (relative, no step up); the name must be a bare file name.
bool saved_decor_folder_usable(const char* folder) { return DecorInfoArray::is_model_folder(folder); }

// "TREE" passes, while "X\TREE" does not. An empty name passes too, but resolve() returns null for
// it.
bool bare_file_name(const char* name) { return !std::strpbrk(name, "\\/:") && std::strcmp(name, "..") != 0; }

// Where the counts of the stored form lie in the 53 bytes.
constexpr u32 kSubFlagAt = 37, kSubCountAt = 41, kWordFlagAt = 43, kWordCountAt = 47;
constexpr u32 kDecorFixedBytes =
    WorldObjectState::kSize + Decor::kImageSize + DecorInfo::kFolderSize + DecorInfo::kNameSize;

}  // namespace

// Does not count a use of the model; add_read or the array's read does so when it files the piece.
bool Decor::read(ByteReader& r) {
  auto refuse = [&](const std::string& why) {
    read_fault = "decor " + std::to_string(number) + ": " + why;
    return false;
  };
  WorldObjectState read_state;
  if (!read_state.read(r)) return refuse("the state block does not read");
  const u32 read_number = r.take_u32();
  r.take_u32();
  const u16 read_city = r.take_u16(), read_floor = r.take_u16();
  Vector3 pos;
  pos.x = r.take_f32(), pos.y = r.take_f32(), pos.z = r.take_f32();
  const float heading = r.take_f32(), read_scale = r.take_f32();
  r.take_u32();  // the actor belongs to the view that made it
  const u8 read_tint = r.take_u8();
  const u32 has_subs = r.take_u32();
  const i16 sub_count = r.take_i16();
  const u32 has_words = r.take_u32();
  const i16 word_count = r.take_i16();
  r.take_u32();
  char folder[DecorInfo::kFolderSize], name[DecorInfo::kNameSize];
  r.take_bytes(folder, sizeof folder);
  r.take_bytes(name, sizeof name);
  if (!r.ok()) return refuse("the record does not read");
  // The stored bytes may fill a field completely, so a terminator is forced before they are used
  // as strings.
  folder[sizeof folder - 1] = name[sizeof name - 1] = 0;
  if (!bare_file_name(name)) return refuse(std::string("the model name ") + name + " is not a file name");

  const bool folder_usable = saved_decor_folder_usable(folder);
  DecorInfo* model = folder_usable ? decor_info_array.find(name, folder) : nullptr;
  if (!model && folder_usable) model = decor_info_array.resolve(name, folder, true);
  // An empty folder stands for the default one, so a piece whose stored folder is missing or not
  // usable can still find its model.
  if (!model) model = decor_info_array.resolve(name, "", true);
  if (!model) return refuse(std::string("no model ") + name + " in " + folder + " or the decor folder");

  // The sizes are worked out in 64 bits and checked before anything is allocated. Three
  // substitutions and ten words need 3 * 66 + 10 * 2 = 218 bytes; a negative count is refused even
  // when its flag is 0.
  const i64 sub_bytes = has_subs ? i64(sub_count) * DecorSubstitution::kImageSize : 0;
  const i64 word_bytes = has_words ? i64(word_count) * 2 : 0;
  if (sub_count < 0 || word_count < 0 || u64(sub_bytes + word_bytes) > r.remaining())
    return refuse("more substitutions than the file holds");
  std::vector<DecorSubstitution> subs(has_subs ? size_t(sub_count) : 0);
  for (DecorSubstitution& sub : subs) {
    r.take_bytes(sub.texture, DecorSubstitution::kNameSize);
    r.take_bytes(sub.replacement, DecorSubstitution::kNameSize);
    sub.texture[DecorSubstitution::kNameSize - 1] = sub.replacement[DecorSubstitution::kNameSize - 1] = 0;
  }
  r.skip(size_t(word_bytes));  // read and dropped
  if (!r.ok()) return refuse("a substitution does not read");
  set_state(read_state);
  number = read_number;
  info = model;
  city = read_city;
  floor = read_floor;
  placed_position = pos;
  placed_heading = heading;
  scale = read_scale;
  actor = 0;
  tint = read_tint;
  substitutions = std::move(subs);
  return true;
}

bool Decor::read(File& file) {
  std::vector<u8> bytes(kDecorFixedBytes);
  if (!file.read(bytes.data(), kDecorFixedBytes)) {
    read_fault = "decor " + std::to_string(number) + ": the record does not read";
    return false;
  }
  // The lists that follow, as far as the file holds them: the byte form
  // refuses counts beyond its data.
  const u8* image = bytes.data() + WorldObjectState::kSize;
  // The counts are read ahead from the raw record to learn how much more to fetch. The pointer
  // leads into the vector, so it must not be used after the resize below.
  const i64 subs = le::u32_at(image + kSubFlagAt) ? i64(i16(le::u16_at(image + kSubCountAt))) : 0;
  const i64 words = le::u32_at(image + kWordFlagAt) ? i64(i16(le::u16_at(image + kWordCountAt))) : 0;
  const i64 left = file.size() - file.tell();
  // Negative counts add nothing, and the total is capped at what the file has left, which bounds
  // the allocation.
  const i64 more = std::clamp<i64>(std::max<i64>(subs, 0) * DecorSubstitution::kImageSize + std::max<i64>(words, 0) * 2,
                                   0, std::max<i64>(left, 0));
  bytes.resize(kDecorFixedBytes + size_t(more));
  if (more && !file.read(bytes.data() + kDecorFixedBytes, u32(more))) {
    read_fault = "decor " + std::to_string(number) + ": a substitution does not read";
    return false;
  }
  ByteReader r(bytes.data(), bytes.size());
  return read(r);
}

// ---- the array ----

u32 DecorArray::add_decor(u16 city, u16 floor, DecorInfo* model) {
  if (!model) return 0;
  auto* d = new Decor;
  d->city = city;
  d->floor = floor;
  d->info = model;
  d->tint = 0;
  d->scale = 1.0f;
  d->set_extra(1.0f);
  d->number = u32(decors_.add(d));
  if (City* c = city_of(city)) c->decors.push_back(d->number);
  ViewApi& views = view_api();
  if (floor && views.floor_is_place(floor)) views.place_list_append(floor, PlaceList::decor, d->number);
  decor_info_array.add_use(model);
  return d->number;
}

// The view's actor goes with its decor: it names the decor as its owner.
void DecorArray::release_actor(Decor& d) {
  if (d.actor && view_api().city_actor(d.actor)) view_api().release_city_actor(d.actor);
  d.actor = 0;
}

void DecorArray::unlist(const Decor& d) {
  // Relies on the city, floor and number the piece was filed under, so none of them may change
  // while it is listed.
  if (City* c = city_of(d.city)) remove_last_of(c->decors, d.number);
  ViewApi& views = view_api();
  if (d.floor && views.floor_is_place(d.floor)) views.place_list_remove(d.floor, PlaceList::decor, d.number);
}

void DecorArray::del_decor(u32 number) {
  Decor* d = (*this)[number];
  if (!d) return;
  release_actor(*d);
  // This may delete the model record, so d->info must not be followed after it.
  decor_info_array.release_use(d->info);
  unlist(*d);
  d->deinit();
  decors_.remove(i32(number));
  delete d;
}

// On success the array owns the piece; on 0 it is taken out of its slot again and stays the
// caller's. City and place lists are not touched.
u32 DecorArray::add_read(Decor* decor) {
  const i32 at = decors_.add(decor);
  if (u32(at) != decor->number || !decor->info) {
    decors_.remove(at);
    return 0;
  }
  decor_info_array.add_use(decor->info);
  return decor->number;
}

namespace {
constexpr SlotFrame kDecorFrame{4};
}  // namespace

bool DecorArray::write(ByteWriter& w) const {
  bool models = true;
  // All pieces are checked before the first byte goes out, so a refusal leaves the writer as it
  // was.
  decors_.for_each([&](i32, const Decor& d) { models = models && d.info; });
  if (!models) {
    err.message("Saved decor: a decor has no model");
    return false;
  }
  return decors_.write_frame(w, kDecorFrame, [&](const Decor& d) { d.write(w); });
}

bool DecorArray::read(ByteReader& r) {
  if (size() != 0) return false;
  const bool read = decors_.read_frame(
      r, kDecorFrame,
      [&](i32, u16) -> Decor* {
        auto d = std::make_unique<Decor>();
        // A refused piece is still held by the unique_ptr and is freed on return.
        if (d->read(r)) return d.release();
        err.message("Saved %s", Decor::read_fault.c_str());
        return nullptr;
      },
      [](const Decor& d) { return i32(d.number); },
      [](Decor& d) {
        decor_info_array.add_use(d.info);
        return true;
      });
  if (read) return true;
  // Each decor filed counted a use of its model; the models go with them.
  for (i32 n = decors_.size(); n >= 1; --n)
    if (Decor* d = decors_.get(n)) {
      // The number test keeps a piece sitting in a slot other than its own from giving back a use
      // that was not counted for it.
      if (d->number == u32(n)) decor_info_array.release_use(d->info);
      delete d;
    }
  decors_.slots().clear(1);
  return false;
}

// Gives back actors and model uses as del_decor does, but leaves the city and place lists alone.
void DecorArray::deinit() {
  for (i32 n = decors_.size(); n >= 1; --n) {
    Decor* d = decors_.get(n);
    if (!d) continue;
    release_actor(*d);
    decor_info_array.release_use(d->info);
    d->deinit();
    decors_.remove(n);
    delete d;
  }
  decors_.slots().clear(1);
}
