#pragma once
// MessageTrigger (global `message_trigger`): posts the news messages the
// clock drives and removes expired ones. The clock raises its post and
// expiry flags; the city view enables it while it shows and calls process
// every frame. Other code posts through post_occupier_message.
//
// Its seven flag bytes are saved whole (section 4): the enabled flag, the
// post flags of timings 1..3, the expiry flags of timings 1..3.
#include <cstddef>

#include "core/format_text.h"
#include "core/record_layout.h"

struct MessageInfo;

struct MessageTriggerRecord {
  static constexpr u32 kSize = 7;
  static constexpr int kTimings = 3;

  u8 enabled = 0;
  u8 post[kTimings] = {};
  u8 expiry[kTimings] = {};

  KV_RECORD_MEMBERS
};

class MessageTrigger : public MessageTriggerRecord {
 public:
  // Texts are formatted into this many bytes; longer ones are cut.
  static constexpr size_t kTextSize = 512;
  // The one type the trigger posts itself: a restaurant's opinions.
  static constexpr i32 kOpinionType = 5;

  void enable() { enabled = 1; }
  void disable() { enabled = 0; }
  // Timings outside 1..3 are ignored.
  void raise_post(int timing);
  void raise_expiry(int timing);
  // The expiry pass, then the post pass.
  void process();

  // Formats the type's text and posts it to the restaurant; 0 when the
  // occupier is no restaurant or the type forbids a duplicate it holds.
  template <typename... A>
  i32 post_occupier_message(i32 type, i32 occupier, const A&... args) {
    const FmtArg list[sizeof...(A) + 1] = {FmtArg(args)...};
    return post_occupier_message_v(type, occupier, FmtList{list, int(sizeof...(A))});
  }
  i32 post_occupier_message_v(i32 type, i32 occupier, FmtList args);
  // Formats once and posts to every restaurant of every city, from each
  // city's last restaurant, passing over those holding a forbidden duplicate.
  template <typename... A>
  void post_to_all_firms(i32 type, const A&... args) {
    const FmtArg list[sizeof...(A) + 1] = {FmtArg(args)...};
    post_to_all_firms_v(type, FmtList{list, int(sizeof...(A))});
  }
  void post_to_all_firms_v(i32 type, FmtList args);
  // Every message counts as listed.
  bool is_listed(i32) const { return true; }

  // Section 4: the seven bytes.
  void write(ByteWriter& w) const;
  // Refuses (false, the flags unchanged) a stream that ends early or an
  // image of another size.
  bool read(ByteReader& r);

 private:
  void expiry_pass();
  void post_pass();
  // The type's rule for one restaurant (0: none, for global scope).
  void apply_rule(const MessageInfo& type, i32 occupier);
  // Posts `text` of `type` unless a forbidden duplicate is there.
  i32 post_text(i32 type, i32 occupier, const char* text);
};

extern MessageTrigger message_trigger;
