#include "world/food/mysterious_item_array.h"

#include <algorithm>
#include <cstring>

#include "game/tables/mysterious_item_res.h"

#define KV_MYSTERIOUS_STOCK_LAYOUT(F, Z) \
  F(0, item)                             \
  F(4, count)
KV_RECORD_DEFINE(MysteriousItemStock, MysteriousItemStock::kSize, KV_MYSTERIOUS_STOCK_LAYOUT)

MysteriousItemArray mysterious_item_array;

i32 MysteriousItemArray::add_by_code(const char* code, i32 count) {
  const i32 item = mysterious_item_res.search(code);
  return item ? add(item, count) : 0;
}

i32 MysteriousItemArray::add(i32 item, i32 count) {
  if (const i32 at = find(item)) {
    stock_[size_t(at - 1)].count += count;
    return at;
  }
  stock_.push_back({u32(item), count});
  const auto code = [](const MysteriousItemStock& s) {
    const MysteriousItemInfo* info = mysterious_item_res.get(i32(s.item));
    return info ? info->code : "";
  };
  std::stable_sort(stock_.begin(), stock_.end(), [&](const MysteriousItemStock& a, const MysteriousItemStock& b) {
    return std::strcmp(code(a), code(b)) < 0;
  });
  return find(item);
}

void MysteriousItemArray::add_all(i32 count) {
  for (i32 id = 1; id <= mysterious_item_res.count(); ++id) add_by_code(mysterious_item_res[id].code, count);
}

void MysteriousItemArray::remove(i32 position) {
  if (has_position(position)) stock_.erase(stock_.begin() + (position - 1));
}

void MysteriousItemArray::take_one(i32 position) {
  if (!has_position(position)) return;
  if (--stock_[size_t(position - 1)].count <= 0) remove(position);
}

i32 MysteriousItemArray::find(i32 item) const {
  for (size_t i = 0; i < stock_.size(); ++i)
    if (stock_[i].item == u32(item)) return i32(i + 1);
  return 0;
}

bool MysteriousItemArray::read_record(ByteReader& in, MysteriousItemStock& out) {
  return out.read(in) && mysterious_item_res.has_id(i32(out.item)) && out.count > 0;
}
