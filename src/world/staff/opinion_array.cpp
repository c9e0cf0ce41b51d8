/*
 * Records what customers say about a restaurant and picks the wording. form_opinion files a
 * provisional opinion, lets the conditions choose its variant and keeps it only if it is more
 * serious than the customer's earlier one of the same id. The record number ties the slot array to
 * the lists of the customer and the restaurant, so del takes it out of both before freeing. An
 * opinion that names a staff member needs set_judged_staff called first. Loading builds the
 * section aside and replaces the array only after the checks have passed.
 */
#include "world/staff/opinion_array.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/misc.h"
#include "game/tables/beverage_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/opinion_res.h"
#include "game/tables/unit_res.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_cond.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

OpinionArray opinion_array;

// The fields are packed without gaps, which puts customer at the odd offset 5, and the four bytes
// of text_word end at 13. own_text is outside the layout and is written after it.
#define KV_OPINION_LAYOUT(F, Z) \
  F(0, opinion_id)              \
  F(2, record_no)               \
  F(4, sub_opinion)             \
  F(5, customer)                \
  F(7, firm)                    \
  F(9, text_word)
KV_RECORD_DEFINE(Opinion, Opinion::kSize, KV_OPINION_LAYOUT)

namespace {

Firm* opinion_firm(i32 recno) {
  Occupier* o = occupier_array[recno];
  return o ? o->as_firm() : nullptr;
}

UnitCustomer* opinion_customer(i32 recno) {
  Unit* u = unit_array[recno];
  return u ? u->as_customer() : nullptr;
}

// The opinions that name what the customer is being served, its restaurant's
// kind or the staff member judged.
constexpr i16 kCourseOpinions[] = {9, 26};
constexpr i16 kKindOpinion = 18;
constexpr i16 kStaffOpinion = 33;

// The name of the customer's current course: the restaurant's recipe for a
// dish, the beverage table's name for a drink; null without one.
const char* current_course_name(const UnitCustomer& customer) {
  const i32 i = customer.find_course(Course::kOrdered);
  if (!i) return nullptr;
  const Course& c = customer.course(i);
  // An active course is a dish whose item is a recipe_array record; for a drink the same field is
  // a beverage_res id.
  if (c.is_active()) {
    const Recipe* r = recipe_array[c.item];
    return r ? r->name : nullptr;
  }
  return beverage_res.has_id(c.item) ? beverage_res[c.item].name : nullptr;
}

}  // namespace

// ---- Opinion ----

void Opinion::set(i16 id, i16 customer_recno, i16 firm_recno) {
  opinion_id = id;
  customer = customer_recno;
  firm = firm_recno;
}

void Opinion::choose(UnitCustomer& unit) {
  // The result replaces the earlier variant, and 0 means that no condition held, which callers
  // take as a reason to delete the opinion.
  sub_opinion = OpinionRes::choose_sub_opinion(
      opinion_res[opinion_id], [&](const SubOpinionInfo& sub) { return OpinionCond::evaluate(sub, unit); });
}

const SubOpinionInfo* Opinion::get_sub_opinion() const {
  if (sub_opinion < 1 || opinion_id < 1 || opinion_id > opinion_res.count) return nullptr;
  const OpinionInfo& info = opinion_res[opinion_id];
  return sub_opinion <= info.sub_count ? &info.sub_opinion(sub_opinion) : nullptr;
}

i8 Opinion::seriousness() const {
  const SubOpinionInfo* sub = get_sub_opinion();
  return sub ? sub->seriousness : 0;
}

const char* Opinion::get_text() const {
  // The pointer leads into own_text or into the catalogue, so it must not be kept across a change
  // of the own text.
  if (!own_text.empty()) return own_text.c_str();
  const SubOpinionInfo* sub = get_sub_opinion();
  return sub ? sub->text : "";
}

void Opinion::set_text(const char* format, std::initializer_list<const char*> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = format; *p; ++p) {
    // "The %s was cold" with "Soup" gives "The Soup was cold". A null text fills its placeholder
    // with nothing, and once the texts run out a further "%s" is copied as written.
    if (p[0] == '%' && p[1] == 's' && next != args.end()) {
      out += *next ? *next : "";
      ++next;
      ++p;
      continue;
    }
    out += *p;
  }
  // collapse_spaces edits a zero-terminated buffer in place, hence the copy; own_text then takes
  // what stands before the first zero.
  std::vector<char> text(out.begin(), out.end());
  text.push_back(0);
  Misc::collapse_spaces(text.data(), i32(text.size()));
  own_text = text.data();
  text_word = own_text.empty() ? 0 : 1;
}

void Opinion::free_text() {
  own_text.clear();
  text_word = 0;
}

// ---- OpinionArray ----

void OpinionArray::deinit() {
  for (i32 recno = records_.size(); recno >= 1; --recno) delete records_.get(recno);
  records_.slots().clear(1);
}

i32 OpinionArray::add(i32 id, i32 customer_recno, i32 firm_recno) {
  // The record number is a signed 16-bit field of the opinion and of its
  // saved form, and freed slots are filled first: with every number taken,
  // nothing more is recorded (a wrapped number named no opinion, and the
  // customer's next opinion was read through it).
  if (records_.live_count() >= kMaxRecord) return 0;
  auto* o = new Opinion;
  o->set(i16(id), i16(customer_recno), i16(firm_recno));
  const i32 recno = records_.add(o);
  o->record_no = i16(recno);
  // Listed only after filing, since the lists hold the record number. A number that names no
  // restaurant or no customer skips that list, and the opinion is still recorded.
  if (Firm* firm = opinion_firm(firm_recno)) firm->add_opinion(u32(recno));
  if (UnitCustomer* c = opinion_customer(customer_recno)) c->add_opinion(u16(recno));
  return recno;
}

void OpinionArray::del(i32 recno) {
  Opinion* o = records_.get(recno);
  if (!o) return;
  // Both lists are cleared before the slot is freed: freed numbers are given out again, and one
  // left behind would come to name another opinion.
  if (Firm* firm = opinion_firm(o->firm))
    for (i32 i = firm->get_opinion_count(); i >= 1; --i)
      if (firm->get_opinion_recno(i) == u32(recno)) {
        firm->del_opinion(i);
        break;
      }
  if (UnitCustomer* c = opinion_customer(o->customer))
    for (i32 i = c->opinion_count(); i >= 1; --i)
      if (c->opinion_at(i) == u16(recno)) {
        c->remove_opinion(i);
        break;
      }
  records_.remove(recno);
  delete o;
}

i32 OpinionArray::form_opinion(i32 id, UnitCustomer& customer) {
  if (customer.is_scripted()) return 0;
  // The ids are fixed in the callers; a catalogue without one records none.
  if (id < 1 || id > opinion_res.count) return 0;
  Firm* firm = customer.get_firm();
  if (!firm) return 0;
  const OpinionInfo& info = opinion_res[i16(id)];
  i8 top = 0;
  // The highest seriousness this opinion can reach; an earlier record already at that level cannot
  // be beaten, so nothing is formed below.
  for (i8 n = 1; n <= info.sub_count; ++n) top = std::max(top, info.sub_opinion(n).seriousness);

  i32 earlier = 0;
  for (i32 i = customer.opinion_count(); i >= 1; --i) {
    const Opinion* o = records_.get(customer.opinion_at(i));
    if (!o || o->opinion_id != id) continue;
    if (o->seriousness() == top) return 0;
    earlier = o->record_no;
    break;
  }

  // The new opinion has to exist before its variant can be chosen, so for a moment it stands
  // beside the earlier one in both lists.
  const i32 recno = add(id, customer.f.record_no, firm->record_no);
  if (!recno) return 0;
  Opinion& fresh = *records_.get(recno);
  fresh.choose(customer);
  const i8 serious = fresh.seriousness();
  // Only a strictly more serious variant replaces the earlier one: with 2 on record, a new 2 is
  // deleted again, while a new 3 stays and the old record goes.
  if (!fresh.sub_opinion || (earlier && records_.get(earlier)->seriousness() >= serious)) {
    del(recno);
    return 0;
  }
  if (earlier) del(earlier);
  // The result is not needed, because get_text falls back on the catalogue's text when no own text
  // was set.
  fill_text(recno, customer);
  // Counted for a replacement too, so a customer whose opinion grows worse adds a complaint each
  // time.
  firm->add_complaint(serious);
  return recno;
}

bool OpinionArray::fill_text(i32 recno, UnitCustomer& customer) {
  Opinion* o = records_.get(recno);
  const SubOpinionInfo* sub = o ? o->get_sub_opinion() : nullptr;
  if (!sub) return false;
  const i16 id = o->opinion_id;
  if (std::find(std::begin(kCourseOpinions), std::end(kCourseOpinions), id) != std::end(kCourseOpinions)) {
    const char* name = current_course_name(customer);
    // Returning false here and below leaves own_text as it was.
    if (!name) return false;
    o->set_text(sub->text, {name});
    return true;
  }
  if (id == kKindOpinion) {
    const Firm* firm = opinion_firm(o->firm);
    if (!firm || firm->firm_kind >= firm_res.count()) return false;
    o->set_text(sub->text, {firm_res[firm->firm_kind].name});
    return true;
  }
  if (id == kStaffOpinion) {
    Unit* unit = judged_staff();
    const UnitStaff* staff = unit ? unit->as_staff() : nullptr;
    if (!staff || !unit_res.has_id(staff->f.unit_type)) return false;
    // The order matters: the first placeholder takes the name of the unit type, the second the
    // staff member's own name.
    o->set_text(sub->text, {unit_res.get_name(staff->f.unit_type, staff->get_gender()), staff->get_name()});
    return true;
  }
  return false;
}

void OpinionArray::reevaluate(i32 class_id, i32 type_id, i32 except_id) {
  // del frees only the slot being visited, so the downward walk can go on after it.
  for (i32 recno = records_.size(); recno >= 1; --recno) {
    Opinion* o = records_.get(recno);
    if (!o || (except_id && o->opinion_id == except_id)) continue;
    if (o->opinion_id < 1 || o->opinion_id > opinion_res.count) continue;
    const OpinionInfo& info = opinion_res[o->opinion_id];
    if ((type_id && info.type_id != type_id) || (class_id && info.class_id != class_id)) continue;
    UnitCustomer* c = opinion_customer(o->customer);
    // Without a customer there is nothing to test the conditions on, so the opinion keeps its
    // variant.
    if (!c) continue;
    o->choose(*c);
    if (!o->sub_opinion) del(recno);
  }
}

void OpinionArray::unlink_customer(i32 unit_recno) {
  // Must run while the unit is still in unit_array, because its opinions are found through its own
  // list. They stay on record for the restaurant.
  const UnitCustomer* c = opinion_customer(unit_recno);
  if (!c) return;
  for (i32 i = c->opinion_count(); i >= 1; --i)
    if (Opinion* o = records_.get(c->opinion_at(i))) o->customer = 0;
}

void OpinionArray::write(ByteWriter& w) const {
  records_.write_slots(w, [&](const Opinion& o) {
    // Written from a copy so that text_word follows the text actually held. An own text of 20
    // characters takes 13 + 2 + 20 = 35 bytes, with no closing zero.
    Opinion stored;
    stored.opinion_id = o.opinion_id, stored.record_no = o.record_no, stored.sub_opinion = o.sub_opinion;
    stored.customer = o.customer, stored.firm = o.firm;
    stored.text_word = o.own_text.empty() ? 0 : 1;
    stored.write(w);
    if (stored.text_word) {
      w.put_u16(u16(o.own_text.size()));
      w.put_bytes(reinterpret_cast<const u8*>(o.own_text.data()), o.own_text.size());
    }
  });
  records_.write_free_queue(w);
}

namespace {

// One live slot's opinion, or null to refuse the section.
std::unique_ptr<Opinion> read_opinion(ByteReader& r, i32 slot) {
  auto o = std::make_unique<Opinion>();
  if (!o->read(r) || o->record_no != slot) return nullptr;
  if (o->opinion_id < 1 || o->opinion_id > opinion_res.count) return nullptr;
  if (o->sub_opinion < 1 || o->sub_opinion > opinion_res[o->opinion_id].sub_count) return nullptr;
  if (o->text_word) {
    const u16 n = r.take_u16();
    // The length is checked before the bytes are taken, so a false length cannot reach past the
    // data.
    if (!r.ok() || n == 0 || n > OpinionArray::kMaxText || !r.has(n)) return nullptr;
    const u8* text = r.take_span(n);
    o->own_text.assign(reinterpret_cast<const char*>(text), n);
    // The text ends at its first zero, as the game shows it.
    o->own_text.resize(std::strlen(o->own_text.c_str()));
    o->text_word = o->own_text.empty() ? 0 : 1;
  }
  return o;
}

}  // namespace

bool OpinionArray::read(ByteReader& r) {
  const i16 count = r.take_i16();
  // Each slot takes at least its deleted byte, so a count above the bytes left is refused before
  // memory is set aside for it.
  if (!r.ok() || count < 0 || !r.has(size_t(count))) return false;
  std::vector<std::unique_ptr<Opinion>> slots(static_cast<size_t>(count));
  for (i32 slot = 1; slot <= count; ++slot) {
    const u8 deleted = r.take_u8();
    if (!r.ok() || deleted > 1) return false;
    if (deleted) continue;
    slots[size_t(slot - 1)] = read_opinion(r, slot);
    if (!slots[size_t(slot - 1)]) return false;
  }
  // The free queue is checked in an array of its own, so that a refused
  // one leaves this array as it was.
  ObjectArray<Opinion> check{kGrowth};
  for (const auto& o : slots) {
    if (o)
      check.add(o.get());
    else
      check.slots().add_zeroed(1);
  }
  // The opinions and gaps were laid out in check as in the saved array, so the queue is tested
  // against the right slots.
  const bool queue_ok = check.read_free_queue(r, count);
  std::vector<u32> queue;
  for (i32 i = 0; queue_ok && i < check.slots().empty_count(); ++i) queue.push_back(check.slots().empty_slot(i)->slot);
  // check only borrowed the pointers; the opinions still belong to `slots`.
  check.slots().clear(1);
  if (!queue_ok) return false;

  // Nothing after this point refuses the section, so the old opinions can go.
  deinit();
  for (auto& o : slots) {
    if (o)
      records_.add(o.release());
    else
      records_.slots().add_zeroed(1);
  }
  // Freed last and in the saved order: a gap freed earlier could have been filled by a later
  // opinion, which would then sit under the wrong number.
  for (u32 slot : queue) records_.slots().remove(i32(slot));
  return true;
}

// A record number is kept instead of a pointer, so judged_staff can look the unit up afresh and
// give null once it is gone.
void OpinionArray::set_judged_staff(Unit* staff) { judged_staff_ = staff ? staff->f.record_no : 0; }

Unit* OpinionArray::judged_staff() const {
  Unit* u = unit_array[judged_staff_];
  return u && u->as_staff() ? u : nullptr;
}
