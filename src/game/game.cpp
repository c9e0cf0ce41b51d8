/*
 * Carries the program from start-up to final release and keeps what a running game shares: goals,
 * event script, animation clips and tile-game slots. run puts the main loop between a loading half
 * and a release half, each under the wait cursor. Setting a script name only raises a flag;
 * process_script acts on it later through unload_script and load_script, and runs the result. A
 * tile-game slot is set, started and finished in that order, and its flags decide which calls have
 * an effect. end undoes begin and does nothing on an inactive game.
 */
#include "game/game.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "api/minigame_api.h"
#include "api/script_api.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/scene_seam.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/end_cond.h"
#include "game/game_clock.h"
#include "game/script_res.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "ui/dialog_text_res.h"
#include "scene/view_2d.h"

Game game;

namespace {

constexpr const char* kTag = "game";
constexpr i32 kWaitCursor = 8;
constexpr u8 kCityMode = 3;
constexpr int kScriptPhase = 4;
// The quit code of a modal loop that asks to be run again.
constexpr u8 kQuitRunAgain = 4;

// Copies at most size − 1 characters and always terminates (the name may
// be the field itself).
void copy_name(char* out, size_t size, const char* name) {
  // With size 261, a name of 300 characters gives n = 260 and the zero lands on index 260, the
  // last byte. A null name gives an empty string. size must be at least 1, or size − 1 wraps.
  const size_t n = name ? strnlen(name, size - 1) : 0;
  if (n) std::memmove(out, name, n);
  out[n] = 0;
}

}  // namespace

// ---- begin, end, run -----------------------------------------------------------

void Game::begin() {
  // Beginning an active game first releases its goals and script, so the new game does not inherit
  // them.
  if (active) end();
  active = 1;
}

void Game::end() {
  if (!active) return;
  free_end_conds();
  unload_script();
  active = 0;
}

void Game::run() {
  begin_wait();
  begin();
  load_all_res();
  empty_step();
  new_game();
  end_wait();
  sys.run(0);
  begin_wait();
  deinit_ingame_data();
  unload_all_res();
  end();
  end_wait();
}

// The final code stays in sys.quit for the caller's own loop to see. If run(0) ends with 4, the
// code is cleared and run(1) follows; if that ends with 1, the result is 1.
i32 Game::run_modal(i32 mode) {
  if (sys.quit) return sys.quit;
  for (;;) {
    sys.run(mode);
    if (sys.quit != kQuitRunAgain) return sys.quit;
    // The loop runs only while the code is clear.
    sys.quit = 0;
    mode = 1;
  }
}

// ---- wait cursor and drawing during loading ------------------------------------------

void Game::begin_wait() {
  // Saved before the two cursor calls below can change them. There is one saved copy, so a second
  // begin_wait before end_wait overwrites it: the pair must not be nested.
  saved_cursor_hidden = mouse_cursor.hidden;
  saved_cursor_shape = u16(mouse_cursor.shape);
  mouse_cursor.set_cursor(kWaitCursor);
  mouse.hide_cursor();
  wait_flag = 1;
}

void Game::end_wait() {
  wait_flag = 0;
  mouse_cursor.set_cursor(i16(saved_cursor_shape));
  if (!saved_cursor_hidden) mouse.show_cursor();
  present_hold += 2;
}

void Game::redraw_loading() {
  if (sys3d.level < Sys3D::kDevice || !back_buffer.surface) return;
  sys3d.begin_frame();
  if (scene_seam().world_view_ready()) scene_seam().render_world_view(1);
  if (view_2d.can_render()) view_2d.render();
  sys3d.end_frame();
  sys.draw_cursor_and_present();
}

void Game::present_frame() {
  // A frame that cannot be drawn still clears the 2D batch, so its contents are not left for a
  // later frame. redraw_loading returns without clearing it.
  if (sys3d.level < Sys3D::kDevice || !back_buffer.surface || !view_2d.can_render()) {
    view_2d.clear_batch();
    return;
  }
  sys3d.begin_frame();
  view_2d.render();
  sys3d.end_frame();
  sys.draw_cursor_and_present();
}

void Game::free_scene_actors() {
  // The view's two actor lists are released here, before the sectors' own
  // actors, once the views exist.
  for (i32 n = 1; n <= world_scene.get_sector_count(); ++n) {
    SceneSector* sector = world_scene.get_sector(n);
    // The loop ends only because each pass takes the first actor off the sector's list. Removal
    // comes before the delete so that the list does not point at a freed actor.
    while (Actor* actor = sector->get_first_actor()) {
      sector->remove_actor(actor);
      delete actor;
    }
  }
}

// ---- event script --------------------------------------------------------------

void Game::set_script_name(const char* name) {
  if (!name || std::strlen(name) >= size_t(kScriptNameSize)) return;
  copy_name(script_name, sizeof script_name, name);
  // The old script stays loaded until process_script next runs. Setting the same name again also
  // forces a recompile and clears an earlier failure.
  script_reload = 1;
  script_failed_ = 0;
}

void Game::process_script() {
  if (script_reload) {
    unload_script();
    script_reload = 0;
  }
  // Compiling happens in whichever view is showing; only execution waits for the city view.
  if (!script && !script_failed_) load_script();
  if (script && sys.view_mode == kCityMode) script_api().execute_script(script, kScriptPhase, *this);
}

void Game::extracted_texts_path(char* out, size_t size, const char* name) {
  const char* file = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\') file = p + 1;
  // The dot is searched for in the file part, so one in a folder name does not count, and the last
  // one wins: "A\day.one.txt" gives the stem "day.one" and the path
  // "SCRIPT\EXTRACTED\day.one_extracted.res".
  const char* dot = std::strrchr(file, '.');
  const int stem = dot ? int(dot - file) : int(std::strlen(file));
  std::snprintf(out, size, "%s%.*s_extracted.res", kExtractedFolder, stem, file);
}

// Expects no script or texts to be loaded, since it overwrites both pointers; process_script calls
// it only while script is null. An unknown name fails without a message, a compile error with one.
// The extracted texts are optional, and without their file script_texts stays null.
void Game::load_script() {
  if (script_name[0] == 0) return;
  ScriptApi& scripts = script_api();
  const char* text = script_res.get_script(script_name);
  char error[512] = {};
  ScriptStatementCompile* root = text ? scripts.compile_script(text, error, sizeof error) : nullptr;
  if (!root) {
    // Shown once; a failed script is never run.
    if (text) err.message("%s", error);
    script_failed_ = 1;
    return;
  }
  script = root;
  char path[File::kMaxName + 64];
  extracted_texts_path(path, sizeof path, script_name);
  if (Misc::file_exists(path)) {
    script_texts = new DialogTextRes;
    script_texts->load(path);
  }
}

// Keeps the name and the failure mark, so the next process_script compiles the same script again
// unless it had failed.
void Game::unload_script() {
  if (script) script_api().release_script(script);
  script = nullptr;
  delete script_texts;
  script_texts = nullptr;
}

// ---- animation clips -----------------------------------------------------------

void Game::register_anim_clip(int mode, AnimClip* clip) {
  if (mode != 1) return;
  bool listed = false;
  // A clip is listed once however often it is registered, but its table entry is refreshed every
  // time.
  for (i32 i = anim_clips_.size() - 1; i >= 0 && !listed; --i) listed = anim_clips_[i] == clip;
  if (!listed) anim_clips_.push_back(clip);
  refresh_anim_clip(clip);
}

void Game::unregister_anim_clip(int mode, AnimClip* clip) {
  if (mode != 1) return;
  if (!clip) {
    anim_clips_.clear();
    return;
  }
  for (i32 i = anim_clips_.size() - 1; i >= 0; --i)
    if (anim_clips_[i] == clip) {
      // One erase is enough, because registering keeps the list free of duplicates. The clip
      // itself is not deleted.
      anim_clips_.erase(i);
      return;
    }
}

void Game::reload_anim_clips() {
  for (AnimClip* clip : anim_clips_) refresh_anim_clip(clip);
}

void Game::refresh_anim_clip(AnimClip* clip) {
  if (!clip) return;
  i32 record = 0, index = 0;
  if (animation_res.find_anim(clip->name, record, index, false) && record) animation_res.touch_clip(record, index);
}

// ---- tile games ----------------------------------------------------------------

TileGameSlot* Game::slot_at(int slot) { return slot >= 0 && slot < kTileSlots ? &tile_games[slot] : nullptr; }

void Game::set_tile_game(int slot, const char* file, u8 flag, bool tutorial_first) {
  TileGameSlot* s = slot_at(slot);
  if (!s) return;
  copy_name(s->file, sizeof s->file, file);
  s->flag = flag;
  s->running = 0;
  s->finished = 0;
  s->attempts = 0;
  if (tutorial_first) {
    // The requested level must move to the second place before the tutorial overwrites the first.
    // With "a.txt" and flag 3, the slot ends with "tutorial.txt" and 0 in front, "a.txt" and 3
    // behind.
    copy_name(s->second_file, sizeof s->second_file, s->file);
    s->second_flag = s->flag;
    copy_name(s->file, sizeof s->file, "tutorial.txt");
    s->flag = 0;
  }
  s->defined = 1;
}

void Game::start_tile_game(int slot) {
  TileGameSlot* s = slot_at(slot);
  if (!s || !s->defined) return;
  minigame_api().start_tile_game(s->file, slot, s->attempts, s->flag);
  s->running = 1;
}

bool Game::tile_game_done(int slot) const {
  if (slot < 0 || slot >= kTileSlots) return true;
  const TileGameSlot& s = tile_games[slot];
  // A finished slot keeps running at 1, so finished has to be tested as well.
  return !s.running || s.finished;
}

void Game::finish_tile_game(int slot, i32 result_value) {
  TileGameSlot* s = slot_at(slot);
  if (!s || !s->running) return;
  s->finished = 1;
  s->result = result_value;
}

void Game::restart_tile_game(int slot, bool count_attempt) {
  TileGameSlot* s = slot_at(slot);
  if (!s) return;
  // start_tile_game does not reset finished, so without this tile_game_done would report the new
  // round as over at once. The attempt is counted before the start, which hands the new number to
  // the panel.
  s->running = 0;
  s->finished = 0;
  s->result = 0;
  if (count_attempt) ++s->attempts;
  start_tile_game(slot);
}

void Game::clear_tile_games() { std::memset(static_cast<void*>(tile_games), 0, sizeof tile_games); }

// ---- goals ---------------------------------------------------------------------

void Game::free_end_conds() {
  // The counts are zeroed together with the pointers, so that no count outlives its list.
  for (EndCond** list : {&win_goals, &lose_goals}) {
    if (*list) mem.del(*list, kTag, __LINE__);
    *list = nullptr;
  }
  win_goal_count = 0;
  lose_goal_count = 0;
}
