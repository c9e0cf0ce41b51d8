// Visitors over the day: each player restaurant's demand, spread by the
// hour tables, becomes parties sent walking to it; and every city's
// pedestrians are kept near a target that follows its population and the
// hour, by parties leaving walker emitters and by surplus walkers out of
// sight going home.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/seams/panel_seam.h"
#include "core/misc.h"
#include "game/demo_screen.h"
#include "game/game_clock.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace {

// The rate tables have one entry per hour, and hour_index clamps to this range.
constexpr i32 kHours = 24;
constexpr float kDayMinutes = 1440.0f;
// Largest value an i16 holds. It bounds the visitor count before the cast to i16, and also the
// pedestrian target.
constexpr i32 kCountLimit = 32767;

float setting_real(const char* section, const char* key) {
  return float(gameplay_real(game_play_res.value(section, key)));
}

// The clamp keeps the index inside the hour tables at the very end of the day: minute 1439 gives
// 23, and 1440 would give 24 but is held at 23.
i32 hour_index() { return std::clamp(i32(game_clock.minute / 60.0f), 0, kHours - 1); }

// Minutes passed on a clock that restarts each day. From 1430 to 10 the difference is -1420, and
// adding 1440 gives 20. Gaps of a day or more can't be told from shorter ones.
float minutes_since(float minute) {
  const float d = game_clock.minute - minute;
  return d < 0 ? d + kDayMinutes : d;
}

i32 party_size(const Visitor& v) { return v.party ? i32(v.party->member_count) : 1; }

bool title_screens_shown() {
  PanelSeam& panels = panel_seam();
  return panels.visible(panel_step::main_menu) || panels.visible(panel_step::select_campaign_panel) ||
         panels.visible(panel_step::sand_box_panel) || panels.visible(panel_step::credits_screen) ||
         demo_screen.active != 0;
}

}  // namespace

// ---- settings ----

void VisitorArray::read_hour_table(const char* section, i8* table) {
  for (i32 h = 0; h < kHours; ++h) {
    char key[8];
    // Hour 7 gives the key "C0700": five characters and the terminator, which fit the buffer.
    std::snprintf(key, sizeof key, "C%02d00", h);
    table[h] = i8(gameplay_int(game_play_res.value(section, key)));
  }
}

void VisitorArray::init() {
  read_hour_table("GENERATE", restaurant_rates_);
  read_hour_table("GENECAFE", cafe_rates_);
  // A total of 0 means "not summed yet", so the new tables are added up at the first request.
  restaurant_total_ = cafe_total_ = 0;
  settings_read_ = false;
  // A new game runs generation and departures on its own clock.
  reset_generation();
}

// Sums the table on first use and keeps the result. The i16 is wide enough, since 24 entries of at
// most 127 come to 3048. A table that sums to 0 is simply summed again at each call.
i16 VisitorArray::restaurant_rate_total() {
  if (!restaurant_total_)
    for (i8 r : restaurant_rates_) restaurant_total_ = i16(restaurant_total_ + r);
  return restaurant_total_;
}

i16 VisitorArray::cafe_rate_total() {
  if (!cafe_total_)
    for (i8 r : cafe_rates_) cafe_total_ = i16(cafe_total_ + r);
  return cafe_total_;
}

// Called every frame by both passes, but the settings are looked up only once after each init.
void VisitorArray::load_generation_settings() {
  if (settings_read_) return;
  visit_scale_ = setting_real("GENERATE", "GVISMOD");
  visit_interval_ = setting_real("GVISITOR", "GVISINT");
  pop_ratio_ = setting_real("WALKER", "POPRATIO");
  single_adult_ = gameplay_int(game_play_res.value("GVISITOR", "single/a"));
  friends_adult_ = gameplay_int(game_play_res.value("GVISITOR", "2fri/a"));
  friends_senior_ = gameplay_int(game_play_res.value("GVISITOR", "2fri/s"));
  settings_read_ = true;
}

// ---- per frame ----

void VisitorArray::process() {
  process_visitors_generate_walker();
  process_visitors_leave_walker_emitter();
}

// Turns demand into parties by carrying fractions: at each interval a restaurant's share is added
// to visitor_fraction, and when the whole part is large enough one party is created, sent, and its
// size taken off the carry.
void VisitorArray::process_visitors_generate_walker() {
  if (title_screens_shown()) return;
  load_generation_settings();
  // A negative time means the clock has not started. Starting it now makes the first interval run
  // in full.
  if (last_generate_ < 0) last_generate_ = game_clock.minute;
  if (!(minutes_since(last_generate_) > visit_interval_)) return;
  last_generate_ = game_clock.minute;
  const i32 h = hour_index();
  // The hourly rate scaled to one interval and cut to a whole number: a rate of 30 with an
  // interval of 10 minutes gives 5.
  const i32 a = i32(float(restaurant_rates_[h]) * visit_interval_ / 60.0f);
  const i32 b = i32(float(cafe_rates_[h]) * visit_interval_ / 60.0f);
  const i16 rest_total = restaurant_rate_total(), cafe_total = cafe_rate_total();
  for (i32 c = city_array.size(); c >= 1; --c) {
    City* city = city_array[c];
    if (!city) continue;
    for (size_t i = city->firms.size(); i-- > 0;) {
      const u16 occupier = city->firms[i];
      Firm* firm = restaurant_of(occupier);
      if (!firm) continue;
      const i32 d = firm->demand_total();
      if (d == 0 || firm->get_ai_group()) continue;
      // Example for group 1: a demand of 200 at scale 0.5 is 100, and with a = 5 out of a table
      // total of 250 the restaurant gains 2 visitors this interval. A group other than 1, 2 or 3
      // keeps the unshared amount.
      float x = float(d) * visit_scale_;
      const i32 group = RecipeRes::class_group(i8(firm->cuisine_class));
      // A table summing to 0 gives no share.
      if (group == 1) x *= rest_total ? float(a) / float(rest_total) : 0.0f;
      if (group == 2 || group == 3) x *= cafe_total ? float(b) / float(cafe_total) : 0.0f;
      firm->visitor_fraction += x;
      // Clamped before the cast, as a float outside the i16 range has no defined conversion. The
      // cast drops the fraction, which stays in the carry.
      const i16 n = i16(std::clamp(firm->visitor_fraction, float(-kCountLimit), float(kCountLimit)));
      const i32 r = misc.random(4);
      // A single visitor leaves only when the draw is 0, one time in four; otherwise the carry is
      // left to grow towards a larger party. From 2 upwards the draw no longer matters.
      if ((r != 0 && n < 2) || n <= 0) continue;
      // The upper bound follows the whole visitors at hand, at most 4: n = 3 draws from 0 to 3, n
      // = 9 from 0 to 4.
      const i16 type = n == 1 ? 0 : i16(misc.random_range(0, std::min<i32>(n, 4)));
      const u32 leader = create_party(city->city_no, type, occupier);
      Visitor* v = (*this)[i32(leader)];
      if (!v) continue;
      v->f.target_firm = firm_accepts_walk_ins(occupier) ? occupier : 0;
      // Read before sending, because a failed send deletes the leader and its party.
      const i32 size = party_size(*v);
      if (!walker_array.send_to_restaurant(occupier, leader)) delete_unsent(leader);
      // The party can be larger than the carry, so the result stops at 0: a carry of 2.3 less a
      // party of 4 leaves 0, not -1.7.
      firm->visitor_fraction = std::max(0.0f, firm->visitor_fraction - float(size));
    }
  }
}

void VisitorArray::delete_unsent(u32 leader) {
  Visitor* v = (*this)[i32(leader)];
  if (!v) return;
  if (v->party) {
    // Members go before the leader, whose party holds the list being read. Index 0 is left out
    // because the leader is deleted last, on its own.
    for (i32 i = i32(std::min<u32>(v->party->member_count, VisitorParty::kMaxMembers)) - 1; i >= 1; --i) {
      const u32 m = v->party->members[i].visitor;
      if (Visitor* mv = (*this)[i32(m)]) {
        // Hands a special customer's record back before its visitor disappears; afterwards nobody
        // would know which number to release.
        mv->release_special_customer(0);
        del(m);
      }
    }
  }
  v->release_special_customer(0);
  del(leader);
}

// Counts the city's pedestrians and, on the way, sends home the scripted and special ones that may
// go. Those sent home are not in the result.
i32 VisitorArray::count_pedestrians(City& city) {
  // Only walkers of scripted and special visitors go home here: while none
  // of them may, every listed walker counts.
  if (!plain_passes && !walker_array.flagged_removable(city.city_no)) return i32(city.walkers.size());
  i32 count = 0;
  size_t pos = city.walkers.size();
  while (pos > 0) {
    const u32 n = city.walkers[pos - 1];
    const Walker* w = walker_array[i32(n)];
    const Visitor* v = w ? w->get_visitor() : nullptr;
    if (v && (v->f.scripted || v->f.special_customer) && walker_array.can_remove(n))
      walker_array.send_home(n);
    else
      ++count;
    // Sending one walker home can shorten the list by more than one entry. At position 10, if the
    // list has dropped to 7, the walk goes on at 7 and not past the end.
    pos = std::min(pos - 1, city.walkers.size());
  }
  return count;
}

// Compares each city's pedestrians with its target. A city below it lets waiting visitors out once
// the interval has passed; a city above it sends walkers home at once, with no interval.
void VisitorArray::process_visitors_leave_walker_emitter() {
  load_generation_settings();
  const float depart_interval = setting_real("GVISITOR", "GVISINTR");
  const i32 g = restaurant_rates_[hour_index()];
  if (last_depart_ < 0) last_depart_ = game_clock.minute;
  for (i32 c = city_array.size(); c >= 1; --c) {
    City* city = city_array[c];
    if (!city || city->population == 0) continue;
    i32 count = count_pedestrians(*city);
    // A city without a table entry gets a share of 0 and so a target of 0.
    const CityInfo* info = city_res.has_id(i16(city->city_res_id)) ? &city_res[i16(city->city_res_id)] : nullptr;
    const double share = info ? double(i8(info->walker_share)) : 0.0;
    // Share and hourly rate both act as percentages, hence the two divisions. A population of
    // 50000, share 20, ratio 0.5 and rate 40 give 2000 pedestrians.
    const double raw = std::round(double(city->population) * share * double(pop_ratio_) * g / 100.0 / 100.0);
    // Clamped, not wrapped: a negative target would send the city home.
    const i32 target = i32(std::clamp(raw, 0.0, double(kCountLimit)));
    if (count < target && minutes_since(last_depart_) > depart_interval) {
      // This time is shared by the cities: once one has used the interval, those after it in the
      // loop see no minutes passed and wait for the next.
      last_depart_ = game_clock.minute;
      for (size_t e = city->walker_emitters.size(); e-- > 0;) {
        WalkerEmitter* em = walker_emitter_array[city->walker_emitters[e]];
        if (!em || em->waiting_count() == 0) continue;
        if (count >= target) break;
        i32 pos = em->waiting_count();
        while (pos > 0) {
          Visitor* v = em->get_waiting(pos);
          // Moved on before the tests below, since they use continue and would otherwise meet the
          // same visitor for ever.
          pos = std::min(pos - 1, em->waiting_count());
          if (!v || v->f.walker || v->f.unit || !v->f.emitter || v->party || v->age_class() == 1) continue;
          if (!v->leave_emitter(1)) {
            // Its spawn points stay in view for the rest of this frame:
            // every further visitor would be refused too.
            if (!em->spawn_hidden()) break;
            continue;
          }
          // Read only now, because leave_emitter may have gathered friends into a party.
          const i32 size = party_size(*v);
          // Rolled once and copied to the members, so that the party shares one income class.
          v->roll_income_class();
          const auto settle = [&](Visitor& m) {
            m.f.origin = Visitor::kLocal;
            m.f.income_class = v->f.income_class;
          };
          settle(*v);
          if (v->party)
            for (u32 i = 1; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i)
              if (Visitor* m = (*this)[i32(v->party->members[i].visitor)]) settle(*m);
          count += size;
          // One departure per emitter and pass, which spreads the newcomers over the city's
          // emitters.
          break;
        }
      }
    }
    // The count includes parties that have just left, so a party that carried it past the target
    // is answered here in the same pass.
    if (count > target) cull(*city, count - target);
  }
}

namespace {

// The walkers the cull draws from, in the city's order.
void removable_walkers(const City& city, std::vector<u16>& list) {
  list.clear();
  for (u32 n : city.walkers) {
    if (!walker_array.can_remove(n)) continue;
    // Used without a null check: can_remove must refuse a number that has no walker.
    const Visitor* v = walker_array[i32(n)]->get_visitor();
    // Followers go home with their leader. Listing them too would count a party more than once.
    if (v && !v->f.follower) list.push_back(u16(n));
  }
}

// The pedestrians a walker going home takes along.
i32 walker_party_size(u32 n) {
  const Walker* w = walker_array[i32(n)];
  const Visitor* v = w ? w->get_visitor() : nullptr;
  return v ? party_size(*v) : 1;
}

// Draws without replacement from positions 0..size-1 as removing each draw
// from a plain list would: the r-th position not yet drawn. A few draws
// skip past a sorted list of those taken; many use a Fenwick tree.
class DrawWithoutReplacement {
 public:
  explicit DrawWithoutReplacement(i32 size) : size_(size), remaining_(size) {}
  i32 remaining() const { return remaining_; }
  // Needs r from 0 to remaining() - 1, as it stood before the call, and returns the original
  // position.
  i32 take(i32 r) {
    --remaining_;
    if (taken_.size() >= kListDraws && tree_.empty()) build_tree();
    if (tree_.empty()) {
      auto at = taken_.begin();
      // With positions 2 and 5 taken, r = 4 passes 2 and becomes 5, then passes 5 and becomes 6.
      // The free positions are 0, 1, 3, 4, 6, so 6 is indeed number 4. Inserting there keeps the
      // list sorted.
      for (; at != taken_.end() && *at <= r; ++at) ++r;
      taken_.insert(at, r);
      return r;
    }
    // Finds the longest prefix holding at most r free positions; its length is the answer. With
    // size 4 and position 1 taken, r = 1 skips the first two positions and returns 2.
    i32 at = 0;
    for (i32 step = top_; step > 0; step /= 2)
      if (at + step <= size_ && tree_[size_t(at + step)] <= r) at += step, r -= tree_[size_t(at)];
    // Takes the drawn position out of each tree node that covers it.
    for (i32 i = at + 1; i <= size_; i += i & -i) tree_[size_t(i)] -= 1;
    return at;
  }

 private:
  static constexpr size_t kListDraws = 32;
  void build_tree() {
    tree_.assign(size_t(size_) + 1, 0);
    // Builds the tree in one pass: each node is complete when reached and passes its sum up to its
    // parent.
    for (i32 i = 1; i <= size_; ++i) {
      tree_[size_t(i)] += 1;
      if (const i32 up = i + (i & -i); up <= size_) tree_[size_t(up)] += tree_[size_t(i)];
    }
    for (const i32 t : taken_)
      for (i32 i = t + 1; i <= size_; i += i & -i) tree_[size_t(i)] -= 1;
    top_ = 1;
    while (top_ * 2 <= size_) top_ *= 2;
  }
  i32 size_, remaining_;
  std::vector<i32> taken_;
  std::vector<i32> tree_;
  i32 top_ = 0;
};

}  // namespace

// Both versions filter the same walkers and draw with the same bounds in the same order, so equal
// random numbers send the same walkers home. A change to one must be made in the other.
void VisitorArray::cull(City& city, i32 excess) {
  if (plain_passes) {
    plain_cull(city, excess);
    return;
  }
  removable_walkers(city, cull_list_);
  DrawWithoutReplacement draws(i32(cull_list_.size()));
  walker_array.begin_bulk_removal();
  while (draws.remaining() > 0 && excess >= 1) {
    const u32 n = cull_list_[size_t(draws.take(misc.random(draws.remaining())))];
    // The size is read while the walker still exists. A party may take the excess below 0: 2 less
    // a party of 3 ends the loop at -1.
    excess -= walker_party_size(n);
    walker_array.send_home(n);
  }
  walker_array.end_bulk_removal(city);
  // Emptied but kept as a member, so its storage serves the next cull.
  cull_list_.clear();
}

void VisitorArray::plain_cull(City& city, i32 excess) {
  std::vector<u16> list;
  for (u32 n : city.walkers) {
    const Walker* w = walker_array[i32(n)];
    const Visitor* v = w ? w->get_visitor() : nullptr;
    if (v && !v->f.follower && walker_array.can_remove(n)) list.push_back(u16(n));
  }
  walker_array.begin_bulk_removal();
  while (!list.empty() && excess >= 1) {
    const auto at = list.begin() + misc.random(i32(list.size()));
    const u32 n = *at;
    list.erase(at);
    excess -= walker_party_size(n);
    walker_array.send_home(n);
  }
  walker_array.end_bulk_removal(city);
}

// ---- leaving an emitter ----

u32 Visitor::leave_emitter(u8 depart) {
  WalkerEmitter* em = walker_emitter_array[f.emitter];
  if (em) em->remove_visitor(*this);
  // Without departure the visitor only comes off the waiting list. join_friends uses this for a
  // friend who walks with the leader's party.
  if (!depart) {
    f.emitter = 0;
    return f.walker;
  }
  // Of the five equally likely draws, one gives three friends, one gives two, two give one and one
  // gives none.
  const auto friends_of_draw = [](i32 d) { return d == 0 ? 3 : d == 1 ? 2 : d <= 3 ? 1 : 0; };
  i32 friends = 0;
  if (em && em->f.type == WalkerEmitter::kResidential) {
    const i32 r = misc.random(100);
    if (r > visitor_array.single_adult_) {
      roll_age(0, 0, 0);
      friends = misc.random(2) == 0 ? 1 : 0;
    } else {
      roll_age(0, 100, 0);
      friends = friends_of_draw(misc.random(5));
    }
  } else {
    const i32 d = misc.random(5);
    const i32 r = misc.random(100);
    // With limits of 50 and 20, draws 0 to 50 take the first branch, 51 to 70 the second, and from
    // 71 the age stays as it was.
    if (r <= visitor_array.friends_adult_)
      roll_age(0, 100, 0);
    else if (r <= visitor_array.friends_adult_ + visitor_array.friends_senior_)
      roll_age(0, 0, 0);
    friends = friends_of_draw(d);
  }
  // Must run while f.emitter is still set, as the friends are looked for there.
  if (friends) join_friends(i16(friends));
  // Runs after the friends have joined, because choose_look avoids what other members wear. With
  // no firm given, the expectations become 0.
  const auto refresh = [](Visitor& m) {
    m.set_expectations(0);
    m.choose_look(0);
  };
  refresh(*this);
  if (party)
    for (u32 i = 1; i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i)
      if (Visitor* m = visitor_array[i32(party->members[i].visitor)]) refresh(*m);
  const u16 at = f.emitter;
  f.walker = walker_array.create_at_emitter(at, f.record_no);
  if (f.walker) {
    f.emitter = 0;
    return f.walker;
  }
  // No walker: everyone waits again at the emitter.
  if (party) {
    // Each member drops its pointer before the shared party is deleted, and is put back on the
    // waiting list by number.
    for (u32 i = 1; i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      Visitor* m = visitor_array[i32(party->members[i].visitor)];
      if (!m) continue;
      m->f.emitter = at;
      m->party = nullptr;
      m->f.in_party = m->f.follower = 0;
      if (em) em->add_waiting(m->f.record_no);
    }
    delete party;
    party = nullptr;
  }
  f.in_party = f.follower = 0;
  f.emitter = at;
  if (em) em->add_waiting(f.record_no);
  return 0;
}

void Visitor::join_friends(i16 requested) {
  WalkerEmitter* em = walker_emitter_array[f.emitter];
  if (!em) return;
  i32 k = requested;
  i32 pos = em->waiting_count();
  while (pos > 0 && k > 0) {
    Visitor* other = em->get_waiting(pos);
    if (other && other->f.record_no != f.record_no && !other->party) {
      // leave_emitter finds the waiting list through this field, so it must name the emitter being
      // searched.
      other->f.emitter = f.emitter;
      if (join(*other, VisitorParty::kFriend)) {
        // The type follows the number of friends asked for, even if fewer are found: 1 gives 2, 2
        // gives 3, 3 gives 4.
        party->type = requested == 2 ? 3 : requested == 3 ? 4 : 2;
        other->leave_emitter(0);
        --k;
      }
    }
    // A friend who joined has left the list, so the position is held within its new length.
    pos = std::min(pos - 1, em->waiting_count());
  }
}
