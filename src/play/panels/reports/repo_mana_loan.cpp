// The management page's loan section: the company's loan, interest, credit
// limit and rate, the year's loan graph, and borrowing and repaying in
// steps of 5,000.
#include <algorithm>
#include <cstdio>

#include "app/interface_texts.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/group.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// The loan figures come straight from the company, while the amounts to borrow and repay are kept
// on the page until their OK button is pressed. The arrow buttons change only those pending
// amounts, each held between 0 and a limit read at the click. The graph takes its points from a
// history of 120 months whose last entry, 119, is the newest one drawn.
constexpr i32 kLoanMonths = 120, kLoanLast = 119;

}  // namespace

// ---- the figures --------------------------------------------------------------------

void RepoMana::loan_graph_range(i32 month, i32 start_month, i32 year, i32 start_year, i32* first, i32* last) {
  *last = kLoanLast;
  *first = year != start_year ? 120 - month : kLoanLast - (month - start_month);
}

// Going up stops at the credit limit and going down at 0. With a limit of 12,000, a step up from
// 10,000 gives 12,000 and not 15,000; a step down from there gives 7,000.
float RepoMana::borrow_step(float amount, float credit_limit, bool up) {
  if (up) {
    const float a = amount + kLoanStep;
    return credit_limit > a ? a : credit_limit;
  }
  const float a = amount - kLoanStep;
  return a > 0 ? a : 0;
}

// Works like borrow_step, but the upper bound is the outstanding loan, so no more can be picked
// than is owed.
float RepoMana::repay_step(float amount, float loan, bool up) {
  if (up) {
    const float a = amount + kLoanStep;
    return loan > a ? a : loan;
  }
  const float a = amount - kLoanStep;
  return a > 0 ? a : 0;
}

// The company's own rate counts only once the game's stage is not 0 and the rate is set; in other
// cases the economy's index is shown.
float RepoMana::interest_rate_shown() const {
  if (company && game.stage != 0 && company->interest_rate != 0) return company->interest_rate;
  return economy.index;
}

// ---- drawing --------------------------------------------------------------------------

void RepoMana::draw_loan_graph() {
  if (!company) return;
  i32 first = 0, last = 0;
  // In the start year the graph begins at the starting month: started in month 3 and now in month
  // 6, it draws entries 116 to 119. In later years it begins in January, so month 6 gives 114 to
  // 119.
  loan_graph_range(i32(game_clock.month), Date::get_month(i32(game_clock.start_day)), i32(game_clock.year),
                   i32(game_clock.start_year), &first, &last);
  i32 values[kLoanMonths];
  // Both start at 0, so the zero line is always within the chart's scale.
  i32 max = 0, min = 0;
  // The whole history is scanned, not only the months drawn, so an older peak still stretches the
  // scale.
  for (i32 i = 0; i < kLoanMonths; ++i) {
    values[i] = i32(company->loan_history[i]);
    max = std::max(max, values[i]);
    min = std::min(min, values[i]);
  }
  // Equal extremes mean a history of zeros and leave no height to scale by. A single month, as in
  // January of a later year, gives no line to draw.
  if (max == min || first == last || first < 0) return;
  const i16 ox = x0(), oy = y0();
  RepoIn::draw_line_chart(ox + 349, oy + 109, ox + 589, oy + 237, values, first, last, max, min, kWhite);
}

void RepoMana::draw_loan_back() {
  const i16 ox = x0(), oy = y0();
  for (i16 y : {104, 144, 184, 224}) view_2d.put_bitmap(i16(ox + 80), i16(oy + y), "loanLo", bitmaps, kWhite);
  for (i16 y : {272, 312}) view_2d.put_bitmap(i16(ox + 80), i16(oy + y), "loanSh", bitmaps, kWhite);
  view_2d.put_bitmap(i16(ox + 344), i16(oy + 104), "graph", bitmaps, kWhite);
  for (Button2D* b : {&borrow_up, &borrow_down, &borrow_ok, &repay_up, &repay_down, &repay_ok}) b->paint(7);
  draw_loan_graph();
}

void RepoMana::draw_loan_text() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_7(), kBlack);
  Font2D& font = font_verdana_10_bold;
  // The six labels with their heights; the figures further down repeat the same heights, so a
  // label and its figure must be moved together.
  const struct {
    i16 y;
    const char* text;
  } labels[] = {{110, txt_basic.text_report_8()},  {150, txt_basic.text_report_9()},
                {190, txt_basic.text_report_10()}, {230, txt_basic.text_report_11()},
                {278, txt_basic.text_report_12()}, {318, txt_basic.text_report_13()}};
  for (const auto& l : labels) font.put(i16(ox + 88), i16(oy + l.y), l.text, kBlack);
  font.put(i16(ox + 416), i16(oy + 86), txt_basic.text_report_14(), kBlack);
  // Without a company its four figures are left out, but the pending amounts below are still
  // printed.
  if (company) {
    const i16 right = i16(ox + 320);
    font.put_right(right, i16(oy + 110), misc.format_int(i32(company->get_loan()), 2), kBlack);
    font.put_right(right, i16(oy + 150), misc.format_real(company->daily_interest(), 2), kBlack);
    font.put_right(right, i16(oy + 190), misc.format_int(i32(company->get_credit_limit()), 2), kBlack);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", double(interest_rate_shown()));
    font.put_right(right, i16(oy + 230), text, kBlack);
  }
  font.put_right(i16(ox + 272), i16(oy + 278), misc.format_int(i32(borrow_amount), 2), kBlack);
  font.put_right(i16(ox + 272), i16(oy + 318), misc.format_int(i32(repay_amount), 2), kBlack);
}

// ---- input ------------------------------------------------------------------------------

bool RepoMana::loan_input() {
  // The company is used without further tests below, so this guard must stay ahead of them.
  if (section != loan || !company) return false;
  if (borrow_ok.detect() != 0) {
    company->borrow(borrow_amount);
    // Back to 0 so that a second press doesn't borrow the same sum again; repaying does the same.
    borrow_amount = 0;
    return true;
  }
  if (repay_ok.detect() != 0) {
    company->repay(repay_amount);
    repay_amount = 0;
    return true;
  }
  struct Step {
    Button2D* button;
    float* amount;
    bool borrow, up;
  };
  // Each entry ties a button to the amount it changes, so one loop serves all four arrows.
  const Step steps[] = {{&borrow_up, &borrow_amount, true, true},
                        {&borrow_down, &borrow_amount, true, false},
                        {&repay_up, &repay_amount, false, true},
                        {&repay_down, &repay_amount, false, false}};
  for (const Step& s : steps) {
    // The limit or loan is read anew for each step, so the bound follows a loan just taken or
    // repaid.
    if (s.button->detect(0, 0, -1, 0, 0, 1) == 0) continue;
    *s.amount = s.borrow ? borrow_step(*s.amount, company->get_credit_limit(), s.up)
                         : repay_step(*s.amount, company->get_loan(), s.up);
    return true;
  }
  return false;
}
