// The story-scene commands run from compiled scripts on the demo world of
// campaign 1's first stage: lines and questions in the dialogue box with
// the speakers' gestures, camera moves, people's orders and tasks, and the
// cinematics overlay, music, the script sound and movies.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/mouse.h"
#include "app/sys.h"
#include "audio/audio_fixture.h"
#include "audio/sound_man.h"
#include "core/screen_mode.h"
#include "play/script/es_state.h"
#include "play/script/story_commands.h"
#include "platform/timer.h"
#include "scene/video_stream.h"
#include "scene/view3d.h"
#include "gfx/sys3d.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/main_menu.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "support/test_support.h"
#include "ui/dialog_text_res.h"
#include "ui/dlg_sys.h"
#include "scene/view_2d.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/firm/item_place.h"
#include "world/unit/unit_custom_anim.h"
#include "world/unit/unit_orders_talk.h"
#include "world/unit/unit_types.h"

namespace {

using kvtest::DemoDay;

class ScriptStory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kvtest::enter_demo_day_suite("script_story")) return;
    entered_ = true;
    if (!DemoDay::is_up()) return;
    kvtest::start_campaign_world(1, 1);
  }
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
    now_ = 100000;
    plat::set_time_source([this] { return now_; });
    last_ms_ = sys.last_ms;
    dialog_system.del_all_dialogs();
    dialog_system.clicked = 0;
  }
  void TearDown() override {
    // The place the scenes made goes with the test.
    if (place_view.find_place("Intro")) {
      ScriptStatementCompile gone;
      if (gone.compile("\"x\" { FUNC ( \"exit_place_view\" ) FUNC ( \"del_place\" , \"Intro\" ) }", false)) frame(gone);
    }
    for (i32 u : made_)
      if (!unit_array.is_deleted(u)) place_view.del_unit(u);
    dialog_system.del_all_dialogs();
    cinematics_panel.close();
    cinematics_panel.Init();
    mouse.flush_events();
    mouse.mouse_event = 0;
    plat::set_time_source({});
    // The frame clock the scenes moved on is the next suite's too.
    sys.last_ms = last_ms_;
  }

  std::unique_ptr<ScriptStatementCompile> compile(const std::string& text) {
    auto root = std::make_unique<ScriptStatementCompile>();
    EXPECT_TRUE(root->compile(text.c_str(), false)) << root->get_message().c_str();
    return root;
  }
  static i32 frame(ScriptStatementCompile& root) {
    ScriptOwner owner;
    owner.context = kScriptPlace;
    owner.place = place_view.get_place();
    return root.execute(owner);
  }
  static ESValue& var(ScriptStatementCompile& root, const char* name) { return root.find_variable(name)->value(); }
  // A script whose body runs in a WAIT (`r` takes the call's result).
  std::unique_ptr<ScriptStatementCompile> waiting(const std::string& call) {
    return compile("\"w\" { INT r ID 1 { WAIT { r = " + call + " } EXIT } }");
  }
  static std::string n(i32 v) { return std::to_string(v); }

  // The arena shown, and a person put on its floor.
  Place* show_arena() {
    ScriptStatementCompile root;
    EXPECT_TRUE(root.compile("\"v\" { FUNC ( \"set_view_mode\" , \"place_view\" , \"Harbourton Arena\" ) }", false));
    frame(root);
    return place_view.get_place();
  }
  Unit* person_at(i32 x, i32 y) {
    auto root = compile("\"u\" { INT who INIT { who = FUNC ( \"add_unit\" , \"CHEF_M\" , \"UNIQ_QUILLET\" , \"\" , " +
                        n(x) + " , " + n(y) + " , 0 , \"\" , \"Jose Valdor\" ) } }");
    frame(*root);
    const i32 who = var(*root, "who").as_int();
    if (!who) return nullptr;
    made_.push_back(who);
    return unit_array[who];
  }
  // A left click this frame at the screen point, given to the box.
  void click_box(i32 sx, i32 sy) {
    mouse.flush_events();
    mouse.x = sx, mouse.y = sy;
    mouse.button[0].down_x = sx, mouse.button[0].down_y = sy;
    mouse.button[0].clicks = 1;
    mouse.mouse_event = 1;
    mouse.event_kind = 0;
    dialog_system.detect(0);
  }
  // Every entry and choice drawn out, as the box marks them when shown.
  static void show_all() {
    for (i32 i = 1; i <= (dialog_system.queue ? dialog_system.queue->size() : 0); ++i)
      if (DlgEntry* e = dialog_system.entry(i)) {
        e->shown = 1;
        for (DlgEntry* c : e->choices) c->shown = 1;
      }
  }
  void no_click() {
    mouse.flush_events();
    mouse.mouse_event = 0;
    dialog_system.detect(0);
  }

  u32 now_ = 0;
  u32 last_ms_ = 0;
  std::vector<i32> made_;
  static inline bool entered_ = false;
};

// ---- DIALOG ----

TEST_F(ScriptStory, ScriptDialogLinesTalkAndRestBySeatAndSilence) {
  ASSERT_NE(show_arena(), nullptr);
  struct Case {
    const char* text;
    const char* gesture;  // the argument list after the text
    bool seated;
    i32 talk_order, talk_word;  // -1: no talking order
    i32 rest_order;             // -1: not sent to rest
  };
  const Case cases[] = {
      {"Welcome in.", "", false, kOrderStandTalk, 0, Unit::kOrderStop},
      {"Welcome in.", " , 7", false, kOrderStandTalk, 7, Unit::kOrderStop},
      {"Welcome in.", " , 7", true, kOrderSitTalk3, 0, Unit::kOrderSitWait},
      {"", "", false, kOrderStandTalk, 0, Unit::kOrderStop},  // an empty line still talks
      {"..  .", " , 7", true, -1, 0, Unit::kOrderSitWait},    // silent, yet sent to rest
      {"Welcome in.", " , -100", true, -1, 0, -1},
  };
  for (const Case& c : cases) {
    Unit* u = person_at(12, 12);
    ASSERT_NE(u, nullptr);
    if (c.seated) u->f.flags |= Unit::kSeated;
    const UnitDestination before = u->f.cur_order;
    u->f.cur_order.order = 99;  // a marker no command gives
    auto root = waiting("DIALOG ( \"add_dialog\" , " + n(u->f.record_no) + " , \"" + c.text + "\"" + c.gesture + " )");
    EXPECT_EQ(frame(*root), kRunWaiting) << c.text;
    const UnitDestination talk = u->f.cur_order.order == 99 ? u->f.next_order : u->f.cur_order;
    if (c.talk_order < 0) {
      EXPECT_EQ(u->f.cur_order.order, 99) << c.text << c.gesture;
    } else {
      EXPECT_EQ(talk.order, c.talk_order) << c.text << c.gesture;
      EXPECT_EQ(talk.argument, c.talk_word) << c.text << c.gesture;
    }
    EXPECT_EQ(dialog_system.count(), 1);
    EXPECT_EQ(dialog_system.entry(var(*root, "r").as_int())->text, story_dialog_text(c.text));
    u->f.cur_order.order = 98;
    show_all();
    click_box(5, 5);
    EXPECT_EQ(frame(*root), kRunEndPass) << c.text;
    if (c.rest_order < 0)
      EXPECT_EQ(u->f.cur_order.order, 98) << c.text << c.gesture;
    else
      EXPECT_TRUE(u->f.cur_order.order == c.rest_order || u->f.next_order.order == c.rest_order)
          << c.text << c.gesture << " " << u->f.cur_order.order;
    u->f.cur_order = before;
    u->f.flags &= u8(~Unit::kSeated);
  }
}

TEST_F(ScriptStory, ScriptDialogReadWaitsEndOnAClickOfAShownBoxOrByTheTimeOut) {
  // No start time: only the player ends it.
  auto open = waiting("DIALOG ( \"add_dialog\" , -5 , \"Hello there\" , 0 , 0 )");
  EXPECT_EQ(frame(*open), kRunWaiting);
  EXPECT_EQ(dialog_system.entry(1)->name[0], 0);  // no live speaker: no name
  now_ += 10'000'000;
  click_box(5, 5);  // the first click finishes the typing only
  EXPECT_EQ(frame(*open), kRunWaiting);
  show_all();
  click_box(5, 5);
  EXPECT_EQ(frame(*open), kRunEndPass);
  // A start time t: the default time-out ends it at t + 60,000 ms.
  const i32 t = i32(now_);
  auto timed = waiting("DIALOG ( \"add_dialog\" , 0 , \"Hello\" , 0 , " + n(t) + " )");
  no_click();
  EXPECT_EQ(frame(*timed), kRunWaiting);
  now_ += 59'999;
  EXPECT_EQ(frame(*timed), kRunWaiting);
  now_ += 1;
  EXPECT_EQ(frame(*timed), kRunEndPass);
  // The long form: the rectangle, its own start and time-out arguments.
  auto boxed = waiting("DIALOG ( \"add_dialog\" , 0 , \"Hi\" , 40 , 50 , 139 , 99 , 0 , " + n(i32(now_)) + " , 500 )");
  EXPECT_EQ(frame(*boxed), kRunWaiting);
  const DlgEntry* e = dialog_system.entry(1);
  ASSERT_NE(e, nullptr);
  // The box lays its texts out again from the given left edge.
  EXPECT_EQ(e->w, DlgSys::kWidth - 30 - 40 + 1);
  now_ += 500;
  EXPECT_EQ(frame(*boxed), kRunEndPass);
}

TEST_F(ScriptStory, ScriptDialogArgumentCountsAndTheBoxEmptiedByEachAdd) {
  ASSERT_NE(show_arena(), nullptr);
  Unit* u = person_at(12, 12);
  ASSERT_NE(u, nullptr);
  const std::string who = n(u->f.record_no);
  auto root = compile(
      "\"c\" { INT a INT b INT c INT g INIT { a = 77 c = 66 a = DIALOG ( \"add_dialog\" , 0 , \"x\" )\n"
      "b = DIALOG ( \"add_dialog\" , 0 , \"first\" ) g = DIALOG ( \"get_choice\" , b )\n"
      "c = DIALOG ( \"add_dialog\" , " +
      who + " , \"ten\" , 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 ) DIALOG ( \"add_dialog\" ) } }");
  u->f.cur_order.order = 99;
  frame(*root);
  EXPECT_EQ(var(*root, "b").as_int(), 1);  // the box was emptied first
  EXPECT_EQ(dialog_system.count(), 0);     // ten arguments add nothing, after emptying the box
  EXPECT_EQ(var(*root, "g").as_int(), 0);
  EXPECT_EQ(var(*root, "c").as_int(), 66);  // the call left no result
  // ... but the speaker still talks, with gesture 0.
  EXPECT_TRUE(u->f.cur_order.order == kOrderStandTalk || u->f.next_order.order == kOrderStandTalk);
}

TEST_F(ScriptStory, ScriptDialogTextsByCodeCollapsedAndCutAt400) {
  const std::string long_text(450, 'w');
  {
    std::ofstream out("STORY_TEXTS.RES", std::ios::binary);
    out << "001\r\nGREET_CODE\r\nGood   evening,  chef.\r\n~\r\n002\r\nLONG_CODE\r\n" << long_text << "\r\n~\r\n";
  }
  ASSERT_EQ(dialog_text_res.load("STORY_TEXTS.RES"), 1);
  EXPECT_EQ(story_dialog_text("GREET_CODE"), "Good evening, chef.");
  EXPECT_EQ(story_dialog_text("GREET_CODE", false), "Good   evening,  chef.");  // choices keep their blanks
  EXPECT_EQ(story_dialog_text("LONG_CODE").size(), 400u);
  EXPECT_EQ(story_dialog_text("two   words"), "two words");
  EXPECT_EQ(story_dialog_text("NO_SUCH_CODE"), "NO_SUCH_CODE");
  auto root = compile(
      "\"l\" { STRING s INIT { s = DIALOG ( \"localize_dialog\" , \"GREET_CODE\" )\n"
      "FUNC ( \"set_cinematics_dialog\" , \"LONG_CODE\" ) } }");
  frame(*root);
  EXPECT_STREQ(var(*root, "s").as_str(), "Good evening, chef.");
  EXPECT_EQ(cinematics_panel.dialog.size(), 400u);
  auto three = compile("\"t\" { INIT { FUNC ( \"set_cinematics_dialog\" , \"two   words\" ) } }");
  frame(*three);
  EXPECT_EQ(cinematics_panel.dialog, "two words");
  dialog_text_res.load("SCRIPT\\EXTRACTED\\extracted_script.res");
}

TEST_F(ScriptStory, ScriptDialogChoicesAreClickedReadBackAndTimeOut) {
  const i32 t = i32(now_);
  auto root = compile(
      "\"q\" { INT r INT g INT h ID 1 { h = DIALOG ( \"get_choice\" , 1 )\n"
      "WAIT { r = DIALOG ( \"add_choice_dialog\" , 0 , \"Which   one?\" , \"A  one\" , 1 , \"B\" , 0 , " +
      n(t) + " , 5000 ) }\n g = DIALOG ( \"get_choice\" , r ) EXIT } }");
  EXPECT_EQ(frame(*root), kRunWaiting);
  const DlgEntry* e = dialog_system.entry(var(*root, "r").as_int());
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->text, "Which one?");
  ASSERT_EQ(e->choices.size(), 2);
  EXPECT_STREQ(e->choice(1)->text, "A  one");
  EXPECT_EQ(e->choice(1)->normal, 1);
  EXPECT_EQ(e->choice(2)->normal, 0);  // B cannot be clicked
  show_all();
  const DlgEntry& b = *e->choice(2);
  click_box(dialog_system.x + b.x, dialog_system.y + b.y + 1);
  EXPECT_EQ(frame(*root), kRunWaiting);
  no_click();
  now_ += 4999;
  EXPECT_EQ(frame(*root), kRunWaiting);
  now_ += 1;
  EXPECT_EQ(frame(*root), kRunEndPass);
  EXPECT_EQ(var(*root, "g").as_int(), 0);
  // A click on the second enabled choice: the wait ends, get_choice 2.
  auto pick = compile(
      "\"p\" { INT r INT g ID 1 { WAIT { r = DIALOG ( \"add_choice_dialog\" , 0 , \"Q\" , \"A\" , 1 , \"B\" ) }\n"
      "g = DIALOG ( \"get_choice\" , r ) EXIT } }");
  EXPECT_EQ(frame(*pick), kRunWaiting);
  const DlgEntry* q = dialog_system.entry(var(*pick, "r").as_int());
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->choices.size(), 2);
  EXPECT_EQ(q->choice(2)->normal, 1);  // a last text without its flag is offered
  show_all();
  click_box(dialog_system.x + q->choice(2)->x, dialog_system.y + q->choice(2)->y + 1);
  EXPECT_EQ(frame(*pick), kRunEndPass);
  EXPECT_EQ(var(*pick, "g").as_int(), 2);
  // No choice pair: the wait ends at once; the customer side waits for its time-out.
  auto bare = waiting("DIALOG ( \"add_choice_dialog\" , 0 , \"Nothing to pick\" )");
  EXPECT_EQ(frame(*bare), kRunEndPass);
  auto side = waiting("DIALOG ( \"add_customer_choice_dialog\" , 0 , \"Q\" , \"A\" , 1 , " + n(i32(now_)) + " , 100 )");
  EXPECT_EQ(frame(*side), kRunWaiting);
  EXPECT_EQ(var(*side, "r").as_int(), 1);
  now_ += 100;
  EXPECT_EQ(frame(*side), kRunEndPass);
}

// ---- CAMERA ----

TEST_F(ScriptStory, ScriptCameraGotoPlacesOrEasesThePlaceCamera) {
  ASSERT_NE(show_arena(), nullptr);
  ASSERT_NE(place_view.view3d, nullptr);
  auto at_once = compile(
      "\"g\" { INIT { CAMERA ( \"cam_goto\" , \"PLACE_VIEW\" , XYZ ( 100 , 200 , 10 ) , 0.785 , 0.3 , 120.0 , 0 , "
      "0.2 , 0.2 ) } }");
  frame(*at_once);
  Camera3D c;
  place_view.view3d->get_camera(&c);
  EXPECT_FLOAT_EQ(c.x, 100);
  EXPECT_FLOAT_EQ(c.h_dir, 0.785f);
  EXPECT_FLOAT_EQ(c.v_dir, 0.3f);
  EXPECT_FLOAT_EQ(c.dist, 120);
  EXPECT_FALSE(place_view.camera_is_moving());
  // Eased over 1,500 ms; the WAIT holds while the move runs.
  auto eased = waiting(
      "CAMERA ( \"cam_goto\" , \"place_view\" , XYZ ( 300 , 200 , 10 ) , 0.785 , 0.3 , 120.0 , 1500 , 0.2 , 0.2 )");
  auto moving = compile("\"m\" { INT r INIT { r = CAMERA ( \"cam_is_moving\" , \"PLACE_VIEW\" ) } }");
  EXPECT_EQ(frame(*eased), kRunWaiting);
  frame(*moving);
  EXPECT_EQ(var(*moving, "r").as_int(), 1);
  CamMan& cam = *place_view.cam_man;
  for (u32 at : {300u, 1200u}) {
    cam.process(cam.start_ms + at, 16);
    const float p = CamMan::eased_progress(at, 1500, 0.2f, 0.2f);
    EXPECT_NEAR(cam.current_camera().x, 100 + 200 * p, 0.01f) << at;
  }
  EXPECT_LT(CamMan::eased_progress(300, 1500, 0.2f, 0.2f), 0.2f * 300.0f / 1500.0f * 5);
  EXPECT_EQ(frame(*eased), kRunWaiting);
  cam.process(cam.start_ms + 1500, 16);
  EXPECT_EQ(frame(*eased), kRunEndPass);
  // Six arguments look from the eye at the target; seven move nothing.
  auto eye = compile(
      "\"e\" { INIT { CAMERA ( \"cam_goto\" , \"PLACE_VIEW\" , XYZ ( 0 , 0 , 0 ) , XYZ ( 0 , -100 , 100 ) , 0 , 0.0 "
      ", 0.0 ) } }");
  frame(*eye);
  place_view.view3d->get_camera(&c);
  EXPECT_NEAR(c.dist, std::sqrt(20000.0f), 0.01f);
  EXPECT_NEAR(c.v_dir, 0.785398f, 0.001f);
  auto seven = waiting("CAMERA ( \"cam_goto\" , \"PLACE_VIEW\" , XYZ ( 9 , 9 , 9 ) , 0.1 , 0.2 , 50.0 , 0 , 0.0 )");
  EXPECT_EQ(frame(*seven), kRunEndPass);
  Camera3D after;
  place_view.view3d->get_camera(&after);
  EXPECT_FLOAT_EQ(after.dist, c.dist);
  // Another view name chooses none: nothing moves, the poll is done, the answer 0.
  auto other = waiting("CAMERA ( \"cam_goto\" , \"MAP_VIEW\" , XYZ ( 9 , 9 , 9 ) , 0.1 , 0.2 , 50.0 , 0 , 0.0 , 0.0 )");
  EXPECT_EQ(frame(*other), kRunEndPass);
}

TEST_F(ScriptStory, ScriptCameraFliesToAUnitAndFollowsItsFirstPlace) {
  ASSERT_NE(show_arena(), nullptr);
  Unit* u = person_at(20, 20);
  ASSERT_NE(u, nullptr);
  ASSERT_NE(place_view.view3d, nullptr);
  place_view.update_unit_actors(*u);
  const std::string who = n(u->f.record_no);
  auto fly = waiting("CAMERA ( \"cam_fly_to_unit\" , " + who + " )");
  EXPECT_EQ(frame(*fly), kRunWaiting);
  const Camera3D& to = place_view.cam_man->target_camera();
  EXPECT_FLOAT_EQ(to.dist, 80.0f);
  EXPECT_FLOAT_EQ(to.v_dir, 0.35f);
  EXPECT_EQ(place_view.cam_man->duration, 2000);
  place_view.cam_man->finish_move();
  EXPECT_EQ(frame(*fly), kRunEndPass);
  // The eight-argument flight takes its framing.
  auto framed = compile("\"f\" { INIT { CAMERA ( \"cam_fly_to_unit\" , " + who +
                        " , 0.0 , 0.6 , 150.0 , 0 , 0.0 , 0.0 , 5.0 ) } }");
  frame(*framed);
  Camera3D c;
  place_view.view3d->get_camera(&c);
  EXPECT_FLOAT_EQ(c.dist, 150.0f);
  EXPECT_FLOAT_EQ(c.v_dir, 0.6f);
  // cam_follow_unit takes the body's centre once, at the start.
  auto follow =
      compile("\"u\" { INIT { CAMERA ( \"cam_follow_unit\" , " + who + " , 0.5 , 0.4 , 90.0 , 1000 , 0.0 , 0.0 ) } }");
  frame(*follow);
  const Camera3D first = place_view.cam_man->target_camera();
  EXPECT_FLOAT_EQ(first.dist, 90.0f);
  EXPECT_NEAR(first.x, u->f.pos_x, 40.0f);
  u->f.pos_x += 64;
  place_view.update_unit_actors(*u);
  EXPECT_FLOAT_EQ(place_view.cam_man->target_camera().x, first.x);
  place_view.cam_man->finish_move();
  // A unit that names nothing moves nothing.
  auto none = waiting("CAMERA ( \"cam_follow_unit\" , 99999 , 0.5 , 0.4 , 10.0 , 0 , 0.0 , 0.0 )");
  place_view.view3d->get_camera(&c);
  EXPECT_EQ(frame(*none), kRunEndPass);
  Camera3D after;
  place_view.view3d->get_camera(&after);
  EXPECT_FLOAT_EQ(after.dist, c.dist);
}

TEST_F(ScriptStory, ScriptCameraFliesToTheLastRestaurantOfTheName) {
  auto city = compile("\"c\" { FUNC ( \"set_view_mode\" , \"CITY_VIEW\" ) }");
  frame(*city);
  Firm* pot = nullptr;
  for (i32 i = firm_array.size(); i >= 1 && !pot; --i)
    if (Firm* f = firm_array[i]; f && std::string(f->get_name()) == "The Copper Pot") pot = f;
  ASSERT_NE(pot, nullptr);
  const u8 option = city_view.camera_option;
  auto fly = waiting("CAMERA ( \"cam_fly_to_firm\" , \"The Copper Pot\" )");
  EXPECT_EQ(frame(*fly), kRunWaiting);
  EXPECT_TRUE(city_view.camera_is_moving());
  city_view.cam_man->finish_move();
  EXPECT_EQ(frame(*fly), kRunEndPass);
  EXPECT_EQ(city_view.camera_option, option);
  // An unknown name leaves the camera.
  auto none = waiting("CAMERA ( \"cam_fly_to_firm\" , \"No Such Place\" )");
  EXPECT_EQ(frame(*none), kRunEndPass);
  EXPECT_FALSE(city_view.camera_is_moving());
}

TEST_F(ScriptStory, ScriptCameraTheCityOptionIsKeptForTheFlightBackToTheRestaurant) {
  auto city = compile("\"c\" { FUNC ( \"set_view_mode\" , \"CITY_VIEW\" ) }");
  frame(*city);
  Floor* storey = nullptr;
  for (i32 i = 1; i <= floor_array.size() && !storey; ++i)
    if (Floor* f = floor_array[i]; f && !f->as_place() && f->get_firm()) storey = f;
  ASSERT_NE(storey, nullptr);
  const i32 who = unit_array.add(kUnitChef);
  ASSERT_NE(who, 0);
  Unit& chef = *unit_array[who];
  chef.init(kUnitChef, storey->floor_recno, 2, 2, UnitLook{});
  city_view.camera_option = 0;
  // One argument on an ordinary unit of a restaurant: the option becomes 1 ...
  auto fly = compile("\"f\" { INIT { CAMERA ( \"cam_fly_to_unit\" , " + n(who) + " ) } }");
  frame(*fly);
  EXPECT_EQ(city_view.camera_option, 1);
  // ... until the customer's flight back to its restaurant has ended.
  auto back = compile("\"b\" { ID 1 { WAIT { CAMERA ( \"cam_fly_to_firm\" , \"\" ) } EXIT } }");
  ScriptOwner owner;
  owner.context = kScriptCustomer;
  owner.unit = &chef;
  if (back->execute(owner) == kRunWaiting) {
    EXPECT_TRUE(city_view.camera_is_moving());
    EXPECT_EQ(city_view.camera_option, 1);
    city_view.cam_man->finish_move();
    EXPECT_EQ(back->execute(owner), kRunEndPass);
  }
  EXPECT_EQ(city_view.camera_option, 0);
  unit_array.del(who);
}

// ---- ACTION ----

TEST_F(ScriptStory, ScriptActionOrdersByNameAndTheirWaits) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  Unit* u = person_at(12, 12);
  // Someone on open floor: the block right and below is passable too.
  Unit* other = nullptr;
  for (i32 y = 16; y < 40 && !other; y += 2)
    for (i32 x = 16; x < 40 && !other; x += 2)
      if (arena->is_area_passable(x, y, x + 1, y + 1)) other = person_at(x, y);
  ASSERT_TRUE(u && other);
  const std::string who = n(u->f.record_no);
  // Lower-case names are found; ORDER_MOVE goes to the given cell.
  auto move = waiting("ACTION ( \"give_order\" , " + who + " , \"order_move\" , 0 , 16 , 12 )");
  EXPECT_EQ(frame(*move), kRunWaiting);
  EXPECT_EQ(var(*move, "r").as_int(), 2);
  EXPECT_EQ(u->f.cur_order.order, 3);
  EXPECT_EQ(u->f.cur_order.x, 16);
  EXPECT_EQ(u->f.cur_order.y, 12);
  // An unknown order is ignored with 0; order_is_finished asks the same test.
  auto bad = compile("\"b\" { INT r INT f INIT { r = 5 r = ACTION ( \"give_order\" , " + who +
                     " , \"ORDER_NONE\" ) f = ACTION ( \"order_is_finished\" , " + who + " ) } }");
  frame(*bad);
  EXPECT_EQ(var(*bad, "r").as_int(), 0);
  EXPECT_EQ(var(*bad, "f").as_int(), 0);
  EXPECT_EQ(u->f.cur_order.order, 3);
  // goto_unit toward a person on open floor (holding no cells) heads for that very cell.
  Unit::fill_cells(*arena, other->pos_cell_x(), other->pos_cell_y(), other->pos_cell_x() + 1, other->pos_cell_y() + 1,
                   1);
  ASSERT_TRUE(arena->is_area_passable(other->pos_cell_x(), other->pos_cell_y(), other->pos_cell_x() + 1,
                                      other->pos_cell_y() + 1));
  auto walk =
      compile("\"g\" { INT r INIT { r = ACTION ( \"goto_unit\" , " + who + " , " + n(other->f.record_no) + " ) } }");
  frame(*walk);
  EXPECT_EQ(var(*walk, "r").as_int(), 2);
  EXPECT_EQ(u->f.cur_order.x, other->pos_cell_x());
  EXPECT_EQ(u->f.cur_order.y, other->pos_cell_y());
  // Back at rest: the wait ends.
  u->go_to(UnitDestination::set(Unit::kOrderStop, 0, 0, 0, 0));
  u->f.cur_order = UnitDestination{};
  u->f.next_order = UnitDestination{};
  u->set_action(0);
  EXPECT_TRUE(u->is_at_rest());
  EXPECT_EQ(frame(*move), kRunEndPass);
  // A unit that names nothing: 0, and the wait ends.
  auto none = waiting("ACTION ( \"goto_item\" , 99999 , 1 )");
  EXPECT_EQ(frame(*none), kRunEndPass);
  EXPECT_EQ(var(*none, "r").as_int(), 0);
}

TEST_F(ScriptStory, ScriptActionTasksPausesAndTurns) {
  ASSERT_NE(show_arena(), nullptr);
  Unit* u = person_at(12, 12);
  Unit* behind = person_at(12, 4);
  ASSERT_TRUE(u && behind);
  const std::string who = n(u->f.record_no);
  auto task = waiting("ACTION ( \"set_task\" , " + who + " , \"unit_player_task_walk_around\" , 3 )");
  EXPECT_EQ(frame(*task), kRunWaiting);
  EXPECT_EQ(var(*task, "r").as_int(), 1);
  EXPECT_EQ(u->f.task.task, 21u);
  EXPECT_EQ(u->f.task.argument, 3);
  auto stop =
      compile("\"s\" { INT f INIT { ACTION ( \"stop_task\" , " + who + " ) f = ACTION ( \"task_is_finished\" , " + who +
              " ) ACTION ( \"stop_task\" , " + who + " ) } }");
  frame(*stop);
  EXPECT_EQ(var(*stop, "f").as_int(), 1);
  EXPECT_EQ(frame(*task), kRunEndPass);
  // Three pauses stack; a fourth gives 0; each resume takes one back.
  auto pauses = compile("\"p\" { INT a INT b INT c INT d INIT { a = ACTION ( \"pause\" , " + who +
                        " ) b = ACTION ( \"pause\" , " + who + " ) c = ACTION ( \"pause\" , " + who +
                        " ) d = ACTION ( \"pause\" , " + who + " ) } }");
  frame(*pauses);
  EXPECT_NE(var(*pauses, "a").as_int(), 0);
  EXPECT_NE(var(*pauses, "c").as_int(), 0);
  EXPECT_EQ(var(*pauses, "d").as_int(), 0);
  EXPECT_EQ(u->f.stack_count, 3);
  auto resume = compile("\"r\" { INIT { ACTION ( \"resume\" , " + who + " ) ACTION ( \"resume\" , " + who +
                        " ) ACTION ( \"resume\" , " + who + " ) ACTION ( \"resume\" , " + who + " ) } }");
  frame(*resume);
  EXPECT_EQ(u->f.stack_count, 0);
  EXPECT_FALSE(u->f.flags & Unit::kInterrupted);
  // The head turns no more than 45 degrees toward a unit behind; itself nothing.
  u->f.facing = 64;  // facing away from the other
  auto look = compile("\"l\" { INIT { ACTION ( \"look_at_unit\" , " + who + " , " + n(behind->f.record_no) +
                      " ) ACTION ( \"set_action\" , 1 ) ACTION ( \"unset_talk_action\" ) } }");
  frame(*look);
  EXPECT_LE(std::fabs(u->f.head_target[0]), 45.0f);
  EXPECT_NE(u->f.head_target[0], 0.0f);
  auto reset = compile("\"z\" { INIT { ACTION ( \"look_at_reset\" , " + who + " ) ACTION ( \"look_at_unit\" , " + who +
                       " , " + who + " ) } }");
  frame(*reset);
  EXPECT_EQ(u->f.head_target[0], 0.0f);
  auto turn =
      compile("\"t\" { INIT { ACTION ( \"turn_towards_unit\" , " + who + " , " + n(behind->f.record_no) + " ) } }");
  frame(*turn);
  EXPECT_NE(u->f.facing, 64);
  // Unknown task names are ignored with 0.
  auto bad = compile("\"b\" { INT r INIT { r = 4 r = ACTION ( \"set_task\" , " + who + " , \"NO_TASK\" ) } }");
  frame(*bad);
  EXPECT_EQ(var(*bad, "r").as_int(), 0);
}

TEST_F(ScriptStory, ScriptActionItemOrdersAndCustomSequences) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  Unit* u = person_at(12, 12);
  ASSERT_NE(u, nullptr);
  const std::string who = n(u->f.record_no);
  auto add = compile("\"i\" { INT chair INIT { chair = FUNC ( \"add_item\" , \"chair1\" , \"N\" , 20 , 20 ) } }");
  frame(*add);
  const i32 chair = var(*add, "chair").as_int();
  ItemPlace place;
  ASSERT_TRUE(arena->get_item_place(chair, place));
  // An item order takes the item's first cell, whatever x and y say.
  auto sit = compile("\"s\" { INT r INIT { r = ACTION ( \"give_order\" , " + who + " , \"ORDER_SIT_FRONT\" , " +
                     n(chair) + " , 3 , 3 ) } }");
  frame(*sit);
  const UnitDestination& d = u->f.cur_order.order == 4 ? u->f.cur_order : u->f.next_order;
  EXPECT_EQ(d.order, 4);
  EXPECT_EQ(d.target, u32(chair));
  EXPECT_EQ(d.x, place.x1);
  EXPECT_EQ(d.y, place.y1);
  EXPECT_NE(var(*sit, "r").as_int(), 0);
  place_view.del_item(chair);
  // A custom sequence by name gives the order's result; an unknown name 0.
  u->f.cur_order = UnitDestination{};
  u->f.next_order = UnitDestination{};
  auto custom = compile("\"c\" { INT a INT b INIT { a = ACTION ( \"give_order_custom\" , " + who +
                        " , \"PerformLoop\" ) b = ACTION ( \"give_order_custom\" , " + who + " , \"NoSuchLoop\" ) } }");
  frame(*custom);
  EXPECT_EQ(var(*custom, "a").as_int(), 2);
  EXPECT_EQ(var(*custom, "b").as_int(), 0);
  EXPECT_EQ(u->f.cur_order.order, kOrderCustom);
  // A line spoken with a sequence: started with the line, played out when it is read.
  u->f.cur_order = UnitDestination{};
  u->set_action(0);
  auto line = waiting("DIALOG ( \"add_dialog\" , " + who + " , \"Watch this.\" , \"PerformLoop\" , 0 )");
  EXPECT_EQ(frame(*line), kRunWaiting);
  EXPECT_EQ(u->f.cur_order.order, kOrderCustom);
  EXPECT_NE(u->f.anim_group, 0);
  show_all();
  click_box(5, 5);
  EXPECT_EQ(frame(*line), kRunEndPass);
  EXPECT_NE(u->f.action.action, kActionCustomClip);
  // Face morphs start looping and stop.
  auto morph =
      compile("\"m\" { INIT { ACTION ( \"morph_start\" , " + who + " ) ACTION ( \"morph_end\" , " + who + " ) } }");
  frame(*morph);
}

TEST_F(ScriptStory, ScriptDialogTheCustomerSidesLongFormWritesIntoTheBox) {
  const i32 t = i32(now_);
  auto root =
      waiting("DIALOG ( \"add_customer_dialog\" , 0 , \"Hello\" , 40 , 50 , 139 , 99 , 0 , " + n(t) + " , 300 )");
  EXPECT_EQ(frame(*root), kRunWaiting);
  ASSERT_EQ(dialog_system.count(), 1);
  EXPECT_STREQ(dialog_system.entry(var(*root, "r").as_int())->text, "Hello");
  // Its wait is the panel's: a click on the box does not end it, the time-out does.
  show_all();
  click_box(5, 5);
  EXPECT_EQ(frame(*root), kRunWaiting);
  no_click();
  now_ += 300;
  EXPECT_EQ(frame(*root), kRunEndPass);
  auto choice = compile("\"g\" { INT c INIT { c = 9 c = DIALOG ( \"get_customer_choice\" ) } }");
  frame(*choice);
  EXPECT_EQ(var(*choice, "c").as_int(), 0);
}

// ---- cinematics, music, sound and movies ----

TEST_F(ScriptStory, ScriptCinematicsOverlayFadesAndTexts) {
  auto root = compile(
      "\"c\" { INIT { FUNC ( \"open_cinematics\" ) FUNC ( \"set_cinematics_display_black_bars_flag\" , 1 )\n"
      "FUNC ( \"set_cinematics_text_paragraph_text\" , \"one\\ntwo\" , 300 )\n"
      "FUNC ( \"set_cinematics_text_paragraph_text\" , \"ignored\" , 0 )\n"
      "FUNC ( \"set_cinematics_text_texture_name\" , \"" +
      std::string(33, 'X') + "\" ) } }");
  frame(*root);
  EXPECT_TRUE(cinematics_panel.is_visible());
  EXPECT_EQ(cinematics_panel.black_bars, 1);
  ASSERT_TRUE(cinematics_panel.paragraph.has_value());
  EXPECT_EQ(*cinematics_panel.paragraph, "one\ntwo");
  EXPECT_EQ(cinematics_panel.paragraph_width, 300);
  EXPECT_EQ(cinematics_panel.image_name[0], 0);  // 33 characters: ignored
  // Direction 0 ends at once; +1 over 1,000 ms after 500 ms ends 1.5 s after the first drawing.
  auto none = waiting("FUNC ( \"set_cinematics_background_fade\" , 0 , 1000 , 500 )");
  EXPECT_EQ(frame(*none), kRunEndPass);
  auto fade = waiting("FUNC ( \"set_cinematics_background_fade\" , 1 , 1000 , 500 )");
  EXPECT_EQ(frame(*fade), kRunWaiting);
  now_ += 5000;
  EXPECT_EQ(frame(*fade), kRunWaiting);  // not drawn yet: not started
  const u32 first = now_;
  cinematics_panel.background_alpha(first);
  now_ = first + 1499;
  EXPECT_EQ(frame(*fade), kRunWaiting);
  now_ = first + 1500;
  EXPECT_EQ(frame(*fade), kRunEndPass);
  // A text fade-out releases the caption and the paragraph at its end.
  auto out = waiting("FUNC ( \"set_cinematics_text_fade\" , -1 , 200 , 0 )");
  EXPECT_EQ(frame(*out), kRunWaiting);
  cinematics_panel.text_alpha(now_);
  now_ += 200;
  cinematics_panel.text_alpha(now_);
  EXPECT_EQ(frame(*out), kRunEndPass);
  EXPECT_FALSE(cinematics_panel.paragraph.has_value());
  auto close = compile("\"x\" { INIT { FUNC ( \"unset_cinematics_dialog\" ) FUNC ( \"close_cinematics\" ) } }");
  frame(*close);
  EXPECT_FALSE(cinematics_panel.is_visible());
  EXPECT_TRUE(cinematics_panel.dialog.empty());
}

TEST_F(ScriptStory, ScriptCinematicsScreenMusicSoundAndMovie) {
  auto root = compile(
      "\"s\" { INT w INT h INT p INIT { w = FUNC ( \"get_screen_width\" ) h = FUNC ( \"get_screen_height\" )\n"
      "FUNC ( \"play_music\" , 0 ) FUNC ( \"play_music\" , 30 ) FUNC ( \"load_animation\" , \"NO_SUCH_ANIM\" )\n"
      "FUNC ( \"unload_animation\" , \"NO_SUCH_ANIM\" ) FUNC ( \"stop_sound\" ) p = FUNC ( \"is_sound_playing\" ) } }");
  frame(*root);
  EXPECT_EQ(var(*root, "w").as_int(), screen_layout.width);
  EXPECT_EQ(var(*root, "h").as_int(), screen_layout.height);
  EXPECT_EQ(var(*root, "p").as_int(), 0);
  // Names that would leave their folder are refused.
  EXPECT_EQ(func_movie_path("DEMO.WMV"), "MOVIE\\DEMO.WMV");
  for (const char* bad : {"..\\X.WMV", "C:X.WMV", "\\X.WMV", "/X.WMV", ""}) EXPECT_EQ(func_movie_path(bad), "") << bad;
  // play_movie is done at its first poll, whatever the movie does.
  auto movie = waiting("FUNC ( \"play_movie\" , \"NOSUCH.WMV\" )");
  EXPECT_EQ(frame(*movie), kRunEndPass);
  EXPECT_FALSE(video_stream.is_open());
  // A missing sample plays nothing: the WAIT on it ends at once.
  auto sound = waiting("FUNC ( \"play_sound\" , \"NOSUCH.RES\" , \"HELLO\" , 1 )");
  EXPECT_EQ(frame(*sound), kRunEndPass);
  mouse.show_cursor();
}

TEST_F(ScriptStory, ScriptCinematicsTheScriptSoundPlaysUntilStopped) {
  const bool own_device = !sound_3d.is_open();
  if (own_device) {
    ASSERT_TRUE(sound_3d.init_loopback(44100));
  }
  const bool own_source = !sound_man.voice_source;
  if (own_source) sound_man.voice_source = sound_3d.new_source();
  kvtest::write_file("STORYSND.RES", kvtools::make_sample_archive(
                                         {{"ONE", audiotest::tone_wav(220500)}, {"TWO", audiotest::tone_wav()}}));
  auto play = compile(
      "\"p\" { INT a INT b INIT { FUNC ( \"play_sound\" , \"STORYSND.RES\" , \"ONE\" , 1 ) a = FUNC ( "
      "\"is_sound_playing\" )\n"
      "FUNC ( \"play_sound\" , \"STORYSND.RES\" , \"TWO\" , 1 ) FUNC ( \"stop_sound\" ) b = FUNC ( "
      "\"is_sound_playing\" ) } }");
  frame(*play);
  EXPECT_EQ(var(*play, "a").as_int(), 1);  // five seconds of tone: still playing
  EXPECT_EQ(var(*play, "b").as_int(), 0);
  EXPECT_EQ(sound_man.voice_buffer, nullptr);  // stop_sound lets the channel's buffer go
  if (own_source) {
    sound_3d.release_source(sound_man.voice_source);
    sound_man.voice_source = nullptr;
  }
  if (own_device) sound_3d.deinit();
}

// ---- the demo's scenes ----

// The place "Intro" (a STAGE place of Harbourton, made once) playing the
// scene, shown as a new game shows it: the place view, on the place.
void show_intro(ScriptStatementCompile& setup, const char* scene) {
  ScriptOwner owner;
  owner.context = kScriptGame;
  owner.game = &game;
  const bool made = place_view.find_place("Intro") != 0;
  const std::string add =
      made ? ""
           : "FUNC ( \"add_place\" , \"Harbourton\" , XYZ ( 2560.0 , 6656.0 , 0.0 ) , 0.0 , \"STAGE\" , \"Intro\" )\n";
  const std::string text = "\"i\" { " + add + "FUNC ( \"set_place_script\" , \"Intro\" , \"" + scene +
                           "\" , \"\" ) FUNC ( \"set_view_mode\" , \"place_view\" , \"Intro\" ) }";
  ASSERT_TRUE(setup.compile(text.c_str(), false)) << setup.get_message().c_str();
  setup.execute(owner);
  ASSERT_EQ(sys.view_mode, 4);
  ASSERT_NE(place_view.get_place(), nullptr);
}

// The shown place playing its scene as the game's frames play it: every
// frame moves the clocks 100 ms, then the place view takes its input (the
// camera's step) and runs (the place's script, its people), and the overlay
// draws its fades; `look` sees each frame. The frames run.
i32 play_scene(u32& now, i32 max_frames, const std::function<bool()>& over, const std::function<void()>& look) {
  i32 frames = 0;
  for (; frames < max_frames && !over(); ++frames) {
    now += 100;
    sys.last_ms += 100;
    sys.elapsed_ms = 100;
    place_view.detect();
    place_view.process();
    for (u8 layer : {1, 2, 4}) cinematics_panel.draw_at(layer, now);
    view_2d.clear_batch();
    look();
  }
  sys.elapsed_ms = 0;
  return frames;
}

TEST_F(ScriptStory, ScriptCinematicsTheIntroPlaysInItsPlaceAndLeavesIt) {
  ScriptStatementCompile setup;
  show_intro(setup, "Intro.txt");
  EXPECT_STREQ(place_view.get_place()->script_name, "Intro.txt");
  EXPECT_TRUE(place_view.is_intro());
  bool pictured = false;
  const i32 w = screen_layout.width, h = screen_layout.height;
  const i32 bar = ScreenOverlay::bar_height(w, h);
  auto look = [&] {
    // Once the title stands fully faded in: the bars and the paragraph on screen.
    if (pictured || !sys3d.device || !cinematics_panel.paragraph || cinematics_panel.text_alpha(now_) < 255) return;
    pictured = true;
    constexpr u32 kGrey = 0xFF808080u;
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) cinematics_panel.draw_at(layer, now_);
    view_2d.render();
    sys3d.end_frame();
    EXPECT_EQ(kvtest::back_buffer_pixel(w / 2, bar / 2), 0u);
    EXPECT_EQ(kvtest::back_buffer_pixel(w / 2, h - 1 - bar / 2), 0u);
    // The title stands on the black, before the hall fades in, so that it reads.
    EXPECT_EQ(kvtest::back_buffer_pixel(5, h / 2 + h / 4), 0u);
    i32 ink = 0;
    for (i32 y = h / 2 - 30; y <= h / 2 + 30; ++y)
      for (i32 x = w / 2 - 240; x <= w / 2 + 240; x += 2) ink += (kvtest::back_buffer_pixel(x, y) & 0xFF) > 0xC0;
    EXPECT_GT(ink, 20);  // the title's light glyphs about the centre
  };
  const i32 frames = play_scene(
      now_, 600, [] { return sys.view_mode != 4; }, look);
  EXPECT_LT(frames, 600);
  EXPECT_EQ(sys.view_mode, 3);  // the scene ended by leaving the place
  EXPECT_FALSE(cinematics_panel.is_visible());
  EXPECT_FALSE(credits_screen.is_visible());
  if (sys3d.device) {
    EXPECT_TRUE(pictured);
  }
  video_stream.close();
  mouse.show_cursor();
}

TEST_F(ScriptStory, ScriptCinematicsTheEndingRollsTheCredits) {
  const bool menu_up = main_menu.is_visible();
  ScriptStatementCompile setup;
  show_intro(setup, "Ending.txt");
  EXPECT_TRUE(place_view.is_ending());
  const i32 frames = play_scene(
      now_, 300, [] { return credits_screen.is_visible(); }, [] {});
  EXPECT_LT(frames, 300);
  EXPECT_TRUE(credits_screen.is_visible());
  EXPECT_FALSE(main_menu.is_visible());
  EXPECT_FALSE(cinematics_panel.is_visible());
  // Left as the intro's, so that leaving the place rolls no credits again.
  auto back = compile(
      "\"b\" { FUNC ( \"set_place_script\" , \"Intro\" , \"Intro.txt\" , \"\" ) FUNC ( \"exit_place_view\" ) }");
  frame(*back);
  credits_screen.close();
  if (menu_up) main_menu.show();
}

}  // namespace
