// The game object's own operations: begin and end, the wait cursor, the
// event script, the animation clips in use, the tile-game slots, and what
// the shell asks of it through its seam.
#include <cstring>

#include "app/mouse_cursor.h"
#include "game/game_link.h"
#include "gfx/sys3d.h"
#include "game_fixture.h"
#include "mesh/actor.h"
#include "platform/messages.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "support/recording_game_seams.h"
#include "ui/dialog_text_res.h"

namespace {

using gametest::GameTest;

// Gives each test recording script and minigame seams and a log of calls, and works mostly on the
// shared global game.
class GameObjectTest : public GameTest {
 protected:
  // Event scripts come from SSCRIPT.RES under their upper-cased names.
  void SetUp() override {
    // The base fixture is set up first, and the archives are on disk before script_res is
    // initialised.
    GameTest::SetUp();
    gametest::write_script_archive(
        "SSCRIPT.RES", {{"CAMPAIGN\\INTRO.TXT", "script body"}, {"NEXT.TXT", "next body"}, {"BROKEN.TXT", "bad"}});
    gametest::write_demo_script_archives();
    script_res.init();
  }
  RecordingScriptApi scripts;
  RecordingMinigameApi minigames;
  // The swaps are declared after the recorders they install, so they are destroyed before them and
  // no seam is left pointing at a dead recorder.
  SeamSwap<ScriptApi> scripts_swap{script_api, install_script_api, scripts};
  SeamSwap<MinigameApi> minigames_swap{minigame_api, install_minigame_api, minigames};
  std::vector<std::string> calls;
};

// An opaque handle the script seam hands out; never looked into.
ScriptStatementCompile* const kRoot = reinterpret_cast<ScriptStatementCompile*>(0x1000);

TEST_F(GameObjectTest, ScriptIsCompiledOnceAndRunInTheCityView) {
  scripts.on_compile_script = [this](const char* text, char*, size_t) {
    calls.push_back(std::string("compile ") + text);
    return kRoot;
  };
  scripts.on_execute_script = [this](ScriptStatementCompile* root, int phase, Game& g) {
    EXPECT_EQ(root, kRoot);
    EXPECT_EQ(&g, &game);
    calls.push_back("execute " + std::to_string(phase));
  };
  scripts.on_release_script = [this](ScriptStatementCompile*) { calls.push_back("release"); };
  // The mixed-case name must find the archive's CAMPAIGN\INTRO.TXT, so the lookup upper-cases it.
  game.set_script_name("CAMPAIGN\\intro.txt");
  // Compiling does not depend on the view, running does: mode 2 only compiles, mode 3 also
  // executes.
  sys.view_mode = 2;
  game.process_script();  // compiled, not run outside the city view
  sys.view_mode = 3;
  game.process_script();
  game.process_script();
  // Three calls give one compile and two runs, both in phase 4.
  EXPECT_EQ(calls, (std::vector<std::string>{"compile script body", "execute 4", "execute 4"}));
  EXPECT_EQ(game.script_texts, nullptr);  // no extracted texts for it

  // A new name releases the script and compiles the new one.
  calls.clear();
  game.set_script_name("next.txt");
  game.process_script();
  // The old handle is released before the new text is compiled, so the game does not hold two
  // scripts at once.
  EXPECT_EQ(calls, (std::vector<std::string>{"release", "compile next body", "execute 4"}));
  // The game outlives this test, so its made-up handle is given up while the recorder is still
  // installed.
  game.unload_script();
}

TEST_F(GameObjectTest, AScriptThatDoesNotCompileIsReportedOnceAndNeverRun) {
  int compiles = 0;
  // Stands in for a compiler that fails: it writes its message into the caller's buffer and
  // returns null. That message is what the box must show.
  scripts.on_compile_script = [&](const char* text, char* error, size_t size) -> ScriptStatementCompile* {
    EXPECT_STREQ(text, "bad");
    ++compiles;
    std::snprintf(error, size, "line 3: unexpected token \"]\"");
    return nullptr;
  };
  scripts.on_execute_script = [this](ScriptStatementCompile*, int, Game&) { calls.push_back("execute"); };
  kvtest::BoxRecorder boxes;
  sys.view_mode = 3;
  game.set_script_name("broken.txt");
  // A failed compile also uses up the reload request, otherwise five frames would bring five
  // compiles and five boxes.
  for (int frame = 0; frame < 5; ++frame) game.process_script();
  EXPECT_EQ(compiles, 1);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "line 3: unexpected token \"]\"");
  EXPECT_TRUE(calls.empty());
  // Setting a name asks for a reload even when it equals the current one, which is how a script
  // can be tried again.
  game.set_script_name("broken.txt");  // named again: tried again
  game.process_script();
  EXPECT_EQ(compiles, 2);
}

TEST_F(GameObjectTest, AMissingScriptIsNotAskedForEveryFrame) {
  int compiles = 0;
  scripts.on_compile_script = [&](const char*, char*, size_t) -> ScriptStatementCompile* {
    ++compiles;
    return kRoot;
  };
  kvtest::BoxRecorder boxes;
  // The archive reports to stderr, so the output is captured around all three frames to show that
  // the lookup happened only once.
  testing::internal::CaptureStderr();
  game.set_script_name("missing.txt");
  for (int frame = 0; frame < 3; ++frame) game.process_script();
  const std::string logged = testing::internal::GetCapturedStderr();
  // Without a text there is nothing to compile, so the compiler is not called at all.
  EXPECT_EQ(compiles, 0);
  // The archive's own line, logged once, naming the script as asked; the
  // game goes on without a box.
  EXPECT_EQ(logged, "Script file not found - SSCRIPT.RES : missing.txt \n");
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(GameObjectTest, ExtractedTextsComeWithTheScript) {
  char path[300];
  // The path takes the part after the last backslash and cuts it at its last dot. Thus story.a.b
  // gives story.a, the dot in the folder c1.v2 does not count, and plain, which has no dot, is
  // kept whole.
  struct Case {
    const char* script;
    const char* texts;
  } cases[] = {{"CAMPAIGN\\c1.v2\\intro.txt", "SCRIPT\\EXTRACTED\\intro_extracted.res"},
               {"story.a.b", "SCRIPT\\EXTRACTED\\story.a_extracted.res"},
               {"CAMPAIGN\\c1.v2\\plain", "SCRIPT\\EXTRACTED\\plain_extracted.res"}};
  for (const Case& c : cases) {
    Game::extracted_texts_path(path, sizeof path, c.script);
    EXPECT_STREQ(path, c.texts) << c.script;
  }
  // Puts a file with one entry where the path for intro.txt points, so process_script finds texts
  // to load beside the script.
  kvtest::write_text("SCRIPT/EXTRACTED/intro_extracted.res", "001\r\nHELLO\r\nHello there.\r\n~\r\n");
  scripts.on_compile_script = [](const char*, char*, size_t) { return kRoot; };
  game.set_script_name("CAMPAIGN\\intro.txt");
  game.process_script();
  ASSERT_NE(game.script_texts, nullptr);
  EXPECT_EQ(game.script_texts->entry_count, 1);
  // The script and its texts are dropped together, and both pointers become null.
  game.unload_script();
  EXPECT_EQ(game.script_texts, nullptr);
  EXPECT_EQ(game.script, nullptr);
}

TEST_F(GameObjectTest, ScriptNamesOverTwoHundredSixtyCharactersAreIgnored) {
  game.set_script_name("first.txt");
  // Cleared by hand, so that a reload request made by the refused name would be seen.
  game.script_reload = 0;
  game.set_script_name(std::string(261, 'x').c_str());
  EXPECT_STREQ(game.script_name, "first.txt");
  EXPECT_EQ(game.script_reload, 0);
  game.set_script_name(nullptr);
  EXPECT_STREQ(game.script_name, "first.txt");
  // 260 characters is the longest name taken, since the field of 261 bytes also needs the
  // terminating zero. One more character and the whole name is ignored, not cut.
  const std::string longest(260, 'y');
  game.set_script_name(longest.c_str());
  EXPECT_EQ(std::string(game.script_name), longest);
  EXPECT_EQ(game.script_reload, 1);
}

TEST_F(GameObjectTest, AnimationClipsOfModeOneAreListedOnce) {
  Game g;
  // Addresses that are only stored and compared, so no real clips are needed.
  AnimClip* a = reinterpret_cast<AnimClip*>(0x10);
  AnimClip* b = reinterpret_cast<AnimClip*>(0x20);
  // Mode 0 leaves the list alone, both here and when unregistering below.
  g.register_anim_clip(0, a);
  EXPECT_EQ(g.anim_clip_count(), 0);
  g.register_anim_clip(1, a);
  g.register_anim_clip(1, b);
  // The same clip again adds no second entry, so one unregister is enough to remove it.
  g.register_anim_clip(1, a);
  EXPECT_EQ(g.anim_clip_count(), 2);
  g.unregister_anim_clip(0, a);  // mode 0: nothing
  EXPECT_EQ(g.anim_clip_count(), 2);
  g.unregister_anim_clip(1, a);
  ASSERT_EQ(g.anim_clip_count(), 1);
  // Removing the first clip closes the gap: b moves to index 0.
  EXPECT_EQ(g.anim_clip(0), b);
  g.register_anim_clip(1, a);
  // In mode 1 a null clip stands for all of them, not for an entry to look up.
  g.unregister_anim_clip(1, nullptr);  // empties the list
  EXPECT_EQ(g.anim_clip_count(), 0);
}

TEST_F(GameObjectTest, TileGameSlots) {
  Game g;
  // Logs each start as file, slot, attempts and flag, in that order.
  minigames.on_start_tile_game = [this](const char* file, i32 slot, i32 attempts, u8 flag) {
    calls.push_back(std::string(file) + " " + std::to_string(slot) + " " + std::to_string(attempts) + " " +
                    std::to_string(flag));
  };
  // Slots out of range, above or below, count as done.
  EXPECT_TRUE(g.tile_game_done(5));
  EXPECT_TRUE(g.tile_game_done(-1));
  g.start_tile_game(0);  // not defined: nothing
  // An index out of range is ignored, so this must not write past the slots.
  g.set_tile_game(5, "ignored.txt", 1, false);
  g.set_tile_game(0, "level1.txt", 1, false);
  // Done means not running: a slot that is defined but not yet started also answers true.
  EXPECT_TRUE(g.tile_game_done(0));  // not running yet
  g.start_tile_game(0);
  EXPECT_FALSE(g.tile_game_done(0));
  g.finish_tile_game(0, 7);
  EXPECT_TRUE(g.tile_game_done(0));
  EXPECT_EQ(g.tile_games[0].result, 7);
  // With true the restart counts an attempt. Either way the slot starts running again, and here
  // the result 7 is cleared to 0.
  g.restart_tile_game(0, true);
  EXPECT_EQ(g.tile_games[0].attempts, 1);
  EXPECT_EQ(g.tile_games[0].result, 0);
  EXPECT_FALSE(g.tile_game_done(0));
  g.restart_tile_game(0, false);
  EXPECT_EQ(g.tile_games[0].attempts, 1);
  // The first start passes 0 attempts. Both restarts pass 1, because only the one with true raised
  // the count.
  EXPECT_EQ(calls, (std::vector<std::string>{"level1.txt 0 0 1", "level1.txt 0 1 1", "level1.txt 0 1 1"}));

  // With the last argument true the slot plays tutorial.txt with flag 0, and the named level and
  // its flag move to the second file.
  g.set_tile_game(2, "level9.txt", 1, true);  // the tutorial first
  EXPECT_STREQ(g.tile_games[2].file, "tutorial.txt");
  EXPECT_EQ(g.tile_games[2].flag, 0);
  EXPECT_STREQ(g.tile_games[2].second_file, "level9.txt");
  EXPECT_EQ(g.tile_games[2].second_flag, 1);
  g.clear_tile_games();
  EXPECT_EQ(g.tile_games[2].defined, 0);
  EXPECT_FALSE(g.test_false());
}

TEST_F(GameObjectTest, WaitCursorComesBackAsItWas) {
  Game g;
  // The cursor and the present hold are globals that the wait changes, so their values are kept to
  // compare with and to put back.
  const u8 hidden = mouse_cursor.hidden;
  const i16 shape = mouse_cursor.shape;
  const i32 hold = present_hold;
  g.begin_wait();
  EXPECT_EQ(g.wait_flag, 1);
  EXPECT_EQ(g.saved_cursor_hidden, hidden);
  // The saved shape is held in another integer type, so it is cast back to i16 before comparing.
  EXPECT_EQ(i16(g.saved_cursor_shape), shape);
  g.end_wait();
  EXPECT_EQ(g.wait_flag, 0);
  EXPECT_EQ(mouse_cursor.shape, shape);
  // One begin and end pair leaves the hold two higher than before. The test then sets it back for
  // the tests that follow.
  EXPECT_EQ(present_hold, hold + 2);
  present_hold = hold;
  mouse_cursor.hidden = hidden;
}

TEST_F(GameObjectTest, NothingIsRedrawnBeforeTheDeviceCanDraw) {
  RecordingSceneSeam scene;
  bool asked = false;
  // The lambda assigns and returns in one expression, so it both records the question and answers
  // yes.
  scene.on_world_view_ready = [&] { return asked = true; };
  SeamSwap<SceneSeam> swap{scene_seam, install_scene_seam, scene};
  // The test means something only below the device level. There redraw_loading must return before
  // it asks the scene anything.
  ASSERT_LT(sys3d.level, Sys3D::kDevice);
  game.redraw_loading();
  EXPECT_FALSE(asked);
}

TEST_F(GameObjectTest, BeginAndEnd) {
  Game g;
  g.begin();
  EXPECT_EQ(g.active, 1);
  // A second begin without an end is allowed and leaves the game active. A second end is harmless
  // too.
  g.begin();  // ends first, begins again
  EXPECT_EQ(g.active, 1);
  g.end();
  EXPECT_EQ(g.active, 0);
  g.end();  // nothing left
}

// Counts the waits of the modal loops. It lives outside the test because the wait hooks capture
// nothing.
int modal_waits = 0;

TEST_F(GameObjectTest, AModalLoopRunsAgainInModeOneWhileItEndsWithFour) {
  sys.quit = 3;
  EXPECT_EQ(game.run_modal(0), 3);  // a quit code already set: no loop
  // Each loop ends at its first wait, with 4, 4, then 2.
  modal_waits = 0;
  // The hook runs when a loop waits and sets the quit code that ends it: waits 1 and 2 give 4,
  // which starts another loop, and wait 3 gives 2, which run_modal returns.
  plat::set_wait_hook([](u32) { sys.quit = ++modal_waits < 3 ? 4 : 2; });
  sys.quit = 0;
  // 77 is a marker: a loop in mode 0 starts the count afresh, while one in mode 1 leaves it alone.
  sys.update_count = 77;
  EXPECT_EQ(game.run_modal(0), 2);
  EXPECT_EQ(modal_waits, 3);
  EXPECT_EQ(sys.update_count, 1u);  // only the first loop ran in mode 0
  modal_waits = 0;
  sys.quit = 0;
  sys.update_count = 77;
  plat::set_wait_hook([](u32) { sys.quit = ++modal_waits < 2 ? 4 : 1; });
  EXPECT_EQ(game.run_modal(1), 1);
  EXPECT_EQ(modal_waits, 2);
  // Asked for in mode 1, neither of the two loops touched the marker.
  EXPECT_EQ(sys.update_count, 77u);
  // Hook and quit code are global. Left in place they would end or disturb the loops of later
  // tests.
  plat::set_wait_hook({});
  sys.quit = 0;
}

int actors_released = 0;

TEST_F(GameObjectTest, FreeingTheSceneActorsEmptiesEverySectorsList) {
  // Starts from an empty world, so the two sectors below are the only ones holding actors.
  world_scene.clear(nullptr);
  SceneSector* sectors[2] = {world_scene.add_sector(), world_scene.add_sector()};
  actors_released = 0;
  for (int i = 0; i < 3; ++i) {
    auto* a = new Actor;
    a->init();
    a->set_release_callback([](Actor*) { ++actors_released; });
    // i % 2 runs 0, 1, 0, so the first sector gets two actors and the second one. The test keeps
    // no pointers to them and leaves freeing them to the game.
    sectors[i % 2]->add_actor(a);
  }
  ASSERT_EQ(sectors[0]->actor_count(), 2);
  game.free_scene_actors();
  EXPECT_EQ(actors_released, 3);
  for (SceneSector* s : sectors) {
    EXPECT_EQ(s->actor_count(), 0);
    EXPECT_EQ(s->get_first_actor(), nullptr);
  }
  // The lists are empty by now, so a second call releases no actor twice.
  game.free_scene_actors();  // nothing left
  EXPECT_EQ(actors_released, 3);
  world_scene.clear(nullptr);
}

TEST_F(GameObjectTest, WhatTheShellAsks) {
  gametest::parse_demo_constants();
  GameLink link;
  EXPECT_STREQ(link.gameplay_value("MOUSELIM", "minCamDs"), "200/600");
  EXPECT_EQ(link.gameplay_value("MOUSELIM", "none"), nullptr);
  // The return value tells whether this call did the loading, so constants that are already there
  // give false.
  EXPECT_FALSE(link.load_gameplay_constants());  // loaded already
  EXPECT_FALSE(link.suppress_switch());
  // A result of -1, a lost stage, is what makes the shell hold back its switch.
  game.result = -1;
  EXPECT_TRUE(link.suppress_switch());
  link.set_game_loaded();
  EXPECT_EQ(game.ingame_ready, 1);
  game.ingame_ready = 0;
  EXPECT_FALSE(link.demo_screen_open());

  // The constants come and go for the settings' defaults.
  link.unload_gameplay_constants();
  // The data files are written before the load, which this time finds nothing loaded and so
  // returns true.
  gametest::write_demo_data();
  EXPECT_TRUE(link.load_gameplay_constants());
  EXPECT_STREQ(link.gameplay_value("SOUND", "cbm~Dela"), "60000");
  link.unload_gameplay_constants();
  EXPECT_FALSE(game_play_res.is_loaded());
}

}  // namespace
