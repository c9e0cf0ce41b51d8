#include "ui/seams/ui_actor_seam.h"

namespace {
NullUiActorSeam null_seam;
UiActorSeam* installed = &null_seam;
}  // namespace

UiActorSeam& ui_actor_seam() { return *installed; }
void install_ui_actor_seam(UiActorSeam& seam) { installed = &seam; }
