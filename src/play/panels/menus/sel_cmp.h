#pragma once
// SelCmp (global `select_campaign_panel`): the campaign choice the title's
// new-game button opens: a book with two campaign buttons and Back over the
// parked city camera. Campaign 1 first plays the intro place and starts
// once the place view is left; campaign 2 starts at once, after a one-time
// notice.
#include <memory>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"

class BmpRes;
class Texture;
struct Camera3D;

class SelCmp : public Panel2D {
 public:
  static constexpr const char* kIntroPlace = "Intro";
  static constexpr u8 kCampaignKind[3] = {0, 8, 9};

  // The book's origin on a W x H screen.
  static i16 book_x(i16 screen_w) { return i16((screen_w - 1024) / 2); }
  static i16 book_y(i16 screen_h) { return i16(screen_h - 858 + (screen_h < 1024 ? (1024 - screen_h) / 2 : 0)); }

  SelCmp();
  ~SelCmp() override;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  void update();
  // Music off, the page closed, then the intro place (1) or the start (2).
  void choose(i16 campaign);
  // The loading picture around MainMenu::start_campaign.
  static void start(i16 campaign);

  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  PopUpWin notice;
  Button2D campaign1, campaign2, back;
  i16 bx = 0, by = 0, book_right = 0;
  i32 pending = 0;
  std::unique_ptr<Camera3D> saved_camera;
};

extern SelCmp select_campaign_panel;
extern BmpRes select_campaign_panel_res;
