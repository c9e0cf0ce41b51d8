// The item detail panel's drawing: the frame and title, the three panes,
// the apply-scope rows, the chair-kind list over the other panels, and the
// painters of its scroll bars and sliders.
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/item.h"
#include "world/firm/item_set.h"

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kIdAmber{0xF7, 0xAC, 0x48, 0xFF};

// A caller that knows just the top-left corner leaves x2 and y2 at -1, while the slider track
// passes both corners. Coordinates narrow to i16, so they must be within its range.
void id_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &item_detail_panel_res, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2),
                     i16(y2));
}

void id_frame(i32 x1, i32 y1, i32 x2, i32 y2, const char* base) {
  view_2d.put_frame(i16(x1), i16(y1), i16(x2), i16(y2), base, &item_detail_panel_res, kWhite);
}

// The first `pixels` columns of the bar image.
void id_bar(i32 x, i32 y, i32 pixels) {
  // Source crop and target rectangle both end at an inclusive last column, so the bar is cut
  // rather than squeezed. With x 33 and 50 pixels, source columns 0 to 49 land on screen columns
  // 33 to 82. At 0 pixels the crop end would become -1, the value other calls here pass for an
  // unset edge, so callers test for a positive width first.
  view_2d.put_bitmap(i16(x), i16(y), "abar", &item_detail_panel_res, kWhite, 0, 0, 0, 0, -1, i16(pixels - 1), -1, 0,
                     i16(x + pixels - 1), -1);
}

const char* id_text(const char* section, i32 n) { return txt_idetail.get_text(section, n); }

std::string id_money(float value) { return misc.format_real(value, 2); }

// Draw and draw_chair_list both ask this, so the panel and its list disappear together while the
// option menu is up in a tutorial.
bool id_suppressed() { return script_seam().tutorial_running() && option_menu.is_visible(); }

}  // namespace

bool IDetaiIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::item_detail, &item_detail_panel_res, *bar, layer);
}

bool IDetaiIn::paint_slider(Slider2D* bar, u8 layer) {
  if (!(layer & 1)) return true;
  id_put(bar->x1, bar->y1, "sliderbg", bar->x2, bar->y2);
  // Dragging is tested before hovering, so the thumb keeps its pressed image even when the mouse
  // strays off the bar during a drag.
  const char* thumb = bar->dragging                                       ? "sliderpD"
                      : mouse.in_area(bar->x1, bar->y1, bar->x2, bar->y2) ? "sliderpH"
                                                                          : "sliderpU";
  id_put(bar->thumb_left() - 1, bar->y1 - 4, thumb);
  return true;
}

// Textures are fetched on first use and kept in icon_textures until release_icons, so repeated
// draws of a kind don't ask the texture manager again.
void IDetaiIn::draw_kind_icon(i32 kind, i16 ax1, i16 ay1, i16 ax2, i16 ay2) {
  if (!item_res.has_id(kind)) return;
  Texture* t = nullptr;
  for (const auto& [k, held] : icon_textures)
    if (k == kind) t = held;
  if (!t) {
    const std::string name = std::string("_") + item_res[kind].name;
    t = texture_manager.get_texture(name.c_str(), TextureManager::kKind2D, 0, 0);
    // A failed fetch is not recorded, so the next draw of this kind tries again.
    if (!t) return;
    icon_textures.emplace_back(kind, t);
  }
  view_2d.put_texture(ax1, ay1, t, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, ax2, ay2);
}

// The list is emptied after the release, so no later draw can pick up a released pointer; the next
// draw_kind_icon fetches afresh.
void IDetaiIn::release_icons() {
  for (auto& [k, t] : icon_textures) texture_manager.release_texture(t);
  icon_textures.clear();
}

// The layer argument is a bit mask: frames and pictures go with bit 1, text with bit 4, and the
// table pane adds one line with bit 2. A new element must test its own bit or it is painted again
// for the other layers.
bool IDetaiIn::Draw(u8 layer) {
  if (id_suppressed()) return false;
  menus::take_texture(panel_texture, "IDetaiIn");
  if (layer & 1) id_frame(8, 32, 248, 440, "id_pane");
  if (pane == PANE_TABLE) draw_table_pane(layer);
  if (pane == PANE_LIGHT) draw_light_pane(layer);
  if (pane == PANE_ITEM) draw_item_pane(layer);
  if (layer & 4) {
    font_verdana_10_bold_outline.put(24, 36, id_text("IDETAIIN", 1), kWhite);
    if (const Item* it = shown_item()) {
      const ItemSet* set = shown_set();
      const char* title = nullptr;
      // The table pane is titled after the whole set, the other panes after the single item. An id
      // unknown to its table leaves the title null and nothing is written.
      if (pane == PANE_TABLE && set && item_set_res.has_id(set->set_id)) title = item_set_res[set->set_id].name;
      if (pane != PANE_TABLE && item_res.has_id(it->item_id)) title = item_res[it->item_id].description;
      if (title) font_verdana_10.put_paragraph(28, 76, 218, 119, title, kIdAmber);
    }
  }
  close_button.paint(layer);
  // The open apply list takes over the bottom of the panel, so its rows replace the OK button
  // there. The item pane keeps its OK button regardless of the flag.
  if (apply_list_open && (layer & 1)) id_frame(25, 378, 225, 458, "listbk");
  if (pane == PANE_ITEM || !apply_list_open)
    ok_button.paint(layer);
  else
    draw_apply_rows(layer);
  help.set_help_code(45, 372, 205, 387, "BdAppBar");
  // Painted last so that it covers whatever this method drew before it in the same layer.
  if (popup.is_open()) popup.paint(layer);
  return true;
}

void IDetaiIn::draw_apply_rows(u8 layer) {
  // Positions count from 1, hence the clamp here and the i - 1 below. At most four rows show:
  // position 2 with six entries gives rows 2 to 5, and an empty list gives last = 0, so the loop
  // is skipped.
  const i32 first = apply_scroll.pos < 1 ? 1 : apply_scroll.pos;
  const i32 last = std::min<i32>(first + 3, i32(apply_entries.size()));
  for (i32 i = first; i <= last; ++i) {
    ButtonEntry& e = *apply_entries[size_t(i - 1)];
    const i32 k = i - first;
    // Rows are placed again on each paint because an entry's slot depends on the scroll position.
    // The hit rectangle must move along with the picture, or clicks would land on the wrong row.
    // Slots are 17 pixels apart: 385 to 401, then 402 to 418.
    e.button.set_rect(25, i16(385 + 17 * k), 224, i16(401 + 17 * k));
    e.button.set_hit_rect(25, i16(385 + 17 * k), 224, i16(401 + 17 * k));
    e.button.paint(layer);
    if (layer & 4) {
      // The mask keeps the label index within 0 to 3.
      const std::string& label = (pane == PANE_TABLE ? table_labels : light_labels)[e.value & 3];
      font_verdana_10.put_centre(27, i16(387 + 17 * k), 222, i16(399 + 17 * k), label.c_str(), kBlack);
    }
  }
}

void IDetaiIn::draw_table_pane(u8 layer) {
  const SetFigures fg = set_figures();
  // A kind of 0 means no chair is chosen: the icon and the price figure are left out and the name
  // falls back to a fixed text.
  const i32 kind = chosen_kind();
  if (layer & 1) {
    id_frame(24, 72, 224, 184, "tm_pane");
    id_frame(24, 192, 224, 360, "t_panel");
    id_put(32, 258, "abarbk");
    id_put(32, 279, "abarbk");
    if (fg.bar_a > 0) id_bar(33, 259, fg.bar_a);
    if (fg.bar_b > 0) id_bar(33, 280, fg.bar_b);
    id_frame(25, 370, 225, 386, "listhl");
    id_put(32, 308, "preview");
    id_frame(69, 307, 221, 323, "itembk");
    if (kind) draw_kind_icon(kind, 32, 308, 63, 339);
  }
  if (layer & 2) view_2d.put_line(32, 292, 212, 292, kWhite, kWhite);
  // The arrows are painted ahead of the text-only return below, so they receive each layer.
  for (Button2D* b : {&apply_next_button, &apply_prev_button, &chair_prev_button, &chair_next_button}) b->paint(layer);
  if (!(layer & 4)) return;
  font_verdana_10_bold.put(32, 196, id_text("IDCOMMON", 2), kWhite);
  font_verdana_12_bold_outline.put_right(212, 210, id_money(fg.value).c_str(), kIdAmber);
  font_verdana_10_bold.put(32, 234, id_text("IDCOMMON", 3), kWhite);
  font_verdana_10.put(32, 247, id_text("IDCOMMON", 4), kBlack);
  font_verdana_10.put(32, 268, id_text("IDCOMMON", 5), kBlack);
  font_verdana_10_bold.put(32, 294, id_text("IDTABLE", 5), kWhite);
  // The open chair list covers y 316 to 495, where the price and the apply label would sit, so
  // both are held back. The chair's name begins at 307, above the list, and is still drawn.
  if (!chair_list_open) {
    std::string price = id_text("IDTABLE", 4);
    price += " ";
    if (kind) price += id_money(item_res[kind].price);
    font_verdana_10.put(72, 329, price.c_str(), kBlack);
    font_verdana_10.put_centre(43, 368, 207, 386, table_labels[apply_choice & 3].c_str(), kBlack);
  }
  const char* name = kind ? item_res[kind].description : id_text("IDTABLE", 6);
  font_verdana_10.put_centre(86, 307, 204, 325, name, kBlack);
}

void IDetaiIn::draw_light_pane(u8 layer) {
  const Item* it = shown_item();
  if (layer & 1) {
    id_frame(24, 72, 224, 224, "im_pane");
    id_put(24, 232, "l_panel");
    id_frame(25, 370, 225, 386, "listhl");
  }
  help.set_help_code(81, 287, 162, 295, "BdLgtInt");
  help.set_help_code(81, 327, 162, 335, "BdLgtRad");
  intensity_slider.paint(layer);
  radius_slider.paint(layer);
  if (layer & 4) {
    font_verdana_10_bold.put(32, 236, id_text("IDCOMMON", 2), kWhite);
    if (it && item_res.has_id(it->item_id)) {
      const ItemInfo& info = item_res[it->item_id];
      // The running cost is a percentage of the price: 5 with a price of 200 shows 10.00.
      // Converting to float before dividing keeps percentages below 100 from becoming 0.
      font_verdana_12_bold_outline.put_right(212, 250, id_money(float(info.running_cost) / 100 * info.price).c_str(),
                                             kIdAmber);
    }
    font_verdana_10.put(98, 301, id_text("IDLIGHT", 4), kBlack);
    font_verdana_10.put(106, 341, id_text("IDLIGHT", 5), kBlack);
    font_verdana_10.put_centre(43, 368, 207, 386, light_labels[apply_choice & 3].c_str(), kBlack);
  }
  apply_next_button.paint(layer);
  apply_prev_button.paint(layer);
}

void IDetaiIn::draw_item_pane(u8 layer) {
  const Item* it = shown_item();
  const ItemInfo* info = it && item_res.has_id(it->item_id) ? &item_res[it->item_id] : nullptr;
  // Percentages are scaled to pixels and the fraction is cut off, so a small rating can end as 0
  // and count as no bar. Without item data both are 0.
  bar_a = info ? i16(float(info->comfort) / 100 * kBarPixels) : 0;
  bar_b = info ? i16(float(info->decoration) / 100 * kBarPixels) : 0;
  // Without the first bar the second moves up into its place, from 325 to 301. Its label below
  // makes the same choice, 309 or 285, so the two must be changed together.
  const i32 b_y = bar_a < 1 ? 301 : 325;
  if (layer & 1) {
    id_frame(24, 72, 224, 224, "im_pane");
    id_frame(24, 232, 224, 360, "i_panel");
    if (bar_a > 0) {
      id_put(32, 301, "abarbk");
      id_bar(33, 302, bar_a);
    }
    if (bar_b > 0) {
      id_put(32, b_y, "abarbk");
      id_bar(33, b_y + 1, bar_b);
    }
  }
  if (!(layer & 4)) return;
  font_verdana_10_bold.put(32, 236, id_text("IDCOMMON", 2), kWhite);
  if (info)
    font_verdana_12_bold_outline.put_right(212, 250, id_money(float(info->running_cost) / 100 * info->price).c_str(),
                                           kIdAmber);
  if (bar_a > 0 || bar_b > 0) font_verdana_10_bold.put(32, 273, id_text("IDCOMMON", 3), kWhite);
  if (bar_a > 0) font_verdana_10.put(32, 285, id_text("IDCOMMON", 4), kBlack);
  if (bar_b > 0) font_verdana_10.put(32, bar_a < 1 ? 285 : 309, id_text("IDCOMMON", 5), kBlack);
  const std::string status = status_line();
  if (!status.empty()) font_verdana_12_bold_outline.put_centre(22, 363, 227, 388, status.c_str(), kWhite);
}

bool IDetaiIn::draw_chair_list(u8 layer) {
  if (!chair_list_open || !visible || id_suppressed()) return true;
  if (layer & 1) id_frame(69, 316, 221, 495, "itemlis");
  const i32 first = chair_scroll.pos < 1 ? 1 : chair_scroll.pos;
  // Three rows show at most, starting from the 1-based scroll position. An empty list gives last =
  // 0 and draws no rows.
  const i32 last = std::min<i32>(first + 2, i32(chair_kinds.size()));
  for (i32 i = first; i <= last; ++i) {
    ButtonEntry& e = *chair_kinds[size_t(i - 1)];
    // Rows are 53 pixels apart and touch: 325 to 377, 378 to 430, 431 to 483, which stays inside
    // the frame ending at 495.
    const i16 rx1 = 69, ry1 = i16(325 + 53 * (i - first)), rx2 = 220, ry2 = i16(377 + 53 * (i - first));
    e.button.set_rect(rx1, ry1, rx2, ry2);
    e.button.set_hit_rect(rx1, ry1, rx2, ry2);
    e.button.paint(layer);
    // An entry without a valid kind is still a row that can be picked; it shows the fixed text and
    // has neither icon nor price.
    const bool is_kind = e.value > 0 && item_res.has_id(e.value);
    if (layer & 1) {
      id_put(rx1 + 3, ry1 + 3, "preview");
      id_put(rx1 + 3, ry2, "bline");
      if (is_kind) draw_kind_icon(e.value, i16(rx1 + 3), i16(ry1 + 3), i16(rx1 + 31), i16(ry1 + 31));
    }
    if (layer & 4) {
      const char* name = is_kind ? item_res[e.value].description : id_text("IDTABLE", 6);
      font_verdana_10.put_paragraph(i16(rx1 + 38), i16(ry1 + 1), i16(rx2 - 15), i16(ry1 + 40), name, kBlack);
      if (is_kind) {
        std::string price = id_text("IDTABLE", 4);
        price += " " + id_money(item_res[e.value].price);
        font_verdana_10.put(i16(rx1 + 4), i16(ry1 + 37), price.c_str(), kBlack);
      }
    }
  }
  if (chair_kinds.size() > 3) chair_scroll.paint(layer);
  return true;
}
