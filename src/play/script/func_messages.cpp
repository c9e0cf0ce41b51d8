// The FUNC commands that show a value, draw a random number, read the clock,
// wait and test the player's clicks, with the polls of the commands that span frames.
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/program_entry.h"
#include "core/misc.h"
#include "game/game.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "audio/sound_man.h"
#include "game/actor_link.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/script/game_event_sys.h"
#include "scene/view3d.h"
#include "ui/pop_up_win.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "view/view_owners.h"
#include "world/city/decor.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

// Gives scripts their message box, random numbers, clock, waits and click tests. A command that
// spans frames has a poll that returns true once the wait is over, and the timed ones share
// func_time_passed. The click tests follow one path: the mouse click in the viewport picks a
// plane, the plane gives its actor, and the actor's owner gives a record number to compare with
// the argument. The unit test also keeps an arrow prop and a game event on units the player may
// approach, so it has effects even without a click.
constexpr i32 kHelloAnswer = 50;
// Counts the terminator, so at most 255 characters of a message are shown.
constexpr size_t kHelloTextMax = 256;
constexpr i32 kPanelWaitDefaultMs = 60000;
constexpr u32 kSkipKey = 32;

}  // namespace

// Strings pass through, numbers are formatted, and a value of another kind gives the empty text,
// never null.
const char* func_value_text(const ESValue& value) {
  switch (value.kind()) {
    case kValStr:
      return value.as_str();
    case kValInt:
      return misc.format_int(value.as_int(), 1);
    case kValFloat:
      return misc.format_real(value.as_float(), 1);
    default:
      return "";
  }
}

// Dialog mode and the cursor are switched on before the box and undone in reverse order after it.
// An early return added between them would leave both on. The answer is the same constant whatever
// the player does.
i32 func_message_box(const char* text) {
  enter_dialog_mode();
  plat::show_cursor(true);
  plat::message_box(plat::main_window(), text, "Kelvora 2", plat::MB_OK);
  plat::show_cursor(false);
  leave_dialog_mode();
  return kHelloAnswer;
}

// Tells whether duration milliseconds have gone by since start. The unsigned difference carries
// over a wrap: with start 0xFFFFFF00 and the clock at 0x100 it is 512, so a duration of 500 has
// passed. Widening to i64 keeps a large difference from turning negative.
bool func_time_passed(i32 start, i32 duration) {
  // A start of 0 stands for a wait without a start time, which never runs out.
  if (start == 0) return false;
  // Modulo 2^32, so a clock that wrapped (or a start read as negative)
  // still ends the wait.
  return i64(Misc::get_time() - u32(start)) >= i64(duration);
}

void func_hello(ESFuncState& call, const ScriptOwner&) {
  char text[kHelloTextMax];
  const ESState* arg = call.get_node(1);
  std::strncpy(text, arg ? func_value_text(const_cast<ESState*>(arg)->value()) : "", sizeof text - 1);
  // strncpy writes no terminator when the source fills the space, so the last byte is set by hand.
  text[sizeof text - 1] = 0;
  call.set_int(func_message_box(text));
}

// Only integers and reals are turned into text; other kinds and a missing argument give the empty
// text.
void func_convert_to_string(ESFuncState& call, const ScriptOwner&) {
  ESState* arg = call.get_node(1);
  const bool number = arg && (arg->value_kind() == kValInt || arg->value_kind() == kValFloat);
  call.set_str(number ? func_value_text(arg->value()) : "");
}

void func_random(ESFuncState& call, const ScriptOwner&) {
  call.set_int(misc.random_range(call.arg_int(1), call.arg_int(2)));
}

// A clock value of 0x80000000 or more is stored as a negative integer. func_time_passed casts it
// back to u32, so scripts can pass it on as a start time unchanged.
void func_get_time(ESFuncState& call, const ScriptOwner&) { call.set_int(i32(Misc::get_time())); }

// Starting the wait needs no work: the start time and duration are arguments that poll_wait_time
// reads at each poll.
void func_wait_time(ESFuncState&, const ScriptOwner&) {}

// Arguments are the start, the duration and an optional flag. With a third argument above 0 the
// player can cut the wait short by a click or the skip key; otherwise only the clock ends it.
bool poll_wait_time(ESFuncState& call, const ScriptOwner&) {
  if (call.arg_count() == 3 && call.arg_int(3) > 0) {
    // Large enough to take in any click position, while the width from -kAll to kAll, 0x7FFFFFFE,
    // still fits an i32.
    constexpr i32 kAll = 0x3FFFFFFF;
    if (mouse.click_count_in_area(-kAll, -kAll, kAll, kAll, 0)) return true;
    // A repeat count of 1 accepts the first press only, so holding the key down does not skip one
    // wait after another.
    if (mouse.key_pressed() == kSkipKey && mouse.key_repeat_count() == 1) return true;
  }
  return func_time_passed(call.arg_int(1), call.arg_int(2));
}

// The time limit shared by the panel polls, with the start in argument 2 and the length in
// argument 3. Without a length, a start of 1000 times out when the clock reads 61000. Without a
// start the wait has no limit and only the panel's closing ends it.
bool panel_wait_timed_out(const ESFuncState& call) {
  const i32 start = call.arg_count() >= 2 ? call.arg_int(2) : 0;
  const i32 length = call.arg_count() >= 3 ? call.arg_int(3) : kPanelWaitDefaultMs;
  return func_time_passed(start, length);
}

bool poll_cinematics_background_fade(ESFuncState&, const ScriptOwner&) {
  return cinematics_panel.background_fade_done();
}

bool poll_cinematics_text_fade(ESFuncState&, const ScriptOwner&) { return cinematics_panel.text_fade_done(); }

// The script's sound plays on the manager's voice source, one sample at a
// time; the wait ends when it has stopped.
bool poll_play_sound(ESFuncState&, const ScriptOwner&) { return !sound_man.is_voice_playing(); }

bool poll_tile_game_finished(ESFuncState& call, const ScriptOwner&) {
  const i32 slot = call.arg_int(1);
  // A slot outside the table counts as finished, so the script does not wait for a game that
  // cannot exist. This test must precede the array access.
  if (slot < 0 || slot >= Game::kTileSlots) return true;
  const TileGameSlot& s = game.tile_games[slot];
  // The wait goes on only while the game is defined, running and not finished; an undefined or
  // stopped game ends it.
  return !(s.defined && s.running && !s.finished);
}

// ---- clicks ---------------------------------------------------------------------

namespace {

constexpr i32 kArrowItemType = 87;
// Passed as it is when the arrow is put in hand and negated when it is dropped.
constexpr i32 kArrowFade = 9;
constexpr i32 kUnitKey = 2;
constexpr i8 kClickCue = 19;
constexpr u8 kHiddenFlag = 0x80;

// The actor under this frame's left click inside the view's 3D viewport;
// null without one.
Actor* clicked_actor(BaseView& view) {
  const View3D* v = view.view3d;
  if (!v || !mouse.single_click_in_area(v->x1, v->y1, v->x2, v->y2, 0)) return nullptr;
  float hit[3];
  Plane* plane = view.pick_actor(mouse.press_x(0), mouse.press_y(0), hit, ~0u, ~0u);
  Actor* actor = plane ? plane->owner_actor() : nullptr;
  // An actor without an owner is rejected here, so callers may inspect actor->owner without a null
  // test of their own.
  return actor && actor->owner ? actor : nullptr;
}

// Record numbers start at 1. The range is tested before is_deleted, so callers can pass a number
// straight from a link or a script.
bool live_item(i32 recno) { return recno >= 1 && recno <= item_array.size() && !item_array.is_deleted(recno); }

// The item an actor shows, by its owner; 0 for none.
i32 item_of(Actor& actor) {
  // The owner type selects the branch and dynamic_cast confirms the class, so a mismatch gives 0
  // instead of a wrong read. An emitter reaches its item through the link's holder, which must
  // still be a live item.
  switch (actor.owner_type()) {
    case kOwnerItem:
      if (auto* item = dynamic_cast<Item*>(actor.owner)) return item->item_recno;
      return 0;
    case kOwnerItemEmitter:
      if (auto* link = dynamic_cast<ActorLink*>(actor.owner); link && live_item(i32(link->holder)))
        return i32(link->holder);
      return 0;
    default:
      return 0;
  }
}

// The unit an actor shows, by its owner; 0 for none (a carried item no
// unit holds included).
i32 unit_of(Actor& actor) {
  switch (actor.owner_type()) {
    case kOwnerUnit:
      if (auto* unit = dynamic_cast<Unit*>(actor.owner)) return unit->f.record_no;
      return 0;
    case kOwnerUnitHead:
      if (auto* link = dynamic_cast<ActorLink*>(actor.owner)) return i32(link->holder);
      return 0;
    case kOwnerCarried1:
    case kOwnerCarried2:
      if (auto* unit = dynamic_cast<Unit*>(actor.owner)) return unit->f.record_no;
      if (auto* item = dynamic_cast<Item*>(actor.owner)) return item->carrier;
      return 0;
    default:
      return 0;
  }
}

// A seated unit, and for a special customer a restaurant with a chef in
// sight.
bool ready_for_player(Unit& unit) {
  // Sitting is required of any unit. An ordinary unit then needs nothing more, while a special
  // customer goes on to the chef search.
  if (!(unit.f.flags & Unit::kSeated)) return false;
  UnitCustomer* customer = unit.as_customer();
  if (!customer || !customer->is_special_customer()) return true;
  Firm* firm = unit.get_firm();
  if (!firm) return false;
  for (i32 i = 1; i <= firm->unit_count(); ++i) {
    const i32 n = firm->get_unit(i);
    // Skips slots that hold no live unit before the number is used as an index.
    if (n < 1 || n > unit_array.size() || unit_array.is_deleted(n)) continue;
    const Unit* u = unit_array[n];
    if (u->f.unit_type == kUnitChef && !(u->f.flags & kHiddenFlag)) return true;
  }
  return false;
}

// The arrow coloured by whether the unit may be interrupted now.
void mark_ready(Unit& unit) {
  // Shows the arrow first, so that the lookup below has one to colour. The colour is set again on
  // each call and so follows changes in can_interrupt.
  func_show_arrow(unit);
  u32 arrow = 0;
  char hand = 0;
  if (unit.find_carried_item(kArrowItemType, arrow, hand) && live_item(i32(arrow)))
    if (ItemMarker* marker = item_array[i32(arrow)]->as_marker())
      marker->set_colour(unit.can_interrupt() ? ColorRGBA(0, 255, 0, 128) : ColorRGBA(255, 0, 0, 128));
}

}  // namespace

// The arrow and the event are tested separately, so repeated calls add neither a second time, and
// one that was lost is restored without the other.
void func_show_arrow(Unit& unit) {
  u32 arrow = 0;
  char hand = 0;
  if (!unit.find_carried_item(kArrowItemType, arrow, hand)) unit.hold_prop(kArrowItemType, kArrowFade, nullptr, 1);
  const i32 u = unit.f.record_no;
  if (!game_event_sys.find_event(u, kUnitKey)) game_event_sys.add_event(u, kUnitKey);
}

// Undoes func_show_arrow. Both halves are guarded, so calling it for a unit without arrow or event
// does nothing.
void func_hide_arrow(Unit& unit) {
  u32 arrow = 0;
  char hand = 0;
  if (unit.find_carried_item(kArrowItemType, arrow, hand)) unit.drop_props(arrow, -kArrowFade, true);
  if (game_event_sys.find_event(unit.f.record_no, kUnitKey)) game_event_sys.del_event(unit.f.record_no, kUnitKey);
}

void func_item_is_clicked(ESFuncState& call, const ScriptOwner&) {
  call.set_int(0);
  const i32 n = call.arg_int(1);
  // A zero argument must not reach the comparison: item_of returns 0 for an actor that shows no
  // item, which would then match.
  Actor* actor = n ? clicked_actor(place_view) : nullptr;
  if (actor && item_of(*actor) == n) call.set_int(1);
}

void func_decor_is_clicked(ESFuncState& call, const ScriptOwner&) {
  call.set_int(0);
  const i32 n = call.arg_int(1);
  Actor* actor = n ? clicked_actor(place_view) : nullptr;
  if (!actor || actor->owner_type() != kOwnerDecor) return;
  if (auto* d = dynamic_cast<Decor*>(actor->owner); d && i32(d->number) == n) call.set_int(1);
}

// Answers 1 when the unit was clicked and can be interrupted. On the way it refreshes or removes
// the arrow, so scripts that call it repeatedly also keep the marker current.
void func_unit_is_clicked(ESFuncState& call, const ScriptOwner& owner) {
  call.set_int(0);
  Unit* unit = call.unit_arg(1, owner, true);
  if (!unit) return;
  Floor* storey = floor_array[unit->f.floor];
  const bool in_place = storey && storey->as_place();
  // A unit that is not in a place can be clicked only while the city view is in adventure mode.
  if (!in_place && !city_view.adventure_mode) return;
  // A unit that stood up, or a special customer whose chef is gone, loses its arrow here and
  // cannot be clicked.
  if (!ready_for_player(*unit)) {
    func_hide_arrow(*unit);
    return;
  }
  mark_ready(*unit);
  // The casts give both branches the common type BaseView&, which the conditional operator needs.
  BaseView& view = in_place ? static_cast<BaseView&>(place_view) : static_cast<BaseView&>(city_view);
  Actor* actor = clicked_actor(view);
  if (!actor || unit_of(*actor) != unit->f.record_no) return;
  // A click on a unit that cannot be interrupted leaves the answer at 0 and opens a popup text
  // instead.
  if (unit->can_interrupt()) {
    call.set_int(1);
    if (!in_place) sound_man.play_music(kClickCue);
  } else {
    rt_popup_window[0].set_text(txt_basic.text_misc_2());
    rt_popup_window[0].open();
  }
}
