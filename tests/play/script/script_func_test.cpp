// The FUNC commands run from compiled scripts on the demo world of
// campaign 1's first stage: values and messages, the clock and waits, and
// the scenario's control of the date, the event number and the goals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "app/interface_texts.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "audio/audio_fixture.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "support/back_buffer_pixel.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/tables/place_name_res.h"
#include "game/game_clock.h"
#include "game/ingredient.h"
#include "game/tables/ingred_res.h"
#include "game/seams/game_firm_seam.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/recipe_res.h"
#include "world/food/supplier_link_array.h"
#include "game/tables/staff_res.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_chef.h"
#include "game/tables/restaurant_name_res.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "platform/ascii_text.h"
#include "world/firm/group.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "play/script/es_state.h"
#include "play/panels/manage/recipe_in.h"
#include "play/script/func_commands.h"
#include "app/mouse.h"
#include "gfx/bound_box.h"
#include "core/camera3d.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/input/input_feed.h"
#include "platform/timer.h"
#include "play/script/game_event_sys.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "view/base_view.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "support/demo_day.h"
#include "support/demo_day_suite.h"
#include "support/recording_game_seams.h"
#include "support/recording_seams.h"
#include "support/test_support.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/decor.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_types.h"
#include "world/unit/unit_array.h"

namespace {

using kvtest::DemoDay;

// The tests share one world: the suite enters the demo day once, starts campaign 1's first stage
// once and leaves at the end. What a test changes in game, the record arrays, the views, the mouse
// or the game clock is still there for the next one, so tests save and restore such state or
// delete what they made. gtest builds a new fixture object for each test, so only the static
// entered_ carries over from the suite's setup.
class ScriptFunc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kvtest::enter_demo_day_suite("script_func")) return;
    // Set before the is_up() check, so that a suite entered with a failed bring-up is still left
    // in TearDownTestSuite.
    entered_ = true;
    if (!DemoDay::is_up()) return;
    kvtest::start_campaign_world(1, 1);
  }
  // Leaves only what was entered: without the demo data there is nothing to undo and the check
  // must not fail the suite.
  static void TearDownTestSuite() {
    if (!entered_) return;
    EXPECT_TRUE(kvtest::leave_demo_day_suite());
    entered_ = false;
  }
  // No data is a skip, but data with a failed bring-up is a failure, shown with the bring-up's own
  // error text.
  void SetUp() override {
    if (!entered_) GTEST_SKIP() << "no demo data: make data";
    ASSERT_TRUE(DemoDay::is_up()) << DemoDay::bring_up_error;
    // Each test starts at 100000. The lambda reads now_ through this at every call, so a plain
    // assignment to now_ in a test moves the platform clock at once.
    now_ = 100000;
    plat::set_time_source([this] { return now_; });
  }
  // The time source holds a pointer to this fixture object, which gtest destroys after the test.
  // It has to be emptied here, or the next reading of the clock would go through a dead object.
  void TearDown() override { plat::set_time_source({}); }

  // A script that does not compile is recorded as a failure with the compiler's message, but the
  // root is returned all the same and the test goes on with it. The caller owns the root, and with
  // it the variables and the state a WAIT keeps between frames.
  std::unique_ptr<ScriptStatementCompile> compile(const std::string& text) {
    auto root = std::make_unique<ScriptStatementCompile>();
    EXPECT_TRUE(root->compile(text.c_str(), false)) << root->get_message().c_str();
    return root;
  }
  // One execute() with the game as the owner. Calling it again on the same root goes on where a
  // WAIT stands, which is how the tests step a script frame by frame; the returned state tells a
  // waiting script from an ended one.
  static i32 frame(ScriptStatementCompile& root) {
    ScriptOwner owner;
    owner.context = kScriptGame;
    owner.game = &game;
    return root.execute(owner);
  }
  // The found variable is used without a null check, so the name must be declared in the script.
  // The reference points into the root and lasts only as long as it does.
  static ESValue& var(ScriptStatementCompile& root, const char* name) { return root.find_variable(name)->value(); }
  // One statement's result as the script's variable r of the kind.
  ESValue run_value(const std::string& decl, const std::string& call) {
    // For INT and FUNC ( "random" , 7 , 7 ) this builds "t" { INT r r = FUNC ( "random" , 7 , 7 )
    // }. It runs a single frame, so it suits commands that finish at once. The value is returned
    // by copy, as the variable dies with the root at the end of this function.
    auto root = compile("\"t\" { " + decl + " r r = " + call + " }");
    frame(*root);
    return var(*root, "r");
  }

  // A frame of a script run for the shown place.
  static i32 place_frame(ScriptStatementCompile& root) {
    // The owner takes the place shown at the moment of the call, so after a script has gone to a
    // subplace the next frame runs for that subplace.
    ScriptOwner owner;
    owner.context = kScriptPlace;
    owner.place = place_view.get_place();
    return root.execute(owner);
  }
  // The arena shown as its script would show it.
  static Place* show_arena() {
    // Goes through the set_view_mode command and not through place_view directly, so each test
    // that starts here also depends on that command. The result is whatever place is shown
    // afterwards, and callers check it for null.
    ScriptStatementCompile root;
    EXPECT_TRUE(root.compile("\"v\" { FUNC ( \"set_view_mode\" , \"place_view\" , \"Harbourton Arena\" ) }", false));
    frame(root);
    return place_view.get_place();
  }

  // A screen point of the place view where an actor of the owner is
  // picked, the camera turned on the point first.
  static bool screen_of(const ActorOwner* owner, const Vector3& at, i32& sx, i32& sy) {
    // The camera is set 300 away from the point, then the viewport is scanned in steps of 4 pixels
    // in both directions until a pick returns a plane whose actor belongs to the owner. The
    // outputs are written only on success. The camera stays where it was put, because the click
    // command run next has to pick through the same view.
    View3D* v = place_view.view3d;
    if (!owner || !v) return false;
    Camera3D camera;
    v->get_camera(&camera);
    camera.x = at.x, camera.y = at.y, camera.z = at.z;
    camera.dist = 300, camera.v_dir = 0.5f;
    v->set_camera(&camera);
    for (i32 y = v->y1; y <= v->y2; y += 4)
      for (i32 x = v->x1; x <= v->x2; x += 4) {
        float hit[3];
        // The pick can return no plane, or a plane without an actor, so both are checked before
        // the owner is compared. Owners are compared by address: another chair of the same type
        // does not count.
        Plane* p = place_view.pick_actor(x, y, hit, ~0u, ~0u);
        if (p && p->owner_actor() && p->owner_actor()->owner == owner) {
          sx = x, sy = y;
          return true;
        }
      }
    return false;
  }
  // A left press at the screen point, made this frame's event.
  void press_at(i32 sx, i32 sy) {
    // Older events are flushed first so that this press is the only one. The press position is set
    // equal to the mouse position, and the event stays in force for each frame run until
    // no_press() is called.
    mouse.flush_events();
    mouse.x = sx, mouse.y = sy;
    mouse.button[0].down_x = sx, mouse.button[0].down_y = sy;
    mouse.button[0].clicks = 1;
    mouse.mouse_event = 1;
    mouse.event_kind = 0;
  }
  // Clears only the event flag. Position and button state stay as they were, so a command that
  // answers 0 afterwards does so because there is no event and not because the mouse moved.
  void no_press() { mouse.mouse_event = 0; }

  // Unsigned, so adding to it near the top wraps to small values, which the wait test uses.
  u32 now_ = 0;
  // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object.
  static inline bool entered_ = false;
};

// Checks that the box text of HELLO and the result of convert_to_string come out alike for
// numbers: thousands separated by commas, and negative values in brackets instead of with a minus
// sign.
TEST_F(ScriptFunc, HelloShowsTheValueTextAndConvertToStringGivesIt) {
  struct Case {
    const char* arg;
    const char* text;
  };
  // The INT -1234567 gets no decimals. 1234.5 loses its decimals too, while 999.999 keeps two even
  // though they round it up to 1,000.00, and 0.05 and -2.5 also show two.
  const Case cases[] = {{"-1234567", "(1,234,567)"},  {"1234.5", "1,234"}, {"999.999", "1,000.00"}, {"0.05", "0.05"},
                        {"\"any text\"", "any text"}, {"-2.5", "(2.50)"}};
  for (const Case& c : cases) {
    // A new recorder for each case, so that calls holds this case's box alone. The
    // convert_to_string call further down opens no box that would be counted, since the count is
    // checked before it.
    kvtest::BoxRecorder boxes;
    EXPECT_EQ(run_value("INT", std::string("FUNC ( \"HELLO\" , ") + c.arg + " )").as_int(), 50) << c.arg;
    ASSERT_EQ(boxes.calls.size(), 1u) << c.arg;
    EXPECT_EQ(boxes.calls[0].text, c.text) << c.arg;
    EXPECT_EQ(boxes.calls[0].title, "Kelvora 2");
    // The text argument is told by its leading quote and left out here, because HELLO shows a text
    // as it is but convert_to_string does not give it back.
    if (std::string(c.arg)[0] != '"') {
      EXPECT_STREQ(run_value("STRING", std::string("FUNC ( \"convert_to_string\" , ") + c.arg + " )").as_str(), c.text);
    }
  }
  // A text or a vector converts to nothing; a long text is cut to the box.
  EXPECT_STREQ(run_value("STRING", "FUNC ( \"convert_to_string\" , \"x\" )").as_str(), "");
  kvtest::BoxRecorder boxes;
  run_value("INT", "FUNC ( \"hello\" , \"" + std::string(300, 'a') + "\" )");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text.size(), 255u);
}

// Equal bounds must give that one value, which fixes both bounds as part of the range. The clock
// half reads a time above the signed range.
TEST_F(ScriptFunc, RandomStaysInItsRangeAndGetTimeReadsTheClock) {
  EXPECT_EQ(run_value("INT", "FUNC ( \"random\" , 7 , 7 )").as_int(), 7);
  bool low = false, high = false;
  // With three equally likely values, the chance that 200 draws miss a given one is (2/3)^200,
  // less than 1 in 10^35, so asking for both ends does not make the test fail by luck.
  for (int i = 0; i < 200; ++i) {
    const i32 v = run_value("INT", "FUNC ( \"random\" , 1 , 3 )").as_int();
    ASSERT_TRUE(v >= 1 && v <= 3) << v;
    low |= v == 1;
    high |= v == 3;
  }
  EXPECT_TRUE(low && high);
  // 0xFFFFFFF0 is 2^32 - 16. A script INT is signed, so the same bits read as -16, and scripts
  // must be able to hand such a start back to wait_time.
  now_ = 0xFFFFFFF0u;
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_time\" )").as_int(), -16);
}

// The length is measured as a difference on the 32-bit clock, so a wait must last exactly its
// 3,000 ms even when the clock passes from its highest value to 0 in between.
TEST_F(ScriptFunc, WaitTimeEndsByTheClockAcrossTheWrap) {
  auto root = compile(
      "\"w\" { INT t INT done INIT { t = FUNC ( \"get_time\" ) } WAIT { FUNC ( \"wait_time\" , t , 3000 ) } "
      "done = 1 EXIT }");
  now_ = 0xFFFFFF00u;  // the start reads as a negative number
  EXPECT_EQ(frame(*root), kRunWaiting);
  // 0xFFFFFF00 is 256 below the wrap, so the clock now reads 2743. The unsigned difference to the
  // start is still 2,999, one short. A plain comparison of the two times as unsigned numbers would
  // go wrong here.
  now_ += 2999;
  EXPECT_EQ(frame(*root), kRunWaiting);
  now_ += 1;  // past the wrap
  // This script ends with EXIT and reports kRunEndPass; the one below runs off its last statement
  // and reports kRunDone.
  EXPECT_EQ(frame(*root), kRunEndPass);
  EXPECT_EQ(var(*root, "done").as_int(), 1);
  // Started 5,000 ms ago with 3,000: at once. A start of 0 never ends.
  now_ = 50000;
  auto late = compile("\"l\" { INT d WAIT { FUNC ( \"wait_time\" , 45000 , 3000 ) } d = 1 }");
  EXPECT_EQ(frame(*late), kRunDone);
  // By plain arithmetic a length of 0 would be over at once. The start of 0 is a case of its own,
  // and the loop moves the clock by 100000 a frame to show that time has no part in it.
  auto never = compile("\"n\" { WAIT { FUNC ( \"wait_time\" , 0 , 0 , 1 ) } }");
  for (int f = 0; f < 3; ++f, now_ += 100000) EXPECT_EQ(frame(*never), kRunWaiting);
}

// Runs two waits that differ only in their last argument against the same click, then tries the
// space bar on the one that may be skipped.
TEST_F(ScriptFunc, WaitTimeIsSkippedByAClickOrAFreshSpace) {
  // A start of 0 never ends by time: only the skip ends it.
  auto skippable = compile("\"s\" { WAIT { FUNC ( \"wait_time\" , 0 , 0 , 1 ) } }");
  auto fixed = compile("\"f\" { WAIT { FUNC ( \"wait_time\" , 0 , 0 ) } }");
  no_press();
  // A key left over from an earlier test would end the wait in the first frame.
  mouse.key_code = 0;
  EXPECT_EQ(frame(*skippable), kRunWaiting);
  press_at(10, 10);
  EXPECT_EQ(frame(*fixed), kRunWaiting);  // two arguments: clicks do nothing
  // The press made above is still this frame's event, as nothing has cleared it, so both scripts
  // are judged on the same click.
  EXPECT_EQ(frame(*skippable), kRunDone);
  no_press();
  // Space just pressed skips; held past the repeat delay it does not.
  mouse.key_code = 32;
  // The repeat code and time say when the key in key_code went down. Pressed at now_, the key has
  // been held for 0 ms and counts as fresh; 5,000 ms later the same key counts as held and the
  // wait goes on.
  mouse.repeat_code = 32;
  mouse.repeat_time = now_;
  EXPECT_EQ(frame(*skippable), kRunDone);  // on the wait's first frame too
  now_ += 5000;
  EXPECT_EQ(frame(*skippable), kRunWaiting);
  // The mouse state is shared by the tests, so the space bar is let go before the next one.
  mouse.key_code = mouse.repeat_code = 0;
}

// Here the command name is x and the test calls the timeout check itself on the script's call
// nodes. Of the arguments after the name, the second is the start time and the third, where given,
// the length; without it the length is 60,000.
TEST_F(ScriptFunc, ThePanelWaitsTimeOutAfterTheirLength) {
  auto root = compile("\"p\" { FUNC ( \"x\" , 0 , 1000 ) FUNC ( \"x\" , 0 , 1000 , 500 ) FUNC ( \"x\" , 0 , 0 ) }");
  // Nodes are counted from 1 in the order of the statements. The casts are unchecked and hold only
  // because each statement of this script is a call.
  auto* a = static_cast<ESCallState*>(root->get_node(1))->call();
  auto* b = static_cast<ESCallState*>(root->get_node(2))->call();
  auto* c = static_cast<ESCallState*>(root->get_node(3))->call();
  frame(*root);
  // One short of the end for a, whose wait started at 1000 and ends at 61000. For b, with its own
  // length of 500, the end was at 1500.
  now_ = 1000 + 59999;
  EXPECT_FALSE(panel_wait_timed_out(*a));
  EXPECT_TRUE(panel_wait_timed_out(*b));
  now_ = 1000 + 60000;
  EXPECT_TRUE(panel_wait_timed_out(*a));
  EXPECT_FALSE(panel_wait_timed_out(*c));  // no start
}

// Covers the two ways out of the wait one after the other: first the menu is closed while the
// clock stands still, then the clock is moved while the menu stays open.
TEST_F(ScriptFunc, OpenRecipeMenuWaitsUntilTheBookClosesOrTheTimeRunsOut) {
  // Takes the first recipe still in use. Records count from 1 and deleted slots stay in the array,
  // so 0 can mean that none was found.
  i32 r = 0;
  for (i32 i = 1; i <= recipe_array.size() && !r; ++i)
    if (!recipe_array.is_deleted(i) && recipe_array[i]) r = i;
  ASSERT_NE(r, 0) << "the campaign's start recipes";
  // The start of 100000 is the time SetUp puts on the clock, and the length is 5,000, so this wait
  // times out at 105000.
  const std::string wait = "WAIT { FUNC ( \"open_recipe_menu\" , " + std::to_string(r) + " , 100000 , 5000 ) }";
  auto closed = compile("\"c\" { INT d " + wait + " d = 1 }");
  EXPECT_EQ(frame(*closed), kRunWaiting);
  ASSERT_TRUE(recipe_menu_interface.is_open());
  EXPECT_EQ(recipe_menu_interface.script_mode, 1);
  EXPECT_EQ(recipe_menu_interface.recipe, r);
  EXPECT_EQ(frame(*closed), kRunWaiting);
  // now_ has not moved since the start, so the end of the wait in the next frame can only come
  // from the closed menu.
  recipe_menu_interface.close();  // the player's close
  frame(*closed);
  EXPECT_EQ(var(*closed, "d").as_int(), 1);
  auto timed = compile("\"t\" { INT d " + wait + " d = 1 }");
  frame(*timed);
  ASSERT_TRUE(recipe_menu_interface.is_open());
  // Exactly start plus length already counts as run out. This time the command closes the menu
  // itself, so no menu stays open over the game when the script goes on.
  now_ = 100000 + 5000;
  frame(*timed);
  EXPECT_FALSE(recipe_menu_interface.is_open());
  EXPECT_EQ(var(*timed, "d").as_int(), 1);
}

// Calls the poll directly with a hand-made slot state, so no tile game has to be played. The slot
// number is the argument after the name.
TEST_F(ScriptFunc, TheTileGamePollEndsUnlessTheSlotRuns) {
  auto root = compile("\"g\" { FUNC ( \"x\" , 1 ) FUNC ( \"x\" , 3 ) }");
  frame(*root);
  auto* in = static_cast<ESCallState*>(root->get_node(1))->call();
  auto* out = static_cast<ESCallState*>(root->get_node(2))->call();
  // The slot belongs to the shared game object; it is copied whole and put back whole at the end.
  const TileGameSlot saved = game.tile_games[1];
  game.tile_games[1].defined = 1;
  game.tile_games[1].running = 1;
  game.tile_games[1].finished = 0;
  ScriptOwner owner;
  // Slot 1 is defined, running and not finished, so the wait goes on. The call for slot 3 ends at
  // once although slot 1 runs, and slot 1's own wait ends as soon as finished is set, with running
  // still 1.
  EXPECT_FALSE(poll_tile_game_finished(*in, owner));
  EXPECT_TRUE(poll_tile_game_finished(*out, owner));
  game.tile_games[1].finished = 1;
  EXPECT_TRUE(poll_tile_game_finished(*in, owner));
  game.tile_games[1] = saved;
}

// A WAIT on play_sound lasts while the script's sample plays on the voice
// source, and ends once it has stopped (or when there is no sound at all).
TEST_F(ScriptFunc, ThePlaySoundPollEndsWhenTheSampleHasStopped) {
  auto root = compile("\"s\" { FUNC ( \"x\" ) }");
  frame(*root);
  auto* call = static_cast<ESCallState*>(root->get_node(1))->call();
  ScriptOwner owner;
  // A voice left over from the demo game would make the first poll wait, so it is stopped before
  // anything is checked.
  sound_man.stop_voice();
  EXPECT_TRUE(poll_play_sound(*call, owner));  // nothing plays
  // The demo game's sound device when it has one, else a silent one.
  const bool own_device = !sound_3d.is_open();
  if (own_device) {
    ASSERT_TRUE(sound_3d.init_loopback(44100));
  }
  const bool own_source = !sound_man.voice_source;
  if (own_source) sound_man.voice_source = sound_3d.new_source();
  // The archive is written with one short tone, so that the test does not depend on which samples
  // the demo data has.
  kvtest::write_file("SCRIPTSND.RES", kvtools::make_sample_archive({{"HELLO", audiotest::tone_wav()}}));
  sound_man.play_voice("SCRIPTSND.RES", "HELLO", true);
  sound_man.voice_source->set_looping(1);  // plays until stopped, however slow the machine
  EXPECT_FALSE(poll_play_sound(*call, owner));
  sound_man.stop_voice();
  EXPECT_TRUE(poll_play_sound(*call, owner));
  // The source goes before the device it was made from. The pointer is cleared as well, because
  // sound_man outlives the test and checks of voice_source would otherwise find a released source.
  if (own_source) {
    sound_3d.release_source(sound_man.voice_source);
    sound_man.voice_source = nullptr;
  }
  if (own_device) sound_3d.deinit();
}

// A chef made on a restaurant storey of the world for the test: the
// inventory commands read a chef's goods.
Unit* make_test_chef() {
  // floor_array holds restaurant storeys and places together; as_place() being null picks out a
  // storey.
  Floor* storey = nullptr;
  for (i32 i = 1; i <= floor_array.size() && !storey; ++i)
    if (Floor* f = floor_array[i]; f && !f->as_place()) storey = f;
  // Record 0 means none, both for a missing storey and for a unit that could not be added, and the
  // caller then gets null. On success the caller has to remove the chef with unit_array.del.
  const i32 who = storey ? unit_array.add(kUnitChef) : 0;
  if (!who) return nullptr;
  unit_array[who]->init(kUnitChef, storey->floor_recno, 2, 2, UnitLook{});
  return unit_array[who];
}

// ---- staff, chefs, restaurants and unit lookups ----

// Runs one script's INIT as the game's script; the root, for its variables.
std::unique_ptr<ScriptStatementCompile> run_init(const std::string& body) {
  // Like compile() and frame() in one, but outside the fixture so that free helpers can use it.
  // The body may hold declarations and several commands. Keep the returned root while its
  // variables are read; calls that ignore it are made for their effect on the world.
  auto root = std::make_unique<ScriptStatementCompile>();
  EXPECT_TRUE(root->compile(("\"s\" { " + body + " }").c_str(), false)) << root->get_message().c_str();
  ScriptOwner owner;
  owner.context = kScriptGame;
  owner.game = &game;
  root->execute(owner);
  return root;
}

// Follows one chef from hiring to leaving. The recipe side matters most: hiring must teach the
// player the chef's recipe when it is unknown and must not make a second copy when it is known, so
// the test first makes one unknown and notes the record of the other.
TEST_F(ScriptFunc, ScriptStaffHiresLooksRecipesAndLetsGo) {
  // A chef of a catalogue recipe the player gives up first, hired with it.
  const i16 elsa = func_staff_id("Elsa", "Bramwell");
  ASSERT_GT(elsa, 0);
  const i16 soup = recipe_res.search("SOUP1");
  i32 copies = 0;
  // A catalogue recipe can be known more than once, so records are deleted until the search finds
  // none. The number is kept to restore the same stock at the end.
  for (; recipe_array.find_by_res_id(u16(soup)); ++copies) recipe_array.del(recipe_array.find_by_res_id(u16(soup)));
  // The steak is left known. Hiring must not change which record it has, which is compared further
  // down.
  const i32 steak_before = recipe_array.find_by_res_id(u16(recipe_res.search("STEAK1")));
  auto root = run_init(
      "INT chef INT server INT none INIT {"
      " chef = FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Elsa\" , \"Bramwell\" , 1 )"
      " server = FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Dario\" , \"Lindqvar\" , 1 )"
      " none = FUNC ( \"add_staff\" , \"No Such Place\" , \"Arno\" , \"Tollan\" , 0 ) }");
  const i32 chef = root->find_variable("chef")->value().as_int();
  const i32 server = root->find_variable("server")->value().as_int();
  ASSERT_GT(chef, 0);
  ASSERT_GT(server, 0);
  // A restaurant name that matches nothing hires nobody and gives 0, so a script can test the
  // result.
  EXPECT_EQ(root->find_variable("none")->value().as_int(), 0);
  EXPECT_EQ(unit_array[chef]->f.look.model_class, 6);    // a woman chef
  EXPECT_EQ(unit_array[server]->f.look.model_class, 5);  // a man serving
  ASSERT_NE(unit_array[chef]->as_chef(), nullptr);
  EXPECT_EQ(unit_array[chef]->as_chef()->c.main_character, 1);
  EXPECT_EQ(unit_array[chef]->as_chef()->staff.staff_id, elsa);
  // Her soup comes back with its essential ingredients only, at 60.
  const i32 learned = recipe_array.find_by_res_id(u16(soup));
  ASSERT_GT(learned, 0);
  const Recipe& r = *recipe_array[learned];
  const RecipeInfo& info = recipe_res[soup];
  i32 essential = 0;
  // The expected count comes from the catalogue entry itself, so the test holds when the recipe
  // data change.
  for (const RecipeIngredEntry& e : info.ingredients) essential += e.optional == 0;
  EXPECT_EQ(r.ingredient_count(), essential);
  for (i32 i = 1; i <= r.ingredient_count(); ++i) EXPECT_EQ(r.get_ingredient(i)->quality, 60);
  EXPECT_EQ(recipe_array.find_by_res_id(u16(recipe_res.search("STEAK1"))), steak_before);  // not made twice
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_main_character_recno\" )").as_int(), chef);
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_staff_recno\" , \"Elsa\" , \"Bramwell\" )").as_int(), chef);
  EXPECT_STREQ(run_value("STRING", "FUNC ( \"get_unit_name\" , " + std::to_string(chef) + " )").as_str(),
               staff_res[elsa]->full_name);

  // Three arguments write nothing.
  auto kept = run_init("INT r INIT { r = 7 r = FUNC ( \"get_staff_recno\" , 1 , 2 , 3 ) }");
  // r was set to 7 first to tell a result that was not written from a result of 0, which would
  // mean that no such staff was found.
  EXPECT_EQ(kept->find_variable("r")->value().as_int(), 7);

  run_init(
      "INIT { FUNC ( \"set_chef_main_character_flag\" , \"Elsa\" , \"Bramwell\" , 0 )"
      " FUNC ( \"del_staff\" , \"Dario\" , \"Lindqvar\" ) }");
  // The chef is still employed here: it is the cleared flag alone that makes the search for the
  // main character come back empty. Only the server has gone.
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_main_character_recno\" )").as_int(), 0);
  EXPECT_TRUE(unit_array.is_deleted(server));
  run_init("INIT { FUNC ( \"del_staff\" , \"Elsa\" , \"Bramwell\" ) }");
  EXPECT_TRUE(unit_array.is_deleted(chef));
  // If the soup taught by the hiring is still known it counts as one of the copies. With 2 copies
  // given up and the soup found, the loop starts at 1 and adds one.
  for (i32 i = recipe_array.find_by_res_id(u16(soup)) ? 1 : 0; i < copies; ++i) recipe_array.add(u16(soup), true, 0);
}

// Sets values on a hired chef through the commands and reads them back from the unit record. The
// reference c points into that unit, so it must not be used after del_staff at the end.
TEST_F(ScriptFunc, ScriptStaffReputationMoraleSalaryAndSkills) {
  auto hire =
      run_init("INT chef INIT { chef = FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Arno\" , \"Tollan\" , 0 ) }");
  const i32 chef = hire->find_variable("chef")->value().as_int();
  ASSERT_GT(chef, 0);
  UnitChef& c = *unit_array[chef]->as_chef();
  const std::string u = std::to_string(chef);
  // Pairs of the value given and the value kept. Reputation is held to 0 to 100: 120 and 300 both
  // become 100, and -5 becomes 0.
  for (const auto& [given, kept] : {std::pair{100, 100}, {120, 100}, {-5, 0}, {300, 100}}) {
    run_init("INIT { FUNC ( \"set_staff_reputation\" , " + u + " , " + std::to_string(given) + " ) }");
    EXPECT_EQ(run_value("INT", "FUNC ( \"get_staff_reputation\" , " + u + " )").as_int(), kept) << given;
  }
  run_init("INIT { FUNC ( \"set_staff_salary\" , " + u + " , 3100 ) FUNC ( \"set_staff_morale\" , " + u + " , 70 ) }");
  EXPECT_EQ(c.staff.salary, 3100);
  EXPECT_FLOAT_EQ(c.staff.morale, 70.0f);
  EXPECT_FLOAT_EQ(c.staff.target_morale, 70.0f);

  // A course in play takes the skill, clamped; one above it none.
  i16 allowed = 0, above = 0;
  // Looks for one recipe whose course is among those in play, 1 to class_count(), and one whose
  // course lies above. The first must exist; the second depends on the data, so its check is made
  // only if one was found.
  for (i16 id = 1; id <= recipe_res.count(); ++id) {
    const i32 course = recipe_res[id].main_class();
    if (!allowed && course >= 1 && course <= RecipeRes::class_count()) allowed = id;
    if (!above && course > RecipeRes::class_count()) above = id;
  }
  ASSERT_GT(allowed, 0);
  run_init(std::string("INIT { FUNC ( \"set_chef_recipe_course_skill\" , \"Arno\" , \"Tollan\" , \"") +
           recipe_res[allowed].code + "\" , 120 ) }");
  // Entry number 0 means that the chef has no skill entry for the recipe. The 120 given above is
  // stored as 100.
  ASSERT_NE(c.find_skill_entry(allowed), 0);
  EXPECT_FLOAT_EQ(c.get_skill_entry(c.find_skill_entry(allowed))->skill, 100.0f);
  if (above) {
    run_init(std::string("INIT { FUNC ( \"set_chef_recipe_course_skill\" , \"Arno\" , \"Tollan\" , \"") +
             recipe_res[above].code + "\" , 50 ) }");
    EXPECT_EQ(c.find_skill_entry(above), 0);
  }
  // More than it lacks: an entry for each recipe it can learn, then it stops.
  run_init("INIT { FUNC ( \"add_chef_recipe_course_skill_randomly\" , \"Arno\" , \"Tollan\" , 500 , 10 , 20 ) }");
  // 500 points at 10 to 20 each are more than the chef can take in, so the command has to stop by
  // itself. By then each known recipe of a course in play has an entry; recipes of higher courses
  // are passed over here.
  for (i32 r = 1; r <= recipe_array.size(); ++r)
    if (!recipe_array.is_deleted(r)) {
      const i32 id = recipe_array[r]->catalogue_id;
      if (recipe_res[id].main_class() <= RecipeRes::class_count()) {
        EXPECT_NE(c.find_skill_entry(id), 0) << id;
      }
    }
  run_init("INIT { FUNC ( \"del_staff\" , \"Arno\" , \"Tollan\" ) }");
  EXPECT_TRUE(unit_array.is_deleted(chef));
}

// Looks people up by name and record, then takes one chef through hiding, unhiding and marking for
// removal. It begins by asking for a main character and expects none, so tests that hire one have
// to clear it.
TEST_F(ScriptFunc, ScriptStaffLookupsOfCustomersVisitorsAndHiddenStaff) {
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_main_character_recno\" )").as_int(), 0);
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_customer_recno\" , \"NOBODY AT ALL\" )").as_int(), 0);
  // An empty visitor slot is no visitor of any name.
  i32 empty = 0;
  for (i32 r = 1; r <= visitor_array.size() && !empty; ++r)
    if (visitor_array.is_deleted(r)) empty = r;
  if (empty) {
    EXPECT_EQ(run_value("INT", "FUNC ( \"visitor_exists\" , " + std::to_string(empty) + " , \"\" )").as_int(), 0);
  }
  i32 named = 0;
  // Searches from the last record down for a visitor with a name. The test is made only if there
  // is one, as the world may have none.
  for (i32 r = visitor_array.size(); r >= 1 && !named; --r)
    if (!visitor_array.is_deleted(r) && visitor_array[r]->f.name[0]) named = r;
  if (named) {
    std::string shouted = visitor_array[named]->f.name;
    // toupper is defined only for values of an unsigned char, and a plain char above 127 can be
    // negative. The cast keeps names with accented letters within its range.
    for (char& ch : shouted) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const i32 found = run_value("INT", "FUNC ( \"get_visitor_recno\" , \"" + shouted + "\" )").as_int();
    ASSERT_GT(found, 0);
    // Several visitors may share a name and the command may find another of them, so the names are
    // compared and not the records.
    EXPECT_STREQ(visitor_array[found]->f.name, visitor_array[named]->f.name);
  }

  // Hidden, a chef goes to the restaurant's extra storey with the hidden bit.
  auto hire =
      run_init("INT chef INIT { chef = FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Arno\" , \"Tollan\" , 0 ) }");
  const i32 chef = hire->find_variable("chef")->value().as_int();
  ASSERT_GT(chef, 0);
  Unit& u = *unit_array[chef];
  Firm* pot = u.get_firm();
  ASSERT_NE(pot, nullptr);
  run_init("INIT { FUNC ( \"hide_staff\" , " + std::to_string(chef) + " ) }");
  EXPECT_NE(u.f.flags & Unit::kScriptFlag, 0);
  ASSERT_NE(pot->get_alt_floor(), nullptr);
  // Hiding takes two things together: the flag bit on the unit and the move to the extra storey.
  // Unhiding is checked by the bit alone.
  EXPECT_EQ(u.f.floor, pot->get_alt_floor()->floor_recno);
  run_init("INIT { FUNC ( \"unhide_staff\" , " + std::to_string(chef) + " ) }");
  EXPECT_EQ(u.f.flags & Unit::kScriptFlag, 0);
  run_init("INIT { FUNC ( \"set_unit_delete\" , " + std::to_string(chef) + " ) }");
  // The unit is read again after the command, so its record has to be there still: it is marked as
  // removed, and del_staff then lets the chef go.
  EXPECT_TRUE(u.is_removed());
  run_init("INIT { FUNC ( \"del_staff\" , \"Arno\" , \"Tollan\" ) }");
}

// ---- restaurants, places, visitors and unit arrows ----

// add_firm's call for a steak house in Harbourton at the angle, owner and size.
std::string add_firm_call(const char* angle, int owner, int size) {
  // The angle comes as text so that a case decides how it is written in the script. Owner 1 is the
  // player's company. The restaurant's name is fixed, so a caller has to delete one before it
  // builds the next, or the lookups by name become ambiguous.
  return "FUNC ( \"add_firm\" , \"Harbourton\" , XYZ ( 6400.0 , 6400.0 , 0.0 ) , " + std::string(angle) +
         " , \"Steak House large\" , 1 , 1 , " + std::to_string(owner) +
         " , \"ST\" , \"HIGH\" , \"STEAK\" , \"Blue Harbour Grill\" , \"HARBST\" , 0 , \"\" , " + std::to_string(size) +
         " )";
}

// Builds the same restaurant three times and deletes it each time. The 90 degree case also carries
// the size and upgrade checks; the other two pass size 0 to get the default.
TEST_F(ScriptFunc, ScriptWorldAddFirmAnglesSizeOwnerAndUpgrades) {
  struct Case {
    const char* angle;
    float radians;
  };
  // Angles are given in degrees and kept in radians, 90.0 as 1.5707964. One degree would be about
  // 0.0175, far outside the tolerance of 1e-4, so the second case shows that 1.0 ends as 0. A full
  // circle ends as 0 too.
  for (const Case c : {Case{"90.0", 1.5707964f}, Case{"1.0", 0.0f}, Case{"360.0", 0.0f}}) {
    SCOPED_TRACE(c.angle);
    auto root = run_init("INT r INIT { r = " + add_firm_call(c.angle, 1, c.radians == 0.0f ? 0 : 70) + " }");
    const i32 record = root->find_variable("r")->value().as_int();
    ASSERT_GT(record, 0);
    Firm* firm = occupier_array[record]->as_firm();
    ASSERT_NE(firm, nullptr);
    EXPECT_NEAR(firm->get_angle_x(), c.radians, 1e-4f);  // the heading
    EXPECT_EQ(firm->view, c.radians == 0.0f ? 50 : 70);  // 0: the default size
    EXPECT_EQ(firm->name_id, u16(restaurant_name_res.search("Blue Harbour Grill")));
    EXPECT_STREQ(firm->get_street_name(), "Harbour Street");
    if (c.radians != 0.0f) {
      // Up to level 2 the steak house takes its flag once; level 0 items never.
      const i16 flag = firm_upgrade_item_res.search_by_model_name("FLAG1");
      // Counts how many of the restaurant's links lead to the item. A count and not a yes or no,
      // so that an upgrade put in twice would show.
      auto has = [&](i16 id) {
        i32 n = 0;
        for (i32 i = 1; i <= firm->link_count(); ++i)
          n += supplier_link_array.item_of(firm->get_supplier_link(i)) == id;
        return n;
      };
      // The flag adds at least one link. Other items may come with it at level 2, so the total is
      // checked only as a lower bound, and the exact count is compared only between the first and
      // the second upgrade.
      const i32 before = firm->link_count();
      run_init("INIT { FUNC ( \"upgrade_firm\" , \"Blue Harbour Grill\" , 2 ) }");
      EXPECT_EQ(has(flag), 1);
      const i32 after = firm->link_count();
      run_init("INIT { FUNC ( \"upgrade_firm\" , \"Blue Harbour Grill\" , 2 ) }");
      EXPECT_EQ(firm->link_count(), after);  // nothing twice
      EXPECT_GE(after, before + 1);
    }
    // Frees the name and the ground for the next case, which builds at the same spot.
    occupier_array.del(u16(record));
  }
  // A rival's restaurant is not the script's to build: the result stays.
  auto kept = run_init("INT r INIT { r = 7 r = " + add_firm_call("0.0", 2, 0) + " }");
  // Building for company 2 is refused without writing a result, so r keeps the 7 and does not
  // become 0.
  EXPECT_EQ(kept->find_variable("r")->value().as_int(), 7);
}

// Takes one place from adding to deletion. The contest name does not stay on the place but goes
// out through the minigame seam, so a recording one stands in for it while the scripts run.
TEST_F(ScriptFunc, ScriptWorldPlacesAreAddedScriptedOpenedAndRemoved) {
  std::vector<std::pair<i32, std::string>> contests;
  RecordingMinigameApi minigames;
  minigames.on_set_contest_file_name = [&](i32 building, const char* name) { contests.emplace_back(building, name); };
  // Must be in scope for all the scripts below that set a contest name; the handler writes into
  // contests, which is declared before it and so outlives it.
  SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, minigames};
  auto root = run_init(
      "INT r INIT { r = FUNC ( \"add_place\" , \"Harbourton\" , XYZ ( 6900.0 , 900.0 , 0.0 ) , 90.0 ,"
      " \"ARENA\" , \"Millbrook Stage\" ) }");
  const i32 record = root->find_variable("r")->value().as_int();
  ASSERT_GT(record, 0);
  i32 building = 0;
  Place* place = func_place_named("Millbrook Stage", &building);
  ASSERT_NE(place, nullptr);
  // The place found by name must lie in the very building whose record add_place returned to the
  // script.
  EXPECT_EQ(building, record);
  EXPECT_EQ(place->width(), 150);
  EXPECT_EQ(place->height(), 150);
  run_init("INIT { FUNC ( \"set_place_access\" , \"Millbrook Stage\" , 257 ) }");
  // 257 is 256 + 1, and only the low byte is kept, which leaves 1.
  EXPECT_EQ(place->access, 1);
  run_init("INIT { FUNC ( \"set_place_script\" , \"Millbrook Stage\" , \"STAGE1.TXT\" , \"Stage Contest\" ) }");
  EXPECT_STREQ(place->script_name, "STAGE1.TXT");
  run_init("INIT { FUNC ( \"set_place_script\" , \"Millbrook Stage\" , \"\" , \"\" ) }");
  EXPECT_STREQ(place->script_name, "");
  EXPECT_EQ(contests, (std::vector<std::pair<i32, std::string>>{{record, "Stage Contest"}, {record, ""}}));
  run_init("INIT { FUNC ( \"del_place\" , \"Millbrook Stage\" ) FUNC ( \"set_place_access\" , \"Nowhere\" , 1 ) }");
  EXPECT_EQ(func_place_named("Millbrook Stage", nullptr), nullptr);
}

// Adds a visitor by script and follows its name, script, target and favourite recipe; the second
// half puts the arrow on a chef and takes it away again.
TEST_F(ScriptFunc, ScriptWorldSpecialCustomersScriptsAndArrows) {
  // Sent to a restaurant of the player's in the city when none is named.
  const i32 before = visitor_array.size();
  run_init(
      "INIT { FUNC ( \"add_special_customer\" , \"Harbourton\" , \"LOCAL\" , \"LOCAL_UPPER\" , 44 , 2 ,"
      " \"Mira Solberg\" , \"CRITIC1.TXT\" , \"\" , \"CHEF_F\" , \"UNIQ_ROSSA\" , \"\" , \"\" ) }");
  // The new visitor is taken to be the last record, which holds only if the array has grown. Had a
  // free slot been used instead, the test stops here and does not look at the wrong visitor.
  ASSERT_GT(visitor_array.size(), before);
  Visitor& v = *visitor_array[visitor_array.size()];
  EXPECT_STREQ(v.f.name, "Mira Solberg");
  EXPECT_STREQ(v.f.script, "CRITIC1.TXT");
  ASSERT_GT(v.f.target_firm, 0);
  Firm* target = occupier_array[v.f.target_firm]->as_firm();
  ASSERT_NE(target, nullptr);
  // The script names no restaurant, so the command has to choose one, and it must be one of
  // company 1, the player's.
  EXPECT_EQ(target->group_recno, 1);
  EXPECT_EQ(v.f.will_go, 1);  // on its way
  const i32 r = visitor_array.size();
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_visitor_recno\" , \"MIRA SOLBERG\" )").as_int(), r);
  run_init("INIT { FUNC ( \"set_visitor_favorite_recipe\" , " + std::to_string(r) +
           " , \"STEAK1\" )"
           " FUNC ( \"set_visitor_script\" , " +
           std::to_string(r) + " , \"CRITIC2.TXT\" ) }");
  EXPECT_EQ(v.f.desired_recipe, u16(recipe_res.search("STEAK1")));
  EXPECT_STREQ(v.f.script, "CRITIC2.TXT");
  // A look of class 3 is made but never sent.
  run_init(
      "INIT { FUNC ( \"add_special_customer\" , \"Harbourton\" , \"LOCAL\" , \"LOCAL_UPPER\" , 30 , 1 ,"
      " \"Otto\" , \"\" , \"\" , \"CHEF_M\" , \"UNIQ_QUILLET\" , \"BODY_CHEF_M\" , \"\" ) }");

  // The arrow: given once, one key; taken away; an unmarked unit unchanged.
  Unit* chef = make_test_chef();
  ASSERT_NE(chef, nullptr);
  const std::string u = std::to_string(chef->f.record_no);
  run_init("INIT { FUNC ( \"show_unit_arrow\" , " + u + " ) FUNC ( \"show_unit_arrow\" , " + u + " ) }");
  u32 arrow = 0;
  char hand = 0;
  // The arrow is a carried item of type 87, the one set_unit_item puts in a unit's hand as MARKER.
  // The key hint that goes with it is an event of kind 2 for the same unit, and the two must come
  // and go together.
  EXPECT_TRUE(chef->find_carried_item(87, arrow, hand));
  EXPECT_NE(game_event_sys.find_event(chef->f.record_no, 2), 0);
  run_init("INIT { FUNC ( \"hide_unit_arrow\" , " + u + " ) FUNC ( \"hide_unit_arrow\" , " + u + " ) }");
  EXPECT_FALSE(chef->find_carried_item(87, arrow, hand));
  // Both commands were given twice. One hiding has to be enough for what two showings made, or an
  // event would still be found here.
  EXPECT_EQ(game_event_sys.find_event(chef->f.record_no, 2), 0);
  unit_array.del(chef->f.record_no);
}

// ---- the company, inventories, awards and recipes ----

TEST_F(ScriptFunc, ScriptCompanyInventoryMergesKeepsQualitiesApartAndSelects) {
  // The script runs a whole chain in one INIT. Equal ingredient and quality merge, so 10 at 2.0
  // and 30 at 4.0 become one item of 40 at (20 + 120) / 40 = 3.5. Quality 90 makes an item of its
  // own, which count_inventory reports and del_inventory removes, as both go for the one added
  // last.
  Unit* chef = make_test_chef();
  ASSERT_NE(chef, nullptr);
  ASSERT_NE(chef->as_chef(), nullptr);
  const std::string u = std::to_string(chef->f.record_no);
  auto root = compile(
      "\"i\" { INT a INT b INT c INT x FLOAT n FLOAT m INIT {"
      " a = FUNC ( \"add_inventory\" , " +
      u +
      " , 1 , \"BEEF\" , 10 , 80 , 2.0 )"
      " b = FUNC ( \"add_inventory\" , " +
      u +
      " , 1 , \"BEEF\" , 30 , 80 , 4.0 )"
      " c = FUNC ( \"add_inventory\" , " +
      u +
      " , 1 , \"BEEF\" , 5 , 90 , 1.0 )"
      " x = FUNC ( \"add_inventory\" , " +
      u +
      " , 1 , \"NO_SUCH\" , 5 , 90 , 1.0 )"
      " n = FUNC ( \"count_inventory\" , " +
      u +
      " , 1 , \"BEEF\" )"
      " FUNC ( \"use_inventory\" , " +
      u +
      " , a , 50 )"
      " FUNC ( \"del_inventory\" , " +
      u +
      " , 1 , \"BEEF\" )"
      " m = FUNC ( \"count_inventory\" , " +
      u + " , 1 , \"BEEF\" ) } }");
  frame(*root);
  const i32 a = var(*root, "a").as_int();
  ASSERT_GT(a, 0);
  EXPECT_EQ(var(*root, "b").as_int(), a);  // merged into the first
  EXPECT_NE(var(*root, "c").as_int(), a);  // another quality, another item
  // An unknown ingredient code adds nothing and gives 0.
  EXPECT_EQ(var(*root, "x").as_int(), 0);
  EXPECT_FLOAT_EQ(var(*root, "n").as_float(), 5.0f);  // the one added last
  ASSERT_EQ(chef->inventory_count(), 1);              // one of two went
  const InventoryRecord* r = chef->get_inventory(1);
  EXPECT_EQ(r->record, a);
  EXPECT_FLOAT_EQ(r->unit_price, 3.5f);
  // Using more than there is does not stop at 0 or remove the item: it stays with a negative
  // amount, and count_inventory reports that amount as it is.
  EXPECT_FLOAT_EQ(r->amount, -10.0f);  // 40 less 50
  EXPECT_FLOAT_EQ(var(*root, "m").as_float(), -10.0f);

  // A hundred items are the most a unit holds.
  for (i32 q = 1; chef->inventory_count() < 100; ++q) chef->add_inventory(1, ingred_res.search("TOMATO"), 1, u16(q), 1);
  // The loop above gives each tomato item a quality of its own. With equal qualities they would
  // merge into one and the count would never reach 100.
  EXPECT_EQ(run_value("INT", "FUNC ( \"add_inventory\" , " + u + " , 0 , \"TABLE1\" , 1 , 50 , 1.0 )").as_int(), 0);
  while (chef->inventory_count() > 0) chef->del_inventory(chef->inventory_count());
  // A unit that is neither avatar nor chef holds nothing for them.
  EXPECT_FLOAT_EQ(run_value("FLOAT", "FUNC ( \"count_inventory\" , 99999 , 1 , \"BEEF\" )").as_float(), 0.0f);
  unit_array.del(chef->f.record_no);
}

// Changes the player's company by script and compares the fields. All of them are saved first and
// restored last, because later tests play on with the same company.
TEST_F(ScriptFunc, ScriptCompanyCashCreditNameTrainingAndUpgrades) {
  PlayerGroup* g = group_array[1]->as_player_group();
  ASSERT_NE(g, nullptr);
  const float cash = g->cash, credit = g->credit_extra, rate = g->interest_rate, training = g->training_multiplier;
  const std::string name = g->name;
  const u8 upgrades = g->enable_all_upgrades;
  auto root = compile(
      "\"c\" { FLOAT now INIT { FUNC ( \"set_cash\" , 1000.0 ) FUNC ( \"add_cash\" , -100.0 )"
      " now = FUNC ( \"get_cash\" ) FUNC ( \"set_credit_limit\" , 5000.0 )"
      " FUNC ( \"set_interest_rate\" , 7.5 ) FUNC ( \"set_company_name\" , \"STK2\" )"
      " FUNC ( \"set_training_multiplier\" , 2 ) FUNC ( \"set_enable_all_upgrade_item_flag\" , 257 ) } }");
  frame(*root);
  // 1000 set and -100 added: add_cash takes a negative amount as spending, and get_cash sees both
  // earlier commands of the same frame.
  EXPECT_FLOAT_EQ(var(*root, "now").as_float(), 900.0f);
  EXPECT_FLOAT_EQ(g->credit_extra, 5000.0f);
  EXPECT_FLOAT_EQ(g->interest_rate, 7.5f);
  // The argument is a code that is looked up, and the name stored is the text found for it. A code
  // that is not found leaves the name as it was, as the second script shows.
  EXPECT_STREQ(g->name, "The Iron Grill");
  EXPECT_FLOAT_EQ(g->training_multiplier, 2.0f);
  EXPECT_EQ(g->enable_all_upgrades, 1);  // the low byte
  auto unknown = compile("\"n\" { INIT { FUNC ( \"set_company_name\" , \"NOPE\" ) } }");
  frame(*unknown);
  EXPECT_STREQ(g->name, "The Iron Grill");
  g->cash = cash, g->credit_extra = credit, g->interest_rate = rate, g->training_multiplier = training;
  // The name is an array inside the group, so it is copied back within its size and not assigned.
  copy_text(g->name, sizeof g->name, name.c_str());
  g->enable_all_upgrades = upgrades;
}

// Covers awards and then the life of a recipe: found, made anew, looked up by name, renamed and
// deleted.
TEST_F(ScriptFunc, ScriptCompanyAwardsAndRecipes) {
  const std::string award = "\"Harbourton Cooking Contest 11\"";
  auto awards = compile("\"a\" { INT first INT second INT has INT none INIT { first = FUNC ( \"add_award\" , " + award +
                        " ) second = FUNC ( \"add_award\" , " + award + " ) has = FUNC ( \"has_award\" , " + award +
                        " ) none = FUNC ( \"add_award\" , \"No such prize\" ) } }");
  frame(*awards);
  EXPECT_GT(var(*awards, "first").as_int(), 0);
  // The same award can be won twice and gets a record each time. has_award gives the newer of the
  // two.
  EXPECT_EQ(var(*awards, "has").as_int(), var(*awards, "second").as_int());
  EXPECT_NE(var(*awards, "second").as_int(), var(*awards, "first").as_int());
  EXPECT_EQ(var(*awards, "none").as_int(), 0);

  // An owned recipe is given back as it is.
  const i32 steak = recipe_array.find_by_res_id(u16(recipe_res.search("STEAK1")));
  ASSERT_GT(steak, 0);
  const i32 steak_ingredients = recipe_array[steak]->ingredient_count();
  EXPECT_EQ(run_value("INT", "FUNC ( \"add_recipe\" , \"STEAK1\" , \"TOMATO\" , 5 )").as_int(), steak);
  // The ingredient and level passed with an owned recipe are ignored, so a script can safely
  // repeat add_recipe without changing what the player has cooked up since.
  EXPECT_EQ(recipe_array[steak]->ingredient_count(), steak_ingredients);
  // A new one takes the listed ingredients of the pairs only: one the
  // player knew is given up first, an ingredient its catalogue lists and one
  // it does not.
  i32 known = recipe_array.size();
  // Goes down from the last record past deleted recipes and past those without catalogue
  // ingredients, since the part below needs at least one listed ingredient.
  while (known >= 1 &&
         (recipe_array.is_deleted(known) || recipe_res[recipe_array[known]->catalogue_id].ingredients.empty()))
    --known;
  ASSERT_GT(known, 0);
  const i16 fresh = i16(recipe_array[known]->catalogue_id);
  i32 copies = 0;  // one catalogue recipe may be known more than once
  for (; recipe_array.find_by_res_id(u16(fresh)); ++copies) recipe_array.del(recipe_array.find_by_res_id(u16(fresh)));
  const i16 listed = i16(recipe_res[fresh].get_ingredient(1).ingredient);
  // The first ingredient the recipe's catalogue entry does not have, to be passed along with a
  // listed one.
  i16 other = 0;
  for (i16 id = 1; id <= ingred_res.count() && !other; ++id)
    if (recipe_res[fresh].find_ingredient(id) == 0) other = id;
  ASSERT_GT(other, 0);
  // Five arguments: the listed code with 5, the other code with 3, and the listed code again
  // without a number. The second pair is dropped as not in the catalogue, and the last code is no
  // pair, so one ingredient is left.
  const std::string pairs = std::string("\"") + ingred_res[listed].code + "\" , 5 , \"" + ingred_res[other].code +
                            "\" , 3 , \"" + ingred_res[listed].code + "\"";
  const i32 brusch =
      run_value("INT", std::string("FUNC ( \"add_recipe\" , \"") + recipe_res[fresh].code + "\" , " + pairs + " )")
          .as_int();
  ASSERT_GT(brusch, 0);
  Recipe& r = *recipe_array[brusch];
  ASSERT_EQ(r.ingredient_count(), 1);
  EXPECT_EQ(r.get_ingredient(1)->ingredient, u16(listed));
  // The level 5 given in the script is stored as quality 100.
  EXPECT_EQ(r.get_ingredient(1)->quality, 100);
  EXPECT_EQ(run_value("INT", "FUNC ( \"add_recipe\" , \"NOPE1\" )").as_int(), 0);
  // By the catalogue's name in any case; renamed; deleted.
  std::string shouted = recipe_res[fresh].name;
  for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(run_value("INT", "FUNC ( \"get_recipe_recno\" , \"" + shouted + "\" )").as_int(), brusch);
  const std::string n = std::to_string(brusch);
  frame(*compile("\"r\" { INIT { FUNC ( \"set_recipe_name\" , " + n + " , \"Harbour toast\" ) } }"));
  EXPECT_STREQ(r.name, "Harbour toast");
  // A name of 61 letters is refused whole and not cut, so the earlier name stays.
  frame(*compile("\"r\" { INIT { FUNC ( \"set_recipe_name\" , " + n + " , \"" + std::string(61, 'x') + "\" ) } }"));
  EXPECT_STREQ(r.name, "Harbour toast");
  frame(*compile("\"r\" { INIT { FUNC ( \"set_recipe_name\" , " + n + " , \"cheese OMELETTE\" ) } }"));
  // The new name equals a catalogue text but for its case. The recipe then takes the catalogue's
  // own spelling and not the one typed in the script.
  EXPECT_STREQ(r.name, txt_recipe.get_raw("RECIPE", 1));
  frame(*compile("\"r\" { INIT { FUNC ( \"del_recipe\" , " + n + " ) } }"));
  EXPECT_TRUE(recipe_array.is_deleted(brusch));
  for (i32 i = 0; i < copies; ++i) recipe_array.add(u16(fresh), true, 0);  // known again, as before
}

// The arguments are year, month, day, hour and minute, and -1 matches anything, so each check pins
// down only the part it is about.
TEST_F(ScriptFunc, ScriptScenarioIsGameTimeMatchesTheMinuteAndTheDay) {
  const float minute = game_clock.minute;
  const u32 day = game_clock.day_of_month;
  const std::string noon = "FUNC ( \"is_game_time\" , -1 , -1 , -1 , 12 , 0 )";
  const struct {
    float minute;
    i32 expected;
  } cases[] = {{720.0f, 1}, {720.99f, 1}, {721.0f, 0}, {719.9f, 0}};
  // Noon is minute 12 * 60 = 720 of the day. The fraction is cut off and not rounded: 720.99 still
  // matches, and 719.9 does not match yet.
  for (const auto& c : cases) {
    game_clock.minute = c.minute;
    EXPECT_EQ(run_value("INT", noon).as_int(), c.expected) << c.minute;
  }
  game_clock.day_of_month = 30;  // the 31st still counts 30
  const std::string date = "FUNC ( \"is_game_time\" , " + std::to_string(game_clock.year) + " , " +
                           std::to_string(game_clock.month) + " , 30 , -1 , -1 )";
  EXPECT_EQ(run_value("INT", date).as_int(), 1);
  EXPECT_EQ(run_value("INT", "FUNC ( \"is_game_time\" , -1 , -1 , 29 , -1 , -1 )").as_int(), 0);
  // The clock belongs to the shared world, so the minute and the day go back to what they were.
  game_clock.minute = minute;
  game_clock.day_of_month = day;
}

TEST_F(ScriptFunc, ScriptScenarioTheEventNumberAndTheCameraFlag) {
  // The event number is kept in 16 bits and compared as a signed value. 65535 is stored as 0xFFFF,
  // which reads back as -1, so asking for -1 matches and asking for 65535 does not.
  auto root = compile(
      "\"e\" { INT a INT b FUNC ( \"set_game_event_id\" , 65535 ) a = FUNC ( \"is_game_event_id\" , -1 ) "
      "b = FUNC ( \"is_game_event_id\" , 65535 ) FUNC ( \"set_city_view_camera_control\" , 256 ) }");
  frame(*root);
  EXPECT_EQ(game.script_word, 0xFFFF);
  EXPECT_EQ(var(*root, "a").as_int(), 1);
  EXPECT_EQ(var(*root, "b").as_int(), 0);
  EXPECT_EQ(city_view.walk.arrival, 0);  // the low byte: camera input off
  run_value("INT", "FUNC ( \"set_city_view_camera_control\" , 1 )");
  EXPECT_EQ(city_view.walk.arrival, 1);
  // Sets the event number back to 0 for the tests that follow.
  run_value("INT", "FUNC ( \"set_game_event_id\" , 0 )");
}

TEST_F(ScriptFunc, ScriptScenarioEndConditionsAreAddedSetMovedAndDeleted) {
  // The stage brings goals of its own. They are cleared so that counts and positions in the lists
  // start from nothing.
  game.free_end_conds();
  const i16 difficulty = game.difficulty;
  // Fixed for the test because targets can be scaled when a goal is added; the old value is
  // restored at the end.
  game.difficulty = 0;
  auto root = compile(
      "\"g\" { FUNC ( \"add_end_condition\" , \"Number of Complaints\" , 0 , 12.7 , 5 , 2 , \"\" ) "
      "FUNC ( \"add_end_condition\" , \"Valdor's Star Chef Ranking\" , 1 , 2.345 , 7 , 0 , \"\" ) "
      "FUNC ( \"add_end_condition\" , \"Awards\" , 0 , 3.0 , 0 , 0 , \"The Copper Pot\" ) "
      "FUNC ( \"add_end_condition\" , \"Awards\" , 0 , 4.0 , 0 , 0 , \"\" ) "
      "FUNC ( \"add_end_condition\" , \"No Such Goal\" , 0 , 1.0 , 0 , 0 , \"\" ) "
      "FUNC ( \"add_end_condition\" , \"Awards\" , 2 , 1.0 , 0 , 0 , \"\" ) }");
  frame(*root);
  // Of six calls four take effect. The argument after the name picks the list, 0 for winning and 1
  // for losing; the unknown goal and the list number 2 are dropped.
  ASSERT_EQ(game.win_goal_count, 3);
  ASSERT_EQ(game.lose_goal_count, 1);
  // 12.7 is rounded to 13 when this goal is added, while the ranking goal below keeps its
  // fraction.
  EXPECT_FLOAT_EQ(game.win_goals[0].target, 13.0f);
  EXPECT_EQ(game.win_goals[0].amount, 5);
  EXPECT_FLOAT_EQ(game.lose_goals[0].target, 2.345f);  // above 22: unscaled
  EXPECT_NE(game.win_goals[1].restaurant, 0);
  EXPECT_EQ(game.win_goals[2].restaurant, 0);
  // The target of the first Awards only, stored as given; a goal only list
  // 1 holds is found there.
  run_value("INT", "FUNC ( \"set_end_condition_para\" , \"Awards\" , 8.25 )");
  // A target set later is not rounded, so 8.25 stays. Two goals share the name Awards, and only
  // the first in the list is changed.
  EXPECT_FLOAT_EQ(game.win_goals[1].target, 8.25f);
  EXPECT_FLOAT_EQ(game.win_goals[2].target, 4.0f);
  run_value("INT", "FUNC ( \"set_end_condition_para\" , \"Valdor's Star Chef Ranking\" , 9.5 )");
  EXPECT_FLOAT_EQ(game.lose_goals[0].target, 9.5f);
  // Moved to the end, then deleted; a goal list 0 lacks is reported.
  run_value("INT", "FUNC ( \"move_end_condition\" , \"Number of Complaints\" , 0 )");
  // Moving closes the gap, so the list now runs Awards with 8.25, Awards with 4.0, Complaints. The
  // deletion that follows takes the first of them and leaves 4.0 in front.
  EXPECT_EQ(game.win_goals[2].goal, end_cond_res.find("Number of Complaints"));
  run_value("INT", "FUNC ( \"del_end_condition\" , \"Awards\" , 0 )");
  ASSERT_EQ(game.win_goal_count, 2);
  EXPECT_FLOAT_EQ(game.win_goals[0].target, 4.0f);
  kvtest::BoxRecorder boxes;
  run_value("INT", "FUNC ( \"del_end_condition\" , \"Valdor's Star Chef Ranking\" , 0 )");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Game::del_end_cond - End Condition not found");
  // The goal does exist, but in the losing list. The command looks only in the list it is given,
  // so it reports the miss and leaves the other list alone.
  EXPECT_EQ(game.lose_goal_count, 1);
  // List 5 does not exist, and the call must not fall back on list 0, where an Awards goal is
  // still waiting.
  run_value("INT", "FUNC ( \"del_end_condition\" , \"Awards\" , 5 )");
  EXPECT_EQ(game.win_goal_count, 2);
  game.free_end_conds();
  game.difficulty = difficulty;
}

// View mode 4 is the place view and 3 the city view. Mode names are taken in either case, and an
// unknown one leaves the view as it is.
TEST_F(ScriptFunc, ScriptPlaceSetViewModeShowsTheArenaAndTheCityAgain) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(sys.view_mode, 4);
  EXPECT_EQ(arena->name_id, place_name_res.search("Harbourton Arena"));
  const i16 city = city_view.city;
  auto back = compile("\"c\" { FUNC ( \"set_view_mode\" , \"CITY_VIEW\" ) FUNC ( \"set_view_mode\" , \"nowhere\" ) }");
  frame(*back);
  EXPECT_EQ(sys.view_mode, 3);
  // Going to a place and back must return to the same city.
  EXPECT_EQ(city_view.city, city);
}

// One script builds a scene with nearly each kind of thing a place can hold, two more move the
// decor, and a last one takes things out. The checks read the arena itself as well as the numbers
// the script got back.
TEST_F(ScriptFunc, ScriptPlaceBuildsTheSceneOfTheShownPlace) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  auto root = compile(
      "\"s\" { INT item INT who INT in INT out INT light INT curve INT decor INT sub\n"
      "FUNC ( \"set_floor_loc\" , 4 , 4 , \"stage\" ) FUNC ( \"set_floor_loc\" , 6 , 6 , 7 , 8 , \"stage\" )\n"
      "item = FUNC ( \"add_item\" , \"chair1\" , \"N\" , 20 , 20 )\n"
      "who = FUNC ( \"add_unit\" , \"CHEF_M\" , \"UNIQ_QUILLET\" , \"\" , 12 , 12 , 0 , \"\" , \"Jose Valdor\" )\n"
      "FUNC ( \"set_unit\" , who , 14 , 15 , 2 ) FUNC ( \"add_area\" , 3 , 10 , 10 , 16 , 16 )\n"
      "in = FUNC ( \"unit_is_in_area\" , who , 3 ) out = FUNC ( \"unit_is_in_area\" , who , 4 )\n"
      "light = FUNC ( \"add_light\" , \"nosuchlight\" , XYZ ( 0 , 0 , 100 ) , 0.0 , 1.0 , 300.0 , 1.0 , XYZ ( 1 , 1 , "
      "1 ) )\n"
      "curve = FUNC ( \"add_curve_straight\" , XYZ ( 0 , 0 , 0 ) , XYZ ( 100 , 0 , 0 ) )\n"
      "decor = FUNC ( \"add_decor\" , \"\" , \"FOUNTAIN1\" , XYZ ( 10 , 20 , 0 ) , 0.5 )\n"
      "FUNC ( \"set_player_unit\" , who ) FUNC ( \"set_place_view_mode\" , 1 ) EXIT }");
  EXPECT_EQ(place_frame(*root), kRunEndPass);
  EXPECT_EQ(arena->cell_code(4, 4), StoreyGrid::STAGE);
  EXPECT_NE(arena->cell_code(5, 5), StoreyGrid::STAGE);  // three arguments: one cell
  // Five arguments fill the rectangle from 6,6 to 7,8, and the far corner belongs to it.
  EXPECT_EQ(arena->cell_code(7, 8), StoreyGrid::STAGE);
  EXPECT_NE(var(*root, "item").as_int(), 0);
  const i32 unit = var(*root, "who").as_int();
  ASSERT_NE(unit, 0);
  EXPECT_EQ(unit_array[unit]->f.facing, 64);
  EXPECT_EQ(var(*root, "in").as_int(), 1);
  // Area 4 was never added. Asking for it gives 0, the same answer as standing outside.
  EXPECT_EQ(var(*root, "out").as_int(), 0);
  EXPECT_EQ(var(*root, "light").as_int(), 0);  // an unknown kind
  EXPECT_NE(var(*root, "curve").as_int(), 0);
  EXPECT_EQ(arena->player_unit, unit);
  // The decor moved by a vector, put at one, turned; the actor released.
  const u32 decor = u32(var(*root, "decor").as_int());
  ASSERT_NE(decor, 0u);
  auto adjust =
      compile("\"a\" { INT d INIT { d = " + std::to_string(decor) +
              " } FUNC ( \"adjust_decor\" , d , XYZ ( 1 , 2 , 3 ) ) FUNC ( \"adjust_decor\" , d , XYZ ( 1 , 2 , 3 ) ) "
              "FUNC ( \"adjust_decor\" , d , 0.25 ) FUNC ( \"adjust_decor\" , d , 7 ) EXIT }");
  place_frame(*adjust);
  Decor* d = decor_array[decor];
  // Without a last argument the change is added: 10 + 1 + 1 = 12 and 20 + 2 + 2 = 24. A FLOAT
  // turns the decor, 0.5 + 0.25 = 0.75, and the INT 7 is neither vector nor FLOAT and does
  // nothing.
  EXPECT_FLOAT_EQ(d->x, 12);
  EXPECT_FLOAT_EQ(d->y, 24);
  EXPECT_FLOAT_EQ(d->angle_x, 0.75f);
  // The extra 0 at the end makes the value absolute, so the decor stands at 5, 6, 7 and at an
  // angle of 2.0 whatever it had before.
  auto absolute =
      compile("\"b\" { FUNC ( \"adjust_decor\" , " + std::to_string(decor) +
              " , XYZ ( 5 , 6 , 7 ) , 0 ) FUNC ( \"adjust_decor\" , " + std::to_string(decor) + " , 2.0 , 0 ) EXIT }");
  place_frame(*absolute);
  EXPECT_FLOAT_EQ(d->x, 5);
  EXPECT_FLOAT_EQ(d->z, 7);
  EXPECT_FLOAT_EQ(d->angle_x, 2.0f);
  // Out again: the item, the unit, the curve; the area shrinks.
  auto out = compile(
      "\"o\" { INT in FUNC ( \"del_area\" , 3 , 0 , 0 , 60 , 60 ) in = FUNC ( \"unit_is_in_area\" , -1 , 3 ) "
      "FUNC ( \"del_unit\" , -1 ) FUNC ( \"del_item\" , " +
      std::to_string(var(*root, "item").as_int()) + " ) EXIT }");
  place_frame(*out);
  EXPECT_EQ(var(*out, "in").as_int(), 0);
  // The script passed -1 as the unit, which stands for the player's unit, and that was set to this
  // one by set_player_unit.
  EXPECT_TRUE(unit_array.is_deleted(unit));
}

// The first word is looked up first. If it is unknown the whole text stays as given. If it is
// known it gets its accented spelling, and the second word is kept only if it is known too, so
// Jose Nobody loses its last name. The byte \xe9 is the accented e in Latin-1.
TEST_F(ScriptFunc, ScriptPlaceAddUnitNamesByTheNameTable) {
  EXPECT_EQ(func_unit_display_name("Jose Valdor"), "Jos\xe9 Valdor");
  EXPECT_EQ(func_unit_display_name("Jose Nobody"), "Jos\xe9");
  EXPECT_EQ(func_unit_display_name("Nobody Jose"), "Nobody Jose");
  EXPECT_EQ(func_unit_display_name("Nobody"), "Nobody");
  EXPECT_EQ(func_unit_display_name("Jose"), "Jos\xe9");
}

TEST_F(ScriptFunc, ScriptScenarioSubplacesAndScriptNames) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  // The 0 in set_script_name stands for the place shown, another number for that subplace. The
  // extension .TXT is added by the command.
  auto root = compile(
      "\"p\" { INT sub sub = FUNC ( \"create_subplace\" ) FUNC ( \"set_script_name\" , \"BACKROOM\" , sub ) "
      "FUNC ( \"set_script_name\" , \"NAME\" , 0 ) FUNC ( \"goto_subplace\" , sub ) EXIT }");
  place_frame(*root);
  const i32 sub = var(*root, "sub").as_int();
  ASSERT_NE(sub, 0);
  EXPECT_STREQ(arena->script_name, "NAME.TXT");
  ASSERT_NE(place_view.get_place(), nullptr);
  // A subplace is known by its floor record, so the number the script got is the one the view now
  // shows.
  EXPECT_EQ(place_view.place_floor, sub);
  EXPECT_STREQ(place_view.get_place()->script_name, "BACKROOM.TXT");
  auto up = compile("\"u\" { FUNC ( \"goto_subplace\" , -1 ) FUNC ( \"set_script_name\" , \"ARENA1\" , 0 ) EXIT }");
  place_frame(*up);
  EXPECT_EQ(place_view.get_place(), arena);
  auto leave = compile("\"l\" { FUNC ( \"exit_place_view\" ) EXIT }");
  frame(*leave);
  EXPECT_EQ(sys.view_mode, 3);
  // With no place shown the commands do nothing and answer 0.
  const u16 shown = place_view.place_floor;
  // Set to 0 by hand to make a view without a place. It is put back before the last check, which
  // shows that the name X did not reach the arena.
  place_view.place_floor = 0;
  auto none = compile("\"n\" { INT s s = FUNC ( \"create_subplace\" ) FUNC ( \"set_script_name\" , \"X\" , 0 ) EXIT }");
  frame(*none);
  EXPECT_EQ(var(*none, "s").as_int(), 0);
  place_view.place_floor = shown;
  EXPECT_STREQ(arena->script_name, "ARENA1.TXT");
}

TEST_F(ScriptFunc, ClicksOnAnItemAndADecorOfThePlaceView) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  const i32 item = place_view.add_item("chair1", "N", 20, 20);
  const u32 decor = place_view.add_decor("", "FOUNTAIN1", Vector3(900, 900, 0), 0);
  ASSERT_NE(item, 0);
  ASSERT_NE(decor, 0u);
  // Has to come before the picks: they work on the view's actors, and the checks below ask for the
  // chair's actor.
  place_view.pre_render();
  const std::string text = "\"c\" { INT a INT b INT c a = FUNC ( \"item_is_clicked\" , " + std::to_string(item) +
                           " ) b = FUNC ( \"decor_is_clicked\" , " + std::to_string(decor) +
                           " ) c = FUNC ( \"item_is_clicked\" , 0 ) }";
  auto root = compile(text);
  i32 sx = 0, sy = 0;
  ASSERT_NE(place_view.view3d, nullptr);
  ASSERT_NE(item_array[item]->actor, 0);
  ASSERT_NE(view_actor_list[item_array[item]->actor], nullptr);
  Item* chair = item_array[item];
  // Aims 20 above the chair's foot, so that the camera turns to its body and not to the floor
  // under it.
  ASSERT_TRUE(screen_of(chair, Vector3(chair->x, chair->y, chair->z + 20), sx, sy));
  press_at(sx, sy);
  place_frame(*root);
  // The script has no WAIT and runs through in each frame, so the same root answers afresh for
  // each click.
  EXPECT_EQ(var(*root, "a").as_int(), 1);
  EXPECT_EQ(var(*root, "b").as_int(), 0);
  EXPECT_EQ(var(*root, "c").as_int(), 0);
  // Turns the camera away from the chair to the decor, so the point has to be looked for again.
  ASSERT_TRUE(screen_of(decor_array[decor], Vector3(900, 900, 20), sx, sy));
  press_at(sx, sy);
  place_frame(*root);
  EXPECT_EQ(var(*root, "a").as_int(), 0);
  EXPECT_EQ(var(*root, "b").as_int(), 1);
  // The click counts only in its frame.
  no_press();
  place_frame(*root);
  EXPECT_EQ(var(*root, "b").as_int(), 0);
  // The item is taken out, as the arena stays in use by later tests.
  place_view.del_item(item);
}

// Only a seated unit is marked. The frames are run one by one to follow the arrow and the key hint
// as the unit sits, stays seated and stands up.
TEST_F(ScriptFunc, UnitIsClickedMarksASeatedUnitWithOneArrowAndOneKey) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  const i32 who = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 30, 30, 0, "", "q");
  ASSERT_NE(who, 0);
  Unit* unit = unit_array[who];
  const std::string text = "\"u\" { INT r r = FUNC ( \"unit_is_clicked\" , " + std::to_string(who) + " ) }";
  auto root = compile(text);
  no_press();
  place_frame(*root);  // standing: no arrow
  u32 arrow = 0;
  char hand = 0;
  EXPECT_FALSE(unit->find_carried_item(87, arrow, hand));
  unit->f.flags |= Unit::kSeated;
  place_frame(*root);
  // The second frame with the unit still seated must find the arrow of the first and not add
  // another, which the count below checks.
  place_frame(*root);
  ASSERT_TRUE(unit->find_carried_item(87, arrow, hand));
  i32 arrows = 0;
  for (i32 i = 1; i <= item_array.size(); ++i)
    if (!item_array.is_deleted(i) && item_array[i]->carrier == who && item_array[i]->as_marker()) ++arrows;
  EXPECT_EQ(arrows, 1);
  EXPECT_NE(game_event_sys.find_event(who, 2), 0);
  // Being marked is not being clicked: there was no press, so the answer stays 0.
  EXPECT_EQ(var(*root, "r").as_int(), 0);
  const ColorRGBA colour = item_array[i32(arrow)]->as_marker()->colour;
  // Green tells the player that the unit can be spoken to now, red that it cannot be interrupted;
  // both are half transparent.
  EXPECT_EQ(colour, unit->can_interrupt() ? ColorRGBA(0, 255, 0, 128) : ColorRGBA(255, 0, 0, 128));
  // Stood up again: the arrow and the key go.
  unit->f.flags &= u8(~Unit::kSeated);
  place_frame(*root);
  EXPECT_TRUE(item_array[i32(arrow)]->flags & Item::kRemoving);  // fading out
  EXPECT_EQ(game_event_sys.find_event(who, 2), 0);
  // No unit of that number: nothing, 0.
  auto none = compile("\"n\" { INT r r = FUNC ( \"unit_is_clicked\" , 30000 ) }");
  place_frame(*none);
  EXPECT_EQ(var(*none, "r").as_int(), 0);
  place_view.del_unit(who);
}

// Records the speeds asked for through the panels seam. The recorder does not change sys.speed, so
// the test sets it by hand to play the part of the speed in force.
TEST_F(ScriptFunc, ScriptScenarioGameSpeedIsRememberedAndRestored) {
  RecordingPanelsApi panels;
  std::vector<std::pair<i32, i32>> asked;
  panels.on_set_game_speed = [&](i32 level, i32 flag) { asked.emplace_back(level, flag); };
  SeamSwap<PanelsApi> swap{panels_api, install_panels_api, panels};
  const i16 speed = sys.speed;
  auto set4 = compile("\"s\" { FUNC ( \"set_game_speed\" , 4 ) }");
  auto set0 = compile("\"z\" { FUNC ( \"set_game_speed\" , 0 ) }");
  auto restore = compile("\"r\" { FUNC ( \"restore_game_speed\" ) }");
  sys.speed = 2;  // level 2
  frame(*set4);
  frame(*restore);
  frame(*restore);
  // set_game_speed notes the level in force before it asks for its own. Restoring does not use the
  // note up, so a second restore asks for level 2 again.
  EXPECT_EQ(asked, (std::vector<std::pair<i32, i32>>{{4, 0}, {2, 0}, {2, 0}}));
  asked.clear();
  sys.speed = 4;  // level 3, paused by 0
  frame(*set0);
  frame(*restore);
  // The remembered value is the level and not the raw speed: sys.speed 4 comes back as level 3.
  EXPECT_EQ(asked, (std::vector<std::pair<i32, i32>>{{0, 0}, {3, 0}}));
  asked.clear();
  sys.speed = 0;  // paused: nothing to restore
  frame(*set4);
  frame(*restore);
  EXPECT_EQ(asked, (std::vector<std::pair<i32, i32>>{{4, 0}}));
  sys.speed = speed;
}

TEST_F(ScriptFunc, ScriptPlaceTheArenaScriptStagesTheArena) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  // Read relative to the working directory, which is the demo data. The variable names and cells
  // checked below come from this script, so a change there has to be followed here.
  std::ifstream file("SCRIPT/RPG/ARENA1.TXT", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  auto root = compile(text.str());
  place_frame(*root);
  EXPECT_NE(var(*root, "judges").as_int(), 0);
  const i32 host = var(*root, "host").as_int(), rival = var(*root, "rival").as_int();
  ASSERT_NE(host, 0);
  ASSERT_NE(rival, 0);
  EXPECT_EQ(unit_array[host]->cell_x(), 86);
  EXPECT_EQ(unit_array[host]->cell_y(), 99);
  EXPECT_EQ(unit_array[rival]->cell_x(), 106);
  // Lit by a key from above and a fill of its own, whatever other scenes left on.
  for (const auto [light, type] :
       {std::pair{"key_light", Light3D::kDirectional}, std::pair{"fill_light", Light3D::kAmbient}}) {
    // The script's variables hold light numbers, which light_of turns into the light, or null when
    // there is none.
    Light3D* l = place_view.light_of(var(*root, light).as_int());
    ASSERT_NE(l, nullptr) << light;
    EXPECT_EQ(l->type, type) << light;
    EXPECT_GT(l->intensity, 0.3f) << light;
  }
  EXPECT_NE(var(*root, "fountain").as_int(), 0);
  EXPECT_NE(var(*root, "sweep").as_int(), 0);
  EXPECT_EQ(arena->cell_code(95, 95), StoreyGrid::STAGE);
  EXPECT_NE(var(*root, "hall").as_int(), 0);  // the hall's floor and stage
  auto areas = compile("\"a\" { INT on INT judged INIT { on = FUNC ( \"unit_is_in_area\" , " + std::to_string(host) +
                       " , 1 ) judged = FUNC ( \"unit_is_in_area\" , " + std::to_string(host) + " , 2 ) } }");
  place_frame(*areas);
  EXPECT_EQ(var(*areas, "on").as_int(), 0);  // beside the stage
  EXPECT_EQ(var(*areas, "judged").as_int(), 0);
  // Shows that the 0 for area 1 above means that the host stands outside it and not that the area
  // is missing.
  EXPECT_NE(arena->get_area(1), nullptr);
  // The script adds its people each time it is run, so they are removed before another test stages
  // the arena again.
  place_view.del_unit(host);
  place_view.del_unit(rival);
}

// The arena as ARENA1.TXT stages it, drawn by the place view: the judges'
// table shows at the pixel its top projects to, the hall's floor beside it
// (the arena decor the script puts in).
TEST_F(ScriptFunc, ScriptPlaceTheStagedArenaShowsTheJudgesTable) {
  if (!sys3d.device) GTEST_SKIP() << "no device";
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  const std::vector<unsigned char> text = kvtest::read_file("SCRIPT/RPG/ARENA1.TXT");
  auto root = compile(std::string(text.begin(), text.end()));
  place_frame(*root);
  const i32 judges = var(*root, "judges").as_int();
  // The script's variable is an item set and not an item. The table is found as the first item of
  // that set that stands on the arena's floor.
  const Item* table = nullptr;
  for (i32 i = 1; i <= item_array.size() && !table; ++i)
    if (!item_array.is_deleted(i) && item_array[i]->item_set == judges &&
        item_array[i]->floor_recno == arena->floor_recno)
      table = item_array[i];
  ASSERT_NE(table, nullptr);

  // A background the scene can be told from. The comparisons mask it to its low 24 bits to leave
  // out the alpha.
  constexpr D3DCOLOR kClear = 0xFF0000FFu;
  VgaBuf colour, depth;
  colour.attach(sys3d.back_buffer);
  depth.attach(sys3d.depth_surface);
  View3D& v = *place_view.view3d;
  // A cell is 16 units wide, so this is 16 units in from the corner of the table's first cell, at
  // a height of 30.
  const D3DVECTOR top{float(table->x1 * 16 + 16), float(table->y1 * 16 + 16), 30};
  Camera3D c;
  v.get_camera(&c);
  c.x = top.x, c.y = top.y, c.z = 0;
  // Close to a right angle, so the camera looks almost straight down and nothing in front hides
  // the table.
  c.v_dir = 1.5f;
  c.dist = 900;
  v.set_camera(&c);
  // The viewport's last row and column are included, hence width and height less one.
  v.set_viewport(&colour, &depth, 0, 0, i32(video_config.width) - 1, i32(video_config.height) - 1);
  v.set_clear(1, 1, kClear);
  // The camera is 900 away; the draw distances are raised far past that so that nothing is left
  // out for being too far.
  v.default_draw_distance = 20000;
  v.person_draw_distances[0] = v.person_draw_distances[1] = 20000;
  place_view.render();
  place_view.render();
  i32 x = 0, y = 0;
  float z = 0;
  ASSERT_TRUE(v.project_point(top, &x, &y, &z));
  EXPECT_NE(kvtest::back_buffer_pixel(x, y), kClear & 0xFFFFFF) << x << "," << y;
  ASSERT_TRUE(v.project_point(D3DVECTOR{top.x + 200, top.y + 120, 0}, &x, &y, &z));
  const u32 hall = kvtest::back_buffer_pixel(x, y);
  EXPECT_NE(hall, kClear & 0xFFFFFF) << x << "," << y;
  // The clear colour is bluer than it is red as well, so this says something about the floor only
  // together with the check above that the pixel is not the background.
  EXPECT_GT(hall & 0xFF, (hall >> 16) & 0xFF) << std::hex << hall;  // the floor's dark blue
  // The buffers are attached to the device's own surfaces and have to let go of them before the
  // test ends.
  colour.release();
  depth.release();
  place_view.del_unit(var(*root, "host").as_int());
  place_view.del_unit(var(*root, "rival").as_int());
}

TEST_F(ScriptFunc, ScriptPlaceCarriedItemsSetsCurvesLightsAndShadows) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  const i32 who = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 30, 30, 0, "", "q");
  ASSERT_NE(who, 0);
  const std::string u = std::to_string(who);
  auto root =
      compile("\"i\" { INT set INT bez INT light FUNC ( \"set_unit_item\" , " + u +
              " , \"MARKER\" , 1 , 9 ) FUNC ( \"set_unit_item\" , " + u +
              " , \"NO_SUCH_TYPE\" , 0 , 9 ) set = FUNC ( \"add_set\" , \"TABLE4\" , \"S\" , 40 , 40 )\n"
              "bez = FUNC ( \"add_curve_bezier\" , XYZ ( 0 , 0 , 0 ) , XYZ ( 1 , 0 , 0 ) , XYZ ( 2 , 1 , 0 ) , "
              "XYZ ( 3 , 1 , 0 ) )\n"
              "light = FUNC ( \"add_light\" , \"point\" , XYZ ( 1 , 2 , 3 ) , 0.0 , 0.0 , 100.0 , 1.0 , "
              "XYZ ( 9 , 8 , 7 ) )\n"
              "FUNC ( \"decorinfo_set_shadow\" , \"\" , \"FOUNTAIN1\" , 3 , 260 )\n"
              "FUNC ( \"load_floor_map\" , \"..\\\\ARENA.FLM\" ) FUNC ( \"load_floor_map\" , \"C:ARENA.FLM\" ) EXIT }");
  place_frame(*root);  // the refused floor maps raise nothing
  Unit* unit = unit_array[who];
  u32 item = 0;
  char hand = 0;
  ASSERT_TRUE(unit->find_carried_item(87, item, hand));
  // The 1 in set_unit_item is the left hand.
  EXPECT_EQ(hand, 'l');
  EXPECT_NE(var(*root, "set").as_int(), 0);
  EXPECT_NE(var(*root, "bez").as_int(), 0);
  const i32 light = var(*root, "light").as_int();
  ASSERT_NE(place_view.light_of(light), nullptr);
  // The light's last vector is its colour, 0 to 255 for each part, and the alpha is filled in as
  // full.
  EXPECT_EQ(place_view.light_of(light)->color, ColorRGBA(9, 8, 7, 255));
  DecorInfo* info = decor_info_array.find("FOUNTAIN1", DecorInfoArray::kDefaultFolder);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->init_bytes[0], 3);
  // 260 is 256 + 4, so the low byte kept is 4.
  EXPECT_EQ(info->init_bytes[1], 4);  // the low byte
  auto out = compile("\"o\" { FUNC ( \"unset_unit_item\" , " + u + " , 0 ) FUNC ( \"del_light\" , " +
                     std::to_string(light) + " ) FUNC ( \"del_set\" , " + std::to_string(var(*root, "set").as_int()) +
                     " ) FUNC ( \"del_curve\" , " + std::to_string(var(*root, "bez").as_int()) + " ) EXIT }");
  place_frame(*out);
  // An item taken from a unit may fade out first, so either it is no longer found or it is marked
  // as being removed.
  EXPECT_TRUE(!unit->find_carried_item(87, item, hand) || (item_array[i32(item)]->flags & Item::kRemoving));
  EXPECT_EQ(place_view.light_of(light), nullptr);
  place_view.del_unit(who);
}

TEST_F(ScriptFunc, ScriptScenarioTheShownPlacesContest) {
  Place* arena = show_arena();
  ASSERT_NE(arena, nullptr);
  RecordingMinigameApi games;
  // The handlers hold phase and named by reference, so setting phase in the loop changes what the
  // next frame of the script is told.
  i32 phase = 0;
  std::vector<std::pair<i32, std::string>> named;
  games.on_contest_named = [](i32) { return true; };
  games.on_contest_phase = [&](i32) { return phase; };
  games.on_set_contest_file_name = [&](i32 b, const char* n) { named.emplace_back(b, n); };
  SeamSwap<MinigameApi> swap{minigame_api, install_minigame_api, games};
  // The arena must have a contest number for the commands to ask about. One is lent if there is
  // none, and the old value goes back at the end.
  const i32 contest = arena->cook_cont;
  arena->cook_cont = contest ? contest : 1;
  auto root =
      compile("\"c\" { INT s INT e s = FUNC ( \"cook_cont_has_started\" ) e = FUNC ( \"cook_cont_has_ended\" ) }");
  // A contest has started from phase 2 on and has ended in phase 5, where both answers are 1. In
  // phase 6, as in 0 and 1, neither holds.
  const struct {
    i32 phase, started, ended;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {4, 1, 0}, {5, 1, 1}, {6, 0, 0}};
  for (const auto& c : cases) {
    phase = c.phase;
    place_frame(*root);
    EXPECT_EQ(var(*root, "s").as_int(), c.started) << c.phase;
    EXPECT_EQ(var(*root, "e").as_int(), c.ended) << c.phase;
  }
  auto name = compile("\"n\" { FUNC ( \"set_cook_cont_file_name\" , \"Final\" ) EXIT }");
  place_frame(*name);
  EXPECT_EQ(named, (std::vector<std::pair<i32, std::string>>{{arena->building, "Final.TXT"}}));
  arena->cook_cont = contest;
}

// The restaurant twin of the arena test: the script is run for the game and not for a place, and
// then a seated unit is marked only while city_view.adventure_mode is on.
TEST_F(ScriptFunc, UnitIsClickedInARestaurantNeedsTheAdventureFlag) {
  Floor* storey = nullptr;
  for (i32 i = 1; i <= floor_array.size() && !storey; ++i)
    if (Floor* f = floor_array[i]; f && !f->as_place()) storey = f;
  ASSERT_NE(storey, nullptr) << "the demo world has restaurant storeys";
  const i32 who = unit_array.add(kUnitChef);
  ASSERT_NE(who, 0);
  Unit* unit = unit_array[who];
  unit->init(kUnitChef, storey->floor_recno, 2, 2, UnitLook{});
  // Kept so that the seated bit can be taken off again exactly, whatever else was set when the
  // chef was made.
  const u8 flags = unit->f.flags;
  unit->f.flags |= Unit::kSeated;
  auto root = compile("\"u\" { INT r r = FUNC ( \"unit_is_clicked\" , " + std::to_string(unit->f.record_no) + " ) }");
  u32 arrow = 0;
  char hand = 0;
  city_view.adventure_mode = 0;
  frame(*root);
  // The chef is seated already, so it is the mode alone that keeps the arrow and the key away.
  EXPECT_FALSE(unit->find_carried_item(87, arrow, hand));
  EXPECT_EQ(game_event_sys.find_event(unit->f.record_no, 2), 0);
  city_view.adventure_mode = 1;
  frame(*root);
  EXPECT_TRUE(unit->find_carried_item(87, arrow, hand));
  EXPECT_NE(game_event_sys.find_event(unit->f.record_no, 2), 0);
  unit->f.flags = flags;
  frame(*root);  // stood up: the arrow fades and the key goes
  EXPECT_EQ(game_event_sys.find_event(unit->f.record_no, 2), 0);
  city_view.adventure_mode = 0;
  // Deleted last, because the frame before still needs the unit to take its key hint down.
  unit_array.del(who);
}

}  // namespace
