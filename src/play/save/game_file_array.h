#pragma once
// GameFileArray: the list of the saved games in SAVE\ of the save folder
// (global game_file_array), newest first after a scan. It finds the fixed
// saves by name, makes the names of new numbered saves, writes the
// automatic save between two campaign scenarios, keeps the text of the
// last failure, and loads a save so that a refused load keeps the running
// game (load_game).
#include <memory>
#include <vector>

#include "platform/types.h"

class GameFile;

class GameFileArray {
 public:
  static constexpr int kFolderSize = 261;
  static constexpr int kErrorSize = 256;
  static constexpr int kNumberedNames = 10000;
  static constexpr const char* kFolder = "SAVE\\";

  GameFileArray() = default;
  ~GameFileArray() { clear(); }
  GameFileArray(const GameFileArray&) = delete;
  GameFileArray& operator=(const GameFileArray&) = delete;

  // The folder "SAVE\", made when missing, and its scan.
  void init();
  // Rebuilds the list from `folder` (relative to the save folder), or with
  // `rescan` and ".\" from the folder last scanned; sorted newest first.
  void scan(const char* folder, bool rescan);
  // Appends an empty entry; with `file_name` (relative to the save folder)
  // it reads that file's header: +record number when it read (or nothing
  // was to be read), −record number when not. With `read_file` false the
  // name is only set.
  i32 add(const char* file_name = nullptr, bool read_file = false);
  // Entry i leaves the list; the later ones move down.
  void remove(i32 recno);
  void clear();
  i32 size() const { return i32(entries_.size()); }
  // Entry i (1-based); null outside 1..size().
  GameFile* operator[](i32 recno) const;
  // The last entry whose name equals `file_name` ignoring case; null none.
  GameFile* search(const char* file_name) const;
  // Its record number, 0 none.
  i32 search_recno(const char* file_name) const;
  // The first of folder + prefix + 0000..9999 + ".SAV" that no entry has;
  // false, with `out` empty, when all 10,000 are taken.
  bool next_free_name(const char* prefix, char* out, size_t out_size) const;
  // Newest first by the UTC save time; record numbers renumbered.
  void sort();

  // The error text: report_error copies (an empty text empties it);
  // record_error keeps only the first text since it was last emptied.
  void report_error(const char* text);
  void record_error(const char* text);
  const char* error_text() const { return error_; }

  // The automatic save written when the player continues after a won
  // scenario: at normal speed, into "SAVE\KVAUTO.SAV" (listed when new,
  // with its picture from the city view), the speed state put back.
  bool autosave();

  // Loads entry `recno`, used by every caller: the file is read and checked
  // before anything is released; then the running game is kept in memory,
  // released and built empty, and the save read into it. A save that does
  // not read puts the kept game back (with its view modes) and answers
  // false with the error text; with no game running nothing is restored.
  bool load_game(i32 recno, i16 level);

  const char* folder() const { return folder_; }

 private:
  std::vector<std::unique_ptr<GameFile>> entries_;
  char folder_[kFolderSize] = {};
  char error_[kErrorSize] = {};
};

extern GameFileArray game_file_array;

// The texts of the saved games' failures: T_ERROR 9 to 13 and T_NEW 14.
const char* save_error_text(int number);
inline constexpr int kTextNewVersion = 14;
