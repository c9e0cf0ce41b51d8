#pragma once
// The city view's input order as data: once a frame the consumers are
// offered the mouse and keyboard in this order; a step names the consumer
// (a panel through PanelsApi, or one of the few things the view calls
// itself), how it is offered the input and what ends the pass.
#include <span>

#include "api/city_panels.h"

enum class InputEntry : u8 {
  popup,           // rt_popup_window: PopUpWin::detect
  top_bar_modal,   // the top bar's modal sub-panel
  dialogs,         // dialog_system, told nothing was taken
  panel,           // PanelsApi::city_panel_input
  demo_screen,     // DemoScreen::detect with the handled flag
  city_edit_menu,  // CityEditMenu::handle_input
  gate,            // no consumer: only the rule's end
};

enum class InputRule : u8 {
  modal,             // offered only while it is up; then the pass ends
  chain,             // offered while nothing took the input; a take sets the flag
  chain_while_open,  // the same, only while the panel is open (the chef panel)
  title,             // chain; the pass ends while the screen is visible
  demo,              // offered whatever took the input; ends while it is active
  end_if_visible,    // gate: the pass ends while the panel is visible
  end_if_held,       // gate: ... visible with its hold flag set
  end_if_flying,     // gate: ... while the camera flies into a place or input is off
};

struct InputStep {
  InputEntry entry;
  CityScreenPanel panel;
  InputRule rule;
};

// The steps after the camera input, up to the hotkeys.
std::span<const InputStep> city_input_steps();

// The tutorial's gate on the current tool: whether mode `mode` may run in
// tutorial `tutorial` at step `step` (from 0), when a panel took the input
// or not.
bool tutorial_allows_mode(i32 tutorial, i32 step, i32 mode, bool panel_took_input);
