// A restaurant's links to records of other subsystems: the opinions its
// customers formed and the statistics script of a rival restaurant.
#include <cstdio>
#include <string>

#include "api/panels_api.h"
#include "api/script_api.h"
#include "path/path_nodes.h"
#include "platform/math/mtk.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/firm/ai_rest_script.h"
#include "world/firm/item_door.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/firm/firm.h"

void Firm::del_message(i32 i) {
  const i32 number = messages.number(i);
  if (number == 0) return;
  // Events of the first kind are keyed by a message record.
  if (const i32 event = script_api().find_event(1, number)) script_api().del_event(event);
  messages.remove(i);
  panels_api().refresh_message_panel();
}

void Firm::link_door_to_street() {
  const ItemDoor* door = get_door();
  if (!door) return;
  D3DVECTOR p{float(door->x1 + door->x2 + 1) * 16 / 2, float(door->y1 + door->y2 + 1) * 16 / 2, 0};
  point_transform(p, placement);
  City* c = city_array[city_no];
  RoadPieceArray* roads = c ? c->road_system : nullptr;
  if (!roads || roads->count() == 0) return;
  constexpr i32 kMaxPieces = 9;
  const float box[6] = {p.x - 1024, p.y - 1024, p.z - 128, p.x + 1024, p.y + 1024, p.z + 128};
  RoadPiece* pieces[kMaxPieces] = {};
  const i32 n = roads->query_box(box, kMaxPieces, pieces);
  const PathNode* best = nullptr;
  float best_distance = 0;
  for (i32 i = 0; i < n; ++i) {
    // A piece's lane nodes are numbers in the city's road graph, which need
    // be neither the graph of the map object under the door nor that of
    // the piece's own map object (empty on a lot away from the map's first
    // object); the piece's own is asked only without a road graph.
    const RoadLaneModel* model = pieces[i]->lane_model();
    const CityMapNode* object = pieces[i]->map_object;
    const PathNodes* graph = roads->get_graph() ? roads->get_graph() : object ? object->path_nodes : nullptr;
    if (!model || !graph) continue;
    for (i32 j = 0; j < model->point_count && size_t(j) < pieces[i]->lane_nodes.size(); ++j) {
      if (model->points[size_t(j)].type != 2) continue;  // walker points only
      const PathNode* node = graph->get_node(i32(pieces[i]->lane_nodes[size_t(j)]));
      if (!node || node->type >= 3) continue;
      const float dx = node->pos.x - p.x, dy = node->pos.y - p.y;
      const float d = dx * dx + dy * dy;
      // On equal distance the earlier candidate stays.
      if (!best || d < best_distance) best = node, best_distance = d;
    }
  }
  if (!best) return;
  street_entry_node = street_exit_node = best->number;
  roads->set_firm_nodes(u32(record_no), best->number, best->number);
}

void Firm::add_opinion(u32 opinion) {
  const u16 entry = u16(opinion);
  opinion_list.add(&entry);
}

void Firm::del_opinion(i32 i) {
  if (i >= 1 && i <= opinion_list.size()) opinion_list.remove(i);
}

u32 Firm::get_opinion_recno(i32 i) const { return list_at(opinion_list, i); }

void Firm::delete_opinions() {
  for (i32 last = get_opinion_count(); last >= 1; last = get_opinion_count()) {
    opinion_array.del(i32(get_opinion_recno(last)));
    // An entry naming no live opinion goes all the same.
    if (get_opinion_count() == last) del_opinion(last);
  }
}

void Firm::free_ai_script() {
  script_.reset();
  ai_script = 0;
  ai_script_name[0] = 0;
}

void Firm::set_ai_script(const char* name, bool apply) {
  // An event script may give a rival a new script during the game.
  const std::string file = std::string(name) + ".TXT";
  auto script = std::make_unique<AiRestScript>();
  script->load(file.c_str());
  free_ai_script();
  script_ = std::move(script);
  ai_script = 1;
  std::snprintf(ai_script_name, sizeof ai_script_name, "%s", script_->name);
  if (apply) apply_ai_script();
}

void Firm::apply_ai_script() {
  if (script_) script_->apply(*this);
}
