/*
 * Keeps the game's pointer image and rectangle, and hands them to the Direct3D 9 device as its
 * cursor. init loads the image file, the palette and the shape table; until it has finished,
 * set_cursor does nothing. set_cursor picks an image and hotspot and redraws the surface, then
 * move_to carries the rectangle and the device cursor along with the pointer. That rectangle is
 * shared state: visible tests it against the protected area to decide between showing and hiding.
 * Shapes point into the loaded image file, so free_resources drops both together.
 */
#include "app/mouse_cursor.h"

#include <algorithm>
#include <cstring>

#include "app/vga_palette.h"
#include "core/data_base.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "platform/bytes.h"
#include "platform/window.h"

MouseCursor mouse_cursor;

namespace {

constexpr const char* kSource = "ilib\\mousecr";

}  // namespace

void MouseCursor::init(u32 back_buffer_count) {
  deinit();
  free_resources();  // what a failed start left behind
  // save_count is a u8, so a larger count is capped; 256 would otherwise wrap to 0.
  save_count = u8(std::min<u32>(back_buffer_count, 255));

  images.open(kImageFile, 1, 0);

  u8 rgb[VgaPalette::kBytes];
  read_palette_file(kPaletteFile, rgb);
  palette.set_rgb(rgb);
  palette.build_argb(true);

  // images must be open by now, because every shape keeps a pointer into one of its records.
  load_shapes();

  surface.create(kSize, kSize, 0, kPixel32Alpha);
  surface.lock();
  surface.fill_rect(0, 0, kSize - 1, kSize - 1, 0);
  surface.unlock();

  if (save_count)
    saves = static_cast<CursorSave*>(mem.add_clear(u32(sizeof(CursorSave)) * save_count, kSource, __LINE__));
  show_balance = 0;

  // The system cursor shows beside a colour hardware cursor and in a window;
  // otherwise it is hidden. Its display count may start off by one.
  bool colour = (sys3d.caps.CursorCaps & D3DCURSORCAPS_COLOR) != 0;
  // A count below 0 keeps the system cursor hidden. Starting from -2, the first call gives -1 and
  // the second 0, which shows it, and show_balance ends at 2 for deinit to undo.
  if (colour || sys3d.is_windowed()) {
    int count = plat::show_cursor(true);
    ++show_balance;
    if (count < 0) {
      plat::show_cursor(true);
      ++show_balance;
    }
  } else {
    // The reverse case: from 1 the first call gives 0, still visible, and the second gives -1.
    int count = plat::show_cursor(false);
    --show_balance;
    if (count >= 0) {
      plat::show_cursor(false);
      --show_balance;
    }
  }
  inited = 1;
}

void MouseCursor::load_shapes() {
  if (shapes) mem.del(shapes, kSource, __LINE__);
  shapes = nullptr;
  shape_count = 0;

  DataBase table;
  table.open(kShapeFile, 1, 0);
  i32 count = table.rec_count();
  if (count > 0 && table.rec_data_size() < i32(kRecordBytes))
    err.fatal("Error reading file %s: records of %d bytes hold no cursor shape.", kShapeFile, table.rec_data_size());
  // shape_count is an i16, so 0x7FFF is the highest number it can hold.
  if (count > 0x7FFF) err.fatal("Error reading file %s: %d cursor shapes.", kShapeFile, count);
  // An empty table is accepted: shape_count stays 0 and set_cursor then takes only -1.
  if (count <= 0) return;

  shapes = static_cast<CursorShape*>(mem.add_clear(u32(sizeof(CursorShape)) * u32(count), kSource, __LINE__));
  shape_count = i16(count);
  // Records count from 1 and the array from 0; set_cursor applies the same shift.
  for (i32 n = 1; n <= count; ++n) {
    const u8* rec = table.read(n);
    CursorShape& s = shapes[n - 1];
    s.hot_x = i16(misc.field_to_int(reinterpret_cast<const char*>(rec + kHotXOffset), kFieldWidth));
    s.hot_y = i16(misc.field_to_int(reinterpret_cast<const char*>(rec + kHotYOffset), kFieldWidth));
    const u8* image_rec = images.read(le::u32_at(rec + kImageOffset));
    // The record's own byte count lies just before it in the loaded file.
    u32 size = image_rec ? le::u32_at(image_rec - 4) : 0;
    // An image is a 4-byte header, width then height, followed by one byte per pixel. A 32 x 32
    // image therefore needs 1028 bytes. A null record has size 0 and ends in the fatal error too.
    u64 pixels = size >= 4 ? u64(le::u16_at(image_rec)) * le::u16_at(image_rec + 2) : 0;
    if (size < 4 || pixels + 4 > size)
      err.fatal("Error reading file %s: cursor shape %d does not fit its record.", kImageFile, int(n));
    s.image = image_rec;
    s.image_size = size;
  }
}

void MouseCursor::deinit() {
  if (!inited) return;
  if (sys3d.device) sys3d.device->ShowCursor(FALSE);
  // Replays init's calls in the other direction until the system's display count is back where
  // init found it.
  while (show_balance != 0) {
    if (show_balance < 0) {
      plat::show_cursor(true);
      ++show_balance;
    } else {
      plat::show_cursor(false);
      --show_balance;
    }
  }
  free_resources();
  inited = 0;
  // The view may point into the image file just closed, so it must not outlive it. custom_image
  // belongs to the caller and is kept.
  image = {};
  shape = 0;
}

void MouseCursor::free_resources() {
  surface.release();
  if (shapes) mem.del(shapes, kSource, __LINE__);
  shapes = nullptr;
  shape_count = 0;
  palette.clear();
  free_saves();
  images.close();
}

// Clearing saves makes a second call harmless; save_count keeps its value until the next init.
void MouseCursor::free_saves() {
  if (!saves) return;
  for (u32 i = 0; i < save_count; ++i)
    for (void*& b : saves[i].buffers)
      if (b) {
        mem.del(b, kSource, __LINE__);
        b = nullptr;
      }
  mem.del(saves, kSource, __LINE__);
  saves = nullptr;
}

// Three entries A, B, C become B, C, A.
void MouseCursor::rotate_saves() {
  if (saves && save_count > 1) std::rotate(saves, saves + 1, saves + save_count);
}

bool MouseCursor::visible() const {
  if (hidden) return false;
  return !(protect_active && overlaps(protect_x1, protect_y1, protect_x2, protect_y2));
}

i32 MouseCursor::image_width(Image image) { return image.size() >= 4 ? le::u16_at(image.data()) : 0; }
i32 MouseCursor::image_height(Image image) { return image.size() >= 4 ? le::u16_at(image.data() + 2) : 0; }

void MouseCursor::set_cursor(i32 number) {
  if (!inited) return;
  Image next;
  i32 next_x, next_y;
  if (number == -1) {
    if (custom_image.empty()) return;
    next = custom_image;
    next_x = custom_hot_x;
    next_y = custom_hot_y;
  } else if (number >= 1 && number <= shape_count) {
    const CursorShape& s = shapes[number - 1];
    next = Image(s.image, s.image_size);
    next_x = s.hot_x;
    next_y = s.hot_y;
  } else {
    return;
  }

  // The pointer stays where it is; the image moves around it.
  i32 px = left + hot_x, py = top + hot_y;
  image = next;
  hot_x = next_x;
  hot_y = next_y;
  width = image_width(image);
  height = image_height(image);
  shape = i16(number);
  // With the pointer at x 100, a change of hot_x from 0 to 8 moves left from 100 to 92. right and
  // bottom are inclusive, hence the - 1 below.
  left = px - hot_x;
  top = py - hot_y;
  right = left + width - 1;
  bottom = top + height - 1;

  surface.lock();
  // Clearing first keeps a smaller image from leaving parts of the previous one around it.
  surface.fill_rect(0, 0, kSize - 1, kSize - 1, 0);
  surface.draw_image_keyed(0, 0, image, palette.rgb, palette.map8, palette.map16, palette.map32);
  surface.unlock();

  if (sys3d.device && surface.surface) sys3d.device->SetCursorProperties(UINT(hot_x), UINT(hot_y), surface.surface);
  if (visible()) show_hardware();
}

void MouseCursor::move_to(i32 x, i32 y) {
  // A call that arrives while another is running is dropped, and its position is not remembered.
  // The image is empty while shape is 0.
  if (busy || image.empty()) return;
  busy = 1;
  // While dragging, the pointer itself is held inside the clip rectangle. The first move sets the
  // anchor; later ones span from it in either direction, so anchor 50 and x 30 give 30 to 50.
  if (drag_mode) {
    x = std::max(clip_x1, std::min(x, clip_x2));
    y = std::max(clip_y1, std::min(y, clip_y2));
    if (!drag_valid) {
      anchor_x = drag_x1 = drag_x2 = x;
      anchor_y = drag_y1 = drag_y2 = y;
      drag_valid = 1;
    } else {
      drag_x1 = std::min(anchor_x, x);
      drag_x2 = std::max(anchor_x, x);
      drag_y1 = std::min(anchor_y, y);
      drag_y2 = std::max(anchor_y, y);
    }
  }
  left = x - hot_x;
  top = y - hot_y;
  right = left + width - 1;
  bottom = top + height - 1;
  if (visible())
    show_hardware();
  else
    hide_hardware();
  busy = 0;
}

void MouseCursor::set_custom_cursor(Image custom, i32 x, i32 y) {
  custom_image = custom;
  custom_hot_x = x;
  custom_hot_y = y;
  // change_cursor skips a number that is already current, so a new custom image is drawn by
  // calling set_cursor directly.
  if (shape == -1) set_cursor(-1);
}

void MouseCursor::change_cursor(i32 number) {
  if (number == 0) {
    shape = 0;
    image = {};
  } else if (shape != number) {
    set_cursor(number);
  }
}

void MouseCursor::set_drag_mode(u8 flag, i32) {
  // Setting the same flag again keeps the running drag; a change makes the next move_to set a new
  // anchor.
  if (flag == drag_mode) return;
  drag_mode = flag;
  drag_valid = 0;
}

void MouseCursor::set_drag_clip(i32 x1, i32 y1, i32 x2, i32 y2) {
  clip_x1 = x1;
  clip_y1 = y1;
  clip_x2 = x2;
  clip_y2 = y2;
}

// Two ranges overlap when either one's start lies within the other: 10 to 20 meets 15 to 30
// because 15 is inside the first. Shared edges count, and the corners must be given in ascending
// order.
int MouseCursor::overlaps(i32 x1, i32 y1, i32 x2, i32 y2) const {
  bool rows = (top <= y1 && y1 <= bottom) || (y1 <= top && top <= y2);
  bool columns = (left <= x1 && x1 <= right) || (x1 <= left && left <= x2);
  return rows && columns ? 1 : 0;
}

void MouseCursor::show_hardware() {
  IDirect3DDevice9* d = sys3d.device;
  if (!d) return;
  // Adding the hotspot to the corner gives back the point that move_to received.
  if (!sys3d.is_windowed()) d->SetCursorPosition(left + hot_x, top + hot_y, D3DCURSOR_IMMEDIATE_UPDATE);
  d->ShowCursor(TRUE);
}

void MouseCursor::hide_hardware() {
  if (sys3d.device) sys3d.device->ShowCursor(FALSE);
}
