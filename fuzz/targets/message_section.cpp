// The saved game's message section (and the message trigger's flags, read
// from the same bytes), written back and read again: a list that loads
// must come back whole.
#include <cstdlib>

#include "fuzz_target.h"
#include "game/message.h"
#include "game/message_trigger.h"

namespace {

// Reads the same bytes as trigger flags and as a message list, each from its own reader. A loaded
// list is queried, written, cleared and read again, and any change in its live or slot count
// aborts. Both objects are global, so they are reset before the next input.
void message_section_run(const u8* data, size_t size) {
  ByteReader flags(data, size);
  if (message_trigger.read(flags)) kvfuzz::reached();
  message_trigger = MessageTrigger{};

  ByteReader r(data, size);
  const bool loaded = message_array.read(r);
  if (loaded) {
    i32 unread = 0;
    message_array.count_player(0, unread, 0);
    message_array.earliest_player_day();
    ByteWriter w;
    message_array.write(w);
    // Both counts must be taken before the clear, as they are what the second reading is compared
    // with.
    const i32 live = message_array.live_count();
    const i32 slots = message_array.size();
    message_array.clear();
    const std::vector<u8> image = w.take();
    ByteReader again(image.data(), image.size());
    if (!message_array.read(again) || message_array.live_count() != live || message_array.size() != slots) std::abort();
    kvfuzz::reached();
  }
  // Runs after a failed read too, so entries it may have left do not reach the next input.
  message_array.clear();
}

void message_section_seeds(kvfuzz::Seeds& out) {
  message_array.clear();
  message_array.add(5, "Customers are talking about The Copper Pot.", 3);
  message_array.add(12, nullptr, 3);
  message_array.add(16, "Ann resigned.", 4);
  // Removed before the write, so the image comes from a list that has lost an entry.
  message_array.remove(2);
  ByteWriter w;
  message_array.write(w);
  out.push_back({"three_messages_one_free.bin", w.take()});
  message_array.clear();

  MessageTrigger t;
  t.enable();
  t.raise_post(2);
  t.raise_expiry(1);
  ByteWriter tw;
  t.write(tw);
  out.push_back({"trigger_flags.bin", tw.take()});
}

const int message_section_registered =
    kvfuzz::add_target({"message_section", message_section_run, message_section_seeds, nullptr});

}  // namespace
