// The food menu book's animated page turn: the page model loaded for the
// turn, its camera over the 2D book, the two page-side pictures made from
// the designer's own drawing, and the end of the turn by the clip's time.
#include <cstring>
#include <new>
#include <set>

#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/animation_res.h"
#include "game/world_object.h"
#include "gfx/dynamic_texture.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "play/panels/manage/fd_menu_in.h"
#include "view/base_view.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/panel_actor_list.h"

namespace {

// Runs a page turn from the request to its last frame. turn_page records the kind of turn, or ends
// it at once when the setting is off. start_page_turn then puts a page model into the book scene,
// has the two sides painted from the designer's 2D drawing, and starts the clip whose length
// page_turn_done compares with the time passed. Both painting steps read turn_state and
// page_actor, so these must be set first. A missing view, model or clip ends the turn straight
// away, so that input does not stay blocked.
constexpr float kTurnTargetZ = -215.5f, kTurnHeading = 1.56998f, kTurnDistancePerPixel = 1.207f;
constexpr u32 kFrontWidth = 512, kFrontHeight = 1024;
constexpr u32 kRenderMode = 14;
constexpr u8 kUnlitFormat = 4;
constexpr i32 kLeftSide = 0, kRightSide = 1;
constexpr D3DCOLOR kOpaqueBlack = 0xFF000000u;

// Per turn state: the model, the captured side and its material, the side
// the back page is drawn on and its material.
struct TurnRow {
  const char* model;
  i32 front_side;
  const char* front_material;
  i32 back_side;
  const char* back_material;
};
// Indexed by turn_state, so the rows must keep the order of the turn constants. The side that
// lifts and the side that lands are opposite in each row, and so are the two materials.
constexpr TurnRow kTurns[5] = {{"", 0, "", 0, ""},
                               {"PAGELR", kLeftSide, "Page2", kRightSide, "Page1"},
                               {"PAGERL", kRightSide, "Page1", kLeftSide, "Page2"},
                               {"PAGELR", kLeftSide, "Page2", kRightSide, "Page1"},
                               {"PAGERL", kRightSide, "Page1", kLeftSide, "Page2"}};

RECT page_area(i32 side) {
  const i32 XC = FdMenuIn::xc(), Y0 = FdMenuIn::y0();
  // Both sides measure 272 by 360 pixels, with right and bottom exclusive as usual for a RECT: XC
  // - 273 to XC - 1 on the left, XC to XC + 272 on the right.
  return side == kLeftSide ? RECT{XC - 273, Y0 - 5, XC - 1, Y0 + 355} : RECT{XC, Y0 - 5, XC + 272, Y0 + 355};
}

// The 2D batch into the current render target, or dropped when the view
// cannot render.
void flush_2d() {
  if (view_2d.can_render())
    view_2d.render();
  else
    view_2d.clear_batch();
}

Plane* page_plane(Actor* a) { return a ? a->first_plane() : nullptr; }

// The first material whose stage-0 texture carries the name; -1 when none.
i32 material_named(const Plane& p, const char* name) {
  for (i32 i = 0; i < p.material_count; ++i)
    if (const Texture* t = p.materials[i].textures[0];
        t && std::strlen(t->name) == std::strlen(name) && Misc::starts_with_nocase(t->name, name))
      return i;
  return -1;
}

IDirect3DSurface9* top_level(DynamicTexture* t) {
  IDirect3DSurface9* s = nullptr;
  // GetSurfaceLevel adds a reference, so each surface from here must go through release_surface.
  if (t && t->texture) t->texture->GetSurfaceLevel(0, &s);
  return s;
}

void release_surface(IDirect3DSurface9*& s) {
  if (s) s->Release();
  s = nullptr;
}

}  // namespace

i32 FdMenuIn::page_turn_clip(u32 state) {
  if (state == kBack || state == kToCover) return 2;
  if (state == kForward || state == kFromCover) return 1;
  return 0;
}

float FdMenuIn::page_turn_duration(u32 state) const {
  // A length of 0 is returned when the model, actor or clip is missing, and page_turn_done then
  // reports the turn as over at once.
  if (!page_model || !page_model->model || !page_actor || !page_actor->anim_def) return 0;
  // The clip numbers 1 and 2 are asked for as 2 and 3 here.
  const AnimClip* clip = page_actor->anim_def->get_animation(u32(page_turn_clip(state) + 1), 0);
  return clip ? clip->get_duration() : 0;
}

bool FdMenuIn::page_turn_done() const { return page_turn_duration(turn_state) <= float(Misc::get_time() - turn_start); }

void FdMenuIn::turn_page(u32 turn) {
  if (!game_config.food_menu_setting) {
    // turn_state has not been set on this path, so the kind of turn is handed over as an argument.
    end_page_turn(turn);
    return;
  }
  turn_state = turn;
  start_page_turn();
}

void FdMenuIn::start_page_turn() {
  if (turn_state < kBack || turn_state > kFromCover) return;
  if (!book_view || !book_actors || !page_model) {
    end_page_turn(turn_state);
    return;
  }
  const TurnRow& row = kTurns[turn_state];
  const i16 record = animation_res.loaded() ? animation_res.search(row.model) : 0;
  // The actor of an earlier turn goes before the model is loaded again, as it was made from that
  // model.
  release_page_actor();
  AnimDef* anim = record ? animation_res(record) : nullptr;
  if (anim) page_model->load("MODEL\\", row.model, 0, row.model, anim, 0);
  if (anim && page_model->model && page_model->model->main) {
    page_actor_slot = book_actors->add(page_model.get());
    page_actor = (*book_actors)[page_actor_slot];
  }
  if (page_actor) {
    page_actor->set_draw_callback(BaseView::preview_item_callback);
    // The actor gets a bare WorldObject as its owner, because the clip name below is looked up by
    // the owner and its type.
    page_owner = new (std::nothrow) WorldObject;
    if (!page_owner) err.out_of_memory();
    page_owner->set_type(u32(-1));
    page_actor->owner = page_owner;
    book_scene.add_actor(page_actor);
  }
  Camera3D camera;
  // The camera is read first, so the fields not set here keep their values. The distance follows
  // the screen height to hold the 3D page over the 2D book: 600 pixels give 724.2, 768 give about
  // 927.
  book_view->get_camera(&camera);
  camera.z = kTurnTargetZ;
  camera.h_dir = kTurnHeading;
  camera.v_dir = 0;
  camera.dist = float(screen_layout.height) * kTurnDistancePerPixel;
  book_view->set_camera(&camera);
  capture_turning_page();
  render_turning_page_back();
  if (page_actor && !page_actor->anim_def) page_actor->anim_def = anim;
  const char* clip = page_actor && page_actor->anim_def
                         ? animation_res.get_order_anim_name(page_turn_clip(turn_state), page_owner->owner_type(),
                                                             page_owner, page_actor->anim_def)
                         : nullptr;
  if (clip && page_actor->anim_def->find_clip(clip)) {
    turn_start = Misc::get_time();
    page_actor->play_animation(page_actor->anim_def, clip, turn_start, 0, 0, 0);
    return;
  }
  // Nothing to animate: the turn ends now, so the book takes input again.
  const u32 state = turn_state;
  release_page_actor();
  end_page_turn(state);
}

void FdMenuIn::capture_turning_page() {
  const u32 state = turn_state;
  // The book has to be drawn at rest for the picture, so the turn is hidden from draw and put back
  // right after.
  turn_state = kNoTurn;
  for (u8 layer : {u8(1), u8(2), u8(4)}) draw(layer, false);
  turn_state = state;
  // The batch must reach the render target before the copy below reads it.
  flush_2d();
  if (front_texture) front_texture->release();
  auto* front = new (std::nothrow) DynamicTexture;
  if (!front) err.out_of_memory();
  front_texture = front;
  if (!front->create(kFrontWidth, kFrontHeight, 1, 1)) return;
  IDirect3DDevice9* d = sys3d.device;
  IDirect3DSurface9 *target = nullptr, *level = top_level(front);
  if (d) d->GetRenderTarget(0, &target);
  const RECT area = page_area(kTurns[state].front_side);
  // The 272 by 360 page is stretched over the whole 512 by 1024 texture, so the model's texture
  // coordinates can span it fully.
  if (d && target && level) d->StretchRect(target, &area, level, nullptr, D3DTEXF_NONE);
  release_surface(level);
  release_surface(target);
  Plane* p = page_plane(page_actor);
  // Without a page actor the picture is made but has nothing to go on.
  if (!p) return;
  p->set_vertex_format(kUnlitFormat, nullptr);
  const i32 m = material_named(*p, kTurns[state].front_material);
  if (m < 0) return;
  p->materials[m].set_texture(0, front_texture);
  p->materials[m].shade_mode = kRenderMode;
  // The plane is marked as changed after its format and material were altered.
  p->invalidate(Plane::kChangedAll);
}

void FdMenuIn::render_turning_page_back() {
  const u32 state = turn_state;
  if (!back_texture || state < kBack || state > kFromCover) return;
  const TurnRow& row = kTurns[state];
  IDirect3DDevice9* d = sys3d.device;
  // The book view's viewport as it stands, put back after the drawing.
  VgaBuf *colour = book_view->colour_surface, *depth = book_view->depth_surface;
  const i32 vx1 = book_view->x1, vy1 = book_view->y1, vx2 = book_view->x2, vy2 = book_view->y2;
  IDirect3DSurface9 *saved = nullptr, *level = top_level(back_texture.get());
  if (d) d->GetRenderTarget(0, &saved);
  if (d && level) {
    d->SetRenderTarget(0, level);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 1.0f, 0);
  }
  const i32 p = current_page;
  // On the spread 5 and 6, turning back shows page 4, the right page of the spread before, and
  // turning forward shows page 7, the left page of the next. The cover turns lead to page 0 or 1.
  const i32 back_page = state == kBack ? p - 1 : state == kForward ? p + 2 : state == kToCover ? 0 : 1;
  draw_page_frame(back_page, 7);
  // The cover gets only its frame, as it has no page content.
  if (state != kToCover) draw_page(back_page, 7);
  flush_2d();
  // The page was drawn where it lies on the screen: crop it to the whole
  // texture.
  const RECT area = page_area(row.back_side);
  // Direct3D 9 cannot stretch a surface onto itself, so the page goes through a texture of its own
  // size and back, scaled up to fill the original.
  DynamicTexture crop;
  if (d && level && crop.create(u32(area.right - area.left), u32(area.bottom - area.top), 1, 1)) {
    IDirect3DSurface9* small = top_level(&crop);
    if (small) {
      d->SetRenderTarget(0, small);
      d->Clear(0, nullptr, D3DCLEAR_TARGET, kOpaqueBlack, 1.0f, 0);
      d->StretchRect(level, &area, small, nullptr, D3DTEXF_POINT);
      d->StretchRect(small, nullptr, level, nullptr, D3DTEXF_POINT);
    }
    release_surface(small);
  }
  // The old target comes back before the viewport, since SetRenderTarget resets the viewport to
  // the full size of the new target.
  if (d && saved) d->SetRenderTarget(0, saved);
  book_view->set_viewport(colour, depth, vx1, vy1, vx2, vy2);
  release_surface(level);
  release_surface(saved);

  Plane* plane = page_plane(page_actor);
  if (!plane) return;
  plane->set_vertex_format(kUnlitFormat, nullptr);
  const i32 m = material_named(*plane, row.back_material);
  if (m < 0) return;
  // Once per vertex, however many of the material's triangles share it;
  // an index past the vertex array is skipped.
  auto* vertices = plane->vertex_records<PlaneVertex4>();
  std::set<u16> raised;
  for (i32 t = 0; vertices && plane->triangles && plane->triangle_materials && t < plane->triangle_count; ++t) {
    if (plane->triangle_materials[t] != m) continue;
    for (i32 c = 0; c < 3; ++c) {
      const u16 v = plane->triangles[t * 3 + c];
      // insert reports true only the first time a vertex is met. Triangles 0, 1, 2 and 2, 1, 3
      // raise four vertices by 1 each, where a plain loop would raise 1 and 2 twice.
      if (v < plane->vertex_count && raised.insert(v).second) vertices[v].v += 1.0f;
    }
  }
  plane->materials[m].set_texture(0, back_texture.get());
  plane->materials[m].shade_mode = kRenderMode;
  plane->invalidate(Plane::kChangedAll);
}
