#pragma once
// The city view's drawing order as data: each pass is a table of steps, a
// step names what draws (a panel through PanelsApi, or one of the few
// things the view calls itself), what of it and when.
#include <span>

#include "api/city_panels.h"

enum class DrawEntry : u8 {
  panel,           // PanelsApi::draw_city_panel
  cinematics,      // the place view's cinematics overlay
  city_edit_menu,  // the city's editor panel: draws nothing
  dialogs,         // dialog_system
};

enum class DrawRule : u8 {
  always,
  main_menu_hidden,  // the top and bottom bars
  while_open,        // the chef panel
};

struct DrawStep {
  DrawEntry entry;
  CityScreenPanel panel;
  PanelStage stage;
  DrawRule rule;
};

// The four layered passes and the two rows of 3D previews, in order.
std::span<const DrawStep> city_draw_pass(int pass);
std::span<const DrawStep> city_preview_row(int row);
