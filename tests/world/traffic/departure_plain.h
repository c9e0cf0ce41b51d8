#pragma once
// A visitor leaving its walker emitter as first written, kept to check the
// waiting lists whose visitors know their slots against: the visitor and
// each friend found by a scan of the list from its end.
#include <algorithm>
#include <vector>

#include "core/misc.h"
#include "game/tables/game_play_res.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace roadtest {

inline u32 literal_leave_emitter(Visitor& v, u8 depart);

// Visitor::join_friends as first written, over the list's positions.
inline void literal_join_friends(Visitor& v, i16 requested) {
  WalkerEmitter* em = walker_emitter_array[v.f.emitter];
  if (!em) return;
  i32 k = requested;
  for (i32 pos = em->waiting_count(); pos > 0 && k > 0; pos = std::min(pos - 1, em->waiting_count())) {
    Visitor* other = em->get_waiting(pos);
    if (!other || other->f.record_no == v.f.record_no || other->party) continue;
    other->f.emitter = v.f.emitter;
    if (!v.join_as_friend(*other, 0)) continue;
    v.party->type = requested == 2 ? 3 : requested == 3 ? 4 : 2;
    literal_leave_emitter(*other, 0);
    --k;
  }
}

// Visitor::leave_emitter as first written: the visitor found by a scan of
// its emitter's list from the end.
inline u32 literal_leave_emitter(Visitor& v, u8 depart) {
  WalkerEmitter* em = walker_emitter_array[v.f.emitter];
  if (em)
    for (i32 i = em->waiting_count(); i >= 1; --i)
      if (em->waiting_no(i) == v.f.record_no) {
        em->remove_waiting(i);
        break;
      }
  if (!depart) {
    v.f.emitter = 0;
    return v.f.walker;
  }
  const auto setting = [](const char* key) { return gameplay_int(game_play_res.value("GVISITOR", key)); };
  const auto friends_of = [](i32 d) { return d == 0 ? 3 : d == 1 ? 2 : d <= 3 ? 1 : 0; };
  i32 friends = 0;
  if (em && em->f.type == WalkerEmitter::kResidential) {
    if (misc.random(100) > setting("single/a")) {
      v.roll_age(0, 0, 0);
      friends = misc.random(2) == 0 ? 1 : 0;
    } else {
      v.roll_age(0, 100, 0);
      friends = friends_of(misc.random(5));
    }
  } else {
    const i32 d = misc.random(5), r = misc.random(100);
    if (r <= setting("2fri/a"))
      v.roll_age(0, 100, 0);
    else if (r <= setting("2fri/a") + setting("2fri/s"))
      v.roll_age(0, 0, 0);
    friends = friends_of(d);
  }
  if (friends) literal_join_friends(v, i16(friends));
  std::vector<Visitor*> members{&v};
  for (u32 i = 1; v.party && i < v.party->member_count; ++i)
    if (Visitor* m = visitor_array[i32(v.party->members[i].visitor)]) members.push_back(m);
  for (Visitor* m : members) {
    m->set_expectations(0);
    m->choose_look(0);
  }
  const u16 at = v.f.emitter;
  v.f.walker = walker_array.create_at_emitter(at, v.f.record_no);
  if (v.f.walker) {
    v.f.emitter = 0;
    return v.f.walker;
  }
  for (Visitor* m : members) {
    if (m != &v) m->party = nullptr;
    m->f.in_party = m->f.follower = 0;
    m->f.emitter = at;
  }
  delete v.party;
  v.party = nullptr;
  for (size_t i = 1; i < members.size(); ++i)
    if (em) em->add_waiting(members[i]->f.record_no);
  if (em) em->add_waiting(v.f.record_no);
  return 0;
}

}  // namespace roadtest
