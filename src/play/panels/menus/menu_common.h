#pragma once
// What the title-side screens and the pause menu share: their colours, the
// wait cursor and keys, the music cues, and the textures they hold by name.
#include "gfx/color_rgba.h"
#include "platform/types.h"

class Texture;
struct Camera3D;

namespace menus {

inline constexpr ColorRGBA kWhite{255, 255, 255, 255};
inline constexpr ColorRGBA kBlack{0, 0, 0, 255};
inline constexpr i32 kWaitCursor = 8;
inline constexpr i32 kArrowCursor = 1;
inline constexpr u32 kEscape = 27;
inline constexpr i8 kStopMusic = 1;
inline constexpr i8 kFadeOutTitleTrack = 2;
inline constexpr u8 kQuitKind = 5;
inline constexpr u8 kTitleKind = 6;

// Takes the texture unless one is held.
void take_texture(Texture*& held, const char* name);
// Gives a held texture back; none is held after.
void give_back_texture(Texture*& held);

// The full-screen panels over the city: its camera is kept in `saved` and
// parked looking away, then put back.
void park_city_camera(Camera3D* saved);
void restore_city_camera(const Camera3D* saved);

}  // namespace menus
