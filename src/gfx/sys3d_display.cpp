// Display modes: choosing the adapter mode, the presentation parameters,
// the window's place, changing the mode of a running device, multisampling.
#include "core/screen_mode.h"
#include "core/err.h"
#include "core/misc.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/seams/gfx_scene_seam.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/video_config.h"
#include "platform/window.h"

namespace {

// Display formats tried, in this order.
constexpr D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                                         D3DFMT_R5G6B5};

}  // namespace

// Only an exact match of both sides counts, and -1 means the size is not in the screen mode table.
// choose_display_mode uses that negative answer to drop adapter modes the table does not list.
i32 Sys3D::find_display_mode(u32 width, u32 height) {
  for (i32 i = 0; i < kScreenModeCount; ++i) {
    const ScreenMode* m = screen_mode_record(i);
    if (u32(m->width) == width && u32(m->height) == height) return i;
  }
  return -1;
}

int Sys3D::is_windowed() const { return video_config.windowed > 0 ? 1 : 0; }

// A display format passes only when the back buffer format chosen for it has 16 or 32 bits; any
// other bit count rejects it.
int Sys3D::check_display_format(UINT adapter, D3DFORMAT display_format, BOOL windowed) {
  u32 bits = display_format_bits(choose_back_buffer_format(d3d, device_type, adapter, display_format, windowed));
  return bits == 16 || bits == 32;
}

// Scans the modes of one adapter, format by format. An exact match ends the scan at once, while
// two fallbacks are collected on the way. Taking a fallback overwrites the wanted size and refresh
// rate in video_config, so the configuration afterwards names the mode really chosen. With no
// adapter or no usable mode the answer is 0 and `out` is untouched.
int Sys3D::choose_display_mode(DisplayModeChoice& out) {
  UINT count = d3d->GetAdapterCount();
  if (count == 0) return 0;
  if (count > kMaxAdapters) count = kMaxAdapters;
  if (video_config.adapter >= count) video_config.adapter = 0;
  UINT adapter = video_config.adapter;
  BOOL windowed = is_windowed();

  bool have_default = false, have_smallest = false;
  DisplayModeChoice default_choice, smallest_choice;
  D3DDISPLAYMODE default_mode{}, smallest{};
  for (D3DFORMAT format : kDisplayFormats) {
    UINT modes = d3d->GetAdapterModeCount(adapter, format);
    for (UINT i = 0; i < modes; ++i) {
      D3DDISPLAYMODE m;
      if (FAILED(d3d->EnumAdapterModes(adapter, format, i, &m))) continue;
      if (find_display_mode(m.Width, m.Height) < 0) continue;
      if (!check_display_format(adapter, format, windowed)) continue;
      // A refresh rate of 0 on either side matches any rate. Asking for 60 passes over a 75 Hz
      // mode, while asking for 0 takes the first mode of the right size.
      if (m.Width == video_config.width && m.Height == video_config.height &&
          (m.RefreshRate == video_config.refresh || m.RefreshRate == 0 || video_config.refresh == 0)) {
        // The index counts within this format's own mode list, so adapter, format and index are
        // only meaningful together.
        out = {adapter, format, i};
        return 1;
      }
      // Among modes of the default size the lowest refresh rate wins, and the strict comparison
      // keeps the earlier one on a tie: of 75, 60 and 60 the first 60 stays.
      if (m.Width == kDefaultWidth && m.Height == kDefaultHeight &&
          (!have_default || m.RefreshRate < default_mode.RefreshRate)) {
        have_default = true;
        default_mode = m;
        default_choice = {adapter, format, i};
      }
      // A new size must be smaller on both sides to replace the kept one: 800x600 replaces
      // 1024x768, but 800x768 does not.
      if (!have_smallest || (m.Width < smallest.Width && m.Height < smallest.Height) ||
          (m.Width == smallest.Width && m.Height == smallest.Height && m.RefreshRate < smallest.RefreshRate)) {
        have_smallest = true;
        smallest = m;
        smallest_choice = {adapter, format, i};
      }
    }
  }
  if (have_default) {
    video_config.width = kDefaultWidth;
    video_config.height = kDefaultHeight;
    video_config.refresh = default_mode.RefreshRate;
    out = default_choice;
    return 1;
  }
  if (have_smallest) {
    video_config.width = smallest.Width;
    video_config.height = smallest.Height;
    video_config.refresh = smallest.RefreshRate;
    out = smallest_choice;
    return 1;
  }
  return 0;
}

int Sys3D::select_display_mode(DisplayModeChoice& out, D3DDISPLAYMODE& mode) {
  if (!choose_display_mode(out)) return 0;
  return SUCCEEDED(d3d->EnumAdapterModes(out.adapter, out.format, out.mode, &mode)) ? 1 : 0;
}

void Sys3D::fill_present_parameters(UINT adapter, const D3DDISPLAYMODE& mode, const D3DDISPLAYMODE& desktop,
                                    BOOL windowed) {
  D3DPRESENT_PARAMETERS& pp = present_params;
  // Clearing the whole member loses the previous Windowed value, so a caller that needs the old
  // state must read it before this call, as change_display_mode does.
  pp = D3DPRESENT_PARAMETERS{};
  pp.Windowed = windowed;
  if (windowed && (mode.Width > desktop.Width || mode.Height > desktop.Height)) err.message("Unsupported Display Mode");

  pp.BackBufferWidth = mode.Width;
  pp.BackBufferHeight = mode.Height;
  pp.BackBufferFormat = choose_back_buffer_format(d3d, device_type, adapter, mode.Format, FALSE);
  pp.BackBufferCount = 2;
  pp.MultiSampleType = D3DMULTISAMPLE_TYPE(ms_type_requested);
  pp.MultiSampleQuality = ms_quality_requested;
  if (ms_type_requested != 0) {
    // The count follows the quality, but never beyond what the device takes.
    u32 count = ms_quality_requested < 1 ? 1 : ms_quality_requested;
    // This replaces the count of 2 set above: quality 0 gives one back buffer and quality 2 gives
    // two, as far as kMaxBackBuffers allows.
    pp.BackBufferCount = count > kMaxBackBuffers ? kMaxBackBuffers : count;
  }
  if (gfx_shell_seam().fast_timer()) {
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  } else {
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  }
  // Direct3D 9 accepts multisampling only with the discard swap effect, so this must come after
  // the timer choice and undo a copy effect. The presentation interval chosen there stays.
  if (ms_type_requested != 0) pp.SwapEffect = D3DSWAPEFFECT_DISCARD;

  pp.hDeviceWindow = plat::main_window();
  pp.AutoDepthStencilFormat = choose_depth_format(d3d, device_type, adapter, mode.Format, pp.BackBufferFormat);
  pp.EnableAutoDepthStencil = pp.AutoDepthStencilFormat != D3DFMT_UNKNOWN;
  pp.Flags = 0;
  // Direct3D requires a refresh rate of 0 for a windowed device.
  pp.FullScreen_RefreshRateInHz = windowed ? 0 : mode.RefreshRate;
}

RECT window_placement(const RECT& client, const RECT& screen, bool windowed) {
  if (!windowed) return client;
  // The window manager draws the frame outside the client area here, so the
  // client size is the window size in this arithmetic.
  i32 cw = client.right - client.left, ch = client.bottom - client.top;
  i32 sw = screen.right - screen.left, sh = screen.bottom - screen.top;
  // On a 1920x1080 screen the limits are 1728 and 972. A 1600x1200 client is too high, so it
  // becomes 1296x972 and is centred at left 312, top 54.
  i32 limit_w = sw * 9 / 10, limit_h = sh * 9 / 10;
  if ((cw > limit_w || ch > limit_h) && cw > 0 && ch > 0) {
    // Scale by the smaller of limit_w / cw and limit_h / ch, keeping the aspect.
    if (i64(limit_w) * ch <= i64(limit_h) * cw) {
      ch = i32(i64(ch) * limit_w / cw);
      cw = limit_w;
    } else {
      cw = i32(i64(cw) * limit_h / ch);
      ch = limit_h;
    }
  }
  RECT r{screen.left + (sw - cw) / 2, screen.top + (sh - ch) / 2, screen.left + (sw + cw) / 2,
         screen.top + (sh + ch) / 2};
  // The right edge moves by the same amount before the left one is zeroed, so the width survives:
  // -50 to 750 becomes 0 to 800.
  if (r.left < 0) r.right -= r.left, r.left = 0;
  if (r.top < 0) r.bottom -= r.top, r.top = 0;
  return r;
}

void Sys3D::place_window(const RECT& client, const RECT& screen, BOOL windowed) {
  plat::Window* window = plat::main_window();
  if (!window) return;
  RECT r = window_placement(client, screen, windowed != 0);
  plat::set_window_client_rect(window, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Force wins even when the mode number is unknown; otherwise an unknown number asks for no change.
// The refresh rate is not compared.
int Sys3D::mode_change_needed(BOOL windowed, i32 screen_mode, BOOL force) const {
  if (force) return 1;
  const ScreenMode* m = screen_mode_record(screen_mode);
  if (!m) return 0;
  if ((windowed != 0) != (present_params.Windowed != 0)) return 1;
  return u32(m->width) != present_params.BackBufferWidth || u32(m->height) != present_params.BackBufferHeight;
}

int Sys3D::change_display_mode(BOOL windowed, i32 screen_mode) {
  const ScreenMode* target = screen_mode_record(screen_mode);
  if (level < kReady || !target) return 0;
  set_device_type_hal();
  set_vertex_processing_from_flag_files();

  // The wanted mode goes into video_config first because choose_display_mode reads its request
  // from there.
  video_config.windowed = windowed ? 1 : 0;
  video_config.width = u32(target->width);
  video_config.height = u32(target->height);
  video_config.refresh = 0;
  video_config.multisample = ms_type_requested;
  video_config.multisample_level = i32(ms_quality_requested);

  DisplayModeChoice choice;
  D3DDISPLAYMODE mode{}, current{};
  if (!select_display_mode(choice, mode)) return 0;
  if (FAILED(d3d->GetAdapterDisplayMode(choice.adapter, &current))) return 0;

  multisample_quality_levels(ms_type_requested);
  bool was_windowed = present_params.Windowed != 0;
  // When the device is full screen, the adapter's current mode is the game's own, so the desktop
  // size has to come from the copy saved when the window was left.
  const D3DDISPLAYMODE screen = was_windowed ? current : desktop_mode;
  fill_present_parameters(choice.adapter, mode, screen, windowed);
  reset_device();

  place_window(RECT{0, 0, i32(present_params.BackBufferWidth), i32(present_params.BackBufferHeight)},
               RECT{0, 0, i32(screen.Width), i32(screen.Height)}, windowed);
  if (was_windowed && !windowed) desktop_mode = current;

  // The number is looked up again from the final size, since a fallback may have replaced the
  // requested mode.
  set_screen_mode(find_display_mode(present_params.BackBufferWidth, present_params.BackBufferHeight));
  gfx_scene_seam().rebuild_view_targets();
  return 1;
}

u32 Sys3D::multisample_quality_levels(u32 type) {
  DWORD levels = 0;
  if (!d3d || FAILED(d3d->CheckDeviceMultiSampleType(caps.AdapterOrdinal, device_type, present_params.BackBufferFormat,
                                                     present_params.Windowed, D3DMULTISAMPLE_TYPE(type), &levels)))
    return 0;
  // set_multisample checks a new quality of the same type against this count, so a query for type
  // 0 must not overwrite it.
  if (type != 0) ms_levels = levels;
  return levels;
}

// Only stores the request; fill_present_parameters hands it to the device later. Valid qualities
// run from 0 to levels - 1, so with 4 levels 3 is taken and 4 refused. An unchanged request
// succeeds, and whenever the type in force is not 0 high dynamic range is switched off, as
// enable_hdr switches multisampling off in turn.
bool Sys3D::set_multisample(u32 quality, u32 type) {
  bool differs = type != ms_type_requested || quality != ms_quality_requested;
  bool taken = false;
  if (type == ms_type_requested) {
    if (quality != ms_quality_requested && quality < ms_levels) {
      ms_quality_requested = quality;
      taken = true;
    }
  } else if (multisample_quality_levels(type) > quality) {
    ms_type_requested = type;
    ms_quality_requested = quality;
    taken = true;
  }
  if (!taken && differs) return false;
  if (type == 0) return true;
  if (hdr_on) disable_hdr();
  return true;
}

void Sys3D::enable_hdr() {
  hdr_on = 1;
  gfx_scene_seam().prepare_hdr_chain();
  multisample_off();
}
