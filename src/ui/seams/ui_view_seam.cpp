/*
 * Defines the city view seam's accessor and installer, naming no default class.
 */
#include "ui/seams/ui_view_seam.h"

#include "core/seam.h"

KV_REQUIRED_SEAM(UiViewSeam, ui_view_seam, install_ui_view_seam)
