#pragma once
// RecipeResearchIn (global `recipe_research_report`): the small cards that
// announce the recipes the player's research has just completed, one after
// the other, each with its picture, its name and a text by its grade. The
// research step empties and fills the list; the end-of-month report opens
// the cards; a quick click or 30 seconds moves to the next one. While a card
// shows in the running city view the game stays paused.
#include <vector>

#include "platform/types.h"
#include "ui/panel_2d.h"

class BmpRes;
class Texture;

class RecipeResearchIn final : public Panel2D {
 public:
  static constexpr i16 kWidth = 304, kHeight = 112;
  static constexpr u32 kCardMs = 30000, kFadeMs = 1000;
  static constexpr i8 kCue = 18;
  static constexpr i32 kTopGrade = 5;

  // One completed recipe: its RECIPE record and grade (1..5).
  struct ResearchEntry {
    u16 recipe = 0;
    u16 grade = 0;
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // The first card when there is one and no title-side screen shows; else
  // hidden.
  void open();
  // A RECIPE record outside the table adds nothing.
  void add_recipe(i32 recipe, i32 grade);
  // The research step's completed recipe (a `recipe_array` record); a gone
  // record adds nothing.
  void add_researched(i32 record, i32 grade);
  void clear() { entries.clear(); }
  void next_card();
  void update();

  // The text entry of RECRSHRP a grade selects.
  static i32 text_for_grade(i32 grade) { return grade >= kTopGrade ? 2 : 1; }
  i32 entry_count() const { return i32(entries.size()); }
  const ResearchEntry* shown_entry() const;

  Texture* frame_texture = nullptr;
  Texture* picture_texture = nullptr;
  BmpRes* frame_bitmaps = nullptr;
  BmpRes* picture_bitmaps = nullptr;
  std::vector<ResearchEntry> entries;
  i16 current = 0;  // 1-based card shown
  u32 start_time = 0;
};

extern RecipeResearchIn recipe_research_report;
