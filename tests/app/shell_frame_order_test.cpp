// The per-frame update and draw order: what runs in which order, what a
// pause stops, music, the walk into a cooking contest, and full-screen
// video with its fades and fitting.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/mouse_cursor.h"
#include "core/screen_mode.h"
#include "core/view_focus.h"
#include "shell_fixture.h"

using namespace shelltest;

namespace {

class FrameOrderTest : public ShellTest {
 protected:
  // The city view shown with its 3D view.
  static ViewFocus city_3d_view() {
    // The focus takes effect only once a test passes it to set_view_focus; the base TearDown
    // resets it.
    ViewFocus focus;
    focus.view_mode = ViewFocus::kCityView;
    focus.city_3d_view = true;
    return focus;
  }
  void SetUp() override {
    ShellTest::SetUp();
    // Logging the step number makes a skipped, repeated or swapped step show up when the whole
    // call list is compared.
    seams().panels.on_update = [](int step) { log("panel " + std::to_string(step)); };
    seams().game.on_upkeep = [](int step) { log("upkeep " + std::to_string(step)); };
    SHELL_RECORD(game, advance_clock);
    SHELL_RECORD(game, process_script);
    SHELL_RECORD(city_view, process);
    SHELL_RECORD(place_view, process);
    SHELL_RECORD(scene, update_city_lights);
    SHELL_RECORD(scene, process_water);
    SHELL_RECORD(staff, update_performance_stage);
    SHELL_RECORD(city_view, record_viewed_firm);
    SHELL_RECORD(script, update_tips);
    SHELL_RECORD(traffic, process_cars);
    // This only answers a query and adds nothing to calls, so asking about a tutorial does not
    // disturb the expected order. The answer is false until a test sets it.
    SHELL_ASK(script, tutorial_running);
    seams().audio.on_set_music_volume = [](i16 v) { log("music volume " + std::to_string(v)); };
    seams().audio.on_set_effects_volume = [](i16 v) { log("effects volume " + std::to_string(v)); };
    seams().audio.on_play_music = [](int cue) { log("music " + std::to_string(cue)); };
  }
};

TEST_F(FrameOrderTest, UpdateRunsItsStepsInOrderAndEndsTheLoopLast) {
  Sys s;
  start_running(s);
  s.view_mode = 3;
  // The request is already there when the update starts, yet the full list of calls is expected
  // below: a close must not cut the update short.
  s.close_request = 1;
  set_view_focus(city_3d_view());
  // An odd volume, so that the halving during a tutorial further down also shows the rounding: 81
  // / 2 gives 40.
  game_config.music_volume = 81;
  game_config.effects_volume = 70;
  s.update_frame();

  std::vector<std::string> expected = {"game.advance_clock", "game.process_script", "city_view.process",
                                       "scene.update_city_lights", "scene.process_water"};
  // The panel steps are expected in numeric order from 0 to count - 1, and the upkeep steps
  // likewise. A new step is covered without a change here as long as it runs in its numeric place.
  for (int i = 0; i < panel_step::count; ++i) expected.push_back("panel " + std::to_string(i));
  expected.push_back("staff.update_performance_stage");
  for (int i = 0; i < upkeep_step::count; ++i) expected.push_back("upkeep " + std::to_string(i));
  for (const char* tail : {"music volume 81", "effects volume 70", "music 4", "city_view.record_viewed_firm",
                           "script.update_tips", "traffic.process_cars"})
    expected.push_back(tail);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(s.quit, 1);  // the close request, after the whole update

  // Paused: no script and no view processing; the rest still runs.
  calls.clear();
  s.speed = 0;
  // In view mode 4 an unpaused update would process the place view, so the missing
  // place_view.process below is due to the pause and not to the view.
  s.view_mode = 4;
  answers["script.tutorial_running"] = true;
  s.update_frame();
  EXPECT_EQ(position("game.process_script"), -1);
  EXPECT_EQ(position("place_view.process"), -1);
  EXPECT_EQ(position("game.advance_clock"), 0);
  EXPECT_NE(position("panel 0"), -1);
  EXPECT_NE(position("traffic.process_cars"), -1);
  EXPECT_NE(position("music volume 40"), -1);  // half during a tutorial
}

// The view reports two far distances, and the configured one is set again as soon as either
// differs. With 10923 configured, the pair 10923 and 5000 leads to a call, while 10923 twice leads
// to none.
TEST_F(FrameOrderTest, ViewDistanceFollowsTheConfiguration) {
  static float far[2];
  seams().city_view.on_far_distances = [](float* a, float* b) { *a = far[0], *b = far[1]; };
  seams().city_view.on_set_far_distance = [](float d) { log("far " + std::to_string(int(d))); };
  set_view_focus(city_3d_view());
  game_config.view_distance = 10923;
  Sys s;
  s.view_mode = 3;
  for (auto [a, b, changes] : {std::tuple{10923.f, 10923.f, false}, {10923.f, 5000.f, true}, {1.f, 10923.f, true}}) {
    far[0] = a, far[1] = b;
    calls.clear();
    s.update_frame();
    // The handler logs the distance it was given, so this checks the value along with the call.
    EXPECT_EQ(position("far 10923") != -1, changes) << a << " " << b;
  }
}

TEST_F(FrameOrderTest, CityAndPlaceMusicComeBackAfterTheirPauses) {
  constants["SOUND/cbm~Dela"] = "5000";
  static u32 idle = 0;
  // The place view hands out a pointer to its idle time, which lets the update restart it in
  // place; the last check of this test reads the result.
  seams().place_view.on_idle_music_ms = [] { return &idle; };
  SHELL_ASK(place_view, has_script);
  Sys s;
  s.view_mode = 3;
  s.city_music_ms = clock_now;
  struct Step {
    u32 advance;
    bool menu;
    // The clock starts at 50000. At 55000 exactly 5,000 ms have passed, which is not yet enough;
    // at 55001 the main menu holds the music back; at 55002 it plays and the wait starts again, so
    // 4,000 ms later it is still silent.
    bool plays;
  } steps[] = {{5000, false, false}, {1, true, false}, {1, false, true}, {4000, false, false}};
  for (const Step& st : steps) {
    clock_now += st.advance;
    answers[visible(panel_step::main_menu)] = st.menu;
    calls.clear();
    s.update_frame();
    EXPECT_EQ(position("music 4") != -1, st.plays) << st.advance;
  }

  s.view_mode = 4;
  idle = clock_now;
  clock_now += 180001;
  answers["place_view.has_script"] = true;  // a scripted place keeps its own music
  calls.clear();
  s.update_frame();
  EXPECT_EQ(position("music 5"), -1);
  answers["place_view.has_script"] = false;
  // The clock has not moved since the update before. That the music plays now shows that the
  // scripted place only held it back and did not restart the idle time.
  s.update_frame();
  EXPECT_NE(position("music 5"), -1);
  EXPECT_EQ(idle, clock_now);
}

ContestWalk walk;
i32 contest_unit = 0;

TEST_F(FrameOrderTest, WalkIntoACookingContest) {
  // The walk and the unit are at namespace scope so that the handlers can reach them, and they
  // keep their values after a test. Both are therefore set afresh here.
  walk = ContestWalk{};
  walk.arrival = 0;  // the flight into the place cleared it
  contest_unit = 7;
  static bool moving = false;
  static i32 participant = 0;
  static float moved_to[3];
  // The update works on this object through the pointer, so the checks below read its progress
  // straight from walk.
  seams().city_view.on_contest_walk = [] { return &walk; };
  seams().city_view.on_camera_moving = [] { return moving; };
  ViewFocus focus = city_3d_view();
  focus.camera_position[0] = 1, focus.camera_position[1] = 2, focus.camera_position[2] = 500;
  set_view_focus(focus);
  seams().city_view.on_start_camera_move = [](const float t[3]) {
    log("move");
    for (int i = 0; i < 3; ++i) moved_to[i] = t[i];
  };
  seams().panels.on_open_contest_registration = [](i32 b) { log("register " + std::to_string(b)); };
  seams().city_view.on_contest_participant_unit = [] { return participant; };
  seams().city_view.on_set_contest_unit = [](i32, i32 u) { contest_unit = u; };
  SHELL_RECORD(place_view, enter);

  Sys s;
  s.view_mode = 3;
  s.last_ms = clock_now;
  walk.approach_asked = 1;
  walk.approach_ms = clock_now - 100;
  game_config.camera_moves = 0;
  s.update_frame();
  EXPECT_EQ(count("move"), 1);
  EXPECT_FLOAT_EQ(moved_to[2], 200.0f);  // 300 below the camera
  EXPECT_EQ(walk.flight_started, 1);     // instant camera moves: flown at once
  s.update_frame();
  // The second update finds flight_started set and must not start the flight again.
  EXPECT_EQ(count("move"), 1);

  // update_frame is called here without tick, so the test moves last_ms itself. It is now 3,001 ms
  // after the approach was asked for, and only the moving camera still delays the arrival.
  s.last_ms = walk.approach_ms + 3001;
  moving = true;  // arrival waits for the camera
  s.update_frame();
  EXPECT_EQ(s.view_mode, 3);
  moving = false;
  s.speed = 0;
  s.update_frame();
  EXPECT_EQ(s.view_mode, 4);
  // Entering the place ends the pause set just above: the speed goes from 0 to the normal 1.
  EXPECT_EQ(s.speed, 1);
  EXPECT_EQ(walk.approach_asked, 0);
  EXPECT_EQ(walk.arrival, 1);

  // Registration: a unit taking part becomes the contest's; none keeps it.
  for (auto [unit, expected] : {std::pair{0, 7}, {12, 12}}) {
    // The order of the two cases matters. Unit 0 stands for no participant and has to run first,
    // while contest_unit is still 7; the second case then replaces it with 12.
    participant = unit;
    walk.registration_waiting = 1;
    walk.contest_building = 3;
    calls.clear();
    s.update_frame();
    EXPECT_EQ(position("register 3") != -1, true);
    EXPECT_EQ(contest_unit, expected);
    // A waiting registration is used up by one update: the building number goes to the panel and
    // both fields are cleared, so the panel is not opened again.
    EXPECT_EQ(walk.registration_waiting, 0);
    EXPECT_EQ(walk.contest_building, 0);
  }
}

// ---- video ------------------------------------------------------------------

TEST(VideoFit, KeepsTheAspectAndCentres) {
  // The smaller of the two scales wins and the rest is split evenly. For 1600x1200 and a 320x400
  // video the height allows 1200 / 400 = 3, which gives a width of 960 and (1600 - 960) / 2 = 320
  // columns on each side. A video size of 0 gives an empty rectangle.
  struct Case {
    i32 sw, sh, vw, vh;
    VideoFit fit;
  } cases[] = {
      {1024, 768, 640, 480, {0, 0, 1024, 768}},
      {1280, 1024, 640, 480, {0, 32, 1280, 960}},  // 32 rows of black above and below
      {800, 600, 640, 360, {0, 75, 800, 450}},
      {1600, 1200, 320, 400, {320, 0, 960, 1200}},
      {640, 480, 0, 0, {0, 0, 0, 0}},  // no picture yet
  };
  for (const Case& c : cases) {
    VideoFit f = fit_video(c.sw, c.sh, c.vw, c.vh);
    EXPECT_EQ(f.x, c.fit.x) << c.sw << "x" << c.sh << " " << c.vw << "x" << c.vh;
    EXPECT_EQ(f.y, c.fit.y);
    EXPECT_EQ(f.width, c.fit.width);
    EXPECT_EQ(f.height, c.fit.height);
  }
}

bool video_is_open = false;
int fade_out_frames = 0;
u32 video_times = 0;

TEST_F(FrameOrderTest, AVideoThatEndsFadesOutClosesAndFadesIn) {
  video_is_open = true;
  fade_out_frames = 0;
  seams().scene.on_video_open = [] { return video_is_open; };
  seams().scene.on_update_video = [](u32 ms) {
    video_times = ms;
    // ms counts from the video's start, not from the game clock: the first frame, drawn at game
    // time 10000, does not end the stream. The result 3 marks the end.
    return ms >= 40 ? 3 : 0;  // the stream ends after 40 ms
  };
  seams().scene.on_video_size = [](i32* w, i32* h) { *w = 640, *h = 480; };
  seams().scene.on_put_video_frame = [](i32 x1, i32 y1, i32 x2, i32 y2, u8 alpha) {
    log("frame " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," + std::to_string(y2) +
        " " + std::to_string(alpha));
  };
  seams().panels.on_fade_level = [] { return u8(55); };
  seams().panels.on_start_fade_out = [](float s) {
    log("fade out " + std::to_string(int(s * 1000)));
    fade_out_frames = 3;
  };
  seams().panels.on_start_fade_in = [](float s) { log("fade in " + std::to_string(int(s * 1000))); };
  // Each query uses up one of the three frames set by the fade's start, so the fade is reported as
  // running three times before it is over.
  seams().panels.on_fading_out = [] { return fade_out_frames-- > 0; };
  seams().scene.on_close_video = [] {
    log("close");
    video_is_open = false;
  };
  SHELL_RECORD(place_view, end_cinematic);
  SHELL_RECORD(place_view, render);
  set_screen_mode(4);  // 1280 x 1024
  mouse_cursor.hidden = 1;

  Sys s;
  s.view_mode = 4;
  // A start time other than 0, since video_start_ms goes back to 0 when the video is closed.
  s.game_ms = 10000;
  s.draw_frame();
  EXPECT_EQ(s.video_start_ms, 10000u);
  // The corners are inclusive: the fitted picture is 1280x960 at 0,32, so it ends at 1279 and 32 +
  // 960 - 1 = 991. The alpha is 255 less the fade level of 55.
  EXPECT_NE(position("frame 0,32,1279,991 200"), -1);
  EXPECT_EQ(position("fade out 1000"), -1);

  // The frame limit makes a video that never closes fail the check below instead of hanging the
  // test.
  for (int frame = 0; frame < 10 && video_is_open; ++frame) {
    s.game_ms += 20;
    s.draw_frame();
  }
  EXPECT_FALSE(video_is_open);
  EXPECT_EQ(count("fade out 1000"), 1);
  EXPECT_EQ(count("close"), 1);
  EXPECT_LT(position("fade out 1000"), position("close"));
  EXPECT_LT(position("close"), position("fade in 1000"));
  EXPECT_EQ(count("place_view.end_cinematic"), 1);
  EXPECT_EQ(s.video_start_ms, 0u);
  EXPECT_EQ(mouse_cursor.hidden, 0);  // the cursor shows again

  calls.clear();
  s.draw_frame();  // no video: the view draws again
  EXPECT_EQ(calls, std::vector<std::string>{"place_view.render"});
}

}  // namespace
