#pragma once
// The value cell of a script node: a kind (0 none, 1 integer, 2 float,
// 3 text, 27 vector) and its holder, always changed together, so that no
// read or write goes past what the cell holds. Numbers lie in a 4-byte
// cell: an integer read as a float (or the reverse) is taken bit for bit.
#include <memory>

#include "core/str.h"
#include "platform/types.h"

enum ValueKind : i32 { kValNone = 0, kValInt = 1, kValFloat = 2, kValStr = 3, kValVec = 27 };

struct ScriptVec {
  float x = 0, y = 0, z = 0;
};

class ESValue {
 public:
  ESValue() = default;
  ESValue(const ESValue& other) { copy_from(other); }
  ESValue& operator=(const ESValue& other) {
    if (this != &other) copy_from(other);
    return *this;
  }

  i32 kind() const { return kind_; }
  static bool usable(i32 kind) { return kind == kValInt || kind == kValFloat || kind == kValStr || kind == kValVec; }

  void set_int(i32 v);
  void set_float(float v);
  void set_str(const char* text);
  void set_vec(const ScriptVec& v);
  // The zero of a kind (an empty text); none for another kind.
  void set_zero(i32 kind);
  // No value, no holder.
  void clear() {
    kind_ = kValNone;
    text_.reset();
  }
  // A copy of a usable value; nothing for another kind.
  void copy_from(const ESValue& other);

  // As the reader expects it: numbers bit for bit from the 4-byte cell,
  // otherwise 0, the empty text or the zero vector.
  i32 as_int() const;
  float as_float() const;
  const char* as_str() const;
  ScriptVec as_vec() const;
  // Integers and floats by their value (for arithmetic and conversion).
  float number() const { return kind_ == kValInt ? float(as_int()) : as_float(); }
  // Truth by kind; false for an unusable one.
  bool truth() const;

 private:
  i32 kind_ = kValNone;
  u32 cell_[3] = {};
  std::unique_ptr<Str> text_;  // kept once made, reused by later texts
};
