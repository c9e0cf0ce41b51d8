// The popularity ranking of chefs and recipes and its saved section.
#include "world/firm/pop_rank.h"

#include <algorithm>
#include <cctype>

#include "game/tables/staff_res.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// Keeps two lists of 16-bit ids and sorts each only when needed: adding an entry raises that
// list's unsorted flag, and the next search or lookup by position sorts first. Positions count
// from 1 and hold only until the list changes or is sorted again. Ratings are not stored here but
// fetched during the sort, so a changed rating moves nothing until the next sort. The flags are
// saved with the lists, so a pending sort survives a saved game.
PopRank pop_rank;

namespace {

// Names compared byte by byte with letters made lower case.
bool name_before(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The u8 casts matter because tolower is undefined for negative char values other than EOF. A
    // shorter name comes first: "Ann" is before "anna", as its end byte 0 is below the last
    // letter. Equal names give false, which std::sort requires of its comparison.
    const u8 x = u8(std::tolower(u8(*a))), y = u8(std::tolower(u8(*b)));
    if (x != y) return x < y;
    if (!x) return false;
  }
}

const char* staff_name(u16 staff) {
  const StaffInfo* record = staff_res[staff];
  // An empty text instead of null, because name_before reads its arguments unchecked.
  return record ? record->full_name : "";
}

}  // namespace

// Fills only the chef list, from the staff table. Entries are appended, so calling this on a
// filled ranking would list chefs twice; deinit empties it.
void PopRank::init() {
  for (i32 id = 1; id <= staff_res.table_count(); ++id) {
    const StaffInfo* record = staff_res[id];
    if (record && record->role == kChefRole && record->head == 0) add_chef(u16(id));
  }
  sort_chefs();
}

void PopRank::deinit() {
  chefs_.clear();
  recipes_.clear();
  chef_unsorted_ = recipe_unsorted_ = 0;
}

// ---- chefs ----

i32 PopRank::add_chef(u16 staff) {
  chefs_.push_back(staff);
  chef_unsorted_ = 1;
  return chef_count();
}

void PopRank::remove_chef(i32 position) {
  // Erasing keeps the order of the rest, so the unsorted flag need not be raised.
  if (position >= 1 && position <= chef_count()) chefs_.erase(chefs_.begin() + (position - 1));
}

// The pointer leads into the vector and must not be kept across an add, a removal or a sort.
const u16* PopRank::get_chef(i32 position) {
  if (chef_unsorted_) sort_chefs();
  return position >= 1 && position <= chef_count() ? &chefs_[size_t(position - 1)] : nullptr;
}

void PopRank::sort_chefs() {
  if (chefs_.empty()) return;
  // Highest popularity first, then by name: Bo and al at 80 with Cy at 90 come out as Cy, al, Bo.
  std::sort(chefs_.begin(), chefs_.end(), [this](u16 a, u16 b) {
    const i8 pa = chef_popularity(a), pb = chef_popularity(b);
    if (pa != pb) return pa > pb;
    return name_before(staff_name(a), staff_name(b));
  });
  chef_unsorted_ = 0;
}

// A nonzero result is a live unit that is a chef, which is why the callers use the unit without
// checking again.
u16 PopRank::get_unit(u16 staff) const {
  const StaffInfo* record = staff_res[staff];
  const u16 unit = record && record->hired > 0 ? u16(record->hired) : 0;
  Unit* u = unit ? unit_array[unit] : nullptr;
  return u && u->as_chef() ? unit : 0;
}

i8 PopRank::chef_popularity(u16 staff) const {
  // A hired chef is ranked by the unit's current value, one without a unit by the reputation in
  // the staff record.
  if (const u16 unit = get_unit(staff)) return i8(unit_array[unit]->get_staff_byte());
  const StaffInfo* record = staff_res[staff];
  return record ? i8(record->reputation) : 0;
}

// A chef's figures are its history texts, newest first.
const char* PopRank::chef_figure(u16 staff, i32 i) const {
  const u16 unit = get_unit(staff);
  return unit ? unit_array[unit]->as_chef()->get_history_text(i) : nullptr;
}

// The list holds staff ids, not units, so each chef's hired unit is looked up and compared. Gives
// 0 for a unit that is gone or no chef.
i32 PopRank::find_unit(u16 unit) {
  Unit* u = unit ? unit_array[unit] : nullptr;
  if (!u || !u->as_chef()) return 0;
  if (chef_unsorted_) sort_chefs();
  for (i32 i = 1; i <= chef_count(); ++i)
    if (const u16 hired = get_unit(chefs_[size_t(i - 1)]); hired && hired == unit) return i;
  return 0;
}

// ---- recipes ----

i32 PopRank::add(u16 recipe) {
  recipes_.push_back(recipe);
  recipe_unsorted_ = 1;
  return recipe_count();
}

void PopRank::remove_recipe(i32 position) {
  if (position >= 1 && position <= recipe_count()) recipes_.erase(recipes_.begin() + (position - 1));
}

const u16* PopRank::get_recipe(i32 position) {
  if (recipe_unsorted_) sort_recipes();
  return position >= 1 && position <= recipe_count() ? &recipes_[size_t(position - 1)] : nullptr;
}

void PopRank::sort_recipes() {
  if (recipes_.empty()) return;
  // Equal ratings have no second key, and std::sort does not promise to keep their earlier order.
  std::sort(recipes_.begin(), recipes_.end(), [this](u16 a, u16 b) { return recipe_rating(a) > recipe_rating(b); });
  recipe_unsorted_ = 0;
}

i32 PopRank::find(u16 recipe) {
  if (recipe_unsorted_) sort_recipes();
  for (i32 i = 1; i <= recipe_count(); ++i)
    if (recipes_[size_t(i - 1)] == recipe) return i;
  return 0;
}

const Recipe* PopRank::get_recipe_object(u16 recipe) const { return recipe_array[recipe]; }

// A recipe deleted since it was ranked rates 0.
i8 PopRank::recipe_rating(u16 recipe) const {
  const Recipe* r = recipe_array[recipe];
  return r ? r->rating_whole() : 0;
}

// A recipe's figures are its history texts, newest first.
const char* PopRank::recipe_figure(u16 recipe, i32 i) const {
  const Recipe* r = recipe_array[recipe];
  return r ? r->get_history(i) : nullptr;
}

// ---- saved section ----

void PopRank::write(ByteWriter& w) const {
  // Zeroed first, so header bytes without a field are written as 0. With three chefs and no
  // recipes the counts are 3 and 0 and the list marks 1 and 0; then come the byte length 6 and
  // three ids, and nothing for the recipes.
  u8 head[kSize] = {};
  le::put(head, i16(chef_count()));
  head[2] = chef_unsorted_;
  le::put(head + 3, i16(recipe_count()));
  head[5] = recipe_unsorted_;
  le::put(head + 7, u32(chefs_.empty() ? 0 : 1));
  le::put(head + 11, u32(recipes_.empty() ? 0 : 1));
  w.put_bytes(head, kSize);
  for (const std::vector<u16>* list : {&chefs_, &recipes_}) {
    if (list->empty()) continue;
    w.put_u32(u32(list->size() * 2));
    for (u16 v : *list) w.put_u16(v);
  }
}

namespace {

bool read_rank_list(ByteReader& r, bool present, i16 count, std::vector<u16>& list) {
  list.clear();
  // An absent list has no length field, so nothing is read and its count must be 0.
  if (!present) return count == 0;
  const u32 bytes = r.take_u32();
  // The length must agree with the header's count and fit the remaining data before any id is
  // taken; a list marked present may not be empty.
  if (!r.ok() || count <= 0 || bytes != u32(count) * 2 || !r.has(bytes)) return false;
  for (i32 i = 0; i < count; ++i) list.push_back(r.take_u16());
  return r.ok();
}

}  // namespace

bool PopRank::read(ByteReader& r) {
  const u8* head = r.take_span(kSize);
  if (!head) return false;
  i16 chefs = 0, recipes = 0;
  u32 chef_list = 0, recipe_list = 0;
  le::get(head, chefs);
  le::get(head + 3, recipes);
  le::get(head + 7, chef_list);
  le::get(head + 11, recipe_list);
  // Both lists are read aside first, chefs before recipes as written, so a refused section leaves
  // the present ranking and its flags untouched.
  std::vector<u16> chef_entries, recipe_entries;
  if (!read_rank_list(r, chef_list != 0, chefs, chef_entries) ||
      !read_rank_list(r, recipe_list != 0, recipes, recipe_entries))
    return false;
  chefs_ = std::move(chef_entries);
  recipes_ = std::move(recipe_entries);
  chef_unsorted_ = head[2];
  recipe_unsorted_ = head[5];
  return true;
}
