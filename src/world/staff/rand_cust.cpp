/*
 * Builds the catalogue of special visitor offers from definition text, draws offers from it, and
 * saves and restores it. Text goes from read_file to parse, which splits it into lines, and on to
 * apply_key, which fills the record added last, so a record's section line must come before its
 * keys. load and setup_stage then fill the lists with record numbers, not pointers. pick searches
 * those lists and marks the record's state but leaves its number listed; release undoes that mark.
 * Every step therefore depends on the state byte in the records.
 */
#include "world/staff/rand_cust.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/misc.h"
#include "game/game.h"
#include "game/script_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/unit_name_res.h"
#include "platform/ascii_text.h"
#include "world/firm/group.h"

RandCust rand_cust;

// Each F gives a field's byte offset in the saved form. The fields are packed without gaps, so the
// real starts at 6 and ends at 10, the record's kSize. Moving an offset changes what existing
// saves mean.
#define KV_RAND_CUST_INGRED_LAYOUT(F, Z) \
  F(0, ingredient)                       \
  F(2, first)                            \
  F(4, second)                           \
  F(6, third)
KV_RECORD_DEFINE(RandCustIngred, RandCustIngred::kSize, KV_RAND_CUST_INGRED_LAYOUT)

#define KV_RAND_CUST_INFO_LAYOUT(F, Z) \
  F(0, record_no)                      \
  F(2, action)                         \
  F(3, script)                         \
  F(5, significance)                   \
  F(6, recipe)                         \
  F(8, recipe_class)                   \
  F(10, recipe_type)                   \
  F(12, recipe_grade)                  \
  F(14, price)                         \
  F(18, supplier)                      \
  F(20, first_name)                    \
  F(22, last_name)                     \
  F(24, salary)                        \
  F(28, ingredient_count)              \
  F(30, skill)                         \
  F(32, perform_group)                 \
  F(34, furni_supplier)                \
  F(36, state)
KV_RECORD_DEFINE(RandCustInfo, RandCustInfo::kSize, KV_RAND_CUST_INFO_LAYOUT)

namespace {

// Record numbers are 16-bit.
constexpr i32 kRandCustMaxRecords = 65535;
// The stock count is saved as a 16-bit number, so apply_key stops adding entries at this size.
constexpr size_t kRandCustMaxStock = 65535;

// The order must follow RandCust::Section, with the actions in action order, because parse
// computes the action from the index: TELL_RECIPE stands at 2 and gives 2 - 2 + 1 = 1.
constexpr const char* kRandCustSections[] = {
    "DISTRIBUTION",   "TOTAL_DIALOG_SCRIPT", "TELL_RECIPE",         "TELL_INGRED",
    "SELL_INGRED",    "TELL_SUPPLIER",       "BUY_RECIPE",          "CHEF_JOIN",
    "INCREASE_SKILL", "TELL_PERFORM_GROUP",  "TELL_FURNI_SUPPLIER", "SELL_MYSTERIOUS_ITEM",
};
constexpr const char* kRandCustKeys[] = {
    "Scenario",
    "TELL_RECIPE",
    "TELL_INGRED",
    "SELL_INGRED",
    "TELL_SUPPLIER",
    "BUY_RECIPE",
    "CHEF_JOIN",
    "INCREASE_SKILL",
    "TELL_PERFORM_GROUP",
    "TELL_FURNI_SUPPLIER",
    "SELL_MYSTERIOUS_ITEM",
    "Script",
    "SignificanceValue",
    "RecipeCode",
    "RecipeClass",
    "RecipeType",
    "RecipeGrade",
    "Price",
    "IngredCode",
    "IngredRecord",
    "IngredCount",
    "Supplier",
    "ChefName",
    "Salary",
    "Skill",
    "PerformGroup",
    "FurniSupplier",
};
// Only the lengths are checked here. Two names swapped in a table would still compile and be taken
// for each other.
static_assert(std::size(kRandCustSections) == RandCust::kFirstActionSection + RandCust::kActions);
static_assert(std::size(kRandCustKeys) == RandCust::kKeyCount);

// Indexed directly by action, with NONE at 0. Some spellings differ from the section names, such
// as TELL_INGREDIENT against TELL_INGRED, so the two tables cannot stand in for each other.
constexpr const char* kRandCustScriptNames[] = {
    "NONE",      "TELL_RECIPE",    "TELL_INGREDIENT",    "SELL_INGREDIENT",     "TELL_SUPPLIER",        "BUY_RECIPE",
    "CHEF_JOIN", "INCREASE_SKILL", "TELL_PERFORM_GROUP", "TELL_FURNI_SUPPLIER", "SELL_MYSTERIOUS_ITEM",
};

// The first name of the table the text begins with, without regard to
// case; -1 when none.
template <size_t N>
i32 rand_cust_leading_name(std::string_view text, const char* const (&names)[N]) {
  // Only the beginning of the text has to match, so the closing bracket after a name does no harm
  // and "TELL_INGREDIENT]" is still found as TELL_INGRED. The first match wins: a new name that
  // begins with another name of the table must stand before it.
  for (size_t i = 0; i < N; ++i) {
    const std::string_view name(names[i]);
    if (text.size() < name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k) same = plat::fold_ascii(text[k]) == plat::fold_ascii(name[k]);
    if (same) return i32(i);
  }
  return -1;
}

bool rand_cust_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The standard decimal conversions: leading blanks and a sign allowed,
// reading stops where the number does, no digits give 0.
long rand_cust_whole(std::string_view v) { return std::strtol(std::string(v).c_str(), nullptr, 10); }
// The view is copied into a string because strtod needs a terminating zero, which a slice of the
// file does not have. Text such as 1e60 becomes FLT_MAX, while an infinity or a NaN passes
// through, which is why rand_cust_stage_bound tests for them.
float rand_cust_real(std::string_view v) {
  const double d = std::strtod(std::string(v).c_str(), nullptr);
  // Beyond the float range the nearest float, not an undefined conversion.
  return std::isfinite(d) ? float(std::clamp(d, -double(FLT_MAX), double(FLT_MAX))) : float(d);
}

// The parts between commas, as they stand.
std::vector<std::string> rand_cust_parts(std::string_view v) {
  // Empty parts are kept: "a,,b" gives three parts, and a value without text still gives one empty
  // part, so the result is never an empty vector.
  std::vector<std::string> parts;
  for (;;) {
    const size_t comma = v.find(',');
    parts.emplace_back(v.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    v.remove_prefix(comma + 1);
  }
}

// Positions s + 1, s + 2 ... of a list of n, going on from 1 after the
// last, up to s itself: the first that passes; `at_s` when the scan
// reached s (found there or nothing found).
template <class Test>
i32 rand_cust_scan(i32 s, i32 n, bool& at_s, Test&& test) {
  for (i32 k = 1; k <= n; ++k) {
    // Positions count from 1, hence the shift before and after the modulo. With s = 3 and n = 5
    // the order is 4, 5, 1, 2, 3, so s itself is tested last, at k == n.
    const i32 i = (s - 1 + k) % n + 1;
    if (test(i)) {
      at_s = k == n;
      return i;
    }
  }
  at_s = true;
  return 0;
}

u16 rand_cust_entry(const DynArray& list, i32 i) {
  const void* p = list.element_ptr(i);
  // The bytes are copied, so the element needs no alignment. A null element reads as 0, a number
  // that no record has.
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

void rand_cust_add_entry(DynArray& list, u16 record) { list.add(&record); }

// A free record of the list from a random entry on; 0 when none.
u16 rand_cust_pick_from(const RandCust& rc, const DynArray& list) {
  const i32 n = list.size();
  if (n == 0) return 0;
  const i32 s = misc.random_range(1, n);
  bool at_s = false;
  // The scan starts one past the position it is given, so it gets the one before s and tests s
  // first. For s = 1 that is n, from which it wraps to 1.
  const i32 e = rand_cust_scan(s - 1 < 1 ? n : s - 1, n, at_s, [&](i32 i) {
    // The state belongs to the record, so once a record is handed out all its duplicates in the
    // list are passed over too. A number without a record gives null and is skipped.
    const RandCustInfo* info = rc.get_customer(rand_cust_entry(list, i));
    return info && info->state == RandCustInfo::kFree;
  });
  return e ? rand_cust_entry(list, e) : 0;
}

// A share of the records as a whole number of them, within 0..n.
i32 rand_cust_stage_bound(double share, i32 n) {
  // The clamp comes before the rounding, so shares adding up to 130 % of 10 records give 10 and
  // not 13. An infinite or NaN share counts as 0.
  const double v = share * double(n);
  return std::isfinite(v) ? Misc::round_to_int(std::clamp(v, 0.0, double(n))) : 0;
}

double rand_cust_share(const DynArray& d, i32 i) {
  const void* p = d.element_ptr(i);
  float v = 0;
  if (p) std::memcpy(&v, p, 4);
  return double(v);
}

}  // namespace

bool RandCustInfo::repeatable(i32 action) {
  // load does not bring back used offers of the other five actions, so each of those is used up
  // once until the catalogue is rebuilt.
  return action == kTellIngredient || action == kSellIngredient || action == kBuyRecipe || action == kIncreaseSkill ||
         action == kSellMysteriousItem;
}

// ---- the records ----

i32 RandCustArray::add() {
  if (size() >= kRandCustMaxRecords) return 0;
  records_.push_back(std::make_unique<RandCustInfo>());
  records_.back()->record_no = u16(size());
  return size();
}

void RandCustArray::del(i32 i) {
  if (i < 1 || i > size()) return;
  records_.erase(records_.begin() + (i - 1));
}

void RandCustArray::del_all() {
  while (!records_.empty()) {
    // Its stock entries go from the last to the first.
    std::vector<RandCustIngred>& stock = records_.back()->stock;
    while (!stock.empty()) stock.pop_back();
    records_.pop_back();
  }
}

// ---- names ----

const char* RandCust::action_name(i32 action) {
  return action >= 0 && action <= kActions ? kRandCustScriptNames[action] : kRandCustScriptNames[0];
}

i32 RandCust::action_of_name(const char* text) {
  // The whole name must match here, unlike the prefix match used for definition lines.
  if (!text) return -1;
  for (i32 a = 0; a <= kActions; ++a)
    if (equal_nocase(text, kRandCustScriptNames[a])) return a;
  return -1;
}

// ---- reading definitions ----

bool rand_cust_line(std::string_view line, RandCustLine& out) {
  // The comment is cut first so that the blanks in front of it are trimmed as well. A "//" inside
  // a value ends the value there.
  if (const size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && rand_cust_blank(line.back())) line.remove_suffix(1);
  if (line.empty() || (line[0] != '[' && line[0] != '<')) return false;
  // The views point into the caller's text and are valid only as long as that buffer.
  out.text = line;
  out.section = line[0] == '[';
  const std::string_view name = line.substr(1);
  out.name =
      out.section ? rand_cust_leading_name(name, kRandCustSections) : rand_cust_leading_name(name, kRandCustKeys);
  // A key line without ">" is still accepted, but with has_value false. "<Price>" alone has a
  // value, an empty one.
  const size_t close = out.section ? std::string_view::npos : name.find('>');
  out.has_value = close != std::string_view::npos;
  out.value = out.has_value ? name.substr(close + 1) : std::string_view();
  return true;
}

void RandCust::parse(const u8* text, u32 size) {
  if (!text) return;
  const bool campaign = game.stage >= 1;
  read_rand_cust_lines(text, size, [&](const RandCustLine& line) {
    // Lines of unknown names, and key lines without ">", are ignored.
    if (line.name < 0) return;
    if (!line.section) {
      if (line.has_value) apply_key(line.name, line.value, campaign);
      return;
    }
    if (line.name < kFirstActionSection) return;
    if (RandCustInfo* info = records[records.add()]) info->action = u8(line.name - kFirstActionSection + 1);
  });
}

void RandCust::apply_key(i32 key, std::string_view value, bool campaign) {
  if (key == kScenario) {
    // Free play does not use shares per stage, so the distribution stays as it is. In a campaign
    // each such line appends the share of the next stage, so their order in the text matters.
    if (!campaign) return;
    const float share = rand_cust_real(value);
    distribution.add(&share);
    return;
  }
  if (key >= kFirstTotalKey && key < kFirstTotalKey + kActions) {
    i32& total = script_totals[key - kFirstTotalKey];
    const i32 v = i32(rand_cust_whole(value));
    // With 5 held and 3 read, a campaign takes 3 and free play keeps 5.
    total = campaign ? v : std::max(total, v);
    return;
  }
  // The rest fill the record most recently added.
  RandCustInfo* info = records[records.size()];
  if (!info) return;
  // Codes are looked up exactly as they stand after ">", leading blanks included; only the number
  // conversions skip those.
  const std::string code(value);
  switch (key) {
    case kScript:
      info->script = u16(rand_cust_whole(value));
      break;
    case kSignificance:
      info->significance = u8(rand_cust_whole(value));
      break;
    case kRecipeCode:
      info->recipe = recipe_res.search(code.c_str());
      break;
    case kRecipeClass:
      info->recipe_class = recipe_res.search_class(code.c_str());
      break;
    case kRecipeType:
      info->recipe_type = recipe_res.search_type(code.c_str());
      break;
    case kRecipeGrade:
      info->recipe_grade = i16(rand_cust_whole(value));
      break;
    case kPrice:
      info->price = rand_cust_real(value);
      break;
    case kIngredCode:
      for (const std::string& part : rand_cust_parts(value)) {
        const i16 id = ingred_res.search(part.c_str());
        info->ingredients.add(&id);
      }
      break;
    case kIngredRecord: {
      // An ingredient code, two whole numbers and a real; fewer parts are
      // no entry.
      std::vector<std::string> parts = rand_cust_parts(value);
      if (parts.size() < 4 || info->stock.size() >= kRandCustMaxStock) break;
      // Commas past the third belong to the real, so the parts are joined again: "A,1,2,3,5" gives
      // "3,5" as the fourth part, and strtod decides where the number ends.
      for (size_t i = 4; i < parts.size(); ++i) parts[3] += "," + parts[i];
      RandCustIngred e;
      e.ingredient = ingred_res.search(parts[0].c_str());
      e.first = u16(rand_cust_whole(parts[1]));
      e.second = u16(rand_cust_whole(parts[2]));
      e.third = rand_cust_real(parts[3]);
      info->stock.push_back(e);
      break;
    }
    case kIngredCount:
      info->ingredient_count = i16(rand_cust_whole(value));
      break;
    case kSupplier:
      info->supplier = supplier_res.search(code.c_str());
      break;
    case kChefName: {
      // Without a comma only the first name is set.
      const size_t comma = code.find(',');
      info->first_name = unit_name_res.search(code.substr(0, comma).c_str());
      if (comma != std::string::npos) info->last_name = unit_name_res.search(code.substr(comma + 1).c_str());
      break;
    }
    case kSalary:
      info->salary = i32(rand_cust_whole(value));
      break;
    case kSkill:
      info->skill = i16(rand_cust_whole(value));
      break;
    case kPerformGroup:
      info->perform_group = perform_group_res.search(code.c_str());
      break;
    case kFurniSupplier:
      info->furni_supplier = furni_supplier_res.search(code.c_str());
      break;
    default:
      break;
  }
}

void RandCust::read_file(const char* name) {
  u32 size = 0;
  const u8* text = script_res.get_rand_cust_script(name, size);
  if (text) parse(text, size);
}

// ---- choosing the offers ----

void RandCust::clear() {
  distribution.clear(1);
  offers.clear(1);
  fallback.clear(1);
  records.del_all();
  std::fill(std::begin(script_totals), std::end(script_totals), 0);
}

void RandCust::load(bool reset) {
  if (reset) {
    clear();
    read_file("RandCust0.txt");
  }
  const i32 n = records.size();
  if (n == 0) return;
  const Group* player = group_array[1];
  // Two places for each of the player's firms and three more, so 2 firms give 7. Without a player
  // group there are 3.
  i32 places = 2 * (player ? player->firm_count() : 0) + 3;
  offers.clear(1);
  // Unused offers, not marked: one may be drawn several times.
  while (places >= 1) {
    bool at_s = false;
    // Handed-out records count as unused here and may be listed; pick passes over them until they
    // are released.
    const i32 found = rand_cust_scan(misc.random_range(1, n), n, at_s,
                                     [&](i32 i) { return records[i]->state != RandCustInfo::kUsed; });
    if (found) {
      rand_cust_add_entry(offers, u16(found));
      --places;
    }
    // Reaching s means the whole ring was searched, and drawing stops there even if s itself was
    // added. It also ends the loop when nothing passes. A catalogue of one record thus gives at
    // most one offer in this loop.
    if (at_s) break;
  }
  // Places left: used offers of the repeatable actions come back.
  while (places >= 1) {
    bool at_s = false;
    const i32 found = rand_cust_scan(misc.random_range(1, n), n, at_s, [&](i32 i) {
      const RandCustInfo& r = *records[i];
      return r.state == RandCustInfo::kUsed && RandCustInfo::repeatable(r.action);
    });
    if (found) {
      // Freeing the record makes it pickable and also keeps the next round from finding it again,
      // so each one comes back once.
      records[found]->state = RandCustInfo::kFree;
      rand_cust_add_entry(offers, u16(found));
      --places;
    }
    if (at_s) break;
  }
}

void RandCust::setup_stage() {
  const i32 stage = game.stage;
  if (stage < 1) return;
  // Only stage 1 reads the file. Later stages work on the records and states kept since then,
  // which is how used offers stay out.
  if (stage == 1) {
    clear();
    char name[32];
    std::snprintf(name, sizeof name, "RandCust%d.txt", i32(game.campaign));
    read_file(name);
  }
  const i32 n = records.size();
  const double x = stage <= distribution.size() ? rand_cust_share(distribution, stage) / 100.0 : 0.0;
  double y = 0;
  for (i32 i = 1; i < stage && i <= distribution.size(); ++i) y += rand_cust_share(distribution, i) / 100.0;
  // A distribution past 100 % takes at most every record.
  const i32 first = rand_cust_stage_bound(y, n) + 1;
  const i32 last = rand_cust_stage_bound(y + x, n);
  offers.clear(1);
  fallback.clear(1);
  for (i32 i = 1; i <= last; ++i) {
    if (records[i]->state == RandCustInfo::kUsed) continue;
    rand_cust_add_entry(i < first ? fallback : offers, u16(i));
  }
}

u16 RandCust::pick() {
  u16 record = rand_cust_pick_from(*this, offers);
  // Offers of earlier stages are tried only when the current list has no free one.
  if (!record) record = rand_cust_pick_from(*this, fallback);
  if (RandCustInfo* info = get_customer(record)) info->state = RandCustInfo::kHandedOut;
  return record;
}

void RandCust::release(u16 record) {
  RandCustInfo* info = get_customer(record);
  // The test keeps a used offer used when its visitor is released afterwards.
  if (info && info->state == RandCustInfo::kHandedOut) info->state = RandCustInfo::kFree;
}

// ---- section 39 ----

void RandCust::write(ByteWriter& w) const {
  // The order and widths here must match read step by step, since the section holds no field
  // names.
  for (i32 total : script_totals) w.put_i32(total);
  distribution.save(w);
  offers.save(w);
  fallback.save(w);
  w.put_u16(u16(records.size()));
  for (i32 i = 1; i <= records.size(); ++i) {
    const RandCustInfo& info = *records[i];
    info.write(w);
    info.ingredients.save(w);
    w.put_u16(u16(info.stock.size()));
    for (const RandCustIngred& e : info.stock) e.write(w);
  }
}

bool RandCust::read(ByteReader& r) {
  // Read aside first, so a refused section leaves the catalogue.
  i32 totals[kActions] = {};
  for (i32& total : totals) total = r.take_i32();
  DynArray dist{4, 10}, offer_list{2, 5}, fallback_list{2, 5};
  if (!r.ok() || !dist.load(r) || !offer_list.load(r) || !fallback_list.load(r)) return false;
  if (dist.element_size() != 4 || offer_list.element_size() != 2 || fallback_list.element_size() != 2) return false;
  const u16 n = r.take_u16();
  // A record takes its head, an empty list image and a stock count.
  constexpr size_t kLeast = RandCustInfo::kSize + DynArray::kImageSize + 2;
  // The count is checked against the least size of a record before anything is allocated, so a
  // damaged count cannot cause a huge read.
  if (!r.check_count(n, kLeast, kRandCustMaxRecords)) return false;
  RandCustArray read_records;
  for (i32 i = 1; i <= n; ++i) {
    auto info = std::make_unique<RandCustInfo>();
    if (!info->read(r) || !info->ingredients.load(r) || info->ingredients.element_size() != 2) return false;
    // The lists refer to records by position, so a record whose number differs from its place
    // would make them point at the wrong offer.
    if (info->record_no != i || info->action < 1 || info->action > kActions || info->state > RandCustInfo::kUsed)
      return false;
    const u16 m = r.take_u16();
    if (!r.check_count(m, RandCustIngred::kSize, i64(kRandCustMaxStock))) return false;
    info->stock.resize(m);
    for (RandCustIngred& e : info->stock)
      if (!e.read(r)) return false;
    read_records.adopt(std::move(info));
  }
  // From here on nothing can refuse the section. All checks must stay above this line, because the
  // old catalogue is gone after it.
  clear();
  std::copy(std::begin(totals), std::end(totals), script_totals);
  const auto copy_list = [](const DynArray& from, DynArray& to) {
    for (i32 i = 1; i <= from.size(); ++i) to.add(from.element_ptr(i));
  };
  copy_list(dist, distribution);
  copy_list(offer_list, offers);
  copy_list(fallback_list, fallback);
  records.swap(read_records);
  return true;
}
