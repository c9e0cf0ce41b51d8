#pragma once
// Which exterior upgrade items are installed on which buildings (global
// `supplier_link_array`): one `SupplierLink` per item and building, filed
// under a record number that stays the same for its life and listed in the
// building's own links.
#include <span>

#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

struct SupplierLink {
  static constexpr u32 kSize = 6;

  u16 record = 0;
  u16 item = 0;      // `firm_upgrade_item_res` id
  u16 occupier = 0;  // the building occupier's record number

  KV_RECORD_MEMBERS
};

class Building;

class SupplierLinkArray {
 public:
  SupplierLinkArray() : slots_(50) {}
  ~SupplierLinkArray() { deinit(); }
  SupplierLinkArray(const SupplierLinkArray&) = delete;
  SupplierLinkArray& operator=(const SupplierLinkArray&) = delete;

  // Installs an item on a building (restaurants included): a restaurant
  // first loses the link the item replaces, then the new link is listed
  // with the building. The link's record number; 0 when the occupier is
  // deleted or no building.
  i32 add(i32 item, i32 occupier);
  // Unlists the link from its building, then frees it; other numbers do
  // nothing.
  void del(i32 link);

  // The slot steps under add and del: a new link record between an item
  // and an occupier; freeing a link and marking its slot deleted (other
  // numbers do nothing). Neither touches the building's list.
  i32 create(i32 item, i32 occupier);
  void remove(i32 link);
  // Of a building's links, the one (searched from the last) an item
  // installed on a restaurant replaces; 0 when the item replaces nothing
  // or the building has no link to that item.
  i32 replaced_link(std::span<const u16> building_links, i32 item) const;

  SupplierLink* operator[](i32 link) const { return slots_.get(link); }
  bool is_deleted(i32 link) const { return slots_.is_deleted(link); }
  i32 size() const { return slots_.size(); }
  // The item of a link, 0 for a deleted one.
  i32 item_of(i32 link) const;
  void deinit();

  // A saved link; false for an item outside the loaded table.
  static bool read_record(ByteReader& in, SupplierLink& out);

  // The saved section: the slot frame (i16 count) over the 6-byte links.
  bool write(ByteWriter& w) const;
  // Into an empty array; refuses a link under another record number or on
  // an occupier that is not live, keeping none of the section.
  bool read(ByteReader& r);

 private:
  static void rate_links_of(Building& building);
  ObjectArray<SupplierLink> slots_;
};

extern SupplierLinkArray supplier_link_array;
