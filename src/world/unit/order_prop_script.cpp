// The order prop script: each ORDERID line names a prop, looked up in the
// table of the orders that show it, and two numbers.
#include "world/unit/order_prop_script.h"

#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "platform/ascii_text.h"

namespace {

struct PropOrder {
  const char* prop;
  u16 order;
};

constexpr PropOrder kPropOrders[] = {
    {"pan", 26},        {"pot", 27},  {"wok", 27},  {"oven", 27},    {"blender", 27},
    {"knifenfork", 14}, {"fork", 14}, {"hand", 14}, {"drink01", 17}, {"drink02", 17},
};

}  // namespace

u16 OrderPropScript::order_of_prop(const char* prop) {
  for (const PropOrder& p : kPropOrders)
    if (equal_nocase(p.prop, prop)) return p.order;
  return 0;
}

void OrderPropScript::set_name(const char* text) {
  if (text && std::strlen(text) < size_t(kNameSize)) {
    std::strcpy(name, text);
  } else {
    name[0] = 0;
  }
}

i32 OrderPropScript::handle_section(const char* keyword, const char* data, i32 length) {
  if (!equal_nocase(keyword, "ORDERID") || count >= kMaxEntries) return 0;
  // The length counts the line's terminating zero.
  const i32 size = data ? i32(strnlen(data, size_t(length > 0 ? length : 0))) : 0;
  Entry& e = entries[count];
  char word[kPropWord + 1];
  i32 at = next_word(data, size, word, sizeof word);
  e.order = order_of_prop(word);
  if (!e.order) err.message("unknown order name: %s", word);
  char number[kNumberWord + 1];
  if (at < size) {
    at += next_word(data + at, size - at, number, sizeof number);
    e.first = i16(std::atoi(number));
  }
  if (at < size) {
    next_word(data + at, size - at, number, sizeof number);
    e.second = i16(std::atoi(number));
  }
  ++count;
  return 1;
}
