#pragma once
// The exterior upgrade items (table FUPGRADE, global
// `firm_upgrade_item_res`): models drawn on buildings and restaurants,
// each with the restaurant kind, storey and building styles it fits, its
// rating and maintenance, the item it replaces and the items it relates
// to. Other rows name an item by its model name. Kept in
// RESOURCE\UPITEM.BIN as well, with the ratings' totals per restaurant kind.
#include <vector>

#include "core/heap_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

class ActorDef;

struct FirmUpgradeItem {
  static constexpr u32 kSize = 130;
  static constexpr int kRelated = 5;

  // Loads the model on first use: MODEL\EXTERIOR\BUILDING\ under the model
  // name, or the model directory's; null when neither has it.
  ActorDef* get_model();
  void touch();
  void release_model();
  // Frees the model when neither stamp is set and younger than 10,000 ms.
  bool release_idle_model();
  // MAINCON2 of the gameplay constants times the base value.
  float maintenance_cost() const;

  u16 id = 0;
  char code[13] = {};
  char model_name[21] = {};
  char description[49] = {};  // converted
  i16 firm_kind = -1;         // 0-based FIRM record, -1 unknown
  u16 storey = 0;             // 1 ground, 2 first, 3 roof floor, 0 any other
  u8 draw_flag = 0;
  i16 default_digit = 0;  // 0: new buildings get the item by themselves
  float base_value = 0;
  i16 style1 = 0, style2 = 0;
  i16 rating = 0;  // 0-100 of the table's largest base value
  u16 replaced = 0;
  u16 related[kRelated] = {};
  u32 tex_effect = 0;
  ActorDef* model = nullptr;
  u32 used_at = 0, touched_at = 0;

  KV_RECORD_MEMBERS
};

class FirmUpgradeItemRes {
 public:
  static constexpr const char* kTable = "FUPGRADE";
  static constexpr const char* kCacheFile = "RESOURCE\\UPITEM.BIN";
  static constexpr const char* kModelFolder = "MODEL\\EXTERIOR\\BUILDING\\";
  static constexpr u32 kHeaderSize = 19;

  FirmUpgradeItemRes() = default;
  ~FirmUpgradeItemRes() { deinit(); }
  FirmUpgradeItemRes(const FirmUpgradeItemRes&) = delete;
  FirmUpgradeItemRes& operator=(const FirmUpgradeItemRes&) = delete;

  // Needs the FIRM codes and the texture effects. Reads the cache when it
  // is current and whole (its totals one per FIRM record), else the table
  // (then writes the cache when "GENBIN.SYS" exists).
  void init();
  void deinit();
  void load_table();

  bool loaded() const { return loaded_ != 0; }
  i32 record_count() const { return records_.size(); }
  bool has_id(i32 id) const { return id >= 1 && id <= record_count(); }
  FirmUpgradeItem& operator[](i32 id) { return records_[id - 1]; }
  const FirmUpgradeItem& operator[](i32 id) const { return records_[id - 1]; }
  // Linear from the first without regard to case; 0 when none.
  i16 search_by_model_name(const char* name) const;
  i16 search_by_code(const char* code) const;
  // The sum of the ratings of the items of a restaurant kind (0-based).
  i32 kind_total(i32 kind) const { return kind >= 0 && kind < i32(totals_.size()) ? totals_[kind] : 0; }

  // Visits up to 30 records from a rotating cursor; releases nothing.
  void process_models();
  i32 model_cursor() const { return model_cursor_; }

  void write_cache(ByteWriter& out) const;
  // False (the table emptied) when the image is damaged or its totals do
  // not match the FIRM table.
  bool read_cache(ByteReader& in);
  // The file holds as many records and the same totals.
  bool verify_cache(const char* path) const;

 private:
  HeapArray<FirmUpgradeItem> records_{16, "FirmUpgradeItemRes"};
  std::vector<i32> totals_;
  u8 loaded_ = 0;
  i32 model_cursor_ = 0;
};

extern FirmUpgradeItemRes firm_upgrade_item_res;
