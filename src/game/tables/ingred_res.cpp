/*
 * Loads the measuring units and the ingredients, finds them by code or symbol, converts amounts
 * for display and frees ingredient models that have gone unused. Units are read first because each
 * ingredient row names its units by symbol, kept as a unit id. Sorting then fixes the ingredient
 * ids, which are 1-based positions that search() returns and the conversions take. Models load on
 * first use, and process_models() drops idle ones a few records at a time.
 */
#include "game/tables/ingred_res.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/frame_timer.h"
#include "game/tables/table_model.h"

IngredRes ingred_res;

void IngredRes::init() {
  deinit();
  read_records(units_, kUnitTable, 119, [](IngredUnitInfo& u, const TableRow& row, i16 id) {
    u.id = id;
    row.text(u.code, 0, 12);
    row.display_text(u.name, 60, 24);
    row.text(u.symbol, 84, 5);
    row.display_text(u.text2, 109, 10);
  });
  // Unit symbols are stored in capitals; the table may hold any case.
  const auto unit_of = [this](const TableRow& row, int column) {
    TableKey symbol = row.key(column, 10);
    // The cast is needed because toupper is undefined for negative char values.
    for (char* c = symbol.text; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
    return search_unit_by_symbol(symbol);
  };
  // Must follow the reading of the units, which unit_of searches; a symbol without a match gives
  // unit 0.
  load_rows(kTable, 151, [&](IngredInfo& r, const TableRow& row, i16) {
    row.text(r.code, 0, 8);
    r.purchase_price = float(row.real(8, 9));
    r.purchase_unit = unit_of(row, 17);
    r.display_price = float(row.real(27, 9));
    r.display_unit = unit_of(row, 36);
    r.portion_price = float(row.real(46, 9));
    r.portion_unit = unit_of(row, 55);
    row.display_text(r.name, 113, 24);
    r.t_flag = row.letter(137) == 'T' ? 1 : 0;
    r.flag_a = row.flag(138);
    row.text(r.text, 139, 10);
    r.flag_b = row.flag(149);
    r.counts_for_importance = row.flag(150);
  });
  sort_by_code(records_, &IngredInfo::code);
  // Ids are given only after the sort, so that each equals its record's position; earlier ones
  // would point to other records.
  for (i32 id = 1; id <= count(); ++id) (*this)[id].id = i16(id);
}

void IngredRes::deinit() {
  // Models are released while the records still exist, as these hold the pointers to them.
  for (IngredInfo& r : records_) r.release_model();
  model_cursor_ = 0;
  clear_records();
  units_.release();
}

i16 IngredRes::search(const char* code) const {
  const i32 id = binary_find(records_, &IngredInfo::code, code);
  return id < 0 ? 0 : i16(id);
}

i16 IngredRes::search_unit_by_code(const char* code) const {
  return i16(::first_nocase(units_, &IngredUnitInfo::code, code));
}

i16 IngredRes::search_unit_by_symbol(const char* symbol) const {
  return i16(::first_nocase(units_, &IngredUnitInfo::symbol, symbol));
}

// Stamped before loading, so a model just fetched does not count as idle.
ActorDef* IngredInfo::get_model() {
  touch_model();
  if (!model) model = table_model::load_or_fallback(IngredRes::kModelFolder, code, "Almond");
  return model;
}

void IngredInfo::touch_model() { model_used = frame_timer.last_time(); }

void IngredInfo::release_model() {
  table_model::release(model);
  model = nullptr;
}

bool IngredInfo::release_idle_model() {
  // With a stamp of 1000 the model stays at 1049 and goes at 1050.
  if (!model || model_used == 0 || frame_timer.last_time() - model_used < 50) return false;
  model_used = 0;
  release_model();
  return true;
}

void IngredRes::process_models() {
  const i32 n = count();
  // Restarts a cursor left at 0 by deinit() or lying beyond a shorter table.
  if (model_cursor_ < 1 || model_cursor_ > n) model_cursor_ = 1;
  // The smaller of the two numbers keeps a short table from being visited twice in a call. With 45
  // records, the third call checks 41 to 45 and then 1 to 15.
  for (i32 visited = 0; visited < std::min(20, n); ++visited) {
    (*this)[model_cursor_].release_idle_model();
    if (++model_cursor_ > n) model_cursor_ = 1;
  }
}

void IngredRes::display_units(float amount, i32 ingredient, bool purchase, float& out_amount, i32& out_unit) const {
  const IngredInfo& r = (*this)[ingredient];
  const i16 unit = purchase ? r.purchase_unit : r.portion_unit;
  // The range check keeps unit 0, meaning none was found, from indexing the table.
  const char* symbol = unit >= 1 && unit <= unit_count() ? unit_info(unit).symbol : "";
  for (const char* metric : {"G", "KG", "ML", "L"})
    if (equal_nocase(symbol, metric)) {
      out_amount = amount;
      out_unit = unit;
      return;
    }
  // Amount times unit price is the cost, and dividing by the display price gives display units: 2
  // units at 3.0 shown in units at 1.5 make 4. The display price must not be 0.
  out_amount = amount * (purchase ? r.purchase_price : r.portion_price) / r.display_price;
  out_unit = r.display_unit;
  if (out_amount < 999.99f || out_unit < 1 || out_unit > unit_count()) return;
  const char* shown = unit_info(out_unit).symbol;
  const i16 larger = std::strcmp(shown, "G") == 0    ? search_unit_by_symbol("KG")
                     : std::strcmp(shown, "ML") == 0 ? search_unit_by_symbol("L")
                                                     : 0;
  // 1500 G becomes 1.5 KG; if the table lacks the larger unit, the amount stays in the smaller
  // one.
  if (larger) {
    out_amount /= 1000;
    out_unit = larger;
  }
}

void IngredRes::to_display_units(float amount, i32 ingredient, float& out_amount, i32& out_unit) const {
  display_units(amount, ingredient, false, out_amount, out_unit);
}

void IngredRes::to_display_units_from_purchase(float amount, i32 ingredient, float& out_amount, i32& out_unit) const {
  display_units(amount, ingredient, true, out_amount, out_unit);
}
