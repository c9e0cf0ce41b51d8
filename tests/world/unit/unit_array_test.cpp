// The unit array: record numbers, the factory, clearing, the frame's unit
// step and the saved section.
#include <algorithm>
#include <cstring>
#include <limits>

#include "game/tables/game_play_const.h"
#include "platform/bytes.h"
#include "world/unit/unit_fixture.h"

namespace {

using unittest::calls;
using unittest::RecordingUnit;
using unittest::UnitTest;

// Freed numbers come back last in, first out: 5 then 9 are freed, so 9 is handed out before 5, and
// 11 follows once no freed number is left.
TEST_F(UnitTest, UnitArrayTakesFreedNumbersNewestFirst) {
  for (i32 i = 1; i <= 10; ++i) ASSERT_EQ(unit_array.add(kUnitServer), i);
  unit_array.del(5);
  unit_array.del(9);
  EXPECT_TRUE(unit_array.is_deleted(5));
  EXPECT_EQ(unit_array[9], nullptr);
  unit_array.del(9);  // an empty slot is not queued twice
  EXPECT_EQ(unit_array.add(kUnitServer), 9);
  EXPECT_EQ(unit_array.add(kUnitServer), 5);
  EXPECT_EQ(unit_array.add(kUnitServer), 11);
  EXPECT_EQ(unit_array[11]->f.record_no, 11);
  // Record numbers start at 1, so slot 0 answers null, and a number beyond the end counts as
  // deleted.
  EXPECT_EQ(unit_array[0], nullptr);
  EXPECT_TRUE(unit_array.is_deleted(12));
}

TEST_F(UnitTest, UnitArrayFactoryMakesOnlyRegisteredTypes) {
  // A type without a registered class gives a null unit and record number 0. The refused add must
  // not use up a slot either, which the size of 0 below checks.
  for (i32 type : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 14, 15, -1}) {
    EXPECT_EQ(Unit::create_unit(type), nullptr) << type;
    EXPECT_EQ(unit_array.add(type), 0) << type;
  }
  EXPECT_EQ(unit_array.size(), 0);
  for (i32 type : {kUnitPlayer1, kUnitPlayer2}) {
    const i32 recno = unit_array.add(type);
    EXPECT_NE(dynamic_cast<RecordingUnit*>(unit_array[recno]), nullptr);
  }
}

TEST_F(UnitTest, UnitArrayClearDeletesFromTheTopAndRestartsAtOne) {
  for (i32 i = 1; i <= 5; ++i) unit_array.add(kUnitServer);
  unit_array.del(2);
  unit_array.del(4);
  // The log is emptied here so that the two deletions above do not show up in it; what follows is
  // the work of clear() alone, from slot 5 down and past the freed 2 and 4.
  calls().clear();
  unit_array.clear();
  EXPECT_EQ(calls(), (std::vector<std::string>{"destroy 5", "destroy 3", "destroy 1"}));
  EXPECT_EQ(unit_array.size(), 0);
  // The freed numbers are forgotten as well: without that the next unit would get 4, the newest
  // one freed.
  EXPECT_EQ(unit_array.add(kUnitServer), 1);
}

TEST_F(UnitTest, UnitArrayTimeStepFollowsSpeedAndElapsedTime) {
  // The multipliers and the view mode are globals shared with other tests, so they are kept here
  // and put back at the end.
  const float saved_mult = walkmult, saved_rmult = walkrmul;
  const i8 saved_mode = sys.view_mode;
  walkmult = 1.0f;
  walkrmul = 3.0f;
  sys.view_mode = 3;
  sys.elapsed_ms = 50;
  sys.speed = 0;
  EXPECT_EQ(unit_time_step(), 0.0f);
  sys.speed = 2;
  // The step is elapsed seconds times speed times multiplier: 0.05 * 2 * 1 = 0.1. With the
  // multiplier 3 used in the other view mode it is 0.3, and speed 0 stops it altogether.
  EXPECT_FLOAT_EQ(unit_time_step(), 0.1f);
  sys.view_mode = 4;  // outside the running restaurant game: WALKRMUL
  EXPECT_FLOAT_EQ(unit_time_step(), 0.3f);
  unit_array.set_current_substep(7.5f);
  EXPECT_EQ(unit_array.current_substep(), 7.5f);
  unit_array.set_current_substep(0);
  walkmult = saved_mult, walkrmul = saved_rmult;
  sys.view_mode = saved_mode;
}

// ---- the saved section ----

class UnitSectionTest : public UnitTest {
 protected:
  // Units 1, 2 and 4 live, 3 and 5 freed (5 first); unit 2 set up by a
  // later frame, with a path, morph records, counters and stock.
  static std::vector<u8> mixed_section() {
    // Unit 4 has another type than its neighbours, so reading back shows that a slot's own type
    // picks its class.
    for (i32 i = 1; i <= 5; ++i) unit_array.add(i == 4 ? kUnitPlayer1 : kUnitServer);
    Unit& u = *unit_array[2];
    u.f.setup_state = Unit::kSetUpLater;
    u.f.look.model_class = 1;
    u.set_position(10, 20, 0);
    u.path = {0x00010002u, 0x00030004u, 0, 0};
    MorphKey key;
    // The first key stands at 1.5 s and the second is moved to 3 s below; the gap of 1500 ms
    // expected after reading is the difference between them.
    key.parse("1.5s,Smile[40]|EXBlink");
    u.add_face_morph_key("FACE", key);
    key.time = 3;
    u.add_face_morph_key("FACE", key);
    u.anim_counters = {{5, 6}, {7, -1}};
    u.add_inventory(0, 3, 2, 1, 4);
    u.add_inventory(0, 4, 2, 1, 4);
    // Any value other than 0 will do: the reader must drop it, and the test later expects 0.
    u.f.actor = 99;
    u.f.cur_order = UnitDestination::set(40, 1, 2, 3, 4);
    // A tray fading in on the right hand, a kept cigar on the left.
    u.props[1][0] = UnitProp{7, 3, UnitProp::kRightHand, 0, {1.5f, 0, -2}, {10, 20, 30}, 41.625f};
    u.props[0][0] = UnitProp{9, 0, UnitProp::kLeftHand, 1, {}, {0, 0, 90}, 255};
    // The order of these two deletions matters. Slot 3 is freed last, so it must be the first one
    // taken again after loading.
    unit_array.del(5);
    unit_array.del(3);
    ByteWriter w;
    unit_array.write(w);
    return w.take();
  }
};

TEST_F(UnitSectionTest, MixedArrayReadsBackSlotsPathsAndStock) {
  const std::vector<u8> bytes = mixed_section();
  // This reference dies with clear() below, so whatever is compared later is copied out first.
  const Unit& saved = *unit_array[2];
  const std::vector<u32> path = saved.path;
  const std::vector<u16> stock = saved.inventory;
  const UnitDestination order = saved.f.cur_order;
  std::vector<UnitProp> props;
  for (const auto& list : saved.props) props.insert(props.end(), list, list + UnitProp::kPerList);
  unit_array.clear();  // game end: the stock records stay

  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(unit_array.read(r));
  // The reader must stop exactly at the end of the section, or whatever is stored behind it would
  // be read from the wrong place.
  EXPECT_EQ(r.pos(), bytes.size());
  ASSERT_EQ(unit_array.size(), 5);
  EXPECT_TRUE(unit_array.is_deleted(3));
  EXPECT_TRUE(unit_array.is_deleted(5));
  EXPECT_NE(dynamic_cast<RecordingUnit*>(unit_array[4]), nullptr);
  const Unit& u = *unit_array[2];
  EXPECT_EQ(u.path, path);
  EXPECT_EQ(u.inventory, stock);
  ASSERT_EQ(u.morph_keys.size(), 2u);
  EXPECT_EQ(u.morph_keys[1].gap_ms, 1500u);
  EXPECT_EQ(u.morph_keys[1].key.targets[1].kind, 2);
  EXPECT_STREQ(u.morph_keys[0].key.targets[1].name, "EXBlink");
  EXPECT_EQ(u.anim_counters, (std::vector<UnitAnimCounter>{{5, 6}, {7, -1}}));
  EXPECT_EQ(u.f.cur_order, order);
  // The carried props, with the fraction of a fade level.
  for (size_t k = 0; k < props.size(); ++k) {
    // The lists were joined one after another, so k splits back into the list (k / kPerList) and
    // the place within it (k % kPerList).
    const UnitProp& p = u.props[k / UnitProp::kPerList][k % UnitProp::kPerList];
    EXPECT_EQ(p.item, props[k].item) << k;
    EXPECT_EQ(p.fade, props[k].fade) << k;
    EXPECT_EQ(p.place, props[k].place) << k;
    EXPECT_EQ(p.kept, props[k].kept) << k;
    EXPECT_TRUE(std::equal(p.offset, p.offset + 3, props[k].offset)) << k;
    EXPECT_TRUE(std::equal(p.angles, p.angles + 3, props[k].angles)) << k;
    EXPECT_EQ(p.level, props[k].level) << k;
  }
  // 41.625 has an exact binary form, so the level can be compared without a tolerance; a level
  // stored as a whole byte would fail here.
  EXPECT_EQ(u.props[1][0].level, 41.625f);
  EXPECT_EQ(u.f.setup_state, Unit::kSetUpLater);
  EXPECT_EQ(u.f.actor, 0u);  // actors belong to the running views
  EXPECT_EQ(u.x, 10.0f);
  // Freed slots are taken again in the same order as before saving.
  EXPECT_EQ(unit_array.add(kUnitServer), 3);
  // Then the freed numbers are used up and the array grows to slot 6.
  EXPECT_EQ(unit_array.add(kUnitServer), 5);
  EXPECT_EQ(unit_array.add(kUnitServer), 6);
}

// The first slot holds a live unit, which lets its fields be patched at fixed offsets. Each case
// spoils one thing in a good section.
TEST_F(UnitSectionTest, DamagedSectionsAreRefusedAndLeaveTheArrayEmpty) {
  const std::vector<u8> good = mixed_section();
  unit_array.clear();
  // Offsets in the stream: count (2), slot 1's flag (1) and type (2), its
  // state block (32), then its 1,027-byte block.
  const size_t type1 = 3, block1 = type1 + 2 + 32;
  // Patches a copy, so the cases do not add up. The copy is not checked for length: at plus the
  // number of bytes must stay within the section.
  const auto with = [&](size_t at, std::vector<u8> bytes) {
    std::vector<u8> out = good;
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
    return out;
  };
  // Offsets inside the block are written as N - 80, counted from a start 80 bytes before it: 1106
  // - 80 = 1026 is its last byte. Values are little-endian, so {0x00, 0x80} is 32768, one above
  // the limit, while {0xff, 0x7f} is 32767, allowed as a capacity but longer than the data left.
  const struct {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"type 0", with(type1, {0, 0})},
      {"type 15", with(type1, {15, 0})},
      {"unregistered type 3", with(type1, {3, 0})},
      {"record number 2 in slot 1", with(block1, {2, 0})},
      {"another type in the block", with(block1 + 2, {12, 0})},
      {"path capacity above 32767", with(block1 + 1080 - 80, {0x00, 0x80})},
      {"path beyond the data", with(block1 + 1080 - 80, {0xff, 0x7f})},
      {"four stacked tasks", with(block1 + 264 - 80, {4})},
      {"four walk targets", with(block1 + 1106 - 80, {4})},
      {"x that is no number", with(block1 + 583 - 80, {0, 0, 0xC0, 0x7F})},
      {"y of 1e37", with(block1 + 587 - 80, {0xC2, 0xBD, 0xF0, 0x7C})},
      {"y past the largest storey", with(block1 + 587 - 80, {0, 0, 0x81, 0x46})},
      {"height infinite", with(block1 + 591 - 80, {0, 0, 0x80, 0x7F})},
      {"a prop fading by 11", with(block1 + 290 - 80, {11})},
      {"a prop at place 4", with(block1 + 291 - 80, {4, 0, 0, 0})},
      {"a prop offset that is no number", with(block1 + 296 - 80, {0, 0, 0xC0, 0x7F})},
      {"state x that is no number", with(type1 + 2 + 4, {0, 0, 0xC0, 0x7F})},
      {"cut", std::vector<u8>(good.begin(), good.end() - 5)},
      {"negative count", with(0, {0xff, 0xff})},
  };
  for (const auto& c : cases) {
    ByteReader r(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(unit_array.read(r)) << c.what;
    // The next case depends on this too: a read into a filled array is refused whatever the bytes
    // are, so leftover units would hide a damaged section that is accepted.
    EXPECT_EQ(unit_array.size(), 0) << c.what;
  }
  // A section is read into an empty array only.
  unit_array.add(kUnitServer);
  ByteReader r(good.data(), good.size());
  EXPECT_FALSE(unit_array.read(r));
  // The refusal leaves the unit already there alone, unlike a damaged section, which ends with an
  // empty array.
  EXPECT_EQ(unit_array.size(), 1);
}

TEST_F(UnitSectionTest, InventoryOverAHundredEntriesIsRefused) {
  const i32 recno = unit_array.add(kUnitServer);
  Unit& u = *unit_array[recno];
  // The numbers go straight into the vector, one more than the limit. Writing does not object; the
  // limit is enforced on reading.
  for (u16 i = 1; i <= Unit::kMaxInventory + 1; ++i) u.inventory.push_back(i);
  ByteWriter w;
  unit_array.write(w);
  // The numbers 1 and up were made up, so they are taken out before the unit is destroyed and its
  // stock looked at.
  u.inventory.clear();
  unit_array.clear();
  const std::vector<u8> bytes = w.take();
  ByteReader r(bytes.data(), bytes.size());
  EXPECT_FALSE(unit_array.read(r));
  EXPECT_EQ(unit_array.size(), 0);
}

TEST_F(UnitSectionTest, PropFadeLevelOutsideTheByteIsRefused) {
  // NaN is a case of its own: it compares false with both bounds, so a test for below 0 or above
  // 255 would let it through.
  for (float level : {-1.0f, 256.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const i32 recno = unit_array.add(kUnitServer);
    unit_array[recno]->props[0][0] = UnitProp{3, 2, UnitProp::kHead, 0, {}, {}, level};
    ByteWriter w;
    unit_array.write(w);
    // The array has to be empty before the read, or the refusal would come from the live unit and
    // not from the level.
    unit_array.clear();
    const std::vector<u8> bytes = w.take();
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(unit_array.read(r)) << level;
    EXPECT_EQ(unit_array.size(), 0) << level;
  }
}

}  // namespace
