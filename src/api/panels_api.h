#pragma once
// What the game object, the world and the views ask of the panels (the
// panels and screens): their globals and bitmap sets, the end-of-month
// report and the win/lose screen, the city and place views' panels. The
// loading bar and which screens show are the shell's too: those go through
// its PanelSeam (app/seams/panel_seam.h), which every folder above it calls.
#include "api/city_panel_ops.h"
#include "api/city_panels.h"
#include "api/game_step_seam.h"

class BmpRes;

// The panels that may take the mouse wheel from the 3D view's zoom, one
// question each: the report window shown; the chef panel on its page 1; the
// recipe book with its second state flag; the load, save and options panel
// on page 0 or 1; the ingredient buying panel shown; the exterior upgrade
// list shown; the restaurant overview on page 0 and the customer panel on
// page 1 with the cursor over their lists; the interior build panel with
// the cursor inside it.
enum class WheelPanel {
  report,
  chef,
  recipe_book,
  load_save_options,
  ingredient_buying,
  exterior_upgrades,
  restaurant_overview,
  customer,
  interior_build,
};

class PanelsApi : public GameStepSeam {
 public:
  // EndMonthIn::prepare, then EndMonthIn::open.
  virtual void open_end_month_report() = 0;
  // WinLosIn::show_result.
  virtual void show_win_lose(int result, int mode) = 0;
  // The visible flags of the top and bottom menu bars.
  virtual void set_menu_bars_visible(bool visible) = 0;
  // MainMenu::load_bitmaps, then MainMenu::show.
  virtual void show_main_menu() = 0;

  // ---- news messages ----
  // MessagIn: shows the messages again when the panel is open.
  virtual void refresh_message_panel() = 0;

  // ---- recipe research ----
  // The research report: emptied at each daily step, then told each
  // recipe taught (a `recipe_array` record) with its grade.
  virtual void clear_research_report() = 0;
  virtual void add_research_report(i32 recipe, i32 grade) = 0;

  // ---- restaurants ----
  // Every dialog, and the customer dialog, chef selection, ingredient
  // purchase and recipe book panels, closed when a scripted conversation
  // is broken off.
  virtual void close_conversation_panels() {}
  // Whether the management page's advertising button 1..4 (television,
  // radio, newspaper, magazine) is pushed; the day closing reads them.
  virtual bool advert_pushed(i32 /*button*/) { return false; }

  // ---- new games and world set-up ----
  // The title menu's saved view settings, written back when it hides.
  virtual void save_title_view(u16 distance, u8 switch_byte) = 0;
  // BotBarIn::set_game_speed.
  virtual void set_game_speed(i32 level, i32 flag) = 0;

  // ---- the city view's panels ----
  // One closing step of CityView::close_interfaces.
  virtual void close_city_panel(CityPanelClose) {}
  // The bottom bar keeps the speed level of a game speed while another view
  // runs (0 paused), and answers it back; 0 when it keeps none.
  virtual void keep_speed_level(i16 /*speed*/) {}
  virtual i32 kept_speed_level() { return 0; }
  // One drawing step of the city view's screen on a layer (1, 2 or 4).
  virtual void draw_city_panel(CityScreenPanel, PanelStage, int /*layer*/) {}
  // Whether a panel is open (the chef panel draws only then).
  virtual bool city_panel_open(CityScreenPanel) { return false; }
  // Whether the panel holds the mouse wheel now (the cursor is the mouse's).
  virtual bool takes_wheel(WheelPanel) { return false; }

  // ---- the city view's input, hotkeys and selection modes ----
  // The panel's input step of the frame, told whether an earlier consumer
  // took the input; true when this one took it.
  virtual bool city_panel_input(CityScreenPanel, PanelInput, bool /*handled*/) { return false; }
  // The panel's visible flag.
  virtual bool city_panel_visible(CityScreenPanel) { return false; }
  // The panel's screen rectangle (x1, y1, x2, y2, bounds included); false
  // when it has none.
  virtual bool city_panel_rect(CityScreenPanel, i32* /*rect*/) { return false; }
  virtual i32 city_panel_query(CityPanelQuery, i32 /*arg*/) { return 0; }
  virtual void city_panel_op(CityPanelOp, i32 /*a*/, i32 /*b*/) {}

  // ---- the place view's panels ----
  // The pause menu for the place view (saving forbidden, its buttons moved
  // down) or for the city view again (saving allowed, moved back up).
  virtual void pause_menu_for_place(bool /*place_view*/) {}
  // MainMenu::hide; Credits::open.
  virtual void hide_main_menu() {}
  virtual void open_credits() {}

  // ---- the hint bar ----
  // The interior build panel's bitmap set ("bad", "so-so", "good" among
  // them); null without one.
  virtual BmpRes* interior_build_bitmaps() { return nullptr; }
};

PanelsApi& panels_api();
void install_panels_api(PanelsApi& seam);
