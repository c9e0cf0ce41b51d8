// The benchmarks' city of furnished restaurants (restaurant_city.h).
#include "support/restaurant_city.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "support/demo_day.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_types.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"

namespace kvbench {

namespace {

using kvtest::DemoDay;

// The visitors' scale and hour weights that keep about 30 customers inside
// each restaurant over the open hours: the same weight in every open hour,
// and parties sent every 2 game minutes instead of 10, since a restaurant
// gets at most one party an interval.
constexpr const char* kVisitScale = "25";
constexpr const char* kVisitInterval = "1";
constexpr i32 kHourWeight = 120;

// Overwrites the text of a constant that is already loaded, so game_play_res must be filled first.
// A missing section or key is reported in `error` and not created; a value longer than the key's
// buffer is cut to fit.
bool set_constant(const char* section, const char* key, const std::string& value, std::string& error) {
  GamePlaySection* s = game_play_res.find_section(section);
  GamePlayKey* k = s ? s->find_key(key) : nullptr;
  if (!k) {
    error = std::string("no constant ") + section + " " + key;
    return false;
  }
  std::snprintf(k->value, sizeof k->value, "%s", value.c_str());
  return true;
}

// Sets the planned hours together with the current ones, so the two agree.
void open_all_day(Firm& f) {
  f.open_time = f.planned_open_time = kOpen;
  f.close_time = f.actual_close_time = f.planned_close_time = kClose;
  // 1440 - 60 = 1380, so the last admission is at 23:00.
  f.last_admission_time = f.planned_last_admission = kClose - 60;
  f.in_business = 1;
}

// Staff, menu and hours of one restaurant.
bool fit_out(DemoDay& day, Firm& f, std::string& error) {
  // One hire per entry of kStaff, which lists the chef twice. A failure stops at once and leaves
  // those already hired in place.
  for (i32 role : kStaff)
    if (!day.hire(f, role, true)) {
      error = "hiring: " + day.error;
      return false;
    }
  if (!day.put_start_menu(f)) {
    error = "the menu: " + day.error;
    return false;
  }
  open_all_day(f);
  return true;
}

// Restaurants of The Copper Pot's building, layout, company and cuisine
// on free land beside Harbourton's straights, each where its door reaches
// a street's walker lane; the pieces in turn at each distance and side.
std::vector<Firm*> build_restaurants(DemoDay& day, i32 count) {
  // The Copper Pot is the first element and counts towards `count`, so at most count - 1
  // restaurants are built.
  std::vector<Firm*> out{day.pot};
  City& city = *city_array[day.city];
  Firm& pot = *day.pot;
  const u16 layout = u16(firm_file_array.search("DEMOHALL"));
  Vector3 at;
  // Every copy keeps the pot's heading and height, so these half sizes serve for all of them.
  const float heading = pot.get_angle_x(), z = pot.get_position(at).z;
  const float half_w = float(pot.width() * kTileSize / 2), half_h = float(pot.height() * kTileSize / 2);
  std::vector<RoadPiece*> straights;
  // Road pieces are numbered from 1; without a road system the list stays empty and only the pot
  // is returned.
  for (u32 n = 1; city.road_system && n <= city.road_system->count(); ++n)
    if (RoadPiece* p = city.road_system->get_piece(i32(n)); p && !p->intersection) straights.push_back(p);
  // The first pass takes only areas that is_area_free accepts. If `count` is not reached, the
  // second tries all offsets again without that test, and only a failed add_firm or a missing
  // street entry rules a spot out.
  for (bool free_land : {true, false})
    for (float reach : {700.0f, 900.0f, 1100.0f})
      for (const auto& dir : {std::pair{-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}})
        for (RoadPiece* p : straights) {
          if (i32(out.size()) >= count) return out;
          p->get_position(at);
          const Vector3 pos{at.x + float(dir.first) * reach, at.y + float(dir.second) * reach, z};
          // The tile range is inclusive at both ends. Edges at 2.5 and 6.0 tiles give 2 and 5: a
          // tile only touched at its border is not counted.
          const i32 tx = i32(std::floor((pos.x - half_w) / kTileSize)),
                    ty = i32(std::floor((pos.y - half_h) / kTileSize));
          const i32 tx2 = i32(std::ceil((pos.x + half_w) / kTileSize)) - 1;
          const i32 ty2 = i32(std::ceil((pos.y + half_h) / kTileSize)) - 1;
          if (!city.is_area_free(tx, ty, tx2, ty2) && free_land) continue;
          const i32 r = occupier_array.add_firm(u16(day.city), pos, heading, pot.building_type, pot.storeys,
                                                pot.firm_storeys, pot.group_recno, pot.cuisine_class, pot.market,
                                                pot.firm_kind, "", 0, layout, u16(pot.view));
          Firm* f = r ? restaurant_of(u16(r)) : nullptr;
          if (!f) continue;
          // A restaurant without a street entry is deleted again, which also keeps it out of the
          // count.
          if (!f->street_entry_node) {
            occupier_array.del(u16(r));
            continue;
          }
          char name[32];
          // The pot is already in `out`, so the first one built is named "Copper Pot 2".
          std::snprintf(name, sizeof name, "Copper Pot %zu", out.size() + 1);
          f->set_name(name);
          out.push_back(f);
        }
  return out;
}

}  // namespace

std::string set_demand_constants() {
  std::string error;
  if (!set_constant("GENERATE", "GVISMOD", kVisitScale, error) ||
      !set_constant("GVISITOR", "GVISINT", kVisitInterval, error))
    return error;
  // The keys run from C0000 to C2300. Hour 5 starts at 300, before kOpen (360), and gets 0; hour 6
  // gets the weight. No closing test is needed because kClose is midnight.
  for (i32 h = 0; h < 24; ++h) {
    char key[8];
    std::snprintf(key, sizeof key, "C%02d00", h);
    if (!set_constant("GENERATE", key, std::to_string(h * 60 >= kOpen ? kHourWeight : 0), error)) return error;
  }
  return "";
}

// The world has to exist before the clock is set and the pot is fitted out, and the pot is the
// pattern for the others. On failure the result is empty and `error` is set, but what was built so
// far stays in the world.
std::vector<Firm*> start_restaurant_city(DemoDay& day, u32 seed, i32 restaurants, i32 from, std::string& error) {
  error.clear();
  if (!day.start_world(seed)) {
    error = "the start: " + day.error;
    return {};
  }
  game_clock.minute = float(from);
  day.show(day.pot_occupier);
  if (!fit_out(day, *day.pot, error)) return {};
  std::vector<Firm*> firms = build_restaurants(day, restaurants);
  // Too few restaurants is an error, not a smaller city, so a result always has the number asked
  // for.
  if (i32(firms.size()) < restaurants) {
    error = "only " + std::to_string(firms.size()) + " restaurants placed";
    return {};
  }
  // Starts at 1 because firms[0] is the pot, fitted out above.
  for (size_t i = 1; i < firms.size(); ++i)
    if (!fit_out(day, *firms[i], error)) return {};
  day.reset_frames(1);
  return firms;
}

}  // namespace kvbench
