/*
 * Keeps the records that join an upgrade item to a building, and keeps the building's own list and
 * a restaurant's rating in step with them. add and del do the whole job, while create and remove
 * touch the slots alone. The slot array holds the heap records, and a slot's number is what the
 * building's list stores. Loading needs the item table and the occupiers in place first, as each
 * record is checked against both.
 */
#include "world/food/supplier_link_array.h"

#include <memory>

#include "game/tables/firm_upgrade_item_res.h"
#include "world/city/building.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

#define KV_SUPPLIER_LINK_LAYOUT(F, Z) \
  F(0, record)                        \
  F(2, item)                          \
  F(4, occupier)
KV_RECORD_DEFINE(SupplierLink, SupplierLink::kSize, KV_SUPPLIER_LINK_LAYOUT)

SupplierLinkArray supplier_link_array;

i32 SupplierLinkArray::add(i32 item, i32 occupier) {
  Occupier* o = occupier_array[occupier];
  Building* building = o ? o->as_building() : nullptr;
  if (!building) return 0;
  // Dropped first, so an item that names itself as replaced keeps its new
  // link.
  building->drop_replaced_link(u16(item));
  const i32 link = create(item, occupier);
  building->add_link(u16(link));
  rate_links_of(*building);
  return link;
}

// A restaurant's view (and so its environment) rating counts its upgrades.
// One still being set up (no storeys yet) is rated when its set-up ends.
void SupplierLinkArray::rate_links_of(Building& building) {
  if (Firm* firm = building.as_firm(); firm && firm->get_floor_count() > 0) firm->calc_environment_rating();
}

void SupplierLinkArray::del(i32 link) {
  const SupplierLink* l = slots_.get(link);
  if (!l) return;
  // Looked up before the record is freed, because the rating at the end still needs the building
  // and must see it without this upgrade.
  Occupier* o = occupier_array[l->occupier];
  if (Building* building = o ? o->as_building() : nullptr)
    for (i32 i = building->link_count(); i >= 1; --i)
      if (building->get_supplier_link(i) == link) {
        building->remove_link(i);
        break;
      }
  remove(link);
  if (Building* building = o ? o->as_building() : nullptr) rate_links_of(*building);
}

i32 SupplierLinkArray::create(i32 item, i32 occupier) {
  auto* link = new SupplierLink{0, u16(item), u16(occupier)};
  const i32 record = slots_.add(link);
  // The number is known only once the slot array has filed the record, so it is written back here.
  link->record = u16(record);
  return record;
}

void SupplierLinkArray::remove(i32 link) {
  SupplierLink* l = slots_.get(link);
  if (!l) return;
  slots_.remove(link);
  delete l;
}

i32 SupplierLinkArray::replaced_link(std::span<const u16> building_links, i32 item) const {
  if (!firm_upgrade_item_res.has_id(item)) return 0;
  const i32 replaced = firm_upgrade_item_res[item].replaced;
  // item_of gives 0 for a deleted link, so without this test an item that replaces nothing could
  // match one.
  if (replaced == 0) return 0;
  for (auto it = building_links.rbegin(); it != building_links.rend(); ++it)
    if (item_of(*it) == replaced) return *it;
  return 0;
}

i32 SupplierLinkArray::item_of(i32 link) const {
  const SupplierLink* l = slots_.get(link);
  return l ? l->item : 0;
}

void SupplierLinkArray::deinit() {
  // The buildings' lists and ratings are left alone; remove passes over slots that are already
  // empty.
  for (i32 link = 1; link <= slots_.size(); ++link) remove(link);
  slots_.slots().clear(1);
}

namespace {
constexpr SlotFrame kSupplierLinkFrame{2};
}  // namespace

bool SupplierLinkArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kSupplierLinkFrame, [&](const SupplierLink& l) { l.write(w); });
}

bool SupplierLinkArray::read(ByteReader& r) {
  return slots_.read_frame_or_release(
      r, kSupplierLinkFrame,
      [&](i32, u16) -> SupplierLink* {
        auto l = std::make_unique<SupplierLink>();
        // The slot array takes the record over on release; a refused one is freed by the
        // unique_ptr.
        return read_record(r, *l) && occupier_array[l->occupier] ? l.release() : nullptr;
      },
      [](const SupplierLink& l) { return i32(l.record); }, [](SupplierLink* l) { delete l; });
}

bool SupplierLinkArray::read_record(ByteReader& in, SupplierLink& out) {
  return out.read(in) && firm_upgrade_item_res.has_id(out.item);
}
