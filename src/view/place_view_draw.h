#pragma once
// The place view's drawing order as data: after the 3D pass come passes of
// steps, each run on the layers 1, 2 and 4 in turn, once (the panels' 3D
// previews, on layer 0) or once on all layers (7), and a pass may end by
// flushing the 2D batch.
#include <span>

#include "api/city_panels.h"
#include "api/minigame_api.h"

enum class PlaceDrawEntry : u8 {
  panel,       // PanelsApi::draw_city_panel
  contest,     // MinigameApi::draw_contest_panel
  cinematics,  // the cinematics overlay
  dialogs,     // dialog_system
  help,        // the hover help box
};

enum class PassLayers : u8 { layered, once, all };

struct PlaceDrawStep {
  PlaceDrawEntry entry;
  CityScreenPanel panel;
  ContestPanel contest;
  PanelStage stage;
};

struct PlaceDrawPass {
  PassLayers layers;
  std::span<const PlaceDrawStep> steps;
  bool flush_after;
};

std::span<const PlaceDrawPass> place_draw_passes();
