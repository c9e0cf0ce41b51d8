/*
 * Runs the lists page as a shell around six list implementations: it creates the shared controls,
 * keeps track of which list is current and routes input and drawing to that list. The owner calls
 * prepare, which fetches the company and textures and builds the current list, then open, which
 * settles the visible tabs and may move to another list. After that, update runs once a frame,
 * even while the page is hidden, because it also gives the textures back some time after close.
 * Drawing comes in layers, bit 1 for images and bit 4 for texts, with the drop-downs in a separate
 * overlay pass.
 */
#include "play/panels/reports/repo_list.h"

#include <cstdio>

#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/color_rgba.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "world/firm/group.h"

RepoList report_list_panel;
BmpRes report_list_res;

namespace {

struct ListTabLook {
  const char *up, *down, *over, *disabled, *tooltip;
};
// Indexed by the List enum, so the order here must match it.
constexpr ListTabLook kListTabs[RepoList::kLists] = {
    {"listU", "listD", "listO", nullptr, "ReReLst"},  {"suppU", "suppD", "suppO", nullptr, "ReSupLst"},
    {"starU", "starD", "starO", "starDi", "ReStar"},  {"popFdU", "popFdD", "popFdO", "popFdDi", "RePpFd"},
    {"perfU", "perfD", "perfO", nullptr, "RePfGLst"}, {"fSuppU", "fSuppD", "fSuppO", nullptr, "ReFSpLst"},
};
// Paired by index with the textures array in take_textures.
constexpr const char* kListTextureNames[RepoList::kTextures] = {"REPOLIST", "CFACE", "RECIPREV", "PERFIN"};
constexpr ColorRGBA kListOpaque{255, 255, 255, 255};
// Below this width the slider's thumb is drawn from its two end pieces alone, with no centre
// piece.
constexpr i16 kListShortThumb = 18;

// HandleInput and Draw both ask this, so the page neither reacts nor paints while the option menu
// is up during a tutorial.
bool list_page_blocked() { return script_seam().tutorial_running() && option_menu.is_visible(); }

// The centre pieces pass x2, the right edge of the span they cover; the end pieces leave it at -1.
void slider_put(i16 x, i16 y, const char* name, i16 x2 = -1) {
  view_2d.put_bitmap(x, y, name, &report_list_res, kListOpaque, 0, 0, 0, -1, -1, -1, -1, 0, x2, -1);
}

}  // namespace

// Centres the window on the screen: at a width of 800 the origin is (800 - 631) / 2 = 84. Init
// fixes the controls' rectangles from the origin of that moment, while lay_out_tabs reads it
// afresh.
i16 RepoList::x0() const { return i16((screen_layout.width - RepoIn::kWidth) / 2); }
i16 RepoList::y0() const { return i16((screen_layout.height - RepoIn::kHeight) / 2); }

// ---- the painters ------------------------------------------------------------------------

bool RepoList::draw_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::report_list, &report_list_res, *bar, layer);
}

// Static because it is handed to column_slider.create as a plain callback. It has images only, so
// a layer without bit 1 draws nothing and returns false.
bool RepoList::draw_slider(Slider2D* bar, u8 layer) {
  if (!(layer & 1)) return false;
  const i16 x1 = bar->x1, y1 = bar->y1, x2 = bar->x2, y2 = bar->y2;
  slider_put(x1, y1, "back_lf");
  slider_put(i16(x1 + 5), y1, "back_ct", i16(x2 - 5));
  slider_put(i16(x2 - 4), y1, "back_rt");
  // Dragging is tested first, so the thumb keeps its pressed look when the mouse leaves the track
  // during a drag.
  const char* state = bar->dragging ? "dn" : mouse.in_area(x1, y1, x2, y2) ? "hl" : "up";
  char left[16], centre[16], right[16];
  std::snprintf(left, sizeof left, "b_lf_%s", state);
  std::snprintf(centre, sizeof centre, "b_ct_%s", state);
  std::snprintf(right, sizeof right, "b_rt_%s", state);
  const i16 l = bar->thumb_left(), r = bar->thumb_right();
  // With l = 100 and r = 140 the left piece starts at 100, the centre spans 109 to 133 and the
  // right piece starts at 133. At a width of 16 or less the centre would have no span left.
  if (r - l >= kListShortThumb) {
    slider_put(l, i16(y1 - 1), left);
    slider_put(i16(l + 9), i16(y1 - 1), centre, i16(r - 7));
    slider_put(i16(r - 7), i16(y1 - 1), right);
  } else {
    // The two ends meet at m instead, the left one starting 9 pixels before it.
    const i16 m = vscroll_short_mid(l, r, x1, x2);
    slider_put(i16(m - 9), i16(y1 - 1), left);
    slider_put(m, i16(y1 - 1), right);
  }
  return true;
}

// ---- life --------------------------------------------------------------------------------

bool RepoList::Init() {
  bitmaps = &report_list_res;
  faces = &chef_face_res;
  pictures = &recipe_preview_res;
  // The slots start empty; prepare fills them when the page is about to show.
  for (Texture*& t : textures) t = nullptr;
  const i16 ox = x0(), oy = y0();
  for (int t = 0; t < kLists; ++t) {
    const ListTabLook& l = kListTabs[t];
    tabs[t].create(i16(ox + 184 + 40 * t), i16(oy + 24), bitmaps, l.up, l.down, l.over, l.disabled, 0, 0, 0, 1, 1, 0, 0,
                   0);
    tabs[t].set_tooltip(l.tooltip);
  }
  // Offsets from the window's origin: first the bar's own rectangle, then the rectangle passed to
  // set_view_rect.
  struct BarLook {
    ScrollBar2D* bar;
    i16 x1, y1, x2, y2, vx1, vy1, vx2, vy2;
  };
  const BarLook bars[] = {
      {&group_scroll, 595, 128, 604, 256, 80, 112, 592, 256},
      {&supplier_scroll, 595, 128, 604, 368, 80, 112, 592, 368},
      {&ranking_scroll, 315, 104, 324, 368, 80, 104, 310, 368},
      {&detail_scroll, 595, 104, 604, 368, 336, 104, 592, 368},
      {&furni_scroll, 595, 128, 604, 256, 80, 112, 592, 256},
      {&row_scroll, 595, 128, 604, 360, 80, 128, 592, 360},
      {&chooser_scroll, 515, 112, 524, 384, 192, 96, 512, 368},
  };
  for (const BarLook& l : bars) {
    l.bar->create(i16(ox + l.x1), i16(oy + l.y1), i16(ox + l.x2), i16(oy + l.y2), 2, draw_scroll_bar, 0, 1, 1);
    l.bar->set_range(0, 1, 0);
    l.bar->set_view_rect(i16(ox + l.vx1), i16(oy + l.vy1), i16(ox + l.vx2), i16(oy + l.vy2));
    l.bar->enable_wheel();
  }
  // Must follow the loop, which has just given this bar the same starting range of 0 to 1 as the
  // others.
  chooser_scroll.set_range(0, 11, 0);
  column_slider.create(i16(ox + 80), i16(oy + 363), i16(ox + 592), i16(oy + 372), 2, draw_slider, 0, 1, 1);
  column_slider.set_range(0, 1, 0);
  // There is no up image, so an unticked box has no picture of its own and a ticked one shows
  // "check".
  for (int k = 0; k < kKinds; ++k)
    column_boxes[k].create(i16(ox + 495), oy, bitmaps, nullptr, "check", nullptr, nullptr, 0, 1, 0, 1, 1, 0, 0, 0);
  chooser_open.create(i16(ox + 568), i16(oy + 88), bitmaps, "switchU", "switchD", "switchO", nullptr, 0, 0, 0, 1, 1, 0,
                      0, 0);
  chooser_open.set_tooltip("ReCusLst");
  chooser_close.create(i16(ox + 517), i16(oy + 75), bitmaps, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1, 1, 0, 0,
                       0);
  const char* heads[4][2] = {{"sort1U", "sort1D"}, {"sort2U", "sort2D"}, {"sort2U", "sort2D"}, {"sort3U", "sort3D"}};
  for (int h = 0; h < 4; ++h)
    headings[h].create(i16(ox + 80 + 128 * h), i16(oy + 128), bitmaps, heads[h][0], heads[h][1], heads[h][0], nullptr,
                       1, 0, 0, 1, 1, 0, 0, 0);
  headings[0].set_help_text(kind_heading(0, 1), "");
  prev_city.create(i16(ox + 380), i16(oy + 104), bitmaps, "back_u", "back_d", "back_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                   0);
  prev_city.set_tooltip("LCity");
  next_city.create(i16(ox + 548), i16(oy + 104), bitmaps, "next_u", "next_d", "next_o", nullptr, 1, 0, 0, 1, 1, 0, 0,
                   0);
  next_city.set_tooltip("NCity");
  // The group and furniture arrows share the same positions, which works because one list is
  // current at a time.
  for (Button2D* b : {&group_left, &furni_left})
    b->create(i16(ox + 78), i16(oy + 311), bitmaps, "l_arrU", "l_arrD", "l_arrO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  for (Button2D* b : {&group_right, &furni_right})
    b->create(i16(ox + 576), i16(oy + 311), bitmaps, "r_arrU", "r_arrD", "r_arrO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  for (auto* list : {&rows}) list->reserve(30);
  city_entries.reserve(30), company_entries.reserve(30), stage_items.reserve(30);
  chef_rows.reserve(30), food_rows.reserve(30), group_rows.reserve(30), furni_rows.reserve(30);
  current = restaurants;
  company_filter = 1, city_filter = 0, chosen_count = kKinds, sort_key = 0;
  natural_order = 1;
  city_list_open = 0, chooser_is_open = 0;
  supplier_total_valid = 0, supplier_total = 0;
  selected_chef = selected_food = 0;
  selected_group = group_page = selected_furni = furni_page = 0;
  closed_at = 0;
  // Every box starts ticked, in agreement with chosen_count = kKinds above; the column keys are
  // derived after that.
  for (Button2D& b : column_boxes) b.push();
  derive_column_keys();
  hide();
  return true;
}

bool RepoList::Release() {
  give_back_textures();
  for (Button2D& t : tabs) t.destroy();
  for (Button2D& b : column_boxes) b.destroy();
  for (Button2D& b : headings) b.destroy();
  for (Button2D* b :
       {&chooser_open, &chooser_close, &prev_city, &next_city, &group_left, &group_right, &furni_left, &furni_right})
    b->destroy();
  for (ScrollBar2D* s :
       {&group_scroll, &supplier_scroll, &ranking_scroll, &detail_scroll, &furni_scroll, &row_scroll, &chooser_scroll})
    s->destroy();
  column_slider.destroy();
  rows.clear();
  // The buttons are destroyed explicitly before clearing the vector frees the entries that hold
  // them.
  for (auto& e : city_entries) e->button.destroy();
  city_entries.clear();
  company_entries.clear();
  for (auto* list : {&chef_rows, &food_rows, &group_rows, &furni_rows}) free_rows(*list);
  stage_items.clear();
  company = nullptr;
  bitmaps = faces = pictures = nullptr;
  return true;
}

// Leaves company null when slot 1 is empty or yields no player group. The pointer is fetched again
// on prepare, on a tab click and on each update rather than trusted to last.
void RepoList::take_company() {
  Group* g = group_array[1];
  company = g ? g->as_player_group() : nullptr;
}

void RepoList::take_textures() {
  for (int i = 0; i < kTextures; ++i) menus::take_texture(textures[i], kListTextureNames[i]);
}

void RepoList::give_back_textures() {
  for (Texture*& t : textures) menus::give_back_texture(t);
}

void RepoList::free_rows(std::vector<std::unique_ptr<Button2D>>& list) {
  for (auto& b : list) b->destroy();
  list.clear();
}

// Replaces the list's old buttons, so it can be called again for a new count. Counting from 1
// gives the first row the odd image. The buttons are all created at the same x and y, so this does
// not lay the rows out. A count of 0 leaves the list empty.
void RepoList::make_row_buttons(std::vector<std::unique_ptr<Button2D>>& list, i32 count, i16 x, i16 y, const char* odd,
                                const char* even, const char* down, const char* over) {
  free_rows(list);
  for (i32 i = 1; i <= count; ++i) {
    auto b = std::make_unique<Button2D>();
    b->create(x, y, bitmaps, (i & 1) ? odd : even, down, over, nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
    list.push_back(std::move(b));
  }
}

// ---- the window's calls ---------------------------------------------------------------------

void RepoList::select_list(i16 list) {
  // Builds the list's data but leaves `current` alone; setting it is up to the caller.
  switch (list) {
    case restaurants:
      build_city_entries();
      return;
    case suppliers:
      select_suppliers();
      return;
    case star_chefs:
      select_star_chefs();
      return;
    case popular_food:
      select_popular_food();
      return;
    case perform_groups:
      select_perform_groups();
      return;
    default:
      select_furni_suppliers();
      return;
  }
}

// The company is fetched before the list is built, the same order as in a tab click.
void RepoList::prepare() {
  take_company();
  take_textures();
  select_list(current);
}

bool RepoList::tab_shown(i16 list) const { return tabs[list].visible != 0; }

void RepoList::open() {
  const bool stage_runs = game.stage != 0;
  // Remembered because prepare built the rows for this list, and the checks below may move to
  // another.
  const i16 prepared = current;
  for (i16 t : {star_chefs, popular_food}) {
    if (stage_runs)
      tabs[t].show();
    else
      tabs[t].hide();
  }
  // The order of the three checks matters, as each may fall back to a list that the next one
  // tests. From star_chefs with no stage running, current becomes perform_groups, then
  // furni_suppliers if the feature is not allowed, then restaurants if that tab is hidden too. The
  // restaurants tab is not hidden here, so the chain ends there.
  if (!stage_runs && (current == star_chefs || current == popular_food)) current = perform_groups;
  if (game.campaign_allows_feature()) {
    tabs[perform_groups].show();
  } else {
    tabs[perform_groups].hide();
    if (current == perform_groups) current = furni_suppliers;
  }
  if (!game.is_not_campaign_1()) {
    tabs[furni_suppliers].hide();
    if (current == furni_suppliers) current = restaurants;
  } else {
    tabs[furni_suppliers].show();
  }
  // A list whose tab is gone gives way to another, which needs its rows.
  if (current != prepared) select_list(current);
  refresh_rows(true);
  lay_out_tabs();
  show();
}

void RepoList::close() {
  // Stamped only when the page was showing, so a repeated close does not restart the texture hold.
  if (visible) closed_at = Misc::get_time();
  close_chooser();
  hide();
}

void RepoList::close_chooser() {
  chooser_open.pop();
  chooser_is_open = 0;
}

void RepoList::update() {
  take_company();
  // A closed_at of 0 means no release is pending. After a close at 5000 ms the textures are still
  // held at 15000 and go at the first update past it; reopening earlier keeps them, since the page
  // is then visible.
  if (!visible && closed_at && Misc::get_time() - closed_at > kTextureHoldMs) {
    give_back_textures();
    closed_at = 0;
  }
  // Recounts the suppliers' entries and marks the stored total stale once the two differ.
  if (supplier_total_valid && all_supplier_entries() != supplier_total) supplier_total_valid = 0;
  refresh_rows(false);
  // Sets the tabs' look from `current` each frame, so it stays right whether a click or a fallback
  // in open changed the list.
  for (i16 t = 0; t < kLists; ++t) {
    if (t == current)
      tabs[t].push();
    else
      tabs[t].pop();
  }
  if (current != restaurants) close_chooser();
}

// Hidden tabs are skipped without advancing x. With star_chefs and popular_food hidden,
// perform_groups moves from offset 344 to 264. Each tab keeps its own width and height.
void RepoList::lay_out_tabs() {
  i16 x = i16(x0() + 184);
  const i16 y = i16(y0() + 24);
  for (Button2D& t : tabs) {
    if (!t.visible) continue;
    t.set_rect(x, y, i16(x + (t.x2 - t.x1)), i16(y + (t.y2 - t.y1)));
    x = i16(x + 40);
  }
}

// ---- input -------------------------------------------------------------------------------------

bool RepoList::HandleInput(u8) {
  if (!visible || list_page_blocked()) return false;
  const i16 ox = x0(), oy = y0();
  RepoIn& w = report_panel;
  if (current == restaurants && !chooser_is_open && !w.list_open && !city_list_open &&
      mouse.single_click_in_area(ox + 400, oy + 105, ox + 544, oy + 119, 0)) {
    city_list_open = 1;
    w.list_open = 0;
    return true;
  }
  // A click outside the open drop-down closes it and is used up, so it does not also press a tab.
  // A click inside goes on to restaurant_input.
  if (current == restaurants && city_list_open && mouse.click_count(0) > 0) {
    const i32 px = mouse.press_x(0) - ox, py = mouse.press_y(0) - oy;
    // The entries start at 120 and take 16 pixels each: five give 104 + 16 * 6 = 200.
    const i32 bottom = 104 + 16 * (i32(city_entries.size()) + 1);
    if (px < 380 || px > 564 || py < 120 || py > bottom) {
      city_list_open = 0;
      return true;
    }
  }
  for (i16 t = 0; t < kLists; ++t) {
    // Visibility is tested first, so a hidden tab is never asked for a click.
    if (!tabs[t].visible || tabs[t].detect() == 0) continue;
    take_company();
    select_list(t);
    current = t;
    return true;
  }
  switch (current) {
    case restaurants:
      return restaurant_input();
    case suppliers:
      return supplier_input();
    case star_chefs:
      return ranking_input(false);
    case popular_food:
      return ranking_input(true);
    case perform_groups:
      return group_input(false);
    default:
      return group_input(true);
  }
}

// ---- drawing --------------------------------------------------------------------------------------

void RepoList::draw_page_layer(u8 layer) {
  // Draw passes on only layers that have bit 1 or bit 4, so a layer without bit 1 means texts
  // here. If both bits are set, the images win.
  const bool images = (layer & 1) != 0;
  switch (current) {
    case restaurants:
      images ? draw_restaurant_list() : write_restaurant_list();
      return;
    case suppliers:
      images ? draw_supplier_list() : write_supplier_list();
      return;
    case star_chefs:
      images ? draw_chef_list() : write_chef_list();
      return;
    case popular_food:
      images ? draw_food_list() : write_food_list();
      return;
    case perform_groups:
      images ? draw_group_list(false) : write_group_list(false);
      return;
    default:
      images ? draw_group_list(true) : write_group_list(true);
      return;
  }
}

bool RepoList::Draw(u8 layer) {
  if (!visible || list_page_blocked()) return false;
  // Layers with bit 2 set skip the page's contents, but the tabs below are painted for whatever
  // layer comes in.
  if (!(layer & 2) && (layer & 5)) draw_page_layer(layer);
  lay_out_tabs();
  for (Button2D& t : tabs)
    if (t.visible) t.paint(layer);
  return true;
}

// Unlike the page's contents, a layer with both bit 1 and bit 4 gets images and then texts here.
// The city drop-down comes after the chooser and so lies over it.
void RepoList::draw_overlay(u8 layer) {
  if (!visible) return;
  if ((layer & 1) && !(layer & 2)) {
    draw_chooser(1);
    draw_city_drop_down(1);
  }
  if (layer & 4) {
    draw_chooser(4);
    draw_city_drop_down(4);
  }
}
