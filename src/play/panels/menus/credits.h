#pragma once
// Credits (global `credits_screen`): the credits the title's button, an event
// script and the ending place play. Stages slide a framed picture up the
// screen, reveal an animated model in it, hold, darken and slide out, with
// captions and scrolling texts; RESOURCE\CREDITS.RES says what plays when.
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "ui/panel_2d.h"
#include "game/world_object.h"

class Actor;
class BmpRes;
class PanelActorList;
class Scene;
class Texture;
class View3D;
struct Camera3D;

// One stage of the script.
struct StageInfo {
  static constexpr i32 kTextMax = 400;
  static constexpr i16 kDefaultTextWidth = 400;
  static constexpr i16 kDefaultTextHeight = 600;

  i16 number = 0;         // 1-based position in the script
  std::string top_image;  // the nine-piece frame; empty for none
  std::string bot_image;  // the picture behind the model
  std::string caption1, caption2;
  i16 offset = 0;
  std::string model_name;
  std::string anim_code;
  i16 action = 0;  // position in the person clip-name table
  float camera_z = 0;
  std::string scroller_image;
  i16 scroller_image_offset = 0;
  std::string scroller_text;
  i16 scroller_text_width = kDefaultTextWidth;
  i16 scroller_text_height = kDefaultTextHeight;
  i16 scroller_text_offset = 0;
  u32 start_time = 0;  // milliseconds after the screen opens
};

// Reads the credits script; false when it holds more stages than the count
// can number (the stages read so far stay in `stages`).
bool read_credits_script(const void* data, u32 size, std::vector<StageInfo>& stages);

// The model a stage shows: the actor's owner, of the credits' object type.
class CreditsModel final : public WorldObject {
 public:
  static constexpr u32 kObjectType = 23;
  CreditsModel() { set_type(kObjectType); }
};

// One stage while the screen is open.
struct StagePlayer {
  enum State : u8 { kWaiting, kSlidingIn, kRevealing, kHolding, kDarkening, kSlidingOut, kDone };
  static constexpr u32 kDurations[6] = {0, 3000, 2500, 4000, 2500, 3000};

  StagePlayer();
  ~StagePlayer();
  StagePlayer(const StagePlayer&) = delete;
  StagePlayer& operator=(const StagePlayer&) = delete;

  const StageInfo* stage = nullptr;
  u8 state = kWaiting;
  u32 start_moment = 0;
  u32 state_start = 0;
  i16 x = 0, y = 0;
  u8 cover_alpha = 0, black_alpha = 0;
  i16 text_x = 0, text_y = 0;
  i16 image_x = 0, image_y = 0;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<View3D> view;
  std::unique_ptr<PanelActorList> actors;
  Actor* actor = nullptr;
  CreditsModel model;
};

// The art the screen draws: the set and its texture, taken when drawn and
// given back when unused for a while.
struct CreditsArt {
  static constexpr u32 kIdleMs = 10000;
  i32 index = 0;
  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  u32 last_use = 0;
  char texture_name[9] = "Credits?";
  char set_name[9] = "CREDITS?";

  void init(i32 slot, BmpRes* set);
  // Takes the texture unless held; stamps the use.
  void take(u32 now);
  void release();
};

class Credits : public Panel2D {
 public:
  static constexpr const char* kScriptFile = "RESOURCE\\CREDITS.RES";
  static constexpr i32 kMaxStages = 32767;
  static constexpr u32 kScrollMs = 15000;
  static constexpr i16 kFrameW = 407, kFrameH = 412;

  Credits();
  ~Credits() override;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // Reads the script from the bytes (Init reads the file).
  void load_script(const void* data, u32 size, const char* name);
  void open();
  void close();
  void update();
  void render_models();
  void draw_overlay(u8 layer);

  // The stage's place and fades at real time `now` on a sw x sh screen.
  void layout(StagePlayer& p, u32 now, i16 sw, i16 sh) const;

  CreditsArt art;
  std::vector<StageInfo> stages;
  std::vector<std::unique_ptr<StagePlayer>> players;
  std::unique_ptr<Camera3D> saved_camera;

 private:
  std::unique_ptr<StagePlayer> make_player(const StageInfo& stage, u32 now);
  void register_clips(bool on);
};

extern Credits credits_screen;
extern BmpRes credits_screen_res;
