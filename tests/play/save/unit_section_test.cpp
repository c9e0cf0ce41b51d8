// The units' section of a saved game written and read through the section
// table's row, on the demo people tables: the receptionist's empty class
// part, a waiter without its list, the captain written as raw 0, the look
// fitted to the tables and the queue of empty slots.
#include <algorithm>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/model_res.h"
#include "game/tables/unit_res.h"
#include "section_rows.h"
#include "world/staff/unit_receptionist.h"
#include "world/staff/unit_server.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_customer.h"

namespace {

using savetest::row;

constexpr i32 kClasses[] = {kUnitCustomer, kUnitCaptain, kUnitServer, kUnitReceptionist};

class UnitSectionRowTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    unit_res.init();
    model_res.init();
    register_customer_class();
    register_captain_class();
    register_server_class();
    register_receptionist_class();
    UnitCustomer::forget_complaint_item();  // a demo day before may have drawn one
  }
  void TearDown() override {
    unit_array.clear();
    for (i32 type : kClasses) register_unit_class(type, nullptr);
    TablesTest::TearDown();
  }
  static std::vector<u8> written() {
    ByteWriter w;
    EXPECT_TRUE(row(22).write(w));
    return w.bytes();
  }
  static bool read(const std::vector<u8>& bytes) {
    unit_array.clear();
    ByteReader r(bytes);
    return row(22).read(r) && r.remaining() == 0;
  }
  static std::vector<u8> parts_of(const Unit& u, bool base_only = false) {
    ByteWriter w;
    if (base_only)
      static_cast<const UnitStaff&>(u).UnitStaff::write_parts(w);
    else
      u.write_parts(w);
    return w.bytes();
  }
};

TEST_F(UnitSectionRowTest, UnitSectionClassPartsLooksAndSlotsComeBackAsSaved) {
  const u16 adult = u16(model_res.search_class("CUST_M_ADULT"));
  ASSERT_GT(adult, 0);
  ASSERT_GT(model_res.body_count(), 0);
  const i32 lost = unit_array.add(kUnitCustomer), fresh = unit_array.add(kUnitCustomer);
  const i32 freed_a = unit_array.add(kUnitServer), desk = unit_array.add(kUnitReceptionist);
  const i32 freed_b = unit_array.add(kUnitServer), waiter = unit_array.add(kUnitServer);
  const i32 captain = unit_array.add(kUnitCaptain);
  // A player-made look since gone, and one not drawn yet.
  for (i32 n : {lost, fresh}) unit_array[n]->f.look.model_class = adult;
  unit_array[lost]->f.look.model = u16(model_res.body_count() + 5);
  unit_array[lost]->f.look.model_set = u16(model_res.head_count() + 5);
  unit_array[fresh]->f.look.model = unit_array[fresh]->f.look.model_set = 0;
  unit_array[captain]->as_captain()->assigned_storey = 3;
  unit_array.del(freed_a);
  unit_array.del(freed_b);
  // The receptionist's class part holds nothing; the waiter has no list.
  const Unit& receptionist = *unit_array[desk];
  EXPECT_EQ(parts_of(receptionist), parts_of(receptionist, true));
  std::vector<std::vector<u8>> kept;
  for (i32 n : {desk, waiter, captain, fresh}) kept.push_back(parts_of(*unit_array[n]));
  const std::vector<u8> bytes = written();

  ASSERT_TRUE(read(bytes));
  // All but the look fitted to the tables comes back as it was saved.
  std::vector<std::vector<u8>> back;
  for (i32 n : {desk, waiter, captain, fresh}) back.push_back(parts_of(*unit_array[n]));
  EXPECT_EQ(back, kept);
  EXPECT_NE(dynamic_cast<UnitReceptionist*>(unit_array[desk]), nullptr);
  EXPECT_NE(unit_array[waiter]->as_server(), nullptr);
  EXPECT_EQ(unit_array[captain]->as_captain()->assigned_storey, 3);
  EXPECT_EQ(unit_array[lost]->f.look.model, model_res.fit_body(model_res.body_count() + 5, adult));
  EXPECT_EQ(model_res.get_body(unit_array[lost]->f.look.model)->model_class, adult);
  EXPECT_LE(unit_array[lost]->f.look.model_set, model_res.head_count());
  EXPECT_EQ(unit_array[fresh]->f.look.model, 0);  // drawn when it is next shown
  EXPECT_EQ(unit_array[fresh]->f.look.model_set, 0);
  // The freed slots are handed out again as without a save: the latest
  // freed first.
  EXPECT_EQ(unit_array.add(kUnitServer), freed_b);
  EXPECT_EQ(unit_array.add(kUnitServer), freed_a);

  // A captain written as raw 0, without its storey word, keeps the storey
  // it was made with.
  unit_array.clear();
  ASSERT_TRUE(read(bytes));
  const std::vector<u8> captain_parts = parts_of(*unit_array[captain]);
  std::vector<u8> bare = bytes;
  auto at = std::search(bare.begin(), bare.end(), captain_parts.begin(), captain_parts.end());
  ASSERT_NE(at, bare.end());
  at += std::ptrdiff_t(captain_parts.size()) - 4;
  at = bare.erase(at, at + 4);
  bare.insert(at, {0, 0});
  ASSERT_TRUE(read(bare));
  EXPECT_EQ(unit_array[captain]->as_captain()->assigned_storey, UnitCaptain().assigned_storey);
}

}  // namespace
