// The DIALOG commands: a speaker's line or a question in the dialogue box
// (or on a side of the customer dialogue panel), the speaker's talking
// gesture while the line is read, and the player's answer read back.
#include <cstring>

#include "core/misc.h"
#include "game/tables/cust_anim_res.h"
#include "play/panels/people/cust4_dlg.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "play/script/story_commands.h"
#include "ui/dialog_text_res.h"
#include "ui/dlg_sys.h"
#include "world/unit/unit.h"
#include "world/unit/unit_orders_talk.h"

namespace {

constexpr i32 kNoGesture = -100;
constexpr i32 kReadWaitMs = 60000;
constexpr i32 kShortMax = 5, kLongMin = 6, kLongMax = 9;
constexpr i32 kPlainTarget = -1, kCustomerSide = 0, kChefSide = 1;

// The gesture argument: a number, or a sequence of the customer
// animations by name (index 0 when the table lacks it).
struct Gesture {
  i32 number = 0;
  bool named = false;
  i32 sequence = 0;
};

Gesture gesture_arg(const ESFuncState& call, i32 n) {
  Gesture g;
  if (n > call.arg_count()) return g;
  if (call.arg_kind(n) == kValInt) g.number = call.arg_int(n);
  if (call.arg_kind(n) == kValStr) {
    g.named = true;
    g.sequence = cust_anim_res.search(call.arg_str(n));
  }
  return g;
}

// The gesture argument of the add commands' form: 3 short, 7 long.
Gesture form_gesture(const ESFuncState& call) {
  const i32 n = call.arg_count();
  if (n >= 3 && n <= kShortMax) return gesture_arg(call, 3);
  if (n >= 7 && n <= kLongMax) return gesture_arg(call, 7);
  return {};
}

// Which target the keyword names: the box, or a side of the panel.
i32 target_of(const ESFuncState& call) {
  const char* k = call.command() ? call.command()->keyword : "";
  if (std::strstr(k, "customer")) return kCustomerSide;
  if (std::strstr(k, "chef")) return kChefSide;
  return kPlainTarget;
}

i32 speaker_record(const Unit* speaker) { return speaker ? speaker->f.record_no : 0; }

bool silent_line(const std::string& text) { return !text.empty() && text.find_first_not_of(". ") == std::string::npos; }

bool seated(const Unit& u) { return u.f.flags & Unit::kSeated; }

void start_talking(Unit* u, const Gesture& g) {
  if (!u) return;
  if (g.named) {
    if (g.sequence) u->start_custom_anim(g.sequence);
    return;
  }
  if (g.number == kNoGesture) return;
  if (seated(*u))
    u->go_to(UnitDestination::set(kOrderSitTalk3, 0, 0, 0, 0));
  else
    u->go_to(UnitDestination::set(kOrderStandTalk, 0, 0, 0, i16(g.number)));
}

void stop_talking(Unit* u, const Gesture& g) {
  if (!u) return;
  if (g.named) {
    if (g.sequence) u->finish_custom_anim();
    return;
  }
  if (g.number == kNoGesture) return;
  u->go_to(UnitDestination::set(seated(*u) ? Unit::kOrderSitWait : Unit::kOrderStop, 0, 0, 0, 0));
}

// The customer dialogue panel's side: its waits end on the player's click.
bool panel_all_read() { return customer_dialog_panel.dialogue_done(); }
bool panel_choice_made(i32 side) { return customer_dialog_panel.choice_made(side); }
i32 panel_choice(i32 side) { return customer_dialog_panel.get_choice(side); }

// Empties the target before a new line or question.
void clear_target(i32 target) {
  if (target == kPlainTarget)
    dialog_system.del_all_dialogs();
  else
    customer_dialog_panel.delete_entry(target);
}

// The argument n when present, else the default.
i32 int_or(const ESFuncState& call, i32 n, i32 fallback) { return n <= call.arg_count() ? call.arg_int(n) : fallback; }

}  // namespace

std::string story_dialog_text(const char* text, bool collapse) {
  char copy[DialogTextRes::kMaxStrLen + 1] = {};
  std::strncpy(copy, text ? text : "", DialogTextRes::kMaxStrLen);
  if (*copy && dialog_text_res.loaded)
    if (const i32 code = dialog_text_res.find_code(copy))
      if (const DialogTextEntry* e = dialog_text_res.entry(code)) {
        const size_t length = std::min<size_t>(e->text_length, DialogTextRes::kMaxStrLen);
        std::memcpy(copy, e->text, length);
        copy[length] = 0;
      }
  if (collapse) Misc::collapse_spaces(copy, i32(std::strlen(copy)));
  return copy;
}

void dialog_add(ESFuncState& call, const ScriptOwner& owner) {
  const i32 n = call.arg_count();
  if (n < 2) return;
  Unit* speaker = call.unit_arg(1, owner, true);
  const i32 target = target_of(call);
  clear_target(target);
  const std::string text = story_dialog_text(call.arg_str(2));
  if (n <= kShortMax) {
    call.set_int(target == kPlainTarget
                     ? dialog_system.add_dialog(speaker_record(speaker), text.c_str())
                     : customer_dialog_panel.set_entry(target, speaker_record(speaker), text.c_str()));
  } else if (n <= kLongMax) {
    // The long form always writes into the box, whichever side it names.
    call.set_int(dialog_system.add_dialog(speaker_record(speaker), text.c_str(), i16(call.arg_int(3)),
                                          i16(call.arg_int(4)), i16(call.arg_int(5)), i16(call.arg_int(6))));
  }
  Gesture g = form_gesture(call);
  if (!g.named && silent_line(text)) g.number = kNoGesture;
  start_talking(speaker, g);
}

bool poll_dialog_add(ESFuncState& call, const ScriptOwner& owner) {
  const i32 n = call.arg_count();
  if (n < 2) return true;
  const i32 first = n >= kLongMin ? 8 : 4;
  const bool read = target_of(call) == kPlainTarget ? dialog_system.advanced() : panel_all_read();
  if (!read && !func_time_passed(int_or(call, first, 0), int_or(call, first + 1, kReadWaitMs))) return false;
  stop_talking(call.unit_arg(1, owner, true), form_gesture(call));
  return true;
}

void dialog_add_choice(ESFuncState& call, const ScriptOwner& owner) {
  const i32 n = call.arg_count();
  if (n < 2) return;
  Unit* speaker = call.unit_arg(1, owner, true);
  const i32 target = target_of(call);
  clear_target(target);
  const std::string question = story_dialog_text(call.arg_str(2));
  const i32 entry = target == kPlainTarget
                        ? dialog_system.add_dialog(speaker_record(speaker), question.c_str())
                        : customer_dialog_panel.set_entry(target, speaker_record(speaker), question.c_str());
  call.set_int(entry);
  for (i32 i = 3; i <= n && call.arg_kind(i) != kValInt; i += 2) {
    const std::string choice = story_dialog_text(call.arg_str(i), false);
    // A last text without its flag is offered.
    const bool enabled = i + 1 > n || call.arg_int(i + 1) != 0;
    if (target == kPlainTarget)
      dialog_system.add_choice(entry, choice.c_str(), enabled ? 1 : 0);
    else
      customer_dialog_panel.add_choice(choice.c_str(), enabled, target);
  }
}

bool poll_dialog_choice(ESFuncState& call, const ScriptOwner&) {
  const i32 n = call.arg_count();
  if (n < 2) return true;
  i32 start = 0, length = kReadWaitMs;
  for (i32 i = 3; i <= n; i += 2)
    if (call.arg_kind(i) == kValInt) {
      start = call.arg_int(i);
      length = int_or(call, i + 1, kReadWaitMs);
      break;
    }
  const i32 target = target_of(call);
  if (target == kPlainTarget) {
    const i32 entry = call.value().as_int();
    // An entry with no choice (or gone) leaves nothing to click.
    const DlgEntry* e = dialog_system.entry(entry);
    if (!e || !e->has_choices() || dialog_system.choice_clicked(entry)) return true;
  } else if (panel_choice_made(target)) {
    return true;
  }
  return func_time_passed(start, length);
}

void dialog_localize(ESFuncState& call, const ScriptOwner&) {
  call.set_str(story_dialog_text(call.arg_str(1)).c_str());
}

void dialog_del(ESFuncState& call, const ScriptOwner&) { dialog_system.remove_dialog(call.arg_int(1)); }

void dialog_del_side(ESFuncState& call, const ScriptOwner&) { clear_target(target_of(call)); }

void dialog_del_all(ESFuncState&, const ScriptOwner&) { dialog_system.del_all_dialogs(); }

void dialog_get_choice(ESFuncState& call, const ScriptOwner&) {
  call.set_int(dialog_system.selected_choice(call.arg_int(1)));
}

void dialog_get_side_choice(ESFuncState& call, const ScriptOwner&) { call.set_int(panel_choice(target_of(call))); }
