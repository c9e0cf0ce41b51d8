#pragma once
// The tutorial tests' fixture, in two layers over the program brought up on
// the title world.
// `PlayTest`: a panel test in play: the title's menus away, the frame clock
// at a set time, no campaign or tutorial level and the stage asked for, The
// Copper Pot found while the title world still has it; all put back after.
// `TutorTest`: over it (or over any fixture with a `pot` and an `input`, as
// the staff and customer panels' fixtures have) the help panel's set
// loaded, the arrows' clock and the handlers' kept state reset, the lessons'
// variables cleared, the city view in play, and a tutorial started as its
// script starts it, in the pot's storey where asked, with its panel open;
// afterwards the tutorial stopped, its panel hidden and the game resumed.
// Each layer puts back what it changed whenever it got that far, also when
// the test itself was skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/script/campaign_vars.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

namespace tutortest {

// The arrows' red of the set TUTORIN.
constexpr u32 kArrowRed = 0xE63C28;

inline bool arrow_red_in(i32 x1, i32 y1, i32 x2, i32 y2) {
  for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2))
    if ((p & 0xFFFFFF) == kArrowRed) return true;
  return false;
}

// An arrow at one of the rectangle's corners.
inline bool arrows_at(i32 x1, i32 y1, i32 x2, i32 y2) {
  return arrow_red_in(x1 - 24, y1 - 24, x1 - 1, y1 - 1) || arrow_red_in(x2, y1 - 24, x2 + 23, y1 - 1) ||
         arrow_red_in(x1 - 24, y2, x1 - 1, y2 + 23) || arrow_red_in(x2, y2, x2 + 23, y2 + 23);
}

inline bool arrows_at(const Button2D& b) { return arrows_at(b.x1, b.y1, b.x2, b.y2); }

// The lines of the help panel's text in the last frame that an arrow's red
// reaches into, each as a fault.
inline std::vector<std::string> text_under_arrows() {
  std::vector<std::string> out;
  const TutorIn& t = tutorial_panel;
  for (const DrawnLine& l : panelstest::drawn_texts())
    if (l.x1 >= t.x1 && l.x2 <= t.x2 && l.y1 >= t.y1 && l.y2 <= t.y2 && l.text != TutorIn::label(2) &&
        l.text != TutorIn::label(3) && l.text != TutorIn::label(4) && arrow_red_in(l.x1, l.y1, l.x2, l.y2))
      out.push_back("\"" + l.text + "\" under an arrow");
  return out;
}

// The campaign variables the lessons read: none is set when a test starts.
inline void clear_lesson_vars() {
  for (const char* v : {"Tut7Performer", "Tut7StartTime", "Tut7EndTime", "Tut10Supplier", "Tut11ChefRecno"})
    while (campaign_vars.find(v)) campaign_vars.del_value(v);
}

using panelstest::copper_pot;

struct PlayStart {
  u32 clock_ms = 500000;  // the frame clock
  i16 stage = 0;          // the campaign stage the panels see
};

class PlayTest : public panelstest::PanelsTest {
 protected:
  PlayTest() = default;
  explicit PlayTest(PlayStart s) : play_(s) {}

  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    panelstest::leave_title_menus();
    saved_ms_ = sys.last_ms;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_level_ = game.tutorial_level;
    game.stage = play_.stage, game.campaign = 0, game.tutorial_level = 0;
    sys.last_ms = play_.clock_ms;
    entered_ = true;
    pot = copper_pot();
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (entered_) {
      sys.last_ms = saved_ms_;
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_level_;
      present_hold = 0;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  Firm* pot = nullptr;
  widgettest::InputFrames input;

 private:
  PlayStart play_;
  bool entered_ = false;
  u32 saved_ms_ = 0;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  decltype(game.tutorial_level) saved_level_{};
};

struct TutorStart {
  i32 tutorial = 0;              // started by SetUp; 0: the test calls start_tutorial
  i16 storey = 0;                // the pot's storey shown at the start; 0: the view as it is
  bool select_interior = false;  // that storey in the interior's selection mode
};

template <class Base = PlayTest>
class TutorTest : public Base {
 protected:
  TutorTest() = default;
  explicit TutorTest(TutorStart s) : start_(s) {}

  void SetUp() override {
    Base::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    if (start_.storey && !this->pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    if (option_menu.is_visible()) option_menu.hide();
    saved_view_mode_ = sys.view_mode;
    sys.view_mode = 3;
    TutorIn::next_arrow_tick = 0;
    // The game loads the set with the in-game data; the title has not.
    if (!tutorial_panel_res.find("TL")) tutorial_panel_res.load("TUTORIN");
    clear_lesson_vars();
    tutorial_panel.work.kept = {};
    entered_ = true;
    if (start_.tutorial) start_tutorial(start_.tutorial);
  }
  void TearDown() override {
    if (entered_) {
      stop_tutorial();
      tutorial_panel.work.kept = {};
      tutorial_panel.point_log = nullptr;
      clear_lesson_vars();
      sys.resume_game();
      sys.view_mode = saved_view_mode_;
    }
    Base::TearDown();
  }

  // The tutorial first, then the view: a tutorial's start shows its own
  // restaurant when the city has one.
  void start_tutorial(i32 n) {
    tutorial.start(n);
    if (start_.storey) {
      city_view.enter_firm_floor(this->pot->record_no, start_.storey);
      if (start_.select_interior) city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
      city_view.record_viewed_firm();
      settle_camera();
    }
    tutorial_panel.open();
    tutorial_panel.arrow_frame = 1;
  }
  // The panel hidden and the tutorial ended; a fixture that puts back what
  // the lesson may still look at calls it first.
  static void stop_tutorial() {
    tutorial_panel.hide();
    if (option_menu.is_visible()) option_menu.hide();
    if (tutorial.is_running()) {
      tutorial.cleanup();
      tutorial.stop();
    }
  }
  // Never past the last step, which has no next.
  static void go_to_step(i32 s) {
    while (tutorial.cur_step() < s && tutorial.cur_step() < tutorial.step_count() - 1) tutorial.next_step();
  }
  // A frame of the interior's catalogue as the city view runs it: the
  // interior panel's update, the bottom bar, the panel and the help panel
  // drawn, the help panel's update, then the input.
  static void catalogue_frame() {
    interior_panel.update();
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        p.draw_city_panel(CityScreenPanel::interior_panel, PanelStage::draw, layer);
        p.draw_city_panel(CityScreenPanel::tutorial_panel, PanelStage::draw, layer);
      }
    });
    panel_seam().update(panel_step::tutorial_panel);
    city_view.detect();
  }
  // A camera move under way ends where it was going.
  static void settle_camera() {
    if (city_view.cam_man && city_view.cam_man->is_moving())
      city_view.place_camera(city_view.cam_man->target_camera(), true);
  }

 private:
  TutorStart start_;
  bool entered_ = false;
  i8 saved_view_mode_ = 0;
};

}  // namespace tutortest
