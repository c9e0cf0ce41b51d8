// The place view object: set-up, the four slots, entering and leaving,
// modes, showing a place, the cinematic places and skipping them, the input
// step, the frame's update, the refresh, the light table and the walking
// height cache.
#include "view/place_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "api/minigame_api.h"
#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/seams/audio_seam.h"
#include "app/seams/script_seam.h"
#include "app/seams/ui_seam.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "core/view_focus.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/place_name_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "platform/ascii_text.h"
#include "scene/emitter_man.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/video_stream.h"
#include "scene/view3d.h"
#include "ui/dlg_sys.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/screen_overlay.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

PlaceView place_view;

namespace {

constexpr float kPlacePi = std::numbers::pi_v<float>;
constexpr float kLimitFactor = 0.8f;
constexpr u32 kEscape = 27;
constexpr i32 kContestFollowState = 14, kContestTurnPhase = 3;
// Registered by enter in the contest mode and released by leave.
constexpr const char* kContestClips[] = {"ChefCook", "ChefCont"};
// The order matters: detect_hotkeys releases the first entry and the last two under different
// conditions.
constexpr const char* kCinematicClips[] = {"INTRO", "ENDING", "ENDING2"};

// Brings an angle into the range above -pi up to and including pi, by whole turns: 3.5 becomes
// about -2.78, and -pi itself becomes pi.
float wrap_place_angle(float a) {
  while (a > kPlacePi) a -= 2 * kPlacePi;
  while (a <= -kPlacePi) a += 2 * kPlacePi;
  return a;
}

// The clip of the animation that answers to the name, loading it.
AnimClip* named_clip(const char* name) {
  i32 record = 0, index = 0;
  AnimDef* def = animation_res.find_anim(name, record, index, true);
  // Record 0 means the name was not found; the index is checked too, since it is used directly on
  // the clip array.
  if (!def || !record || index < 0 || index >= def->clip_count) return nullptr;
  return &def->clips[index];
}

using ScreenPanel = CityScreenPanel;

}  // namespace

PlaceView::PlaceView() = default;

PlaceView::~PlaceView() { deinit(); }

// ---- life cycle ----

void PlaceView::init() {
  // deinit returns at once while view3d is null, so a first init passes through it and a repeated
  // one releases the earlier set-up.
  deinit();
  default_camera_ = Camera3D{};
  view3d_.init();
  view3d_.set_camera(&default_camera_);
  view3d_.set_viewport(&back_buffer, &depth_buffer, screen_layout.view_x1, screen_layout.view_y1, screen_layout.view_x2,
                       screen_layout.view_y2);
  set_projection(kFarClip);
  install_render_hooks(view3d_, false);
  cam_man_.init();
  cam_man_.view = &view3d_;
  // From here the view counts as set up: deinit, set_mode, process and publish_focus test this
  // pointer before they touch the view.
  view3d = &view3d_;
  cam_man = &cam_man_;
  mode = prev_mode = PlaceViewMode();
  publish_focus();
}

// One far distance serves the clip plane, the default draw distance and both person distances, so
// they stay equal whenever it changes.
void PlaceView::set_projection(float far_distance) {
  view3d_.set_projection(kNearClip, far_distance, far_distance);
  view3d_.default_draw_distance = far_distance;
  view3d_.person_draw_distances[0] = view3d_.person_draw_distances[1] = far_distance;
}

void PlaceView::deinit() {
  if (!view3d) return;
  cam_man_.release();
  view3d_.set_scene(nullptr);
  view3d_.deinit();
  view3d = nullptr;
  cam_man = nullptr;
  // With the number at 0 get_place returns null, so the focus published below names no place.
  place_floor = 0;
  lights_.clear();
  walk_cache_.clear();
  publish_focus();
}

// ---- the four slots ----

Place* PlaceView::get_place() const { return place_of_floor(place_floor); }

Scene* PlaceView::get_scene() {
  Place* p = get_place();
  return p ? p->scene : nullptr;
}

Floor* PlaceView::get_floor() { return get_place(); }

// Fixes the projection kind, scale and roll and wraps the two directions; distance and position
// pass unchanged, and no camera is refused.
bool PlaceView::limit_camera(Camera3D& c) {
  c.type = 0;
  c.field = kLimitFactor;
  c.ortho_scale = kLimitFactor;
  c.roll = 0;
  c.h_dir = wrap_place_angle(c.h_dir);
  c.v_dir = wrap_place_angle(c.v_dir);
  return true;
}

// The view works on sector 1 of the place's scene, and null stands for no place or no scene alike.
SceneSector* PlaceView::get_sector() const {
  Place* p = get_place();
  return p && p->scene ? p->scene->get_sector(1) : nullptr;
}

// The room number is ignored: every room answers with the same sector.
SceneSector* PlaceView::get_room_sector(i32) { return get_sector(); }

// ---- entering and leaving ----

void PlaceView::enter() {
  PanelsApi& panels = panels_api();
  panels.pause_menu_for_place(true);
  music_time = Misc::get_time();
  Place* p = get_place();
  // A contest place takes its own cue even before the intro is considered; only then does the
  // intro stop the music, and other places play the adventure cue.
  audio_seam().play_music(p && p->has_cook_cont() ? kCueContestIntro : is_intro() ? kCueStop : kCueAdventure);
  if (mode.is_mode2())
    for (const char* name : kContestClips)
      if (AnimClip* clip = named_clip(name)) game.register_anim_clip(1, clip);
  // While this is nonzero detect_hotkeys ignores Escape and clicks.
  present_hold = 2;
  if (Scene* scene = view3d_.scene) Place::add_scene_light(*scene, kEnterLightPitch);
  publish_focus();
}

void PlaceView::leave() {
  // Taken before set_mode, which may change the mode that decides whether the contest clips are
  // released below.
  const bool contest = mode.is_mode2();
  set_mode(mode.group_base());
  // The actors are released while the place still has its contents; clear_contents follows.
  refresh(8);
  panels_api().pause_menu_for_place(false);
  if (Place* p = get_place()) p->clear_contents();
  if (contest) release_clips(kContestClips, 2, false);
  minigame_api().leave_tile_game();
  publish_focus();
}

// The clips of the names that are known (and, with `only_loaded`, whose
// animation is loaded) leave the clips in use.
void PlaceView::release_clips(const char* const* names, i32 count, bool only_loaded) {
  for (i32 i = 0; i < count; ++i) {
    i32 record = 0, index = 0;
    // The last argument is false here, where named_clip passes true to load: releasing must not
    // load an animation first.
    AnimDef* def = animation_res.find_anim(names[i], record, index, false);
    if (!def || !animation_res.search(names[i])) continue;
    if (only_loaded && def->state != AnimDef::kLoaded) continue;
    // Only a valid index can be unregistered, but the record's clip is released either way.
    if (index >= 0 && index < def->clip_count) game.unregister_anim_clip(1, &def->clips[index]);
    animation_res.get_record(record).release_clip();
  }
}

void PlaceView::set_mode(PlaceViewMode new_mode) {
  // Setting the current mode again leaves prev_mode as it was and closes no panels.
  if (new_mode == mode) return;
  const PlaceViewMode old = mode;
  prev_mode = mode;
  mode = new_mode;
  if (view3d) {
    if (old.is_editor_mode() != new_mode.is_editor_mode()) set_projection(kEditorFarClip);
    view3d->invalidate();
  }
  // Leaving the contest mode closes the panels from 0 up to and including minigame5;
  // close_interfaces is the one that goes through all of them.
  if (old.is_mode2() && !new_mode.is_mode2()) {
    MinigameApi& games = minigame_api();
    for (i32 c = 0; c <= i32(ContestPanel::minigame5); ++c) games.close_contest_panel(ContestPanel(c));
  }
}

void PlaceView::enter_place(i32 floor_recno) {
  set_mode(PlaceViewMode(PlaceViewMode::kNormal));
  // Set before the calls below, since get_place and refresh find the place through this number. A
  // number that names no place leaves the view with a null scene.
  place_floor = u16(floor_recno);
  Place* p = get_place();
  view3d_.set_scene(p ? p->scene : nullptr);
  // A place marked for restart, as one just loaded is, is emptied before its sector is refreshed.
  if (p && p->restart) p->clear_contents();
  // Of these bits refresh acts on 1 and 8.
  refresh(1 | 2 | 4 | 8);
  publish_focus();
}

// Finds a place by its name and also enters it, returning its storey. Cities and their buildings
// are searched from the last to the first, so with two places of one name the later is taken. A
// building whose place is not made yet is passed over; on 0 the view stays as it was.
i32 PlaceView::find_place(const char* name) {
  if (!name) return 0;
  const i16 id = place_name_res.search(name);
  if (id == 0) return 0;
  for (i32 c = city_array.size(); c >= 1; --c) {
    City* city = city_array.is_deleted(c) ? nullptr : city_array[c];
    if (!city) continue;
    for (size_t i = city->place_buildings.size(); i-- > 0;) {
      Occupier* o = occupier_array[city->place_buildings[i]];
      PlaceBui* b = o ? o->as_place_bui() : nullptr;
      Place* p = b ? b->get_place() : nullptr;
      if (!p || p->name_id != id) continue;
      enter_place(p->floor_recno);
      return p->floor_recno;
    }
  }
  return 0;
}

void PlaceView::exit() {
  // Read first, while the place is still shown and its script name can be compared.
  const bool credits = is_ending() || is_epilogue();
  close_interfaces();
  set_mode(PlaceViewMode(PlaceViewMode::kNormal));
  sys.set_view_mode(ViewFocus::kCityView, 0);
  // The credits open only once the city view has been selected.
  if (credits) {
    panels_api().hide_main_menu();
    panels_api().open_credits();
  }
}

void PlaceView::close_interfaces() {
  PanelsApi& panels = panels_api();
  panels.close_city_panel(CityPanelClose::buy_ingredients_panel);
  MinigameApi& games = minigame_api();
  for (i32 c = 0; c < i32(ContestPanel::count); ++c) games.close_contest_panel(ContestPanel(c));
  cinematics_panel.close();
  dialog_system.del_all_dialogs();
  panels.close_city_panel(CityPanelClose::popup_windows);
}

namespace {

bool runs_script(const Place* p, const char* script) {
  // The intro, the ending and the epilogue share one place and differ only by script name,
  // compared without regard to case. The test for 0 keeps an unknown intro name from matching a
  // place whose name_id is 0.
  const i16 intro = place_name_res.search(PlaceView::kIntroPlace);
  return p && intro != 0 && p->name_id == intro && equal_nocase(p->script_name, script);
}

}  // namespace

bool PlaceView::is_intro() const { return runs_script(get_place(), kIntroScript); }
bool PlaceView::is_ending() const { return runs_script(get_place(), kEndingScript); }
bool PlaceView::is_epilogue() const { return runs_script(get_place(), kEpilogueScript); }

// An open video stream or a contest with a definition blocks skipping; having no place does not.
bool PlaceView::can_skip_cinematic() const {
  if (video_stream.is_open()) return false;
  const Place* p = get_place();
  return !p || !minigame_api().contest_has_def(p->cook_cont);
}

// ---- input ----

void PlaceView::clamp_contest_camera(Camera3D& c, bool following) {
  // True for headings on either side of 0 within kSideHeading, but not for exactly 0.
  const bool side = (c.h_dir > -kSideHeading && c.h_dir < 0) || (c.h_dir > 0 && c.h_dir < kSideHeading);
  if (!following && side && c.v_dir < kSideTilt) c.v_dir = kSideTilt;
  // Comes after the side rule, so the tilt ends between kMinTilt and kMaxTilt whatever that rule
  // set.
  c.v_dir = std::clamp(c.v_dir, kMinTilt, kMaxTilt);
  c.dist = std::clamp(c.dist, kMinDistance, kMaxDistance);
}

void PlaceView::detect() {
  // The manager's camera reaches the view only when process reports true; the steps below then
  // start from it.
  if (cam_man_.process() && view3d) view3d->set_camera(&cam_man_.current);
  Place* p = get_place();
  if (mode.is_mode2() && follow_unit) {
    Camera3D c;
    // The shown camera is read back so that following keeps its present tilt.
    view3d_.get_camera(&c);
    camera_follow_unit(follow_unit, follow_distance, c.v_dir);
  }
  if (mode.is_editor_mode()) {
    rotate();
    zoom();
    scroll(false);
  } else if (mode.is_mode2() && p) {
    MinigameApi& games = minigame_api();
    // The player may turn the camera in two cases: in the follow state with a unit to follow, or
    // in the turn phase with or without one.
    if ((games.contest_state(p->cook_cont) == kContestFollowState && follow_unit) ||
        games.contest_phase(p->cook_cont) == kContestTurnPhase) {
      rotate();
      // The manager's target is limited as well as the shown camera below; otherwise its movement
      // would head for a tilt outside the range.
      cam_man_.to.v_dir = std::clamp(cam_man_.to.v_dir, kMinTilt, kMaxTilt);
      Camera3D c;
      view3d_.get_camera(&c);
      clamp_contest_camera(c, follow_unit != 0);
      view3d_.set_camera(&c);
    }
  }

  PanelsApi& panels = panels_api();
  MinigameApi& games = minigame_api();
  // Input is offered to the city panels, the contest panels, the dialogs and then the hot keys,
  // and the first taker ends the search. Hot keys also wait while a text box has the focus or a
  // tutorial runs.
  bool taken = false;
  for (ScreenPanel panel : {ScreenPanel::tutorial_panel, ScreenPanel::rt_popup_window, ScreenPanel::game_option_menu,
                            ScreenPanel::game_option_ex, ScreenPanel::option_menu, ScreenPanel::buy_ingredients_panel})
    if (!taken) taken = panels.city_panel_input(panel, PanelInput::panel, false);
  for (i32 c = 0; c < i32(ContestPanel::count) && !taken; ++c) taken = games.contest_panel_input(ContestPanel(c));
  if (!taken && dialog_system.count() > 0) taken = dialog_system.detect(0) != 0;
  if (!taken && !ui_seam().text_box_focus() && !script_seam().tutorial_running()) detect_hotkeys();
  // The handlers of the game's modes do nothing; the editor's are not built.
  publish_focus();
}

void PlaceView::detect_hotkeys() {
  if (present_hold != 0) return;
  const bool escape = mouse.key_char == kEscape;
  const bool click = mouse.click_count(2) != 0;
  if (!escape && !click) return;
  // In a cinematic either Escape or the click leaves the place, and when skipping is not allowed
  // the input is dropped without opening a menu.
  if (is_intro() || is_ending() || is_epilogue()) {
    if (!can_skip_cinematic()) return;
    release_clips(kCinematicClips, 1, false);
    // These two are released only if their animation is loaded; INTRO above is released without
    // that test.
    release_clips(kCinematicClips + 1, 2, true);
    exit();
    return;
  }
  // Outside the cinematics a click does nothing. Escape takes one step: it closes the game option
  // menu, else the extended options, else opens the option menu, unless that is visible already or
  // the place has a contest.
  if (!escape) return;
  PanelsApi& panels = panels_api();
  Place* p = get_place();
  if (panels.city_panel_open(ScreenPanel::game_option_menu)) {
    panels.city_panel_op(CityPanelOp::game_option_menu_restore, 0, 0);
    panels.city_panel_op(CityPanelOp::game_option_menu_close, 0, 0);
  } else if (panels.city_panel_open(ScreenPanel::game_option_ex)) {
    panels.city_panel_op(CityPanelOp::game_option_ex_close, 0, 0);
  } else if (!panels.city_panel_visible(ScreenPanel::option_menu) && p && !p->has_cook_cont()) {
    panels.city_panel_op(CityPanelOp::option_menu_load_bitmaps, 0, 0);
    panels.city_panel_op(CityPanelOp::option_menu_show, 0, 0);
  }
}

// ---- the frame ----

void PlaceView::process() {
  Place* p = get_place();
  if (!p) return;
  // The script steps before the units, so what it sets in this frame is in place when they are
  // processed. It stands still in the editor modes.
  if (!mode.is_editor_mode()) p->process_script();
  // Runs from the last unit down, so removing the current entry shifts only those already visited.
  for (i32 i = p->unit_count(); i >= 1; --i)
    if (Unit* u = unit_array[p->get_unit(i)]) u->process();
  if (p->has_cook_cont()) minigame_api().process_contest(p->cook_cont);
  if (view3d) emitter_man.process(view3d);
  publish_focus();
}

void PlaceView::refresh(i32 bits) {
  SceneSector* sector = get_sector();
  // Without a sector there is nothing to refresh, so callers need not check for a place.
  if (!sector) return;
  if (bits & 1) {
    const float none[4] = {0, 0, 0, 0};
    sector->set_plane(nullptr, none);
  }
  if (bits & 8) {
    // Actors hung under another actor's node come loose first.
    for (Actor* a = sector->get_first_actor(); a; a = a->next_in_sector)
      if (TransformNode* node = a->get_node(); node && node->parent) node->detach();
    while (Actor* a = sector->get_first_actor()) {
      release_actor(a);
      // An actor still first after its release is taken out here, as the loop would otherwise meet
      // it again without end.
      if (sector->get_first_actor() == a) sector->remove_actor(a);
    }
    decor_actors_changed();
  }
}

void PlaceView::publish_focus() {
  // Starts from the current focus and changes only the place view's parts, so what other views
  // published stays.
  ViewFocus f = view_focus();
  f.place_3d_view = view3d != nullptr;
  const Place* p = get_place();
  // A number whose place is gone is published as 0.
  f.place = p ? place_floor : 0;
  // This follows the contest: it is true for a shown place that has one, whether or not its script
  // is running.
  f.place_script_running = p && p->has_cook_cont();
  // The camera is written only while the place view is the active one; otherwise it would replace
  // the camera of the view on screen.
  if (sys.view_mode == ViewFocus::kPlaceView && view3d) {
    f.view_mode = ViewFocus::kPlaceView;
    view3d_.get_camera(&f.camera);
    f.zoom = f.camera.dist;
    const CameraEye eye = orbit_to_eye(f.camera);
    f.camera_position[0] = eye.eye_x;
    f.camera_position[1] = eye.eye_y;
    f.camera_position[2] = eye.eye_z;
  }
  set_view_focus(f);
}

// ---- the light table ----

Light3D* PlaceView::light_of(i32 handle) const {
  // Handles count from 1, so handle 1 is entry 0. A handle out of range and one whose light was
  // removed both give null.
  return handle >= 1 && handle <= i32(lights_.size()) ? lights_[size_t(handle - 1)].light : nullptr;
}

void PlaceView::remove_sector_light(Light3D* light) {
  SceneSector* sector = get_sector();
  if (!light || !sector) return;
  // The entries are emptied, not erased, because erasing would shift the handles that follow.
  for (ScriptLight& l : lights_)
    if (l.light == light) l.light = nullptr;
  sector->remove_light(light);
}

// Works on the given place's own scene, which need not be the one shown. Entries of other storeys
// are kept, and those of this one are emptied even when it has no scene.
void PlaceView::forget_lights(Place& place) {
  SceneSector* sector = place.scene ? place.scene->get_sector(1) : nullptr;
  for (ScriptLight& l : lights_)
    if (l.floor == place.floor_recno && l.light) {
      if (sector) sector->remove_light(l.light);
      l.light = nullptr;
    }
}

// ---- walking heights ----

float PlaceView::unit_walk_z(Unit& unit, Place& place) {
  // Negative record numbers share slot 0.
  const size_t slot = size_t(std::max<i32>(unit.f.record_no, 0));
  // The table grows before the reference below is taken, since a resize can move the entries.
  if (walk_cache_.size() <= slot) walk_cache_.resize(slot + 1);
  WalkCache& c = walk_cache_[slot];
  // Heights are asked 16 units beyond the stored position on both axes: a unit at 100, 200 is
  // measured at 116, 216.
  const float x = unit.f.pos_x + 16, y = unit.f.pos_y + 16;
  // The height is computed anew when the unit moved, changed storey or the epoch advanced. Exact
  // comparison is enough, as a unit standing still gives the same numbers each time.
  if (c.epoch != walk_epoch_ || c.floor != place.floor_recno || c.x != x || c.y != y) {
    c.z = place.get_unit_walk_z(x, y);
    c.x = x, c.y = y;
    c.floor = place.floor_recno;
    c.epoch = walk_epoch_;
  }
  return c.z;
}
