#pragma once
// Cust4Dlg (global `customer_dialog_panel`): the scripted conversation of a
// special customer. Two speech boxes in the lower left of the screen, the
// customer above and the speaking chef below, each with the speaker's name
// on a tab, a live 3D figure in its frame and the line typed out letter by
// letter, optionally ending in choices. The customer scripts drive it: they
// open and close it, set and delete the lines, add choices and read the
// pick; their waits end on `dialogue_done` and `choice_made`, which read the
// click the input pass registered.
//
// Stages: 0 the customer's line typing, 1 it is complete (continue dots),
// 2 the chef's turn (or a question), 3 the chef's line acknowledged.
#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class Actor;
class ActorDef;
class ActorOwner;
class BmpRes;
class PanelActorList;
class Slider2D;
class ScrollBar2D;
class Texture;
class Unit;
class UnitChef;
class View3D;
struct DlgEntry;

extern BmpRes customer_dialog_res, customer_select_chef_res;

class Cust4Dlg : public Panel2D {
 public:
  enum Who : i32 { kCustomer = 0, kChef = 1 };
  static constexpr float kTypeSpeed = 40.0f;  // characters a second
  static constexpr u32 kTextureKeepMs = 10000;
  static constexpr u32 kDotsStepMs = 500;
  // The default boxes: at (20, H - 275), 400 wide, 105 and 120 high.
  static constexpr i16 kLeft = 20, kAboveBottom = 275, kWidth = 400, kCustomerHeight = 105, kChefHeight = 120;
  static constexpr i16 kGrowStep = 20;
  static constexpr i16 kLineSpacing = 4;

  struct Box {
    i16 x = 0, y = 0, w = 0, h = 0;
    i16 right() const { return i16(x + w - 1); }
    i16 bottom() const { return i16(y + h - 1); }
  };

  // One speaker's 3D figure: its own scene, view and actors (slots of the
  // actor list, 0 none).
  struct Figure {
    Scene scene;
    View3D* view = nullptr;
    PanelActorList* actors = nullptr;
    i32 body = 0;
    i32 head = 0;
    Actor* body_actor() const;
    Actor* head_actor() const;
  };

  Cust4Dlg() = default;
  ~Cust4Dlg() override;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // ---- the conversation (cust4_dlg.cpp) ----
  void update();
  void close();
  // Shows the panel: the other interfaces closed, the speaking chef picked,
  // the lights and the chef's figure set up, stage 0.
  void open();
  i32 set_entry(i32 who, i32 unit_recno, const char* text);
  void delete_entry(i32 who);
  // The new choice's 1-based index.
  i32 add_choice(const char* text, bool shown, i32 who);
  i32 get_choice(i32 who) const;
  bool dialogue_done() const;
  bool choice_made(i32 who);
  DlgEntry* entry(i32 who) const { return who == kChef ? chef_entry : customer_entry; }
  // The speaking chef: a main character first, hidden units passed over,
  // from the last unit of the viewed restaurant; 0 when none.
  static i16 pick_speaking_chef();
  // The live chef of `chef_recno`, else null.
  UnitChef* speaking_chef() const;

  // ---- layout and drawing (cust4_dlg_draw.cpp) ----
  void layout(i16 x, i16 y, i16 w1, i16 h1, i16 w2, i16 h2);
  void fit_texts();
  void type_entry(DlgEntry& e, u8 layer);
  void draw_continue_dots(i32 who, u8 layer);
  // The select-chef dialog's painters: only in layer 1, then true.
  static bool paint_chef_list_slider(Slider2D* slider, u8 layer);
  static bool paint_chef_list_scroll_bar(ScrollBar2D* bar, u8 layer);
  // The face button carries the chef's unit record number in its tag.
  static bool paint_chef_face_button(Button2D* button, u8 layer);

  // ---- figures (cust4_dlg_figure.cpp) ----
  void set_preview_lights();
  void set_customer_preview(i32 unit_recno);
  void set_chef_preview();
  void remove_preview_actors();
  void render_previews();
  // A person's figure, shared with the other panels that pose one: made,
  // emptied, freed, posed from a unit (a customer's textures, a chef's
  // unique model) and rendered with the head on its posed body.
  static void make_figure(Figure& f);
  static void free_figure(Figure& f);
  static void clear_figure(Figure& f);
  static void build_figure(Figure& f, Unit& unit, bool chef);
  static void render_figure(Figure& f);

  i16 customer_box_right() const { return customer_box.right(); }
  i16 customer_box_bottom() const { return customer_box.bottom(); }
  i16 chef_box_right() const { return chef_box.right(); }
  i16 chef_box_bottom() const { return chef_box.bottom(); }

  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Button2D chef_button;
  Button2D close_button;
  i8 stage = 0;
  u8 clicked = 0;
  float type_speed = kTypeSpeed;
  i16 chef_recno = 0;
  u32 close_time = 0;
  i8 dots_frame = 0;
  u32 dots_time = 0;
  DlgEntry* customer_entry = nullptr;  // owned
  DlgEntry* chef_entry = nullptr;      // owned
  Figure customer_figure;
  Figure chef_figure;
  Box customer_box;
  Box chef_box;

 private:
  void place_figure(Figure& f, const Box& b);
  // The entry's need in pixels at its width, the choices placed below it.
  static i32 measure(DlgEntry& e);
  // One pass of the fitting over the entry of `who`.
  void fit_entry(i32 who);
  void place_entry(DlgEntry& e, const Box& b) const;
  void draw_box(const Box& b, bool chef, i16 name_width) const;
  bool draw_entry(i32 who, u8 layer);
};

extern Cust4Dlg customer_dialog_panel;

// Opens the dialogue as a script's FUNC command does.
void open_customer_dialog_panel();
