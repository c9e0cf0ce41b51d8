// The save list as the load and save pages build it: SAVE\ of the save
// folder scanned, each file's header read (a packed or damaged one left
// out), the list sorted newest first, and each listed save's details
// worded as the details box words them (chapter, game date and time, save
// date and clock, picture name). Byte 0 picks the files' names (a numbered
// save, its .AUT companion, the automatic save); the rest is the first
// file, and a second one follows after "\n@@@\n".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/date.h"
#include "core/prefixed_field.h"
#include "fuzz_target.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"

namespace {

const char* const kSaveListNames[] = {"KV0000.SAV", "KV0000.AUT", "KVAUTO.SAV", "KV0001.SAV"};
constexpr char kSaveListSplit[] = "\n@@@\n";

void save_list_run(const u8* data, size_t size) {
  if (size < 1) return;
  std::filesystem::remove_all("SAVE");
  std::filesystem::create_directories("SAVE");
  const u8* body = data + 1;
  const size_t left = size - 1;
  const u8* split = std::search(body, body + left, kSaveListSplit, kSaveListSplit + 5);
  const u32 pick = data[0] % 3;
  kvfuzz::write_input(std::string("SAVE/") + kSaveListNames[pick], body, size_t(split - body));
  if (split != body + left)
    kvfuzz::write_input(std::string("SAVE/") + kSaveListNames[pick + 1], split + 5, size_t(body + left - split - 5));
  game_file_array.scan(GameFileArray::kFolder, false);
  kvfuzz::reached();
  size_t sum = 0;
  u64 newer = ~u64(0);
  for (i32 i = 1; i <= game_file_array.size(); ++i) {
    const GameFile& f = *game_file_array[i];
    if (f.save_time > newer || f.recno != i) std::abort();  // newest first, numbered in order
    newer = f.save_time;
    if (!std::memchr(f.description, 0, sizeof f.description) || !std::memchr(f.company_name, 0, sizeof f.company_name))
      std::abort();
    sum += GameOptionMenu::chapter_text(f).size();
    sum += std::strlen(date.date_text(i32(f.day), true, 0));
    sum += GameOptionMenu::game_time_text(f.minute).size();
    sum += std::strlen(date.date_text(Date::from_file_time(f.save_time), true, 0));
    char clock[64];
    Date::time_text(clock, sizeof clock, float(Date::file_time_minutes(f.local_save_time)), false, true);
    sum += std::strlen(clock) + GameOptionMenu::picture_texture_name(f).size();
    sum += GameOptionMenu::load_kind(f.campaign);
  }
  game_file_array.clear();
  static volatile size_t save_list_sink;
  save_list_sink = sum;
}

kvfuzz::Bytes save_list_header(u64 save_time, float minute, u8 campaign, u8 stage) {
  GameFile f;
  f.save_time = save_time;
  f.local_save_time = save_time + 36000000000ull;
  f.day = 2452276;
  f.minute = minute;
  std::strcpy(f.description, "Lunch rush");
  std::strcpy(f.company_name, "Copper Pot Ltd");
  f.campaign = campaign;
  f.campaign_stage = stage;
  ByteWriter w;
  f.write_header(w);
  return w.take();
}

void save_list_seeds(kvfuzz::Seeds& out) {
  // 10 December 2026, and an hour later.
  const u64 now = 0x01DD6A0000000000ull;
  auto folder = [](u8 pick, const kvfuzz::Bytes& first, const kvfuzz::Bytes* second) {
    kvfuzz::Bytes b{pick};
    b.insert(b.end(), first.begin(), first.end());
    if (second) {
      b.insert(b.end(), kSaveListSplit, kSaveListSplit + 5);
      b.insert(b.end(), second->begin(), second->end());
    }
    return b;
  };
  const kvfuzz::Bytes lunch = save_list_header(now, 750.0f, 1, 2);
  const kvfuzz::Bytes midnight = save_list_header(now + 36000000000ull, 1440.0f, 0, 0);
  out.push_back({"one_save.bin", folder(0, lunch, nullptr)});
  out.push_back({"save_and_companion.bin", folder(0, lunch, &midnight)});
  out.push_back({"companion_and_auto.bin", folder(1, midnight, &lunch)});
  out.push_back({"auto_and_numbered.bin", folder(2, lunch, &midnight)});
  kvfuzz::Bytes other_version = lunch;
  other_version[other_version.size() - 4] = 1;  // the version byte of the stage word
  out.push_back({"other_version.bin", folder(0, other_version, &lunch)});
  out.push_back({"cut_header.bin", folder(0, kvfuzz::Bytes(lunch.begin(), lunch.begin() + 100), nullptr)});
}

const int save_list_registered = kvfuzz::add_target({"save_list", save_list_run, save_list_seeds, nullptr});

}  // namespace
