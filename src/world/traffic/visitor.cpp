/*
 * Creates the people who may visit restaurants, groups them into parties, saves and restores them
 * and removes them again. Parties, emitters and cities are handed record numbers, but the party
 * record itself is held by address, and the destructor of a follower leaves it alone. Whoever ends
 * a party therefore clears the followers' pointers before the record is freed, as wait_at_emitter
 * and del do. New visitors get origin first, then income class, then look, since each later step
 * builds on the earlier ones. In a save each member carries its own party copy, and read compares
 * these copies before joining the members to one record again.
 */
#include "world/traffic/visitor.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/misc.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "platform/ascii_text.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

VisitorArray visitor_array;

// clang-format off
#define KV_PARTY_LAYOUT(F, Z) \
  F(0, member_count) \
  F(4, members[0].role) F(5, members[0].visitor) F(9, members[1].role) F(10, members[1].visitor) \
  F(14, members[2].role) F(15, members[2].visitor) F(19, members[3].role) F(20, members[3].visitor) \
  F(24, type) F(25, meal_counter)
// The offsets are packed without gaps, so a changed field size moves everything after it: name
// starts at 23 and takes 33 bytes, script starts at 56 and takes 261, and the look at 336 takes 19
// to end at 355.
#define KV_VISITOR_LAYOUT(F, Z) \
  F(0, record_no) F(4, unit) F(6, walker) F(10, city) F(12, home_emitter) F(14, reserved) \
  F(16, emitter) F(18, income_class) F(19, origin) F(20, age) F(22, gender) F(23, name) \
  F(56, script) F(317, script_changed) F(318, special_customer) F(320, will_go) F(321, target_firm) \
  F(323, scripted) F(324, party_slot) F(328, follower) F(329, in_party) F(330, recipe_class_wish) \
  F(331, quality_expectation) F(332, budget_level) F(334, desired_recipe) KV_UNIT_LOOK_AT(F, 336, look.)
// clang-format on
#define KV_LOOK_LAYOUT(F, Z) KV_UNIT_LOOK_AT(F, 0, )
KV_RECORD_DEFINE(UnitLook, UnitLook::kSize, KV_LOOK_LAYOUT)
KV_RECORD_DEFINE(VisitorParty, VisitorParty::kSize, KV_PARTY_LAYOUT)
KV_RECORD_DEFINE(VisitorFields, VisitorFields::kSize, KV_VISITOR_LAYOUT)

namespace {

// The position in this list is the income class number, and roll_income_class uses the same number
// as index into the city's shares, so the order must not change.
constexpr const char* kLocalClassNames[Visitor::kLocalClasses] = {
    "LOCAL_PREMIUM", "LOCAL_UPPER_PREMIUM", "LOCAL_UPPER", "LOCAL_UPPER_MIDDLE",
    "LOCAL_MIDDLE",  "LOCAL_LOWER_MIDDLE",  "LOCAL_LOWER"};
// Tourist classes count from 0 again, so a class number means something only together with the
// origin.
constexpr const char* kTouristClassNames[Visitor::kTouristClasses] = {"TOURIST_PREMIUM", "TOURIST_UPPER",
                                                                      "TOURIST_MIDDLE", "TOURIST_LOWER"};

void copy_text(char* dest, i32 size, const char* text) {
  // A text that does not fit with its closing zero is dropped whole, not cut, and the old content
  // stays. A field of 33 bytes takes at most 32 characters.
  if (!text || i32(std::strlen(text)) >= size) return;
  std::memcpy(dest, text, std::strlen(text) + 1);
}

}  // namespace

// ---- party ----

bool VisitorParty::append(u8 role, u32 visitor) {
  if (member_count >= u32(kMaxMembers)) return false;
  members[member_count].role = role;
  members[member_count].visitor = visitor;
  ++member_count;
  return true;
}

void VisitorParty::remove(u32 visitor) {
  // The bound keeps the loops inside the four slots even if the count were larger.
  const u32 n = std::min<u32>(member_count, u32(kMaxMembers));
  for (u32 i = 0; i < n; ++i)
    if (members[i].visitor == visitor) {
      // Taking 12 out of 11, 12, 13 moves 13 to index 1, empties index 2 and leaves a count of 2.
      for (u32 j = i + 1; j < n; ++j) members[j - 1] = members[j];
      // The freed slot is reset because operator== compares all four slots, used or not.
      members[n - 1] = Member{};
      --member_count;
      return;
    }
}

bool VisitorParty::operator==(const VisitorParty& o) const {
  // The packed images are compared rather than the structs, whose padding bytes may differ between
  // equal parties.
  u8 a[kSize], b[kSize];
  to_image(a);
  o.to_image(b);
  return std::memcmp(a, b, kSize) == 0;
}

bool VisitorParty::read_checked(ByteReader& r) {
  // Read into a local first, so a refused record leaves this party as it was. Type 0, which a
  // party has until its type is set, is refused too.
  VisitorParty in;
  if (!in.read(r)) return false;
  if (in.member_count < 1 || in.member_count > u32(kMaxMembers) || in.type < kCouple || in.type > kAdultChild)
    return false;
  *this = in;
  return true;
}

// ---- visitor ----

i32 VisitorArray::will_go_percent() {
  // The value is fixed at the first call, so the table must be loaded before the first visitor is
  // made.
  static const i32 percent = gameplay_int(game_play_res.value("GVISITOR", "will/go"));
  return percent;
}

void Visitor::init(u16 city) {
  f.city = city;
  f.will_go = misc.random(100) > VisitorArray::will_go_percent() ? 0 : 1;
  f.in_party = 0;
  f.follower = 0;
  roll_age(33, 33, 0);
}

void Visitor::deinit() {
  // Only a visitor that is not a follower frees the party, so the follower flag must still belong
  // to the same party when this runs.
  if (!f.follower && party) delete party;
  party = nullptr;
}

void Visitor::roll_age(i16 child_share, i16 adult_share, u8 gender) {
  f.gender = gender ? i8(gender) : (misc.random(2) == 1 ? i8(kMale) : i8(kFemale));
  const i32 r = misc.random(100) + 1;
  // The shares are percentages and seniors get what is left: with 33 and 33, a draw of 1 to 33 is
  // a child, 34 to 66 an adult and 67 or more a senior. The ages drawn fit the borders 16 and 50
  // of age_class.
  if (r <= child_share)
    f.age = i16(misc.random(16));
  else if (r <= child_share + adult_share)
    f.age = i16(16 + misc.random(34));
  else
    f.age = i16(50 + misc.random(50));
}

i32 Visitor::age_class() const { return f.age < 16 ? 1 : f.age < 50 ? 2 : 3; }

void Visitor::roll_income_class() {
  i32 r = misc.random(100);
  const City* c = city_array[f.city];
  // Without a live city or its table entry the income class stays as it was.
  if (!c || !city_res.has_id(c->city_res_id)) return;
  const CityInfo& info = city_res[c->city_res_id];
  // The origin picks the table, so it must be set before this call.
  const u8* shares = f.origin == kTourist ? info.tourist_shares : info.local_shares;
  const i32 n = class_count(f.origin);
  for (i32 i = 0; i < n; ++i) {
    // Each class takes its share off the draw until the rest falls inside one. With shares 10, 20
    // and 70, a draw of 25 fails the first, leaves 15, and 15 is below 20, so the class is 1. If
    // the shares add up to less than the draw, the class is unchanged.
    if (r < i32(shares[i])) {
      f.income_class = i8(i);
      return;
    }
    r -= shares[i];
  }
}

void Visitor::set_name(const char* text) { copy_text(f.name, VisitorFields::kNameSize, text); }

void Visitor::set_script(const char* text) {
  // The length is tested here as well as in copy_text, so that script_changed is not set for a
  // text that would be dropped.
  if (!text || i32(std::strlen(text)) >= VisitorFields::kScriptSize) return;
  copy_text(f.script, VisitorFields::kScriptSize, text);
  f.script_changed = 1;
}

Visitor* Visitor::get_party_leader() const {
  if (!f.in_party || !party) return nullptr;
  // Members are found by number, not by comparing addresses, so this also works while a follower
  // still has its own party copy during a load. A leader gets itself as the answer.
  for (u32 i = 0; i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
    Visitor* m = visitor_array[i32(party->members[i].visitor)];
    if (m && !m->f.follower) return m;
  }
  return nullptr;
}

void Visitor::wait_at_emitter(u16 emitter) {
  f.emitter = emitter;
  if (WalkerEmitter* e = walker_emitter_array[emitter]) e->add_waiting(f.record_no);
  // A leader that goes back to waiting dissolves its party, while a follower leaves the party
  // alone. The followers are only released here, not put on the emitter's list.
  if (f.in_party && !f.follower && party) {
    for (u32 i = 0; i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      Visitor* m = visitor_array[i32(party->members[i].visitor)];
      if (!m || m == this || !m->f.follower) continue;
      // The pointers go before the record is deleted below, or the followers would keep the
      // address of freed memory.
      m->party = nullptr;
      m->f.follower = 0;
      m->f.in_party = 0;
    }
    delete party;
    party = nullptr;
    f.in_party = 0;
  }
  f.walker = 0;
}

bool Visitor::join(Visitor& other, u8 role) {
  // The other visitor must be without a party, and a follower cannot bring anyone in, only the
  // leader or a single visitor.
  if (&other == this || other.party || (party && f.follower)) return false;
  if (!party) {
    // The new party has type 0 until the calling join_as method sets it. Its leader entry leaves
    // three places, so the append below can fail only for a party that existed before.
    party = new VisitorParty();
    party->append(VisitorParty::kLeader, f.record_no);
    f.in_party = 1;
    f.follower = 0;
  }
  if (!party->append(role, other.f.record_no)) return false;
  other.party = party;
  other.f.in_party = 1;
  other.f.follower = 1;
  return true;
}

bool Visitor::join_as_partner(Visitor& other) {
  if (other.age_class() != age_class() || other.f.gender == f.gender) return false;
  // The old type is taken before join, which may create the party, and decides the new one: an
  // adult with a child becomes a couple with a child, anything else a couple.
  const u8 old_type = party ? party->type : 0;
  if (!join(other, VisitorParty::kPartner)) return false;
  party->type = old_type == VisitorParty::kAdultChild ? VisitorParty::kCoupleChild : VisitorParty::kCouple;
  return true;
}

bool Visitor::join_as_child(Visitor& other) {
  if (other.age_class() != 1) return false;
  const u8 old_type = party ? party->type : 0;
  if (!join(other, other.f.gender == kMale ? VisitorParty::kSon : VisitorParty::kDaughter)) return false;
  // A couple (1) becomes a couple with a child (5), then with children (6). Any other start, also
  // a single adult who already has a child, gives type 7.
  party->type = old_type == VisitorParty::kCouple        ? VisitorParty::kCoupleChild
                : old_type == VisitorParty::kCoupleChild ? VisitorParty::kCoupleChildren
                                                         : VisitorParty::kAdultChild;
  return true;
}

bool Visitor::join_as_friend(Visitor& other, i32 wanted_class) {
  if (wanted_class != 0 && other.age_class() != wanted_class) return false;
  const u8 old_type = party ? party->type : 0;
  if (!join(other, VisitorParty::kFriend)) return false;
  // Types go from 2 to 3 to 4 as friends are added. A fifth member is refused by join above, so
  // the type is never raised past the places there are.
  party->type = old_type == VisitorParty::kTwoFriends     ? VisitorParty::kThreeFriends
                : old_type == VisitorParty::kThreeFriends ? VisitorParty::kFourFriends
                                                          : VisitorParty::kTwoFriends;
  return true;
}

// The number restarts for tourists: "TOURIST_UPPER" and "LOCAL_UPPER_PREMIUM" both give 1, so the
// caller needs the origin as well. Case is ignored, and null or an unknown name gives -1.
i32 Visitor::income_class_from_name(const char* text) {
  if (!text) return -1;
  for (i32 i = 0; i < kLocalClasses; ++i)
    if (equal_nocase(text, kLocalClassNames[i])) return i;
  for (i32 i = 0; i < kTouristClasses; ++i)
    if (equal_nocase(text, kTouristClassNames[i])) return i;
  return -1;
}

i32 Visitor::origin_from_name(const char* text) {
  if (!text) return -1;
  if (equal_nocase(text, "LOCAL")) return kLocal;
  if (equal_nocase(text, "TOURIST")) return kTourist;
  return -1;
}

void Visitor::write_record(ByteWriter& w) const {
  // The mark for a following party copy is set in a local copy, so the live record keeps its own
  // party_slot.
  VisitorFields out = f;
  out.party_slot = party ? 1 : 0;
  out.write(w);
  if (party) party->write(w);
}

bool Visitor::read_record(ByteReader& r) {
  VisitorFields in;
  if (!in.read(r)) return false;
  if (in.gender < kMale || in.gender > kFemale || in.origin > kTourist || in.party_slot > 1) return false;
  // Tested after the origin, which decides whether 7 or 4 classes are allowed.
  if (in.income_class < 0 || in.income_class >= class_count(in.origin)) return false;
  VisitorParty* copy = nullptr;
  if (in.party_slot) {
    copy = new VisitorParty();
    if (!copy->read_checked(r)) {
      delete copy;
      return false;
    }
  }
  // Nothing of this visitor has changed up to here, so a refused record leaves it intact. The old
  // party must go before the fields are replaced, because deinit decides by the old follower flag
  // whether to free it.
  deinit();
  f = in;
  f.party_slot = 0;
  // The saved bytes may fill the whole field, and later code relies on a closing zero.
  f.name[VisitorFields::kNameSize - 1] = 0;
  f.script[VisitorFields::kScriptSize - 1] = 0;
  f.look.model = model_res.fit_body(f.look.model, f.look.model_class);
  f.look.model_set = model_res.fit_head(f.look.model_set, f.look.model_class);
  party = copy;
  return true;
}

// ---- array ----

u32 VisitorArray::add(u16 city) {
  // The city's own visitor list is not touched here; add_local and create_party enter the number
  // there.
  Visitor* v = new Visitor();
  const u32 recno = u32(visitors_.add(v));
  v->f.record_no = recno;
  v->init(city);
  return recno;
}

void VisitorArray::del(u32 recno) {
  Visitor* v = visitors_.get(i32(recno));
  if (!v) return;
  // Followers would keep the address of the party record the leader frees.
  if (v->party && !v->f.follower) {
    for (u32 i = 0; i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
      Visitor* m = visitors_.get(i32(v->party->members[i].visitor));
      // Only members that still hold this very party are released, as a number in the list could
      // name someone who has none or another.
      if (m && m != v && m->party == v->party) {
        m->party = nullptr;
        m->f.follower = m->f.in_party = 0;
      }
    }
  }
  // A follower leaves its party's list: its number soon names another
  // visitor, whom the party would wait for at the door or count as its own.
  if (v->party && v->f.follower) v->party->remove(recno);
  if (City* c = city_array[v->f.city]) c->remove_visitor(recno);
  visitors_.remove(i32(recno));
  // For a leader the destructor frees the party here, after its followers have let go of it.
  delete v;
}

void VisitorArray::deinit() {
  // Followers need no release first: the destructor reads only the visitor's own follower flag,
  // never the shared party, so a leader may go before them. The cities' visitor lists are left as
  // they are.
  for (i32 n = visitors_.size(); n >= 1; --n) {
    Visitor* v = visitors_.get(n);
    if (!v) continue;
    visitors_.remove(n);
    delete v;
  }
  visitors_.slots().clear(1);
}

u32 VisitorArray::add_local(u16 city) {
  const u32 recno = add(city);
  if (City* c = city_array[city]) c->add_visitor(recno);
  Visitor* v = visitors_.get(i32(recno));
  v->f.origin = Visitor::kLocal;
  // Needs both the city set by add and the origin set just above.
  v->roll_income_class();
  return recno;
}

u32 VisitorArray::create_party(u16 city, i16 type, u16 firm) {
  if (type == -1) type = i16(misc.random(5));
  // Refused before any visitor is made, so a 0 leaves nothing behind.
  if (type < 0 || type > 4) return 0;
  const u32 first_no = add_local(city);
  Visitor* first = visitors_.get(i32(first_no));
  u32 members[VisitorParty::kMaxMembers] = {first_no};
  i32 count = 1;
  if (type >= 1) {
    first->party = new VisitorParty();
    first->party->append(VisitorParty::kLeader, first_no);
    first->party->type = u8(type);
    first->f.in_party = 1;
    // Type 1 is a couple and adds one partner; types 2 to 4 are also the number of friends, so
    // type 4 adds three and just fills the four places.
    const i32 more = type == 1 ? 1 : type - 1;
    for (i32 i = 0; i < more; ++i) {
      const u32 no = add(city);
      Visitor* m = visitors_.get(i32(no));
      if (type == 1) {
        m->f.gender = first->f.gender == Visitor::kMale ? Visitor::kFemale : Visitor::kMale;
        const i32 step = misc.random(5);
        // A partner is never younger than a newborn.
        const i32 age = first->f.gender == Visitor::kMale ? first->f.age - step : first->f.age + step;
        m->f.age = i16(age < 0 ? 0 : age);
      }
      m->party = first->party;
      m->f.in_party = 1;
      m->f.follower = 1;
      m->f.origin = first->f.origin;
      // Followers take the leader's class instead of rolling their own, so a party has one origin
      // and one income class.
      m->f.income_class = first->f.income_class;
      first->party->append(type == 1 ? VisitorParty::kPartner : VisitorParty::kFriend, no);
      // The first visitor was listed by add_local, but add lists nobody, so each further member is
      // entered here.
      if (City* c = city_array[city]) c->add_visitor(no);
      members[count++] = no;
    }
  }
  // Runs once the party, ages and classes are settled. Without a restaurant (firm 0) the
  // expectations are not set.
  for (i32 i = 0; i < count; ++i) {
    Visitor* m = visitors_.get(i32(members[i]));
    if (firm) m->set_expectations(firm);
    m->choose_look(1);
  }
  return first_no;
}

void VisitorArray::create_scripted_visitor(u16 city, u8 origin, u8 income_class, u16 age, u8 gender, const char* name,
                                           const char* script, u16 firm, u16 model_class, u16 look_1, u16 look_2,
                                           u16 look_3) {
  // Type 0 makes a single visitor without a party record, with a rolled class and look that the
  // values below may replace.
  const u32 no = create_party(city, 0, firm);
  Visitor* v = visitors_.get(i32(no));
  if (!v) return;
  // Values outside the tables keep the rolled ones, so no table is indexed
  // with them later.
  if (origin <= Visitor::kTourist) v->f.origin = origin;
  if (i32(income_class) < Visitor::class_count(v->f.origin)) v->f.income_class = i8(income_class);
  // A class rolled for a local can be too high for a tourist: with a rolled 5 and a refused
  // argument, 5 is outside the four tourist classes and becomes 0.
  if (v->f.income_class >= Visitor::class_count(v->f.origin)) v->f.income_class = 0;
  // A larger value would turn negative in the signed 16-bit field.
  if (age <= 0x7FFF) v->f.age = i16(age);
  if (gender == Visitor::kMale || gender == Visitor::kFemale) v->f.gender = i8(gender);
  v->set_name(name);
  v->set_script(script);
  v->f.target_firm = firm;
  v->f.scripted = 1;
  UnitLook& look = v->f.look;
  switch (model_class) {
    // These classes use one unique model, so the separate head and body numbers are cleared and
    // look_2 is ignored.
    case 1:
    case 6:
      look.model_class = model_class;
      look.unique_model = look_1;
      look.model_set = look.model = look.random_texture_2 = 0;
      break;
    // These classes combine a head from look_1 with a body from look_2 and have no unique model.
    case 2:
    case 5:
    case 7:
    case 10:
      look.model_class = model_class;
      look.model_set = look_1;
      look.model = look_2;
      look.unique_model = 0;
      break;
    default:
      // With any other class the visitor stays in the city with its name, script and chosen look,
      // but is not sent off.
      return;
  }
  look.kept = look_3;
  // With a look it walks to its restaurant.
  if (firm) walker_array.send_to_restaurant(firm, no);
}

void VisitorArray::clear_targets() {
  visitors_.for_each([](i32, Visitor& v) { v.f.target_firm = 0; });
}

namespace {
constexpr SlotFrame kVisitorFrame{4};
}  // namespace

// Each slot is reckoned at 8 + 355 + 27 = 390 bytes, so 1000 slots reserve 390,064. Visitors
// without a party use less.
bool VisitorArray::write(ByteWriter& w) const {
  // The largest section of a save: its room taken at once, each record's
  // image then written straight into it.
  w.reserve_more(size_t(visitors_.size()) * (8 + VisitorFields::kSize + VisitorParty::kSize) + 64);
  if (!visitors_.write_frame(w, kVisitorFrame, [&](const Visitor& v) { v.write_record(w); })) return false;
  // The generation's and the departures' clocks (minutes of the day; -1
  // before the first run), so that the next parties come when they would.
  w.put_f32(last_generate_);
  w.put_f32(last_depart_);
  return true;
}

bool VisitorArray::read(ByteReader& r) {
  // The present visitors go first, so a failed read ends with an empty array and not with the old
  // one.
  deinit();
  bool good = visitors_.read_frame(
      r, kVisitorFrame,
      [&](i32, u16) -> Visitor* {
        auto v = std::make_unique<Visitor>();
        // A refused visitor is freed by the unique_ptr; a good one is handed over to the array.
        return v->read_record(r) ? v.release() : nullptr;
      },
      [](const Visitor& v) { return i64(v.f.record_no); });
  // Followers share their leader's party record; their own copies must
  // match it (get_party_leader reads the follower's own copy) and list
  // them, or the leader leaving would not let go of them.
  for (i32 n = 1; good && n <= visitors_.size(); ++n) {
    // This pass only checks, as every follower must still have its own copy for the comparison.
    // Sharing begins in the next pass.
    Visitor* v = visitors_.get(n);
    if (!v || !v->f.follower) continue;
    Visitor* leader = v->party ? v->get_party_leader() : nullptr;
    if (!leader || leader == v || !leader->party || !(*leader->party == *v->party)) good = false;
    bool listed = false;
    for (u32 i = 0; good && i < v->party->member_count && i < u32(VisitorParty::kMaxMembers); ++i)
      listed = listed || v->party->members[i].visitor == u32(n);
    good = good && listed;
  }
  visitors_.for_each([&](i32, Visitor& v) {
    if (!v.f.follower) return;
    // The leader is looked up before the delete, because the search reads the follower's own copy.
    Visitor* leader = good ? v.get_party_leader() : nullptr;
    // A follower's destructor does not free its party, so the copy has to be freed here, also when
    // the read has failed.
    delete v.party;
    v.party = leader ? leader->party : nullptr;
  });
  const float generated = r.take_f32(), departed = r.take_f32();
  // Short data shows in the reader's state, and a clock that is not finite is refused as well.
  good = good && r.ok() && std::isfinite(generated) && std::isfinite(departed);
  if (!good) {
    deinit();
    return false;
  }
  // The clocks are taken over only on success; a refused read leaves their former values.
  last_generate_ = generated;
  last_depart_ = departed;
  return true;
}
