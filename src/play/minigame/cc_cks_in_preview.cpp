// The cooking stage's dish preview (its scene, view, lights and turning
// camera), the player's recipes that meet the round and the camera's
// return to the arena overview.
#include <algorithm>
#include <cstring>

#include "app/sys.h"
#include "core/camera3d.h"
#include "game/tables/recipe_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/manage/dish_preview.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/cam_man.h"
#include "view/place_view.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_chef.h"

namespace {

// Keeps a small 3D scene with the chosen dish, picks the player's recipes that fit the current
// round and brings the arena camera back to its wide view. show_recipe_model replaces the models
// in the scene, turn_preview moves the camera round them and render_preview draws the result once
// the view is ready. show_overview ties this to the rest of the panel: it starts the camera move,
// refreshes the dish and rebuilds the skill rows for the cooking chef.
constexpr float kPreviewPitch = 0.7853982f;
constexpr u32 kPlateEffect = 30;
// The arena overview that the stage run also takes.
constexpr float kOverviewX = 1410.07f, kOverviewY = 1436.85f, kOverviewZ = 123.15f;
constexpr float kOverviewHeading = -3.13965f, kOverviewPitch = 0.1912f, kOverviewDistance = 880.26f;

// The mesh's hardware buffers are made again from the changed materials.
void preview_rebuild_buffers(Actor* a) {
  // A missing actor, plane or vertex buffer is passed over, so callers can hand in the result of a
  // lookup unchecked.
  if (Plane* p = a ? a->plane : nullptr)
    if (p->vertex_buffer) p->on_device_event(0);
}

}  // namespace

// The pitch passed on is pi / 4, which is 45 degrees.
void CCcksIn::set_preview_lights() { dish_preview::reset_scene(preview_scene, kPreviewPitch); }

void CCcksIn::show_recipe_model(i16 res_id) {
  // The old models go before the id is checked, so an invalid id such as 0 empties the preview.
  // show_overview uses this when no recipe is chosen.
  dish_preview::remove(preview_actors.get(), preview_scene, dish_actor);
  dish_preview::remove(preview_actors.get(), preview_scene, plate_actor);
  if (!preview_actors || !recipe_res.has_id(res_id)) return;
  RecipeInfo& info = recipe_res[res_id];
  // The dish shows without a highlight, the plate with one.
  dish_actor = dish_preview::add_model(*preview_actors, preview_scene, info.get_model(0), ColorRGBA(0, 0, 0, 0), 0);
  preview_rebuild_buffers((*preview_actors)[dish_actor]);
  if (info.on_plate) {
    plate_actor = dish_preview::add_model(*preview_actors, preview_scene, dish_preview::plate_model(),
                                          ColorRGBA(255, 255, 255, 255), 25.0f);
    Actor* plate = (*preview_actors)[plate_actor];
    // The lit opaque mode that takes the highlight from the eye.
    if (Plane* p = plate ? plate->plane : nullptr)
      for (i32 m = 0; m < p->material_count; ++m) p->materials[m].effect = kPlateEffect;
    preview_rebuild_buffers(plate);
  }
}

void CCcksIn::clear_preview() {
  // Both models are taken out while the scene still holds its contents; only then is the scene
  // cleared.
  dish_preview::remove(preview_actors.get(), preview_scene, dish_actor);
  dish_preview::remove(preview_actors.get(), preview_scene, plate_actor);
  preview_scene.clear(nullptr);
}

void CCcksIn::render_preview() {
  if (is_visible() && preview_view && preview_view->is_ready()) preview_view->render(0);
}

void CCcksIn::turn_preview() {
  Actor* dish = preview_actors && dish_actor ? (*preview_actors)[dish_actor] : nullptr;
  if (!dish || !preview_view) return;
  Camera3D cam{};
  preview_view->get_camera(&cam);
  // The step follows the elapsed time, so the speed does not depend on the frame rate. A full turn
  // takes 2 pi times kTurnMsPerRadian milliseconds.
  cam.h_dir += float(sys.elapsed_ms) / kTurnMsPerRadian;
  BoundSphere sphere;
  dish->get_bounding_sphere(sphere, 0);
  // The camera aims at the height of the dish's bounding sphere, which keeps flat and tall dishes
  // centred alike.
  cam.z = sphere.center.z;
  preview_view->set_camera(&cam);
}

// ---- the eligible recipes ------------------------------------------------------------

void CCcksIn::build_recipe_list() {
  eligible_recipes.clear();
  const CookContRound* round = current_round();
  // Records are numbered from 1 and deleted ones are skipped. The walk runs downwards, and the
  // stable sort keeps that order among equals, so the higher record number comes first.
  for (i32 r = recipe_array.size(); r >= 1; --r) {
    if (recipe_array.is_deleted(r)) continue;
    const Recipe* recipe = recipe_array[r];
    if (!recipe || !recipe_res.has_id(recipe->catalogue_id)) continue;
    const RecipeInfo& info = recipe_res[recipe->catalogue_id];
    // A round that names a recipe accepts just that one. Otherwise type and class are tested
    // separately, and 0 sets no limit: type 2 with class 0 takes any recipe that has type 2 and a
    // valid main class.
    if (round && round->recipe) {
      if (recipe->catalogue_id != round->recipe) continue;
    } else {
      const i32 type = round ? round->recipe_type : 0, cls = round ? round->recipe_class : 0;
      if (type && !info.find_type(type)) continue;
      if (cls ? !info.find_class(cls) : !RecipeRes::is_valid_class(info.main_class())) continue;
    }
    eligible_recipes.push_back(u16(r));
  }
  std::stable_sort(eligible_recipes.begin(), eligible_recipes.end(),
                   [](u16 a, u16 b) { return compare_recipes(&a, &b) < 0; });
}

i32 CCcksIn::compare_recipes(const u16* a, const u16* b) {
  const Recipe* ra = recipe_array[*a];
  const Recipe* rb = recipe_array[*b];
  const i32 ia = ra ? ra->catalogue_id : 0, ib = rb ? rb->catalogue_id : 0;
  // Recipes without a catalogue entry sort last: a valid a and an invalid b give 0 - 1 = -1. Two
  // invalid ones count as equal, which keeps the order consistent for the sort.
  if (!recipe_res.has_id(ia) || !recipe_res.has_id(ib)) return i32(recipe_res.has_id(ib)) - i32(recipe_res.has_id(ia));
  const RecipeInfo& x = recipe_res[ia];
  const RecipeInfo& y = recipe_res[ib];
  // The default type decides first, then the name byte by byte, so capitals come before small
  // letters.
  if (x.default_type() != y.default_type()) return x.default_type() < y.default_type() ? -1 : 1;
  const i32 c = std::strcmp(x.name, y.name);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- the overview ---------------------------------------------------------------------

void CCcksIn::show_overview() {
  place_view.camera_follow_unit(0, 0, 0);
  if (View3D* v = place_view.view3d; v && place_view.cam_man) {
    Camera3D from{};
    v->get_camera(&from);
    // The target starts as a copy of the present camera, so fields not set below keep their values
    // through the move.
    Camera3D to = from;
    to.x = kOverviewX, to.y = kOverviewY, to.z = kOverviewZ;
    to.h_dir = kOverviewHeading, to.v_dir = kOverviewPitch, to.dist = kOverviewDistance;
    place_view.cam_man->start_move(from, to);
  }
  const Recipe* r = chosen_recipe();
  show_recipe_model(r ? i16(r->catalogue_id) : 0);
  CookCont* c = get_cook_cont();
  // If the cooking position has no chef, unit 0 is passed.
  UnitChef* chef = c ? c->get_chef(c->chef) : nullptr;
  build_skill_list(chef ? i16(chef->f.record_no) : 0);
}
