#pragma once
// Saving the options window's settings files, and the panels its video page
// makes again after a change of resolution.
#include <span>

#include "platform/types.h"

enum class ResStep : u8;

namespace menus {

// CONFIG.DAT, with the player's far distance while the title holds its own.
void save_game_config();
// CONFIG.DAT and VCONFIG.DAT.
void save_option_files();
// The pop-ups and the interface panels, in their release and load order.
std::span<const ResStep> interface_rebuild_steps();

}  // namespace menus
