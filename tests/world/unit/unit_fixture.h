#pragma once
// What the unit tests share: a unit class that records its class slots and
// runs a task table for tasks 13 and 14, registered under a unit type
// while a test runs, and a fixture that empties the unit array after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sys.h"
#include "game/tables/game_play_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/food/inventory_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace unittest {

// The calls a recording unit saw, in order.
inline std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

class RecordingUnit : public Unit {
 public:
  static constexpr i32 kFirstTask = 13;

  ~RecordingUnit() override { calls().push_back("destroy " + std::to_string(f.record_no)); }
  void process_class() override { calls().push_back("class"); }
  void choose_task() override {
    calls().push_back("choose");
    if (remove_in_choose) f.flags |= kRemoved;
  }
  void task_begin() override { run_task_begin(table()); }
  void task_end() override { run_task_end(table()); }
  void task_process() override { run_task_process(table()); }
  void order_done(i16 success) override { run_task_order_done(table(), success); }
  void post_process() override { calls().push_back("post"); }

  bool remove_in_choose = false;

 private:
  static void log(Unit& u, const char* what) {
    calls().push_back(std::string(what) + " " + std::to_string(u.f.task.task));
  }
  static const UnitTaskTable& table() {
    static const UnitTaskHandlers entries[] = {
        {[](Unit& u) { log(u, "begin"); }, [](Unit& u) { log(u, "process"); },
         [](Unit& u, i16 s) { log(u, s ? "done 1" : "done 0"); }, [](Unit& u) { log(u, "end"); }},
        {[](Unit& u) { log(u, "begin"); }, [](Unit& u) { log(u, "process"); },
         [](Unit& u, i16 s) { log(u, s ? "done 1" : "done 0"); }, [](Unit& u) { log(u, "end"); }},
    };
    static const UnitTaskTable t{kFirstTask, entries};
    return t;
  }
};

// The recording class stands for the waiter's and the player's types.
class UnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls().clear();
    for (i32 type : {kUnitServer, kUnitPlayer1, kUnitPlayer2})
      register_unit_class(type, [] { return static_cast<Unit*>(new RecordingUnit); });
    saved_speed_ = sys.speed;
    saved_elapsed_ = sys.elapsed_ms;
  }
  void TearDown() override {
    unit_array.clear();
    inventory_array.deinit();
    for (i32 type : {kUnitServer, kUnitPlayer1, kUnitPlayer2}) register_unit_class(type, nullptr);
    sys.speed = saved_speed_;
    sys.elapsed_ms = saved_elapsed_;
    calls().clear();
  }
  static RecordingUnit& add_unit() {
    const i32 recno = unit_array.add(kUnitServer);
    EXPECT_GT(recno, 0);
    return *static_cast<RecordingUnit*>(unit_array[recno]);
  }

 private:
  i16 saved_speed_ = 0;
  u32 saved_elapsed_ = 0;
};

// Units on open storeys of their own (place storeys, no restaurant).
class UnitStoreyTest : public UnitTest {
 protected:
  void TearDown() override {
    UnitTest::TearDown();
    floor_array.deinit();
  }
  // A walled storey of w x h cells, open inside.
  static Floor& add_floor(i16 w, i16 h) {
    Floor& f = *floor_array[floor_array.add_new()];
    f.init_for_place(w, h, nullptr, Floor::ImageKind::flc);
    return f;
  }
  static RecordingUnit& unit_on(Floor& f, i32 x, i32 y) {
    RecordingUnit& u = add_unit();
    u.init(kUnitServer, f.floor_recno, x, y, UnitLook{});
    f.add_unit(u16(u.f.record_no), false);
    return u;
  }
};

// The same with the walking multiplier outside a restaurant set to 48.
class UnitWalkTest : public UnitStoreyTest {
 protected:
  void SetUp() override {
    UnitStoreyTest::SetUp();
    saved_walk_ = walkrmul;
    walkrmul = 48;
  }
  void TearDown() override {
    walkrmul = saved_walk_;
    UnitStoreyTest::TearDown();
  }

 private:
  float saved_walk_ = 0;
};

}  // namespace unittest
