/*
 * Defines the hover help seam's accessor and installer, with NullUiHelpSeam as default.
 */
#include "ui/seams/ui_help_seam.h"

#include "core/seam.h"

KV_SEAM(UiHelpSeam, ui_help_seam, install_ui_help_seam, NullUiHelpSeam)
