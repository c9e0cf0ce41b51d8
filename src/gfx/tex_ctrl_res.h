#pragma once
// The texture-control table: one record per control script of
// "RESOURCE\textctrl.res", numbered from 1. A control gives a material that
// uses a texture effect a clock of its own (period and phase): the effect's
// alpha curve runs on it, and while the effect scrolls the material blinks.
//
// A script is text (tokens separated by blanks, commas, colons, tabs and
// '=') of three key-value items whose keys are not checked: name, period
// and phase in milliseconds. `get` checks every number against the table,
// since control numbers come from mesh data.
#include "platform/types.h"

struct TexCtrl {
  u16 id;         // 1-based record number
  char name[33];  // up to 32 characters
  i32 period;     // milliseconds
  i32 phase;      // milliseconds added to the clock

  // Whether a material with this control and texture effect is drawn at the
  // game clock: hidden for the part of each period that lies beyond the
  // effect's U (or V) scroll period. An unknown effect is never visible; a
  // control without a positive period never hides the material.
  bool is_visible(i32 effect_id) const;
  bool is_visible_at(i32 effect_id, u32 game_ms) const;
};

class TexCtrlRes {
 public:
  static constexpr const char* kFileName = "RESOURCE\\textctrl.res";

  constexpr TexCtrlRes() = default;
  TexCtrlRes(const TexCtrlRes&) = delete;
  TexCtrlRes& operator=(const TexCtrlRes&) = delete;

  // Reads every script of the archive; a missing archive is the fatal open
  // report.
  void init();
  void deinit();

  // The record of a 1-based control number; null for a number outside the table.
  const TexCtrl* get(i32 id) const {
    if (!controls || id < 1 || id > count) return nullptr;
    return &controls[id - 1];
  }
  // The control number of a name, compared without regard to case; 0 when none.
  i32 find(const char* name) const;

  // Fills a zeroed record from one script.
  static void read_script(TexCtrl& control, const void* text, u32 size);

  TexCtrl* controls = nullptr;
  i16 count = 0;
  u8 loaded = 0;
};

extern TexCtrlRes tex_ctrl_res;
