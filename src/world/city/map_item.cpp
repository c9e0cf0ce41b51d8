/*
 * Keeps placed map items in numbered slots and in a doubly linked list per scene node. An item
 * leaves its list when its map changes or it is destroyed, so the chain it points to must still
 * exist then.
 */
#include "world/city/map_item.h"

#include "world/city/map_item_res.h"

MapItemArray map_item_array;

void MapItemChain::attach(MapItem& item, CityMapNode* node) {
  item.older = newest;
  item.newer = nullptr;
  if (newest) newest->newer = &item;
  newest = &item;
  item.chain = this;
  item.node = node;
  ++count;
}

void MapItemChain::detach(MapItem& item) {
  if (item.newer) item.newer->older = item.older;
  if (item.older) item.older->newer = item.newer;
  // Runs before the links are cleared: the next older item becomes the head, or null after the
  // last one.
  if (newest == &item) newest = item.older;
  item.newer = item.older = nullptr;
  item.chain = nullptr;
  item.node = nullptr;
  --count;
}

MapItem::~MapItem() { set_city_map(nullptr); }

void MapItem::set_city_map(CityMap* map) {
  if (map == city_map) return;
  if (chain) chain->detach(*this);
  city_map = map;
}

u32 MapItemArray::add(u32 type_number) {
  auto* item = new MapItem;
  const MapItemInfo* info = map_item_res[i32(type_number)];
  item->kind = info ? u8(info->kind) : 0;
  item->type_number = type_number;
  item->record_number = u32(items_.add(item));
  return item->record_number;
}

void MapItemArray::remove(u32 record) {
  MapItem* item = items_.get(i32(record));
  if (!item) return;
  items_.remove(i32(record));
  delete item;
}

void MapItemArray::deinit() {
  // Slots already deleted are passed over, because remove ignores a null item.
  for (i32 record = items_.size(); record >= 1; --record) remove(u32(record));
  items_.slots().clear(1);
}
