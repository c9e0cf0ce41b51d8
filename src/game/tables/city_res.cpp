/*
 * Reads the CITY table into records and finds cities by name. The fields are cut from fixed
 * columns, and the country code is turned into a record id during loading, so a later reload of
 * the countries does not reach these records.
 */
#include "game/tables/city_res.h"

#include <cstring>

#include "game/tables/country_res.h"

CityRes city_res;

void CityRes::init() {
  deinit();
  load_rows(kTable, 314, [](CityInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    r.country_id = country_res.search(row.key(96, 8));
    row.text(r.name, 0, 24);
    row.display_text(r.display, 72, 24);
    for (int i = 0; i < CityInfo::kNumbers; ++i) r.numbers[i] = u8(row.number(104 + 3 * i, 3));
    r.population = row.number(143, 8);
    r.price_level = row.number(151, 5);
    r.number = i16(row.number(156, 3));
    r.real = float(row.real(159, 6));
    r.market_demand = u8(row.number(165, 3));
    r.restaurant_demand = u8(row.number(168, 3));
    // Twelve shares in a row: the locals', the tourists' and the walkers'.
    auto share = [&](int i) { return u8(row.number(171 + 3 * i, 3)); };
    // The shares follow each other in threes from column 171: locals are shares 0 to 6, tourists 7
    // to 10, and the walkers' share 11 is read at 204.
    for (int i = 0; i < CityInfo::kLocalShares; ++i) r.local_shares[i] = share(i);
    for (int i = 0; i < CityInfo::kTouristShares; ++i) r.tourist_shares[i] = share(CityInfo::kLocalShares + i);
    r.walker_share = share(CityInfo::kLocalShares + CityInfo::kTouristShares);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 7; ++i) r.rows7[j][i] = u8(row.number(207 + 21 * j + 3 * i, 3));
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) r.rows4[j][i] = u8(row.number(270 + 12 * j + 3 * i, 3));
    row.text(r.scene_map, 306, 8);
  });
}

void CityRes::deinit() { clear_records(); }

i16 CityRes::search(const char* name) const { return i16(first_exact(&CityInfo::name, name)); }

i16 CityRes::search_prefix(const char* text) const {
  if (!text) return 0;
  // Compares over the length of the record's name, so the text may go on after it: "Berne" finds
  // "Bern" if that record comes first.
  return i16(first_id([&](const CityInfo& r) { return std::strncmp(r.name, text, std::strlen(r.name)) == 0; }));
}
