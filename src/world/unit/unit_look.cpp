// Looks: picking unique models, bodies, heads and their textures, the
// uniforms, the gender rule and the story characters of unique models.
#include "world/unit/unit_look.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/uniform_res.h"
#include "platform/ascii_text.h"
#include "world/unit/unit.h"

namespace {

// One entry at random; none (and no number drawn) from an empty list.
u16 draw_one(const std::vector<u16>& list) {
  // Record numbers in these lists start at 1, which leaves 0 free to mean that nothing was drawn.
  if (list.empty()) return 0;
  return list[size_t(misc.random_range(1, i32(list.size())) - 1)];
}

// The textures of a group at random; 0 when the group has none.
u16 draw_texture(const char* group) {
  std::vector<u16> list;
  if (!group || !*group) return 0;
  for (i32 i = 1; i <= model_res.texture_count(); ++i)
    if (equal_nocase(model_res.get_texture(i)->group, group)) list.push_back(u16(i));
  return draw_one(list);
}

// The last texture of the group.
u16 find_texture(const char* group) {
  if (!group || !*group) return 0;
  // The walk goes down from the highest number, so the first match is the group's last texture and
  // no random number is used.
  for (i32 i = model_res.texture_count(); i >= 1; --i)
    if (equal_nocase(model_res.get_texture(i)->group, group)) return u16(i);
  return 0;
}

// Both numbers are 1-based, and the caller must pass a column above 0, since only its upper bound
// is tested here. A group or column outside the grid filters nothing. Otherwise the cell is a
// percentage: with 30 in it, draws of 0 to 29 pass.
bool passes_draw(i32 group, i32 column) {
  if (group < 1 || group > cmstyc || group > GamePlayConst::kCmRows || column > cmblc ||
      column > GamePlayConst::kCmColumns)
    return true;
  return misc.random(100) < cm_grid[group - 1][column - 1];
}

// The two passes over body or head records (records of `count`, `at(i)`).
template <class At>
u16 pick_record(i32 count, At at, i32 unit_type, i32 model_class, std::span<const u16> excluded, i32 column,
                bool allow_restricted) {
  std::vector<u16> list;
  // The second pass runs only when the first left the list empty, and it drops only the
  // probability draw. Class, unit type, exclusions and restriction still hold, so the result can
  // be 0.
  for (int pass = 0; pass < 2 && list.empty(); ++pass)
    for (i32 i = count; i >= 1; --i) {
      const ModelPartInfo& r = *at(i);
      if (r.unit_kind != unit_type || r.model_class != model_class) continue;
      if (r.source == kUserModel && !allow_restricted) continue;
      if (std::find(excluded.begin(), excluded.end(), u16(i)) != excluded.end()) continue;
      if (pass == 0 && r.quality && column > 0 && !passes_draw(r.quality, column)) continue;
      list.push_back(u16(i));
    }
  return draw_one(list);
}

}  // namespace

void pick_unique_model(UnitLook& look, i32 unit_type) {
  if (look.unique_model || !look.model_class) return;
  std::vector<u16> list;
  for (i32 i = model_res.unique_count(); i >= 1; --i) {
    const ModelUniqueInfo& u = *model_res.get_unique(i);
    if (u.model_class == look.model_class && u.unit_kind == unit_type) list.push_back(u16(i));
  }
  if (const u16 chosen = draw_one(list)) look.unique_model = chosen;
}

void pick_model(UnitLook& look, i32 unit_type, std::span<const u16> excluded, i32 column, bool allow_restricted) {
  if (!unit_type || !look.model_class) return;
  if (!look.model) {
    look.model = pick_record(
        model_res.body_count(), [](i32 i) { return model_res.get_body(i); }, unit_type, look.model_class, excluded,
        column, allow_restricted);
    if (!look.model) return;
  }
  const ModelBodyInfo* body = model_res.get_body(look.model);
  if (!body || !body->textured) return;
  look.random_texture_1 = draw_texture(body->texture_groups[0]);
  look.random_texture_2 = draw_texture(body->texture_groups[1]);
  // The third group takes its last texture instead of a random one, so drawing again for the same
  // body changes only the first two.
  look.fixed_texture = find_texture(body->texture_groups[2]);
}

void pick_model_set(UnitLook& look, i32 unit_type, std::span<const u16> excluded, i32 column, bool allow_restricted) {
  if (!unit_type || !look.model_class) return;
  if (!look.model_set) {
    look.model_set = pick_record(
        model_res.head_count(), [](i32 i) { return model_res.get_head(i); }, unit_type, look.model_class, excluded,
        column, allow_restricted);
    if (!look.model_set) return;
  }
  const ModelHeadInfo* head = model_res.get_head(look.model_set);
  if (head && head->textured) look.model_set_texture = draw_texture(head->texture_group);
}

// The model table keeps its models by last use: taking a look stamps its
// records, so that the idle release leaves them loaded.
void acquire(UnitLook& look) {
  // A unique model stands in for head and body, so when its record is found neither of those is
  // stamped.
  if (ModelUniqueInfo* u = model_res.get_unique(look.unique_model)) {
    u->touch();
  } else if (look.model) {
    if (ModelHeadInfo* h = model_res.get_head(look.model_set)) h->touch();
    if (ModelBodyInfo* b = model_res.get_body(look.model)) b->touch();
  }
  look.loaded = 1;
}

// Only the flag is cleared; nothing is unloaded here, since that is left to the table's idle
// release.
void release(UnitLook& look) { look.loaded = 0; }

// ---- Unit ----

void Unit::choose_look() {
  // A customer's look is its visitor's, handed in at set-up.
  if (f.unit_type == kUnitCustomer && (f.look.unique_model || f.look.model_set)) return;
  if (f.look.model_class == 0) f.look.model_class = 2;
  if (f.look.unique_model) return;
  // Nothing is excluded, column 0 skips the probability draw, and user-made records are allowed. A
  // head or body already in the look is kept.
  pick_model_set(f.look, f.unit_type, {}, 0, true);
  pick_model(f.look, f.unit_type, {}, 0, true);
}

void Unit::apply_uniform(i32 uniform) {
  if (!uniform_res.has_id(uniform)) return;
  // The body's own gender decides; the unit's is asked only when there is no body or its gender is
  // 0.
  const i32 gender = f.look.model ? model_res.body_gender(f.look.model) : 0;
  const i16 model = uniform_res[uniform].find_model_for_gender(gender ? gender : get_gender());
  if (model) f.look.model = u16(model);
}

i32 Unit::gender_of_model_class(i32 model_class) {
  const i32 gender = model_res.class_gender(model_class);
  return gender ? gender : 2;
}

// A negative field means not looked up yet. The answer is stored, 0 for a look without a unique
// model, so a stored result of 0 or more outlasts a later change of that model.
i32 Unit::get_story_character() {
  if (f.story_character >= 0) return f.story_character;
  const ModelUniqueInfo* u = model_res.get_unique(f.look.unique_model);
  f.story_character = i16(u ? story_character_by_name(u->name) : 0);
  return f.story_character;
}

void Unit::choose_anim_set() {
  anim_set = nullptr;
  const ModelClassInfo* cls = model_res.get_model_class(f.look.model_class);
  if (!cls) return;
  const ModelBodyInfo* body = model_res.get_body(f.look.model);
  // A user-made body takes the class's user set, unless that is 0; other looks take the ordinary
  // one.
  const i16 set = body && body->source == kUserModel && cls->user_anim_set ? cls->user_anim_set : cls->anim_set;
  // Sets are numbered from 1; a number outside the table leaves the null set above.
  if (set >= 1 && set <= animation_res.count()) anim_set = animation_res(set);
}
