#include "ui/seams/ui_help_seam.h"

namespace {
NullUiHelpSeam null_seam;
UiHelpSeam* installed = &null_seam;
}  // namespace

UiHelpSeam& ui_help_seam() { return *installed; }
void install_ui_help_seam(UiHelpSeam& seam) { installed = &seam; }
