// The demo day saved whole at noon: played on straight and after loading
// the save, it reaches the same hourly and end checksums, also when a new
// process loads the file; a damaged save is refused and the day goes on as
// if nothing was tried; a save, load and save again gives the same
// sections; and the quick keys save and load the running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "platform/input/dik.h"
#include "platform/local_time.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "scene/view3d.h"
#include "support/demo_day.h"
#include "support/demo_day_fixture.h"
#include "support/recording_seams.h"
#include "support/test_support.h"
#include "section_rows.h"
#include "support/world_checksum.h"
#include "view/city_view.h"

#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

using kvtest::DemoDay;
using kvtest::WorldChecksum;

constexpr u32 kSaveSeed = 20090101;
constexpr i32 kSavedDayMaxFrames = 60000;
constexpr float kSavedDayNoon = 720.0f;
constexpr const char* kSavedDayFile = "SAVE\\KV0000.SAV";
// The folder the new-process pair shares (set by its two ctest entries).
constexpr const char* kPairFolderVar = "KV_SAVED_DAY_DIR";
constexpr const char* kPairLoadVar = "KV_SAVED_DAY_LOAD";

// The main loop's own clock: real time, not the game's, so a load leaves
// it running on.
struct LoopClock {
  u32 elapsed_ms = 0, last_ms = 0, fps_stamp_ms = 0;
  float fps = 0;
  static LoopClock now() { return {sys.elapsed_ms, sys.last_ms, sys.fps_stamp_ms, sys.fps}; }
  void put_back() const {
    sys.elapsed_ms = elapsed_ms;
    sys.last_ms = last_ms;
    sys.fps_stamp_ms = fps_stamp_ms;
    sys.fps = fps;
  }
};

class SavedDemoDayTest : public kvtest::DemoDayFixture<SavedDemoDayTest> {
 public:
  static constexpr const char* kFolder = "saved_demo_day";

 protected:
  void SetUp() override {
    kvtest::DemoDayFixture<SavedDemoDayTest>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::memcpy(kept_folder_, save_folder, sizeof save_folder);
    use_folder(kvtest::fresh_dir("saved_day"));
  }
  void use_folder(const std::string& dir) {
    dir_ = dir;
    std::filesystem::create_directories(dir_ + "/SAVE");
    std::snprintf(save_folder, sizeof save_folder, "%s/", dir_.c_str());
    game_file_array.init();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      game_file_array.clear();
      std::memcpy(save_folder, kept_folder_, sizeof save_folder);
    }
    kvtest::DemoDayFixture<SavedDemoDayTest>::TearDown();
  }

  std::string path(const char* relative) const { return dir_ + "/" + relative; }

  void start_day() { ASSERT_TRUE(day.start(kSaveSeed)) << day.error; }
  void run_to(float minute) {
    while (!day.over() && game_clock.minute < minute && day.frames < kSavedDayMaxFrames) day.frame();
    ASSERT_FALSE(day.over()) << "the day ended before minute " << minute;
  }
  // The game saved into SAVE\KV0000.SAV; the entry.
  i32 save_here(const char* description) {
    const i32 entry = game_file_array.add(kSavedDayFile);
    EXPECT_TRUE(game_file_array[entry]->save(description)) << game_file_array.error_text();
    return entry;
  }
  // The save loaded with the main loop's clock at `clock` (by default
  // where it stands).
  bool load(i32 entry, const LoopClock& clock = LoopClock::now()) {
    clock.put_back();
    const bool loaded = game_file_array.load_game(entry, 0);
    clock.put_back();
    return loaded;
  }
  // The checksum at every hour from the next one on, then at the day's end.
  std::vector<WorldChecksum> rest_of_day(std::vector<std::string>* when = nullptr) {
    std::vector<WorldChecksum> sums;
    i32 hour = i32(game_clock.minute / 60);
    while (!day.over() && day.frames < kSavedDayMaxFrames) {
      day.frame();
      if (const i32 h = i32(game_clock.minute / 60); h != hour && !day.over()) {
        hour = h;
        sums.push_back(kvtest::world_checksum());
        if (when) when->push_back(std::to_string(h) + ":00");
      }
    }
    EXPECT_TRUE(day.over()) << "the day did not end within " << kSavedDayMaxFrames << " frames";
    sums.push_back(kvtest::world_checksum());
    if (when) when->push_back("the end");
    return sums;
  }
  static void expect_same_day(const std::vector<WorldChecksum>& straight, const std::vector<WorldChecksum>& other,
                              const std::vector<std::string>& when) {
    ASSERT_EQ(straight.size(), other.size());
    for (size_t i = 0; i < straight.size(); ++i)
      ASSERT_EQ(straight[i], other[i]) << "the runs part at " << when[i] << ", in "
                                       << straight[i].first_difference(other[i]);
  }
  // Every section as the table writes it.
  static std::vector<std::vector<u8>> sections() {
    std::vector<std::vector<u8>> out;
    for (const SaveSection& s : game_save_sections()) {
      ByteWriter w;
      EXPECT_TRUE(s.write(w)) << s.name;
      out.push_back(w.take());
    }
    return out;
  }
  // Section 5 as a load gives it back: a unit's event key is written as its
  // flag alone and not read back (the guest it points at is met again), so
  // the count and the entries hold only the messages' keys.
  static std::vector<u8> kept_event_keys(const std::vector<u8>& bytes) {
    if (bytes.size() < 3) return bytes;
    std::vector<u8> out(bytes.begin(), bytes.begin() + 3);
    u16 kept = 0;
    for (size_t at = 3; at < bytes.size();) {
      if (bytes[at] == 0) {
        ++at;
        continue;
      }
      out.insert(out.end(), bytes.begin() + i64(at), bytes.begin() + i64(std::min(at + 5, bytes.size())));
      at += 5;
      ++kept;
    }
    out[1] = u8(kept & 0xFF);
    out[2] = u8(kept >> 8);
    return out;
  }
  // Sections as a load gives them back: equal but for what a load sets
  // afresh by design: the clock's play-time stamp, the last-draw times (the
  // frame time when set), a list image's position
  // (on the first entry), a guest's party count (its meal task collects the
  // party again; the units are compared without it), a walker's animation
  // (chosen again, started at the load's real time) and the dish of an
  // order whose guest has gone (an order no longer valid keeps none). Of
  // those two sections only the sizes are compared.
  static void expect_same_sections(const std::vector<std::vector<u8>>& before,
                                   const std::vector<std::vector<u8>>& after,
                                   const std::vector<std::vector<u8>>& units_before) {
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 1; i < before.size(); ++i) {
      const SaveSection& s = game_save_sections()[i];
      const std::vector<u8> kept = s.number == 5 ? kept_event_keys(before[i]) : before[i];
      const std::vector<u8>& a = kept;
      const std::vector<u8>& b = after[i];
      EXPECT_EQ(a.size(), b.size()) << "section " << int(s.number) << " (" << s.name << ")";
      if (a.size() != b.size() || s.number == 22 || s.number == 15 || s.number == 12) continue;
      // Section 2's two last-draw times (images at bytes 12 and 18) read
      // back as the saved frame time when they are not 0.
      auto last_draw = [&](size_t at) { return s.number == 2 && at >= 12 && at < 24; };
      for (size_t at = 0; at < a.size(); ++at)
        if (a[at] != b[at] && !savetest::in_list_position(a, b, at) && !last_draw(at)) {
          ADD_FAILURE() << "section " << int(s.number) << " (" << s.name << ") differs at byte " << at;
          break;
        }
    }
    const std::vector<std::vector<u8>> units = savetest::unit_parts();
    ASSERT_EQ(units.size(), units_before.size());
    for (size_t u = 0; u < units.size(); ++u) EXPECT_TRUE(units[u] == units_before[u]) << "unit " << u + 1;
  }

  std::string dir_;
  char kept_folder_[sizeof save_folder] = {};
};

TEST_F(SavedDemoDayTest, SavedDemoDayAtNoonLoadsAndEndsAsTheDayPlayedThrough) {
  start_day();
  run_to(kSavedDayNoon);
  ASSERT_FALSE(HasFatalFailure());
  const float saved_minute = game_clock.minute;
  const i32 entry = save_here("noon");
  ASSERT_TRUE(std::filesystem::exists(path("SAVE/KV0000.SAV")));
  const LoopClock noon_clock = LoopClock::now();
  const i64 noon_frames = day.frames;
  std::vector<std::string> when;
  const std::vector<WorldChecksum> straight = rest_of_day(&when);

  ASSERT_TRUE(load(entry, noon_clock)) << game_file_array.error_text();  // the loop as it stood at noon
  day.frames = noon_frames;
  EXPECT_EQ(game_clock.minute, saved_minute);
  expect_same_day(straight, rest_of_day(), when);

  // The fixture pair's first half: the save and the end for a new process.
  if (const char* pair = std::getenv(kPairFolderVar); pair && *pair && !std::getenv(kPairLoadVar)) {
    std::filesystem::create_directories(std::string(pair) + "/SAVE");
    std::filesystem::copy_file(path("SAVE/KV0000.SAV"), std::string(pair) + "/SAVE/KV0000.SAV",
                               std::filesystem::copy_options::overwrite_existing);
    const WorldChecksum& end = straight.back();
    std::ofstream(std::string(pair) + "/end.sum")
        << end.generator << " " << end.clock << " " << end.units << " " << end.orders << " " << end.opinions << " "
        << end.books << " " << end.streets << " " << noon_clock.fps << "\n";
  }
}

// The second half of the fixture pair: a process that never ran the day
// loads the first one's save and reaches its end.
TEST_F(SavedDemoDayTest, SavedDemoDayLoadedByANewProcessReachesTheRecordedEnd) {
  const char* pair = std::getenv(kPairFolderVar);
  if (!std::getenv(kPairLoadVar) || !pair) GTEST_SKIP() << "run by its own ctest entry after the save is written";
  use_folder(pair);
  WorldChecksum recorded;
  float saved_fps = 0;
  std::ifstream(dir_ + "/end.sum") >> recorded.generator >> recorded.clock >> recorded.units >> recorded.orders >>
      recorded.opinions >> recorded.books >> recorded.streets >> saved_fps;
  ASSERT_NE(recorded.total(), WorldChecksum{}.total()) << "no recorded end in " << dir_;
  // The program as the player starts it, then the load. A player's program
  // has run for more than a second by the time a game can be loaded, so
  // its loop has measured the frame rate, which sets how many detours a
  // blocked unit tries: a load in the loop's first second would play on
  // at an unmeasured rate (0) where the saving process had 50 a second.
  start_day();
  for (i32 i = 0; i < 200 && sys.fps == 0; ++i) day.frame();
  ASSERT_EQ(sys.fps, saved_fps) << "the new process loads at another frame rate than the saving one had";
  game_file_array.scan(GameFileArray::kFolder, false);
  const i32 entry = game_file_array.search_recno(kSavedDayFile);
  ASSERT_NE(entry, 0);
  ASSERT_TRUE(load(entry)) << game_file_array.error_text();
  EXPECT_GE(game_clock.minute, kSavedDayNoon);
  const WorldChecksum end = rest_of_day().back();
  EXPECT_EQ(end, recorded) << "the ends part in " << end.first_difference(recorded);
}

TEST_F(SavedDemoDayTest, SavedDemoDayDamagedSavesAreRefusedAndTheDayGoesOn) {
  start_day();
  run_to(kSavedDayNoon);
  ASSERT_FALSE(HasFatalFailure());
  save_here("noon");
  const std::vector<u8> whole = kvtest::read_file(path("SAVE/KV0000.SAV"));
  run_to(900.0f);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::vector<u8>> at_three = sections();
  const std::vector<std::vector<u8>> units_at_three = savetest::unit_parts();
  const WorldChecksum three = kvtest::world_checksum();

  // The marker before section 30, a cut file, and the cut file with an end
  // marker put back (its sections are read until one breaks).
  const std::vector<u8> marker_bytes = {4, 0, 0xEE, 0xEB, 0xAC, 0x2F};
  std::vector<size_t> markers;
  for (auto at = whole.begin();
       (at = std::search(at, whole.end(), marker_bytes.begin(), marker_bytes.end())) != whole.end(); ++at)
    markers.push_back(size_t(at - whole.begin()));
  ASSERT_GE(markers.size(), 44u);
  std::vector<u8> marked = whole;
  marked[markers[29] + 2] ^= 0x5A;
  const std::vector<u8> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  std::vector<u8> cut_closed = cut;
  cut_closed.insert(cut_closed.end(), marker_bytes.begin(), marker_bytes.end());
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    const char* names;
  };
  for (const Case& c : {Case{"cut in half", cut, "the file ends before its end marker"},
                        Case{"cut and closed", cut_closed, "\nsection "},
                        Case{"a marker changed", marked, "section 30 (customer opinions) has no marker before it"}}) {
    kvtest::write_file(path("SAVE/KV0001.SAV"), c.bytes);
    const i32 entry = game_file_array.add("SAVE\\KV0001.SAV");
    EXPECT_FALSE(load(entry)) << c.what;
    EXPECT_NE(std::string(game_file_array.error_text()).find(c.names), std::string::npos)
        << c.what << ": " << game_file_array.error_text();
    game_file_array.remove(entry);
    EXPECT_EQ(kvtest::world_checksum(), three) << c.what;
  }
  expect_same_sections(at_three, sections(), units_at_three);
  const u64 end_after_attempts = rest_of_day().back().total();

  day.stop();
  start_day();
  run_to(900.0f);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(rest_of_day().back().total(), end_after_attempts);
}

// The saving process goes on as if it had not saved: neither the save nor
// its picture (the view drawn once more into the corner) moves the world
// or its generator, with the view drawn as the player sees it before and
// after.
TEST_F(SavedDemoDayTest, SavedDemoDaySavingWithItsPictureLeavesTheDayAsPlayedWithout) {
  const auto drawn_frames = [this] {
    for (int i = 0; i < 30; ++i) {
      sys.draw_frame();
      day.frame();
    }
  };
  start_day();
  run_to(kSavedDayNoon);
  ASSERT_FALSE(HasFatalFailure());
  drawn_frames();
  const WorldChecksum unsaved_noon = kvtest::world_checksum();
  drawn_frames();
  std::vector<std::string> when;
  const std::vector<WorldChecksum> unsaved = rest_of_day(&when);

  day.stop();
  start_day();
  run_to(kSavedDayNoon);
  ASSERT_FALSE(HasFatalFailure());
  drawn_frames();
  const i32 entry = save_here("noon");
  ASSERT_TRUE(game_file_array[entry]->save_picture(city_view.view3d));
  EXPECT_EQ(kvtest::world_checksum(), unsaved_noon) << unsaved_noon.first_difference(kvtest::world_checksum());
  drawn_frames();
  expect_same_day(unsaved, rest_of_day(), when);
}

TEST_F(SavedDemoDayTest, SavedDemoDaySaveLoadSaveGivesTheSameSections) {
  start_day();
  run_to(kSavedDayNoon);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::vector<u8>> before = sections();
  const std::vector<std::vector<u8>> units = savetest::unit_parts();
  // The file, written piece by piece while it is made, holds the header
  // and then the bytes of the whole game written into memory at once (the
  // clock's real-time count held still between the two).
  const u32 now = plat::calendar_seconds();
  plat::set_calendar_seconds_source([now] { return now; });
  ByteWriter plain;
  const bool written = GameFile::write_all(plain);
  const i32 entry = save_here("noon");
  plat::set_calendar_seconds_source({});
  ASSERT_TRUE(written);
  const std::vector<u8> file = kvtest::read_file(path("SAVE/KV0000.SAV"));
  ASSERT_EQ(file.size(), GameFile::kHeaderBytes + plain.size());
  EXPECT_TRUE(std::equal(plain.bytes().begin(), plain.bytes().end(), file.begin() + GameFile::kHeaderBytes));
  ASSERT_TRUE(load(entry)) << game_file_array.error_text();
  expect_same_sections(before, sections(), units);
}

}  // namespace

namespace {

// The shell's quick keys in the city view, as a player presses them.
void press_control(u8 key) {
  mouse.modifiers = key_mod::kLeftCtrl;
  mouse.push_key_event(input_kind::kKeyDown, key, 0);
  sys.process_keys();
  mouse.modifiers = 0;
}

TEST_F(SavedDemoDayTest, SavedDemoDayQuickKeysSaveAndLoadInTheCityView) {
  start_day();
  run_to(kSavedDayNoon);
  ASSERT_FALSE(HasFatalFailure());
  kvtest::BoxRecorder boxes;
  press_control(dik::S);
  ASSERT_TRUE(boxes.calls.empty()) << boxes.calls[0].text;
  EXPECT_TRUE(std::filesystem::exists(path("SAVE/QUICKSAV.SAV")));
  EXPECT_TRUE(std::filesystem::exists(path("SAVE/QUICKSAV.BMP")));
  const Camera3D camera = city_view.installed_camera();
  const float minute = game_clock.minute;

  // The player looks elsewhere and plays on; Ctrl+L brings the noon back.
  Camera3D moved = camera;
  moved.x += 500;
  moved.h_dir += 1;
  city_view.view3d->set_camera(&moved);
  for (int i = 0; i < 200; ++i) day.frame();
  ASSERT_NE(game_clock.minute, minute);
  press_control(dik::L);
  ASSERT_TRUE(boxes.calls.empty()) << boxes.calls[0].text;
  EXPECT_EQ(game_clock.minute, minute);
  EXPECT_EQ(city_view.installed_camera(), camera);
}

}  // namespace
