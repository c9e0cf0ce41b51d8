#include "play/panels/panels_link.h"

#include "core/screen_mode.h"
#include "app/mouse.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/menus/credits.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/music_volume_steps.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/people/chef_in.h"
#include "play/minigame/tile_game.h"

namespace {

using P = CityScreenPanel;

// The panel of a city screen entry; null for those not built yet.
Panel2D* panel_of(P p) {
  switch (p) {
    case P::main_menu:
      return &main_menu;
    case P::select_campaign_panel:
      return &select_campaign_panel;
    case P::option_menu:
      return &option_menu;
    case P::close_firm_panel:
      return &close_firm_panel;
    case P::credits_screen:
      return &credits_screen;
    case P::report_panel:
      return &report_panel;
    case P::building_resturant_building_detail_panel:
      return &building_resturant_building_detail_panel;
    case P::building_resturant_independent_panel:
      return &building_resturant_independent_panel;
    case P::building_resturant_rename_panel:
      return &building_resturant_rename_panel;
    case P::interior_panel:
      return &interior_panel;
    case P::beverage_panel:
      return &beverage_panel;
    default:
      return nullptr;
  }
}

Panel2D* panel_of_step(int step) {
  switch (step) {
    case panel_step::main_menu:
      return &main_menu;
    case panel_step::select_campaign_panel:
      return &select_campaign_panel;
    case panel_step::option_menu:
      return &option_menu;
    case panel_step::close_firm_panel:
      return &close_firm_panel;
    case panel_step::credits_screen:
      return &credits_screen;
    case panel_step::report_panel:
      return &report_panel;
    case panel_step::building_resturant_building_detail_panel:
      return &building_resturant_building_detail_panel;
    case panel_step::building_resturant_independent_panel:
      return &building_resturant_independent_panel;
    case panel_step::building_resturant_rename_panel:
      return &building_resturant_rename_panel;
    case panel_step::interior_panel:
      return &interior_panel;
    case panel_step::beverage_panel:
      return &beverage_panel;
    default:
      return nullptr;
  }
}

}  // namespace

// ---- PanelsLink ------------------------------------------------------------------

void PanelsLink::load(ResStep step) {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  switch (step) {
    case ResStep::main_menu:
      main_menu.open(0, 0, 800, 600, 1, 1, 1);
      return;
    case ResStep::option_menu:
      option_menu.open(i16(w - 345), i16(h - 312), 307, 256, 0, 1, 0);
      return;
    case ResStep::select_campaign_panel:
      select_campaign_panel.Panel2D::open(0, 0, w, h, 0, 1, 0);
      return;
    case ResStep::bot_menu_bar:
      bot_menu_bar.init();
      return;
    case ResStep::close_firm_panel:
      close_firm_panel.Panel2D::open(8, 32, 239, 159, 0, 1, 0);
      return;
    case ResStep::credits_screen:
      credits_screen.Panel2D::open(0, 0, i16(w - 1), i16(h - 1), 0, 1, 0);
      return;
    case ResStep::report_panel:
      report_panel.Panel2D::open(i16((w - RepoIn::kWidth) / 2), i16((h - RepoIn::kHeight) / 2), RepoIn::kWidth,
                                 RepoIn::kHeight, 0, 1, 0);
      return;
    case ResStep::mini_map:
      mini_map.create();
      return;
    case ResStep::chef_panel:
      chef_panel.init();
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
    case ResStep::beverage_panel:
      beverage_panel.Panel2D::open(i16((w - BeverIn::kWidth) / 2), i16((h - BeverIn::kHeight) / 2), BeverIn::kWidth,
                                   BeverIn::kHeight, 0, 1, 0);
      return;
    case ResStep::interior_panel:
      interior_panel.Panel2D::open(i16(screen_layout.build_panel_pos[0]), i16(screen_layout.build_panel_pos[1]),
                                   i16(screen_layout.build_panel_size[0]), i16(screen_layout.build_panel_size[1]), 0, 1,
                                   0);
      return;
    default:
      return;
  }
}

void PanelsLink::release(ResStep step) {
  switch (step) {
    case ResStep::main_menu:
      main_menu.close();
      return;
    case ResStep::option_menu:
      option_menu.close();
      return;
    case ResStep::select_campaign_panel:
      // The panel's own close hides the page; this one releases it.
      select_campaign_panel.Panel2D::close();
      return;
    case ResStep::bot_menu_bar:
      bot_menu_bar.deinit();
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
    case ResStep::mini_map:
      mini_map.destroy();
      return;
    case ResStep::chef_panel:
      chef_panel.deinit();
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
      interior_panel.close();
      return;
    case ResStep::food_menu_interface:
      food_menu_interface.destroy();
      return;
    case ResStep::beverage_panel:
      beverage_panel.Panel2D::close();
      return;
    default:
      return;
  }
}

BmpRes* PanelsLink::bitmap_set(BmpStep step) {
  switch (step) {
    case BmpStep::main_menu_res:
      return &main_menu_res;
    case BmpStep::select_campaign_panel_res:
      return &select_campaign_panel_res;
    case BmpStep::option_menu_res:
      return &option_menu_res;
    case BmpStep::bottom_bar_res:
      return &bottom_bar_res;
    case BmpStep::close_panel_res:
      return &close_panel_res;
    case BmpStep::credits_screen_res:
      return &credits_screen_res;
    case BmpStep::report_panel_res:
      return &report_panel_res;
    case BmpStep::mini_map_res:
      return &mini_map_res;
    case BmpStep::chef_panel_res:
      return &chef_panel_res;
    case BmpStep::chef_hire_list_res:
      return &chef_hire_list_res;
    case BmpStep::chef_face_res:
      return &chef_face_res;
    case BmpStep::ingredient_preview_res:
      return &ingredient_preview_res;
    case BmpStep::recipe_preview_res:
      return &recipe_preview_res;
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
    case BmpStep::interior_panel_res:
      return &interior_panel_res;
    case BmpStep::food_menu_res:
      return &food_menu_res;
    case BmpStep::beverage_panel_res:
      return &beverage_panel_res;
    default:
      return nullptr;
  }
}

void PanelsLink::show_main_menu() {
  main_menu.load_bitmaps();
  main_menu.show();
}

void PanelsLink::hide_main_menu() { main_menu.hide(); }

void PanelsLink::open_credits() { credits_screen.open(); }

void PanelsLink::save_title_view(u16 distance, u8 switch_byte) { main_menu.save_view(distance, switch_byte); }

void PanelsLink::set_menu_bars_visible(bool visible) {
  // The top bar joins this once it exists.
  if (visible)
    bot_menu_bar.show();
  else
    bot_menu_bar.hide();
}

void PanelsLink::set_game_speed(i32 level, i32 force_pause) { bot_menu_bar.set_game_speed(level, force_pause != 0); }
void PanelsLink::keep_speed_level(i16 speed) { bot_menu_bar.keep_speed_level(speed); }
i32 PanelsLink::kept_speed_level() { return bot_menu_bar.saved_speed_level; }

void PanelsLink::draw_city_panel(CityScreenPanel panel, PanelStage stage, int layer) {
  if (panel == P::bot_menu_bar) {
    if (stage == PanelStage::draw) bot_menu_bar.draw(u8(layer));
    return;
  }
  if (panel == P::mini_map) {
    if (stage == PanelStage::draw) mini_map.draw(u8(layer));
    return;
  }
  if (panel == P::chef_panel) {
    if (stage == PanelStage::draw && chef_panel.is_open()) chef_panel.draw(layer);
    if (stage == PanelStage::preview && chef_panel.is_open()) chef_panel.render_preview();
    return;
  }
  if (panel == P::game_option_menu) {
    if (stage == PanelStage::draw) game_option_menu.draw(u8(layer));
    return;
  }
  if (panel == P::option_menu && stage == PanelStage::overlay) {
    option_menu.paint_popups(u8(layer));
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
  if (panel == P::report_panel && stage == PanelStage::overlay) {
    report_panel.draw_list(u8(layer));
    return;
  }
  if (panel == P::interior_panel && stage == PanelStage::preview) {
    interior_panel.render_preview();
    return;
  }
  if (panel == P::food_menu_interface) {
    if (stage == PanelStage::draw) food_menu_interface.draw(u8(layer), true);
    if (stage == PanelStage::popup) food_menu_interface.paint_popup(u8(layer));
    if (stage == PanelStage::preview) food_menu_interface.render_book_view();
    return;
  }
  if (panel == P::beverage_panel && stage == PanelStage::popup) {
    if (beverage_panel.is_visible()) beverage_panel.licence_popup.paint(u8(layer));
    return;
  }
  if (panel == P::beverage_panel && stage == PanelStage::popup2) {
    if (beverage_panel.is_visible()) beverage_panel.limit_popup.paint(u8(layer));
    return;
  }
  if (stage != PanelStage::draw) return;
  if (Panel2D* p = panel_of(panel)) p->dispatch_draw(u8(layer));
}

bool PanelsLink::city_panel_open(CityScreenPanel panel) {
  if (panel == P::mini_map) return mini_map.is_open();
  return city_panel_visible(panel);
}

bool PanelsLink::city_panel_input(CityScreenPanel panel, PanelInput input, bool handled) {
  if (panel == P::bot_menu_bar) return input == PanelInput::panel && !handled && bot_menu_bar.detect();
  if (panel == P::mini_map) return input == PanelInput::panel && !handled && mini_map.detect();
  if (panel == P::chef_panel) return input == PanelInput::panel && !handled && chef_panel.input();
  if (panel == P::game_option_menu) return input == PanelInput::panel && !handled && game_option_menu.detect();
  if (panel == P::food_menu_interface) return input == PanelInput::panel && !handled && food_menu_interface.detect();
  Panel2D* p = input == PanelInput::panel ? panel_of(panel) : nullptr;
  return p && p->dispatch_input(handled ? 1 : 0);
}

bool PanelsLink::city_panel_visible(CityScreenPanel panel) {
  if (panel == P::bot_menu_bar) return bot_menu_bar.shown != 0;
  if (panel == P::mini_map) return mini_map.is_open();
  if (panel == P::chef_panel) return chef_panel.is_open();
  if (panel == P::game_option_menu) return game_option_menu.is_open();
  if (panel == P::food_menu_interface) return food_menu_interface.is_open();
  const Panel2D* p = panel_of(panel);
  return p && p->is_created() && p->is_visible();
}

bool PanelsLink::city_panel_rect(CityScreenPanel panel, i32* rect) {
  if (panel == P::bot_menu_bar) {
    if (!bot_menu_bar.bitmap_set) return false;
    rect[0] = 0, rect[1] = screen_layout.height - BotBarIn::kHeight;
    rect[2] = screen_layout.width - 1, rect[3] = screen_layout.height - 1;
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

void PanelsLink::close_city_panel(CityPanelClose step) {
  if (step == CityPanelClose::option_menu && option_menu.is_visible()) option_menu.hide();
  if (step == CityPanelClose::close_firm_panel && close_firm_panel.is_visible()) close_firm_panel.close();
  if (step == CityPanelClose::report_panel && report_panel.window_or_page_visible()) report_panel.close();
  if (step == CityPanelClose::mini_map && mini_map.is_open()) {
    mini_map.hide();
    mini_map.after_hide();
  }
  if (step == CityPanelClose::chef_panel && chef_panel.is_open()) chef_panel.close_and_stamp();
  if (step == CityPanelClose::building_restaurant_panels) bot_menu_bar.close_build_panels();
  if (step == CityPanelClose::building_location_pick) building_resturant_building_detail_panel.cancel_location_pick();
  if (step == CityPanelClose::game_option_menu && game_option_menu.is_open()) game_option_menu.close();
  if (step == CityPanelClose::interior_panel && interior_panel.is_visible()) interior_panel.hide();
  if (step == CityPanelClose::beverage_panel && beverage_panel.is_visible()) beverage_panel.close();
  if (step == CityPanelClose::food_menu_interface && food_menu_interface.is_open()) {
    food_menu_interface.current_page = 0;
    food_menu_interface.close_and_stamp();
  }
}

bool PanelsLink::takes_wheel(WheelPanel panel) {
  if (panel == WheelPanel::chef) return chef_panel.is_open() && chef_panel.view == ChefIn::VIEW_HIRE;
  if (panel == WheelPanel::load_save_options) return game_option_menu.takes_wheel();
  if (panel == WheelPanel::interior_build)
    return interior_panel.is_visible() &&
           mouse.in_area(interior_panel.x1, interior_panel.y1, interior_panel.x2, interior_panel.y2) != 0;
  return panel == WheelPanel::report && report_panel.is_created() && report_panel.is_visible();
}

i32 PanelsLink::city_panel_query(CityPanelQuery query, i32) {
  switch (query) {
    case CityPanelQuery::bot_bar_storey_up:
      return bot_menu_bar.storey_up_enabled();
    case CityPanelQuery::bot_bar_storey_down:
      return bot_menu_bar.storey_down_enabled();
    case CityPanelQuery::report_page:
      return report_panel.page;
    case CityPanelQuery::game_option_menu_page:
      return game_option_menu.page;
    default:
      return 0;
  }
}

void PanelsLink::city_panel_op(CityPanelOp op, i32 a, i32) {
  if (chef_panel_op(op, a)) return;
  switch (op) {
    case CityPanelOp::report_close:
      report_panel.close();
      return;
    case CityPanelOp::report_build_firm_list:
      report_panel.build_firm_list();
      return;
    case CityPanelOp::report_set_page:
      report_panel.page = i16(a);
      return;
    case CityPanelOp::report_clear_byte:
      report_panel.list_open = 0;
      return;
    case CityPanelOp::report_open:
      report_panel.open();
      return;
    case CityPanelOp::game_option_menu_set_page:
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
    case CityPanelOp::bot_bar_food_menu_button:
      if (a)
        bot_menu_bar.buttons[BotBarIn::menu].push();
      else
        bot_menu_bar.buttons[BotBarIn::menu].pop();
      return;
    case CityPanelOp::interior_open:
      if (interior_panel.is_visible() && a != interior_panel.room_kind) interior_panel.open(a);
      return;
    default:
      return;
  }
}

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
  switch (step) {
    case panel_step::main_menu:
      main_menu.update();
      return;
    case panel_step::select_campaign_panel:
      select_campaign_panel.update();
      return;
    case panel_step::option_menu:
      option_menu.update();
      return;
    case panel_step::tile_game:  // the game's own frame step, before its panel's
      tile_game.process();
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
    case panel_step::mini_map:
      mini_map.update();
      return;
    case panel_step::chef_panel:
      chef_panel.update();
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
    case panel_step::beverage_panel:
      beverage_panel.update();
      return;
    default:
      return;
  }
}

bool ShellPanelsLink::visible(int step) {
  if (step == panel_step::chef_panel) return chef_panel.is_open();
  if (step == panel_step::game_option_menu) return game_option_menu.is_open();
  if (step == panel_step::food_menu_interface) return food_menu_interface.is_open();
  const Panel2D* p = panel_of_step(step);
  return p && p->is_created() && p->is_visible();
}

void ShellPanelsLink::hide(int step) {
  if (!visible(step)) return;
  switch (step) {
    case panel_step::main_menu:
      main_menu.hide();
      return;
    case panel_step::select_campaign_panel:
      select_campaign_panel.close();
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
    case panel_step::beverage_panel:
      beverage_panel.close();
      return;
    default:
      return;
  }
}

bool ShellPanelsLink::pause_menu_can_save() { return option_menu.save_allowed != 0; }

void ShellPanelsLink::close_options_menu() {
  if (game_option_menu.is_open()) game_option_menu.close();
}

void ShellPanelsLink::select_save_in_options(i32 entry) {
  game_option_menu.build_list(i16(entry));
  game_option_menu.deselect();
}

void ShellPanelsLink::begin_progress(int kind) { progress_bar.begin(u8(kind)); }
void ShellPanelsLink::step_progress(const char* label) { progress_bar.step(label); }
void ShellPanelsLink::finish_progress() { progress_bar.finish(); }
void ShellPanelsLink::create_progress() { progress_bar.init(); }
void ShellPanelsLink::destroy_progress() { progress_bar.deinit(); }
void ShellPanelsLink::next_progress_counter() { progress_bar.dim(); }
BmpRes* ShellPanelsLink::progress_bitmap_set() { return &progress_res; }

// ---- the small links -------------------------------------------------------------

bool UiOptionsLink::option_menu_visible() { return option_menu.is_visible(); }

u16 OptionsMenuLink::full_volume() {
  music_volume_steps.load();
  // Without the gameplay constants the volume stays full.
  return music_volume_steps.loaded ? u16(game_option_menu.music_volume_value(100)) : 100;
}

// ---- the interior build panel ----------------------------------------------------

BmpRes* PanelsLink::interior_build_bitmaps() { return &interior_panel_res; }
