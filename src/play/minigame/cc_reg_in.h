#pragma once
// The contest registration panel (`cook_cont_reg_panel`). Step 1, over the
// city or the contest place, shows the contest card with Join and Forget;
// a refused Join shows the box of what is missing. Step 2, in the contest
// place while the stage waits, stands the eligible chefs on a turning 3D
// carousel: the arrows pick a chef, a click on it zooms in on its skill
// table, Join and Drop change the player's team and Enter pays the fee and
// starts the contest.
#include <memory>
#include <string>
#include <vector>

#include "core/camera3d.h"
#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class CamMan;
class CookCont;
class CookContDef;
class PanelActorList;
class Texture;
class UnitChef;
class View3D;

struct CCRegInChef {
  u16 unit = 0;   // unit record of the chef
  i16 actor = 0;  // its carousel actor, 0 none
};

struct CCRegInSkillRow {
  u8 kind = 0;    // 0 the heading of a recipe type, 1 one recipe skill
  i16 index = 0;  // the type id, or the 1-based entry of the chef's skills
};

// The refusal box's paragraphs: the heading and those of the unmet
// conditions, in order (empty when met).
struct CCRegInRefusal {
  static constexpr size_t kParagraphRoom = 1000, kListRoom = 500;
  std::string paragraphs[6];
};

class CCRegIn final : public Panel2D {
 public:
  static constexpr i32 kWidth = 632, kHeight = 408;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kSkillPage = 4, kSkillRowsShown = 10;
  static constexpr i32 kRefusalWidth = 400, kRefusalWrap = 340;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // For the floor record of a contest place; nothing for a floor that is
  // no place or a place without a contest name.
  void open(i32 floor_recno);
  void close();
  void update();
  void build_chef_list();
  i32 chef_count() const { return i32(chefs.size()); }
  // Position i, 1-based; null outside the list or for a unit gone.
  const CCRegInChef* chef_entry(i32 i) const;
  UnitChef* get_chef(i32 i) const;
  bool is_chef_entered(i32 i) const;
  CookCont* current_cook_cont() const;
  CookContDef* current_def() const;
  static bool compare_chef_names(const CCRegInChef& a, const CCRegInChef& b);

  // ---- step 1 and 2 ----
  bool handle_step1();
  bool handle_step2();
  void draw_step1(u8 layer);
  void draw_step2(u8 layer);
  void orbit_city_camera();
  static bool paint_box_button(Button2D* b, u8 layer);
  // The chef message of step 2, 0 when none applies.
  i32 chef_message(std::string* name_out) const;

  // ---- the chef preview and the skill table (cc_chef_preview.cpp) ----
  void reset_preview_scene();
  void clear_preview_actors();
  void build_preview_carousel();
  void build_skill_rows(u16 unit_record);
  void select_chef(i16 position);
  void toggle_close_up();
  void draw_skill_table(u8 layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);
  void render_preview();
  // The carousel's angle of position n of N.
  static float carousel_angle(i32 n, i32 count);

  // ---- the refusal box ----
  CCRegInRefusal refusal_texts();
  void draw_refusal(u8 layer);

  i16 origin_x() const;
  i16 origin_y() const;
  bool stage_waits() const;

  Texture* step_texture = nullptr;
  Texture* faces_texture = nullptr;
  BmpRes* step_set = nullptr;
  BmpRes* faces_set = nullptr;
  Button2D join_button, forget_button, close_button, ok_button, drop_button, enter_button, right_arrow, left_arrow;
  ScrollBar2D skill_scroll;
  Scene preview_scene;
  std::unique_ptr<View3D> preview_view;
  std::unique_ptr<PanelActorList> preview_actors;
  std::unique_ptr<CamMan> preview_camera;
  u32 close_time = 0;
  u8 step = 1;
  CookCont* cook_cont = nullptr;
  CookContDef* def = nullptr;
  // The chef the adventure panel's flight brings for entry; 0 none.
  u16 preferred_chef = 0;
  u8 refused = 0;
  u32 open_time = 0;
  float open_angle = 0;
  u8 close_up = 0;
  i16 chef_view_rect[4] = {};
  i16 selected = -1;
  std::vector<CCRegInChef> chefs;
  std::vector<CCRegInSkillRow> skill_rows;

 private:
  void leave_registration();
  void back_to_step1(bool drop_entered);
  void show_join_or_drop();
  void remove_entered();
  void use_clips(bool on);
};

// The set "CCSTEP1" and the small chef faces "CFACES".
extern BmpRes cook_cont_step1_res;
extern BmpRes chef_face_small_res;
