// The staff panel's drawing: the refresh every draw call runs first, the
// restaurant tree, the widget layer (frame, command availability, page
// widgets) and the tail every call ends with.
#include "app/sys.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "app/interface_texts.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

// Draws the staff panel in layers, and settles its state on the way. Each draw call first runs
// refresh, which caches the own chef and the current restaurant's index, builds the restaurant
// tree if it is stale and fills missing selections; the layer's drawing relies on those values.
// The widget layer also decides which buttons are enabled and may send the view back to the main
// page, so the page widgets come after the command states. The tree's rows are computed in two
// places, for its texts and for its buttons, and the two must agree.
constexpr ColorRGBA kDrawWhite{255, 255, 255, 255};
void put(i16 x, i16 y, const char* name, const BmpRes* set) { view_2d.put_bitmap(x, y, name, set, kDrawWhite); }

void show(Button2D& b) {
  b.enable();
  b.paint(7);
}

// Switching off does not paint, so a hidden button leaves no picture unless the caller paints it
// later.
void show_if(Button2D& b, bool on) {
  if (on)
    show(b);
  else
    b.disable();
}

// Tooltip codes for the six commands while disabled. The order must match the local button arrays
// below, which are walked with the same index.
struct DisabledRow {
  const char* codes[6];  // raise, transfer, fire, take, release, item
};
constexpr DisabledRow kNoPerson{{"RaisDisN", "TranDisN", "FireDisN", "OAppDisN", "TAppDisN", "MysDisN"}};
constexpr DisabledRow kHiring{{"RaisDisH", "TranDisH", "FireDisH", "OAppDisH", "TAppDisH", "MysDisH"}};
constexpr DisabledRow kListRow{{"RaisDisL", "TranDisL", "FireDisL", "OAppDisL", "TAppDisL", "MysDisL"}};

}  // namespace

// Relies on the record number cached by refresh, so it is meant for use within a draw call after
// refresh has run.
UnitChef* ChefIn::own_chef() const { return chef_at(own_chef_unit); }

// ---- the refresh ----------------------------------------------------------------

bool ChefIn::refresh() {
  // A false result makes draw return at once, skipping the tail as well.
  if (tutorial_blocks()) return false;
  // The salary steps fall back to 1 as soon as their button is no longer held down.
  if (!btn_salary_down.pushed) salary_lower_step = 1;
  if (!btn_salary_up.pushed) salary_raise_step = 1;
  own_chef_unit = own_chef_record();
  if (tab != TAB_LIST) help.set_help_code(24, 128, 80, 208, following ? "ChInPoFN" : "ChInPoFo");

  Firm* f = viewed_firm();
  const Group* g = player_group;
  // Finds the viewed restaurant's position in the group's list. If it is not there, the search
  // ends one past the list, for example 4 with 3 restaurants, which matches no button tag.
  cur_firm_index = 1;
  const i32 firms = g ? g->firm_count() : 0;
  while (cur_firm_index <= firms && g->get_firm(cur_firm_index) != f) ++cur_firm_index;

  // The tree is kept between draws and rebuilt only while this flag is 0; a rebuild unfolds all
  // cities again.
  if (!rest_lists_valid) build_rest_lists();

  // Without a viewed restaurant nothing is selected and the flag stays as it is, so a later
  // refresh can still do it.
  if (!chef_auto_selected && f) select_first(true);
  if (!staff_auto_selected && f) select_first(false);
  pick_candidate(true, false);
  pick_candidate(false, false);
  return true;
}

// ---- the restaurant tree -----------------------------------------------------------

void ChefIn::build_rest_lists() {
  // Builds the tree in two passes: first all cities folded, with headings on consecutive lines,
  // then each unfolded in turn, pushing the later ones down. With 2 restaurants in city 1 and 3 in
  // city 2, neither viewed, the first lines go from 0 and 1 to 0 and 3, and the total from 2 to 7.
  rest_line_count = 0;
  free_rest_lists();
  rest_list_city_count = i16(city_array.size());
  // City numbers start at 1, so one extra slot is allocated and slot 0 stays unused.
  rest_lists = std::make_unique<RestListCity[]>(size_t(rest_list_city_count) + 1);
  const Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  for (i32 i = 1; i <= rest_list_city_count; ++i) {
    RestListCity& c = rest_lists[size_t(i)];
    const i16 before = i > 1 ? rest_lists[size_t(i - 1)].first_line : i16(-1);
    if (city_array.is_deleted(i) || !city_array[i]) {
      c.count = 0;
      // A missing city passes the previous line on, which keeps the numbering of the later cities
      // unbroken.
      c.first_line = before;
      continue;
    }
    City* city = city_array[i];
    for (i32 k = 1; k <= city->firm_count(); ++k)
      if (const Firm* f = city->get_firm(k); f && f->group_recno == 1) ++c.count;
    // A city without restaurants gets no button array, so the pointer stays null.
    if (c.count > 0) c.rest_buttons = std::make_unique<Button2D[]>(size_t(c.count));
    for (i32 j = 0; j < c.count; ++j)
      c.rest_buttons[size_t(j)].create(24, i16(16 * (j - 1) + kTreeTop), bmp_chef, j % 2 ? "CLISTLI" : "CLISTDA",
                                       "CLISTD", "CLISTO", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
    c.header_button.create(139, i16(16 * (i - 1) + 277), bmp_chef, "LISTD_D", "LISTU_O", "LISTD_O", nullptr, 0, 0, 0, 1,
                           1, 0, 0, 0);
    c.expanded = 0;
    c.header_button.push();
    // Tags hold the position in the group's list, the same numbering as cur_firm_index and
    // transfer_firm. The bound on next keeps the writes inside the array sized from the city's own
    // list.
    i32 next = 0;
    for (i32 k = 1; g && k <= g->firm_count() && next < c.count; ++k)
      if (const Firm* f = g->get_firm(k); f && f->city_no == i) c.rest_buttons[size_t(next++)].set_tag(u32(k));
    // A city with restaurants takes the next line for its heading; an empty one repeats the line
    // before and uses up none.
    c.first_line = i == 1 ? i16(c.count > 0 ? 0 : -1) : i16(c.count > 0 ? before + 1 : before);
    if (c.count > 0) ++rest_line_count;
  }
  const City* viewed_city = city_view.get_city();
  const i32 viewed_no = viewed_city ? viewed_city->city_no : 0;
  for (i32 i = 1; i <= rest_list_city_count; ++i) {
    RestListCity& c = rest_lists[size_t(i)];
    // The total includes the current restaurant although it is never shown; the line shift below
    // leaves it out.
    rest_line_count = i16(rest_line_count + c.count);
    if (rest_line_count > rest_list_rows)
      sb_rest_lists.set_range(0, rest_line_count - (rest_list_rows - 1), sb_rest_lists.pos);
    else
      sb_rest_lists.set_range(0, 0, 0);
    c.expanded = 1;
    for (i32 j = i + 1; j <= rest_list_city_count; ++j)
      if (!city_array.is_deleted(j))
        rest_lists[size_t(j)].first_line = i16(rest_lists[size_t(j)].first_line + c.count - (i == viewed_no ? 1 : 0));
  }
  rest_lists_valid = 1;
}

// Lists the tree rows inside the scroll window, a button of -1 marking a city heading. Returns how
// many were written, at most max.
i32 ChefIn::tree_rows(TreeRow* out, i32 max) const {
  i32 n_out = 0;
  if (!rest_lists) return 0;
  const City* viewed_city = city_view.get_city();
  const i32 viewed_no = viewed_city ? viewed_city->city_no : 0;
  const i32 p = sb_rest_lists.pos;
  // Becomes 1 once the viewed city turns out to hold a single restaurant. Its heading is then
  // dropped, and the cities after it close the gap by one row.
  i32 shift = 0;
  auto emit = [&](i32 row, i32 city, i32 button) {
    if (row >= 0 && row < rest_list_rows && n_out < max) out[n_out++] = {i16(row), i16(city), i16(button)};
  };
  for (i32 k = 1; k <= rest_list_city_count; ++k) {
    if (k <= city_array.size() && city_array.is_deleted(k)) continue;
    const RestListCity& c = rest_lists[size_t(k)];
    const bool single = k == viewed_no && c.count == 1;
    if (c.count > 0 && !single) emit(c.first_line - p - shift, k, -1);
    if (c.expanded) {
      i32 n = 0;
      for (i32 j = 0; j < c.count; ++j) {
        if (i32(c.rest_buttons[size_t(j)].tag) == cur_firm_index) continue;
        // n counts shown restaurants rather than j, so skipping the current one leaves no empty
        // row.
        emit(c.first_line + 1 + n - p - shift, k, j);
        ++n;
      }
    }
    if (single) shift = 1;
  }
  // Top first.
  for (i32 a = 1; a < n_out; ++a)
    for (i32 b = a; b > 0 && out[b].row < out[b - 1].row; --b) std::swap(out[b], out[b - 1]);
  return n_out;
}

void ChefIn::draw_tree_texts() {
  // The tree needs a selected person on the open tab; without one there is nobody to transfer.
  const bool person = (tab == TAB_CHEF && unit_at(sel_chef)) || (tab == TAB_STAFF && unit_at(sel_staff));
  if (view != VIEW_TRANSFER || !person) return;
  const Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  // With one restaurant or none there is no target, so an explanation takes the tree's place.
  if (!player_group || player_group->firm_count() <= 1) {
    font_verdana_10.put_paragraph(28, 273, 128, 373, txt_chefin.get_text("CHEFIN", 18), kDrawWhite, 2);
    return;
  }
  TreeRow rows[64];
  const i32 n = tree_rows(rows, 64);
  for (i32 i = 0; i < n; ++i) {
    const i16 y = i16(kTreeRowH * rows[i].row + 275);
    if (rows[i].button < 0) {
      const City* city = city_array[rows[i].city];
      if (city && city_res.has_id(city->city_res_id))
        font_verdana_10_bold.put(27, y, city_res[city->city_res_id].name, kDrawWhite);
      continue;
    }
    const Button2D& b = rest_lists[size_t(rows[i].city)].rest_buttons[size_t(rows[i].button)];
    const Firm* f = g ? g->get_firm(i32(b.tag)) : nullptr;
    // The name is looked up through the tag at draw time and left blank if the restaurant no
    // longer belongs to group 1.
    if (f && f->group_recno == 1 && f->get_name()[0]) font_verdana_10.put(27, y, f->get_name(), kDrawWhite, 147);
  }
}

// Moves the tree's buttons to their scrolled rows, using the same arithmetic as tree_rows; a
// change in one must be made in the other, or names and buttons drift apart.
void ChefIn::place_tree() {
  const i32 p = sb_rest_lists.pos;
  const City* viewed_city = city_view.get_city();
  const i32 viewed_no = viewed_city ? viewed_city->city_no : 0;
  // The height comes from the first heading and is added to each new top edge, so moving a heading
  // does not resize it.
  const i16 h = rest_list_city_count >= 1 ? i16(rest_lists[1].header_button.y2 - rest_lists[1].header_button.y1) : 0;
  i32 shift = 0;
  for (i32 k = 1; k <= rest_list_city_count; ++k) {
    if (k <= city_array.size() && city_array.is_deleted(k)) continue;
    RestListCity& c = rest_lists[size_t(k)];
    const bool single = k == viewed_no && c.count == 1;
    // Buttons of a folded city are not touched here; detect_rest_lists passes over them by the
    // same flag.
    if (c.expanded) {
      i32 n = 0;
      for (i32 j = 0; j < c.count; ++j) {
        Button2D& b = c.rest_buttons[size_t(j)];
        if (i32(b.tag) == cur_firm_index) continue;
        // The stripe follows the shown row, so light and dark still alternate where the current
        // restaurant is left out.
        b.set_image(Button2D::kUp, n % 2 ? "CLISTLI" : "CLISTDA", kDrawWhite);
        const i32 i = c.first_line + 1 + n - p - shift;
        b.set_rect(b.x1, i16(kTreeTop + 16 * i), b.x2, i16(289 + 16 * i));
        // Rows scrolled out of the window are disabled, so they are neither painted here nor left
        // active over other parts of the panel.
        show_if(b, i >= 0 && i <= rest_list_rows - 1);
        ++n;
      }
    }
    const i32 i = c.first_line - p - shift;
    c.header_button.set_rect(c.header_button.x1, i16(277 + 16 * i), c.header_button.x2, i16(277 + 16 * i + h));
    if (c.count > 0 && i >= 0 && i <= rest_list_rows - 1 && !single) {
      put(24, i16(kTreeTop + 16 * i), "LIBOX_BL", bmp_chef);
      show(c.header_button);
    } else {
      c.header_button.disable();
    }
    if (single) shift = 1;
  }
}

// ---- the widget layer --------------------------------------------------------------

void ChefIn::draw(int layer) {
  if (!refresh()) return;
  // One layer is drawn per call: the bits are tested in the order 2, 1, 4 and the first match
  // wins, so a value of 3 would draw just the rule line.
  if (layer & 2)
    draw_rule_line();
  else if (layer & 1)
    draw_widgets();
  else if (layer & 4)
    draw_texts();
  draw_tail(layer);
}

// Draws the panel's top picture in three slices so that it can grow without distorting its ends.
// The outer slices keep their height, while source rows 250 to 279 are stretched: with an extra of
// 44, those 30 rows cover 74.
void ChefIn::draw_panel_back(i16 extra) {
  const BmpRes* set = bmp_chef;
  view_2d.put_bitmap(8, 32, "panelTp", set, kDrawWhite, 0, 0, 0, 0, 0, -1, 249, 0, 214, 281);
  view_2d.put_bitmap(8, 282, "panelTp", set, kDrawWhite, 0, 0, 0, 0, 250, -1, 279, 0, 214, i16(311 + extra));
  view_2d.put_bitmap(8, i16(312 + extra), "panelTp", set, kDrawWhite, 0, 0, 0, 0, 280, -1, 311, 0, 214,
                     i16(343 + extra));
  panel_x1 = 8, panel_x2 = 214, panel_y1 = 32, panel_y2 = panel_bottom - 1;
}

// Sets which commands are available on the chef tab; most are painted later by draw_widgets. It
// may also change the view.
void ChefIn::draw_chef_tab_commands(i32 chefs, i32 chef_cands, i32 free_chefs) {
  if (view != VIEW_HIRE) {
    show_if(btn_back_chef, chefs > 1);
    show_if(btn_next_chef, chefs > 1);
  } else {
    // Paging through candidates needs more than one listed and more than one still free to hire.
    show_if(btn_back_chef, chef_cands > 1 && free_chefs > 1);
    show_if(btn_next_chef, chef_cands > 1 && free_chefs > 1);
  }
  if (chefs > 0 && view != VIEW_HIRE) {
    btn_raise.enable(), btn_transfer.enable(), btn_fire.enable();
    UnitChef* ch = chef_at(sel_chef);
    if (!ch) {
      btn_take_apprentice.disable(), btn_release_apprentice.disable();
      return;
    }
    if (mysterious_item_array.size() >= 1) {
      btn_item.enable();
    } else {
      btn_item.set_disabled_tooltip("MysDisF");
      btn_item.disable();
    }
    UnitChef* own = own_chef();
    // The cases are tried in order, and an existing apprentice comes first: release is then the
    // one apprentice command offered.
    if (ch->c.apprentice_flag) {
      btn_release_apprentice.enable();
      // The open page no longer fits this chef, so the view goes back to the main page.
      // draw_widgets has already pushed the page's button, which is why it is popped here.
      if (view == VIEW_TAKE_APPRENTICE) view = VIEW_MAIN, btn_take_apprentice.pop();
      btn_take_apprentice.set_disabled_tooltip("OAppDisF");
      btn_take_apprentice.disable();
    } else if (own && own->can_take_apprentice(ch->f.record_no) != 0) {
      btn_take_apprentice.enable();
      if (view == VIEW_RELEASE_APPRENTICE) view = VIEW_MAIN, btn_release_apprentice.pop();
      btn_release_apprentice.set_disabled_tooltip("TAppDisF");
      // The main character gets tooltips of its own; the last case below keeps whatever tooltip
      // was set before.
      btn_release_apprentice.disable();
    } else if (ch->c.main_character) {
      btn_release_apprentice.set_disabled_tooltip("TAppDisU");
      btn_take_apprentice.set_disabled_tooltip("OAppDisU");
      btn_take_apprentice.disable(), btn_release_apprentice.disable();
    } else {
      btn_take_apprentice.disable(), btn_release_apprentice.disable();
    }
    return;
  }
  Button2D* buttons[6] = {&btn_raise,           &btn_transfer,           &btn_fire,
                          &btn_take_apprentice, &btn_release_apprentice, &btn_item};
  for (int i = 0; i < 6; ++i) {
    // The second test overrides the first: on the hire page the hiring tooltip shows even when the
    // restaurant has no chef.
    if (chefs == 0) buttons[i]->set_disabled_tooltip(kNoPerson.codes[i]);
    if (view == VIEW_HIRE) buttons[i]->set_disabled_tooltip(kHiring.codes[i]);
    buttons[i]->disable();
  }
}

void ChefIn::draw_staff_tab_commands(i32 staff, i32 staff_cands, i32 free_staff) {
  if (view != VIEW_HIRE) {
    show_if(btn_back_chef, staff > 1);
    show_if(btn_next_chef, staff > 1);
  } else {
    show_if(btn_back_chef, staff_cands > 1 && free_staff > 1);
    show_if(btn_next_chef, staff_cands > 1 && free_staff > 1);
  }
  if (staff > 0 && view != VIEW_HIRE) {
    btn_raise.enable(), btn_transfer.enable(), btn_fire.enable();
    if (mysterious_item_array.size() >= 1) {
      btn_item.enable();
    } else {
      btn_item.set_disabled_tooltip("MysDisF");
      btn_item.disable();
    }
    // Apprenticeship is for chefs, so both commands stay off for all other staff, with a tooltip
    // of their own.
    btn_take_apprentice.set_disabled_tooltip("OAppDisC");
    btn_release_apprentice.set_disabled_tooltip("TAppDisC");
    btn_take_apprentice.disable(), btn_release_apprentice.disable();
    return;
  }
  Button2D* buttons[6] = {&btn_raise,           &btn_transfer,           &btn_fire,
                          &btn_take_apprentice, &btn_release_apprentice, &btn_item};
  for (int i = 0; i < 6; ++i) {
    if (staff == 0) buttons[i]->set_disabled_tooltip(kNoPerson.codes[i]);
    if (view == VIEW_HIRE) buttons[i]->set_disabled_tooltip(kHiring.codes[i]);
    buttons[i]->disable();
  }
}

void ChefIn::draw_radios(Firm* f) {
  Button2D* radios[3] = {&btn_assign_auto, &btn_assign_first, &btn_assign_second};
  auto off = [&] {
    for (Button2D* b : radios) b->disable();
  };
  // The person is looked up only when a restaurant with staff is viewed, so past the next check f
  // is not null.
  Unit* u = tab == TAB_STAFF && view == VIEW_MAIN && f && f->unit_count() >= 1 ? unit_at(sel_staff) : nullptr;
  UnitCaptain* k = u ? u->as_captain() : nullptr;
  UnitServer* w = u ? u->as_server() : nullptr;
  UnitPorter* p = u ? u->as_porter() : nullptr;
  if (!k && !w && !p) return off();
  for (Button2D* b : radios) b->enable();
  auto choose = [&](i32 a, const char* const* tips) {
    // Any stored value other than 1 or 2 shows as automatic.
    const int on = a == 1 ? 1 : a == 2 ? 2 : 0;
    for (int i = 0; i < 3; ++i) {
      if (i == on)
        radios[i]->push();
      else
        radios[i]->pop();
      radios[i]->set_tooltip(tips[i]);
      radios[i]->paint(7);
    }
  };
  if (!p) {
    // Captains and servers choose a storey, which needs more than one floor and a fitting stage or
    // campaign; stage 1 of campaign 1, for instance, does not offer it. A porter's radios choose a
    // task and skip these checks.
    const bool stages = game.stage == 0 || (game.campaign == 1 && game.stage != 1) || game.campaign == 2;
    if (!stages || f->get_floor_count() <= 1) return off();
    static constexpr const char* kFloorTips[3] = {"AssnAuto", "AssnFirs", "AssnSeco"};
    choose(k ? i32(k->assigned_storey) : i32(w->assigned_storey), kFloorTips);
    return;
  }
  static constexpr const char* kTaskTips[3] = {"TAssAuto", "TAssWash", "TAssDumb"};
  choose(p->p.work_mode, kTaskTips);
}

void ChefIn::draw_staff_skill_bar(Firm* f) {
  put(24, 220, "JSBAR_EM", bmp_chef);
  float v = 0;
  if (view == VIEW_HIRE) {
    const StaffInfo* r = staff_res[cand_staff];
    // Before a candidate is settled the bar stays empty instead of showing a stale value.
    v = cand_staff_pending || !r ? 0.0f : float(r->skill);
  } else if (f && f->unit_count() >= 1) {
    if (UnitStaff* s = staff_at(sel_staff)) v = s->staff.skill;
  }
  const float fr = v / 100.0f;
  // The full bar is 102 pixels wide. A skill of 50 gives a width of 51 and a right edge at 76; a
  // width of 0 draws no bar.
  const i32 w = i32(102 * fr);
  if (w > 0)
    view_2d.put_bitmap(25, 220, "BAR_FULL", bmp_chef, kDrawWhite, 0, 0, 0, 0, 0, i16(w), 8, 0, i16(i32(102 * fr + 25)),
                       228);
  help.set_help_text(25, 220, 127, 228, txt_help.get_text("CHEFIN", 2), txt_help.get_text("CHEFIN", 1, i32(100 * fr)));
}

void ChefIn::draw_command_page() {
  const bool chef_tab = tab == TAB_CHEF;
  UnitChef* ch = chef_tab ? chef_at(sel_chef) : nullptr;
  const bool person = chef_tab ? ch != nullptr : unit_at(sel_staff) != nullptr;
  switch (view) {
    case VIEW_FIRE:
      if (chef_tab && ch) {
        // A chef carrying this flag gets no yes or no button, so the dismissal cannot be
        // confirmed.
        const bool flagged = ch->has_staff_flag();
        show_if(btn_fire_yes, !flagged);
        show_if(btn_fire_no, !flagged);
      } else if (!chef_tab && unit_at(sel_staff)) {
        show(btn_fire_yes), show(btn_fire_no);
      }
      return;
    case VIEW_TAKE_APPRENTICE:
      if (!chef_tab || !ch) return;
      if (ch->can_be_apprentice()) {
        UnitChef* own = own_chef();
        // The answer buttons appear only if the own chef can take this person on; otherwise they
        // keep their state.
        if (own && own->can_take_apprentice(sel_chef) > 0) show(btn_take_apprentice_yes), show(btn_take_apprentice_no);
      } else {
        btn_take_apprentice_yes.disable(), btn_take_apprentice_no.disable();
      }
      return;
    case VIEW_RELEASE_APPRENTICE:
      if (!chef_tab || !ch) return;
      show_if(btn_release_apprentice_yes, ch->can_be_apprentice());
      show_if(btn_release_apprentice_no, ch->can_be_apprentice());
      return;
    case VIEW_ITEM:
      if (mysterious_item_array.size() >= 1 && mi_selected > 0) {
        UnitStaff* s = staff_at(chef_tab ? sel_chef : sel_staff);
        // The position is checked before the item is read, since the selection may outlast the
        // item it points to.
        if (s && mysterious_item_array.has_position(mi_selected) &&
            s->can_use_mysterious_item(mysterious_item_array[mi_selected].item))
          show(btn_item_yes), show(btn_item_no);
      }
      return;
    case VIEW_RAISE:
      if (!person) return;
      put(24, 279, "RAISE_T", bmp_chef);
      for (Button2D* b : {&btn_raise_yes, &btn_raise_no, &btn_salary_up, &btn_salary_down}) b->paint(7);
      return;
    case VIEW_TRANSFER:
      // Matches the conditions in draw_tree_texts, so the tree's widgets do not appear beside its
      // explanation.
      if (!person || !player_group || player_group->firm_count() <= 1) return;
      btn_transfer_yes.paint(7), btn_transfer_no.paint(7);
      sb_rest_lists.paint(7);
      place_tree();
      return;
    case VIEW_MAIN:
      if (chef_tab) draw_skill_grid(), draw_skill_lists();
      return;
    default:
      return;
  }
}

void ChefIn::draw_widgets() {
  // The extra height makes room for further command rows: 44 when the item command exists, 22 when
  // only the apprentice row does.
  const i16 extra = game.is_not_campaign_1() ? 44 : game.campaign_allows_feature_late() ? 22 : 0;
  draw_panel_back(extra);
  view_2d.put_bitmap(8, i16(344 + extra), "panelCt", bmp_chef, kDrawWhite, 0, 0, 0, -1, -1, -1, -1, 0, 214,
                     i16(panel_bottom - 1));
  put(8, panel_bottom, "panelBt", bmp_chef);
  put(24, 80, "NAMEDISP", bmp_chef);

  Button2D* commands[7] = {
      &btn_hire, &btn_fire, &btn_transfer, &btn_raise, &btn_take_apprentice, &btn_release_apprentice, &btn_item};
  switch (view) {
    case VIEW_MAIN:
    case VIEW_INVENTORY:
    case VIEW_STATUS:
      // The pages without a command of their own release all command buttons; the other pages push
      // theirs and leave the rest alone.
      for (Button2D* b : commands) b->pop();
      break;
    case VIEW_HIRE:
      btn_hire.push();
      break;
    case VIEW_FIRE:
      btn_fire.push();
      break;
    case VIEW_TRANSFER:
      btn_transfer.push();
      break;
    case VIEW_RAISE:
      btn_raise.push();
      break;
    case VIEW_TAKE_APPRENTICE:
      btn_take_apprentice.push();
      break;
    case VIEW_RELEASE_APPRENTICE:
      btn_release_apprentice.push();
      break;
    case VIEW_ITEM:
      btn_item.push();
      break;
    default:
      break;
  }

  Firm* f = viewed_firm();
  if (tab != TAB_LIST) {
    put(24, 104, "NAMEDISP", bmp_chef);
    put(24, 232, "LINE", bmp_chef);
    for (Button2D* b : {&btn_chef_tab, &btn_staff_tab, &btn_hire, &btn_switch}) b->enable();
    i32 chefs = 0, staff = 0, chef_cands = 0, free_chefs = 0, staff_cands = 0, free_staff = 0;
    for (i32 i = 1; f && i <= f->unit_count(); ++i)
      if (Unit* u = firm_unit(*f, i)) {
        // Chefs are tested first, so anyone counted as staff here is staff but not a chef.
        if (u->as_chef())
          ++chefs;
        else if (u->as_staff())
          ++staff;
      }
    for (i32 s = 1; s <= staff_res.count(); ++s) {
      const StaffInfo* r = staff_res[s];
      // Candidates who are not available are left out of both totals, so the paging arrows count
      // what can really be shown.
      if (!r || !staff_available(s)) continue;
      if (r->role == kUnitChef) {
        ++chef_cands;
        if (!is_candidate_hired(s, 0)) ++free_chefs;
      } else {
        ++staff_cands;
        if (!is_candidate_hired(s, 2)) ++free_staff;
      }
    }
    if (tab == TAB_CHEF)
      draw_chef_tab_commands(chefs, chef_cands, free_chefs);
    else
      draw_staff_tab_commands(staff, staff_cands, free_staff);
    Button2D* cycles[3] = {&btn_cycle_skill, &btn_cycle_invent, &btn_cycle_status};
    // Shows one of the three cycle buttons, or none with a null argument, and disables the others.
    auto only = [&](Button2D* shown) {
      for (Button2D* b : cycles)
        if (b != shown) b->disable();
      if (shown) show(*shown);
    };
    if (tab == TAB_CHEF) {
      if (view == VIEW_INVENTORY)
        only(&btn_cycle_invent);
      else if (view == VIEW_STATUS)
        only(&btn_cycle_status);
      else if (view != VIEW_HIRE)
        only(&btn_cycle_skill);
    } else {
      only(nullptr);
    }
  } else {
    btn_back_chef.disable(), btn_next_chef.disable();
    sb_staff.paint(7);
    draw_staff_rows();
    Button2D* buttons[6] = {&btn_raise,           &btn_transfer,           &btn_fire,
                            &btn_take_apprentice, &btn_release_apprentice, &btn_item};
    // The list has no single selected person to act on, so all six commands are off with the
    // list's tooltips.
    for (int i = 0; i < 6; ++i) buttons[i]->set_disabled_tooltip(kListRow.codes[i]), buttons[i]->disable();
    btn_switch.disable();
    for (Button2D* b : {&btn_chef_tab, &btn_staff_tab}) {
      if (f)
        b->pop(), b->enable();
      else
        b->disable();
    }
  }

  if (City* c = city_view.get_city()) {
    show_if(btn_back_rest, c->firm_count() > 1);
    show_if(btn_next_rest, c->firm_count() > 1);
  }
  // Painting waits until here because the code above has just decided which of these are pushed or
  // disabled.
  for (Button2D* b :
       {&btn_chef_tab, &btn_staff_tab, &btn_close, &btn_switch, &btn_hire, &btn_fire, &btn_raise, &btn_transfer})
    b->paint(7);

  // One of the two apprentice buttons is painted: release for an apprentice, take otherwise, shown
  // disabled if the chef cannot be taken.
  if (game.campaign_allows_feature_late()) {
    UnitChef* ch = tab == TAB_CHEF ? chef_at(sel_chef) : nullptr;
    UnitChef* own = own_chef();
    if (ch && ch->c.apprentice_flag) {
      btn_release_apprentice.paint(7);
    } else if (ch && own && own->can_take_apprentice(ch->f.record_no) != 0) {
      btn_take_apprentice.paint(7);
    } else {
      btn_take_apprentice.disable();
      btn_take_apprentice.paint(7);
    }
  }
  if (game.is_not_campaign_1()) btn_item.paint(7);
  // Called on the list tab too, where it finds no person and switches the radios off.
  draw_radios(f);
  if (tab == TAB_LIST) return;

  if (tab == TAB_CHEF) {
    if (view == VIEW_HIRE)
      draw_hire_list();
    else if (view == VIEW_INVENTORY)
      draw_inventory();
    else if (view == VIEW_STATUS)
      draw_status();
    else if (view == VIEW_ITEM && unit_at(sel_chef))
      draw_item_page();
  } else {
    if (view == VIEW_HIRE) draw_hire_list();
    draw_staff_skill_bar(f);
    if (view == VIEW_ITEM && unit_at(sel_staff)) draw_item_page();
  }
  put(24, 128, "CHEFDISP", bmp_chef);

  if (view == VIEW_HIRE) {
    const bool chef_tab = tab == TAB_CHEF;
    // Both tabs share the hire buttons, so they are moved on each draw: to 211 on the chef tab and
    // 278 on the staff tab.
    const i16 y = chef_tab ? 211 : 278;
    btn_hire_yes.set_rect(119, y, 137, i16(y + 18));
    btn_hire_no.set_rect(143, y, 161, i16(y + 18));
    // While the candidate is still pending, neither answer can be given.
    const bool pending = chef_tab ? cand_chef_pending : cand_staff_pending;
    for (Button2D* b : {&btn_hire_yes, &btn_hire_no}) {
      if (pending)
        b->disable();
      else
        b->enable();
    }
    if (chef_tab) draw_skill_lists();
    btn_hire_yes.paint(7), btn_hire_no.paint(7);
    if (chef_tab) draw_skill_grid();
    // The hire page ends here; draw_command_page has no case for it.
    return;
  }
  draw_command_page();
  // The skill table stands beside the panel, on the city: a dark ground
  // under its headings and values keeps the white readable.
  if (skill_table_shown())
    view_2d.put_quad(218, i16(skill_top), 470, i16(skill_value_row(3) + 14), ColorRGBA{24, 18, 12, 220});
}

void ChefIn::draw_tail(int layer) {
  // The skill grid places the filter buttons at its top; before it has,
  // they would stand off the panel.
  const bool placed = skill_top > 0;
  if (tab == TAB_CHEF && view == VIEW_MAIN && placed) {
    // Filter 1 shows one button and filter 2 the other; any other value leaves both as they were.
    if (skill_filter == 1) {
      show(btn_all_skills);
      btn_menu_skills.disable();
    } else if (skill_filter == 2) {
      show(btn_menu_skills);
      btn_all_skills.disable();
    }
  } else if (tab == TAB_CHEF && view == VIEW_HIRE && placed) {
    btn_all_skills.disable(), btn_menu_skills.disable();
    // Painted after being disabled, so on the hire page the button is visible but cannot be used.
    btn_all_skills.paint(7);
  } else {
    btn_all_skills.disable(), btn_menu_skills.disable();
  }
  // The pop-ups after the panel's last layer: painted with each layer,
  // the list's texts (layer 4) came out over a box's ground (layer 1).
  if (layer & 4)
    for (u8 l : {1, 2, 4})
      for (PopUpWin* p : {&popup_1, &popup_2, &popup_3, &popup_4}) p->paint(l);
}
