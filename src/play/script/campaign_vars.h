#pragma once
// Campaign variables (global `campaign_vars`): named values the event
// scripts create, change, test and delete while a game runs. Each lives in
// a slot of its own (its 1-based slot number is its identity); a freed slot
// is taken again by the next addition. The list travels with the saved game
// (section 42) and is emptied before a load or a new game.
#include <memory>

#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

class ESValue;

// One variable, stored as 49 bytes. The value is always its text: an
// integer as "%d", a float as "%f", a text unchanged.
struct NamedValue {
  static constexpr u32 kSize = 49;
  static constexpr size_t kNameSize = 16;  // 15 characters and the zero
  static constexpr size_t kTextSize = 32;  // 31 characters and the zero
  static constexpr u8 kMaxKind = 3;

  char name[kNameSize] = {};
  u8 kind = 0;  // 1 integer, 2 float, 3 text; 0 for a name alone
  char text[kTextSize] = {};

  // A script value's text as it is stored (cut to the field); none for a
  // kind that is not a number or a text.
  static void text_of(const ESValue& value, char (&out)[kTextSize]);

  KV_RECORD_MEMBERS
};

class NamedValueArray {
 public:
  NamedValueArray();
  ~NamedValueArray();
  NamedValueArray(const NamedValueArray&) = delete;
  NamedValueArray& operator=(const NamedValueArray&) = delete;

  void init() {}
  // Every record freed, from the last slot to the first; no slot is left.
  void clear();

  i32 size() const { return slots_->size(); }
  bool is_deleted(i32 slot) const { return slots_->is_deleted(slot); }
  // Null for an empty slot or one outside 1 .. size.
  const NamedValue* entry(i32 slot) const { return slots_->get(slot); }

  // A new variable of that name (cut to 15 characters), kind 0 and no
  // text, in a freed slot when there is one: its slot. Names are never
  // looked up first: adding one twice makes two variables.
  i32 add(const char* name);
  i32 add_value(const char* name, u8 kind, const char* text);
  i32 add_value(const char* name, const ESValue& value);
  // The highest slot holding that name, letter case aside; 0 when none.
  i32 find(const char* name) const;
  // The text of the variable `find` gives (its kind stays the one it was
  // made with); an absent name changes nothing.
  void set_value(const char* name, u8 kind, const char* text);
  void set_value(const char* name, const ESValue& value);
  // The variable's text; "" for an absent name. The kind takes no part.
  const char* get_text(const char* name, u8 kind = 0) const;
  void remove(i32 slot);
  void del_value(const char* name) { remove(find(name)); }

  // Section 42: the slot count (u16), per slot a byte 1 (empty) or 0 and a
  // live slot's 49 bytes, then the freed slots as the slot array keeps
  // them. False, writing nothing, past 65,535 slots.
  bool write(ByteWriter& w) const;
  // Read aside first: a refused section (a kind past 3, counts beyond the
  // bytes, a freed slot that is live, past the count or named twice) leaves
  // the list as it was. Names and texts end within their fields.
  bool read(ByteReader& r);

 private:
  using Slots = ObjectArray<NamedValue>;
  static constexpr i32 kGrowthStep = 5;
  std::unique_ptr<Slots> slots_;
};

extern NamedValueArray campaign_vars;
