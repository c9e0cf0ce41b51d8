/*
 * Runs recipe research for the player's company as a daily pass over two lists: projects, one for
 * each matching pair of recipe class and type, and targets, the recipes being worked on. A project
 * refers to its target by 1-based position, with 0 for none, so both lists have to change
 * together. The pass gives idle projects a target, counts the funded ones, then turns money into
 * progress. A completed target becomes a recipe in `recipe_array`, is announced, and the project
 * moves up a grade. `init` has to come first, as it loads the progress each grade needs.
 */
#include "world/food/recipe_research.h"

#include <algorithm>
#include <string>

#include "api/panels_api.h"
#include "core/dyn_array.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "game/message_trigger.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/food/recipe_array.h"

#define KV_RESEARCH_PROJECT_LAYOUT(F, Z) \
  F(0, record)                           \
  F(2, target)                           \
  F(4, recipe_class)                     \
  F(6, type)                             \
  F(8, grade)                            \
  F(10, funding)
KV_RECORD_DEFINE(ResearchProject, ResearchProject::kSize, KV_RESEARCH_PROJECT_LAYOUT)

#define KV_RESEARCH_TARGET_LAYOUT(F, Z) \
  F(0, record)                          \
  F(2, recipe)                          \
  F(4, progress)
KV_RECORD_DEFINE(ResearchTarget, ResearchTarget::kSize, KV_RESEARCH_TARGET_LAYOUT)

RecipeResearch recipe_research;

namespace {

constexpr i32 kResearchClasses = 6;
constexpr i32 kResearchTypes = 15;
constexpr i32 kLastGrade = 5;
constexpr i32 kRecipeMessage = 28;
constexpr i32 kMasterRecipeMessage = 29;
constexpr i32 kResearchListStep = 30;

template <typename Record>
void write_research_list(ByteWriter& w, const std::vector<Record>& records) {
  DynArray list(i32(Record::kSize), kResearchListStep);
  u8 image[Record::kSize];
  for (const Record& rec : records) {
    rec.to_image(image);
    list.add(image);
  }
  list.save(w);
}

// Peeks at the record size stored at byte 16 of the list image before loading, so a list of
// differently sized records is refused rather than cut up wrongly. List elements count from 1, the
// vector from 0.
template <typename Record>
bool read_research_list(ByteReader& r, std::vector<Record>& out) {
  const u8* head = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  if (!head || le::u32_at(head + 16) != Record::kSize) return false;
  DynArray list(i32(Record::kSize), kResearchListStep);
  if (!list.load(r)) return false;
  out.assign(size_t(list.size()), Record{});
  for (i32 i = 1; i <= list.size(); ++i) out[size_t(i - 1)].from_image(static_cast<const u8*>(list.element_ptr(i)));
  return true;
}

}  // namespace

void RecipeResearch::init() {
  deinit();
  for (i32 g = 1; g <= kLastGrade; ++g)
    needed_[g - 1] = float(gameplay_real(game_play_res.value("RESEARCH", ("PROGRES" + std::to_string(g)).c_str())));
  for (i32 c = 1; c <= kResearchClasses; ++c)
    for (i32 t = 1; t <= kResearchTypes; ++t)
      if (RecipeRes::class_group(c) == RecipeRes::type_group(t)) {
        ResearchProject p;
        p.record = u16(projects_.size() + 1);
        p.recipe_class = u16(c);
        p.type = u16(t);
        projects_.push_back(p);
      }
}

void RecipeResearch::deinit() {
  projects_.clear();
  targets_.clear();
  active_count = 0;
  spent_today = 0;
}

ResearchProject* RecipeResearch::get_project(i32 i) {
  return i >= 1 && i <= project_count() ? &projects_[size_t(i - 1)] : nullptr;
}

ResearchTarget* RecipeResearch::get_target(i32 i) {
  return i >= 1 && i <= target_count() ? &targets_[size_t(i - 1)] : nullptr;
}

ResearchTarget* RecipeResearch::find_target_by_recipe(u16 recipe) {
  for (i32 i = target_count(); i >= 1; --i)
    if (targets_[size_t(i - 1)].recipe == recipe) return &targets_[size_t(i - 1)];
  return nullptr;
}

// A target's number is its position, hence the size plus one before the push.
u16 RecipeResearch::add_target(u16 recipe) {
  targets_.push_back({u16(targets_.size() + 1), recipe, 0});
  return targets_.back().record;
}

// The list closes up behind a removed target, so the later targets and
// the projects pointing to them move down one number.
void RecipeResearch::remove_target(u16 record) {
  if (record < 1 || record > target_count()) return;
  for (ResearchProject& p : projects_)
    if (p.target == record)
      p.target = 0;
    else if (p.target > record)
      --p.target;
  targets_.erase(targets_.begin() + (record - 1));
  for (i32 i = record; i <= target_count(); ++i) targets_[size_t(i - 1)].record = u16(i);
}

float RecipeResearch::total_funding() const {
  float sum = 0;
  for (const ResearchProject& p : projects_)
    if (p.funded()) sum += p.funding;
  return sum;
}

float RecipeResearch::progress_needed(i32 grade) const {
  return grade >= 1 && grade <= kLastGrade ? needed_[grade - 1] : 0;
}

// Depends on `active_count`, so `count_active` has to run first. The more projects are funded, the
// less each gains: funding of 400 gives 400 / 400 * 2 + 20 = 22 with one active project, but 1.5 +
// 4 = 5.5 with five.
float RecipeResearch::funding_to_progress(float funding) const {
  const float n = active_count;
  if (n == 0) return 0;
  const float p = funding / 400 * (4 / (n + 3) + 1) + 20 / n;
  return p > 0 ? p : 0;
}

// The inverse of `funding_to_progress` for the same `active_count`: with one active project, 22
// gives (22 - 20) * 400 / 2 = 400. Progress of 20 / n or less costs nothing.
float RecipeResearch::progress_to_funding(float progress) const {
  const float n = active_count;
  if (n == 0) return 0;
  const float f = (progress - 20 / n) * 400 / (4 / (n + 3) + 1);
  return f > 0 ? f : 0;
}

// Catalogue recipes of the project's grade, class and type that the company does not know yet,
// highest id first.
std::vector<u16> RecipeResearch::candidates(const ResearchProject& project) {
  std::vector<u16> out;
  for (i32 id = recipe_res.count(); id >= 1; --id) {
    const RecipeInfo& r = recipe_res[id];
    if (r.grade_from_table && r.grade == u16(project.grade) && r.find_class(project.recipe_class) &&
        r.find_type(project.type) && !recipe_array.find_by_res_id(u16(id)))
      out.push_back(u16(id));
  }
  return out;
}

// Step 0 keeps the present grade if it still has a candidate; step 1 leaves it in any case. On
// return the project is either finished or has at least one candidate. Going past grade 5 finishes
// it and clears its funding.
void RecipeResearch::advance_grade(ResearchProject& project, i32 step) {
  // A loop in place of the step's recursion: one grade at a time until a
  // grade has a candidate or the project is done.
  for (;;) {
    if (step != 0) {
      project.grade = i16(project.grade + step);
      if (project.grade > kLastGrade) {
        project.grade = ResearchProject::kFinished;
        project.funding = 0;
      }
    }
    if (project.finished() || !candidates(project).empty()) return;
    step = 1;
  }
}

void RecipeResearch::assign_targets() {
  for (i32 i = project_count(); i >= 1; --i) {
    ResearchProject& project = projects_[size_t(i - 1)];
    if (project.finished()) continue;
    float carried = 0;
    if (const ResearchTarget* t = get_target(project.target)) {
      // A target whose recipe is still unknown stays. If the recipe has become known in the
      // meantime, the target goes and its progress passes to the replacement.
      if (!recipe_array.find_by_res_id(t->recipe)) continue;
      carried = t->progress;
      remove_target(project.target);
    }
    advance_grade(project, 0);
    if (project.finished()) continue;
    const std::vector<u16> pool = candidates(project);
    // The pool cannot be empty here, because `advance_grade` left the project unfinished.
    const u16 recipe = pool[size_t(misc.random(i32(pool.size())))];
    // A recipe can fit several classes or types, so two projects may share one target.
    ResearchTarget* target = find_target_by_recipe(recipe);
    project.target = target ? target->record : add_target(recipe);
    // Looked up again by number, since `add_target` may have moved the vector's storage.
    get_target(project.target)->progress = carried;
  }
}

i32 RecipeResearch::count_active() {
  active_count = 0;
  for (const ResearchProject& p : projects_)
    if (!p.finished() && p.funded()) ++active_count;
  return active_count;
}

void RecipeResearch::process() {
  spent_today = 0;
  assign_targets();
  count_active();
  // Done before the early return, so a day without funded projects also empties the report.
  panels_api().clear_research_report();
  if (active_count == 0) return;
  for (i32 i = project_count(); i >= 1; --i) {
    ResearchProject& project = projects_[size_t(i - 1)];
    if (project.finished() || !project.funded()) continue;
    // A copy, because finishing the project sets its funding to 0 while the day's spending still
    // has to be counted.
    float money = project.funding;
    float p = funding_to_progress(project.funding);
    while (p > 0) {
      ResearchTarget* target = get_target(project.target);
      if (!target) break;
      const float need = progress_needed(project.grade);
      const float rest = need - target->progress;
      if (p < rest) {
        target->progress += p;
        break;
      }
      // Surplus carries on into the next target: with 100 needed, 90 reached and p at 22, the
      // target takes 10 and 12 remain.
      p -= rest;
      target->progress = need;
      // Copied out first, as `remove_target` erases the element `target` points to.
      const u16 recipe = target->recipe;
      remove_target(project.target);
      // Has to come before `advance_grade`, whose candidates leave out known recipes; otherwise
      // this one could be picked again.
      complete(recipe);
      advance_grade(project, 1);
      assign_targets();
      if (project.finished()) {
        // With no grade left to use the surplus, its worth in money is not counted as spent.
        if (p > 0) money -= progress_to_funding(p);
        break;
      }
    }
    spent_today += money;
  }
}

// The recipe is created empty and then given only the essential ingredients, in use and without a
// supplier, so the optional ones remain missing.
void RecipeResearch::complete(u16 recipe) {
  const i32 record = recipe_array.add(recipe, false, 0);
  Recipe* r = recipe_array[record];
  const RecipeInfo& info = recipe_res[recipe];
  for (i32 i = 1; i <= i32(info.ingredients.size()); ++i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    if (!e.optional) r->add_ingredient(e.ingredient, Recipe::kStartQuality, e.amount, 1, 0);
  }
  announce(info);
  panels_api().add_research_report(record, info.grade);
}

// Every restaurant of every city hears of it, dated on the next
// announcement day.
void RecipeResearch::announce(const RecipeInfo& info) {
  const i32 type = info.grade == kLastGrade ? kMasterRecipeMessage : kRecipeMessage;
  const u32 delay = u32(game_clock.days_to_announcement());
  for (i32 c = 1; c <= city_array.size(); ++c) {
    const City* city = city_array[c];
    if (!city) continue;
    for (i32 i = city->firm_count(); i >= 1; --i)
      if (Message* m =
              message_array[message_trigger.post_occupier_message(type, city->firms[size_t(i - 1)], info.display_name)])
        m->day += delay;
  }
}

void RecipeResearch::write(ByteWriter& w) const {
  write_research_list(w, projects_);
  write_research_list(w, targets_);
}

// Reads into local lists and replaces the members only after every check, so a refused section
// leaves both as they were. Projects come before targets, as in `write`.
bool RecipeResearch::read(ByteReader& r) {
  std::vector<ResearchProject> projects;
  std::vector<ResearchTarget> targets;
  if (!read_research_list(r, projects) || !read_research_list(r, targets)) return false;
  // Numbers have to run 1, 2, 3 without gaps, because targets are looked up by position.
  for (size_t i = 0; i < targets.size(); ++i)
    if (targets[i].record != i + 1 || !recipe_res.has_id(targets[i].recipe)) return false;
  for (const ResearchProject& p : projects) {
    const bool grade_ok = p.finished() || (p.grade >= 1 && p.grade <= kLastGrade);
    if (p.recipe_class < 1 || p.recipe_class > kResearchClasses || p.type < 1 || p.type > kResearchTypes || !grade_ok ||
        p.target > targets.size())
      return false;
  }
  projects_ = std::move(projects);
  targets_ = std::move(targets);
  return true;
}
