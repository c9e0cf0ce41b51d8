// Tutorial 2, the food menu: from the bottom bar into the food menu
// designer and the recipe book, the book's courses, selector and list,
// adding dishes, beverages, the menu's title, background and template, the
// book's prices and deleting a dish. Its input handler watches the mouse
// and keeps what it saw in the work flags, which the update combines with
// the panels' state. Also the small helpers tutorials 2 to 4 share.
#include "app/mouse.h"
#include "game/tables/recipe_res.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/script/tutorial.h"
#include "view/city_view.h"
#include "world/food/food_menu.h"

namespace {

// The course buttons' row runs from the first course to the dessert.
constexpr i32 kTut2FirstCourse = 0, kTut2DessertCourse = 4;

bool tut2_inside() { return city_view.current_mode().is_game_mode(); }

i32 tut2_entries() {
  const FoodMenu* m = RecipeIn::viewed_menu();
  return m ? m->dish_count() + m->beverage_count() : 0;
}

i32 tut2_beverages() {
  const FoodMenu* m = RecipeIn::viewed_menu();
  return m ? m->beverage_count() : 0;
}

// The book is open with its info pop-up closed.
bool tut2_book_clear() { return recipe_menu_interface.is_open() && !recipe_menu_interface.view_popup.is_open(); }

}  // namespace

void TutorIn::point_at_button(const Button2D* b) {
  if (b) point_at(b->x1, b->y1, b->x2, b->y2);
}

bool TutorIn::next_clicked(u32 key) { return button_next.detect(key) != 0; }

// A step file shorter than the tutorial's table ends on a step whose guide
// would show NEXT: COMPLETE keeps the spot alone.
void TutorIn::show_next() {
  if (!tutorial.is_finished()) button_next.show();
}

bool TutorIn::cursor_in(const Button2D* b) { return b && mouse.in_area(b->x1, b->y1, b->x2, b->y2) != 0; }

bool TutorIn::tut2_input() {
  TutorWork::Cleared& w = work.cleared;
  const FdMenuIn& menu = food_menu_interface;
  const RecipeIn& book = recipe_menu_interface;
  switch (tutorial.cur_step()) {
    case 0:
      w.menu_button_hovered = cursor_in(bottom_button("BMenu"));
      break;
    case 1:
      if (menu.is_open() && cursor_in(&menu.add_button)) w.from_designer = 1;
      if (cursor_in(bottom_button("BRecipe"))) w.from_designer = 0;
      break;
    case 5:
      if (book.is_open() && book.dropdown_open) w.recipe_list_opened = 1;
      break;
    case 13:
      if (menu.title_left.visible) w.title_arrow_seen = 1;
      break;
    case 15:
      w.from_designer =
          menu.is_open() && mouse.in_area(menu.book[0], menu.book[1] + 60, menu.book[2], menu.book[3]) != 0;
      break;
    case 17:
      w.book_button_hovered = book.is_open() && cursor_in(&book.designer);
      break;
    default:
      break;
  }
  // The lesson's first steps are taken inside, where the food menu opens; a
  // player who is out in the city when it starts (left the restaurant, or
  // skipped the first lesson) may go in as the first lesson taught: a
  // double click on their own restaurant or the top bar's arrows.
  if (tutorial.cur_step() <= 1 && !tut2_inside() &&
      (double_click_on_own_restaurant() || cursor_over(&top_menu_bar.prev_firm_button) ||
       cursor_over(&top_menu_bar.next_firm_button)))
    return false;
  return !input_allowed();
}

bool TutorIn::tut2_guide(u8 layer) {
  if (!step()) return false;
  const bool bitmaps = (layer & 1) != 0;
  const FdMenuIn& menu = food_menu_interface;
  const RecipeIn& book = recipe_menu_interface;
  const i32 bx = book.x1, by = book.y1;
  switch (tutorial.cur_step()) {
    case 0:
      button_next.hide();
      if (bitmaps) point_at_button(bottom_button("BMenu"));
      break;
    case 1:
      button_next.hide();
      if (bitmaps) point_at_button(menu.is_open() ? &menu.add_button : bottom_button("BMenu"));
      break;
    case 2:
      if (bitmaps && tut2_book_clear()) {
        const Button2D &first = book.slots[kTut2FirstCourse].tab, &last = book.slots[kTut2DessertCourse].tab;
        point_at(first.x1, first.y1, last.x2, last.y2);
      }
      break;
    case 3:
      if (bitmaps && tut2_book_clear()) point_at(book.prev_recipe.x1, by + 42, book.next_recipe.x2, by + 88);
      break;
    case 4:
      if (bitmaps && tut2_book_clear()) point_at(bx + 218, by + 321, bx + 265, by + 345);
      break;
    case 5:
      button_next.hide();
      if (bitmaps && tut2_book_clear()) point_at(bx + 34, by + 42, bx + 248, by + 88);
      break;
    case 6:
      button_next.hide();
      if (tut2_inside() && tut2_entries() >= 1 && !book.message.is_open()) show_next();
      if (!bitmaps || !book.is_open()) break;
      if (book.message.is_open())
        point_at(book.message.x1, book.message.y1, book.message.x2, book.message.y2);
      else if (!book.dropdown_open)
        point_at(book.duplicate.x1, book.to_menu.y1, book.all_recipes.x2, book.to_menu.y2);
      break;
    case 7:
      button_next.hide();
      if (bitmaps && tut2_book_clear() && !book.dropdown_open) point_at_button(&book.designer);
      break;
    case 9:
      menu.is_open() ? show_next() : button_next.hide();
      if (bitmaps && menu.is_open() && menu.turn_state == FdMenuIn::kNoTurn) {
        if (menu.next_page.visible) point_at_button(&menu.next_page);
        if (menu.prev_page.visible) point_at_button(&menu.prev_page);
      }
      break;
    case 10:
      button_next.hide();
      if (bitmaps && menu.is_open()) point_at_button(&menu.beverage_button);
      break;
    case 11:
      button_next.hide();
      if (tut2_inside() && tut2_beverages() >= 1) show_next();
      break;
    case 13:
      button_next.hide();
      if (bitmaps && menu.is_open())
        point_at(menu.title_left.x1, menu.title_left.y1, menu.title_right.x2, menu.title_tab.y2);
      break;
    case 14:
      if (bitmaps && menu.is_open()) point_at(menu.text_left.x1, menu.text_left.y1, menu.bg_right.x2, menu.bg_tab.y2);
      break;
    case 15:
      button_next.hide();
      break;
    case 16:
      // The book has no price arrows: the arrows go round its price line,
      // from the book's left edge.
      if (bitmaps && book.is_open() && !book.dropdown_open) point_at(bx, by + 372, bx + 106, by + 388);
      break;
    case 17:
      button_next.hide();
      if (bitmaps && tut2_book_clear() && !book.dropdown_open) point_at_button(&book.designer);
      if (menu.is_open()) show_next();
      break;
    case 18:
      if (bitmaps && menu.is_open()) point_at_button(&menu.delete_button);
      break;
    default:
      break;
  }
  return true;
}

bool TutorIn::tut2_overlay(u8) { return step() != nullptr; }

void TutorIn::tut2_update() {
  TutorWork::Cleared& w = work.cleared;
  const FdMenuIn& menu = food_menu_interface;
  const RecipeIn& book = recipe_menu_interface;
  const i32 s = tutorial.cur_step();
  switch (s) {
    case 0:
      if (w.menu_button_hovered && menu.is_open()) tutorial.next_step();
      return;
    case 1:
    case 15:
      if (w.from_designer && book.is_open()) tutorial.next_step();
      return;
    case 4:
      if (next_clicked()) {
        w.recipe_list_opened = 0;
        tutorial.next_step();
      }
      return;
    case 5:
      if (w.recipe_list_opened && !book.dropdown_open) tutorial.next_step();
      return;
    case 6:
      if (!tut2_inside()) return;
      if ((tut2_entries() > w.menu_entry_count && !book.message.is_open()) || next_clicked()) tutorial.next_step();
      return;
    case 7:
      if (menu.is_open()) tutorial.next_step();
      return;
    case 10:
      if (beverage_panel.is_visible() && tut2_inside()) {
        w.beverage_count = i16(tut2_beverages());
        tutorial.next_step();
      }
      return;
    case 11:
      // The mouse only: Enter does not count here.
      if (tut2_inside() && (tut2_beverages() > w.beverage_count || next_clicked(0))) tutorial.next_step();
      return;
    case 13:
      if (w.title_arrow_seen && !menu.title_left.visible) tutorial.next_step();
      return;
    case 14:
      if (next_clicked()) {
        w.from_designer = 0;
        tutorial.next_step();
      }
      return;
    case 17:
      if (tut2_inside() && ((w.book_button_hovered && menu.is_open()) || next_clicked())) {
        w.menu_entry_count = i16(tut2_entries());
        tutorial.next_step();
      }
      return;
    case 18:
      if (!tut2_inside()) return;
      if (tut2_entries() < w.menu_entry_count || tut2_entries() == 0 || next_clicked()) tutorial.next_step();
      return;
    default:
      if (s <= 18 && next_clicked()) tutorial.next_step();
      return;
  }
}
