// Performance groups a restaurant hires: they play on its stages while it
// is open, and only the group whose stage is nearest the camera is heard.
#include <limits>

#include "core/view_focus.h"
#include "world/firm/firm.h"
#include "world/staff/perform_group.h"

// The group is created first and its number then joins the restaurant's own list. A number of 0
// means no group was made: the list stays as it was and the caller gets 0 back.
i16 Firm::hire_perform_group(u16 group_type) {
  const u16 group = u16(perform_group_array.add(i16(group_type), u16(record_no)));
  if (group) perform_group_list.add(&group);
  return i16(group);
}

void Firm::del_perform_group(i32 i) {
  const u16 group = get_perform_group(i);
  if (!group) return;
  // The fee is paid while the number still names a live group; after the deletion there would be
  // nothing to settle it from.
  pay_perform_group(group);
  perform_group_array.del(group);
  perform_group_list.remove(i);
  cap_performance();
}

// Groups are ticked or dimmed first and the sound is settled afterwards, so a closed restaurant
// also falls silent.
void Firm::process_perform_groups() {
  const bool open = is_open();
  i32 active = 0;
  for (i32 i = perform_group_count(); i >= 1; --i) {
    PerformGroup* group = perform_group_array[get_perform_group(i)];
    if (!group) continue;
    if (open) {
      group->process();
      ++active;
    } else {
      group->set_light(false);
    }
  }
  PerformGroup* playing = perform_group_array[performing_group];
  if (playing && !open && playing->wants_sound() && playing->is_sound_playing()) {
    playing->stop_sound();
    performing_group = 0;
  }
  if (!open || !active) return;
  const u16 nearest = nearest_music_group();
  PerformGroup* chosen = perform_group_array[nearest];
  if (nearest != performing_group) {
    // The old group is stopped before the new one starts, which keeps a single group audible. With
    // no candidate, performing_group stays 0.
    if (PerformGroup* was = perform_group_array[performing_group]) was->stop_sound();
    performing_group = 0;
    if (chosen) {
      chosen->start_sound();
      performing_group = nearest;
    }
  } else if (chosen && !chosen->is_sound_playing()) {
    // The nearest group has not changed but its music has ended, so it is started again.
    chosen->start_sound();
  }
}

u16 Firm::nearest_music_group() const {
  const float* eye = view_focus().camera_position;
  u16 best = 0;
  float best_d = std::numeric_limits<float>::max();
  for (i32 i = perform_group_count(); i >= 1; --i) {
    const u16 group = get_perform_group(i);
    const PerformGroup* g = perform_group_array[group];
    float at[3];
    if (!g || !g->wants_sound() || !g->get_stage_position(at[0], at[1], at[2])) continue;
    const float dx = at[0] - eye[0], dy = at[1] - eye[1], dz = at[2] - eye[2];
    const float d = dx * dx + dy * dy + dz * dz;
    // Squared distances order the groups just as well without a root. On a tie the group later in
    // the list stays, as the walk runs backwards.
    if (d < best_d) best_d = d, best = group;
  }
  return best;
}
