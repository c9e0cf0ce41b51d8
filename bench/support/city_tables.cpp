/*
 * Opens the STD set first, then fills the country, firm code, building and city tables in turn;
 * nothing here releases them.
 */
#include "support/city_tables.h"

#include "core/game_set.h"
#include "game/tables/building_res.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/firm_res.h"

namespace kvbench {

void open_city_tables() {
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  country_res.init();
  firm_res.init_code();
  building_res.init();
  city_res.init();
}

}  // namespace kvbench
