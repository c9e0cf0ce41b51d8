// The upgrade panel's two 3D previews: the selected upgrade turning alone,
// and the building assembled from its installed and ticked upgrades with
// its door, the ticked ones pulsing in the company's colour; the camera
// fitting, the drag turn, the pointer lines and the predicted view rating.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/sys.h"
#include "app/mouse.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/manage/ug_ext_owner.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_door.h"
#include "world/firm/item_preview.h"

namespace {

constexpr float kUgZoom = 8.0f, kUgFar = 32776.0f;
constexpr float kUgUpgradeStart = 1750.0f, kUgUpgradePixels = 164.0f, kUgUpgradeShare = 0.8f, kUgUpgradeNearest = 5.0f;
constexpr float kUgBuildingStart = 3500.0f, kUgBuildingPixels = 170.0f, kUgBuildingShare = 0.95f,
                kUgBuildingNearest = 20.0f;
constexpr float kUgUpgradeDistance = 1300.0f;
constexpr float kUgCell = 16.0f;
// Set on top of the door's actor slot to form its key in the item preview pool: slot 7 becomes
// 0x40000007, which cannot equal a key without this bit. Building and clearing must form the key
// the same way.
constexpr u32 kUgDoorKeyBit = 0x40000000u;
constexpr ColorRGBA kUgWhite{255, 255, 255, 255};

// Removes the specular highlight and sets the diffuse colour to white on each material of the
// actor's mesh. An actor without a mesh is left alone.
void ug_plain_materials(Actor& a) {
  Plane* p = a.plane;
  if (!p) return;
  for (i32 m = 0; m < p->material_count; ++m) {
    p->materials[m].set_specular(ColorRGBA(0, 0, 0, 0), 0);
    p->materials[m].diffuse = kUgWhite;
  }
}

// The box of the mesh's vertices (its source's while it shares them).
BoundBox ug_mesh_box(const Actor& a) {
  BoundBox box;
  const Plane* p = a.plane;
  if (!p) return box;
  i32 record = 0;
  const u8* v = p->get_vertex_data(&record);
  const i32 n = p->shares_geometry && p->geometry_source ? p->geometry_source->vertex_count : p->vertex_count;
  // The position is read from the first 12 bytes of each record, hence the check on the record
  // size. The copy avoids reading floats through a possibly misaligned pointer. Without vertex
  // data the box stays empty, which callers must test.
  for (i32 i = 0; v && record >= 12 && i < n; ++i) {
    D3DVECTOR q;
    std::memcpy(&q, v + size_t(i) * size_t(record), sizeof q);
    box.add_point(q);
  }
  return box;
}

// The lights are added after the clear, so every reset ends with the same setup. The directional
// light uses the cameras' starting angles.
void ug_reset_scene(Scene& s) {
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  s.clear(kBounds);
  if (Light3D* key = s.add_light()) {
    key->set_type(Light3D::kDirectional);
    // Its direction angles; theta/phi are a spot light's cone.
    key->yaw = UgExtIn::kStartYaw;
    key->pitch = UgExtIn::kStartPitch;
    key->intensity = 1.0f;
    key->color = kUgWhite;
    key->switch_on();
  }
  if (Light3D* fill = s.add_light()) {
    fill->set_type(Light3D::kAmbient);
    fill->intensity = 1.0f;
    fill->color = kUgWhite;
    fill->switch_on();
  }
}

// Needs an initialised scene, and the view keeps a pointer to it, so the scene must outlive the
// view. The rectangle is x1, y1, x2, y2, inclusive.
std::unique_ptr<View3D> ug_make_view(Scene& scene, const i16* rect, float distance) {
  std::unique_ptr<View3D> v(new (std::nothrow) View3D);
  if (!v) err.out_of_memory();
  v->init();
  v->set_clear(1, 1, D3DCOLOR(0xFF000000));
  v->set_viewport(&back_buffer, &depth_buffer, rect[0], rect[1], rect[2], rect[3]);
  v->set_projection(kUgZoom, kUgFar, kUgFar);
  v->set_scene(&scene);
  Camera3D cam;
  cam.h_dir = UgExtIn::kStartYaw;
  cam.v_dir = UgExtIn::kStartPitch;
  cam.dist = distance;
  v->set_camera(&cam);
  return v;
}

}  // namespace

// ---- the views ----------------------------------------------------------------------

void UgExtIn::init_previews() {
  // Both scenes are initialised and lit before the views are attached to them. Slot 0 means no
  // actor throughout, so both slots start at 0.
  upgrade_scene.init();
  building_scene.init();
  reset_upgrade_scene();
  reset_building_scene();
  upgrade_view = ug_make_view(upgrade_scene, kUpgradeView, kUgUpgradeDistance);
  building_view = ug_make_view(building_scene, kBuildingView, float(building_distance));
  upgrade_actors.reset(new (std::nothrow) PanelActorList);
  building_actors.reset(new (std::nothrow) PanelActorList);
  if (!upgrade_actors || !building_actors) err.out_of_memory();
  upgrade_actor = 0, door_actor = 0;
}

void UgExtIn::release_previews() {
  upgrade_actors.reset();
  building_actors.reset();
  upgrade_owner_.reset();
  building_owners_.clear();
  // The views point at the two scenes, so they are shut down and freed before the scenes are.
  if (upgrade_view) upgrade_view->deinit();
  if (building_view) building_view->deinit();
  upgrade_view.reset();
  building_view.reset();
  upgrade_scene.deinit();
  building_scene.deinit();
}

void UgExtIn::reset_upgrade_scene() { ug_reset_scene(upgrade_scene); }
void UgExtIn::reset_building_scene() { ug_reset_scene(building_scene); }

float UgExtIn::fit_camera(View3D& view, float start, float r, float pixels, float share, float nearest) {
  Camera3D cam;
  view.get_camera(&cam);
  cam.dist = start;
  view.set_camera(&cam);
  // Stepping by 5 from a start that is no multiple of 5 away from the
  // nearest distance would pass it, so the fit stops at or below it.
  while (true) {
    i32 ax = 0, ay = 0, bx = 0, by = 0;
    float depth = 0;
    // The model is assumed to be centred on the origin, so its diameter is taken as the vertical
    // segment from -r to r. Callers must move the model there for the fit to be right.
    view.project_point(D3DVECTOR{0, 0, -r}, &ax, &ay, &depth);
    view.project_point(D3DVECTOR{0, 0, r}, &bx, &by, &depth);
    const float d = std::hypot(float(bx - ax), float(by - ay));
    // With 164 pixels and a share of 0.8, stepping ends once the segment spans 131.2 pixels on
    // screen. A radius of 0 never spans anything, so the second test is what ends the loop, at the
    // nearest distance.
    if (d / pixels >= share || cam.dist <= nearest) break;
    cam.dist -= 5.0f;
    view.set_camera(&cam);
  }
  return cam.dist;
}

i32 UgExtIn::storey_slot(i32 level, i32 storeys_above) {
  // With one storey above ground, level 3 goes to slot 2, directly on the ground floor, and the
  // other levels go to slot 1. Otherwise levels 1 to 3 are their own slots, and anything else
  // falls back to the ground.
  if (storeys_above == 1) return level == 3 ? 2 : 1;
  return level >= 1 && level <= 3 ? level : 1;
}

// ---- the upgrade preview --------------------------------------------------------------

void UgExtIn::clear_upgrade_preview() {
  // The actor holds a raw pointer to its owner, so it leaves the scene and the list before the
  // owner is freed below.
  if (upgrade_actors && upgrade_actor) {
    if (Actor* a = (*upgrade_actors)[upgrade_actor]) upgrade_scene.remove_actor(a);
    upgrade_actors->remove(upgrade_actor);
  }
  upgrade_actor = 0;
  upgrade_owner_.reset();
  upgrade_scene.clear(nullptr);
}

void UgExtIn::build_upgrade_preview() {
  const UpgradeRow* row = selected();
  if (!row || !upgrade_actors || !upgrade_view) return;
  reset_upgrade_scene();
  if (upgrade_actor) {
    if (Actor* a = (*upgrade_actors)[upgrade_actor]) upgrade_scene.remove_actor(a);
    upgrade_actors->remove(upgrade_actor);
    upgrade_actor = 0;
  }
  if (!firm_upgrade_item_res.has_id(row->upgrade)) return;
  FirmUpgradeItem& u = firm_upgrade_item_res[row->upgrade];
  ActorDef* model = u.get_model();
  if (!model) return;
  upgrade_actor = upgrade_actors->add(model);
  Actor* a = (*upgrade_actors)[upgrade_actor];
  a->set_draw_callback(&BaseView::preview_item_callback);
  // The actor gets only the raw pointer; the panel's member keeps the owner alive and must do so
  // as long as the actor exists.
  upgrade_owner_ = std::make_unique<UgUpgradeOwner>(u.id);
  a->owner = upgrade_owner_.get();
  ug_plain_materials(*a);
  upgrade_scene.add_actor(a);
  a->set_highlight(1);
  // Its first frame may build the driver's programs: drawn unshown.
  sys.want_unshown_frame();
  const BoundSphere s = a->model_sphere();
  // Moves the model so that its bounding sphere is centred on the origin, which fit_camera relies
  // on and which makes the model turn about its own middle.
  a->set_position_xyz(-s.center.x, -s.center.y, -s.center.z);
  fit_camera(*upgrade_view, kUgUpgradeStart, s.radius, kUgUpgradePixels, kUgUpgradeShare, kUgUpgradeNearest);
  Camera3D cam;
  upgrade_view->get_camera(&cam);
  cam.z = 0;
  upgrade_view->set_camera(&cam);
}

// ---- the building preview --------------------------------------------------------------

i32 UgExtIn::add_building_actor(ActorDef* def, i32 upgrade) {
  const i32 slot = building_actors->add(def);
  Actor* a = (*building_actors)[slot];
  a->set_draw_callback(&BaseView::preview_item_callback);
  if (upgrade) {
    // Upgrade actors get an owner that records their upgrade id, kept in building_owners_. The
    // door passes 0 and receives its owner from the item preview pool instead.
    building_owners_.push_back(std::make_unique<UgUpgradeOwner>(u16(upgrade)));
    a->owner = building_owners_.back().get();
  }
  return slot;
}

void UgExtIn::remove_building_actor(i32& slot) {
  if (building_actors && slot) {
    if (Actor* a = (*building_actors)[slot]) building_scene.remove_actor(a);
    building_actors->remove(slot);
  }
  // The slot is taken by reference and zeroed, so a second call on it does nothing.
  slot = 0;
}

void UgExtIn::clear_building_preview() {
  for (i32& s : building_indices) remove_building_actor(s);
  // Must come before the door's actor is removed, because removal zeroes door_actor and the pool
  // key is formed from it.
  if (door_actor) item_preview_pool.get_preview(kUgDoorKeyBit | u32(door_actor), 0);
  remove_building_actor(door_actor);
  building_indices.clear();
  building_owners_.clear();
  building_actor_count = 0;
  building_scene.clear(nullptr);
}

void UgExtIn::build_building_preview() {
  // What stood before goes first, so a restaurant that is gone leaves the
  // preview empty.
  clear_building_preview();
  reset_building_scene();
  Firm* f = requested();
  if (!f || !building_actors || !building_view) return;
  const i32 n = firm_upgrade_item_res.record_count();
  // Row states by upgrade id.
  std::vector<u8> state(size_t(n) + 1, kFree);
  for (const auto& r : upgrade_rows)
    if (firm_upgrade_item_res.has_id(r->upgrade)) state[r->upgrade] = r->state;
  std::vector<u8> installed(size_t(n) + 1, 0);
  // Links outside the table yield 0, so they all mark entry 0, which is then cleared. Real ids
  // start at 1, which is why both tables have n + 1 entries.
  for (i32 i = 1; i <= f->link_count(); ++i) installed[size_t(link_upgrade(*f, i))] = 1;
  installed[0] = 0;
  BoundBox total;
  double points = 0;
  for (i32 id = 1; id <= n; ++id) {
    FirmUpgradeItem& u = firm_upgrade_item_res[id];
    if (u.style1 != f->width() || u.style2 != f->height() || u.firm_kind != i16(f->firm_kind)) continue;
    // storey_slot would put level 2 on the ground slot of such a building, among the level 1
    // parts, so that level is left out.
    if (f->firm_storeys == 1 && u.storey == 2) continue;
    if (!installed[size_t(id)] && state[size_t(id)] == kFree) continue;
    // An upgrade is hidden when another one that is ticked or installed in the rows names it as
    // replaced. If 12 replaces 5, ticking 12 removes 5 from the model and its points from the
    // predicted rating, so the preview shows the state after the purchase.
    bool superseded = false;
    for (i32 k = 1; k <= n && !superseded; ++k)
      superseded = k != id && state[size_t(k)] != kFree && firm_upgrade_item_res[k].replaced == id;
    if (superseded) continue;
    ActorDef* model = u.get_model();
    if (!model) continue;
    const i32 slot = add_building_actor(model, id);
    building_indices.push_back(slot);
    Actor* a = (*building_actors)[slot];
    // Slot 1 stands at height 0, slot 2 at 160 and slot 3 at 320.
    const float z = float(storey_slot(u.storey, f->firm_storeys) - 1) * kStoreyHeight;
    a->set_position_xyz(0, 0, z);
    BoundBox box = ug_mesh_box(*a);
    if (!box.is_empty()) {
      // The mesh box is in the model's own coordinates, so it is raised by the same height as the
      // actor before it joins the total.
      box.min.z += z, box.max.z += z;
      total.merge(box);
    }
    points += u.rating;
    building_scene.add_actor(a);
    a->set_highlight(1);
    sys.want_unshown_frame();
  }
  // The door stands where the storey's plan has it, outside the box.
  if (ItemDoor* door = f->get_door(); door && item_res.has_id(door->item_id)) {
    ItemInfo& info = item_res[door->item_id];
    if (ActorDef* model = info.get_model()) {
      door_actor = add_building_actor(model, 0);
      Actor* a = (*building_actors)[door_actor];
      ItemPreview* entry = item_preview_pool.get_preview(kUgDoorKeyBit | u32(door_actor), u32(door->item_id));
      entry->type_word = kOwnerItemPreview;
      a->owner = entry;
      if (!a->anim_def && info.anim_name[0]) {
        i32 record = 0, clip = 0;
        a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
      }
      const i32 dir = door->direction;
      const float bw = float(f->width()) * 16.0f, bd = float(f->height()) * 16.0f;
      // Plan cells run from a corner, while the model is centred on the building, so half the plan
      // is subtracted and half the door's size added. With a width of 2 the plan has 32 cells; a
      // door at x1 = 4 that is 2 cells wide lands at (4 - 16) * 16 + 16 = -176.
      const float x = (float(door->x1) - bw / 2) * kUgCell + float(info.get_width(dir)) * kUgCell / 2;
      const float y = (float(door->y1) - bd / 2) * kUgCell + float(info.get_height(dir)) * kUgCell / 2;
      a->set_position_xyz(x, y, 0);
      ug_plain_materials(*a);
      building_scene.add_actor(a);
      a->set_highlight(1);
    }
  }
  D3DVECTOR centre{0, 0, 0};
  if (!total.is_empty()) total.center(centre);
  // Shifts every actor, the door included, by the same amount, so the upgrades' common box is
  // centred on the origin for fit_camera while the parts keep their relative places. It has to run
  // after the last actor is added.
  for (i32 i = 1; i <= building_scene.get_actor_count(); ++i) {
    Actor* a = building_scene.get_actor(i);
    Vector3 p;
    a->get_position(p);
    a->set_position_xyz(p.x - centre.x, p.y - centre.y, p.z - centre.z);
  }
  // A third of the kind's total counts as 100 percent. With a total of 300, 40 points give 40
  // percent and 100 points or more give 100. A total of 0 would divide by zero, so the points are
  // then used directly.
  const double third = firm_upgrade_item_res.kind_total(f->firm_kind) / 3.0;
  const double percent = std::clamp(third != 0 ? points * 100 / third : points, 0.0, 100.0);
  // Blends the restaurant's own view value with the upgrade percentage and drops the fraction. If
  // both weights were 0.5, a view of 60 and 41 percent would give 50.5, shown as 50. The clamp
  // below keeps the result within the range of an i8.
  const double rating = std::trunc(double(f->view) * firm_const.viewattr + percent * firm_const.upgradei);
  predicted_view = i8(std::clamp(rating, 0.0, 100.0));
  // Half the box's diagonal serves as the radius. With no upgrade on the building it stays 0, and
  // the camera runs in to its nearest distance.
  float half_diagonal = 0;
  if (!total.is_empty()) {
    const float dx = total.max.x - total.min.x, dy = total.max.y - total.min.y, dz = total.max.z - total.min.z;
    half_diagonal = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
  }
  building_distance = i32(fit_camera(*building_view, kUgBuildingStart, half_diagonal, kUgBuildingPixels,
                                     kUgBuildingShare, kUgBuildingNearest));
  building_actor_count = i8(std::min<size_t>(building_indices.size(), 127));
  // pulse_colour gives an alpha of 255, so this zero colour cannot match it, and the next animate
  // call writes the materials of the new actors.
  applied_colour = ColorRGBA(0, 0, 0, 0);
}

// ---- turning, pulsing, lines and rendering ------------------------------------------------

bool UgExtIn::mouse_turn() {
  if (!building_view || !mouse.button_held(0)) return false;
  // The point where the button was pressed decides, not the current pointer, so a drag that leaves
  // the viewport keeps turning the building. Presses on the border itself do not count.
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  if (px <= building_view->x1 || px >= building_view->x2 || py <= building_view->y1 || py >= building_view->y2)
    return false;
  Camera3D cam;
  building_view->get_camera(&cam);
  // The offset from the press point is applied on each call, so it sets a speed: a pointer held 40
  // pixels left of the press point turns the camera by 0.1 radians per call until it moves back or
  // the button is released.
  cam.h_dir -= std::clamp(float(px - mouse.x) / kDragScale, -kDragLimit, kDragLimit);
  building_view->set_camera(&cam);
  return true;
}

ColorRGBA UgExtIn::pulse_colour(ColorRGBA c, u32 ms) {
  // The factor swings between 0.25 and 1 about every 1257 ms. A channel of 100 therefore moves
  // between 138 and 255: a quarter of the way to white at the least, fully white at the peak.
  const double pulse = std::sin(double(ms) * 0.005) * 0.375 + 0.625;
  auto mix = [pulse](u8 v) { return u8(double(v) + (255.0 - double(v)) * pulse); };
  return ColorRGBA(mix(c.r), mix(c.g), mix(c.b), 255);
}

void UgExtIn::animate() {
  if (!visible) return;
  Group* g = company();
  if (g && building_actors && !building_indices.empty()) {
    const ColorRGBA colour = pulse_colour(g->colour, Misc::get_time());
    // Materials are rewritten only when the rounded colour has changed, which skips frames where
    // the pulse barely moves.
    if (colour.value() != applied_colour.value()) {
      applied_colour = colour;
      ++material_writes;
      const ColorRGBA plain(u8(kPlainMaterial >> 16), u8(kPlainMaterial >> 8), u8(kPlainMaterial),
                            u8(kPlainMaterial >> 24));
      // building_indices holds only upgrade actors, whose owner is a UgUpgradeOwner, so the cast
      // below is valid. The door has a different owner type and must stay out of this list.
      for (i32 slot : building_indices) {
        Actor* a = (*building_actors)[slot];
        if (!a || !a->plane || !a->owner) continue;
        const auto* owner = static_cast<const UgUpgradeOwner*>(a->owner);
        const char* name =
            firm_upgrade_item_res.has_id(owner->upgrade) ? firm_upgrade_item_res[owner->upgrade].model_name : "";
        bool ticked = false;
        // Ticked rows are matched by model name rather than id, so each part on the building that
        // shares a ticked upgrade's model pulses with it. The others get the plain colour.
        for (const auto& r : upgrade_rows)
          if (r->state == kTicked && firm_upgrade_item_res.has_id(r->upgrade) &&
              std::strcmp(firm_upgrade_item_res[r->upgrade].model_name, name) == 0)
            ticked = true;
        for (i32 m = 0; m < a->plane->material_count; ++m) {
          a->plane->materials[m].diffuse = ticked ? colour : plain;
          a->plane->materials[m].ambient = ticked ? colour : plain;
        }
      }
    }
  }
  if (upgrade_view && upgrade_actor && upgrade_actors && (*upgrade_actors)[upgrade_actor]) {
    Camera3D cam;
    upgrade_view->get_camera(&cam);
    // The turn is a fixed step per call, not per unit of time: a full circle takes about 628
    // calls. It goes on without a company, when the pulse above is skipped.
    cam.h_dir -= kUpgradeTurn;
    cam.v_dir = kStartPitch;
    upgrade_view->set_camera(&cam);
  }
}

void UgExtIn::render_previews() {
  if (!visible || page != 0) return;
  if (building_view && building_view->is_ready()) building_view->render(1);
  if (upgrade_view && upgrade_view->is_ready()) upgrade_view->render(1);
}

void UgExtIn::draw_overlay(u8 layer) {
  if (!visible) return;
  // The message window is painted on both pages; the pointer lines below need page 0, layer bit 2
  // and a selected row that is ticked or installed.
  message.paint(layer);
  const UpgradeRow* row = selected();
  if (page != 0 || !row || row->state == kFree || !(layer & 2) || !building_view || !building_actors) return;
  if (!firm_upgrade_item_res.has_id(row->upgrade)) return;
  const char* name = firm_upgrade_item_res[row->upgrade].model_name;
  for (i32 slot : building_indices) {
    Actor* a = (*building_actors)[slot];
    const auto* owner = a ? static_cast<const UgUpgradeOwner*>(a->owner) : nullptr;
    if (!owner || !firm_upgrade_item_res.has_id(owner->upgrade) ||
        std::strcmp(firm_upgrade_item_res[owner->upgrade].model_name, name) != 0)
      continue;
    BoundSphere s;
    a->get_bounding_sphere(s, 1);
    i32 vx = 0, vy = 0, sx = 0, sy = 0;
    float depth = 0;
    // Two lines run from the left side of the detail view to the middle of the matching part on
    // the building. Both conversions must succeed, otherwise no line is drawn. Only the first part
    // with the selected model is considered, as the function returns after it.
    if (building_view->project_point(s.center, &vx, &vy, &depth) &&
        building_view->viewport_to_screen(vx, vy, &sx, &sy)) {
      view_2d.put_line(452, 89, i16(sx), i16(sy), kUgWhite, kUgWhite);
      view_2d.put_line(452, 247, i16(sx), i16(sy), kUgWhite, kUgWhite);
    }
    return;
  }
}
