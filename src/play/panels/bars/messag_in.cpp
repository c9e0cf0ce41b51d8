// The message log: its two lists over the restaurant's messages, the
// read marks, the month browsing and its drawing.
#include "play/panels/bars/messag_in.h"

#include <algorithm>
#include <cstdio>

#include "api/city_panels.h"
#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "game/tables/message_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/vscroll_bar.h"
#include "play/script/game_event_sys.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"

// Shows the viewed player firm's messages in two forms, a list for one day and a detail page that
// steps through all of them. Draw does the bookkeeping: it refreshes both lists, `recent` over all
// days and `rows` for list_date, marks a message read once it has been on show long enough, and
// then paints the current mode. HandleInput and list_input change just the mode, position or date
// and clear lists_valid where the next Draw has to rebuild. Both lists hold message numbers rather
// than pointers, so a record freed meanwhile is found as null when it is looked up.
MessagIn message_panel;
BmpRes message_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

constexpr i16 kRowHeight = 40;
// Matches the rectangle draw_list gives a row, columns W - 315 to W - 40.
constexpr i16 kRowWidth = 276;

void msg_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &message_panel_res, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

// While this holds the log is neither drawn nor open to input.
bool msg_blocked() { return script_seam().tutorial_running() && option_menu.is_visible(); }

// Numbers count from 1; 0 is the filler fill_numbers writes. The result may also be null for a
// freed record, so callers test it.
Message* msg_record(i16 number) { return number > 0 ? message_array[number] : nullptr; }

// Null for an unknown message type; the drawing code then leaves the title out.
const char* msg_title(const Message& m) { return message_res.has_id(m.type) ? message_res[m.type].title : nullptr; }

u32 msg_today() { return game_clock.day; }

}  // namespace

// Null for a firm with an AI group as well as for none. The two list builders then return early
// and keep what they had.
Firm* MessagIn::viewed_player_firm() {
  Firm* f = city_view.get_viewed_firm();
  return f && !f->get_ai_group() ? f : nullptr;
}

bool MessagIn::Init() {
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  // Anchored to the lower right corner, with both ends inclusive: on a 1024 by 768 screen it
  // covers 664 to 1023 and 478 to 729, which is the 360 by 252 set below.
  x1 = i16(W - 360), y1 = i16(H - 290), x2 = i16(W - 1), y2 = i16(H - 39);
  w = 360, h = 252;
  bmp_res = &message_panel_res;
  texture = nullptr;
  close_time = 0;
  recent.clear();
  rows.reset();
  recent_count = row_count = 0;
  current = 0;
  BmpRes* s = bmp_res;
  button_close.create(i16(W - 25), i16(H - 290), s, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_close.set_tooltip("CloseInt");
  button_go.create(i16(W - 41), i16(H - 79), s, "confirmo", "confirmd", "confirmh", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_go.set_tooltip("MessGo");
  // Shares its place with the detail button that follows. The drawing of each mode shows one and
  // hides the other, so a click there reaches a single button.
  button_list.create(i16(W - 358), i16(H - 277), s, "listo", "listd", "listh", "listn", 1, 0, 0, 1, 1, 0, 0, 0);
  button_list.set_tooltip("MessList");
  button_detail.create(i16(W - 358), i16(H - 277), s, "detailo", "detaild", "detailh", "detailn", 1, 0, 0, 1, 1, 0, 0,
                       0);
  button_next.create(i16(W - 40), i16(H - 272), s, "nextout", "nextdown", "nextover", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_next.set_tooltip("MessNext");
  button_prev.create(i16(W - 220), i16(H - 272), s, "prevout", "prevdown", "prevover", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_prev.set_tooltip("MessPrev");
  button_next_month.create(i16(W - 200), i16(H - 252), s, "nextout", "nextdown", "nextover", nullptr, 1, 0, 0, 1, 1, 0,
                           0, 0);
  button_prev_month.create(i16(W - 240), i16(H - 252), s, "prevout", "prevdown", "prevover", nullptr, 1, 0, 0, 1, 1, 0,
                           0, 0);
  scroll_bar.create(i16(W - 36), i16(H - 187), i16(W - 27), i16(H - 67), kRows, &MessagIn::paint_scroll_bar, 0, 1, 1);
  scroll_bar.set_range(0, 0, 0);
  return true;
}

// The texture is given back here whatever the hold time says, since update may not run again to do
// it.
bool MessagIn::Release() {
  for (Button2D* b : {&button_close, &button_go, &button_list, &button_detail, &button_next, &button_prev,
                      &button_next_month, &button_prev_month})
    b->destroy();
  scroll_bar.destroy();
  recent.clear();
  rows.reset();
  recent_count = row_count = 0;
  bmp_res = nullptr;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  return true;
}

void MessagIn::open() {
  recent_count = row_count = recent_firm = rows_firm = 0;
  recent.clear();
  rows.reset();
  // Makes the next Draw build both lists anew.
  lists_valid = 0;
  // The other panels of the game screen go, each by its own closing step.
  using C = CityPanelClose;
  PanelsApi& panels = panels_api();
  for (C c : {C::interior_panel, C::option_menu, C::item_detail_panel, C::chef_panel, C::food_menu_interface,
              C::recipe_menu_interface, C::game_option_menu, C::customer_panel, C::restaurant_panel, C::adventure_panel,
              C::mini_map, C::report_panel})
    panels.close_city_panel(c);
  // Opening the log counts as having noticed the firm's new messages; their read marks stay as
  // they are.
  if (Firm* f = city_view.get_viewed_firm()) f->messages.changed = 0;
  mode = kList;
  list_date = msg_today();
  // Stops a countdown left from an earlier closing, which could otherwise release the texture
  // after the log is hidden again.
  close_time = 0;
  show();
}

// The stamp starts the countdown in update that lets the texture go; 0 stands for no countdown.
void MessagIn::close_and_stamp() {
  hide();
  close_time = sys.last_ms;
}

void MessagIn::update() {
  if (is_visible() || !close_time) return;
  // The texture outlives the closing for a while, so reopening soon needs no new load. After the
  // release Draw fetches it again.
  if (sys.last_ms - close_time > kTextureHoldMs) {
    if (texture) texture_manager.release_texture(texture);
    texture = nullptr;
    close_time = 0;
  }
}

// Newest first: -1 puts a before b. Day decides, then minute, then date, and the record number
// breaks what ties remain, so two different records do not compare equal.
int MessagIn::compare_messages(const Message& a, const Message& b) {
  if (a.day != b.day) return a.day > b.day ? -1 : 1;
  if (a.minute != b.minute) return a.minute > b.minute ? -1 : 1;
  if (a.date != b.date) return a.date > b.date ? -1 : 1;
  if (a.number != b.number) return a.number > b.number ? -1 : 1;
  return 0;
}

// A freed record sorts after every live one, so the order stays total.
int MessagIn::compare_entries(i16 a, i16 b) {
  const Message* ma = msg_record(a);
  const Message* mb = msg_record(b);
  if (ma && mb) return compare_messages(*ma, *mb);
  if (ma || mb) return ma ? -1 : 1;
  // Two freed records are still ordered by number, as std::sort needs a consistent order.
  return a == b ? 0 : (a > b ? -1 : 1);
}

// Day 0 takes messages of any day. The scan runs from the highest number down, so if more than n
// match, the highest numbers win. Places left over are set to 0, which msg_record reads as no
// message.
void MessagIn::fill_numbers(const Firm& f, u32 day, i16* out, i32 n) const {
  i32 k = 0;
  for (i32 i = message_array.size(); i >= 1 && k < n; --i) {
    const Message* m = message_array[i];
    if (!m || m->occupier != f.record_no) continue;
    if (day != 0 && m->day != day) continue;
    out[k++] = i16(i);
  }
  for (; k < n; ++k) out[k] = 0;
}

void MessagIn::build_recent() {
  Firm* f = viewed_player_firm();
  if (!f) return;
  i32 unread = 0;
  // The last argument is the day, and 0 counts over all days.
  const i32 n = message_array.count_player(f->record_no, unread, 0);
  unread_count = i16(unread);
  if (n < 1) {
    recent_count = 0;
    recent.clear();
    return;
  }
  // Has to stand before the early return below: an unchanged list is the usual case, and the read
  // mark would not be set there otherwise.
  if (mode == kDetail && current >= 0 && current < recent_count && size_t(current) < recent.size()) {
    Entry& e = recent[size_t(current)];
    Message* m = msg_record(e.number);
    if (m && e.shown_since && sys.last_ms - e.shown_since > kReadAfterMs) {
      // Past kReadAfterMs the message turns read and its game event is deleted. Zeroing
      // shown_since makes this happen once per showing.
      m->state = 1;
      if (game_event_sys.initialised()) game_event_sys.del_event(e.number, 1);
      e.shown_since = 0;
    }
  }
  // Keeps the list, and with it the running read timer, while firm and count are the same and no
  // input has asked for a rebuild.
  if (valid_at_draw && recent_firm == f->record_no && n == recent_count) return;
  recent_firm = i16(f->record_no);
  recent_count = i16(n);
  recent.assign(size_t(n), Entry{});
  // The list may have shrunk: with 3 messages left, position 4 becomes 2. n is at least 1 here, so
  // the range is not empty.
  if (mode == kDetail) current = i16(std::clamp<i32>(current, 0, n - 1));
  std::vector<i16> numbers(static_cast<size_t>(n));
  fill_numbers(*f, 0, numbers.data(), n);
  std::sort(numbers.begin(), numbers.end(), [](i16 a, i16 b) { return compare_entries(a, b) < 0; });
  for (i32 i = 0; i < n; ++i) recent[size_t(i)].number = numbers[size_t(i)];
  // Starts the read timer for the message now on show.
  if (mode == kDetail) recent[size_t(current)].shown_since = sys.last_ms;
  lists_valid = 1;
}

void MessagIn::build_day_list() {
  Firm* f = viewed_player_firm();
  if (!f) return;
  // Without a date the list starts at the earliest day with a message; if there is none, n stays 0
  // and the list is emptied.
  if (list_date == 0) list_date = u32(message_array.earliest_player_day());
  i32 unread = 0;
  const i32 n = list_date ? message_array.count_player(f->record_no, unread, i32(list_date)) : 0;
  // Replaces the total that build_recent stored just before, so the line in the panel's head
  // counts the unread messages of this day.
  unread_count = i16(unread);
  if (n == 0) {
    row_count = 0;
    rows.reset();
    scroll_bar.set_range(0, 0, 0);
    return;
  }
  if (valid_at_draw && rows_firm == f->record_no && n == row_count) return;
  rows_firm = i16(f->record_no);
  row_count = i16(n);
  rows = std::make_unique<Row[]>(size_t(n));
  // Back to the top, as an old scroll position means nothing in a new list.
  scroll_bar.set_range(0, n - 1, 0);
  std::vector<i16> numbers(static_cast<size_t>(n));
  fill_numbers(*f, list_date, numbers.data(), n);
  std::sort(numbers.begin(), numbers.end(), [](i16 a, i16 b) { return compare_entries(a, b) < 0; });
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  for (i32 i = 0; i < n; ++i) {
    Row& r = rows[size_t(i)];
    r.number = numbers[size_t(i)];
    // The shade is counted from the bottom, so a new message on top leaves the other rows' shades
    // alone: with 3 rows it runs dark, light, dark, with 4 light, dark, light, dark. The position
    // given here is provisional; draw_list places the rows.
    r.button.create(i16(W - 315), i16(H - 187), bmp_res, (n - i) % 2 == 0 ? "listlig" : "listdar", "listdow", "listove",
                    nullptr, 1, 0, 0, 1, 1, 0, kRowWidth, kRowHeight);
    r.button.set_tooltip("MessHead");
  }
  lists_valid = 1;
}

// Null when the list is empty, the position lies outside it or the record has been freed.
Message* MessagIn::current_message() const {
  if (recent_count == 0 || current < 0 || size_t(current) >= recent.size()) return nullptr;
  return msg_record(recent[size_t(current)].number);
}

void MessagIn::visible_rows(i32* first, i32* last) const {
  *first = std::min<i32>(scroll_bar.pos, std::max<i32>(scroll_bar.last, 0));
  *last = std::min<i32>(*first + kRows - 1, row_count - 1);
}

// Both buttons get the same text, chosen by where a click leads from the current mode.
void MessagIn::update_tooltips() {
  const char* code = mode == kDetail ? "MessList" : "MessMess";
  button_list.set_tooltip(code);
  button_detail.set_tooltip(code);
}

bool MessagIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::message_log, &message_panel_res, *bar, layer);
}

bool MessagIn::Draw(u8 layer) {
  if (msg_blocked()) return false;
  // Fetched on the first draw and again after update or Release has given it back.
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  // The builders test this copy instead of lists_valid, because build_recent sets the flag itself:
  // build_day_list, running second, would otherwise take its old rows for valid and skip the
  // rebuild.
  valid_at_draw = lists_valid;
  build_recent();
  build_day_list();
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  if (layer & 1) {
    view_2d.put_frame(i16(W - 360), i16(H - 290), i16(W - 1), i16(H - 195), "mpanelt", bmp_res, kWhite);
    msg_put(W - 360, H - 194, "mpanel1", -1, H - 63);
    view_2d.put_frame(i16(W - 360), i16(H - 62), i16(W - 1), i16(H - 38), "mpanelb", bmp_res, kWhite);
  }
  button_close.paint(layer);
  if (layer & 4) {
    font_verdana_10_bold_outline.put(i16(W - 323), i16(H - 286), txt_basic.get_text("MESSAGE", 3), kWhite);
    char line[96];
    std::snprintf(line, sizeof line, "%d %s", unread_count, txt_basic.get_text("MESSAGE", 2));
    font_verdana_10.put_centre(i16(W - 195), i16(H - 278), i16(W - 50), i16(H - 246), line, kBlack);
  }
  if (mode == kDetail)
    draw_detail(layer);
  else
    draw_list(layer);
  // Painted after the mode's drawing, which has just settled which of the two is visible.
  button_list.paint(layer);
  button_detail.paint(layer);
  return true;
}

void MessagIn::draw_detail(u8 layer) {
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  // Not painted means not clickable: a hidden button is disarmed.
  for (Button2D* b : {&button_next, &button_prev}) {
    // With a single message there is nothing to step to.
    if (recent_count > 1) {
      if (!b->is_visible()) b->show();
      b->paint(layer);
    } else if (b->is_visible()) {
      b->hide();
    }
  }
  const Message* m = current_message();
  if (m && (layer & 4)) {
    if (m->go) font_verdana_10_bold.put(i16(W - 136), i16(H - 79), txt_basic.get_text("MESSAGE", 1), kBlack);
    if (const char* title = msg_title(*m))
      font_verdana_12_bold.put_vcentre(i16(W - 305), i16(H - 232), i16(H - 201), title, kBlack, i16(W - 22));
    char line[96];
    BotBarIn::date_line(line, sizeof line, m->day);
    font_verdana_10_bold.put(i16(W - 305), i16(H - 260), line, kBlack);
    BotBarIn::time_line(line, sizeof line, float(m->minute));
    font_verdana_10_bold.put(i16(W - 305), i16(H - 247), line, kBlack);
    if (m->text())
      font_verdana_10_bold.put_paragraph(i16(W - 285), i16(H - 195), i16(W - 55), i16(H - 65), m->text(), kWhite);
  }
  if (m && (layer & 1)) {
    if (m->go) view_2d.put_frame(i16(W - 141), i16(H - 84), i16(W - 21), i16(H - 60), "box", bmp_res, kWhite);
    msg_put(W - 317, H - 222, m->state == MessageRecord::kUnread ? "light_r" : "light_g");
  }
  button_detail.hide();
  button_list.show();
  // The button is live just for messages that carry `go`, the same condition under which its label
  // and box are drawn.
  if (m && m->go) {
    if (!button_go.is_visible()) button_go.show();
    button_go.paint(layer);
  } else if (button_go.is_visible()) {
    button_go.hide();
  }
}

void MessagIn::draw_list(u8 layer) {
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  button_detail.show();
  button_list.hide();
  // Both start hidden and come back below if there is somewhere to go: forward while the date lies
  // before today, back while an earlier message exists.
  button_prev_month.hide();
  button_next_month.hide();
  if (list_date < msg_today()) {
    button_next_month.show();
    button_next_month.paint(layer);
  }
  const u32 earliest = u32(message_array.earliest_player_day());
  if (earliest && earliest < list_date) {
    button_prev_month.show();
    button_prev_month.paint(layer);
  }
  // A last row below the first means an empty list, and the loop does not run.
  i32 first = 0, last = -1;
  visible_rows(&first, &last);
  const i16 cell = font_verdana_10_bold.height(1.0f);
  char line[64];
  for (i32 i = first; i <= last; ++i) {
    Row& r = rows[size_t(i)];
    // Screen rows count from the first visible one: the first is at H - 187, the next at H - 147.
    // The rectangle has to be set on each draw, as scrolling moves a button to another place.
    const i16 y = i16(H - 187 + kRowHeight * (i - first));
    r.button.set_rect(i16(W - 315), y, i16(W - 40), i16(y + kRowHeight - 1));
    const Message* m = msg_record(r.number);
    // The row of a freed record stays blank but keeps its place, so the rows below do not move up.
    if (!m) continue;
    r.button.set_tooltip("ReadMess");
    r.button.show();
    r.button.paint(layer);
    if (layer & 4) {
      BotBarIn::time_line(line, sizeof line, float(m->minute));
      font_verdana_10_bold.put_paragraph(i16(W - 310), y, i16(W - 55), i16(y + cell), line, kBlack);
      if (const char* title = msg_title(*m))
        font_verdana_10_bold.put_paragraph(i16(W - 310), i16(y + cell + 1), i16(W - 55), i16(y + kRowHeight - 1), title,
                                           kBlack);
    }
    if (layer & 1) msg_put(W - 55, y + 9, m->state == MessageRecord::kUnread ? "light_r" : "light_g");
  }
  if (layer & 4) {
    BotBarIn::date_line(line, sizeof line, list_date);
    font_verdana_10_bold.put(i16(W - 305), i16(H - 260), line, kBlack);
  }
  scroll_bar.paint(layer);
}

// Returns true when the log has used the input. The tests run in order and the first hit ends the
// call.
bool MessagIn::HandleInput(u8 already_handled) {
  if (msg_blocked() || already_handled) return false;
  update_tooltips();
  if (button_close.detect() || (mode == kDetail && button_go.detect())) {
    hide();
    return true;
  }
  if (mode == kDetail && button_list.detect()) {
    mode = kList;
    // Returning from a message starts the list at today again, not at the date browsed before.
    list_date = msg_today();
    lists_valid = 0;
    return true;
  }
  if (mode == kList && button_detail.detect()) {
    mode = kDetail;
    lists_valid = 0;
    return true;
  }
  if (mode == kDetail && recent_count > 1) {
    const bool next = button_next.detect() != 0;
    const bool prev = !next && button_prev.detect() != 0;
    // The two sizes are compared because `current` indexes the vector directly below.
    if ((next || prev) && size_t(recent_count) == recent.size()) {
      // Stops the timer of the message being left, so time spent on the next one does not count
      // for it.
      recent[size_t(current)].shown_since = 0;
      // The list runs newest first, so "next" goes to a lower index and to a newer message. Both
      // directions wrap: with 3 messages, next from 0 leads to 2 and prev from 2 to 0.
      if (next)
        current = current - 1 < 0 ? i16(recent_count - 1) : i16(current - 1);
      else
        current = current + 1 >= recent_count ? 0 : i16(current + 1);
      recent[size_t(current)].shown_since = sys.last_ms;
      return true;
    }
  }
  return mode == kList && list_input();
}

// The scroll bar is asked first and a hit on it keeps the rows and the month buttons from being
// tested, so one click has one effect.
bool MessagIn::list_input() {
  bool consumed = scroll_bar.detect() != 0;
  i32 first = 0, last = -1;
  visible_rows(&first, &last);
  for (i32 i = first; i <= last && !consumed; ++i) {
    Row& r = rows[size_t(i)];
    // Freed records are passed over, matching draw_list, which does not paint them.
    if (!msg_record(r.number) || !r.button.detect()) continue;
    // A row's index in the day list is not its index in `recent`, which spans all days, so the
    // message is found there by its number. Without a match `current` stays where it was.
    mode = kDetail;
    for (i32 k = 0; k < i32(recent.size()); ++k)
      if (recent[size_t(k)].number == r.number) current = i16(k);
    // The rebuild this forces is what starts the read timer of the opened message.
    lists_valid = 0;
    consumed = true;
  }
  // Repeats the condition under which draw_list shows the button; the one for the previous month
  // below does the same.
  if (!consumed && list_date < msg_today() && button_next_month.detect()) {
    list_date = u32(Date::add_months(i32(list_date), 1));
    lists_valid = 0;
    consumed = true;
  }
  const u32 earliest = u32(message_array.earliest_player_day());
  if (!consumed && earliest && earliest < list_date && button_prev_month.detect()) {
    list_date = u32(Date::add_months(i32(list_date), -1));
    lists_valid = 0;
    consumed = true;
  }
  return consumed;
}
