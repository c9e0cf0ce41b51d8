// The staff panel's transfer, apprentice, mysterious-item and assignment
// commands: the transfer page's restaurant lists and its yes button, the
// own chef's apprentices, giving an item, and the storey and task radios.
#include <string>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

// Handles the clicks on the staff panel's command pages and applies them to the selected person. A
// transfer takes two clicks: a row of the restaurant tree stores its target in transfer_firm and
// transfer_city, and the yes button then reads both. Moving a person means finding a spot, ending
// the current task and changing storeys, in that order, after which after_transfer renews the
// selection. The detect functions report whether they consumed the click, and refusals are told
// through the panel's pop-ups.
void tell(PopUpWin& p, const char* text) {
  p.set_text(text);
  p.open();
}

// Where a person transferred to the restaurant stands: a start spot of the
// role while it is open, a free cell of its extra storey while closed.
struct TransferSpot {
  u16 storey = 0;
  i32 x = 0, y = 0;
};

// Fails when no cell is found; in an open restaurant, storey 0 counts as a failure even if the
// search itself succeeded.
bool find_transfer_spot(Firm& to, i32 role, TransferSpot& out) {
  if (to.is_open()) {
    i32 room = 0;
    return to.find_staff_start_spot(role, out.x, out.y, out.storey, room) && out.storey != 0;
  }
  Floor* alt = to.get_alt_floor();
  if (!alt || !alt->find_random_spot(out.x, out.y, -1)) return false;
  out.storey = alt->floor_recno;
  return true;
}

// The person leaves what he does and stands on the spot; false when he
// could not be placed.
bool move_person(Unit& u, Firm& to) {
  TransferSpot spot;
  if (!find_transfer_spot(to, u.f.unit_type, spot)) return false;
  // The task ends after the spot is found, so a failed search leaves the person working as before.
  u.end_task(1);
  return u.transfer_to_floor(spot.storey, spot.x, spot.y);
}

}  // namespace

// ---- transfer ----------------------------------------------------------------------

void ChefIn::after_transfer(bool chef, bool clear_choice) {
  (chef ? chef_auto_selected : staff_auto_selected) = 0;
  // With the flag above cleared, the role's first person can be selected again; the old selection
  // may have just left this restaurant.
  refresh_skill_lists();
  auto_select();
  refresh_preview();
  if (!clear_choice) return;
  transfer_firm = transfer_city = 0;
  pop_rest_buttons_except(0, 0);
}

void ChefIn::transfer_chef() {
  if (sel_chef < 1) return;
  // Both numbers are positions in the group's restaurant list, not record numbers; equal ones mean
  // the target is the restaurant being viewed.
  if (transfer_firm != cur_firm_index) {
    Firm* to = player_group ? player_group->get_firm(transfer_firm) : nullptr;
    // This refusal returns before after_transfer, so the selected chef and the chosen restaurant
    // both stay.
    if (to && !to->can_hire_staff(kUnitChef)) return tell(popup_1, txt_chefin.get_text("CHEFIN", 28));
    UnitChef* ch = chef_at(sel_chef);
    if (to && ch && ch->is_manageable() && move_person(*ch, *to)) return after_transfer(true, true);
  }
  // Nowhere to stand: the chef stays and the choice is kept.
  after_transfer(true, false);
}

void ChefIn::transfer_staff() {
  if (sel_staff < 1) return;
  if (transfer_firm != cur_firm_index) {
    Firm* to = player_group ? player_group->get_firm(transfer_firm) : nullptr;
    Unit* u = unit_at(sel_staff);
    UnitStaff* s = u ? u->as_staff() : nullptr;
    if (!to || !s) return;
    if (!to->can_hire_staff(u->f.unit_type)) return tell(popup_1, txt_chefin.get_text("CHEFIN", 30));
    if (!viewed_firm() || !s->is_manageable()) return;
    // A failed move is reported for a porter alone; other roles reach after_transfer without a
    // message.
    if (!move_person(*u, *to) && u->f.unit_type == kUnitPorter) tell(popup_1, txt_chefin.get_text("CHEFIN", 31));
  }
  // Unlike the chef's path, this clears the chosen restaurant whether or not the person moved.
  after_transfer(false, true);
}

bool ChefIn::detect_rest_lists() {
  const City* viewed_city = city_view.get_city();
  const i32 viewed_no = viewed_city ? viewed_city->city_no : 0;
  for (i32 e = 1; rest_lists && e <= rest_list_city_count; ++e) {
    if (e <= city_array.size() && city_array.is_deleted(e)) continue;
    RestListCity& c = rest_lists[size_t(e)];
    if (c.header_button.detect()) {
      const i32 sign = c.expanded ? -1 : 1;
      // Folding takes the city's restaurants out of the line total and unfolding adds them back;
      // the heading's own line stays counted.
      rest_line_count = i16(rest_line_count + sign * c.count);
      if (rest_line_count <= rest_list_rows) {
        sb_rest_lists.set_range(0, 0, 0);
      } else {
        // The highest scroll position: with 10 lines and 6 rows it is 10 - 5 = 5.
        const i32 last = rest_line_count - (rest_list_rows - 1);
        // Folding lowers a position beyond the new end; unfolding keeps it.
        sb_rest_lists.set_range(0, last, c.expanded && sb_rest_lists.pos > last ? last : sb_rest_lists.pos);
      }
      c.expanded = c.expanded ? 0 : 1;
      // Later cities move by the rows that appear or vanish. The viewed city shows one row less,
      // because the current restaurant is left out: folding it with 3 restaurants lifts the later
      // cities by 2.
      const i32 shift = sign * (c.count - (e == viewed_no ? 1 : 0));
      for (i32 j = e + 1; j <= rest_list_city_count; ++j)
        if (j > city_array.size() || !city_array.is_deleted(j))
          rest_lists[size_t(j)].first_line = i16(rest_lists[size_t(j)].first_line + shift);
      return true;
    }
    if (!c.expanded) continue;
    for (i32 r = 0; c.rest_buttons && r < c.count; ++r) {
      Button2D& b = c.rest_buttons[size_t(r)];
      // The current restaurant has no row in the tree, so its button must not answer a click.
      if (i32(b.tag) == cur_firm_index || !b.detect()) continue;
      pop_rest_buttons_except(e, r);
      b.push();
      transfer_firm = i16(b.tag);
      transfer_city = i16(e);
      return true;
    }
  }
  return false;
}

bool ChefIn::detect_transfer() {
  if (btn_transfer_yes.detect()) {
    // Zero means nothing is chosen; the yes click is still consumed.
    if (transfer_firm == 0 || transfer_city == 0) {
      tell(popup_1, txt_chefin.get_text("CHEFIN", 32));
      return true;
    }
    if (tab == TAB_CHEF) return transfer_chef(), true;
    if (tab == TAB_STAFF) return transfer_staff(), true;
  }
  return detect_rest_lists();
}

// ---- apprentices --------------------------------------------------------------------

bool ChefIn::detect_apprentice_yes() {
  const bool take = btn_take_apprentice_yes.detect() != 0;
  // From here on the click is consumed, even if the page does not match the button or a chef is
  // gone.
  if (!take && !btn_release_apprentice_yes.detect()) return false;
  if (view != (take ? VIEW_TAKE_APPRENTICE : VIEW_RELEASE_APPRENTICE)) return true;
  UnitChef* own = chef_at(own_chef_record());
  UnitChef* a = chef_at(sel_chef);
  if (!own || !a) return true;
  const std::string name = a->get_name();
  if (take) {
    if (own->add_apprentice(a->f.record_no))
      tell(popup_3, txt_chefin.get_text("CHEFIN", 85 + misc.random_range(0, 2), name.c_str()));
    else
      tell(popup_3, txt_chefin.get_text("CHEFIN", 89));
  } else if (own->remove_apprentice(a->f.record_no)) {
    tell(popup_4, txt_chefin.get_text("CHEFIN", 88, name.c_str()));
  } else {
    tell(popup_4, txt_chefin.get_text("CHEFIN", 90));
  }
  return true;
}

// ---- mysterious items ------------------------------------------------------------------

i32 ChefIn::detect_item_yes() {
  if (!btn_item_yes.detect()) return 0;
  if (view != VIEW_ITEM || mi_selected <= 0) return 1;
  UnitStaff* s = tab == TAB_CHEF ? staff_at(sel_chef) : tab == TAB_STAFF ? staff_at(sel_staff) : nullptr;
  if (!s) return -1;
  const Firm* f = s->get_firm();
  if (mysterious_item_array.use(mi_selected, f ? f->record_no : 0, u16(s->f.record_no)) != MysteriousItemArray::kUsed)
    return -1;
  // The used item may have been the last one, so the buttons are rebuilt before the count decides
  // whether the page closes.
  build_item_buttons();
  if (mi_count <= 0) {
    btn_item.pop();
    view = VIEW_MAIN;
  }
  return 1;
}

// ---- assignments ---------------------------------------------------------------------

bool ChefIn::detect_assignments() {
  // The index is the stored value: 0 for automatic, 1 and 2 for a storey, or for a task if the
  // person is a porter. draw_radios reads it back the same way.
  Button2D* radios[3] = {&btn_assign_auto, &btn_assign_first, &btn_assign_second};
  for (i32 v = 0; v < 3; ++v) {
    if (!radios[v]->detect()) continue;
    Unit* u = unit_at(sel_staff);
    bool set = true;
    if (!u) {
      set = false;
    } else if (UnitCaptain* k = u->as_captain()) {
      k->assigned_storey = u16(v);
    } else if (UnitServer* w = u->as_server()) {
      w->assigned_storey = i16(v);
    } else if (UnitPorter* p = u->as_porter()) {
      p->set_work_mode(u8(v));
    } else {
      set = false;
    }
    // The radios change only when a role accepted the value, so they keep showing what is stored.
    if (set)
      for (i32 o = 0; o < 3; ++o) o == v ? radios[o]->push() : radios[o]->pop();
    return true;
  }
  return false;
}
