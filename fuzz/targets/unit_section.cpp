// The units' section of a saved game: the unit array read into an empty
// array, every unit run through a frame step, the section written again
// and the array cleared. Customers, chefs and captains are made by their classes; a
// plain unit stands for each other type that has a class.
#include <algorithm>

#include "fuzz_target.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr i32 kUnitSectionTypes[] = {1, 2, 5, 7, 9, 11, 12, 13, 14};

Unit* unit_section_make() { return new Unit; }

void unit_section_register(bool on) {
  for (i32 type : kUnitSectionTypes) register_unit_class(type, on ? unit_section_make : nullptr);
  if (on) {
    register_customer_class();
    register_chef_class();
    register_captain_class();
  }
}

void unit_section_run(const u8* data, size_t size) {
  unit_section_register(true);
  ByteReader r(data, size);
  if (unit_array.read(r)) {
    for (i32 recno = 1; recno <= unit_array.size(); ++recno)
      if (Unit* u = unit_array[recno]) {
        u->process();
        u->end_all_tasks();
        u->get_inventory(1);
        u->get_story_character();
      }
    ByteWriter w;
    unit_array.write(w);
    kvfuzz::reached();
  }
  unit_array.clear();
  unit_section_register(false);
}

void unit_captain_seeds(kvfuzz::Seeds& out);

// Five slots with the third and fifth freed: a waiter with a path, morph
// records, counters and stock, one waiting for its set-up, a player.
void unit_section_seeds(kvfuzz::Seeds& out) {
  unit_section_register(true);
  for (i32 i = 1; i <= 5; ++i) unit_array.add(i == 4 ? 12 : 7);
  Unit& a = *unit_array[1];
  a.path = {0x00010002u, 0x00030004u};
  MorphKey key;
  key.parse("0.5s,Smile[30]|EXJaw");
  a.add_face_morph_key("FACE", key);
  key.time = 2;
  a.add_face_morph_key("FACE", key);
  a.anim_counters = {{1, 2}, {3, -1}};
  a.inventory = {4, 9};
  a.f.look.model = 40;  // beyond the empty model table: repaired
  Unit& b = *unit_array[2];
  b.f.setup_state = Unit::kSetUpLater;
  b.f.look.model_class = 1;
  unit_array.del(5);
  unit_array.del(3);
  ByteWriter w;
  unit_array.write(w);
  const kvfuzz::Bytes bytes = w.take();
  for (i32 recno = 1; recno <= unit_array.size(); ++recno)
    if (Unit* u = unit_array[recno]) u->inventory.clear();
  unit_array.clear();
  unit_section_register(false);
  out.push_back({"mixed_units.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
  out.push_back({"empty.bin", kvfuzz::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});

  // A customer with two courses, opinions and its entry road piece; the
  // same with a course count beyond its list.
  for (bool damaged : {false, true}) {
    unit_section_register(true);
    UnitCustomer& c = *unit_array[unit_array.add(kUnitCustomer)]->as_customer();
    c.tail.course_count = damaged ? 18 : 2;
    c.course(1) = Course{3, 4, 12.5f, 2, Course::kOrdered, -1};
    c.course(2) = Course{1, 17, 2.0f, 0, Course::kToOrder, -1};
    c.opinions = {5, 6, 7};
    c.set_entry_road_piece(9);
    c.tail.visitor = 4;
    ByteWriter cw;
    unit_array.write(cw);
    unit_array.clear();
    unit_section_register(false);
    out.push_back({damaged ? "customer_too_many_courses.bin" : "customer.bin", cw.take(), damaged});
  }

  // A chef with ten history texts, its tool memory and celebrity; the same
  // with a text count beyond ten.
  for (bool damaged : {false, true}) {
    unit_section_register(true);
    UnitChef& chef = *unit_array[unit_array.add(kUnitChef)]->as_chef();
    for (i32 i = 0; i < ChefFields::kTexts; ++i) chef.add_history_text(i % 2 ? "won the city contest" : "opened");
    chef.c.tool_memory[1] = 12;
    chef.c.celebrity = 40;
    chef.c.type_skills[3] = 55;
    ByteWriter cw;
    unit_array.write(cw);
    unit_array.clear();
    unit_section_register(false);
    kvfuzz::Bytes bytes = cw.take();
    // The text count word lies 11 bytes into the chef's image, which ends
    // before the empty specialty list and the first text.
    if (damaged) {
      const u8 first[] = {21, 0, 0, 0, 'w', 'o', 'n'};  // the newest text
      const auto text = std::search(bytes.begin(), bytes.end(), std::begin(first), std::end(first));
      bytes[size_t(text - bytes.begin()) - 2 - ChefFields::kSize + 11] = ChefFields::kTexts + 1;
    }
    out.push_back({damaged ? "chef_too_many_texts.bin" : "chef.bin", bytes, damaged});
  }
  unit_captain_seeds(out);
}

// A captain tied to storey 2 in the middle of its walk to a table; the
// same with a version word of 2; a customer in no meal state.
void unit_captain_seeds(kvfuzz::Seeds& out) {
  for (bool damaged : {false, true}) {
    unit_section_register(true);
    UnitCaptain& cap = *unit_array[unit_array.add(kUnitCaptain)]->as_captain();
    cap.assigned_storey = 2;
    cap.f.task.task = UnitCaptain::kTaskTakeOrder;
    cap.f.task.state = UnitCaptain::kWalkToTable;
    ByteWriter cw;
    unit_array.write(cw);
    unit_array.clear();
    unit_section_register(false);
    kvfuzz::Bytes bytes = cw.take();
    // The version word sits just before the storey, the captain's last bytes
    // before the free-slot count and the complaint item.
    if (damaged) bytes[bytes.size() - 8] = 2;
    out.push_back({damaged ? "captain_bad_version.bin" : "captain.bin", bytes, damaged});
  }
  // A customer whose meal task lies past its last state.
  unit_section_register(true);
  UnitCustomer& c = *unit_array[unit_array.add(kUnitCustomer)]->as_customer();
  c.f.task.task = UnitCustomer::kTaskHaveMeal;
  c.f.task.state = 17;
  ByteWriter cw;
  unit_array.write(cw);
  unit_array.clear();
  unit_section_register(false);
  out.push_back({"customer_meal_state.bin", cw.take(), true});
}

const int unit_section_registered = kvfuzz::add_target({"unit_section", unit_section_run, unit_section_seeds, nullptr});

}  // namespace
