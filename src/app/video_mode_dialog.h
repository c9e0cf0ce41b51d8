#pragma once
// The dialog for choosing the display adapter and the full-screen video mode
// ("Select Device and Video Mode"). Nothing in the game opens it: the game
// takes its mode from VCONFIG.DAT and the options panel.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

namespace plat {
struct Window;
}

// A mode of the dialog's list as one value: the place of its format among
// the display formats tried (high 16 bits) and its index among the adapter's
// modes of that format (low 16 bits).
inline constexpr int kVideoModeFormatCount = 6;
extern const D3DFORMAT kVideoModeFormats[kVideoModeFormatCount];
constexpr u32 video_mode_value(u32 format_slot, u32 mode_index) { return format_slot << 16 | (mode_index & 0xFFFF); }
// The display mode a value stands for on an adapter; false when it names none.
bool video_mode_of_value(IDirect3D9* d3d, u32 adapter, u32 value, D3DDISPLAYMODE& out);

// Lists the adapters of sys3d's graphics object (at most 16) and the
// full-screen modes of the current one that match a screen mode other than
// 640 x 480, and lets the player choose. Returns 1 with *adapter and
// *mode_value set when a mode was chosen: at once, without the dialog, when
// OPTION.DAT exists and a mode has exactly the display values of
// game_config; otherwise by OK. 0 for Cancel, for no adapters, or when the
// dialog cannot be shown. The instance handle is not used.
int VideoModeDialog(void* instance, plat::Window* owner, u32* adapter, u32* mode_value);
