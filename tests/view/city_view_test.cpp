// The city view object on Harbourton: moving to the city and to a storey,
// entering and leaving, the tool change, closing the panels, the kept
// clock, and the view focus and the shell's seam after every move.
#include <algorithm>
#include <cmath>
#include <limits>

#include "api/script_api.h"
#include "core/game_config.h"
#include "core/view_focus.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/animation_res.h"
#include "game/tables/city_res.h"
#include "mesh/anim_def.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "view/view_fixture.h"
#include "view/view_link.h"
#include "world/firm/floor.h"

namespace {

using viewtest::CityViewSuite;

// Fixture for tests that drive the global city_view and then read the outcome back through
// view_focus() and a ViewLink, so a move counts as correct only when the view, the focus and the
// shell's seam agree. Everything it touches besides the link is shared global state, so a test
// that changes globals such as the clock or the configuration has to put them back itself.
class CityViewTest : public CityViewSuite {
 protected:
  CityViewTest() : CityViewSuite("city_view") {}

  // What the view focus and the shell's seam must answer after a move.
  void expect_focus_matches() {
    const ViewFocus& f = view_focus();
    EXPECT_EQ(f.city, city_view.city);
    EXPECT_EQ(f.storey, city_view.storey);
    Firm* firm = city_view.get_viewed_firm();
    // The focus names a restaurant only when a firm is viewed and a storey is set. With storey 0
    // the expected value is 0, even if a building is still recorded.
    EXPECT_EQ(f.restaurant, firm && city_view.storey ? firm->record_no : 0);
    EXPECT_TRUE(f.city_3d_view);
    EXPECT_EQ(f.camera, city_view.installed_camera());
    // Both pointer checks compare addresses: the link has to hand out the view's own walk and the
    // global 3D view, because a copy with equal contents would miss later changes.
    EXPECT_EQ(link.contest_walk(), &city_view.walk);
    EXPECT_EQ(link.city_view3d(), &world_view3d);
  }

  ViewLink link;
};

TEST_F(CityViewTest, SetUpReadsTheDefaultCameraAndClips) {
  ASSERT_TRUE(city_view.is_initialised());
  const Camera3D& c = *city_view.default_camera;
  EXPECT_FLOAT_EQ(c.x, 4096);
  EXPECT_FLOAT_EQ(c.h_dir, 3.14159f);
  EXPECT_FLOAT_EQ(c.dist, 3000);
  EXPECT_EQ(city_view.wall_mode, 2);
  EXPECT_EQ(city_view.walk.arrival, 1);  // input enabled
  EXPECT_EQ(world_view3d.near, 16);
  EXPECT_EQ(world_view3d.far_perspective, 16385);
  // What fades by distance draws as far as the view sees, and follows the
  // shell's far distance.
  EXPECT_EQ(world_view3d.default_draw_distance, 16385);
  EXPECT_EQ(world_view3d.person_draw_distances[0], 16385);
  // One call has to move three values together, the far clip and both kinds of draw distance, here
  // from 16385 to 10923.
  link.set_far_distance(10923);
  EXPECT_EQ(world_view3d.far_perspective, 10923);
  EXPECT_EQ(world_view3d.default_draw_distance, 10923);
  EXPECT_EQ(world_view3d.person_draw_distances[1], 10923);
  EXPECT_EQ(city_view.current_mode().get(), 0);
}

// An emptied light list serves as the marker. If the second set_city loaded the lights again, the
// count would rise above 0, so a count of 0 shows the scene was left as it was.
TEST_F(CityViewTest, SetCityWithTheShownCityNeitherReloadsLightsNorPreparesAgain) {
  city_view.set_city(record);
  city_view.enter();
  Scene* scene = city().get_scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_GT(scene->get_light_count(), 0);
  expect_focus_matches();

  // Mode, building and storey are moved off zero first, so the zeros checked after set_city show a
  // real reset and not values that never changed.
  city_view.set_view_mode(ViewMode(1));
  city_view.building = 3, city_view.storey = 2;
  scene->remove_all_lights();
  city_view.set_city(record);
  EXPECT_EQ(city_view.current_mode().get(), 0);
  EXPECT_EQ(city_view.building, 0);
  EXPECT_EQ(city_view.storey, 0);
  EXPECT_EQ(scene->get_light_count(), 0);  // the same city keeps what it had
  EXPECT_EQ(world_view3d.scene, scene);
  expect_focus_matches();
}

TEST_F(CityViewTest, EnterTwiceSetsUpOnceAndLeaveNeedsEntryOrForce) {
  city_view.set_city(record);
  city_view.enter();
  Scene* scene = city().get_scene();
  scene->remove_all_lights();
  city_view.enter();
  EXPECT_EQ(scene->get_light_count(), 0);
  EXPECT_TRUE(city_view.is_entered());

  city_view.leave(false, false);
  EXPECT_FALSE(city_view.is_entered());
  // The new actor is linked into a sector as a probe for the release. The view has already been
  // left here, so an unforced leave must keep the slot filled, while the forced one must empty it.
  const i32 slot = view_actor_list.add(nullptr);
  SceneSector* sector = scene->add_sector();
  const float bounds[6] = {0, 0, 0, 100, 100, 100};
  sector->init(bounds);
  sector->add_actor(view_actor_list[slot]);
  city_view.leave(false, false);
  EXPECT_NE(view_actor_list[slot], nullptr);  // not entered: nothing happens
  // The first argument forces the release without an entry. The actor must also come off its
  // sector's list, otherwise the sector would keep a pointer to an actor that is gone.
  city_view.leave(true, false);
  EXPECT_EQ(view_actor_list[slot], nullptr);
  // The released actor is off its sector's list too.
  EXPECT_EQ(sector->get_first_actor(), nullptr);
  EXPECT_EQ(sector->get_last_actor(), nullptr);
}

// The event scripts' side of entering and leaving.
class EventListLog : public SilentScriptApi {
 public:
  void start_event_list() override { ++started; }
  void free_event_list() override { ++freed; }
  int started = 0, freed = 0;
};

TEST_F(CityViewTest, EnteringKeepsTheInteriorSetsStartsTheEventsAndKeepsTheEconomy) {
  animation_res.init();
  EventListLog events;
  // Locals are destroyed in reverse order, so the swap goes away while the log it refers to still
  // exists. Keep the log declared first.
  SeamSwap<ScriptApi> events_swap{script_api, install_script_api, events};
  economy.init();
  // The offset of 0.7 tells a kept index from one put back to default_index, which entering could
  // otherwise do unnoticed when it reads the economy's constants again.
  const float drifted = Economy::default_index + 0.7f;
  economy.index = drifted;
  // The sets are expected at the end of the clip list, in a fixed order. With 4 clips before, they
  // would take indexes 4, 5 and 6 and the count would be 7, and leaving brings it back to 4.
  const i32 before = game.anim_clip_count();
  city_view.set_city(record);
  city_view.enter();
  ASSERT_EQ(game.anim_clip_count(), before + 3);
  const char* sets[] = {"AdultInt", "ChefCook", "ChefInt"};
  for (i32 i = 0; i < 3; ++i) EXPECT_STREQ(game.anim_clip(before + i)->name, sets[i]);
  EXPECT_EQ(events.started, 1);
  EXPECT_EQ(economy.index, drifted);  // the constants read again, the index kept
  city_view.leave(false, false);
  EXPECT_EQ(game.anim_clip_count(), before);
  EXPECT_EQ(events.freed, 1);
  animation_res.deinit();
  // Cities 5 to 8 of the CITY table leave the sets alone.
  for (i32 id : {1, 2, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(CityView::uses_interior_sets(id), id < 5 || id > 8) << id;
}

TEST_F(CityViewTest, MovesToAStoreyAndBack) {
  Firm* firm = some_firm();
  ASSERT_NE(firm, nullptr);
  city_view.set_city(record);
  city_view.enter_firm_floor(firm->record_no, 1);
  EXPECT_EQ(city_view.building, firm->record_no);
  // The storey field holds the floor's record number, not the position 1 passed to
  // enter_firm_floor, so the expected value goes through get_floor.
  EXPECT_EQ(city_view.storey, firm->get_floor(1)->floor_recno);
  EXPECT_EQ(city_view.current_mode().get(), 1);
  EXPECT_EQ(firm->interior_shown, 1);
  EXPECT_EQ(view_focus().restaurant, firm->record_no);
  EXPECT_TRUE(link.shows_firm_interior(&world_view3d));
  expect_focus_matches();

  // The city is the same one as before, yet the call still has to clear the firm's interior_shown
  // flag and the restaurant in the focus. Skipping the scene reload must not skip this part.
  city_view.set_city(record);
  EXPECT_EQ(firm->interior_shown, 0);
  EXPECT_EQ(view_focus().restaurant, 0);
  EXPECT_FALSE(link.shows_firm_interior(&world_view3d));
  expect_focus_matches();

  // Names that find nothing move nothing.
  EXPECT_EQ(city_view.goto_firm_by_name(nullptr, 1), 0);
  EXPECT_EQ(city_view.goto_firm_by_name("No Such Place", 1), 0);
  EXPECT_EQ(city_view.goto_city(""), 0);
  EXPECT_EQ(city_view.goto_city("Nowhere At All"), 0);
  const char* name = city_res[city().city_res_id].name;
  EXPECT_EQ(city_view.goto_city(name), record);
}

TEST_F(CityViewTest, ViewModeChanges) {
  city_view.set_city(record);
  // The current mode again changes nothing, the previous mode included.
  city_view.set_view_mode(ViewMode(1));
  // After 1, 3 and 3 again the previous mode must still be 1. If the repeated call were recorded
  // as a change, it would be 3 and the way back would be lost.
  city_view.set_view_mode(ViewMode(3));
  city_view.set_view_mode(ViewMode(3));
  EXPECT_EQ(city_view.previous_mode().get(), 1);

  // Leaving room adjustment gives back the wall mode it began with.
  city_view.wall_mode = 2;
  // Entering mode 9 keeps the wall mode of that moment, 2. The 0 written while inside is
  // temporary, and the change to mode 1 brings the 2 back.
  city_view.set_view_mode(ViewMode(9));
  city_view.wall_mode = 0;
  city_view.set_view_mode(ViewMode(1));
  EXPECT_EQ(city_view.wall_mode, 2);
  EXPECT_EQ(view_focus().city, record);

  // The editor modes clip nearer and further; back in the game, the game's.
  city_view.set_view_mode(ViewMode(12));
  EXPECT_EQ(world_view3d.near, 8);
  EXPECT_EQ(world_view3d.far_perspective, 32768);
  // Going from one editor mode straight to another must not pass through the game's clipping, so
  // near stays at 8 until mode 2 is set.
  city_view.set_view_mode(ViewMode(14));
  EXPECT_EQ(world_view3d.near, 8);
  city_view.set_view_mode(ViewMode(2));
  EXPECT_EQ(world_view3d.near, 16);
  EXPECT_EQ(world_view3d.far_perspective, 16385);

  // Leaving the view resets the tool to its family's base mode.
  city_view.enter();
  city_view.set_view_mode(ViewMode(5));
  city_view.leave(false, false);
  EXPECT_EQ(city_view.current_mode().get(), 1);
}

TEST_F(CityViewTest, CloseInterfacesKeepsDialoguesUnlessAsked) {
  using P = CityPanelClose;
  const P dialogue_steps[] = {P::customer_dialog_panel, P::customer_dialog_select_chef_panel, P::buy_ingredients_panel,
                              P::recipe_menu_contest};
  // This looks only for presence, so the order of closing is checked separately through the first
  // and last entries of the list.
  auto has = [&](P p) { return std::find(panels.closed.begin(), panels.closed.end(), p) != panels.closed.end(); };

  link.close_city_interfaces(1, 1, 0);  // the hotkeys' form
  EXPECT_TRUE(has(P::mini_map));
  EXPECT_TRUE(has(P::restaurant_panel));
  EXPECT_FALSE(has(P::restaurant_panel_city_mode));
  for (P p : dialogue_steps) EXPECT_FALSE(has(p));
  EXPECT_EQ(panels.closed.front(), P::option_menu);
  EXPECT_EQ(panels.closed.back(), P::popup_windows);
  // The registration panel is closed twice, as the order has it.
  EXPECT_EQ(std::count(panels.closed.begin(), panels.closed.end(), P::cook_cont_reg_panel), 2);

  // The recorded list grows with each call, so it is emptied before the second form. That form
  // closes the four dialogue panels too, which makes recipe_menu_contest the last entry in place
  // of popup_windows.
  panels.closed.clear();
  link.close_city_interfaces(0, 0, 1);
  EXPECT_FALSE(has(P::mini_map));
  EXPECT_FALSE(has(P::restaurant_panel));
  EXPECT_TRUE(has(P::restaurant_panel_city_mode));
  for (P p : dialogue_steps) EXPECT_TRUE(has(p));
  EXPECT_EQ(panels.closed.back(), P::recipe_menu_contest);
}

TEST_F(CityViewTest, TheClockIsKeptWhileAnotherViewRuns) {
  // This copies only the GameClockRecord part of the clock, which is why the restoring assignment
  // at the end casts to the same type. The checks in between are EXPECT, which do not return
  // early, so the restoring lines are reached even after a failed check.
  const GameClockRecord before = game_clock;
  const u32 saved_switch = game_config.clock_restore_switch;
  const u32 saved_game_ms = sys.game_ms;
  const i16 saved_speed = sys.speed;

  EXPECT_FALSE(city_view.restore_clock());  // nothing saved: nothing changes

  sys.speed = 4;
  sys.game_ms = 5000;
  game_clock.minute = 600;
  game_clock.skipping_allowed = 0;
  city_view.save_clock();
  EXPECT_EQ(panels.kept, 4);
  game_clock.minute = 700;
  game_clock.skipping_allowed = 1;
  sys.game_ms = 9000;
  // The switch decides whether restore_clock writes the kept values back. With it set, the minute
  // goes from 700 to 600, game_ms from 9000 to 5000, and speed 4 is handed to the panels.
  game_config.clock_restore_switch = 1;
  EXPECT_TRUE(city_view.restore_clock());
  EXPECT_EQ(game_clock.minute, 600);
  EXPECT_EQ(game_clock.skipping_allowed, 1);  // the last byte keeps its value
  EXPECT_EQ(sys.game_ms, 5000u);
  EXPECT_EQ(panels.speeds_set, std::vector<i32>{4});
  // A restore uses up the saved record, so a second call without a new save returns false.
  EXPECT_FALSE(city_view.restore_clock());

  // Without the switch the clock runs on.
  city_view.save_clock();
  game_clock.minute = 800;
  game_config.clock_restore_switch = 0;
  // The result says that a saved record was there, not that it was applied: with the switch at 0
  // the call returns true and the minute stays at 800.
  EXPECT_TRUE(city_view.restore_clock());
  EXPECT_EQ(game_clock.minute, 800);

  static_cast<GameClockRecord&>(game_clock) = before;
  game_config.clock_restore_switch = saved_switch;
  sys.game_ms = saved_game_ms;
  sys.speed = saved_speed;
}

TEST_F(CityViewTest, TheShellsCameraMoveStartsFromTheInstalledCamera) {
  city_view.set_city(record);
  const Camera3D from = city_view.installed_camera();
  const float target[3] = {from.x + 50, from.y, from.z - 300};
  link.start_camera_move(target);
  EXPECT_TRUE(link.camera_moving());
  EXPECT_EQ(city_view.cam_man->from, from);
  // The expected end camera starts as a copy of the installed one because the move takes only a
  // position. Angles and distance must carry over, and y needs no assignment since the target
  // repeats it.
  Camera3D to = from;
  to.x = target[0], to.z = target[2];
  EXPECT_EQ(city_view.cam_man->to, to);
  city_view.cam_man->finish_move();
  EXPECT_FALSE(link.camera_moving());
}

}  // namespace

namespace {

TEST_F(CityViewTest, SavedStateGivesTheMovesDestinationAndRefusesBadValues) {
  Firm* firm = some_firm();
  ASSERT_NE(firm, nullptr);
  city_view.set_city(record);
  Camera3D to = city_view.installed_camera();
  to.x += 1000;
  city_view.cam_man->start_move(city_view.installed_camera(), to);
  city_view.cam_man->duration = 2500;
  EXPECT_EQ(city_view.saved_state().camera, to);  // the destination while moving

  CityViewState good = city_view.saved_state();
  good.building = i16(firm->record_no);
  good.storey = i16(firm->get_floor(1)->floor_recno);
  good.wall_mode = 0;
  const float nan = std::nanf("");
  struct Bad {
    const char* what;
    void (*spoil)(CityViewState&);
  };
  // Each row spoils one field of a state that is otherwise valid, so a refusal can come only from
  // that field.
  const Bad bad[] = {
      {"city", [](CityViewState& s) { s.city = 999; }},
      {"negative city", [](CityViewState& s) { s.city = -1; }},
      {"occupier", [](CityViewState& s) { s.building = 30000; }},
      {"storey", [](CityViewState& s) { s.storey = 30000; }},
      {"room", [](CityViewState& s) { s.room = 30000; }},
      {"wall mode", [](CityViewState& s) { s.wall_mode = 3; }},
      {"camera", [](CityViewState& s) { s.camera.dist = std::numeric_limits<float>::infinity(); }},
  };
  for (const Bad& b : bad) {
    CityViewState s = good;
    b.spoil(s);
    EXPECT_FALSE(city_view.restore_saved_state(s)) << b.what;
    // The good state carries another storey and wall mode 0, so finding 0 and 2 here shows that a
    // refused state is not partly applied. All fields have to be checked before the first one is
    // written.
    EXPECT_EQ(city_view.storey, 0) << b.what;
    EXPECT_EQ(city_view.wall_mode, 2) << b.what;
  }
  // The NaN case stands outside the table because a lambda capturing the local nan would not
  // convert to the plain function pointer in Bad.
  CityViewState s = good;
  s.camera.h_dir = nan;
  EXPECT_FALSE(city_view.restore_saved_state(s));
  // A refusal also leaves the running camera move alone. Only the accepted restore below stops it,
  // and the camera then stands at the destination at once.
  EXPECT_TRUE(city_view.cam_man->is_moving());

  ASSERT_TRUE(city_view.restore_saved_state(good));
  EXPECT_FALSE(city_view.cam_man->is_moving());
  EXPECT_EQ(city_view.storey, good.storey);
  EXPECT_EQ(city_view.wall_mode, 0);
  EXPECT_EQ(city_view.current_mode().get(), 1);
  EXPECT_EQ(city_view.installed_camera(), to);
  EXPECT_EQ(view_focus().storey, good.storey);

  // The building stays set while the storey becomes 0. Such a state is accepted and gives mode 0,
  // so the storey decides between the city and the interior.
  good.storey = 0;
  ASSERT_TRUE(city_view.restore_saved_state(good));
  EXPECT_EQ(city_view.current_mode().get(), 0);
}

}  // namespace
