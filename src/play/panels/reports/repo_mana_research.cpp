// The management page's recipe research section: one row a research
// project of the company, with its grade, its progress towards the next
// grade and the slider of its daily budget.
#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/recipe_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_mana.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm_const.h"
#include "world/food/recipe_research.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Horizontal offsets from the page's left edge x0(). The slider, its frame and its help area share
// kResearchSliderX, so moving one of them means moving all three.
constexpr i16 kResearchSliderX = 343, kResearchGaugeX = 471, kResearchStarX = 273;
constexpr i32 kResearchStars = 5;

// Class ids count from 1. An id of 0 or one past the table gives an empty text, which keeps the
// table from being read out of range.
const char* research_class_name(u16 id) {
  return id >= 1 && id <= recipe_res.class_table_count() ? recipe_res.get_class(id).name : "";
}

// Follows the same rule as research_class_name, against the type table.
const char* research_type_name(u16 id) {
  return id >= 1 && id <= recipe_res.type_table_count() ? recipe_res.get_type(id).name : "";
}

// The share of the grade's need the project's target holds; a finished
// project is full, one whose target is gone empty.
double research_progress(const ResearchProject& p) {
  // Tested first, so a finished project reads as full whatever its target or its grade's need
  // says.
  if (p.finished()) return 1.0;
  const ResearchTarget* t = recipe_research.get_target(p.target);
  const float needed = recipe_research.progress_needed(p.grade);
  // The test on needed also keeps the division from a zero need. Progress 30 against a need of 120
  // gives 0.25.
  return t && needed > 0 ? double(t->progress) / double(needed) : 0.0;
}

}  // namespace

// Rebuilds one row per project and places its slider as if the list stood at the top;
// draw_research_back moves the sliders once the list is scrolled.
void RepoMana::build_research_rows() {
  research_rows.reset();
  research_row_count = 0;
  const i32 n = recipe_research.project_count();
  const i16 ox = x0(), oy = y0();
  research_scroll.create(i16(ox + 595), i16(oy + 112), i16(ox + 604), i16(oy + 336), 2, draw_scroll_bar, 0, 1, 1);
  research_scroll.set_view_rect(i16(ox + 80), i16(oy + 112), i16(ox + 592), i16(oy + 336));
  research_scroll.enable_wheel();
  // The second argument is one more than the number of rows that do not fit: kResearchRows + 1
  // projects give 2, and a list that fits gives 1.
  if (n < kResearchRows + 1)
    research_scroll.set_range(0, 1, 0);
  else
    research_scroll.set_range(0, n - (kResearchRows - 1), 0);
  // The scroll bar exists by now, but the row count stays 0, which is what the drawing and input
  // methods test before they touch a row.
  if (n == 0) return;
  research_rows = std::make_unique<ResearchRow[]>(size_t(n));
  research_row_count = n;
  for (i32 i = 0; i < n; ++i) {
    ResearchRow& row = research_rows[i];
    // Projects are numbered from 1 and rows from 0, so row 0 holds project 1.
    row.project = i + 1;
    const i16 y = i16(oy + kResearchTop + kRowHeight * i);
    row.slider.create(i16(ox + kResearchSliderX), i16(y + 2), i16(ox + kResearchSliderX + kSliderWidth), i16(y + 10), 2,
                      draw_slider, 0, 1, 1);
    row.slider.set_range(0, kSliderLast, 0);
    const ResearchProject* p = recipe_research.get_project(row.project);
    // budget_position turns the funding into a slider position, and research_input goes back
    // through position_budget. Both must use the same maximum, or a touched slider would change
    // the budget's scale.
    row.slider.set_pos(p ? budget_position(p->funding, firm_const.maxrrspn) : 0);
  }
}

void RepoMana::draw_research_back() {
  if (research_row_count == 0) return;
  const i16 ox = x0(), oy = y0();
  view_2d.put_bitmap(i16(ox + 80), i16(oy + 112), "tHeader", bitmaps, kWhite);
  const i32 top = research_scroll.pos;
  for (i32 i = 0; i < research_row_count; ++i) {
    ResearchRow& row = research_rows[i];
    const ResearchProject* p = recipe_research.get_project(row.project);
    // Rows outside the window of kResearchRows have their sliders disabled, since those still
    // carry the place of an earlier scroll position.
    if (!p || i < top || i >= top + kResearchRows) {
      row.slider.disable();
      continue;
    }
    const i16 y = i16(oy + kResearchTop + kRowHeight * (i - top));
    // The shade follows the project's index, not its place on screen, so a row keeps its colour
    // while the list scrolls.
    view_2d.put_bitmap(i16(ox + 80), y, (i & 1) ? "rSlotDa" : "rSlotLi", bitmaps, kWhite);
    // Grade 1 shows no star and grade 3 shows two; a finished project shows all five.
    const i32 stars = p->finished() ? kResearchStars : p->grade - 1;
    for (i32 s = 0; s < stars; ++s)
      view_2d.put_bitmap(i16(ox + kResearchStarX + 12 * s), y, "starall", bitmaps, kWhite);
    help.set_help_code(i16(ox + kResearchStarX), y, i16(ox + 335), i16(y + 16), "ReciGrdR");
    if (p->finished()) {
      row.slider.disable();
    } else {
      view_2d.put_bitmap(i16(ox + kResearchSliderX), i16(y + 2), "tGuageB", bitmaps, kWhite);
      help.set_help_code(i16(ox + kResearchSliderX), i16(y + 2), i16(ox + 456), i16(y + 12), "SpenBarR");
      // The slider is moved only when scrolling has changed the row's height on the page.
      if (row.slider.y1 != y + 2)
        row.slider.set_rect(i16(ox + kResearchSliderX), i16(y + 2), i16(ox + kResearchSliderX + kSliderWidth),
                            i16(y + 10));
      row.slider.enable();
      row.slider.paint(7);
    }
    view_2d.put_bitmap(i16(ox + kResearchGaugeX), i16(y + 2), "tGuageB", bitmaps, kWhite);
    help.set_help_code(i16(ox + kResearchGaugeX), i16(y + 2), i16(ox + 584), i16(y + 12), "ProgBarR");
    put_budget_gauge(i16(ox + kResearchGaugeX), i16(y + 3), research_progress(*p));
  }
  research_scroll.paint(7);
  view_2d.put_bitmap(i16(ox + 80), i16(oy + 344), "tTotal", bitmaps, kWhite);
}

// Uses the same scroll position and row formula as draw_research_back, so the words land on the
// slots drawn there.
void RepoMana::draw_research_text() {
  if (research_row_count == 0) return;
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_199(), kBlack);
  Font2D& font = font_verdana_10_bold;
  const struct {
    i16 x1, x2;
    const char* text;
  } headings[] = {{80, 167, txt_basic.text_report_200()},
                  {170, 270, txt_basic.text_report_201()},
                  {273, 335, txt_basic.text_report_202()},
                  {338, 463, txt_basic.text_report_203()},
                  {466, 592, txt_basic.text_report_204()}};
  for (const auto& h : headings)
    font.put_centre(i16(ox + h.x1), i16(oy + 112), i16(ox + h.x2), i16(oy + 128), h.text, kBlack);
  const i32 top = research_scroll.pos;
  for (i32 i = top; i < research_row_count && i < top + kResearchRows; ++i) {
    const ResearchProject* p = recipe_research.get_project(research_rows[i].project);
    if (!p) continue;
    const i16 y = i16(oy + kResearchTop + kRowHeight * (i - top));
    font.put_centre(i16(ox + 80), y, i16(ox + 167), i16(y + 16), research_class_name(p->recipe_class), kWhite);
    font.put_centre(i16(ox + 170), y, i16(ox + 270), i16(y + 16), research_type_name(p->type), kWhite);
  }
  font_verdana_12_bold.put(i16(ox + 88), i16(oy + 347), txt_basic.text_report_54(), kBlack);
  font_verdana_12_bold.put_right(i16(ox + 582), i16(oy + 347), misc.format_int(i32(recipe_research.total_funding()), 2),
                                 kBlack);
}

// Asks the visible sliders first and the scroll bar last. The first slider that answers writes its
// budget and ends the search, so one call changes at most one project.
bool RepoMana::research_input() {
  if (section != research || research_row_count == 0) return false;
  const i32 top = research_scroll.pos;
  for (i32 i = top; i < research_row_count && i < top + kResearchRows; ++i) {
    ResearchRow& row = research_rows[i];
    ResearchProject* p = recipe_research.get_project(row.project);
    if (!p || p->finished() || row.slider.detect() == 0) continue;
    p->funding = position_budget(row.slider.pos, firm_const.maxrrspn);
    return true;
  }
  return research_scroll.detect() != 0;
}
