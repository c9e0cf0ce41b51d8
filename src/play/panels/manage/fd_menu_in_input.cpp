// The food menu designer's editing input: one pass over the pop-up, the
// style arrows and tabs, the tool bar, the page arrows and the discount,
// the lines, the set-menu prices and the headings, in that order; and what
// each action changes in the menu and its restaurant.
#include <cstdio>
#include <cstdlib>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/food_menu_bg_res.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/people/chef_as_in.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"

namespace {

// Each pass runs through fixed stages and stops at the first one that reports an action, so one
// click does one thing. Menu edits go straight into the shown FoodMenu, and price edits on lines
// also make its firm recalculate its price level. The marked line, a focused price field and the
// current spread are shared state: a typed price has to be taken before its line is unmarked,
// rebuilt or turned away from. Opening a line, a heading or the add button closes this panel and
// passes the recipe and target list to the recipe book, while drinks open the beverage panel over
// it. The pass ends by swallowing clicks that nothing else took.
constexpr u32 kEscape = 27;

// The step of a price button's answer: left clicks and held left repeats
// 0.20, right ones 1.00.
float price_step(i32 answer) { return answer == 1 || answer == -1 ? FdMenuIn::kSmallStep : FdMenuIn::kLargeStep; }

// The sign and size of the answer matter to price_step: 1 and -1 give the small step, and other
// non-zero answers the large one. Zero means the button did nothing.
i32 detect_price(Button2D& b) { return b.detect(0, 0, -1, 1, 0, 1); }

// -1 for the left arrow's click, 1 for the right's.
i32 arrow_pair(Button2D& left, Button2D& right) {
  // The left arrow is asked first, and the right one is not even polled when it has reported, so a
  // pass moves by one step at most.
  if (left.detect()) return -1;
  return right.detect() ? 1 : 0;
}

bool cursor_on(const Button2D& b) { return mouse.in_area(b.x1, b.y1, b.x2, b.y2) != 0; }

// The plain form is for editing, as atof has to read it back; the other form goes through
// misc.format_real and is for display only.
void set_price_text(TxtBox2D& field, float price, bool plain) {
  char text[32];
  if (plain)
    std::snprintf(text, sizeof text, "%.2f", double(price));
  else
    std::snprintf(text, sizeof text, "%s", misc.format_real(double(price), 2));
  field.set_text(text);
}

}  // namespace

// Input is refused while a page turns, while the chef or beverage panel is up, and while the
// option menu shows during a tutorial. A turn that never reset turn_state to kNoTurn would leave
// the panel deaf for good.
bool FdMenuIn::detect() {
  if (!open_flag || turn_state != kNoTurn) return false;
  if (chef_assignment_panel.is_visible() || beverage_panel.is_visible()) return false;
  if (script_seam().tutorial_running() && option_menu.is_visible()) return false;
  return detect_edit();
}

void FdMenuIn::hide_page_buttons() {
  for (Button2D* tab : {&title_tab, &text_tab, &bg_tab}) tab->pop();
  for (Button2D* arrow : {&title_left, &title_right, &text_left, &text_right, &bg_left, &bg_right}) arrow->hide();
}

// Going through release_line means that a price still being typed is applied here, not lost. Both
// buttons that act on a marked line are disabled with it.
void FdMenuIn::unmark_lines() {
  for (i32 g = 1; g < kGroups; ++g)
    for (auto& line : groups[g].lines) release_line(*line);
  open_button.disable();
  delete_button.disable();
}

// A line marked on another spread is ignored, so open and delete act only on what the player can
// see. Groups are searched upwards but the lines of a group from the last to the first, so the
// later of two marked lines in one group wins. The group number is written only when a line is
// found.
FdMenuLine* FdMenuIn::marked_line_on_spread(i32* group_out) const {
  for (i32 g = 1; g < kGroups; ++g)
    for (auto it = groups[g].lines.rbegin(); it != groups[g].lines.rend(); ++it) {
      FdMenuLine* line = it->get();
      if (line->marked() && (line->page == current_page || line->page == current_page + 1)) {
        if (group_out) *group_out = g;
        return line;
      }
    }
  return nullptr;
}

void FdMenuIn::update_menu_prices() {
  if (FoodMenu* m = shown_menu())
    if (Firm* owner = m->get_firm()) owner->calc_price_level();
}

// ---- prices -----------------------------------------------------------------------

void FdMenuIn::step_line_price(FdMenuLine& line, float by) {
  // For a dish or beverage line main.tag is its number in the menu. Lines of a set menu fall
  // through unchanged, as their price belongs to the whole section.
  FoodMenu* m = shown_menu();
  if (!m) return;
  if (line.kind == FdMenuLine::kDish) {
    if (FoodMenuDish* d = m->get_dish(i32(line.main.tag))) d->set_price(d->base_price + by);
  } else if (line.kind == FdMenuLine::kBeverage) {
    if (FoodMenuBeverage* b = m->get_beverage(i32(line.main.tag))) b->set_price(b->base_price + by);
  }
}

// A set menu's price never goes below 0.
void FdMenuIn::step_section_price(i32 number, float by) {
  FoodMenu* m = shown_menu();
  FoodMenuSection* s = m ? m->section(number) : nullptr;
  if (!s) return;
  // With a total of 0.50, a step of -1.00 would give -0.50, so 0 is stored; a step of -0.20 gives
  // 0.30.
  s->total = s->total + by < 0 ? 0.0f : s->total + by;
}

// Works only on a focused field and drops the focus at once, so a second call for the same line
// does nothing. An empty or unreadable text counts as 0, since atof returns 0 for it.
void FdMenuIn::take_typed_price(FdMenuLine& line) {
  TxtBox2D* field = line.price_field.get();
  if (!field || !field->focused) return;
  const float typed = field->text ? float(std::atof(field->text)) : 0.0f;
  field->kill_focus();
  FoodMenu* m = shown_menu();
  if (!m) return;
  // The field shows the base price read back after set_price, so it agrees with the menu even if
  // the stored price differs from the typed one. For other kinds of line the typed number is just
  // formatted.
  float now = typed;
  if (line.kind == FdMenuLine::kDish) {
    if (FoodMenuDish* d = m->get_dish(i32(line.main.tag))) d->set_price(typed), now = d->base_price;
  } else if (line.kind == FdMenuLine::kBeverage) {
    if (FoodMenuBeverage* b = m->get_beverage(i32(line.main.tag))) b->set_price(typed), now = b->base_price;
  }
  set_price_text(*field, now, false);
  update_menu_prices();
}

// The price is taken before the button pops up, so unmarking a line by any route keeps what was
// typed.
void FdMenuIn::release_line(FdMenuLine& line) {
  take_typed_price(line);
  line.main.pop();
}

// The price field of a marked line: focus by a click between the price
// buttons, keys while focused; the typed price is applied when the focus
// goes (Enter, a price button) and shown in the money format.
bool FdMenuIn::field_input(FdMenuLine& line, bool price_acted) {
  TxtBox2D& f = *line.price_field;
  // The focus before and after this pass decides the branch below: still typing with a price step,
  // just left, just entered, or never focused.
  const bool had = f.focused != 0;
  const Button2D &down = line.price_down, &up = line.price_up;
  i32 r = 0;
  if (had) {
    // A focused field gets the input first. Otherwise a click in the gap from the right edge of
    // the down button to the left edge of the up button gives it the focus.
    r = f.detect(0);
  } else if (mouse.single_click_in_area(down.x2 + 1, down.y1, up.x1 - 1, up.y2, 0)) {
    f.set_focus();
    r = 1;
  }
  // With a price of 5.00 and 7 typed, a click on the up button first makes 5.20, then the typed 7
  // is set over it.
  if (price_acted && f.focused) {
    // The step stands; the typed value then replaces it.
    take_typed_price(line);
  } else if (had && !f.focused) {
    // The field has already lost its focus, and take_typed_price ignores an unfocused field. The
    // focus is given back for a moment so that the typed text is applied; the call then removes it
    // again.
    f.set_focus();
    take_typed_price(line);
  } else if (!had && f.focused) {
    FoodMenu* m = shown_menu();
    float price = 0;
    if (const FoodMenuDish* d = m && line.kind == FdMenuLine::kDish ? m->get_dish(i32(line.main.tag)) : nullptr)
      price = d->base_price;
    if (const FoodMenuBeverage* b =
            m && line.kind == FdMenuLine::kBeverage ? m->get_beverage(i32(line.main.tag)) : nullptr)
      price = b->base_price;
    // Editing starts from the menu's own base price in plain form, not from the formatted text on
    // show, which atof might not read in full.
    set_price_text(f, price, true);
    // The caret goes after the last digit, once the new text is in place.
    f.caret_to_end();
  } else if (price_acted) {
    // The price was stepped while nobody was typing, so only the shown text has to follow the new
    // base price.
    FoodMenu* m = shown_menu();
    if (const FoodMenuDish* d = m && line.kind == FdMenuLine::kDish ? m->get_dish(i32(line.main.tag)) : nullptr)
      set_price_text(f, d->base_price, false);
    if (const FoodMenuBeverage* b =
            m && line.kind == FdMenuLine::kBeverage ? m->get_beverage(i32(line.main.tag)) : nullptr)
      set_price_text(f, b->base_price, false);
  }
  return r != 0 || price_acted;
}

// ---- lines ------------------------------------------------------------------------

bool FdMenuIn::line_input(FdMenuLine& line) {
  // The order inside a line matters: price buttons, price field, chef button, then the line
  // itself. The field needs to know whether a step happened in this pass.
  bool acted = false;
  if (const i32 r = detect_price(line.price_up)) {
    step_line_price(line, price_step(r));
    acted = true;
  } else if (const i32 d = detect_price(line.price_down)) {
    step_line_price(line, -price_step(d));
    acted = true;
  }
  if (acted) update_menu_prices();
  if (line.price_field && line.price_field->is_created() && field_input(line, acted)) return true;
  if (acted) return true;
  if (line.assign_chef.detect()) {
    hide_page_buttons();
    FoodMenu* m = shown_menu();
    if (line.kind == FdMenuLine::kDish) {
      open_chef_assignment(i32(line.main.tag));
    } else if (line.kind != FdMenuLine::kBeverage && m) {
      // In a set menu main.tag is the position within the section, so the entry's id has to be
      // turned into a dish number before the chef panel can use it. Beverage entries open no chef
      // panel, but the click still counts as used.
      const FoodMenuSection* s = m->section(line.kind == FdMenuLine::kSection1 ? FoodMenu::kLunch : FoodMenu::kDinner);
      if (const FoodMenuEntry* e = s ? s->get(i32(line.main.tag)) : nullptr; e && !e->is_beverage())
        open_chef_assignment(m->find_dish(e->id));
    }
    return true;
  }
  // The small buttons lie on the line's own button. A cursor over one of them must not mark the
  // line, even when that button reported nothing in this pass.
  for (const Button2D* small : {&line.price_up, &line.price_down, &line.assign_chef, &line.second})
    if (cursor_on(*small)) return false;
  if (!line.main.detect(0, 0, -1, 0, 1)) return false;
  // Releasing the other lines before this one is pushed keeps one line marked at a time, and
  // applies a price being typed in another line.
  for (i32 g = 1; g < kGroups; ++g)
    for (auto& other : groups[g].lines)
      if (other.get() != &line) release_line(*other);
  line.main.push();
  // The double click is asked for only after the line is marked, so its first click has the plain
  // effect of marking it.
  if (line.main.detect_double_click()) open_line(line);
  return true;
}

// Serves both the double click and the open button. Dishes go to the recipe book, beverages to the
// beverage panel, and a set-menu line to either of them with its section number as the target
// list; target 0 stands for the main menu lines.
void FdMenuIn::open_line(FdMenuLine& line) {
  FoodMenu* m = shown_menu();
  switch (line.kind) {
    case FdMenuLine::kDish: {
      const FoodMenuDish* d = m ? m->get_dish(i32(line.main.tag)) : nullptr;
      hand_over_to_recipe_book(d ? d->recipe : -1, 0, false, recipe_type_tab);
      return;
    }
    case FdMenuLine::kBeverage:
      hide_page_buttons();
      open_beverage_panel(0);
      return;
    default: {
      const i32 number = line.kind == FdMenuLine::kSection1 ? 1 : 2;
      const FoodMenuSection* s = m ? m->section(number) : nullptr;
      const FoodMenuEntry* e = s ? s->get(i32(line.main.tag)) : nullptr;
      if (!e) return;
      if (e->is_beverage()) {
        hide_page_buttons();
        open_beverage_panel(number);
        return;
      }
      const FoodMenuDish* d = m->get_dish(m->find_dish(e->id));
      // When the menu has no such dish, the entry's own id is used as the recipe, so a set-menu
      // entry can still be opened.
      hand_over_to_recipe_book(d ? d->recipe : e->id, number, false, recipe_type_tab);
      return;
    }
  }
}

void FdMenuIn::delete_marked_line() {
  FoodMenu* m = shown_menu();
  // The line pointer is good only until build_lines makes the lines anew; nothing below that call
  // uses it.
  FdMenuLine* line = marked_line_on_spread();
  if (m && line) {
    const i32 tag = i32(line->main.tag);
    switch (line->kind) {
      case FdMenuLine::kDish:
        m->remove_dish(tag, false);
        break;
      case FdMenuLine::kBeverage:
        m->remove_beverage(tag, false);
        break;
      default: {
        const i32 number = line->kind == FdMenuLine::kSection1 ? FoodMenu::kLunch : FoodMenu::kDinner;
        if (const FoodMenuEntry* e = m->section(number)->get(tag))
          m->remove_from_section(number, e->id, e->type, false);
        break;
      }
    }
  }
  // The page is kept across the rebuild so that the player stays at the same spread. The rebuild
  // runs even when no marked line was found.
  const i16 page = current_page;
  build_lines(menu);
  current_page = page;
  popup.clear_open_flag();
  // Spreads begin on odd pages and page 0 is the cover. On page 3 with only 2 pages left, this
  // gives 2, then 1. With no pages left it gives 0, then -1, and the last line brings it back to
  // 0.
  if (current_page > page_count) current_page = page_count;
  if (current_page % 2 == 0) current_page = i16(current_page - 1);
  if (current_page < 0) current_page = 0;
}

// ---- styles ----------------------------------------------------------------------

void FdMenuIn::change_text_style(i32 s) {
  // A price being typed is taken before its field is made in the new font.
  for (i32 g = 1; g < kGroups; ++g)
    for (auto& line : groups[g].lines) take_typed_price(*line);
  set_text_style(s);
  if (FoodMenu* m = shown_menu()) m->setting2 = u16(s);
}

// Walks round the backgrounds 1 to n in the given direction until one suits the firm's kind. With
// n = 5 and background 5, a step of 1 gives 6 and wraps to 1. Coming back to the current
// background means no other suits, and nothing is changed.
void FdMenuIn::choose_background(i32 direction) {
  const i32 n = food_menu_bg_res.count();
  FoodMenu* m = shown_menu();
  const Firm* owner = m ? m->get_firm() : nullptr;
  // Without a firm the kind is -1, and the table decides what that allows.
  const i32 kind = owner ? owner->firm_kind : -1;
  if (n < 1) return;
  i32 candidate = background;
  while (true) {
    candidate += direction;
    if (candidate < 1) candidate = n;
    if (candidate > n) candidate = 1;
    if (candidate == background) return;
    if (food_menu_bg_res.allows_firm_type(candidate, kind)) break;
  }
  set_background(candidate);
  if (m) m->background = u16(candidate);
  load_background(candidate);
}

bool FdMenuIn::tab_input(Button2D& tab, Button2D& left, Button2D& right) {
  if (!tab.detect()) return false;
  // hide_page_buttons pops all three tabs, this one too, so it has to be pushed again afterwards.
  // The effect is that only one tab has its arrows out.
  if (tab.pushed) {
    hide_page_buttons();
    tab.push();
    left.show();
    right.show();
  } else {
    // An arrow under the cursor is left visible when the tab pops up, so it can still take the
    // click.
    if (!cursor_on(left)) left.hide();
    if (!cursor_on(right)) right.hide();
  }
  return true;
}

// ---- hand-overs -------------------------------------------------------------------

i32 FdMenuIn::target_for_page() const {
  // Only the left page of the spread is tested. If a set menu starts on the right page, the target
  // is still decided by what the left page holds.
  auto holds = [this](i32 g) { return groups[g].first_page <= current_page && current_page <= groups[g].last_page; };
  return holds(kSection1Group) ? 1 : holds(kSection2Group) ? 2 : 0;
}

// The hand-over to the recipe book: the designer closes (the menu spreads
// to the franchise) and the book opens on the recipe, or on the tab, with
// the target list.
void FdMenuIn::hand_over_to_recipe_book(i32 recipe, i32 target, bool from_heading, i32 type_tab) {
  hide_page_buttons();
  close_sub_panels();
  close();
  // A heading changes the remembered tab and leaves recipe_target alone; the other callers change
  // the target and their type_tab is not used. The book itself gets section 0 for a heading.
  if (from_heading) {
    recipe_type_tab = type_tab;
    recipe_selected = -1;
  } else {
    recipe_target = u8(target);
    recipe_selected = recipe;
  }
  RecipeIn& book = recipe_menu_interface;
  book.clear_selection();
  book.open_for_selected_firm();
  book.set_open_flag();
  book.menu_section = from_heading ? 0 : recipe_target;
  // Only a heading names a course; otherwise the book keeps the one it
  // opened on, which holds a recipe (the remembered course may be empty).
  if (recipe_selected > 0)
    book.select_recipe(recipe_selected);
  else if (from_heading)
    book.switch_tab(recipe_type_tab);
}

// The beverage panel reads the target list when it opens, once it exists.
void FdMenuIn::open_beverage_panel(i32 target) {
  beverage_target = u8(target);
  beverage_panel.target_list = beverage_target;
  beverage_panel.open_for_menu();
}

void FdMenuIn::open_chef_assignment(i32 dish) { chef_assignment_panel.open_for_dish(dish); }

bool FdMenuIn::heading_input() {
  // The headings lie in one strip 30 pixels high, split at the book's middle line. The cover has
  // none.
  const i32 XC = xc(), y1 = y0() + 75, y2 = y0() + 105;
  if (current_page <= 0) return false;
  for (i32 g = 1; g <= kHotDrinks; ++g) {
    const FdMenuLineGroup& group = groups[g];
    const bool left = group.first_page >= current_page && group.last_page <= current_page + 1 &&
                      mouse.click_count_in_area(XC - 248, y1, XC, y2, 1);
    const bool right = group.first_page == current_page + 1 && mouse.click_count_in_area(XC, y1, XC + 272, y2, 1);
    if (!left && !right) continue;
    // Groups 1 to 5 map to recipe tabs 0 to 4, so group 3 opens tab 2. Drinks open the beverage
    // panel with the target it last had. A group between these ranges uses up the click without
    // opening anything.
    if (g <= 5)
      hand_over_to_recipe_book(-1, recipe_target, true, g - 1);
    else if (g >= kColdDrinks)
      open_beverage_panel(beverage_target);
    return true;
  }
  return false;
}

// Runs after all the buttons have had their turn. A click here closes the style arrows and unmarks
// the lines, unless the cursor is on a control that still needs them. Either way the click counts
// as used.
bool FdMenuIn::click_elsewhere() {
  if (!mouse.click_count(2)) return false;
  for (const Button2D* b : {&section1_up, &section1_down, &section2_up, &section2_down})
    if (b->visible && cursor_on(*b)) return true;
  // The press on one of the designer's own buttons: they report on the
  // release, which must find them as they were.
  for (const Button2D* b : {&title_left, &title_right, &text_left, &text_right, &bg_left, &bg_right, &open_button,
                            &beverage_button, &add_button, &delete_button, &close_button, &prev_page, &next_page,
                            &discount_bar, &discount_up, &discount_down})
    if (b->is_active() && cursor_on(*b)) return true;
  for (i32 g = 1; g <= kHotDrinks; ++g) {
    const FdMenuLineGroup& group = groups[g];
    // Groups that do not reach the open spread are skipped, as their buttons are not on show.
    if (group.last_page < current_page || group.first_page > current_page + 1) continue;
    // A marked line's chef button too: unmarked, a dish with no chef yet
    // hides it before its release could report.
    for (const auto& line : group.lines)
      if (line->marked() && (cursor_on(line->price_down) || cursor_on(line->price_up) ||
                             (line->assign_chef.visible && cursor_on(line->assign_chef))))
        return true;
  }
  hide_page_buttons();
  unmark_lines();
  return true;
}

// ---- the pass ---------------------------------------------------------------------

bool FdMenuIn::detect_edit() {
  if (popup.is_open()) {
    // The pop-up is modal: while it is open the pass always ends here. Answer 1 deletes, -1 and 4
    // only close it, and other answers leave it open.
    const i32 r = popup.detect();
    if (r == -1 || r == 4)
      popup.clear_open_flag();
    else if (r == 1)
      delete_marked_line();
    return true;
  }
  FoodMenu* m = shown_menu();
  // Styles count from 1, so stepping back from 1 gives the top one, and stepping on from the top
  // gives 1.
  auto cycle = [](i32 v, i32 by, i32 top) { return v + by < 1 ? top : v + by > top ? 1 : v + by; };
  if (const i32 by = arrow_pair(title_left, title_right)) {
    set_title_style(cycle(title_style, by, kTitleStyles));
    if (m) m->setting1 = title_style;
    return true;
  }
  if (const i32 by = arrow_pair(text_left, text_right)) {
    change_text_style(cycle(text_style, by, kTextStyles));
    return true;
  }
  if (const i32 by = arrow_pair(bg_left, bg_right)) {
    choose_background(by);
    return true;
  }
  // The tabs come after the arrows, so a click on an arrow is handled while its tab is still down.
  if (tab_input(title_tab, title_left, title_right) || tab_input(text_tab, text_left, text_right) ||
      tab_input(bg_tab, bg_left, bg_right))
    return true;
  if (open_button.detect()) {
    if (FdMenuLine* line = marked_line_on_spread()) {
      hide_page_buttons();
      open_line(*line);
    }
    return m != nullptr;
  }
  if (beverage_button.detect()) {
    hide_page_buttons();
    open_beverage_panel(target_for_page());
    return true;
  }
  if (add_button.detect()) {
    hide_page_buttons();
    hand_over_to_recipe_book(-1, target_for_page(), false, recipe_type_tab);
    return true;
  }
  if (delete_button.detect()) {
    hide_page_buttons();
    // Deleting waits for the player's answer; the marked line is looked up again then, not
    // remembered here.
    popup.set_text(txt_recipe.get_text("FDMENUIN", 1));
    popup.open();
    return true;
  }
  // The button answers to a click and to Escape alike.
  if (close_button.detect(kEscape)) {
    hide_page_buttons();
    close_sub_panels();
    close();
    stamp();
    return true;
  }
  // An Escape that the close button did not take is still reported as used.
  if (mouse.key_pressed() == kEscape || mouse.key_char == kEscape) return true;
  if (current_page == 0) {
    if (turn_state == kNoTurn && next_page.detect()) {
      // The discount controls belong to the cover, so they are put away before it is left.
      discount_bar.pop();
      discount_up.hide();
      discount_down.hide();
      turn_page(kFromCover);
      return true;
    }
    if (discount_bar.detect()) {
      if (discount_bar.pushed) {
        discount_up.show();
        discount_down.show();
      } else {
        discount_up.hide();
        discount_down.hide();
      }
      return true;
    }
    if (detect_price(discount_up)) {
      // The sum is capped at kDiscountMax before it is narrowed to u16.
      if (m) m->discount = u16(m->discount + kDiscountStep > kDiscountMax ? kDiscountMax : m->discount + kDiscountStep);
      update_menu_prices();
      return true;
    }
    if (detect_price(discount_down)) {
      // A discount of 4 or less is left as it is, though the prices are still recalculated.
      if (m && m->discount > 4) m->discount = u16(m->discount - kDiscountStep);
      update_menu_prices();
      return true;
    }
  } else if (turn_state == kNoTurn) {
    if (next_page.detect()) {
      // Unmarking before the turn applies a typed price and keeps a mark from staying behind on a
      // hidden spread.
      unmark_lines();
      turn_page(kForward);
      return true;
    }
    if (prev_page.detect()) {
      unmark_lines();
      // From page 1 the turn back leads to the cover, which needs its own kind of turn and its
      // discount controls in their closed state.
      if (current_page > 1) {
        turn_page(kBack);
      } else {
        discount_bar.pop();
        discount_up.hide();
        discount_down.hide();
        turn_page(kToCover);
      }
      return true;
    }
  }
  if (current_page > 0)
    for (i32 g = 1; g < kGroups; ++g)
      for (auto& line : groups[g].lines)
        if ((line->page == current_page || line->page == current_page + 1) && line_input(*line)) return true;
  if (m) {
    // The sign turns one step size into up or down: a left click on a down button gives -0.20, a
    // right click -1.00.
    const struct {
      Button2D* b;
      i32 number;
      float sign;
    } section_buttons[] = {{&section1_up, FoodMenu::kLunch, 1},
                           {&section1_down, FoodMenu::kLunch, -1},
                           {&section2_up, FoodMenu::kDinner, 1},
                           {&section2_down, FoodMenu::kDinner, -1}};
    for (const auto& sb : section_buttons)
      if (const i32 r = detect_price(*sb.b)) {
        step_section_price(sb.number, sb.sign * price_step(r));
        return true;
      }
  }
  if (heading_input()) return true;
  if (click_elsewhere()) return true;
  const i32 w = screen_layout.width, h = screen_layout.height;
  return mouse.click_count_in_area(0, 0, w - 1, h - 1, 1) != 0;
}
