// The game system's window, its messages, and the start and shutdown of
// what the game adds to the engine: sound, code page, interface texts,
// fonts, help texts, the standard data set and the music.
#include "app/sys.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/game_config.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/save_folder.h"
#include "core/screen_mode.h"
#include "app/shell_hooks.h"
#include "core/code_page.h"
#include "core/cpu_usage.h"
#include "core/game_set.h"
#include "core/misc.h"
#include "core/profiler.h"
#include "gfx/sys3d.h"
#include "gfx/sys3d_hooks.h"
#include "gfx/tex_dir.h"
#include "platform/clipboard.h"
#include "platform/gfx/d3d9.h"
#include "platform/window.h"

Sys sys;
i32 present_hold = 0;
u8 kind_visible[kKindCount] = {};
u8 dev_city_switch = 0;

namespace {

constexpr i32 kProfilerSections = 22;
constexpr const char* kHelpFile = "HELP.RES";
constexpr const char* kStandardSet = "STD";
constexpr const char* kMusicFolder = "MUSIC\\";

// The fonts in start order: name, two sizes, a third value, the first and
// last character, four switches.
constexpr FontSpec kFonts[] = {
    {"font_futura_12_bold_outline", 18, 18, 53, 33, 255, {1, 0, 0, 0}},
    {"font_futura_14_bold", 18, 18, 53, 33, 255, {1, 0, 0, 0}},
    {"CC_large_font", 28, 28, 53, 33, 255, {1, 0, 0, 0}},
    {"font_verdana_10", 12, 12, 39, 33, 255, {1, 1, 0, 0}},
    {"font_verdana_10_bold", 12, 12, 39, 33, 255, {1, 1, 0, 0}},
    {"verdana10_reg_outline", 14, 14, 69, 33, 255, {1, 0, 0, 0}},
    {"verdana10_bold_outline", 14, 14, 69, 33, 255, {1, 0, 0, 0}},
    {"verdana10_reg_outline_shadow", 17, 17, 56, 33, 255, {1, 0, 0, 0}},
    {"verdana10_bold_outline_shadow", 17, 17, 56, 33, 255, {1, 0, 0, 0}},
    {"font_verdana_12", 14, 14, 34, 33, 255, {1, 1, 0, 0}},
    {"font_verdana_12_bold", 14, 14, 34, 33, 255, {1, 1, 0, 0}},
    {"verdana12_bold_outline", 16, 16, 60, 33, 255, {1, 0, 0, 0}},
    {"verdana12_bold_outline_shadow", 19, 19, 51, 33, 255, {1, 0, 0, 0}},
    {"FUTURA XBLK 12 BOLD SHADOW crop", 18, 18, 25, 33, 57, {1, 1, 0, 0}},
    {"FUTURA XBLK 20 BOLD SHADOW crop", 28, 28, 25, 33, 57, {1, 1, 0, 0}},
    {"zapf chancery 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"square721 14", 20, 20, 48, 33, 255, {1, 1, 0, 0}},
    {"poster bodoni 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"impact 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"glass gauge 14", 20, 20, 48, 33, 255, {1, 1, 0, 0}},
    {"blacklight d 20", 28, 28, 35, 33, 255, {1, 1, 0, 0}},
    {"baker signet 14", 20, 20, 48, 33, 255, {1, 1, 0, 0}},
};
static_assert(sizeof kFonts / sizeof kFonts[0] == 22);

void call(void (*hook)()) {
  if (hook) hook();
}

// What the engine objects below the shell ask of it.
void install_engine_hooks() {
  sys3d_hooks.fast_timer = [] { return sys.fast_timer != 0; };
  sys3d_hooks.poll_input = [] { sys.poll_input(); };
  sys3d_hooks.last_ms = [] { return sys.last_ms; };
  sys3d_hooks.game_ms = [] { return sys.game_ms; };
  sys3d_hooks.elapsed_ms = [] { return sys.elapsed_ms; };
  game_config_hooks.set_kind_visible = [](int kind, bool visible) {
    if (kind >= 0 && kind < kKindCount) kind_visible[kind] = visible ? 1 : 0;
  };
  CpuUsage::set_frame_clock([] { return u64(sys.last_ms); });
}

}  // namespace

// ---- window ----------------------------------------------------------------

int Sys::create_window() {
  const ScreenMode* mode = screen_mode_record(i32(game_config.screen_mode));
  if (!mode) mode = screen_mode_record(kDefaultScreenMode);
  i32 width = mode->width, height = mode->height;
  i32 left = 0, top = 0;

  IDirect3D9* d3d =
      sys3d_hooks.create_direct3d ? sys3d_hooks.create_direct3d(D3D_SDK_VERSION) : Direct3DCreate9(D3D_SDK_VERSION);
  if (d3d) {
    D3DDISPLAYMODE desktop{};
    if (SUCCEEDED(d3d->GetAdapterDisplayMode(0, &desktop))) {
      // Centred; a desktop smaller than the window keeps its top-left corner.
      left = (i32(desktop.Width) - width) / 2;
      top = (i32(desktop.Height) - height) / 2;
      if (left < 0) left = 0;
      if (top < 0) top = 0;
    }
    d3d->Release();
  }

  // The window manager draws the frame outside the client area here.
  plat::Window* w = plat::create_window(kTitle, width, height, true);
  if (!w) return 0;
  plat::set_window_client_rect(w, left, top, width, height);
  window = w;
  plat::set_main_window(w);
  bind_window(w, this);
  plat::send_message(w, plat::WM_CREATE, 0, reinterpret_cast<plat::LPARAM>(w));
  notice.publish(kClassName, kTitle, w);
  plat::send_message(w, plat::WM_PAINT, 0, 0);
  plat::set_focus(w);
  return 1;
}

plat::LRESULT Sys::window_proc(u32 message, plat::WPARAM wparam, plat::LPARAM lparam) {
  switch (message) {
    case plat::WM_CLOSE:
      // The loop turns the request into quit after the frame's update.
      close_request = 1;
      return 0;
    case plat::WM_CUT:
    case plat::WM_COPY:
      return plat::clipboard_clear() ? 1 : 0;
    case plat::WM_PASTE:
      if (!plat::clipboard_has_text()) return 0;
      break;
    case plat::WM_ACTIVATEAPP:
      if (windowed()) {
        if (wparam) {
          on_activate();
          redraw = 1;
        } else {
          on_deactivate();
        }
      }
      break;
    case plat::WM_SYSCOMMAND:
      // The keyboard never opens the system menu.
      if ((wparam & 0xFFF0) == plat::SC_KEYMENU) return 1;
      break;
    default:
      break;
  }
  return SysEn::window_proc(message, wparam, lparam);
}

void Sys::on_deactivate() {
  SysEn::on_deactivate();
  if (shell_hooks.stop_all_sounds) shell_hooks.stop_all_sounds(0, 1);
  // The next update sets the music volume again.
  if (shell_hooks.set_music_volume) shell_hooks.set_music_volume(0);
}

// ---- start and shutdown ----------------------------------------------------

int Sys::init(void* instance_handle) {
  install_engine_hooks();
  profiler.start(kProfilerSections);
  if (!SysEn::init(instance_handle)) return 0;
  mouse_cursor.set_cursor(8);
  if (!init_fonts()) return 0;

  std::snprintf(music_path, sizeof music_path, "%s", kMusicFolder);
  if (Misc::dir_exists(music_path) && shell_hooks.music_start) {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string() + "\\" + kMusicFolder;
    shell_hooks.music_start(window, folder.c_str());
  }

  frame_factor = 1.0f;
  speed = 1;
  saved_speed = 1;
  running = 1;
  // The pictures of saved games load as textures.
  std::string saves = std::string(save_folder) + "SAVE\\";
  tex_dir.add_folder(saves.c_str(), 1, nullptr, 1);
  return 1;
}

int Sys::init_fonts() {
  call(shell_hooks.sound_init);
  load_code_page();
  load_interface_texts();
  if (shell_hooks.font_init)
    for (int i = 0; i < int(sizeof kFonts / sizeof kFonts[0]); ++i) shell_hooks.font_init(i, kFonts[i]);
  if (shell_hooks.help_load) shell_hooks.help_load(kHelpFile);
  game_set.init();
  game_set.open_set(game_set.find_set(kStandardSet));
  std::memset(kind_visible, 1, sizeof kind_visible);
  return 1;
}

void Sys::release_fonts() {
  call(shell_hooks.sound_deinit);
  game_set.deinit();
  call(shell_hooks.help_release);
  call(shell_hooks.fonts_release);
  release_interface_texts();
  game_config.save();
}

void Sys::deinit() {
  if (shell_hooks.music_script_loaded && shell_hooks.music_script_loaded()) call(shell_hooks.music_script_destroy);
  if (!in_destroy) {
    close_window();
    return;
  }
  if (!inited) return;
  quit = 1;
  // Game::run released all this before; these find nothing left.
  call(shell_hooks.game_deinit_ingame_data);
  call(shell_hooks.game_unload_all_res);
  call(shell_hooks.game_deinit);
  release_fonts();
  SysEn::deinit();
  profiler.stop();
}

// ---- what the engine asks of the game ----------------------------------------

float game_view_skip_distance_sq() { return 25000000.0f; }

void game_water_viewer_position(float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (sys.view_mode == 3 && shell_hooks.city_view_3d_exists && shell_hooks.city_view_3d_exists() &&
      shell_hooks.city_camera_position)
    shell_hooks.city_camera_position(out);
}

u32 game_particle_effect_handle() { return 0; }

void game_particle_effect_release(u32) {}
