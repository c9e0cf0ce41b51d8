#pragma once
// The customers' recorded opinions (global `opinion_array`): each says that
// one customer, in one restaurant, voiced one variant of one catalogue
// opinion. The record numbers also stand in the customer's and the
// restaurant's opinion lists, in the order of recording. A customer keeps
// only its most serious variant of each opinion; the restaurant drops its
// opinions at each day's close.
#include <initializer_list>
#include <string>

#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/types.h"
#include "world/unit/unit_types.h"

class UnitCustomer;
struct SubOpinionInfo;

// One recorded opinion; the 13-byte stored form is its field list.
struct Opinion {
  static constexpr u32 kSize = 13;

  i16 opinion_id = 0;
  i16 record_no = 0;
  i8 sub_opinion = 0;  // 1-based variant; 0 while none is chosen
  i16 customer = 0;    // unit record; 0 once the unit is gone
  i16 firm = 0;        // occupier record of the restaurant
  u32 text_word = 0;   // stored form: not 0 when an own text follows
  // The variant's text with what it names filled in; empty when the
  // catalogue's text serves.
  std::string own_text;

  void set(i16 id, i16 customer_recno, i16 firm_recno);
  // Picks the most serious variant whose condition holds for the customer.
  void choose(UnitCustomer& customer);
  // The chosen variant; null while none is chosen.
  const SubOpinionInfo* get_sub_opinion() const;
  // The chosen variant's seriousness; 0 while none is chosen.
  i8 seriousness() const;
  // The own text when there is one, else the variant's; "" without variant.
  const char* get_text() const;
  // Fills the format's "%s" placeholders with the texts in order (other
  // "%" sequences stay as written: catalogue text is data) and shortens
  // each run of blanks between words to one.
  void set_text(const char* format, std::initializer_list<const char*> args);
  void free_text();
  KV_RECORD_MEMBERS
};

class OpinionArray {
 public:
  static constexpr i32 kGrowth = 50;

  OpinionArray() = default;
  ~OpinionArray() { deinit(); }
  OpinionArray(const OpinionArray&) = delete;
  OpinionArray& operator=(const OpinionArray&) = delete;

  void init() {}
  // Destroys every opinion, last first, leaving the customers' and the
  // restaurants' lists alone, and empties the array.
  void deinit();

  // The record number of the new opinion, 0 when nothing was recorded.
  i32 form_opinion(i32 id, UnitCustomer& customer);
  // Records a new opinion with no variant chosen: filed, then listed by the
  // restaurant and by the customer; 0 when all kMaxRecord numbers are taken.
  i32 add(i32 id, i32 customer_recno, i32 firm_recno);
  static constexpr i32 kMaxRecord = 32767;
  // Takes the opinion out of the restaurant's list and, while the customer
  // lives, out of the customer's, then destroys it. Nothing for an empty
  // slot.
  void del(i32 recno);
  // Gives the opinion its own text when its variant names something; true
  // when it got one.
  bool fill_text(i32 recno, UnitCustomer& customer);
  // Chooses the variant again for every opinion of the class and type (0:
  // any) other than `except_id` (0: none) whose customer still lives,
  // last first, deleting those for which none applies.
  void reevaluate(i32 class_id, i32 type_id, i32 except_id);
  // Clears the customer field of the unit's opinions: the unit is being
  // deleted and its record number may soon name another unit.
  void unlink_customer(i32 unit_recno);

  // The saved game's section: the slots (an i16 count, per slot a deleted
  // byte and for a live opinion its 13 bytes, then its own text as a u16
  // length and the characters when the word at +9 is not 0), then the queue
  // of free slots.
  void write(ByteWriter& w) const;
  // Refuses a count or text length the data cannot hold, a text length of
  // 0 or above kMaxText, a deleted byte other than 0 or 1, a record number
  // other than its slot, an opinion id outside the catalogue or a variant
  // outside the opinion's; then the array stays as it was.
  bool read(ByteReader& r);
  static constexpr i32 kMaxText = 1024;

  void set_judged_staff(Unit* staff);  // the opinion context's staff member
  // The staff unit last named, while it still lives; null otherwise.
  Unit* judged_staff() const;

  Opinion* operator[](i32 recno) const { return records_.get(recno); }
  bool is_deleted(i32 recno) const { return records_.is_deleted(recno); }
  i32 size() const { return records_.size(); }
  i32 live_count() const { return records_.live_count(); }

 private:
  ObjectArray<Opinion> records_{kGrowth};
  i32 judged_staff_ = 0;  // unit record; not saved
};

extern OpinionArray opinion_array;
