// The item detail panel's input, and applying a chair kind to tables and
// settings to lamps by the chosen scope.
#include <algorithm>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/tables/item_res.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/menus/option_menu.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_set.h"

namespace {

constexpr i32 kIdQuickRight = 1;

// This and the next three lookups turn a stored number into a live record, or null when it is
// below 1, past the end or deleted.
Floor* idetai_storey(u16 recno) {
  return recno >= 1 && recno <= floor_array.size() && !floor_array.is_deleted(recno) ? floor_array[recno] : nullptr;
}

Item* idetai_item(i32 recno) {
  return recno >= 1 && recno <= item_array.size() && !item_array.is_deleted(recno) ? item_array[recno] : nullptr;
}

ItemSet* idetai_set_of(const Item& item) {
  const i32 s = item.item_set;
  return s >= 1 && s <= item_set_array.size() && !item_set_array.is_deleted(s) ? item_set_array[s] : nullptr;
}

Franchise* idetai_franchise(const Firm& firm) {
  const i32 f = firm.get_franchise();
  return f >= 1 && f <= franchise_array.size() && !franchise_array.is_deleted(f) ? franchise_array[f] : nullptr;
}

// The restaurants a scope reaches: the franchise's from its last member
// down, else the restaurant alone.
std::vector<Firm*> idetai_firms(Firm& firm, bool whole_franchise) {
  std::vector<Firm*> out;
  if (!whole_franchise) {
    out.push_back(&firm);
    return out;
  }
  // With no live franchise the list stays empty, so callers check for one first when they must
  // report failure.
  if (Franchise* fr = idetai_franchise(firm))
    for (i32 i = fr->firm_count(); i >= 1; --i)
      if (Firm* f = fr->get_firm(i)) out.push_back(f);
  return out;
}

// Every item of the restaurants' storeys, from the last storey and item
// down.
template <class Visit>
void idetai_each_item(const std::vector<Firm*>& firms, Visit&& visit) {
  // Visitors get live references while the storeys' lists are being walked, so they should not add
  // or remove items; apply_chairs gathers its places first and changes them afterwards.
  for (Firm* f : firms)
    for (i32 s = f->get_floor_count(); s >= 1; --s) {
      Floor* storey = f->get_floor(s);
      if (!storey) continue;
      for (i32 i = storey->item_count(); i >= 1; --i)
        if (Item* it = storey->get_item2(i)) visit(*storey, *it);
    }
}

}  // namespace

// ---- applying chairs ----

bool IDetaiIn::collect_places(i32 kind, std::vector<ChairPlace>& out) const {
  // False means that the scope cannot be worked out; true with an empty list means that nothing
  // needs changing. apply_chairs relies on the difference.
  out.clear();
  Item* table = shown_item();
  if (!table || !idetai_set_of(*table)) return false;
  auto add_table = [&](Floor& storey, const Item& t) {
    const ItemSet* set = idetai_set_of(t);
    if (!set) return;
    for (const Cell& c : piece_places(t, *set)) {
      const i32 chair = piece_at(storey, c.x, c.y);
      const Item* standing = chair ? item_array[chair] : nullptr;
      // Keeps just the places that would change. For kind 120, a place holding 95 or nothing is
      // listed and one holding 120 is skipped; for kind 0, occupied places are listed.
      const bool taken = kind ? !standing || standing->item_id != kind : standing != nullptr;
      if (taken) out.push_back(ChairPlace{storey.floor_recno, c.x, c.y, c.dir, chair});
    }
  };
  if (apply_choice == 0) {
    if (Floor* storey = idetai_storey(table->floor_recno)) add_table(*storey, *table);
    return true;
  }
  const Floor* own = idetai_storey(table->floor_recno);
  Firm* firm = own ? own->get_firm() : nullptr;
  if (!firm) return false;
  const bool franchise = apply_choice == 3;
  if (franchise && !idetai_franchise(*firm)) return false;
  const i16 same = table->item_id;
  idetai_each_item(idetai_firms(*firm, franchise), [&](Floor& storey, Item& it) {
    // Other members of a set carry its number too, so only the head is visited; otherwise a
    // table's places would be listed once per member.
    if (it.item_class != kSetHeadClass || it.is_removing()) return;
    // Scope 1 keeps tables of the same item; scopes 2 and 3 take every set head reached.
    if (apply_choice == 1 && it.item_id != same) return;
    add_table(storey, it);
  });
  return true;
}

// May be negative when the old pieces are worth more. Three places at a price of 50, one holding a
// piece priced 40, with a writeoff of 0.5, cost 150 - 20 = 130.
float IDetaiIn::chair_cost(i32 kind, const std::vector<ChairPlace>& places) {
  if (!item_res.has_id(kind)) return 0;
  float cost = float(places.size()) * item_res[kind].price;
  for (const ChairPlace& p : places)
    if (const Item* old = p.chair ? idetai_item(p.chair) : nullptr)
      if (item_res.has_id(old->item_id)) cost -= (1 - firm_const.writeoff) * item_res[old->item_id].price;
  return cost;
}

// Checks the cost of the whole scope before touching anything, so a shortage of cash changes no
// table. False keeps the panel open; having nothing to change counts as success.
bool IDetaiIn::apply_chairs() {
  const i32 kind = chosen_kind();
  std::vector<ChairPlace> places;
  if (!collect_places(kind, places)) return false;
  if (places.empty()) return true;
  // Removing pieces without buying new ones skips the cash test.
  if (kind) {
    const Group* company = group_array.size() >= 1 ? group_array[1] : nullptr;
    const float cash = company ? company->get_cash() : 0;
    // Spending the last of the cash is allowed: 130 against a cost of 130 leaves 0 and passes.
    if (cash - chair_cost(kind, places) < 0) {
      popup.set_text(txt_basic.get_text("EXTUP", 9));
      popup.open();
      return false;
    }
  }
  for (auto p = places.rbegin(); p != places.rend(); ++p) {
    Floor* storey = idetai_storey(p->storey);
    if (!storey) continue;
    bool replaced = false;
    // The record is looked up again, since an earlier round may have removed it; the place is then
    // treated as empty.
    if (Item* old = p->chair ? idetai_item(p->chair) : nullptr) {
      // If the old piece may not be removed, the place is left as it is and gets no new one.
      if (!storey->can_remove_item(*old)) continue;
      storey->remove_item_by_recno(p->chair, true, false);
      replaced = true;
    }
    // A new piece takes a removed one's cell as it stood; an empty place
    // is tested first.
    if (kind && (replaced || storey->can_place_item(i16(kind), p->dir, p->x, p->y)))
      storey->create_item(i16(kind), p->dir, p->x, p->y, true, false);
  }
  return true;
}

// ---- applying lamp settings ----

void IDetaiIn::apply_light(Item* item) const {
  ItemLight* lamp = item ? item->as_light() : nullptr;
  // Items that are not lamps, and the fixed type, are passed over, so callers may hand in whatever
  // they find.
  if (!lamp || item->item_type == kFixedLightType) return;
  lamp->radius = float(radius_slider.pos);
  lamp->intensity = float(intensity_slider.pos) / 100;
  for (void* handle : lamp->lights) {
    auto* l = static_cast<Light3D*>(handle);
    if (!l) continue;
    // Both ranges are set, so the light's base value agrees with the lamp's new radius.
    l->range = l->base_range = lamp->radius;
    l->intensity = lamp->intensity;
    l->set_enabled(1);
  }
  // The changed lights make the stored item lighting out of date, so it is marked invalid before
  // the refresh.
  city_view.item_lighting_valid = 0;
  city_view.refresh(1);
}

void IDetaiIn::apply_lights() {
  Item* selected = shown_item();
  if (!selected) return;
  if (apply_choice == 0) {
    apply_light(selected);
    return;
  }
  Firm* firm = city_view.get_viewed_firm();
  if (!firm) return;
  const bool franchise = apply_choice == 3;
  if (franchise && !idetai_franchise(*firm)) return;
  const i16 same = selected->item_id;
  // Scope 2 has no filter of its own and relies on apply_light to pass over what is not a lamp.
  idetai_each_item(idetai_firms(*firm, franchise), [&](Floor&, Item& it) {
    if (apply_choice == 1 && it.item_id != same) return;
    if (franchise && it.item_class != kLightClass) return;
    apply_light(&it);
  });
}

// Steps round the scopes, leaving out 3 when there is no franchise. Then 2 + 1 becomes 3, 4 and
// finally 0, while 0 - 1 becomes 3 and finally 2. The step is expected to be 1 or -1.
void IDetaiIn::step_apply(i32 step) {
  const bool franchise = has_franchise();
  i32 c = apply_choice + step;
  if (step > 0) {
    if (c == 3 && !franchise) c = 4;
    if (c > 3) c = 0;
  } else {
    if (c < 0) c = 3;
    if (c == 3 && !franchise) c = 2;
  }
  apply_choice = i8(c);
  apply_list_open = 0;
}

// ---- input ----

bool IDetaiIn::press_in_preview() const {
  // Tests where the button went down, not where the pointer is now, so a drag may leave the window
  // and go on turning. The edges themselves do not count.
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  return px > view_rect[0] && px < view_rect[2] && py > view_rect[1] && py < view_rect[3];
}

void IDetaiIn::turn_by_drag() {
  if (!preview_view) return;
  Camera3D cam;
  preview_view->get_camera(&cam);
  // 400 pixels make one radian: 100 pixels right of the press gives -0.25, which adds 0.25 to the
  // heading. The limit is about 170 degrees either way.
  const float turn = std::clamp(float(mouse.press_x(0) - mouse.x) / kDragScale, -kDragLimit, kDragLimit);
  cam.h_dir -= turn;
  preview_view->set_camera(&cam);
}

bool IDetaiIn::list_input() {
  if (mouse.quick_click(kIdQuickRight)) {
    apply_list_open = 0;
    return false;
  }
  // A click outside closes the list without being consumed, so the pane's own input still sees it.
  if (mouse.single_click_in_area(0, 0, 4095, 4095, 0) && !mouse.in_area(25, 370, 224, 449)) apply_list_open = 0;
  // The scroll position counts from 1 and four rows show at a time, so position 1 covers rows 1 to
  // 4, entries 0 to 3.
  const i32 first = apply_scroll.pos < 1 ? 1 : apply_scroll.pos;
  const i32 last = std::min<i32>(first + 3, i32(apply_entries.size()));
  for (i32 i = first; i <= last && apply_list_open; ++i) {
    ButtonEntry& e = *apply_entries[size_t(i - 1)];
    if (e.button.detect()) {
      apply_choice = i8(e.value);
      apply_list_open = 0;
      return true;
    }
  }
  if (apply_list_open) apply_scroll.detect();
  return false;
}

bool IDetaiIn::apply_arrows_input() {
  if (apply_next_button.detect()) {
    step_apply(1);
    return true;
  }
  if (apply_prev_button.detect()) {
    step_apply(-1);
    return true;
  }
  return false;
}

bool IDetaiIn::table_input() {
  // OK is ignored while the kind list is open, because the list is drawn over that area.
  if (!chair_list_open && ok_button.detect()) {
    const Item* table = shown_item();
    // Compared before applying, since afterwards the table already carries the chosen kind.
    const bool change = table && chosen_kind() != current_chair_kind(*table);
    if (!apply_chairs()) return false;
    // A running tutorial waits for a confirmed change of chairs.
    if (change && script_seam().tutorial_running()) tutorial_panel.work.kept.detail_confirmed = 1;
    close();
    return true;
  }
  const i32 kinds = i32(chair_kinds.size());
  if (chair_next_button.detect()) {
    // Both arrows wrap round the list, passing through row 0, the choice of no piece.
    chair_kind_index = i8(chair_kind_index + 1 >= kinds ? 0 : chair_kind_index + 1);
    return true;
  }
  if (chair_prev_button.detect()) {
    chair_kind_index = i8(chair_kind_index <= 0 ? kinds - 1 : chair_kind_index - 1);
    return true;
  }
  if (mouse.single_click_in_area(86, 307, 204, 325, 0)) {
    chair_list_open = chair_list_open ? 0 : 1;
    if (chair_list_open) apply_list_open = 0;
    return true;
  }
  if (!chair_list_open && mouse.single_click_in_area(43, 368, 207, 386, 0)) {
    apply_list_open = apply_list_open ? 0 : 1;
    return true;
  }
  if (apply_arrows_input()) return true;
  if (!chair_list_open) return false;
  if (mouse.quick_click(kIdQuickRight) ||
      (mouse.single_click_in_area(0, 0, 4095, 4095, 0) && !mouse.in_area(66, 307, 225, 494))) {
    chair_list_open = 0;
    return true;
  }
  chair_scroll.detect();
  const i32 first = chair_scroll.pos < 1 ? 1 : chair_scroll.pos;
  // Three rows show at a time, fewer when the list is shorter.
  const i32 last = std::min<i32>(first + 2, kinds);
  for (i32 i = first; i <= last; ++i)
    if (chair_kinds[size_t(i - 1)]->button.detect()) {
      chair_kind_index = i8(i - 1);
      chair_list_open = 0;
      return true;
    }
  // An open kind list consumes the input even when no row was hit, so nothing beneath it reacts.
  return true;
}

bool IDetaiIn::light_input() {
  // The radius slider is asked only when the intensity slider did not react, so one call moves at
  // most one of them.
  if (intensity_slider.detect() || radius_slider.detect()) return true;
  if (ok_button.detect()) {
    if (shown_item()) {
      apply_lights();
      close();
    }
    return true;
  }
  if (apply_arrows_input()) return true;
  if (mouse.single_click_in_area(43, 368, 207, 386, 0)) {
    apply_list_open = apply_list_open ? 0 : 1;
    return true;
  }
  return false;
}

bool IDetaiIn::HandleInput(u8 already_handled) {
  // Returning false for input already handled keeps one click from working two panels.
  if ((script_seam().tutorial_running() && option_menu.is_visible()) || already_handled) return false;
  if (pane == PANE_LIGHT)
    ok_button.set_tooltip("IDLIGHT");
  else if (pane == PANE_ITEM)
    ok_button.set_tooltip("IDClose");
  else
    ok_button.set_tooltip(chair_kind_index ? "IDConfir" : "IDDelete");
  // Turning the preview does not end the call; the pane's input below still runs, unlike after the
  // close button or the popup.
  if (mouse.button_held(0) && press_in_preview()) {
    turn_by_drag();
  } else if (close_button.detect()) {
    close();
    return true;
  } else if (popup.is_open()) {
    // While the popup is open it takes all other input, so the purchase cannot be repeated behind
    // the message.
    if (popup.detect()) popup.clear_open_flag();
    return true;
  } else if (apply_list_open) {
    if (list_input()) return true;
  }
  if (pane == PANE_TABLE) return table_input();
  if (pane == PANE_LIGHT) return light_input();
  if (pane == PANE_ITEM && ok_button.detect()) {
    close();
    return true;
  }
  return false;
}
