#pragma once
// SysEn: the engine system. It starts and stops the engine objects in their
// fixed order (sys_en_engine.cpp), activates and restores the graphics
// device with the window, changes the display mode, draws the cursor and
// presents each frame, and saves screenshots (hotkeys.cpp).
//
// sys_en.cpp         messages, activation, device restore, mode change, present
// sys_en_engine.cpp  the engine start and stop lists
#include "app/app_window.h"
#include "platform/d3d_types.h"
#include "platform/types.h"

class SysEn : public AppWindow {
 public:
  static constexpr u32 kScratchBufferSize = 65536;

  // Takes the 65,536-byte scratch block from the debug heap.
  SysEn();
  ~SysEn() override;

  // Sets fast_timer, runs pre_init and AppWindow::init, then start_engine;
  // 1 when all went well.
  int init(void* instance_handle);
  // Outside WM_DESTROY: close_window. Inside it, when inited: sets quit,
  // stops the engine, then AppWindow::deinit.
  void deinit() override;
  plat::LRESULT window_proc(u32 message, plat::WPARAM wparam, plat::LPARAM lparam) override;
  void on_deactivate() override;
  void on_activate() override;
  // Further virtual operations, in slot order.
  virtual void pre_init() {}
  // Resets a device that can be reset and gives the surface buffers the new
  // surfaces; a device that cannot be reset yet waits for the next activation.
  virtual void restore_device();
  // Rebuilds the device in another mode and restarts what hangs on it.
  virtual void change_display_mode(u8 windowed, i32 screen_mode, u8 force);

  // The engine start and stop lists (sys_en_engine.cpp).
  int start_engine();
  void stop_engine();

  // change_display_mode with the size and windowed byte of video_config,
  // when that size is a screen mode.
  void set_resolution(u8 force);
  void draw_cursor_and_present();
  // Writes the screen to the next free Screenshot\KVnn.BMP (hotkeys.cpp).
  void save_screenshot();

  // True when the device runs in a window.
  static bool windowed();

  // A view that starts anew (a view mode entered, as every new, loaded or
  // left game does; another storey shown inside; the device in another
  // display mode) builds its GL programs at its first draw, seconds on a
  // software driver. What starts it asks for its first frame to be drawn
  // once, unshown, under the wait cursor; the main loop draws it after the
  // keys and the update that asked, and the frame after it shows the same
  // picture.
  void want_unshown_frame() { unshown_frame_wanted = 1; }

  // ---- fields ----
  u8 fast_timer = 0;  // the main loop runs 500 updates and 500 draws a second
  u8* scratch_buffer = nullptr;
  // The main loop has run since the start, so the stop writes the settings
  // back; a start that ends before (a fatal report, a failed start) leaves
  // the player's files as they were.
  u8 loop_started = 0;
  u8 unshown_frame_wanted = 0;
};

// One step of the window's 4:3 sizing: `r` is the rectangle the user drags
// by `edge` (a WMSZ_ value); frame_w and frame_h are the window's size
// beyond its client area. Integer divisions round toward zero.
void keep_aspect_4_3(u32 edge, RECT& r, i32 frame_w, i32 frame_h);
