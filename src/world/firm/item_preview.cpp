/*
 * Hands out reusable ItemPreview objects by key: get_preview updates, releases or creates an
 * entry, and clear frees them all.
 */
#include "world/firm/item_preview.h"

#include "core/err.h"

ItemPreviewPool item_preview_pool;

void ItemPreview::set(u32 new_key, u32 new_payload) {
  if (new_payload != 0 && payload != 0) err.message("Preview item error");
  if (new_payload != payload) missing_reported = 0;
  key = new_key;
  payload = new_payload;
}

ItemPreview* ItemPreviewPool::get_preview(u32 key, u32 payload) {
  for (i32 i = 0; i < capacity_; ++i) {
    ItemPreview* entry = entries_[i];
    if (entry->key != key) continue;
    // A known key's payload is overwritten here and not through set, which would report an error
    // for a payload over another.
    if (payload != 0) {
      if (entry->payload != payload) entry->missing_reported = 0;
      entry->payload = payload;
      return entry;
    }
    entry->key = entry->payload = 0;
    entry->missing_reported = 0;
    --count_;
    return nullptr;
  }
  if (payload == 0) return nullptr;
  for (i32 i = 0; i < capacity_; ++i)
    if (entries_[i]->key == 0) {
      entries_[i]->set(key, payload);
      ++count_;
      return entries_[i];
    }
  // Every entry is in use, so the count is the capacity.
  const i32 grown = capacity_ + kGrowthStep;
  auto** entries = new ItemPreview*[size_t(grown)];
  // Only the pointers move, so entries handed out earlier stay valid. Growing from 8 to 16 puts
  // the new key at index 8.
  for (i32 i = 0; i < count_; ++i) entries[i] = entries_[i];
  for (i32 i = count_; i < grown; ++i) entries[i] = new ItemPreview;
  delete[] entries_;
  entries_ = entries;
  capacity_ = grown;
  ItemPreview* entry = entries_[count_++];
  entry->set(key, payload);
  return entry;
}

void ItemPreviewPool::clear() {
  for (i32 i = 0; i < capacity_; ++i) delete entries_[i];
  delete[] entries_;
  entries_ = nullptr;
  count_ = capacity_ = 0;
}
