#pragma once
// Recipe research of the player's company (global `recipe_research`): one
// project per cuisine class and dish type of the same group. Daily funding
// becomes progress on a target recipe; reaching a grade's need teaches the
// recipe and moves the project to the next grade, 1 to 5, then it is done.
#include <vector>

#include "core/record_layout.h"
#include "platform/types.h"

struct RecipeInfo;

struct ResearchProject {
  static constexpr u32 kSize = 14;
  static constexpr i16 kFinished = -1;

  u16 record = 0;
  u16 target = 0;  // ResearchTarget record, 0 = none
  u16 recipe_class = 0;
  u16 type = 0;
  i16 grade = 1;
  float funding = 0;  // money per day; below 0 counts as 0

  bool finished() const { return grade == kFinished; }
  bool funded() const { return funding > 0; }

  KV_RECORD_MEMBERS
};

struct ResearchTarget {
  static constexpr u32 kSize = 8;

  u16 record = 0;
  u16 recipe = 0;  // `recipe_res` id
  float progress = 0;

  KV_RECORD_MEMBERS
};

class RecipeResearch {
 public:
  // A project for every class 1-6 and type 1-15 of one group, grade 1.
  void init();
  void deinit();
  // The daily step; `spent_today` is the money used.
  void process();

  // 1-based; null outside the list.
  ResearchProject* get_project(i32 i);
  ResearchTarget* get_target(i32 i);
  i32 project_count() const { return i32(projects_.size()); }
  i32 target_count() const { return i32(targets_.size()); }
  ResearchTarget* find_target_by_recipe(u16 recipe);
  // The record number of a new target at progress 0.
  u16 add_target(u16 recipe);
  // Projects pointing to it lose their target.
  void remove_target(u16 record);

  // Funding below 0 counts as 0.
  float total_funding() const;
  // PROGRES1 to PROGRES5 of the RESEARCH constants, read by init; 0 for
  // any other grade.
  float progress_needed(i32 grade) const;
  float funding_to_progress(float funding) const;
  float progress_to_funding(float progress) const;
  void advance_grade(ResearchProject& project, i32 step);
  void assign_targets();
  i32 count_active();
  // Teaches the recipe with its essential ingredients.
  void complete(u16 recipe);

  // The project list image, then the target list image.
  void write(ByteWriter& w) const;
  // Refuses a class, type or grade out of range, a project naming no
  // target, a target out of its place or naming no catalogue recipe; the
  // lists stay as they were then.
  bool read(ByteReader& r);

  u16 active_count = 0;
  float spent_today = 0;

 private:
  // The untaught table-graded recipes of the project's grade, class and
  // type, from the last id down.
  static std::vector<u16> candidates(const ResearchProject& project);
  static void announce(const RecipeInfo& info);

  std::vector<ResearchProject> projects_;
  std::vector<ResearchTarget> targets_;
  float needed_[5] = {};
};

extern RecipeResearch recipe_research;
