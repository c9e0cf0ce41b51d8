/*
 * Stores and reads back a script value whose kind decides which storage counts: numbers and
 * vectors share the raw cells, text has its own string. Setters write payload and kind together.
 * Readers check the kind first and fall back to a zero or empty result, so stale storage never
 * shows.
 */
#include "play/script/es_value.h"

#include <cstring>

void ESValue::set_int(i32 v) {
  kind_ = kValInt;
  std::memcpy(cell_, &v, 4);
}

void ESValue::set_float(float v) {
  kind_ = kValFloat;
  std::memcpy(cell_, &v, 4);
}

void ESValue::set_str(const char* text) {
  // Made before the comparison below, which dereferences it; a null text is stored as empty.
  if (!text_) text_ = std::make_unique<Str>();
  // A text may be this cell's own: copy through a temporary.
  if (text != text_->c_str()) *text_ = text ? text : "";
  kind_ = kValStr;
}

void ESValue::set_vec(const ScriptVec& v) {
  kind_ = kValVec;
  std::memcpy(&cell_[0], &v.x, 4);
  std::memcpy(&cell_[1], &v.y, 4);
  std::memcpy(&cell_[2], &v.z, 4);
}

void ESValue::set_zero(i32 kind) {
  switch (kind) {
    case kValInt:
      set_int(0);
      break;
    case kValFloat:
      set_float(0.0f);
      break;
    case kValStr:
      set_str("");
      break;
    case kValVec:
      set_vec({});
      break;
    default:
      break;
  }
}

// A source without a usable kind leaves this value unchanged rather than clearing it.
void ESValue::copy_from(const ESValue& other) {
  switch (other.kind_) {
    case kValInt:
    case kValFloat:
      kind_ = other.kind_;
      cell_[0] = other.cell_[0];
      break;
    case kValStr:
      set_str(other.as_str());
      break;
    case kValVec:
      kind_ = kValVec;
      std::memcpy(cell_, other.cell_, sizeof cell_);
      break;
    default:
      break;
  }
}

i32 ESValue::as_int() const {
  if (kind_ != kValInt && kind_ != kValFloat) return 0;
  i32 v;
  std::memcpy(&v, cell_, 4);
  return v;
}

float ESValue::as_float() const {
  if (kind_ != kValInt && kind_ != kValFloat) return 0.0f;
  float v;
  std::memcpy(&v, cell_, 4);
  return v;
}

// The string outlives a change to another kind, so the kind is tested too.
const char* ESValue::as_str() const { return kind_ == kValStr && text_ ? text_->c_str() : ""; }

ScriptVec ESValue::as_vec() const {
  ScriptVec v;
  if (kind_ != kValVec) return v;
  std::memcpy(&v.x, &cell_[0], 4);
  std::memcpy(&v.y, &cell_[1], 4);
  std::memcpy(&v.z, &cell_[2], 4);
  return v;
}

bool ESValue::truth() const {
  switch (kind_) {
    case kValInt:
      return as_int() != 0;
    case kValFloat:
      return as_float() != 0.0f;
    case kValStr:
      // Only the first character counts: "0" is true, an empty text false.
      return as_str()[0] != 0;
    case kValVec: {
      const ScriptVec v = as_vec();
      return v.x != 0 || v.y != 0 || v.z != 0;
    }
    default:
      return false;
  }
}
