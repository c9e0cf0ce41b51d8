// The message log, the tips panel with the tips manager, and the screen
// fade: the orders and rules as tables, then the panels drawn into the
// offscreen frame through the city view's drawing steps and driven by
// clicks through its input, on The Copper Pot of the demo world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/panels_api.h"
#include "core/misc.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "game/tables/tips_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/messag_in.h"
#include "play/panels/bars/screen_fade.h"
#include "play/panels/bars/tips_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "app/interface_texts.h"
#include "play/panels/panels_fixture.h"
#include "play/script/game_event_sys.h"
#include "play/script/tips_a.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"

namespace {

using panelstest::PanelsTest;

constexpr u32 kLampRed = 0xD2281E;
constexpr u32 kLampGreen = 0x28AA3C;

// ---- the screen fade -------------------------------------------------------

class ScreenFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ms_ = sys.game_ms;
    sys.game_ms = 100000;
    screen_fade = ScreenFade{};
  }
  void TearDown() override {
    screen_fade = ScreenFade{};
    sys.game_ms = saved_ms_;
  }
  u32 at(u32 ms) {
    sys.game_ms = 100000 + ms;
    screen_fade.update();
    return screen_fade.alpha;
  }

 private:
  u32 saved_ms_ = 0;
};

TEST_F(ScreenFadeTest, AFadeInClearsLinearlyAndEnds) {
  screen_fade.start_fade_in();
  EXPECT_EQ(at(0), 255u);
  EXPECT_EQ(at(1500), 127u);
  EXPECT_TRUE(screen_fade.is_fading_in());
  EXPECT_EQ(at(2999), 0u);
  EXPECT_EQ(at(3000), 0u);
  EXPECT_EQ(screen_fade.kind, ScreenFade::kNone);
  // No time passes while the clock stands (a paused game): nothing moves.
  screen_fade.start_fade_out();
  EXPECT_EQ(at(3000), 0u);
  EXPECT_EQ(at(3000), 0u);
  EXPECT_TRUE(screen_fade.is_fading_out());
}

TEST_F(ScreenFadeTest, FadeOutsRestartsAndNoLength) {
  screen_fade.start_fade_out();
  EXPECT_EQ(at(500), 127u);
  // A new fade starts from now.
  screen_fade.start_fade_out();
  EXPECT_EQ(at(500), 0u);
  EXPECT_EQ(at(1500), 255u);
  EXPECT_FALSE(screen_fade.is_active());
  // Zero seconds end at once, with no division.
  screen_fade.set_fade_in_time(0);
  screen_fade.start_fade_in();
  EXPECT_EQ(at(1500), 0u);
  EXPECT_FALSE(screen_fade.is_active());
  screen_fade.set_fade_out_time(0);
  screen_fade.start_fade_out();
  EXPECT_EQ(at(1500), 255u);
  EXPECT_FALSE(screen_fade.is_active());
}

// The shell's movie sequence over its seam: a one-second fade-out ends in
// the frame that turns opaque, then the fade-in runs and refuses a skip.
TEST_F(ScreenFadeTest, TheShellsSeamDrivesTheFade) {
  if (!panelstest::bring_up()) GTEST_SKIP() << "no demo data or no device";
  PanelSeam& shell = panel_seam();
  shell.start_fade_out(1);
  sys.game_ms += 999;
  shell.update_fade();
  EXPECT_TRUE(shell.fading_out());
  EXPECT_EQ(shell.fade_level(), 254);
  sys.game_ms += 1;
  shell.update_fade();
  EXPECT_FALSE(shell.fading_out());
  EXPECT_EQ(shell.fade_level(), 255);
  shell.start_fade_in(1);
  EXPECT_TRUE(shell.fading_in());
  sys.game_ms += 1000;
  shell.update_fade();
  EXPECT_FALSE(shell.fading_in());
  EXPECT_EQ(shell.fade_level(), 0);
}

TEST(ScreenFadeDraw, DarkensTheWholeFrame) {
  if (!panelstest::bring_up()) GTEST_SKIP() << "no demo data or no device";
  const u32 saved = sys.game_ms;
  screen_fade = ScreenFade{};
  screen_fade.start_fade_out();
  sys.game_ms += 1000 - 1;
  screen_fade.update();
  panelstest::draw_frame([] {
    view_2d.put_quad(0, 0, 1023, 767, ColorRGBA{255, 255, 255, 255});
    screen_fade.draw();
  });
  // 254 of 255 black over white.
  EXPECT_LE(kvtest::back_buffer_pixel(512, 384) & 0xFF, 2u);
  EXPECT_LE(kvtest::back_buffer_pixel(1023, 767) & 0xFF, 2u);
  screen_fade = ScreenFade{};
  sys.game_ms = saved;
}

// ---- the tips manager ------------------------------------------------------

class TipsATest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!panelstest::bring_up()) GTEST_SKIP() << "no demo data or no device";
    tips_a.clear();
    tips_a.interval = 60000;
    tips_a.last_check = 0;
  }
  void TearDown() override { tips_a.clear(); }
  // The table's ids of one type, first.
  static std::vector<i32> ids_of_type(i32 type) {
    std::vector<i32> ids;
    for (i32 id = 1; id <= tips_res.count(); ++id)
      if (tips_res[id].type_id == type) ids.push_back(id);
    return ids;
  }
};

TEST_F(TipsATest, OffersOneTipAnIntervalThatSuitsTheGame) {
  ASSERT_GE(tips_res.count(), 10);
  // Nothing before the game has started or while a tutorial runs.
  tips_a.offer(5000, false, false, 0);
  tips_a.offer(5000, true, true, 0);
  EXPECT_EQ(tips_a.size(), 0);
  EXPECT_EQ(tips_a.last_check, 0u);
  // The first frame after the start offers the first tip.
  tips_a.offer(60001, true, false, 0);
  ASSERT_EQ(tips_a.size(), 1);
  EXPECT_EQ(tips_a[1]->tip_id, 1);
  EXPECT_EQ(tips_a[1]->number, 1);
  tips_a.offer(120001, true, false, 0);
  EXPECT_EQ(tips_a.size(), 1);
  tips_a.offer(120002, true, false, 0);
  EXPECT_EQ(tips_a.size(), 2);
  // Outside a campaign the campaign-only kind never comes.
  for (u32 t = 3; t <= 40; ++t) tips_a.offer(t * 70000, true, false, 0);
  for (i32 id : ids_of_type(TipsA::kCampaignOnly)) EXPECT_EQ(tips_a.find(id), 0) << id;
  for (i32 id : ids_of_type(TipsA::kOutsideCampaigns)) EXPECT_NE(tips_a.find(id), 0) << id;
  const i32 offered = tips_a.size();
  tips_a.offer(50u * 70000u, true, false, 0);
  EXPECT_EQ(tips_a.size(), offered);  // every qualifying tip was offered

  // In stage 1 a tip whose first stage is 3 waits; kind 3 stays out.
  tips_a.clear();
  tips_a.last_check = 0;
  for (u32 t = 1; t <= 40; ++t) tips_a.offer(t * 70000, true, false, 1);
  for (i32 id = 1; id <= tips_res.count(); ++id) {
    const Tip& tip = tips_res[id];
    const bool wanted = tip.type_id != TipsA::kOutsideCampaigns && tip.number <= 1;
    EXPECT_EQ(tips_a.find(id) != 0, wanted) << id;
  }
}

TEST_F(TipsATest, LatestUnreadAndTheSavedSection) {
  EXPECT_EQ(tips_a.latest_unread(), 0);
  tips_a.add_at(4, 100);
  tips_a.add_at(2, 300);
  tips_a.add_at(9, 300);
  EXPECT_EQ(tips_a.latest_unread(), 3);  // equal times: the highest slot
  tips_a[3]->read = 1;
  EXPECT_EQ(tips_a.latest_unread(), 2);
  tips_a.remove(1);
  tips_a[2]->read = 1;
  EXPECT_EQ(tips_a.latest_unread(), 0);

  ByteWriter w;
  tips_a.write(w);
  const std::vector<u8> image = w.take();
  // Count, 1 freed slot byte, 2 live slots of 1 + 9, the queue of one slot.
  EXPECT_EQ(image.size(), 2u + 1u + 2u * 10u + 4u + 8u);
  tips_a.clear();
  ByteReader r(image.data(), image.size());
  ASSERT_TRUE(tips_a.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_TRUE(tips_a.is_deleted(1));
  EXPECT_EQ(tips_a[3]->tip_id, 9);
  EXPECT_EQ(tips_a[3]->time, 300u);
  EXPECT_EQ(tips_a[2]->read, 1);
  EXPECT_EQ(tips_a.add_at(5, 400), 1);  // the freed slot comes back first
  // The loaded game's next tip waits an interval from the load.
  const i32 loaded = tips_a.size();
  tips_a.offer(Misc::get_time() + 1, true, false, 0);
  EXPECT_EQ(tips_a.size(), loaded);
  tips_a.offer(Misc::get_time() + u32(tips_a.interval) + 1, true, false, 0);
  EXPECT_EQ(tips_a.size(), loaded + 1);

  // An entry whose number is not its slot refuses the section.
  std::vector<u8> bad = image;
  bad[4] = 7;  // slot 2's entry number
  tips_a.clear();
  ByteReader rb(bad.data(), bad.size());
  EXPECT_FALSE(tips_a.read(rb));
  EXPECT_EQ(tips_a.size(), 0);
}

// ---- the message log -------------------------------------------------------

class MessageLogTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    panelstest::leave_title_menus();
    City* c = city_view.get_city();
    ASSERT_NE(c, nullptr);
    for (u16 o : c->firms)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
        if (std::strcmp(f->get_name(), "The Copper Pot") == 0 && !f->get_ai_group()) pot = f;
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    saved_day = game_clock.day;
    saved_frame = sys.last_ms;
    sys.last_ms = 700000;
    events_were_on = game_event_sys.initialised();
    if (!events_were_on) game_event_sys.init();
    // Every player restaurant's news goes, not the pot's alone: the log's
    // months start at the earliest of them.
    clear_player_messages();
    city_view.enter_firm_floor(pot->record_no, 1);
    ASSERT_EQ(city_view.get_viewed_firm(), pot);
    today = u32(Date::julian(2003, 5, 14));
    game_clock.day = today;
    message_panel.current = 0;
  }
  void TearDown() override {
    if (!IsSkipped() && pot) {
      message_panel.close_and_stamp();
      if (tips_panel.is_visible()) tips_panel.close();
      while (pot->messages.count() > 0) pot->messages.remove(1);
      if (!events_were_on) game_event_sys.deinit();
      game_clock.day = saved_day;
      sys.last_ms = saved_frame;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void clear_player_messages() {
    for (i32 o = 1; o <= occupier_array.size(); ++o)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && !f->get_ai_group())
        while (f->messages.count() > 0) f->messages.remove(1);
  }
  // A message of the pot posted on a day at a minute, in posting order.
  i16 post(u32 day, i32 minute, const char* text = "News of the day.") {
    const i32 n = pot->add_message(1, text);
    Message* m = message_array[n];
    m->day = day;
    m->minute = minute;
    m->date = ++sequence;
    return i16(n);
  }
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) panels_api().draw_city_panel(CityScreenPanel::message_panel, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  void click(const Button2D& b) {
    panelstest::click_frames(input, b.x1 + 3, b.y1 + 3, [&] { frame(); });
  }
  std::vector<i16> row_numbers() const {
    std::vector<i16> out;
    i32 first = 0, last = -1;
    message_panel.visible_rows(&first, &last);
    for (i32 i = first; i <= last; ++i) out.push_back(message_panel.rows[size_t(i)].number);
    return out;
  }

  Firm* pot = nullptr;
  u32 today = 0, saved_day = 0, saved_frame = 0, sequence = 5000;
  bool events_were_on = false;
  widgettest::InputFrames input;
};

TEST(MessageLogOrder, LaterDateMinuteSequenceAndRecordFirst) {
  struct Case {
    u32 day_a, day_b;
    i32 minute_a, minute_b;
    u32 seq_a, seq_b;
    u16 rec_a, rec_b;
    int expected;
  };
  const Case cases[] = {
      {10, 9, 0, 900, 1, 9, 1, 9, -1},  {9, 10, 900, 0, 9, 1, 9, 1, 1},   {10, 10, 61, 60, 1, 9, 1, 9, -1},
      {10, 10, 60, 60, 9, 1, 1, 9, -1}, {10, 10, 60, 60, 5, 5, 3, 2, -1}, {10, 10, 60, 60, 5, 5, 3, 3, 0},
  };
  for (const Case& c : cases) {
    Message a, b;
    a.day = c.day_a, b.day = c.day_b;
    a.minute = c.minute_a, b.minute = c.minute_b;
    a.date = c.seq_a, b.date = c.seq_b;
    a.number = c.rec_a, b.number = c.rec_b;
    EXPECT_EQ(MessagIn::compare_messages(a, b), c.expected) << c.day_a << " " << c.minute_a << " " << c.seq_a;
    EXPECT_EQ(MessagIn::compare_messages(b, a), -c.expected);
  }
}

TEST_F(MessageLogTest, TheListOfADayScrollsAndOpensAMessage) {
  std::vector<i16> posted;
  for (i32 i = 0; i < 5; ++i) posted.push_back(post(today, 600 + i));
  post(today - 1, 700);
  message_array[posted[1]]->state = 1;
  message_panel.open();
  frame();
  ASSERT_TRUE(message_panel.is_visible());
  EXPECT_EQ(message_panel.mode, MessagIn::kList);
  EXPECT_EQ(message_panel.row_count, 5);
  EXPECT_EQ(message_panel.unread_count, 4);  // of the shown date
  EXPECT_EQ(row_numbers(), (std::vector<i16>{posted[4], posted[3], posted[2]}));
  message_panel.scroll_bar.set_pos(2);
  frame();
  EXPECT_EQ(row_numbers(), (std::vector<i16>{posted[2], posted[1], posted[0]}));
  // A freed record's row is not drawn, nor clicked.
  pot->messages.remove(1);
  frame();
  EXPECT_EQ(message_panel.row_count, 4);
  // A click on the first row reads that message.
  const i16 first_row = message_panel.rows[0].number;
  click(message_panel.rows[0].button);
  EXPECT_EQ(message_panel.mode, MessagIn::kDetail);
  ASSERT_NE(message_panel.current_message(), nullptr);
  EXPECT_EQ(message_panel.current_message()->number, first_row);
  // A new message posted while open is first at the next draw.
  const i16 fresh = post(today, 1300);
  panels_api().refresh_message_panel();
  frame();
  EXPECT_EQ(message_panel.recent_count, 6);
  EXPECT_EQ(message_panel.recent[0].number, fresh);
}

TEST_F(MessageLogTest, TheListsAndADetailsTextsReadInsideTheirBoxes) {
  for (i32 i = 0; i < 5; ++i) post(today, 600 + i);
  message_panel.open();
  frame();
  panelstest::expect_texts_read("message list");
  // The mode tab below the title bar's words, not over them.
  const DrawnLine* title = panelstest::drawn_text(txt_basic.get_text("MESSAGE", 3));
  ASSERT_NE(title, nullptr);
  for (const Button2D* b : {&message_panel.button_list, &message_panel.button_detail})
    EXPECT_FALSE(panelstest::overlaps(*title, b->x1, b->y1, b->x2, b->y2)) << b->x2 << "," << b->y1;
}

TEST_F(MessageLogTest, ADetailIsReadAfterTenMillisecondsWithItsLamp) {
  post(today, 500);
  const i16 newest = post(today, 800);
  game_event_sys.add_event(newest, 1);
  message_panel.open();
  message_panel.mode = MessagIn::kDetail;
  message_panel.invalidate();
  frame();
  ASSERT_EQ(message_panel.current_message(), message_array[newest]);
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  EXPECT_EQ(kvtest::back_buffer_pixel(W - 317 + 6, H - 222 + 6), kLampRed);
  sys.last_ms += 10;
  frame();
  EXPECT_EQ(message_array[newest]->state, 0);  // not at 10 ms
  sys.last_ms += 1;
  frame();
  EXPECT_EQ(message_array[newest]->state, 1);
  EXPECT_EQ(game_event_sys.find_event(newest, 1), 0);
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(W - 317 + 6, H - 222 + 6), kLampGreen);
  // Next goes to the older message and wraps back; previous the other way.
  click(message_panel.button_next);
  EXPECT_EQ(message_panel.current, 1);
  click(message_panel.button_next);
  EXPECT_EQ(message_panel.current, 0);
  click(message_panel.button_prev);
  EXPECT_EQ(message_panel.current, 1);
  // The go button only for a message that has the flag; it hides the log.
  EXPECT_FALSE(message_panel.button_go.armed);
  message_panel.current_message()->go = 1;
  frame();
  click(message_panel.button_go);
  EXPECT_FALSE(message_panel.is_visible());
}

TEST_F(MessageLogTest, MonthsAreOfferedOnlyBetweenTheEarliestAndToday) {
  game_clock.day = u32(Date::julian(2003, 5, 2));
  post(u32(Date::julian(2003, 3, 31)), 600);
  message_panel.open();
  message_panel.list_date = u32(Date::julian(2003, 3, 31));
  frame();
  EXPECT_TRUE(message_panel.button_next_month.is_visible());
  EXPECT_FALSE(message_panel.button_prev_month.is_visible());  // nothing earlier
  click(message_panel.button_next_month);
  EXPECT_EQ(message_panel.list_date, u32(Date::julian(2003, 4, 30)));
  EXPECT_EQ(message_panel.row_count, 0);
  frame();
  EXPECT_TRUE(message_panel.button_prev_month.is_visible());
  EXPECT_TRUE(message_panel.button_next_month.is_visible());
  click(message_panel.button_next_month);
  EXPECT_EQ(message_panel.list_date, u32(Date::julian(2003, 5, 30)));
  frame();
  EXPECT_FALSE(message_panel.button_next_month.is_visible());
  // No messages in the detail mode: no next or previous to paint or click.
  while (pot->messages.count() > 0) pot->messages.remove(1);
  message_panel.mode = MessagIn::kDetail;
  frame();
  EXPECT_EQ(message_panel.recent_count, 0);
  EXPECT_FALSE(message_panel.button_next.armed);
  EXPECT_FALSE(message_panel.button_prev.armed);
  const i16 before = message_panel.current;
  click(message_panel.button_next);
  EXPECT_EQ(message_panel.current, before);
  EXPECT_TRUE(message_panel.is_visible());
}

TEST_F(MessageLogTest, TheBottomBarsButtonOpensAndClosesIt) {
  post(today, 600);
  pot->messages.changed = 1;
  auto bar_frame = [&] {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::message_panel, PanelStage::draw, layer);
      }
    });
    city_view.detect();
  };
  bar_frame();
  const Button2D& b = bot_menu_bar.buttons[BotBarIn::message];
  panelstest::click_frames(input, b.x1 + 3, b.y1 + 3, bar_frame);
  ASSERT_TRUE(message_panel.is_visible());
  EXPECT_EQ(message_panel.mode, MessagIn::kList);
  EXPECT_EQ(pot->messages.changed, 0);
  panelstest::click_frames(input, b.x1 + 3, b.y1 + 3, bar_frame);
  EXPECT_FALSE(message_panel.is_visible());
  EXPECT_EQ(message_panel.close_time, sys.last_ms);
  // The texture goes ten seconds after, not before.
  message_panel.texture = nullptr;
  sys.last_ms += MessagIn::kTextureHoldMs;
  message_panel.update();
  EXPECT_NE(message_panel.close_time, 0u);
  sys.last_ms += 1;
  message_panel.update();
  EXPECT_EQ(message_panel.close_time, 0u);
}

// ---- the tips panel ----------------------------------------------------------

class TipsPanelTest : public MessageLogTest {
 protected:
  void SetUp() override {
    MessageLogTest::SetUp();
    if (IsSkipped()) return;
    tips_a.clear();
    // As the panel's set-up leaves it.
    tips_panel.lists_built = 0;
    tips_panel.category = -1;
    tips_panel.option_bar_open = 1;
  }
  void TearDown() override {
    if (!IsSkipped()) tips_a.clear();
    MessageLogTest::TearDown();
  }
  void tips_frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::tips_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::tips_panel, PanelStage::overlay, layer);
      }
    });
    panel_seam().update(panel_step::tips_panel);
    city_view.detect();
  }
  void tips_click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [&] { tips_frame(); });
  }
  // A tip id of the table of one type, the n-th.
  static i32 tip_of_type(i32 type, i32 n) {
    for (i32 id = 1; id <= tips_res.count(); ++id)
      if (tips_res[id].type_id == type && --n == 0) return id;
    return 0;
  }
};

TEST_F(TipsPanelTest, ATipsTextsReadInsideTheirBoxes) {
  const i32 a = tip_of_type(1, 1);
  ASSERT_TRUE(a);
  tips_a.add_at(a, 100);
  tips_panel.open();
  tips_frame();
  panelstest::expect_texts_read("tip");
  // One category: the open option bar offers nothing and draws no empty
  // box (its bottom line) over the selector.
  ASSERT_TRUE(tips_panel.option_bar_open);
  EXPECT_NE(kvtest::back_buffer_pixel(tips_panel.x1 + 209, tips_panel.y1 + 46), 0x785A32u);
}

TEST_F(TipsPanelTest, OneCategoryBrowsesAndWraps) {
  const i32 a = tip_of_type(1, 1), b = tip_of_type(1, 2);
  ASSERT_TRUE(a && b);
  tips_a.add_at(a, 100);
  tips_a.add_at(b, 200);
  tips_a.add_at(tips_res.count() + 5, 300);  // beyond the table: skipped
  tips_a[1]->read = tips_a[2]->read = tips_a[3]->read = 1;
  tips_panel.open();
  tips_frame();
  ASSERT_TRUE(tips_panel.is_visible());
  EXPECT_NE(tips_panel.texture, nullptr);
  EXPECT_EQ(tips_panel.category, 1);
  EXPECT_EQ(tips_panel.at(1).tips.size(), 2u);
  EXPECT_EQ(tips_panel.other_categories, 0);
  const i16 X = tips_panel.origin_x(), Y = tips_panel.origin_y();
  // The option bar closes at the first click outside it; the box then does not open.
  tips_click(X + 200, Y + 150);
  EXPECT_EQ(tips_panel.option_bar_open, 0);
  tips_click(X + 200, Y + 28);
  EXPECT_EQ(tips_panel.option_bar_open, 0);
  // Both category buttons stay on the one category.
  tips_click(tips_panel.button_next_category.x1 + 3, tips_panel.button_next_category.y1 + 3);
  EXPECT_EQ(tips_panel.category, 1);
  tips_click(tips_panel.button_prev_category.x1 + 3, tips_panel.button_prev_category.y1 + 3);
  EXPECT_EQ(tips_panel.category, 1);
  // Next on the last wraps to the first, previous on the first to the last.
  EXPECT_EQ(tips_panel.at(1).position, 1);
  tips_click(tips_panel.button_next_tip.x1 + 3, tips_panel.button_next_tip.y1 + 3);
  EXPECT_EQ(tips_panel.at(1).position, 2);
  tips_click(tips_panel.button_next_tip.x1 + 3, tips_panel.button_next_tip.y1 + 3);
  EXPECT_EQ(tips_panel.at(1).position, 1);
  tips_click(tips_panel.button_prev_tip.x1 + 3, tips_panel.button_prev_tip.y1 + 3);
  EXPECT_EQ(tips_panel.at(1).position, 2);
  // Closed and opened again without a new tip: the same tip on display.
  tips_click(tips_panel.button_ok.x1 + 3, tips_panel.button_ok.y1 + 3);
  EXPECT_FALSE(tips_panel.is_visible());
  tips_panel.open();
  tips_frame();
  EXPECT_EQ(tips_panel.category, 1);
  EXPECT_EQ(tips_panel.at(1).position, 2);
}

TEST_F(TipsPanelTest, ANewTipOpensLitAndTheOptionBarChoosesACategory) {
  const i32 basic = tip_of_type(1, 1), staff = tip_of_type(3, 1), food = tip_of_type(4, 1);
  ASSERT_TRUE(basic && staff && food);
  tips_a.add_at(basic, 100);
  tips_a.add_at(staff, 200);
  tips_a.add_at(food, 300);
  tips_a[1]->read = tips_a[3]->read = 1;
  tips_panel.open();
  tips_frame();
  EXPECT_EQ(tips_panel.category, 3);
  EXPECT_EQ(tips_panel.at(3).position, 1);
  const i16 X = tips_panel.origin_x(), Y = tips_panel.origin_y();
  const u32 lit = kvtest::back_buffer_pixel(X + 273 + 9, Y + 119 + 9);
  EXPECT_EQ(lit, 0xFFFAC8u);
  sys.last_ms += TipsIn::kReadAfterMs + 1;
  tips_frame();
  EXPECT_EQ(tips_a[2]->read, 1);
  tips_frame();
  EXPECT_NE(kvtest::back_buffer_pixel(X + 273 + 9, Y + 119 + 9), lit);
  // The open option bar lists the two other categories, 16 pixels apart.
  ASSERT_EQ(tips_panel.option_bar_open, 1);
  const Button2D& first = tips_panel.at(1).option_button;
  const Button2D& fourth = tips_panel.at(4).option_button;
  EXPECT_EQ(first.y1, Y + 41);
  EXPECT_EQ(fourth.y1, Y + 41 + TipsIn::kOptionLine);
  tips_click(fourth.x1 + 20, fourth.y1 + 5);
  EXPECT_EQ(tips_panel.category, 4);
  EXPECT_EQ(tips_panel.option_bar_open, 0);
  // The box opens it again; a click below its last line closes it.
  tips_click(X + 200, Y + 28);
  EXPECT_EQ(tips_panel.option_bar_open, 1);
  tips_click(X + 200, Y + 41 + TipsIn::kOptionLine * 2 + 4);
  EXPECT_EQ(tips_panel.option_bar_open, 0);
}

}  // namespace
