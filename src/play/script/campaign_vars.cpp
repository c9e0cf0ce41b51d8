/*
 * Keeps named script values as text in fixed-size records and saves or restores the whole list. A
 * script value is first printed by text_of, then handed to the overloads that take text. Lookups
 * go through find, whose 0 for an unknown name leads to a null record, so changing, reading or
 * removing one needs no check by the caller. Loading fills a second list and swaps it in at the
 * end.
 */
#include "play/script/campaign_vars.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_text.h"
#include "play/script/es_value.h"

NamedValueArray campaign_vars;

// The offsets leave no gaps: 16 bytes of name, 1 of kind and 32 of text make the 49 of kSize.
#define KV_NAMED_VALUE_LAYOUT(F, Z) \
  F(0, name)                        \
  F(16, kind)                       \
  F(17, text)
KV_RECORD_DEFINE(NamedValue, NamedValue::kSize, KV_NAMED_VALUE_LAYOUT)

namespace {

// Cut to the field, so that nothing passes it.
template <size_t N>
void copy_to_field(char (&field)[N], const char* text) {
  // The zero fill ends the string even when the text is cut, and gives unused bytes a fixed value
  // in the saved game. A null text leaves the field empty. The text must not lie in the field
  // itself, as it would be wiped first.
  std::memset(field, 0, N);
  if (text) std::strncpy(field, text, N - 1);
}

}  // namespace

void NamedValue::text_of(const ESValue& value, char (&out)[kTextSize]) {
  // The printed number may be longer than the field (a "%f" of 1e30): its
  // first 31 characters are kept.
  char printed[64] = {};
  switch (value.kind()) {
    case kValInt:
      std::snprintf(printed, sizeof printed, "%d", int(value.as_int()));
      break;
    case kValFloat:
      // The longest finite float takes 47 characters (sign, 39 digits, point, six decimals), so
      // the buffer holds it whole before the cut.
      std::snprintf(printed, sizeof printed, "%f", double(value.as_float()));
      break;
    case kValStr:
      copy_to_field(out, value.as_str());
      return;
    default:
      break;
  }
  copy_to_field(out, printed);
}

NamedValueArray::NamedValueArray() : slots_(std::make_unique<Slots>(kGrowthStep)) {}

NamedValueArray::~NamedValueArray() { clear(); }

void NamedValueArray::clear() {
  // The list owns its records, so they are deleted before their slots are dropped.
  for (i32 slot = slots_->size(); slot >= 1; --slot) remove(slot);
  slots_->slots().clear(1);
}

i32 NamedValueArray::add(const char* name) {
  auto* record = new NamedValue;
  copy_to_field(record->name, name);
  return slots_->add(record);
}

i32 NamedValueArray::add_value(const char* name, u8 kind, const char* text) {
  const i32 slot = add(name);
  NamedValue* record = slots_->get(slot);
  record->kind = kind;
  copy_to_field(record->text, text);
  return slot;
}

i32 NamedValueArray::add_value(const char* name, const ESValue& value) {
  char text[NamedValue::kTextSize];
  NamedValue::text_of(value, text);
  const i32 kind = value.kind();
  // A kind outside 1 to 3 is stored as 0, with the empty text text_of gives it.
  return add_value(name, kind >= kValInt && kind <= kValStr ? u8(kind) : 0, text);
}

i32 NamedValueArray::find(const char* name) const {
  if (!name) return 0;
  // Compared as stored: a longer name finds the variable it was cut to.
  char key[NamedValue::kNameSize];
  copy_to_field(key, name);
  for (i32 slot = slots_->size(); slot >= 1; --slot)
    if (const NamedValue* v = slots_->get(slot); v && equal_nocase(v->name, key)) return slot;
  return 0;
}

void NamedValueArray::set_value(const char* name, u8, const char* text) {
  if (NamedValue* v = slots_->get(find(name))) copy_to_field(v->text, text);
}

void NamedValueArray::set_value(const char* name, const ESValue& value) {
  char text[NamedValue::kTextSize];
  NamedValue::text_of(value, text);
  // The kind passed is ignored: setting 2.5 on an integer variable leaves kind 1 with the text
  // "2.500000".
  set_value(name, u8(0), text);
}

const char* NamedValueArray::get_text(const char* name, u8) const {
  const NamedValue* v = slots_->get(find(name));
  return v ? v->text : "";
}

void NamedValueArray::remove(i32 slot) {
  NamedValue* v = slots_->get(slot);
  if (!v) return;
  slots_->remove(slot);
  delete v;
}

bool NamedValueArray::write(ByteWriter& w) const {
  if (slots_->size() > 0xFFFF) return false;
  w.put_u16(u16(slots_->size()));
  for (i32 slot = 1; slot <= slots_->size(); ++slot) {
    const NamedValue* v = slots_->get(slot);
    // Three slots with the second empty take 2 + 50 + 1 + 50 = 103 bytes before the freed slots.
    w.put_u8(v ? 0 : 1);
    if (v) v->write(w);
  }
  slots_->write_free_queue(w);
  return true;
}

bool NamedValueArray::read(ByteReader& r) {
  NamedValueArray aside;
  const u16 count = r.take_u16();
  // Every slot takes at least its flag.
  if (!r.check_count(count, 1, 0xFFFF)) return false;
  for (i32 slot = 1; slot <= count; ++slot) {
    const u8 empty = r.take_u8();
    if (!r.ok() || empty > 1) return false;
    if (empty) {
      // An empty slot still takes its place, so the records after it keep their slot numbers.
      aside.slots_->slots().add_zeroed(1);
      continue;
    }
    auto record = std::make_unique<NamedValue>();
    if (!record->read(r) || record->kind > NamedValue::kMaxKind) return false;
    record->name[NamedValue::kNameSize - 1] = 0;
    record->text[NamedValue::kTextSize - 1] = 0;
    aside.slots_->add(record.release());
  }
  if (!aside.slots_->read_free_queue(r, count)) return false;
  // Nothing can be refused from here on, so the old records may go.
  clear();
  slots_.swap(aside.slots_);
  return true;
}
