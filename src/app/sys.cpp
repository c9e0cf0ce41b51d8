// The game system's window, its messages, and the start and shutdown of
// what the game adds to the engine: sound, code page, interface texts,
// fonts, help texts, the standard data set and the music.
#include "app/sys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "core/game_config.h"
#include "app/engine_fonts.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/save_folder.h"
#include "core/screen_mode.h"
#include "app/seams/audio_seam.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/ui_seam.h"
#include "core/code_page.h"
#include "core/cpu_usage.h"
#include "core/game_set.h"
#include "core/misc.h"
#include "core/profiler.h"
#include "core/view_focus.h"
#include "gfx/sys3d.h"
#include "gfx/seams/direct3d_seam.h"
#include "gfx/tex_dir.h"
#include "platform/clipboard.h"
#include "platform/gfx/d3d9.h"
#include "platform/window.h"

Sys sys;
i32 present_hold = 0;
u8 kind_visible[kKindCount] = {};
u8 dev_city_switch = 0;
u8 pedestrian_sound_switch = 0;

namespace {

constexpr i32 kProfilerSections = 22;
constexpr const char* kHelpFile = "HELP.RES";
constexpr const char* kStandardSet = "STD";
constexpr const char* kStandardSetFile = "RESOURCE\\STD.SET";
constexpr const char* kMusicFolder = "MUSIC\\";

}  // namespace

bool SysGfxShell::fast_timer() { return sys.fast_timer != 0; }
void SysGfxShell::poll_input() { sys.poll_input(); }
u32 SysGfxShell::last_ms() { return sys.last_ms; }
u32 SysGfxShell::game_ms() { return sys.game_ms; }
u32 SysGfxShell::elapsed_ms() { return sys.elapsed_ms; }

// ---- window ----------------------------------------------------------------

int Sys::create_window() {
  const ScreenMode* mode = screen_mode_record(i32(game_config.screen_mode));
  if (!mode) mode = screen_mode_record(kDefaultScreenMode);
  i32 width = mode->width, height = mode->height;
  i32 left = 0, top = 0;

  IDirect3D9* d3d = direct3d_seam().create_direct3d(D3D_SDK_VERSION);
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
  audio_seam().stop_all_sounds(0, 1);
  // The next update sets the music volume again.
  audio_seam().set_music_volume(0);
}

// ---- start and shutdown ----------------------------------------------------

int Sys::init(void* instance_handle) {
  exit_code = 0;
  CpuUsage::set_frame_clock([] { return u64(sys.last_ms); });
  profiler.start(kProfilerSections);
  if (!SysEn::init(instance_handle)) return 0;
  mouse_cursor.set_cursor(8);
  if (!init_fonts()) return 0;

  std::snprintf(music_path, sizeof music_path, "%s", kMusicFolder);
  if (Misc::dir_exists(music_path)) {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string() + "\\" + kMusicFolder;
    audio_seam().start_music(window, folder.c_str());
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
  if (const int code = audio_seam().init()) {
    exit_code = code;
    return 0;
  }
  load_code_page();
  load_interface_texts();
  for (int i = 0; i < kEngineFontCount; ++i) ui_seam().init_font(i, engine_fonts[i]);
  game_seam().load_help(kHelpFile);
  game_set.init();
  const i16 standard = game_set.find_set(kStandardSet);
  // Named like any other file the start cannot open.
  if (!standard) err.fatal("Error opening file %s.", kStandardSetFile);
  game_set.open_set(standard);
  std::memset(kind_visible, 1, sizeof kind_visible);
  return 1;
}

void Sys::release_fonts() {
  audio_seam().deinit();
  game_set.deinit();
  game_seam().release_help();
  ui_seam().release_fonts();
  release_interface_texts();
  // The settings are written once, by the engine's stop that follows: a
  // full disk says so once.
}

void Sys::deinit() {
  if (audio_seam().music_script_loaded()) audio_seam().destroy_music_script();
  if (!in_destroy) {
    close_window();
    return;
  }
  if (!inited) return;
  quit = 1;
  // Game::run released all this before; these find nothing left.
  game_seam().deinit_ingame_data();
  game_seam().unload_all_res();
  game_seam().deinit();
  release_fonts();
  SysEn::deinit();
  profiler.stop();
}

// ---- what the engine asks of the game ----------------------------------------

float game_view_skip_distance_sq() { return 25000000.0f; }

void game_water_viewer_position(float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  const ViewFocus& focus = view_focus();
  if (sys.view_mode == 3 && focus.city_3d_view) std::copy_n(focus.camera_position, 3, out);
}

u32 game_particle_effect_handle() { return 0; }

void game_particle_effect_release(u32) {}
