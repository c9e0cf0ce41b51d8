#pragma once
// The owner objects the panels give the actors of their 3D item previews
// (global `item_preview_pool`): an entry is found by its key, the panel's
// actor, and carries what the panel shows. Entries are reused; the pool
// only grows, eight at a time, and frees them at shutdown.
#include "game/world_object.h"
#include "world/firm/firm_types.h"

class ItemPreview : public WorldObject {
 public:
  // Setting a payload over another reports an error and overwrites it.
  void set(u32 new_key, u32 new_payload);

  u32 key = 0;  // 0 a free entry
  u32 payload = 0;
  // The view has reported that the payload names no item type; a new
  // payload or the entry's release clears it.
  u8 missing_reported = 0;
};

class ItemPreviewPool {
 public:
  static constexpr i32 kGrowthStep = 8;

  ItemPreviewPool() = default;
  ~ItemPreviewPool() { clear(); }
  ItemPreviewPool(const ItemPreviewPool&) = delete;
  ItemPreviewPool& operator=(const ItemPreviewPool&) = delete;

  // The key's entry with its payload set, a free or new entry when the key
  // has none; payload 0 releases the key's entry and answers null.
  ItemPreview* get_preview(u32 key, u32 payload);
  void clear();

  i32 count() const { return count_; }
  i32 capacity() const { return capacity_; }

 private:
  ItemPreview** entries_ = nullptr;
  i32 count_ = 0;
  i32 capacity_ = 0;
};

extern ItemPreviewPool item_preview_pool;
