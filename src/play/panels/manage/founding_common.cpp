/*
 * Small helpers for the founding panels that look up the player's company, test for a viewed firm,
 * draw a scroll bar and let go of an idle texture. They keep no state of their own: the caller
 * passes in the bar, its timestamp and its texture pointer. The track is drawn before the thumb so
 * the thumb lies on top.
 */
#include "play/panels/manage/founding_common.h"

#include <cstdio>

#include "app/mouse.h"
#include "core/misc.h"
#include "play/panels/menus/menu_common.h"
#include "scene/view_2d.h"
#include "ui/scroll_bar_2d.h"
#include "view/city_view.h"
#include "world/firm/group.h"

namespace founding {

Group* player_company() {
  Group* g = group_array[1];
  return g && g->is_player() ? g : nullptr;
}

bool draw_scroll_bar(ScrollBar2D* bar, u8 layer, const BmpRes* set) {
  if (!(layer & 1)) return true;
  const ColorRGBA white = menus::kWhite;
  view_2d.put_bitmap(bar->x1, bar->y1, "sbvtop", set, white);
  view_2d.put_bitmap(bar->x1, i16(bar->y1 + 5), "sbvcen", set, white, 0, 0, 0, -1, -1, -1, -1, 0, bar->x2,
                     i16(bar->y2 - 5));
  view_2d.put_bitmap(bar->x1, i16(bar->y2 - 4), "sbvbot", set, white);
  // Dragging outranks hovering. The letter completes names such as sbvtop_d, 8 characters plus the
  // terminator, hence the 9-byte buffers.
  const char state = bar->dragging ? 'd' : mouse.in_area(bar->x1, bar->y1, bar->x2, bar->y2) ? 'o' : 'u';
  char top[9], centre[9], bottom[9];
  std::snprintf(top, sizeof top, "sbvtop_%c", state);
  std::snprintf(centre, sizeof centre, "sbvcen_%c", state);
  std::snprintf(bottom, sizeof bottom, "sbvbot_%c", state);
  const i16 t = bar->thumb_top(), b = bar->thumb_bottom();
  view_2d.put_bitmap(i16(bar->x1 - 1), i16(t - 1), top, set, white);
  view_2d.put_bitmap(i16(bar->x1 - 1), i16(t + 8), centre, set, white, 0, 0, 0, -1, -1, -1, -1, 0, i16(bar->x2 + 3),
                     i16(b - 6));
  view_2d.put_bitmap(i16(bar->x1 - 1), i16(b - 5), bottom, set, white);
  return true;
}

// A closed_at of 0 means no hold is running; zeroing it after the drop makes that happen once per
// closing.
void drop_texture_after(bool visible, u32& closed_at, Texture*& texture, u32 hold_ms) {
  if (visible || !closed_at || Misc::get_time() - closed_at <= hold_ms) return;
  menus::give_back_texture(texture);
  closed_at = 0;
}

bool interior_shown() { return city_view.get_viewed_firm() != nullptr; }

}  // namespace founding
