#include "support/world_checksum.h"

#include <algorithm>
#include <iterator>

#include "core/misc.h"
#include "game/game_clock.h"
#include "platform/bytes.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_order.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace kvtest {

namespace {

void add_bytes(Fnv64& h, const ByteWriter& w) { h.add(w.data(), w.size()); }

// The account block that restaurants, franchises and companies share.
template <class Books>
void add_books(Fnv64& h, const Books& b) {
  h.add_value(b.month_totals);
  h.add_value(b.year_totals);
  h.add_value(b.last_month_totals);
  h.add_value(b.last_year_totals);
  h.add_value(b.asset_values);
  h.add_value(b.recurring_today);
}

u64 unit_part() {
  Fnv64 h;
  for (i32 r = 1; r <= unit_array.size(); ++r) {
    const Unit* u = unit_array[r];
    if (!u) continue;
    const UnitFields& f = u->f;
    h.add_value(r);
    // The unit's own block but what belongs to the views.
    UnitFields mine = f;
    mine.actor = mine.head_actor = 0;
    std::fill(std::begin(mine.bone_slots), std::end(mine.bone_slots), i16(0));
    mine.bones_built = 0;
    ByteWriter fields;
    mine.write(fields);
    add_bytes(h, fields);
    for (const auto& list : f.props)
      for (const UnitProp& p : list) h.add_value(p.level);
    // The class parts come after the unit's own in its saved form.
    ByteWriter own, whole;
    u->Unit::write_parts(own);
    u->write_parts(whole);
    std::vector<u8> parts = whole.bytes();
    // A load gives a guest its party back at its next meal step, not at
    // once: its count is not part of the world's state.
    if (const_cast<Unit*>(u)->as_customer()) {
      const size_t count_at = own.size() + CustomerHead::kSize + 2 * UnitCustomer::kMaxCourses * Course::kSize + 14;
      if (count_at + 1 < parts.size()) parts[count_at] = parts[count_at + 1] = 0;
    }
    if (parts.size() > own.size()) h.add(parts.data() + own.size(), parts.size() - own.size());
  }
  return h.value();
}

// Each live record of `array` by its number and the image `write` makes.
template <class Array, class Write>
void add_records(Fnv64& h, const Array& array, Write write) {
  for (i32 r = 1; r <= array.size(); ++r)
    if (const auto* e = array[r]) {
      ByteWriter w;
      write(*e, w);
      h.add_value(r);
      add_bytes(h, w);
    }
}

u64 order_part() {
  Fnv64 h;
  add_records(h, food_order_array, [](const FoodOrder& o, ByteWriter& w) { o.write(w); });
  return h.value();
}

u64 opinion_part() {
  Fnv64 h;
  add_records(h, opinion_array, [](const Opinion& o, ByteWriter& w) {
    o.write(w);
    w.put_bytes(o.own_text.data(), o.own_text.size());
  });
  return h.value();
}

u64 book_part() {
  Fnv64 h;
  for (i32 i = 1; i <= firm_array.size(); ++i)
    if (const Firm* f = firm_array[i]) {
      h.add_value(f->record_no);
      add_books(h, *f);
    }
  for (i32 r = 1; r <= franchise_array.size(); ++r)
    if (const Franchise* f = franchise_array[r]) {
      h.add_value(r);
      add_books(h, *f);
    }
  for (i32 r = 1; r <= group_array.size(); ++r)
    if (const Group* g = group_array[r]) {
      h.add_value(r);
      add_books(h, *g);
      h.add_value(g->cash);
    }
  return h.value();
}

u64 street_part() {
  Fnv64 h;
  add_records(h, visitor_array, [](const Visitor& v, ByteWriter& w) { v.f.write(w); });
  // A walker's actors are the view's handles, numbered by what the view
  // drew before: not the walker's state.
  add_records(h, walker_array, [](const Walker& k, ByteWriter& w) {
    WalkerFields f = k.f;
    f.actor = f.proxy_actor = 0;
    f.write(w);
  });
  add_records(h, car_array, [](const Car& c, ByteWriter& w) { c.write_record(w); });
  return h.value();
}

}  // namespace

u64 WorldChecksum::total() const {
  Fnv64 h;
  for (u64 part : {generator, clock, units, orders, opinions, books, streets}) h.add_value(part);
  return h.value();
}

const char* WorldChecksum::first_difference(const WorldChecksum& o) const {
  if (generator != o.generator) return "generator";
  if (clock != o.clock) return "clock";
  if (units != o.units) return "units";
  if (orders != o.orders) return "food orders";
  if (opinions != o.opinions) return "opinions";
  if (books != o.books) return "books";
  if (streets != o.streets) return "visitors, walkers and cars";
  return "";
}

WorldChecksum world_checksum() {
  WorldChecksum c;
  Fnv64 g;
  g.add_value(misc.get_seed());
  c.generator = g.value();
  // The play time in real seconds is the player's, not the simulation's.
  GameClockRecord clock = game_clock;
  clock.real_start_time = clock.real_seconds_carried = 0;
  u8 image[GameClockRecord::kSize];
  clock.to_image(image);
  Fnv64 k;
  k.add(image, sizeof image);
  c.clock = k.value();
  c.units = unit_part();
  c.orders = order_part();
  c.opinions = opinion_part();
  c.books = book_part();
  c.streets = street_part();
  return c;
}

}  // namespace kvtest
