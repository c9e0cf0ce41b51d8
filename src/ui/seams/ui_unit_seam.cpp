/*
 * Defines the unit seam's accessor and installer, naming no default class.
 */
#include "ui/seams/ui_unit_seam.h"

#include "core/seam.h"

KV_REQUIRED_SEAM(UiUnitSeam, ui_unit_seam, install_ui_unit_seam)
