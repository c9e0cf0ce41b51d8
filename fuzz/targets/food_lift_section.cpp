// The saved game's food lifts: a slot count, then per slot a deleted flag
// and the lift's two words and item list. What loads is used as the game
// uses it, with the parts named by the lifts looked up in an item array
// that holds a few items, then written and read again.
#include <cstdlib>

#include "fuzz_target.h"
#include "game/tables/item_res.h"
#include "platform/bytes.h"
#include "support/data_tables.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"

namespace {

void food_lift_tables() {
  if (item_res.initialised()) return;
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
}

// Items 1 and 2 are lift parts, 3 is a stove.
void food_lift_items() {
  for (const char* name : {"LIFT1", "LIFTTOP1", "STOVE1"}) {
    Item tpl;
    tpl.init(item_res.search_item(name), 0, 2, 2);
    item_array.create_item(tpl);
  }
}

void food_lift_section_run(const u8* data, size_t size) {
  food_lift_tables();
  food_lift_items();
  ByteReader r(data, size);
  if (food_lift_array.read(r)) {
    for (i32 recno = 0; recno <= food_lift_array.size() + 1; ++recno) {
      FoodLift* lift = food_lift_array[recno];
      if (!lift) continue;
      for (i32 i = 0; i <= lift->item_count() + 1; ++i) lift->get_item(i);
      lift->count_waiting_orders();
      lift->is_busy();
    }
    ByteWriter w;
    food_lift_array.write(w);
    ByteReader again(w.bytes().data(), w.bytes().size());
    if (!food_lift_array.read(again)) std::abort();
    kvfuzz::reached();
  }
  food_lift_array.deinit();
  item_array.deinit();
}

// Two lifts, the first over items 1 and 2, a freed slot between them; and
// a lift naming items that are not there.
void food_lift_section_seeds(kvfuzz::Seeds& out) {
  food_lift_tables();
  {
    food_lift_array.add(0);
    food_lift_array.add(0);
    food_lift_array.add(0);
    food_lift_array[1]->add_item(1);
    food_lift_array[1]->add_item(2);
    food_lift_array[3]->add_item(3);
    food_lift_array.del(2);
    ByteWriter w;
    food_lift_array.write(w);
    food_lift_array.deinit();
    kvfuzz::Bytes bytes = w.take();
    out.push_back({"lifts.bin", bytes});
    out.push_back({"cut_lifts.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
  }
  {
    food_lift_array.add(0);
    food_lift_array[1]->add_item(40);
    ByteWriter w;
    food_lift_array.write(w);
    food_lift_array.deinit();
    out.push_back({"dangling.bin", w.take()});
  }
}

const int food_lift_section_registered =
    kvfuzz::add_target({"food_lift_section", food_lift_section_run, food_lift_section_seeds, nullptr});

}  // namespace
