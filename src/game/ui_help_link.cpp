/*
 * Passes each registration on to the global help object with its arguments unchanged, keeping
 * nothing itself.
 */
#include "game/ui_help_link.h"

#include "game/help.h"

void UiHelpLink::set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3) {
  help.set_help_code(x1, y1, x2, y2, code, x3, y3);
}

void UiHelpLink::set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3) {
  help.set_help_text(x1, y1, x2, y2, title, text, x3, y3);
}
