/*
 * Lays out and runs the bottom bar: restaurant, report, staff and build buttons, game speed,
 * storeys, walls, messages, events and the clock. init() computes group positions from the screen
 * width and creates the buttons from one table. The picture pass of draw() then decides from the
 * game's state which buttons are enabled, pushed and painted, and marks the painted ones. The
 * other passes and detect() go by those marks, so a button not drawn cannot be clicked. Clicks
 * lead to act(), which opens or closes panels, while an event's camera move is finished later by
 * update().
 */
#include "play/panels/bars/bot_bar_in.h"

#include <cstdio>
#include <cstring>

#include "api/script_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/date.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/messag_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/bars/tips_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/script/game_event_sys.h"
#include "play/script/tips_a.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/rest_pane.h"
#include "platform/math/mtk.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

BotBarIn bot_menu_bar;
BmpRes bottom_bar_res;

namespace {

using menus::kWhite;
using B = BotBarIn;

// Where a button sits: its group, its offset from the group's truncated
// position (or from the sum for the 35-pixel buttons) and from the bar's
// top.
struct Look {
  const char* up;
  const char* down;
  const char* over;
  const char* disabled;
  i8 group;
  i8 dx, dy;
  // With toggle buttons the click has already flipped `pushed` when act() reads it, so pushed
  // there means the player wants the panel open.
  u8 push_mode;  // 0 toggle, 1 press and release
  const char* tooltip;
  const char* disabled_tooltip;
};

// Indexed by button number, so the rows must stay in the order of the button constants. Several
// rows share a group and offset, such as play and stop or open, close and reopen; draw_buttons()
// paints one of such a set at a time.
constexpr Look kLooks[B::kButtons] = {
    {"advU", "advD", "advO", "advDi", 0, 0, 3, 0, "BAdvent", "BAdvD"},
    {"REPORT_U", "REPORT_D", "REPORT_O", "REPOR_DI", 1, 0, 3, 0, "BReport", nullptr},
    {"RECIPE_U", "RECIPE_D", "RECIPE_O", "RECIPEDi", 2, 0, 3, 0, "BRecipe", "BRecipeD"},
    {"MENU_U", "MENU_D", "MENU_O", "MENU_DI", 3, 0, 3, 0, "BMenu", "BMenuD"},
    {"RANT_U", "RANT_D", "RANT_O", "RANT_DI", 4, 0, 3, 0, "BRest", nullptr},
    {"CHEF_U", "CHEF_D", "CHEF_O", "CHEF_DI", 5, 0, 3, 0, "BChef", "BChefD"},
    {"CUST_U", "CUST_D", "CUST_O", "CUST_DI", 6, 0, 3, 0, "BCust", "BCustD"},
    {"tipsU", "tipsD1", "tipsO", "tipsDi", 7, 0, 3, 0, "Tips", "TipsDi"},
    {"PLAY_U", "STOP_U", "STOP_O", "STOP_DI", 8, 4, 9, 1, "BPlay", nullptr},
    {"STOP_U", "PLAY_U", "PLAY_O", "PLAY_DI", 8, 4, 9, 1, "BStop", nullptr},
    {"SPD_ON", "SPD_ON", "SPD_ON", "SPD_ON", 8, 29, 11, 0, "BSp1", nullptr},
    {"SPD_OFF", "SPD_ON", "SPD_OFF", "SPD_OFF", 8, 40, 11, 0, "BSp2", nullptr},
    {"SPD_OFF", "SPD_ON", "SPD_OFF", "SPD_OFF", 8, 51, 11, 0, "BSp3", nullptr},
    {"SPD_OFF", "SPD_ON", "SPD_OFF", "SPD_OFF", 8, 62, 11, 0, "BSp4", nullptr},
    {"FLUPU", "FLUPD", "FLUPO", "FLUPDI", 9, 2, 4, 1, "BFup", "BFupDi"},
    {"FLDOU", "FLDOD", "FLDOO", "FLDODI", 9, 2, 21, 1, "BFdown", "BFdoDi"},
    {"wallU", "wallD", "wallO", "wallDi", 9, 18, 5, 1, "WallOff", nullptr},
    {"wallNoU", "wallNoD", "wallNoO", "wallNoDi", 9, 18, 5, 1, "WallTogg", nullptr},
    {"BUILD_U", "BUILD_D", "BUILD_O", "BUILD_DI", 10, 0, 3, 0, "BBuild", "DBBuild"},
    {"INTERU", "INTERD", "INTERO", "INTERDI", 10, 0, 3, 0, "BInter", nullptr},
    {"OPEN_U", "OPEN_D", "OPEN_O", "OPEN_DI", 11, 0, 3, 1, "BOpen", "BOpenD"},
    {"CLOSEU", "CLOSED", "CLOSEO", "CLOSEDI", 11, 0, 3, 0, "BClose", nullptr},
    {"REO_U", "REO_D", "REO_O", "REO_DI", 11, 0, 3, 1, "BReo", nullptr},
    {"UPG_U", "UPG_D", "UPG_O", "UPG_DI", 12, 0, 3, 0, "BUPGRAD", "DBUPGRA"},
    {"neU", "neD", "neO", "neDi", 13, 0, 3, 1, "NewEvent", "NewEvenD"},
    {"MSG_U", "MSG_D", "MSG_O", "MSG_DI", 14, 0, 3, 0, "BMessage", "BNoMess"},
    {"OPTION_U", "OPTION_D", "OPTION_O", "OPTION_U", 15, 0, 3, 0, "BOption", nullptr},
};

// The width of each group and whether a double gap follows it.
constexpr i16 kGroupWidth[B::kGroups] = {35, 35, 35, 35, 35, 35, 35, 35, 151, 51, 35, 35, 35, 35, 35, 35};
// These gaps add up to 25 units. With the one before the first group that makes 26, the divisor in
// layout().
constexpr u8 kGapAfter[B::kGroups] = {2, 2, 1, 2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 1, 2, 1};

bool bar_build_panels_visible() {
  return building_resturant_rename_panel.is_visible() || building_resturant_building_detail_panel.is_visible() ||
         building_resturant_independent_panel.is_visible();
}

// A building for sale or an empty plot in the city shown.
bool bar_site_offered() {
  // Either is enough to make the build button useful.
  City* c = city_view.get_city();
  return building_resturant_building_detail_panel.count_offered_buildings() > 0 || (c && c->empty_space_count() > 0);
}

bool bar_tutorial_running() { return script_seam().tutorial_running(); }

Firm* bar_viewed_firm() { return city_view.get_viewed_firm(); }

void bar_close_panels() { city_view.close_interfaces(true, true, false); }

void bar_enable_if(Button2D& b, bool on) {
  if (on)
    b.enable();
  else
    b.disable();
}

}  // namespace

// Spreads the width beyond the design width over 26 equal gaps. With a gap of 4, group 0 starts at
// 4, group 1 at 4 + 35 + 2 * 4 = 47 and group 2 at 90.
BotBarIn::Layout BotBarIn::layout(i16 screen_w) {
  Layout l{};
  l.s = float(screen_w - kDesignWidth) / 26.0f;
  float acc = 0.0f;
  int spacer = 0;
  for (int g = 0; g < kGroups; ++g) {
    acc += g == 0 ? l.s : float(kGroupWidth[g - 1]) + float(kGapAfter[g - 1]) * l.s;
    l.x[g] = acc;
    // The running sum stays a float and only the stored copy is truncated, so rounding errors do
    // not add up along the bar.
    l.xi[g] = i16(acc);
    // A spacer stands in the middle of a double gap, 2 pixels left of centre: with a gap of 4 the
    // first is at 4 + 35 + 4 - 2 = 41. The table asks for nine of them, which spacer_x must be
    // able to hold.
    if (kGapAfter[g] == 2 && g + 1 < kGroups) l.spacer_x[spacer++] = i16(acc + float(kGroupWidth[g]) + l.s) - 2;
  }
  return l;
}

// The reverse of speed_of_level(). A speed not in the table, such as 0 while paused, gives level
// 0.
i32 BotBarIn::speed_level_of(i16 speed) {
  for (int i = 0; i < 4; ++i)
    if (kSpeeds[i].speed == u16(speed)) return i + 1;
  return 0;
}

bool BotBarIn::speed_of_level(i32 level, u16* speed, u8* frame_skip) {
  // On a level outside 1 to 4 the outputs stay untouched, so the caller must check the result.
  if (level < 1 || level > 4) return false;
  *speed = kSpeeds[level - 1].speed;
  *frame_skip = kSpeeds[level - 1].frame_skip;
  return true;
}

// One bit for each of the buttons speed2 to speed4, lowest first: speed 4 gives 3, which lights
// two of them. speed1 needs no bit, because its pictures are the same in each state.
u8 BotBarIn::speed_bar_bits(i16 speed) {
  switch (speed) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 3;
    default:
      return 7;
  }
}

void BotBarIn::date_line(char* out, size_t size, u32 julian_day) {
  const i32 n = i32(julian_day);
  const char* month = txt_basic.get_text("DATE", 4, Date::get_month(n));
  // The year is shown as two digits counted from 2000, so 2007 becomes `07.
  std::snprintf(out, size, "%s %d, `%02d", month, Date::get_day(n), Date::get_year(n) - 2000);
}

// Noon stays 12 and the hour after midnight shows as 0: minute 750 gives 12 PM, minute 780 gives 1
// PM and minute 30 gives 0 AM. Hours past 24 wrap, so minute 1500 gives 1 AM.
i32 BotBarIn::clock_hour(i32 minute, bool& pm) {
  i32 h = minute / 60;
  if (h > 24) h %= 24;
  pm = h >= 12;
  return h == 24 ? 0 : h > 12 ? h - 12 : h;
}

void BotBarIn::time_line(char* out, size_t size, float minute_of_day) {
  // The fraction is cut off, so the shown minute changes only once it is complete.
  const i32 minute = i32(minute_of_day);
  bool pm = false;
  const i32 shown_hour = clock_hour(minute, pm);
  std::snprintf(out, size, "%02d:%02d %s", shown_hour, minute % 60, txt_basic.get_text("AMPM", pm ? 2 : 1));
}

void BotBarIn::init() {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  bitmap_set = &bottom_bar_res;
  // The layout must come before the loop, which reads the group positions from it.
  layout_ = layout(w);
  spacing = layout_.s;
  y0 = i16(h - kHeight);
  for (int b = 0; b < kButtons; ++b) {
    const Look& k = kLooks[b];
    const i16 x = i16(layout_.xi[k.group] + k.dx);
    buttons[b].create(x, i16(y0 + k.dy), bitmap_set, k.up, k.down, k.over, k.disabled, k.push_mode, 0, 0, 1, 1, 0, 0,
                      0);
    buttons[b].set_tooltip(k.tooltip);
    // Table rows without a disabled tooltip leave the button's own setting alone.
    if (k.disabled_tooltip) buttons[b].set_disabled_tooltip(k.disabled_tooltip);
  }
  menus::take_texture(bar_texture, "botbar");
  saved_speed_level = 1;
  shown = 1;
  // No event jump is carried over from an earlier use of the bar.
  event_arrived = event_camera_pending = event_waiting_unit = 0;
}

// Gives back what init() took: the bar texture and the buttons.
void BotBarIn::deinit() {
  menus::give_back_texture(bar_texture);
  for (Button2D& b : buttons) b.destroy();
}

void BotBarIn::paint(int b, u8 layer) {
  buttons[b].paint(layer);
  // Only the picture pass sets the mark. draw() uses it to repaint the same buttons in later
  // layers and detect() to ignore the rest.
  if (layer & 1) painted[b] = 1;
}

// Puts the tutorial's limits on top of the states set so far. draw_buttons() calls it again after
// it has enabled buttons, since those calls would otherwise lift a lock. It starts by restoring
// the normal tooltips, so a finished lesson leaves no lesson text behind.
void BotBarIn::apply_tutorial_locks(const LockState& st) {
  for (int b : {restaurant, recipe, report}) buttons[b].enable();
  buttons[chef].set_disabled_tooltip("BChefD");
  buttons[menu].set_disabled_tooltip("BMenuD");
  buttons[customer].set_disabled_tooltip("BCustD");
  buttons[message].set_disabled_tooltip("BNoMess");
  buttons[adventure].set_disabled_tooltip("BAdvD");
  buttons[open].set_disabled_tooltip("BOpenD");
  buttons[upgrade].set_disabled_tooltip("DBUPGRA");
  // Locks apply only when a stage is set, the campaign is not 2 and, in campaign 1, the stage is
  // at most 5. Campaign 1 at stage 5 is locked, at stage 6 it is free.
  if (!(st.stage != 0 && st.campaign != 2 && (st.campaign != 1 || st.stage <= 5))) return;
  // Starts from everything in this list disabled; the levels below then open buttons step by step.
  for (int b : {chef, menu, restaurant, recipe, report, customer, build, adventure, message, interior, floor_up,
                floor_down, open, close, reopen})
    buttons[b].disable();
  if (st.stage < 3 || st.tutorial) {
    constexpr std::pair<int, const char*> kTutorialTips[] = {
        {adventure, "BTAdvD"},  {report, "BTReport"}, {recipe, "BTRecipe"}, {menu, "BTMenu"},
        {restaurant, "BTRest"}, {customer, "BTCust"}, {chef, "BTChef"},     {build, "BTBuild"},
        {open, "BTOpen"},       {close, "BTClose"},   {reopen, "BTReo"},    {upgrade, "BTUPGRAD"}};
    for (const auto& [b, tip] : kTutorialTips) buttons[b].set_disabled_tooltip(tip);
  }
  // During a running tutorial at level 5 the buttons disabled above stay that way.
  if (st.level == 5 && st.tutorial) return;
  if (st.level >= 1) {
    buttons[option].enable();
    // In the first lesson the interior button waits for step 12: at step 11 it is still disabled,
    // even inside a restaurant.
    if (st.game_mode && !(st.tutorial && st.level <= 1 && st.tutorial_id <= 1 && st.tutorial_step < 12))
      buttons[interior].enable();
  }
  // A button the lessons have reached that waits only for the player to go
  // inside says so, not that a later lesson opens it.
  if (st.level >= 2) {
    buttons[recipe].enable();
    if (st.game_mode)
      buttons[menu].enable();
    else
      buttons[menu].set_disabled_tooltip("BMenuD");
  }
  if (st.level >= 3) {
    buttons[restaurant].enable();
    buttons[report].enable();
    if (st.game_mode) {
      buttons[customer].enable(), buttons[chef].enable();
    } else {
      buttons[customer].set_disabled_tooltip("BCustD");
      buttons[chef].set_disabled_tooltip("BChefD");
    }
  }
  // The open, close and reopen buttons come back in three cases: lesson 3 from step 8 on, lesson
  // 6, or no lesson running and level 3 reached.
  if ((st.tutorial && st.tutorial_id == 3 && st.tutorial_step >= 8) || (!st.tutorial && st.level >= 3) ||
      (st.tutorial && st.tutorial_id == 6))
    open_state_buttons(st, false);
  // Upgrading needs level 4 and no running lesson. This comes last so that it overrides the
  // caller's enabling.
  if (st.level < 4 || st.tutorial) buttons[upgrade].disable();
  bar_enable_if(buttons[adventure], !st.tutorial);
}

// Open, close and reopen by the viewed restaurant's state.
void BotBarIn::open_state_buttons(const LockState& st, bool) {
  // Here -1 enables open, 1 close and 0 reopen. The value 2 stands for no viewed restaurant and
  // leaves the three buttons as they are.
  if (st.open_state == 2) return;
  bar_enable_if(buttons[open], st.open_state == -1);
  bar_enable_if(buttons[close], st.open_state == 1);
  bar_enable_if(buttons[reopen], st.open_state == 0);
}

void BotBarIn::draw_message_button(u8 layer, Firm* f, bool tutorial) {
  Button2D& b = buttons[message];
  // Blinks only while the viewed restaurant has messages and its change flag is set.
  const bool blink = f && f->messages.changed && f->get_message_count() > 0;
  if (blink) {
    const u32 now = Misc::get_time();
    if (!message_stamp) message_stamp = now;
    // The frame advances on elapsed time, not per draw, so the blinking does not depend on the
    // frame rate.
    if (now - message_stamp > kBlinkMs) {
      message_stamp = now;
      // The frame swings back and forth instead of wrapping: 1, 2, 3, 2, 1. The direction is
      // chosen before the step is taken, which keeps it in that range.
      if (message_frame >= 3) message_step = -1;
      if (message_frame <= 1) message_step = 1;
      message_frame = u8(message_frame + message_step);
    }
    char name[9];
    std::snprintf(name, sizeof name, "msg_%u", unsigned(message_frame));
    b.set_image(Button2D::kUp, name, kWhite);
    // Plays on the first draw of a blinking spell; message_blinking holds the state of the
    // previous draw and is updated after this test.
    if (!message_blinking) sound_man.play_music(kCueMessage);
  } else {
    b.set_image(Button2D::kUp, kLooks[message].up, kWhite);
  }
  message_blinking = blink;
  bar_enable_if(b, f && f->get_message_count() > 0);
  b.set_disabled_tooltip("BNoMess");
  // Comes after the message count test, because a running lesson must win over it.
  if (tutorial) {
    b.disable();
    b.set_disabled_tooltip("TBNoMess");
  }
  paint(message, layer);
}

// Later settings override earlier ones here, so the order matters: first the state from the game
// and the open panels, then the tutorial locks, then painting. A button has to be in its final
// state when paint() is called for it.
void BotBarIn::draw_buttons(u8 layer) {
  Firm* f = bar_viewed_firm();
  const ViewMode mode = city_view.current_mode();
  const bool game_mode = mode.is_game_mode();
  const bool tutorial = bar_tutorial_running();
  // One snapshot serves the several lock passes of this draw, so they agree with each other.
  LockState st{game.stage,
               game.campaign,
               game.tutorial_level,
               tutorial,
               script_api().tutorial_id(),
               script_api().tutorial_step(),
               game_mode,
               f ? i32(f->in_business) : 2};
  // The marks are rebuilt on each picture pass; a button left out this time stops answering
  // clicks.
  for (u8& p : painted) p = 0;
  // Play while running, stop while paused; only the enabled one shows.
  const bool running = sys.running != 0;
  bar_enable_if(buttons[play], running);
  bar_enable_if(buttons[stop], !running);
  // Each toggle shows pushed while its panel is up.
  for (int b : {recipe, customer, menu, tips, interior, restaurant, report, adventure, upgrade}) buttons[b].pop();
  // The pushed state is read from the panels, not from past clicks, so a panel closed in some
  // other way releases its button at the next draw.
  if (tips_panel.is_visible()) buttons[tips].push();
  if (food_menu_interface.is_open()) buttons[menu].push();
  if (recipe_menu_interface.is_open()) buttons[recipe].push();
  if (report_panel.is_visible()) buttons[report].push();
  if (restaurant_panel.is_open()) buttons[restaurant].push();
  if (adventure_panel.is_open()) buttons[adventure].push();
  if (message_panel.is_visible())
    buttons[message].push();
  else
    buttons[message].pop();
  if (customer_panel.is_open()) buttons[customer].push();
  if (chef_panel.is_open())
    buttons[chef].push();
  else
    buttons[chef].pop();
  if (bar_build_panels_visible())
    buttons[build].push();
  else
    buttons[build].pop();
  if (interior_panel.is_visible()) buttons[interior].push();
  if (upgrade_exterior_panel.is_visible()) buttons[upgrade].push();
  if (close_firm_panel.is_visible())
    buttons[close].push();
  else
    buttons[close].pop();
  if (option_menu.is_visible())
    buttons[option].push();
  else
    buttons[option].pop();
  int wall_button = wall;
  if (game_mode) {
    const u8 wm = city_view.wall_mode;
    bar_enable_if(buttons[no_wall], wm == 0);
    bar_enable_if(buttons[wall], wm == 2);
    // Inside a restaurant the wall mode picks one of the two buttons sharing this place. Any mode
    // other than 0 and 2 paints neither, marked by -1.
    wall_button = wm == 0 ? no_wall : wm == 2 ? wall : -1;
  } else {
    buttons[wall].disable();
    buttons[no_wall].disable();
  }
  // The city view paints build where the inside view paints interior, as both use the same spot on
  // the bar.
  if (mode.is_normal()) {
    for (int b : {interior, menu, chef, customer, open, close, reopen}) buttons[b].disable();
    apply_tutorial_locks(st);
    // Set after the locks, so the offer decides for now; the lock pass further down can still
    // disable it.
    bar_enable_if(buttons[build], bar_site_offered());
    buttons[build].set_disabled_tooltip("DBBuild");
    // Building is closed in campaign 1 during stages 1 to 16 and throughout campaign 2, whatever
    // is for sale.
    if ((game.campaign == 1 && game.stage >= 1 && game.stage <= 16) || game.campaign == 2) {
      buttons[build].disable();
      buttons[build].set_disabled_tooltip("BTBuild");
    }
    paint(build, layer);
    paint(upgrade, layer);
  } else {
    buttons[interior].enable();
    buttons[build].disable();
    // Without a viewed restaurant the upgrade button keeps the state it had.
    if (f) buttons[upgrade].enable();
    for (int b : {menu, chef, customer}) buttons[b].enable();
    apply_tutorial_locks(st);
    paint(upgrade, layer);
    paint(interior, layer);
  }
  bar_enable_if(buttons[adventure], game.stage != 0);
  // Needed again because the lines above enabled buttons that a lesson may hold back.
  apply_tutorial_locks(st);
  paint(running ? play : stop, layer);
  for (int b : {restaurant, recipe, adventure, menu, customer, chef}) paint(b, layer);
  if (!f) {
    paint(open, layer);
  } else {
    const int shown_button = st.open_state == 1 ? close : st.open_state == -1 ? open : reopen;
    // The restaurant's state is applied first and the locks after it, so a lesson can still keep
    // the shown button disabled.
    open_state_buttons(st, true);
    apply_tutorial_locks(st);
    paint(shown_button, layer);
  }
  paint(option, layer);
  paint(report, layer);
  // The speed bar: buttons 2..4 by the speed (or the paused one).
  const u8 bits = speed_bar_bits(sys.speed ? sys.speed : sys.saved_speed);
  for (int i = 0; i < 3; ++i) {
    Button2D& b = buttons[speed2 + i];
    b.set_tooltip(kLooks[speed2 + i].tooltip);
    if (bits & (1 << i))
      b.push();
    else
      b.pop();
  }
  for (int b = speed1; b <= speed4; ++b) paint(b, layer);
  draw_message_button(layer, f, tutorial);
  draw_new_event_button(layer, tutorial);
  draw_tips_button(layer, tutorial);
  // Storeys: the viewed restaurant's own, main .. main + n - 1.
  Floor* fl = f ? city_view.get_floor() : nullptr;
  bool up = false, down = false;
  if (f && f->firm_storeys > 1 && fl) {
    // With main floor index 2 and three storeys the top is 4: up works below 4 and down works
    // above 2.
    const i32 main = f->get_main_floor_index(), top = main + f->firm_storeys - 1;
    up = fl->floor_no < top;
    down = fl->floor_no > main;
  }
  // The first stage of campaign 1 keeps the player on one storey.
  if (game.campaign == 1 && game.stage == 1) up = down = false;
  bar_enable_if(buttons[floor_up], up);
  bar_enable_if(buttons[floor_down], down);
  paint(floor_up, layer);
  paint(floor_down, layer);
  if (wall_button >= 0) paint(wall_button, layer);
}

void BotBarIn::draw_new_event_button(u8 layer, bool tutorial) {
  Button2D& b = buttons[new_event];
  const bool waiting = game_event_sys.size() > 0;
  if (waiting) {
    const u32 now = Misc::get_time();
    if (!event_stamp) event_stamp = now;
    if (now - event_stamp > kBlinkMs) {
      event_stamp = now;
      // With these limits the frame just alternates between 1 and 2.
      if (event_frame >= 2) event_step = -1;
      if (event_frame <= 1) event_step = 1;
      event_frame = u8(event_frame + event_step);
    }
    char name[9];
    std::snprintf(name, sizeof name, "neD%u", unsigned(event_frame));
    b.set_image(Button2D::kUp, name, kWhite);
  } else {
    b.set_image(Button2D::kUp, kLooks[new_event].up, kWhite);
  }
  b.set_tooltip(kLooks[new_event].tooltip);
  bar_enable_if(b, waiting);
  b.set_disabled_tooltip("NewEvenD");
  if (tutorial) {
    b.disable();
    b.set_disabled_tooltip("NewEveTD");
  }
  // Only the screen layout with index 0 gets this background, and at a fixed place on the screen
  // rather than relative to the bar.
  if (screen_layout.index == 0 && (layer & 1)) view_2d.put_bitmap(596, 220, "neBg", bitmap_set, kWhite);
  paint(new_event, layer);
  // Sounds once when events start waiting. The state is recorded even during a lesson, so events
  // that arrived then do not sound when the lesson ends.
  if (waiting && !event_blinking && !tutorial) sound_man.play_music(kCueMessage);
  event_blinking = waiting;
}

namespace {

// Unit numbers start at 1. A number out of range or of a deleted unit gives null, so callers can
// treat a vanished unit like an event without one.
Unit* event_unit(const GameEvent& e) {
  if (e.unit <= 0 || e.unit > unit_array.size() || unit_array.is_deleted(e.unit)) return nullptr;
  return unit_array[e.unit];
}

}  // namespace

// Picks the event nearest to what the player sees: first one whose unit is on the shown storey of
// the viewed restaurant, then the first of that restaurant, then the first of the shown city, and
// at last simply the first in the list.
const GameEvent* BotBarIn::current_event() {
  const i32 n = game_event_sys.size();
  if (n == 0) return nullptr;
  const Firm* viewed = city_view.get_viewed_firm();
  const GameEvent *of_firm = nullptr, *of_city = nullptr;
  for (i32 i = 1; i <= n; ++i) {
    const GameEvent* e = game_event_sys[i];
    i32 city = 0, restaurant = 0;
    GameEventSys::key_place(*e, city, restaurant);
    if (viewed && restaurant == viewed->record_no) {
      // Returns at once, as nothing ranks higher. The weaker matches are only noted, and the loop
      // goes on looking.
      if (const Unit* u = event_unit(*e); u && city_view.storey > 0 && u->f.floor == u16(city_view.storey)) return e;
      if (!of_firm) of_firm = e;
    }
    if (!of_city && city != 0 && city == city_view.city) of_city = e;
  }
  return of_firm ? of_firm : of_city ? of_city : game_event_sys[1];
}

void BotBarIn::detect_new_event() {
  bar_close_panels();
  const GameEvent* current = current_event();
  if (!current) return;
  // Copied, so the event stays the same while the calls below close panels and change the view.
  const GameEvent e = *current;
  i32 city = 0, restaurant = 0;
  GameEventSys::key_place(e, city, restaurant);
  // The city must be right before a building in it is entered. Following is stopped because the
  // followed unit belongs to the old view.
  if (city && city != city_view.city) {
    city_view.set_city(city);
    city_view.stop_following_unit(0);
  }
  if (restaurant && occupier_array[restaurant]) {
    const bool game_mode = city_view.current_mode().is_game_mode();
    // Skipped when the player is already inside that restaurant, so the storey and camera are not
    // reset for nothing.
    if (!game_mode || city_view.building != restaurant) {
      city_view.enter_firm_floor(restaurant, 1);
      city_view.fly_to_building(restaurant, false, false);
    }
  }
  if (e.message) {
    const bool was_visible = message_panel.is_visible();
    bar_close_panels();
    if (!was_visible) {
      message_panel.open();
      message_panel.mode = MessagIn::kDetail;
    }
    return;
  }
  Unit* u = event_unit(e);
  if (!u) return;
  if (u->f.floor != u16(city_view.storey)) {
    // The unit's storey among its restaurant's own.
    if (Firm* f = u->get_firm()) {
      const i32 main = f->get_main_floor_index();
      for (i32 i = main; i < main + f->firm_storeys; ++i) {
        // The unit stores the record number of its floor while enter_firm_floor() takes a storey
        // number, so the restaurant's storeys are searched for the matching record.
        if (f->get_floor_recno(i) != u->f.floor) continue;
        const Floor* fl = floor_array[u->f.floor];
        if (!fl) break;
        city_view.enter_firm_floor(f->record_no, fl->floor_no);
        // The move starts from the camera in place after entering and ends at that same camera
        // brought within its limits.
        const Camera3D from = city_view.installed_camera();
        Camera3D to = from;
        city_view.limit_camera(to);
        if (city_view.cam_man) city_view.cam_man->start_move(from, to);
        break;
      }
    }
  }
  // The camera cannot go to the unit yet, since a move may be under way; update() takes over once
  // it stands still.
  event_camera_pending = 1;
}

void BotBarIn::draw_tips_button(u8 layer, bool tutorial) {
  Button2D& b = buttons[tips];
  // An unread tip changes only the idle picture. Whether the button can be clicked depends on
  // has_live_tip().
  b.set_image(Button2D::kUp, tips_a.latest_unread() ? "tipsD2" : kLooks[tips].up, kWhite);
  b.set_tooltip(kLooks[tips].tooltip);
  bar_enable_if(b, !tutorial && has_live_tip());
  b.set_disabled_tooltip(tutorial ? "TBNoMess" : "TipsDi");
  paint(tips, layer);
}

// The array's size also counts deleted entries, so a size above 0 does not prove that a tip is
// left.
bool BotBarIn::has_live_tip() {
  for (i32 i = 1; i <= tips_a.size(); ++i)
    if (!tips_a.is_deleted(i)) return true;
  return false;
}

void BotBarIn::draw_clock() {
  const i16 x = layout_.xi[8];
  char line[96];
  auto centred = [&](i16 y, const char* text) {
    // Centres the text in a strip 72 pixels wide that begins 75 pixels into the group: a text 52
    // wide starts at 75 + 10 = 85.
    const i16 tw = font_verdana_10.text_width(text);
    font_verdana_10.put(i16(x + 75 + (72 - tw) / 2), y, text, kWhite);
  };
  date_line(line, sizeof line, game_clock.day);
  centred(i16(y0 + 7), line);
  time_line(line, sizeof line, game_clock.minute_of_day());
  centred(i16(y0 + 19), line);
}

// The picture pass has to come first, as it settles which buttons the other passes repaint.
void BotBarIn::draw(u8 layer) {
  if (!shown) return;
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  if (layer & 1) {
    view_2d.put_bitmap(0, y0, "bh", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(w - 1), i16(h - 1));
    view_2d.put_bitmap(0, y0, "bh_l", bitmap_set, kWhite);
    view_2d.put_bitmap(i16(w - 5), y0, "bh_r", bitmap_set, kWhite);
    for (i16 sx : layout_.spacer_x) view_2d.put_bitmap(sx, y0, "spacer", bitmap_set, kWhite);
    view_2d.put_bitmap(layout_.xi[8], y0, "bgcenter", bitmap_set, kWhite);
    view_2d.put_bitmap(layout_.xi[9], i16(y0 + 2), "wallBg", bitmap_set, kWhite);
    draw_buttons(layer);
    return;
  }
  for (int b = 0; b < kButtons; ++b)
    if (painted[b]) buttons[b].paint(layer);
  if (layer & 4) draw_clock();
}

void BotBarIn::open_restaurant(Firm& f, bool reopen_it) {
  // The restaurant counts as open at once, before the panel appears, so the next draw already
  // shows the close button.
  f.in_business = 1;
  bar_close_panels();
  // Drops a pending event jump, which would otherwise move the camera away from the opening.
  event_arrived = event_camera_pending = event_waiting_unit = 0;
  close_firm_panel.open(reopen_it ? 2 : 1);
  if (message_panel.is_visible()) message_panel.close_and_stamp();
  sound_man.play_music(reopen_it ? kCueReopen : kCueGrandOpening);
}

// Leaves the business state alone and only brings up the closing panel in mode 0.
void BotBarIn::close_restaurant() {
  bar_close_panels();
  event_arrived = event_camera_pending = event_waiting_unit = 0;
  // A second click on the pushed button only closes.
  if (buttons[close].pushed) close_firm_panel.open(0);
}

// Carries out a click that detect() has found, and returns true to say it was used up.
bool BotBarIn::act(int b) {
  switch (b) {
    case speed1:
    case speed2:
    case speed3:
    case speed4:
      set_game_speed(b - speed1 + 1, false);
      return true;
    case play:
    case stop:
      // Level 0 switches between pause and running, so play and stop can share one call.
      set_game_speed(0, false);
      return true;
    case option:
      if (buttons[option].pushed) {
        // During a lesson the other panels stay open behind the option menu.
        if (!bar_tutorial_running()) bar_close_panels();
        option_menu.load_bitmaps();
        option_menu.show();
      } else {
        option_menu.hide();
      }
      return true;
    case floor_up:
    case floor_down: {
      Floor* fl = city_view.get_floor();
      if (!fl) return true;
      // There is no range check here; draw_buttons() disables the button at the top and bottom
      // storeys.
      city_view.enter_firm_floor(city_view.building, fl->floor_no + (b == floor_up ? 1 : -1));
      const Camera3D from = city_view.installed_camera();
      Camera3D to = from;
      city_view.limit_camera(to);
      if (city_view.cam_man) city_view.cam_man->start_move(from, to);
      return true;
    }
    case report:
      // The click flipped the button: pushed opens the window, a second
      // click only closes.
      bar_close_panels();
      if (buttons[report].pushed) {
        report_panel.build_firm_list();
        report_panel.open();
      }
      return true;
    case build:
      bar_close_panels();
      if (buttons[build].pushed) {
        BuilBdIn& site = building_resturant_building_detail_panel;
        site.cancel_location_pick();
        // A location pick left from an earlier visit is cancelled and the selection emptied before
        // the panel opens.
        site.clear_selection();
        site.open();
        building_resturant_independent_panel.rebuilt_firm = 0;
        building_resturant_rename_panel.rebuilt_firm = 0;
        // The city map opens beside the sites, by owner with the opponents'
        // restaurants.
        mini_map.open_city_map();
        mini_map.set_colour_mode(0);
        mini_map.set_filter(2);
        mini_map.refresh();
        mini_map.show();
      } else {
        mini_map.refresh();
      }
      return true;
    case chef:
      // Pushed by the click: the panel was closed.
      if (buttons[chef].pushed) {
        bar_close_panels();
        chef_panel.select_staff();
        chef_panel.open();
      } else {
        chef_panel.close_and_stamp();
      }
      return true;
    case menu:
      // Pushed by the click: the designer was closed; a second click closes.
      if (buttons[menu].pushed) {
        bar_close_panels();
        // Without a viewed restaurant there is no menu to edit, so the click only closes panels.
        if (Firm* f = bar_viewed_firm()) {
          food_menu_interface.set_menu(f->food_menu_recno);
          food_menu_interface.set_open_flag();
          food_menu_interface.open();
        }
      } else {
        bar_close_panels();
      }
      return true;
    case recipe:
      // Pushed by the click: the book was closed; a second click closes.
      bar_close_panels();
      if (buttons[recipe].pushed) {
        recipe_menu_interface.open_for_selected_firm();
        recipe_menu_interface.set_open_flag();
      }
      return true;
    case interior:
      bar_close_panels();
      if (bar_viewed_firm()) {
        // The panel opens for the kind of room being viewed, or for the open storey when no room
        // is set.
        const Room* r = city_view.room ? room_array[city_view.room] : nullptr;
        interior_panel.open(r ? r->kind : InterIn::kOpenStorey);
        interior_panel.show_panel();
      }
      return true;
    case restaurant:
      // A second click only closes.
      if (restaurant_panel.is_open()) {
        bar_close_panels();
        return true;
      }
      bar_close_panels();
      restaurant_panel.open_for_city_view();
      return true;
    case upgrade:
      // Pushed by the click: the panel was closed; a second click closes.
      bar_close_panels();
      if (buttons[upgrade].pushed) upgrade_exterior_panel.open_for_viewed_firm();
      return true;
    case customer:
      // Pushed by the click: the panel was closed; a second click closes.
      bar_close_panels();
      if (buttons[customer].pushed) {
        customer_panel.load_bitmaps();
        customer_panel.set_open_flag();
        customer_panel.open_with_list();
      }
      return true;
    case message: {
      // Closing every panel hides the log and stamps its close time.
      const bool was_visible = message_panel.is_visible();
      bar_close_panels();
      if (!was_visible) message_panel.open();
      return true;
    }
    case tips:
      // Pushed by the click: the panel was closed; a second click closes.
      bar_close_panels();
      if (buttons[tips].pushed) tips_panel.open();
      return true;
    case adventure: {
      // A second click only closes.
      const bool was_open = adventure_panel.is_open();
      city_view.close_interfaces(false, false, false);
      if (!was_open) {
        adventure_panel.load();
        adventure_panel.set_open_flag();
      }
      return true;
    }
    default:
      // Every button of the bar has its case; closing the panels is the
      // harmless answer to any other.
      bar_close_panels();
      return true;
  }
}

// Returns true when the click or key is used up. Buttons are asked in a fixed order and the first
// to fire ends the search, except for the wall buttons.
bool BotBarIn::detect() {
  if (!shown) return false;
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  const bool in_bar = mouse.click_count_in_area(0, h - kHeight, w - 1, h - 1, 2) != 0;
  // The painted test comes first, so a button hidden behind another at the same place is not even
  // asked.
  auto fires = [&](int b) { return painted[b] && buttons[b].detect() != 0; };
  if (Firm* f = bar_viewed_firm()) {
    if (fires(open)) {
      open_restaurant(*f, false);
      return true;
    }
    if (fires(reopen)) {
      open_restaurant(*f, true);
      return true;
    }
    if (fires(close)) {
      close_restaurant();
      return true;
    }
    const bool to_walls = fires(wall);
    if (to_walls || fires(no_wall)) {
      // Each wall button switches to the other's mode: wall is shown in mode 2 and sets 0, no_wall
      // is shown in mode 0 and sets 2. The view has to be refreshed to show it.
      city_view.wall_mode = to_walls ? 0 : 2;
      city_view.refresh(1);
      city_view.release_upgrade_actors();
    }
  }
  for (int b : {adventure, report, restaurant, message}) {
    // The message button answers only inside a restaurant. It is also the only one here given key
    // code 13, the Enter key.
    if (b == message && !city_view.current_mode().is_game_mode()) continue;
    if (painted[b] && buttons[b].detect(b == message ? 13 : 0)) return act(b);
  }
  // Enter is used up here even if the message button did not take it, so the buttons below are not
  // asked.
  if (mouse.key_char == 13) return true;
  if (fires(new_event)) {
    detect_new_event();
    return true;
  }
  for (int b : {speed1, speed2, speed3, speed4, play, stop, recipe, menu, chef, tips, option, customer, build, interior,
                floor_up, floor_down, upgrade})
    if (fires(b)) return act(b);
  // A click on the bar between buttons still counts as used, so it does not reach what lies behind
  // the bar.
  return in_bar;
}

// Finishes in two stages what detect_new_event() began: aim the camera at the event's unit, then
// wait for the unit's actor. Neither stage runs while the camera moves or outside a restaurant.
void BotBarIn::update() {
  const bool still = !(city_view.cam_man && city_view.cam_man->is_moving());
  if (!still || !city_view.current_mode().is_game_mode()) return;
  if (event_camera_pending) {
    // The camera's target goes to the event's unit on the shown storey.
    event_camera_pending = 0;
    // The event is looked up again instead of being remembered, as it may have gone since the
    // click.
    const GameEvent* e = current_event();
    Unit* u = e ? event_unit(*e) : nullptr;
    const Floor* fl = city_view.get_floor();
    if (u && fl) {
      D3DMATRIX m;
      std::memcpy(&m, fl->world_matrix, sizeof m);
      D3DVECTOR p{u->f.pos_x, u->f.pos_y, u->f.pos_z};
      // The unit's position is relative to its floor, so the floor's matrix turns it into world
      // coordinates for the camera.
      point_transform(p, m);
      Camera3D camera = city_view.installed_camera();
      camera.x = p.x, camera.y = p.y, camera.z = p.z;
      city_view.place_camera(camera, true);
      // Set only when a unit was found. The pending flag is already cleared by then, so a missing
      // unit ends the jump without another try.
      event_waiting_unit = 1;
    }
  }
  if (event_waiting_unit) {
    const GameEvent* e = current_event();
    if (!e) {
      event_waiting_unit = 0;
    } else if (const Unit* u = event_unit(*e); u && u->f.actor) {
      event_waiting_unit = 0;
      // Arrival is reported only when the game is not paused; the waiting ends in both cases.
      event_arrived = sys.speed != 0 ? 1 : 0;
    }
  }
}

void BotBarIn::close_build_panels() {
  // Each close stamps the panel's close time.
  if (building_resturant_rename_panel.is_visible()) {
    building_resturant_rename_panel.close();
  } else if (building_resturant_building_detail_panel.is_visible()) {
    building_resturant_building_detail_panel.close();
  } else if (building_resturant_independent_panel.is_visible()) {
    building_resturant_independent_panel.close();
  }
  // Runs even when none of the three panels was open, so no location pick stays active.
  building_resturant_building_detail_panel.cancel_location_pick();
}

// Levels 1 to 4 set a speed and level 0 toggles the pause. With force_pause a game that is already
// paused stays paused instead of resuming.
void BotBarIn::set_game_speed(i32 level, bool force_pause) {
  // An open option menu blocks changes of speed, including pause and resume.
  if (option_menu.is_visible()) return;
  for (int i = 1; i <= 4; ++i) {
    Button2D& b = buttons[speed1 + i - 1];
    // The buttons fill up like a bar: level 3 pushes the first three, while level 0 leaves only
    // the first pushed.
    if (i <= level || (level == 0 && i == 1))
      b.push();
    else
      b.pop();
  }
  u16 speed = 0;
  u8 skip = 0;
  if (speed_of_level(level, &speed, &skip)) {
    sys.set_speed(speed, i8(skip));
  } else if (level == 0) {
    if (sys.running)
      sys.pause_game();
    else if (!force_pause)
      sys.resume_game();
  } else {
    return;
  }
  // Sounds go on only when the game runs at speed 1. Faster play and pause both stop them.
  if (!(sys.running && sys.speed == 1)) sound_man.stop_all(false, false);
}
