#pragma once
// A script that binds prop names (kitchen tools, cutlery, drinks) to the
// orders that show them, with two numbers each: "[ORDERID] pan 5 10".
#include "game/section_file_parser.h"
#include "platform/types.h"

class OrderPropScript : public SectionFileParser {
 public:
  static constexpr i32 kMaxEntries = 16;
  static constexpr i32 kNameSize = 17;  // 16 characters
  static constexpr i32 kPropWord = 16, kNumberWord = 6;

  struct Entry {
    u16 order = 0;  // 0 for a name outside the table
    i16 first = 0, second = 0;
  };

  // A name of 17 characters or more leaves the name empty.
  void set_name(const char* text) override;
  // Only ORDERID lines, at most 16 of them.
  i32 handle_section(const char* keyword, const char* data, i32 length) override;
  // Holds nothing beyond its fixed fields.
  void release() {}

  // The order that shows a prop (name without regard to case); 0 when none.
  static u16 order_of_prop(const char* prop);

  char name[kNameSize] = {};
  Entry entries[kMaxEntries];
  u16 count = 0;
};
