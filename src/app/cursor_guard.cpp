/*
 * Ties the guard to the message boxes: install registers two hooks, and opening a box constructs a
 * guard while closing one destroys the newest, so nested boxes unwind in reverse order. enter and
 * leave reach the pointer through input_seam and the drawing state through sys3d and back_buffer.
 */
#include "app/cursor_guard.h"

#include <optional>

#include "app/mouse_cursor.h"
#include "app/seams/input_seam.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "gfx/sys3d.h"
#include "platform/system_cursor.h"
#include "platform/window.h"

namespace {

// The guards of the boxes that are open, innermost last; the box runs
// between the two hook calls, so the guard cannot be a local.
constexpr int kMaxOpen = 4;
std::optional<CursorGuard> g_guards[kMaxOpen];
int g_open = 0;

void enter_box() {
  // Boxes deeper than kMaxOpen get no guard but are still counted, so that each leave_box matches
  // its own enter_box.
  if (g_open < kMaxOpen) g_guards[g_open].emplace();
  ++g_open;
}

void leave_box() {
  if (g_open == 0) return;
  --g_open;
  if (g_open < kMaxOpen) g_guards[g_open].reset();
}

bool back_buffer_in_use() { return sys3d.level >= Sys3D::kDevice && back_buffer.surface; }

}  // namespace

void CursorGuard::install() { MsgBox::set_guard_hooks(enter_box, leave_box); }

void CursorGuard::enter() {
  InputSeam& input = input_seam();
  i32 x = 0, y = 0;
  input.pointer_position(&x, &y);
  plat::set_cursor_pos(x, y);
  // Noted before hiding, so that a cursor the game had already hidden is not shown on leave.
  was_hidden = mouse_cursor.hidden;
  if (!was_hidden) input.hide_cursor();
  if (sys3d.level >= Sys3D::kReady) sys3d.flip_to_primary();
  if (back_buffer_in_use()) back_buffer.push_unlock();
  plat::show_cursor(true);
}

void CursorGuard::leave() {
  InputSeam& input = input_seam();
  int x = 0, y = 0;
  plat::get_cursor_pos(&x, &y);
  input.set_pointer_position(x, y);
  plat::show_cursor(false);
  if (sys3d.level >= Sys3D::kReady) sys3d.restore_flip_position();
  if (back_buffer_in_use()) back_buffer.pop_unlock();
  if (!was_hidden) input.show_cursor();
  input.next_event();
  input.next_event();
}
