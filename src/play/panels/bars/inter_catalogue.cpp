// The catalogue of the interior build panel: its page and category tabs,
// the filtered tiles of the selected category, their layout and painting,
// the campaign locks and what a click on a tab or a tile starts.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "api/script_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/furni_res.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "view/view_mode.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"

namespace {

using menus::kBlack;
using menus::kWhite;
using Tab = InterIn::Tab;

constexpr ColorRGBA kTilePushed{255, 204, 0, 255};
constexpr ColorRGBA kTileHover{102, 102, 153, 255};
constexpr i16 kLiftClass = 9;
constexpr i32 kTileHelp = 19;

// The hover help of the rooms' own pages: page id, INTHELP title and body.
struct PageHelp {
  i16 page, title, body;
};
constexpr PageHelp kPageHelp[] = {{7, 1, 2}, {8, 7, 8}, {9, 13, 14}, {10, 29, 30}};

// Turns a 1-based position in a list into the tag of the button there. A position of 0 or one past
// the end gives 0, so an empty list and a missing selection read the same way.
i32 tab_id(const std::vector<Button2D*>& list, i16 selected) {
  return selected >= 1 && selected <= i32(list.size()) ? i32(list[size_t(selected - 1)]->tag) : 0;
}

// The 1-based place of the tab with the id, searched from the last; 0.
i16 find_tab(const std::vector<Button2D*>& list, i32 id) {
  // Returns a position, not a tag, so that the result can go straight to pick_tab; 0 means the
  // list has no such tab.
  for (i32 i = i32(list.size()); i >= 1; --i)
    if (i32(list[size_t(i - 1)]->tag) == id) return i16(i);
  return 0;
}

// Builds the picture names from one prefix: "m_fur_" with the suffix "d" gives "m_fur_up",
// "m_fur_dn", "m_fur_hl" and "m_fur_d". Each buffer holds 11 characters and the end mark, and a
// longer name would be cut short. The button is allocated here and deleted by free_button_list
// once it is in a list.
Button2D* new_tab(i16 x, i16 y, BmpRes* set, const char* prefix, const char* disabled_suffix, i16 id) {
  char up[12], dn[12], hl[12], ds[12];
  std::snprintf(up, sizeof up, "%sup", prefix);
  std::snprintf(dn, sizeof dn, "%sdn", prefix);
  std::snprintf(hl, sizeof hl, "%shl", prefix);
  std::snprintf(ds, sizeof ds, "%s%s", prefix, disabled_suffix);
  auto* b = new Button2D;
  b->create(x, y, set, up, dn, hl, ds, 0, 0, 0, 1, 1, 0, 0, 0);
  b->set_tag(u32(id));
  return b;
}

InterIn::LockInput current_locks() {
  InterIn::LockInput in;
  in.campaign = game.campaign;
  in.stage = game.stage;
  in.tutorial = script_seam().tutorial_running();
  // The tutorial's id and step are asked for only while one runs; otherwise they keep the defaults
  // of LockInput, and the lock rules test the tutorial flag first.
  if (in.tutorial) {
    in.tutorial_id = script_api().tutorial_id();
    in.tutorial_step = script_api().tutorial_step();
  }
  return in;
}

void enable_with(Button2D& b, const InterIn::TabLock& lock) {
  if (lock.enabled) {
    b.enable();
  } else {
    b.disable();
    // A lock without a tooltip leaves the button's own one alone, which the add and delete room
    // buttons rely on.
    if (lock.tooltip) b.set_disabled_tooltip(lock.tooltip);
  }
}

}  // namespace

// ---- the tables ----

std::vector<Tab> InterIn::pages_of(i32 kind) {
  // The order here is the order of the tabs on screen, and the first entry is the fallback
  // selection. Page ids are shared between kinds: 3 appears in all four room kinds, 5 in the open
  // storey and kind 4. An unknown kind gets no pages, which leaves the page id at 0 and so the
  // category list empty too.
  switch (kind) {
    case kOpenStorey:
      return {{"m_fur_", 1}, {"m_dec_", 2}, {"m_raw_", 4}, {"m_lg_", 5}, {"m_oth_", 6}};
    case 1:
      return {{"m_eaa_", 7}, {"m_raw_", 3}};
    case 2:
      return {{"m_wc_", 8}, {"m_raw_", 3}};
    case 3:
      return {{"m_wc_", 9}, {"m_raw_", 3}};
    case 4:
      return {{"m_ctr_", 10}, {"m_raw_", 3}, {"m_lg_", 5}};
    default:
      return {};
  }
}

// The categories hang on the page and partly on the room kind: kind 4 gets no category 6 on page 3
// and no category 11 on page 5. Pages 7 to 10 have one category each, numbered page + 7, so page 8
// gives category 15. An unknown page gives an empty list.
std::vector<Tab> InterIn::categories_of(i32 page, i32 kind, bool feature_allowed) {
  switch (page) {
    case 1:
      return {{"s_sts_", 1}, {"s_lts_", 2}};
    case 2:
      return {{"s_wm_", 3}, {"s_fp_", 4}, {"s_tm_", 5}};
    case 3:
      if (kind == 4) return {{"s_flo_", 7}};
      return {{"s_wal_", 6}, {"s_flo_", 7}};
    case 4:
      return {{"s_wal_", 6}, {"s_flo_", 7}, {"s_roo_", 8}};
    case 5:
      if (kind == 4) return {{"s_lw_", 9}, {"s_lf_", 10}};
      return {{"s_lw_", 9}, {"s_lf_", 10}, {"s_lt_", 11}};
    case 6:
      if (feature_allowed) return {{"s_rcp_", 12}, {"s_pf_", 13}};
      return {{"", 12}};
    case 7:
    case 8:
    case 9:
    case 10:
      return {{"", i16(page + 7)}};
    default:
      return {};
  }
}

// Works on its input alone, so the same state gives the same locks. In campaign 1, stage 2, the
// room tools and pages 1, 4, 5 and 6 are off, with page 5 opened again at step 13 of tutorial 1.
// In stage 3 the pages are free but the room tools stay off until stage 5.
InterIn::Locks InterIn::locks_for(const LockInput& in) {
  Locks l;
  l.rooms_enabled = !(in.campaign == 1 && in.stage >= 1 && in.stage <= 4);
  // The room flag is set before this return, so campaign 1, stage 3 leaves here with rooms off and
  // no page locks.
  if (in.stage == 0 || (in.campaign == 1 && in.stage >= 3) || in.campaign == 2) return l;
  l.pages_locked = true;
  const bool early = in.stage == 1 || in.stage == 2;
  l.page1 = {!early, "m_fur_d"};
  l.page4 = {!early, "m_raw_d"};
  l.page6 = {!early, "m_oth_d"};
  const bool tutorial_step_13 = in.tutorial && in.tutorial_id == 1 && in.tutorial_step == 13;
  l.page5 = {tutorial_step_13 || !early, "m_lg_d"};
  return l;
}

// Gives the page to move to when the selected one is 1 or 4 in the first two stages of campaign 1,
// where locks_for disables both; 0 means stay. The target is page 2, or page 5 in steps 12 and 13
// of tutorial 1.
i16 InterIn::moved_page(const LockInput& in, i32 kind, i32 page) {
  if (in.campaign != 1 || (in.stage != 1 && in.stage != 2) || kind != kOpenStorey) return 0;
  if (page != 1 && page != 4) return 0;
  const bool tutorial_1_late = in.tutorial && in.tutorial_id == 1 && (in.tutorial_step == 12 || in.tutorial_step == 13);
  return tutorial_1_late ? 5 : 2;
}

// Only step 5 of tutorial 4 moves the selection, from category 1 to 2; 0 means stay.
i16 InterIn::moved_category(const LockInput& in, i32 category) {
  return in.tutorial && in.tutorial_id == 4 && in.tutorial_step == 5 && category == 1 ? 2 : 0;
}

// The layout, hit tests, painting and scrolling take their page size from here, so they agree on
// which tiles are showing. Rows and columns are held to at least 1 because callers divide by the
// columns. With 3 rows of 4 the page is 12 tiles, but wall finishes drop a row for their taller
// tiles and get 8.
InterIn::Grid InterIn::grid_for(i32 category) {
  const i32 rows = std::max(screen_layout.build_panel_grid[0], 1);
  const i32 columns = std::max(screen_layout.build_panel_grid[1], 1);
  if (category == kWallFinish) {
    const i32 r = std::max(rows - 1, 1);
    return {r, columns, r * columns, kTallTile};
  }
  return {rows, columns, rows * columns, kTile};
}

i32 InterIn::page_id() const { return tab_id(page_tabs, selected_page); }
i32 InterIn::category_id() const { return tab_id(category_tabs, selected_category); }
// This is the record number in the category, not the place in the grid: the two differ because
// build_item_list skips records and runs backwards.
i32 InterIn::entry() const { return tab_id(tiles, selected_entry); }

// ---- building the lists ----

void InterIn::free_button_list(std::vector<Button2D*>& list) {
  // Destroys and deletes the buttons, which the list owns. Positions such as selected_page are not
  // touched here, so a caller must reset them before it uses the list again.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    (*it)->destroy();
    delete *it;
  }
  list.clear();
  list.shrink_to_fit();
}

// Keeps one button down at a time. The old one is popped before the new one is pushed, so picking
// the same place again leaves it down. After a rebuild the selection must be 0 first, or the old
// position would pop an unrelated new button.
void InterIn::pick_tab(std::vector<Button2D*>& list, i16& selected, i32 index) {
  if (selected >= 1 && selected <= i32(list.size())) list[size_t(selected - 1)]->pop();
  selected = i16(index);
  if (index >= 1 && index <= i32(list.size())) list[size_t(index - 1)]->push();
}

void InterIn::build_page_tabs(bool keep) {
  // The id has to be read before the list is freed, since page_id() finds it in the buttons' tags.
  const i32 old_id = page_id();
  free_button_list(page_tabs);
  selected_page = 0;
  const std::vector<Tab> pages = pages_of(room_kind);
  for (size_t i = 0; i < pages.size(); ++i) {
    // Tabs stand 40 pixels apart, so the third one starts at x1 + 208.
    Button2D* b = new_tab(i16(x1 + 128 + 40 * i32(i)), i16(y1 + 4), bitmap_set, pages[i].prefix, "d", pages[i].id);
    for (const PageHelp& h : kPageHelp) {
      if (h.page != pages[i].id) continue;
      const std::string title = txt_help3.get_text("INTHELP", h.title);
      b->set_help_text(title.c_str(), txt_help3.get_text("INTHELP", h.body));
    }
    page_tabs.push_back(b);
  }
  if (keep && old_id) {
    for (size_t i = 0; i < page_tabs.size() && !selected_page; ++i) {
      const i32 id = i32(page_tabs[i]->tag);
      // Pages 3 and 4 count as the same page here. Going from the open storey's page 4 into a room
      // of kind 1, whose pages are 7 and 3, therefore lands on page 3 instead of falling back to
      // page 7.
      const bool finishes = (id == 3 || id == 4) && (old_id == 3 || old_id == 4);
      if (id == old_id || finishes) pick_tab(page_tabs, selected_page, i32(i) + 1);
    }
  }
  if (!selected_page && !page_tabs.empty()) pick_tab(page_tabs, selected_page, 1);
  // Comes after both the kept and the default selection, so neither can leave the player on a page
  // that must be moved away from.
  if (const i16 to = moved_page(current_locks(), room_kind, page_id()))
    if (const i16 at = find_tab(page_tabs, to)) pick_tab(page_tabs, selected_page, at);
}

void InterIn::build_category_tabs(bool keep) {
  // As with the pages, the id is read while the old tabs still exist.
  const i32 old_id = category_id();
  free_button_list(category_tabs);
  selected_category = 0;
  // Depends on the selected page, so the page tabs must be built and picked before this runs.
  const std::vector<Tab> cats = categories_of(page_id(), room_kind, game.campaign_allows_feature());
  for (size_t i = 0; i < cats.size(); ++i)
    category_tabs.push_back(
        new_tab(i16(x1 + 352 + 32 * i32(i)), i16(y1 + 12), bitmap_set, cats[i].prefix, "ds", cats[i].id));
  // A category that also exists on the new page stays selected: category 7 survives a change from
  // page 4 to page 3.
  if (keep && old_id)
    if (const i16 at = find_tab(category_tabs, old_id)) pick_tab(category_tabs, selected_category, at);
  if (!selected_category && !category_tabs.empty()) pick_tab(category_tabs, selected_category, 1);
  if (const i16 to = moved_category(current_locks(), category_id()))
    if (const i16 at = find_tab(category_tabs, to)) pick_tab(category_tabs, selected_category, at);
}

// Fills the grid with the records of the selected category that pass the filters, so the category
// tabs must be settled first. Each tile's tag holds its record number, and the click code reads it
// back from there.
void InterIn::build_item_list() {
  free_button_list(tiles);
  selected_entry = 0;
  const i32 cat = category_id();
  const i32 n = FurniRes::category_size(cat);
  const Firm* f = city_view.get_viewed_firm();
  const Floor* storey = city_view.get_floor();
  const Group* company = group_array[1];
  const std::span<const i16> suppliers = company ? company->furni_supplier_ids() : std::span<const i16>{};
  const Grid g = grid_for(cat);
  // Without a viewed firm or floor the filters get neutral values: cuisine 0, firm kind -1, level
  // 1 and one storey.
  const i32 cuisine = f ? f->cuisine_class : 0;
  const i32 firm_kind = f ? f->firm_kind : -1;
  const i32 level = storey ? storey->floor_no : 1;
  const i32 storeys = f ? f->firm_storeys : 1;
  // Runs from the highest record down, so the first tile is the last record of the category that
  // passes.
  for (i32 e = n; e >= 1; --e) {
    // In this order: a record the first test refuses is never asked of the next.
    if (!FurniRes::in_category(cat, e) || !FurniRes::fits_room_kind(cat, e, cuisine) ||
        !FurniRes::is_offered(cat, e, room_kind, firm_kind, level, storeys, false) ||
        !FurniRes::supplied_by(cat, e, company != nullptr, suppliers))
      continue;
    const char* name = "";
    const char* display = "";
    FurniRes::get_texts(cat, e, name, display);
    // The first character steers the painting: inter_tile_picture looks the label up with it
    // included, and a '#' picture is drawn without a right and bottom limit.
    std::string label = cat == kWallFinish || cat == kFloorFinish ? "#" : "_";
    label += name;
    auto* b = new Button2D;
    b->create_custom(0, 0, i16(kTile - 1), i16(g.tile_h - 1), &InterIn::paint_item_tile, 0, 0, 0, 1, 1);
    b->set_tag(u32(e));
    b->set_label(label.c_str(), &font_verdana_10_bold, kWhite);
    // A set without a second text is known by its name.
    const std::string title = display[0] ? display : name;
    b->set_help_text(title.c_str(), txt_help3.get_text("INTHELP", kTileHelp));
    tiles.push_back(b);
    // The first tile that passes is picked at once, so selected_entry ends as 1, or as 0 when
    // nothing passed.
    if (tiles.size() == 1) pick_tab(tiles, selected_entry, 1);
  }
  // This makes first_tile 1 or 0; a 0 tells the layout, the hit test and the painting that there
  // are no tiles.
  first_tile = selected_entry;
  layout_item_tiles(g.page, g.rows, g.columns, i16(x1 + kGridDx), i16(y1 + kGridDy), kTile, g.tile_h, kTileGap);
  tile_bar.page = g.rows;
  const i32 count = i32(tiles.size());
  // The bar counts rows, rounded up: 10 tiles in 4 columns give (10 + 3) / 4 - 1 = 2, so it runs
  // from 0 to 2. An empty list gives -1 as the upper end.
  tile_bar.set_range(0, (count + g.columns - 1) / g.columns - 1, 0);
  release_swatch();
}

// Places only the tiles of the current page, filling each row from the left; in 4 columns k = 5 is
// column 1 of row 1. Tiles off the page keep their old rectangles, which does no harm as long as
// painting and hit tests visit the same span from first_tile.
void InterIn::layout_item_tiles(i32 page_size, i32 rows, i32 columns, i16 x, i16 y, i16 w, i16 h, i16 gap) {
  if (first_tile) {
    const i32 last = std::min(first_tile + page_size - 1, tile_count());
    for (i32 t = first_tile, k = 0; t <= last; ++t, ++k) {
      const i32 j = k % columns, i = k / columns;
      const i16 tx = i16(x + (w + gap) * j), ty = i16(y + (h + gap) * i);
      Button2D* b = tiles[size_t(t - 1)];
      // Right and bottom edges are inclusive, hence the - 1.
      b->set_rect(tx, ty, i16(tx + w - 1), i16(ty + h - 1));
      b->set_hit_rect(tx, ty, i16(tx + w - 1), i16(ty + h - 1));
    }
  }
  // Covers the whole grid less the trailing gap, even when the last page is only partly filled.
  tile_bar.set_view_rect(x, y, i16(x + (w + gap) * columns - gap), i16(y + (h + gap) * rows - gap));
}

// Writes left, top, right and bottom to r, which must hold four values. k counts from 0 within the
// page, and the sums must stay in step with layout_item_tiles.
void InterIn::tile_rect(i32 k, i16* r) const {
  const Grid g = grid_for(category_id());
  const i32 j = k % g.columns, i = k / g.columns;
  r[0] = i16(x1 + kGridDx + (kTile + kTileGap) * j);
  r[1] = i16(y1 + kGridDy + (g.tile_h + kTileGap) * i);
  r[2] = i16(r[0] + kTile - 1);
  r[3] = i16(r[1] + g.tile_h - 1);
}

// ---- clicks ----

bool InterIn::detect_page_tabs() {
  // Handles at most one tab per call and returns true for it, which lets HandleInput reset the
  // view mode.
  for (i32 i = i32(page_tabs.size()); i >= 1; --i) {
    if (!page_tabs[size_t(i - 1)]->detect(0, 0, -1, 0, 1)) continue;
    if (i != selected_page) {
      pick_tab(page_tabs, selected_page, i);
      // The new page has other categories and those decide the tiles, so the lists are rebuilt in
      // this order. Passing false starts the page at its first category.
      build_category_tabs(false);
      build_item_list();
    } else {
      // A click on the selected tab changes no list; the tab is pushed again so that it stays
      // down.
      page_tabs[size_t(i - 1)]->push();
    }
    remove_actor(preview_actor);
    build_preview();
    return true;
  }
  return false;
}

bool InterIn::detect_category_tabs() {
  for (i32 i = i32(category_tabs.size()); i >= 1; --i) {
    if (!category_tabs[size_t(i - 1)]->detect(0, 0, -1, 0, 1)) continue;
    // Another category changes only the tiles, so the page tabs and category tabs are kept.
    if (i != selected_category) {
      pick_tab(category_tabs, selected_category, i);
      build_item_list();
    } else {
      category_tabs[size_t(i - 1)]->push();
    }
    remove_actor(preview_actor);
    build_preview();
    return true;
  }
  return false;
}

// Writes the finish straight into the room or the storey and starts no view mode, unlike the other
// tiles.
void InterIn::apply_finish(i32 cat, i32 record) {
  Floor* storey = city_view.get_floor();
  Room* room = room_kind != kOpenStorey && city_view.room ? room_array[city_view.room] : nullptr;
  i16* target = nullptr;
  // In a room kind without a live room the target stays null, so the click never falls through to
  // the finish of the whole storey.
  if (room_kind != kOpenStorey) {
    if (room) target = cat == kWallFinish ? &room->wall_texture : &room->floor_texture;
  } else if (storey) {
    target = cat == kWallFinish ? &storey->wall_texture : &storey->floor_texture;
  }
  // Choosing the finish already in place skips the refresh and the rebuilding of lift actors.
  if (target && *target != record) {
    *target = i16(record);
    city_view.refresh(1);
    if (cat == kWallFinish && storey) {
      // The lift's parts carry the wall finish: their actors are made again.
      for (i32 i = storey->item_count(); i >= 1; --i) {
        Item* it = item_array[storey->get_item2_recno(i)];
        if (it && it->item_class == kLiftClass && furniture::live_actor(it->actor)) city_view.release_actor(it->actor);
      }
    }
  }
  release_swatch();
}

bool InterIn::detect_item_tiles() {
  if (!first_tile) return false;
  const Grid g = grid_for(category_id());
  // The last page may be short: with 10 tiles, a page of 8 and first_tile 5, this is 10 and not
  // 12.
  const i32 last = std::min(first_tile + g.page - 1, tile_count());
  for (i32 t = first_tile; t <= last; ++t) {
    Button2D* b = tiles[size_t(t - 1)];
    if (!b->detect(0, 0, -1, 0, 1)) continue;
    const i32 e = i32(b->tag);
    const i32 page = page_id(), cat = category_id();
    if (page == 1) {
      // The record is stored before the mode is switched, here and in the branches below, so the
      // new mode starts with the choice already in place.
      city_view.release_set_previews();
      city_view.item_set_record = e;
      city_view.set_view_mode(ViewMode(ViewMode::kPlaceItemSet));
    } else if (page == 3 || page == 4) {
      if (cat == kRoomTypes) {
        city_view.interior_category = u16(e);
        city_view.set_view_mode(ViewMode(ViewMode::kCreateRoom));
      } else if (cat == kWallFinish || cat == kFloorFinish) {
        apply_finish(cat, e);
      }
    } else if (page >= 2) {
      // Pages 2 and 5 to 10 arrive here and place single items; 1, 3 and 4 were taken above.
      furniture::release_slot(city_view, city_view.preview_actor);
      city_view.item_record = e;
      city_view.set_view_mode(ViewMode(ViewMode::kPlaceItem));
    }
    pick_tab(tiles, selected_entry, t);
    remove_actor(preview_actor);
    build_preview();
    return true;
  }
  return false;
}

// ---- painting ----

void InterIn::apply_campaign_locks() {
  // Worked out afresh from the game state on each call, so a change of stage or tutorial step
  // reaches the buttons without the panel being reopened.
  const Locks l = locks_for(current_locks());
  for (Button2D* b : page_tabs)
    if (b->tag == 1 || b->tag == 4) b->enable();
  for (Button2D* b : category_tabs) {
    if (b->tag != u32(kRoomTypes)) continue;
    enable_with(*b, {l.rooms_enabled, "s_roo_ds"});
  }
  // No tooltip is passed because Init has already set the ones for these two buttons.
  enable_with(add_room, {l.rooms_enabled, nullptr});
  enable_with(delete_room, {l.rooms_enabled, nullptr});
  if (!l.pages_locked || page_tabs.empty()) return;
  for (Button2D* b : page_tabs) {
    switch (b->tag) {
      case 1:
        enable_with(*b, l.page1);
        break;
      case 4:
        enable_with(*b, l.page4);
        break;
      case 5:
        enable_with(*b, l.page5);
        break;
      case 6:
        enable_with(*b, l.page6);
        break;
      default:
        break;
    }
  }
}

void InterIn::paint_tab_list(std::vector<Button2D*>& list, u8 layer) {
  // Comes before the painting, so a tab that has just been locked is painted as disabled in the
  // same pass.
  apply_campaign_locks();
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->paint(layer);
}

namespace {

// A tile's three layers, bottom up: the frame under a picture, the picture
// or the text, the pushed or hover mark or the outline.
enum class InterTileLayer { ground, face, edge };

// While the tiles are painted layer by layer, the first pass's tiles and
// their pictures, for the later passes.
bool inter_tiles_by_layer = false;
// The textures listed here stay held until paint_item_tiles has drawn the last layer and released
// them. The button pointers are good only for that one call.
std::vector<std::pair<const Button2D*, Texture*>> inter_painted_tiles;

// The picture a tile shows, looked up by its label; a label that found
// none is marked so that it is not looked up again.
Texture* inter_tile_picture(Button2D* b) {
  // The result is kept in the button's own label and so lasts until the list is rebuilt. "_abc" is
  // tried whole, then becomes "+abc" and is tried as "abc", and ends as "-abc" if that fails too.
  // A '+' that succeeds stays and goes straight to the short name next time. The caller must
  // release a texture it gets.
  char* label = b->label;
  Texture* tex = nullptr;
  if (label[0] == '_' || label[0] == '#') {
    tex = texture_manager.get_texture(label, TextureManager::kKind2D, 0, 0);
    if (!tex) label[0] = '+';
  }
  if (!tex && label[0] == '+') {
    tex = texture_manager.get_texture(label + 1, TextureManager::kKind2D, 0, 0);
    if (!tex) label[0] = '-';
  }
  return tex;
}

void inter_paint_tile_layer(const Button2D* b, Texture* tex, InterTileLayer part) {
  const BmpRes* set = interior_panel.get_bitmap_set();
  // Told from the tile's inclusive height, so the taller wall finish tiles take the "ldisp"
  // pictures and the others "sdisp".
  const bool tall = b->y2 - b->y1 + 1 > InterIn::kTile;
  if (tex) {
    if (part == InterTileLayer::ground) {
      view_2d.put_bitmap(b->x1, b->y1, tall ? "ldisp_bg" : "sdisp_bg", set, kWhite);
    } else if (part == InterTileLayer::face) {
      if (b->label[0] == '#')
        view_2d.put_texture(b->x1, b->y1, tex, kWhite);
      else
        view_2d.put_texture(b->x1, b->y1, tex, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, b->x2, b->y2);
    } else if (b->pushed) {
      // Pushed is tested before hover, so the selected tile keeps its mark under the mouse.
      view_2d.put_bitmap(b->x1, b->y1, tall ? "ldisp_dn" : "sdisp_dn", set, kWhite);
    } else if (mouse.in_area(b->x1, b->y1, b->x2, b->y2)) {
      view_2d.put_bitmap(b->x1, b->y1, tall ? "ldisp_hl" : "sdisp_hl", set, kWhite);
    }
    return;
  }
  // Without a picture the tile says what the piece is: its display name
  // from the tables (the hover title), not the code its label looks up.
  if (part == InterTileLayer::face) {
    const char* text = b->help_title[0] ? b->help_title : b->label;
    font_verdana_10.put_paragraph_vcentre(i16(b->x1 + 2), i16(b->y1 + 2), i16(b->x2 - 2), i16(b->y2 - 2), text, kWhite);
  } else if (part == InterTileLayer::edge) {
    if (b->pushed)
      view_2d.put_outline(b->x1, b->y1, b->x2, b->y2, kTilePushed, 2);
    else if (mouse.in_area(b->x1, b->y1, b->x2, b->y2))
      view_2d.put_outline(b->x1, b->y1, b->x2, b->y2, kTileHover, 2);
    else
      view_2d.put_outline(b->x1, b->y1, b->x2, b->y2, kBlack, 1);
  }
}

}  // namespace

void InterIn::paint_item_tiles(u8 layer) {
  if (!first_tile) return;
  const i32 last = std::min(first_tile + grid_for(category_id()).page - 1, tile_count());
  // Layer by layer (every tile's frame, then every picture or text, then
  // every mark or outline), the frames, texts and outlines each make one
  // run of the batch where tile by tile each made its own draw. Tiles do
  // not overlap, so the picture stays the same.
  inter_tiles_by_layer = tiles_by_layer && (layer & 1);
  inter_painted_tiles.clear();
  for (i32 t = first_tile; t <= last; ++t) tiles[size_t(t - 1)]->paint(layer);
  if (!inter_tiles_by_layer) return;
  // Lowered before the later passes, so a tile painted outside this function draws all its layers
  // at once.
  inter_tiles_by_layer = false;
  for (const InterTileLayer part : {InterTileLayer::face, InterTileLayer::edge})
    for (const auto& [b, tex] : inter_painted_tiles) inter_paint_tile_layer(b, tex, part);
  // Only now is the last pass done with the pictures; releasing them earlier would leave the list
  // with textures no longer held.
  for (const auto& [b, tex] : inter_painted_tiles)
    if (tex) texture_manager.release_texture(tex);
  inter_painted_tiles.clear();
}

// The paint callback of each tile. In a layered pass it draws just the ground and queues the tile
// with its picture; otherwise it draws all three layers and releases the picture itself.
bool InterIn::paint_item_tile(Button2D* b, u8 layer) {
  if (!(layer & 1)) return true;
  Texture* tex = inter_tile_picture(b);
  if (inter_tiles_by_layer) {
    inter_paint_tile_layer(b, tex, InterTileLayer::ground);
    inter_painted_tiles.emplace_back(b, tex);
    return true;
  }
  for (const InterTileLayer part : {InterTileLayer::ground, InterTileLayer::face, InterTileLayer::edge})
    inter_paint_tile_layer(b, tex, part);
  if (tex) texture_manager.release_texture(tex);
  return true;
}

bool InterIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  if (!(layer & 1)) return false;
  const BmpRes* set = interior_panel.bitmap_set;
  const i16 bx1 = bar->x1, by1 = bar->y1, bx2 = bar->x2, by2 = bar->y2;
  view_2d.put_bitmap(bx1, by1, "vback_tp", set, kWhite);
  // The middle piece is stretched between the two ends. For a bar from 40 to 159 it covers 45 to
  // 154, and the bottom piece starts at 155.
  view_2d.put_bitmap(bx1, i16(by1 + 5), "vback_ct", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, bx2, i16(by2 - 5));
  view_2d.put_bitmap(bx1, i16(by2 - 4), "vback_bt", set, kWhite);
  // An empty bar shows its track but no thumb.
  if (bar->is_empty()) return true;
  // Dragging wins over hover, so the thumb stays pressed while the mouse is off the bar.
  const char* state = bar->dragging ? "dn" : mouse.in_area(bx1, by1, bx2, by2) ? "hl" : "up";
  char top[12], centre[12], bottom[12];
  std::snprintf(top, sizeof top, "vb_tp_%s", state);
  std::snprintf(centre, sizeof centre, "vb_ct_%s", state);
  std::snprintf(bottom, sizeof bottom, "vb_bt_%s", state);
  // The thumb overlaps its reported ends by a pixel at the top. With t = 60 and e = 100 the top
  // piece starts at 59, the middle runs from 68 to 94 and the bottom starts at 95.
  const i16 t = bar->thumb_top(), e = bar->thumb_bottom();
  view_2d.put_bitmap(i16(bx1 - 1), i16(t - 1), top, set, kWhite);
  view_2d.put_bitmap(i16(bx1 - 1), i16(t + 8), centre, set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(bx2 + 3),
                     i16(e - 6));
  view_2d.put_bitmap(i16(bx1 - 1), i16(e - 5), bottom, set, kWhite);
  return true;
}
