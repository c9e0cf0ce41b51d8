#pragma once
// A short series of full-screen pictures with Next and Quit over the paused
// city view. Quit returns to the title menu (mode 0) or ends the program
// (mode 1). The city view passes it input and drawing each frame and names
// the 3D view whose camera it borrows.
#include <memory>

#include "platform/types.h"
#include "scene/bmp_res.h"
#include "ui/button_2d.h"

struct Camera3D;
class View3D;

class DemoScreen {
 public:
  static constexpr u8 kLastPage = 6;
  static constexpr i16 kButtonRise = 51;
  static constexpr i16 kBandRows = 65;
  static constexpr const char* kButtonSet = "DEMO";

  DemoScreen();
  ~DemoScreen();
  DemoScreen(const DemoScreen&) = delete;
  DemoScreen& operator=(const DemoScreen&) = delete;

  void init();
  void deinit();
  void start(i32 mode);
  // Whether the input was taken.
  bool detect(bool consumed = false);
  // page 0: the current one.
  void draw(u8 page = 0);
  void process() {}

  // The 3D view whose camera start saves and Quit restores (null: none).
  View3D* view = nullptr;

  i32 mode = 0;
  u8 active = 0;
  u8 page = 0;
  std::unique_ptr<Camera3D> saved_camera;
  Button2D next_button;
  Button2D quit_button;

 private:
  bool quit_test();
};

extern DemoScreen demo_screen;
// The bitmap set "DEMO" of the buttons, loaded with the interface sets.
extern BmpRes demo_screen_res;
