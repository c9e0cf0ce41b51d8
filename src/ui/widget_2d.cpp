/*
 * Keeps a list of distinct widget pointers and steps the keyboard focus around it. Adding a
 * widget, or removing any but the last entry, clears sorted_, and the next focus move sorts again
 * before it picks a neighbour. The key states kept between calls make a held key count as one
 * step.
 */
#include "ui/widget_2d.h"

#include <algorithm>

#include "app/mouse.h"
#include "ui/key_slot_map.h"

i32 WidgetList::index_of(const Widget2D* widget) const {
  for (i32 i = 0; i < items_.size(); ++i)
    if (items_[i] == widget) return i;
  return -1;
}

bool WidgetList::add(Widget2D* widget) {
  if (index_of(widget) >= 0) return false;
  items_.push_back(widget);
  sorted_ = 0;
  return true;
}

bool WidgetList::remove(Widget2D* widget) {
  i32 i = index_of(widget);
  if (i < 0) return false;
  i32 last = items_.size() - 1;
  if (i != last) {
    items_[i] = items_[last];
    sorted_ = 0;
  }
  items_.resize(last);
  return true;
}

void WidgetList::free() { items_.release(); }

Widget2D* WidgetList::next_focus() {
  if (items_.size() < 2) return nullptr;
  const u8 prev_down = key_slot_down(KeySlotMap::kPreviousWidget);
  const u8 next_down = key_slot_down(KeySlotMap::kNextWidget);
  const bool shift = (mouse.event_modifiers & 3) != 0;

  int direction = 0;
  if (mouse.key_char == kTab)
    direction = shift ? -1 : 1;
  else if (prev_down && !prev_key_was_down_)
    direction = -1;
  else if (next_down && !next_key_was_down_)
    direction = 1;
  prev_key_was_down_ = prev_down;
  next_key_was_down_ = next_down;
  if (direction == 0) return nullptr;

  if (!sorted_) {
    // Stable, so widgets of one tab order keep the order they were added in.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Widget2D* a, const Widget2D* b) { return a->tab_order < b->tab_order; });
    sorted_ = 1;
  }
  const i32 n = items_.size();
  // A focus that is null or not listed gives -1: forward then starts at entry 0, back at n - 1.
  // With n = 3, forward from 2 wraps to 0 and back from 0 to 2.
  const i32 at = index_of(focus_);
  i32 to;
  if (direction > 0)
    to = at < 0 || at == n - 1 ? 0 : at + 1;
  else
    to = at <= 0 ? n - 1 : at - 1;
  focus_ = items_[to];
  return focus_;
}
