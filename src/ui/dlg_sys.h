#pragma once
// DlgSys (`dialog_system`): the in-game dialogue box of the event scripts.
// A framed box near the lower left of the screen shows the speaker's name
// in a tab, the spoken text typed out character by character, and
// optionally choices the player picks with the mouse. The script executor
// adds entries and polls advanced() (the player read the text) and
// choice_clicked() (he picked a choice); the city view gives the box the
// input while it holds entries and draws it after its panels.
//
// Images come from the bitmap set `dialog_system_res` ("DLGSYS"); the box
// takes the texture "DLGSYS" at the first frame it draws entries and lets
// it go ten seconds after the last one.
#include "core/dyn_array_b.h"
#include "core/heap_array.h"
#include "core/str.h"
#include "ui/button_2d.h"

class BmpRes;
class Texture;

extern BmpRes dialog_system_res;

// One text of the box, or one choice of a text.
struct DlgEntry {
  static constexpr int kTextSize = 401;
  static constexpr i32 kChoiceGrowth = 5;

  DlgEntry() = default;
  ~DlgEntry();
  DlgEntry(const DlgEntry&) = delete;
  DlgEntry& operator=(const DlgEntry&) = delete;

  i32 text_length() const;
  bool has_choices() const { return choices.size() > 0; }
  // Choice i counting from 1; null outside.
  DlgEntry* choice(i32 i) const { return i >= 1 && i <= choices.size() ? choices[i - 1] : nullptr; }
  // The name, and the first `typed` glyphs of the text in the rectangle
  // relative to the box (its bottom no lower than clip_bottom); then the
  // typing goes on by the frame's length.
  void draw(i16 box_x, i16 box_y, float speed, i16 clip_bottom);

  char name[kTextSize] = {};
  char text[kTextSize] = {};
  i16 x = 0, y = 0, w = 0, h = 0;
  float typed = 0;
  u8 shown = 0;
  u8 finished = 0;                                               // the customer dialogue's: set by its text pass only
  u8 normal = 1;                                                 // 0: a debug choice, shown only in debug mode
  HeapArray<DlgEntry*> choices{kChoiceGrowth, "uti3d\\DlgSys"};  // owned
  i32 selected = 0;
};

// The entries under stable numbers from 1; removing one deletes it.
class DlgList {
 public:
  static constexpr i32 kGrowthStep = 20;

  DlgList() : slots_(i32(sizeof(DlgEntry*)), kGrowthStep, 0, 0) {}
  ~DlgList() { clear(); }
  DlgList(const DlgList&) = delete;
  DlgList& operator=(const DlgList&) = delete;

  i32 add(DlgEntry* e);
  void remove(i32 slot);
  // Deletes every entry; the next add gets slot 1.
  void clear();
  DlgEntry* operator[](i32 slot) const;
  // The highest slot in use, and the live entries.
  i32 size() const { return slots_.size(); }
  i32 live() const;

 private:
  DynArrayB slots_;
};

class DlgSys {
 public:
  static constexpr float kSpeed = 40.0f;  // bytes a second
  static constexpr i16 kWidth = 400, kHeight = 150;
  static constexpr u32 kTextureKeepMs = 10000;
  static constexpr u32 kDotsFrameMs = 500;

  DlgSys() = default;
  ~DlgSys() { deinit(); }
  DlgSys(const DlgSys&) = delete;
  DlgSys& operator=(const DlgSys&) = delete;

  void init();
  void deinit();

  // A text of the speaker's (a unit's record number), in the default text
  // area when x1 is -1; its index.
  i32 add_dialog(i32 speaker_unit, const Str& text, i16 x1 = -1, i16 y1 = -1, i16 x2 = -1, i16 y2 = -1);
  // A choice under the entry (normal 0: shown in debug mode only); its
  // index from 1, 0 when the entry does not exist.
  i32 add_choice(i32 entry_index, const Str& text, u8 normal, i16 x1 = -1, i16 y1 = -1, i16 x2 = -1, i16 y2 = -1);
  void remove_dialog(i32 index);
  void del_all_dialogs();
  i32 count() const { return queue ? queue->live() : 0; }
  DlgEntry* entry(i32 index) const { return queue ? (*queue)[index] : nullptr; }

  // 1 when it took the input: any left click or a first press of Space
  // finishes the typing of every text.
  i32 detect(u8 already_handled);
  void draw(u8 layer);

  // A click this frame, with every text shown.
  bool advanced() const;
  // A click this frame on a choice of the entry (which is then selected),
  // or any click when the entry has no choices.
  bool choice_clicked(i32 entry_index);
  i32 selected_choice(i32 entry_index) const;
  // The next (previous) entry whose y is the first entry's, or 0.
  i32 next_same_row(i32 from) const;
  i32 prev_same_row(i32 from) const;

  u8 initialised = 0;
  u8 clicked = 0;
  float speed = kSpeed;
  u8 debug = 0;
  DlgList* queue = nullptr;
  u32 last_draw_time = 0;
  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D debug_button;
  i16 x = 0, y = 0, w = 0, h = 0;
  i8 dots_frame = 1;
  u32 dots_time = 0;

 private:
  static constexpr i16 kTextTop = 30;
  static constexpr i16 kBelowText = 67;  // room the layout keeps under the texts

  bool visible(const DlgEntry& choice) const { return choice.normal || debug; }
  // The lowest row a text may use: what the layout keeps clear below.
  i16 text_bottom() const { return i16(y + h - 1 - kBelowText + kTextTop); }
  // The top of the box before it grows: higher over the city view.
  static i16 home_y();
  void layout();
  void draw_frame(const DlgEntry& e) const;
  void draw_dots();
  // Draws the entry's choices and lamps; false when a choice is still
  // typing, which ends the whole draw.
  bool draw_choices(DlgEntry& e, u8 layer);
};

extern DlgSys dialog_system;
