#pragma once
// What the shell's quick save and quick load ask of the saved games.
// Entries are 1-based, 0 none.
#include "platform/types.h"

class SaveSeam {
 public:
  virtual ~SaveSeam() = default;
  virtual i32 find(const char* file_name) = 0;
  virtual i32 add(const char* file_name) = 0;
  virtual bool save_game(i32 entry, const char* description) = 0;
  virtual bool save_picture(i32 entry, int view_mode) = 0;
  virtual void remove(i32 entry) = 0;
  // The text of the last failure; null for none.
  virtual const char* error_text() = 0;
  virtual void scan() = 0;
  // Reads the save's header before anything is released; false refuses the
  // load with the error text.
  virtual bool check_quick_load(i32 entry) = 0;
  // True when a save of this name lies in the save folder though the list
  // left it out, as one that does not read: the error text says why.
  virtual bool check_unlisted(const char* file_name) = 0;
  virtual bool load_game(i32 entry) = 0;
};

SaveSeam& save_seam();
void install_save_seam(SaveSeam& seam);
