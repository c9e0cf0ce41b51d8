// Performance groups a restaurant hires: they play on its stages while it
// is open, and only the group whose stage is nearest the camera is heard.
#include <limits>

#include "core/view_focus.h"
#include "world/firm/firm.h"
#include "world/firm/firm_perform_query.h"

namespace {
FirmPerformQuery no_perform_groups;
FirmPerformQuery* installed_perform_groups = &no_perform_groups;
}  // namespace

FirmPerformQuery& firm_perform_query() { return *installed_perform_groups; }

void install_firm_perform_query(FirmPerformQuery* query) {
  installed_perform_groups = query ? query : &no_perform_groups;
}

i16 Firm::hire_perform_group(u16 group_type) {
  const u16 group = firm_perform_query().hire(group_type, record_no);
  if (group) perform_group_list.add(&group);
  return i16(group);
}

void Firm::del_perform_group(i32 i) {
  const u16 group = get_perform_group(i);
  if (!group) return;
  pay_perform_group(group);
  firm_perform_query().del(group);
  perform_group_list.remove(i);
  cap_performance();
}

void Firm::process_perform_groups() {
  FirmPerformQuery& groups = firm_perform_query();
  const bool open = is_open();
  i32 active = 0;
  for (i32 i = perform_group_count(); i >= 1; --i) {
    const u16 group = get_perform_group(i);
    if (open) {
      groups.process(group);
      ++active;
    } else {
      groups.hide_performers(group);
    }
  }
  if (performing_group && groups.exists(performing_group) && !open && groups.has_music(performing_group) &&
      groups.music_playing(performing_group)) {
    groups.stop_music(performing_group);
    performing_group = 0;
  }
  if (!open || !active) return;
  const u16 nearest = nearest_music_group();
  if (nearest != performing_group) {
    if (performing_group && groups.exists(performing_group)) groups.stop_music(performing_group);
    performing_group = 0;
    if (nearest && groups.exists(nearest)) {
      groups.start_music(nearest);
      performing_group = nearest;
    }
  } else if (nearest && groups.exists(nearest) && !groups.music_playing(nearest)) {
    groups.start_music(nearest);
  }
}

u16 Firm::nearest_music_group() const {
  FirmPerformQuery& groups = firm_perform_query();
  const float* eye = view_focus().camera_position;
  u16 best = 0;
  float best_d = std::numeric_limits<float>::max();
  for (i32 i = perform_group_count(); i >= 1; --i) {
    const u16 group = get_perform_group(i);
    float at[3];
    if (!groups.has_music(group) || !groups.stage_position(group, at)) continue;
    const float dx = at[0] - eye[0], dy = at[1] - eye[1], dz = at[2] - eye[2];
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best_d) best_d = d, best = group;
  }
  return best;
}
