#pragma once
// Text fields of the data tables are stored in the DOS Latin-1 code page;
// the interface draws the Western Windows code page. Converts in place, at
// most n bytes or up to the terminator.
#include "platform/types.h"

void convert_dos_text(char* text, int n);
