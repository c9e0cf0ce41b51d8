#pragma once
// SaveLink: what the game object (SaveApi: the save list's load and release
// steps) and the shell's quick keys (SaveSeam) ask of the saved games.
#include "api/save_api.h"
#include "app/seams/save_seam.h"

class SaveLink final : public SaveApi, public SaveSeam {
 public:
  // ---- SaveApi ----
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }

  // ---- SaveSeam ----
  i32 find(const char* file_name) override;
  i32 add(const char* file_name) override;
  bool save_game(i32 entry, const char* description) override;
  bool save_picture(i32 entry, int view_mode) override;
  void remove(i32 entry) override;
  const char* error_text() override;
  void scan() override;
  bool check_quick_load(i32 entry) override;
  bool check_unlisted(const char* file_name) override;
  bool load_game(i32 entry) override;
};
