// The staff units' parts of the units' section: the unit array read with
// the staff class standing for every staff type, each staff unit asked
// its figures and run through a frame step, the section written again.
// The staff classes that come later add their own blocks here.
#include <cstring>
#include <limits>

#include "fuzz_target.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"

namespace {

constexpr i32 kStaffBlockTypes[] = {2, 5, 7, 9, 11};

Unit* staff_blocks_make() { return new UnitStaff; }

void staff_blocks_register(bool on) {
  for (i32 type : kStaffBlockTypes) register_unit_class(type, on ? staff_blocks_make : nullptr);
}

void staff_blocks_run(const u8* data, size_t size) {
  staff_blocks_register(true);
  ByteReader r(data, size);
  if (unit_array.read(r)) {
    for (i32 recno = 1; recno <= unit_array.size(); ++recno)
      if (UnitStaff* u = unit_array[recno] ? unit_array[recno]->as_staff() : nullptr) {
        u->get_morale(true);
        u->get_age(true);
        u->scale_skill_by_morale(80);
        u->get_name();
        u->limit_target_change(-20);
        u->process();
      }
    ByteWriter w;
    unit_array.write(w);
    kvfuzz::reached();
  }
  unit_array.clear();
  staff_blocks_register(false);
}

// The array of a chef and a waiter as written, then with a staff block
// holding a negative staff id, a morale that is no number, and cut short.
void staff_blocks_seeds(kvfuzz::Seeds& out) {
  staff_blocks_register(true);
  UnitStaff& chef = *unit_array[unit_array.add(2)]->as_staff();
  chef.staff.staff_id = 3, chef.staff.salary = 2400, chef.staff.morale = 70, chef.staff.target_morale = 65;
  chef.staff.skill = 60, chef.staff.hire_age = 33, chef.staff.reputation = 20, chef.staff.accrued_wages = 5;
  UnitStaff& waiter = *unit_array[unit_array.add(7)]->as_staff();
  waiter.staff.staff_id = 7, waiter.staff.morale = 130, waiter.staff.last_update_minute = 1430;
  ByteWriter w;
  unit_array.write(w);
  const kvfuzz::Bytes bytes = w.take();
  unit_array.clear();
  staff_blocks_register(false);
  out.push_back({"chef_and_waiter.bin", bytes});
  // The waiter's block ends 4 bytes before the section's end.
  const size_t block = bytes.size() - 4 - StaffFields::kSize;
  kvfuzz::Bytes negative = bytes;
  negative[block] = 0xFE, negative[block + 1] = 0xFF;
  out.push_back({"negative_staff_id.bin", negative, true});
  kvfuzz::Bytes nan = bytes;
  const float not_a_number = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(nan.data() + block + 26, &not_a_number, 4);
  out.push_back({"morale_not_a_number.bin", nan, true});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 10), true});
}

const int staff_blocks_registered =
    kvfuzz::add_target({"staff_unit_blocks", staff_blocks_run, staff_blocks_seeds, nullptr});

}  // namespace
