#pragma once
// What the panels' small turning previews of a dish or an ingredient share:
// a view that clears only the depth buffer, the scene with its two white
// lights, and a model added as a lit, highlighted panel actor on a food
// plate where it asks for one.
#include "gfx/color_rgba.h"
#include "platform/types.h"

class ActorDef;
class PanelActorList;
class Scene;
class View3D;

namespace dish_preview {

// The view over the back and depth buffers, rectangle inclusive.
void setup_view(View3D& v, i32 x1, i32 y1, i32 x2, i32 y2, Scene* scene, float zoom, float far_distance, float pitch,
                float distance);
// The scene emptied to the preview's bounds with a directional light at
// `pitch` and an ambient light, both white.
void reset_scene(Scene& scene, float pitch);
// The model as a new actor of the list, in the scene and highlighted,
// every material with a white ambient and the specular colour and power;
// its slot, 0 without a model.
i32 add_model(PanelActorList& actors, Scene& scene, ActorDef* model, ColorRGBA specular, float power);
// The model of the food plate ("Food Plate", "plate01"); null when the
// tables have none.
ActorDef* plate_model();
// Takes the actor out of the scene and the list; the slot becomes 0.
void remove(PanelActorList* actors, Scene& scene, i32& slot);

}  // namespace dish_preview
