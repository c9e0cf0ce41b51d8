/*
 * Reads the CAR table into records with a running sum of weights, appends repeats of the cars for
 * the texture groups that exist, and builds a car's model when it is first asked for. The repeats
 * come after the table rows because they are made from the finished records and their final sum. A
 * model may derive from that of a parent record found by name, so one request can build several
 * models, each kept in its own record until it is released.
 */
#include "game/tables/car_res.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/err.h"
#include "game/tables/table_model.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"

CarRes car_res;

void CarRes::init() {
  deinit();
  i32 weight = 0;
  // The weights are stored as a running sum: rows of weight 5, 3 and 2 get 5, 8 and 10, so the
  // last record holds the total.
  load_rows(kTable, 240, [&](CarInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.model_name, 0, 32);
    for (int i = 0; i < 3; ++i) row.text(r.names[i], 32 + 32 * i, 32);
    weight += row.number(128, 4);
    r.cumulative_weight = weight;
    // The text runs through the rows of one column before the next column: numbers[2][1] is read
    // at 132 + 12 + 8 = 152.
    for (int i = 0; i < CarInfo::kColumns; ++i)
      for (int j = 0; j < CarInfo::kRows; ++j) r.numbers[j][i] = i16(row.number(132 + 12 * i + 4 * j, 4));
  });
  // Taken before the repeats are added, so it stays the number of table rows while count() grows.
  row_count_ = i16(count());
  add_variants();
}

void CarRes::add_variants() {
  const i32 n = row_count_;
  // Without cars there is nothing to repeat (and no share of the weight).
  if (n == 0) return;
  // The whole-number average plus one, so a repeat has weight even when the total is below the
  // number of cars: a total of 10 over 4 cars gives 3.
  const i32 step = (*this)[n].cumulative_weight / n + 1;
  // A group is added whole or not at all: the loop ends when n more records would pass the limit.
  for (int k = kFirstGroup; k <= kLastGroup && count() + n <= TableReader::kMaxRecords; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", kGroupTexture, k);
    // Asked for in the background: only whether the name is known counts.
    Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 1, 0);
    // The first unknown group ends the series; higher numbers are not tried.
    if (!t) return;
    texture_manager.release_texture(t);
    // The last n records are the ones repeated: with 4 cars and 8 records, 5 to 8 become 9 to 12.
    const i32 first = count() - n + 1;
    for (i32 i = 0; i < n; ++i) {
      CarInfo copy = (*this)[first + i];
      // Each record owns its model; a shared pointer would be released twice in deinit.
      copy.model = nullptr;
      copy.id = i16(count() + 1);
      copy.cumulative_weight = (*this)[count()].cumulative_weight + step;
      records_.push_back(copy);
    }
  }
}

void CarRes::deinit() {
  for (CarInfo& r : records_) {
    table_model::release(r.model);
    r.model = nullptr;
  }
  clear_records();
  row_count_ = 0;
}

// Repeats carry the same model name but lie behind the table rows, so a row of the table is what
// is found.
const CarInfo* CarRes::search(const char* model_name) const {
  const i32 id = first_exact(&CarInfo::model_name, model_name);
  return id ? &(*this)[id] : nullptr;
}

namespace {

constexpr const char* kCarFolder = "ITEM\\OBJECT\\CAR\\";

// Texture names compare without folder and extension, as tables give them.
bool car_texture_is(const char* held, const char* name) {
  std::string a = held, b = name;
  for (std::string* t : {&a, &b}) {
    const size_t slash = t->find_last_of("\\/");
    if (slash != std::string::npos) t->erase(0, slash + 1);
    const size_t dot = t->rfind('.');
    if (dot != std::string::npos) t->erase(dot);
  }
  // The four-iterator form also demands equal lengths. The u8 casts keep characters above 127 from
  // reaching toupper as negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::toupper(u8(x)) == std::toupper(u8(y)); });
}

// Puts the texture `name` into every stage of the mesh that holds `old_name`.
void car_swap_texture(Plane& mesh, const char* old_name, const char* name) {
  for (i32 m = 0; m < mesh.material_count; ++m)
    for (int s = 0; s < PlaneMaterial::kStages; ++s) {
      Texture* held = mesh.materials[m].textures[s];
      if (!held || !car_texture_is(held->name, old_name)) continue;
      Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
      // A missing texture is only reported; the stage keeps the one it has.
      if (!t) {
        err.message("Texture %s not found", name);
        continue;
      }
      mesh.materials[m].set_texture(s, t);
      texture_manager.release_texture(t);
    }
}

// Builds the parent's model first, by recursion, and keeps the result in the record. `chain` holds
// the types still being built: if A names B and B names A, the second visit to A finds it there
// and ends the program's run with an error instead of recursing forever.
ActorDef* car_model(CarInfo& type, std::vector<const CarInfo*>& chain) {
  if (type.model) return type.model;
  if (std::find(chain.begin(), chain.end(), &type) != chain.end())
    err.fatal("CAR row %d (%s): its parent models form a cycle", type.id, type.model_name);
  chain.push_back(&type);
  // No parent name, or one that no record has, gives null, and the model is then made without a
  // source mesh.
  const CarInfo* found = type.names[0][0] ? car_res.search(type.names[0]) : nullptr;
  // Building the parent stores the model in its record, which search hands out as const.
  CarInfo* parent = const_cast<CarInfo*>(found);
  // The parent first, so that a cycle ends before anything is made.
  const Plane* source = parent ? table_model::mesh(car_model(*parent, chain)) : nullptr;
  auto* def = new ActorDef;
  if (source) {
    def->load_from_plane(kCarFolder, static_model_base(type.model_name).c_str(), nullptr, nullptr, *source);
    Plane* mesh = table_model::mesh(def);
    const bool first = parent->names[1][0] && type.names[1][0], second = parent->names[2][0] && type.names[2][0];
    if (mesh && (first || second)) {
      if (type.names[1][0]) car_swap_texture(*mesh, parent->names[1], type.names[1]);
      if (type.names[2][0]) car_swap_texture(*mesh, parent->names[2], type.names[2]);
    }
  }
  // A model built from its parent counts as loaded and stays as it is.
  def->load(kCarFolder, static_model_base(type.model_name).c_str(), 0, nullptr, nullptr, 0);
  type.model = def;
  chain.pop_back();
  return def;
}

}  // namespace

ActorDef* CarInfo::get_model() {
  std::vector<const CarInfo*> chain;
  return car_model(*this, chain);
}

void CarInfo::release_model() {
  table_model::release(model);
  model = nullptr;
}
