#pragma once
// The program's own panel seam with the loading bar's steps left out: a
// fixture that loads the game's resources or starts and ends a world for
// its tests presents no loading frames (a load and release of the demo
// day's program are some 180 full-screen frames, most of its time on the
// software renderer). Everything else goes to the seam installed before.
#include "app/seams/panel_seam.h"
#include "support/recording_seams.h"

namespace kvtest {

class QuietProgressSeam final : public PanelSeam {
 public:
  explicit QuietProgressSeam(PanelSeam& real) : real_(real) {}
  void step_progress(const char*) override {}

  void update(int step) override { real_.update(step); }
  bool visible(int step) override { return real_.visible(step); }
  void hide(int step) override { real_.hide(step); }
  bool pause_menu_can_save() override { return real_.pause_menu_can_save(); }
  void clear_title_start() override { real_.clear_title_start(); }
  void begin_progress(int kind) override { real_.begin_progress(kind); }
  void finish_progress() override { real_.finish_progress(); }
  void create_progress() override { real_.create_progress(); }
  void destroy_progress() override { real_.destroy_progress(); }
  void next_progress_counter() override { real_.next_progress_counter(); }
  BmpRes* progress_bitmap_set() override { return real_.progress_bitmap_set(); }
  void hide_tutor() override { real_.hide_tutor(); }
  void close_options_menu() override { real_.close_options_menu(); }
  void select_save_in_options(i32 entry) override { real_.select_save_in_options(entry); }
  void apply_video_page() override { real_.apply_video_page(); }
  void open_contest_registration(i32 building) override { real_.open_contest_registration(building); }
  void update_fade() override { real_.update_fade(); }
  void draw_fade() override { real_.draw_fade(); }
  void start_fade_in(float seconds) override { real_.start_fade_in(seconds); }
  void start_fade_out(float seconds) override { real_.start_fade_out(seconds); }
  bool fading_in() override { return real_.fading_in(); }
  bool fading_out() override { return real_.fading_out(); }
  u8 fade_level() override { return real_.fade_level(); }

 private:
  PanelSeam& real_;
};

// The quiet seam installed for the object's life.
class QuietProgress {
 public:
  QuietProgress() = default;
  QuietProgress(const QuietProgress&) = delete;
  QuietProgress& operator=(const QuietProgress&) = delete;

 private:
  QuietProgressSeam quiet_{panel_seam()};
  SeamSwap<PanelSeam> swap_{panel_seam, install_panel_seam, quiet_};
};

}  // namespace kvtest
