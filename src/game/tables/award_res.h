#pragma once
// Table AWARD (global `award_res`): the titles a player can win, and the
// awards won in the current game (global `award_array`), which the saved
// game keeps.
#include "core/heap_array.h"
#include "core/record_layout.h"
#include "game/tables/table_records.h"

struct AwardInfo {
  i16 id;
  char name[65];          // the key
  char description[129];  // converted
};

class AwardRes : public TableRecords<AwardInfo> {
 public:
  static constexpr const char* kTable = "AWARD";

  AwardRes() : TableRecords("AwardRes") {}
  ~AwardRes() { deinit(); }

  // Loads only when nothing is loaded.
  void init();
  void deinit();
  // By name, exactly; 0 when none.
  i16 search(const char* name) const;
};

extern AwardRes award_res;

// One won award; the saved game stores it field by field.
struct AwardWon {
  static constexpr u32 kSize = 8;
  u16 number;    // its 1-based place in award_array when it was won
  u16 award_id;  // AWARD id
  u32 day;       // the game clock's day
  KV_RECORD_MEMBERS
};

class AwardArray {
 public:
  AwardArray() = default;
  AwardArray(const AwardArray&) = delete;
  AwardArray& operator=(const AwardArray&) = delete;

  // Nothing: the previous game's awards went with its data.
  void init_game() {}
  void clear() { won_.release(); }
  i32 size() const { return won_.size(); }

  // Appends a won award stamped with the current day; its number.
  i32 add(i16 award_id);
  // add of the award of that name; 0 (nothing added) when AWARD lacks it.
  i32 add_by_name(const char* name);
  // The place (searched from the most recent) of a won award of that exact
  // name, 0 when none.
  i32 has(const char* name) const;
  // 1-based; null outside 1 .. size.
  const AwardWon* operator[](i32 i) const { return i >= 1 && i <= won_.size() ? &won_[i - 1] : nullptr; }
  // Deletes entry i and numbers the later ones down; false outside
  // 1 .. size.
  bool remove(i32 i);

  // The saved game's section 36: an image of 2 bytes, the count n, then n
  // images of 8 bytes, the awards in order.
  void write(ByteWriter& out) const;
  // Refuses (keeping what is there) a stream that ends early, a block of
  // another length, a count the section cannot hold, an award whose number
  // is not its place and an award id outside AWARD.
  bool read(ByteReader& in);

 private:
  HeapArray<AwardWon> won_{8, "AwardArray"};
};

extern AwardArray award_array;
