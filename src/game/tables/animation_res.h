#pragma once
// Table ANIMATE (global `animation_res`): every skeletal animation by
// name. A record's animation set and its aliases (further sets added to it
// as sub-definitions) load from "ANIM\" on first request and stay until
// deinit. A unit's order number turns into a clip name through the built-in
// order-name tables.
//
// The clips of a record's definition, as find_anim and touch_clip number
// them: 0 is the main set, 1 .. subdef_count its sub-definitions. A clip
// answers to a name when the set has that name or holds a clip of it.
#include <memory>

#include "core/heap_array.h"
#include "game/tables/anim_order_names.h"
#include "platform/types.h"

class AnimDef;

struct AnimationInfo {
  static constexpr int kAliasCount = 25;
  static constexpr int kNameSize = 21;
  static constexpr int kAliasSize = 20;  // 19 characters
  static constexpr i16 kGeneral = 1;
  static constexpr i16 kItem = 2;
  static constexpr i16 kUnit = 3;

  i16 kind = 0;
  i16 id = 0;
  i16 alias_count = 0;
  u8 keep = 0;
  char name[kNameSize] = {};
  // Slot i (1 .. 25) follows alias column i; empty when the column is.
  char aliases[kAliasCount + 1][kAliasSize] = {};
  std::unique_ptr<AnimDef> def;
  HeapArray<u32> use_times{1, "AnimationRes"};  // alias count + 1 entries, from the first load

  AnimationInfo();
  ~AnimationInfo();
  AnimationInfo(AnimationInfo&& other) noexcept;
  AnimationInfo& operator=(AnimationInfo&& other) noexcept;

  // Empty outside 1 .. 25.
  const char* alias(i32 slot) const { return slot >= 1 && slot <= kAliasCount ? aliases[slot] : ""; }
  // Slot 0: the main set and every alias; slot i: the main set when it is
  // not loaded, then alias i.
  void load_clip(i32 slot);
  // release_clip, then the definition and the use times go (the alias
  // texts live in the record).
  void release();
  // A hook of the release that frees nothing: a record's clips go only with
  // the whole definition.
  void release_clip() {}
  bool main_loaded() const;
  // The 0-based clip number (see above) answering to `name`, -1.
  i32 find_clip(const char* clip_name) const;

 private:
  void load_main();
  void add_alias(i32 slot);
};

class AnimationRes {
 public:
  static constexpr const char* kTable = "ANIMATE";
  static constexpr const char* kFolder = "ANIM\\";
  static constexpr int kColumns = 550;
  static constexpr i32 kIdleVisits = 25;  // records idle_step visits a frame

  // Order-name tables by unit kind.
  static constexpr i32 kPersonOrders = 509;
  static constexpr i32 kItemOrders = 42;
  static constexpr i32 kItemClipOrder = 41;       // the placed item's own clip
  static constexpr i32 kPlainPersonOrders = 502;  // below the chosen clips' orders
  static_assert(kPlainPersonOrders <= anim_order_names::kPersonCount);

  AnimationRes() = default;
  ~AnimationRes() { deinit(); }
  AnimationRes(const AnimationRes&) = delete;
  AnimationRes& operator=(const AnimationRes&) = delete;

  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }
  i32 count() const { return records_.size(); }

  // No load; no range check.
  AnimationInfo& get_record(i32 id) { return records_[id - 1]; }
  // Loads on demand; an id outside 1 .. count is fatal.
  AnimDef* operator()(i32 id);
  // By name, or by one of the first alias-count slots; without regard to
  // case; 0 when none.
  i16 search(const char* name) const;
  // See animation_res.cpp; null when no record answers to the name.
  AnimDef* find_anim(const char* clip_name, i32& record_id, i32& clip_index, bool load);
  // Asked for every person every frame: the people's plain orders are read
  // from their table here, without the call; everything else, and the
  // chosen clips of orders 502 and 503, in order_anim_name.
  const char* get_order_anim_name(i32 order, i32 unit_kind, const void* unit, const AnimDef* def) const {
    if (u32(order) < u32(kPlainPersonOrders) && (unit_kind == 10 || unit_kind == 22 || unit_kind == 23))
      return anim_order_names::kPerson[order];
    return order_anim_name(order, unit_kind, unit, def);
  }
  // The whole rule, every kind and order.
  const char* order_anim_name(i32 order, i32 unit_kind, const void* unit, const AnimDef* def) const;
  // Stamps the main loop's frame time on the clip; nothing outside the
  // record's clips.
  void touch_clip(i32 record_id, i32 clip_index);
  // Once per frame: in the city view with no restaurant shown, moves the
  // round-robin cursor over up to 25 records (nothing is released).
  void idle_step();
  i32 idle_cursor() const { return idle_cursor_; }

  static const char* person_order_name(i32 order);

 private:
  HeapArray<AnimationInfo> records_{16, "AnimationRes"};
  i32 idle_cursor_ = 0;
  u8 loaded_ = 0;
};

extern AnimationRes animation_res;
