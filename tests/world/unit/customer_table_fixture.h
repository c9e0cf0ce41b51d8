#pragma once
// Customers seated at a table of four in a steakhouse of one or two
// storeys, with a table setting of the test's own (every item in the
// place's own space), visitors of the restaurant's city and the customer
// constants set as each test needs them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/game_play_const.h"
#include "game/tables/item_set_res.h"
#include "game/tables/opinion_res.h"
#include "support/test_support.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_seat.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace customertest {

class CustomerTableTest : public firmtest::DiningTest {
 protected:
  // Place items by type: the knife 134 (MUG), fork 132 (GLASS), spoon 136
  // (JUG), water glass 133 (CUP), notebook 64 (BOWL), the dish 65 and the
  // hand cutlery 91, 83, 111 and the hand glass 84.
  static constexpr const char* kSetting =
      "MUG,BEER_HA,ST,0,0,N,N,Y,,\n"
      "GLASS,GLASS1,ST,0,0,N,N,Y,,\n"
      "JUG,JUG1,ST,0,0,N,N,Y,,\n"
      "CUP,COFFEE_PL,ST,0,0,N,N,Y,,\n"
      "BOWL,BOWL1,ST,0,0,N,N,Y,,\n"
      "DISH,,ST,0,0,N,N,Y,,\n"
      "PROP091,PROP0911,ST,0,0,N,N,Y,,\n"
      "PROP083,PROP0831,ST,0,0,N,N,Y,,\n"
      "PROP111,PROP1111,ST,0,0,N,N,Y,,\n"
      "PROP084,PROP0841,ST,0,0,N,N,Y,,\n";

  // A model class of gender 1 that takes part in every pastime.
  static constexpr u8 kPlainModel = 2;

  void SetUp() override {
    DiningTest::SetUp();
    register_customer_class();
    saved_minute_ = game_clock.minute;
    saved_flags_ = {st_part, st_toas, st_cele};
    saved_wait_ = wftltl;
    misc.set_seed(11);
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitCustomer, nullptr);
    visitor_array.deinit();
    game_clock.minute = saved_minute_;
    st_part = saved_flags_[0], st_toas = saved_flags_[1], st_cele = saved_flags_[2];
    wftltl = saved_wait_;
    DiningTest::TearDown();
  }

  std::string extra_constants() override { return "{GVISITOR}\n[will/go]50\n{LIGHT}\n[MAXRADIU]100\n"; }

  // The restaurant's ground storey, listed as its storey 1.
  Floor& ground() {
    if (!storey) {
      storey = &firm_floor();
      firm = storey->get_firm();
      firm->storey_list.clear(0);
      firm->storey_list.add(&storey->floor_recno);
      firm->open_state = kFirmOpen;
    }
    return *storey;
  }
  // A further storey at that level.
  Floor& add_storey(i16 level) {
    ground();
    auto* f = new Floor;
    f->init_for_firm(firm->record_no, 1, nullptr, Floor::ImageKind::flc);
    f->floor_no = level;
    floor_array.add(f);
    firm->storey_list.add(&f->floor_recno);
    return *f;
  }
  // A table of four on the ground storey: its four places.
  std::array<ItemDChair*, 4> table(i16 x = 4, i16 y = 4) {
    if (!tableware_changed) use_tableware(kSetting);
    Floor& f = ground();
    const i32 set = f.create_item_set(item_set_res.search("TABLE4"), 0, x, y, false, true);
    EXPECT_NE(set, 0);
    std::array<ItemDChair*, 4> out{};
    for (i32 i = 0; i < 4; ++i)
      out[size_t(i)] = item_array[item_set_array[set]->get_item_recno(i + 2)]->as_dining_chair();
    return out;
  }
  u32 add_visitor(i8 gender = 1) {
    const u32 r = visitor_array.add(city);
    Visitor& v = *visitor_array[i32(r)];
    v.f.gender = gender;
    v.f.origin = Visitor::kLocal;
    v.f.desired_recipe = 1;
    return r;
  }
  // A customer on the storey for the visitor (a new one when 0).
  UnitCustomer& add_customer(Floor& f, i32 x, i32 y, u32 visitor = 0) {
    if (!visitor) visitor = add_visitor();
    const i32 recno = unit_array.add(kUnitCustomer);
    UnitCustomer& c = *unit_array[recno]->as_customer();
    c.init(kUnitCustomer, f.floor_recno, x, y, UnitLook{}, 0, visitor, 0);
    c.f.look.model_class = kPlainModel;
    return c;
  }
  // Seated at the place, waiting in meal state `state` with order 1.
  UnitCustomer& seat(ItemDChair& place, u32 visitor = 0, i32 state = 12) {
    UnitCustomer& c = add_customer(*floor_array[place.floor_recno], place.x1, place.y1, visitor);
    c.f.seat_item = u32(place.item_recno);
    c.f.flags |= Unit::kSeated;
    place.seated_unit = c.f.record_no;
    c.f.task.task = UnitCustomer::kTaskHaveMeal;
    c.f.task.state = state;
    c.f.cur_order.order = Unit::kOrderSitWait;
    return c;
  }

  Floor* storey = nullptr;
  Firm* firm = nullptr;

 private:
  float saved_minute_ = 0;
  std::array<bool, 3> saved_flags_{};
  float saved_wait_ = 0;
};

// The table fixture with a catalogue of opinions a test may load, dropped
// again by TearDown.
class CustomerOpinionTest : public CustomerTableTest {
 protected:
  void TearDown() override {
    opinion_array.deinit();
    opinion_res.deinit();
    CustomerTableTest::TearDown();
  }
  // A catalogue of opinions 1..53, each always formed, compiled through the
  // work folder's `<stem>.txt` and `<stem>.res`.
  static void use_opinions(const std::string& stem) {
    std::string source;
    for (int id = 1; id <= 53; ++id)
      source += "[ID]" + std::to_string(id) + "\n[CLASS]FOOD_QUALITY\n[TYPE]FOOD_QUALITY\n[STR]Opinion " +
                std::to_string(id) + "\n[SERIOUS]3\n[COND]1\n\n";
    const std::string in = kvtest::work_dir() + "/" + stem + ".txt";
    const std::string out = kvtest::work_dir() + "/" + stem + ".res";
    kvtest::write_text(in, source);
    const char* words[] = {"kelvora", "OPINION", in.c_str(), out.c_str()};
    ASSERT_EQ(opinion_res.compile(4, words), 0);
    const std::vector<u8> bytes = kvtest::read_file(out);
    opinion_res.read_image(bytes.data(), bytes.size(), "fixture");
  }
  static bool holds_opinion(const UnitCustomer& c, i32 id) {
    for (i32 i = 1; i <= c.opinion_count(); ++i)
      if (const Opinion* o = opinion_array[c.opinion_at(i)]; o && o->opinion_id == id) return true;
    return false;
  }
  // The task's process step as the customer runs it at rest.
  static void step(UnitCustomer& c) {
    c.f.cur_order = UnitDestination{};
    c.f.next_order = UnitDestination{};
    c.set_action(0);
    c.task_process();
  }
};

}  // namespace customertest
