// The credits: the script reader as a table of scripts, then the screen on
// the program brought up on the demo data: the stages' timing and layout by
// a set clock, the picture read back, Esc, playing again and the art's
// idle release.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/camera3d.h"
#include "core/file_txt.h"
#include "core/screen_mode.h"
#include "mesh/actor.h"
#include "platform/timer.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/panels_fixture.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/figure_look.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"

namespace {

using panelstest::PanelsTest;

// Scripts in the tests are written with bare \n for readability; each is turned into \r\n here
// before the reader gets it. The reader's own result goes to ok when the caller passes one, so a
// refused script can still be examined for the stages it did yield.
std::vector<StageInfo> read(const std::string& lf_text, bool* ok = nullptr) {
  std::string text;
  for (char c : lf_text) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::vector<StageInfo> stages;
  const bool read_ok = read_credits_script(text.data(), u32(text.size()), stages);
  if (ok) *ok = read_ok;
  return stages;
}

TEST(CreditsScript, ReadsStagesKeywordsTextsAndValuesAsTheScreenUsesThem) {
  // The script is a std::string rather than a literal because the "cuts" case joins its text at
  // run time.
  struct Case {
    const char* name;
    std::string script;
    std::function<void(const std::vector<StageInfo>&)> check;
  };
  // Longer than FileTxt::kTokenMax, and two of them with a newline between are longer than
  // StageInfo::kTextMax, so the "cuts" case reaches both limits.
  const std::string long_line(300, 'x');
  const Case cases[] = {
      {"no stage", "", [](const auto& s) { EXPECT_TRUE(s.empty()); }},
      {"delays", "StageInfo\n{\ndelay_time 1000\n}\nStageInfo\n{\ndelay_time 1000\n}\n",
       [](const auto& s) {
         ASSERT_EQ(s.size(), 2u);
         // Delays add up from stage to stage: 1000 for the first, 1000 + 1000 = 2000 for the
         // second. Stage numbers count from 1.
         EXPECT_EQ(s[0].start_time, 1000u);
         EXPECT_EQ(s[1].start_time, 2000u);
         EXPECT_EQ(s[1].number, 2);
       }},
      {"start after delay wins", "StageInfo\n{\ndelay_time 500\nstart_time 70\n}\n",
       [](const auto& s) { EXPECT_EQ(s.at(0).start_time, 70u); }},
      {"caption lines",
       "StageInfo\n{\nimage_text1 empty_line\nimage_text1 One two\nimage_text1 empty_line\n"
       "image_text1 Three\n}\n",
       [](const auto& s) { EXPECT_EQ(s.at(0).caption1, "One two\n\nThree"); }},
      {"scroller marker",
       "StageInfo\n{\nscroller_text A\nscroller_text <empty_line>\nscroller_text B\n"
       "scroller_text empty_line\n}\n",
       [](const auto& s) { EXPECT_EQ(s.at(0).scroller_text, "A\n\nB\nempty_line"); }},
      {"actions",
       "StageInfo\n{\naction_name walk1\naction_name no_such_clip\n}\nStageInfo\n{\n"
       "action_name no_such_clip\n}\n",
       [](const auto& s) {
         // A clip name that isn't found leaves the action found before it in place, so the first
         // stage keeps walk1. With no earlier name to keep, the second stage's action stays 0.
         ASSERT_EQ(s.size(), 2u);
         EXPECT_GT(s[0].action, 0);
         EXPECT_EQ(s[1].action, 0);
       }},
      {"unknown word, numbers, case",
       "StageInfo\n{\nbogus CAMERA_Z 12abc Scroller_Text_Width x Image_Offset 99999 scroller_text_height -99999\n"
       "start_time -5\n}\n",
       [](const auto& s) {
         // The unknown word is passed over alone, so the keyword right after it still counts,
         // whatever its case. Numbers are read up to the first character that doesn't fit: 12abc
         // gives 12 and x gives 0. Values outside 16 bits stop at the nearest limit, 99999 at
         // 32767 and -99999 at -32768, instead of wrapping round.
         const StageInfo& st = s.at(0);
         EXPECT_FLOAT_EQ(st.camera_z, 12.0f);
         EXPECT_EQ(st.scroller_text_width, 0);
         EXPECT_EQ(st.offset, 32767);
         EXPECT_EQ(st.scroller_text_height, -32768);
         EXPECT_EQ(st.start_time, 0u);  // before the opening: at once
       }},
      {"block before any stage", "Prelude\n{\nstart_time 9\n}\nStageInfo\n{\nmodel_name M\n}\n",
       [](const auto& s) {
         // Keywords in a block that precedes the first StageInfo go nowhere: the 9 neither makes a
         // stage nor leaks into the one that follows.
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0].start_time, 0u);
         EXPECT_EQ(s[0].model_name, "M");
       }},
      {"no closing brace", "StageInfo\n{\ntop_image Frame\nbot_image",
       [](const auto& s) {
         // The text ends on a keyword that has no value and with the block still open. The stage
         // is kept with what was read so far, and the unfinished keyword leaves its field empty.
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0].top_image, "Frame");
         EXPECT_TRUE(s[0].bot_image.empty());
       }},
      {"cuts", "StageInfo\n{\nimage_text2 " + long_line + "\nimage_text2 " + long_line + "\n}\n",
       [](const auto& s) {
         // Two cuts apply in turn. Each 300-character line is shortened to kTokenMax, which puts
         // the joining newline at exactly that index, and then the joined caption is shortened to
         // kTextMax.
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0].caption2.size(), size_t(StageInfo::kTextMax));
         EXPECT_EQ(s[0].caption2.find('\n'), size_t(FileTxt::kTokenMax));
       }},
      {"defaults", "StageInfo\n{\n}\n",
       [](const auto& s) {
         // The scroller test relies on these too: its script gives no width, so its text is
         // centred as 400 wide.
         EXPECT_EQ(s.at(0).scroller_text_width, 400);
         EXPECT_EQ(s.at(0).scroller_text_height, 600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(read(c.script));
  }
}

// The loop runs to kMaxStages inclusive and so writes one stage too many. The reader reports
// failure but leaves the first kMaxStages stages in the list.
TEST(CreditsScript, MoreStagesThanTheCountCanNumberAreRefused) {
  std::string script;
  for (i32 i = 0; i <= Credits::kMaxStages; ++i) script += "StageInfo { }\n";
  bool ok = true;
  EXPECT_EQ(read(script, &ok).size(), size_t(Credits::kMaxStages));
  EXPECT_FALSE(ok);
}

// ---- the screen ------------------------------------------------------------------

class CreditsScreenTest : public PanelsTest {
 protected:
  // The base fixture may skip the test, and a skip there doesn't leave this function, hence the
  // check. The stages are saved before the assertion, because TearDown puts them back even when
  // that assertion fails.
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    now_ = 500000;
    // From here time stands still unless a test moves now_, so every duration can be hit to the
    // millisecond.
    plat::set_time_source([this] { return now_; });
    saved_stages_ = credits_screen.stages;
    ASSERT_NE(city_view.view3d, nullptr);
    city_view.view3d->get_camera(&before_);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // A test that stopped early may leave the screen open; it is closed before the stages are
      // swapped back.
      if (credits_screen.is_visible()) credits_screen.close();
      credits_screen.stages = saved_stages_;
      // The time source holds a pointer to this fixture, so it has to be removed before the
      // fixture is destroyed.
      plat::set_time_source({});
    }
    PanelsTest::TearDown();
  }
  // Call it before open(): the tests look for the new stages in the players that are there once
  // the screen has opened. TearDown restores the demo's stages.
  void load(const std::string& script) {
    std::string text;
    for (char c : script) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    credits_screen.load_script(text.data(), u32(text.size()), "test");
  }
  // One frame as the city view draws it: the first pass, the models, the
  // second pass.
  void frame(bool models = true) {
    // The states are brought up to now_ first, so the drawing below shows the moment the test has
    // set.
    credits_screen.update();
    panelstest::draw_frame([models] {
      for (u8 layer : {1, 2, 4}) credits_screen.dispatch_draw(layer);
      // Rendering the first pass here puts its pictures behind the models; the overlay then comes
      // on top of both. Passing models = false leaves out just that middle step, which lets a test
      // compare the two pictures.
      view_2d.render();
      if (models) credits_screen.render_models();
      for (u8 layer : {1, 2, 4}) credits_screen.draw_overlay(layer);
    });
  }

  u32 now_ = 0;
  std::vector<StageInfo> saved_stages_;
  // The view's camera as it was before the credits opened, for checking that closing gives it
  // back.
  Camera3D before_;
};

// Opening succeeds even with nothing to play; it is the first update that finds no stage left and
// closes. The menu is hidden beforehand so that its return can be seen.
TEST_F(CreditsScreenTest, AScriptWithoutStagesClosesOnTheFirstFrame) {
  load("");
  main_menu.hide();
  credits_screen.open();
  EXPECT_TRUE(credits_screen.is_visible());
  credits_screen.update();
  EXPECT_FALSE(credits_screen.is_visible());
  EXPECT_TRUE(main_menu.is_visible());
}

TEST_F(CreditsScreenTest, StatesFollowTheDurationsAndTheLayoutTheClock) {
  load(
      "StageInfo\n{\ntop_image Frame\nbot_image Back1\nscroller_text Hello\nscroller_text_height 100\n"
      "delay_time 1000\n}\nStageInfo\n{\ntop_image Frame\nimage_offset 50\ndelay_time 500\n}\n");
  credits_screen.open();
  ASSERT_EQ(credits_screen.players.size(), 2u);
  StagePlayer& first = *credits_screen.players[1];  // players run last stage first
  StagePlayer& second = *credits_screen.players[0];
  ASSERT_EQ(first.stage->number, 1);
  const u32 start = now_ + 1000;
  // Start times are relative to the moment of opening. The second stage's delay of 500 is added to
  // the first's 1000, giving 1500, long before the first has finished.
  EXPECT_EQ(first.start_moment, start);
  EXPECT_EQ(second.start_moment, now_ + 1500);  // overlapping the first

  // Each state ends once more than its duration has passed.
  const u32 marks[] = {0, 3000, 2500, 4000, 2500, 3000};
  // marks[s] is how long state s lasts. At exactly t the old state must still stand, and one
  // millisecond later the next one begins. The next duration counts from the update that made the
  // change, not from the planned end, which is why t is taken from now_.
  u32 t = start;
  for (u8 state = 1; state <= 6; ++state) {
    now_ = t;
    credits_screen.update();
    EXPECT_EQ(first.state, state - 1) << int(state);
    now_ = t + 1;
    credits_screen.update();
    EXPECT_EQ(first.state, state) << int(state);
    t = now_ + (state < 6 ? marks[state] : 0);
  }

  // The layout at 800 x 600.
  StagePlayer p;
  // A player built by hand lets layout() be checked at chosen moments without running the states
  // up to them.
  p.stage = first.stage;
  p.start_moment = 10000;
  p.state = StagePlayer::kSlidingIn;
  p.state_start = 10000;
  credits_screen.layout(p, 11500, 800, 600);
  EXPECT_EQ(p.x, (800 - 407) / 2);
  // Half of the 3000 ms slide has passed, so the frame is halfway from row 599 to its resting row
  // 94: 599 - 252.5, cut to 346.
  EXPECT_EQ(p.y, i16(599 + ((600 - 412) / 2 - 599) * 0.5));
  EXPECT_EQ(p.cover_alpha, 255);
  EXPECT_EQ(p.text_x, (800 - 400) / 2);
  // The scroller moves on its own time, counted from start_moment across the whole 15000 ms of the
  // five timed states. After 1500 ms it has covered a tenth of the 700 rows between 600 and -100,
  // and stands at 530.
  EXPECT_EQ(p.text_y, i16(600 + (-600 - 100) * 0.1f));
  p.state = StagePlayer::kRevealing;
  credits_screen.layout(p, 10000 + 1250, 800, 600);
  // Halfway through the 2500 ms the cover has faded from 255 to 127.5, cut to 127. Darkening runs
  // the other way, with black rising from 0 to 127 at the same point.
  EXPECT_EQ(p.cover_alpha, 127);
  p.state = StagePlayer::kDarkening;
  credits_screen.layout(p, 10000 + 1250, 800, 600);
  EXPECT_EQ(p.black_alpha, 127);
  EXPECT_EQ(p.cover_alpha, 0);
  p.state = StagePlayer::kSlidingOut;
  credits_screen.layout(p, 13000, 800, 600);
  // At the end of its 3000 ms the frame, 412 rows high, lies wholly above the screen.
  EXPECT_EQ(p.y, -412);
  EXPECT_EQ(p.black_alpha, 255);
  credits_screen.layout(p, 9000, 800, 600);  // before its start: the scroller has left
  EXPECT_EQ(p.text_y, -100);
  StagePlayer offset;
  offset.stage = second.stage;
  credits_screen.layout(offset, 0, 800, 600);
  // The centred column 196 is moved by the script's image_offset of 50, to 246.
  EXPECT_EQ(offset.x, (800 - 407) / 2 + 50);

  // Every stage done: the screen closes and the title is back.
  for (int i = 0; i < 6; ++i) {
    // 4001 ms outlasts the longest state, so each update moves an unfinished player on, and six
    // rounds are enough for a whole run of states.
    now_ += 4001;
    credits_screen.update();
  }
  EXPECT_FALSE(credits_screen.is_visible());
  EXPECT_TRUE(main_menu.is_visible());
}

TEST_F(CreditsScreenTest, AHeldStageShowsItsFrameModelAndCaptionsOverBlack) {
  load(
      "StageInfo\n{\ntop_image Frame\nbot_image Back1\nimage_text1 Top line\nimage_text2 Bottom line\n"
      "model_name UNIQ_QUILLET\naction_name idle\ncamera_z 20\n}\n");
  main_menu.hide();
  credits_screen.open();
  ASSERT_EQ(credits_screen.players.size(), 1u);
  StagePlayer& p = *credits_screen.players[0];
  ASSERT_NE(p.view, nullptr);
  ASSERT_NE(p.actor, nullptr);
  // The three steps pass the start, the 3000 ms slide and the 2500 ms reveal, each by one
  // millisecond. Each needs a frame of its own, since a state's time counts from the update that
  // entered it.
  now_ += 1;
  frame();
  now_ += 3001;
  frame();
  now_ += 2501;
  frame();
  ASSERT_EQ(p.state, StagePlayer::kHolding);
  kvtest::dump_back_buffer_if_asked("KV_CREDITS_PICTURE", 1024, 768);

  const i32 x = (1024 - 407) / 2, y = (768 - 412) / 2;
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  // Column 203 is the middle of the 407-wide frame. Gold shows as strong red with weak blue.
  const u32 gold = kvtest::back_buffer_pixel(x + 203, y + 1);  // the frame's top edge
  EXPECT_GT(int(gold >> 16), 150) << std::hex << gold;
  EXPECT_LT(int(gold & 0xFF), 110) << std::hex << gold;
  // Each caption stands inside the frame, clear of its edges (left of the
  // words the edge's rows are counted).
  i32 edge = 0;
  while (edge < 40 && kvtest::back_buffer_pixel(x + 8, y + edge) != 0) ++edge;
  const DrawnLine* top = panelstest::drawn_text("Top line");
  const DrawnLine* bottom = panelstest::drawn_text("Bottom line");
  ASSERT_TRUE(top && bottom);
  EXPECT_GE(top->y1, y + edge) << "edge rows " << edge;
  EXPECT_LE(bottom->y2, y + 411 - edge);
  // Caption 2's light rows under the model area.
  int caption_pixels = 0;
  // The rows lie between the model area, which ends at row 321, and the frame's lower edge. All
  // three channels must be bright, so gold with its weak blue isn't counted as lettering.
  for (u32 c : kvtest::back_buffer_pixels(x, y + 324, x + 406, y + 401))
    caption_pixels += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
  EXPECT_GT(caption_pixels, 20);
  // The model: the area drawn with it differs from the area drawn without.
  const std::vector<u32> with_model = kvtest::back_buffer_pixels(x + 19, y + 18, x + 386, y + 321);
  // now_ hasn't moved since the last frame, so nothing but the missing model can change the
  // picture.
  frame(false);
  const std::vector<u32> without = kvtest::back_buffer_pixels(x + 19, y + 18, x + 386, y + 321);
  ASSERT_EQ(with_model.size(), without.size());
  int model_pixels = 0;
  for (size_t i = 0; i < with_model.size(); ++i) model_pixels += with_model[i] != without[i];
  EXPECT_GT(model_pixels, 100);
}

// Every person of the demo's credits stands whole in its frame, lit in its
// colours, on the title's clock that has not run yet.
TEST_F(CreditsScreenTest, TheDemosPeopleShowAHeadAboveTheShouldersInColour) {
  // The clock is shared by the whole program, so its value is kept and put back after the loop.
  const u32 kept_clock = sys.game_ms;
  sys.game_ms = 0;
  main_menu.hide();
  for (const char* model : {"UNIQ_QUILLET", "UNIQ_ROSSA", "UNIQ_CHEF_A", "UNIQ_CHEF_B"}) {
    SCOPED_TRACE(model);
    load(std::string("StageInfo\n{\ntop_image Frame\nbot_image Back1\nmodel_name ") + model +
         "\nanim_code PERSON\naction_name idle\ncamera_z 60\n}\n");
    credits_screen.open();
    ASSERT_EQ(credits_screen.players.size(), 1u);
    StagePlayer& p = *credits_screen.players[0];
    // Start, slide and reveal are each passed by a millisecond, which brings the stage to its
    // hold.
    for (u32 step : {1u, 3001u, 2501u}) {
      now_ += step;
      frame();
    }
    ASSERT_EQ(p.state, StagePlayer::kHolding);
    const i32 x1 = p.x + 19, y1 = p.y + 18, x2 = p.x + 386, y2 = p.y + 321;
    const std::vector<u32> with = kvtest::back_buffer_pixels(x1, y1, x2, y2);
    frame(false);
    // The background goes first and the picture with the model second. Both corners belong to the
    // area, hence the + 1 in the width.
    const kvtest::FigureLook f = kvtest::figure_look(kvtest::back_buffer_pixels(x1, y1, x2, y2), with, x2 - x1 + 1);
    EXPECT_TRUE(f.whole()) << f.describe();
    credits_screen.close();
  }
  sys.game_ms = kept_clock;
}

TEST_F(CreditsScreenTest, EscReturnsToTheTitleFreesTheStagesAndPlaysAgainWhenOpened) {
  load("StageInfo\n{\nmodel_name UNIQ_ROSSA\n}\nStageInfo\n{\nmodel_name UNIQ_CHEF_A\ndelay_time 100\n}\n");
  // Paused first, so that the check for running below shows that closing the credits sets the game
  // going again.
  sys.pause_game();
  main_menu.hide();
  credits_screen.open();
  ASSERT_EQ(credits_screen.players.size(), 2u);
  EXPECT_NE(credits_screen.players[0]->actor, nullptr);
  Camera3D parked;
  city_view.view3d->get_camera(&parked);
  // While the credits are open the city's camera is parked far off; closing must bring it back to
  // before_.
  EXPECT_FLOAT_EQ(parked.z, -1000.0f);
  now_ += 3000;
  frame();
  widgettest::InputFrames input;
  input.key(widgettest::kKeyEscape);
  EXPECT_TRUE(credits_screen.dispatch_input(0));
  input.key_up(widgettest::kKeyEscape);
  EXPECT_FALSE(credits_screen.is_visible());
  // Closing destroys the players, so a reference to one must not be used past this point.
  EXPECT_TRUE(credits_screen.players.empty());
  EXPECT_TRUE(main_menu.is_visible());
  EXPECT_EQ(sys.running, 1);
  Camera3D after;
  city_view.view3d->get_camera(&after);
  EXPECT_EQ(after, before_);

  main_menu.hide();
  credits_screen.open();
  EXPECT_EQ(credits_screen.players.size(), 2u);
  // Players run last stage first, so index 1 is the opening stage. It waits again although the
  // earlier showing had moved on, because opening builds fresh players.
  EXPECT_EQ(credits_screen.players[1]->state, StagePlayer::kWaiting);
  credits_screen.close();
}

TEST_F(CreditsScreenTest, TheArtIsGivenBackAfterTenSecondsUnusedAndTakenAgain) {
  load("StageInfo\n{\ntop_image Frame\n}\n");
  main_menu.hide();
  credits_screen.open();
  frame();
  ASSERT_NE(credits_screen.art.texture, nullptr);
  credits_screen.close();
  // At exactly kIdleMs since the last use the art is still held; one millisecond more releases it.
  // The release happens in update(), which therefore has to keep running while the screen is
  // closed.
  now_ += CreditsArt::kIdleMs;
  credits_screen.update();
  EXPECT_NE(credits_screen.art.texture, nullptr);
  now_ += 1;
  credits_screen.update();
  EXPECT_EQ(credits_screen.art.texture, nullptr);
  main_menu.hide();
  credits_screen.open();
  frame();
  EXPECT_NE(credits_screen.art.texture, nullptr);
  credits_screen.close();
}

TEST_F(CreditsScreenTest, TheDemosScrollingLinesNeverCrossAFrameNorCaptionsItsSides) {
  // The demo's own script, played through by its clock.
  ASSERT_FALSE(saved_stages_.empty());
  std::vector<std::string> scrolled;
  for (const StageInfo& s : saved_stages_)
    if (s.scroller_text.find_first_not_of(" \n") != std::string::npos) scrolled.push_back(s.scroller_text);
  ASSERT_FALSE(scrolled.empty());
  main_menu.hide();
  credits_screen.open();
  // Counts pure white pixels of scrolling lines that lie well inside the screen, with the top byte
  // masked off. It shows that the lines were really visible, not merely sent to be drawn.
  int inked = 0;
  std::string crossed;
  // At 200 ms a step the limit is 80 seconds of credits, which keeps a screen that doesn't close
  // from looping for ever.
  for (int step = 0; step < 400 && credits_screen.is_visible(); ++step) {
    now_ += 200;
    frame(false);
    for (const DrawnLine& l : panelstest::drawn_texts()) {
      // A drawn line counts as scrolling when its text occurs in some stage's scroller text;
      // anything else is held to be a caption.
      const bool scrolling = std::any_of(scrolled.begin(), scrolled.end(),
                                         [&](const std::string& t) { return t.find(l.text) != std::string::npos; });
      if (l.y2 < 0 || l.y1 >= 768) continue;
      if (!scrolling) {
        // A caption stands inside its frame, clear of its sides.
        const bool inside = std::any_of(credits_screen.players.begin(), credits_screen.players.end(), [&](auto& p) {
          // Eight columns are kept free at each side: the last column is kFrameW - 1, and eight
          // less gives kFrameW - 9.
          return l.x1 >= p->x + 8 && l.x2 <= p->x + Credits::kFrameW - 9 && l.y1 >= p->y &&
                 l.y2 < p->y + Credits::kFrameH;
        });
        if (!inside && crossed.empty()) crossed = "caption \"" + l.text + "\" runs onto its frame";
        continue;
      }
      // A stage that is still waiting or already done has no frame on screen, so only the states
      // from sliding in to sliding out are tested.
      for (const auto& p : credits_screen.players)
        if (!p->stage->top_image.empty() && p->state >= StagePlayer::kSlidingIn && p->state <= StagePlayer::kSlidingOut)
          if (crossed.empty() &&
              panelstest::overlaps(l, p->x, p->y, p->x + Credits::kFrameW - 1, p->y + Credits::kFrameH - 1))
            crossed = "\"" + l.text + "\" at row " + std::to_string(l.y1) + " crosses stage " +
                      std::to_string(p->stage->number) + "'s frame";
      // The line is on the screen in white, under no fader.
      if (l.y1 > 120 && l.y2 < 640)
        for (u32 c : kvtest::back_buffer_pixels(l.x1, l.y1, l.x2, l.y2)) inked += (c & 0xFFFFFF) == 0xFFFFFF;
    }
  }
  // Holds the first offence alone, so a failure names one line and where it went wrong.
  EXPECT_EQ(crossed, "");
  EXPECT_FALSE(credits_screen.is_visible()) << "the credits did not end";
  EXPECT_GT(inked, 100) << "the closing lines were never seen";
}

}  // namespace
