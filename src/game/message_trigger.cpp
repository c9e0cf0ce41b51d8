/*
 * Posts and removes restaurant messages in step with flags raised from outside. raise_post and
 * raise_expiry only note that a timing has come; process then does the work for all restaurants
 * and clears the flags, so raising one twice before a pass counts once. Every posting ends in
 * post_text, which finds the restaurant's list, applies the duplicate rule and adds the message.
 * Restaurants and cities are reached through the seams, and message types through message_res.
 */
#include "game/message_trigger.h"

#include <cstring>

#include "game/message.h"
#include "game/tables/message_res.h"
#include "game/saved_image.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"

MessageTrigger message_trigger;

// `post` fills bytes 1 to 3 and `expiry` bytes 4 to 6, which with the enabled flag makes seven.
#define KV_MESSAGE_TRIGGER_LAYOUT(F, Z) \
  F(0, enabled)                         \
  F(1, post)                            \
  F(4, expiry)
KV_RECORD_DEFINE(MessageTriggerRecord, MessageTriggerRecord::kSize, KV_MESSAGE_TRIGGER_LAYOUT)

namespace {

// Calls fn(occupier) for every restaurant of every city that is not
// deleted, each city's from its last to its first.
template <class Fn>
void each_firm(Fn fn) {
  GameCitySeam& cities = game_city_seam();
  const i32 count = cities.city_array_size();
  for (i32 c = 1; c <= count; ++c) {
    if (cities.city_deleted(c)) continue;
    for (i32 i = cities.city_firm_count(c); i >= 1; --i) fn(cities.city_firm(c, i));
  }
}

// Whether the restaurant holds a message of the type with exactly this
// text, its list searched from the last.
bool holds_duplicate(const FirmMessages& list, i32 type, const char* text) {
  for (i32 i = list.count(); i >= 1; --i) {
    const Message* m = list.get(i);
    // The type is narrowed as it was when the message was stored, so both sides compare alike.
    if (!m || m->type != u16(type)) continue;
    // A message without a text counts as one with an empty text, which also keeps null out of
    // strcmp.
    const char* held = m->text() ? m->text() : "";
    if (std::strcmp(held, text) == 0) return true;
  }
  return false;
}

// The type's text formatted into `buf` (empty for an unknown type).
const char* format_message(char (&buf)[MessageTrigger::kTextSize], i32 type, FmtList args) {
  const MessageInfo* info = message_res.get(type);
  return format_text_into(buf, sizeof buf, info ? info->format : "", args);
}

}  // namespace

void MessageTrigger::raise_post(int timing) {
  // Timings count from 1 and the array from 0, so timing 3 sets post[2].
  if (timing >= 1 && timing <= kTimings) post[timing - 1] = 1;
}

void MessageTrigger::raise_expiry(int timing) {
  if (timing >= 1 && timing <= kTimings) expiry[timing - 1] = 1;
}

void MessageTrigger::process() {
  expiry_pass();
  post_pass();
}

void MessageTrigger::expiry_pass() {
  GameFirmSeam& firms = game_firm_seam();
  each_firm([&](i32 occupier) {
    FirmMessages* list = firms.firm_messages(occupier);
    if (!list) return;
    // Going from the last entry down, a removal shifts only entries already looked at, so none is
    // skipped.
    for (i32 i = list->count(); i >= 1; --i) {
      const Message* m = list->get(i);
      // A number whose message is gone counts as expired too, which clears it out of the
      // restaurant's list.
      bool expired = !m || m->state == MessageRecord::kRemove;
      if (!expired) {
        const MessageInfo* info = message_res.get(m->type);
        const i16 timing = info ? info->expiry_timing : 0;
        // The timing is tested before it is used as an index, so the 0 of an unknown type does not
        // reach expiry[-1]. Types with other timings stay until their state asks for removal.
        expired = (timing == MessageInfo::kPeriod || timing == MessageInfo::kMonth) && expiry[timing - 1];
      }
      if (expired) firms.remove_message(occupier, i);
    }
  });
  // Cleared after the walk over all restaurants, so that one raised flag serves every one of them
  // and then is spent.
  std::memset(expiry, 0, sizeof expiry);
}

void MessageTrigger::post_pass() {
  GameFirmSeam& firms = game_firm_seam();
  for (i32 id = 1; id <= message_res.count(); ++id) {
    const MessageInfo& type = message_res[id];
    const i16 timing = type.post_timing;
    if (timing == MessageInfo::kSkip) continue;
    // Timing 0 runs on every pass while the trigger is enabled; the others wait for their flag and
    // run even when it is disabled. The table's timing must be 0, kSkip or 1 to 3, as it becomes
    // the index.
    if (!(timing == 0 ? enabled : post[timing - 1])) continue;
    if (type.scope == MessageInfo::kGlobal) {
      apply_rule(type, 0);
    } else if (type.scope == MessageInfo::kFirm) {
      each_firm([&](i32 occupier) {
        if (firms.firm_is_player(occupier)) apply_rule(type, occupier);
      });
    }
  }
  std::memset(post, 0, sizeof post);
}

void MessageTrigger::apply_rule(const MessageInfo& type, i32 occupier) {
  if (type.id != kOpinionType || occupier == 0) return;
  GameFirmSeam& firms = game_firm_seam();
  // This holds again on each pass while the count stays at the threshold or above. What then stops
  // a repeat is the duplicate test in post_text, provided the type forbids duplicates.
  if (firms.firm_opinion_count(occupier) >= type.threshold)
    post_occupier_message(kOpinionType, occupier, firms.firm_name(occupier));
}

i32 MessageTrigger::post_text(i32 type, i32 occupier, const char* text) {
  GameFirmSeam& firms = game_firm_seam();
  const FirmMessages* list = firms.firm_messages(occupier);
  if (!list) return 0;
  const MessageInfo* info = message_res.get(type);
  // The finished texts are compared, so two messages of one type that name different things are no
  // duplicates.
  if (info && info->no_duplicates() && holds_duplicate(*list, type, text)) return 0;
  return firms.add_message(occupier, type, text);
}

i32 MessageTrigger::post_occupier_message_v(i32 type, i32 occupier, FmtList args) {
  // Tested before formatting to spare the work; post_text tests again because post_to_all_firms_v
  // calls it directly.
  if (!game_firm_seam().firm_messages(occupier)) return 0;
  char buf[kTextSize];
  return post_text(type, occupier, format_message(buf, type, args));
}

void MessageTrigger::post_to_all_firms_v(i32 type, FmtList args) {
  char buf[kTextSize];
  // One buffer serves all restaurants, since each message makes its own copy of the text.
  const char* text = format_message(buf, type, args);
  each_firm([&](i32 occupier) { post_text(type, occupier, text); });
}

void MessageTrigger::write(ByteWriter& w) const {
  u8 image[kSize];
  to_image(image);
  put_saved_image(w, image, u16(kSize));
}

bool MessageTrigger::read(ByteReader& r) {
  const u8* image = take_saved_image(r, u16(kSize));
  if (!image) return false;
  from_image(image);
  return true;
}
