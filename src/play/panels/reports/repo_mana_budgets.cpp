// The management page's training and advertising sections: one row a
// player franchise and a row for each of his restaurants outside a
// franchise, each with a budget slider and a gauge; the four media.
#include <algorithm>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/help.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Each section is drawn in two passes: a back pass with pictures, gauges and sliders, then a text
// pass that also writes the slider positions into the budgets and sums them. Both blocks share one
// list of lines, franchises first, so their builders must run in that order. Row arrays are
// indexed by franchise record or company position, while a row's line says where it stands in the
// list. Input only marks a slider as moved; the budget itself changes at the next text pass.
constexpr u16 kBudgetPlayerGroup = 1;
constexpr i16 kBudgetSliderX = 343, kBudgetGaugeX = 471;

// Returns null both for an empty record and for a franchise of another group, so callers can loop
// over the raw records and skip on null alone.
Franchise* player_franchise(i32 record) {
  Franchise* fr = franchise_array[record];
  return fr && fr->get_group() == kBudgetPlayerGroup ? fr : nullptr;
}

// Adds to the caller's sum and count, so several restaurants can be pooled into one average. Chefs
// are left out, as are units without a staff side.
void add_staff_skills(const Firm* f, i32& sum, i32& count) {
  if (!f) return;
  for (i32 i = 1; i <= f->unit_count(); ++i) {
    Unit* u = unit_array[f->get_unit(i)];
    if (!u || u->as_chef()) continue;
    const UnitStaff* s = u->as_staff();
    if (!s) continue;
    // The sum is cut to a whole number after each person: 10 plus a skill of 3.7 gives 13, not
    // 13.7.
    sum = i32(float(sum) + s->get_skill());
    ++count;
  }
}

}  // namespace

void RepoMana::put_budget_gauge(i16 x, i16 y, double fraction) const {
  // The fraction is clamped so that a value above 1 can't draw past the gauge. At zero width
  // nothing is drawn, since w - 1 would hand the bitmap call a -1.
  const i32 w = std::clamp(i32(kSliderWidth * fraction), 0, i32(kSliderWidth));
  if (w > 0) view_2d.put_bitmap(x, y, "tGuage2", bitmaps, kWhite, 0, 0, 0, 0, 0, i16(w - 1), 7);
}

// Frees the rows along with their moved marks and drops the built flag, so the next build call
// does its work. The size of 0 makes loops over the rows end at once.
void BudgetBlock::clear() {
  rows.reset();
  size = 0;
  header = -1;
  count = 0;
  built = 0;
  placed_at[0] = placed_at[1] = 0;
}

// ---- figures -----------------------------------------------------------------------

// A little over the exact quotient, so that a budget a position stood for
// shows that position again and a rebuild never steps it down.
i32 RepoMana::budget_position(float budget, float maximum) {
  // A zero maximum would otherwise be a division by zero; it shows as position 0, like a budget of
  // zero or less.
  if (maximum <= 0 || budget <= 0) return 0;
  // Position 37 turned into a budget and back may come out as 36.99999, which the cast would cut
  // to 36. With the small addition it becomes about 37.001 and stays 37.
  return std::clamp(i32(budget / maximum * float(kSliderWidth) + 1e-3f), 0, i32(kSliderWidth));
}

// The inverse of budget_position: position 0 gives 0 and position kSliderWidth gives the full
// maximum.
float RepoMana::position_budget(i32 position, float maximum) { return float(position) / float(kSliderWidth) * maximum; }

// Kind 1 takes id as a franchise record and pools the staff of its restaurants; kind 2 takes it as
// a restaurant's position in the player's group. Another kind gives 0. Pooling means that a
// restaurant with more staff weighs more.
i32 RepoMana::average_staff_skill(i32 kind, i32 id) {
  i32 sum = 0, count = 0;
  if (kind == 1) {
    if (const Franchise* fr = franchise_array[id])
      for (i32 p = 1; p <= fr->firm_count(); ++p) add_staff_skills(fr->get_firm(p), sum, count);
  } else if (kind == 2) {
    Group* g = group_array[kBudgetPlayerGroup];
    if (g) add_staff_skills(g->get_firm(id), sum, count);
  }
  // The count is tested before dividing, so a restaurant without staff shows 0. The division drops
  // the remainder: a sum of 200 over 3 people gives 66.
  return sum == 0 || count == 0 ? 0 : sum / count;
}

// ---- building ----------------------------------------------------------------------

bool RepoMana::rows_stale() const {
  // Counts franchises, their members and the independent restaurants afresh and compares them with
  // what the builders saved. Without a company the rows are never reported stale.
  if (!company) return false;
  const i32 slots = franchise_array.size();
  i32 franchises = 0, members = 0, independents = 0;
  for (i32 r = 1; r <= slots; ++r)
    if (const Franchise* fr = player_franchise(r)) ++franchises, members += fr->firm_count();
  for (i32 p = 1; p <= company->firm_count(); ++p)
    if (const Firm* f = company->get_firm(p); f && !f->in_franchise()) ++independents;
  // The separate counts are needed beside the total. If one restaurant joins a franchise, 5
  // members and 3 independents become 6 and 2: the sum still matches the 8 covered, but the
  // independent count no longer does.
  return !franchise_rows.built || !independent_rows.built || members + independents != covered ||
         company->firm_count() != built_firm_count || slots != built_franchise_slots ||
         franchises != franchise_rows.count || independents != independent_rows.count;
}

// The built flags are dropped first because each builder returns at once while its flag is set.
// Franchises come first since they reset the shared line counts and the covered total, to which
// the independent rows then add.
void RepoMana::rebuild_rows() {
  franchise_rows.built = independent_rows.built = 0;
  build_franchise_rows();
  build_independent_rows();
}

// Any section other than advertising gets the training list's values, here and in the next two
// helpers.
i16 RepoMana::list_top() const { return section == advertising ? kAdvertTop : kTrainingTop; }
i16 RepoMana::visible_rows() const { return section == advertising ? kAdvertRows : kTrainingRows; }
ScrollBar2D& RepoMana::section_scroll() { return section == advertising ? advert_scroll : training_scroll; }

// Both bars are set whichever section is open. The upper bound is the number of lines beyond the
// visible ones plus one: three lines too many give 4. A list that fits gets the fixed 1, as the
// formula would fall below that for short lists.
void RepoMana::set_scroll_ranges() {
  if (training_row_count > kTrainingRows)
    training_scroll.set_range(0, training_row_count - (kTrainingRows - 1), 0);
  else
    training_scroll.set_range(0, 1, 0);
  if (advert_row_count > kAdvertRows)
    advert_scroll.set_range(0, advert_row_count - (kAdvertRows - 1), 0);
  else
    advert_scroll.set_range(0, 1, 0);
}

// Moves every row's sliders for the scroll position top, including rows outside the visible part;
// draw_block_back disables those. The row origin comes from the section now open.
void RepoMana::place_sliders(BudgetBlock& block, i16 top) {
  const i16 ox = x0(), oy = y0(), origin = list_top();
  for (i32 i = 1; i < block.size; ++i) {
    BudgetRow* r = block.row(i);
    if (!r) continue;
    const i16 y = i16(oy + origin + (r->line - top) * kRowHeight);
    // Training and advertising sliders lie on the same rectangle, so only one of the two may be
    // enabled at a time.
    for (Slider2D* s : {&r->training, &r->advertising})
      s->set_rect(i16(ox + kBudgetSliderX), i16(y + 2), i16(ox + kBudgetSliderX + kSliderWidth), i16(y + 10));
  }
}

namespace {

void make_budget_sliders(BudgetRow& r, i16 x, i16 y) {
  for (Slider2D* s : {&r.training, &r.advertising}) {
    s->create(x, i16(y + 2), i16(x + RepoMana::kSliderWidth), i16(y + 10), 2, RepoMana::draw_slider, 0, 1, 1);
    s->set_range(0, RepoMana::kSliderLast, 0);
  }
}

}  // namespace

// Does nothing while the block is built. Otherwise it starts the shared totals over, so
// build_independent_rows has to follow it to add its own part.
void RepoMana::build_franchise_rows() {
  BudgetBlock& b = franchise_rows;
  if (b.built) return;
  b.clear();
  // Both counts restart at 0 here and nowhere else in the builders. Running this after the
  // independent rows were built would lose their lines.
  training_row_count = advert_row_count = 0;
  covered = 0;
  const i32 slots = franchise_array.size();
  for (i32 r = 1; r <= slots; ++r)
    if (const Franchise* fr = player_franchise(r)) ++b.count, covered += fr->firm_count();
  built_franchise_slots = slots;
  if (b.count >= 1) {
    b.header = 0;
    training_row_count = advert_row_count = i16(b.count + 1);
    // Sized by the records and not by the count, so that record r is row r. Entry 0 stays unused
    // because records start at 1.
    b.size = slots + 1;
    b.rows = std::make_unique<BudgetRow[]>(size_t(b.size));
  }
  set_scroll_ranges();
  b.placed_at[0] = i16(training_scroll.pos), b.placed_at[1] = i16(advert_scroll.pos);
  const i16 ox = x0(), oy = y0(), origin = list_top();
  i16 k = 0;
  // With no franchise of the player's there is no array, and the test of b.rows keeps the loop
  // from running.
  for (i32 r = 1; r <= slots && b.rows; ++r) {
    if (!player_franchise(r)) continue;
    BudgetRow& row = b.rows[r];
    row.line = i16(b.header + ++k);
    make_budget_sliders(row, i16(ox + kBudgetSliderX), i16(oy + origin + row.line * kRowHeight));
  }
  b.built = 1;
}

// Appends the restaurants outside a franchise below the franchise rows, and so relies on the
// franchise block's count, the line counts and covered being fresh. Without a company it builds an
// empty block.
void RepoMana::build_independent_rows() {
  BudgetBlock& b = independent_rows;
  if (b.built) return;
  b.clear();
  const i32 count = company ? company->firm_count() : 0;
  // Saved for rows_stale, and counts all the company's restaurants, those in franchises too.
  built_firm_count = count;
  for (i32 p = 1; p <= count; ++p)
    if (const Firm* f = company->get_firm(p); f && !f->in_franchise()) ++b.count;
  covered += b.count;
  if (b.count >= 1) {
    b.header = i16(franchise_rows.count >= 1 ? franchise_rows.count + 1 : 0);
    training_row_count = i16(training_row_count + b.count + 1);
    advert_row_count = i16(advert_row_count + b.count + 1);
    // Indexed by the restaurant's position in the company; the entries of franchise members stay
    // without a line of their own.
    b.size = count + 1;
    b.rows = std::make_unique<BudgetRow[]>(size_t(b.size));
  }
  // The ranges set by the franchise builder covered only its own lines, so they are set again for
  // the whole list.
  set_scroll_ranges();
  // The ranges have just been set again, so the franchise block's remembered positions are
  // refreshed together with this block's.
  franchise_rows.placed_at[0] = b.placed_at[0] = i16(training_scroll.pos);
  franchise_rows.placed_at[1] = b.placed_at[1] = i16(advert_scroll.pos);
  const i16 ox = x0(), oy = y0(), origin = list_top();
  i16 k = 0;
  for (i32 p = 1; p <= count && b.rows; ++p) {
    const Firm* f = company->get_firm(p);
    if (!f || f->in_franchise()) continue;
    BudgetRow& row = b.rows[p];
    row.line = i16(b.header + ++k);
    make_budget_sliders(row, i16(ox + kBudgetSliderX), i16(oy + origin + row.line * kRowHeight));
  }
  b.built = 1;
}

// ---- drawing ------------------------------------------------------------------------

void RepoMana::disable_sliders() {
  // An empty block has size 0 and is passed over.
  for (BudgetBlock* b : {&franchise_rows, &independent_rows})
    for (i32 i = 1; i < b->size; ++i)
      if (BudgetRow* r = b->row(i)) r->training.disable(), r->advertising.disable();
}

// Draws one block's header and visible rows for the section now open, and leaves enabled only the
// sliders that belong on screen. It reads the section itself, so the caller must be drawing that
// same section.
void RepoMana::draw_block_back(BudgetBlock& block, bool franchises) {
  if (!block.built || block.count == 0) return;
  const bool advert = section == advertising;
  const i16 ox = x0(), oy = y0(), origin = list_top(), shown = visible_rows();
  const i16 top = i16(section_scroll().pos);
  auto visible_line = [&](i32 line) { return line - top >= 0 && line - top < shown; };
  auto line_y = [&](i32 line) { return i16(oy + origin + (line - top) * kRowHeight); };
  if (visible_line(block.header)) view_2d.put_bitmap(i16(ox + 80), line_y(block.header), "tHeader", bitmaps, kWhite);
  // The flag serves as an index, 0 for training and 1 for advertising. The rectangles are moved
  // only when this section's scroll position differs from the one last noted.
  if (block.placed_at[advert] != top) {
    place_sliders(block, top);
    block.placed_at[advert] = top;
  }
  for (i32 i = 1; i < block.size; ++i) {
    BudgetRow* r = block.row(i);
    if (!r) continue;
    const Franchise* fr = franchises ? player_franchise(i) : nullptr;
    const Firm* f = !franchises && company ? company->get_firm(i) : nullptr;
    // A row scrolled out of view, or whose franchise or restaurant is gone, must not keep an
    // enabled slider, since its rectangle may lie over other parts of the page.
    if (!visible_line(r->line) || (franchises ? !fr : !f)) {
      r->training.disable(), r->advertising.disable();
      continue;
    }
    const i16 y = line_y(r->line);
    const bool odd = (i & 1) != 0;
    // The stripe follows the record or position, not the line, and the two blocks use their pair
    // of pictures in opposite order.
    const char* stripe = franchises ? (odd ? "rSlotLi" : "rSlotDa") : (odd ? "tSlotDa" : "tSlotLi");
    view_2d.put_bitmap(i16(ox + 80), y, stripe, bitmaps, kWhite);
    view_2d.put_bitmap(i16(ox + kBudgetSliderX), i16(y + 2), "tGuageB", bitmaps, kWhite);
    view_2d.put_bitmap(i16(ox + kBudgetGaugeX), i16(y + 2), "tGuageB", bitmaps, kWhite);
    help.set_help_code(i16(ox + kBudgetSliderX), i16(y + 2), i16(ox + 456), i16(y + 12),
                       advert ? "SpenBarA" : "SpenBarT");
    double g = 0;
    // Training shows the average staff skill, advertising a setting of the franchise or
    // restaurant. Both are taken as percentages, so 50 fills half the gauge.
    if (!advert)
      g = average_staff_skill(franchises ? 1 : 2, i) / 100.0;
    else
      g = (franchises ? fr->setting_b : f->get_percent_setting()) / 100.0;
    put_budget_gauge(i16(ox + kBudgetGaugeX), i16(y + 3), g);
    // The two sliders share one rectangle, so the other section's slider is disabled before this
    // one is enabled and painted.
    Slider2D& on = advert ? r->advertising : r->training;
    Slider2D& off = advert ? r->training : r->advertising;
    off.disable();
    on.enable();
    on.paint(7);
  }
}

void RepoMana::draw_training_back() {
  training_scroll.paint(7);
  view_2d.put_bitmap(i16(x0() + 80), i16(y0() + 344), "tTotal", bitmaps, kWhite);
  draw_block_back(franchise_rows, true);
  draw_block_back(independent_rows, false);
}

void RepoMana::draw_advert_back() {
  const i16 ox = x0(), oy = y0();
  constexpr const char* kMediaHelp[kMedia] = {"TvAd", "RaAd", "NeAd", "MaAd"};
  constexpr const char* kMediaPictures[kMedia] = {"tv", "radio", "news", "mag"};
  for (i32 m = 0; m < kMedia; ++m) {
    // The boxes are 64 apart and 48 wide: the third one, m = 2, starts at 352 + 128 = 480.
    const i16 x = i16(ox + 352 + 64 * m);
    help.set_help_code(x, i16(oy + 88), i16(x + 48), i16(oy + 136), kMediaHelp[m]);
  }
  advert_scroll.paint(7);
  view_2d.put_bitmap(i16(ox + 80), i16(oy + 344), "tTotal", bitmaps, kWhite);
  // The empty boxes go down before the pictures and the buttons last, so that each layer lies on
  // top of the one before.
  for (i32 m = 0; m < kMedia; ++m) view_2d.put_bitmap(i16(ox + 352 + 64 * m), i16(oy + 88), "adBox", bitmaps, kWhite);
  for (i32 m = 0; m < kMedia; ++m)
    view_2d.put_bitmap(i16(ox + 352 + 64 * m), i16(oy + 88), kMediaPictures[m], bitmaps, kWhite);
  for (i32 m = 0; m < kMedia; ++m) {
    Button2D& b = media[m];
    b.enable();
    b.paint(7);
    // An unticked box shows nothing of its own, but its medium's picture
    // shows where it lies, so it takes clicks.
    b.armed = 1;
  }
  draw_block_back(franchise_rows, true);
  draw_block_back(independent_rows, false);
}

// Runs on every text pass: reads each slider, stores the budget it stands for and returns the sum
// for the total line. Drawing a section therefore also writes the budgets of that section.
float RepoMana::apply_budgets(bool advert) {
  const float maximum = advert ? firm_const.maxadspn : firm_const.maxtrspn;
  // A slider still at the 0 it was built with shows the budget in force.
  // Whether the player moved it, not whether this frame's event is a
  // release, tells his 0: rows rebuilt on a release frame would otherwise
  // write 0 over every budget.
  auto take = [&](BudgetRow& row, float stored) {
    Slider2D& s = advert ? row.advertising : row.training;
    i32 p = s.pos;
    // All three tests matter: a moved slider at 0 is the player's own choice, a slider off 0
    // already holds a position, and a stored 0 needs no correction. For a stored 500 of a maximum
    // 1000 the slider goes to half its width.
    if (!row.moved[advert ? 1 : 0] && p == 0 && stored != 0) {
      p = budget_position(stored, maximum);
      s.set_pos(p);
    }
    // The value comes from the whole slider position even when that was just derived from the
    // stored budget, so a budget between two positions is stored as a position's value.
    const float value = position_budget(p, maximum);
    (advert ? row.advertising_value : row.training_value) = value;
    return value;
  };
  float total = 0;
  for (i32 r = 1; r < franchise_rows.size; ++r) {
    Franchise* fr = player_franchise(r);
    BudgetRow* row = fr ? franchise_rows.row(r) : nullptr;
    if (!row) continue;
    if (advert) {
      fr->set_advertising_budget(take(*row, fr->advertising_budget));
      // A franchise's budget counts once for each of its restaurants: 200 with 3 restaurants adds
      // 600. It is read back after the setter, so the total uses what was really stored.
      total += float(fr->firm_count()) * fr->advertising_budget;
    } else {
      fr->set_training_budget(take(*row, fr->training_budget));
      total += float(fr->firm_count()) * fr->training_budget;
    }
  }
  const i32 count = company ? company->firm_count() : 0;
  for (i32 p = 1; p <= count; ++p) {
    Firm* f = company->get_firm(p);
    // Restaurants in a franchise are skipped, as their share is already in the total through the
    // franchise.
    BudgetRow* row = f && !f->in_franchise() ? independent_rows.row(p) : nullptr;
    if (!row) continue;
    if (advert) {
      f->set_advertising_budget(take(*row, f->get_advertising_budget()));
      total += f->get_advertising_budget();
    } else {
      f->set_training_budget(take(*row, f->get_training_budget()));
      total += f->get_training_budget();
    }
  }
  return total;
}

// Uses the same visibility and line arithmetic as draw_block_back, and the two must stay in step
// or the names would leave their stripes.
void RepoMana::draw_block_text(const BudgetBlock& block, bool franchises, bool advert) {
  if (!block.built || block.count == 0) return;
  const i16 ox = x0(), oy = y0(), origin = list_top(), shown = visible_rows();
  const i16 top = i16(section_scroll().pos);
  auto visible_line = [&](i32 line) { return line - top >= 0 && line - top < shown; };
  auto line_y = [&](i32 line) { return i16(oy + origin + (line - top) * kRowHeight); };
  Font2D& font = font_verdana_10_bold;
  if (visible_line(block.header)) {
    const i16 y = i16(line_y(block.header) + 1);
    font.put(i16(ox + 88), y, franchises ? txt_basic.text_report_50() : txt_basic.text_report_53(), kBlack);
    font.put(i16(ox + 340), y, txt_basic.text_report_51(), kBlack);
    if (advert)
      font.put(i16(ox + 475), y, txt_basic.text_report_56(), kBlack);
    else
      font.put(i16(ox + 471), y, txt_basic.text_report_52(), kBlack);
  }
  for (i32 i = 1; i < block.size; ++i) {
    const BudgetRow* r = block.row(i);
    if (!r || !visible_line(r->line)) continue;
    const Franchise* fr = franchises ? player_franchise(i) : nullptr;
    const Firm* f = !franchises && company ? company->get_firm(i) : nullptr;
    // A row whose franchise or restaurant no longer exists gets no name instead of a null text.
    const char* name = fr ? fr->name : f ? f->get_name() : nullptr;
    if (name) font.put(i16(ox + 88), i16(line_y(r->line) + 1), name, kWhite);
  }
}

void RepoMana::draw_budget_text(bool advert) {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), advert ? txt_basic.text_report_55() : txt_basic.text_report_49(),
                           kBlack);
  font_verdana_12_bold.put(i16(ox + 88), i16(oy + 347), txt_basic.text_report_54(), kBlack);
  // The sliders are applied before the total is printed, so a slider moved since the last drawing
  // already counts. The printed figure is cut to a whole number.
  budget_total = apply_budgets(advert);
  font_verdana_12_bold.put_right(i16(ox + 582), i16(oy + 347), misc.format_int(i32(budget_total), 2), kBlack);
  draw_block_text(franchise_rows, true, advert);
  draw_block_text(independent_rows, false, advert);
}

void RepoMana::draw_training_text() { draw_budget_text(false); }
void RepoMana::draw_advert_text() { draw_budget_text(true); }

// ---- input ---------------------------------------------------------------------------

bool RepoMana::training_input() { return section == training && training_scroll.detect() != 0; }

// Handles at most one control per call, the media before the scroll bar, and returns true once
// something took the input.
bool RepoMana::advert_input() {
  if (section != advertising) return false;
  for (i32 m = 0; m < kMedia; ++m) {
    if (media[m].detect() == 0) continue;
    // The buttons are numbered from 0 but set_medium is given 1 to kMedia. The state passed on is
    // the one the button has after detect.
    set_medium(m + 1, media[m].pushed != 0);
    return true;
  }
  return advert_scroll.detect() != 0;
}

// Tries both sliders of each row and stops at the first that reacts.
bool RepoMana::block_input(BudgetBlock& block) {
  if (!block.built || block.count == 0) return false;
  for (i32 i = 1; i < block.size; ++i) {
    BudgetRow* r = block.row(i);
    if (!r) continue;
    if (r->training.detect() != 0) {
      // From this mark on, apply_budgets takes a slider at 0 as a wish for no budget and stops
      // restoring the stored one. The two marks are separate, so moving one slider says nothing
      // about the other.
      r->moved[0] = 1;
      return true;
    }
    if (r->advertising.detect() != 0) {
      r->moved[1] = 1;
      return true;
    }
  }
  return false;
}

bool RepoMana::franchise_rows_input() { return block_input(franchise_rows); }

bool RepoMana::independent_rows_input() { return company && block_input(independent_rows); }
