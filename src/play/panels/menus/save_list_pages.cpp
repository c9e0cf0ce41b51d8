// The load and save pages of the load and save panel: the row list built
// from the save list, the selected save's picture and details, and the
// load, save and delete actions.
#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "audio/sound_man.h"
#include "core/date.h"
#include "core/err.h"
#include "game/game.h"
#include "game/help.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/progress_in.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"

namespace {

using menus::kBlack;
using menus::kWhite;
// Shows the saved games as rows and carries out what the player does with them. build_list makes
// rows whose tags are positions in game_file_array; select_row marks one and loads its picture,
// and the drawing code shows its details. Clicks arrive through the two detect functions, and an
// action that needs an answer is kept in pending until a later call finds it given. Deleting and
// saving rescan the folder, which makes old tags worthless, so the rows are rebuilt straight
// after.
constexpr ColorRGBA kNewSaveYellow{255, 255, 51, 255};
constexpr i16 kRowX1 = 200, kRowX2 = 487, kRowY = 40;
// Measured from the panel's left edge, like the other positions here.
constexpr i16 kTextRight = 188;
constexpr i16 kTimeGap = 10;  // between the game date and its time
// The loading bar's kinds by the save's campaign, and the music cues.
constexpr u8 kLoadKind = 2, kCampaign1Kind = 3, kCampaign2Kind = 4;
constexpr i8 kCityMusic = 1, kLeaveTitleMusic = 2;

// The automatic save and its .AUT copies are restart points, not the
// player's saves.
bool listed_save(const GameFile& f) {
  if (strcasecmp(f.name, GameFile::kAutoSave) == 0) return false;
  // The last dot counts and case does not: GAME1.aut is hidden, while a name without a dot is
  // listed.
  const char* dot = std::strrchr(f.name, '.');
  return !(dot && strcasecmp(dot, ".AUT") == 0);
}

// A detail line's date in the long form while the whole line (`after`:
// the width of what follows the date) fits the band, else in the short
// one: a date cut with dots ("December 28, 2026  9:...") tells the player
// nothing.
std::string fitting_date(i32 day, i32 after, i32 room) {
  // The text after the date is measured by the caller, gap included, so the comparison is for the
  // whole line. With room for 152 pixels and 60 taken by what follows, the long form may be 92
  // wide.
  const std::string long_form = date.date_text(day, true, 0);
  if (font_verdana_10.text_width(long_form.c_str()) + after <= room) return long_form;
  return date.date_text(day, false, 0);
}

// Strips the folder for display; a name without a backslash comes back whole. The result points
// into the given string and lives only as long as it.
const char* after_last_backslash(const char* name) {
  const char* slash = std::strrchr(name, '\\');
  return slash ? slash + 1 : name;
}

}  // namespace

std::string GameOptionMenu::game_time_text(float minute) {
  // A minute the clock cannot show (not a number, out of the day) reads as 0.
  const i32 m = minute >= 0 && minute <= 1440 ? i32(minute) : 0;
  // clock_hour sets pm as well as returning the hour to show. Minute 805 gives 25 after the colon,
  // and 1440, which is still accepted, gives 00.
  bool pm = false;
  const i32 shown = BotBarIn::clock_hour(m, pm);
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d%s", shown, m % 60,
                pm ? txt_basic.text_ampm_2() : txt_basic.text_ampm_1());
  return text;
}

// Campaigns 1 and 2 have their own loading bars; every other value, 0 for no campaign among them,
// takes the general one.
u8 GameOptionMenu::load_kind(u8 campaign) {
  return campaign == 1 ? kCampaign1Kind : campaign == 2 ? kCampaign2Kind : kLoadKind;
}

std::string GameOptionMenu::chapter_text(const GameFile& f) {
  return f.campaign ? txt_gameop.text_gmoptiin_40(i32(f.campaign), i32(f.campaign_stage))
                    : txt_gameop.text_gmoptiin_41();
}

// Cuts the extension first and the folder second, which leaves the bare name the texture manager
// is asked for: PICS\SAVE1.BMP becomes PICS\SAVE1 and then SAVE1.
std::string GameOptionMenu::picture_texture_name(const GameFile& file) {
  std::string name = file.picture_name();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  const size_t slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The tag is a position in game_file_array, counted from 1, and not a row number. The new-save row
// has no save behind it, and the result may be null for a save row too, so callers check it.
GameFile* GameOptionMenu::row_save(const SaveRow& row) {
  if (row.kind != SaveRow::kSave) return nullptr;
  return game_file_array[i32(row.button.tag)];
}

// selected counts rows from 1, and -1 means none. On the save page the first listed save is row 2,
// because the new-save row comes before it.
GameFile* GameOptionMenu::selected_save() const {
  if (selected < 1 || selected > i32(rows.size())) return nullptr;
  return row_save(*rows[size_t(selected - 1)]);
}

// The scroll bar counts from 1 and the rows vector from 0.
i32 GameOptionMenu::first_visible() const { return scroll_bar.pos - 1; }

// Never negative and never more than a page, so first_visible() plus any k below this count is a
// valid row index.
i32 GameOptionMenu::visible_count() const {
  const i32 n = i32(rows.size()) - first_visible();
  return n < 0 ? 0 : n < kPageRows ? n : kPageRows;
}

// The row's button is left pushed; both callers in this code rebuild the rows straight afterwards.
void GameOptionMenu::deselect() {
  delete_button.hide();
  selected = -1;
}

// select is a position in game_file_array, not a row number, and 0 selects nothing. An earlier
// selection is not cleared here, so callers that rebuild a changed list call deselect first, or
// the old number would point at a different row.
void GameOptionMenu::build_list(i16 select) {
  if (!created) return;
  rows.clear();
  const auto add_row = [&](u8 kind, u32 tag) {
    auto row = std::make_unique<SaveRow>();
    row->button.create(0, 0, bitmap_set, "fileOUT", "fileDOWN", "fileOVER", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
    row->kind = kind;
    row->button.set_tag(tag);
    rows.push_back(std::move(row));
  };
  if (page == save_page) add_row(SaveRow::kNewSave, 0);
  for (i32 i = 1; i <= game_file_array.size(); ++i) {
    if (!listed_save(*game_file_array[i])) continue;
    add_row(SaveRow::kSave, u32(i));
    // Compared after the filter, so a hidden automatic save cannot become the selection. The row
    // number is the count of rows so far, which allows for the new-save row and for skipped saves.
    if (i == select) {
      rows.back()->button.push();
      selected = i32(rows.size());
    }
  }
  scroll_bar.set_range(1, i32(rows.size()), 1);
  // Scrolls the selected row to the top of the page, or as far as the bar goes: with a last
  // position of 9, row 4 gives 4 and row 14 gives 9.
  if (select != 0 && selected >= 1)
    scroll_bar.set_pos(selected < scroll_bar.max_pos() ? selected : scroll_bar.max_pos());
  if (GameFile* f = selected_save()) load_picture(*f);
}

void GameOptionMenu::release_picture() {
  if (!picture) return;
  // The old picture is freed, not parked: a new save may take its name.
  const u32 parking = texture_manager.parking;
  texture_manager.parking = 0;
  texture_manager.release_texture(picture);
  texture_manager.parking = parking;
  picture = nullptr;
}

// The old picture goes first, since an overwritten save may bring a new picture under the same
// name and the old texture must not be handed back.
void GameOptionMenu::load_picture(const GameFile& file) {
  release_picture();
  picture = texture_manager.get_texture(picture_texture_name(file).c_str(), TextureManager::kKind2D, 0, 1);
}

// index counts from 1 and must be an existing row. The old selection is checked against the row
// count because the list may have shrunk since it was made.
void GameOptionMenu::select_row(i32 index) {
  if (selected >= 1 && selected <= i32(rows.size())) rows[size_t(selected - 1)]->button.pop();
  selected = -1;
  SaveRow& row = *rows[size_t(index - 1)];
  row.button.push();
  selected = index;
  if (GameFile* f = row_save(row)) {
    delete_button.show();
    load_picture(*f);
  } else if (row.kind == SaveRow::kNewSave) {
    // The last picture stays loaded here, but it is not drawn, because details are shown only for
    // a selected save.
    delete_button.hide();
  } else {
    // A row whose save left the list: selectable, nothing to show or delete.
    delete_button.show();
  }
}

// Asks only the rows in view. Their buttons get their rectangles in draw_rows, so a row answers at
// the place where it was last drawn.
bool GameOptionMenu::detect_rows() {
  const i32 first = first_visible(), n = visible_count();
  for (i32 k = 0; k < n; ++k) {
    SaveRow& row = *rows[size_t(first + k)];
    if (row.button.detect() != 1) continue;
    // Selecting comes before the double-click test, so that act_on_selection works on the row just
    // clicked. k counts from 0 and row numbers from 1, hence the added 1.
    select_row(first + k + 1);
    if (row.button.detect_double_click()) act_on_selection();
    return true;
  }
  return false;
}

// Returns at once; the page's detect function sees the answer in a later call and uses pending to
// know what was asked.
void GameOptionMenu::ask(u8 action, const char* text) {
  pending = action;
  confirm.set_text(text);
  confirm.open();
}

// OK or a double click on the selected row.
void GameOptionMenu::act_on_selection() {
  if (selected < 1 || selected > i32(rows.size())) return;
  const SaveRow& row = *rows[size_t(selected - 1)];
  if (page == load_page) {
    // A row whose save is gone does nothing.
    if (!row_save(row)) return;
    // From the main menu the load starts at once. Anywhere else it would replace the game being
    // played, so the player is asked first.
    if (main_menu.is_visible())
      load_save(i32(row.button.tag), false);
    else
      ask(pending_load, txt_gameop.text_gmoptiin_33());
    return;
  }
  if (row.kind == SaveRow::kNewSave) {
    // Nothing is written yet: the save is made in detect_save_page when the name box is confirmed.
    // The field is emptied so that an earlier text does not show.
    pending = pending_new_save;
    name_box.set_prompt(txt_gameop.text_gmoptiin_30());
    name_box.open();
    name_box.field.clear();
    return;
  }
  const GameFile* f = row_save(row);
  if (!f) return;
  // Overwriting starts from the save's present description, with the caret at its end, so the
  // player can keep it or add to it.
  pending = pending_overwrite;
  name_box.set_prompt(txt_gameop.text_gmoptiin_30());
  name_box.set_field_text(f->description);
  name_box.field.caret_to_end();
  name_box.open();
}

// The selected save has to be fetched before deselect forgets it. The rescan then brings the list
// in line with the folder, and the rows are built anew with nothing selected.
void GameOptionMenu::delete_selected() {
  if (GameFile* f = selected_save()) f->remove();
  game_file_array.scan(".\\", true);
  deselect();
  build_list(0);
}

// entry is a position in game_file_array. A missing entry returns before the wait state and
// loading bar begin, so there is nothing to undo; from there on both outcomes run through the same
// ending.
void GameOptionMenu::load_save(i32 entry, bool confirmed) {
  const GameFile* f = game_file_array[entry];
  if (!f) return;
  game.begin_wait();
  progress_bar.begin(load_kind(f->campaign));
  if (confirmed)
    for (int i = 0; i < 2; ++i) progress_bar.step("LoadGame");
  // Remembered before the menu is hidden, because it chooses the music and tells a failed load
  // whether to bring the title back.
  const bool from_title = main_menu.is_visible();
  if (from_title) main_menu.hide();
  sound_man.play_music(from_title ? kLeaveTitleMusic : kCityMusic);
  sound_man.stop_all(true, true);
  // The load checks the whole file first and keeps the running game until
  // the save has read; a refused save leaves it (or the title) going.
  const bool loaded = game_file_array.load_game(entry, 0);
  if (loaded) {
    game.ingame_ready = 1;
    // The tutorial panel hides here once it exists.
    close();
  } else if (from_title) {
    main_menu.load_bitmaps();
    main_menu.show();
  }
  progress_bar.finish();
  game.end_wait();
  // Shown last, after the loading bar and wait state have ended, so the message does not appear
  // under them.
  if (!loaded) err.message("%s", game_file_array.error_text());
}

// Writes either a new entry or the selected save, using the text in the name box as the
// description. The early returns come before the wait cursor is set, so none of them leaves it on.
void GameOptionMenu::write_save(bool new_save) {
  i32 entry = 0;
  if (new_save) {
    char name[GameFile::kNameSize] = {};
    if (!game_file_array.next_free_name(kNewSavePrefix, name, sizeof name)) {
      err.message("%s", txt_gameop.text_gmoptiin_85());
      return;
    }
    // The entry has to exist before it can be named, and it is taken out again below if writing
    // fails.
    entry = game_file_array.add();
    game_file_array[entry]->set_name(name);
  } else {
    const GameFile* f = selected_save();
    if (!f) return;
    entry = f->recno;
  }
  mouse_cursor.set_cursor(menus::kWaitCursor);
  GameFile* f = game_file_array[entry];
  // A copy, because the rescan below rebuilds the entries and f must not be used after it. The
  // save is then found again by this name, as its position may have changed.
  const std::string saved_name = f->name;
  const char* text = name_box.field.text ? name_box.field.text : "";
  if (!f->save(text)) {
    // The file on disk is as it was: only an entry made here goes.
    err.message("%s", game_file_array.error_text());
    if (new_save) game_file_array.remove(entry);
  } else {
    // A save whose picture fails stays, listed without one.
    f->save_picture(city_view.view3d);
  }
  game_file_array.scan(".\\", true);
  deselect();
  build_list(i16(game_file_array.search_recno(saved_name.c_str())));
  mouse_cursor.set_cursor(menus::kArrowCursor);
  close();
}

// The confirm box comes first: while it is open, or has just been answered, the click is used up
// and does not reach the rows or buttons under it. An answer of 1 carries out what pending holds.
bool GameOptionMenu::detect_load_page() {
  const i32 answer = confirm.detect();
  if (answer == 1) {
    if (pending == pending_load) {
      // The save is looked up again now, since the question was asked in an earlier call.
      if (const GameFile* f = selected_save()) load_save(f->recno, true);
    } else if (pending == pending_delete) {
      delete_selected();
    }
    return true;
  }
  if (confirm.is_open() || answer != 0) return true;
  if (detect_rows()) return true;
  if (ok_button.detect()) {
    // With no row selected the OK button simply closes the panel.
    if (selected < 1)
      close();
    else
      act_on_selection();
    return true;
  }
  if (delete_button.detect()) {
    if (selected >= 1) ask(pending_delete, txt_gameop.text_gmoptiin_31());
    return true;
  }
  if (scroll_bar.detect()) return true;
  return panel_rule();
}

// Same order as on the load page, with the name box in between: while that is open it takes all
// input, so the selection cannot change before the name is confirmed.
bool GameOptionMenu::detect_save_page() {
  const i32 answer = confirm.detect();
  if (answer == 1) {
    if (pending == pending_delete) delete_selected();
    return true;
  }
  if (name_box.is_open()) {
    // -2 is the answer that leads to writing; with any other the input still ends here.
    if (name_box.detect() == -2) {
      if (pending == pending_new_save) {
        write_save(true);
        return true;
      }
      // Overwriting needs the save still to be there, while a new save needs no selection.
      if (pending == pending_overwrite && selected_save()) {
        write_save(false);
        return true;
      }
    }
    return true;
  }
  if (confirm.is_open() || answer != 0) return true;
  if (detect_rows()) return true;
  if (delete_button.detect()) {
    if (selected_save()) ask(pending_delete, txt_gameop.text_gmoptiin_31());
    return true;
  }
  if (ok_button.detect()) {
    if (selected < 1)
      close();
    else
      act_on_selection();
    return true;
  }
  if (scroll_bar.detect()) return true;
  return panel_rule();
}

// ---- drawing ---------------------------------------------------------------------

void GameOptionMenu::set_help_areas() {
  // The whole panel gets empty help first and the areas are set after it, so without a selected
  // save no detail line has help of its own.
  help.set_help_text(x1, y1, x2, y2, "", "");
  if (page != load_page && page != save_page) return;
  if (!selected_save()) return;
  const i16 x = x1, y = y1;
  struct Area {
    i16 ax1, ay1, ax2, ay2;
    const char* code;
  };
  // Offsets from the panel's corner. The lines at 246, 270, 294 and 318 repeat the positions in
  // draw_details, so a line moved there has to move here too.
  static constexpr Area kAreas[] = {{18, 215, 188, 266, "CompCol"},
                                    {16, 246, 188, 262, "CampChap"},
                                    {16, 270, 188, 286, "GameDate"},
                                    {16, 318, 188, 334, "SaveDate"},
                                    {16, 294, 188, 310, "GAMEFNAM"}};
  for (const Area& a : kAreas)
    help.set_help_code(i16(x + a.ax1), i16(y + a.ay1), i16(x + a.ax2), i16(y + a.ay2), a.code);
}

// layer is a set of bits: 2 draws the colour square and frame, 1 the picture and icons, and 4 the
// text.
void GameOptionMenu::draw_details(u8 layer, const GameFile& f) {
  const i16 x = x1, y = y1;
  if (layer & 2) {
    view_2d.put_quad(i16(x + 18), i16(y + 215), i16(x + 28), i16(y + 225), f.company_colour);
    view_2d.put_outline(i16(x + 23), i16(y + 93), i16(x + 164), i16(y + 202), kWhite, 7);
  }
  if (layer & 1) {
    // The picture sits 7 pixels inside the frame on each side: 23 + 7 is 30 on the left, and 30 +
    // 127 is 157, which is 164 - 7, on the right. A save without a picture shows the frame alone.
    if (picture && picture->is_loaded())
      view_2d.put_texture(i16(x + 30), i16(y + 100), picture, kWhite, 0, 0, 0, 0, 0, 127, 95);
    view_2d.put_bitmap(i16(x + 16), i16(y + 246), "CAMPAIGN", bitmap_set, kWhite);
    view_2d.put_bitmap(i16(x + 16), i16(y + 270), "GAMETIME", bitmap_set, kWhite);
    view_2d.put_bitmap(i16(x + 16), i16(y + 294), "SAVEDATE", bitmap_set, kWhite);
    view_2d.put_bitmap(i16(x + 16), i16(y + 318), "SAVEDATE", bitmap_set, kWhite);
  }
  if (!(layer & 4)) return;
  font_verdana_12_bold.put_paragraph(i16(x + 16), i16(y + 40), i16(x + 184), i16(y + 88), f.description, kBlack);
  font_verdana_10.put_paragraph(i16(x + 36), i16(y + 214), i16(x + 188), i16(y + 266), f.company_name, kBlack);
  // The text column runs from 36 to 188, so room is 152 pixels.
  const i16 tx = i16(x + 36), right = i16(x + kTextRight), room = i16(kTextRight - 36);
  font_verdana_10.put_vcentre(tx, i16(y + 246), i16(y + 262), chapter_text(f).c_str(), kWhite, right);
  const std::string game_time = game_time_text(f.minute);
  const std::string game_date =
      fitting_date(i32(f.day), kTimeGap + font_verdana_10.text_width(game_time.c_str()), room);
  font_verdana_10.put_vcentre(tx, i16(y + 270), i16(y + 286), game_date.c_str(), kWhite, right);
  // The time follows the date's real width instead of a fixed column: a date 80 pixels wide puts
  // it at x + 126. The same gap was counted when the date's form was chosen, so the two agree.
  const i16 time_x = i16(tx + font_verdana_10.text_width(game_date.c_str()) + kTimeGap);
  font_verdana_10.put_vcentre(time_x, i16(y + 270), i16(y + 286), game_time.c_str(), kWhite, right);
  font_verdana_10.put_vcentre(tx, i16(y + 294), i16(y + 310), after_last_backslash(f.name), kWhite, right);
  char clock[64];
  Date::time_text(clock, sizeof clock, float(Date::file_time_minutes(f.local_save_time)), false, true);
  // The leading spaces are part of the measured text, so the date leaves room for them too.
  const std::string after = std::string("  ") + clock;
  const std::string saved =
      fitting_date(Date::from_file_time(f.save_time), font_verdana_10.text_width(after.c_str()), room) + after;
  font_verdana_10.put_vcentre(tx, i16(y + 318), i16(y + 334), saved.c_str(), kWhite, right);
}

// Also places the buttons, which detect_rows depends on. Each row ends one pixel before the next
// begins, so a click cannot fall on two rows.
void GameOptionMenu::draw_rows(u8 layer) {
  const i32 first = first_visible(), n = visible_count();
  for (i32 k = 0; k < n; ++k) {
    SaveRow& row = *rows[size_t(first + k)];
    Button2D& b = row.button;
    const i16 top = i16(y1 + kRowY + kRowHeight * k);
    b.set_rect(i16(x1 + kRowX1), top, i16(x1 + kRowX2), i16(top + kRowHeight - 1));
    b.set_tooltip(page == load_page ? "LoadFile" : row.kind == SaveRow::kNewSave ? "SaveNew" : "SaveFile");
    if (page == load_page) {
      b.paint(layer);
    } else {
      for (u8 l : {1, 2, 4}) b.paint(l);
    }
    // A save row whose entry is gone keeps its button but gets no text.
    if (!(layer & 4)) continue;
    if (row.kind == SaveRow::kNewSave) {
      font_verdana_12.put_vcentre(i16(b.x1 + 30), b.y1, b.y2, txt_gameop.text_gmoptiin_32(),
                                  b.pushed ? kBlack : kNewSaveYellow, b.x2);
    } else if (const GameFile* f = row_save(row)) {
      font_verdana_12.put_vcentre(i16(b.x1 + 30), b.y1, b.y2, f->description, b.pushed ? kBlack : kWhite, b.x2);
    }
  }
}

void GameOptionMenu::draw_page(u8 layer) {
  if (page != load_page && page != save_page) return;
  if (layer & 1)
    view_2d.put_bitmap(i16(x1 + 191), i16(y1 + 24), "BluLineV", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1,
                       i16(y1 + 352));
  if (layer & 4)
    font_verdana_10_bold_outline.put_vcentre(
        i16(x1 + 15), i16(y1 + 5), i16(y1 + 18),
        page == load_page ? txt_gameop.text_gmoptiin_43() : txt_gameop.text_gmoptiin_42(), kWhite, i16(x1 + 145));
  if (const GameFile* f = selected_save()) draw_details(layer, *f);
  draw_rows(layer);
  scroll_bar.paint(layer);
  delete_button.paint(layer);
  if (!(layer & 4)) return;
  // The boxes are painted last, with all their layers in the text pass; otherwise the row texts
  // drawn in this same pass would lie over them.
  for (u8 l : {1, 2, 4}) confirm.paint(l);
  if (page == save_page)
    for (u8 l : {1, 2, 4}) name_box.paint(l);
}
