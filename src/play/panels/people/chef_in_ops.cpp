// What the city view's hotkeys and person clicks ask of the staff panel.
#include "app/sys.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/people/chef_in.h"

// Carries out one request on the global panel, chosen by op, with a as its argument where the
// request needs one. Most cases set a field or call a method of the panel and do nothing further,
// so a caller that changes the selection must ask for chef_build_preview itself to renew the
// preview. The result tells whether the request was one of the panel's, not whether it changed
// anything.
bool chef_panel_op(CityPanelOp op, i32 a) {
  ChefIn& p = chef_panel;
  using Op = CityPanelOp;
  switch (op) {
    case Op::bot_bar_staff_button:
      if (a)
        bot_menu_bar.buttons[BotBarIn::chef].push();
      else
        bot_menu_bar.buttons[BotBarIn::chef].pop();
      return true;
    case Op::chef_select_staff:
      p.select_staff();
      return true;
    case Op::chef_open:
      p.open();
      return true;
    case Op::chef_close:
      p.close();
      return true;
    case Op::chef_stamp:
      p.close_time = sys.last_ms;
      return true;
    case Op::chef_set_tab:
      // A value that is neither tab is ignored but still counts as handled.
      if (a != ChefIn::TAB_CHEF && a != ChefIn::TAB_STAFF) return true;
      p.tab = i16(a);
      (a == ChefIn::TAB_CHEF ? p.btn_staff_tab : p.btn_chef_tab).pop();
      (a == ChefIn::TAB_CHEF ? p.btn_chef_tab : p.btn_staff_tab).push();
      return true;
    case Op::chef_choose_chef:
      p.sel_chef = i16(a);
      return true;
    case Op::chef_set_chef_index:
      p.sel_chef_pos = i16(a);
      return true;
    case Op::chef_choose_staff:
      p.sel_staff = i16(a);
      return true;
    case Op::chef_set_staff_index:
      p.sel_staff_pos = i16(a);
      return true;
    case Op::chef_build_preview:
      p.refresh_preview();
      return true;
    // Here 0 stands for the chef and 2 for the other staff. The selection is marked as already
    // made and the candidate fields are cleared; other values change nothing.
    case Op::chef_set_selected:
      if (a == 0)
        p.cand_chef_pending = 0, p.chef_auto_selected = 1, p.pick_cand_chef = 0;
      else if (a == 2)
        p.cand_staff_pending = 0, p.staff_auto_selected = 1, p.pick_cand_staff = 0;
      return true;
    default:
      return false;
  }
}
