// The staff units' parts of the units' section: the unit array read with
// the staff class standing for every staff type, each staff unit asked
// its figures and run through a frame step, the section written again.
// The waiter, the kitchen porter and the receptionist read their own
// classes' blocks; the staff classes that come later add theirs here.
#include <algorithm>
#include <cstring>
#include <limits>

#include "fuzz_target.h"
#include "game/tables/perform_group_res.h"
#include "support/data_tables.h"
#include "world/staff/unit_performer.h"
#include "world/staff/unit_player.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_receptionist.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit_array.h"

namespace {

constexpr i32 kStaffBlockTypes[] = {2, 5};

Unit* staff_blocks_make() { return new UnitStaff; }

void staff_blocks_register(bool on) {
  for (i32 type : kStaffBlockTypes) register_unit_class(type, on ? staff_blocks_make : nullptr);
  if (on) {
    register_server_class();
    register_porter_class();
    register_receptionist_class();
    register_performer_class();
    register_player_class();
  } else {
    for (i32 type : {kUnitServer, kUnitPorter, kUnitReceptionist, kUnitPerformer, kUnitPlayer1, kUnitPlayer2})
      register_unit_class(type, nullptr);
  }
}

// A 16-bit value written at the offset.
kvfuzz::Bytes staff_blocks_patched(const kvfuzz::Bytes& bytes, size_t at, i16 value) {
  kvfuzz::Bytes out = bytes;
  out[at] = u8(value & 0xFF), out[at + 1] = u8(u16(value) >> 8);
  return out;
}

// The performers' entries are checked against PERFGUNI.
void staff_blocks_tables() {
  if (perform_group_res.loaded()) return;
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
  perform_group_res.init();
}

void staff_blocks_run(const u8* data, size_t size) {
  staff_blocks_tables();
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
        if (UnitServer* w = u->as_server()) {
          w->drop_dishes(true);
          w->sort_dishes();
        }
        if (UnitPorter* p = u->as_porter()) p->find_dish(3, true);
        u->process();
      }
    for (i32 recno = 1; recno <= unit_array.size(); ++recno)
      if (UnitPerformer* p = unit_array[recno] ? unit_array[recno]->as_performer() : nullptr) {
        std::vector<u32> props;
        p->stage_items(props);
        p->get_group();
        p->process();
      }
    for (i32 recno = 1; recno <= unit_array.size(); ++recno)
      if (UnitPlayer* p = unit_array[recno] ? unit_array[recno]->as_player() : nullptr) {
        p->get_partner();
        char name[sizeof p->p.name];
        std::memcpy(name, p->p.name, sizeof name);
        p->set_name(name);
        p->process();
      }
    ByteWriter w;
    unit_array.write(w);
    kvfuzz::reached();
  }
  unit_array.clear();
  staff_blocks_register(false);
}

// The array of a chef and a waiter as written, then with a staff block
// holding a negative staff id, a morale that is no number, and cut short;
// a waiter and a porter with dishes, then with the counts, states and
// modes their blocks refuse.
void staff_blocks_seeds(kvfuzz::Seeds& out) {
  staff_blocks_tables();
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
  out.push_back({"chef_and_waiter.bin", bytes});
  // The waiter's staff block ends its own block, then come the free-slot
  // queue's count and the game's complaint item (4 bytes each).
  const size_t block = bytes.size() - 8 - ServerFields::kSize - StaffFields::kSize;
  kvfuzz::Bytes negative = bytes;
  negative[block] = 0xFE, negative[block + 1] = 0xFF;
  out.push_back({"negative_staff_id.bin", negative, true});
  kvfuzz::Bytes nan = bytes;
  const float not_a_number = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(nan.data() + block + 26, &not_a_number, 4);
  out.push_back({"morale_not_a_number.bin", nan, true});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 10), true});

  // A waiter and a porter each holding two dishes, and a receptionist.
  UnitServer& server = *unit_array[unit_array.add(kUnitServer)]->as_server();
  server.set_dish_capacity(3);
  server.assigned_storey = 1;
  UnitPorter& porter = *unit_array[unit_array.add(kUnitPorter)]->as_porter();
  porter.set_dish_capacity(2);
  porter.p.washing_count = 3, porter.p.work_mode = UnitPorter::kWashOnly, porter.p.preferred_washer = 12;
  for (i16 i = 1; i <= 2; ++i) {
    server.add_dish(i, 600 + i);
    porter.add_dish(i + 2, 610 + i);
  }
  server.dishes.raw(2).state = 4;
  unit_array.add(kUnitReceptionist);
  ByteWriter dishes_out;
  unit_array.write(dishes_out);
  const kvfuzz::Bytes with_dishes = dishes_out.take();
  // Where each class's parts lie in the section: their own image found there.
  auto end_of_parts = [&](const Unit& u) {
    ByteWriter own;
    u.write_parts(own);
    const kvfuzz::Bytes part = own.take();
    return size_t(std::search(with_dishes.begin(), with_dishes.end(), part.begin(), part.end()) - with_dishes.begin()) +
           part.size();
  };
  const size_t records = end_of_parts(porter) - 2 * staff_task::DishRecord::kSize;
  const size_t porter_block = records - PorterFields::kSize;
  const size_t server_block = end_of_parts(server) - 2 * staff_task::DishRecord::kSize - ServerFields::kSize;
  server.dishes.assign(0, {});
  porter.dishes.assign(0, {});
  unit_array.clear();
  staff_blocks_register(false);
  out.push_back({"waiter_porter_receptionist.bin", with_dishes});
  struct Refused {
    const char* name;
    size_t at;
    i16 value;
  };
  const Refused refused[] = {
      {"waiter_count_over_capacity.bin", server_block + 4, 4},
      {"waiter_capacity_negative.bin", server_block + 6, -1},
      {"waiter_dish_state_5.bin", server_block + ServerFields::kSize + 6, 5},
      {"porter_count_over_capacity.bin", porter_block + 4, 3},
      {"porter_washing_negative.bin", porter_block + 8, -2},
      {"porter_dish_state_0.bin", records + 6, 0},
  };
  for (const Refused& r : refused) out.push_back({r.name, staff_blocks_patched(with_dishes, r.at, r.value), true});
  kvfuzz::Bytes mode = with_dishes;
  mode[porter_block + 22] = 3;
  out.push_back({"porter_work_mode_3.bin", mode, true});

  // A performer of the first PERFGUNI entry, then of an entry past the table.
  staff_blocks_register(true);
  UnitPerformer& performer = *unit_array[unit_array.add(kUnitPerformer)]->as_performer();
  performer.p.group_recno = 1, performer.p.unit_entry = 1;
  ByteWriter performer_out;
  unit_array.write(performer_out);
  const kvfuzz::Bytes with_performer = performer_out.take();
  ByteWriter own;
  performer.write_parts(own);
  const kvfuzz::Bytes part = own.take();
  const size_t entry = size_t(std::search(with_performer.begin(), with_performer.end(), part.begin(), part.end()) -
                              with_performer.begin()) +
                       part.size() - 2;
  unit_array.clear();
  staff_blocks_register(false);
  out.push_back({"performer.bin", with_performer});
  out.push_back({"performer_entry_past_table.bin",
                 staff_blocks_patched(with_performer, entry, i16(perform_group_res.unit_record_count() + 1)), true});

  // An avatar with a name and a contest state; then a state outside the
  // contest task, and names without their terminators.
  staff_blocks_register(true);
  UnitPlayer& avatar = *unit_array[unit_array.add(kUnitPlayer1)]->as_player();
  avatar.set_name("Avatar");
  std::strcpy(avatar.p.script_name, "RPG\\Chef.txt");
  avatar.p.next_contest_state = 95;
  ByteWriter avatar_out;
  unit_array.write(avatar_out);
  const kvfuzz::Bytes with_avatar = avatar_out.take();
  ByteWriter avatar_own;
  avatar.write_parts(avatar_own);
  const kvfuzz::Bytes avatar_part = avatar_own.take();
  const size_t avatar_block =
      size_t(std::search(with_avatar.begin(), with_avatar.end(), avatar_part.begin(), avatar_part.end()) -
             with_avatar.begin()) +
      avatar_part.size() - PlayerFields::kSize;
  unit_array.clear();
  staff_blocks_register(false);
  out.push_back({"avatar.bin", with_avatar});
  kvfuzz::Bytes state = with_avatar;
  state[avatar_block + 308] = 100;
  out.push_back({"avatar_next_state_100.bin", state, true});
  kvfuzz::Bytes names = with_avatar;
  for (size_t i = 0; i < PlayerFields::kScriptNameSize; ++i) names[avatar_block + i] = 'a';
  for (size_t i = 0; i < PlayerFields::kNameSize; ++i) names[avatar_block + 269 + i] = 'b';
  out.push_back({"avatar_names_unterminated.bin", names});
}

const int staff_blocks_registered =
    kvfuzz::add_target({"staff_unit_blocks", staff_blocks_run, staff_blocks_seeds, nullptr});

}  // namespace
