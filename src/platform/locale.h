#pragma once
// The runtime's locale and multi-byte code-page services, as the text code
// expects them of the original platform: a locale is selected by name for all
// categories, a multi-byte code page classifies lead bytes, and single-byte
// characters map between cases. Nothing here touches the host's C locale, so
// numbers keep formatting in the C locale whatever the game selects.
#include "platform/types.h"

namespace plat {

// Selects the locale for all categories. Accepted names are the original
// runtime's: a language ("English", "japanese", "chs"), optionally with a
// country ("German_Germany"), optionally with a code page ("Korean_Korea.949",
// ".1252"), and "C". On success code_page receives the locale's ANSI code page
// (0 for "C"); an unknown name or code page changes nothing and gives false.
bool select_locale(const char* name, u32& code_page);

// Makes the code page the multi-byte code page (0: single bytes only). False
// for a code page this platform does not know; nothing changes then.
bool set_multibyte_code_page(u32 code_page);
u32 multibyte_code_page();
// True when the byte begins a two-byte character in the multi-byte code page.
bool is_lead_byte(u8 byte);

// Case mapping of a character code in the selected locale: the letters A to Z
// and a to z always, and the accented letters of the Western code page when
// the locale uses it. Other codes come back unchanged.
u32 locale_to_lower(u32 code);
u32 locale_to_upper(u32 code);

// Back to the "C" locale and single-byte characters.
void reset_locale();

}  // namespace plat
