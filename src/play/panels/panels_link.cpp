#include "play/panels/panels_link.h"

#include "core/screen_mode.h"
#include "app/mouse.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sel_cmp.h"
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
    case P::interior_panel:
      return &interior_panel;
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
    case panel_step::interior_panel:
      return &interior_panel;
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
    case ResStep::interior_panel:
      interior_panel.close();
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
    case BmpStep::interior_panel_res:
      return &interior_panel_res;
    default:
      return nullptr;
  }
}

void PanelsLink::show_main_menu() {
  main_menu.load_bitmaps();
  main_menu.show();
}

void PanelsLink::hide_main_menu() { main_menu.hide(); }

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
  if (panel == P::option_menu && stage == PanelStage::overlay) {
    option_menu.paint_popups(u8(layer));
    return;
  }
  if (panel == P::interior_panel && stage == PanelStage::preview) {
    interior_panel.render_preview();
    return;
  }
  if (stage != PanelStage::draw) return;
  if (Panel2D* p = panel_of(panel)) p->dispatch_draw(u8(layer));
}

bool PanelsLink::city_panel_open(CityScreenPanel panel) { return city_panel_visible(panel); }

bool PanelsLink::city_panel_input(CityScreenPanel panel, PanelInput input, bool handled) {
  if (panel == P::bot_menu_bar) return input == PanelInput::panel && !handled && bot_menu_bar.detect();
  Panel2D* p = input == PanelInput::panel ? panel_of(panel) : nullptr;
  return p && p->dispatch_input(handled ? 1 : 0);
}

bool PanelsLink::city_panel_visible(CityScreenPanel panel) {
  if (panel == P::bot_menu_bar) return bot_menu_bar.shown != 0;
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
  const Panel2D* p = panel_of(panel);
  if (!p || !p->is_created()) return false;
  rect[0] = p->x1, rect[1] = p->y1, rect[2] = p->x2, rect[3] = p->y2;
  return true;
}

void PanelsLink::close_city_panel(CityPanelClose step) {
  if (step == CityPanelClose::option_menu && option_menu.is_visible()) option_menu.hide();
  if (step == CityPanelClose::close_firm_panel && close_firm_panel.is_visible()) close_firm_panel.close();
  if (step == CityPanelClose::interior_panel && interior_panel.is_visible()) interior_panel.hide();
}

i32 PanelsLink::city_panel_query(CityPanelQuery query, i32) {
  switch (query) {
    case CityPanelQuery::bot_bar_storey_up:
      return bot_menu_bar.storey_up_enabled();
    case CityPanelQuery::bot_bar_storey_down:
      return bot_menu_bar.storey_down_enabled();
    default:
      return 0;
  }
}

void PanelsLink::city_panel_op(CityPanelOp op, i32 a, i32) {
  switch (op) {
    case CityPanelOp::option_menu_load_bitmaps:
      option_menu.load_bitmaps();
      return;
    case CityPanelOp::option_menu_show:
      option_menu.show();
      return;
    case CityPanelOp::option_menu_hide:
      option_menu.hide();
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
    case panel_step::interior_panel:
      interior_panel.update();
      return;
    default:
      return;
  }
}

bool ShellPanelsLink::visible(int step) {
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
    case panel_step::interior_panel:
      interior_panel.hide();
      return;
    default:
      return;
  }
}

bool ShellPanelsLink::pause_menu_can_save() { return option_menu.save_allowed != 0; }

void ShellPanelsLink::begin_progress(int kind) { progress_bar.begin(u8(kind)); }
void ShellPanelsLink::step_progress(const char* label) { progress_bar.step(label); }
void ShellPanelsLink::finish_progress() { progress_bar.finish(); }
void ShellPanelsLink::create_progress() { progress_bar.init(); }
void ShellPanelsLink::destroy_progress() { progress_bar.deinit(); }
void ShellPanelsLink::next_progress_counter() { progress_bar.dim(); }
BmpRes* ShellPanelsLink::progress_bitmap_set() { return &progress_res; }

// ---- the small links -------------------------------------------------------------

bool UiOptionsLink::option_menu_visible() { return option_menu.is_visible(); }

// ---- the interior build panel ----------------------------------------------------

bool PanelsLink::takes_wheel(WheelPanel panel) {
  if (panel != WheelPanel::interior_build || !interior_panel.is_visible()) return false;
  return mouse.in_area(interior_panel.x1, interior_panel.y1, interior_panel.x2, interior_panel.y2) != 0;
}

BmpRes* PanelsLink::interior_build_bitmaps() { return &interior_panel_res; }
