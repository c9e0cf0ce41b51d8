/*
 * Holds the player's choice of beverages as the pushed state of one button per beverage, and moves
 * that state between the edited food menu and the screen. Opening pushes the buttons of what the
 * target already contains, Draw places and paints them, and input changes them. OK goes through
 * confirm(), which checks the limits and the licence before apply() writes to the whole menu or to
 * one section, closes the panel and has the designer rebuild its pages. target_list picks the
 * destination and has to be set before open_for_menu(), which reads it.
 */
#include "play/panels/manage/bever_in.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"

BeverIn beverage_panel;
BmpRes beverage_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr u32 kBeverEscape = 27;
constexpr const char* kBeverSection = "BEVERIN";

// While this holds, Draw and HandleInput both return false at once, so the panel is neither
// painted nor usable.
bool paused_tutorial() { return script_seam().tutorial_running() && option_menu.is_visible(); }

// The button's tag is the beverage id; null tells callers to skip a button whose id the table
// lacks.
const BeverageInfo* beverage_of(const Button2D& b) {
  return beverage_res.has_id(i32(b.tag)) ? &beverage_res[i32(b.tag)] : nullptr;
}

// The designer's menu; null once it is gone.
FoodMenu* edited_menu() { return food_menu_interface.shown_menu(); }

}  // namespace

// Types count from 1. A result of 0 makes confirm() refuse even a single checked drink of that
// type.
i32 BeverIn::type_limit(i32 type) {
  if (type < 1 || type > recipe_res.type_table_count()) return 0;
  return recipe_res.get_type(type).menu_max;
}

// The static is filled on the first call, so the gameplay table must be loaded by then; later
// changes to the table are not seen.
float BeverIn::licence_cost() {
  static const float cost = float(gameplay_real(game_play_res.value("BEERWINE", "ALCLICEN")));
  return cost;
}

bool BeverIn::Init() {
  // Centres the panel on the current screen: at 1024 by 768, x1 is (1024 - 263) / 2 = 380 and x2
  // is 642. The three frame buttons are placed from this corner once, here.
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  w = kWidth, h = kHeight;
  x1 = i16((sw - kWidth) / 2), y1 = i16((sh - kHeight) / 2);
  x2 = i16(x1 + kWidth - 1), y2 = i16(y1 + kHeight - 1);
  bitmap_set = &beverage_panel_res;
  ok_button.create(i16(x1 + 197), i16(y1 + 222), bitmap_set, "okU", "okD", "okH", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  cancel_button.create(i16(x1 + 224), i16(y1 + 222), bitmap_set, "cancelU", "cancelD", "cancelH", nullptr, 1, 0, 0, 1,
                       1, 0, 0, 0);
  close_button.create(i16(x1 + 238), i16(y1 + 2), bitmap_set, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1, 1, 0,
                      0, 0);
  close_button.set_tooltip("CloseInt");
  for (PopUpWin* p : {&licence_popup, &limit_popup}) {
    p->create(i16((sw - 300) / 2), i16((sh - 150) / 2), 300, 150, p == &licence_popup ? 1 : 0, &font_verdana_12_bold, 1,
              200);
    p->clear_open_flag();
  }
  owned_.clear();
  type16_buttons.clear();
  type17_buttons.clear();
  for (i32 id = 1; id <= beverage_res.count(); ++id) {
    const i32 type = beverage_res[id].recipe_type;
    if (type != kColdDrinks && type != kHotDrinks) continue;
    auto b = std::unique_ptr<Button2D>(new (std::nothrow) Button2D);
    if (!b) err.out_of_memory();
    // The position is a dummy; paint_rows() gives the button its real rectangle on each Draw.
    b->create_custom(0, 0, 8, 13, &BeverIn::draw_beverage_button, 0, 0, 0, 1, 1);
    b->set_tag(u32(id));
    (type == kColdDrinks ? type16_buttons : type17_buttons).push_back(b.get());
    // Moving the unique_ptr leaves the button itself where it is, so the raw pointer just stored
    // in the sorted list stays valid while owned_ grows.
    owned_.push_back(std::move(b));
  }
  // Compares bytes, so capitals sort before small letters; the stable sort keeps equal names in
  // table order.
  const auto by_name = [](const Button2D* a, const Button2D* b) {
    return std::strcmp(beverage_res[i32(a->tag)].name, beverage_res[i32(b->tag)].name) < 0;
  };
  std::stable_sort(type16_buttons.begin(), type16_buttons.end(), by_name);
  std::stable_sort(type17_buttons.begin(), type17_buttons.end(), by_name);
  target_list = 0;
  close_time = 0;
  texture = nullptr;
  return true;
}

bool BeverIn::Release() {
  for (Button2D* b : {&ok_button, &cancel_button, &close_button}) b->destroy();
  for (auto& b : owned_) b->destroy();
  // The lists only borrow the buttons, so they are emptied before owned_ frees them.
  type16_buttons.clear();
  type17_buttons.clear();
  owned_.clear();
  licence_popup.destroy();
  limit_popup.destroy();
  bitmap_set = nullptr;
  menus::give_back_texture(texture);
  return true;
}

// ---- opening, closing, the frame step ------------------------------------------

void BeverIn::check_from_menu() {
  // Only pushes buttons and pops none: it relies on close() having popped them all. In a section
  // both id and type must match, and a missing section leaves everything unchecked.
  const FoodMenu* m = edited_menu();
  if (!m) return;
  for (auto& b : owned_) {
    const BeverageInfo* info = beverage_of(*b);
    if (!info) continue;
    if (target_list == 0) {
      if (m->find_beverage(u16(b->tag))) b->push();
    } else if (const FoodMenuSection* s = m->section(target_list)) {
      if (s->find(u16(b->tag), u16(info->recipe_type))) b->push();
    }
  }
}

void BeverIn::open_for_menu() {
  if (!created) return;
  show();
  check_from_menu();
}

void BeverIn::close() {
  licence_popup.clear_open_flag();
  limit_popup.clear_open_flag();
  // Popping here gives the next opening a blank list, so whatever needs the selection must read it
  // before close().
  for (auto& b : owned_) b->pop();
  close_time = Misc::get_time();
  hide();
}

void BeverIn::update() {
  // A close_time of 0 means no release is pending. A panel closed at 50000 ms gives its texture
  // back at the first update after 60000 ms; while it is open again, nothing is released.
  if (visible || !close_time) return;
  if (Misc::get_time() - close_time > kTextureHoldMs) {
    menus::give_back_texture(texture);
    close_time = 0;
  }
}

// ---- drawing ------------------------------------------------------------------------

bool BeverIn::draw_beverage_button(Button2D* b, u8 layer) {
  const BeverageInfo* info = beverage_of(*b);
  if (!info) return false;
  // A static callback has no panel of its own, so the column positions and bitmaps come from the
  // global one.
  const BeverIn& p = beverage_panel;
  if (layer & 1) {
    view_2d.put_bitmap(b->x1, i16(b->y1 + 2), "checkbox", p.bitmap_set, kWhite);
    if (b->pushed) view_2d.put_bitmap(b->x1, i16(b->y1 + 2), "check", p.bitmap_set, kWhite);
  }
  if (layer & 4) {
    font_verdana_10_bold.put(i16(p.x1 + 30), b->y1, info->name, kWhite);
    font_verdana_10.put(i16(p.x1 + 150), b->y1, misc.format_real(double(info->cost), 2), kWhite);
    font_verdana_10.put(i16(p.x1 + 206), b->y1, misc.format_real(double(info->price), 2), kWhite);
  }
  const std::string title = txt_help2.get_text(kBeverSection, 1, info->name);
  b->set_help_text(title.c_str(), txt_help2.get_text(kBeverSection, 2, info->name));
  return true;
}

void BeverIn::paint_rows(const std::vector<Button2D*>& rows, i16* y, u8 layer) {
  for (Button2D* b : rows) {
    // The rectangle set here is also the click area, so input follows the last Draw. With y at 54,
    // three rows land at 54, 68 and 82 and leave y at 96 for what comes next.
    b->set_rect(i16(x1 + 16), *y, i16(x1 + 24), i16(*y + 13));
    b->paint(layer);
    *y = i16(*y + kRowStep);
  }
}

bool BeverIn::Draw(u8 layer) {
  if (!visible || paused_tutorial()) return false;
  menus::take_texture(texture, kTexture);
  const BmpRes* set = bitmap_set;
  if (layer & 1) {
    view_2d.put_bitmap(x1, y1, "bevlistt", set, kWhite);
    view_2d.put_bitmap(x1, i16(y1 + 40), "bevlistm", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, i16(y1 + 212));
    view_2d.put_bitmap(x1, i16(y1 + 213), "bevlistb", set, kWhite);
    view_2d.put_bitmap(i16(x1 + 152), i16(y1 + 34), "cost", set, kWhite);
    view_2d.put_bitmap(i16(x1 + 208), i16(y1 + 34), "sgselpri", set, kWhite);
  }
  if (layer & 4) {
    font_verdana_10_bold_outline.put_vcentre(i16(x1 + 10), i16(y1 + 5), i16(y1 + 17),
                                             txt_recipe.get_text(kBeverSection, 3), kWhite, i16(x1 + 125));
    font_verdana_10_bold.put_vcentre(i16(x1 + 16), i16(y1 + 40), i16(y1 + 53), txt_recipe.get_text(kBeverSection, 4),
                                     kBlack, i16(x1 + 146));
  }
  i16 y = i16(y1 + 54);
  paint_rows(type16_buttons, &y, layer);
  if (layer & 2) view_2d.put_line(i16(x1 + 16), i16(y + 5), i16(x1 + 236), i16(y + 5), kWhite, kWhite);
  // The steps of y stand outside the layer tests, so the rows get the same rectangles whichever
  // layer is painted. Three cold drinks leave y at 96 below the panel's top: the line is at 101,
  // the heading at 109 and the first hot drink at 122.
  y = i16(y + 13);
  if (layer & 4)
    font_verdana_10_bold.put_vcentre(i16(x1 + 16), y, i16(y + 13), txt_recipe.get_text(kBeverSection, 5), kBlack,
                                     i16(x1 + 146));
  y = i16(y + 13);
  paint_rows(type17_buttons, &y, layer);
  for (Button2D* b : {&ok_button, &cancel_button, &close_button}) b->paint(layer);
  help.set_help_code(i16(x1 + 152), i16(y1 + 34), i16(x1 + 177), i16(y1 + 49), "BeveCost");
  help.set_help_code(i16(x1 + 208), i16(y1 + 34), i16(x1 + 233), i16(y1 + 49), "BevePric");
  close_button.set_tooltip("CloseBev");
  return true;
}

// ---- input --------------------------------------------------------------------------

void BeverIn::count_checked(i32* cold, i32* hot, bool* alcoholic) const {
  *cold = *hot = 0;
  *alcoholic = false;
  for (const auto& b : owned_) {
    const BeverageInfo* info = beverage_of(*b);
    if (!b->pushed || !info) continue;
    // owned_ holds only the two types Init lets through, so whatever is not cold is hot.
    ++*(info->recipe_type == kColdDrinks ? cold : hot);
    if (info->flag) *alcoholic = true;
  }
}

void BeverIn::confirm() {
  // The limits are tested before the licence because an answer to the licence offer goes straight
  // to apply() without passing here again.
  i32 cold = 0, hot = 0;
  bool alcoholic = false;
  count_checked(&cold, &hot, &alcoholic);
  // More than the limit is refused; the limit itself fits, as the menu
  // takes it.
  if (hot > type_limit(kHotDrinks) || cold > type_limit(kColdDrinks)) {
    limit_popup.set_text(txt_recipe.get_text(kBeverSection, 1));
    limit_popup.open();
    return;
  }
  const Firm* f = city_view.get_viewed_firm();
  if (alcoholic && f && !f->alcohol_licence) {
    // The cost, and the restaurant that would hold the licence.
    const std::string cost = misc.format_real(double(licence_cost()), 2);
    licence_popup.set_text(txt_recipe.get_text(kBeverSection, 2, cost.c_str(), f->get_name()));
    licence_popup.open();
    return;
  }
  apply();
}

bool BeverIn::row_input(Button2D& b) {
  if (!b.detect()) return false;
  // A section takes a single beverage, so using one row unchecks the others; for the whole menu
  // the rows stay independent.
  if (target_list != 0)
    for (auto& other : owned_)
      if (other.get() != &b) other->pop();
  return true;
}

bool BeverIn::HandleInput(u8 already_taken) {
  if (paused_tutorial() || already_taken) return false;
  // An open pop-up takes all input, so the selection cannot change between the question and its
  // answer.
  if (licence_popup.is_open()) {
    const i32 answer = licence_popup.detect();
    if (answer == 1) {
      if (Firm* f = city_view.get_viewed_firm()) f->buy_alcohol_licence();
      apply();
    } else if (answer == -1) {
      // Applies without the licence: apply_to_menu() then leaves out the alcoholic beverages not
      // yet on the menu.
      apply();
    }
    return true;
  }
  if (limit_popup.is_open()) {
    limit_popup.detect();
    return true;
  }
  if (ok_button.detect()) {
    confirm();
    return true;
  }
  if (cancel_button.detect() || close_button.detect(kBeverEscape)) {
    close();
    return true;
  }
  if (mouse.key_pressed() == kBeverEscape || mouse.key_char == kBeverEscape) return true;
  for (auto* rows : {&type16_buttons, &type17_buttons})
    for (Button2D* b : *rows)
      if (row_input(*b)) return true;
  return false;
}

// ---- applying the selection ----------------------------------------------------------

void BeverIn::apply_to_section() {
  // Several buttons can be pushed if the section already held several beverages. The search runs
  // backwards, hot drinks first, so the last hot name wins, and a cold one counts only when no hot
  // one is checked.
  const Button2D* checked = nullptr;
  for (auto* rows : {&type17_buttons, &type16_buttons})
    for (auto it = rows->rbegin(); it != rows->rend() && !checked; ++it)
      if ((*it)->pushed && beverage_of(**it)) checked = *it;
  FoodMenu* m = edited_menu();
  if (!checked || !m || !m->section(target_list)) return;
  FoodMenuSection& s = *m->section(target_list);
  // Runs from the end so that a removal cannot shift an entry still to be visited.
  for (i32 j = s.entry_count(); j >= 1; --j) {
    const FoodMenuEntry* e = s.get(j);
    if (e && e->is_beverage()) m->remove_from_section(target_list, e->id, e->type, false);
  }
  m->add_to_section(target_list, u16(checked->tag), false);
}

void BeverIn::apply_to_menu() {
  const Firm* f = city_view.get_viewed_firm();
  const auto counts = [](const FoodMenu& m, i32* cold, i32* hot) {
    *cold = *hot = 0;
    for (i32 i = 1; i <= m.beverage_count(); ++i) {
      const FoodMenuBeverage* b = m.get_beverage(i);
      if (!b || !beverage_res.has_id(b->id)) continue;
      const i32 type = beverage_res[b->id].recipe_type;
      if (type == kColdDrinks) ++*cold;
      if (type == kHotDrinks) ++*hot;
    }
  };
  // Removes first and adds second, so that freed places count. With a limit of 3 and A, B, C on
  // the menu, swapping C for D drops to 2 and then adds D; in one pass D could come up before C
  // and be refused.
  for (int pass = 0; pass < 2; ++pass) {
    FoodMenu* m = edited_menu();
    if (!m) return;
    i32 cold = 0, hot = 0;
    counts(*m, &cold, &hot);
    for (auto& b : owned_) {
      const BeverageInfo* info = beverage_of(*b);
      if (!info) continue;
      const u16 id = u16(b->tag);
      const i32 at = m->find_beverage(id);
      if (pass == 0) {
        if (!b->pushed && at) m->remove_beverage(at, false);
        continue;
      }
      // A beverage already on the menu is left alone, so its entry is not added anew at the
      // table's price.
      if (!b->pushed || at) continue;
      i32& count = info->recipe_type == kColdDrinks ? cold : hot;
      if (count >= type_limit(info->recipe_type)) continue;
      if (info->flag && !(f && f->alcohol_licence)) continue;
      m->add_beverage(id, info->price);
      ++count;
    }
  }
}

void BeverIn::apply() {
  // With no restaurant viewed nothing is written and the panel stays open.
  if (!city_view.get_viewed_firm()) return;
  if (target_list == 1 || target_list == 2)
    apply_to_section();
  else
    apply_to_menu();
  // Has to follow the writing, since it pops the buttons that the two apply steps read.
  close();
  FdMenuIn& fm = food_menu_interface;
  fm.build_lines(fm.menu);
  i32 group = target_list == 1   ? FdMenuIn::kSection1Group
              : target_list == 2 ? FdMenuIn::kSection2Group
                                 : FdMenuIn::kColdDrinks;
  // Hot drinks alone: their pages, not the cover the absent cold drinks
  // would give.
  if (group == FdMenuIn::kColdDrinks && fm.groups[group].first_page < 0) group = FdMenuIn::kHotDrinks;
  // Read after build_lines(), which the new contents require. An even page steps back to the odd
  // one before it: 4 becomes 3 and 5 stays, while 0 or a missing group (-1) ends as 0.
  i32 page = fm.groups[group].first_page;
  if (page % 2 == 0) --page;
  fm.current_page = i16(std::max(page, 0));
}
