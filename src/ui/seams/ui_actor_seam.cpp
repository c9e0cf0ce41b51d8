/*
 * Defines the actor seam's accessor and installer, with NullUiActorSeam as default.
 */
#include "ui/seams/ui_actor_seam.h"

#include "core/seam.h"

KV_SEAM(UiActorSeam, ui_actor_seam, install_ui_actor_seam, NullUiActorSeam)
