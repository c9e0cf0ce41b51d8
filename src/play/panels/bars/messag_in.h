#pragma once
// MessagIn (global `message_panel`): the news of the restaurant on view in
// the lower right corner. The detail mode shows one message at a time with
// its date, time, title and text and marks it read once shown; the list
// mode shows the messages of one date, three rows at a time, browsable by
// month. Both lists hold record numbers and look each record up again at
// every use, so a message freed meanwhile is only skipped. The lists are
// rebuilt lazily at draw time.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Firm;
class Message;
class Texture;

class MessagIn final : public Panel2D {
 public:
  static constexpr u32 kDetail = 0, kList = 1;
  static constexpr u32 kReadAfterMs = 10;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kRows = 3;
  static constexpr const char* kTexture = "MESSAGIN";

  struct Entry {
    i16 number = 0;
    u32 shown_since = 0;  // frame time at which it became current; 0 otherwise
  };
  struct Row {
    i16 number = 0;
    Button2D button;
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // Closes the other panels of the game screen and shows the list of today.
  void open();
  void hide() { Panel2D::hide(); }
  // The bottom bar's and the city view's closing: the texture goes 10 s later.
  void close_and_stamp();
  void invalidate() { lists_valid = 0; }
  void update();
  const Entry& entry(i32 i) const { return recent[size_t(i)]; }
  void build_recent();
  void build_day_list();
  // Later date, later minute, larger sequence, larger record first.
  static int compare_messages(const Message& a, const Message& b);
  static int compare_entries(i16 a, i16 b);
  void update_tooltips();
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);
  // The first and last visible row of the list mode.
  void visible_rows(i32* first, i32* last) const;
  // The message on view in the detail mode; null when none.
  Message* current_message() const;

  u32 mode = kList;
  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Button2D button_close, button_go, button_list, button_detail, button_next, button_prev;
  Button2D button_next_month, button_prev_month;
  std::vector<Entry> recent;
  std::unique_ptr<Row[]> rows;
  ScrollBar2D scroll_bar;
  i16 current = 0;
  i16 recent_count = 0;
  i16 unread_count = 0;
  i16 row_count = 0;
  i16 recent_firm = 0;
  i16 rows_firm = 0;
  u8 lists_valid = 0;
  u32 list_date = 0;
  u32 close_time = 0;

 private:
  // The restaurant on view when it is a player's; null otherwise.
  static Firm* viewed_player_firm();
  void fill_numbers(const Firm& f, u32 day, i16* out, i32 n) const;
  void draw_detail(u8 layer);
  void draw_list(u8 layer);
  bool list_input();
  // Both builders test the flag as it was before the first ran.
  u8 valid_at_draw = 0;
};

extern MessagIn message_panel;
// The set "MESSAGIN".
extern BmpRes message_panel_res;
