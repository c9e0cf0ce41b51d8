// The slots of the seams the scene library owns.
#include "core/seam.h"
#include "scene/seams/movie_sound_seam.h"
#include "scene/seams/scene_clock_seam.h"

KV_REQUIRED_SEAM(SceneClockSeam, scene_clock_seam, install_scene_clock_seam)
KV_REQUIRED_SEAM(MovieSoundSeam, movie_sound_seam, install_movie_sound_seam)
