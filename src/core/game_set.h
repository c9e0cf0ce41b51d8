#pragma once
// The data-table packages RESOURCE\<code>.SET: ResX archives whose records
// are whole dBASE table images, each package described by its table HEADER
// (code in field bytes 1-8, description in 9-68 of record 1). One package is
// active at a time; tables are opened from it into one reused view, which
// stays valid only until the next table is opened.
#include "core/data_base.h"
#include "core/res_x.h"
#include "platform/types.h"

struct GameSetEntry {
  char code[9];
  char description[61];
};

class GameSet {
 public:
  GameSet() = default;
  ~GameSet() { deinit(); }
  GameSet(const GameSet&) = delete;
  GameSet& operator=(const GameSet&) = delete;

  // Lists the packages in RESOURCE\ sorted by file name; a package without
  // a readable HEADER table is fatal.
  void init();
  void deinit();
  bool initialised() const { return initialised_ != 0; }

  // 1-based package number by exact code; 0 when none.
  i16 find_set(const char* code) const;
  // Opens package n as the active one; a number outside the list is fatal.
  void open_set(i16 n);
  void close_set();
  // The view over the named table of the active package; a missing table
  // is fatal.
  DataBase* open_db(const char* table);
  DataBase* current_db() { return &view_; }

  i16 active_set() const { return active_; }
  i16 set_count() const { return count_; }
  bool set_open() const { return open_ != 0; }
  const GameSetEntry* entry(i16 n) const { return n >= 1 && n <= count_ ? &list_[n - 1] : nullptr; }

 private:
  void open_view(const char* table, const char* package);

  u8 initialised_ = 0;
  i16 active_ = 0;
  i16 count_ = 0;
  GameSetEntry* list_ = nullptr;
  ResX archive_;
  DataBase view_;
  u8 open_ = 0;
};

extern GameSet game_set;
