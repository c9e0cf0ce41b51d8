// The slots of the seams the scene library owns.
#include "core/seam.h"
#include "scene/seams/flare_2d_seam.h"
#include "scene/seams/light_scene_seam.h"
#include "scene/seams/movie_sound_seam.h"
#include "scene/seams/scene_clock_seam.h"
#include "scene/seams/scene_view_seam.h"
#include "scene/seams/water_scene_seam.h"

KV_SEAM(LightSceneSeam, light_scene_seam, install_light_scene_seam, NullLightSceneSeam)
KV_REQUIRED_SEAM(SceneClockSeam, scene_clock_seam, install_scene_clock_seam)
KV_REQUIRED_SEAM(Flare2dSeam, flare_2d_seam, install_flare_2d_seam)
KV_SEAM(WaterSceneSeam, water_scene_seam, install_water_scene_seam, NullWaterSceneSeam)
KV_SEAM(SceneViewSeam, scene_view_seam, install_scene_view_seam, NullSceneViewSeam)
KV_REQUIRED_SEAM(MovieSoundSeam, movie_sound_seam, install_movie_sound_seam)
