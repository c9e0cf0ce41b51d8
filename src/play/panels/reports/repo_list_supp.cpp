// The lists page's supplier list (every ingredient the company's suppliers
// offer) and its twin lists of performance groups and furniture suppliers,
// each with the gallery of the selected entry's stage items or goods.
#include <string>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/supplier_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_list.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/group.h"

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kSuppOpaque{255, 255, 255, 255};

void supp_put(i16 x, i16 y, const char* name) {
  view_2d.put_bitmap(x, y, name, &report_list_res, kSuppOpaque, 0, 0, 0, -1, -1, -1, -1, 0, -1, -1);
}

// A supplier of the table by a company's id; null when it is gone.
const SupplierInfo* supplier_of(u16 id) { return supplier_res.has_id(id) ? &supplier_res[id] : nullptr; }

const char* ingredient_name(i32 id) { return ingred_res.has_id(id) ? ingred_res[id].name : ""; }

}  // namespace

// ---- the supplier list -------------------------------------------------------------------------

i32 RepoList::all_supplier_entries() const {
  // Counts the ingredients of suppliers with t_flag set as well, which select_suppliers and
  // supplier_row leave out, so this number can be larger than the rows of the list.
  if (!company) return 0;
  i32 n = 0;
  for (i32 k = 1; k <= company->get_supplier_count(); ++k)
    if (const SupplierInfo* s = supplier_of(company->get_supplier(k))) n += s->ingredients.size();
  return n;
}

// Counts the rows once and keeps the total until supplier_total_valid is cleared. Code that
// changes the company's suppliers or their t_flag has to clear that flag, or the scroll range
// stays at the old count.
void RepoList::select_suppliers() {
  if (!supplier_total_valid) {
    i32 n = 0;
    for (i32 k = 1; company && k <= company->get_supplier_count(); ++k)
      if (const SupplierInfo* s = supplier_of(company->get_supplier(k)); s && !s->t_flag) n += s->ingredients.size();
    supplier_total = i16(n);
    supplier_total_valid = 1;
  }
  // The last position leaves 14 entries below it: 40 entries give 26, which puts entry 27 on the
  // first line and entry 40 on the fourteenth.
  if (supplier_total > kSupplierLines) supplier_scroll.set_range(0, supplier_total - 14, 0);
}

// Turns a 1-based row of the whole list into a supplier and a 1-based entry of his, by taking off
// each supplier's size until n fits. With suppliers of 5 and 3 ingredients, row 7 becomes 7 - 5 =
// 2, the second supplier's entry 2. On false, supplier and entry are left as they were.
bool RepoList::supplier_row(i32 n, i16& supplier, i32& entry) const {
  if (!company || n < 1) return false;
  for (i32 k = 1; k <= company->get_supplier_count(); ++k) {
    const SupplierInfo* s = supplier_of(company->get_supplier(k));
    // Has to skip the same suppliers as the count in select_suppliers, or the scroll range and the
    // rows no longer agree.
    if (!s || s->t_flag) continue;
    if (n <= s->ingredients.size()) {
      supplier = s->id, entry = n;
      return true;
    }
    n -= s->ingredients.size();
  }
  return false;
}

// Gives the left edge of each star, with a flag in halves for each position when the caller passes
// it. Three full stars and a half from x = 0 give 0, 13, 26 and 39, the last one flagged as half.
// Above five stars the step shrinks to 7 so that more of them fit the column.
std::vector<i16> RepoList::quality_icon_xs(float rating, i16 x, i16 stop, std::vector<bool>* halves) {
  std::vector<i16> xs;
  bool half = false;
  const float stars = Game::rating_to_stars(rating, &half);
  const i32 full = i32(stars);
  const i16 step = stars > 5.0f ? 7 : 13;
  // Runs one step past the full stars, because the half star, if there is one, comes last.
  for (i32 j = 1; j <= full + 1; ++j) {
    // The stop is the last x a star may start at, itself included. From 522 to 579 there is room
    // for five stars at step 13 (the last at 574) or nine at step 7 (the last at 578).
    if (x > stop) break;
    if (j <= full || half) {
      xs.push_back(x);
      if (halves) halves->push_back(j > full);
    }
    x = i16(x + step);
  }
  return xs;
}

// Paints the header, the scroll bar and the row strips, and sets the column help.
// write_supplier_list walks the same rows with the same line heights to put the text on them, so a
// change of geometry belongs in both.
void RepoList::draw_supplier_list() {
  const i16 ox = x0(), oy = y0();
  supp_put(i16(ox + 80), i16(oy + 112), "supHead");
  help.set_help_code(i16(ox + 80), i16(oy + 112), i16(ox + 216), i16(oy + 128), "RpSpSp");
  help.set_help_code(i16(ox + 296), i16(oy + 112), i16(ox + 464), i16(oy + 128), "RpSpIn");
  help.set_help_code(i16(ox + 464), i16(oy + 112), i16(ox + 521), i16(oy + 128), "RpSpPr");
  help.set_help_code(i16(ox + 520), i16(oy + 112), i16(ox + 592), i16(oy + 128), "RpSpQu");
  supplier_scroll.paint(1);
  const i32 s = supplier_scroll.pos;
  for (i32 n = s + 1; n <= s + kSupplierLines; ++n) {
    i16 supplier = 0;
    i32 entry = 0;
    // Rows are numbered without gaps, so the first one not found ends the list.
    if (!supplier_row(n, supplier, entry)) break;
    // The shade follows the row's number in the whole list, not its line on the screen, so a row
    // keeps its colour while the list scrolls.
    supp_put(i16(ox + 80), i16(oy + 128 + 16 * (n - 1 - s)), (n & 1) ? "suplstDa" : "suplstLi");
  }
}

void RepoList::write_supplier_list() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_15(), kBlack);
  font_verdana_10_bold.put(i16(ox + 170), i16(oy + 114), txt_basic.text_report_16(), kBlack);
  font_verdana_10_bold.put(i16(ox + 347), i16(oy + 114), txt_basic.text_report_19(), kBlack);
  font_verdana_10_bold.put(i16(ox + 476), i16(oy + 114), txt_basic.text_report_20(), kBlack);
  font_verdana_10_bold.put(i16(ox + 534), i16(oy + 114), txt_basic.text_report_21(), kBlack);
  const i32 s = supplier_scroll.pos;
  for (i32 n = s + 1; n <= s + kSupplierLines; ++n) {
    i16 supplier = 0;
    i32 entry = 0;
    if (!supplier_row(n, supplier, entry)) break;
    const SupplierInfo& info = supplier_res[supplier];
    // supplier_row gives an entry between 1 and the supplier's ingredient count, so it can be used
    // here without another check.
    const SupplierIngredient& e = info.get_ingredient(entry);
    const i16 y = i16(oy + 128 + 16 * (n - 1 - s));
    font_verdana_10_bold.put(i16(ox + 86), i16(y + 2), info.name, kWhite, i16(ox + 292));
    font_verdana_10_bold.put_centre(i16(ox + 296), y, i16(ox + 464), i16(y + 16), ingredient_name(e.ingredient),
                                    kWhite);
    const std::string price = std::string("$") + misc.format_real(e.price, 1);
    font_verdana_10_bold.put_centre(i16(ox + 464), y, i16(ox + 521), i16(y + 16), price.c_str(), kWhite);
    std::vector<bool> halves;
    const std::vector<i16> xs = quality_icon_xs(float(e.quality), i16(ox + 522), i16(ox + 579), &halves);
    // quality_icon_xs fills halves in step with the positions, so one index serves both.
    for (size_t i = 0; i < xs.size(); ++i) supp_put(xs[i], y, halves[i] ? "starhalf" : "starall");
  }
}

bool RepoList::supplier_input() { return supplier_scroll.detect() != 0; }

// ---- the performance-group and furniture-supplier lists ----------------------------------------

void RepoList::select_perform_groups() {
  // A selection of 0 means none, and page 0 means an empty gallery; draw_gallery then paints just
  // the frame.
  selected_group = 0, group_page = 0;
  stage_items.clear();
  const i32 n = company ? company->get_perform_group_count() : 0;
  make_row_buttons(group_rows, n, x0(), y0(), "pfLstDa", "pfLstLi", "pfLstD", "pfLstO");
  // Each button's tag carries the id of its group; write_group_list and group_input find the
  // record through it. The company counts from 1, the vector from 0. Without a company n is 0, so
  // the null pointer is not used.
  for (i32 i = 1; i <= n; ++i) group_rows[size_t(i - 1)]->set_tag(company->get_perform_group(i));
  // Scrolling ends with seven rows left: 10 groups give a last position of 3, which puts row 4 on
  // top.
  group_scroll.set_range(0, n < kGroupLines ? 0 : n - 7, 0);
}

void RepoList::select_furni_suppliers() {
  selected_furni = 0, furni_page = 0;
  const i32 n = company ? company->furni_supplier_count() : 0;
  make_row_buttons(furni_rows, n, x0(), y0(), "fsLstDa", "fsLstLi", "fsLstD", "fsLstO");
  // As with the groups, the tag is the link from a row to its supplier. The rows are a snapshot,
  // so a supplier gained or lost later shows after the next call.
  for (i32 i = 1; i <= n; ++i) furni_rows[size_t(i - 1)]->set_tag(company->get_furni_supplier(i));
  furni_scroll.set_range(0, n < kGroupLines ? 0 : n - 7, 0);
}

void RepoList::choose_perform_group(u16 id) {
  // Kept as i16 although ids are u16; write_group_list casts it back before comparing, so that
  // large ids still match.
  selected_group = i16(id);
  group_page = 0;
  stage_items.clear();
  // A group that has left the table stays selected, but with no items and page 0.
  if (!perform_group_res.has_id(id)) return;
  const i16 stage_type = perform_group_res[id].stage_type;
  const std::span<const i16> suppliers = company ? company->furni_supplier_ids() : std::span<const i16>{};
  // Walks from the highest record down, so the gallery starts with the highest. A record has to be
  // in the stage category, be supplied under the company's suppliers and suit the group's stage
  // type.
  for (i32 k = FurniRes::category_size(kStageCategory); k >= 1; --k)
    if (FurniRes::in_category(kStageCategory, k) &&
        FurniRes::supplied_by(kStageCategory, k, company != nullptr, suppliers) &&
        FurniRes::item_suits_perform_group(k, stage_type))
      stage_items.push_back(i16(k));
  // The page is the 1-based index of the first item shown, not the number of a page, so a filled
  // gallery starts at 1.
  if (!stage_items.empty()) group_page = 1;
}

void RepoList::choose_furni_supplier(u16 id) {
  selected_furni = i16(id);
  furni_page = furni_supplier_res.has_id(id) && furni_supplier_res[id].goods.size() > 0 ? 1 : 0;
}

i32 RepoList::gallery_count(bool furniture) const {
  if (!furniture) return i32(stage_items.size());
  // Giving 0 for a supplier missing from the table keeps draw_gallery's loop from running, so that
  // loop can index the table without a check of its own.
  return furni_supplier_res.has_id(selected_furni) ? furni_supplier_res[selected_furni].goods.size() : 0;
}

std::string RepoList::joined_type_names(i16 supplier) {
  std::string out;
  if (!furni_supplier_res.has_id(supplier)) return out;
  const FurniSupplierInfo& s = furni_supplier_res[supplier];
  // Joins from the last category to the first, which decides the names that are kept when the text
  // gets too long.
  for (i32 i = s.category_count(); i >= 1; --i) {
    const i16 c = s.get_category(i);
    if (!furni_res.has_id(c)) continue;
    // The separator goes in just before a name that is really added, so a skipped category leaves
    // no stray comma.
    if (!out.empty()) out += ", ";
    out += furni_res[c].name;
    // Stops once the limit is reached; the last name may have gone past it, and the resize below
    // then cuts the text, possibly in the middle of a name.
    if (out.size() >= kJoinedTypesMax) break;
  }
  if (out.size() > kJoinedTypesMax) out.resize(kJoinedTypesMax);
  return out;
}

void RepoList::draw_gallery(bool furniture) {
  const i16 ox = x0(), oy = y0();
  view_2d.put_frame(i16(ox + 98), i16(oy + 272), i16(ox + 573), i16(oy + 367), "disp_bg", bitmaps, kSuppOpaque);
  const i16 page = furniture ? furni_page : group_page;
  const bool selected = furniture ? selected_furni != 0 : selected_group != 0;
  if (!selected || page < 1) return;
  const i32 count = gallery_count(furniture);
  for (i32 i = 0; i < kGalleryItems && page + i <= count; ++i) {
    const i32 n = page + i;
    const char *name = "", *text = "";
    if (furniture) {
      const FurniGood& g = furni_supplier_res[selected_furni].get_good(n);
      FurniRes::get_texts(g.category, g.record, name, text);
    } else {
      FurniRes::get_texts(kStageCategory, stage_items[size_t(n - 1)], name, text);
    }
    const i16 x = i16(ox + 118 + 76 * i), y = i16(oy + 292);
    supp_put(x, y, "sdisp_bg");
    // A good without a name, or one whose picture is not found, still keeps its empty tile and its
    // place in the row; it just gets no help text.
    if (!name || !name[0]) continue;
    const std::string underscored = std::string("_") + name;
    Texture* t = texture_manager.get_texture(underscored.c_str(), TextureManager::kKind2D, 0, 0);
    // The name with a leading underscore is tried first, and the plain name serves when no such
    // texture exists.
    if (!t) t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
    if (!t) continue;
    view_2d.put_texture(x, y, t, kSuppOpaque, 0, 0, 0, -1, -1, -1, -1, 0, i16(x + 55), i16(y + 55));
    // Matches the one successful get_texture above. The texture has to be put before it is
    // released, and the early continue has nothing to give back.
    texture_manager.release_texture(t);
    help.set_help_text(x, y, i16(x + 55), i16(y + 55), name, text ? text : "");
  }
}

void RepoList::draw_group_list(bool furniture) {
  const i16 ox = x0(), oy = y0();
  supp_put(i16(ox + 80), i16(oy + 112), "supHead");
  if (furniture) {
    help.set_help_code(i16(ox + 90), i16(oy + 112), i16(ox + 286), i16(oy + 127), "RpFsDr");
    help.set_help_code(i16(ox + 302), i16(oy + 112), i16(ox + 576), i16(oy + 127), "RpFsFt");
  } else {
    // Left and right edges of the five columns; the left ones are the x offsets at which
    // write_group_list puts the headings.
    static constexpr i16 kGroupHelp[5][2] = {{90, 200}, {216, 336}, {352, 423}, {439, 494}, {510, 584}};
    static constexpr const char* kGroupHelpCodes[5] = {"RpPgPt", "RpPgPn", "RpPgHr", "RpPgQt", "RpPgAv"};
    for (int h = 0; h < 5; ++h)
      help.set_help_code(i16(ox + kGroupHelp[h][0]), i16(oy + 112), i16(ox + kGroupHelp[h][1]), i16(oy + 127),
                         kGroupHelpCodes[h]);
  }
  auto& list = furniture ? furni_rows : group_rows;
  ScrollBar2D& bar = furniture ? furni_scroll : group_scroll;
  const i32 s = bar.pos;
  for (i32 i = i32(list.size()); i >= 1; --i) {
    Button2D& b = *list[size_t(i - 1)];
    // Row i is on screen when it falls among the kGroupLines after the scroll position. At
    // position 3, row 5 is on the second line, at oy + 144.
    if (i - s >= 1 && i - s <= kGroupLines) {
      const i16 y = i16(oy + 128 + 16 * (i - 1 - s));
      b.set_rect(i16(ox + 80), y, i16(ox + 80 + (b.x2 - b.x1)), i16(y + (b.y2 - b.y1)));
      b.enable();
      b.paint(1);
    } else {
      // The enabled state marks the rows on screen: write_group_list and group_input skip disabled
      // ones, so a scrolled-out row gets no text and no clicks.
      b.disable();
    }
  }
  bar.paint(1);
  draw_gallery(furniture);  // a gone supplier's goods count 0
  (furniture ? furni_left : group_left).paint(1);
  (furniture ? furni_right : group_right).paint(1);
}

// Takes each row's y and enabled state from its button, as draw_group_list last set them, so that
// one has to run first after a scroll.
void RepoList::write_group_list(bool furniture) {
  const i16 ox = x0(), oy = y0();
  if (furniture) {
    font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_192(), kBlack);
    font_verdana_10_bold.put(i16(ox + 90), i16(oy + 114), txt_basic.text_report_193(), kBlack);
    font_verdana_10_bold.put(i16(ox + 302), i16(oy + 114), txt_basic.text_report_195(), kBlack);
  } else {
    font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_180(), kBlack);
    font_verdana_10_bold.put(i16(ox + 90), i16(oy + 114), txt_basic.text_report_181(), kBlack);
    font_verdana_10_bold.put(i16(ox + 216), i16(oy + 114), txt_basic.text_report_182(), kBlack);
    font_verdana_10_bold.put(i16(ox + 352), i16(oy + 114), txt_basic.text_report_183(), kBlack);
    font_verdana_10_bold.put(i16(ox + 439), i16(oy + 114), txt_basic.text_report_184(), kBlack);
    font_verdana_10_bold.put(i16(ox + 510), i16(oy + 114), txt_basic.text_report_185(), kBlack);
  }
  auto& list = furniture ? furni_rows : group_rows;
  const i16 selected = furniture ? selected_furni : selected_group;
  for (i32 i = i32(list.size()); i >= 1; --i) {
    const Button2D& b = *list[size_t(i - 1)];
    if (!b.enabled) continue;
    const u16 id = u16(b.tag);
    // Black needs both the selected id and a button still pushed in; all other rows are white.
    const ColorRGBA colour = id == u16(selected) && b.pushed ? kBlack : kWhite;
    const i16 y = b.y1;
    if (furniture) {
      if (!furni_supplier_res.has_id(id)) continue;
      font_verdana_10_bold.put(i16(ox + 90), i16(y + 2), furni_supplier_res[id].name, colour, i16(ox + 286));
      font_verdana_10_bold.put(i16(ox + 302), i16(y + 2), joined_type_names(i16(id)).c_str(), colour, i16(ox + 576));
      continue;
    }
    if (!perform_group_res.has_id(id)) continue;
    const PerformGroupInfo& g = perform_group_res[id];
    // A type that is not found leaves just its own column blank; the name, fee and stars are still
    // written.
    if (const PerformGroupType* t = perform_group_res.get_type(g.type_id))
      font_verdana_10_bold.put(i16(ox + 90), i16(y + 2), t->name, colour, i16(ox + 200));
    font_verdana_10_bold.put(i16(ox + 216), i16(y + 2), g.name, colour, i16(ox + 336));
    font_verdana_10_bold.put_right(i16(ox + 423), i16(y + 2), misc.format_int(i32(g.fee), 2), colour);
    std::vector<bool> halves;
    // The stop counts as a place, so five stars fit at step 13: 435, 448, 461, 474 and 487.
    const std::vector<i16> xs = quality_icon_xs(g.environment, i16(ox + 435), i16(ox + 487), &halves);
    for (size_t k = 0; k < xs.size(); ++k) supp_put(xs[k], y, halves[k] ? "starhalf" : "starall");
    // The check marks a group the company does not use, not one it has.
    if (company && !company->uses_perform_group(id)) supp_put(i16(ox + 544), i16(y + 2), "check");
  }
}

// Tries the bar, the rows, then the two arrows; the first that reacts takes the input.
bool RepoList::group_input(bool furniture) {
  ScrollBar2D& bar = furniture ? furni_scroll : group_scroll;
  if (bar.detect() != 0) return true;
  auto& list = furniture ? furni_rows : group_rows;
  for (i32 i = i32(list.size()); i >= 1; --i) {
    Button2D& b = *list[size_t(i - 1)];
    if (!b.enabled || b.detect() == 0) continue;
    // Popping the whole list before the push leaves a single row down, like a set of radio
    // buttons.
    for (auto& other : list) other->pop();
    b.push();
    if (furniture)
      choose_furni_supplier(u16(b.tag));
    else
      choose_perform_group(u16(b.tag));
    return true;
  }
  i16& page = furniture ? furni_page : group_page;
  if ((furniture ? furni_left : group_left).detect() != 0) {
    // Steps back only if the first item stays at 1 or above; the click counts as handled either
    // way.
    if (page - kGalleryItems > 0) page = i16(page - kGalleryItems);
    return true;
  }
  if ((furniture ? furni_right : group_right).detect() != 0) {
    const bool has_record = !furniture || furni_supplier_res.has_id(selected_furni);
    // Moves on only if an item exists at the new first place: from page 1, a count of
    // kGalleryItems stays put and one more item lets it advance.
    if (has_record && (furniture ? selected_furni != 0 : true) && page + kGalleryItems <= gallery_count(furniture))
      page = i16(page + kGalleryItems);
    return true;
  }
  return false;
}
