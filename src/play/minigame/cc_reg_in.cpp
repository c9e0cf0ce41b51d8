// The registration panel's life: its widgets, opening for a contest place,
// the chef list, both steps' input and closing.
#include "play/minigame/cc_reg_in.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "play/panels/bars/tutor_in.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "mesh/anim_def.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/menus/option_menu.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// Carries the registration panel from open to close. open binds the contest of a place and builds
// the chef list; HandleInput then sends input to step 1, where Join checks the contest and moves
// on, or to step 2, where the team is changed and entered. The team itself is kept in the
// CookCont, while the panel holds the candidates and a 1-based selected position. close drops
// these bindings, and update must keep running afterwards to let the textures go.
BmpRes cook_cont_step1_res;
BmpRes chef_face_small_res;

namespace {

constexpr u32 kRegEscape = 27;
constexpr const char* kRegClips[2] = {"SandBox", "SandBox2"};
constexpr float kRegZoom = 8.0f, kRegFar = 16392.0f;

void reg_image_button(Button2D& b, i16 x, i16 y, const char* up, const char* down, const char* over) {
  b.create(x, y, &cook_cont_step1_res, up, down, over, nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
}

// The four box buttons share one paint callback and differ by tag: 0 Join, 1 Forget, 2 Drop, 3
// Enter.
void reg_box_button(Button2D& b, i16 x1, i16 y1, i16 x2, i16 y2, u32 tag, bool shown) {
  b.create_custom(x1, y1, x2, y2, &CCRegIn::paint_box_button, 0, 0, 0, 1, shown ? 1 : 0);
  b.set_tag(tag);
}

bool reg_paused() { return script_seam().tutorial_running() && option_menu.is_visible(); }

// Brings an angle in radians into the range above -pi up to pi, a full turn at a time: 4.0 becomes
// about -2.28.
float reg_wrap(float a) {
  constexpr float kPi = 3.14159265f;
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}

// The city a place stands in: its building's.
u16 city_of_place(const Place* p) {
  // A missing place or one without a building counts as city 0.
  const PlaceBui* bui = p ? p->get_place_building() : nullptr;
  return bui ? bui->city_no : 0;
}

}  // namespace

i16 CCRegIn::origin_x() const { return i16((screen_layout.width - kWidth) / 2); }
i16 CCRegIn::origin_y() const { return i16((screen_layout.height - kHeight) / 2); }

bool CCRegIn::Init() {
  const i16 X = origin_x(), Y = origin_y();
  // The right and bottom edges are inclusive, hence the - 1.
  x1 = X, y1 = Y, x2 = i16(X + kWidth - 1), y2 = i16(Y + kHeight - 1);
  w = kWidth, h = kHeight;
  created = 1;
  step_set = &cook_cont_step1_res;
  faces_set = &chef_face_small_res;
  reg_box_button(join_button, i16(X + 488), i16(Y + 360), i16(X + 608), i16(Y + 385), 0, true);
  join_button.set_tooltip("CCS1Join");
  reg_box_button(forget_button, i16(X + 360), i16(Y + 360), i16(X + 480), i16(Y + 385), 1, true);
  forget_button.set_tooltip("CCS1Forg");
  reg_image_button(close_button, i16(X + 608), i16(Y + 1), "closeU", "closeD", "closeO");
  close_button.set_tooltip("CloseInt");
  reg_image_button(ok_button, 0, 0, "OKU", "okD", "OKH");
  ok_button.hide();
  // Drop takes the rectangle of Forget, so it starts hidden and Forget has to be hidden in step 2.
  reg_box_button(drop_button, i16(X + 360), i16(Y + 360), i16(X + 480), i16(Y + 385), 2, false);
  drop_button.set_tooltip("CCS2DRO1");
  reg_box_button(enter_button, i16(X + 488), i16(Y + 360), i16(X + 608), i16(Y + 385), 3, false);
  enter_button.set_tooltip("CCS2ENT1");
  reg_image_button(right_arrow, i16(X + 203), i16(Y + 316), "ArRiUn", "ArRISe", "ArRiH");
  reg_image_button(left_arrow, i16(X + 139), i16(Y + 316), "ArLeUn", "ArLeSe", "ArLeH");
  skill_scroll.create(i16(X + 586), i16(Y + 96), i16(X + 596), i16(Y + 160), kSkillPage, &CCRegIn::paint_scroll_bar, 0,
                      1, 1);
  skill_scroll.set_range(1, 1, 1);
  step = 1;
  cook_cont = nullptr;
  def = nullptr;
  selected = -1;
  close_up = refused = 0;
  preferred_chef = 0;
  open_time = 0;
  open_angle = 0;
  close_time = 0;
  step_texture = faces_texture = nullptr;
  chef_view_rect[0] = i16(X + 295), chef_view_rect[1] = i16(Y + 80);
  chef_view_rect[2] = i16(X + 425), chef_view_rect[3] = i16(Y + 300);
  preview_scene.init();
  preview_view.reset(new (std::nothrow) View3D);
  preview_actors.reset(new (std::nothrow) PanelActorList);
  preview_camera.reset(new (std::nothrow) CamMan);
  // The allocations above return null on failure, so all three are tested before the first is
  // used.
  if (!preview_view || !preview_actors || !preview_camera) err.out_of_memory();
  dish_preview::setup_view(*preview_view, X + 128, Y + 80, X + 598, Y + 340, &preview_scene, kRegZoom, kRegFar, 0.0f,
                           150.0f);
  // Without a draw distance the chefs would fade out once the clock moves.
  preview_view->default_draw_distance = kRegFar;
  preview_actors->init();
  preview_camera->init();
  reset_preview_scene();
  hide();
  return true;
}

bool CCRegIn::Release() {
  // The actors go first, while the scene and the actor list they belong to still exist.
  clear_preview_actors();
  preview_scene.deinit();
  preview_actors.reset();
  preview_camera.reset();
  if (preview_view) preview_view->deinit();
  preview_view.reset();
  chefs.clear();
  skill_rows.clear();
  for (Button2D* b : {&join_button, &forget_button, &close_button, &ok_button, &drop_button, &enter_button,
                      &right_arrow, &left_arrow})
    b->destroy();
  skill_scroll.destroy();
  step_set = faces_set = nullptr;
  if (step_texture) texture_manager.release_texture(step_texture);
  if (faces_texture) texture_manager.release_texture(faces_texture);
  // Cleared so that a later update cannot release the same textures again.
  step_texture = faces_texture = nullptr;
  created = 0;
  return true;
}

// ---- the chef list ----

const CCRegInChef* CCRegIn::chef_entry(i32 i) const {
  // Positions start at 1, so a selected of -1 or 0 gives null here and callers need no test of
  // their own.
  return i >= 1 && i <= chef_count() ? &chefs[size_t(i - 1)] : nullptr;
}

UnitChef* CCRegIn::get_chef(i32 i) const {
  const CCRegInChef* e = chef_entry(i);
  return e ? CookCont::chef_of(e->unit) : nullptr;
}

bool CCRegIn::is_chef_entered(i32 i) const {
  const CCRegInChef* e = chef_entry(i);
  if (!e || !cook_cont) return false;
  // Compares record numbers with the contest's current team, so the answer follows each add_chef
  // and remove_chef without a flag in the list.
  for (i32 k = cook_cont->chef_count(); k >= 1; --k) {
    const UnitChef* c = cook_cont->get_chef(k);
    if (c && c->f.record_no == e->unit) return true;
  }
  return false;
}

CookCont* CCRegIn::current_cook_cont() const {
  const Place* p = place_view.get_place();
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}

CookContDef* CCRegIn::current_def() const {
  CookCont* c = current_cook_cont();
  return c ? c->get_def() : nullptr;
}

bool CCRegIn::compare_chef_names(const CCRegInChef& a, const CCRegInChef& b) {
  const UnitChef* ca = CookCont::chef_of(a.unit);
  const UnitChef* cb = CookCont::chef_of(b.unit);
  // A unit that is gone counts as an empty name and sorts to the front. The comparison is by byte,
  // so capitals come before small letters.
  return std::strcmp(ca ? ca->get_name() : "", cb ? cb->get_name() : "") < 0;
}

void CCRegIn::build_chef_list() {
  chefs.clear();
  const bool final_contest = def && def->is_final_contest();
  Group* company = group_array.size() >= 1 ? group_array[1] : nullptr;
  // The preferred chef skips the model, script flag and city tests below, but a final contest
  // still demands a main character. The loop passes over this record so that it is not listed
  // twice.
  if (UnitChef* pc = CookCont::chef_of(preferred_chef); pc && (!final_contest || pc->c.main_character))
    chefs.push_back({preferred_chef, 0});
  const u16 contest_city = city_of_place(cook_cont ? cook_cont->get_place() : nullptr);
  for (i32 fi = company ? company->firm_count() : 0; fi >= 1; --fi) {
    const Firm* firm = company->get_firm(fi);
    if (!firm) continue;
    for (i32 ui = firm->unit_count(); ui >= 1; --ui) {
      const u16 record = firm->get_unit(ui);
      UnitChef* c = CookCont::chef_of(record);
      if (!c || !c->is_chef_with_unique_model() || record == preferred_chef) continue;
      if (final_contest && !c->c.main_character) continue;
      if (c->f.flags & Unit::kScriptFlag) continue;
      const bool named = cook_cont && !cook_cont->is_chef_free(u16(c->staff.staff_id));
      // Main characters may come from any city; others need a firm in the contest's city, or to be
      // a chef the contest does not report as free.
      if (c->c.main_character || firm->city_no == contest_city || named) chefs.push_back({record, 0});
    }
  }
  // Sorting also moves the preferred chef, so position 1 is the first by name. The selection,
  // skill rows and carousel depend on the final order and are made after it.
  std::stable_sort(chefs.begin(), chefs.end(), &CCRegIn::compare_chef_names);
  selected = -1;
  if (!chefs.empty()) {
    selected = 1;
    build_skill_rows(chefs.front().unit);
  }
  build_preview_carousel();
}

// ---- opening and closing ----

void CCRegIn::use_clips(bool on) {
  for (i32 i = 0; i < 2; ++i) {
    // The second clip is skipped just when switching on without sandboxes. Switching off tries
    // both and relies on the search below.
    if (i == 1 && on && game_config.sandbox_count == 0) continue;
    i32 record = 0, clip = -1;
    AnimDef* anim = animation_res.find_anim(kRegClips[i], record, clip, on);
    if (!anim || clip < 0 || clip >= anim->clip_count) continue;
    if (on) {
      game.register_anim_clip(1, &anim->clips[clip]);
    } else if (animation_res.search(kRegClips[i]) > 0) {
      // The clip is taken out of the game's list before its record lets go of it.
      game.unregister_anim_clip(1, &anim->clips[clip]);
      animation_res.get_record(record).release_clip();
    }
  }
}

void CCRegIn::open(i32 floor_recno) {
  Place* place = floor_recno > 0 ? place_of_floor(floor_recno) : nullptr;
  CookCont* c = place ? cook_cont_array[place->cook_cont] : nullptr;
  // All tests come before anything is closed or shown, so a floor without a contest leaves the
  // screen as it was.
  if (!c || !c->def_name[0]) return;
  city_view.close_interfaces(true, true, false);
  show();
  enable_input();
  step = 1;
  cook_cont = c;
  def = c->get_def();
  // Time and camera angle at opening are the base from which orbit_city_camera works out each
  // later angle.
  open_time = Misc::get_time();
  Camera3D cam;
  if (city_view.view3d) city_view.view3d->get_camera(&cam);
  open_angle = cam.h_dir;
  reset_preview_scene();
  join_button.show();
  forget_button.show();
  enter_button.hide();
  drop_button.hide();
  close_up = 0;
  // Reads cook_cont, def and preferred_chef, so the first two are set above and the last must be
  // set before open is called.
  build_chef_list();
  if (game.campaign == 1 && game.tutorial_level < 5) {
    // The contest's own tutorial, the first time campaign 1 enters one.
    if (!tutorial.start_blocked) tutorial.start(5);
    tutorial_panel.open();
    // Raising the level to 5 makes the test above fail at the next opening.
    game.tutorial_level = 5;
  }
  use_clips(true);
}

void CCRegIn::close() {
  // 0 means that no release is pending, so a clock reading of 0 is stored as 1.
  close_time = sys.last_ms ? sys.last_ms : 1;
  step = 1;
  cook_cont = nullptr;
  def = nullptr;
  selected = -1;
  close_up = refused = 0;
  preferred_chef = 0;
  chefs.clear();
  skill_rows.clear();
  ok_button.hide();
  clear_preview_actors();
  hide();
  use_clips(false);
}

void CCRegIn::update() {
  if (is_visible()) {
    if (reg_paused())
      disable_input();
    else
      enable_input();
    return;
  }
  // Textures outlive the panel by the hold time: closed at 5000, they are kept at 15000 and
  // released from 15001 on. Reopening within that time keeps them, as the visible branch returns
  // first.
  if (close_time && sys.last_ms - close_time > kTextureHoldMs) {
    if (step_texture) texture_manager.release_texture(step_texture);
    if (faces_texture) texture_manager.release_texture(faces_texture);
    step_texture = faces_texture = nullptr;
    close_time = 0;
  }
}

// This is the contest's own step, not the panel's step 1 or 2.
bool CCRegIn::stage_waits() const { return cook_cont && cook_cont->step == 4; }

// ---- input ----

bool CCRegIn::HandleInput(u8 already_handled) {
  if (!is_visible() || reg_paused()) return false;
  // After Join the panel is already in step 2 but ignores input until the contest reaches its
  // waiting stage.
  if (step == 2 && !stage_waits()) return false;
  if (already_handled) return false;
  return step == 1 ? handle_step1() : handle_step2();
}

void CCRegIn::orbit_city_camera() {
  if (!city_view.view3d || !city_view.cam_man) return;
  Camera3D from;
  city_view.view3d->get_camera(&from);
  Camera3D to = from;
  // The angle comes from the total time since opening, not from the previous angle, so the pace
  // does not depend on how often this runs: 1000 time units turn it by 0.2 radians.
  to.h_dir = reg_wrap(open_angle + float(Misc::get_time() - open_time) * 0.0002f);
  to.v_dir = 0.78f;
  city_view.cam_man->start_move(from, to);
}

void CCRegIn::remove_entered() {
  if (!cook_cont) return;
  // Counts down so that removing a chef does not shift the positions still to be visited.
  for (i32 k = cook_cont->chef_count(); k >= 1; --k) cook_cont->remove_chef(k);
}

void CCRegIn::leave_registration() {
  // Must come before the closing calls, since close sets cook_cont to null and the team could no
  // longer be reached.
  remove_entered();
  if (sys.view_mode == 4)
    place_view.exit();
  else
    place_view.close_interfaces();
  // The place view's close-all reaches this panel only in the place.
  if (is_visible()) close();
}

void CCRegIn::show_join_or_drop() {
  if (selected >= 1 && is_chef_entered(selected)) {
    drop_button.show();
    join_button.hide();
  } else {
    drop_button.hide();
    join_button.show();
  }
}

void CCRegIn::back_to_step1(bool drop_entered) {
  step = 1;
  // With false the team stays entered, which is why step 1 tests is_chef_entered before adding
  // anyone again.
  if (drop_entered) remove_entered();
  join_button.show();
  forget_button.show();
  enter_button.hide();
  drop_button.hide();
}

bool CCRegIn::handle_step1() {
  orbit_city_camera();
  // While the refusal box is up OK is the one control heard, and it leaves the registration
  // altogether. Other input is swallowed.
  if (refused) {
    if (ok_button.detect()) {
      refused = 0;
      ok_button.hide();
      leave_registration();
    }
    return true;
  }
  const bool escape = mouse.key_code == kRegEscape;
  if (join_button.detect()) {
    if (!cook_cont || !cook_cont->can_register()) {
      refused = 1;
      ok_button.show();
      return true;
    }
    // Ends the orbit's camera move before the view changes to the place.
    if (city_view.cam_man) city_view.cam_man->finish_move();
    if (sys.view_mode != 4) {
      cook_cont->step = 1;
      place_view.enter_place(cook_cont->floor_id);
      sys.set_view_mode(4, 1);
    }
    // A sole candidate is entered at once if check_chef answers 1. With several, just those the
    // contest reports as not free are entered, and the player picks the rest in step 2.
    if (chef_count() == 1 && selected >= 1) {
      if (!is_chef_entered(selected) && cook_cont->check_chef(chefs[0].unit) == 1) cook_cont->add_chef(chefs[0].unit);
    } else {
      for (i32 i = 1; i <= chef_count(); ++i) {
        const UnitChef* c = get_chef(i);
        if (c && !cook_cont->is_chef_free(u16(c->staff.staff_id)) && !is_chef_entered(i))
          cook_cont->add_chef(chefs[size_t(i - 1)].unit);
      }
    }
    // Runs after the chefs are entered, so that the button matches the selected chef's state.
    show_join_or_drop();
    forget_button.hide();
    enter_button.show();
    step = 2;
    return true;
  }
  if (close_button.detect() || forget_button.detect() || escape) {
    leave_registration();
    return true;
  }
  return escape;
}

bool CCRegIn::handle_step2() {
  if (preview_camera->process()) preview_view->set_camera(&preview_camera->current);
  // While the preview camera is in flight all input is swallowed, so a chef cannot be changed
  // halfway through a zoom.
  if (preview_camera->is_moving()) return true;
  const i16* r = chef_view_rect;
  mouse_cursor.set_cursor(mouse.in_area(r[0], r[1], r[2], r[3]) ? 7 : 1);
  const bool escape = mouse.key_code == kRegEscape;
  if (close_button.detect() || escape) {
    // While a tutorial runs, closing is swallowed without effect. Otherwise the entered team is
    // kept for the return to step 2.
    if (!script_seam().tutorial_running()) back_to_step1(false);
    return true;
  }
  CookContDef* d = def;
  if (join_button.detect()) {
    const UnitChef* chosen = get_chef(selected);
    u16 previous = 0;
    // In a contest for one chef Join is an exchange: the team is emptied and its member remembered
    // before the new chef is checked.
    if (d && d->max_team_size == 1)
      for (i32 k = cook_cont->chef_count(); k >= 1; --k) {
        const UnitChef* c = cook_cont->get_chef(k);
        previous = c ? u16(c->f.record_no) : 0;
        cook_cont->remove_chef(k);
      }
    const UnitChef* prev = CookCont::chef_of(previous);
    // A previous chef who is not free may not be replaced, so the exchange is skipped and the code
    // below puts that chef back.
    if (!prev || cook_cont->is_chef_free(u16(prev->staff.staff_id))) {
      if (chosen && cook_cont->check_chef(u16(chosen->f.record_no)) == 1) {
        cook_cont->add_chef(u16(chosen->f.record_no));
        join_button.hide();
        drop_button.show();
        return true;
      }
    }
    // Undoes a failed exchange: with A entered and B refused by check_chef, A is added again. With
    // larger teams previous is 0 and nothing happens.
    if (d && d->max_team_size != 0 && previous) cook_cont->add_chef(previous);
    return true;
  }
  if (drop_button.detect()) {
    // With several candidates just the selected chef leaves, and only if free. With a single one,
    // Drop empties the team and returns to step 1.
    if (chef_count() > 1) {
      const UnitChef* chosen = get_chef(selected);
      if (chosen && cook_cont->is_chef_free(u16(chosen->staff.staff_id)))
        for (i32 k = cook_cont->chef_count(); k >= 1; --k) {
          const UnitChef* c = cook_cont->get_chef(k);
          if (c && c->f.record_no == chosen->f.record_no) {
            cook_cont->remove_chef(k);
            break;
          }
        }
      show_join_or_drop();
    } else {
      back_to_step1(true);
    }
    return true;
  }
  if (enter_button.detect()) {
    // An empty team cannot enter; the click is used up and the panel stays. enter comes before
    // close, which clears cook_cont.
    if (cook_cont->chef_count() >= 1) {
      cook_cont->enter();
      close();
    }
    return true;
  }
  // The left arrow goes to the next position and the right one to the previous. The right arrow is
  // not asked when the left has answered.
  const bool next = left_arrow.detect() != 0, previous = !next && right_arrow.detect() != 0;
  if ((next || previous) && selected >= 1 && chef_count() > 0) {
    i16 to = i16(selected + (next ? 1 : -1));
    // The list is a ring: of 5 chefs, next from 5 gives 6 and so 1, previous from 1 gives 0 and so
    // 5.
    if (to > chef_count()) to = 1;
    if (to < 1) to = i16(chef_count());
    select_chef(to);
    show_join_or_drop();
    return true;
  }
  if (skill_scroll.detect()) return true;
  // Comes last, so a click taken by a button or the scroll bar does not also zoom.
  if (mouse.quick_click_in_area(r[0], r[1], r[2], r[3], 0)) {
    toggle_close_up();
    return true;
  }
  return escape;
}

// The order of the tests is the priority of the messages, as several can hold at once. name_out is
// filled for each nonzero answer and left alone when the result is 0.
i32 CCRegIn::chef_message(std::string* name_out) const {
  const UnitChef* chosen = get_chef(selected);
  if (!chosen || !cook_cont) return 0;
  if (name_out) *name_out = chosen->get_name();
  CookCont& c = *cook_cont;
  const i32 answer = c.check_chef(u16(chosen->f.record_no));
  if (chef_count() == 1) return answer == 2 ? 31 : 35;
  // When the single place is held by a chef who is not free, the message names that chef instead
  // of the selected one.
  if (def && def->max_team_size == 1 && c.chef_count() == 1) {
    const UnitChef* entered = c.get_chef(1);
    if (entered && !c.is_chef_free(u16(entered->staff.staff_id))) {
      if (name_out) *name_out = entered->get_name();
      return 45;
    }
  }
  if (!c.is_chef_free(u16(chosen->staff.staff_id))) return 45;
  if (is_chef_entered(selected)) return 26;
  if (answer == 0) return 27;
  if (answer == 2) return 31;
  return 23;
}
