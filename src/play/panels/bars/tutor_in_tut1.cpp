// Tutorial 1, the first walk through the city screen: the panel, scrolling,
// the cash and profit figures, entering and leaving a restaurant, the
// interior catalogue, placing an item and the adventure button. Each step
// holds back what it does not ask for and points at what it does.
#include "app/mouse.h"
#include "core/screen_mode.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"

namespace {

// Walks the player through numbered steps, counted from 0, with the same step number switching
// three handlers. The input handler returns true to hold input back, the guide points arrows and
// hides NEXT where an action is required, and the update watches the panels and view mode to see
// that action done. The handlers pass nothing to each other except through the tutorial's step and
// placed_count, which step 15 records and step 16 compares. A changed step therefore needs its
// case adjusted in all three.
constexpr i32 kPlayerGroup = 1;
constexpr i32 kPlacingMode = 2;
// Both are compared with the tabs' tags, not with their positions in the lists.
constexpr i16 kCatalogPage = 2, kPlacedCategory = 4;
constexpr i32 kCashWidth = 140, kProfitWidth = 126;

bool tut1_inside() { return city_view.current_mode().is_game_mode(); }

// The catalogue is up with its page of id 2 selected.
bool tut1_page2() {
  // selected_page counts from 1, so a value of 3 reads page_tabs[2], and 0 means no match. The
  // range test must precede the lookup.
  const InterIn& p = interior_panel;
  return p.is_visible() && p.selected_page >= 1 && p.selected_page <= i16(p.page_tabs.size()) &&
         p.page_tabs[size_t(p.selected_page - 1)]->tag == u32(kCatalogPage);
}

bool tut1_selected_tab_is(const std::vector<Button2D*>& list, i16 selected, u32 id) {
  return selected >= 1 && selected <= i16(list.size()) && list[size_t(selected - 1)]->tag == id;
}

void tut1_point_span(TutorIn& t, const std::vector<Button2D*>& list) {
  // front and back may not be called on an empty list.
  if (list.empty()) return;
  t.point_at(list.front()->x1, list.front()->y1, list.back()->x2, list.back()->y2);
}

void tut1_point(TutorIn& t, const Button2D& b) { t.point_at(b.x1, b.y1, b.x2, b.y2); }

void tut1_edge_arrows(const TutorIn& t) {
  // All four arrows move inwards by 0 to 9 pixels. On an 800 wide screen "up" stands at x 388 and
  // "right" goes from x 776 to 767.
  const i32 d = t.arrow_frame - 1, W = screen_layout.width, H = screen_layout.height;
  struct Edge {
    const char* name;
    i32 x, y;
  };
  for (const Edge& e : {Edge{"up", (W - 24) / 2, d}, Edge{"down", (W - 24) / 2, H - 24 - d},
                        Edge{"left", d, (H - 24) / 2}, Edge{"right", W - 24 - d, (H - 24) / 2}})
    view_2d.put_bitmap(i16(e.x), i16(e.y), e.name, &tutorial_panel_res, menus::kWhite);
}

// The adventure panel stands at (8, 32) the size of its "panel" image.
bool tut1_over_adventure_panel() {
  // Without the image the panel's size is unknown, and the cursor counts as outside it.
  const BmpImage* img = adventure_panel.bitmaps ? adventure_panel.bitmaps->find("panel") : nullptr;
  return img && mouse.in_area(8, 32, 8 + img->width - 1, 32 + img->height - 1);
}

}  // namespace

i32 TutorIn::wall_item_count() {
  const Firm* f = city_view.get_viewed_firm();
  if (!f) return 0;
  i32 n = 0;
  // Storeys are numbered from 1, and a missing one is skipped. The total covers the whole
  // building, so the step sees a new wall item on whichever storey it was placed.
  for (i32 s = f->get_floor_count(); s >= 1; --s) {
    const Floor* storey = f->get_floor(s);
    if (!storey) continue;
    // Every item of the storey: a wall piece placed inside a room counts too.
    for (i32 i = storey->item_count(); i >= 1; --i)
      if (const Item* item = storey->get_item2(i); item && item_res.get_item_type(item->item_type).placement == 'W')
        ++n;
  }
  return n;
}

bool TutorIn::double_click_on_own_restaurant() {
  if (!city_view.current_mode().is_normal() || !city_view.view3d) return false;
  const View3D& v = *city_view.view3d;
  if (!mouse.double_click_in_area(v.x1, v.y1, v.x2, v.y2, 0)) return false;
  float hit[3];
  // The pick uses where the button went down, which may differ from the cursor's present place.
  const Plane* p = city_view.pick_actor(mouse.press_x(0), mouse.press_y(0), hit, ~0u, ~0u);
  const Actor* a = p ? p->owner_actor() : nullptr;
  ViewOwner owner;
  if (!a || !a->owner || !view_owner_of(a, owner) || owner.type != kOwnerFirmBuilding) return false;
  // The building already selected does not count, so the double click has to choose a different
  // one.
  if (owner.number == city_view.building) return false;
  Occupier* o = occupier_array[owner.number];
  const Firm* f = o ? o->as_firm() : nullptr;
  return f && f->group_recno == kPlayerGroup;
}

bool TutorIn::tut1_input() {
  // The general rules are asked first; the cases below only add exceptions for what they refuse.
  if (input_allowed()) return false;
  const i32 s = tutorial.cur_step();
  const TopBar& top = top_menu_bar;
  switch (s) {
    case 8:
      // The top bar's arrows are let through as a second way to reach a restaurant.
      return !(double_click_on_own_restaurant() || cursor_over(&top.prev_firm_button) ||
               cursor_over(&top.next_firm_button));
    case 9:
      return !cursor_over(&top.leave_button);
    case 10:
      return !double_click_on_own_restaurant();
    case 20: {
      const Button2D* adv = bottom_button("BAdvent");
      // The button opens the adventure panel, and once it is open the area it covers is let
      // through as well.
      if (cursor_over(adv)) return false;
      return !(adventure_panel.is_open() && tut1_over_adventure_panel());
    }
    default:
      // Steps up to 19 without a case hold back whatever the general rules refused; later ones let
      // it pass.
      return s <= 19;
  }
}

bool TutorIn::tut1_guide(u8 layer) {
  if (!step()) return false;
  const bool bitmaps = (layer & 1) != 0;
  const TopBar& top = top_menu_bar;
  const InterIn& cat = interior_panel;
  switch (tutorial.cur_step()) {
    case 1:
      // A minimised panel gets no arrows, since the step is about the full window.
      if (bitmaps && is_full_size()) point_at(x1, y1, x2, y2);
      break;
    case 3:
      if (bitmaps) tut1_edge_arrows(*this);
      break;
    case 6:
      if (bitmaps) point_at(top.x[0], top.strip[2], top.x[0] + kCashWidth, top.strip[3]);
      break;
    case 7:
      if (bitmaps) point_at(top.x[1], top.strip[2], top.x[1] + kProfitWidth, top.strip[3]);
      break;
    case 8:
      // Hidden outside the bitmap test because Draw shows NEXT again before each guide call,
      // whatever the layer.
      button_next.hide();
      if (bitmaps) point_at(top.prev_firm_button.x1, top.prev_firm_button.y1, top.leave_button.x2, top.leave_button.y2);
      break;
    case 9:
      button_next.hide();
      if (bitmaps && tut1_inside()) tut1_point(*this, top.leave_button);
      break;
    case 10:
      button_next.hide();
      break;
    case 12:
      button_next.hide();
      // bottom_button returns null when there is no such button, so the pointer is tested before
      // use.
      if (const Button2D* b = bottom_button("BInter"); bitmaps && b) tut1_point(*this, *b);
      break;
    case 13:
      button_next.hide();
      if (bitmaps && cat.is_visible()) tut1_point_span(*this, cat.page_tabs);
      break;
    case 14:
      if (bitmaps && tut1_page2()) tut1_point_span(*this, cat.category_tabs);
      break;
    case 15:
      button_next.hide();
      // A fixed area 310 by 124 pixels inside the catalogue, given relative to its corner so that
      // the arrows follow the panel.
      if (bitmaps && cat.is_visible()) point_at(cat.x1 + 17, cat.y1 + 42, cat.x1 + 327, cat.y1 + 166);
      break;
    case 18:
      button_next.hide();
      // The list is searched from its end and stops at the first match, so a single tab gets the
      // arrows.
      if (bitmaps && tut1_page2())
        for (auto it = cat.category_tabs.rbegin(); it != cat.category_tabs.rend(); ++it)
          if ((*it)->tag == u32(kPlacedCategory)) {
            tut1_point(*this, **it);
            break;
          }
      break;
    case 20:
      if (const Button2D* b = bottom_button("BAdvent"); bitmaps && b) tut1_point(*this, *b);
      break;
    default:
      break;
  }
  return true;
}

bool TutorIn::tut1_overlay(u8) {
  if (!step()) return false;
  // Drawn here and not in the guide because NEXT lies inside the panel, whose frame is painted
  // after the guide has run.
  if (tutorial.cur_step() == 0 && button_next.visible) tut1_point(*this, button_next);
  return true;
}

void TutorIn::tut1_update() {
  const i32 s = tutorial.cur_step();
  const InterIn& cat = interior_panel;
  auto next_clicked = [this] { return button_next.detect(kEnterKey) != 0; };
  switch (s) {
    case 8:
    case 10:
      // Both steps end on entering a restaurant, by whichever route the input handler allowed.
      if (tut1_inside()) tutorial.next_step();
      return;
    case 9:
      if (city_view.current_mode().is_normal()) tutorial.next_step();
      return;
    case 12:
      if (cat.is_visible()) tutorial.next_step();
      return;
    case 13:
      if (tut1_page2()) tutorial.next_step();
      return;
    case 14:
      if (next_clicked()) {
        // Mode 1 is requested before step 15 starts, because that step ends as soon as the mode
        // equals kPlacingMode.
        if (tut1_inside()) city_view.set_view_mode(ViewMode(1));
        tutorial.next_step();
      }
      return;
    case 15:
      if (tut1_page2() && city_view.current_mode().get() == kPlacingMode) {
        // The count before placing is the baseline: with 5 wall items now, step 16 is done when 6
        // are found.
        work.cleared.placed_count = wall_item_count();
        tutorial.next_step();
      }
      return;
    case 16:
      // Both tests run: a placed item and NEXT in one frame advance twice.
      if (tut1_inside() && wall_item_count() > work.cleared.placed_count) tutorial.next_step();
      // NEXT also works without placing anything. When both happen together the tutorial goes from
      // step 16 to 18.
      if (next_clicked()) tutorial.next_step();
      return;
    case 18:
      // Selecting the category is enough; nothing has to be placed from it.
      if (tut1_page2() && tut1_selected_tab_is(cat.category_tabs, cat.selected_category, kPlacedCategory))
        tutorial.next_step();
      return;
    default:
      // The purely explanatory steps and step 20 end with NEXT or Enter; beyond 20 neither has an
      // effect here.
      if (s <= 20 && next_clicked()) tutorial.next_step();
      return;
  }
}
