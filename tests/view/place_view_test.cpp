// The place view on the demo data: its set-up and slots, entering and
// leaving, modes, showing and finding places, the cinematic places and the
// Escape key, the contest camera, the input order, the frame's update, the
// walking height cache, the refresh and the drawing order.
#include <algorithm>
#include <numbers>

#include "app/mouse.h"
#include "game/tables/place_name_res.h"
#include "game/tables/place_res.h"
#include "mesh/actor.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "scene/video_stream.h"
#include "view/place_fixture.h"
#include "view/place_view_draw.h"
#include "world/city/decor.h"
#include "world/unit/unit.h"

namespace {

using placetest::PlaceSuite;
using PP = CityScreenPanel;
using C = ContestPanel;
constexpr float kPlacePi = std::numbers::pi_v<float>;

class PlaceViewTest : public PlaceSuite {
 protected:
  PlaceViewTest() : PlaceSuite("place_view") {}
  void SetUp() override {
    PlaceSuite::SetUp();
    audio.on_play_music = [this](int cue) { cues.push_back(cue); };
  }
  void TearDown() override {
    mouse.key_char = 0;
    video_stream.opened = 0;
    PlaceSuite::TearDown();
  }
  // The place named "Intro" running a script.
  Place& show_intro(const char* script) {
    Place& p = show_new_place();
    p.name_id = place_name_res.search(PlaceView::kIntroPlace);
    copy_text(p.script_name, sizeof p.script_name, script);
    return p;
  }
  void press_escape() {
    present_hold = 0;
    mouse.key_char = 27;
    place_view.detect_hotkeys();
    mouse.key_char = 0;
  }

  RecordingAudioSeam audio;
  SeamSwap<AudioSeam> audio_swap{audio_seam, install_audio_seam, audio};
  std::vector<int> cues;
};

TEST_F(PlaceViewTest, ItsOwnViewAndTheFourSlots) {
  View3D& v = *place_view.view3d;
  EXPECT_FLOAT_EQ(v.near, 1.0f);
  EXPECT_FLOAT_EQ(v.far_perspective, 3000.0f);
  EXPECT_FLOAT_EQ(v.far_orthographic, 3000.0f);
  EXPECT_NE(&v, &world_view3d);
  EXPECT_EQ(v.shadow_camera_hook, &BaseView::shadow_camera_hook);
  EXPECT_EQ(v.shadows_enabled_hook, &BaseView::shadows_enabled_hook);
  EXPECT_EQ(v.pre_render_hook, nullptr);
  EXPECT_EQ(place_view.get_scene(), nullptr);
  EXPECT_EQ(place_view.get_room_sector(3), nullptr);
  Place& p = show_new_place();
  EXPECT_EQ(place_view.get_scene(), p.scene);
  EXPECT_EQ(place_view.get_floor(), &p);
  EXPECT_EQ(place_view.get_room_sector(3), p.scene->get_sector(1));
  EXPECT_EQ(v.scene, p.scene);

  const struct {
    float h, v, h_out, v_out;
  } angles[] = {{4.0f, 0.5f, 4.0f - 2 * kPlacePi, 0.5f},
                {-kPlacePi, 7.0f, kPlacePi, 7.0f - 2 * kPlacePi},
                {kPlacePi, -kPlacePi, kPlacePi, kPlacePi}};
  for (const auto& a : angles) {
    Camera3D c;
    c.type = 1, c.roll = 0.3f, c.field = 2, c.ortho_scale = 3;
    c.h_dir = a.h, c.v_dir = a.v;
    EXPECT_TRUE(place_view.limit_camera(c));
    EXPECT_FLOAT_EQ(c.h_dir, a.h_out);
    EXPECT_FLOAT_EQ(c.v_dir, a.v_out);
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(c.roll, 0);
    EXPECT_FLOAT_EQ(c.field, 0.8f);
    EXPECT_FLOAT_EQ(c.ortho_scale, 0.8f);
  }
}

TEST_F(PlaceViewTest, EnteringPicksTheMusicHoldsTheHotkeysAndAddsALight) {
  const struct {
    const char* what;
    bool arena, intro;
    int cue;
  } cases[] = {{"a place", false, false, 5}, {"an arena", true, false, 6}, {"the intro", false, true, 1}};
  for (const auto& c : cases) {
    cues.clear();
    panels.pause_menu_place.clear();
    Place& p = c.intro ? show_intro("INTRO.TXT") : show_new_place(c.arena);
    present_hold = 0;
    place_view.enter();
    EXPECT_EQ(cues, std::vector<int>{c.cue}) << c.what;
    EXPECT_EQ(present_hold, 2) << c.what;
    EXPECT_EQ(panels.pause_menu_place, std::vector<bool>{true}) << c.what;
    ASSERT_EQ(p.scene->get_light_count(), 2) << c.what;
    EXPECT_FLOAT_EQ(p.scene->get_light(1)->pitch, 1.0f);
    EXPECT_EQ(p.scene->get_light(1)->type, Light3D::kDirectional);
  }
}

TEST_F(PlaceViewTest, LeavingClearsThePlaceAndGivesThePauseMenuBack) {
  Place& p = show_new_place();
  place_view.enter();
  ASSERT_GT(place_view.add_item("CHAIR1", "N", 10, 10), 0);
  place_view.pre_render();
  ASSERT_NE(p.scene->get_sector(1)->get_first_actor(), nullptr);
  p.restart = 0;
  place_view.set_mode(PlaceViewMode(5));
  place_view.leave();
  EXPECT_EQ(place_view.current_mode().get(), PlaceViewMode::kFirstEditor);  // back to its group's first
  EXPECT_EQ(p.item_count(), 0);
  EXPECT_EQ(p.restart, 1);
  EXPECT_EQ(p.scene->get_sector(1)->get_first_actor(), nullptr);
  EXPECT_EQ(panels.pause_menu_place.back(), false);
  EXPECT_EQ(contests.tile_leaves, 1);
}

TEST_F(PlaceViewTest, ModeChanges) {
  View3D& v = *place_view.view3d;
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));  // the same: not even the previous mode moves
  EXPECT_EQ(place_view.previous_mode().get(), 0);
  place_view.set_mode(PlaceViewMode(0));  // leaving the contest closes its panels
  EXPECT_EQ(place_view.previous_mode().get(), 2);
  EXPECT_EQ(contests.closed.size(), size_t(C::minigame5) + 1);
  EXPECT_FLOAT_EQ(v.far_perspective, 3000);
  place_view.set_mode(PlaceViewMode(4));  // into the editor's group
  EXPECT_FLOAT_EQ(v.near, 1);
  EXPECT_FLOAT_EQ(v.far_perspective, 2000);
  EXPECT_FLOAT_EQ(v.far_orthographic, 2000);
  EXPECT_TRUE(PlaceViewMode(1).is_game_mode());
  EXPECT_TRUE(PlaceViewMode(2).is_mode2());
  EXPECT_TRUE(PlaceViewMode(3).is_editor_mode());
  EXPECT_FALSE(PlaceViewMode(2).is_editor_mode());
}

TEST_F(PlaceViewTest, ShowingAndFindingPlaces) {
  const i32 city = open_harbourton();
  ASSERT_GT(city, 0);
  Place& arena = *first_place_building(city)->get_place();
  Place& other = show_new_place();
  other.create_subplace(50, 50);  // unnamed, as sub-places are
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  EXPECT_EQ(place_view.find_place("Harbourton Arena"), arena.floor_recno);
  EXPECT_EQ(place_view.get_place(), &arena);
  EXPECT_EQ(place_view.current_mode().get(), 0);
  EXPECT_EQ(view_focus().place, arena.floor_recno);
  // No place of that name, no such name, no name: nothing found, the view
  // keeps its place.
  EXPECT_EQ(place_view.find_place("Millbrook Stage"), 0);
  EXPECT_EQ(place_view.find_place("Nowhere"), 0);
  EXPECT_EQ(place_view.find_place(nullptr), 0);
  EXPECT_EQ(place_view.get_place(), &arena);
  // A place to restart is cleared when it is shown.
  other.set_cells(5, 5, 6, 6, StoreyGrid::STAGE);
  other.restart = 1;
  place_view.enter_place(other.floor_recno);
  EXPECT_EQ(other.cell_code(5, 5), StoreyGrid::OPEN);
}

TEST_F(PlaceViewTest, TheCinematicPlacesAndTheirSkipping) {
  show_intro("ending.txt");
  EXPECT_TRUE(place_view.is_ending());
  EXPECT_FALSE(place_view.is_intro());
  EXPECT_TRUE(place_view.can_skip_cinematic());
  // Escape while a video plays does nothing; after it, it leaves for the
  // city view and the credits.
  video_stream.opened = 1;
  sys.view_mode = 4;
  press_escape();
  EXPECT_EQ(sys.view_mode, 4);
  EXPECT_EQ(panels.credits, 0);
  video_stream.opened = 0;
  press_escape();
  EXPECT_EQ(sys.view_mode, 3);
  EXPECT_EQ(panels.credits, 1);
  EXPECT_EQ(panels.main_menu_hidden, 1);
  // The intro with a contest definition cannot be skipped.
  Place& intro = show_intro("Intro.txt");
  EXPECT_TRUE(place_view.is_intro());
  contests.with_def.insert(intro.cook_cont);
  EXPECT_FALSE(place_view.can_skip_cinematic());
  sys.view_mode = 4;
  press_escape();
  EXPECT_EQ(sys.view_mode, 4);
  show_intro("S2_016-Epilogue.TXT");
  EXPECT_TRUE(place_view.is_epilogue());
  // A place named otherwise plays no cinematic.
  Place& plain = show_new_place();
  copy_text(plain.script_name, sizeof plain.script_name, "Ending.txt");
  EXPECT_FALSE(place_view.is_ending());
}

TEST_F(PlaceViewTest, EscapeOpensThePauseMenuOnlyOutsideArenas) {
  Place& arena = show_new_place(true);
  press_escape();
  EXPECT_EQ(panels.pause_menus, 0);
  contests.named.erase(arena.cook_cont);
  press_escape();
  EXPECT_EQ(panels.pause_menus, 1);
  panels.shown.insert(PP::option_menu);  // already showing
  press_escape();
  EXPECT_EQ(panels.pause_menus, 1);
  // An open load/save panel closes first.
  panels.open.insert(PP::game_option_menu);
  press_escape();
  EXPECT_EQ(panels.ops.back(), CityPanelOp::game_option_menu_close);
  // While the input is held (the two frames after entering) nothing counts.
  panels.shown.clear();
  panels.open.clear();
  present_hold = 2;
  mouse.key_char = 27;
  place_view.detect_hotkeys();
  EXPECT_EQ(panels.pause_menus, 1);
}

TEST_F(PlaceViewTest, TheContestCameraIsKeptInItsLimits) {
  const struct {
    const char* what;
    bool following;
    float h, v, dist, v_out, dist_out;
  } cases[] = {{"too steep", true, 2.0f, 0.7f, 400, 0.65f, 400},
               {"too far", true, 2.0f, 0.4f, 900, 0.4f, 750},
               {"too near", true, 2.0f, 0.4f, 50, 0.4f, 200},
               {"from the side, nobody followed", false, 1.0f, 0.3f, 400, 0.605f, 400},
               {"straight on", false, 0.0f, 0.3f, 400, 0.3f, 400},
               {"from the side, following", true, 1.0f, 0.3f, 400, 0.3f, 400},
               {"too flat", true, 2.0f, 0.1f, 400, 0.2f, 400}};
  for (const auto& c : cases) {
    Camera3D cam;
    cam.h_dir = c.h, cam.v_dir = c.v, cam.dist = c.dist;
    PlaceView::clamp_contest_camera(cam, c.following);
    EXPECT_FLOAT_EQ(cam.v_dir, c.v_out) << c.what;
    EXPECT_FLOAT_EQ(cam.dist, c.dist_out) << c.what;
  }
  // The input step applies them only in the contest's turning phase; in a
  // normal place the camera stays as it is.
  show_new_place(true);
  Camera3D wild;
  wild.v_dir = 0.9f, wild.dist = 900;
  place_view.view3d->set_camera(&wild);
  place_view.detect();
  Camera3D now;
  place_view.view3d->get_camera(&now);
  EXPECT_FLOAT_EQ(now.dist, 900);
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  contests.state = 14;  // without a followed unit
  place_view.detect();
  place_view.view3d->get_camera(&now);
  EXPECT_FLOAT_EQ(now.dist, 900);
  contests.phase = 3;
  place_view.detect();
  place_view.view3d->get_camera(&now);
  EXPECT_FLOAT_EQ(now.dist, 750);
  EXPECT_FLOAT_EQ(now.v_dir, 0.65f);
}

TEST_F(PlaceViewTest, ThePanelsTakeTheInputInTheirOrder) {
  show_new_place();
  panels.taker = PP::game_option_ex;
  place_view.detect();
  EXPECT_EQ(panels.inputs,
            (std::vector<PP>{PP::tutorial_panel, PP::rt_popup_window, PP::game_option_menu, PP::game_option_ex}));
  EXPECT_TRUE(contests.inputs.empty());
  panels.inputs.clear();
  panels.taker = PP::count;
  contests.taker = C::minigame2;
  place_view.detect();
  EXPECT_EQ(panels.inputs.size(), 6u);
  EXPECT_EQ(panels.inputs.back(), PP::buy_ingredients_panel);
  EXPECT_EQ(contests.inputs, (std::vector<C>{C::registration, C::cooking_stage, C::score_board, C::win_lose,
                                             C::minigame1, C::minigame2}));
}

TEST_F(PlaceViewTest, TheFrameRunsThePlacesScriptAndContest) {
  place_view.process();  // no place: nothing
  Place& p = show_new_place(true);
  p.set_script_name("ARENA1");
  place_view.process();
  ASSERT_EQ(scripts.steps.size(), 1u);
  EXPECT_EQ(scripts.steps[0].owner, &p);
  EXPECT_EQ(contests.processed, std::vector<i32>{p.cook_cont});
  // An editor mode runs no script; a place without a contest name no contest.
  place_view.set_mode(PlaceViewMode(3));
  contests.named.clear();
  place_view.process();
  EXPECT_EQ(scripts.steps.size(), 1u);
  EXPECT_EQ(contests.processed.size(), 1u);
}

TEST_F(PlaceViewTest, AStandingUnitKeepsItsCachedWalkingHeight) {
  Place& p = show_new_place(true);
  place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA\\", "cooking_arena", Vector3(480, 480, 0), 0);
  const i32 unit = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 29, 29, 0, "", "Quillet");
  ASSERT_GT(unit, 0);
  Unit& u = *unit_array[unit];
  place_view.pre_render();
  place_view.pre_render();  // the stage's actor came in the first frame
  Actor* body = view_actor_list[i32(u.f.actor)];
  ASSERT_NE(body, nullptr);
  Vector3 at;
  body->get_position(at);
  EXPECT_NEAR(at.z, 32.0f, 0.01f);
  EXPECT_EQ(u.f.pos_z, 0.0f);  // the unit's own height is put back
  // Without a contest name the stage carries nobody, but a unit that stands
  // still keeps its height; moving by any amount asks again.
  contests.named.clear();
  place_view.pre_render();
  body->get_position(at);
  EXPECT_NEAR(at.z, 32.0f, 0.01f);
  u.f.pos_x += 0.25f;
  place_view.pre_render();
  body->get_position(at);
  EXPECT_EQ(at.z, 0.0f);
  (void)p;
}

TEST_F(PlaceViewTest, RefreshDropsTheSectorsMeshAndActors) {
  Place& p = show_new_place();
  place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA\\", "cooking_arena", Vector3(480, 480, 0), 0);
  place_view.pre_render();
  Decor& d = *p.get_decor(1);
  ASSERT_NE(d.actor, 0u);
  place_view.refresh(2 | 4);
  EXPECT_NE(d.actor, 0u);
  place_view.refresh(8);
  EXPECT_EQ(d.actor, 0u);
  EXPECT_EQ(p.scene->get_sector(1)->get_first_actor(), nullptr);
  place_view.pre_render();  // made again
  EXPECT_NE(d.actor, 0u);
}

// What the shell and the game ask of the place view and its places.
TEST_F(PlaceViewTest, TheShellsAndTheGamesQuestionsReachTheShownPlace) {
  PlaceViewSeam& shell = link.place();
  EXPECT_EQ(shell.idle_music_ms(), nullptr);  // no place shown
  ContestCheat cheat{};
  EXPECT_FALSE(shell.contest(cheat));
  Place& arena = show_new_place(true);
  EXPECT_TRUE(shell.has_script());
  EXPECT_EQ(shell.idle_music_ms(), &place_view.music_time);
  contests.on_contest_cheat = [](i32, ContestCheat& out) {
    out.state = 3;
    return true;
  };
  EXPECT_TRUE(shell.contest(cheat));
  EXPECT_EQ(cheat.state, 3);
  // The chefs cooking there take the contest's ingredients.
  contests.on_contest_inventory = [&](i32 contest) {
    return contest == arena.cook_cont ? std::vector<i32>{4, 9} : std::vector<i32>{};
  };
  EXPECT_EQ(view_api().place_inventory(), (std::vector<i32>{4, 9}));
  EXPECT_FALSE(shell.intro());
  sys.view_mode = 4;
  shell.end_cinematic();  // a video's end leaves for the city view
  EXPECT_EQ(sys.view_mode, 3);
  // The game's steps by place building: a building of the city's map.
  const i32 city = open_harbourton();
  PlaceBui& b = *first_place_building(city);
  Place& p = *b.get_place();
  ViewApi& game = view_api();
  game.set_place_script_name(b.record_no, "ARENA1");
  EXPECT_STREQ(p.script_name, "ARENA1");
  EXPECT_EQ(p.restart, 1);
  game.mark_place_set_up(b.record_no);
  EXPECT_EQ(p.access, 1);
  p.set_cells(3, 3, 4, 4, StoreyGrid::STAGE);
  game.clear_place_contents(b.record_no);
  EXPECT_EQ(p.cell_code(3, 3), StoreyGrid::OPEN);
  EXPECT_EQ(game.place_of_storey(p.floor_recno), p.floor_recno);
  EXPECT_EQ(game.place_of_storey(0), 0);
  EXPECT_TRUE(game.floor_is_place(p.floor_recno));
  EXPECT_EQ(game.search_place_type("stage"), place_res.search("STAGE"));
  game.find_place("Harbourton Arena");
  EXPECT_EQ(place_view.get_place(), &p);
  contests.closed.clear();
  game.close_place_view_interfaces();
  EXPECT_EQ(contests.closed.size(), size_t(C::count));
  (void)arena;
}

TEST_F(PlaceViewTest, PanelsAreDrawnInTheirPassesOnEachLayer) {
  show_new_place();
  place_view.render();
  // Each layered pass draws its panel steps on the layers 1, 2 and 4 in
  // turn; the single passes draw on layer 0.
  std::vector<placetest::Panels::Draw> want;
  for (const PlaceDrawPass& pass : place_draw_passes()) {
    const std::vector<int> layers = pass.layers == PassLayers::layered ? std::vector<int>{1, 2, 4}
                                    : pass.layers == PassLayers::once  ? std::vector<int>{0}
                                                                       : std::vector<int>{7};
    for (int layer : layers)
      for (const PlaceDrawStep& s : pass.steps)
        if (s.entry == PlaceDrawEntry::panel) want.push_back({s.panel, s.stage, layer});
  }
  EXPECT_EQ(panels.drawn, want);
  ASSERT_FALSE(panels.drawn.empty());
  EXPECT_EQ(panels.drawn.front().panel, PP::buy_ingredients_panel);
  EXPECT_EQ(panels.drawn.back().panel, PP::tutorial_panel);
  // The contest panels: eighteen drawing steps a layer.
  EXPECT_EQ(
      std::count_if(contests.drawn.begin(), contests.drawn.end(), [](const auto& d) { return std::get<2>(d) == 1; }),
      10 + 7 + 1);
}

}  // namespace
