// The slots of the seams the core library owns.
#include "core/seam.h"
#include "core/seams/options_menu_seam.h"

KV_REQUIRED_SEAM(OptionsMenuSeam, options_menu_seam, install_options_menu_seam)
