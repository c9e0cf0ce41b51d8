// The unit's frame step: the pre-step, the class's own step, task choice and
// processing, the order step, the face morphs and the post-step.
#include <algorithm>
#include <cctype>

#include "app/sys.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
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
  // The face morphs come with the custom animations.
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
  // The carried props' fade comes with the props.
  turn_head(sys.elapsed_ms * u32(std::max<i16>(sys.speed, 0)));
  post_process();
}
