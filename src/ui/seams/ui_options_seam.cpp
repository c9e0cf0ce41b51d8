/*
 * Defines the options menu seam's accessor and installer, naming no default class.
 */
#include "ui/seams/ui_options_seam.h"

#include "core/seam.h"

KV_REQUIRED_SEAM(UiOptionsSeam, ui_options_seam, install_ui_options_seam)
