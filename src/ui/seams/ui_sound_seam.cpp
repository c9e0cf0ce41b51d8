/*
 * Defines the sound seam's accessor and installer, naming no default class.
 */
#include "ui/seams/ui_sound_seam.h"

#include "core/seam.h"

KV_REQUIRED_SEAM(UiSoundSeam, ui_sound_seam, install_ui_sound_seam)
