/*
 * Asks SDL about the clipboard only while its video subsystem is up, else answers false.
 */
#include "platform/clipboard.h"

#include <SDL.h>

namespace plat {

bool clipboard_has_text() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText() == SDL_TRUE; }

bool clipboard_clear() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText("") == 0; }

}  // namespace plat
