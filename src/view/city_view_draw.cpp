// The city view's drawing: the pre-render chain, the 3D scene plainly or
// through the HDR chain, then the panels in their fixed order of passes and
// layers, the hover help and the ambient sound.
#include "view/city_view_draw.h"

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "gfx/sys3d.h"
#include "game/demo_screen.h"
#include "game/help.h"
#include "mesh/plane.h"
#include "platform/gfx/d3d9.h"
#include "scene/hdr_effect.h"
#include "scene/light_sys.h"
#include "scene/render_target.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/dlg_sys.h"
#include "view/city_view.h"
#include "view/screen_overlay.h"
#include "world/city/city.h"
#include "audio/sound_man.h"

namespace {

using P = CityScreenPanel;
using S = PanelStage;
using E = DrawEntry;
using R = DrawRule;

// Queues the city view's panels from constexpr tables and puts them on screen around the 3D scene.
// A pass runs its table once for each layer, a preview row runs once on layer 0, and run_step
// turns each row into one call. CityView::render fixes the sequence: 3D scene first, then the
// passes, with the 2D batch flushed before each preview row and at the end. The pre-render chain
// must come before the scene; it runs from render_ordered when the view asks for reordering,
// otherwise from render itself.
constexpr DrawStep panel(P p, S s = S::draw, R r = R::always) { return {E::panel, p, s, r}; }
// P::count only fills the panel field: run_step reads the panel for E::panel rows alone.
constexpr DrawStep direct(E e) { return {e, P::count, S::draw, R::always}; }

// Row order is drawing order within a layer, so moving a row changes what is drawn after what.
// Some panels come back in a later pass with another stage, for parts that must follow the first
// previews.
constexpr DrawStep kFirstPass[] = {
    panel(P::main_menu),
    panel(P::select_campaign_panel),
    direct(E::cinematics),
    panel(P::sand_box_panel),
    panel(P::credits_screen),
    panel(P::mini_map),
    panel(P::option_menu),
    panel(P::top_menu_bar, S::draw, R::main_menu_hidden),
    panel(P::bot_menu_bar, S::draw, R::main_menu_hidden),
    panel(P::chef_panel, S::draw, R::while_open),
    panel(P::customer_panel),
    panel(P::performance_panel),
    panel(P::interior_panel),
    panel(P::win_lose_screen),
    panel(P::recipe_menu_interface),
    panel(P::food_menu_interface),
    direct(E::city_edit_menu),
    panel(P::restaurant_panel),
    panel(P::adventure_panel),
    panel(P::end_of_month_report),
    panel(P::recipe_research_report),
    panel(P::close_firm_panel),
    panel(P::tips_panel),
    panel(P::game_option_ex),
    panel(P::cook_cont_reg_panel),
    panel(P::report_panel),
    panel(P::report_management_panel),
    panel(P::report_list_panel),
    panel(P::report_report_panel),
    panel(P::report_goal_panel),
    panel(P::building_resturant_rename_panel),
    panel(P::building_resturant_building_detail_panel),
    panel(P::building_resturant_independent_panel),
    panel(P::building_resturant_franchise_panel),
    panel(P::upgrade_exterior_panel),
    panel(P::message_panel),
    panel(P::item_detail_panel),
    panel(P::perf_detail_panel),
    panel(P::buy_ingredients_panel),
    panel(P::offer_favor_food_panel),
    panel(P::customer_dialog_panel),
};

// Run after the first flush, so the panels' 2D from the first pass is already sent when these
// draw.
constexpr DrawStep kFirstPreviews[] = {
    panel(P::buy_ingredients_panel, S::preview),   panel(P::recipe_menu_interface, S::preview),
    panel(P::food_menu_interface, S::preview),     panel(P::interior_panel, S::preview),
    panel(P::customer_panel, S::preview),          panel(P::chef_panel, S::preview),
    panel(P::report_management_panel, S::preview), panel(P::upgrade_exterior_panel, S::preview),
    panel(P::item_detail_panel, S::preview),       panel(P::perf_detail_panel, S::preview),
    panel(P::sand_box_panel, S::preview),          panel(P::offer_favor_food_panel, S::preview),
    panel(P::customer_dialog_panel, S::preview),   panel(P::credits_screen, S::preview),
};

// Batched after the first previews, which lets these stages land over them. The sandbox panel has
// two rows because its second overlay follows the offer popup and the chef choice.
constexpr DrawStep kSecondPass[] = {
    panel(P::recipe_menu_interface, S::overlay),
    panel(P::food_menu_interface, S::popup),
    panel(P::beverage_panel),
    panel(P::chef_assignment_panel),
    panel(P::report_panel, S::overlay),
    panel(P::report_management_panel, S::popup),
    panel(P::report_report_panel, S::overlay),
    panel(P::report_goal_panel, S::overlay),
    panel(P::report_list_panel, S::overlay),
    panel(P::upgrade_exterior_panel, S::overlay),
    panel(P::item_detail_panel, S::overlay),
    panel(P::cook_cont_reg_panel, S::overlay),
    panel(P::sand_box_panel, S::overlay),
    panel(P::offer_favor_food_panel, S::popup),
    panel(P::customer_dialog_select_chef_panel),
    panel(P::sand_box_panel, S::overlay2),
    panel(P::game_option_menu),
    panel(P::win_lose_screen, S::overlay),
    panel(P::tips_panel, S::overlay),
    panel(P::credits_screen, S::overlay),
    panel(P::option_menu, S::overlay),
};

// Needs its own flush first, as the first row does: the second pass must be sent before these
// draw.
constexpr DrawStep kSecondPreviews[] = {
    panel(P::recipe_menu_interface, S::preview2),
    panel(P::chef_assignment_panel, S::preview),
};

// Comes after the last preview row, so no preview is drawn later than these popups and dialogs.
constexpr DrawStep kThirdPass[] = {
    panel(P::beverage_panel, S::popup),   panel(P::beverage_panel, S::popup2),   panel(P::rt_popup_window),
    panel(P::rt_popup_window2),           panel(P::sand_box_panel, S::overlay3), direct(E::dialogs),
    panel(P::top_menu_bar, S::drop_down),
};

// A pass of its own, so that these rows start on layer 1 only after the third pass has finished
// layer 4.
constexpr DrawStep kFourthPass[] = {
    panel(P::top_menu_bar, S::top_overlay),
    panel(P::tutorial_panel),
};

// Each layer is a separate bit; the 7 given to the hint bar and the help is all three together.
constexpr int kLayers[] = {1, 2, 4};

// Either way the batch is dealt with here: when it cannot be rendered it is dropped, so that old
// quads do not pile up into the next flush.
void flush_2d() {
  if (view_2d.can_render())
    view_2d.render();
  else
    view_2d.clear_batch();
}

// The rules are tested again on each layer, and only for panel rows; a direct entry runs whatever
// its rule says.
void run_step(const DrawStep& s, int layer) {
  PanelsApi& panels = panels_api();
  switch (s.entry) {
    case DrawEntry::panel:
      if (s.rule == DrawRule::main_menu_hidden && panel_seam().visible(panel_step::main_menu)) return;
      if (s.rule == DrawRule::while_open && !panels.city_panel_open(s.panel)) return;
      panels.draw_city_panel(s.panel, s.stage, layer);
      return;
    case DrawEntry::cinematics:
      place_view_seam().draw_cinematics(layer);
      return;
    case DrawEntry::city_edit_menu:
      return;
    case DrawEntry::dialogs:
      dialog_system.draw(u8(layer));
      return;
  }
}

// The layer is the outer loop: steps A and B run as A1, B1, A2, B2, A4, B4, so a low layer of B
// still comes before a higher layer of A.
void run_pass(std::span<const DrawStep> steps) {
  for (int layer : kLayers)
    for (const DrawStep& s : steps) run_step(s, layer);
}

void run_previews(std::span<const DrawStep> steps) {
  for (const DrawStep& s : steps) run_step(s, 0);
}

}  // namespace

// Passes count from 1, and any other number gives an empty span. The spans point at static tables,
// so they stay valid.
std::span<const DrawStep> city_draw_pass(int pass) {
  switch (pass) {
    case 1:
      return kFirstPass;
    case 2:
      return kSecondPass;
    case 3:
      return kThirdPass;
    case 4:
      return kFourthPass;
    default:
      return {};
  }
}

std::span<const DrawStep> city_preview_row(int row) {
  if (row == 1) return kFirstPreviews;
  if (row == 2) return kSecondPreviews;
  return {};
}

// A null city passes, since the view may have none; only a city without terrain is fatal.
void CityView::check_terrain(City* c) {
  if (c && !c->has_terrain()) err.fatal("Old terrain not supported");
}

// The same test with its own message, made after the pre-render step, so the text tells which
// point was reached.
void CityView::check_terrain_find(City* c) {
  if (c && !c->has_terrain()) err.fatal("OLD TERRAIN FIND");
}

// The order matters: interior sectors are built before pre_render and the interior meshes after
// it. The first depends on a floor being viewed, the second on a viewed firm.
void CityView::pre_render_chain() {
  City* c = get_city();
  check_terrain(c);
  if (get_floor()) build_interior_sectors();
  pre_render();
  play_item_sounds();
  check_terrain_find(c);
  if (get_viewed_firm()) build_interior_meshes();
  if (view3d) light_sys.update_sky(view3d);
  frame_prepared = 1;
}

// Does the chain early for a reordering view; render tests the same flag and then skips it, so the
// chain is not run twice in a frame.
void CityView::render_ordered() {
  if (view3d && view3d->reorder) {
    pre_render_chain();
    if (view3d->is_ready()) view3d->pre_render();
  }
}

void CityView::render_3d() {
  if (!view3d || !view3d->is_ready()) return;
  // Seen from outside, the ground fills most of the frame and the buildings
  // little of it: drawn first, it is filled while the rest is sent. That
  // pays only when much is sent after it (a busy street); with few draws the
  // driver would wait for the ground anyway, and the ground hidden under the
  // buildings, or inside a restaurant under the furniture, is rejected when
  // it comes last.
  constexpr u64 kBusyFrameDraws = 300;
  // Judged by the previous measured frame: 299 draws leave the ground last, 300 put it first. A
  // skipped 3D frame keeps the old count.
  view3d->ground_first = !get_floor() && last_3d_draws >= kBusyFrameDraws;
  // Inside, the storey's floor covers the ground under the building.
  view3d->interior_first = get_floor() ? interior_first : 0;
  // The device counter keeps running, so this frame's share is the difference taken after
  // rendering.
  const u64 draws_before = plat::gfx_stats(sys3d.device).draw_calls;
  if (game_config.hdr_enabled) {
    hdr_effect.set_exposure(game_config.hdr_param1);
    hdr_effect.set_bright_pass_threshold(game_config.hdr_param2);
    hdr_effect.set_gaussian_scalar(game_config.hdr_param3, 1);
    hdr_effect.set_flag(game_config.hdr_sub_switch);
    hdr_effect.render(view3d, 0);
  } else {
    view3d->render_frame(1);
  }
  // Both flags hold for this one render; cleared, they do not reach another use of the same view.
  view3d->ground_first = 0;
  view3d->interior_first = 0;
  last_3d_draws = plat::gfx_stats(sys3d.device).draw_calls - draws_before;
}

void CityView::render() {
  if (!view3d || !view3d->reorder) pre_render_chain();
  // Under an opaque black cinematics layer the scene would not show.
  if (!cinematics_panel.covers_screen(Misc::get_time())) render_3d();
  // The overlay marks and the blob shadows are laid again every frame.
  if (Scene* scene = get_scene()) {
    // Cleared after the scene is drawn, and also when the cinematics hid it, so marks do not build
    // up over hidden frames.
    if (scene->overlay_plane) scene->overlay_plane->clear_geometry();
    if (scene->shadow_plane) scene->shadow_plane->clear_geometry();
  }
  // Made on the first frame that wants the effects and kept afterwards, even while they are
  // switched off.
  if (game_config.target_effects && !render_target) {
    render_target = std::make_unique<RenderTarget>();
    render_target->init();
  }
  if (game_config.target_effects && render_target) render_target->rebuild_if_requested();
  // The view's own step between the 3D scene and the panels is empty.
  run_pass(kFirstPass);
  demo_screen.draw(0);
  if (hint_bar_allowed()) draw_hint_bar(7);
  // Sends the first pass, the demo screen and the hint bar before the 3D previews draw.
  flush_2d();
  run_previews(kFirstPreviews);
  run_pass(kSecondPass);
  flush_2d();
  run_previews(kSecondPreviews);
  run_pass(kThirdPass);
  run_pass(kFourthPass);
  help.draw(7);
  // One flush serves the third pass, the fourth pass and the help, as nothing 3D comes between
  // them.
  flush_2d();
  sound_man.update_sound_cityview();
  frame_prepared = 0;
}
