#pragma once
// BotBarIn (global `bot_menu_bar`): the strip along the bottom of the city
// view. It carries the clock and date, pause and the four game speeds, the
// storey and wall switches of a restaurant interior, and the buttons that
// open the management panels and open, close or reopen a restaurant.
//
// A plain panel: init and deinit by the game's loader, draw and detect by
// the city view, update by the frame step. Button states are worked out
// again in every layer-1 draw from the game, so the bar keeps only its
// blink frames, the kept speed level and the event flags.
#include "platform/types.h"
#include "ui/button_2d.h"

class BmpRes;
class Firm;
class Texture;

struct GameEvent;

class BotBarIn {
 public:
  static constexpr i16 kHeight = 39;
  static constexpr i16 kDesignWidth = 692;
  static constexpr int kGroups = 16;
  static constexpr u32 kBlinkMs = 100;
  static constexpr i8 kCueMessage = 17;
  static constexpr i8 kCueReopen = 14;
  static constexpr i8 kCueGrandOpening = 15;

  enum Button : int {
    adventure,
    report,
    recipe,
    menu,
    restaurant,
    chef,
    customer,
    tips,
    play,
    stop,
    speed1,
    speed2,
    speed3,
    speed4,
    floor_up,
    floor_down,
    wall,
    no_wall,
    build,
    interior,
    open,
    close,
    reopen,
    upgrade,
    new_event,
    message,
    option,
    kButtons
  };

  // The group positions X0..X15 (truncated) and the gap s for a screen
  // width: single-precision sums from the left, as the buttons are placed.
  struct Layout {
    float s;
    float x[kGroups];  // the sums
    i16 xi[kGroups];   // each truncated toward zero
    i16 spacer_x[9];   // the double-gap spacers' left edges
  };
  static Layout layout(i16 screen_w);

  // Game speed and frame-skip flag of levels 1..4.
  struct Speed {
    u16 speed;
    u8 frame_skip;
  };
  static constexpr Speed kSpeeds[4] = {{1, 0}, {2, 1}, {4, 1}, {12, 1}};
  // 1..4, 0 when the speed is not in the table.
  static i32 speed_level_of(i16 speed);
  static bool speed_of_level(i32 level, u16* speed, u8* frame_skip);
  // Which of speed buttons 2..4 show pushed for a game speed (bit 0 is
  // button 2): the bar of the speed, or of the paused speed while paused.
  static u8 speed_bar_bits(i16 speed);

  // The clock's two lines: "Month D, `YY" and "HH:MM AM".
  static void date_line(char* out, size_t size, u32 julian_day);
  // The tips list holds a live entry.
  static bool has_live_tip();
  static void time_line(char* out, size_t size, float minute_of_day);
  // The twelve-hour face every clock text of the game shows: noon and the
  // afternoon take the second word, and minute 1440 (the clock resting at
  // the next midnight while it skips the closed hours) reads 00 with it,
  // where minute 0 reads 00 with the first.
  static i32 clock_hour(i32 minute, bool& pm);

  // What the tutorial locks see of the game.
  struct LockState {
    i16 stage, campaign;
    u16 level;  // the tutorial level
    bool tutorial;
    i32 tutorial_id, tutorial_step;
    bool game_mode;
    i32 open_state;  // the viewed restaurant's in_business; 2 none viewed
  };

  void init();
  void deinit();
  void draw(u8 layer);
  bool detect();
  void update();
  void show() { shown = 1; }
  void hide() { shown = 0; }
  void set_game_speed(i32 level, bool force_pause);
  // Keeps the level of a game speed (0 while paused) for a later restore.
  void keep_speed_level(i16 speed) { saved_speed_level = speed ? speed_level_of(speed) : 0; }
  void apply_tutorial_locks(const LockState& st);
  // The storey buttons' enabled states of the last draw.
  bool storey_up_enabled() const { return buttons[floor_up].enabled != 0; }
  bool storey_down_enabled() const { return buttons[floor_down].enabled != 0; }
  // Closes the first visible of the rename, building-site and independent
  // panels, then cancels the building-site panel's pick.
  void close_build_panels();
  // The event the new-event button goes to: of the viewed restaurant on the
  // shown storey first, then of that restaurant, of the city, the first;
  // null for an empty list.
  static const GameEvent* current_event();
  // The new-event click: the view goes to the current event's restaurant,
  // a message event opens the log on it, a unit event brings the camera to
  // the unit (finished by update()).
  void detect_new_event();
  void draw_new_event_button(u8 layer, bool tutorial);

  // The open/reopen/close steps on a restaurant.
  void open_restaurant(Firm& f, bool reopen);
  void close_restaurant();

  i32 saved_speed_level = 1;
  float spacing = 0;
  Button2D buttons[kButtons];
  u8 painted[kButtons] = {};
  u8 event_arrived = 0;
  u8 event_camera_pending = 0;
  u8 event_waiting_unit = 0;
  Texture* bar_texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  u8 shown = 0;
  u8 message_frame = 1, event_frame = 1;
  i8 message_step = 1, event_step = 1;
  u32 message_stamp = 0, event_stamp = 0;
  u8 message_blinking = 0;
  u8 event_blinking = 0;

 private:
  void open_state_buttons(const LockState& st, bool paint);
  void paint(int b, u8 layer);
  void draw_buttons(u8 layer);
  void draw_clock();
  void draw_message_button(u8 layer, Firm* f, bool tutorial);
  void draw_tips_button(u8 layer, bool tutorial);
  bool act(int b);
  i16 y0 = 0;
  Layout layout_{};
};

extern BotBarIn bot_menu_bar;
// The set "BOTBAR": the bar's background, spacers and buttons.
extern BmpRes bottom_bar_res;
