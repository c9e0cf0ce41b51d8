#pragma once
// The options window's controls: the drop-down box PopBox (a closed box
// showing its selected entry that opens a list below itself), the base of
// the window's pages GameOptionPage (it owns a page's buttons, boxes and
// sliders), the input and drawing pass the pages with boxes share, and the
// painter of every option-page slider.
#include <memory>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/scroll_bar_2d.h"

// One entry of a box; the text belongs to the interface texts.
struct PopBoxItem {
  i16 id = -1;
  const char* text = nullptr;
};

class PopBox {
 public:
  // Input flags.
  static constexpr u8 kBoxPass = 1, kListPass = 2;
  // Drawing flags: images, texts, the closed-box layer, the open-list layer.
  static constexpr u8 kImages = 1, kTexts = 2, kClosedLayer = 4, kListLayer = 8;

  PopBox() = default;
  ~PopBox() { clear(); }
  PopBox(const PopBox&) = delete;
  PopBox& operator=(const PopBox&) = delete;

  // n items (none below 1), enabled.
  void create(i32 n);
  // No items, no selection; enabled stays.
  void clear();
  void set_item_text(i32 index, const char* text) { items[index].text = text; }
  void set_item_id(i32 index, i16 id) { items[index].id = id; }
  void set_rect(i16 ax1, i16 ay1, i16 ax2, i16 ay2) { x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2; }
  void set_list_size(i16 width, i16 row) { list_width = width, row_height = row; }
  i32 find_id(i16 id) const;
  // Null for no selection or one not below the count.
  const PopBoxItem* selected_item() const;
  void set_selected(i32 index) { selected = i16(index); }
  void set_open(u8 flag) { open = flag; }
  void enable() { enabled = 1; }
  void disable() { enabled = 0, open = 0; }

  // 1 when a click was taken; out is the chosen item or -1 (untouched while
  // disabled).
  int handle_input(u8 flags, i32* out);
  int draw(u8 flags);

  // The list's top edge and its hover and click area (inclusive).
  i16 list_top() const { return i16(y1 + row_height + 6); }
  void list_area(i16* r) const;

  std::unique_ptr<PopBoxItem[]> items;
  i32 count = 0;
  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  i16 list_width = 0, row_height = 0;
  u8 open = 0;
  i16 hover = -1;
  i16 selected = -1;
  u8 enabled = 0;
};

class GameOptionPage {
 public:
  GameOptionPage() = default;
  virtual ~GameOptionPage() { destroy_controls(); }
  GameOptionPage(const GameOptionPage&) = delete;
  GameOptionPage& operator=(const GameOptionPage&) = delete;

  virtual void Init(i32 buttons, i32 boxes, i32 sliders) { create_controls(buttons, boxes, sliders); }
  virtual void Release() { destroy_controls(); }
  virtual void OnHide() = 0;
  virtual void OnShow() = 0;
  virtual bool HandleInput(u8 flags) = 0;
  virtual bool Draw(u8 layer) = 0;
  virtual void Apply(u8 now) = 0;
  virtual void LoadSettings() = 0;
  virtual void Layout() = 0;

  void create_controls(i32 buttons, i32 boxes, i32 sliders);
  void destroy_controls();
  bool is_created() const { return created != 0; }
  void set_created(u8 v) { created = v; }

  u8 created = 0;
  std::unique_ptr<Button2D[]> buttons;
  i32 button_count = 0;
  std::unique_ptr<PopBox[]> boxes;
  i32 box_count = 0;
  std::unique_ptr<Slider2D[]> sliders;
  i32 slider_count = 0;
  u8 loaded = 0;

 protected:
  // What every page's OnShow does.
  void show_once() {
    if (loaded) return;
    LoadSettings();
    loaded = 1;
  }
  // The boxes' input pass: every open list before any closed box. -1 when
  // no box took the click, else the box; *changed is the new choice or -1.
  i32 box_input(i32* changed);
  // Closed boxes, then open lists, in a text layer.
  void draw_boxes(u8 layer);
  // A slider of the option pages at (0, 0) to (150, 20).
  static void create_slider(Slider2D& s, i32 last);
};

bool draw_option_slider(Slider2D* slider, u8 layer);
