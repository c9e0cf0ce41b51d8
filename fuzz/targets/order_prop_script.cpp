// An order prop script (a record of the script archives) read by the
// section-file parser into its sixteen entries.
#include <string>

#include "fuzz_target.h"
#include "platform/message_box.h"
#include "world/unit/order_prop_script.h"

namespace {

// Parses the input as a script and reads back the entries it counted. There is no refusal to
// handle: whatever the parser makes of the text, the run goes on to the end.
void order_prop_script_run(const u8* data, size_t size) {
  // Answers message boxes with 0 for the length of the run, so none waits for a person. The
  // earlier responder has to be put back before returning.
  plat::MessageBoxResponder previous = plat::set_message_box_responder([](const plat::MessageBoxCall&) { return 0; });
  OrderPropScript script;
  script.parse(reinterpret_cast<const char*>(data), u32(size));
  i32 sum = 0;
  for (i32 i = 0; i < script.count; ++i) sum += script.entries[i].order + script.entries[i].first;
  script.set_name(sum ? "PROPS" : "");
  plat::set_message_box_responder(previous);
  kvfuzz::reached();
}

void order_prop_script_seeds(kvfuzz::Seeds& out) {
  auto add = [&out](const char* name, const std::string& text) {
    out.push_back({name, kvfuzz::Bytes(text.begin(), text.end())});
  };
  add("props.txt", "[ORDERID] pan 5 10\r\n[ORDERID]\tfork -3\r\n[ORDERID] drink02\r\n~\r\n");
  std::string full;
  // Eighteen lines, from "wok 0 0" to "wok 17 -17", are two more than the sixteen entries hold.
  for (i32 i = 0; i < 18; ++i) full += "[ORDERID] wok " + std::to_string(i) + " " + std::to_string(-i) + "\n";
  add("seventeen.txt", full);
  // Strains the tokenizer: a 40-letter name, a number too big for 32 bits, 300 spaces inside the
  // brackets, and a last line with no line end.
  add("long_tokens.txt", "[ORDERID] " + std::string(40, 'p') + " 99999999999 -99999999\n[ORDERID" +
                             std::string(300, ' ') + "] pot\n[ORDERID] unknown");
}

const int order_prop_script_registered =
    kvfuzz::add_target({"order_prop_script", order_prop_script_run, order_prop_script_seeds, nullptr});

}  // namespace
