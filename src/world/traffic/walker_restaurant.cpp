// Walkers and restaurants: arriving at a restaurant's street entry node
// and turning to its door queue.
#include "gfx/matrix4.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/item_door.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"

u16 Walker::check_restaurant_node() {
  City* c = city_array[f.city];
  if (!c || !f.nodes[1]) return 0;
  u16 firm = 0;
  for (size_t i = c->firms.size(); i-- > 0;) {
    const Firm* candidate = firm_array[i32(c->firms[i])];
    if (candidate && candidate->street_entry_node == f.nodes[1]) {
      firm = c->firms[i];
      break;
    }
  }
  if (!firm) return 0;
  const Visitor* v = get_visitor();
  if (!v || v->f.target_firm != firm || !firm_accepts_walk_ins(firm)) return 0;
  FirmDoorPlace door;
  const Firm* building = firm_array[i32(firm)];
  if (!firm_door_place(firm, door)) return 0;
  // The door's middle, 40 units out from its footprint, in the building's
  // frame.
  const float px = float(((door.x1 + 1 + door.x2) * 16) / 2);
  const float py = float(((door.y1 + 1 + door.y2) * 16) / 2 + 40);
  Matrix4 m;
  building->storey_matrix(m, 0);
  float ox = 0, oy = 0;
  formation_offset(ox, oy, 0);
  f.target[0] = px * m._11 + py * m._21 + m._41 + ox;
  f.target[1] = px * m._12 + py * m._22 + m._42 + oy;
  f.target[2] = px * m._13 + py * m._23 + m._43;
  f.entering = firm;
  queue_at_door(firm);
  for (i32 i = 1; i <= follower_count(); ++i)
    if (Walker* m2 = get_follower(i)) m2->f.entering = firm;
  return firm;
}
