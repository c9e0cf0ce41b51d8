// Saved section 41, the hired performance groups: the slot frame, each
// group's block and performers list, then the queue of free slots. What
// loads is used as the game uses it (getters, the window, the list) and
// written and read again.
#include <cstdlib>

#include "audio/sound_res.h"
#include "fuzz_target.h"
#include "game/tables/perform_group_res.h"
#include "platform/bytes.h"
#include "support/data_tables.h"
#include "world/staff/perform_group.h"

namespace {

void perform_group_tables() {
  if (perform_group_res.loaded()) return;
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
  perform_group_res.init();
}

void perform_group_section_run(const u8* data, size_t size) {
  perform_group_tables();
  ByteReader r(data, size);
  if (perform_group_array.read(r)) {
    for (i32 recno = 0; recno <= perform_group_array.size() + 1; ++recno) {
      PerformGroup* g = perform_group_array[recno];
      if (!g) continue;
      for (i32 i = 0; i <= g->unit_count() + 1; ++i) g->get_unit(i);
      g->get_firm();
      g->get_stage();
      g->is_performing_time();
      g->wants_sound();
    }
    ByteWriter w;
    perform_group_array.write(w);
    ByteReader again(w.bytes().data(), w.bytes().size());
    // Saved performers are units of the saved game: forget them before the
    // groups go, as the game's units are not there.
    for (i32 recno = 1; recno <= perform_group_array.size(); ++recno)
      if (PerformGroup* g = perform_group_array[recno]) g->performers.clear(1);
    if (!perform_group_array.read(again)) std::abort();
    kvfuzz::reached();
    for (i32 recno = 1; recno <= perform_group_array.size(); ++recno)
      if (PerformGroup* g = perform_group_array[recno]) g->performers.clear(1);
  }
  perform_group_array.deinit();
}

// The section as the array writes it: slots (a freed one among them), each
// live group's block and list, and the free queue.
kvfuzz::Bytes perform_group_section_bytes(const std::vector<i32>& live, bool queue_freed) {
  ByteWriter w;
  w.put_i16(i16(live.size()));
  u32 freed = 0;
  for (size_t k = 0; k < live.size(); ++k) {
    w.put_u8(live[k] ? 0 : 1);
    if (!live[k]) {
      ++freed;
      continue;
    }
    PerformGroup g;
    g.recno = u16(k + 1);
    g.group_id = i16(live[k]);
    g.firm_occupier = 3;
    g.stage_item = 5;
    g.fee = 10, g.environment = 4, g.flags = 3;
    g.start_minute = 1140, g.end_minute = 1320, g.last_charge_day = 9, g.last_charge_minute = 1200;
    g.accrued_cost = 600;
    for (u16 unit : {u16(4), u16(7)}) g.performers.add(&unit);
    g.write(w);
    g.performers.clear(1);
  }
  w.put_u32(queue_freed ? freed : 0);
  for (size_t k = 0; queue_freed && k < live.size(); ++k)
    if (!live[k]) w.put_u32(u32(k + 1)), w.put_u32(0);
  return w.take();
}

void perform_group_section_seeds(kvfuzz::Seeds& out) {
  perform_group_tables();
  kvfuzz::Bytes groups = perform_group_section_bytes({1, 0, 2}, true);
  out.push_back({"groups.bin", groups});
  out.push_back({"cut_groups.bin", kvfuzz::Bytes(groups.begin(), groups.end() - 6), true});
  out.push_back({"hole_unqueued.bin", perform_group_section_bytes({0, 3}, false)});
  out.push_back({"unknown_group.bin", perform_group_section_bytes({1, 99}, false), true});
  out.push_back({"empty.bin", perform_group_section_bytes({}, false)});
}

const int perform_group_section_registered =
    kvfuzz::add_target({"perform_group_section", perform_group_section_run, perform_group_section_seeds, nullptr});

}  // namespace
