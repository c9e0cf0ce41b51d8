// The rating page: the overall rating by its parts and their weights, as
// stars, dollars and complaint marks with percentages; and the icon row
// that the sales and complaints pages use too.
#include <cmath>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/game.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/firm_const.h"
#include "world/firm/franchise.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Bitmap names for a whole and a half icon, the column where a row of them starts, counted from
// the page origin, and the distance from one icon to the next. A null half means the kind has no
// half icon.
struct RatingIconLook {
  const char *full, *half;
  i16 x, step;
};
// Indexed directly by the icon kind, so the order of the rows must match the kind constants. The
// first row has no bitmaps and must not be drawn.
constexpr RatingIconLook kRatingIcons[7] = {
    {nullptr, nullptr, 0, 0},          {"starW", "starH", 326, 14}, {"dollar", "dollarH", 326, 14},
    {"complain", "complaiH", 326, 16}, {"plus", nullptr, 472, 12},  {"minus", nullptr, 472, 12},
    {"satisW", "satisH", 326, 16},
};

// Drops the fraction instead of rounding: 79.9 is shown as 79.
i32 rating_percent(float v) { return i32(v); }

}  // namespace

// Turns a percentage into stars out of five, rounded down to a half star: 75 gives 7.5 half steps,
// floored to 7, so 3.5 stars.
float RepoRepo::half_stars(float rating) { return std::floor(rating / 100 * 5 * 2) / 2; }

// Draws the whole part of value as full icons and adds a half icon only when the half flag asks
// for one; a fraction in value draws nothing by itself. An x of 0 selects the kind's own column
// from the table.
void RepoRepo::draw_icons(i16 y, i16 kind, float value, bool half, i16 x) {
  if (kind < star || kind > satisfaction) return;
  const RatingIconLook& l = kRatingIcons[kind];
  const i16 ox = x0(), oy = y0();
  i16 at = x ? x : l.x;
  const i32 whole = i32(value);
  // After the loop, at is the next free slot, which the half icon takes: three stars from 326
  // stand at 326, 340 and 354, and the half at 368.
  for (i32 i = 0; i < whole; ++i, at = i16(at + l.step))
    view_2d.put_bitmap(i16(ox + at), i16(oy + y), l.full, bitmaps, kWhite);
  if (half && l.half) view_2d.put_bitmap(i16(ox + at), i16(oy + y), l.half, bitmaps, kWhite);
}

// Sums each rating over the selected restaurants and divides by their number, then works out the
// franchise figure separately. Both the icon pass and the text pass call it, so they show the same
// averages.
RepoRepo::RatingFigures RepoRepo::rating_figures() const {
  RatingFigures r;
  const std::vector<Firm*> firms = selection_firms();
  for (const Firm* f : firms) {
    r.overall += f->overall_rating;
    r.food += f->food_rating;
    r.service += f->service_rating;
    r.environment += f->environment_rating;
    // The price level counts at half its value: a level of 150 enters the average as 75.
    r.price += f->price_level / 2.0f;
    r.complaints += f->complaints;
    r.decoration += f->decoration_rating;
    r.comfort += f->comfort_rating;
    r.view += f->view_rating;
    r.performance += f->performance_rating;
  }
  r.restaurants = i32(firms.size());
  // An empty selection skips the division, which would otherwise be by zero.
  if (r.restaurants > 0) {
    const float n = float(r.restaurants);
    for (float* v : {&r.overall, &r.food, &r.service, &r.environment, &r.price, &r.complaints, &r.decoration,
                     &r.comfort, &r.view, &r.performance})
      *v /= n;
  }
  // The franchise figure: the player's franchises for the company, the
  // chosen one, or the one restaurant's own.
  const RepoIn& w = report_panel;
  // Stars are rounded per franchise before averaging, so they can differ from the stars of the
  // average percentage: 75 and 25 give 3.5 and 1 stars, mean 2.25, while their mean of 50 would
  // give 2.5.
  float sum = 0, stars = 0;
  i32 count = 0;
  auto take = [&](const Franchise& fr) {
    const float c = float(fr.consistency_rating());
    sum += c, stars += half_stars(c), ++count;
  };
  // The restaurant averages are complete here; for another company only the franchise figure is
  // left out.
  if (!player_company()) return r;
  if (w.kind == RepoIn::company_kind) {
    // Franchise numbers start at 1 and deleted ones keep their slot, so each must be checked
    // before it is read.
    for (i32 k = 1; k <= franchise_array.size(); ++k)
      if (!franchise_array.is_deleted(k) && franchise_array[k]->get_group() == 1) take(*franchise_array[k]);
  } else if (w.kind == RepoIn::franchise_kind) {
    if (!franchise_array.is_deleted(w.selected_franchise)) take(*franchise_array[w.selected_franchise]);
  } else if (!firms.empty() && firms[0]->in_franchise() && !franchise_array.is_deleted(firms[0]->get_franchise())) {
    take(*franchise_array[firms[0]->get_franchise()]);
  }
  // With no franchise taken, has_franchise keeps its initial value and no division takes place.
  if (count > 0) {
    r.has_franchise = true;
    r.franchise = sum / float(count);
    r.franchise_stars = stars / float(count);
  }
  return r;
}

// Draws frames, row strips and icons. It also stores has_franchise, which write_rating_page reads,
// so this must run first for the labels to match the icons.
void RepoRepo::draw_rating_page() {
  const i16 ox = x0(), oy = y0();
  view_2d.put_frame(i16(ox + 128), i16(oy + 104), i16(ox + 560), i16(oy + 127), "inStpro", bitmaps, kWhite);
  view_2d.put_frame(i16(ox + 128), i16(oy + 136), i16(ox + 560), i16(oy + 151), "rtrtHe", bitmaps, kWhite);
  // Strips lie 16 pixels apart, from 152 to 232 here and from 296 to 344 in the lower table, with
  // two bitmaps alternating.
  for (i16 i = 1; i <= 6; ++i)
    view_2d.put_bitmap(i16(ox + 128), i16(oy + 136 + 16 * i), (i & 1) ? "rtrtDa" : "rtrtLi", bitmaps, kWhite);
  view_2d.put_frame(i16(ox + 120), i16(oy + 256), i16(ox + 568), i16(oy + 368), "rtrtBg", bitmaps, kWhite);
  view_2d.put_frame(i16(ox + 128), i16(oy + 280), i16(ox + 560), i16(oy + 295), "rtrtHe", bitmaps, kWhite);
  for (i16 i = 1; i <= 4; ++i)
    view_2d.put_bitmap(i16(ox + 128), i16(oy + 280 + 16 * i), (i & 1) ? "rtrtDa" : "rtrtLi", bitmaps, kWhite);
  view_2d.put_bitmap(i16(ox + 560), i16(oy + 189), "arrow", bitmaps, kWhite);

  const RatingFigures r = rating_figures();
  has_franchise = r.has_franchise ? 1 : 0;
  const bool performance = game.campaign_allows_feature();
  // Converts a percentage to whole stars plus a half flag; leaving x at 0 keeps the kind's usual
  // column.
  auto stars = [&](i16 y, i16 kind, float value, i16 x = 0) {
    bool half = false;
    const float s = Game::rating_to_stars(value, &half);
    draw_icons(y, kind, s, half, x);
  };
  stars(109, star, r.overall, 450);
  stars(152, star, r.food);
  stars(168, star, r.service);
  stars(184, star, r.environment);
  // This value is already in stars, so it goes straight to draw_icons without the percentage
  // conversion.
  if (has_franchise) draw_icons(200, star, r.franchise_stars, false);
  stars(216, dollar, r.price);
  stars(234, complaint, r.complaints);
  stars(296, star, r.decoration);
  stars(312, star, r.comfort);
  stars(328, star, r.view);
  if (performance) stars(344, star, r.performance);

  const FirmConst& c = firm_const;
  // The number of plus signs comes from the firm constants, cut to whole numbers; the minus signs
  // for price and complaints are fixed at 5 and 3.
  draw_icons(155, plus, float(i32(c.food)), false);
  draw_icons(171, plus, float(i32(c.service)), false);
  draw_icons(187, plus, float(i32(c.envir)), false);
  if (has_franchise) draw_icons(203, plus, float(i32(c.francons)), false);
  draw_icons(219, minus, 5, false);
  draw_icons(235, minus, 3, false);
  draw_icons(299, plus, float(i32(c.decorate)), false);
  draw_icons(315, plus, float(i32(c.comfort)), false);
  draw_icons(331, plus, float(i32(c.view)), false);
  if (performance) draw_icons(347, plus, float(i32(c.perform)), false);
}

// Writes headings, labels and percentages over the drawn page. The figures are computed again, but
// whether the franchise row appears comes from the member set while drawing.
void RepoRepo::write_rating_page() {
  const i16 ox = x0(), oy = y0();
  const RatingFigures r = rating_figures();
  const bool franchise = has_franchise != 0;
  const bool performance = game.campaign_allows_feature();
  Font2D& big = font_verdana_12_bold;
  Font2D& small = font_verdana_10_bold;
  auto at = [&](Font2D& f, i16 x, i16 y, const char* text, ColorRGBA colour) {
    f.put(i16(ox + x), i16(oy + y), text, colour);
  };
  at(big, 72, 74, txt_basic.text_report_27(), kBlack);
  at(big, 136, 107, txt_basic.text_report_28(), kBlack);
  // Both tables share the same three column headings.
  for (i16 y : {138, 282}) {
    at(small, 136, y, txt_basic.text_report_29(), kBlack);
    at(small, 360, y, txt_basic.text_report_30(), kBlack);
    at(small, 480, y, txt_basic.text_report_31(), kBlack);
  }
  at(small, 136, 153, txt_basic.text_report_32(), kWhite);
  at(small, 136, 169, txt_basic.text_report_34(), kWhite);
  at(small, 136, 185, txt_basic.text_report_33(), kWhite);
  // Rows have fixed heights, so a missing franchise leaves its strip empty and the rows below stay
  // in place.
  if (franchise) at(small, 136, 201, txt_basic.text_report_37(), kWhite);
  at(small, 136, 217, txt_basic.text_report_35(), kWhite);
  at(small, 136, 233, txt_basic.text_report_36(), kWhite);
  at(small, 288, 262, txt_basic.text_report_38(), kBlack);
  at(small, 136, 297, txt_basic.text_report_39(), kWhite);
  at(small, 136, 313, txt_basic.text_report_40(), kWhite);
  at(small, 136, 329, txt_basic.text_report_42(), kWhite);
  if (performance) at(small, 136, 345, txt_basic.text_report_189(), kWhite);

  big.put_right(i16(ox + 554), i16(oy + 107), misc.format_int(rating_percent(r.overall), 3), kBlack);
  auto percent = [&](i16 y, float v) {
    small.put_right(i16(ox + 433), i16(oy + y), misc.format_int(rating_percent(v), 3), kWhite);
  };
  percent(153, r.food);
  percent(169, r.service);
  percent(185, r.environment);
  // Uses the mean consistency percentage, not the separately averaged stars.
  if (franchise) percent(201, r.franchise);
  percent(217, r.price);
  percent(233, r.complaints);
  percent(297, r.decoration);
  percent(313, r.comfort);
  percent(329, r.view);
  if (performance) percent(345, r.performance);
}
