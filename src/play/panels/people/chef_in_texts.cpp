// The staff panel's text layer: the rule line (layer 2) and every text of
// the tab and page (layer 4), with the values of the person or candidate.
#include <cstdio>

#include "app/interface_texts.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_res.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

constexpr ColorRGBA kTextWhite{255, 255, 255, 255};

const char* chefin_text(i32 n) { return txt_chefin.get_text("CHEFIN", n); }

// Money in style 2; -1 (none) is entry 5 as it stands, never a format.
const char* chef_money_text(i32 value) {
  return value == -1 ? txt_chefin.get_raw("CHEFIN", 5) : misc.format_int(value, 2);
}

const char* number(i32 value) {
  static char buf[4][16];
  static int next = 0;
  char* out = buf[next++ % 4];
  std::snprintf(out, sizeof buf[0], "%d", value);
  return out;
}

const char* role_name_of(i32 role, i32 gender) { return unit_res.has_id(role) ? unit_res.get_name(role, gender) : ""; }

// The campaign rule of the floor assignment: outside the campaigns, the
// first campaign past its first stage, the second campaign.
bool assignments_allowed() { return game.stage == 0 || (game.campaign == 1 && game.stage != 1) || game.campaign == 2; }

i32 years_of_service(const UnitStaff& s) {
  return Date::get_year(i32(game_clock.day)) - Date::get_year(i32(s.staff.hire_date));
}

}  // namespace

void ChefIn::put_text(Font2D& font, i16 x, i16 y, const char* text, i16 right, ColorRGBA colour) {
  if (!text) return;
  font.put(x, y, text, colour, right);
  if (text_log) text_log->push_back({ChefText::kAt, &font, x, y, right, -1, text});
}

void ChefIn::put_text_centre(Font2D& font, i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour) {
  if (!text) return;
  font.put_centre(x1, y1, x2, y2, text, colour);
  if (text_log) text_log->push_back({ChefText::kCentred, &font, x1, y1, x2, y2, text});
}

void ChefIn::put_text_paragraph(Font2D& font, i16 x1, i16 y1, i16 x2, i16 y2, const char* text, i16 spacing,
                                ColorRGBA colour) {
  if (!text) return;
  font.put_paragraph(x1, y1, x2, y2, text, colour, spacing);
  if (text_log) text_log->push_back({ChefText::kParagraph, &font, x1, y1, x2, y2, text});
}

void ChefIn::draw_rule_line() {
  if (tab == TAB_LIST)
    view_2d.put_line(24, 104, 192, 104, kTextWhite, kTextWhite);
  else
    view_2d.put_line(88, 144, 188, 144, kTextWhite, kTextWhite);
}

namespace {

// A bold heading, white as the labels beside it: it stands on the panel's
// dark wood, where black did not read.
// The age and rating values stand clear of the widest of their labels.
constexpr i16 kValueX = 128;

struct Heading {
  ChefIn& p;
  void operator()(i16 x, i16 y, const char* text, i16 right = -1) const {
    if (!text) return;
    font_verdana_10_bold.put(x, y, text, kTextWhite, right);
    if (p.text_log) p.text_log->push_back({ChefText::kAt, &font_verdana_10_bold, x, y, right, -1, text});
  }
};

}  // namespace

void ChefIn::draw_texts() {
  Firm* f = viewed_firm();
  const bool peopled = f && f->unit_count() >= 1;
  UnitChef* chef = tab == TAB_CHEF && peopled && sel_chef > 0 ? chef_at(sel_chef) : nullptr;
  UnitStaff* staff = tab == TAB_STAFF && peopled && sel_staff > 0 ? staff_at(sel_staff) : nullptr;
  const bool person = (tab == TAB_CHEF && sel_chef > 0 && unit_at(sel_chef)) ||
                      (tab == TAB_STAFF && sel_staff > 0 && unit_at(sel_staff));
  const Heading heading{*this};
  const bool staged = game.stage != 0;

  // 1. The restaurant's name.
  if (f && f->get_name()[0]) put_text_centre(font_verdana_10_bold, 42, 80, 174, 96, f->get_name());
  // 2. The overview: its title and the names.
  if (tab == TAB_LIST) {
    put_text(font_verdana_10_bold_outline, 24, 36, chefin_text(37));
    draw_staff_names();
    return;
  }
  // 3. The page cycle's label.
  if (tab == TAB_CHEF && view != VIEW_HIRE) {
    const i32 n = view == VIEW_INVENTORY ? 59 : view == VIEW_STATUS ? 60 : 61;
    const Button2D& b = btn_cycle_invent;
    put_text_centre(font_verdana_10, b.x1, b.y1, i16(b.x2 - 5), i16(b.y2 - 3), chefin_text(n));
  }
  // 4. The skill area's headings.
  if (tab == TAB_CHEF && (view == VIEW_MAIN || view == VIEW_HIRE)) {
    heading(24, 236, chefin_text(63));
    heading(24, i16(skill_top + 3), chefin_text(62));
  }
  // 5. The assignment radios' labels.
  if (tab == TAB_STAFF && view == VIEW_MAIN && peopled && sel_staff > 0)
    if (Unit* u = unit_at(sel_staff)) {
      const bool floors = (u->as_captain() || u->as_server()) && assignments_allowed() && f->get_floor_count() > 1;
      const bool porter = !u->as_captain() && !u->as_server() && u->as_porter();
      if (floors || porter) {
        heading(24, 239, chefin_text(floors ? 71 : 75));
        put_text(font_verdana_10, 39, 254, chefin_text(72));
        put_text(font_verdana_10, 39, 269, chefin_text(floors ? 73 : 76));
        put_text(font_verdana_10, 39, 284, chefin_text(floors ? 74 : 77));
      }
    }
  // 7. The title.
  const bool hiring = view == VIEW_HIRE;
  const i32 title = tab == TAB_CHEF ? (hiring ? 35 : 36) : (hiring ? 38 : 39);
  put_text(font_verdana_10_bold_outline, tab == TAB_STAFF && hiring ? 16 : 24, 36, chefin_text(title));
  // 8. The label column.
  struct Label {
    i16 entry, y;
  };
  auto labels = [&](std::initializer_list<Label> list) {
    for (const Label& l : list) put_text(font_verdana_10, 88, l.y, chefin_text(l.entry));
  };
  // A campaign's chef pages have a popularity row more. Rows 16 apart put
  // their last row's descenders below the details field at this font (and,
  // on the hiring page, onto the question under it), so those pages space
  // their rows closer; each value keeps to its label's row.
  const bool fifth_row = tab == TAB_CHEF && staged;
  const i16 salary_y = !fifth_row ? 163 : hiring ? 162 : 159;
  if (!hiring) {
    if (fifth_row)
      labels({{45, 148}, {41, 160}, {43, 172}, {44, 184}, {42, 196}});
    else
      labels({{45, 148}, {41, 164}, {44, 180}, {42, 196}});
  } else if (fifth_row) {
    labels({{40, 149}, {41, 163}, {43, 177}, {42, 191}});
  } else {
    labels({{40, 149}, {41, 165}, {42, 181}});
  }
  // 9. The pages that write their own texts.
  if (view == VIEW_INVENTORY) draw_inventory_texts();
  if (view == VIEW_STATUS) draw_status_texts();
  if (view == VIEW_ITEM && person) draw_item_texts();
  // 10. The candidate block.
  if (hiring) {
    draw_hire_texts();
    const bool chef_tab = tab == TAB_CHEF;
    const bool pending = chef_tab ? cand_chef_pending : cand_staff_pending;
    const StaffInfo* r = pending ? nullptr : staff_res[chef_tab ? cand_chef : cand_staff];
    if (pending) {
      put_text_paragraph(font_verdana_10, 28, 130, 76, 206, chefin_text(3), 2);
    } else if (r) {
      char name[sizeof r->full_name + 1] = {};
      std::snprintf(name, sizeof name, "%.*s", int(sizeof r->full_name), r->full_name);
      put_text_centre(font_verdana_10_bold, 42, 104, 174, 120, name);
      put_text(font_verdana_10_bold_outline, 130, salary_y, chef_money_text(r->salary));
      const i32 male = r->gender == 'M' ? 1 : 0;
      // The question starts a pixel lower than laid out: its tall letters
      // would stand on the details field's edge above it.
      if (chef_tab)
        put_text_paragraph(font_verdana_10, 24, 207, 104, 237, txt_chefin.text_chefin_1(male), 0);
      else
        put_text_paragraph(font_verdana_10, 24, 244, 154, 269,
                           txt_chefin.text_chefin_2(role_name_of(r->role, male), r->role == kUnitPorter ? 1 : 0), 2);
      // 12. The candidate's values.
      put_text(font_verdana_10_bold_outline, kValueX, i16(chef_tab ? (staged ? 190 : 179) : 180), number(r->age));
      if (chef_tab && staged) put_text(font_verdana_10_bold_outline, 146, 176, number(r->reputation));
    }
  } else if (f) {
    // 11. The person block.
    UnitStaff* s = tab == TAB_CHEF ? chef : staff;
    if (s) {
      put_text_centre(font_verdana_10_bold, 42, 104, 174, 120, s->get_name());
      put_text(font_verdana_10_bold_outline, 130, salary_y, chef_money_text(s->staff.salary));
      if (tab == TAB_CHEF)
        put_text(font_verdana_10_bold, 88, 129, chefin_text(4));
      else
        put_text(font_verdana_10_bold, 88, 129, role_name_of(s->f.unit_type, s->Unit::get_gender() == 1 ? 1 : 0));
      // 12. The person's values.
      const bool chef_tab = tab == TAB_CHEF;
      put_text(font_verdana_10_bold_outline, kValueX, 195, number(s->get_age(true)));
      if (chef_tab && staged) put_text(font_verdana_10_bold_outline, 146, 171, number(s->get_staff_byte()));
      put_text(font_verdana_10_bold_outline, kValueX, i16(chef_tab && staged ? 183 : 179),
               number(i32(s->get_morale(true))));
      put_text(font_verdana_10_bold_outline, 174, 147, number(years_of_service(*s)));
    } else {
      put_text_paragraph(font_verdana_10, 28, 138, 76, 198, chefin_text(tab == TAB_CHEF ? 6 : 7), 2);
    }
  }
  // 13. The salary editor.
  if (view == VIEW_RAISE && person && peopled) {
    view_2d.put_bitmap(24, 279, "RAISE_T", bmp_chef, kTextWhite);
    put_text(font_verdana_10_bold_outline, 51, 280,
             new_salary == -1 ? txt_chefin.get_raw("CHEFIN", 5) : number(new_salary));
  }
  // 14. The fire page.
  if (view == VIEW_FIRE) {
    UnitChef* ch = tab == TAB_CHEF ? chef_at(sel_chef) : nullptr;
    if (ch && ch->has_staff_flag()) {
      put_text_paragraph(font_verdana_10, 28, 273, 128, 343, chefin_text(33), 2);
    } else if (ch || (tab == TAB_STAFF && unit_at(sel_staff))) {
      heading(24, 237, chefin_text(46));
      put_text(font_verdana_10, 24, 251, chefin_text(47));
      put_text_paragraph(font_verdana_10, 24, 263, 154, 293, chefin_text(48), tab == TAB_CHEF ? 2 : 0);
    }
  }
  // 15. The apprentice pages.
  if (tab == TAB_CHEF && (view == VIEW_TAKE_APPRENTICE || view == VIEW_RELEASE_APPRENTICE))
    if (UnitChef* ch = chef_at(sel_chef)) {
      const bool take = view == VIEW_TAKE_APPRENTICE;
      UnitChef* own = own_chef();
      if (!ch->can_be_apprentice()) {
        put_text_paragraph(font_verdana_10, 28, 273, 128, 343, chefin_text(take ? 82 : 83), 2);
      } else if (take && own && own->can_take_apprentice(sel_chef) == -1) {
        put_text_paragraph(font_verdana_10, 28, 273, 128, 343, txt_chefin.text_chefin_84(3), 2);
      } else {
        heading(24, 237, chefin_text(take ? 78 : 80), 154);
        put_text_paragraph(font_verdana_10, 24, 251, 174, 273,
                           take ? txt_chefin.text_chefin_79(ch->get_name()) : txt_chefin.text_chefin_81(ch->get_name()),
                           2);
      }
    }
  // 16. The item page.
  if (view == VIEW_ITEM && mi_selected > 0 && mysterious_item_array.has_position(mi_selected))
    if (UnitStaff* s = staff_at(tab == TAB_CHEF ? sel_chef : tab == TAB_STAFF ? sel_staff : 0)) {
      const u32 id = mysterious_item_array[mi_selected].item;
      if (const MysteriousItemInfo* item = mysterious_item_res.get(i32(id))) {
        heading(24, 237, chefin_text(91), 154);
        const char* text = !s->can_use_mysterious_item(i32(id)) ? chefin_text(94)
                           : item->scope == 1                   ? chefin_text(93)
                           : item->scope == 0                   ? txt_chefin.text_chefin_92(s->get_name())
                                                                : nullptr;
        put_text_paragraph(font_verdana_10, 24, 251, 174, 273, text, 2);
      }
    }
  // 17. The salary page's titles.
  if (view == VIEW_RAISE && person) {
    heading(24, 236, chefin_text(49));
    put_text(font_verdana_10, 24, 250, chefin_text(50));
    put_text(font_verdana_10, 24, 261, chefin_text(51));
  }
  // 18. The transfer page's titles.
  if (view == VIEW_TRANSFER && person && player_group && player_group->firm_count() > 1) {
    heading(24, 236, chefin_text(52));
    put_text(font_verdana_10, 24, 250, chefin_text(53));
    put_text(font_verdana_10, 24, 261, chefin_text(54));
  }
  // 19. The staff tab's skill caption.
  if (tab == TAB_STAFF) {
    put_text(font_verdana_10, 24, 207, chefin_text(55));
    put_text(font_verdana_10, 130, 218, chefin_text(56));
  }
  // 20. The skill area.
  if (tab == TAB_CHEF && (view == VIEW_MAIN || hiring)) {
    if (show_skill_values) {
      put_text(font_verdana_10, 239, i16(skill_top + 4), chefin_text(8));
      put_text(font_verdana_10, 339, i16(skill_top + 4), chefin_text(9));
    }
    draw_skill_texts();
    const StaffInfo* r = hiring && cand_chef != 0 ? staff_res[cand_chef] : nullptr;
    UnitChef* ch = view == VIEW_MAIN ? chef : nullptr;
    if (show_skill_values && (r || ch))
      // Types 2 to 5 in the columns, as the table has always shown them; the
      // rows under their headings (a fixed row 269 stood over the hiring list).
      for (i32 k = 1; k <= 3; ++k)
        for (i32 t = 2; t <= 5; ++t) {
          float v = 0;
          if (r)
            v = r->type_skill(k, t);
          else
            ch->get_type_skill(k, t, v);
          put_text(font_verdana_10, i16(224 + 30 * (t - 2)), i16(skill_value_row(k)), number(i32(v)));
        }
  }
  // 21. The restaurant tree.
  if (view == VIEW_TRANSFER && person) draw_tree_texts();
}
