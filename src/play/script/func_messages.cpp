// The FUNC commands that show a value, draw a random number, read the clock
// and wait, with the polls of the commands that span frames.
#include <cstring>

#include "app/mouse.h"
#include "app/program_entry.h"
#include "core/misc.h"
#include "game/game.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "view/screen_overlay.h"

namespace {

constexpr i32 kHelloAnswer = 50;
constexpr size_t kHelloTextMax = 256;
constexpr i32 kPanelWaitDefaultMs = 60000;
constexpr u32 kSkipKey = 32;

}  // namespace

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

i32 func_message_box(const char* text) {
  enter_dialog_mode();
  plat::show_cursor(true);
  plat::message_box(plat::main_window(), text, "Kelvora 2", plat::MB_OK);
  plat::show_cursor(false);
  leave_dialog_mode();
  return kHelloAnswer;
}

bool func_time_passed(i32 start, i32 duration) {
  if (start == 0) return false;
  // Modulo 2^32, so a clock that wrapped (or a start read as negative)
  // still ends the wait.
  return i64(Misc::get_time() - u32(start)) >= i64(duration);
}

void func_hello(ESFuncState& call, const ScriptOwner&) {
  char text[kHelloTextMax];
  const ESState* arg = call.get_node(1);
  std::strncpy(text, arg ? func_value_text(const_cast<ESState*>(arg)->value()) : "", sizeof text - 1);
  text[sizeof text - 1] = 0;
  call.set_int(func_message_box(text));
}

void func_convert_to_string(ESFuncState& call, const ScriptOwner&) {
  ESState* arg = call.get_node(1);
  const bool number = arg && (arg->value_kind() == kValInt || arg->value_kind() == kValFloat);
  call.set_str(number ? func_value_text(arg->value()) : "");
}

void func_random(ESFuncState& call, const ScriptOwner&) {
  call.set_int(misc.random_range(call.arg_int(1), call.arg_int(2)));
}

void func_get_time(ESFuncState& call, const ScriptOwner&) { call.set_int(i32(Misc::get_time())); }

void func_wait_time(ESFuncState&, const ScriptOwner&) {}

bool poll_wait_time(ESFuncState& call, const ScriptOwner&) {
  if (call.arg_count() == 3 && call.arg_int(3) > 0) {
    constexpr i32 kAll = 0x3FFFFFFF;
    if (mouse.click_count_in_area(-kAll, -kAll, kAll, kAll, 0)) return true;
    if (mouse.key_pressed() == kSkipKey && mouse.key_repeat_count() == 1) return true;
  }
  return func_time_passed(call.arg_int(1), call.arg_int(2));
}

bool panel_wait_timed_out(const ESFuncState& call) {
  const i32 start = call.arg_count() >= 2 ? call.arg_int(2) : 0;
  const i32 length = call.arg_count() >= 3 ? call.arg_int(3) : kPanelWaitDefaultMs;
  return func_time_passed(start, length);
}

bool poll_cinematics_background_fade(ESFuncState&, const ScriptOwner&) {
  return cinematics_panel.background_fade_done();
}

bool poll_cinematics_text_fade(ESFuncState&, const ScriptOwner&) { return cinematics_panel.text_fade_done(); }

bool poll_tile_game_finished(ESFuncState& call, const ScriptOwner&) {
  const i32 slot = call.arg_int(1);
  if (slot < 0 || slot >= Game::kTileSlots) return true;
  const TileGameSlot& s = game.tile_games[slot];
  return !(s.defined && s.running && !s.finished);
}
