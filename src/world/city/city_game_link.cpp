/*
 * Passes the game's requests on to the global city, occupier, decor and resource objects. Loading
 * and in-game set-up arrive one step per call, so the caller decides the order, and each release
 * step undoes the matching load step. The queries look a city up by number and answer 0 or an
 * empty result when it or the requested entry does not exist. map_item_count and map_item walk the
 * same nodes in the same order, so the count is the upper bound for the item index.
 */
#include "world/city/city_game_link.h"

#include "api/view_api.h"
#include "game/tables/land_tex_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/city_edit_menu.h"
#include "world/city/city_file_array.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/city/map_item_res.h"
#include "world/city/occupier_array.h"

CityEditMenu city_edit_menu;
CityEditMenu place_edit_menu;

// Each call initialises at most one resource; a step not listed here does nothing.
void CityGameLink::load(ResStep step) {
  if (step == ResStep::land_tex_res) land_tex_res.init();
  if (step == ResStep::city_file_array) city_file_array.init();
  if (step == ResStep::city_edit_menu) city_edit_menu.init();
  if (step == ResStep::place_edit_menu) place_edit_menu.init();
  if (step == ResStep::decor_info_array) decor_info_array.init();
  if (step == ResStep::map_item_res) map_item_res.init();
}

void CityGameLink::release(ResStep step) {
  if (step == ResStep::land_tex_res) land_tex_res.deinit();
  if (step == ResStep::city_file_array) city_file_array.deinit();
  if (step == ResStep::city_edit_menu) city_edit_menu.deinit();
  if (step == ResStep::place_edit_menu) place_edit_menu.deinit();
  if (step == ResStep::decor_info_array) decor_info_array.deinit();
  if (step == ResStep::map_item_res) map_item_res.deinit();
}

// Steps without a case fall to the default and are ignored, here and in deinit_ingame.
void CityGameLink::init_ingame(IngameStep step) {
  switch (step) {
    case IngameStep::city_array:
      city_array.init();
      break;
    case IngameStep::city_box_array:
      city_box_array.init();
      break;
    case IngameStep::occupier_array:
      occupier_array.init();
      break;
    case IngameStep::road_occupier_array:
      road_occupier_array.init();
      break;
    case IngameStep::decor_array:
      decor_array.init();
      break;
    case IngameStep::curve_array:
      curve_array.init();
      break;
    default:
      break;
  }
}

void CityGameLink::deinit_ingame(IngameStep step) {
  switch (step) {
    case IngameStep::city_array:
      city_array.deinit();
      break;
    case IngameStep::city_box_array:
      city_box_array.deinit();
      break;
    case IngameStep::occupier_array:
      occupier_array.deinit();
      break;
    case IngameStep::road_occupier_array:
      road_occupier_array.deinit();
      break;
    case IngameStep::decor_array:
      decor_array.deinit();
      break;
    case IngameStep::curve_array:
      curve_array.deinit();
      break;
    default:
      break;
  }
}

// Supplies no bitmap set for any step.
BmpRes* CityGameLink::bitmap_set(BmpStep) { return nullptr; }

i32 CityGameLink::open_city_file(const char* file) { return city_array.open_city_file(file); }

i32 CityGameLink::city_array_size() { return city_array.size(); }
bool CityGameLink::city_deleted(i32 city) { return city_array.is_deleted(city); }

i32 CityGameLink::city_firm_count(i32 city) {
  City* c = city_array[city];
  return c ? c->firm_count() : 0;
}

i32 CityGameLink::city_firm(i32 city, i32 i) {
  City* c = city_array[city];
  // The city and range tests come before the index, so i = 1 reads firms[0] and anything outside 1
  // to firm_count gives 0.
  return c && i >= 1 && i <= c->firm_count() ? c->firms[size_t(i - 1)] : 0;
}

// The items of the city's scene map, node by node in the order each node
// keeps them, 1-based.
i32 CityGameLink::map_item_count(i32 city) {
  City* c = city_array[city];
  CityMap* map = c ? c->get_city_map() : nullptr;
  i32 n = 0;
  // A null map ends the loop before its first pass, leaving the count at 0.
  for (i32 i = 1; map && i <= map->node_count(); ++i) n += map->get_node(i)->items.count;
  return n;
}

MapItemUse CityGameLink::map_item(i32 city, i32 i) {
  City* c = city_array[city];
  CityMap* map = c ? c->get_city_map() : nullptr;
  // Turns the city-wide index into an index within one node by subtracting the counts of the nodes
  // passed. With nodes of 3, 0 and 4 items, i = 5 becomes 2 at the third node, and one step from
  // its first item reaches the result. An index below 1 or past the last item gives the empty
  // result.
  for (i32 k = 1; map && k <= map->node_count() && i >= 1; ++k) {
    CityMapNode* node = map->get_node(k);
    if (i > node->items.count) {
      i -= node->items.count;
      continue;
    }
    MapItem* item = node->first_item();
    while (--i > 0) item = CityMapNode::next_in_node(*item);
    // A restaurant made only for the sandbox (build type 1) goes when a
    // scenario sets up its world.
    MapItemInfo* info = map_item_res[i32(item->type_number)];
    // Items without firm info report build type 0 and owner group 0.
    const MapItemFirmInfo* firm = info ? info->as_firm() : nullptr;
    return {i32(item->kind), u8(firm ? firm->build_type : 0), i32(item->object_number),
            u8(firm ? firm->owner_group : 0)};
  }
  return {};
}

void CityGameLink::del_occupier(i32 occupier) {
  // The range is checked before narrowing to u16, because 65537 would otherwise wrap to 1 and
  // delete another occupier.
  if (occupier >= 1 && occupier <= 0xffff) occupier_array.del(u16(occupier));
}

i32 CityGameLink::find_place_building(i32 place_name_id) {
  ViewApi& views = view_api();
  // Searches from the last city and its last place building, so when several carry the same name
  // id the one found first from the end wins. The result is the building's own number, not the
  // city's; null city entries are skipped.
  for (i32 c = city_array.size(); c >= 1; --c) {
    City* city = city_array[c];
    if (!city) continue;
    for (size_t i = city->place_buildings.size(); i-- > 0;)
      if (views.place_name_id(city->place_buildings[i]) == place_name_id) return city->place_buildings[i];
  }
  return 0;
}

void CityGameLink::process_decor_info() { decor_info_array.process(); }

i32 CityGameLink::city_res_id(i32 city) {
  // Deletion is tested first, so a deleted city gives 0 without being looked up.
  const City* c = city_array.is_deleted(city) ? nullptr : city_array[city];
  return c ? c->city_res_id : 0;
}
