// The walkers' section of a saved game, with their routes, read into the
// emptied array of the traffic sections' city (the visitors they walk for
// made first): what loads is written, read again and written once more
// (the same length: a walker's clip starts anew at each load); the walkers
// then walk a few frames and are deleted.
#include <cstdlib>

#include "app/sys.h"
#include "fuzz_target.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_map.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"

namespace {

PathNodes& walker_section_graph() { return *kvfuzz::road_row_city().get_city_map()->get_node(1)->path_nodes; }

void walker_section_run(const u8* data, size_t size) {
  kvfuzz::road_row_city();
  struct Clear {
    ~Clear() {
      walker_array.deinit();
      visitor_array.deinit();
      PathNodes& g = walker_section_graph();
      for (i32 l = 1; l <= g.get_link_count(); ++l) g.get_link(l)->occupancy = 0;
    }
  } clear;
  for (i32 i = 0; i < 4; ++i) visitor_array.create_party(1, 0, 0);
  ByteReader r(data, size);
  if (!walker_array.read(r)) {
    if (walker_array.size() != 0) std::abort();
    return;
  }
  kvfuzz::reached();
  ByteWriter first, second;
  if (!walker_array.write(first)) std::abort();
  ByteReader again(first.bytes());
  if (!walker_array.read(again) || !walker_array.write(second) || first.size() != second.size()) std::abort();
  const u32 saved_ms = sys.game_ms;
  const i16 saved_speed = sys.speed;
  sys.speed = 1;
  for (int i = 0; i < 3; ++i) {
    sys.game_ms += 100;
    for (i32 n = walker_array.size(); n >= 1; --n)
      if (Walker* w = walker_array[n]; w && !w->is_done()) w->process_move();
  }
  sys.game_ms = saved_ms, sys.speed = saved_speed;
}

// A walker with a route of two nodes, one without, one whose route is
// only its start, and a freed slot.
void walker_section_seeds(kvfuzz::Seeds& out) {
  kvfuzz::road_row_city();
  PathNodes& g = walker_section_graph();
  if (g.get_node_count() < 2) std::abort();
  for (i32 i = 0; i < 4; ++i) visitor_array.create_party(1, 0, 0);
  Walker* made[4] = {};
  for (i32 i = 0; i < 4; ++i) {
    Walker& w = *walker_array[i32(walker_array.add(1))];
    w.f.visitor = u32(i + 1);
    w.f.kind = Walker::kSingle;
    const PathNode& at = *g.get_node(i % 2 + 1);
    w.set_position(at.pos.x, at.pos.y, at.pos.z);
    made[i] = &w;
  }
  auto* route = new NodeStack();
  route->reset(g.get_node(1), g.get_node(2));
  route->push(g.get_node(1));
  made[0]->attach_route(route);
  auto* start_only = new NodeStack();
  start_only->set_start(g.get_node(2));
  made[3]->attach_route(start_only);
  walker_array.del(made[2]->f.record_no);
  ByteWriter w;
  if (!walker_array.write(w)) std::abort();
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"routes.bin", bytes});
  out.push_back({"routes_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 2), true});
  walker_array.deinit();
  visitor_array.deinit();
}

const int walker_section_registered =
    kvfuzz::add_target({"walker_section", walker_section_run, walker_section_seeds, nullptr});

}  // namespace
