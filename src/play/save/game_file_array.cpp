// The save list: scanning, names, the error text, the automatic save and
// the load that keeps the running game when the save does not read.
#include "play/save/game_file_array.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "play/panels/menus/win_los_in.h"
#include "play/save/game_file.h"
#include "play/save/save_sections.h"
#include "view/city_view.h"

// Record numbers count from 1 and entry i sits at entries_[i - 1]; 0 stands for no entry. A number
// is a position, not an identity, so scan, sort and remove can make one held by a caller mean
// another save.
GameFileArray game_file_array;

namespace {

constexpr const char* kRescanFolder = ".\\";
constexpr const char* kPatterns[] = {"*.SAV", "*.AUT"};
constexpr const char* kAutoSaveStem = "KVAUTO";
constexpr i32 kAutoSaveText = 1;  // of section "SAVE" of T_BASIC

// Said when the interface texts are not loaded (tools, tests).
const char* const kFallbackTexts[] = {
    "The saved game is damaged and cannot be loaded.",
    "The game could not be saved.",
    "The saved game could not be written to the save folder.",
    "The saved game could not be opened.",
    "This file is not a saved game.",
};

}  // namespace

// Text 14 comes from another text table, so it is answered before the range check. 9 to 13 index
// the fallback array from 9: 12 takes element 3, "The saved game could not be opened." Other
// numbers give an empty string, which record_error ignores.
const char* save_error_text(int number) {
  if (number == kTextNewVersion)
    return txt_new.loaded ? txt_new.get_by_id(kTextNewVersion) : "This saved game was made by another version.";
  if (number < 9 || number > 13) return "";
  return txt_error.loaded ? txt_error.get_by_id(number) : kFallbackTexts[number - 9];
}

void GameFileArray::init() {
  std::snprintf(folder_, sizeof folder_, "%s", kFolder);
  const std::string path = std::string(save_folder) + kFolder;
  if (!plat::dir_exists(path.c_str())) plat::create_directory(path.c_str());
  scan(kFolder, false);
}

void GameFileArray::scan(const char* folder, bool rescan) {
  // An own copy of the folder, so that writing folder_ at the end never overlaps its source.
  std::string from = rescan && std::strcmp(folder, kRescanFolder) == 0 ? std::string(folder_) : std::string(folder);
  report_error("");
  // Destroys the entries, so GameFile pointers taken before a scan are dead after it.
  clear();
  for (const char* pattern : kPatterns) {
    std::vector<std::string> found;
    plat::FindFile finder;
    plat::FileInfo info;
    const std::string mask = std::string(save_folder) + from + pattern;
    for (bool more = finder.first(mask.c_str(), info); more; more = finder.next(info))
      if (!info.is_dir()) found.push_back(info.name);
    finder.close();
    // Names are added in the reverse of the order the finder gave them. The stable sort keeps that
    // order between saves of equal time.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      const i32 added = add((from + *it).c_str(), true);
      // An unreadable save is left out without a word.
      if (added < 0) {
        // A failed add leaves its entry at the end of the list and answers its number negated: -5
        // means entry 5 has to go.
        remove(-added);
        report_error("");
      }
    }
  }
  std::snprintf(folder_, sizeof folder_, "%s", from.c_str());
  sort();
}

i32 GameFileArray::add(const char* file_name, bool read_file) {
  entries_.push_back(std::make_unique<GameFile>());
  GameFile& entry = *entries_.back();
  // Taken after the push, so it is the number of the new last entry. An equal name already listed
  // is not looked for.
  const i32 recno = size();
  entry.recno = i16(recno);
  if (file_name) entry.set_name(file_name);
  if (file_name && read_file && !entry.read_info()) return -recno;
  return recno;
}

// Drops the entry from memory and leaves the disk alone. Numbers outside 1..size() do nothing; the
// recno fields of the later entries keep their old values until the next sort.
void GameFileArray::remove(i32 recno) {
  if (recno >= 1 && recno <= size()) entries_.erase(entries_.begin() + (recno - 1));
}

void GameFileArray::clear() {
  while (!entries_.empty()) entries_.pop_back();
}

GameFile* GameFileArray::operator[](i32 recno) const {
  return recno >= 1 && recno <= size() ? entries_[size_t(recno - 1)].get() : nullptr;
}

i32 GameFileArray::search_recno(const char* file_name) const {
  if (!file_name) return 0;
  // Runs from the end, so that of two equal names the later entry wins.
  for (i32 i = size(); i >= 1; --i)
    if (equal_nocase(entries_[size_t(i - 1)]->name, file_name)) return i;
  return 0;
}

GameFile* GameFileArray::search(const char* file_name) const { return (*this)[search_recno(file_name)]; }

// Asks the list, not the disk, so the list has to be current. With folder "SAVE\" and prefix "A",
// where 0000 and 0001 are listed, the answer is "SAVE\A0002.SAV".
bool GameFileArray::next_free_name(const char* prefix, char* out, size_t out_size) const {
  for (int n = 0; n < kNumberedNames; ++n) {
    std::snprintf(out, out_size, "%s%s%04d.SAV", folder_, prefix, n);
    if (!search(out)) return true;
  }
  if (out_size) out[0] = 0;
  return false;
}

void GameFileArray::sort() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const std::unique_ptr<GameFile>& a, const std::unique_ptr<GameFile>& b) {
                     return a->save_time > b->save_time;
                   });
  // The recno fields follow the new positions, so that they agree with operator[] again.
  for (i32 i = 1; i <= size(); ++i) entries_[size_t(i - 1)]->recno = i16(i);
}

void GameFileArray::report_error(const char* text) { std::snprintf(error_, sizeof error_, "%s", text ? text : ""); }

// The first text recorded is the one nearest the cause; texts that callers add on the way out do
// not replace it. An operation that wants its own text therefore empties the old one first.
void GameFileArray::record_error(const char* text) {
  if (!error_[0] && text && text[0]) report_error(text);
}

bool GameFileArray::autosave() {
  // The automatic save holds a running game at normal speed.
  const float frame_factor = sys.frame_factor;
  // Taken before set_normal_speed and put back after both outcomes, so that the player's speed,
  // pause and draw times survive the save.
  const i16 speed = sys.speed, saved_speed = sys.saved_speed, prev_speed = sys.prev_speed;
  const u8 running = sys.running;
  const u32 last_draw = sys.last_draw_ms, saved_last_draw = sys.saved_last_draw_ms;
  sys.set_normal_speed(0);

  const char* description = txt_basic.loaded ? txt_basic.get_text("SAVE", kAutoSaveText) : "";
  bool saved = false;
  if (GameFile* entry = search(GameFile::kAutoSave)) {
    saved = entry->save(description);
  } else {
    char name[GameFile::kNameSize + 16];
    // With "SAVE\" as the folder this spells "SAVE\KVAUTO.SAV", the name searched for above, so
    // the next automatic save finds this entry and writes over it.
    std::snprintf(name, sizeof name, "%s%s.%s", folder_, kAutoSaveStem, "SAV");
    // The file does not exist yet, so its header is not read; the number is therefore positive and
    // the lookup below finds the entry.
    const i32 recno = add(name);
    GameFile* made = (*this)[recno];
    saved = made->save(description);
    // A picture that fails leaves the save listed without one.
    if (saved)
      made->save_picture(city_view.view3d);
    else
      remove(recno);
  }

  sys.frame_factor = frame_factor;
  sys.speed = speed;
  sys.saved_speed = saved_speed;
  sys.prev_speed = prev_speed;
  sys.running = running;
  sys.last_draw_ms = last_draw;
  sys.saved_last_draw_ms = saved_last_draw;
  return saved;
}

// Refusals come in two kinds. Up to the release of the running game, a false return has changed
// nothing in it; after that, the way back is to rebuild it from the copy in memory.
bool GameFileArray::load_game(i32 recno, i16 level) {
  GameFile* entry = (*this)[recno];
  if (!entry) return false;
  std::vector<u8> image;
  if (!entry->read_image(image)) return false;
  // A section that cannot be saved yet could not be kept either, so the load stops while the
  // running game is still whole.
  if (const SaveSection* unread = first_unsaved_section()) {
    record_section_error(9, *unread, " is not loaded yet");
    return false;
  }

  // The running game, kept with the same writers.
  const bool had_game = game.ingame_ready != 0;
  // Read before set_view_mode(0, 0) clears them; the way back needs them.
  const i8 mode = sys.view_mode, prev_mode = sys.prev_view_mode;
  ByteWriter kept;
  if (had_game && !GameFile::write_all(kept)) {
    // Nothing is released when the running game does not keep.
    return false;
  }
  // Empties the text so that record_error takes the first failure of this load and not an older
  // one.
  report_error("");

  // A won stage's end screen goes with the game it ended; the loaded game
  // shows its own (GameFile::enter_loaded_view).
  if (win_lose_screen.is_visible() && win_lose_screen.result == 1) win_lose_screen.close();
  // The order matters: the old game is released, the views are left, then an empty game is built,
  // because the sections are read into a freshly initialised one.
  game.deinit_ingame_data();
  sys.set_view_mode(0, 0);
  game.init_ingame_data();
  if (entry->load(image, level)) return true;

  // The error text stays the load's; putting the game back records nothing.
  std::string reason = error_;
  // The refused load may have filled part of the game, so that is released before the kept one is
  // read.
  game.deinit_ingame_data();
  if (had_game) {
    game.init_ingame_data();
    ByteReader r(kept.data(), kept.size());
    // The old game is already gone here and the copy does not read, so there is nothing left to
    // return to.
    if (!GameFile::read_all(r)) err.fatal("The running game could not be restored after a refused load.\n%s", error_);
  }
  GameFile::enter_loaded_view(mode, prev_mode);
  // Put back last, since the restore may have changed the error text.
  report_error(reason.c_str());
  return false;
}
