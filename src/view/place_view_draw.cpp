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
#include "view/scene_shadows.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "core/misc.h"
#include "view/view_owners.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

using SP = CityScreenPanel;
using C = ContestPanel;
using PS = PanelStage;
using PE = PlaceDrawEntry;

// pre_render passes over items of this type, so their actors get no per-frame update.
constexpr i16 kSkippedItemType = 122;
constexpr u8 kDecorShadowLevel = 10;
constexpr u32 kGroundShadowFlags = 0x20002;
constexpr float kGroundShadowLift = 1.0f;

// A step carries both a panel and a contest field, so each builder fills the one it does not use
// with that enum's count value. run_place_step reads only the field its entry calls for.
constexpr PlaceDrawStep panel_step_of(SP p, PS s = PS::draw) { return {PE::panel, p, C::count, s}; }
constexpr PlaceDrawStep contest_step_of(C c, PS s = PS::draw) { return {PE::contest, SP::count, c, s}; }
constexpr PlaceDrawStep own_step(PE e) { return {e, SP::count, C::count, PS::draw}; }

constexpr PlaceDrawStep kDialogs[] = {own_step(PE::dialogs)};
constexpr PlaceDrawStep kPanels[] = {
    panel_step_of(SP::buy_ingredients_panel),
    own_step(PE::cinematics),
    contest_step_of(C::registration),
    contest_step_of(C::cooking_stage),
    contest_step_of(C::score_board),
    contest_step_of(C::win_lose),
    contest_step_of(C::minigame1),
    contest_step_of(C::minigame2),
    contest_step_of(C::minigame3),
    contest_step_of(C::minigame4),
    contest_step_of(C::minigame5),
    contest_step_of(C::tile_game),
};
constexpr PlaceDrawStep kMenus[] = {panel_step_of(SP::option_menu), panel_step_of(SP::game_option_menu),
                                    panel_step_of(SP::game_option_ex)};
constexpr PlaceDrawStep kPlaceFirstPreviews[] = {
    panel_step_of(SP::buy_ingredients_panel, PS::preview),
    contest_step_of(C::registration, PS::preview),
    contest_step_of(C::cooking_stage, PS::preview),
};
constexpr PlaceDrawStep kOverlays[] = {
    contest_step_of(C::registration, PS::overlay),
    contest_step_of(C::registration, PS::overlay2),
    panel_step_of(SP::recipe_menu_interface),
    panel_step_of(SP::chef_assignment_panel),
    panel_step_of(SP::rt_popup_window),
    panel_step_of(SP::rt_popup_window2),
    contest_step_of(C::minigame1, PS::overlay),
    contest_step_of(C::minigame2, PS::overlay),
    contest_step_of(C::minigame3, PS::overlay),
    contest_step_of(C::minigame4, PS::overlay),
    contest_step_of(C::minigame5, PS::overlay),
    panel_step_of(SP::option_menu, PS::overlay),
};
constexpr PlaceDrawStep kPlaceSecondPreviews[] = {
    panel_step_of(SP::recipe_menu_interface, PS::preview),
    panel_step_of(SP::chef_assignment_panel, PS::preview),
};
constexpr PlaceDrawStep kThirdSteps[] = {
    panel_step_of(SP::recipe_menu_interface, PS::overlay),
    contest_step_of(C::cooking_stage, PS::overlay),
};
constexpr PlaceDrawStep kLastRecipeStep[] = {panel_step_of(SP::recipe_menu_interface, PS::preview2)};
constexpr PlaceDrawStep kTutorial[] = {panel_step_of(SP::tutorial_panel)};
constexpr PlaceDrawStep kHelp[] = {own_step(PE::help)};

// The table order is the drawing order, so later passes cover earlier ones. Each pass of 3D
// previews directly follows a pass that flushes, which puts the 2D content batched so far on
// screen before the previews are drawn over it. Dialogs and panels have no flush of their own and
// go out with the menus. The tutorial goes out with the help box.
constexpr PlaceDrawPass kPasses[] = {
    {PassLayers::all, kDialogs, false},       {PassLayers::layered, kPanels, false},
    {PassLayers::layered, kMenus, true},      {PassLayers::once, kPlaceFirstPreviews, false},
    {PassLayers::layered, kOverlays, true},   {PassLayers::once, kPlaceSecondPreviews, false},
    {PassLayers::layered, kThirdSteps, true}, {PassLayers::once, kLastRecipeStep, false},
    {PassLayers::layered, kTutorial, false},  {PassLayers::all, kHelp, true},
};

constexpr int kPlaceLayers[] = {1, 2, 4};
// The layers are bits, and 7 is 1 + 2 + 4: a step run with it draws all three layers in one call.
constexpr int kAllLayers = 7;

// When the batch cannot be drawn it is emptied instead. Otherwise this frame's entries would still
// be queued when the next frame adds its own.
void flush_place_2d() {
  if (view_2d.can_render())
    view_2d.render();
  else
    view_2d.clear_batch();
}

void run_place_step(const PlaceDrawStep& s, int layer) {
  switch (s.entry) {
    case PE::panel:
      panels_api().draw_city_panel(s.panel, s.stage, layer);
      return;
    case PE::contest:
      minigame_api().draw_contest_panel(s.contest, s.stage, layer);
      return;
    case PE::cinematics:
      cinematics_panel.dispatch_draw(u8(layer));
      return;
    case PE::dialogs:
      dialog_system.draw(u8(layer));
      return;
    case PE::help:
      help.draw(layer);
      return;
  }
}

}  // namespace

std::span<const PlaceDrawPass> place_draw_passes() { return kPasses; }

// The order is pre-render, 3D scene, brightness overlay, 2D passes, sound. The panels and the
// sound step run even when no 3D scene is drawn.
void PlaceView::render() {
  // With reorder set, render_ordered has the pre-render to do. The two tests are opposites, so the
  // items, units and decor are prepared by one of the two methods and not by both.
  if (view3d && !view3d->reorder) pre_render();
  // Under an opaque black cinematics layer the scene would not show.
  const bool shown = view3d && view3d->is_ready() && !cinematics_panel.covers_screen(Misc::get_time());
  if (shown && game_config.hdr_enabled) {
    hdr_effect.set_exposure(game_config.hdr_param1);
    hdr_effect.set_bright_pass_threshold(game_config.hdr_param2);
    hdr_effect.set_gaussian_scalar(game_config.hdr_param3, 1);
    hdr_effect.set_flag(game_config.hdr_sub_switch);
    hdr_effect.render(view3d, 0);
  } else if (shown) {
    // The shadow-map pass runs at quality level 0 whatever the player chose, and the setting is
    // put back straight after. The pre-render lies outside this bracket, so pre_render_decor still
    // tests the player's own level.
    const u32 quality = game_config.quality_level;
    game_config.quality_level = 0;
    view3d->render_with_shadow_maps(1);
    game_config.quality_level = quality;
  }
  // This cleanup does not depend on the scene having been drawn, so shadow geometry is not carried
  // into the next frame when a black cinematics layer hid this one.
  if (Scene* scene = get_scene()) {
    scene->set_overlay_plane(nullptr);
    if (scene->shadow_plane) scene->shadow_plane->clear_geometry();
  }
  place_actor_steps::draw_brightness_overlay(*this);
  for (const PlaceDrawPass& pass : kPasses) {
    switch (pass.layers) {
      case PassLayers::layered:
        // The layer is the outer loop: kMenus draws its three menus on layer 1, then all three on
        // layer 2, then on layer 4. Swapping the loops would let one menu's top layer fall under
        // the next menu's bottom layer.
        for (int layer : kPlaceLayers)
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

// Does the pre-render ahead of render() when the view is in reorder mode. The place's own
// pre-render comes first, so that the actors are up to date when the 3D view runs its pre-render.
void PlaceView::render_ordered() {
  if (!view3d || !view3d->reorder) return;
  pre_render();
  if (view3d->is_ready()) view3d->pre_render();
}

// Brings the shown place's actors up to date before a 3D pass. The place's lists count from 1,
// hence the loops from the count down to 1. Units come before decor, so a decor actor made here
// affects the units' standing height only from the next pre-render on.
void PlaceView::pre_render() {
  Place* p = get_place();
  if (!p) return;
  for (i32 i = p->item_count(); i >= 1; --i)
    if (Item* item = p->get_item2(i); item && item->item_type != kSkippedItemType)
      place_actor_steps::update_item(*this, *p, *item);
  for (i32 i = p->unit_count(); i >= 1; --i)
    if (Unit* u = unit_array[p->get_unit(i)]) prepare_unit(*u, *p);
  pre_render_decor(*p);
  place_actor_steps::prepare_particles(*this);
}

// The walking height is lent to the unit only while its actors are updated. Putting the old value
// back keeps the drawing from changing the unit's stored position.
void PlaceView::prepare_unit(Unit& u, Place& p) {
  const float own = u.f.pos_z;
  u.f.pos_z = unit_walk_z(u, p);
  place_actor_steps::update_unit(*this, u);
  u.f.pos_z = own;
}

void PlaceView::pre_render_decor(Place& p) {
  // The flat shadows made below are for quality level 0 only. At other levels this method just
  // makes the missing decor actors.
  const bool ground_shadows = game_config.quality_level == 0;
  for (i32 i = p.decor_count(); i >= 1; --i) {
    Decor* d = p.get_decor(i);
    if (!d || !d->info) continue;
    // A decor can keep a slot number whose actor is gone, so the slot is looked up as well as
    // tested for 0. In both cases a new actor is made.
    if (!d->actor || !view_actor_list[i32(d->actor)]) make_decor_actor(*d);
    Actor* a = d->actor ? view_actor_list[i32(d->actor)] : nullptr;
    const i32 kind = d->info->shadow;
    // The shadow kind counts from 1 up to the size of the shadow table, and 0 means no flat
    // shadow.
    if (!ground_shadows || !a || !a->visible || kind < 1 || kind > shadow_res.count() || !p.scene) continue;
    // The rectangle is centred on the decor and lifted by 1. A 40 by 20 shadow at (100, 200, 5)
    // spans (80, 190, 6) to (120, 210, 6).
    const float hw = d->info->shadow_width / 2, hd = d->info->shadow_height / 2;
    const Vector3 low{d->x - hw, d->y - hd, d->z + kGroundShadowLift};
    const Vector3 high{d->x + hw, d->y + hd, d->z + kGroundShadowLift};
    SceneShadows shadows(*p.scene);
    shadow_res.make_fake_shadow(shadows, 0, kind, low, high, ColorRGBA(255, 255, 255, 255), kGroundShadowFlags);
  }
}

void PlaceView::make_decor_actor(Decor& d) {
  ActorDef* model = d.info->get_model();
  // The decor's slot stays as it was when its model is not available, so the next pre-render tries
  // again.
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
  // The conditional covers the whole "or": a shadow kind or a non-zero first init byte is enough
  // to give 1.
  a->set_casts_shadow(d.info->shadow || d.info->init_bytes[0] ? 1 : 0);
  a->set_second_shadow_flag(d.info->init_bytes[1] ? 1 : 0);
  a->shadow_level = i8(kDecorShadowLevel);
  a->second_shadow_level = kDecorShadowLevel;
  if (SceneSector* sector = get_sector()) sector->add_actor(a);
  // Raises the epoch that unit_walk_z compares, so heights worked out without this actor are
  // computed again.
  decor_actors_changed();
}
