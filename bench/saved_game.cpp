// The demo day at noon saved and loaded: the game written into memory (the
// sections behind their markers), saved to disk (the whole file made, written
// beside the target, synced and renamed), read back from memory into a fresh
// game, and loaded from disk through GameFileArray::load_game (which first
// keeps the running game in a memory snapshot). Printed: the median of each,
// the file's size and its five largest sections, and the snapshot's share of
// a load; beside the save, the disk's floor: the same number of bytes written
// and synced as the save writes them, in turns with the saves. The file
// must hold the bytes written into memory and the load give back the world
// saved (its checksum), or the program fails. Aims: the save
// under 50 ms, the load under 100 ms. Then the same
// at noon of the restaurant day's city of 50 restaurants.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_main.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "platform/file_io.h"
#include "platform/local_time.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "support/demo_day.h"
#include "support/demo_restaurant_data.h"
#include "support/restaurant_city.h"
#include "support/world_checksum.h"

namespace {

using kvtest::DemoDay;

constexpr u32 kSavedGameSeed = 20090101;
constexpr double kSaveAimMs = 50, kLoadAimMs = 100;
constexpr i32 kCityRestaurants = 50;

// The working folder, removed at the end (its saves are large).
std::filesystem::path saved_game_work;

[[noreturn]] void saved_game_give_up(const std::string& why) {
  std::fprintf(stderr, "saved game: %s\n", why.c_str());
  std::error_code ec;
  std::filesystem::remove_all(saved_game_work, ec);
  std::fflush(nullptr);
  std::_Exit(1);
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The median of `runs` timings of `step`.
double median_ms(int runs, const std::function<void()>& step) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = now_ms();
    step();
    times.push_back(now_ms() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double median_of(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The bytes written as a save writes them: beside the target in pieces,
// each handed to the disk at once, synced and renamed over it.
bool write_synced(const std::string& path, const u8* data, size_t n) {
  plat::AtomicFile file;
  if (!file.open(path.c_str())) return false;
  for (size_t at = 0; at < n; at += GameFile::kSavePiece)
    if (!file.write(data + at, std::min(GameFile::kSavePiece, n - at))) return false;
  return file.commit();
}

// The four timings, the file size and the largest sections of the running
// game, saved into SAVE\KV0000.SAV under `saves`.
void measure(const char* what, const std::string& saves, int runs) {
  std::filesystem::create_directories(saves + "SAVE");
  std::snprintf(save_folder, sizeof save_folder, "%s", saves.c_str());
  game_file_array.init();
  const i32 entry = game_file_array.add("SAVE\\KV0000.SAV");
  const kvtest::WorldChecksum saved_sum = kvtest::world_checksum();
  // The clock's real-time count held still, so that every save writes the
  // same bytes.
  const u32 now = plat::calendar_seconds();
  plat::set_calendar_seconds_source([now] { return now; });
  ByteWriter image;
  const double in_memory = median_ms(runs, [&] {
    image = ByteWriter();
    if (!GameFile::write_all(image)) saved_game_give_up("the game does not save");
  });
  // The save and the disk's floor in turns, so that both meet the same
  // load on the shared disk: the floor writes the bytes of the same size
  // the way the save does (beside the target, synced, renamed).
  std::vector<double> saves_ms, floors_ms;
  const std::string floor_path = saves + "SAVE/FLOOR.BIN";
  for (int i = 0; i < runs; ++i) {
    double start = now_ms();
    if (!game_file_array[entry]->save("noon")) saved_game_give_up(game_file_array.error_text());
    saves_ms.push_back(now_ms() - start);
    start = now_ms();
    if (!write_synced(floor_path, image.data(), image.size())) saved_game_give_up("the disk's floor did not write");
    floors_ms.push_back(now_ms() - start);
  }
  std::filesystem::remove(floor_path);
  // The file written piece by piece holds its header, then the bytes of the
  // game written into memory at once.
  {
    const std::string file = saves + "SAVE/KV0000.SAV";
    std::vector<u8> bytes;
    if (!plat::read_whole_file(file.c_str(), bytes) || bytes.size() != GameFile::kHeaderBytes + image.size() ||
        !std::equal(image.data(), image.data() + image.size(), bytes.begin() + GameFile::kHeaderBytes))
      saved_game_give_up("the file saved is not the game written into memory");
  }
  const double to_disk = median_of(saves_ms), disk_floor = median_of(floors_ms);
  const double from_memory = median_ms(runs, [&] {
    game.deinit_ingame_data();
    game.init_ingame_data();
    ByteReader r(image.data(), image.size());
    if (!GameFile::read_all(r)) saved_game_give_up(game_file_array.error_text());
  });
  const double from_disk = median_ms(runs, [&] {
    if (!game_file_array.load_game(entry, 0)) saved_game_give_up(game_file_array.error_text());
  });
  if (const kvtest::WorldChecksum loaded = kvtest::world_checksum(); !(loaded == saved_sum))
    saved_game_give_up(std::string("the game loaded is not the game saved: ") + loaded.first_difference(saved_sum));

  // The sizes: the file, and its five largest sections.
  const auto file_size = std::filesystem::file_size(saves + "SAVE/KV0000.SAV");
  // And the profile of a save: the writers that take longest.
  std::vector<std::pair<size_t, const SaveSection*>> sizes;
  std::vector<std::pair<double, const SaveSection*>> writing;
  for (const SaveSection& s : game_save_sections()) {
    ByteWriter w;
    const double start = now_ms();
    s.write(w);
    writing.emplace_back(now_ms() - start, &s);
    sizes.emplace_back(w.size(), &s);
  }
  // And of a load: releasing the running game, then each reader in file
  // order (the markers stepped over).
  const double release_start = now_ms();
  game.deinit_ingame_data();
  game.init_ingame_data();
  const double releasing = now_ms() - release_start;
  std::vector<std::pair<double, const SaveSection*>> reading;
  {
    ByteReader r(image.data(), image.size());
    for (const SaveSection& s : game_save_sections()) {
      r.skip(GameFile::kMarkerBytes);
      const double start = now_ms();
      if (!s.read(r) || !r.ok()) saved_game_give_up(std::string("section ") + s.name + " does not read");
      reading.emplace_back(now_ms() - start, &s);
    }
  }
  std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::sort(reading.begin(), reading.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::sort(writing.begin(), writing.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  std::printf("saved game: %s at 12:00 (%zu sections), median of %d runs\n", what, sizes.size(), runs);
  std::printf("  %-44s %9.2f ms\n", "save into memory", in_memory);
  std::printf("  %-44s %9.2f ms   (aim under %.0f ms)\n", "save to disk, synced", to_disk, kSaveAimMs);
  std::printf("  %-44s %9.2f ms\n", "the same bytes written and synced (floor)", disk_floor);
  std::printf("  %-44s %9.2f\n", "save to disk / the disk's floor", to_disk / disk_floor);
  std::printf("  %-44s %9.2f ms\n", "load from memory into a fresh game", from_memory);
  std::printf("  %-44s %9.2f ms   (aim under %.0f ms)\n", "load_game from disk, snapshot included", from_disk,
              kLoadAimMs);
  std::printf("  %-44s %9.1f %%\n", "the snapshot's share of that load", 100.0 * in_memory / from_disk);
  std::printf("  %-44s %9llu bytes\n", "file size", static_cast<unsigned long long>(file_size));
  for (size_t i = 0; i < 5 && i < sizes.size(); ++i)
    std::printf("    section %2d %-28s %9zu bytes\n", sizes[i].second->number, sizes[i].second->name, sizes[i].first);
  std::printf("  the writers that take longest:\n");
  for (size_t i = 0; i < 5 && i < writing.size(); ++i)
    std::printf("    section %2d %-28s %9.2f ms\n", writing[i].second->number, writing[i].second->name,
                writing[i].first);
  std::printf("  %-44s %9.2f ms\n", "the running game released and made afresh", releasing);
  std::printf("  the readers that take longest:\n");
  for (size_t i = 0; i < 5 && i < reading.size(); ++i)
    std::printf("    section %2d %-28s %9.2f ms\n", reading[i].second->number, reading[i].second->name,
                reading[i].first);
  if (to_disk > kSaveAimMs) std::printf("  the save misses its aim\n");
  if (from_disk > kLoadAimMs) std::printf("  the load misses its aim\n");

  plat::set_calendar_seconds_source({});
  game_file_array.clear();
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures", "the demo day at noon saved and loaded, in memory and on disk");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool smoke = kvbench::smoke();
  const std::filesystem::path work = saved_game_work = kvbench::enter_demo_map_dir("kv-saved-game");
  if (!DemoDay::bring_up()) saved_game_give_up(DemoDay::bring_up_error);
  DemoDay day;
  if (!day.start(kSavedGameSeed)) saved_game_give_up(day.error);
  while (!day.over() && game_clock.minute < 720) day.frame();

  const int runs = smoke ? 1 : 9;
  measure("the demo day", (work / "saves").string() + "/", runs);

  // The restaurant day's city of 50 restaurants, filled from 11:00.
  day.stop();
  if (const std::string error = kvbench::set_demand_constants(); !error.empty()) saved_game_give_up(error);
  std::string error;
  const std::vector<Firm*> firms =
      kvbench::start_restaurant_city(day, kSavedGameSeed, smoke ? 3 : kCityRestaurants, smoke ? 720 : 660, error);
  if (!error.empty()) saved_game_give_up(error);
  while (!day.over() && game_clock.minute < 720) day.frame();
  if (!smoke) kvbench::expect_setup("the restaurant city's restaurants", double(firms.size()), kCityRestaurants);
  char what[64];
  std::snprintf(what, sizeof what, "the city of %zu restaurants", firms.size());
  measure(what, (work / "city-saves").string() + "/", runs);

  day.stop();
  DemoDay::bring_down();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return kvbench::exit_status();
}
