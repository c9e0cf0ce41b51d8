#pragma once
// Widget2D: the flags every interactive element of a panel carries (buttons,
// scroll bars, sliders, text fields), tested by their detect and paint
// functions. Widgets have no virtual operations: the owning panel calls each
// widget's own create, destroy, detect and paint directly.
//
// WidgetList: widget pointers with keyboard focus cycling in tab order
// (Tab and Shift+Tab, or the previous- and next-widget key slots).
#include "core/heap_array.h"
#include "platform/types.h"

struct Widget2D {
  i16 tab_order = 0;  // sort key of WidgetList focus cycling
  u8 scaled = 1;      // rectangles in 640 x 480 design units, mapped through View2D::scale_rect
  u8 enabled = 1;     // reacts to input
  u8 visible = 1;     // drawn and reacts

  void show() { visible = 1; }
  void hide() { visible = 0; }
  void enable() { enabled = 1; }
  void disable() { enabled = 0; }
  bool is_active() const { return visible && enabled; }
  bool is_visible() const { return visible != 0; }
};

class WidgetList {
 public:
  static constexpr i32 kGrowthStep = 10;
  static constexpr u32 kTab = 9;

  WidgetList() = default;
  WidgetList(const WidgetList&) = delete;
  WidgetList& operator=(const WidgetList&) = delete;

  // 0 when the widget is already in the list.
  bool add(Widget2D* widget);
  // 0 when the widget is not in the list. The last entry takes the place of
  // the removed one.
  bool remove(Widget2D* widget);
  void free();

  // Once a frame: moves the focus on a Tab key event (back with Shift) or
  // when a focus key slot goes down. The widget that received the focus, or
  // null when it did not move.
  Widget2D* next_focus();

  i32 count() const { return items_.size(); }
  Widget2D* item(i32 i) const { return i >= 0 && i < items_.size() ? items_[i] : nullptr; }
  Widget2D* focus() const { return focus_; }
  void set_focus(Widget2D* widget) { focus_ = widget; }
  bool is_sorted() const { return sorted_ != 0; }

 private:
  i32 index_of(const Widget2D* widget) const;

  HeapArray<Widget2D*> items_{kGrowthStep, "gx2d\\Widget2D"};
  u8 sorted_ = 0;
  u8 prev_key_was_down_ = 0;
  u8 next_key_was_down_ = 0;
  Widget2D* focus_ = nullptr;
};
