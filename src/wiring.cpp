// Every seam whose called subsystem exists gets its real implementation
// here, before anything else runs; a seam whose subsystem exists and that
// is left out ends the start with a report naming it. Seams still served by
// their Null… implementation are not listed.
#include "wiring.h"

#include "app/sys.h"
#include "audio/audio_link.h"
#include "core/seam.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "scene/mesh_scene_link.h"
#include "ui/ui_link.h"

namespace {
SysGfxShell sys_gfx_shell;
AudioLink audio_link;
UiLink ui_link;
}  // namespace

void install_seams() {
  install_gfx_shell_seam(sys_gfx_shell);
  install_audio_seam(audio_link);
  install_ui_seam(ui_link);
  install_mesh_scene_seam(mesh_scene_link);
  SeamSlotBase::verify_all();
}
