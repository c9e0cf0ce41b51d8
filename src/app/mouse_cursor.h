#pragma once
// MouseCursor: the game's mouse pointer, shown as the graphics device's
// hardware cursor. The shapes are 8-bit palette images with a hotspot:
// RESOURCE\CURSOR.RES (a dBASE table, record n describing shape n) points
// into RESOURCE\I_CURSOR.RES (size-prefixed image records), and
// RESOURCE\PAL_STD.RES gives their colours. The current shape is drawn into
// a 32 x 32 image with alpha (index 255 transparent; larger images are
// clipped) and handed to the device; the input object moves it with every
// change of the pointer position.
//
// The operations of a cursor drawn into the screen buffer (protected areas,
// the per-frame draw, background saves) exist for their callers and do
// nothing: the device draws the pointer.
#include "app/blit_asm.h"
#include "app/palette_map.h"
#include "app/vga_buf.h"
#include "core/res_db.h"
#include "platform/types.h"

struct CursorShape {
  i16 hot_x = 0;
  i16 hot_y = 0;
  const u8* image = nullptr;  // inside the loaded I_CURSOR.RES
  u32 image_size = 0;
};

// One background-save entry; nothing fills them.
struct CursorSave {
  u16 tag = 0;
  void* buffers[5] = {};
};

class MouseCursor {
 public:
  using Image = BlitAsm::Image;
  static constexpr const char* kShapeFile = "RESOURCE\\CURSOR.RES";
  static constexpr const char* kImageFile = "RESOURCE\\I_CURSOR.RES";
  static constexpr const char* kPaletteFile = "RESOURCE\\PAL_STD.RES";
  static constexpr i32 kSize = 32;  // the cursor surface is kSize x kSize
  // Offsets in a CURSOR.RES record, counted after its deletion flag.
  static constexpr u32 kHotXOffset = 8;
  static constexpr u32 kHotYOffset = 11;
  static constexpr u32 kFieldWidth = 3;
  static constexpr u32 kImageOffset = 14;
  static constexpr u32 kRecordBytes = 18;

  MouseCursor() = default;
  ~MouseCursor() { deinit(); }
  MouseCursor(const MouseCursor&) = delete;
  MouseCursor& operator=(const MouseCursor&) = delete;

  // Loads the three files (a missing or damaged one is fatal), makes the
  // cursor surface and sets the system cursor's visibility for the device.
  void init(u32 back_buffer_count);
  void deinit();
  void load_shapes();

  // -1 the custom shape, 1 to shape_count the table. Other numbers, and -1
  // before a custom shape was given, leave the cursor as it is.
  void set_cursor(i32 number);
  // The pointer is at (x, y).
  void move_to(i32 x, i32 y);
  // The custom shape (shape -1); the image stays the caller's.
  void set_custom_cursor(Image image, i32 hot_x, i32 hot_y);
  // 0 takes the shape away (the cursor no longer moves or shows).
  void change_cursor(i32 number);
  void set_drag_mode(u8 flag, i32 unused = 0);
  void set_drag_clip(i32 x1, i32 y1, i32 x2, i32 y2);
  // 1 when the cursor's rectangle and the given one overlap.
  int overlaps(i32 x1, i32 y1, i32 x2, i32 y2) const;
  void show_hardware();
  void hide_hardware();
  // The size in an image's header (0 without one).
  static i32 image_width(Image image);
  static i32 image_height(Image image);

  // Screen-buffer cursor operations: nothing to do here.
  void protect_area(i32, i32, i32, i32) {}
  void end_protect() {}
  void draw_to_screen(i32, i32) {}
  // Moves the first save entry to the end.
  void rotate_saves();

  // ---- fields, in their order in the object ----
  u8 inited = 0;
  u8 save_count = 0;
  u8 hidden = 0;  // set and cleared by the input object
  u8 protect_active = 0;
  i32 protect_x1 = 0, protect_y1 = 0, protect_x2 = 0, protect_y2 = 0;
  i16 shape = 0;  // 0 none, -1 custom, else the table entry
  i32 left = 0, top = 0, right = 0, bottom = 0;
  i32 hot_x = 0, hot_y = 0;
  i32 width = 0, height = 0;
  u8 busy = 0;
  Image image;
  VgaBuf surface;
  Image custom_image;
  i32 custom_hot_x = 0, custom_hot_y = 0;
  u8 drag_mode = 0;
  u8 drag_valid = 0;
  i32 drag_x1 = 0, drag_y1 = 0, drag_x2 = 0, drag_y2 = 0;
  i32 anchor_x = 0, anchor_y = 0;
  i32 clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;
  CursorSave* saves = nullptr;  // save_count entries
  i16 shape_count = 0;
  CursorShape* shapes = nullptr;
  ResDb images;
  PaletteMap palette;
  i32 show_balance = 0;

 private:
  bool visible() const;
  void free_saves();
  void free_resources();
};

extern MouseCursor mouse_cursor;
