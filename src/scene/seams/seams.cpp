// The slots of the seams the scene library owns.
#include "core/seam.h"
#include "scene/seams/flare_2d_seam.h"
#include "scene/seams/movie_sound_seam.h"
#include "scene/seams/scene_clock_seam.h"
#include "scene/seams/scene_view_seam.h"
#include "scene/seams/screen_overlay_seam.h"

KV_REQUIRED_SEAM(SceneClockSeam, scene_clock_seam, install_scene_clock_seam)
KV_REQUIRED_SEAM(Flare2dSeam, flare_2d_seam, install_flare_2d_seam)
KV_SEAM(SceneViewSeam, scene_view_seam, install_scene_view_seam, NullSceneViewSeam, "view")
KV_REQUIRED_SEAM(MovieSoundSeam, movie_sound_seam, install_movie_sound_seam)
KV_REQUIRED_SEAM(ScreenOverlaySeam, screen_overlay_seam, install_screen_overlay_seam)
