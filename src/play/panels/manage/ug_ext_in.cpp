// The upgrade panel: its widgets, the upgrade and restaurant rows, the
// total and the purchase, and its input.
#include "play/panels/manage/ug_ext_in.h"

#include <algorithm>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/manage/ug_ext_owner.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/city_view.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/supplier_link_array.h"

UgExtIn upgrade_exterior_panel;
BmpRes upgrade_exterior_panel_res;

namespace {

bool ug_paint_scroll(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::upgrade, &upgrade_exterior_panel_res, *bar, layer);
}

bool ug_tutorial_blocks() { return script_seam().tutorial_running() && option_menu.is_visible(); }

const FirmUpgradeItem* ug_record(i32 id) {
  return firm_upgrade_item_res.has_id(id) ? &firm_upgrade_item_res[id] : nullptr;
}

// A link of the restaurant, searched from the last, of the same record or
// the same code (owned), one whose upgrade replaces `u` (replaced), or
// `u`'s required upgrade (present).
struct UgLinkMatch {
  // At most one flag is set, because the search ends at its first hit.
  bool owned = false, replaced = false, present = false;
};

// Without by_code just the same record counts as owned; with it, a different record carrying the
// same code does too, such as the variant made for another size of restaurant. All three tests run
// on one link before the next is looked at, so the link nearest the end decides: with the required
// upgrade first and u itself after it, the answer is owned.
UgLinkMatch ug_match_links(const Firm& f, const FirmUpgradeItem& u, bool by_code) {
  UgLinkMatch m;
  const u16 need = u.related[0];
  for (i32 i = f.link_count(); i >= 1; --i) {
    const FirmUpgradeItem* l = ug_record(UgExtIn::link_upgrade(f, i));
    if (!l) continue;
    if (l->id == u.id || (by_code && std::strcmp(l->code, u.code) == 0)) {
      m.owned = true;
      return m;
    }
    if (l->replaced == u.id) {
      m.replaced = true;
      return m;
    }
    if (need && l->id == need) {
      m.present = true;
      return m;
    }
  }
  return m;
}

// A required upgrade that no record can be counts as missing.
bool ug_needs(const FirmUpgradeItem& u) { return u.related[0] != 0; }

}  // namespace

UgExtIn::UgExtIn() = default;
UgExtIn::~UgExtIn() = default;

// ---- what the parts share ---------------------------------------------------------

Firm* UgExtIn::firm_of(i32 occupier) {
  if (occupier <= 0 || occupier_array.is_deleted(occupier)) return nullptr;
  Occupier* o = occupier_array[occupier];
  return o ? o->as_firm() : nullptr;
}

// Looked up on each call instead of being kept as a pointer, so a restaurant deleted in the
// meantime gives null.
Firm* UgExtIn::requested() const { return firm_of(requested_firm); }

Group* UgExtIn::company() {
  Group* g = !group_array.is_deleted(1) ? group_array[1] : nullptr;
  return g && g->is_player() ? g : nullptr;
}

// Lifts the star requirement in two cases: the panel's own unlock_all, or the player group's
// enable_all_upgrades, which counts just while game.stage is not 0.
bool UgExtIn::stars_ignored() const {
  if (unlock_all) return true;
  Group* g = company();
  PlayerGroup* p = g ? g->as_player_group() : nullptr;
  return game.stage != 0 && p && p->enable_all_upgrades;
}

// For an upgrade, style1 and style2 hold the width and height of the restaurant it is made for,
// and both must match exactly. An upgrade for storey 2 is also refused where there is one storey.
bool UgExtIn::fits(const FirmUpgradeItem& u, Firm& f) {
  return u.style1 == f.width() && u.style2 == f.height() && u.firm_kind == i16(f.firm_kind) &&
         !(f.firm_storeys == 1 && u.storey == 2);
}

i32 UgExtIn::link_upgrade(const Firm& f, i32 i) {
  const i32 id = supplier_link_array.item_of(f.get_supplier_link(i));
  return firm_upgrade_item_res.has_id(id) ? id : 0;
}

bool UgExtIn::has_code(const Firm& f, const char* code) {
  for (i32 i = f.link_count(); i >= 1; --i)
    if (const FirmUpgradeItem* l = ug_record(link_upgrade(f, i)); l && std::strcmp(l->code, code) == 0) return true;
  return false;
}

// Finds the record that carries the same code for this restaurant's kind and size. The loop runs
// to the end, so the highest matching id wins; 0 means there is none. Storeys are not compared
// here, so the caller has to do that.
i32 UgExtIn::variant_for(const char* code, Firm& f) {
  i32 found = 0;
  for (i32 id = 1; id <= firm_upgrade_item_res.record_count(); ++id) {
    const FirmUpgradeItem& u = firm_upgrade_item_res[id];
    if (std::strcmp(u.code, code) == 0 && u.firm_kind == i16(f.firm_kind) && u.style1 == f.width() &&
        u.style2 == f.height())
      found = id;
  }
  return found;
}

const UgExtIn::UpgradeRow* UgExtIn::selected() const {
  if (selected_row < 1 || selected_row > row_count()) return nullptr;
  return upgrade_rows[size_t(selected_row - 1)].get();
}

// Keeps an upgrade from being bought together with its own successor: if A replaces B and both are
// ticked, B is left out. The id test stops a record that names itself as replaced from ruling
// itself out.
bool UgExtIn::replaced_by_ticked(i32 upgrade) const {
  for (const auto& r : upgrade_rows) {
    const FirmUpgradeItem* u = r->state == kTicked ? ug_record(r->upgrade) : nullptr;
    if (u && u->id != upgrade && u->replaced == upgrade) return true;
  }
  return false;
}

// ---- life cycle -------------------------------------------------------------------

bool UgExtIn::Init() {
  x1 = kX1, y1 = kY1, x2 = kX2, y2 = kY2;
  w = i16(kX2 - kX1 + 1), h = i16(kY2 - kY1 + 1);
  bitmap_set = &upgrade_exterior_panel_res;
  auto make = [this](Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over,
                     const char* disabled, u8 mode, const char* tip) {
    b.create(i16(x), i16(y), bitmap_set, up, down, over, disabled, mode, 0, 0, 1, 1, 0, 0, 0);
    b.set_tooltip(tip);
  };
  make(close_button, 617, 33, "closU", "closD", "closO", nullptr, 1, "UgClose");
  make(yes_button, 578, 402, "yayU", "yayD", "yayO", nullptr, 1, "UgConfir");
  make(no_button, 603, 402, "nayU", "nayD", "nayO", nullptr, 1, "UgCancel");
  make(list_button, 594, 50, "goListU", "goListD", "goListO", "goListDi", 1, "UgList");
  // Latching: each click flips it, and its pushed state is the choice.
  make(franchise_button, 100, 404, "OUT", "DOWN", "OVER", "PRESS", 0, "UgFc");
  upgrade_scroll.create(606, 279, 615, 381, kUpgradePage, ug_paint_scroll, 0, 1, 1);
  // The range 1 to 0 stands for an empty list until the rows are built.
  upgrade_scroll.set_range(1, 0, 1);
  upgrade_scroll.set_view_rect(24, 280, 617, 379);
  upgrade_scroll.enable_wheel();
  firm_scroll.create(606, 115, 615, 337, kFirmPage, ug_paint_scroll, 0, 1, 1);
  firm_scroll.set_range(1, 0, 1);
  message.create(i16((screen_layout.width - 351) / 2), i16((screen_layout.height - 100) / 2), 351, 100, 0,
                 &font_verdana_12_bold, 1, 200);
  clear_upgrade_rows();
  clear_firm_rows();
  reset_upgrade_scene();
  reset_building_scene();
  init_previews();
  return true;
}

bool UgExtIn::Release() {
  clear_upgrade_preview();
  clear_building_preview();
  clear_upgrade_rows();
  clear_firm_rows();
  building_indices.clear();
  for (Button2D* b : {&close_button, &yes_button, &no_button, &list_button, &franchise_button}) b->destroy();
  upgrade_scroll.destroy();
  firm_scroll.destroy();
  message.destroy();
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  release_previews();
  return true;
}

void UgExtIn::clear_upgrade_rows() {
  // Each button is destroyed explicitly before its row is freed.
  for (auto& r : upgrade_rows) r->button.destroy();
  upgrade_rows.clear();
}

void UgExtIn::clear_firm_rows() {
  for (auto& r : firm_rows) r->button.destroy();
  firm_rows.clear();
  // refresh_firm_list() compares this with the company's restaurant count, so 0 makes it build the
  // rows again if there are restaurants to list.
  firm_row_count = 0;
}

void UgExtIn::open() {
  building_distance = kBuildingDistance;
  if (building_view) {
    Camera3D cam;
    // Reads the camera first so that just the two angles and the distance change and its other
    // settings are kept.
    building_view->get_camera(&cam);
    cam.h_dir = kStartYaw, cam.v_dir = kStartPitch, cam.dist = float(kBuildingDistance);
    building_view->set_camera(&cam);
  }
  clear_upgrade_rows();
  building_actor_count = 0;
  // Forces refresh_upgrade_list() past its early return, so rows ticked in an earlier visit do not
  // survive. The building preview comes after the refresh because it is assembled from the rows.
  shown_firm = 0;
  selected_row = 0;
  clear_firm_rows();
  reset_building_scene();
  refresh_upgrade_list();
  franchise_button.pop();
  build_building_preview();
  show();
  total_cost = 0;
}

void UgExtIn::open_for_viewed_firm() {
  Firm* f = city_view.get_viewed_firm();
  // With no restaurant in view, the panel opens on page 1, the list of restaurants to choose from;
  // page 0 holds the upgrades.
  if (!f) {
    page = 1;
    open();
    return;
  }
  // Group 1 is the one company() looks at; a restaurant of another group leaves the panel closed.
  if (f->group_recno != 1) return;
  if (f->city_no != u16(city_view.city)) city_view.set_city(f->city_no);
  city_view.fly_to_building(f->record_no, false, false);
  city_view.stop_following_unit(0);
  // Has to come before open(), which builds its rows for the requested restaurant.
  set_firm(f->record_no);
  page = 0;
  open();
}

void UgExtIn::close() {
  hide();
  building_distance = kBuildingDistance;
  clear_firm_rows();
  clear_building_preview();
  close_time = Misc::get_time();
}

void UgExtIn::update() {
  // The texture is kept for a while after closing, and close_time goes back to 0 so that it is
  // released once. animate() below runs whether or not the panel is visible.
  if (!visible && close_time && Misc::get_time() - close_time > kTextureHoldMs) {
    if (texture) texture_manager.release_texture(texture);
    texture = nullptr;
    close_time = 0;
  }
  animate();
}

// ---- the rows -----------------------------------------------------------------------

void UgExtIn::refresh_upgrade_list() {
  Firm* f = requested();
  if (!f) return;
  const float stars = f->get_star_rating(0);
  const bool unlock = stars_ignored();
  // Rebuilding discards the ticks, so it is skipped while both the restaurant and its star rating
  // are unchanged. Callers that need fresh rows set shown_firm to 0 first.
  if (shown_firm == requested_firm && star_rating == stars) return;
  current_view = f->view_rating;
  if (shown_firm) predicted_view = 0;
  clear_upgrade_rows();
  shown_firm = requested_firm;
  for (i32 id = 1; id <= firm_upgrade_item_res.record_count(); ++id) {
    const FirmUpgradeItem& u = firm_upgrade_item_res[id];
    // In this list default_digit is the star rating an upgrade asks for, and 0 keeps the record
    // out altogether.
    if (u.default_digit == 0 || !fits(u, *f)) continue;
    const UgLinkMatch m = ug_match_links(*f, u, false);
    // Leaves out what an installed upgrade has replaced, and what still lacks its required
    // upgrade. An owned row stays listed even if that requirement was not seen, since the search
    // may have stopped before reaching it.
    if (m.replaced || (!m.owned && ug_needs(u) && !m.present)) continue;
    auto row = std::make_unique<UpgradeRow>();
    row->button.create(kRowX, kUpgradeRowY, bitmap_set, "ublight", "ubdown", "ubover", "ubdark", 0, 0, 0, 1, 1, 0,
                       kRowW, kRowH);
    row->state = m.owned ? kInstalled : kFree;
    row->upgrade = u.id;
    // Too few stars disable the row but keep it in the list: an upgrade asking for 4 is greyed at
    // 3.5 and can be clicked at 4.
    if (!unlock && float(u.default_digit) > stars) row->button.disable();
    upgrade_rows.push_back(std::move(row));
  }
  star_rating = stars;
  upgrade_scroll.set_range(1, row_count(), 1);
  compute_total();
  // The ticks are gone: the building shows what stands, and predicts it.
  if (!building_indices.empty()) {
    selected_row = 0;
    build_building_preview();
  }
}

void UgExtIn::refresh_firm_list() {
  Group* g = company();
  if (!g || g->firm_count() == firm_row_count) return;
  clear_firm_rows();
  for (i32 i = 1; i <= g->firm_count(); ++i) {
    auto row = std::make_unique<FirmRow>();
    row->button.create(kRowX, kFirmRowY, bitmap_set, "barligh", "bardown", "barover", "bardark", 0, 0, 0, 1, 1, 0,
                       kRowW, kRowH);
    // Holds the record number, not a pointer; firm_row_input() resolves it when the row is
    // clicked.
    row->occupier = g->get_firm_recno(i);
    firm_rows.push_back(std::move(row));
  }
  firm_row_count = i16(firm_rows.size());
  firm_scroll.set_range(1, firm_row_count, 1);
}

// ---- the total and the purchase ------------------------------------------------------

// The franchise branch charges each member the variant it installs there,
// so the total shown is what the purchase books; a row already on a member
// (the record or its code) is left out there, the shown restaurant
// included.
std::vector<UgExtIn::Purchase> UgExtIn::plan_purchase() const {
  std::vector<Purchase> out;
  Firm* f = requested();
  if (!f) return out;
  // Stays null for a restaurant outside a franchise or one whose franchise record is deleted; the
  // purchase then covers the shown restaurant alone, even with the button pushed.
  Franchise* fr = f->in_franchise() && !franchise_array.is_deleted(f->franchise_recno)
                      ? franchise_array[f->franchise_recno]
                      : nullptr;
  if (fr && franchise_button.pushed) {
    for (i32 k = fr->firm_count(); k >= 1; --k) {
      Firm* r = fr->get_firm(k);
      if (!r) continue;
      for (const auto& row : upgrade_rows) {
        const FirmUpgradeItem* u = row->state == kTicked ? ug_record(row->upgrade) : nullptr;
        // The storey rule is applied here because variant_for() does not look at storeys.
        if (!u || (r->firm_storeys == 1 && u->storey == 2)) continue;
        if (r == f && replaced_by_ticked(u->id)) continue;
        // The shown restaurant takes the ticked record itself, another member the record with the
        // same code in its own size. If record 12 is ticked and 15 is its counterpart for a larger
        // member, that member is planned and priced with 15.
        const i32 id = r == f ? u->id : variant_for(u->code, *r);
        const FirmUpgradeItem* v = ug_record(id ? id : u->id);
        const UgLinkMatch m = ug_match_links(*r, *v, true);
        if (m.owned || m.replaced || (ug_needs(*v) && !m.present)) continue;
        out.push_back({r, v->id, v->base_value});
      }
    }
    return out;
  }
  for (const auto& row : upgrade_rows) {
    const FirmUpgradeItem* u = row->state == kTicked ? ug_record(row->upgrade) : nullptr;
    if (u && !replaced_by_ticked(u->id)) out.push_back({f, u->id, u->base_value});
  }
  return out;
}

void UgExtIn::compute_total() {
  total_cost = 0;
  // The sum is cut to a whole number after each item, not once at the end: two prices of 99.5 give
  // 99 and then 198.
  for (const Purchase& p : plan_purchase()) total_cost = i32(float(total_cost) + p.price);
}

// Returns the number of upgrades installed, or 0 when there is nothing to buy. Without a
// restaurant it gives -1, and without a company or enough cash -2, after opening the message.
// HandleInput() closes the panel from 0 upwards and plays the cue above 0.
i32 UgExtIn::buy_upgrades() {
  Firm* f = requested();
  if (!f) return -1;
  // Taken once, before anything is installed, because each added link changes what plan_purchase()
  // would return. The entries are copies, so the refresh at the end may clear the rows.
  const std::vector<Purchase> plan = plan_purchase();
  if (plan.empty()) return 0;
  compute_total();
  Group* g = company();
  // Cash exactly equal to the total is enough.
  if (!g || g->get_cash() < float(total_cost)) {
    message.set_text(txt_basic.get_text("EXTUP", 9));
    message.open();
    return -2;
  }
  // Repeats the test made in plan_purchase(), so the booking follows the same branch as the plan.
  // With a franchise, each price is booked to the member, the company and the franchise; otherwise
  // one total is booked to the restaurant and the company.
  Franchise* fr = f->in_franchise() && franchise_button.pushed && !franchise_array.is_deleted(f->franchise_recno)
                      ? franchise_array[f->franchise_recno]
                      : nullptr;
  i32 installed = 0;
  for (const Purchase& p : plan) {
    if (supplier_link_array.add(p.upgrade, p.firm->record_no)) ++installed;
    if (!fr) continue;
    p.firm->move_asset(ASSET_FURNISHINGS, ASSET_CASH, p.price, false);
    g->move_asset(ASSET_FURNISHINGS, ASSET_CASH, p.price, false);
    fr->move_asset(ASSET_FURNISHINGS, ASSET_CASH, p.price, false);
  }
  if (!fr) {
    f->move_asset(ASSET_FURNISHINGS, ASSET_CASH, float(total_cost), false);
    g->move_asset(ASSET_FURNISHINGS, ASSET_CASH, float(total_cost), false);
  }
  // Bought rows show as installed from now on.
  shown_firm = 0;
  refresh_upgrade_list();
  return installed;
}

// ---- input --------------------------------------------------------------------------

void UgExtIn::set_help_areas() const {
  static constexpr i16 kAreas[5][4] = {
      {473, 258, 608, 278}, {24, 230, 47, 250}, {24, 206, 47, 226}, {160, 234, 183, 254}, {24, 84, 47, 104}};
  for (i32 i = 0; i < 5; ++i) {
    // The entries come in pairs, title then text: the third area, with i at 2, takes entries 5 and
    // 6.
    const char* title = txt_help3.get_text("EXHELP", 2 * i + 1);
    help.set_help_text(kAreas[i][0], kAreas[i][1], kAreas[i][2], kAreas[i][3], title,
                       txt_help3.get_text("EXHELP", 2 * i + 2));
  }
}

bool UgExtIn::HandleInput(u8 already_handled) {
  if (already_handled || ug_tutorial_blocks()) return false;
  set_help_areas();
  // While the message is open it takes all input, so nothing behind it can be clicked.
  if (message.is_open()) {
    message.detect();
    return true;
  }
  if (close_button.detect()) {
    close();
    return true;
  }
  if (franchise_button.detect()) {
    // The button decides whether the plan covers the whole franchise, so flipping it changes the
    // total.
    compute_total();
    return true;
  }
  if (no_button.detect()) {
    // On page 1 the click is consumed without effect.
    if (page == 0) close();
    return true;
  }
  if (yes_button.detect()) {
    // On the restaurant page this button just leads back to the upgrades; buying takes a press on
    // page 0.
    if (page == 1) {
      page = 0;
      return true;
    }
    const i32 bought = buy_upgrades();
    // A refused purchase returns a negative number and leaves the panel open with its ticks, so
    // the player can change them after reading the message.
    if (bought >= 0) close();
    if (bought > 0) sound_man.play_music(i8(kBoughtCue));
    return true;
  }
  if (list_button.detect()) {
    if (page == 0) page = 1;
    return true;
  }
  if (page == 0 ? upgrade_row_input() : firm_row_input()) return true;
  // A right click on the panel goes no further.
  return mouse.click_count_in_area(x1, y1, x2, y2, 1) != 0;
}

bool UgExtIn::upgrade_row_input() {
  if (upgrade_scroll.detect()) return true;
  const i32 first = upgrade_scroll.pos;
  const i32 last = std::min(first + kUpgradePage - 1, row_count());
  // Starts at 1 at the lowest, since the index below is i - 1.
  for (i32 i = std::max(first, 1); i <= last; ++i) {
    UpgradeRow& r = *upgrade_rows[size_t(i - 1)];
    if (!r.button.detect(0, 0, -1, 0, 1)) continue;
    selected_row = i16(i);
    // An installed row can be selected, which shows its preview, but its state does not change.
    if (r.state != kInstalled) r.state = r.state == kFree ? kTicked : kFree;
    if (r.state != kFree)
      build_upgrade_preview();
    else
      clear_upgrade_preview();
    // The building preview is put together from the ticks, so a click that changes one calls for a
    // new building and a new total.
    clear_building_preview();
    build_building_preview();
    compute_total();
    return true;
  }
  // Input that neither the scroll bar nor a row took goes to mouse_turn(); the restaurant page has
  // no such step.
  return mouse_turn();
}

bool UgExtIn::firm_row_input() {
  if (firm_scroll.detect()) return true;
  const i32 first = firm_scroll.pos;
  const i32 last = std::min<i32>(first + kFirmPage - 1, i32(firm_rows.size()));
  for (i32 i = std::max(first, 1); i <= last; ++i) {
    FirmRow& r = *firm_rows[size_t(i - 1)];
    if (!r.button.detect(0, 0, -1, 0, 1)) continue;
    Firm* f = firm_of(r.occupier);
    // The restaurant may have gone since the row was made; the click is then passed over and the
    // page stays.
    if (!f) continue;
    page = 0;
    set_firm(r.occupier);
    city_view.stop_following_unit(0);
    // Makes the refresh below rebuild the rows even if the same restaurant is picked again, which
    // also clears its ticks.
    shown_firm = 0;
    if (f->city_no != u16(city_view.city)) city_view.set_city(f->city_no);
    city_view.fly_to_building(f->record_no, true, false);
    building_distance = kBuildingDistance;
    clear_building_preview();
    selected_row = 0;
    // The choice belonged to the previous restaurant; the new one may be in another franchise or
    // in none.
    franchise_button.pop();
    // The rows follow the new restaurant before its building is assembled
    // from them.
    refresh_upgrade_list();
    build_building_preview();
    return true;
  }
  return false;
}
