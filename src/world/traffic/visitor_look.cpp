// Preparing a visitor for a restaurant: its expectations from the
// restaurant and its look.
#include <algorithm>

#include "core/misc.h"
#include "game/game.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/traffic/visitor.h"

namespace {

i32 clamp_percent(i32 v) { return std::clamp(v, 0, 100); }

bool is_user_model_set(i32 n) {
  const ModelBodyInfo* body = model_res.get_body(n);
  return body && body->source == kUserModel;
}

bool is_user_model(i32 n) {
  const ModelHeadInfo* head = model_res.get_head(n);
  return head && head->source == kUserModel;
}

}  // namespace

void Visitor::set_expectations(u16 firm_no) {
  Occupier* occupier = firm_no ? occupier_array[firm_no] : nullptr;
  Firm* firm = occupier ? occupier->as_firm() : nullptr;
  if (!firm) {
    f.quality_expectation = 0;
    f.budget_level = 0;
    f.recipe_class_wish = 0;
    return;
  }
  const i32 p = firm->price_level / 2;
  const i32 q = i32(firm->food_rating);
  i32 quality = 0, budget = 0;
  switch (misc.random(3)) {
    case 0:
      budget = p;
      quality = clamp_percent(budget + misc.random(qerand1) - qerand2);
      break;
    case 1:
      quality = q;
      budget = clamp_percent(quality + misc.random(qerand1) - qerand2);
      break;
    default:
      quality = clamp_percent((p + q) / 2);
      budget = quality;
      break;
  }
  f.quality_expectation = i8(quality);
  f.budget_level = i16(budget);
}

void Visitor::choose_look(u8 reset) {
  UnitLook& look = f.look;
  if (reset) look.clear();
  look.model_class = f.gender == kMale ? 2 : 7;
  bool use_user = false;
  if (look.model_set && look.model && is_user_model_set(look.model_set) && is_user_model(look.model)) {
    use_user = true;
  } else {
    const i32 n = model_head_body_res.count();
    const i32 sets = model_res.body_count(), models = model_res.head_count();
    use_user = misc.random_range(1, n + 1 + (sets + models) / 4) <= n;
  }
  if (use_user) {
    const bool campaign = game.stage > 0;
    std::vector<const HeadBodyEntry*> candidates;
    for (i32 i = 1; i <= model_head_body_res.count(); ++i) {
      const HeadBodyEntry* e = model_head_body_res.get_entry(i);
      if (!e || e->unit_kind != 1 || (e->gender == 'M') != (f.gender == kMale)) continue;
      if (campaign ? !e->campaign : !e->free_play) continue;
      candidates.push_back(e);
    }
    if (!candidates.empty()) {
      const HeadBodyEntry* e = candidates[size_t(misc.random_range(1, i32(candidates.size())) - 1)];
      look.model_set = u16(e->body_number);
      look.model = u16(e->head_number);
      return;
    }
    look.model_set = look.model = 0;
  }
  // Generated sets and models (UnitLook::generate_model_set and
  // generate_model, over the other members' choices) come with the units;
  // until then the look keeps what it has, cleared with reset.
}
