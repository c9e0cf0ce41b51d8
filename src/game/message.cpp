/*
 * Keeps every posted message as a heap object owned by one numbered list, while each restaurant
 * holds just the numbers of its own. FirmMessages::add makes the message through MessageArray::add
 * and then stores the number it got back; FirmMessages::remove undoes both, so the two lists stay
 * in step. Saving writes deleted slots and the queue of free slots as well as live messages,
 * because the numbers held by restaurants must still fit after loading. Each reader takes its
 * blocks in exactly the order the writer put them.
 */
#include "game/message.h"

#include <cstring>

#include "api/panels_api.h"
#include "app/sys.h"
#include "core/dyn_array.h"
#include "core/mem.h"
#include "game/game_clock.h"
#include "game/saved_image.h"
#include "game/seams/game_firm_seam.h"

MessageArray message_array;

// Z marks the two bytes at 4 and the two at 28 that belong to no field; they bring the image to
// its 30 bytes.
#define KV_MESSAGE_LAYOUT(F, Z) \
  F(0, number)                  \
  F(2, state)                   \
  Z(4, 2)                       \
  F(6, type)                    \
  F(8, occupier)                \
  F(10, date)                   \
  F(14, day)                    \
  F(18, minute)                 \
  F(22, text_slot)              \
  F(26, go)                     \
  Z(28, 2)
KV_RECORD_DEFINE(MessageRecord, MessageRecord::kSize, KV_MESSAGE_LAYOUT)

namespace {

constexpr const char* kMessageSource = "Message";
// A saved text with its terminator fits a 16-bit image length.
constexpr u32 kMaxSavedText = 0xFFFF;

}  // namespace

// ---- Message -----------------------------------------------------------------

Message::~Message() { set_text(nullptr); }

void Message::set_text(const char* text) {
  // The old text is freed before the new one is copied, so `text` must not point into this
  // message's own text.
  if (text_) mem.del(text_, kMessageSource, __LINE__);
  text_ = nullptr;
  if (!text) return;
  const size_t n = std::strlen(text) + 1;
  text_ = static_cast<char*>(mem.add(u32(n), kMessageSource, __LINE__));
  std::memcpy(text_, text, n);
}

void Message::write_saved(ByteWriter& w) const {
  MessageRecord image = *this;
  // set_text does not maintain text_slot, so the flag is set here, on a copy, from whether a text
  // exists. read_saved relies on it to know if a length and a text follow.
  image.text_slot = text_ ? 1 : 0;
  u8 bytes[kSize];
  image.to_image(bytes);
  put_saved_image(w, bytes, u16(kSize));
  if (!text_) return;
  size_t n = std::strlen(text_) + 1;
  // A longer text is cut to 65534 characters, leaving room for the zero written separately below.
  if (n > kMaxSavedText) n = kMaxSavedText;
  u8 length[4];
  le::put(length, u32(n));
  put_saved_image(w, length, 4);
  // The size and the bytes are put by hand in the form that take_saved_image reads back. For
  // "cat", n is 4: the length image holds 4, then come the size 4, three letters and the zero.
  w.put_u16(u16(n));
  w.put_bytes(reinterpret_cast<const u8*>(text_), n - 1);
  w.put_u8(0);
}

bool Message::read_saved(ByteReader& r) {
  const u8* image = take_saved_image(r, u16(kSize));
  if (!image) return false;
  from_image(image);
  if (!text_slot) {
    set_text(nullptr);
    return true;
  }
  const u8* length = take_saved_image(r, 4);
  if (!length) return false;
  const u32 n = le::u32_at(length);
  // The length counts the terminator, so even an empty text has length 1.
  if (n < 1 || n > kMaxSavedText) return false;
  const u8* text = take_saved_image(r, u16(n));
  if (!text) return false;
  // The stored terminator is not trusted: the text ends at its first zero
  // or after n bytes.
  HeapArray<char> copy{1, kMessageSource};
  copy.resize(i32(n) + 1);
  std::memcpy(copy.data(), text, n);
  copy[i32(n)] = 0;
  set_text(copy.data());
  return true;
}

// ---- MessageArray ------------------------------------------------------------

i32 MessageArray::add(i32 type, const char* text, i32 occupier) {
  Message* m = new Message;
  m->type = u16(type);
  m->occupier = u16(occupier);
  m->date = sys.game_ms;
  m->day = game_clock.day;
  m->minute = i32(game_clock.minute);
  m->set_text(text);
  // The list hands out the number, so it can be stored in the message only afterwards. From here
  // the list holds the sole pointer, and remove or clear must delete the object.
  const i32 number = list_.add(m);
  m->number = u16(number);
  return number;
}

void MessageArray::remove(i32 number) {
  Message* m = list_.get(number);
  if (!m) return;
  list_.remove(number);
  delete m;
}

void MessageArray::clear() {
  // After the deletes the slots still hold dangling pointers, so they must be emptied straight
  // away.
  list_.for_each([](i32, Message& m) { delete &m; });
  list_.slots().clear(1);
}

i32 MessageArray::earliest_player_day() const {
  GameFirmSeam& firms = game_firm_seam();
  i32 earliest = 0;
  list_.for_each([&](i32, const Message& m) {
    if (!firms.firm_is_player(m.occupier)) return;
    // 0 stands for nothing found yet, so the first message of a player's restaurant is taken
    // whatever its day; days 9, 4 and 7 then give 4.
    if (earliest == 0 || i32(m.day) < earliest) earliest = i32(m.day);
  });
  return earliest;
}

i32 MessageArray::count_player(i32 occupier, i32& unread, i32 day) const {
  GameFirmSeam& firms = game_firm_seam();
  i32 count = 0;
  list_.for_each([&](i32, const Message& m) {
    if (occupier != 0 && m.occupier != occupier) return;
    if (day != 0 && i32(m.day) != day) return;
    if (!firms.firm_is_player(m.occupier)) return;
    ++count;
    if (m.state == MessageRecord::kUnread) ++unread;
  });
  return count;
}

void MessageArray::write(ByteWriter& w) const {
  const DynArrayB& slots = list_.slots();
  u8 count[2];
  // The count includes deleted slots, so that every live message gets its old number back on
  // loading.
  le::put(count, u16(slots.size()));
  put_saved_image(w, count, 2);
  for (i32 i = 1; i <= slots.size(); ++i) {
    const Message* m = list_.get(i);
    const u8 deleted = m ? 0 : 1;
    put_saved_image(w, &deleted, 1);
    if (m) m->write_saved(w);
  }
  w.put_u32(u32(slots.empty_count()));
  if (slots.empty_count() == 0) return;
  HeapArray<u8> queue{1, kMessageSource};
  queue.resize(slots.empty_count() * i32(DynArrayB::kEmptySlotSize));
  for (i32 i = 0; i < slots.empty_count(); ++i) {
    // An entry takes 8 bytes: the slot at 0 and its deletion time at 4. read steps through the
    // queue with the same stride.
    le::put(&queue[i * 8], slots.empty_slot(i)->slot);
    le::put(&queue[i * 8 + 4], slots.empty_slot(i)->deleted_at);
  }
  put_saved_image(w, queue.data(), u16(queue.size()));
}

bool MessageArray::read(ByteReader& r) {
  // Messages get their numbers by position, so loading works only from an empty list.
  if (list_.size() != 0) return false;
  const u8* count_image = take_saved_image(r, 2);
  if (!count_image) return false;
  // Read as signed, so a stored count above 32767 comes out negative and is refused.
  const i16 count = le::i16_at(count_image);
  if (count < 0) return false;
  for (i32 i = 1; i <= count; ++i) {
    const u8* deleted = take_saved_image(r, 1);
    if (!deleted) return false;
    if (*deleted) {
      // A deleted slot still takes up its place. With live, deleted, live, the third message must
      // become number 3, not 2.
      list_.slots().add_zeroed(1);
      continue;
    }
    // The message is made anew and keeps the time it was first posted.
    Message stored;
    if (!stored.read_saved(r)) return false;
    const i32 number = add(stored.type, stored.text(), stored.occupier);
    Message* m = list_.get(number);
    m->date = stored.date;
    m->day = stored.day;
    m->minute = stored.minute;
    m->go = stored.go;
    // Restaurants refer to messages by number, so a message that lands in another slot than its
    // stored one makes the whole load fail.
    if (number != i) return false;
  }
  // The free slots are queued again in their stored order; each must be an
  // empty slot, named once.
  const u32 queued = r.take_u32();
  // The comparison with `count` comes before the multiplication and keeps it from overflowing; the
  // product must then fit the 16-bit image size.
  if (!r.ok() || queued > u32(count) || queued * DynArrayB::kEmptySlotSize > 0xFFFF) return false;
  if (queued == 0) return true;
  const u8* queue = take_saved_image(r, u16(queued * DynArrayB::kEmptySlotSize));
  if (!queue) return false;
  for (u32 q = 0; q < queued; ++q) {
    const u32 slot = le::u32_at(queue + q * 8);
    if (slot < 1 || slot > u32(count) || list_.get(i32(slot))) return false;
    for (u32 e = 0; e < q; ++e)
      if (le::u32_at(queue + e * 8) == slot) return false;
  }
  // Queuing starts only when all entries have passed the checks, so a bad queue leaves the free
  // slots as they were.
  for (u32 q = 0; q < queued; ++q) list_.slots().remove(i32(le::u32_at(queue + q * 8)));
  return true;
}

// ---- FirmMessages ------------------------------------------------------------

i32 FirmMessages::add(i32 occupier, i32 type, const char* text) {
  const i32 number = message_array.add(type, text, occupier);
  // The flag is set even when no message was made.
  changed = 1;
  if (number == 0) return 0;
  // The number is stored before the panel is refreshed, so a panel that reads the list finds the
  // new message.
  numbers_.push_back(u16(number));
  panels_api().refresh_message_panel();
  return number;
}

void FirmMessages::write_list(ByteWriter& w, i32 step) const {
  // The numbers pass through a temporary DynArray because its save and load define the stored
  // form.
  DynArray list(2, step);
  for (u16 n : numbers_) list.add(&n);
  list.save(w);
}

bool FirmMessages::read_list(ByteReader& r, i32 step) {
  DynArray list(2, step);
  if (!list.load(r) || list.element_size() != 2) return false;
  // The old numbers go only after the image has loaded completely with elements of the right size.
  numbers_.release();
  for (i32 i = 1; i <= list.size(); ++i) numbers_.push_back(*static_cast<const u16*>(list.element_ptr(i)));
  return true;
}

void FirmMessages::remove(i32 i) {
  if (i < 1 || i > numbers_.size()) return;
  // The message goes first, since erasing the entry loses its number.
  message_array.remove(numbers_[i - 1]);
  numbers_.erase(i - 1);
}
