// The food menu designer's object: its creation and release, the page
// layout, the per-frame update, opening on a menu, the lines built from it
// and closing, which carries the menu over to the franchise.
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/bever_in.h"

#include <cstdio>
#include <new>

#include "app/seams/script_seam.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/world_object.h"
#include "game/tables/beverage_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/dynamic_texture.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/people/chef_as_in.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

FdMenuIn food_menu_interface;
BmpRes food_menu_res;

namespace {

constexpr float kBookZoom = 1.0f, kBookFarPersp = 2049.0f, kBookFarOrtho = 16385.0f;
constexpr i32 kDishRowsPerPage = 3, kSectionRowsPerPage = 4;
constexpr i32 kDishRowStep = 61, kDishRowHeight = 55, kSectionRowStep = 41, kSectionRowHeight = 35;
constexpr i32 kFirstRowOffset = 95;

// A bitmap button of the set at (x, y); push_mode 0 toggles, 1 reports.
void fd_button(Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* disabled,
               u8 push_mode, u8 enabled = 1, u8 visible = 1) {
  // The buttons of this panel share one bitmap set, so callers pass just the picture names for
  // each state. Coordinates are narrowed to 16 bits here.
  b.create(i16(x), i16(y), &food_menu_res, up, down, over, disabled, push_mode, 0, 0, enabled, visible, 0, 0, 0);
}

void fd_arrow(Button2D& b, i32 x, i32 y, bool right, const char* tooltip) {
  if (right)
    fd_button(b, x, y, "ArRiUn", "ArRiSe", "ArRiH", nullptr, 1);
  else
    fd_button(b, x, y, "ArLeUn", "ArLeSe", "ArLeH", nullptr, 1);
  b.set_tooltip(tooltip);
}

void price_pair(Button2D& up, Button2D& down, const char* up_tip, const char* down_tip, i32 ux, i32 uy, i32 dx,
                i32 dy) {
  fd_button(up, ux, uy, "discAddU", "discAddD", "discAddH", nullptr, 1);
  fd_button(down, dx, dy, "discSubU", "discSubD", "discSubH", nullptr, 1);
  if (up_tip) up.set_tooltip(up_tip);
  if (down_tip) down.set_tooltip(down_tip);
}

// Tells layout_pages() whether the lunch and dinner sections get pages. Campaign 2 and stages 1 to
// 13 of campaign 1 go without them, and otherwise the owner's cuisine must belong to class group
// 1. A menu without an owner gets none.
bool sections_laid_out(const Firm* owner) {
  if (game.campaign == 2) return false;
  if (game.campaign == 1 && game.stage >= 1 && game.stage <= 13) return false;
  return owner && RecipeRes::class_group(owner->cuisine_class) == 1;
}

bool chef_employed(const Firm* f) {
  if (!f) return false;
  // Unit positions count from 1, and one chef is enough to end the search.
  for (i32 i = 1; i <= f->unit_count(); ++i)
    if (Unit* u = unit_array[f->get_unit(i)]; u && u->as_chef()) return true;
  return false;
}

}  // namespace

// The three origins centre a 570 x 420 area: on an 800 x 600 screen they are 115, 90 and 400. They
// are worked out from the current screen size on each call, whereas buttons keep the place they
// were created at.
i16 FdMenuIn::x0() { return i16((screen_layout.width - 570) / 2); }
i16 FdMenuIn::y0() { return i16((screen_layout.height - 420) / 2); }
i16 FdMenuIn::xc() { return i16(screen_layout.width / 2); }

// The record number is tested before each use because the menu can be deleted while the panel
// still holds its number. Callers must handle null.
FoodMenu* FdMenuIn::shown_menu() const { return food_menu_array.is_deleted(menu) ? nullptr : food_menu_array[menu]; }

// ---- creation and release -------------------------------------------------------

void FdMenuIn::create() {
  const i32 X0 = x0(), Y0 = y0(), XC = xc();
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  tool_bar[0] = i16(X0 + 3), tool_bar[1] = i16(Y0 + 360), tool_bar[2] = i16(X0 + 572), tool_bar[3] = i16(Y0 + 414);
  bitmap_set = &food_menu_res;

  fd_button(title_tab, X0 + 206, Y0 + 372, "TitleOF", "TitleON", "TitleHL", nullptr, 0);
  fd_arrow(title_left, X0 + 196, Y0 + 362, false, "FdMuTiLe");
  fd_arrow(title_right, X0 + 230, Y0 + 362, true, "FdMuTiRi");
  fd_button(text_tab, X0 + 246, Y0 + 372, "TextOF", "TextON", "TextHL", nullptr, 0);
  fd_arrow(text_left, X0 + 236, Y0 + 362, false, "FdMuTeLe");
  fd_arrow(text_right, X0 + 270, Y0 + 362, true, "FdMuTeRi");
  fd_button(bg_tab, X0 + 286, Y0 + 372, "BackOF", "BackON", "BackHL", nullptr, 0);
  fd_arrow(bg_left, X0 + 276, Y0 + 362, false, "FdMuBkLe");
  fd_arrow(bg_right, X0 + 310, Y0 + 362, true, "FdMuBkRi");
  hide_page_buttons();

  // Created disabled, like the delete button: update() enables the two when a marked line is on
  // the visible pages.
  fd_button(open_button, X0 + 389, Y0 + 372, "DetailOF", "DetailON", "DetailHL", "DetailDi", 1, 0);
  open_button.set_tooltip("FdViewDe");
  open_button.set_disabled_tooltip("FdViDeDS");
  fd_button(beverage_button, X0 + 429, Y0 + 372, "berbton", "berbtDn", "berbtHl", nullptr, 1);
  fd_button(add_button, X0 + 469, Y0 + 372, "AddOF", "AddON", "AddHL", nullptr, 1);
  add_button.set_tooltip("FdAddRec");
  fd_button(delete_button, X0 + 509, Y0 + 372, "DelOF", "DelON", "DelHL", "DelDis", 1, 0);
  delete_button.set_tooltip("FdDelRec");
  delete_button.set_disabled_tooltip("FdDelRDS");
  fd_button(close_button, X0 + 548, Y0 + 360, "closeUP", "closeDN", "closeHL", nullptr, 1);
  close_button.set_tooltip("CloseInt");
  fd_arrow(prev_page, XC - 293, Y0 + 335, false, "FdPrevPg");
  fd_arrow(next_page, XC + 277, Y0 + 335, true, "FdNextPg");
  fd_button(discount_bar, XC + 123, Y0 + 288, "discA_U", "discA_D", "discA_H", nullptr, 0);
  price_pair(discount_up, discount_down, "FdMeDcUp", "FdMeDcDn", XC + 159, Y0 + 317, XC + 98, Y0 + 317);
  discount_up.hide();
  discount_down.hide();
  // The section price buttons are created at 0, 0 because their place depends on the page layout,
  // which is not known yet.
  price_pair(section2_up, section2_down, "FdMuSPrI", "FdMuSPrD", 0, 0, 0, 0);
  price_pair(section1_up, section1_down, "FdMuSPrI", "FdMuSPrD", 0, 0, 0, 0);

  popup.create(i16((w - 300) / 2), i16((h - 150) / 2), 300, 150, 1, &font_verdana_12_bold, 1, 200);
  popup.clear_open_flag();

  current_page = 0;
  unmark_lines();
  page_count = 0;
  menu = 0;
  close_time = 0;
  open_flag = 0;
  turn_state = kNoTurn;
  for (FdMenuLineGroup& g : groups) g.first_page = g.last_page = 0;

  book_scene.init();
  // Allocation failure is reported through err rather than by an exception, hence the nothrow form
  // with a test after it.
  book_view.reset(new (std::nothrow) View3D);
  if (!book_view) err.out_of_memory();
  book_view->init();
  book_view->set_clear(0, 1, D3DCOLOR(0));
  if (Light3D* light = book_scene.add_light()) {
    light->set_type(Light3D::kAmbient);
    light->intensity = 1.0f;
    light->color = ColorRGBA(255, 255, 255, 255);
    light->switch_on();
  }
  book_actors.reset(new (std::nothrow) PanelActorList);
  if (!book_actors) err.out_of_memory();
  book_actors->init();
  page_actor = nullptr;
  page_actor_slot = 0;
  page_model.reset(new (std::nothrow) ActorDef);
  if (!page_model) err.out_of_memory();
  // The viewport covers the whole screen with inclusive edges, so its last column is w - 1.
  book_view->set_viewport(&back_buffer, &depth_buffer, 0, 0, w - 1, h - 1);
  book_view->set_projection(kBookZoom, kBookFarPersp, kBookFarOrtho);
  book_view->set_scene(&book_scene);
  back_texture = std::make_unique<DynamicTexture>();
  // A texture that cannot be created is dropped, so back_texture can be null and must be tested
  // before use.
  if (!back_texture->create(u32(w), u32(h), 1, 1)) back_texture.reset();
  view_error_told = 0;
  // Set last: destroy() and update() do nothing until it is 1.
  created = 1;
}

void FdMenuIn::destroy() {
  if (!created) return;
  // The page actor must go while its scene and actor list still exist, and close() must run while
  // menu still holds its number, because it passes the menu on to the franchise. The scene and the
  // containers are taken down after that.
  release_page_actor();
  open_flag = 0;
  close();
  book_scene.deinit();
  if (book_texture) texture_manager.release_texture(book_texture);
  book_texture = nullptr;
  // Table records count from 1, so the loop includes count() itself.
  for (i32 i = 1; i <= food_menu_bg_res.count(); ++i) food_menu_bg_res[i].release_texture();
  if (front_texture) front_texture->release();
  front_texture = nullptr;
  back_texture.reset();
  for (Button2D* b : {&title_tab,     &title_left,    &title_right, &text_tab,      &text_left,       &text_right,
                      &bg_tab,        &bg_left,       &bg_right,    &open_button,   &beverage_button, &add_button,
                      &delete_button, &prev_page,     &next_page,   &discount_bar,  &discount_up,     &discount_down,
                      &section2_up,   &section2_down, &section1_up, &section1_down, &close_button})
    b->destroy();
  popup.destroy();
  clear_lines();
  page_model.reset();
  book_actors.reset();
  if (book_view) book_view->deinit();
  book_view.reset();
  menu = 0;
  close_time = 0;
  created = 0;
}

void FdMenuIn::clear_lines() {
  for (FdMenuLineGroup& g : groups) {
    for (auto& line : g.lines) {
      if (line->price_field) {
        // Focus is given up before the field is destroyed, so that typing is not sent to a field
        // that is gone.
        line->price_field->kill_focus();
        line->price_field.reset();
      }
      for (Button2D* b : {&line->main, &line->assign_chef, &line->second, &line->price_up, &line->price_down})
        b->destroy();
    }
    // Clearing the list frees the lines, so pointers from find_line() or line_of() must not be
    // kept across a rebuild or a closing.
    g.lines.clear();
    g.first_page = g.last_page = 0;
  }
}

// ---- fonts and backgrounds ------------------------------------------------------

Font2D* FdMenuIn::title_font(i32 style) {
  // Styles count from 1. Style 0 and unknown styles give null, so a caller must test the font
  // before drawing with it; text_font() works the same way.
  switch (style) {
    case 1:
      return &font_zapf_chancery_20;
    case 2:
      return &font_poster_bodoni_20;
    case 3:
      return &font_impact_20;
    case 4:
      return &font_blacklight_20;
    default:
      return nullptr;
  }
}

Font2D* FdMenuIn::text_font(i32 style) {
  switch (style) {
    case 1:
      return &font_baker_signet_14;
    case 2:
      return &font_square721_14;
    case 3:
      return &font_glass_gauge_14;
    default:
      return nullptr;
  }
}

ColorRGBA FdMenuIn::background_colour(i32 bg) {
  if (!food_menu_bg_res.has_id(bg)) return ColorRGBA(0, 0, 0, 255);
  const ColorRGBA c = food_menu_bg_res[bg].colour;
  // The table's alpha is replaced by 255, so the colour is opaque whatever the record holds. An
  // unknown background gives opaque black.
  return ColorRGBA(c.r, c.g, c.b, 255);
}

BmpRes* FdMenuIn::background_bitmaps(i32 bg) {
  return food_menu_bg_res.has_id(bg) ? food_menu_bg_res[bg].bitmap_set() : nullptr;
}

void FdMenuIn::load_background(i32 bg) {
  if (!book_texture) book_texture = texture_manager.get_texture(kBookTexture, TextureManager::kKind2D, 0, 0);
  // The result is not used: the call is made for its effect on the record, whose texture is
  // released again in update() or destroy().
  if (food_menu_bg_res.has_id(bg)) food_menu_bg_res[bg].texture();
}

// ---- lines and page layout ------------------------------------------------------

FdMenuLine* FdMenuIn::find_line(i32 group, i32 position) const {
  // Group 0 is not used, and positions count from 1, so position 1 is element 0 of the list.
  if (group < 1 || group >= kGroups) return nullptr;
  const auto& lines = groups[group].lines;
  return position >= 1 && position <= i32(lines.size()) ? lines[size_t(position - 1)].get() : nullptr;
}

FdMenuLine* FdMenuIn::line_of(const Button2D* main_button) const {
  if (!main_button) return nullptr;
  // tag2 holds the group in its upper half and the position in its lower half. The address
  // comparison then rejects a button whose tag merely happens to name an existing line.
  FdMenuLine* line = find_line(i32(main_button->tag2 >> 16), i32(main_button->tag2 & 0xffff));
  return line && &line->main == main_button ? line : nullptr;
}

void FdMenuIn::make_line(i32 group, u32 kind, i32 index) {
  auto line = std::make_unique<FdMenuLine>();
  line->kind = kind;
  Button2D::DrawCallback draw = kind == FdMenuLine::kDish       ? &FdMenuIn::draw_dish_line
                                : kind == FdMenuLine::kBeverage ? &FdMenuIn::draw_beverage_line
                                                                : &FdMenuIn::draw_section_line;
  // The button starts without a size; layout_pages() sets its top and bottom. The callback is
  // chosen by kind, so drawing need not test it again.
  line->main.create_custom(0, 0, 0, 0, draw, 0, 0, 0, 1, 1);
  line->main.set_tag(u32(index));
  // Taken before the line is added, hence the + 1: the fifth line of group 3 gets 3 * 65536 + 5 =
  // 196613. tag, in contrast, is the entry's index in the menu itself, and the two orders can
  // differ.
  line->main.set_tag2(u32(group) << 16 | u32(groups[group].lines.size() + 1));
  if (kind != FdMenuLine::kBeverage) {
    fd_button(line->assign_chef, 0, 0, "cs_U", "cs_D", "cs_H", nullptr, 1);
    if (kind != FdMenuLine::kSection2) line->assign_chef.set_tooltip("FdMuAsCh");
    fd_button(line->second, 0, 0, "ss_U", "ss_D", "ss_H", nullptr, 1, 1, 0);
  } else {
    // A beverage has no chef or second button, but empty areas are created in their place, so
    // clear_lines() can treat the kinds alike.
    line->assign_chef.create_area(0, 0, 0, 0, 1, 0, 0, 1, 0);
    line->second.create_area(0, 0, 0, 0, 1, 0, 0, 1, 0);
  }
  if (kind == FdMenuLine::kDish)
    price_pair(line->price_up, line->price_down, "FdMuRPrI", "FdMuRPrD", 0, 0, 0, 0);
  else if (kind == FdMenuLine::kBeverage)
    price_pair(line->price_up, line->price_down, "FdMuBPrI", "FdMuBPrD", 0, 0, 0, 0);
  else {
    line->price_up.create_area(0, 0, 0, 0, 1, 0, 0, 1, 0);
    line->price_down.create_area(0, 0, 0, 0, 1, 0, 0, 1, 0);
    line->price_up.set_tooltip("FdMuSPrI");
    line->price_down.set_tooltip("FdMuSPrD");
  }
  line->price_up.hide();
  line->price_down.hide();
  groups[group].lines.push_back(std::move(line));
}

void FdMenuIn::build_lines(i32 menu_record) {
  // The old lines go first, as they hold indexes into the previous menu. When the new record is
  // deleted or missing, the book is left without lines or pages.
  clear_lines();
  current_page = 0;
  page_count = 0;
  turn_state = kNoTurn;
  FoodMenu* m = food_menu_array.is_deleted(menu_record) ? nullptr : food_menu_array[menu_record];
  if (!m) return;
  set_background(m->background);
  set_title_style(m->setting1);
  set_text_style(m->setting2);
  load_background(background);
  const Firm* owner = m->get_firm();
  // Dishes are taken from last to first, so the one added last heads its group. A dish whose
  // recipe or catalogue entry is missing, or whose type lies outside the dish groups, gets no
  // line; the menu itself is not changed.
  for (i32 i = m->dish_count(); i >= 1; --i) {
    const FoodMenuDish* d = m->get_dish(i);
    const Recipe* r = d ? recipe_array[d->recipe] : nullptr;
    if (!r || !recipe_res.has_id(r->catalogue_id)) continue;
    const i32 type = recipe_type_for_firm(recipe_res[r->catalogue_id], owner);
    if (type >= 1 && type <= kDishGroups) make_line(type, FdMenuLine::kDish, i);
  }
  for (i32 i = m->beverage_count(); i >= 1; --i) {
    const FoodMenuBeverage* b = m->get_beverage(i);
    if (!b || !beverage_res.has_id(b->id)) continue;
    const i32 type = beverage_res[b->id].recipe_type;
    if (type == kColdDrinks || type == kHotDrinks) make_line(type, FdMenuLine::kBeverage, i);
  }
  for (i32 n : {FoodMenu::kLunch, FoodMenu::kDinner}) {
    const FoodMenuSection* s = m->section(n);
    // Section entries keep the menu's own order, unlike the dishes and beverages above.
    for (i32 j = 1; j <= s->entry_count(); ++j)
      make_line(n == FoodMenu::kLunch ? kSection1Group : kSection2Group,
                n == FoodMenu::kLunch ? FdMenuLine::kSection1 : FdMenuLine::kSection2, j);
  }
  layout_pages();
}

void FdMenuIn::layout_pages() {
  const i32 Y0 = y0();
  const FoodMenu* m = shown_menu();
  const Firm* owner = m ? m->get_firm() : nullptr;
  // Fills pages from the top. Seven dishes from page 1 on, three to a page, land on pages 1, 1, 1,
  // 2, 2, 2 and 3, with tops 95, 156 and 217 below Y0 on a full page.
  auto place = [&](FdMenuLineGroup& g, i32 page, i32 per_page, i32 step, i32 height) {
    g.first_page = g.last_page = page;
    i32 k = 0;
    for (auto& line : g.lines) {
      const i32 y1 = Y0 + kFirstRowOffset + step * k;
      line->main.set_rect(line->main.x1, i16(y1), line->main.x2, i16(y1 + height));
      line->page = page;
      // Recorded before the page moves on, so a group that exactly fills its page does not claim
      // an empty one after it.
      g.last_page = page;
      if (++k == per_page) k = 0, ++page;
    }
  };
  i32 page = 1;
  for (i32 g = 1; g <= kHotDrinks; ++g) {
    FdMenuLineGroup& group = groups[g];
    if (group.lines.empty()) {
      // -1 marks a group without pages, and highest_last() skips it. The group takes no page
      // number, so the next one starts where this would have.
      group.first_page = group.last_page = -1;
      continue;
    }
    place(group, page, kDishRowsPerPage, kDishRowStep, kDishRowHeight);
    page = group.last_page + 1;
  }
  auto highest_last = [&](i32 from) {
    for (i32 g = from; g >= 1; --g)
      if (groups[g].last_page != -1) return groups[g].last_page;
    return 0;
  };
  page = 1 + highest_last(kHotDrinks);
  if (sections_laid_out(owner)) {
    // With no dishes or beverages the sections start at page 3, which leaves the first pair of
    // pages free.
    if (page == 1) page = 3;
    for (i32 g : {kSection1Group, kSection2Group}) {
      // A section opens on an odd page, the first of a visible pair. With dishes ending on page 3,
      // the next page would be 4, so the section starts on 5. An empty section still takes one
      // page.
      if (page % 2 == 0) ++page;
      place(groups[g], page, kSectionRowsPerPage, kSectionRowStep, kSectionRowHeight);
      page = groups[g].last_page + 1;
    }
    page_count = i16(highest_last(kSection2Group));
  } else {
    for (i32 g : {kSection1Group, kSection2Group}) groups[g].first_page = groups[g].last_page = -1;
    page_count = i16(highest_last(kHotDrinks));
    // A book without lines or sections still has one page.
    if (page_count == 0) page_count = 1;
  }
  if (page_count > 0) current_page = 1;
  // Page 0 is the closed cover. It overrides the line above for a missing or empty menu, even
  // where sections have been given pages.
  if (!m || m->is_empty()) current_page = 0;
}

i16 FdMenuIn::page_of_recipe(i32 recipe) const {
  const FoodMenu* m = shown_menu();
  // The range is tested before the cast to 16 bits; otherwise 65537 would be looked up as recipe
  // 1. The answer 0 means the recipe has no page.
  if (!m || recipe <= 0 || recipe > 0xffff || !m->find_dish(u16(recipe))) return 0;
  const i32 types = RecipeRes::type_count() < kDishGroups ? RecipeRes::type_count() : kDishGroups;
  for (i32 g = 1; g <= types; ++g)
    for (auto it = groups[g].lines.rbegin(); it != groups[g].lines.rend(); ++it) {
      const FoodMenuDish* d = m->get_dish(i32((*it)->main.tag));
      if (d && d->recipe == recipe) return i16((*it)->page);
    }
  return 0;
}

// ---- opening and closing --------------------------------------------------------

void FdMenuIn::open() {
  Firm* f = city_view.get_viewed_firm();
  if (!f) return;
  // The menu number must be set before the calls below, since shown_menu(), build_lines() and
  // layout_pages() work from it. open_flag is not set here, so the caller decides when the panel
  // counts as open.
  set_menu(f->food_menu_recno);
  view_error_told = 0;
  if (FoodMenu* m = shown_menu()) {
    set_background(m->background);
    set_title_style(m->setting1);
    set_text_style(m->setting2);
  }
  load_background(background);
  build_lines(menu);
  reset_scene_values();
  // The discount bar starts released with its price buttons hidden, whatever state the last menu
  // left it in.
  discount_bar.pop();
  discount_up.hide();
  discount_down.hide();
  // Cuisine classes 5 and 6 offer no beverage page. The other branch is needed because the button
  // keeps its state from the firm shown before.
  if (f->cuisine_class == 5 || f->cuisine_class == 6)
    beverage_button.disable();
  else
    beverage_button.enable();
}

i32 FdMenuIn::page_mode() const {
  if (!open_flag) return kBookPages;
  // The beverage page wins if both sub panels are visible, and a closed book reports plain book
  // pages.
  if (beverage_panel.is_visible()) return kBeveragePage;
  if (chef_assignment_panel.is_visible()) return kChefPage;
  return kBookPages;
}

void FdMenuIn::close_sub_panels() {
  popup.clear_open_flag();
  open_flag = 0;
  beverage_panel.close();
  if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
}

void FdMenuIn::close() {
  // Changes reach the franchise here, so this must run while menu still names the edited menu. The
  // number itself is left in place; callers that switch menus reset it afterwards.
  if (FoodMenu* m = shown_menu()) m->spread_to_franchise();
  clear_lines();
  page_count = 0;
  unmark_lines();
  current_page = 0;
  release_page_actor();
}

void FdMenuIn::stamp() {
  menu = 0;
  close_time = Misc::get_time();
}

void FdMenuIn::end_page_turn(u32 turn) {
  switch (turn) {
    case kBack:
      // A turn moves by a pair of pages, as two are visible at once: from 3 back to 1, or forward
      // to 5. The cover is page 0 and opens on page 1, so the left page stays odd.
      current_page = i16(current_page - 2);
      break;
    case kForward:
      current_page = i16(current_page + 2);
      break;
    case kToCover:
      current_page = 0;
      break;
    case kFromCover:
      current_page = 1;
      break;
    default:
      // Without a known turn, neither the page nor the state changes.
      return;
  }
  turn_state = kNoTurn;
}

void FdMenuIn::close_and_stamp() {
  hide_page_buttons();
  close_sub_panels();
  close();
  // The stamp starts the hold time after which update() releases the textures. open_flag is
  // already 0 by then, through close_sub_panels().
  close_time = Misc::get_time();
}

void FdMenuIn::reset_scene_values() {
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  // Just the bounds are written; the scene is not cleared, as that would lose the ambient light
  // added once in create().
  for (int i = 0; i < 6; ++i) book_scene.bounds[i] = kBounds[i];
}

void FdMenuIn::release_page_actor() {
  // The actor leaves the scene before the list drops it. The steps below also run without an
  // actor, so a repeated call does no harm.
  if (page_actor && book_actors) {
    book_scene.remove_actor(page_actor);
    book_actors->remove(page_actor_slot);
  }
  // The actor goes before its definition: its mesh shares the model's.
  if (page_model) page_model->deinit();
  delete page_owner;
  page_owner = nullptr;
  page_actor = nullptr;
  page_actor_slot = 0;
}

void FdMenuIn::render_book_view() {
  if (!open_flag || !book_view) return;
  if (book_view->is_ready()) {
    book_view->render(1);
    return;
  }
  // A lost device must not hold the game in a box every frame.
  if (!view_error_told) std::fprintf(stderr, "%s\n", kErrorText);
  view_error_told = 1;
}

// ---- the per-frame update -------------------------------------------------------

void FdMenuIn::update() {
  if (!created) return;
  if (!open_flag) {
    // A closed panel keeps its textures for kTextureHoldMs, so a quick reopening finds them
    // loaded. Zeroing close_time makes the release happen once.
    if (close_time > 0 && Misc::get_time() - close_time >= kTextureHoldMs) {
      if (book_texture) texture_manager.release_texture(book_texture);
      book_texture = nullptr;
      for (i32 i = 1; i <= food_menu_bg_res.count(); ++i) food_menu_bg_res[i].release_texture();
      close_time = 0;
    }
    return;
  }
  Firm* viewed = city_view.get_viewed_firm();
  // Without a viewed firm there is no menu to show, so the panel closes itself as if the player
  // had done it.
  if (!viewed) {
    close_sub_panels();
    close();
    close_time = Misc::get_time();
    return;
  }
  // The view has moved to another firm while the book is open. close() must come first, to pass on
  // the old firm's menu, then the number is dropped and open() builds the book for the new one.
  if (i32(viewed->record_no) != city_view.last_seen_firm) {
    if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
    beverage_panel.close();
    hide_page_buttons();
    close();
    menu = 0;
    open();
  }
  const bool chef_present = chef_employed(viewed);
  // Both buttons are switched off and then on again if a marked line is found on the two visible
  // pages, so a mark on a page turned away does not count.
  open_button.disable();
  delete_button.disable();
  for (i32 g = 1; g < kGroups; ++g)
    for (auto& line : groups[g].lines) {
      if (line->page != current_page && line->page != current_page + 1) continue;
      if (line->marked()) {
        open_button.enable();
        delete_button.enable();
      }
      // Beverages need no chef, so their empty button areas stay as they are.
      if (line->kind == FdMenuLine::kBeverage) continue;
      if (chef_present)
        line->assign_chef.show();
      else
        line->assign_chef.hide();
    }
  const i32 XC = xc(), Y0 = y0();
  // The closed cover lies right of the centre and the opened book spreads over both sides: with XC
  // at 400 the left edge is 400 for the cover and 127 for open pages, where the right edge is 670.
  book[0] = i16(current_page == 0 ? XC : XC - 273);
  book[1] = i16(Y0 - 5);
  book[2] = i16(book[0] + 543);
  book[3] = i16(book[1] + 359);
  // The page number moves just when the turning animation has ended, so until then the lines and
  // buttons belong to the old pages. The turn is copied before the actor is released and then
  // settled by end_page_turn().
  if (page_actor && page_actor->anim_def && turn_state >= kBack && turn_state <= kFromCover && page_turn_done()) {
    const u32 finished = turn_state;
    release_page_actor();
    end_page_turn(finished);
  }
}
