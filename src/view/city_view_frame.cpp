// The city view's frame: the world's step while the city is shown.
#include "scene/emitter_man.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm_array.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "game/message_trigger.h"

// Points the 3D view at the shown city's scene, or at none, then steps the shared world arrays one
// after another. Emitters are stepped only when there is a view to pass them, and the roads of
// every city come last, not just those of the shown one.
void CityView::process() {
  City* shown = get_city();
  if (view3d) view3d->set_scene(shown ? shown->get_scene() : nullptr);
  visitor_array.process();
  city_array.process();
  firm_array.process();
  walker_array.process();
  street_light_array.process();
  traffic_light_array.process();
  message_trigger.process();
  if (view3d) emitter_man.process(view3d);
  // City slots count from 1 and may be empty, so size() itself is a valid index; three cities are
  // visited as 3, 2, 1.
  for (i32 i = city_array.size(); i >= 1; --i) {
    City* c = city_array[i];
    if (!c) continue;
    if (c->road_system) c->road_system->process();
    if (c->intersections) c->intersections->process();
  }
}
