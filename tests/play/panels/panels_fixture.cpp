#include "play/panels/panels_fixture.h"

#include <cstring>

#include "app/seams/game_seam.h"
#include "app/sys.h"
#include "core/display_option.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/fake_d3d.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sel_cmp.h"
#include "scene/view_2d.h"
#include "support/demo_city.h"
#include "support/title_start.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "wiring.h"

namespace panelstest {

namespace {

int state = 0;  // 0 not tried, 1 up, -1 failed

// The program brought down in its own order at the end, while the globals
// the panels hold textures of still exist.
class BringDown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (state != 1) return;
    game.deinit_ingame_data();
    game.unload_all_res();
    game.end();
    sys.deinit();
    state = 0;
  }
};
[[maybe_unused]] ::testing::Environment* const bring_down = ::testing::AddGlobalTestEnvironment(new BringDown);

}  // namespace

bool bring_up() {
  if (state) return state > 0;
  state = -1;
  if (!kvtest::enter_demo_data("play_panels")) return false;
  install_seams();
  if (!kvtest::start_at_title()) return false;
  state = 1;
  return true;
}

void draw_frame(const std::function<void()>& draw) {
  sys3d.begin_frame();
  // The whole screen cleared, whatever viewport a save's picture left.
  D3DVIEWPORT9 whole{0, 0, DWORD(screen_layout.width), DWORD(screen_layout.height), 0.0f, 1.0f};
  sys3d.device->SetViewport(&whole);
  sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  draw();
  view_2d.render();
  sys3d.end_frame();
}

void draw_menus() {
  for (u8 layer : {1, 2, 4}) {
    main_menu.dispatch_draw(layer);
    select_campaign_panel.dispatch_draw(layer);
    option_menu.dispatch_draw(layer);
  }
  for (u8 layer : {1, 2, 4}) option_menu.paint_popups(layer);
}

u32 count_presents(const std::function<void()>& run) {
  auto* counting = new fake3d::RecordingDevice(sys3d.device);
  IDirect3DDevice9* real = sys3d.device;
  sys3d.device = counting;
  run();
  sys3d.device = real;
  const u32 n = counting->presents;
  delete counting;
  return n;
}

void leave_title_menus() {
  main_menu.hide();
  if (option_menu.is_visible()) option_menu.hide();
  present_hold = 0;
}

Firm* copper_pot() {
  const City* c = city_view.get_city();
  if (!c) return nullptr;
  for (u16 o : c->firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
      if (std::strcmp(f->get_name(), "The Copper Pot") == 0 && f->group_recno == 1) return f;
  return nullptr;
}

}  // namespace panelstest
