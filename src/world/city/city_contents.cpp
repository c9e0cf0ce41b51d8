// A city's contents from the map items of its scene map: decor, restaurants,
// buildings, empty plots and place buildings, each item keeping the number
// of what was made of it so that the contents can be removed again.
#include <set>
#include <string>

#include "api/view_api.h"
#include "core/err.h"
#include "game/tables/restaurant_name_res.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/traffic/road_city.h"

namespace {

// Every map item of every node, each node's in the order it keeps them.
template <class Fn>
void each_map_item(CityMap& map, Fn&& fn) {
  // Nodes are numbered from 1 to node_count() inclusive.
  for (i32 i = 1; i <= map.node_count(); ++i) {
    CityMapNode* node = map.get_node(i);
    for (MapItem* item = node->first_item(); item;) {
      // The successor is fetched before fn runs, because unbuild_contents removes the item inside
      // the callback and its link may not be followed after that.
      MapItem* next = CityMapNode::next_in_node(*item);
      fn(*item);
      item = next;
    }
  }
}

// Decor of a map item: the type's model in "ITEM\" + its folder part.
u32 contents_decor(u16 city, MapItem& item, const MapItemInfo& info, std::set<std::string>& noted) {
  // The prefix ends in a backslash, so the search below finds one in every case. A name of
  // "PARK\BENCH" gives "ITEM\PARK\BENCH" and, cut after the last backslash, "ITEM\PARK\"; a name
  // of "BENCH" gives plain "ITEM\".
  std::string folder = std::string("ITEM\\") + info.name;
  const size_t cut = folder.find_last_of('\\');
  folder.resize(cut + 1);
  // A model already in the table is reused; resolve is asked only when the lookup fails.
  DecorInfo* model = decor_info_array.find(info.model_name, folder.c_str());
  if (!model) model = decor_info_array.resolve(info.model_name, folder.c_str(), true);
  if (!model) {
    // The set lives for one build_contents run and is keyed by the model name alone, so a model
    // missing from fifty items gives one message, even when the items name different folders.
    if (noted.insert(info.model_name).second)
      err.message("City: the decor model %s is not found in %s; its map items make no decor", info.model_name,
                  folder.c_str());
    // Zero means no decor was made; unbuild_contents passes over such items.
    return 0;
  }
  const u32 number = decor_array.add_decor(city, 0, model);
  Decor* d = decor_array[number];
  if (!d) return 0;
  d->set_position(item.x, item.y, item.z);
  d->set_angle_x(item.angle_x);
  d->set_angle_y(item.angle_y);
  d->set_angle_z(item.angle_z);
  // Objects the scene script does not scale keep their size; the base's
  // extra float carries the scale, as a new decor's does.
  d->scale = item.get_extra() > 0 ? item.get_extra() : 1.0f;
  d->set_extra(d->scale);
  return number;
}

// The record number goes back to the caller even when the record cannot be read as a firm, so that
// unbuild_contents can still delete it.
u32 contents_firm(u16 city, MapItem& item, const MapItemFirmInfo& info) {
  const Vector3 pos(item.x, item.y, item.z);
  // A text naming no listed layout file gives none.
  const u16 layout = u16(firm_file_array.search(info.text));
  const i32 record = occupier_array.add_firm(city, pos, item.angle_x, info.building_type, u16(info.number_1),
                                             u16(info.number_1), info.owner_group, info.recipe_class, info.level,
                                             info.firm_type, "", 0, layout, u16(info.number_2));
  Occupier* o = occupier_array[record];
  Firm* firm = o ? o->as_firm() : nullptr;
  if (!firm) return u32(record);
  // A rival's figures come from its statistics script, applied once here.
  if (firm->get_ai_group() && info.word[0]) firm->set_ai_script(info.word, true);
  // Name ids start at 1. A value outside the table leaves the name that add_firm gave.
  if (info.restaurant_name >= 1 && info.restaurant_name <= restaurant_name_res.count())
    firm->set_name_id(info.restaurant_name);
  firm->road_name_id = info.street_name;
  return u32(record);
}

// Adds the record first, then sets through the looked-up building the fields that add_building
// takes no argument for. If the lookup fails, just the number is returned.
u32 contents_building(u16 city, MapItem& item, const MapItemBuildingInfo& info) {
  const i32 record = occupier_array.add_building(city, Vector3(item.x, item.y, item.z), item.angle_x,
                                                 info.building_type, u16(info.number_1), u16(info.number_2));
  Occupier* o = occupier_array[record];
  if (Building* b = o ? o->as_building() : nullptr) {
    b->quality = info.value;
    b->sale_status = info.sale_state;
    b->aux_word = 0;
    b->road_name_id = info.street_name;
  }
  return u32(record);
}

// Works as contents_building does: the sale state and the street name are set on the record after
// it is added.
u32 contents_empty_space(u16 city, MapItem& item, const MapItemEmptySpaceInfo& info) {
  const i32 record = occupier_array.add_empty_space(city, Vector3(item.x, item.y, item.z), item.angle_x,
                                                    u16(info.number_1), u16(info.number_2), u16(info.number_3));
  Occupier* o = occupier_array[record];
  if (EmptySpace* e = o ? o->as_empty_space() : nullptr) {
    e->sale_status = info.sale_state;
    e->road_name_id = info.street_name;
  }
  return u32(record);
}

u32 contents_place(u16 city, MapItem& item, const MapItemPlaceInfo& info) {
  const i32 record =
      occupier_array.add_place_building(city, Vector3(item.x, item.y, item.z), item.angle_x, info.place_code);
  // A place is opened only for a building that was made and whose item names one; otherwise the
  // building stands without a place.
  if (record && info.place_name_code)
    view_api().create_place(u16(record), info.place_name_code, info.build_type, info.script_file);
  return u32(record);
}

}  // namespace

// Builds the road network first, then walks the map items once and stores on each the number of
// what it made. Without a scene map nothing is built. The numbers are overwritten without a look
// at their old values, so contents already built must be taken down with unbuild_contents before a
// second call.
void City::build_contents() {
  if (!city_map_) return;
  roads::build_roads(*this, *city_map_);
  std::set<std::string> noted;
  each_map_item(*city_map_, [&](MapItem& item) {
    // An item whose type has no record is left as it is, its numbers unchanged.
    MapItemInfo* info = map_item_res[i32(item.type_number)];
    if (!info) return;
    // The item's kind picks the case and the type record must agree: an item marked as a firm
    // whose record gives null from as_firm() makes nothing.
    switch (item.kind) {
      case kMapTerrainObject:
        item.decor_number = contents_decor(city_no, item, *info, noted);
        break;
      case kMapFirm:
        if (info->as_firm()) item.object_number = contents_firm(city_no, item, *info->as_firm());
        break;
      case kMapBuilding:
        if (info->as_building()) item.object_number = contents_building(city_no, item, *info->as_building());
        break;
      case kMapEmptySpace:
        if (info->as_empty_space()) item.object_number = contents_empty_space(city_no, item, *info->as_empty_space());
        break;
      case kMapPlaceBuilding:
        if (info->as_place_building()) item.object_number = contents_place(city_no, item, *info->as_place_building());
        break;
      case kMapStreetLight:
        if (info->as_street_light())
          item.object_number = u32(roads::add_street_light(city_no, Vector3(item.x, item.y, item.z), item.angle_x,
                                                           u16(info->as_street_light()->street_light_type)));
        break;
      default:
        break;
    }
  });
}

// Takes down what build_contents made. Each number is checked against its array before the
// deletion, because the object may have gone by other means, and is then set to 0.
void City::unbuild_contents() {
  if (!city_map_) return;
  each_map_item(*city_map_, [&](MapItem& item) {
    if (item.kind == kMapTerrainObject) {
      if (item.decor_number && decor_array[item.decor_number]) decor_array.del_decor(item.decor_number);
      item.decor_number = 0;
    } else if (item.kind >= kMapFirm && item.kind <= kMapPlaceBuilding) {
      // One branch serves firms, buildings, empty plots and place buildings, since all four live
      // in occupier_array. It relies on their kinds lying between kMapFirm and kMapPlaceBuilding,
      // so a new kind put in that range would be deleted here as an occupier.
      if (item.object_number && occupier_array[i32(item.object_number)]) occupier_array.del(u16(item.object_number));
      item.object_number = 0;
    } else if (item.kind == kMapStreetLight) {
      if (item.object_number && roads::street_light_exists(i32(item.object_number)))
        roads::remove_street_light(i32(item.object_number));
      item.object_number = 0;
    }
    // The map item itself goes too, whatever its kind and whether or not it made anything.
    map_item_array.remove(item.record_number);
  });
  // The network goes last, after the street lights have been removed through the roads functions.
  roads::release_network(*this);
}
