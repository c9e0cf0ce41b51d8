#pragma once
// Table MESSAGE (global `message_res`): the kinds of news message a
// restaurant receives, with their scope, priority, when the message
// trigger posts them and when they expire, and their format text, the
// entry "MESS" of the message type's id in RESOURCE\T_MESS.TXR.
#include "game/tables/table_records.h"

struct MessageInfo {
  // Scopes, priorities and timings; 0 for a keyword the table does not know.
  static constexpr i16 kGlobal = 1, kFirm = 2, kUnit = 3;
  static constexpr i16 kUrgent = 1, kNormal = 2, kMinor = 3;
  // Post timings: each hour, each month, never by the trigger; expiry
  // timings: each day, each month, never.
  static constexpr i16 kHour = 1, kPeriod = 1, kMonth = 2, kSkip = 3;
  // Flag bits: bit 0 belongs to the message panels; bit 1 keeps a restaurant
  // from holding two messages of the type with the same text.
  static constexpr u8 kFlagPanel = 1, kNoDuplicates = 2;
  // The longest format text; the formatted text is kept in 512 bytes.
  static constexpr int kFormatMax = 496;

  i16 scope;
  i16 priority;
  i16 post_timing;
  i16 expiry_timing;
  i16 unit_kind;  // UNIT id, 0 when none
  i16 id;
  char code[17];
  char title[65];               // converted
  char format[kFormatMax + 1];  // empty when T_MESS.TXR has no entry
  u8 flags;
  i32 threshold;
  i32 second;

  bool no_duplicates() const { return (flags & kNoDuplicates) != 0; }
};

class MessageRes : public TableRecords<MessageInfo> {
 public:
  static constexpr const char* kTable = "MESSAGE";
  static constexpr int kWidth = 264;

  MessageRes() : TableRecords("MessageRes") {}
  ~MessageRes() { deinit(); }

  // Loads only when nothing is loaded; the format texts come from the loaded
  // T_MESS.TXR. A format text over 496 characters is fatal.
  void init();
  void deinit();
  // Null for an id outside the table.
  const MessageInfo* get(i32 id) const { return id >= 1 && id <= count() ? &(*this)[id] : nullptr; }
};

extern MessageRes message_res;
