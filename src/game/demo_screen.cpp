/*
 * Shows numbered full-screen pictures over the paused game and steps through them with the mouse.
 * start pauses the game, hides the menu bars and parks the 3D camera; detect then moves the page
 * on or passes the input to quit_test, and draw paints the picture for the current page. init has
 * to run before start, as it creates the camera copy and the buttons. The active flag gates both
 * detect and draw.
 */
#include "game/demo_screen.h"

#include <cstdio>
#include <numbers>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "gfx/texture_manager.h"
#include "core/camera3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"

DemoScreen demo_screen;
BmpRes demo_screen_res;

namespace {
constexpr ColorRGBA kWhite{255, 255, 255, 255};
constexpr ColorRGBA kBand{0, 0, 0, 160};
constexpr float kCameraBack = -1000.0f;
constexpr float kCameraDistance = 10.0f;
constexpr u8 kAllLayers = 7;
}  // namespace

// Defined here because the header only declares Camera3D, and unique_ptr needs the complete type
// to delete it.
DemoScreen::DemoScreen() = default;
DemoScreen::~DemoScreen() = default;

void DemoScreen::init() {
  active = 0;
  page = 0;
  saved_camera = std::make_unique<Camera3D>();
  // Both buttons are placed from the view size at this moment. With a width of 1024, mid is 511,
  // so Next stands at x 429 and Quit at 547; kButtonRise puts them inside the band that draw
  // paints along the bottom.
  i16 y = i16(view_2d.height - kButtonRise);
  i16 mid = i16((view_2d.width - 1) / 2);
  next_button.create(i16(mid - 82), y, &demo_screen_res, "demoNx_u", "demoNx_d", "demoNx_o", nullptr, 1, 0, 0, 1, 1, 0,
                     0, 0);
  next_button.set_help_text("Next", "Advance to the next screen.");
  quit_button.create(i16(mid + 36), y, &demo_screen_res, "demoCl_u", "demoCl_d", "demoCl_o", nullptr, 1, 0, 0, 1, 1, 0,
                     0, 0);
  quit_button.set_help_text("Quit", "Quit the game now.");
}

void DemoScreen::deinit() {
  active = 0;
  page = 0;
  saved_camera.reset();
  next_button.destroy();
  quit_button.destroy();
}

void DemoScreen::start(i32 new_mode) {
  mode = new_mode;
  active = 1;
  page = 0;
  panels_api().set_menu_bars_visible(false);
  sys.pause_game();
  if (view && saved_camera) {
    // The camera is saved before it is changed, since quit_test puts this copy back. The changed
    // camera starts from the saved one, so fields not set here keep their values.
    view->get_camera(saved_camera.get());
    Camera3D c = *saved_camera;
    c.x = 0, c.y = 0, c.z = kCameraBack;
    c.h_dir = 0;
    c.v_dir = std::numbers::pi_v<float> / 2;
    c.dist = kCameraDistance;
    view->set_camera(&c);
  }
}

bool DemoScreen::quit_test() {
  if (!quit_button.detect()) return false;
  // Mode 0 undoes what start did: menu bars, pause and camera. In other modes the program is
  // ending, so the screen stays active and nothing is restored.
  if (mode == 0) {
    active = 0;
    panels_api().show_main_menu();
    panels_api().set_menu_bars_visible(true);
    sys.resume_game();
    if (view && saved_camera) view->set_camera(saved_camera.get());
  } else {
    sys.quit = 1;
  }
  return true;
}

bool DemoScreen::detect(bool consumed) {
  if (!active) return false;
  // Input already used elsewhere is still reported as taken, so nothing behind the pictures acts
  // on it, but the page doesn't move.
  if (consumed) return true;
  // Page 0 has no buttons: a click turns it. From page 1 on only the buttons act, and on the last
  // page only Quit.
  if (page == 0) {
    if (!mouse.click_count(2)) return false;
    page = 1;
    return true;
  }
  if (page < kLastPage && next_button.detect()) {
    ++page;
    return true;
  }
  return quit_test();
}

void DemoScreen::draw(u8 which) {
  if (!active) return;
  // A page passed in is drawn without changing the current one.
  u8 shown = which ? which : page;
  char name[16];
  std::snprintf(name, sizeof name, "demo%d", shown);
  if (Texture* picture = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0)) {
    view_2d.put_quad(0, 0, i16(view_2d.width - 1), i16(view_2d.height - 1), kWhite, picture, 0, 0, 0, 0, 0, 1023, 767);
    texture_manager.release_texture(picture);
  }
  if (shown >= 1)
    view_2d.put_quad(0, i16(view_2d.height - kBandRows), i16(view_2d.width - 1), i16(view_2d.height - 1), kBand);
  // The button set is held while the buttons are painted and released after; without it they are
  // left out.
  Texture* buttons = texture_manager.get_texture(kButtonSet, TextureManager::kKind2D, 0, 0);
  if (!buttons) return;
  if (shown >= 1 && shown < kLastPage) next_button.paint(kAllLayers);
  if (shown >= 1) quit_button.paint(kAllLayers);
  texture_manager.release_texture(buttons);
}
