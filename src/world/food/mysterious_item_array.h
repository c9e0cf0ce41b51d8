#pragma once
// The player's mysterious items (global `mysterious_item_array`): one
// entry per item kind with a count, kept in the byte order of the kinds'
// codes. Positions count from 1.
#include <vector>

#include "core/record_layout.h"
#include "platform/types.h"

struct MysteriousItemStock {
  static constexpr u32 kSize = 8;

  u32 item = 0;  // `mysterious_item_res` id
  i32 count = 0;

  KV_RECORD_MEMBERS
};

class MysteriousItemArray {
 public:
  // 0 for an unknown code; else `add`.
  i32 add_by_code(const char* code, i32 count);
  // The entry of the item grows, or a new one is sorted in; its position.
  i32 add(i32 item, i32 count);
  // Every kind of the table, `count` of each.
  void add_all(i32 count);
  void remove(i32 position);
  // One taken after a use: the entry goes at 0 or less.
  void take_one(i32 position);
  // Result codes of `use`.
  static constexpr i32 kBadPosition = 0, kElsewhere = 1, kNoStaff = 2, kWrongKind = 3, kNobody = 4, kUsed = 6;
  // Uses the item of the entry on a staff unit of the restaurant (occupier
  // record), or on all its staff of the item's kind; one is taken when
  // anybody was affected.
  i32 use(i32 position, u16 firm, u16 unit);
  void deinit() { stock_.clear(); }

  i32 size() const { return i32(stock_.size()); }
  bool has_position(i32 position) const { return position >= 1 && position <= size(); }
  const MysteriousItemStock& operator[](i32 position) const { return stock_[size_t(position - 1)]; }
  // The position of an item's entry, 0 when none.
  i32 find(i32 item) const;

  // A saved entry; false for an item outside the loaded table or a count
  // of 0 or less.
  static bool read_record(ByteReader& in, MysteriousItemStock& out);

  // The saved section: a u16 count, then the 8-byte entries in order.
  bool write(ByteWriter& w) const;
  // Replaces the list, all or nothing; refuses a count beyond the data and
  // an entry read_record refuses.
  bool read(ByteReader& r);

 private:
  std::vector<MysteriousItemStock> stock_;
};

extern MysteriousItemArray mysterious_item_array;
