// The place view's drawing: the pre-render of the place's items, units and
// decor, the 3D pass plainly or through the HDR chain, then the panels in
// their passes and layers, the hover help and the ambient sound.
#include "view/place_view_draw.h"

#include "api/panels_api.h"
#include "audio/sound_man.h"
#include "core/game_config.h"
#include "game/help.h"
#include "game/tables/shadow_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/hdr_effect.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/dlg_sys.h"
#include "view/place.h"
#include "view/place_actor_steps.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "view/view_owners.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

using P = CityScreenPanel;
using C = ContestPanel;
using S = PanelStage;
using E = PlaceDrawEntry;

constexpr i16 kSkippedItemType = 122;
constexpr u8 kShadowYes = 10;
constexpr u32 kGroundShadowFlags = 0x20002;
constexpr float kGroundShadowLift = 1.0f;

constexpr PlaceDrawStep panel(P p, S s = S::draw) { return {E::panel, p, C::count, s}; }
constexpr PlaceDrawStep contest(C c, S s = S::draw) { return {E::contest, P::count, c, s}; }
constexpr PlaceDrawStep direct(E e) { return {e, P::count, C::count, S::draw}; }

constexpr PlaceDrawStep kDialogs[] = {direct(E::dialogs)};
constexpr PlaceDrawStep kPanels[] = {
    panel(P::buy_ingredients_panel), direct(E::cinematics),   contest(C::registration), contest(C::cooking_stage),
    contest(C::score_board),         contest(C::win_lose),    contest(C::minigame1),    contest(C::minigame2),
    contest(C::minigame3),           contest(C::minigame4),   contest(C::minigame5),    contest(C::tile_game),
};
constexpr PlaceDrawStep kMenus[] = {panel(P::option_menu), panel(P::game_option_menu), panel(P::game_option_ex)};
constexpr PlaceDrawStep kFirstPreviews[] = {
    panel(P::buy_ingredients_panel, S::preview),
    contest(C::registration, S::preview),
    contest(C::cooking_stage, S::preview),
};
constexpr PlaceDrawStep kOverlays[] = {
    contest(C::registration, S::overlay),
    contest(C::registration, S::overlay2),
    panel(P::recipe_menu_interface),
    panel(P::chef_assignment_panel),
    panel(P::rt_popup_window),
    panel(P::rt_popup_window2),
    contest(C::minigame1, S::overlay),
    contest(C::minigame2, S::overlay),
    contest(C::minigame3, S::overlay),
    contest(C::minigame4, S::overlay),
    contest(C::minigame5, S::overlay),
    panel(P::option_menu, S::overlay),
};
constexpr PlaceDrawStep kSecondPreviews[] = {
    panel(P::recipe_menu_interface, S::preview),
    panel(P::chef_assignment_panel, S::preview),
};
constexpr PlaceDrawStep kThirdSteps[] = {
    panel(P::recipe_menu_interface, S::overlay),
    contest(C::cooking_stage, S::overlay),
};
constexpr PlaceDrawStep kLastRecipeStep[] = {panel(P::recipe_menu_interface, S::preview2)};
constexpr PlaceDrawStep kTutorial[] = {panel(P::tutorial_panel)};
constexpr PlaceDrawStep kHelp[] = {direct(E::help)};

constexpr PlaceDrawPass kPasses[] = {
    {PassLayers::all, kDialogs, false},         {PassLayers::layered, kPanels, false},
    {PassLayers::layered, kMenus, true},        {PassLayers::once, kFirstPreviews, false},
    {PassLayers::layered, kOverlays, true},     {PassLayers::once, kSecondPreviews, false},
    {PassLayers::layered, kThirdSteps, true},   {PassLayers::once, kLastRecipeStep, false},
    {PassLayers::layered, kTutorial, false},    {PassLayers::all, kHelp, true},
};

constexpr int kLayers[] = {1, 2, 4};
constexpr int kAllLayers = 7;

void flush_place_2d() {
  if (view_2d.can_render())
    view_2d.render();
  else
    view_2d.clear_batch();
}

void run_place_step(const PlaceDrawStep& s, int layer) {
  switch (s.entry) {
    case E::panel:
      panels_api().draw_city_panel(s.panel, s.stage, layer);
      return;
    case E::contest:
      minigame_api().draw_contest_panel(s.contest, s.stage, layer);
      return;
    case E::cinematics:
      cinematics_panel.dispatch_draw(u8(layer));
      return;
    case E::dialogs:
      dialog_system.draw(u8(layer));
      return;
    case E::help:
      help.draw(layer);
      return;
  }
}

// The scene's fake-shadow mesh holds the decor's ground shadows.
class SceneShadows final : public ShadowHolder {
 public:
  explicit SceneShadows(Scene& scene) : scene_(scene) {}
  Plane* shadow_plane() override { return scene_.shadow_plane; }
  void attach_shadow_plane(Plane* plane) override { scene_.set_shadow_plane(plane); }

 private:
  Scene& scene_;
};

}  // namespace

std::span<const PlaceDrawPass> place_draw_passes() { return kPasses; }

void PlaceView::render() {
  if (view3d && !view3d->reorder) pre_render();
  if (view3d && game_config.hdr_enabled && view3d->is_ready()) {
    hdr_effect.set_exposure(game_config.hdr_param1);
    hdr_effect.set_bright_pass_threshold(game_config.hdr_param2);
    hdr_effect.set_gaussian_scalar(game_config.hdr_param3, 1);
    hdr_effect.set_flag(game_config.hdr_sub_switch);
    hdr_effect.render(view3d, 0);
  } else if (view3d && view3d->is_ready()) {
    const u32 quality = game_config.quality_level;
    game_config.quality_level = 0;
    view3d->render_with_shadow_maps(1);
    game_config.quality_level = quality;
  }
  if (Scene* scene = get_scene()) {
    scene->set_overlay_plane(nullptr);
    if (scene->shadow_plane) scene->shadow_plane->clear_geometry();
  }
  place_actor_steps::draw_brightness_overlay(*this);
  for (const PlaceDrawPass& pass : kPasses) {
    switch (pass.layers) {
      case PassLayers::layered:
        for (int layer : kLayers)
          for (const PlaceDrawStep& s : pass.steps) run_place_step(s, layer);
        break;
      case PassLayers::once:
        for (const PlaceDrawStep& s : pass.steps) run_place_step(s, 0);
        break;
      case PassLayers::all:
        for (const PlaceDrawStep& s : pass.steps) run_place_step(s, kAllLayers);
        break;
    }
    if (pass.flush_after) flush_place_2d();
  }
  sound_man.update_sound_placeview();
}

void PlaceView::render_ordered() {
  if (!view3d || !view3d->reorder) return;
  pre_render();
  if (view3d->is_ready()) view3d->pre_render();
}

void PlaceView::pre_render() {
  Place* p = get_place();
  if (!p) return;
  for (i32 i = p->item_count(); i >= 1; --i)
    if (Item* item = p->get_item2(i); item && item->item_type != kSkippedItemType)
      place_actor_steps::update_item(*this, *p, *item);
  for (i32 i = p->unit_count(); i >= 1; --i) {
    Unit* u = unit_array[p->get_unit(i)];
    if (!u) continue;
    const float own = u->f.pos_z;
    u->f.pos_z = unit_walk_z(*u, *p);
    place_actor_steps::update_unit(*this, *u);
    u->f.pos_z = own;
  }
  pre_render_decor(*p);
  place_actor_steps::prepare_particles(*this);
}

void PlaceView::pre_render_decor(Place& p) {
  const bool ground_shadows = game_config.quality_level == 0;
  for (i32 i = p.decor_count(); i >= 1; --i) {
    Decor* d = p.get_decor(i);
    if (!d || !d->info) continue;
    if (!d->actor || !view_actor_list[i32(d->actor)]) make_decor_actor(*d);
    Actor* a = d->actor ? view_actor_list[i32(d->actor)] : nullptr;
    const i32 kind = d->info->shadow;
    if (!ground_shadows || !a || !a->visible || kind < 1 || kind > shadow_res.count() || !p.scene) continue;
    const float hw = d->info->shadow_width / 2, hd = d->info->shadow_height / 2;
    const Vector3 low{d->x - hw, d->y - hd, d->z + kGroundShadowLift};
    const Vector3 high{d->x + hw, d->y + hd, d->z + kGroundShadowLift};
    SceneShadows shadows(*p.scene);
    shadow_res.make_fake_shadow(shadows, 0, kind, low, high, ColorRGBA(255, 255, 255, 255),
                                kGroundShadowFlags);
  }
}

void PlaceView::make_decor_actor(Decor& d) {
  ActorDef* model = d.info->get_model();
  if (!model) return;
  const i32 slot = view_actor_list.add(model);
  Actor* a = view_actor_list[slot];
  a->set_draw_callback(preview_item_callback);
  a->owner = &d;
  d.type_word = kOwnerDecor;
  d.actor = u32(slot);
  a->set_position_xyz(d.x, d.y, d.z);
  a->set_heading(d.get_angle_x());
  a->set_scale(d.scale);
  a->set_casts_shadow(d.info->shadow || d.info->init_bytes[0] ? 1 : 0);
  a->set_second_shadow_flag(d.info->init_bytes[1] ? 1 : 0);
  a->shadow_level = i8(kShadowYes);
  a->second_shadow_level = kShadowYes;
  if (SceneSector* sector = get_sector()) sector->add_actor(a);
  decor_actors_changed();
}
