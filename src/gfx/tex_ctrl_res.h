#pragma once
// The texture-control table: one record per control script of
// "RESOURCE\textctrl.res", numbered from 1. A control gives a material that
// uses a texture effect a clock of its own (period and phase).
//
// The table stays empty until the script reader fills `controls` and
// `count`; `get` checks every number against it, since control numbers come
// from mesh data.
#include "platform/types.h"

struct TexCtrl {
  u16 id;        // 1-based record number
  char name[33];  // up to 32 characters
  i32 period;    // milliseconds
  i32 phase;     // milliseconds added to the clock
};

class TexCtrlRes {
 public:
  constexpr TexCtrlRes() = default;
  TexCtrlRes(const TexCtrlRes&) = delete;
  TexCtrlRes& operator=(const TexCtrlRes&) = delete;

  // The record of a 1-based control number; null for a number outside the table.
  const TexCtrl* get(i32 id) const {
    if (!controls || id < 1 || id > count) return nullptr;
    return &controls[id - 1];
  }

  TexCtrl* controls = nullptr;
  i16 count = 0;
  u8 loaded = 0;
};

extern TexCtrlRes tex_ctrl_res;
