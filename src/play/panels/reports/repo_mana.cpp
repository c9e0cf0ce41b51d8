/*
 * Runs the frame of the management page: it creates and destroys the controls, switches sections,
 * and passes input and drawing to the methods of the current one. The member `section` steers
 * nearly all of it, in open, click_tab, update, HandleInput and the two draw dispatchers. Init
 * comes first and Release undoes it; in between, prepare and open show the page and close hides
 * it. update also works while the page is hidden, because that is when the texture is given back.
 * The company pointer is borrowed from the group array and read again by prepare, update and Draw.
 */
#include "play/panels/reports/repo_mana.h"

#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana_uniforms.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

RepoMana report_management_panel;
BmpRes report_management_res;

namespace {

using menus::kBlack;
using menus::kWhite;

// The media ticks are game state every restaurant's day closing reads;
// they outlive the page so a change of display mode keeps them.
bool mana_media_ticks[RepoMana::kMedia] = {true, true, true, true};

struct ManaTabLook {
  const char *up, *down, *over, *disabled, *tooltip;
};
// Indexed by the Section values, so the entries have to stay in the order of that enum.
constexpr ManaTabLook kManaTabs[RepoMana::kSections] = {
    {"policyU", "policyD", "policyO", "policyDi", "RePolicy"},
    {"trainU", "trainD", "trainO", "trainDi", "ReTrain"},
    {"unifU", "unifD", "unifO", "unifDi", "ReUnif"},
    {"advertU", "advertD", "advertO", "advertDi", "ReAdvert"},
    {"rcrshU", "rcrshD", "rcrshO", "rcrshDi", "ReRcrsh"},
    {"loanU", "loanD", "loanO", "loanDi", "ReLoan"},
};

// While the tutorial runs with the option menu open, the page neither draws nor takes input.
bool mana_blocked_by_pause() { return script_seam().tutorial_running() && option_menu.is_visible(); }

}  // namespace

bool RepoMana::blocked_by_pause() { return mana_blocked_by_pause(); }

// ---- the media ---------------------------------------------------------------------

bool RepoMana::medium_ticked(i32 medium) { return medium >= 1 && medium <= kMedia && mana_media_ticks[medium - 1]; }

// Media count from 1 and the array from 0; a number outside 1 to kMedia is ignored. The button is
// not touched here: Init reads the array for its starting state.
void RepoMana::set_medium(i32 medium, bool ticked) {
  if (medium >= 1 && medium <= kMedia) mana_media_ticks[medium - 1] = ticked;
}

// ---- life ------------------------------------------------------------------------------

i16 RepoMana::x0() const { return i16((screen_layout.width - RepoIn::kWidth) / 2); }
// Both origins follow the current screen size at each call, while the controls Init places get the
// coordinates of that moment. A change of screen size therefore needs a new Init.
i16 RepoMana::y0() const { return i16((screen_layout.height - RepoIn::kHeight) / 2); }

bool RepoMana::research_shown() { return game.campaign_stage_at_least_3(); }

bool RepoMana::Init() {
  bitmaps = &report_management_res;
  // Drops the pointer without giving the texture back, so a page that still holds one has to go
  // through Release first.
  texture = nullptr;
  section = policy;
  Panel2D::hide();
  remembered_kind = remembered_position = remembered_franchise = 0;
  franchise_rows.clear();
  independent_rows.clear();
  research_rows.reset();
  research_row_count = 0;
  covered = built_franchise_slots = built_firm_count = 0;
  renaming = 0;
  hidden_at = 0;
  company = nullptr;
  const i16 ox = x0(), oy = y0();
  for (int t = 0; t < kSections; ++t) {
    const ManaTabLook& l = kManaTabs[t];
    // Created at 0, 0 because layout_tabs sets the real place on every draw.
    tabs[t].create(0, 0, bitmaps, l.up, l.down, l.over, l.disabled, 0, 0, 0, 1, 1, 0, 0, 0);
    tabs[t].set_tooltip(l.tooltip);
  }
  // Policy.
  name_box.create(i16(ox + 104), i16(oy + 106), i16(ox + 280), "", 64, &font_verdana_10_bold, kBlack, 1, 2, 0, 1, 0);
  rename_button.create(i16(ox + 312), i16(oy + 104), bitmaps, "renameU", "renameD", "renameO", nullptr, 1, 0, 0, 1, 1,
                       0, 0, 0);
  rename_button.set_tooltip("ReMaRena");
  struct HourLook {
    i16 y;
    bool up;
    const char* tooltip;
  };
  // In HourStep order, plus before minus for opening, closing and last order, since the index of a
  // button is its step.
  constexpr HourLook kHourLooks[6] = {{136, true, "OpenHouP"},  {152, false, "OpenHouM"}, {176, true, "ClosHouP"},
                                      {192, false, "ClosHouM"}, {216, true, "LastHouP"},  {232, false, "LastHouM"}};
  for (int i = 0; i < 6; ++i) {
    const HourLook& l = kHourLooks[i];
    hour_buttons[i].create(i16(ox + 267), i16(oy + l.y), bitmaps, l.up ? "plusU" : "minorU", l.up ? "plusD" : "minorD",
                           l.up ? "plusO" : "minorO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    hour_buttons[i].set_tooltip(l.tooltip);
  }
  for (Button2D* b : {&share_on, &share_off}) {
    b->create(i16(ox + (b == &share_on ? 300 : 350)), i16(oy + 270), bitmaps, "radioU", "radioD", "radioO", nullptr, 0,
              0, 0, 1, 1, 0, 0, 0);
    b->set_tooltip("CustShar");
  }
  // Advertising media.
  for (i32 m = 0; m < kMedia; ++m)
    media[m].create(i16(ox + 391 + 64 * m), i16(oy + 127), bitmaps, nullptr, "check", nullptr, nullptr, 0,
                    mana_media_ticks[m] ? 1 : 0, 0, 1, 1, 0, 0, 0);
  // Loan.
  struct LoanLook {
    Button2D* b;
    i16 x, y;
    const char *up, *down, *over, *tooltip;
    u8 push_mode;
  };
  const LoanLook loan_looks[6] = {
      {&borrow_up, 288, 269, "plusU", "plusD", "plusO", "BorrowP", 1},
      {&borrow_down, 288, 286, "minorU", "minorD", "minorO", "BorowM", 1},
      {&borrow_ok, 304, 272, "okU", "okD", "okO", nullptr, 1},
      {&repay_up, 288, 309, "plusU", "plusD", "plusO", "RepayP", 1},
      {&repay_down, 288, 326, "minorU", "minorD", "minorO", "RepayM", 1},
      {&repay_ok, 304, 312, "okU", "okD", "okO", nullptr, 1},
  };
  for (const LoanLook& l : loan_looks) {
    l.b->create(i16(ox + l.x), i16(oy + l.y), bitmaps, l.up, l.down, l.over, nullptr, l.push_mode, 0, 0, 1, 1, 0, 0, 0);
    // The two OK buttons have no tooltip and pass null.
    if (l.tooltip) l.b->set_tooltip(l.tooltip);
  }
  // The lists' bars.
  struct BarLook {
    ScrollBar2D* bar;
    i16 y1;
  };
  // Both bars end at 336, which fits whole rows of 16 pixels: from 112 there are 224 pixels for 14
  // training rows, and from 144 there are 192 for 12 advertising rows.
  for (const BarLook& l : {BarLook{&training_scroll, kTrainingTop}, BarLook{&advert_scroll, kAdvertTop}}) {
    l.bar->create(i16(ox + 595), i16(oy + l.y1), i16(ox + 604), i16(oy + 336), 2, draw_scroll_bar, 0, 1, 1);
    l.bar->set_range(0, 1, 0);
    l.bar->set_view_rect(i16(ox + 80), i16(oy + l.y1), i16(ox + 592), i16(oy + 336));
    l.bar->enable_wheel();
  }
  training_row_count = advert_row_count = 0;
  make_previews();
  return true;
}

// The company is only borrowed, so its pointer is just cleared. The media ticks are left alone on
// purpose of their lifetime: they belong to the game state, not to the page.
bool RepoMana::Release() {
  free_previews();
  franchise_rows.clear();
  independent_rows.clear();
  research_rows.reset();
  research_row_count = 0;
  research_scroll.destroy();
  bitmaps = nullptr;
  menus::give_back_texture(texture);
  for (Button2D& t : tabs) t.destroy();
  for (Button2D& b : hour_buttons) b.destroy();
  for (Button2D& b : media) b.destroy();
  for (Button2D* b :
       {&rename_button, &share_on, &share_off, &borrow_up, &borrow_down, &borrow_ok, &repay_up, &repay_down, &repay_ok})
    b->destroy();
  name_box.destroy();
  training_scroll.destroy();
  advert_scroll.destroy();
  company = nullptr;
  renaming = 0;
  return true;
}

// Reads the group anew instead of trusting an old pointer. The result is null when entry 1 is
// empty or is no player group, so users of `company` have to check it.
void RepoMana::take_company() {
  Group* g = group_array[1];
  company = g ? g->as_player_group() : nullptr;
}

void RepoMana::prepare() {
  take_company();
  menus::take_texture(texture, "REPOMANA");
  remembered_kind = -1;
}

void RepoMana::open() {
  Panel2D::show();
  // The section survives a close, so it can still be research when that tab is no longer shown;
  // the loan takes its place.
  if (!research_shown() && section == research) section = loan;
  switch (section) {
    case policy:
      report_panel.set_list_mode(1);
      break;
    case uniforms:
      report_panel.set_list_mode(0);
      break;
    case training:
    case advertising:
      // The company may have changed while the page was hidden, so the rows are built again at
      // each opening.
      rebuild_rows();
      break;
    case research:
      build_research_rows();
      break;
    default:
      break;
  }
  // Zero stands for no restaurant, so update sees a difference and refreshes the figures again
  // once the uniforms show a restaurant.
  previewed = 0;
  prepare_previews();
  refresh_previews();
}

void RepoMana::close() {
  // Only a page that is really showing starts the hold time; closing it twice does not prolong it.
  if (visible) hidden_at = Misc::get_time();
  if (name_box.focused) name_box.kill_focus();
  renaming = 0;
  clear_previews();
  Panel2D::hide();
}

// ---- the update --------------------------------------------------------------------------

void RepoMana::update() {
  take_company();
  // The texture is kept for ten seconds after closing, so a quick return still finds it. Hidden at
  // 5000, it goes at the first update after 15000. A hidden_at of 0 means nothing is waiting.
  if (!visible && hidden_at && Misc::get_time() - hidden_at > kTextureHoldMs) {
    menus::give_back_texture(texture);
    hidden_at = 0;
  }
  for (i16 t = 0; t < kSections; ++t) {
    // Set on every update, so a tab's picture follows `section` whatever way that was changed,
    // such as the fallback in open.
    if (t == section)
      tabs[t].push();
    else
      tabs[t].pop();
  }
  // The two lists cover overlapping parts of the window, so only the bar of the current section
  // may be live.
  if (section == training)
    training_scroll.enable();
  else
    training_scroll.disable();
  if (section == advertising)
    advert_scroll.enable();
  else
    advert_scroll.disable();
  if (section != advertising)
    for (Button2D& b : media) b.disable();
  // Checked in every section and also while hidden, so the rows do not outlast a change in the
  // company's restaurants.
  if (company && rows_stale()) rebuild_rows();
  // Comes after the rebuild so that sliders of rows just built are switched off too.
  if (section != training && section != advertising) disable_sliders();
  if (visible && section == policy) {
    if (rename_allowed())
      rename_button.enable();
    else
      rename_button.disable();
  }
  if (visible && section == uniforms) {
    if (report_panel.kind != RepoIn::restaurant_kind) {
      // Clears the figures once when the selection stops being a single restaurant; previewed at 0
      // keeps later updates from repeating it.
      if (previewed != 0) clear_previews(), previewed = 0;
    } else if (previewed != report_panel.position) {
      // Going from restaurant 3 to 5 refreshes the figures once; then previewed is 5 and the
      // following updates leave them alone.
      prepare_previews();
      refresh_previews();
      previewed = report_panel.position;
    }
  }
}

// ---- input ---------------------------------------------------------------------------------

void RepoMana::click_tab(i16 to) {
  // A click on the current tab changes nothing, so rows are not rebuilt and a rename in progress
  // goes on; HandleInput still counts it as handled.
  if (to == section) return;
  section = to;
  if (name_box.focused) name_box.kill_focus();
  renaming = 0;
  switch (to) {
    case policy:
      report_panel.set_list_mode(1);
      return;
    case training:
    case advertising:
      rebuild_rows();
      // The budget sections, research and the loan do not work on the window's selection, so its
      // list is closed; policy and uniforms set its mode instead.
      report_panel.list_open = 0;
      return;
    case uniforms:
      report_panel.set_list_mode(0);
      return;
    case research:
      build_research_rows();
      report_panel.list_open = 0;
      return;
    default:  // loan
      report_panel.list_open = 0;
      return;
  }
}

// The tabs come first, then the window's open list, then the section's controls and last the rows.
// The first to react ends the search, so this order decides who gets a click where areas overlap.
bool RepoMana::HandleInput(u8) {
  if (!visible || mana_blocked_by_pause()) return false;
  for (i16 t = 0; t < kSections; ++t) {
    // The hidden tab must not react at the place where it was last laid out.
    if (t == research && !research_shown()) continue;
    if (tabs[t].detect() == 0) continue;
    click_tab(t);
    return true;
  }
  // The window's restaurant list lies over the page: what is under it is
  // the list's.
  const i16 ox = x0(), oy = y0();
  if (report_panel.list_open && mouse.in_area(ox + 424, oy + 40, ox + 608, oy + 360)) return false;
  if (policy_input() || training_input() || uniforms_input() || advert_input() || research_input() || loan_input())
    return true;
  return franchise_rows_input() || independent_rows_input();
}

// ---- drawing ----------------------------------------------------------------------------------

void RepoMana::layout_tabs(u8 layer) {
  // Tabs stand 40 pixels apart from 184, and a hidden research tab leaves no gap: the loan tab is
  // at 384 with it and at 344 without.
  const bool research_tab = research_shown();
  i16 x = 184;
  for (i16 t = 0; t < kSections; ++t) {
    Button2D& b = tabs[t];
    if (t == research && !research_tab) {
      b.hide();
      continue;
    }
    // Brings the research tab back once the campaign has reached its stage.
    if (!b.is_visible()) b.show();
    b.set_rect(i16(x0() + x), i16(y0() + 24), -1, -1);
    b.paint(layer);
    x = i16(x + 40);
  }
}

void RepoMana::section_back() {
  switch (section) {
    case policy:
      draw_policy_back();
      break;
    case training:
      draw_training_back();
      break;
    case advertising:
      draw_advert_back();
      break;
    case research:
      draw_research_back();
      break;
    case loan:
      draw_loan_back();
      break;
    default:
      draw_uniforms_back();
      break;
  }
  if (section != training && section != advertising) disable_sliders();
}

void RepoMana::section_text() {
  switch (section) {
    case policy:
      draw_policy_text();
      return;
    case training:
      draw_training_text();
      return;
    case advertising:
      draw_advert_text();
      return;
    case research:
      draw_research_text();
      return;
    case loan:
      draw_loan_text();
      return;
    default:
      draw_uniforms_text();
      return;
  }
}

// Each call paints one layer: bit 2 is tested first, then 1, then 4. The backs go with layer 1 and
// the texts with 4, while the tabs are painted on every one.
bool RepoMana::Draw(u8 layer) {
  if (!visible || mana_blocked_by_pause()) return false;
  take_company();
  const i16 ox = x0(), oy = y0();
  if (layer & 2) {
    if (section == loan) view_2d.put_line(i16(ox + 336), i16(oy + 104), i16(ox + 336), i16(oy + 364), kWhite, kWhite);
  } else if (layer & 1) {
    section_back();
  } else if (layer & 4) {
    section_text();
  }
  layout_tabs(layer);
  return true;
}

// ---- the painters -------------------------------------------------------------------------------

bool RepoMana::draw_scroll_bar(ScrollBar2D* bar, u8 layer) {
  // Being static, the painter has no page to ask for its bitmaps and uses the global set.
  return draw_vscroll_bar(VScrollForm::management, &report_management_res, *bar, layer);
}

// The filled part of the gauge up to the position; the track is the
// section's.
bool RepoMana::draw_slider(Slider2D* s, u8 layer) {
  if (!(layer & 1)) return true;
  const i32 p = s->pos;
  // The right edge passed is p - 1, so position 1 gives 0 and position 40 gives 39. Position 0
  // would give -1, so nothing is painted for it.
  if (p > 0)
    view_2d.put_bitmap(i16(s->x1 + 1), i16(s->y1 + 2), "tGuage1", &report_management_res, kWhite, 0, 0, 0, 0, 0,
                       i16(p - 1), 7);
  return true;
}
