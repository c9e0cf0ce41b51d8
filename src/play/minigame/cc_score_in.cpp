// The contest score board: its widgets, the slide-in, the frame, the rows
// with their ranks, the row-by-row reveal of the round's scores and the
// button that continues the contest.
#include "play/minigame/cc_score_in.h"

#include <cstring>
#include <string>

#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/group.h"
#include "world/unit/unit_chef.h"

CCScoreIn cook_cont_score_broad;
BmpRes cook_cont_score_res;
// -1 matches no row, so the very first reveal finds row 0 new and plays its sound. open() and
// close() leave the value alone.
i16 last_revealed_row = -1;

namespace {

constexpr ColorRGBA kScoreWhite{255, 255, 255, 255};
constexpr u8 kRankRed = 255, kRankBlue = 0;
// Green falls in steps of 51 while red stays full and blue empty, so the best rank is yellow and
// the lower ones turn towards red.
constexpr u8 kRankGreens[CCScoreIn::kMaxRows] = {255, 204, 153, 102, 51};

void score_put(i32 x, i32 y, const char* name, i16 x2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &cook_cont_score_res, kScoreWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, -1);
}

// The round's score of an entry; 0 for a round it has no score of.
i32 score_in_round(const CookContResult& e, i32 round) {
  return round >= 1 && round <= e.score_count() ? e.scores[size_t(round - 1)] : 0;
}

// A centred number of the board.
void score_number(i32 x1, i32 y1, i32 x2, i32 y2, i32 value, ColorRGBA colour) {
  font_futura_xblk_20_digits.put_centre(i16(x1), i16(y1), i16(x2), i16(y2), misc.format_int(value, 1), colour, 0, 2, 2,
                                        0);
}

// Rows beyond kMaxRows are not drawn, but rank_of and row_sound still take every entry into
// account.
i32 score_rows(const CookCont& c) {
  return c.results.count() < CCScoreIn::kMaxRows ? c.results.count() : CCScoreIn::kMaxRows;
}

i32 score_columns(const CookContDef& def) {
  return def.round_count() < CCScoreIn::kMaxRounds ? def.round_count() : CCScoreIn::kMaxRounds;
}

// Columns stand 68 pixels apart: round 1 at x0 + 192, round 5 at x0 + 464. One step further is x0
// + 532, where the total column is drawn, so changing the pitch moves the rounds out of line with
// it.
i32 score_column_x(i32 x0, i32 round) { return x0 + 192 + 68 * (round - 1); }

}  // namespace

// ---- life ----

bool CCScoreIn::Init() {
  // The button gets its final height here, 225 pixels below the top of the arrived board, and x 0
  // for now, since Draw moves it sideways on every pass. The texture is left to the first Draw.
  bitmaps = &cook_cont_score_res;
  texture = nullptr;
  const i16 y = i16((screen_layout.height - kHeight) / 2 + 225);
  next_button.create(0, y, bitmaps, "nexrdU", "nexrdD", "nexrdH", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  close_time = open_time = reveal_start = 0;
  reveal_started = 0;
  created = 1;
  return true;
}

bool CCScoreIn::Release() {
  bitmaps = nullptr;
  // There may be no texture, either because the board was never drawn or because update() has let
  // it go. Clearing the pointer keeps it from being released twice.
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  next_button.destroy();
  created = 0;
  return true;
}

// Starts the slide. The reveal gets its own start time later, from update(), once the slide is
// over.
void CCScoreIn::open() {
  show();
  open_time = Misc::get_time();
  reveal_started = 0;
}

void CCScoreIn::close() {
  hide();
  // Zero means that no release is pending, so a clock reading of 0 is stored as 1.
  close_time = sys.last_ms ? sys.last_ms : 1;
  open_time = reveal_start = 0;
  reveal_started = 0;
}

// Has to run while the board is hidden as well: visible, it starts the reveal once after the
// slide; hidden, it lets the texture go after kTextureHoldMs. A board reopened before that finds
// its texture still loaded.
void CCScoreIn::update() {
  if (is_visible()) {
    if (!reveal_started && intro_done()) {
      reveal_started = 1;
      reveal_start = Misc::get_time();
    }
    return;
  }
  if (close_time != 0 && sys.last_ms - close_time > kTextureHoldMs) {
    if (texture) texture_manager.release_texture(texture);
    texture = nullptr;
    close_time = 0;
  }
}

bool CCScoreIn::intro_done() const { return Misc::get_time() - open_time >= kSlideMs; }

// The board has no contest of its own; it asks the place on view each time. Callers must expect
// null.
CookCont* CCScoreIn::get_cook_cont() const {
  const Place* p = place_view.get_place();
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}

CookContDef* CCScoreIn::get_def() const {
  CookCont* c = get_cook_cont();
  return c ? c->get_def() : nullptr;
}

// ---- input ----

bool CCScoreIn::HandleInput(u8 already_handled) {
  // The button moves the contest on and then closes the board: before the last round to the next
  // round, otherwise to step 22, where CookCont::process starts the finale. Without a contest it
  // just closes. The result stays false even after a click.
  if (already_handled) return false;
  if (!next_button.detect()) return false;
  CookCont* c = get_cook_cont();
  CookContDef* def = get_def();
  if (c && def && c->round < def->round_count())
    c->next_round();
  else if (c)
    c->step = 22;
  close();
  return false;
}

// ---- layout and ranks ----

CCScoreLayout CCScoreIn::layout(i32 W, i32 H, u32 elapsed) {
  CCScoreLayout l;
  // The title comes in from the left, the board from the top and the button from the right edge.
  // On a 1024 x 768 screen x0 is 192 and y0 is 272; after 500 ms title_x is 96, board_y 136 and
  // next_x 864, and from 1000 ms on next_x is 704.
  l.x0 = i16((W - kWidth) / 2), l.y0 = i16((H - kHeight) / 2);
  // Holds the fraction at 1, so the parts stay in place once they have arrived.
  if (elapsed > kSlideMs) elapsed = kSlideMs;
  const float f = float(elapsed) / float(kSlideMs);
  l.title_x = i16(f * float(l.x0));
  l.board_y = i16(f * float(l.y0));
  l.next_x = i16(float(W) - f * float(W - (l.x0 + 512)));
  return l;
}

ColorRGBA CCScoreIn::rank_colour(i32 i, u8 alpha) {
  if (i < 0) i = 0;
  if (i >= kMaxRows) i = kMaxRows - 1;
  return ColorRGBA(kRankRed, kRankGreens[i], kRankBlue, alpha);
}

// Equal scores share a rank and the next one is skipped: totals of 30, 30 and 20 give 0, 0 and 2,
// drawn as 1, 1 and 3.
i32 CCScoreIn::rank_of(const CookCont& c, i32 row, i32 round) {
  if (row < 0 || row >= c.results.count()) return 0;
  const CookContResult& me = c.results.entries[size_t(row)];
  const i32 mine = round > 0 ? score_in_round(me, round) : me.total();
  i32 ahead = 0;
  for (const CookContResult& e : c.results.entries) ahead += (round > 0 ? score_in_round(e, round) : e.total()) > mine;
  return ahead;
}

const char* CCScoreIn::row_sound(const CookCont& c, i32 row, i32 draw) {
  if (row < 0 || row >= c.results.count()) return nullptr;
  // The best score of the round gets SWS09 whatever draw says, and tied rows all get it. As best
  // starts at 0, a round where nobody scored treats every row as best.
  i32 best = 0;
  for (const CookContResult& e : c.results.entries)
    if (score_in_round(e, c.round) > best) best = score_in_round(e, c.round);
  if (score_in_round(c.results.entries[size_t(row)], c.round) == best) return "SWS09";
  return draw != 0 ? "SWS02" : "SWS10";
}

const char* CCScoreIn::row_name(const CookCont& c, const CookContDef& def, const CookContResult& e) {
  // Team -1 is the player. A contest for a single chef names the chef, a team contest the company.
  // Rival teams count from 0, their name ids from 1.
  if (e.team == -1) {
    if (def.max_team_size == 1) {
      const UnitChef* chef = c.get_chef(c.chef);
      return chef ? chef->get_name() : "";
    }
    return group_array.size() >= 1 && group_array[1] ? group_array[1]->name : "";
  }
  if (e.team < 0 || e.team >= def.team_count()) return "";
  const u16 id = def.teams[size_t(e.team)].team_name;
  return id >= 1 && id <= cook_cont_comp_name_res.count() ? cook_cont_comp_name_res[id].name : "";
}

// ---- drawing ----

bool CCScoreIn::Draw(u8 layer) {
  if (!texture) texture = texture_manager.get_texture("CCSCORE", TextureManager::kKind2D, 0, 0);
  CookCont* c = get_cook_cont();
  CookContDef* def = get_def();
  // The positions follow from the clock on every pass, so there is no animation state to advance.
  const CCScoreLayout l = layout(screen_layout.width, screen_layout.height, Misc::get_time() - open_time);
  if (c && def) {
    if (layer == 1) draw_frame(l, *def);
    if (layer != 2) draw_rows(layer, l, *c, *def);
    if (layer == 4 && reveal_started) draw_reveal(l, *c, *def);
    if (layer == 1) score_put(l.next_x, l.y0 + kHeight, c->round < def->round_count() ? "nextrd" : "ok");
  }
  // The rectangle moves with the slide before it is painted; the height set by Init is kept.
  next_button.set_rect(i16(l.next_x + 97), next_button.y1, i16(l.next_x + 127), next_button.y2);
  next_button.paint(layer);
  return true;
}

// The title moves sideways at a fixed height, while the board moves down at a fixed x.
void CCScoreIn::draw_frame(const CCScoreLayout& l, const CookContDef& def) {
  const i32 x0 = l.x0, Y = l.board_y;
  score_put(l.title_x, l.y0 - 32, "title");
  score_put(x0, Y, "boardLt");
  score_put(x0 + 8, Y, "board1p", i16(x0 + 631));
  score_put(x0 + 632, Y, "boardR");
  for (i32 n = 1; n <= score_columns(def); ++n) {
    const i32 cx = score_column_x(x0, n);
    score_put(cx + 20, Y + 12, ("Round" + std::to_string(n)).c_str());
    score_put(cx, Y + 5, "round");
  }
  score_put(x0 + 545, Y + 10, "total");
  score_put(x0 + 600, Y + 10, "rank");
}

void CCScoreIn::draw_rows(u8 layer, const CCScoreLayout& l, CookCont& c, const CookContDef& def) {
  const i32 x0 = l.x0;
  // In a final contest the order of the entries is the ranking; otherwise the rank is counted from
  // the totals.
  const bool final_contest = def.is_final_contest();
  for (i32 i = 0; i < score_rows(c); ++i) {
    const CookContResult& e = c.results.entries[size_t(i)];
    const i32 row_y = l.board_y + 40 + kRowStep * i;
    const bool player = e.team == -1;
    if (layer == 1) {
      score_put(x0 + 8, row_y, player ? "longboxD" : "longboxL");
      for (i32 n = 1; n <= score_columns(def); ++n)
        score_put(score_column_x(x0, n), row_y, player ? "boxDrk" : "boxLigt");
      score_put(x0 + 532, row_y, player ? "boxDrk" : "boxLigt");
      score_put(x0 + 600, row_y, player ? "shboxD" : "shboxL");
      continue;
    }
    const char* name = row_name(c, def, e);
    if (player)
      font_verdana_12_bold_outline.put_paragraph_vcentre(i16(x0 + 13), i16(row_y + 3), i16(x0 + 178), i16(row_y + 27),
                                                         name, kScoreWhite, 2, 0, 0, 0, 0, 1.0f, 1.0f, 3);
    else
      font_verdana_12_bold.put_paragraph_vcentre(i16(x0 + 13), i16(row_y + 3), i16(x0 + 178), i16(row_y + 27), name,
                                                 kScoreWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, 3);
    // Stops before the current round, whose scores draw_reveal fades in.
    for (i32 k = 1; k < c.round && k <= score_columns(def); ++k) {
      const i32 cx = score_column_x(x0, k);
      score_number(cx, row_y, cx + 62, row_y + 30, score_in_round(e, k), kScoreWhite);
    }
    const i32 r = final_contest ? i : rank_of(c, i, 0);
    score_number(x0 + 600, row_y, x0 + 632, row_y + 32, r + 1, rank_colour(r));
  }
}

void CCScoreIn::draw_reveal(const CCScoreLayout& l, CookCont& c, const CookContDef& def) {
  const i32 x0 = l.x0, cur = c.round;
  const i32 col = score_column_x(x0, cur);
  const u32 d = Misc::get_time() - reveal_start;
  // v is the row fading in and fraction how far it has come. At 2250 ms v is 1 and fraction 0.5:
  // row 0 is opaque, row 1 has alpha 127 and later rows are still invisible.
  const i32 v = i32(d / kRowMs);
  const float fraction = float(d) / float(kRowMs) - float(v);
  const bool final_contest = def.is_final_contest();
  for (i32 i = 0; i < score_rows(c); ++i) {
    const CookContResult& e = c.results.entries[size_t(i)];
    const i32 row_y = l.board_y + 40 + kRowStep * i;
    const u8 alpha = i < v ? 255 : i == v ? u8(fraction * 255.0f) : 0;
    // The round's score is coloured by the rank within the round, the total by the overall rank,
    // so one row can show two colours.
    const i32 rr = final_contest ? i : rank_of(c, i, cur);
    const i32 tr = final_contest ? i : rank_of(c, i, 0);
    if (cur >= 1 && cur <= score_columns(def))
      score_number(col, row_y, col + 62, row_y + 30, score_in_round(e, cur), rank_colour(rr, alpha));
    score_number(x0 + 532, row_y, x0 + 594, row_y + 30, e.total(), rank_colour(tr, alpha));
  }
  // Fires once when the reveal reaches a new row. v goes on growing after the last row, where the
  // inner test keeps it silent.
  if (v != last_revealed_row) {
    if (v >= 0 && v < c.results.count()) {
      const char* sound = row_sound(c, v, 1);
      // The first call tells whether this is a best row. For other rows a random draw picks
      // between the two remaining sounds.
      if (std::strcmp(sound, "SWS09") != 0) sound = row_sound(c, v, misc.random_range(0, 1));
      sound_man.play_sound(sound, 0, 0, 0);
    }
    // The limit keeps v within i16 when the board is left open for hours.
    last_revealed_row = i16(v > 32767 ? 32767 : v);
  }
}
