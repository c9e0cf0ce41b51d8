// The management page's policy section: the planned hours, table sharing
// and a restaurant's name for the report window's selection.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "game/game.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// The page keeps one working copy of the hours and the name for whatever the report window has
// selected: the company, a franchise or one restaurant. A changed selection is noticed while
// drawing: the back pass sets the sharing buttons, then the text pass reads hours and name and
// remembers the selection, so that order must be kept. Input changes the working copy and writes
// it at once to each restaurant the selection covers.
constexpr i16 kPolicyHourRows[3] = {143, 183, 223};
// The two belong together: opening at 20 plus four hours gives 24, so the shortest day still ends
// by midnight.
constexpr i32 kLatestOpening = 20, kShortestDay = 4;

Franchise* selected_franchise() {
  // The record is checked for deletion before it is fetched, since the window may still hold the
  // number of a franchise that is gone.
  const i16 r = report_panel.selected_franchise;
  return franchise_array.is_deleted(r) ? nullptr : franchise_array[r];
}

// The restaurant the selection names alone and that may take a new name.
bool rename_shown(const PlayerGroup* company) {
  if (!company || report_panel.kind != RepoIn::restaurant_kind) return false;
  const Firm* f = company->get_firm(report_panel.position);
  return f && !f->in_franchise();
}

// The page works in whole hours and the restaurant in minutes: 11 is stored as 660.
void write_planned_hours(Firm& f, const RepoMana::Hours& h) {
  f.planned_open_time = float(h.open * 60);
  f.planned_close_time = float(h.close * 60);
  f.planned_last_admission = float(h.last * 60);
}

void write_sharing(Firm& f, u8 flag) {
  f.share_tables = i8(flag);
  // The rating is worked out again after the flag is stored, so that it is calculated with the new
  // setting.
  f.calc_rating();
}

}  // namespace

// ---- the hours ----------------------------------------------------------------------

void RepoMana::step_hours(Hours& h, HourStep step, float earliest, float latest) {
  // Keeps closing at least four hours after opening where the latest closing allows it, and
  // admission ending between an hour after opening and an hour before closing. A step that would
  // break a bound leaves its hour unchanged.
  switch (step) {
    case open_up:
      if (h.open < kLatestOpening) ++h.open;
      // Opening later pushes closing along: 10 to 14 becomes 11 to 15, with last admission at 14.
      if (h.close < h.open + kShortestDay) h.close = h.open + kShortestDay;
      // The latest closing wins over the four hours: with a limit of 23, opening at 20 closes at
      // 23.
      if (latest < float(h.close)) h.close = i32(latest);
      h.last = h.close - 1;
      return;
    case open_down:
      if (earliest < float(h.open)) --h.open;
      return;
    case close_up:
      if (float(h.close) < latest) ++h.close;
      // Any press on a closing button puts last admission back to an hour before closing, even if
      // the player had set it earlier or closing is already at its limit.
      h.last = h.close - 1;
      return;
    case close_down:
      if (h.close > h.open + kShortestDay) --h.close;
      h.last = h.close - 1;
      return;
    case last_up:
      if (h.last < h.close - 1) ++h.last;
      return;
    case last_down:
      if (h.last > h.open + 1) --h.last;
      return;
  }
}

void RepoMana::format_hour(i32 hour, char* out, size_t size) {
  // Midnight is kept as 24 so that it compares as later than the opening hour, and is only shown
  // as 00:00.
  std::snprintf(out, size, "%02d:00", hour == 24 ? 0 : hour);
}

// ---- the selection ------------------------------------------------------------------

Firm* RepoMana::source_firm() const {
  // Finds the restaurant whose settings stand for the selection: the first one for the company or
  // a franchise, the chosen one otherwise. It may return null, so callers have to test it.
  if (!company) return nullptr;
  switch (report_panel.kind) {
    case RepoIn::company_kind:
      return company->get_firm(1);
    case RepoIn::franchise_kind: {
      const Franchise* fr = selected_franchise();
      return fr ? fr->get_firm(1) : nullptr;
    }
    case RepoIn::restaurant_kind:
      return company->get_firm(report_panel.position);
    default:
      return nullptr;
  }
}

bool RepoMana::selection_remembered() const {
  const RepoIn& w = report_panel;
  return remembered_kind == w.kind && remembered_position == w.position && remembered_franchise == w.selected_franchise;
}

bool RepoMana::rename_allowed() const {
  // Only a single restaurant can be refused, and only when the game's stage is not 0 and its
  // name_id is set.
  if (game.stage == 0 || !company || report_panel.kind != RepoIn::restaurant_kind) return true;
  const Firm* f = company->get_firm(report_panel.position);
  return !f || f->name_id == 0;
}

// Replaces the working copy with the selection's stored values. An unfinished rename is dropped
// here, not written.
void RepoMana::read_selection() {
  const RepoIn& w = report_panel;
  if (company && company->firm_count() > 0) {
    const Firm* f = source_firm();
    // A selection the window has not repaired yet is read once it is.
    if (!f) return;
    // Minutes are cut to whole hours, so 690 shows as 11.
    hours.open = i32(f->planned_open_time / 60);
    hours.close = i32(f->planned_close_time / 60);
    hours.last = i32(f->planned_last_admission / 60);
    if (w.kind == RepoIn::company_kind) {
      name_box.set_text(txt_basic.text_report_1());
    } else if (w.kind == RepoIn::franchise_kind) {
      const Franchise* fr = selected_franchise();
      name_box.set_text(fr ? fr->name : "");
    } else {
      name_box.set_text(f->get_name());
    }
  } else {
    hours = Hours{};
    name_box.set_text(txt_basic.text_report_1());
  }
  if (name_box.focused) name_box.kill_focus();
  renaming = 0;
  // Set last, because from here on selection_remembered is true and the values are not read again
  // until the selection changes.
  remembered_kind = w.kind, remembered_position = w.position, remembered_franchise = w.selected_franchise;
}

// ---- applying ---------------------------------------------------------------------------

void RepoMana::apply_hours_company() {
  // Writes all three hours to every restaurant, franchise members included, so differing hours are
  // replaced by the ones shown.
  if (!company) return;
  for (i32 p = 1; p <= company->firm_count(); ++p)
    if (Firm* f = company->get_firm(p)) write_planned_hours(*f, hours);
}

// The franchise's name is never written here: its box only shows it.
void RepoMana::apply_hours_franchise() {
  const Franchise* fr = selected_franchise();
  if (!fr) return;
  for (i32 p = 1; p <= fr->firm_count(); ++p)
    if (Firm* f = fr->get_firm(p)) write_planned_hours(*f, hours);
}

// The name only after the player renamed: the box cuts a long name to its
// width, and writing that back on an hour click would lose its end.
void RepoMana::apply_hours_restaurant() {
  if (!company || company->firm_count() == 0) return;
  Firm* f = company->get_firm(report_panel.position);
  if (!f) return;
  write_planned_hours(*f, hours);
  // Needs an active rename, a restaurant outside a franchise and a text in the box; otherwise only
  // the hours are written.
  if (renaming && !f->in_franchise() && name_box.text) f->set_name(name_box.text);
}

// Also the way a new name is stored, since the restaurant case writes it along with the hours.
void RepoMana::apply_hours() {
  switch (report_panel.kind) {
    case RepoIn::company_kind:
      apply_hours_company();
      return;
    case RepoIn::franchise_kind:
      apply_hours_franchise();
      return;
    case RepoIn::restaurant_kind:
      apply_hours_restaurant();
      return;
    default:
      return;
  }
}

void RepoMana::set_sharing_company(u8 flag) {
  if (!company) return;
  for (i32 p = 1; p <= company->firm_count(); ++p)
    if (Firm* f = company->get_firm(p)) write_sharing(*f, flag);
}

void RepoMana::set_sharing_franchise(u8 flag) {
  const Franchise* fr = selected_franchise();
  if (!fr) return;
  for (i32 p = 1; p <= fr->firm_count(); ++p)
    if (Firm* f = fr->get_firm(p)) write_sharing(*f, flag);
}

void RepoMana::set_sharing_restaurant(u8 flag) {
  if (!company || company->firm_count() == 0) return;
  if (Firm* f = company->get_firm(report_panel.position)) write_sharing(*f, flag);
}

// Sends the flag to the restaurants the selection covers, in the same way as apply_hours does for
// the hours.
void RepoMana::set_sharing(u8 flag) {
  switch (report_panel.kind) {
    case RepoIn::company_kind:
      set_sharing_company(flag);
      return;
    case RepoIn::franchise_kind:
      set_sharing_franchise(flag);
      return;
    case RepoIn::restaurant_kind:
      set_sharing_restaurant(flag);
      return;
    default:
      return;
  }
}

// ---- drawing ----------------------------------------------------------------------------

void RepoMana::draw_policy_back() {
  const i16 ox = x0(), oy = y0();
  view_2d.put_bitmap(i16(ox + 88), i16(oy + 104), "rename", bitmaps, kWhite);
  for (i16 y : {144, 184, 224}) view_2d.put_bitmap(i16(ox + 208), i16(oy + y), "hour", bitmaps, kWhite);
  if (rename_shown(company)) rename_button.paint(7);
  for (Button2D& b : hour_buttons) b.paint(7);
  // The buttons are set from the restaurant only while the selection is new. This has to happen
  // before draw_policy_text, which remembers the selection and would make this test false.
  if (!selection_remembered() && company && company->firm_count() > 0)
    if (const Firm* f = source_firm()) {
      if (f->share_tables) {
        share_on.push();
        share_off.pop();
      } else {
        share_on.pop();
        share_off.push();
      }
    }
  share_on.paint(7);
  share_off.paint(7);
}

void RepoMana::draw_policy_text() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_3(), kBlack);
  Font2D& font = font_verdana_10_bold;
  font.put(i16(ox + 80), i16(oy + 146), txt_basic.text_report_4(), kWhite);
  font.put(i16(ox + 80), i16(oy + 186), txt_basic.text_report_5(), kWhite);
  font.put(i16(ox + 80), i16(oy + 226), txt_basic.text_report_6(), kWhite);
  font.put(i16(ox + 80), i16(oy + 270), txt_basic.text_report_174(), kWhite);
  font.put(i16(ox + 275), i16(oy + 270), txt_basic.text_report_167(), kWhite);
  font.put(i16(ox + 325), i16(oy + 270), txt_basic.text_report_175(), kWhite);
  // With no restaurants the values are read on every pass, which keeps the page on its defaults
  // and the box on its standard text.
  if (!selection_remembered() || !company || company->firm_count() == 0) read_selection();
  name_box.paint(1, 1, 7);
  const i32 shown[3] = {hours.open, hours.close, hours.last};
  char text[16];
  for (int i = 0; i < 3; ++i) {
    format_hour(shown[i], text, sizeof text);
    font_verdana_12_bold.put_centre(i16(ox + 208), i16(oy + kPolicyHourRows[i]), i16(ox + 264),
                                    i16(oy + kPolicyHourRows[i] + 15), text, kBlack);
  }
}

// ---- input ------------------------------------------------------------------------------

bool RepoMana::policy_input() {
  if (section != policy) return false;
  const i16 ox = x0(), oy = y0();
  // While the name is being edited the box gets the input first, so typed keys can't reach the
  // buttons below.
  if (name_box.focused) {
    const i32 r = name_box.detect(0);
    // Any code above 1 is a key the box took; 1 is its own mouse step.
    if (r > 1) {
      if (r == i32(txt_key::kEnter)) {
        apply_hours();
        // The rename ends only if the box has let go of the focus; while it keeps it, later typing
        // still counts as a rename.
        if (!name_box.focused) renaming = 0;
      }
      return true;
    }
    const bool right = mouse.click_count(1) > 0;
    // The area is the name box itself, so a click inside it moves on without ending the edit.
    const bool outside =
        mouse.click_count(0) > 0 && !mouse.click_count_in_area(ox + 104, oy + 106, ox + 280, oy + 122, 0);
    if (right || outside) {
      name_box.kill_focus();
      // Must run while renaming is still set, or the new name would not be written. A click
      // outside or a right click thus keeps the name.
      apply_hours();
      renaming = 0;
      return true;
    }
  }
  if (rename_shown(company) && rename_button.detect() != 0) {
    name_box.set_focus();
    // Caret and anchor together at the end select nothing, so typing adds to the old name instead
    // of replacing it.
    name_box.caret = name_box.anchor = name_box.length();
    renaming = 1;
    return true;
  }
  // The limits are kept in minutes and step_hours compares in hours.
  const float earliest = firm_const.eopen / 60, latest = firm_const.lclose / 60;
  for (int i = 0; i < 6; ++i) {
    if (hour_buttons[i].detect(0, 0, -1, 0, 0, 1) == 0) continue;
    // The button's index is used as the step, so the order of hour_buttons has to match HourStep.
    step_hours(hours, HourStep(i), earliest, latest);
    apply_hours();
    return true;
  }
  // The two sharing buttons act as a pair: only the one not pushed is tested, and pushing it pops
  // the other. Pressing the setting already in force therefore writes nothing and recalculates no
  // rating.
  if (!share_on.pushed && share_on.detect(0, 0, -1, 0, 1) != 0) {
    share_off.pop();
    set_sharing(1);
    return true;
  }
  if (!share_off.pushed && share_off.detect(0, 0, -1, 0, 1) != 0) {
    share_on.pop();
    set_sharing(0);
    return true;
  }
  return false;
}
