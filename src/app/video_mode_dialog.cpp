/*
 * Gathers an adapter's full-screen modes and settles on one, either by matching the stored display
 * settings or by asking the player. counting_modes builds the list and preselected picks an index
 * in it; VideoModeDialog uses the pair for its early answers, and Chooser uses it again whenever
 * the dialog's list is filled. A mode travels as a packed value that has meaning only together
 * with the adapter it was listed for. Chooser keeps the current adapter and value while the dialog
 * runs, and they are read back only after the dialog returns 1.
 */
#include "app/video_mode_dialog.h"

#include <array>
#include <string>
#include <vector>

#include "core/display_option.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "core/format_text.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/video_mode_dialog.h"

// The order matters twice: a format's position is the high half of every mode value, and it
// decides which modes come first in the list.
const D3DFORMAT kVideoModeFormats[kVideoModeFormatCount] = {
    D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5,
};

bool video_mode_of_value(IDirect3D9* d3d, u32 adapter, u32 value, D3DDISPLAYMODE& out) {
  // For example, 0x00020005 gives slot 2, D3DFMT_A2R10G10B10, and mode index 5.
  u32 slot = value >> 16;
  // This bounds only the slot, which indexes the array; a mode index past the adapter's list is
  // left for EnumAdapterModes to refuse.
  if (!d3d || slot >= u32(kVideoModeFormatCount)) return false;
  return SUCCEEDED(d3d->EnumAdapterModes(adapter, kVideoModeFormats[slot], value & 0xFFFF, &out));
}

namespace {

constexpr const char* kVideoModeDialogTitle = "Select Device and Video Mode";
constexpr u32 kMaxAdapters = 16;

struct CountingMode {
  D3DDISPLAYMODE mode;
  u32 bits;         // of the display format
  u32 value;        // video_mode_value
  i32 screen_mode;  // 1 to 5
};

// A full-screen device can be made in this display format.
bool device_usable(IDirect3D9* d3d, u32 adapter, D3DFORMAT format) {
  // The test is on the back buffer format chosen to go with this display format, not on the
  // display format itself.
  u32 bits = display_format_bits(choose_back_buffer_format(d3d, D3DDEVTYPE_HAL, adapter, format, FALSE));
  return bits == 16 || bits == 32;
}

// The adapter's modes that match a screen mode other than 640 x 480, in
// the order of the formats and then of the adapter's list.
std::vector<CountingMode> counting_modes(IDirect3D9* d3d, u32 adapter) {
  std::vector<CountingMode> out;
  for (u32 slot = 0; slot < u32(kVideoModeFormatCount); ++slot) {
    D3DFORMAT format = kVideoModeFormats[slot];
    UINT count = d3d->GetAdapterModeCount(adapter, format);
    if (count > 0x10000) count = 0x10000;  // what a value can name
    int usable = -1;                       // asked once, at the first fitting mode
    for (UINT i = 0; i < count; ++i) {
      D3DDISPLAYMODE m;
      if (FAILED(d3d->EnumAdapterModes(adapter, format, i, &m))) continue;
      i32 screen_mode = Sys3D::find_display_mode(m.Width, m.Height);
      if (screen_mode <= 0) continue;
      if (usable < 0) usable = device_usable(d3d, adapter, format) ? 1 : 0;
      // The answer holds for the whole format, so its remaining modes are dropped and the outer
      // loop goes on to the next format.
      if (!usable) break;
      // The value uses i, the index in Direct3D's own list, and not the position in `out`. If mode
      // 0 of slot 0 is skipped and mode 1 fits, the first entry has value 1.
      out.push_back({m, display_format_bits(format), video_mode_value(slot, i), screen_mode});
    }
  }
  return out;
}

// The first mode of the current screen mode in 32 bits, else the first of
// that screen mode, else the first; -1 for an empty list.
int preselected(const std::vector<CountingMode>& modes, i32 current) {
  int first_of_current = -1;
  for (size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].screen_mode != current) continue;
    // A 32-bit match ends the search, while any other depth is only remembered. With screen modes
    // 2, 3, 3 at 16, 16 and 32 bits and current 3, the result is 2; without the last entry it is
    // 1; for current 5 it is 0.
    if (modes[i].bits == 32) return int(i);
    if (first_of_current < 0) first_of_current = int(i);
  }
  if (first_of_current >= 0) return first_of_current;
  return modes.empty() ? -1 : 0;
}

std::string mode_text(const CountingMode& m) {
  return format_text_alt("%1d x %2d x %3d %4z%4?{Hz|}", m.mode.Width, m.mode.Height, m.bits, m.mode.RefreshRate);
}

class Chooser final : public plat::VideoModeDialogHandler {
 public:
  Chooser(IDirect3D9* d3d, u32 count, u32 current) : d3d_(d3d), count_(count), current_(current) {
    for (u32 a = 0; a < count_; ++a) {
      ids_[a] = D3DADAPTER_IDENTIFIER9{};
      // A failed query may leave the record partly written, so it is cleared again and the adapter
      // is listed with an empty description.
      if (FAILED(d3d_->GetAdapterIdentifier(a, 0, &ids_[a]))) ids_[a] = D3DADAPTER_IDENTIFIER9{};
      ids_[a].Description[sizeof ids_[a].Description - 1] = 0;
    }
  }

  void on_init(plat::VideoModeDialogBox& box) override {
    box.adapters.clear();
    for (u32 a = 0; a < count_; ++a) box.adapters.add(ids_[a].Description, a);
    // Adapters were added in number order, so an adapter's number is also its position in the
    // list.
    box.adapters.select(int(current_));
    fill_modes(box);
  }

  void on_adapter_changed(plat::VideoModeDialogBox& box) override {
    const plat::DialogItem* item = box.adapters.current();
    // Filling the list again for the same adapter would put the selection back on the preselected
    // mode and lose the player's choice.
    if (!item || item->value == current_) return;
    current_ = item->value;
    fill_modes(box);
  }

  void on_mode_changed(plat::VideoModeDialogBox& box) override {
    if (const plat::DialogItem* item = box.modes.current()) mode_value_ = item->value;
  }

  u32 adapter() const { return current_; }
  u32 mode_value() const { return mode_value_; }

 private:
  void fill_modes(plat::VideoModeDialogBox& box) {
    box.modes.clear();
    std::vector<CountingMode> modes = counting_modes(d3d_, current_);
    for (const CountingMode& m : modes) box.modes.add(mode_text(m), m.value);
    // What the list shows selected is what OK gives, also before the
    // player touches it and after an adapter change.
    int pre = preselected(modes, i32(game_config.screen_mode));
    if (pre >= 0) {
      box.modes.select(pre);
      mode_value_ = modes[size_t(pre)].value;
    }
  }

  IDirect3D9* d3d_;
  u32 count_;
  u32 current_;
  u32 mode_value_ = 0;
  std::array<D3DADAPTER_IDENTIFIER9, kMaxAdapters> ids_;
};

}  // namespace

int VideoModeDialog(void* /*instance*/, plat::Window* owner, u32* adapter, u32* mode_value) {
  IDirect3D9* d3d = sys3d.d3d;
  UINT count = d3d ? d3d->GetAdapterCount() : 0;
  if (count == 0) return 0;
  // Chooser's ids_ array has room for kMaxAdapters entries and its constructor does not check the
  // count.
  if (count > kMaxAdapters) count = kMaxAdapters;
  u32 current = video_config.adapter < count ? video_config.adapter : 0;

  std::vector<CountingMode> modes = counting_modes(d3d, current);
  i32 screen_mode = i32(game_config.screen_mode);
  int pre = preselected(modes, screen_mode);
  // preselected falls back to index 0 even when that entry has another screen mode, hence the
  // second test. The outputs are filled before any question, so they can hold this default even
  // when the function returns 0 after a cancel.
  if (pre >= 0 && modes[size_t(pre)].screen_mode == screen_mode) {
    if (adapter) *adapter = current;
    if (mode_value) *mode_value = modes[size_t(pre)].value;
  }

  // The player's own mode from OPTION.DAT needs no question.
  if (settings_file_exists(DisplayOption::kFileName)) {
    for (const CountingMode& m : modes) {
      // All four values must agree; the first match in list order wins, and without one the dialog
      // opens.
      if (m.mode.Width == game_config.screen_width && m.mode.Height == game_config.screen_height &&
          m.mode.RefreshRate == game_config.screen_extra && m.bits == game_config.screen_bits) {
        if (adapter) *adapter = current;
        if (mode_value) *mode_value = m.value;
        return 1;
      }
    }
  }

  Chooser chooser(d3d, count, current);
  if (plat::run_video_mode_dialog(owner, kVideoModeDialogTitle, chooser) != 1) return 0;
  if (adapter) *adapter = chooser.adapter();
  if (mode_value) *mode_value = chooser.mode_value();
  return 1;
}
