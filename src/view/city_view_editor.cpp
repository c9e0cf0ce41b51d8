// View modes 10 to 25: the developer city editor's tools over the city's 3D
// scene. Only the editor sets these modes; the game never does. Also the
// editor's info texts, its box and rectangle overlays, the clean-up when a
// mode is left, and the tools nothing calls (terrain brushes, the
// rectangle drag, the land texture brush and the double-click mesh test).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/mouse.h"
#include "core/angle.h"
#include "core/float_math.h"
#include "core/screen_mode.h"
#include "game/tables/land_tex_res.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "view/editor_input.h"
#include "view/view_owners.h"
#include "view/view_ray.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/building_mesh.h"
#include "world/city/decor.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/traffic/lane_segment.h"
#include "world/traffic/walker_emitter.h"

namespace {

// Runs the city editor's tools, one method per mode, each called while its mode is set and reading
// the mouse afresh. A tool turns the pointer into a ray or a ground point, changes the city's
// records, then lays its boxes, lines and texts over the scene again, since overlays last one
// frame. The editor struct carries what must outlive a frame: the preview and highlighted actors,
// the box being drawn and the brush settings. Actors are kept as slot and pointer and checked
// before use, and leave_editor_mode undoes what a mode left in the scene.
constexpr i32 kOwnerDecorPreview = 41;
// One colour per face in add_overlay_box's order: min y, max x, max y, min x, bottom, top.
// Opposite faces thus share a colour.
constexpr ColorRGBA kBoxColours[6] = {{255, 170, 51, 102}, {34, 153, 68, 102},  {255, 170, 51, 102},
                                      {34, 153, 68, 102},  {187, 34, 102, 102}, {187, 34, 102, 102}};
constexpr ColorRGBA kSelectedBoxColours[6] = {{0, 255, 0, 102}, {255, 0, 0, 102}, {0, 255, 0, 102},
                                              {255, 0, 0, 102}, {0, 0, 255, 102}, {0, 0, 255, 102}};
constexpr ColorRGBA kEditorGreen(0, 255, 0, 136);
constexpr ColorRGBA kEditorRed(255, 0, 0, 136);
constexpr ColorRGBA kEmitterBlue(0, 0, 255, 102);
constexpr ColorRGBA kInfoYellow(255, 255, 34, 255);
constexpr ColorRGBA kLightMarker(255, 136, 136, 255);
constexpr ColorRGBA kLightMarkerSelected(0, 255, 0, 255);
// The boundary planes: the selected one in the selected boxes' first
// colour, the others in the boxes' first colour.
constexpr ColorRGBA kPlaneColour(255, 170, 51, 102);
constexpr ColorRGBA kSelectedPlaneColour(0, 255, 0, 102);
constexpr ColorRGBA kHighlightRed(255, 0, 0, 136);
constexpr ColorRGBA kPreviewWhite(255, 255, 255, 255);
// The box reaches 128 to each side of the emitter and 50 up from the ground.
constexpr float kEmitterSide = 256.0f, kEmitterHeight = 50.0f;
constexpr float kLightLine = 20.0f;
constexpr i16 kLightMarkerHalf = 3;
constexpr i32 kInfoGap = 20;
constexpr float kCornerSpacing = 256.0f;
constexpr i16 kTexturePreviewSize = 64;
// Multiplied by the camera's distance, so the same pointer movement gives a taller box from
// farther away.
constexpr float kHeightPerPixel = 1.0f / 300.0f;

BoundBox box_of(const float b[6]) {
  BoundBox box;
  box.set_point(Vector3(b[0], b[1], b[2]));
  box.add_point(Vector3(b[3], b[4], b[5]));
  return box;
}

// Both corners ordered per axis: min x, y, z, max x, y, z.
void ordered_box(const float a[3], const float b[3], float out[6]) {
  // A box may be dragged in any direction: (5, 2, 0) and (1, 8, 3) give 1, 2, 0, 5, 8, 3.
  for (int i = 0; i < 3; ++i) {
    out[i] = std::min(a[i], b[i]);
    out[3 + i] = std::max(a[i], b[i]);
  }
}

// The 256 x 256 x 50 box of a walker emitter, on the ground under it.
void emitter_box(City& c, float x, float y, float out[6]) {
  // An emitter stores only x and y, so its height is looked up each time. At (1000, 600) the box
  // runs from 872 to 1128 in x and from 472 to 728 in y.
  float z = 0;
  c.ground_height(x, y, z);
  const float h = kEmitterSide / 2;
  const float b[6] = {x - h, y - h, z, x + h, y + h, z + kEmitterHeight};
  std::copy(b, b + 6, out);
}

void all_faces(ColorRGBA c, ColorRGBA out[6]) { std::fill(out, out + 6, c); }

// Yellow text 20 pixels right of (x, y), wrapped within the screen; the
// height of the lines drawn.
i32 draw_info(const std::string& text, i32 x, i32 y) {
  Font2D& font = font_verdana_12;
  // Zero for nothing drawn, so that a caller stacking texts does not move down.
  if (text.empty() || !font.loaded) return 0;
  font.put_paragraph(i16(x + kInfoGap), i16(y), i16(screen_layout.width - 1), i16(screen_layout.height - 1),
                     text.c_str(), kInfoYellow);
  // The line count is a global that belongs to the paragraph just put, so it is read before any
  // other text. Three lines of a 14 pixel font give 48.
  return i32(paragraph_line_count) * (font.height(1.0f) + 2);
}

// The colour byte offset of each vertex format 1 to 9.
constexpr u32 kColourOffset[10] = {0,
                                   offsetof(PlaneVertex1, color),
                                   offsetof(PlaneVertex2, color),
                                   offsetof(PlaneVertex3, color),
                                   offsetof(PlaneVertex4, color),
                                   offsetof(PlaneVertex5, color),
                                   offsetof(PlaneVertex6, color),
                                   offsetof(PlaneVertex7, color),
                                   offsetof(PlaneVertex8, color),
                                   offsetof(PlaneVertex9, color)};

// Runs from the last entry to the first, so fn may take out the entry it is given without
// disturbing those still to come; taking out more could leave the index past the end. Numbers
// without a record are skipped.
void for_city_decor(City& c, const auto& fn) {
  for (size_t i = c.decors.size(); i-- > 0;)
    if (Decor* d = decor_array[c.decors[i]]) fn(*d);
}

i32 selected_decor_count(City& c) {
  i32 n = 0;
  for_city_decor(c, [&](Decor& d) { n += d.tint != 0; });
  return n;
}

// Backwards like for_city_decor, with the same limit on what fn may remove.
void for_city_emitters(City& c, const auto& fn) {
  for (size_t i = c.walker_emitters.size(); i-- > 0;)
    if (WalkerEmitter* w = walker_emitter_array[c.walker_emitters[i]]) fn(*w);
}

// The decoration a mesh belongs to; null for any other mesh.
Decor* decor_of(Plane* mesh) {
  // The owner type is tested before the cast, so an actor of another kind gives null here.
  Actor* a = mesh ? mesh->owner_actor() : nullptr;
  return a && a->owner_type() == kOwnerDecor ? dynamic_cast<Decor*>(a->owner) : nullptr;
}

}  // namespace

// Overwrites every vertex colour of one mesh. Nothing keeps the old colours: callers get them back
// by releasing the actor and having it made again.
void CityView::tint_mesh(Plane& mesh, ColorRGBA colour) {
  // The format indexes kColourOffset, which has real entries for 1 to 9 only.
  if (mesh.vertex_format < 1 || mesh.vertex_format > 9) return;
  // A model without nodes (a building mesh file's) gives a copy nothing to
  // take: such a mesh keeps its colours rather than losing its vertices.
  if (mesh.shares_geometry && (!mesh.geometry_source || !mesh.geometry_source->bones)) return;
  // Written while shared, the colour would show on every mesh using the same geometry.
  if (mesh.shares_geometry) mesh.unshare();
  // size receives the bytes per vertex, which is the step from one colour to the next.
  i32 size = 0;
  u8* data = mesh.get_vertex_data(&size);
  if (!data) return;
  const D3DCOLOR value = colour.to_d3dcolor();
  for (i32 i = 0; i < mesh.vertex_count; ++i)
    std::memcpy(data + size_t(i) * size_t(size) + kColourOffset[mesh.vertex_format], &value, sizeof value);
  // The data was changed in place, so the mesh has to be told before it is drawn again.
  mesh.invalidate(Plane::kChangedAll);
  mesh.group_triangles_by_material(true);
}

// ---- helpers ----------------------------------------------------------------

Actor* CityView::editor_actor(const CityEditor::ActorRef& ref) {
  // A slot can be emptied or given to another actor between frames, so the stored pointer must
  // still match what the slot holds. Slot 0 means no actor.
  Actor* a = ref.slot > 0 ? view_actor_list[ref.slot] : nullptr;
  return a && a == ref.actor ? a : nullptr;
}

// Null gives an empty reference, which editor_actor resolves to null again.
CityEditor::ActorRef CityView::editor_ref(Actor* actor) {
  return actor ? CityEditor::ActorRef{actor->list_slot, actor} : CityEditor::ActorRef{};
}

Plane* CityView::editor_pick(i32 sx, i32 sy, float* hit, const Actor* skip, u32 kinds) {
  // hit may be read only after a mesh is returned. skip lets a tool look past its own preview,
  // which would otherwise lie under the pointer.
  float seg[6], t = 0;
  if (!view_ray(sx, sy, seg)) return nullptr;
  return nearest_hit(seg, hit, &t, kinds, ~0u, skip);
}

void CityView::release_editor() {
  CityEditor& e = editor;
  // The actor goes before mesh_model below is deleted, so it does not outlive the model.
  if (Actor* a = editor_actor(e.mesh_actor)) release_actor(a);
  e.mesh_actor = {};
  delete e.mesh_model;
  e.mesh_model = nullptr;
  delete e.building_mesh;
  e.building_mesh = nullptr;
  delete e.lane;
  e.lane = nullptr;
  if (e.land_preview) texture_manager.release_texture(e.land_preview);
  e.land_preview = nullptr;
  // The decor records go with the game's tables.
  e.decor.model = nullptr;
}

// Takes the mode being left, not the new one. Modes not listed leave nothing to undo here.
void CityView::leave_editor_mode(ViewMode left) {
  CityEditor& e = editor;
  switch (left.get()) {
    case 11:
      // The reference is checked first, so a preview already gone is not released twice.
      if (Actor* a = editor_actor(e.decor.preview)) release_actor(a);
      e.decor.preview = {};
      break;
    case 12:
      // Releasing the actor is what removes the red, as the tint was written into its mesh.
      if (Actor* a = editor_actor(e.highlighted_decor)) release_actor(a);
      e.highlighted_decor = {};
      break;
    case 13:
      if (City* c = get_city())
        for_city_decor(*c, [&](Decor& d) {
          // Only selected decorations carry a tint; the others keep their actors.
          if (!d.tint) return;
          d.tint = 0;
          if (d.actor) release_actor(i32(d.actor));
        });
      e.decor.selected = 0;
      break;
    case 19:
      // Drops a box that was begun but not stored, so coming back starts with a new press.
      e.box_state = 0;
      break;
    default:
      break;
  }
}

// ---- overlay shapes -----------------------------------------------------------

void CityView::add_overlay_box(const float b[6], const ColorRGBA colours[6]) {
  // Corner i takes max x for bit 0, max y for bit 1 and max z for bit 2: corner 5 is max x, min y,
  // max z.
  Vector3 p[8];
  for (int i = 0; i < 8; ++i) p[i] = Vector3(i & 1 ? b[3] : b[0], i & 2 ? b[4] : b[1], i & 4 ? b[5] : b[2]);
  // Each face as a, b, c, d: triangles (a, b, c) and (c, b, d).
  constexpr int kFaces[6][4] = {{0, 1, 4, 5}, {1, 3, 5, 7}, {3, 2, 7, 6}, {2, 0, 6, 4}, {0, 2, 1, 3}, {4, 5, 6, 7}};
  for (int f = 0; f < 6; ++f) {
    // b and c are the shared diagonal, and both triangles keep the same winding.
    const int* q = kFaces[f];
    add_overlay_triangle(p[q[0]], p[q[1]], p[q[2]], colours[f]);
    add_overlay_triangle(p[q[2]], p[q[1]], p[q[3]], colours[f]);
  }
}

// Any two opposite corners will do, but dragging to the other side reverses the winding.
void CityView::add_overlay_corner_rect(float x1, float y1, float x2, float y2, float z, ColorRGBA colour) {
  const Vector3 a(x1, y1, z), b(x2, y1, z), c(x1, y2, z), d(x2, y2, z);
  add_overlay_triangle(a, b, c, colour);
  add_overlay_triangle(c, b, d, colour);
}

// ---- info texts ------------------------------------------------------------------

std::string CityView::building_info_text(i32 occupier) {
  // Only an occupier that is an empty space has a text; anything else gives an empty string and
  // draws nothing.
  Occupier* o = occupier_array[occupier];
  EmptySpace* plot = o ? o->as_empty_space() : nullptr;
  if (!plot) return {};
  char head[96];
  std::snprintf(head, sizeof head, "Building \n View Rating: %d \n", i32(plot->view));
  ByteAngle heading;
  heading.set_radians(plot->angle_x);
  std::string text = std::string(head) + "Direction: " + std::to_string(i32(heading.degrees()));
  // A status outside 1 to 3 simply adds no sale line.
  switch (plot->sale_status) {
    case 3:
      text += "\nSale Type: For Sale";
      break;
    case 2:
      text += "\nSale Type: For Lease";
      break;
    case 1:
      text += "\nSale Type: Not for sale nor for lease";
      break;
    default:
      break;
  }
  // This one draws its text at the pointer itself, while the walker emitter's text is left to the
  // caller to draw.
  draw_info(text, mouse.x, mouse.y);
  return text;
}

std::string CityView::walker_emitter_info_text(i32 emitter) {
  // Records count from 1, and the range is checked before the array is read.
  WalkerEmitter* w = emitter > 0 && emitter <= walker_emitter_array.size() ? walker_emitter_array[emitter] : nullptr;
  if (!w) return {};
  static constexpr const char* kTypes[] = {"Commercial", "Factory", "Shopping", "Residential", "Tourist"};
  char head[96];
  std::snprintf(head, sizeof head, "Walker Emitter \n people capacity weight: %d \n", i32(w->f.capacity_weight));
  std::string text = head;
  // Types count from 1, so type 3 reads entry 2, "Shopping". Another type leaves the line out.
  if (w->f.type >= 1 && w->f.type <= 5) text += std::string("Emitter Type: ") + kTypes[w->f.type - 1];
  return text;
}

// ---- the modes ------------------------------------------------------------------

void CityView::mode_editor_idle() {}

// Moves a preview of the chosen model with the pointer. A double click places a decoration there;
// a click with Shift or Ctrl takes over the model of the decoration clicked.
void CityView::mode_place_decor() {
  CityEditor& e = editor;
  if (!e.decor.model || !get_city() || !view3d) return;
  Actor* preview = editor_actor(e.decor.preview);
  // Also stores the new preview in the editor, so later frames find it; null when the model cannot
  // be had.
  auto make_preview = [&](const Vector3& at) {
    ActorDef* model = e.decor.model->get_model();
    if (!model) return (Actor*)nullptr;
    Actor* a = create_object_actor(model, kOwnerDecorPreview, e.decor.model);
    a->set_heading(e.decor.heading);
    a->set_position_xyz(at.x, at.y, at.z);
    e.decor.preview = editor_ref(a);
    return a;
  };
  // The height set here lasts: ground picking below moves only x and y, on the plane at the
  // preview's own height.
  if (!preview) preview = make_preview(Vector3(0, 0, e.decor.height));
  if (!preview) return;

  Vector3 at;
  preview->get_position(at);
  float hit[3];
  bool found = false;
  if (e.decor_snap) {
    // Snapping takes the height of the surface as well. The preview is skipped, or it would be
    // placed on itself and climb.
    if (editor_pick(mouse.x, mouse.y, hit, preview)) at = Vector3(hit[0], hit[1], hit[2]), found = true;
  } else {
    found = screen_to_ground(mouse.x, mouse.y, &at.x, &at.y, at.z);
  }
  if (found) {
    if (e.decor_grid != 0) {
      // Truncation rounds toward zero: with a grid of 64, 130 becomes 128 and -130 becomes -128.
      at.x = std::trunc(at.x / e.decor_grid) * e.decor_grid;
      at.y = std::trunc(at.y / e.decor_grid) * e.decor_grid;
    }
    preview->set_position_xyz(at.x, at.y, at.z);
  }

  const View3D& v = *view3d;
  if (editor_input::double_clicked(v)) {
    // When the pointer finds nothing, at is still the preview's last position, and the decoration
    // goes there.
    if (Decor* d = decor_array[decor_array.add_decor(u16(city), 0, e.decor.model)]) {
      d->set_position(at.x, at.y, at.z);
      d->set_angle_x(e.decor.heading);
      make_decor_actor(*d);
    }
    // Leaves before the click test, so one double click does not place and pick together.
    return;
  }
  // Exactly one of the two keys is needed; neither or both does nothing.
  if (!editor_input::clicked(v) || editor_input::shift() == editor_input::ctrl()) return;
  // Picks where the button went down, as the pointer may have moved since.
  Decor* picked = decor_of(editor_pick(mouse.button[0].down_x, mouse.button[0].down_y, hit, preview, kActorMeshes));
  if (!picked || !picked->info) return;
  DecorInfo* old = e.decor.model;
  // The preview shows the old model, so it goes before that model's use is given up.
  release_actor(preview);
  e.decor.preview = {};
  // The chosen model's use moves to the picked one before the old can go.
  decor_info_array.add_use(picked->info);
  e.decor.model = picked->info;
  // Shift lifts the decoration out of the city, while Ctrl only copies its model. The info was
  // saved above because the record is gone after this.
  if (editor_input::shift()) {
    decor_array.del_decor(picked->number);
    e.decor.selected = selected_decor_count(*get_city());
  }
  decor_info_array.release_use(old);
  // The new preview stands where the old one did, with the editor's heading and not that of the
  // picked decoration.
  make_preview(at);
}

// Paints the decoration under the pointer red and deletes it on a double click.
void CityView::mode_delete_decor() {
  CityEditor& e = editor;
  if (!get_city() || !view3d) return;
  float hit[3];
  Decor* under = decor_of(editor_pick(mouse.x, mouse.y, hit, nullptr, kActorMeshes));
  Actor* pointed = under ? view_actor_list[i32(under->actor)] : nullptr;
  Actor* lit = editor_actor(e.highlighted_decor);
  // Acts only when the pointer passes to another actor, so the mesh is not painted again each
  // frame.
  if (pointed != lit) {
    // Released, the decor's actor is made anew in its own colours.
    if (lit) release_actor(lit);
    e.highlighted_decor = {};
    if (pointed && pointed->plane) {
      tint_mesh(*pointed->plane, kHighlightRed);
      e.highlighted_decor = editor_ref(pointed);
    }
  }
  if (!editor_input::double_clicked(*view3d)) return;
  // Looked up again, because the step above may just have changed the highlight.
  lit = editor_actor(e.highlighted_decor);
  auto* d = lit ? dynamic_cast<Decor*>(lit->owner) : nullptr;
  if (!d) return;
  // Forgotten before the delete, so no reference to the deleted decoration's actor stays behind.
  e.highlighted_decor = {};
  decor_array.del_decor(d->number);
  // The deleted one may have been selected, so the count is taken anew.
  e.decor.selected = selected_decor_count(*get_city());
}

void CityView::mode_select_decor() {
  City* c = get_city();
  if (!c || !view3d || !editor_input::clicked(*view3d)) return;
  float hit[3];
  Decor* picked = decor_of(editor_pick(mouse.button[0].down_x, mouse.button[0].down_y, hit, nullptr, kActorMeshes));
  if (!picked) return;
  auto set_tint = [&](Decor& d, u8 on) {
    // An unchanged decoration keeps its actor; only a real change is worth making one again.
    if (d.tint == on) return;
    d.tint = on;
    if (d.actor) release_actor(i32(d.actor));
  };
  // Without Ctrl the others are cleared, but not the picked one, whose old state the toggle below
  // needs. A plain click on the selected decoration therefore deselects it.
  if (!editor_input::ctrl())
    for_city_decor(*c, [&](Decor& d) {
      if (&d != picked) set_tint(d, 0);
    });
  set_tint(*picked, picked->tint ? 0 : 1);
  editor.decor.selected = selected_decor_count(*c);
}

// Draws a new box in three states: 0 waits for a press, 1 drags the base while the button is held,
// 2 sets the height by moving the pointer until the next press stores it.
void CityView::mode_create_city_box() {
  CityEditor& e = editor;
  City* c = get_city();
  if (!c || !view3d) return;
  const bool press = editor_input::pressed(*view3d);
  switch (e.box_state) {
    case 0: {
      if (!press) break;
      const i32 px = mouse.button[0].down_x, py = mouse.button[0].down_y;
      float hit[3];
      // The base starts on the mesh that was hit, or on the ground at height 0 when there is none.
      // With neither, the state stays 0.
      if (pick_actor(px, py, hit, ~0u, ~0u)) {
        std::copy(hit, hit + 3, e.box_anchor);
      } else {
        float gx = 0, gy = 0;
        if (!screen_to_ground(px, py, &gx, &gy, 0)) break;
        e.box_anchor[0] = gx, e.box_anchor[1] = gy, e.box_anchor[2] = 0;
      }
      // Both corners start together, so the rectangle has no size until the pointer moves.
      std::copy(e.box_anchor, e.box_anchor + 3, e.box_corner);
      e.box_state = 1;
      break;
    }
    case 1:
      if (mouse.button_held(0)) {
        float gx = 0, gy = 0;
        // Measured on the plane of the anchor's height. Where the ray misses it, the last corner
        // stays.
        if (screen_to_ground(mouse.x, mouse.y, &gx, &gy, e.box_anchor[2])) e.box_corner[0] = gx, e.box_corner[1] = gy;
      } else {
        e.box_state = 2;
      }
      break;
    case 2:
      if (press) {
        float box[6];
        // Stores the height worked out on an earlier frame; it is not computed again on the
        // pressing frame.
        ordered_box(e.box_anchor, e.box_corner, box);
        city_box_array.add(u16(city), box);
        e.box_state = 0;
      } else {
        // The pointer's rise above the press, scaled by distance: 90 pixels at distance 1000 give
        // 300. Below the press it is negative, which ordered_box sorts out.
        e.box_corner[2] = float(mouse.button[0].down_y - mouse.y) * installed_camera().dist * kHeightPerPixel;
      }
      break;
    default:
      e.box_state = 0;
      break;
  }
  // City boxes count from 1, so the loop ends at 1 and not 0.
  for (i32 i = c->city_box_count(); i >= 1; --i)
    if (CityBox* b = c->get_city_box(i)) add_overlay_box(b->box, b->flag ? kSelectedBoxColours : kBoxColours);
  if (e.box_state == 1) {
    add_overlay_corner_rect(e.box_anchor[0], e.box_anchor[1], e.box_corner[0], e.box_corner[1], e.box_anchor[2],
                            kEditorGreen);
  } else if (e.box_state == 2) {
    float box[6];
    ordered_box(e.box_anchor, e.box_corner, box);
    add_overlay_box(box, kBoxColours);
  }
}

// A press selects all boxes along the ray, not just the nearest. Ctrl toggles those and leaves the
// others alone.
void CityView::mode_select_city_box() {
  City* c = get_city();
  if (!c || !view3d) return;
  float seg[6];
  if (editor_input::pressed(*view3d) && view_ray(mouse.button[0].down_x, mouse.button[0].down_y, seg)) {
    const bool toggle = editor_input::ctrl();
    // Cleared only once there is a ray, so a press without one keeps the selection; a ray meeting
    // no box empties it.
    if (!toggle) c->clear_city_box_flags();
    for (i32 i = c->city_box_count(); i >= 1; --i)
      if (CityBox* b = c->get_city_box(i); b && segment_meets_box(seg, seg + 3, box_of(b->box)))
        b->flag = toggle ? u8(!b->flag) : 1;
  }
  for (i32 i = c->city_box_count(); i >= 1; --i)
    if (CityBox* b = c->get_city_box(i)) add_overlay_box(b->box, b->flag ? kSelectedBoxColours : kBoxColours);
}

// Adds an emitter by a double click on a road and deletes emitters by a right click with Shift,
// then draws them with their texts.
void CityView::mode_edit_walker_emitters() {
  CityEditor& e = editor;
  City* c = get_city();
  if (!c || !view3d) return;
  float hit[3];
  Plane* on = editor_pick(mouse.x, mouse.y, hit, nullptr, kActorMeshes);
  Actor* a = on ? on->owner_actor() : nullptr;
  const bool valid = a && a->owner_type() == kOwnerRoadPiece;
  // Off a road the pointer's box stands on whatever mesh is under it.
  const bool under = valid || editor_pick(mouse.x, mouse.y, hit, nullptr);
  if (valid && editor_input::double_clicked(*view3d)) {
    // Only the ground position is stored; the height of hit serves the pointer's box alone.
    if (WalkerEmitter* w = walker_emitter_array[walker_emitter_array.add(u16(city), hit[0], hit[1])]) {
      w->f.type = e.emitter_type;
      w->f.capacity_weight = e.emitter_weight;
    }
  }
  float seg[6];
  if (editor_input::shift() && editor_input::right_clicked(*view3d) &&
      view_ray(mouse.button[1].down_x, mouse.button[1].down_y, seg)) {
    // Collected first and deleted afterwards, since deleting would change the list being walked.
    // All boxes along the ray go, not only the first.
    std::vector<u16> gone;
    for_city_emitters(*c, [&](WalkerEmitter& w) {
      float box[6];
      emitter_box(*c, w.f.x, w.f.y, box);
      if (segment_meets_box(seg, seg + 3, box_of(box))) gone.push_back(w.f.record_no);
    });
    for (u16 n : gone) walker_emitter_array.del(n);
  }

  if (under) {
    const float h = kEmitterSide / 2;
    const float box[6] = {hit[0] - h, hit[1] - h, hit[2], hit[0] + h, hit[1] + h, hit[2] + kEmitterHeight};
    ColorRGBA faces[6];
    // Green says a double click would add an emitter here, red that it would not.
    all_faces(valid ? kEditorGreen : kEditorRed, faces);
    add_overlay_box(box, faces);
  }
  // seg held the right click's ray until now; from here on it is the pointer's.
  const bool ray = view_ray(mouse.x, mouse.y, seg);
  ColorRGBA blue[6];
  all_faces(kEmitterBlue, blue);
  // Texts of several emitters under the pointer are stacked: each one moves the next down by the
  // height it took.
  i32 text_y = mouse.y;
  for_city_emitters(*c, [&](WalkerEmitter& w) {
    float box[6];
    emitter_box(*c, w.f.x, w.f.y, box);
    add_overlay_box(box, blue);
    if (ray && segment_meets_box(seg, seg + 3, box_of(box)))
      text_y += draw_info(walker_emitter_info_text(w.f.record_no), mouse.x, text_y);
  });
}

void CityView::mode_select_walker_emitters() {
  City* c = get_city();
  if (!c || !view3d) return;
  float seg[6];
  if (editor_input::clicked(*view3d) && view_ray(mouse.button[0].down_x, mouse.button[0].down_y, seg)) {
    // With Ctrl the met emitters switch and the rest stay. Without it the same walk sets the met
    // ones and clears the others, so no separate clearing is needed.
    const bool toggle = editor_input::ctrl();
    for_city_emitters(*c, [&](WalkerEmitter& w) {
      float box[6];
      emitter_box(*c, w.f.x, w.f.y, box);
      if (segment_meets_box(seg, seg + 3, box_of(box)))
        w.f.flag = toggle ? u8(!w.f.flag) : 1;
      else if (!toggle)
        w.f.flag = 0;
    });
  }
  const bool ray = view_ray(mouse.x, mouse.y, seg);
  i32 text_y = mouse.y;
  for_city_emitters(*c, [&](WalkerEmitter& w) {
    float box[6];
    emitter_box(*c, w.f.x, w.f.y, box);
    add_overlay_box(box, w.f.flag ? kSelectedBoxColours : kBoxColours);
    if (ray && segment_meets_box(seg, seg + 3, box_of(box)))
      text_y += draw_info(walker_emitter_info_text(w.f.record_no), mouse.x, text_y);
  });
}

// Shows each boundary plane as a quad filling the view, and a press selects the nearest one at
// that point.
void CityView::mode_select_boundary_plane() {
  CityEditor& e = editor;
  City* c = get_city();
  if (!c || !view3d) return;
  const i16 count = c->boundary_plane_count();
  // Planes may have been added or removed since, so the number is brought back into 1 to count; 0
  // means there are none.
  e.boundary_plane = count == 0 ? i16(0) : std::clamp<i16>(e.boundary_plane, 1, count);
  if (count == 0) return;
  auto plane_words = [&](i32 i, float out[4]) {
    const PlaneEq& p = *c->get_boundary_plane(i);
    out[0] = p.a, out[1] = p.b, out[2] = p.c, out[3] = p.d;
  };
  float hit[3];
  const i32 px = mouse.button[0].down_x, py = mouse.button[0].down_y;
  // A press that hits an actor allowed by this mask is not meant for the planes behind it.
  if (editor_input::pressed(*view3d) && !pick_actor(px, py, hit, 1u << 4, ~0u)) {
    i16 nearest = 0;
    float best = 0;
    // The planes have no outline to hit, so each is met by the press's ray and the depths of the
    // meeting points are compared.
    for (i16 i = 1; i <= count; ++i) {
      float words[4], at[3];
      plane_words(i, words);
      if (!screen_to_plane(px, py, at, words)) continue;
      const float depth = view3d->depth_of_point(D3DVECTOR{at[0], at[1], at[2]});
      // Strictly nearer only: the earlier plane keeps a tie.
      if (!nearest || min_float(depth, best) != best) nearest = i, best = depth;
    }
    // A press that meets no plane keeps the current choice.
    if (nearest) e.boundary_plane = nearest;
  }
  const View3D& v = *view3d;
  // In the order the two triangles need: the second and third corners are the shared diagonal.
  const i32 corners[4][2] = {{v.x1, v.y1}, {v.x2, v.y1}, {v.x1, v.y2}, {v.x2, v.y2}};
  for (i16 i = 1; i <= count; ++i) {
    float words[4];
    plane_words(i, words);
    Vector3 q[4];
    bool all = true;
    for (int k = 0; k < 4 && all; ++k) {
      float at[3];
      // One corner ray that misses is enough to leave the plane out, as the quad would lack a
      // point.
      all = screen_to_plane(corners[k][0], corners[k][1], at, words);
      q[k] = Vector3(at[0], at[1], at[2]);
    }
    if (!all) continue;
    const ColorRGBA colour = i == e.boundary_plane ? kSelectedPlaneColour : kPlaneColour;
    add_overlay_triangle(q[0], q[1], q[2], colour);
    add_overlay_triangle(q[2], q[1], q[3], colour);
  }
}

void CityView::mode_show_lights() {
  CityEditor& e = editor;
  Scene* scene = get_scene();
  if (!scene || !view3d) return;
  if (editor_input::clicked(*view3d)) e.light = -1;
  const bool press = editor_input::pressed(*view3d);
  static constexpr const char* kTypes[] = {"Ambient", "Directional", "Spotlight", "Point light"};
  for (i32 i = scene->get_light_count() - 1; i >= 0; --i) {
    Light3D* l = scene->get_light(i);
    if (!l) continue;
    // The type indexes kTypes from 1, so no other value may reach the text below.
    if (l->type < Light3D::kAmbient || l->type > Light3D::kPoint) return;
    // Brings d3d_light up to date before its position and direction are read.
    l->update();
    const Vector3 at(l->d3d_light.Position.x, l->d3d_light.Position.y, l->d3d_light.Position.z);
    const Vector3 toward(l->d3d_light.Direction.x, l->d3d_light.Direction.y, l->d3d_light.Direction.z);
    const bool selected = e.light == i;
    const ColorRGBA colour = selected ? kLightMarkerSelected : kLightMarker;
    float marker[3];
    draw_point_marker(marker, at, colour, kNoMarkerNumber, kLightMarkerHalf);
    add_overlay_line(at, at + toward * kLightLine, colour);
    // marker holds the screen centre and half size. A negative size means no marker, so the
    // pointer cannot be over it.
    const bool over = marker[2] >= 0 && std::fabs(float(mouse.x) - marker[0]) <= marker[2] &&
                      std::fabs(float(mouse.y) - marker[1]) <= marker[2];
    if (selected || over) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "Light type: %s\nPos: (%.2f, %.2f, %.2f)\nh_dir: %.2f, v_dir %.2f\nradius: %.2f\nbrightness: "
                    "%.2f\ncolor (%d, %d, %d)",
                    kTypes[l->type - 1], double(l->position.x), double(l->position.y), double(l->position.z),
                    double(l->yaw), double(l->pitch), double(l->range), double(l->intensity), l->color.r, l->color.g,
                    l->color.b);
      draw_info(text, i32(marker[0]), i32(marker[1]));
    }
    // Lights run from the highest index down, so where markers overlap the lowest one stays
    // selected. Its new colour shows on the next frame.
    if (over && press) e.light = i;
  }
}

// Draws a line along the normal of every vertex of the mesh under the pointer.
void CityView::mode_show_normals() {
  if (!view3d) return;
  float hit[3];
  Plane* mesh = editor_pick(mouse.x, mouse.y, hit, nullptr);
  if (!mesh) return;
  const u32 normal_at = plane_vertex_normal_offset(mesh->vertex_format);
  i32 size = 0;
  // Offset 0 is the position's place in the record, so for a normal it means the format has none.
  const u8* data = mesh->get_vertex_data(&size);
  // Format 7 keeps its vertices in two bone spaces.
  if (!data || !normal_at || mesh->vertex_format == 7) return;
  // The vertices are in the mesh's own space; without an actor node they are taken as world
  // positions.
  Matrix4 m = identity_matrix;
  if (Actor* a = mesh->owner_actor(); a && a->get_node()) m = a->get_node()->world_matrix();
  const float length = editor.normal_length;
  // A mesh still sharing its model's vertices counts them there.
  const Plane& geometry = mesh->shares_geometry && mesh->geometry_source ? *mesh->geometry_source : *mesh;
  for (i32 i = 0; i < geometry.vertex_count; ++i) {
    const u8* record = data + size_t(i) * size_t(size);
    D3DVECTOR p, n;
    std::memcpy(&p, record, sizeof p);
    std::memcpy(&n, record + normal_at, sizeof n);
    // The position is transformed as a point, the normal as a direction.
    point_transform(p, m);
    vector_transform(n, m);
    // Each channel stays within 50 to 255, and the factors set neighbouring vertices apart: vertex
    // 20 gets (64, 172, 240).
    const ColorRGBA colour(u8(11 * i % 206 + 50), u8(37 * i % 206 + 50), u8(61 * i % 206 + 50), 255);
    add_overlay_line(Vector3(p.x, p.y, p.z), Vector3(p.x + n.x * length, p.y + n.y * length, p.z + n.z * length),
                     colour);
  }
}

// ---- the tools nothing calls ----------------------------------------------------

namespace {

// Every corner of the city inside a brush (a circle or a square of the
// radius) around (x, y).
void for_brush_corners(City& c, float x, float y, u8 circle, float radius, const auto& fn) {
  if (!c.has_corners()) return;
  // Rounding inward keeps only corners within the radius: x 600 with radius 300 gives columns 2
  // and 3, at 512 and 768. The upper limit is size_x itself, since a row has one corner more than
  // cells.
  const i32 x1 = std::max(0, i32(std::ceil((x - radius) / kCornerSpacing)));
  const i32 y1 = std::max(0, i32(std::ceil((y - radius) / kCornerSpacing)));
  const i32 x2 = std::min(i32(c.size_x), i32(std::floor((x + radius) / kCornerSpacing)));
  const i32 y2 = std::min(i32(c.size_y), i32(std::floor((y + radius) / kCornerSpacing)));
  for (i32 cy = y1; cy <= y2; ++cy)
    for (i32 cx = x1; cx <= x2; ++cx) {
      const float dx = float(cx) * kCornerSpacing - x, dy = float(cy) * kCornerSpacing - y;
      // Squared lengths are compared, so no root is needed, and a corner exactly on the circle
      // counts as inside.
      if (circle && dx * dx + dy * dy > radius * radius) continue;
      fn(*c.corner(cx, cy));
    }
}

}  // namespace

// Moves all corners under the first brush by the same amount, one unit per pixel of this frame's
// vertical mouse movement.
void CityView::raise_terrain() {
  CityEditor& e = editor;
  City* c = get_city();
  float x = 0, y = 0;
  if (!c || !view3d || !mouse.button_held(0) || mouse.dy == 0 || !screen_to_ground(mouse.x, mouse.y, &x, &y, 0)) return;
  // Up the screen raises.
  const float delta = float(-mouse.dy);
  for_brush_corners(*c, x, y, e.brush_circle[0], e.brush_radius[0], [&](CityCorner& k) { k.height += delta; });
}

// A press samples the highest corner under the first brush; holding the button then sets the
// corners under the second brush to that height.
void CityView::level_terrain() {
  CityEditor& e = editor;
  City* c = get_city();
  float x = 0, y = 0;
  if (!c || !view3d || !screen_to_ground(mouse.x, mouse.y, &x, &y, 0)) return;
  if (editor_input::pressed(*view3d)) {
    bool any = false;
    float top = 0;
    for_brush_corners(*c, x, y, e.brush_circle[0], e.brush_radius[0], [&](CityCorner& k) {
      // The first corner is taken whatever its height, so ground wholly below zero still gives the
      // right top.
      if (!any || k.height > top) top = k.height;
      any = true;
    });
    e.reference_height = top;
    // A press where the brush holds no corner leaves nothing to level to, and the drag then does
    // nothing.
    e.reference_taken = any ? 1 : 0;
    return;
  }
  if (!mouse.button_held(0) || !e.reference_taken) return;
  for_brush_corners(*c, x, y, e.brush_circle[1], e.brush_radius[1],
                    [&](CityCorner& k) { k.height = e.reference_height; });
}

void CityView::drag_rectangle() {
  CityEditor& e = editor;
  if (!get_city() || !view3d) return;
  // Rounds down, unlike the decor grid: with a grid of 64, 130 becomes 128 but -10 becomes -64. A
  // grid of 0 leaves the value alone.
  auto snapped = [&](float v) { return e.rect_grid != 0 ? std::floor(v / e.rect_grid) * e.rect_grid : v; };
  float x = 0, y = 0;
  const bool ground = screen_to_ground(mouse.x, mouse.y, &x, &y, e.rect_height);
  if (editor_input::pressed(*view3d) && ground) {
    // Both corners start at the press; from then on only the second follows the pointer, and it
    // stays put when the ray misses the ground.
    e.rect[0] = e.rect[2] = snapped(x);
    e.rect[1] = e.rect[3] = snapped(y);
    e.rect_dragging = 1;
  } else if (e.rect_dragging && !mouse.button_held(0)) {
    e.rect_dragging = 0;
  } else if (e.rect_dragging && ground) {
    e.rect[2] = snapped(x);
    e.rect[3] = snapped(y);
  }
  if (e.rect_dragging) add_overlay_corner_rect(e.rect[0], e.rect[1], e.rect[2], e.rect[3], e.rect_height, kEditorGreen);
}

void CityView::paint_land_texture() {
  CityEditor& e = editor;
  City* c = get_city();
  float x = 0, y = 0;
  if (!c || !view3d || !c->has_corners() || !screen_to_ground(mouse.x, mouse.y, &x, &y, 0)) return;
  // The nearest corner, not the cell: x 400 is 1.56 spacings and gives corner 2.
  const i32 cx = i32(std::lround(x / kCornerSpacing)), cy = i32(std::lround(y / kCornerSpacing));
  // The size itself is allowed, because the last corner closes the last cell.
  if (cx >= 0 && cy >= 0 && cx <= c->size_x && cy <= c->size_y) {
    CityCorner& k = *c->corner(cx, cy);
    const bool press = editor_input::pressed(*view3d);
    if (editor_input::ctrl()) {
      // Ctrl picks up the corner's first texture and Alt its second, each on the press alone;
      // neither paints.
      if (press) e.land_texture = k.texture[0];
    } else if (editor_input::alt()) {
      if (press) e.second_layer = k.texture[1];
    } else if (mouse.button_held(0)) {
      // Below 255 the second texture is painted and the first left as it is; 255 means painting
      // the first. Picking a corner whose second texture is 255 with Alt therefore switches back.
      if (e.second_layer < 255)
        k.texture[1] = e.second_layer;
      else
        k.texture[0] = e.land_texture;
    }
  }
  // The chosen texture beside the pointer, held while it stays chosen.
  if (e.land_preview_id != e.land_texture) {
    if (e.land_preview) texture_manager.release_texture(e.land_preview);
    e.land_preview = nullptr;
    // Noted even if the id turns out to have no texture, so the lookup is not repeated each frame.
    e.land_preview_id = e.land_texture;
    if (land_tex_res.has_id(e.land_texture))
      e.land_preview = texture_manager.get_texture(land_tex_res[e.land_texture].name, TextureManager::kKind2D, 0, 0);
  }
  if (e.land_preview)
    view_2d.put_quad(i16(mouse.x + kInfoGap), i16(mouse.y + kInfoGap), i16(mouse.x + kInfoGap + kTexturePreviewSize),
                     i16(mouse.y + kInfoGap + kTexturePreviewSize), kPreviewWhite, e.land_preview);
}

// Null without a view, without a double click or when nothing is hit. It picks at the press
// position with both masks fully open.
Plane* CityView::double_click_mesh() {
  if (!view3d || !editor_input::double_clicked(*view3d)) return nullptr;
  float hit[3];
  return pick_actor(mouse.button[0].down_x, mouse.button[0].down_y, hit, ~0u, ~0u);
}
