#pragma once
// TutorIn (global `tutorial_panel`): the movable window of a running
// tutorial. It shows the step's text and plays its voice, offers minimise,
// restore, next and complete, points bouncing arrows at the control to use
// next and holds back every input the step does not ask for. The steps are
// the Tutorial object's; each tutorial adds four handlers of its own,
// chosen by its number (TutorIn::handlers).
#include <array>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class CookCont;
class CookContDef;
class Texture;
struct TutorialStep;

// What the tutorials' handlers keep between frames. `hide` clears the
// first part; the second outlives a hidden panel.
struct TutorWork {
  struct Cleared {
    i32 placed_count = 0;  // tutorial 1: items placed since its placing step
    // tutorial 2: what its input saw of the mouse, and the menu's counts
    u8 menu_button_hovered = 0, from_designer = 0, book_button_hovered = 0;
    i16 menu_entry_count = 0, beverage_count = 0;
    u8 recipe_list_opened = 0, title_arrow_seen = 0;
  } cleared;
  struct Kept {
    i32 staff_kinds = 0;  // tutorial 3
    u8 run_state_seen = 0, run_state_changed = 0;
    i32 set_count_seen = 0, recipe_count_seen = 0;  // tutorial 4
    i32 room_count_seen = 0;                        // tutorial 6
    u8 detail_confirmed = 0, restore_pending = 0;
    i16 tutorial_chef = 0;  // tutorial 11
  } kept;
};

class TutorIn final : public Panel2D {
 public:
  static constexpr i16 kInitX = 8, kInitY = 32, kInitSize = 200;
  static constexpr u32 kArrowStepMs = 50;
  static constexpr u8 kArrowFrames = 10;
  // The arrows' anchors stay this far inside the right and bottom edges.
  static constexpr i32 kArrowMargin = 34;
  // The arrows' images are this square.
  static constexpr i32 kArrowSize = 24;
  static constexpr u32 kEnterKey = 13, kEscapeKey = 27;
  static constexpr const char* kTexture = "TUTORIN";

  // The four handlers a tutorial adds; any may be null.
  struct Handlers {
    bool (*input)(TutorIn&);
    bool (*guide)(TutorIn&, u8 layer);
    bool (*overlay)(TutorIn&, u8 layer);
    void (*update)(TutorIn&);
  };
  // The row of a tutorial number; null outside 1..12 and for rows not
  // filled yet.
  static const Handlers* handlers(i32 tutorial);
  // Whether the tutorial's step (from 0) may point its arrows at NEXT or
  // COMPLETE: its panel then needs room for them under the text.
  static bool step_points_at_next(i32 tutorial, i32 step);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void hide();
  void minimize();
  void restore();
  void set_rect(i16 x, i16 y, i16 width, i16 height, u8 flag = 1);
  void update();
  bool is_full_size() const { return minimized == 0; }
  bool is_minimised() const { return minimized == 1; }
  void point_at(i32 x1, i32 y1, i32 x2, i32 y2);

  // ---- shared by the tutorials' handlers (tutor_gate.cpp) ----
  // Whether the control under the cursor may be used in the current step.
  static bool input_allowed();
  void point_at_catalogue_tab(i16 page, i16 category);
  void point_at_catalogue_item(i16 page, i16 category, i32 value, i32 item_id);
  static bool top_floor_has_room(i16 kind);
  // The bottom bar's button of a tooltip code; null for none.
  static const Button2D* bottom_button(const char* tooltip);
  static bool cursor_over(const Button2D* b);

  // ---- tutorial 1 (tutor_in_tut1.cpp) ----
  bool tut1_input();
  bool tut1_guide(u8 layer);
  bool tut1_overlay(u8 layer);
  void tut1_update();
  // The items of wall placement on every storey of the restaurant on view.
  static i32 wall_item_count();
  // This frame holds a double click on another of the player's
  // restaurants in the city.
  static bool double_click_on_own_restaurant();

  // ---- tutorials 2 to 4 (tutor_in_tut2.cpp, tutor_in_tut3.cpp, tutor_in_tut4.cpp) ----
  bool tut2_input();
  bool tut2_guide(u8 layer);
  bool tut2_overlay(u8 layer);
  void tut2_update();
  bool tut3_input();
  bool tut3_guide(u8 layer);
  bool tut3_overlay(u8 layer);
  void tut3_update();
  bool tut4_input();
  bool tut4_guide(u8 layer);
  bool tut4_overlay(u8 layer);
  void tut4_update();
  // Whether this frame's click misses a room of the kind on the shown
  // storey (no click in the 3D view, no cell, no room or another kind).
  static bool tut4_click_blocked(i16 room_kind);
  // Whole sets of three: the shown storey's items of live sets of type 1.
  static i32 tut4_set_count();
  // Arrows around a button; nothing for none.
  void point_at_button(const Button2D* b);
  // NEXT clicked, or its hot key pressed (0: the mouse only).
  bool next_clicked(u32 key = kEnterKey);
  // NEXT shown, unless COMPLETE stands in its place on the last step.
  void show_next();
  // The cursor lies in the button's rectangle, shown or not.
  static bool cursor_in(const Button2D* b);

  // ---- tutorial 5, the cooking contest (tutor_in_tut5.cpp) ----
  bool tut5_input();
  bool tut5_guide(u8 layer);
  bool tut5_overlay(u8 layer);
  void tut5_update();
  // The contest of the place on view; null without a place or contest.
  static CookCont* current_contest();
  static CookContDef* current_contest_def();

  // ---- tutorial 6, building, furnishing and service (tutor_in_tut6.cpp) ----
  bool tut6_input();
  bool tut6_guide(u8 layer);
  bool tut6_overlay(u8 layer);
  void tut6_update();
  // Both furnished room kinds hold their three item types.
  static bool furnishing_complete();
  // Arrows at the designer's dish entries of recipe "SPICYMAR" on the
  // shown spread.
  void point_at_spicy_dishes();
  void draw_frame(u8 layer);
  static bool draw_button(Button2D* button, u8 layer);

  // ---- tutorials 7 to 12 (tutor_in_tut7_12.cpp, tutor_in_tut9_12.cpp) ----
  bool tut7_input();
  bool tut7_guide(u8 layer);
  bool tut7_overlay(u8 layer);
  void tut7_update();
  bool tut8_input();
  bool tut8_guide(u8 layer);
  bool tut8_overlay(u8 layer);
  void tut8_update();
  bool tut9_input();
  bool tut9_guide(u8 layer);
  bool tut9_overlay(u8 layer);
  void tut9_update();
  bool tut10_input();
  bool tut10_guide(u8 layer);
  bool tut10_overlay(u8 layer);
  void tut10_update();
  bool tut11_input();
  bool tut11_guide(u8 layer);
  bool tut11_overlay(u8 layer);
  void tut11_update();
  bool tut12_input();
  bool tut12_guide(u8 layer);
  bool tut12_overlay(u8 layer);
  void tut12_update();
  // Whether the restaurant on view holds an item of the type on any
  // storey, or a room of the kind.
  static bool viewed_firm_has_item_type(i32 type);
  static bool viewed_firm_has_room_kind(i16 kind);
  // The step texts the tutorials fill from their campaign variables; the
  // panel is fitted to the filled text.
  static void fill_tut7_text();
  static void fill_tut11_text();
  static void refit_step(TutorialStep& step);
  // A double click in the city's 3D view on an item of one of two types.
  static bool double_click_on_item_type(i32 type_a, i32 type_b);
  // The NEXT button, or COMPLETE once the tutorial is finished.
  Button2D& next_or_complete();
  // Every control these tutorials point at goes here too while set, as
  // x1, y1, x2, y2 (tests read it back where controls lie close together).
  std::vector<std::array<i32, 4>>* point_log = nullptr;
  void point_at(const Button2D& b) { point_from_to(b, b); }
  void point_from_to(const Button2D& a, const Button2D& b) {
    if (point_log) point_log->push_back({a.x1, a.y1, b.x2, b.y2});
    point_at(a.x1, a.y1, b.x2, b.y2);
  }

  // The minimised frame's rectangle (x1, y1, x2, y2).
  void minimised_rect(i16* r) const;
  // The width of text TUTOR n in the buttons' font.
  static i16 label_width(i32 n);
  static const char* label(i32 n);
  // The step on display; null without a tutorial.
  static const TutorialStep* step();

  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Button2D button_min, button_max, button_next, button_complete;
  u8 voice_started = 0;
  u8 minimized = 0;
  i16 drag_x = 0, drag_y = 0;
  u8 arrow_frame = 1;
  i16 full_rect[4] = {};
  TutorWork work;
  u8 contest_closed = 0;

  static u8 dragging;
  static u32 next_arrow_tick;

 private:
  void start_voice();
  bool handle_drag();
};

extern TutorIn tutorial_panel;
// The set "TUTORIN".
extern BmpRes tutorial_panel_res;
