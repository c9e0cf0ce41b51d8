/*
 * Forwards the engine's start and stop to the world scene.
 */
#include "scene/scene_shell_link.h"

#include "scene/scene.h"

SceneShellLink scene_shell_link;

void SceneShellLink::init() { world_scene.init(); }
void SceneShellLink::deinit() { world_scene.deinit(); }
