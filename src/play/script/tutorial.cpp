#include "play/script/tutorial.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/err.h"
#include "core/file.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/tables/ingred_res.h"
#include "game/tables/restaurant_name_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/bars/tutor_step_text.h"
#include "play/panels/menus/option_menu.h"
#include "play/script/campaign_vars.h"
#include "play/script/func_commands.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

Tutorial tutorial;

namespace {

// The campaign variables the tutorials leave behind.
constexpr const char* kTut7Vars[] = {"Tut7StartTime", "Tut7EndTime", "Tut7Performer"};
constexpr const char* kTut10Supplier = "Tut10Supplier";
constexpr const char* kTut11Chef = "Tut11ChefRecno";

// One number of a keyword's argument from `*pos`: its text runs to the next
// comma, blank, CR, LF or the end; one that is empty or does not start and
// end with a digit reads 0 and leaves the position (so later numbers of the
// line read 0 too).
i32 tutorial_number(const char* arg, size_t& pos) {
  const char* s = arg + pos;
  size_t n = 0;
  while (s[n] && s[n] != ',' && s[n] != ' ' && s[n] != '\r' && s[n] != '\n') ++n;
  if (n == 0 || !std::isdigit(u8(s[0])) || !std::isdigit(u8(s[n - 1]))) return 0;
  i64 v = 0;
  for (size_t i = 0; i < n && std::isdigit(u8(s[i])); ++i) v = std::min<i64>(v * 10 + (s[i] - '0'), 0x7fffffff);
  pos += n + (s[n] ? 1 : 0);
  return i32(v);
}

// Appends to a step's text, cut at its record.
void tutorial_append(char (&text)[TutorialStep::kTextSize], const char* add, size_t add_size) {
  size_t at = std::strlen(text);
  for (size_t i = 0; i < add_size && at + 1 < sizeof text; ++i) text[at++] = add[i];
  text[at] = 0;
}

// The message's text with runs of blanks shortened to one.
void tutorial_message_text(char (&text)[TutorialStep::kTextSize], const char* arg) {
  size_t at = 0;
  for (const char* p = arg; *p && at + 1 < sizeof text; ++p) {
    if (*p == ' ' && at > 0 && text[at - 1] == ' ') continue;
    text[at++] = *p;
  }
  text[at] = 0;
}

bool tutorial_keyword_is(const char* keyword, const char* name) {
  for (; *keyword && *name; ++keyword, ++name)
    if (std::toupper(u8(*keyword)) != *name) return false;
  return !*keyword && !*name;
}

}  // namespace

void Tutorial::init() {
  release();
  count_ = current_ = 0;
  number_ = finished_ = 0;
  start_blocked = 0;
  panel = {};
  panel_shown = 0;
  panel_layouts = 0;
  voice_played = 0;
}

void Tutorial::release() {
  steps_.clear();
  steps_.shrink_to_fit();
  option_menu.enable_save();
}

void Tutorial::stop() {
  sound_man.stop_voice();
  count_ = current_ = 0;
  number_ = 0;
  release();
}

void Tutorial::load() {
  char name[32];
  std::snprintf(name, sizeof name, "TUTORIAL\\tut%02d.res", i32(number_));
  File f;
  if (!f.open(name, 0)) err.fatal("Cannot open the tutorial file %s", name);
  const i32 size = f.size();
  std::vector<char> text(size_t(size > 0 ? size : 0));
  if (size > 0 && !f.read(text.data(), u32(size))) err.fatal("Cannot read the tutorial file %s", name);
  read_steps(text.data(), text.size());
}

// Lines of at most kMaxLine characters (the rest of a longer line is cut),
// CR LF read as a line end. "[KEYWORD]argument" lines: MESSAGE starts a
// step and text mode, later text lines join it after two line feeds;
// POSITION ends text mode and reads x, y; DIMENSION reads the width (the
// height follows the text); HINT reads four numbers. Keywords are cut to
// nine characters and compared without regard to case; a line without "]"
// is text. No more than kMaxSteps steps are read.
void Tutorial::read_steps(const char* text, size_t size) {
  steps_.assign(size_t(kFirstRoom), TutorialStep{});
  count_ = 0;
  bool text_mode = false;
  char line[kMaxLine + 1];
  size_t at = 0;
  while (at < size) {
    size_t n = 0;
    while (at < size && text[at] != '\n') {
      if (n < size_t(kMaxLine)) line[n++] = text[at];
      ++at;
    }
    if (at < size) ++at;  // the line feed
    if (n > 0 && line[n - 1] == '\r') --n;
    line[n] = 0;
    const size_t len = std::strlen(line);  // a zero byte ends the line early

    const char* close = line[0] == '[' ? std::strchr(line + 1, ']') : nullptr;
    char keyword[kKeywordSize + 1] = {};
    if (close) {
      const size_t k = std::min<size_t>(size_t(close - line - 1), kKeywordSize);
      std::memcpy(keyword, line + 1, k);
    }
    const char* arg = close ? close + 1 : line;
    TutorialStep* cur = count_ > 0 ? &steps_[size_t(count_ - 1)] : nullptr;
    size_t pos = 0;
    if (close && tutorial_keyword_is(keyword, "MESSAGE")) {
      if (count_ >= kMaxSteps) break;
      ++count_;
      if (count_ > capacity()) steps_.resize(steps_.size() + size_t(kRoomStep), TutorialStep{});
      cur = &steps_[size_t(count_ - 1)];
      *cur = TutorialStep{};
      tutorial_message_text(cur->text, arg);
      text_mode = true;
    } else if (close && tutorial_keyword_is(keyword, "POSITION")) {
      text_mode = false;
      if (!cur) continue;
      cur->x = tutorial_number(arg, pos);
      cur->y = tutorial_number(arg, pos);
    } else if (close && tutorial_keyword_is(keyword, "DIMENSION")) {
      if (!cur) continue;
      cur->width = tutorial_number(arg, pos);
      cur->height = tutorial_number(arg, pos);
      cur->height = step_height(count_ - 1, *cur);
    } else if (close && tutorial_keyword_is(keyword, "HINT")) {
      if (!cur) continue;
      for (i32& h : cur->hint) h = tutorial_number(arg, pos);
    } else if (text_mode && cur) {
      tutorial_append(cur->text, "\n\n", 2);
      tutorial_append(cur->text, line, len);
    }
  }
  current_ = 0;
}

i32 Tutorial::panel_height(const char* text, i32 width) {
  u16 lines = 0, first = 0;
  const i32 h = screen_layout.height > 0 ? screen_layout.height : kDesignHeight;
  if (font_verdana_12.loaded && width - kTextMargin > 0)
    font_verdana_12.measure_paragraph(0, 0, i16(width - kTextMargin), i16(h - 1), text, kLineGap, &lines, &first);
  return i32(lines) * (font_verdana_12.line_height + kLineGap) + kFrameHeight;
}

i32 Tutorial::step_height(i32 i, const TutorialStep& s) const {
  const i32 h = panel_height(s.text, s.width);
  return TutorIn::step_points_at_next(number_, i) ? h + TutorIn::kArrowSize : h;
}

TutorialPanelPlace Tutorial::panel_place(const TutorialStep& s, i32 w, i32 h) {
  TutorialPanelPlace p;
  p.x = s.x >= (kDesignWidth - s.width) / 2 ? w + s.x - (kDesignWidth + 1) : s.x;
  p.y = s.y >= (kDesignHeight - s.height) / 2 ? h + s.y - (kDesignHeight + 1) : s.y;
  p.width = s.width;
  p.height = s.height;
  return p;
}

void Tutorial::place_panel() {
  const TutorialStep* s = cur_step_rec();
  if (!s) return;
  panel = panel_place(*s, screen_layout.width, screen_layout.height);
  panel_shown = 1;
  tutorial_panel.restore();
  tutorial_panel.set_rect(i16(panel.x), i16(panel.y), i16(panel.width), i16(panel.height), 1);
}

void Tutorial::start(i32 n) {
  stop();
  number_ = u8(n);
  option_menu.disable_save();
  finished_ = 0;
  sys.pause_game();
  load();
  sys.pause_game();
  place_panel();
  start_setup();
  voice_played = 0;
  tutorial_panel.voice_started = 0;
}

void Tutorial::next_step() {
  if (count_ == 0 || current_ >= count_ - 1) return;
  ++current_;
  place_panel();
  if (current_ == count_ - 1) finished_ = 1;
  // Minimised and restored: the buttons are laid out for the new step.
  tutorial_panel.minimize();
  tutorial_panel.restore();
  ++panel_layouts;
  voice_played = 0;
  tutorial_panel.voice_started = 0;
}

void Tutorial::start_setup() {
  switch (number_) {
    case 1:
      city_view.wall_mode = kWallsFull;
      break;
    case 2:
    case 3:
    case 4:
    case 7:
      go_to_restaurant(kRestaurant2);
      break;
    case 6:
      go_to_restaurant(kRestaurant6);
      set_up_lent_ingredient(true);
      break;
    case 8:
      go_to_restaurant(kRestaurant8);
      break;
    case 11: {
      // A record number the panel's field cannot hold names no unit.
      const i32 recno = tutor_var_number(kTut11Chef);
      const i16 chef = recno > 0 && recno <= 0x7fff ? i16(recno) : 0;
      tutorial_panel.work.kept.tutorial_chef = chef;
      const Unit* u =
          chef > 0 && chef <= unit_array.size() && !unit_array.is_deleted(chef) ? unit_array[chef] : nullptr;
      if (const Firm* f = u ? u->get_firm() : nullptr) show_firm(*f);
      break;
    }
    default:
      break;
  }
}

// Tutorial 6's chef in the restaurant on view is lent the ingredient at the
// start and loses every held item when the tutorial is left.
void Tutorial::set_up_lent_ingredient(bool give) {
  const Firm* f = city_view.get_viewed_firm();
  const i16 staff_id = func_staff_id(kChefFirst, kChefLast);
  if (!f || staff_id <= 0) return;
  for (i32 i = 1; i <= f->unit_count(); ++i) {
    Unit* u = unit_array[f->get_unit(i)];
    const UnitStaff* s = u ? u->as_staff() : nullptr;
    if (!s || s->staff.staff_id != staff_id) continue;
    if (give) {
      if (const i16 id = ingred_res.search(kLentIngredient); id > 0)
        u->add_inventory(1, u16(id), kLentQuantity, kLentQuality, kLentPrice);
    } else {
      for (i32 k = u->inventory_count(); k >= 1; --k) u->del_inventory(k);
    }
    return;
  }
}

void Tutorial::cleanup() {
  switch (number_) {
    case 4:
      bot_menu_bar.set_game_speed(1, false);
      break;
    case 6:
      set_up_lent_ingredient(false);
      game_config.tutorial_switch = 0;
      break;
    case 7:
      for (const char* name : kTut7Vars) campaign_vars.del_value(name);
      break;
    case 10:
      campaign_vars.del_value(kTut10Supplier);
      break;
    case 11:
      campaign_vars.del_value(kTut11Chef);
      break;
    default:
      break;
  }
}

bool Tutorial::show_firm(const Firm& f) {
  city_view.enter_firm_floor(f.record_no, f.get_main_floor_index());
  mouse_cursor.set_cursor(kCursorShape);
  city_view.stop_following_unit(0);
  city_view.fly_to_building(f.record_no, false, false);
  return true;
}

bool Tutorial::go_to_restaurant(const char* name) {
  const i16 id = restaurant_name_res.search(name);
  if (id <= 0) return false;
  for (i32 i = 1; i <= firm_array.size(); ++i)
    if (const Firm* f = firm_array[i]; f && f->name_id == u16(id)) return show_firm(*f);
  return false;
}
