#pragma once
// The news messages of the restaurants: every posted message lives in one
// global list (`message_array`, saved with the game) under a record number
// that stays the same while it lives; each restaurant keeps the numbers of
// its own messages (FirmMessages, held by the restaurant).
#include "core/heap_array.h"
#include "core/object_array.h"
#include "core/record_layout.h"

// The 30 bytes of a message as a saved game holds them. The text slot is
// written as 1 when a text follows the image, else 0.
struct MessageRecord {
  static constexpr u32 kSize = 30;
  static constexpr u16 kUnread = 0;
  static constexpr u16 kRemove = 2;  // removed at the next expiry pass

  u16 number = 0;    // the record number in message_array
  u16 state = 0;     // the message panel changes it
  u16 type = 0;      // MESSAGE id
  u16 occupier = 0;  // the restaurant's occupier record number
  u32 date = 0;      // the game date when posted
  u32 day = 0;       // the clock's day when posted
  i32 minute = 0;    // the clock's minute of day when posted
  u32 text_slot = 0;
  u16 go = 0;  // the message log offers its go button

  KV_RECORD_MEMBERS
};

class Message : public MessageRecord {
 public:
  Message() = default;
  ~Message();
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  // An owned copy of the text, or none.
  const char* text() const { return text_; }
  void set_text(const char* text);

  // The 30-byte image, then, with a text, the length with its terminator
  // (image of 4 bytes) and the text with it.
  void write_saved(ByteWriter& w) const;
  // Refuses (false) a stream that ends early, an image or length of the
  // wrong size, or an empty text block.
  bool read_saved(ByteReader& r);

 private:
  char* text_ = nullptr;
};

class MessageArray {
 public:
  static constexpr i32 kGrowth = 200;

  MessageArray() = default;
  ~MessageArray() { clear(); }
  MessageArray(const MessageArray&) = delete;
  MessageArray& operator=(const MessageArray&) = delete;

  // Nothing: the list starts empty and clear empties it between games.
  void init() {}
  // A message stamped with the current date, day and minute, with a copy of
  // the text when one is given; its record number.
  i32 add(i32 type, const char* text, i32 occupier);
  // Frees the message; a number that holds none changes nothing.
  void remove(i32 number);
  // Frees every message and empties the list, so numbering starts again.
  void clear();

  Message* operator[](i32 number) const { return list_.get(number); }
  // True for a number that holds no message, in range or not.
  bool is_deleted(i32 number) const { return list_.is_deleted(number); }
  i32 size() const { return list_.size(); }
  i32 live_count() const { return list_.live_count(); }

  // The earliest posting day of the messages of the player's restaurants,
  // 0 when there is none.
  i32 earliest_player_day() const;
  // The messages of the player's restaurants, of one restaurant (occupier)
  // when it is not 0 and of one posting day when it is not 0; the unread
  // ones are added to `unread` as well.
  i32 count_player(i32 occupier, i32& unread, i32 day) const;

  // Section 33: the slot count (image of 2 bytes), then per slot its
  // deleted flag and a live message's record, then the queue of free slots.
  void write(ByteWriter& w) const;
  // Into an empty list (false otherwise). Refuses (false) a stream that
  // ends early, a damaged record or a queue naming a slot that is not an
  // empty one; the messages read so far stay for the caller to release.
  bool read(ByteReader& r);

  const ObjectArray<Message>& list() const { return list_; }

 private:
  ObjectArray<Message> list_{kGrowth};
};

extern MessageArray message_array;

// The numbers of one restaurant's messages, oldest first, and whether they
// changed since the message panel last looked. The restaurant holds it;
// Firm::add_message and Firm::remove_message are these.
class FirmMessages {
 public:
  // Posts to message_array under the restaurant's occupier number, keeps
  // the number, marks the list changed and refreshes the open message
  // panel; the number.
  i32 add(i32 occupier, i32 type, const char* text);
  // Removes entry i (1-based) from message_array and from the list; nothing
  // outside 1..count.
  void remove(i32 i);
  i32 count() const { return numbers_.size(); }
  // The message number of entry i (1-based), 0 outside 1..count.
  i32 number(i32 i) const { return i >= 1 && i <= numbers_.size() ? numbers_[i - 1] : 0; }
  // Entry i's message; null outside 1..count.
  Message* get(i32 i) const { return message_array[number(i)]; }
  // Forgets the numbers without touching message_array (the list went
  // with the in-game data).
  void clear() { numbers_.release(); }
  // The numbers as a saved list image (elements of 2 bytes, growth step
  // `step`); reading refuses (false, the list kept) a damaged image.
  void write_list(ByteWriter& w, i32 step) const;
  bool read_list(ByteReader& r, i32 step);

  u8 changed = 0;

 private:
  HeapArray<u16> numbers_{8, "FirmMessages"};
};
