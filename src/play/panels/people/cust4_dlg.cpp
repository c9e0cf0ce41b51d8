// The customer dialogue's conversation: life, the lines and choices the
// scripts set, the speaking chef, the input pass and the polls of the
// scripts' waits.
#include "play/panels/people/cust4_dlg.h"

#include <cstring>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "gfx/texture_manager.h"
#include "play/panels/people/cust4_sel.h"
#include "scene/bmp_res.h"
#include "ui/dlg_sys.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"

// Runs a conversation between a customer's line and a chef's line, each an entry that may carry
// choices. Scripts fill the entries through set_entry and add_choice, HandleInput turns a press
// into progress, and dialogue_done and choice_made tell the waiting script whether it may go on.
// The shared stage decides who takes the next press: below 2 the customer, from 2 on the chef if a
// chef line is shown. clicked lasts for one input pass, so the polls must run after HandleInput
// and before its next call.
BmpRes customer_dialog_res, customer_select_chef_res;
Cust4Dlg customer_dialog_panel;

namespace {

constexpr u32 kDialogSpaceKey = 32;

// The text cut to what an entry holds (400 characters).
void copy_line(char (&out)[DlgEntry::kTextSize], const char* text) {
  // A null text counts as empty, and the limit of kTextSize - 1 leaves room for the closing zero.
  const size_t n = text ? strnlen(text, DlgEntry::kTextSize - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

Unit* live_unit(i32 recno) {
  // Record numbers start at 1, so 0 serves as "no unit" and gives null here, as a deleted record
  // does.
  if (recno < 1 || recno > unit_array.size() || unit_array.is_deleted(recno)) return nullptr;
  return unit_array[recno];
}

bool hidden(const Unit& u) { return (u.f.flags & Unit::kScriptFlag) != 0; }

// Every typed count of the entry and its choices at its end.
void show_whole(DlgEntry& e) {
  e.typed = float(e.text_length());
  for (DlgEntry* c : e.choices) c->typed = float(c->text_length());
}

bool select_chef_visible() { return customer_dialog_select_chef_panel.is_visible(); }
void open_select_chef() { customer_dialog_select_chef_panel.open(); }

}  // namespace

Cust4Dlg::~Cust4Dlg() {
  delete customer_entry;
  delete chef_entry;
  customer_entry = chef_entry = nullptr;
}

// ---- life ------------------------------------------------------------------

bool Cust4Dlg::Init() {
  const i16 top = i16(screen_layout.height - kAboveBottom);
  x1 = kLeft, y1 = top;
  w = kWidth, h = i16(kCustomerHeight + kChefHeight);
  // x2 and y2 are the last pixels inside the panel, hence the - 1.
  x2 = i16(x1 + w - 1), y2 = i16(y1 + h - 1);
  bmp_res = &customer_dialog_res;
  texture = nullptr;
  type_speed = kTypeSpeed;
  close_button.create(i16(x2 - 25), y1, bmp_res, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1, 0, 0, 0, 0);
  chef_button.create(0, 0, bmp_res, "chefUp", "chefDn", "chefHl", nullptr, 1, 0, 0, 1, 0, 0, 0, 0);
  // Entries left from an earlier Init are dropped, so calling it again starts with no
  // conversation.
  delete customer_entry;
  delete chef_entry;
  customer_entry = chef_entry = nullptr;
  make_figure(customer_figure);
  make_figure(chef_figure);
  layout(kLeft, top, kWidth, kCustomerHeight, kWidth, kChefHeight);
  return true;
}

bool Cust4Dlg::Release() {
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  close_time = 0;
  chef_button.destroy();
  close_button.destroy();
  delete customer_entry;
  delete chef_entry;
  customer_entry = chef_entry = nullptr;
  free_figure(customer_figure);
  free_figure(chef_figure);
  return true;
}

void Cust4Dlg::update() {
  // The texture outlives close by kTextureKeepMs, so reopening soon can reuse it. A close_time of
  // 0 means that nothing waits for release, and a visible panel never loses its texture here.
  if (is_visible() || !close_time || sys.last_ms - close_time <= kTextureKeepMs) return;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  close_time = 0;
}

void Cust4Dlg::close() {
  remove_preview_actors();
  // Starts the wait in update; the texture itself is not released here.
  close_time = sys.last_ms;
  delete_entry(kCustomer);
  delete_entry(kChef);
  hide();
}

i16 Cust4Dlg::pick_speaking_chef() {
  const Firm* firm = city_view.get_viewed_firm();
  if (!firm) return 0;
  // The first pass accepts main characters only, the second any chef. Both go from the end of the
  // list, so with chefs at 1, 2 and 3 and only 1 a main character, 1 speaks; with no main
  // character it is 3. Units with the script flag are passed over in both.
  for (bool main_only : {true, false})
    for (i32 i = firm->unit_count(); i >= 1; --i) {
      Unit* u = live_unit(firm->get_unit(i));
      UnitChef* chef = u ? u->as_chef() : nullptr;
      if (!chef || hidden(*u) || (main_only && !chef->c.main_character)) continue;
      return i16(u->f.record_no);
    }
  return 0;
}

UnitChef* Cust4Dlg::speaking_chef() const {
  Unit* u = live_unit(chef_recno);
  return u ? u->as_chef() : nullptr;
}

void Cust4Dlg::open() {
  city_view.close_interfaces(true, true, false);
  show();
  // May be 0 when no chef qualifies; speaking_chef then returns null.
  chef_recno = pick_speaking_chef();
  set_preview_lights();
  set_chef_preview();
  stage = 0;
}

void open_customer_dialog_panel() { customer_dialog_panel.open(); }

// ---- lines and choices -----------------------------------------------------

i32 Cust4Dlg::set_entry(i32 who, i32 unit_recno, const char* text) {
  // A reference to the pointer, so that the entry made below is stored in the member. An existing
  // entry is reused and its old line, choices and selection are cleared.
  DlgEntry*& e = who == kChef ? chef_entry : customer_entry;
  if (!e) e = new DlgEntry;
  if (who == kChef) {
    // A chef's line takes the next press at once, while a customer's line sets stage back to 0.
    // When both are set, the later call therefore decides who is served first.
    stage = 2;
  } else {
    Unit* u = live_unit(unit_recno);
    const UnitCustomer* c = u ? u->as_customer() : nullptr;
    copy_line(e->name, c ? c->get_name() : "");
    set_customer_preview(unit_recno);
    stage = 0;
  }
  copy_line(e->text, text);
  e->typed = 0;
  e->finished = 0;
  e->shown = 1;
  // The list holds plain pointers, so the choices must be deleted before it is cleared.
  for (DlgEntry* c : e->choices) delete c;
  e->choices.clear();
  e->selected = 0;
  const Box& b = who == kChef ? chef_box : customer_box;
  e->x = i16(b.x + 90);
  e->y = i16(b.y + 28);
  if (!e->text[0]) {
    e->w = e->h = 0;
  } else {
    // Both edges count, hence the + 1: with a right edge of 400 and x = 100 the width is 400 - 22
    // - 100 + 1 = 279. The chef's text also keeps 22 free at the bottom, the customer's 5.
    e->w = i16(b.right() - 22 - e->x + 1);
    e->h = i16(b.bottom() - (who == kChef ? 22 : 5) - e->y + 1);
  }
  fit_texts();
  return 1;
}

void Cust4Dlg::delete_entry(i32 who) {
  DlgEntry*& e = who == kChef ? chef_entry : customer_entry;
  delete e;
  e = nullptr;
}

i32 Cust4Dlg::add_choice(const char* text, bool shown_flag, i32 who) {
  // Choices may come without a line: an empty entry is made to hold them.
  if (!entry(who)) set_entry(who, 0, "");
  DlgEntry& e = *entry(who);
  auto* c = new DlgEntry;
  copy_line(c->text, text);
  c->x = i16(e.x + 15);
  c->typed = float(c->text_length());
  c->shown = shown_flag ? 1 : 0;
  e.choices.push_back(c);
  // Adding a choice ends the typing of the line above it, and the choice itself also starts fully
  // typed.
  e.typed = float(e.text_length());
  fit_texts();
  // Must follow the set_entry call above, which puts stage at 0 for a customer. The size returned
  // is the new choice's number, counted from 1.
  stage = 2;
  return e.choices.size();
}

i32 Cust4Dlg::get_choice(i32 who) const {
  const DlgEntry* e = entry(who);
  return e ? e->selected : 0;
}

bool Cust4Dlg::dialogue_done() const {
  if (!clicked) return false;
  // A speaker without an entry does not hold up the script; an entry that exists must be finished.
  for (const DlgEntry* e : {customer_entry, chef_entry})
    if (e && !e->finished) return false;
  return true;
}

bool Cust4Dlg::choice_made(i32 who) {
  if (!clicked) return false;
  DlgEntry* e = entry(who);
  // Without choices the press alone ends the wait, and selected stays 0.
  if (!e || !e->has_choices()) return true;
  for (const DlgEntry* c : e->choices)
    if (c->shown && !c->finished) return false;
  // Hidden choices cannot be picked but keep their number: with the first of three hidden,
  // clicking the next one gives 2.
  for (i32 i = 1; i <= e->choices.size(); ++i) {
    const DlgEntry& c = *e->choice(i);
    // The area starts 15 pixels left of the choice's text, at the x of its entry. The space key
    // can set clicked too, but picking needs a mouse click inside the area.
    if (c.shown && mouse.click_count_in_area(c.x - 15, c.y, c.x + c.w - 1, c.y + c.h - 1, 0)) {
      e->selected = i;
      return true;
    }
  }
  return false;
}

// ---- input -----------------------------------------------------------------

bool Cust4Dlg::HandleInput(u8 already_handled) {
  // Cleared before the early return, so that a poll never sees the press of an earlier pass.
  clicked = 0;
  if (select_chef_visible() || already_handled) return false;
  type_speed = kTypeSpeed;
  if (chef_button.detect()) {
    open_select_chef();
    return true;
  }
  // The close button is never shown: Escape does nothing here.
  const bool chef_line = chef_entry && chef_entry->shown;
  // The repeat count of 1 makes a held space key count once.
  const bool press = mouse.click_count(0) != 0 ||
                     (mouse.key_pressed() && mouse.key_char == kDialogSpaceKey && mouse.key_repeat_count() == 1);
  for (i32 who : {kCustomer, kChef}) {
    DlgEntry* e = entry(who);
    if (!e || !e->shown) continue;
    if (who == kChef && stage < 2) continue;
    // A question on the customer's line with no chef line to answer takes
    // the click itself: else nothing could ever be picked.
    if (who == kCustomer && stage >= 2 && chef_line) continue;
    if (!press) continue;
    if (who == kCustomer)
      stage = e->finished ? 2 : 1;
    else
      stage = 3;
    clicked = 1;
    show_whole(*e);
    return true;
  }
  return false;
}
