// The unit's frame step: the pre-step, the class's own step, task choice and
// processing, the order step, the face morphs and the post-step.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "api/view_api.h"
#include "app/sys.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "platform/ascii_text.h"
#include "world/unit/unit.h"

namespace {

// Chef models with their own special clip.
constexpr const char* kSpecialChefs[] = {"CHEF-003", "CHEF-004", "CHEF-006", "CHEF-007", "CHEF-013",
                                         "CHEF-015", "CHEF-023", "CHEF-029", "CHEF-043"};

// Keeps the clip of that name among the clips in use.
void register_clip(const char* name) {
  i32 record = 0, clip = 0;
  AnimDef* def = animation_res.find_anim(name, record, clip, true);
  if (!def) return;
  u16 number = 0, sub = 0;
  def->find_animation(number, sub, name, 0, nullptr);
  if (AnimClip* c = number ? def->get_animation(number, sub) : nullptr) game.register_anim_clip(1, c);
}

}  // namespace

void Unit::process() {
  if (is_removed()) return;
  pre_process();
  if (is_removed()) return;
  process_class();
  if (is_removed()) return;
  choose_task();
  if (is_removed()) return;
  task_process();
  if (is_removed()) return;
  process_order();
  if (is_removed()) return;
  update_face_morphs();
  if (is_removed()) return;
  post_process_base();
}

void Unit::pre_process() {
  if (f.pending_anim_action != -1) {
    f.anim_action = f.pending_anim_action;
    f.pending_anim_action = -1;
  }
  if (f.pending_clip_index != -1) {
    f.clip_index = f.pending_clip_index;
    f.pending_clip_index = -1;
  }
  if (f.pending_clip_flag != -1) {
    f.clip_flag = f.pending_clip_flag;
    f.pending_clip_flag = -1;
  }
  if (setup_state() == 1) {
    const UnitLook look = f.look;
    init(f.unit_type, f.floor, pos_cell_x(), pos_cell_y(), look);
  }
  update_room();
  if ((f.action.action == kActionIdle || f.action.action == kActionSitIdle) && has_queued_order()) go_to(f.next_order);
  f.needs_pass = 0;
  if (!f.actor) return;
  if (const i32 story = get_story_character(); story > 0) {
    register_clip(story_character_name(story));
  } else if (const ModelUniqueInfo* u = f.look.unique_model ? model_res.get_unique(f.look.unique_model) : nullptr) {
    for (const char* name : kSpecialChefs)
      if (equal_nocase(u->name, name)) {
        register_clip("ChefSpec");
        break;
      }
  }
}

void Unit::post_process_base() {
  fade_props();
  turn_head(sys.elapsed_ms * u32(std::max<i16>(sys.speed, 0)));
  post_process();
}

void Unit::play_order_anim(i32 action, u32 start, u32 blend_ms, float speed, Actor* actor) {
  if (!actor) actor = view_api().city_actor(f.actor);
  if (!actor) return;
  if (!actor->anim_def) {
    // The set of the unique model's class, else of the body's.
    const ModelUniqueInfo* u = model_res.get_unique(f.look.unique_model);
    const ModelBodyInfo* body = u ? nullptr : model_res.get_body(f.look.model);
    const ModelClassInfo* cls = model_res.get_model_class(u ? u->model_class : body ? body->model_class : 0);
    if (cls && cls->anim_set >= 1 && cls->anim_set <= animation_res.count())
      actor->anim_def = animation_res(cls->anim_set);
  }
  bool restart = false;
  if ((action == 502 || action == 503) && f.custom_anim != f.last_custom_anim) {
    restart = true;
    f.last_custom_anim = f.custom_anim;
  }
  if (!restart && action == f.last_action && anim_time_left(actor) > 0) return;
  const char* name = animation_res.get_order_anim_name(action, actor->owner_type(), actor->owner, actor->anim_def);
  // Idle clips run round; the others stop at their end.
  actor->play_animation(actor->anim_def, name, start, is_idle_action(action) ? 1 : 0, blend_ms ? 1 : 0, blend_ms);
  actor->set_anim_speed(speed);
  f.prev_action = f.last_action;
  f.last_action = action;
}

u32 Unit::anim_time_left(const Actor* actor) {
  const AnimClip* clip = actor && actor->anim_def && actor->anim_index > 0
                             ? actor->anim_def->get_animation(u32(actor->anim_index), u16(actor->anim_sub))
                             : nullptr;
  if (!clip) return 0;
  const float duration = clip->get_duration();
  if (duration <= 0) return 0;
  u32 elapsed = actor->anim_elapsed;
  if (actor->anim_loop) {
    const u32 whole = u32(std::lround(duration));
    if (whole) elapsed %= whole;
  }
  return float(elapsed) >= duration ? 0 : u32(duration - float(elapsed));
}
