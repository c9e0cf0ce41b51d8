#include "view/place_actor_steps.h"

#include <numbers>
#include <unordered_map>

#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "mesh/actor.h"
#include "view/base_view.h"
#include "view/place.h"
#include "world/firm/item.h"
#include "world/unit/unit.h"

namespace place_actor_steps {

namespace {

constexpr float kStepCell = 16.0f;
constexpr float kEighth = std::numbers::pi_v<float> / 4;
constexpr float kByteTurn = 2 * std::numbers::pi_v<float> / 256;

// The stage height each item was placed on; places ask again while it is 0.
std::unordered_map<i32, float>& placed_items() {
  static std::unordered_map<i32, float> placed;
  return placed;
}

ActorDef* unit_model(const Unit& u) {
  if (u.f.look.unique_model) {
    ModelUniqueInfo* m = model_res.get_unique(u.f.look.unique_model);
    return m ? m->get_model() : nullptr;
  }
  ModelBodyInfo* b = model_res.get_body(u.f.look.model);
  return b ? b->get_model() : nullptr;
}

}  // namespace

void update_item(BaseView& view, Place& place, Item& item) {
  Actor* a = item.actor ? view_actor_list[item.actor] : nullptr;
  if (!a) {
    ActorDef* model = item_res.has_id(item.item_id) ? item_res[item.item_id].get_model() : nullptr;
    if (!model) return;
    a = view.create_item_actor(model, item);
    placed_items().erase(item.item_recno);
  }
  auto found = placed_items().find(item.item_recno);
  if (found != placed_items().end() && found->second != 0.0f) return;
  const float x = float(item.x1) * kStepCell + float((item.x2 - item.x1 + 1) * 16 / 2);
  const float y = float(item.y1) * kStepCell + float((item.y2 - item.y1 + 1) * 16 / 2);
  const float walk = place.get_unit_walk_z(x, y);
  a->set_position_xyz(x, y, walk);
  a->set_heading(float(item.direction) * kEighth);
  placed_items()[item.item_recno] = walk;
}

void update_unit(BaseView& view, Unit& unit) {
  Actor* a = unit.f.actor ? view_actor_list[i32(unit.f.actor)] : nullptr;
  if (!a) {
    ActorDef* model = unit_model(unit);
    if (!model) return;
    a = view.create_unit_actor(model, unit, 0, 0);
  }
  a->set_position_xyz(unit.f.pos_x + kStepCell, unit.f.pos_y + kStepCell, unit.f.pos_z);
  a->set_heading(float(unit.f.facing) * kByteTurn);
}

void prepare_particles(BaseView&) {}

void draw_brightness_overlay(BaseView&) {}

void forget_items() { placed_items().clear(); }

}  // namespace place_actor_steps
