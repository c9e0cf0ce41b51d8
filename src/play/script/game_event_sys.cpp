/*
 * Keeps a list of small owned keys in a fixed order and saves part of it. add_event appends a key
 * and sorts the whole list, so a position found earlier may name another key after add_event or
 * remove. sort asks key_place for each key's city and restaurant, looked up afresh every time.
 * write and read carry only message keys in full; a unit key leaves just a flag byte.
 */
#include "play/script/game_event_sys.h"

#include <algorithm>

#include "game/message.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

GameEventSys game_event_sys;

void GameEventSys::deinit() {
  if (!initialised_) return;
  while (!keys_.empty()) keys_.pop_back();
  initialised_ = 0;
}

const GameEvent* GameEventSys::operator[](i32 position) const {
  return position >= 1 && position <= size() ? keys_[size_t(position - 1)].get() : nullptr;
}

const GameEvent* GameEventSys::add_event(i32 value, i32 kind) {
  auto key = std::make_unique<GameEvent>();
  if (kind == kMessage) key->message = i16(value);
  if (kind == kUnit) key->unit = i16(value);
  // Taken before the move: sorting moves the owning pointers, not the key itself, so this address
  // holds until the key is removed.
  const GameEvent* added = key.get();
  keys_.push_back(std::move(key));
  sort();
  return added;
}

// A miss gives 0, which remove ignores as out of range, so del_event needs no test of its own.
i32 GameEventSys::find_event(i32 value, i32 kind) const {
  for (i32 position = size(); position >= 1; --position) {
    const GameEvent& key = *keys_[size_t(position - 1)];
    const i32 field = kind == kMessage ? key.message : kind == kUnit ? key.unit : 0;
    if (field != 0 && field == value) return position;
  }
  return 0;
}

void GameEventSys::remove(i32 position) {
  if (position < 1 || position > size()) return;
  keys_.erase(keys_.begin() + (position - 1));
}

void GameEventSys::key_place(const GameEvent& key, i32& city, i32& restaurant) {
  restaurant = 0;
  if (key.message != 0) {
    if (const Message* m = message_array[key.message]) restaurant = m->occupier;
  } else if (key.unit != 0) {
    // A unit on no restaurant's storey sorts as restaurant 0.
    const Unit* u = unit_array[key.unit];
    const Firm* firm = u ? u->get_firm() : nullptr;
    if (firm) restaurant = firm->record_no;
  }
  // A restaurant number without an occupier record is kept, but sorts under city 0.
  const Occupier* o = restaurant ? occupier_array[restaurant] : nullptr;
  city = o ? o->city_no : 0;
}

void GameEventSys::sort() {
  if (keys_.size() < 2) return;
  struct Sorted {
    i32 city, restaurant, message, unit;
    std::unique_ptr<GameEvent> key;
  };
  std::vector<Sorted> list;
  list.reserve(keys_.size());
  for (auto& key : keys_) {
    // Braces evaluate left to right, so message and unit are read before the key is moved out.
    Sorted s{0, 0, key->message, key->unit, std::move(key)};
    key_place(*s.key, s.city, s.restaurant);
    list.push_back(std::move(s));
  }
  // Keys that compare equal are equal in every field: a stable sort gives
  // the order any sort would.
  std::stable_sort(list.begin(), list.end(), [](const Sorted& a, const Sorted& b) {
    if (a.city != b.city) return a.city < b.city;
    if (a.restaurant != b.restaurant) return a.restaurant < b.restaurant;
    // Within one restaurant unit keys carry message 0 and come first: message 0, unit 9 precedes
    // message 3, unit 0.
    if (a.message != b.message) return a.message < b.message;
    return a.unit < b.unit;
  });
  keys_.clear();
  for (Sorted& s : list) keys_.push_back(std::move(s.key));
}

bool GameEventSys::write(ByteWriter& w) const {
  if (keys_.size() > 0xFFFF) return false;
  w.put_u8(initialised_);
  // Unit keys count too, as each writes its flag: two messages and one unit give 3, then 5 + 5 + 1
  // bytes.
  w.put_u16(u16(keys_.size()));
  for (const auto& key : keys_) {
    if (key->unit != 0) {
      w.put_u8(0);
      continue;
    }
    w.put_u8(1);
    w.put_i16(key->message);
    w.put_i16(key->unit);
  }
  return true;
}

bool GameEventSys::read(ByteReader& r) {
  const u8 initialised = r.take_u8();
  const u16 count = r.take_u16();
  // Every key takes at least its flag.
  if (!r.check_count(count, 1, 0xFFFF)) return false;
  std::vector<std::unique_ptr<GameEvent>> keys;
  for (i32 i = 0; i < count; ++i) {
    const u8 saved = r.take_u8();
    if (!r.ok() || saved > 1) return false;
    // Nothing follows a 0 flag, so the list may end up shorter than the count.
    if (!saved) continue;
    auto key = std::make_unique<GameEvent>();
    key->message = r.take_i16();
    key->unit = r.take_i16();
    if (!r.ok() || key->unit != 0 || key->message <= 0) return false;
    keys.push_back(std::move(key));
  }
  // Saved in order: not sorted again.
  initialised_ = initialised;
  keys_ = std::move(keys);
  return true;
}
