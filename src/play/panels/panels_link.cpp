/*
 * Turns requests for the game's panels, which arrive as enum values or step numbers, into calls on
 * the global panel objects and their bitmap sets. A panel is made by load, then driven by the
 * update, draw, input and query calls, closed or hidden when it leaves the screen, and given up by
 * release. Panels built on Panel2D are found by a lookup and handled through that base; the bars,
 * the map, the books and other classes of their own need a branch in each method. Since panels are
 * shared globals, a field set through one call is what the next call sees.
 */
#include "play/panels/panels_link.h"

#include "core/screen_mode.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/messag_in.h"
#include "play/panels/bars/screen_fade.h"
#include "play/panels/bars/tips_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/bingre_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/recipe_research_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/music_volume_steps.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/menus/win_los_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/reports/repo_repo.h"
#include "play/panels/reports/rest_pane.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "play/panels/people/cust4_dlg.h"
#include "play/minigame/cc_mgame.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/cust4_sel.h"
#include "play/panels/manage/offer_fd.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_in.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cc_panels.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"

namespace {

using P = CityScreenPanel;

// The panel of a city screen entry; null for an entry that is no Panel2D
// (the bars, the map and the like answer in their own cases).
Panel2D* panel_of(P p) {
  // The lookup lets the draw, input, visibility and rectangle methods treat these panels alike
  // through Panel2D. A new Panel2D panel needs a case here; without one it gets no draw stage, no
  // input and no rectangle and counts as not visible, unless those methods name it themselves.
  switch (p) {
    case P::main_menu:
      return &main_menu;
    case P::select_campaign_panel:
      return &select_campaign_panel;
    case P::sand_box_panel:
      return &sand_box_panel;
    case P::option_menu:
      return &option_menu;
    case P::close_firm_panel:
      return &close_firm_panel;
    case P::credits_screen:
      return &credits_screen;
    case P::report_panel:
      return &report_panel;
    case P::report_report_panel:
      return &report_report_panel;
    case P::report_goal_panel:
      return &report_goal_panel;
    case P::report_management_panel:
      return &report_management_panel;
    case P::report_list_panel:
      return &report_list_panel;
    case P::building_resturant_building_detail_panel:
      return &building_resturant_building_detail_panel;
    case P::building_resturant_independent_panel:
      return &building_resturant_independent_panel;
    case P::building_resturant_rename_panel:
      return &building_resturant_rename_panel;
    case P::interior_panel:
      return &interior_panel;
    case P::end_of_month_report:
      return &end_of_month_report;
    case P::win_lose_screen:
      return &win_lose_screen;
    case P::beverage_panel:
      return &beverage_panel;
    case P::message_panel:
      return &message_panel;
    case P::buy_ingredients_panel:
      return &buy_ingredients_panel;
    case P::tips_panel:
      return &tips_panel;
    case P::tutorial_panel:
      return &tutorial_panel;
    case P::item_detail_panel:
      return &item_detail_panel;
    case P::recipe_research_report:
      return &recipe_research_report;
    case P::upgrade_exterior_panel:
      return &upgrade_exterior_panel;
    case P::game_option_ex:
      return &game_option_ex;
    case P::customer_dialog_panel:
      return &customer_dialog_panel;
    case P::chef_assignment_panel:
      return &chef_assignment_panel;
    case P::offer_favor_food_panel:
      return &offer_favor_food_panel;
    case P::customer_dialog_select_chef_panel:
      return &customer_dialog_select_chef_panel;
    case P::perf_detail_panel:
      return &perf_detail_panel;
    case P::performance_panel:
      return &performance_panel;
    case P::cook_cont_reg_panel:
      return &cook_cont_reg_panel;
    // Callers test for null before use, so an entry without a Panel2D draws nothing and answers
    // false.
    default:
      return nullptr;
  }
}

// The same lookup for the step numbers of ShellPanelsLink, which are plain ints and not
// CityScreenPanel values. It serves ShellPanelsLink::visible, and through that hide: a step that
// yields null here and has no branch in visible counts as not visible, so hide leaves it alone. A
// panel added to panel_of needs its case here too if it is to be hidden by step.
Panel2D* panel_of_step(int step) {
  switch (step) {
    case panel_step::main_menu:
      return &main_menu;
    case panel_step::select_campaign_panel:
      return &select_campaign_panel;
    case panel_step::sand_box_panel:
      return &sand_box_panel;
    case panel_step::option_menu:
      return &option_menu;
    case panel_step::close_firm_panel:
      return &close_firm_panel;
    case panel_step::credits_screen:
      return &credits_screen;
    case panel_step::report_panel:
      return &report_panel;
    case panel_step::report_report_panel:
      return &report_report_panel;
    case panel_step::report_goal_panel:
      return &report_goal_panel;
    case panel_step::report_management_panel:
      return &report_management_panel;
    case panel_step::report_list_panel:
      return &report_list_panel;
    case panel_step::building_resturant_building_detail_panel:
      return &building_resturant_building_detail_panel;
    case panel_step::building_resturant_independent_panel:
      return &building_resturant_independent_panel;
    case panel_step::building_resturant_rename_panel:
      return &building_resturant_rename_panel;
    case panel_step::interior_panel:
      return &interior_panel;
    case panel_step::end_of_month_report:
      return &end_of_month_report;
    case panel_step::win_lose_screen:
      return &win_lose_screen;
    case panel_step::beverage_panel:
      return &beverage_panel;
    case panel_step::message_panel:
      return &message_panel;
    case panel_step::buy_ingredients_panel:
      return &buy_ingredients_panel;
    case panel_step::tips_panel:
      return &tips_panel;
    case panel_step::tutorial_panel:
      return &tutorial_panel;
    case panel_step::item_detail_panel:
      return &item_detail_panel;
    case panel_step::recipe_research_report:
      return &recipe_research_report;
    case panel_step::upgrade_exterior_panel:
      return &upgrade_exterior_panel;
    case panel_step::customer_dialog_panel:
      return &customer_dialog_panel;
    case panel_step::chef_assignment_panel:
      return &chef_assignment_panel;
    case panel_step::offer_favor_food_panel:
      return &offer_favor_food_panel;
    case panel_step::customer_dialog_select_chef_panel:
      return &customer_dialog_select_chef_panel;
    case panel_step::perf_detail_panel:
      return &perf_detail_panel;
    case panel_step::performance_panel:
      return &performance_panel;
    case panel_step::cook_cont_reg_panel:
      return &cook_cont_reg_panel;
    default:
      return nullptr;
  }
}

}  // namespace

// ---- PanelsLink ------------------------------------------------------------------

void PanelsLink::load(ResStep step) {
  // The screen size is read at each call, so a panel sized or placed from w and h keeps the old
  // measure until it is loaded again after a change of resolution.
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  switch (step) {
    // GameOptionVideo::rebuilding must therefore be set before the title is loaded again. With a
    // layout of 1024 × 768, a first load opens it at 800 × 600 and a rebuild at 1024 × 768.
    case ResStep::main_menu:
      // Made again after a change of resolution, the title fills the screen.
      if (GameOptionVideo::rebuilding)
        main_menu.open(0, 0, w, h, 1, 1, 1);
      else
        main_menu.open(0, 0, 800, 600, 1, 1, 1);
      return;
    case ResStep::game_option_ex:
      // The Panel2D:: qualifier picks the seven-argument open of the base. The class has an open
      // of its own that takes one argument, used by city_panel_op to bring the window up, and a
      // derived open hides the base's overloads. The same holds for other panels below whose own
      // open is called elsewhere in this code.
      game_option_ex.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::option_menu:
      // Anchored to the lower right corner with fixed margins: 345 − 307 leaves 38 pixels at the
      // right and 312 − 256 leaves 56 below. On 800 × 600 the corner is (455, 288), and 455 + 307
      // = 762, 288 + 256 = 544.
      option_menu.open(i16(w - 345), i16(h - 312), 307, 256, 0, 1, 0);
      return;
    case ResStep::select_campaign_panel:
      select_campaign_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::sand_box_panel:
      sand_box_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    // Classes outside Panel2D have their own pairs of calls: init here goes with deinit in release
    // for this bar and the chef, customer and adventure panels, init with release for the top bar
    // and the restaurant panel, and create with destroy for the map, the option menu and the two
    // books.
    case ResStep::bot_menu_bar:
      bot_menu_bar.init();
      return;
    case ResStep::top_menu_bar:
      top_menu_bar.init();
      return;
    // This panel and the three building panels open at the same corner, (8, 32), with fixed sizes,
    // so their place does not depend on the resolution.
    case ResStep::close_firm_panel:
      close_firm_panel.Panel2D::open(8, 32, 239, 159, 0, 1, 0);
      return;
    case ResStep::credits_screen:
      credits_screen.Panel2D::open(0, 0, i16(w - 1), i16(h - 1), 0, 1, 0);
      return;
    case ResStep::report_panel:
      // Centred on the screen. The integer division drops a half, so an odd remainder puts the
      // extra pixel at the right or below: 201 spare pixels give 100 at the left and 101 at the
      // right. The beverage panel is centred in the same way.
      report_panel.Panel2D::open(i16((w - RepoIn::kWidth) / 2), i16((h - RepoIn::kHeight) / 2), RepoIn::kWidth,
                                 RepoIn::kHeight, 0, 1, 0);
      return;
    case ResStep::report_report_panel:
      report_report_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::report_goal_panel:
      report_goal_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::report_management_panel:
      report_management_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::report_list_panel:
      report_list_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::mini_map:
      mini_map.create();
      return;
    case ResStep::chef_panel:
      chef_panel.init();
      return;
    case ResStep::customer_panel:
      customer_panel.init();
      return;
    case ResStep::restaurant_panel:
      restaurant_panel.init();
      return;
    case ResStep::building_resturant_building_detail_panel:
      building_resturant_building_detail_panel.Panel2D::open(8, 32, 344, 407, 0, 1, 0);
      return;
    case ResStep::building_resturant_independent_panel:
      building_resturant_independent_panel.Panel2D::open(8, 32, 385, 311, 0, 1, 0);
      return;
    case ResStep::building_resturant_rename_panel:
      building_resturant_rename_panel.Panel2D::open(8, 32, 239, 175, 0, 1, 0);
      return;
    case ResStep::game_option_menu:
      game_option_menu.create();
      return;
    case ResStep::food_menu_interface:
      food_menu_interface.create();
      return;
    case ResStep::recipe_menu_interface:
      recipe_menu_interface.create();
      return;
    case ResStep::supplier_panel:
      supplier_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::message_panel:
      message_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::adventure_panel:
      adventure_panel.init();
      return;
    case ResStep::buy_ingredients_panel:
      buy_ingredients_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::tips_panel:
      tips_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::tutorial_panel:
      tutorial_panel.Panel2D::open(TutorIn::kInitX, TutorIn::kInitY, TutorIn::kInitSize, TutorIn::kInitSize, 0, 1, 0);
      return;
    case ResStep::beverage_panel:
      beverage_panel.Panel2D::open(i16((w - BeverIn::kWidth) / 2), i16((h - BeverIn::kHeight) / 2), BeverIn::kWidth,
                                   BeverIn::kHeight, 0, 1, 0);
      return;
    case ResStep::interior_panel:
      // Place and size come from the screen layout and not from constants, so the layout must hold
      // the values of the current resolution before this step is loaded.
      interior_panel.Panel2D::open(i16(screen_layout.build_panel_pos[0]), i16(screen_layout.build_panel_pos[1]),
                                   i16(screen_layout.build_panel_size[0]), i16(screen_layout.build_panel_size[1]), 0, 1,
                                   0);
      return;
    case ResStep::end_of_month_report:
      end_of_month_report.Panel2D::open(-1, -1, 0, 0, 1, 1, 1);
      return;
    case ResStep::win_lose_screen:
      // Makes the page over the whole screen without choosing what it shows.
      // WinLosIn::open(result, mode) does that later, called from show_win_lose; as it hides the
      // base's open by name, the qualifier is needed here.
      win_lose_screen.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::item_detail_panel:
      item_detail_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::recipe_research_report:
      recipe_research_report.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::upgrade_exterior_panel:
      upgrade_exterior_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::customer_dialog_panel:
      customer_dialog_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::chef_assignment_panel:
      chef_assignment_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::offer_favor_food_panel:
      offer_favor_food_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::customer_dialog_select_chef_panel:
      customer_dialog_select_chef_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::perf_detail_panel:
      perf_detail_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    case ResStep::performance_panel:
      performance_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
      return;
    // A step without a panel in this switch is passed over silently, so a caller can run through
    // its whole list of steps.
    default:
      return;
  }
}

// The counterpart of load: a step handled there has its case here, and a new panel needs both.
// Most cases call Panel2D::close by its qualified name, because a panel's own close may just take
// the page off the screen and leave it loaded for the next opening.
void PanelsLink::release(ResStep step) {
  switch (step) {
    case ResStep::main_menu:
      main_menu.close();
      return;
    case ResStep::game_option_ex:
      game_option_ex.Panel2D::close();
      return;
    case ResStep::option_menu:
      // The option menu, like the main menu and the interior panel, leaves the screen through hide
      // elsewhere in this code. Its plain close is called just here, as the release.
      option_menu.close();
      return;
    case ResStep::select_campaign_panel:
      // The panel's own close hides the page; this one releases it.
      select_campaign_panel.Panel2D::close();
      return;
    case ResStep::sand_box_panel:
      sand_box_panel.Panel2D::close();
      return;
    // These classes have no Panel2D::close to call, so each is undone by the partner of the call
    // that made it in load.
    case ResStep::bot_menu_bar:
      bot_menu_bar.deinit();
      return;
    case ResStep::top_menu_bar:
      top_menu_bar.release();
      return;
    case ResStep::close_firm_panel:
      close_firm_panel.Panel2D::close();
      return;
    case ResStep::credits_screen:
      credits_screen.Panel2D::close();
      return;
    case ResStep::report_panel:
      report_panel.Panel2D::close();
      return;
    case ResStep::report_list_panel:
      report_list_panel.Panel2D::close();
      return;
    case ResStep::report_report_panel:
      report_report_panel.Panel2D::close();
      return;
    case ResStep::report_goal_panel:
      report_goal_panel.Panel2D::close();
      return;
    case ResStep::report_management_panel:
      report_management_panel.Panel2D::close();
      return;
    case ResStep::mini_map:
      mini_map.destroy();
      return;
    case ResStep::chef_panel:
      chef_panel.deinit();
      return;
    case ResStep::customer_panel:
      customer_panel.deinit();
      return;
    case ResStep::restaurant_panel:
      restaurant_panel.release();
      return;
    case ResStep::building_resturant_building_detail_panel:
      building_resturant_building_detail_panel.Panel2D::close();
      return;
    case ResStep::building_resturant_independent_panel:
      building_resturant_independent_panel.Panel2D::close();
      return;
    case ResStep::building_resturant_rename_panel:
      building_resturant_rename_panel.Panel2D::close();
      return;
    case ResStep::game_option_menu:
      game_option_menu.destroy();
      return;
    case ResStep::interior_panel:
      // Not to be mixed up with hide, which close_city_panel and ShellPanelsLink::hide use to take
      // this panel off the screen while keeping it loaded.
      interior_panel.close();
      return;
    case ResStep::recipe_menu_interface:
      recipe_menu_interface.destroy();
      return;
    case ResStep::message_panel:
      message_panel.Panel2D::close();
      return;
    case ResStep::adventure_panel:
      adventure_panel.deinit();
      return;
    case ResStep::buy_ingredients_panel:
      buy_ingredients_panel.Panel2D::close();
      return;
    case ResStep::tips_panel:
      tips_panel.Panel2D::close();
      return;
    case ResStep::tutorial_panel:
      tutorial_panel.Panel2D::close();
      return;
    case ResStep::supplier_panel:
      // Two closes in a fixed order: the supplier panel's own runs first, while the base panel
      // still exists, then the base's releases it. With the order turned round, the panel's own
      // close would work on a panel already given up.
      supplier_panel.close();
      supplier_panel.Panel2D::close();
      return;
    case ResStep::food_menu_interface:
      food_menu_interface.destroy();
      return;
    case ResStep::end_of_month_report:
      end_of_month_report.Panel2D::close();
      return;
    case ResStep::win_lose_screen:
      win_lose_screen.Panel2D::close();
      return;
    case ResStep::beverage_panel:
      beverage_panel.Panel2D::close();
      return;
    case ResStep::item_detail_panel:
      item_detail_panel.Panel2D::close();
      return;
    case ResStep::recipe_research_report:
      recipe_research_report.Panel2D::close();
      return;
    case ResStep::upgrade_exterior_panel:
      upgrade_exterior_panel.Panel2D::close();
      return;
    case ResStep::customer_dialog_panel:
      customer_dialog_panel.Panel2D::close();
      return;
    case ResStep::chef_assignment_panel:
      chef_assignment_panel.Panel2D::close();
      return;
    case ResStep::offer_favor_food_panel:
      offer_favor_food_panel.Panel2D::close();
      return;
    case ResStep::customer_dialog_select_chef_panel:
      customer_dialog_select_chef_panel.Panel2D::close();
      return;
    case ResStep::perf_detail_panel:
      perf_detail_panel.Panel2D::close();
      return;
    case ResStep::performance_panel:
      performance_panel.Panel2D::close();
      return;
    default:
      return;
  }
}

// Maps a bitmap step to the address of a global bitmap set. The set stays owned by its global, so
// a caller must not delete it, and the address stays good for the whole run. The steps name sets
// and not panels: several belong to previews or lists, such as recipe_preview_res and
// chef_hire_list_res, and have no panel of that name in load.
BmpRes* PanelsLink::bitmap_set(BmpStep step) {
  switch (step) {
    case BmpStep::main_menu_res:
      return &main_menu_res;
    case BmpStep::select_campaign_panel_res:
      return &select_campaign_panel_res;
    case BmpStep::sand_box_panel_res:
      return &sand_box_panel_res;
    case BmpStep::option_menu_res:
      return &option_menu_res;
    case BmpStep::bottom_bar_res:
      return &bottom_bar_res;
    case BmpStep::top_bar_res:
      return &top_bar_res;
    case BmpStep::close_panel_res:
      return &close_panel_res;
    case BmpStep::credits_screen_res:
      return &credits_screen_res;
    case BmpStep::report_panel_res:
      return &report_panel_res;
    case BmpStep::report_report_res:
      return &report_report_res;
    case BmpStep::report_goal_res:
      return &report_goal_res;
    case BmpStep::report_management_res:
      return &report_management_res;
    case BmpStep::report_list_res:
      return &report_list_res;
    case BmpStep::mini_map_res:
      return &mini_map_res;
    case BmpStep::chef_panel_res:
      return &chef_panel_res;
    case BmpStep::customer_panel_res:
      return &customer_panel_res;
    case BmpStep::beverage_preview_res:
      return &beverage_preview_res;
    case BmpStep::restaurant_panel_res:
      return &restaurant_panel_res;
    case BmpStep::chef_hire_list_res:
      return &chef_hire_list_res;
    case BmpStep::chef_face_res:
      return &chef_face_res;
    case BmpStep::ingredient_preview_res:
      return &ingredient_preview_res;
    case BmpStep::recipe_preview_res:
      return &recipe_preview_res;
    case BmpStep::recipe_menu_res:
      return &recipe_menu_res;
    case BmpStep::supplier_panel_res:
      return &supplier_panel_res;
    case BmpStep::message_panel_res:
      return &message_panel_res;
    case BmpStep::adventure_panel_res:
      return &adventure_panel_res;
    case BmpStep::buy_ingredients_panel_res:
      return &buy_ingredients_panel_res;
    case BmpStep::tips_panel_res:
      return &tips_panel_res;
    case BmpStep::tutorial_panel_res:
      return &tutorial_panel_res;
    case BmpStep::performance_panel_res:
      return &performance_panel_res;
    case BmpStep::mysterious_item_preview_res:
      return &mysterious_item_preview_res;
    case BmpStep::building_resturant_build_detail_res:
      return &building_resturant_build_detail_res;
    case BmpStep::building_resturant_independent_res:
      return &building_resturant_independent_res;
    case BmpStep::building_resturant_rename_rt_res:
      return &building_resturant_rename_rt_res;
    case BmpStep::game_option_res:
      return &game_option_res;
    case BmpStep::game_option_ex_res:
      return &game_option_ex_res;
    // interior_build_bitmaps hands out this same set, so both ways reach one object and a change
    // made through either is seen by the other.
    case BmpStep::interior_panel_res:
      return &interior_panel_res;
    case BmpStep::food_menu_res:
      return &food_menu_res;
    case BmpStep::end_of_month_report_res:
      return &end_of_month_report_res;
    case BmpStep::win_lose_screen_res:
      return &win_lose_screen_res;
    case BmpStep::beverage_panel_res:
      return &beverage_panel_res;
    case BmpStep::item_detail_panel_res:
      return &item_detail_panel_res;
    case BmpStep::upgrade_exterior_panel_res:
      return &upgrade_exterior_panel_res;
    case BmpStep::customer_dialog_res:
      return &customer_dialog_res;
    case BmpStep::customer_select_chef_res:
      return &customer_select_chef_res;
    case BmpStep::chef_assignment_res:
      return &chef_assignment_res;
    case BmpStep::offer_favor_food_panel_res:
      return &offer_favor_food_panel_res;
    // An unknown step gives null, which the caller has to test before using the set.
    default:
      return nullptr;
  }
}

// Asks for a repaint after the messages have changed. A hidden panel is left alone, so this can be
// called at any time without bringing the panel up.
void PanelsLink::refresh_message_panel() {
  if (message_panel.is_visible()) message_panel.invalidate();
}

// prepare goes before show, so what it sets up is in place when the report appears.
void PanelsLink::open_end_month_report() {
  end_of_month_report.prepare();
  end_of_month_report.show();
}

// Runs the class's own two-argument open and not the Panel2D::open of load. The first value tells
// win from loss or month progress, the second the full page from the pop-up, so the two must fit
// each other: a result of 1 or −1 goes with mode 1, 0 with mode 2.
void PanelsLink::show_win_lose(int result, int mode) { win_lose_screen.open(result, mode); }

// The bitmaps are loaded first, so the title has its pictures by the time show brings it up.
void PanelsLink::show_main_menu() {
  main_menu.load_bitmaps();
  main_menu.show();
}

void PanelsLink::hide_main_menu() { main_menu.hide(); }

void PanelsLink::open_credits() { credits_screen.open(); }

void PanelsLink::save_title_view(u16 distance, u8 switch_byte) { main_menu.save_view(distance, switch_byte); }

// Shows or hides the two bars as a pair. They are separate objects with separate flags, which
// city_panel_visible reads as shown for the bottom bar and visible for the top bar, so changing
// one bar directly lets them drift apart.
void PanelsLink::set_menu_bars_visible(bool visible) {
  if (visible) {
    bot_menu_bar.show();
    top_menu_bar.show();
  } else {
    bot_menu_bar.hide();
    top_menu_bar.hide();
  }
}

// The pause flag comes in as a number and any value but 0 counts as true: 1, 2 and −1 all force
// the pause.
void PanelsLink::set_game_speed(i32 level, i32 force_pause) { bot_menu_bar.set_game_speed(level, force_pause != 0); }
void PanelsLink::keep_speed_level(i16 speed) { bot_menu_bar.keep_speed_level(speed); }
// The kept level lives in the bottom bar itself, so this reads it whether the bar is shown or
// hidden.
i32 PanelsLink::kept_speed_level() { return bot_menu_bar.saved_speed_level; }

// Draws one stage of one panel. Branches that test the panel alone end the call for any stage, so
// stages without a line there draw nothing. Branches that test panel and stage together take just
// that extra stage and let the draw stage run on to the common code at the end. A Panel2D panel
// with an extra stage needs the second form, or its normal picture is never painted. The layer is
// mostly narrowed to u8, so it must lie within 0 to 255.
void PanelsLink::draw_city_panel(CityScreenPanel panel, PanelStage stage, int layer) {
  if (panel == P::bot_menu_bar) {
    if (stage == PanelStage::draw) bot_menu_bar.draw(u8(layer));
    return;
  }
  if (panel == P::mini_map) {
    if (stage == PanelStage::draw) mini_map.draw(u8(layer));
    return;
  }
  // The bar is painted in three parts, the strip, its drop-down lists and the level-up notice,
  // each with a stage of its own, so the caller can paint other panels between them and keep the
  // lists and the notice on top.
  if (panel == P::top_menu_bar) {
    if (stage == PanelStage::draw) top_menu_bar.draw(u8(layer));
    if (stage == PanelStage::drop_down) top_menu_bar.draw_lists(u8(layer));
    if (stage == PanelStage::top_overlay) top_menu_bar.draw_level_up_notice(u8(layer));
    return;
  }
  if (panel == P::chef_panel) {
    // The open test stands here for the drawing alone; the preview line below must not be put
    // under it.
    if (stage == PanelStage::draw && chef_panel.is_open()) chef_panel.draw(layer);
    // Every frame, open or not: a closed panel renders its empty scene.
    if (stage == PanelStage::preview) chef_panel.render_preview();
    return;
  }
  if (panel == P::game_option_menu) {
    if (stage == PanelStage::draw) game_option_menu.draw(u8(layer));
    return;
  }
  if (panel == P::restaurant_panel) {
    if (stage == PanelStage::draw) restaurant_panel.draw(u8(layer));
    return;
  }
  // Takes the pop-ups alone. The menu itself comes through the draw stage, which fails this test
  // and reaches dispatch_draw at the end.
  if (panel == P::option_menu && stage == PanelStage::overlay) {
    option_menu.paint_popups(u8(layer));
    return;
  }
  // Here the test is turned round: all stages but draw end in this branch, and draw goes on to the
  // common code. The preview, the arrows and the two lists each have their own stage, so a list
  // can be painted after the arrows it covers.
  if (panel == P::sand_box_panel && stage != PanelStage::draw) {
    if (stage == PanelStage::preview) sand_box_panel.render_preview();
    if (stage == PanelStage::overlay) sand_box_panel.draw_choice_arrows(u8(layer));
    if (stage == PanelStage::overlay2) sand_box_panel.draw_type_list(u8(layer));
    if (stage == PanelStage::overlay3) sand_box_panel.draw_name_list(u8(layer));
    return;
  }
  if (panel == P::credits_screen && stage == PanelStage::preview) {
    credits_screen.render_models();
    return;
  }
  if (panel == P::credits_screen && stage == PanelStage::overlay) {
    credits_screen.draw_overlay(u8(layer));
    return;
  }
  // The list is painted as an overlay, apart from the window, so that it can lie over the report
  // page, which is a panel of its own with its own draw stage.
  if (panel == P::report_panel && stage == PanelStage::overlay) {
    report_panel.draw_list(u8(layer));
    return;
  }
  if (panel == P::report_report_panel && stage == PanelStage::overlay) {
    report_report_panel.draw_period_list(u8(layer));
    return;
  }
  if (panel == P::adventure_panel) {
    if (stage == PanelStage::draw) adventure_panel.draw(u8(layer));
    return;
  }
  if (panel == P::buy_ingredients_panel && stage == PanelStage::preview) {
    buy_ingredients_panel.render_preview();
    return;
  }
  if (panel == P::tips_panel && stage == PanelStage::overlay) {
    tips_panel.draw_option_bar(u8(layer));
    return;
  }
  if (panel == P::report_goal_panel && stage == PanelStage::overlay) {
    report_goal_panel.draw_overlay(u8(layer));
    return;
  }
  // Its pop-up stage draws nothing: the page has none.
  if (panel == P::report_management_panel && stage == PanelStage::preview) {
    report_management_panel.render_previews();
    return;
  }
  if (panel == P::report_list_panel && stage == PanelStage::overlay) {
    report_list_panel.draw_overlay(u8(layer));
    return;
  }
  // The page is painted by the draw stage at the end; this lays the choice pop-up over it. Both
  // must reach the screen in that order, or the page covers the pop-up.
  if (panel == P::win_lose_screen && stage == PanelStage::overlay) {
    win_lose_screen.paint_choice_popup(u8(layer));
    return;
  }
  if (panel == P::customer_panel) {
    if (stage == PanelStage::draw) customer_panel.draw(layer);
    if (stage == PanelStage::preview) customer_panel.render_portrait();
    return;
  }
  if (panel == P::customer_dialog_panel && stage == PanelStage::preview) {
    customer_dialog_panel.render_previews();
    return;
  }
  if (panel == P::chef_assignment_panel && stage == PanelStage::preview) {
    chef_assignment_panel.render_preview();
    return;
  }
  if (panel == P::offer_favor_food_panel && stage == PanelStage::preview) {
    offer_favor_food_panel.render_previews();
    return;
  }
  // The pop-up is painted directly, past the panel's own dispatch, so the panel's visibility is
  // tested here. Without the test the pop-up could be painted while its panel is hidden.
  if (panel == P::offer_favor_food_panel && stage == PanelStage::popup) {
    if (offer_favor_food_panel.is_visible()) offer_favor_food_panel.popup.paint(u8(layer));
    return;
  }
  if (panel == P::interior_panel && stage == PanelStage::preview) {
    interior_panel.render_preview();
    return;
  }
  // A class outside Panel2D, so its normal picture, pop-up and book view are all chosen here, and
  // any other stage ends without drawing.
  if (panel == P::food_menu_interface) {
    if (stage == PanelStage::draw) food_menu_interface.draw(u8(layer), true);
    if (stage == PanelStage::popup) food_menu_interface.paint_popup(u8(layer));
    if (stage == PanelStage::preview) food_menu_interface.render_book_view();
    return;
  }
  // Two preview stages: the book's view and the view inside its pop-up are rendered separately, so
  // the caller can run the second one apart from the first.
  if (panel == P::recipe_menu_interface) {
    if (stage == PanelStage::draw) recipe_menu_interface.draw(u8(layer));
    if (stage == PanelStage::preview) recipe_menu_interface.render_view();
    if (stage == PanelStage::overlay) recipe_menu_interface.draw_overlay(u8(layer));
    if (stage == PanelStage::preview2) recipe_menu_interface.render_popup_view();
    return;
  }
  if (panel == P::upgrade_exterior_panel && stage == PanelStage::preview) {
    upgrade_exterior_panel.render_previews();
    return;
  }
  if (panel == P::upgrade_exterior_panel && stage == PanelStage::overlay) {
    upgrade_exterior_panel.draw_overlay(u8(layer));
    return;
  }
  // The beverage panel owns two pop-ups with a stage each, the licence one here and the limit one
  // below. As they are painted directly, each branch tests the panel's visibility itself.
  if (panel == P::beverage_panel && stage == PanelStage::popup) {
    if (beverage_panel.is_visible()) beverage_panel.licence_popup.paint(u8(layer));
    return;
  }
  if (panel == P::beverage_panel && stage == PanelStage::popup2) {
    if (beverage_panel.is_visible()) beverage_panel.limit_popup.paint(u8(layer));
    return;
  }
  if (panel == P::item_detail_panel && stage == PanelStage::preview) {
    item_detail_panel.render_preview();
    return;
  }
  if (panel == P::item_detail_panel && stage == PanelStage::overlay) {
    item_detail_panel.draw_chair_list(u8(layer));
    return;
  }
  if (panel == P::perf_detail_panel && stage == PanelStage::preview) {
    perf_detail_panel.render_preview();
    return;
  }
  if (panel == P::cook_cont_reg_panel && stage == PanelStage::overlay) {
    cook_cont_reg_panel.draw_refusal(u8(layer));
    return;
  }
  // What arrives here is either a draw stage or an extra stage that no branch took. For
  // win_lose_screen with draw, the overlay branch above does not match, panel_of gives the page
  // and dispatch_draw paints it; for message_panel with preview, this line ends the call.
  if (stage != PanelStage::draw) return;
  if (Panel2D* p = panel_of(panel)) p->dispatch_draw(u8(layer));
}

// The three panels named here are asked the same is_open in city_panel_visible, so the two methods
// agree for each panel. If open and visible are to differ for one of them, this is the place to
// part them.
bool PanelsLink::city_panel_open(CityScreenPanel panel) {
  if (panel == P::mini_map) return mini_map.is_open();
  if (panel == P::restaurant_panel) return restaurant_panel.is_open();
  if (panel == P::adventure_panel) return adventure_panel.is_open();
  return city_panel_visible(panel);
}

// Offers the input to one panel and returns true when the panel took it. For classes outside
// Panel2D the conditions are joined by && with the panel's call last, which matters: detect and
// input act on the mouse and must not run for the wrong kind of input or once another panel has
// handled it.
bool PanelsLink::city_panel_input(CityScreenPanel panel, PanelInput input, bool handled) {
  if (panel == P::bot_menu_bar) return input == PanelInput::panel && !handled && bot_menu_bar.detect();
  if (panel == P::mini_map) return input == PanelInput::panel && !handled && mini_map.detect();
  if (panel == P::adventure_panel) return input == PanelInput::panel && !handled && adventure_panel.detect();
  if (panel == P::top_menu_bar) {
    // The level-up notice is asked on its own kind of input and without regard to handled, so it
    // can react even when another panel has already taken the input.
    if (input == PanelInput::sub_panel) return top_menu_bar.level_up_notice_input();
    return input == PanelInput::panel && !handled && top_menu_bar.input();
  }
  if (panel == P::chef_panel) return input == PanelInput::panel && !handled && chef_panel.input();
  if (panel == P::customer_panel) return input == PanelInput::panel && !handled && customer_panel.input();
  if (panel == P::restaurant_panel) return input == PanelInput::panel && !handled && restaurant_panel.handle_input();
  if (panel == P::game_option_menu) return input == PanelInput::panel && !handled && game_option_menu.detect();
  if (panel == P::food_menu_interface) return input == PanelInput::panel && !handled && food_menu_interface.detect();
  if (panel == P::recipe_menu_interface) return input == PanelInput::panel && !handled && recipe_menu_interface.input();
  // Listed in panel_of, yet served here through its own handle_input. Unlike the classes above it
  // is called even when the input is already handled, and gets that fact as an argument.
  if (panel == P::offer_favor_food_panel)
    return input == PanelInput::panel && offer_favor_food_panel.handle_input(handled);
  // A sub_panel input leaves p null and the answer false. A Panel2D panel is called whether or not
  // the input is handled; it receives 1 or 0 and decides for itself, so a panel can still follow
  // the mouse without acting on a click.
  Panel2D* p = input == PanelInput::panel ? panel_of(panel) : nullptr;
  return p && p->dispatch_input(handled ? 1 : 0);
}

// Classes outside Panel2D answer through their own flag or is_open. The rest go through panel_of,
// and an entry unknown there counts as not visible.
bool PanelsLink::city_panel_visible(CityScreenPanel panel) {
  if (panel == P::bot_menu_bar) return bot_menu_bar.shown != 0;
  if (panel == P::mini_map) return mini_map.is_open();
  if (panel == P::adventure_panel) return adventure_panel.is_open();
  if (panel == P::top_menu_bar) return top_menu_bar.visible != 0;
  if (panel == P::chef_panel) return chef_panel.is_open();
  if (panel == P::customer_panel) return customer_panel.is_open();
  if (panel == P::restaurant_panel) return restaurant_panel.is_open();
  if (panel == P::game_option_menu) return game_option_menu.is_open();
  if (panel == P::food_menu_interface) return food_menu_interface.is_open();
  if (panel == P::recipe_menu_interface) return recipe_menu_interface.is_open();
  const Panel2D* p = panel_of(panel);
  // is_created comes first, so a panel that load has not made yet, or release has given up,
  // answers false without its visible state being asked.
  return p && p->is_created() && p->is_visible();
}

// Fills rect with left, top, right and bottom; the caller supplies room for four values. On false
// rect is left untouched, so the result must be tested before it is read. The tests ask whether
// the panel exists and not whether it is shown, so a hidden panel still gives its rectangle.
bool PanelsLink::city_panel_rect(CityScreenPanel panel, i32* rect) {
  if (panel == P::bot_menu_bar) {
    // The bitmap set stands for the bar having been made. The edges are inclusive: on 800 × 600
    // the right edge is 799 and the lower one 599, with the top at 600 − kHeight.
    if (!bot_menu_bar.bitmap_set) return false;
    rect[0] = 0, rect[1] = screen_layout.height - BotBarIn::kHeight;
    rect[2] = screen_layout.width - 1, rect[3] = screen_layout.height - 1;
    return true;
  }
  if (panel == P::top_menu_bar) {
    if (!top_menu_bar.bitmap_set) return false;
    const i16* r = top_menu_bar.strip;  // left, right, top, bottom
    // The strip keeps both x values before the y values, while rect wants corner by corner, so the
    // middle two change places: a strip of 0, 799, 0, 31 would give 0, 0, 799, 31.
    rect[0] = r[0], rect[1] = r[2], rect[2] = r[1], rect[3] = r[3];
    return true;
  }
  if (panel == P::game_option_menu) {
    if (!game_option_menu.created) return false;
    const GameOptionMenu& g = game_option_menu;
    rect[0] = g.x1, rect[1] = g.y1, rect[2] = g.x2, rect[3] = g.y2;
    return true;
  }
  const Panel2D* p = panel_of(panel);
  if (!p || !p->is_created()) return false;
  rect[0] = p->x1, rect[1] = p->y1, rect[2] = p->x2, rect[3] = p->y2;
  return true;
}

// Carries out one closing step. The steps differ, so one call matches at most one of these tests,
// and the caller sends a step for each panel it wants gone. Most tests also ask whether the panel
// is up, so that closing a closed panel does not run its closing work, such as noting a time, a
// second time.
void PanelsLink::close_city_panel(CityPanelClose step) {
  if (step == CityPanelClose::option_menu && option_menu.is_visible()) option_menu.hide();
  if (step == CityPanelClose::close_firm_panel && close_firm_panel.is_visible()) close_firm_panel.close();
  // The report pages are panels of their own, so the test is wider than is_visible on the window
  // alone.
  if (step == CityPanelClose::report_panel && report_panel.window_or_page_visible()) report_panel.close();
  if (step == CityPanelClose::mini_map && mini_map.is_open()) {
    // hide and after_hide belong together, in this order. The places here that hide the map or the
    // restaurant panel call both, and a new one should do the same.
    mini_map.hide();
    mini_map.after_hide();
  }
  if (step == CityPanelClose::chef_panel && chef_panel.is_open()) chef_panel.close_and_stamp();
  if (step == CityPanelClose::customer_panel && customer_panel.is_open()) customer_panel.close_and_stamp();
  if (step == CityPanelClose::restaurant_panel && restaurant_panel.is_open()) {
    restaurant_panel.hide();
    restaurant_panel.after_hide();
  }
  // Closes nothing: an open restaurant panel is put back to its list view and stays on the screen.
  if (step == CityPanelClose::restaurant_panel_city_mode && restaurant_panel.is_open())
    restaurant_panel.view = RestPane::list_view;
  if (step == CityPanelClose::building_restaurant_panels) bot_menu_bar.close_build_panels();
  // Ends the picking of a location and does not close the building panel itself, which is why no
  // visibility test is needed for the step.
  if (step == CityPanelClose::building_location_pick) building_resturant_building_detail_panel.cancel_location_pick();
  if (step == CityPanelClose::game_option_menu && game_option_menu.is_open()) game_option_menu.close();
  if (step == CityPanelClose::game_option_ex) game_option_ex.dismiss();
  // Hidden and not closed, since close is what release uses to give this panel up.
  if (step == CityPanelClose::interior_panel && interior_panel.is_visible()) interior_panel.hide();
  if (step == CityPanelClose::beverage_panel && beverage_panel.is_visible()) beverage_panel.close();
  if (step == CityPanelClose::item_detail_panel && item_detail_panel.is_visible()) item_detail_panel.close();
  if (step == CityPanelClose::perf_detail_panel && perf_detail_panel.is_visible()) perf_detail_panel.close();
  if (step == CityPanelClose::performance_panel && performance_panel.is_visible()) performance_panel.close();
  if (step == CityPanelClose::upgrade_exterior_panel && upgrade_exterior_panel.is_visible())
    upgrade_exterior_panel.close();
  if (step == CityPanelClose::customer_dialog_panel && customer_dialog_panel.is_visible())
    customer_dialog_panel.close();
  if (step == CityPanelClose::chef_assignment_panel && chef_assignment_panel.is_visible())
    chef_assignment_panel.close();
  if (step == CityPanelClose::offer_favor_food_panel && offer_favor_food_panel.is_visible())
    offer_favor_food_panel.close();
  if (step == CityPanelClose::customer_dialog_select_chef_panel && customer_dialog_select_chef_panel.is_visible())
    customer_dialog_select_chef_panel.close();
  if (step == CityPanelClose::food_menu_interface && food_menu_interface.is_open()) {
    // The page goes back to 0 before the book closes, so no sub page is left over as the current
    // one. ShellPanelsLink::hide closes the same book without setting the page itself.
    food_menu_interface.current_page = 0;
    food_menu_interface.close_and_stamp();
  }
  // A script's book and a contest's stay: they close it themselves.
  if (step == CityPanelClose::recipe_menu_interface && recipe_menu_interface.is_open() &&
      !recipe_menu_interface.script_mode && !RecipeIn::place_contest_shown()) {
    recipe_menu_interface.close();
    recipe_menu_interface.reset();
  }
  // The same closing without the tests for a script or a contest, so this step closes the book in
  // those cases as well. It must not be sent as part of a general clearing of the screen, or a
  // script loses its book.
  if (step == CityPanelClose::recipe_menu_contest && recipe_menu_interface.is_open()) {
    recipe_menu_interface.close();
    recipe_menu_interface.reset();
  }
  if (step == CityPanelClose::message_panel && message_panel.is_visible()) message_panel.close_and_stamp();
  if (step == CityPanelClose::adventure_panel && adventure_panel.is_open()) {
    // The detail is closed by a call of its own after the panel; each place here that closes the
    // adventure panel makes both calls.
    adventure_panel.close();
    adventure_panel.close_detail();
  }
  if (step == CityPanelClose::buy_ingredients_panel && buy_ingredients_panel.is_visible())
    buy_ingredients_panel.close();
  if (step == CityPanelClose::tips_panel && tips_panel.is_visible()) tips_panel.close();
  if (step == CityPanelClose::cook_cont_reg_panel && cook_cont_reg_panel.is_visible()) cook_cont_reg_panel.close();
  // This step and the next act on parts of the top bar, its lists and its notice. The bar itself
  // stays, so neither asks whether it is visible.
  if (step == CityPanelClose::top_bar_drop_downs) top_menu_bar.close_lists();
  if (step == CityPanelClose::top_bar_third_flag) top_menu_bar.end_notice();
}

bool PanelsLink::advert_pushed(i32 button) { return RepoMana::medium_ticked(button); }

// Tells whether a panel claims the mouse wheel at this moment. Some claim it just by being open in
// the right view, others need the pointer over their area as well, so that the wheel can serve
// something else when the pointer is outside.
bool PanelsLink::takes_wheel(WheelPanel panel) {
  // Open is not enough: the wheel goes to the chef panel in its hire view alone, and then wherever
  // the pointer is.
  if (panel == WheelPanel::chef) return chef_panel.is_open() && chef_panel.view == ChefIn::VIEW_HIRE;
  // In list mode the wheel counts while the pointer is over the list. The lower edge is read from
  // scroll_bottom at each call, so the area follows the list when its height changes.
  if (panel == WheelPanel::customer)
    return customer_panel.is_open() && customer_panel.mode == CustomIn::kListMode &&
           mouse.in_area(8, 32, 240, customer_panel.scroll_bottom) != 0;
  if (panel == WheelPanel::load_save_options) return game_option_menu.takes_wheel();
  // The wheel moves the drop-down list, so an open book without that list leaves the wheel free.
  if (panel == WheelPanel::recipe_book) return recipe_menu_interface.is_open() && recipe_menu_interface.dropdown_open;
  if (panel == WheelPanel::restaurant_overview) return restaurant_panel.is_open();
  // Needs page 0 and the pointer within the fixed area from (24, 280) to (617, 379). If the
  // upgrade list is moved on the panel, these numbers must move with it.
  if (panel == WheelPanel::exterior_upgrades)
    return upgrade_exterior_panel.is_visible() && upgrade_exterior_panel.page == 0 && mouse.in_area(24, 280, 617, 379);
  // The area is the panel's present rectangle, so it holds for the place and size the layout gave
  // it.
  if (panel == WheelPanel::interior_build)
    return interior_panel.is_visible() &&
           mouse.in_area(interior_panel.x1, interior_panel.y1, interior_panel.x2, interior_panel.y2) != 0;
  if (panel == WheelPanel::ingredient_buying) {
    // is_created is asked before the visible state and the corners, so a panel that has not been
    // made claims nothing.
    const BIngreIn& b = buy_ingredients_panel;
    return b.is_created() && b.is_visible() && mouse.in_area(b.x1, b.y1, b.x2, b.y2) != 0;
  }
  // Any kind of wheel panel not named above ends here with false.
  return panel == WheelPanel::report && report_panel.is_created() && report_panel.is_visible();
}

// Reads one value from a panel without changing it. Flags come back as 1 or 0 and an unknown query
// as 0, so 0 can mean no, none or a real zero. arg counts for customer_list_entry alone.
i32 PanelsLink::city_panel_query(CityPanelQuery query, i32 arg) {
  switch (query) {
    case CityPanelQuery::customer_list_count:
      return customer_panel.list_count;
    case CityPanelQuery::customer_list_entry:
      // Entries are numbered from 1 up to and including list_count, and 0 stands for no customer.
      // With a count of 3, arg 3 gives the third entry, while 0 and 4 give 0 without touching the
      // array.
      return arg >= 1 && arg <= customer_panel.list_count ? customer_panel.entries[arg].unit_recno : 0;
    case CityPanelQuery::bot_bar_storey_up:
      return bot_menu_bar.storey_up_enabled();
    case CityPanelQuery::bot_bar_storey_down:
      return bot_menu_bar.storey_down_enabled();
    // The window and its report page each have a page number: this one says which report page the
    // window shows, report_kind below which kind of report that page holds.
    case CityPanelQuery::report_page:
      return report_panel.page;
    case CityPanelQuery::report_kind:
      return report_report_panel.page;
    // The report page holds three periods: the one shown, the saved one and the graph's. They are
    // separate fields and the matching ops set them one at a time, so changing one does not move
    // the others.
    case CityPanelQuery::report_entry:
      return report_report_panel.period;
    case CityPanelQuery::report_entry_kept:
      return report_report_panel.saved_period;
    case CityPanelQuery::report_entry_kept_4:
      return report_report_panel.graph_period;
    case CityPanelQuery::goal_view:
      return report_goal_panel.view;
    case CityPanelQuery::game_option_menu_page:
      return game_option_menu.page;
    case CityPanelQuery::top_bar_modal_open:
      return top_menu_bar.modal_open();
    case CityPanelQuery::end_month_held:
      return end_of_month_report.active;
    case CityPanelQuery::pop_up_open:
      // The load and save window: a letter typed at its list (a name meant
      // for the save) must not open another panel and close the window.
      return game_option_menu.is_open() ? 1 : 0;
    default:
      return 0;
  }
}

// Runs one operation on a panel. The meaning of a and b depends on the op; b is used by
// item_detail_open alone. Values stored in panel fields are cut to i16, so they must fit within
// −32768 to 32767. Most ops test nothing, so the caller sees to it that the panel is loaded and
// the order of ops makes sense.
void PanelsLink::city_panel_op(CityPanelOp op, i32 a, i32 b) {
  // The chef panel's ops are tried first. True means the op was taken there and the call is over,
  // so an op must not be handled both there and in this switch.
  if (chef_panel_op(op, a)) return;
  switch (op) {
    case CityPanelOp::customer_close:
      if (customer_panel.is_open()) customer_panel.close();
      return;
    case CityPanelOp::customer_stamp:
      // The stamp is separate from customer_close, so a caller can close without noting the time
      // or note it without closing. The value is the clock as last read in sys.last_ms and not a
      // fresh reading.
      customer_panel.closed_time = sys.last_ms;
      return;
    case CityPanelOp::customer_load_bitmaps:
      customer_panel.load_bitmaps();
      return;
    case CityPanelOp::customer_set_open:
      customer_panel.set_open_flag();
      return;
    case CityPanelOp::customer_open_with_list:
      customer_panel.open_with_list();
      return;
    // Choosing a customer sets unit_recno and customer_set_entry sets the list position; neither
    // op updates the other field, so a caller that wants both to agree sends both.
    case CityPanelOp::customer_choose:
      customer_panel.unit_recno = i16(a);
      return;
    case CityPanelOp::customer_set_entry:
      customer_panel.list_index = i16(a);
      return;
    // The op passes no customer on, so the choice has to be made beforehand with customer_choose.
    case CityPanelOp::customer_open_single:
      customer_panel.open_with_customer();
      return;
    case CityPanelOp::customer_prepare_preview:
      // The scene is set up before the portrait is built, as the portrait goes into that scene.
      customer_panel.update_complaint_scroll();
      customer_panel.setup_portrait_scene();
      customer_panel.build_portrait();
      return;
    case CityPanelOp::report_close:
      report_panel.close();
      return;
    case CityPanelOp::report_build_firm_list:
      report_panel.build_firm_list();
      return;
    case CityPanelOp::report_set_page:
      // Changes the page number alone; opening the window is left to report_open.
      report_panel.page = i16(a);
      return;
    case CityPanelOp::report_clear_byte:
      report_panel.list_open = 0;
      return;
    case CityPanelOp::report_open:
      report_panel.open();
      return;
    case CityPanelOp::report_set_kind:
      // The new page must be stored before the period list is built, so that the list is made for
      // the new kind of report and not the former one. report_set_entry below keeps the same order
      // for the period.
      report_report_panel.page = i16(a);
      report_report_panel.build_period_list();
      return;
    case CityPanelOp::report_clear_page_byte:
      report_report_panel.period_list_open = 0;
      return;
    case CityPanelOp::report_set_entry:
      report_report_panel.period = i16(a);
      report_report_panel.build_period_list();
      return;
    case CityPanelOp::report_keep_entry:
      // No list is rebuilt here, since the saved period is not the one on display.
      report_report_panel.saved_period = i16(a);
      return;
    case CityPanelOp::report_keep_entry_4:
      report_report_panel.graph_period = i16(a);
      return;
    case CityPanelOp::report_build_sections:
      report_report_panel.build_sales_rows();
      return;
    case CityPanelOp::report_build_graph_section:
      report_report_panel.build_complaint_list();
      return;
    case CityPanelOp::goal_scroll_to_latest:
      report_goal_panel.update_goal_scroll_ranges();
      return;
    case CityPanelOp::goal_set_view:
      report_goal_panel.view = i16(a);
      return;
    case CityPanelOp::game_option_menu_set_page:
      // Goes through select_page and not a plain assignment, unlike the page fields of the
      // reports.
      game_option_menu.select_page(a);
      return;
    case CityPanelOp::game_option_menu_show:
      game_option_menu.open();
      return;
    case CityPanelOp::game_option_menu_close:
      game_option_menu.close();
      return;
    case CityPanelOp::game_option_menu_restore:
      game_option_menu.restore_settings();
      return;
    case CityPanelOp::game_option_ex_open:
      game_option_ex.open(u8(a));
      return;
    case CityPanelOp::game_option_ex_close:
      game_option_ex.dismiss();
      return;
    case CityPanelOp::option_menu_load_bitmaps:
      option_menu.load_bitmaps();
      return;
    case CityPanelOp::option_menu_show:
      option_menu.show();
      return;
    case CityPanelOp::option_menu_hide:
      option_menu.hide();
      return;
    case CityPanelOp::mini_map_hide:
      // The same pair as in close_city_panel but without the open test, so sending the op for a
      // closed map still runs both calls.
      mini_map.hide();
      mini_map.after_hide();
      return;
    case CityPanelOp::mini_map_open_city_map:
      mini_map.open_city_map();
      return;
    case CityPanelOp::mini_map_show:
      mini_map.show();
      return;
    case CityPanelOp::food_menu_hide_page_buttons:
      food_menu_interface.hide_page_buttons();
      return;
    case CityPanelOp::food_menu_close_sub_panels:
      food_menu_interface.close_sub_panels();
      return;
    // Closing the book, clearing its page and stamping it are separate ops here, while
    // close_city_panel sets the page and then closes and stamps in one go. A caller that wants the
    // full effect must send each of them.
    case CityPanelOp::food_menu_close:
      food_menu_interface.close();
      return;
    case CityPanelOp::food_menu_clear_sub_page:
      food_menu_interface.current_page = 0;
      return;
    case CityPanelOp::food_menu_stamp:
      food_menu_interface.stamp();
      return;
    case CityPanelOp::food_menu_open:
      food_menu_interface.open();
      return;
    case CityPanelOp::food_menu_set_open:
      food_menu_interface.set_open_flag();
      return;
    // Closes without the reset that follows a close of this book elsewhere in this code;
    // recipe_reset is the op for that second half.
    case CityPanelOp::recipe_close:
      recipe_menu_interface.close();
      return;
    case CityPanelOp::recipe_reset:
      recipe_menu_interface.reset();
      return;
    case CityPanelOp::recipe_open_for_selected_firm:
      recipe_menu_interface.open_for_selected_firm();
      return;
    case CityPanelOp::recipe_set_open:
      recipe_menu_interface.set_open_flag();
      return;
    case CityPanelOp::recipe_select:
      recipe_menu_interface.select_recipe(a);
      return;
    case CityPanelOp::bot_bar_recipe_button:
      // Any a but 0 presses the bar's button in and 0 lets it out again. The button does not
      // follow the book by itself through this op, so whoever opens or closes the book has to send
      // the matching value.
      if (a)
        bot_menu_bar.buttons[BotBarIn::recipe].push();
      else
        bot_menu_bar.buttons[BotBarIn::recipe].pop();
      return;
    case CityPanelOp::bot_bar_food_menu_button:
      if (a)
        bot_menu_bar.buttons[BotBarIn::menu].push();
      else
        bot_menu_bar.buttons[BotBarIn::menu].pop();
      return;
    case CityPanelOp::restaurant_panel_hide:
      restaurant_panel.hide();
      restaurant_panel.after_hide();
      return;
    case CityPanelOp::restaurant_panel_set_mode:
      // Sets the view whether the panel is open or not. close_city_panel also sets it, but just
      // for an open panel and always to the list view.
      restaurant_panel.view = i16(a);
      return;
    case CityPanelOp::restaurant_panel_enable_switch:
      restaurant_panel.switch_button.enable();
      return;
    case CityPanelOp::restaurant_panel_set_city:
      restaurant_panel.shown_city = i16(a);
      return;
    case CityPanelOp::restaurant_panel_set_entry:
      restaurant_panel.shown_position = i16(a);
      return;
    case CityPanelOp::restaurant_panel_open:
      restaurant_panel.open();
      return;
    case CityPanelOp::restaurant_panel_show:
      restaurant_panel.show();
      return;
    case CityPanelOp::top_bar_next_firm:
      top_menu_bar.next_firm();
      return;
    case CityPanelOp::top_bar_prev_firm:
      top_menu_bar.prev_firm();
      return;
    case CityPanelOp::item_detail_open:
      item_detail_panel.open(a, b);
      return;
    case CityPanelOp::perf_detail_open:
      perf_detail_panel.open(a);
      return;
    case CityPanelOp::upgrade_exterior_toggle_list_flag:
      // Any value but 0 turns to 0, and 0 turns to 1. Neither this op nor
      // upgrade_exterior_set_list_pos refreshes the list; upgrade_exterior_rebuild_list has to
      // follow for the change to show there.
      upgrade_exterior_panel.unlock_all = upgrade_exterior_panel.unlock_all ? 0 : 1;
      return;
    case CityPanelOp::upgrade_exterior_set_list_pos:
      upgrade_exterior_panel.shown_firm = i16(a);
      return;
    case CityPanelOp::upgrade_exterior_rebuild_list:
      upgrade_exterior_panel.refresh_upgrade_list();
      return;
    case CityPanelOp::interior_open:
      // Switches the room of a panel already on the screen. A hidden panel stays hidden, and
      // asking for the room already shown does nothing, so the panel is not set up again
      // needlessly.
      if (interior_panel.is_visible() && a != interior_panel.room_kind) interior_panel.open(a);
      return;
    case CityPanelOp::adventure_close:
      adventure_panel.close();
      adventure_panel.close_detail();
      return;
    case CityPanelOp::adventure_set_open:
      adventure_panel.set_open_flag();
      return;
    case CityPanelOp::adventure_open:
      adventure_panel.load();
      return;
    case CityPanelOp::buy_ingredients_set_buyer:
      buy_ingredients_panel.set_buyer(a);
      return;
    default:
      return;
  }
}

// Sets the pause menu for a place view or for the city. In a place saving is turned off and the
// menu sits lower; false undoes both. The caller must send false on leaving the place, or the menu
// stays low and without its save.
void PanelsLink::pause_menu_for_place(bool place_view) {
  if (place_view) {
    option_menu.disable_save();
    option_menu.move_down();
  } else {
    option_menu.enable_save();
    option_menu.move_up();
  }
}

// ---- ShellPanelsLink -------------------------------------------------------------

void ShellPanelsLink::update(int step) {
  // Runs one panel's step of work. No visibility is tested here, so that is left to the caller or
  // to the panel's own update. The class's method is called directly, whatever its name, since
  // update, tick and process have no common base call here.
  switch (step) {
    case panel_step::main_menu:
      main_menu.update();
      return;
    case panel_step::select_campaign_panel:
      select_campaign_panel.update();
      return;
    case panel_step::sand_box_panel:
      sand_box_panel.update();
      return;
    case panel_step::option_menu:
      option_menu.update();
      return;
    case panel_step::cc_mini_game1_panel:
    case panel_step::cc_mini_game2_panel:
    case panel_step::cc_mini_game3_panel:
    case panel_step::cc_mini_game4_panel:
    case panel_step::cc_mini_game5_panel:
      // The five games share one line: the distance from the first step, plus 1, is the game's
      // number, so the third game's step gives 2 + 1 = 3. This needs the five step values to
      // follow one another without a gap; putting another step between them would call the wrong
      // game.
      cc_mini_game_panel(step - panel_step::cc_mini_game1_panel + 1)->process();
      return;
    case panel_step::tile_game:  // the game's own frame step, before its panel's
      tile_game.process();
      return;
    case panel_step::tile_game_panel:
      tile_game_panel.update();
      return;
    case panel_step::cook_cont_cs_panel:
      cook_cont_cs_panel.process();
      return;
    case panel_step::cook_cont_score_broad:
      cook_cont_score_broad.update();
      return;
    case panel_step::cook_cont_win_lose_panel:
      cook_cont_win_lose_panel.update();
      return;
    case panel_step::bot_menu_bar:
      bot_menu_bar.update();
      return;
    case panel_step::close_firm_panel:
      close_firm_panel.update();
      return;
    case panel_step::credits_screen:
      credits_screen.update();
      return;
    case panel_step::report_panel:
      report_panel.tick();
      return;
    case panel_step::report_report_panel:
      report_report_panel.tick();
      return;
    case panel_step::report_goal_panel:
      report_goal_panel.update();
      return;
    case panel_step::report_management_panel:
      report_management_panel.update();
      return;
    case panel_step::report_list_panel:
      report_list_panel.update();
      return;
    case panel_step::mini_map:
      mini_map.update();
      return;
    case panel_step::chef_panel:
      chef_panel.update();
      return;
    case panel_step::customer_panel:
      customer_panel.update();
      return;
    case panel_step::restaurant_panel:
      restaurant_panel.tick();
      return;
    case panel_step::building_resturant_building_detail_panel:
      building_resturant_building_detail_panel.update();
      return;
    case panel_step::building_resturant_independent_panel:
      building_resturant_independent_panel.update();
      return;
    case panel_step::building_resturant_rename_panel:
      building_resturant_rename_panel.update();
      return;
    case panel_step::game_option_menu:
      game_option_menu.update();
      return;
    case panel_step::interior_panel:
      interior_panel.update();
      return;
    case panel_step::food_menu_interface:
      food_menu_interface.update();
      return;
    case panel_step::end_of_month_report:
      end_of_month_report.update();
      return;
    case panel_step::win_lose_screen:
      win_lose_screen.update();
      return;
    case panel_step::recipe_menu_interface:
      recipe_menu_interface.update();
      return;
    case panel_step::message_panel:
      message_panel.update();
      return;
    case panel_step::adventure_panel:
      adventure_panel.update();
      return;
    case panel_step::buy_ingredients_panel:
      buy_ingredients_panel.update();
      return;
    case panel_step::tips_panel:
      tips_panel.update();
      return;
    case panel_step::tutorial_panel:
      tutorial_panel.update();
      return;
    case panel_step::supplier_panel:
      supplier_panel.update();
      return;
    case panel_step::beverage_panel:
      beverage_panel.update();
      return;
    case panel_step::item_detail_panel:
      item_detail_panel.update();
      return;
    case panel_step::recipe_research_report:
      recipe_research_report.update();
      return;
    case panel_step::upgrade_exterior_panel:
      upgrade_exterior_panel.update();
      return;
    case panel_step::customer_dialog_panel:
      customer_dialog_panel.update();
      return;
    case panel_step::chef_assignment_panel:
      chef_assignment_panel.update();
      return;
    case panel_step::offer_favor_food_panel:
      offer_favor_food_panel.update();
      return;
    case panel_step::customer_dialog_select_chef_panel:
      customer_dialog_select_chef_panel.update();
      return;
    case panel_step::perf_detail_panel:
      perf_detail_panel.update();
      return;
    case panel_step::performance_panel:
      performance_panel.update();
      return;
    case panel_step::cook_cont_reg_panel:
      cook_cont_reg_panel.update();
      return;
    default:
      return;
  }
}

// The visibility test by step number. The six classes named here are no Panel2D and answer with
// is_open; the rest go through panel_of_step. A step known to neither, such as the map or one of
// the bars, gives false.
bool ShellPanelsLink::visible(int step) {
  if (step == panel_step::chef_panel) return chef_panel.is_open();
  if (step == panel_step::customer_panel) return customer_panel.is_open();
  if (step == panel_step::restaurant_panel) return restaurant_panel.is_open();
  if (step == panel_step::game_option_menu) return game_option_menu.is_open();
  if (step == panel_step::food_menu_interface) return food_menu_interface.is_open();
  if (step == panel_step::recipe_menu_interface) return recipe_menu_interface.is_open();
  const Panel2D* p = panel_of_step(step);
  return p && p->is_created() && p->is_visible();
}

void ShellPanelsLink::hide(int step) {
  // A panel that is not up is left alone, so its closing work does not run twice. As the test uses
  // visible, a step that visible cannot answer never gets to the switch, and a new case there
  // needs its answer in visible first.
  if (!visible(step)) return;
  // The calls are the panels' own ways off the screen, hide for some and close for others, and
  // they leave out the Panel2D::close by which release gives up a panel.
  switch (step) {
    case panel_step::tutorial_panel:
      tutorial_panel.hide();
      return;
    case panel_step::main_menu:
      main_menu.hide();
      return;
    case panel_step::select_campaign_panel:
      select_campaign_panel.close();
      return;
    case panel_step::sand_box_panel:
      sand_box_panel.close();
      return;
    case panel_step::option_menu:
      option_menu.hide();
      return;
    case panel_step::close_firm_panel:
      close_firm_panel.close();
      return;
    case panel_step::credits_screen:
      credits_screen.close();
      return;
    case panel_step::report_panel:
      report_panel.close();
      return;
    case panel_step::report_report_panel:
      report_report_panel.hide();
      return;
    case panel_step::report_goal_panel:
      report_goal_panel.close_page();
      return;
    case panel_step::report_management_panel:
      report_management_panel.close();
      return;
    case panel_step::report_list_panel:
      report_list_panel.close();
      return;
    case panel_step::restaurant_panel:
      // As in close_city_panel, after_hide has to follow hide.
      restaurant_panel.hide();
      restaurant_panel.after_hide();
      return;
    case panel_step::customer_panel:
      customer_panel.close_and_stamp();
      return;
    case panel_step::building_resturant_building_detail_panel:
      building_resturant_building_detail_panel.close();
      return;
    case panel_step::building_resturant_independent_panel:
      building_resturant_independent_panel.close();
      return;
    case panel_step::building_resturant_rename_panel:
      building_resturant_rename_panel.close();
      return;
    case panel_step::game_option_menu:
      game_option_menu.close();
      return;
    case panel_step::interior_panel:
      interior_panel.hide();
      return;
    case panel_step::food_menu_interface:
      food_menu_interface.close_and_stamp();
      return;
    case panel_step::end_of_month_report:
      end_of_month_report.close();
      return;
    case panel_step::win_lose_screen:
      win_lose_screen.close();
      return;
    case panel_step::recipe_menu_interface:
      // Closes and resets the book without the tests for a script or a contest that
      // close_city_panel makes for its general step, so this hides the book in those cases too.
      recipe_menu_interface.close();
      recipe_menu_interface.reset();
      return;
    case panel_step::beverage_panel:
      beverage_panel.close();
      return;
    case panel_step::item_detail_panel:
      item_detail_panel.close();
      return;
    case panel_step::recipe_research_report:
      recipe_research_report.hide();
      return;
    case panel_step::upgrade_exterior_panel:
      upgrade_exterior_panel.close();
      return;
    case panel_step::customer_dialog_panel:
      customer_dialog_panel.close();
      return;
    case panel_step::chef_assignment_panel:
      chef_assignment_panel.close();
      return;
    case panel_step::offer_favor_food_panel:
      offer_favor_food_panel.close();
      return;
    case panel_step::customer_dialog_select_chef_panel:
      customer_dialog_select_chef_panel.close();
      return;
    case panel_step::perf_detail_panel:
      perf_detail_panel.close();
      return;
    case panel_step::performance_panel:
      performance_panel.close();
      return;
    case panel_step::cook_cont_reg_panel:
      cook_cont_reg_panel.close();
      return;
    default:
      return;
  }
}

void ShellPanelsLink::update_fade() { screen_fade.update(); }
void ShellPanelsLink::draw_fade() { screen_fade.draw(); }
// The time is set before the fade starts, so the new fade runs with it. The fraction is cut off by
// the cast: 2.7 sets 2, and a value below 1 sets 0. The value must not be negative, as the target
// is unsigned.
void ShellPanelsLink::start_fade_in(float seconds) {
  screen_fade.set_fade_in_time(u32(seconds));
  screen_fade.start_fade_in();
}
// The fade out has a time of its own, apart from that of the fade in, and its fraction is cut in
// the same way.
void ShellPanelsLink::start_fade_out(float seconds) {
  screen_fade.set_fade_out_time(u32(seconds));
  screen_fade.start_fade_out();
}
bool ShellPanelsLink::fading_in() { return screen_fade.is_fading_in(); }
bool ShellPanelsLink::fading_out() { return screen_fade.is_fading_out(); }
u8 ShellPanelsLink::fade_level() { return u8(screen_fade.alpha); }

bool ShellPanelsLink::pause_menu_can_save() { return option_menu.save_allowed != 0; }

// A menu that is already closed is left as it is, so this may be called without asking first.
void ShellPanelsLink::close_options_menu() {
  if (game_option_menu.is_open()) game_option_menu.close();
}

void ShellPanelsLink::select_save_in_options(i32 entry) {
  // The list is built around the given entry first, and deselect then acts on the finished list.
  // The entry is cut to i16.
  game_option_menu.build_list(i16(entry));
  game_option_menu.deselect();
}

// The progress calls pass straight to one shared bar, so two loads cannot show their progress side
// by side. begin opens a run, step moves it on with a label, and finish ends it; init and deinit
// make and give up the bar around such runs. kind must fit in a u8.
void ShellPanelsLink::begin_progress(int kind) { progress_bar.begin(u8(kind)); }
void ShellPanelsLink::step_progress(const char* label) { progress_bar.step(label); }
void ShellPanelsLink::finish_progress() { progress_bar.finish(); }
void ShellPanelsLink::create_progress() { progress_bar.init(); }
void ShellPanelsLink::destroy_progress() { progress_bar.deinit(); }
void ShellPanelsLink::next_progress_counter() { progress_bar.dim(); }
BmpRes* ShellPanelsLink::progress_bitmap_set() { return &progress_res; }

// ---- the small links -------------------------------------------------------------

void ShellPanelsLink::apply_video_page() {
  // A first start applies the detected settings before the game's load
  // has made the window.
  if (!game_option_ex.pages[GameOptionEx::video_page]) game_option_ex.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  // The page stays owned by game_option_ex; this is a borrowed pointer, good as long as the window
  // keeps its pages.
  GameOptionPage* video = game_option_ex.pages[GameOptionEx::video_page].get();
  // Opening the window may still have left no video page, in which case nothing is applied.
  if (!video) return;
  // The stored settings are read into the page before Apply, which would otherwise put into force
  // whatever the page held until then.
  video->LoadSettings();
  video->Apply(1);
}

bool UiOptionsLink::option_menu_visible() { return option_menu.is_visible(); }

// Gives the music volume that stands for 100 on the option menu's scale, converted by
// music_volume_value. The load comes first because the loaded flag, which it sets up, decides
// between the converted value and a plain 100.
u16 OptionsMenuLink::full_volume() {
  music_volume_steps.load();
  // Without the gameplay constants the volume stays full.
  return music_volume_steps.loaded ? u16(game_option_menu.music_volume_value(100)) : 100;
}

// ---- the interior build panel ----------------------------------------------------

BmpRes* PanelsLink::interior_build_bitmaps() { return &interior_panel_res; }

// ---- the recipe book -------------------------------------------------------------

void PanelsLink::close_conversation_panels() {
  // Clears away the panels that a conversation may have up. Each is closed by its own close and
  // just when visible, so the call does no harm when some or all of them are already gone.
  if (buy_ingredients_panel.is_created() && buy_ingredients_panel.is_visible()) buy_ingredients_panel.close();
  if (customer_dialog_select_chef_panel.is_visible()) customer_dialog_select_chef_panel.close();
  if (customer_dialog_panel.is_visible()) customer_dialog_panel.close();
  // The book comes last and leaves early when it is not open, so reset runs only after a real
  // close. No script or contest test is made here, so a book opened by a script is closed as well.
  if (!recipe_menu_interface.is_open()) return;
  recipe_menu_interface.close();
  recipe_menu_interface.reset();
}

// ---- the recipe research report ----------------------------------------------

void PanelsLink::clear_research_report() { recipe_research_report.clear(); }
// Adds one recipe and its grade to the report. Entries are added call by call, so a new report
// begins with clear_research_report and takes one call for each recipe.
void PanelsLink::add_research_report(i32 recipe, i32 grade) { recipe_research_report.add_researched(recipe, grade); }

// Opens the contest registration for the place that uses a building. The way goes from the
// building number to the occupier, to its place building, to the place; where one of these is
// missing the chain ends in null and nothing opens, without a message.
void ShellPanelsLink::open_contest_registration(i32 building) {
  // Numbers start at 1, so 0 or a negative one means no building and the array is not asked. An
  // entry can also be null, which the next line allows for.
  Occupier* o = building > 0 ? occupier_array[building] : nullptr;
  PlaceBui* bui = o ? o->as_place_bui() : nullptr;
  // The panel is opened with the floor number of the place and not with the building number that
  // came in.
  if (Place* place = bui ? bui->get_place() : nullptr) cook_cont_reg_panel.open(place->floor_recno);
}

// Hides the tutorial without the visibility test that hide makes for the same panel by its step.
void ShellPanelsLink::hide_tutor() { tutorial_panel.hide(); }
