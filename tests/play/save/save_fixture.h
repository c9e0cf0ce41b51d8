#pragma once
// What the saved-game tests share: a fresh save folder, scripted save
// times, a running game to save and load, and a small section table
// (clock, system, economy and an array of test records on the slot frame)
// standing in for the game's 43 sections.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "core/object_array.h"
#include "core/save_folder.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_fixture.h"
#include "platform/file_io.h"
#include "platform/local_time.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "support/test_support.h"

namespace savetest {

struct TestRecord {
  i32 recno = 0;
  u32 value = 0;
};

// The test records: the array and the objects it files.
struct TestRecords {
  std::unique_ptr<ObjectArray<TestRecord>> array = std::make_unique<ObjectArray<TestRecord>>(10);
  std::vector<std::unique_ptr<TestRecord>> owned;

  void reset() {
    array = std::make_unique<ObjectArray<TestRecord>>(10);
    owned.clear();
  }
  i32 add(u32 value) {
    owned.push_back(std::make_unique<TestRecord>());
    TestRecord* t = owned.back().get();
    t->value = value;
    return t->recno = array->add(t);
  }
  // Slot by slot: the value, 0 for an empty slot.
  std::vector<u32> values() const {
    std::vector<u32> out;
    for (i32 i = 1; i <= array->size(); ++i) out.push_back(array->get(i) ? array->get(i)->value : 0);
    return out;
  }
};

inline TestRecords records;
inline constexpr SlotFrame kTestFrame{2, false, 0, 0, 0};

inline bool write_records(ByteWriter& w) {
  return records.array->write_frame(w, kTestFrame, [&](const TestRecord& t) {
    w.put_i32(t.recno);
    w.put_u32(t.value);
  });
}

inline bool read_records(ByteReader& r) {
  records.reset();
  return records.array->read_frame(
      r, kTestFrame,
      [&](i32, u16) -> TestRecord* {
        auto t = std::make_unique<TestRecord>();
        t->recno = r.take_i32();
        t->value = r.take_u32();
        if (!r.ok()) return nullptr;
        records.owned.push_back(std::move(t));
        return records.owned.back().get();
      },
      [](const TestRecord& t) { return t.recno; });
}

inline const SaveSection kTestSections[] = {
    {1, "game clock", [](ByteWriter& w) { return (game_clock.write(w), true); },
     [](ByteReader& r) { return game_clock.read(r); }},
    {2, "game speed, frame times and random seeds", [](ByteWriter& w) { return (sys.write(w), true); },
     [](ByteReader& r) { return sys.read(r); }},
    {3, "economy index", [](ByteWriter& w) { return (economy.write(w), true); },
     [](ByteReader& r) { return economy.read(r); }},
    {19, "test records", write_records, read_records},
};

// The save time of the next save: 1 January 2004 plus a step each call.
inline u64 next_save_time = 0;
inline constexpr u64 kFirstSaveTime = 0x01C3D0E8C6F6C000ull;

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_folder_, save_folder, sizeof save_folder);
    const std::string dir = kvtest::fresh_dir("save") + "/";
    std::snprintf(save_folder, sizeof save_folder, "%s", dir.c_str());
    std::filesystem::create_directories(dir + "SAVE");
    next_save_time = kFirstSaveTime;
    plat::set_file_time_source([] { return next_save_time += 10000000; });
    plat::set_calendar_seconds_source([] { return 1000000u; });
    set_save_sections(kTestSections);
    auto_save_name.clear();
    game_file_array.init();
    gametest::parse_demo_constants();
    game.init_ingame_data();
    // A clock whose calendar fields agree with its day, as a read checks.
    game_clock.day = game_clock.start_day = 2452276;  // 1 January 2002
    game_clock.year = game_clock.start_year = 2002;
    game_clock.month = game_clock.day_of_month = 1;
    game_clock.skipping_allowed = 1;
    set_state(300, 3, 7.5f, {11, 22, 33});
  }
  void TearDown() override {
    game.deinit_ingame_data();
    records.reset();
    set_save_sections({});
    plat::set_file_time_source({});
    plat::set_calendar_seconds_source({});
    game_file_array.clear();
    auto_save_name.clear();
    std::memcpy(save_folder, saved_folder_, sizeof save_folder);
  }

  // The running state the test table saves.
  void set_state(float minute, i16 speed, float index, const std::vector<u32>& values) {
    game_clock.minute = minute;
    sys.speed = speed;
    sys.running = speed ? 1 : 0;
    sys.last_draw_ms = sys.saved_last_draw_ms = 0;
    economy.index = index;
    records.reset();
    for (u32 v : values) records.add(v);
  }
  struct State {
    float minute;
    i16 speed;
    float index;
    std::vector<u32> values;
    bool operator==(const State&) const = default;
  };
  State state() const { return {game_clock.minute, sys.speed, economy.index, records.values()}; }

  // The host path of a save-folder name.
  std::string path(const std::string& name) const {
    std::string p = std::string(save_folder) + name;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // A new entry of that name, saved.
  i32 save_as(const char* name, const char* description = "A test") {
    const i32 recno = game_file_array.add(name);
    EXPECT_TRUE(game_file_array[recno]->save(description)) << game_file_array.error_text();
    return recno;
  }
  std::vector<u8> file(const std::string& name) const { return kvtest::read_file(path(name)); }
  std::string error() const { return game_file_array.error_text(); }

 private:
  char saved_folder_[kSaveFolderSize] = {};
};

}  // namespace savetest
