#include "play/panels/menus/menu_common.h"

#include "gfx/texture_manager.h"

namespace menus {

void take_texture(Texture*& held, const char* name) {
  if (!held) held = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
}

void give_back_texture(Texture*& held) {
  if (held) texture_manager.release_texture(held);
  held = nullptr;
}

}  // namespace menus
