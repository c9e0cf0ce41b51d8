// The cooking stage panel's drawing: its buttons in their rows, the texts
// of the choosing phase, the cooking progress bar, the dialog box and the
// button painters.
#include <cmath>
#include <cstring>
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/place.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

// Paints the contest cooking panel in passes: value 1 in layer draws pictures, value 4 draws text.
// Draw sets the row buttons in place and visible, hides those that the phase or the followed unit
// rules out, then draws one sheet, for a chef or a rival, which may hide the recipe button as
// well. The button painters take their state from the button and the shared panel object. Cooking
// progress is worked out afresh on a picture pass from the waiting time and the states of the
// player units. The dialog box has its own entry point and does not rely on Draw having run.
constexpr ColorRGBA kCksWhite{255, 255, 255, 255};
constexpr ColorRGBA kCksBlack{0, 0, 0, 255};

// MAXANIM of COOKMETH, kept while the constants stay loaded.
double cks_max_anim() {
  // The table is read again when its generation number changes. A stored generation of 0 also
  // forces a read, so the first call cannot return the initial 0 by mistake.
  static u32 generation = 0;
  static double value = 0;
  if (generation == 0 || generation != game_play_res.generation()) {
    value = gameplay_real(game_play_res.value("COOKMETH", "MAXANIM"));
    generation = game_play_res.generation();
  }
  return value;
}

// x2 and y2 give the far edges of a stretched picture. The progress fill and the dialog's lower
// strips pass them; single pictures leave both at -1.
void cks_put(i16 x, i16 y, const char* name, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, &cook_cont_cs_res, kCksWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

bool cks_chosen(const Button2D* b) { return b && b->pushed; }

}  // namespace

// ---- the painters ---------------------------------------------------------------------

bool CCcksIn::paint_toggle_button(Button2D* b, u8 layer) {
  // A pass without the picture bit draws nothing but still returns true, as in the other button
  // painters here.
  if (!(layer & 1)) return true;
  // Pushing moves the label and arrow down one pixel while the box stays still, and it also swaps
  // the arrow picture. Tag 0 selects the recipe label, any other tag the ingredient label.
  const i16 d = cks_chosen(b) ? 1 : 0;
  cks_put(b->x1, b->y1, "picbox");
  cks_put(b->x1, i16(b->y1 + d), b->tag == 0 ? "recipe" : "ingred");
  cks_put(i16(b->x1 + 25), i16(b->y1 + d - 2), b->pushed ? "arrR" : "arrL");
  return true;
}

bool CCcksIn::paint_cook_button(Button2D* b, u8 layer) {
  if (!(layer & 1)) return true;
  // With a recipe chosen the sign swings by up to 3 pixels each way, so it lies between y1 - 1 and
  // y1 + 5, and one swing takes about 628 time units (2 pi * 100). The time is made a double
  // before the division; whole-number division would make the motion jump. Without a recipe the
  // sign rests at y1 + 2.
  const i16 bob =
      cook_cont_cs_panel.chosen_recipe() ? i16(std::lround(3.0 * std::cos(double(Misc::get_time()) / 100.0))) : 0;
  cks_put(b->x1, i16(b->y1 + bob + 2), "go");
  const bool over = mouse.in_area(b->x1, b->y1, b->x2, b->y2);
  cks_put(i16(b->x1 + 66), b->y1, b->pushed ? "goD" : over ? "goH" : "goU");
  return true;
}

bool CCcksIn::paint_quit_button(Button2D* b, u8 layer) {
  if (!(layer & 1)) return true;
  cks_put(b->x1, i16(b->y1 + 3), "quit");
  const bool over = mouse.in_area(b->x1, b->y1, b->x2, b->y2);
  cks_put(i16(b->x2 - 30), b->y1, b->pushed ? "quitD" : over ? "quitH" : "quitU");
  return true;
}

bool CCcksIn::paint_chef_button(Button2D* b, u8 layer) {
  if (!(layer & 1)) return true;
  // The button's tag is the chef's position in the contest. Each lookup on the way to the face can
  // fail, and then the face is left out, while the arrow of a pushed button is still drawn.
  const CookCont* c = cook_cont_cs_panel.get_cook_cont();
  const UnitChef* chef = c ? c->get_chef(i32(b->tag)) : nullptr;
  const BmpRes* faces = cook_cont_cs_panel.face_res;
  if (chef && faces && chef->is_chef_with_unique_model())
    if (const ModelUniqueInfo* unique = model_res.get_unique(chef->f.look.unique_model))
      if (const ModelClassInfo* mc = model_res.get_model_class(unique->model_class))
        view_2d.put_bitmap(b->x1, b->y1, mc->name, faces, kCksWhite);
  if (b->pushed) {
    // The same offset goes into x and y, so the arrow slides along a diagonal, from 13 to 7 pixels
    // before the button's corner.
    const i16 o = i16(std::lround(3.0 * std::sin(double(Misc::get_time()) / 80.0)));
    cks_put(i16(b->x1 + o - 10), i16(b->y1 + o - 10), "arrRD");
  }
  return true;
}

bool CCcksIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::contest_cooking, &cook_cont_cs_res, *bar, layer);
}

// ---- the panel ------------------------------------------------------------------------

void CCcksIn::place_row_buttons(bool chosen) {
  // A chosen recipe moves the rows down by 80 pixels, which frees the space from y 192 for the
  // skill and rating block. The recipe button then starts at 284 instead of 204. The captions in
  // Draw repeat this shift by hand (192 or 272, 242 or 322), so change them together.
  const i16 d = chosen ? 80 : 0;
  recipe_button.set_rect(8, i16(204 + d), 40, i16(236 + d));
  ingredient_button.set_rect(8, i16(256 + d), 40, i16(288 + d));
  left_button.set_rect(55, i16(214 + d), -1, -1);
  right_button.set_rect(75, i16(214 + d), -1, -1);
  // All four buttons become visible again here, which undoes the hiding of the previous pass. Code
  // that hides one must therefore run after this call.
  for (Button2D* b : {&recipe_button, &left_button, &right_button, &ingredient_button})
    if (!b->visible) b->show();
}

bool CCcksIn::Draw(u8 layer) {
  if (!cs_texture) cs_texture = texture_manager.get_texture("CCCookS", TextureManager::kKind2D, 0, 0);
  if (!face_texture) face_texture = texture_manager.get_texture("CfaceS", TextureManager::kKind2D, 0, 0);
  if (!portrait_texture) portrait_texture = texture_manager.get_texture("ChefPort", TextureManager::kKind2D, 0, 0);
  CookCont* c = get_cook_cont();
  if (!c) return true;
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  Recipe* recipe = chosen_recipe();
  const bool chosen = recipe != nullptr;
  place_row_buttons(chosen);
  UnitPlayer* avatar = followed_avatar();
  // A contest_kitchen of -1 marks the followed unit as one of the player's own; another value
  // leads to the rival's sheet below.
  const bool own_avatar = avatar && avatar->p.contest_kitchen == -1;
  const i32 n = c->chef_count();
  if (c->phase == kContestEntered) {
    UnitChef* cook = c->get_chef(c->chef);
    bool has_ingredient = false;
    // The search starts at 0 when the cook or the recipe is missing, so the loop is skipped and
    // the ingredient button is hidden. Otherwise it stops at the first inventory record of kind 1
    // whose ingredient the recipe uses.
    for (i32 i = cook && recipe ? cook->inventory_count() : 0; i >= 1 && !has_ingredient; --i)
      if (const InventoryRecord* r = cook->get_inventory(i); r && r->kind == 1)
        has_ingredient = recipe->find_ingredient(r->ingredient) != 0;
    if (!has_ingredient) ingredient_button.hide();
    // While a unit is followed, the choosing buttons stay only if it is the player's own chef at
    // the cooking position. With no followed unit they are left as they are.
    if (avatar && !(own_avatar && avatar->p.contest_slot == c->chef))
      for (Button2D* b : {&ingredient_button, &left_button, &right_button}) b->hide();
    if (layer & 4) {
      if (!chosen)
        font_verdana_12_bold_outline_shadow.put_centre(0, i16(H - 88), i16(W - 1),
                                                       i16(H - 88 + font_verdana_12_bold.height(1.0f)),
                                                       txt_ckcont.get_text("CCCKSIN", 9), kCksWhite);
      if (ingredient_button.visible)
        font_verdana_10_bold_outline.put(8, chosen ? 322 : 242, txt_ckcont.get_text("CCCKSIN", 5), kCksWhite);
      // Above the bobbing arrow over the cooking chef's face.
      if (n > 1)
        font_verdana_10_bold_outline.put_right(i16(W - 10), i16(list_top + 168), txt_ckcont.get_text("CCCKSIN", 8),
                                               kCksWhite);
    }
    // With fewer than two eligible recipes there is nothing to step through, so both arrows go.
    if (eligible_recipes.size() < 2) {
      left_button.hide();
      right_button.hide();
    }
    for (Button2D* b : {&left_button, &right_button, &ingredient_button, &cook_button}) b->paint(layer);
    if (n > 1 && chef_buttons)
      for (auto& b : *chef_buttons) b->paint(layer);
  }
  // One of three sheets is drawn: the followed own chef's, the followed rival's, or the cooking
  // chef's when no unit is followed. The recipe button stays only where the sheet belongs to the
  // cooking chef.
  if (own_avatar) {
    draw_chef_sheet(layer, avatar->p.contest_slot);
    if (avatar->p.contest_slot != c->chef) recipe_button.hide();
  } else if (avatar) {
    draw_rival_sheet(layer, i16(avatar->f.record_no));
    recipe_button.hide();
  } else {
    draw_chef_sheet(layer, i16(c->chef));
  }
  if (c->phase == kContestCooking || c->phase == kContestJudged) {
    if (!mini_game_button.visible) mini_game_button.show();
    draw_cooking_progress(layer);
  } else {
    mini_game_button.hide();
  }
  // This test comes after the phase test so that it wins: once the games are all played the button
  // is hidden even while cooking goes on.
  if (all_mini_games_played()) mini_game_button.hide();
  if (mini_game_button.visible) {
    if (layer & 4)
      font_verdana_10_bold_outline.put_right(mini_game_button.x2, i16(list_top + 182),
                                             txt_ckcont.get_text("CCCKSIN", 17), kCksWhite);
    if (layer & 1) cks_put(i16(mini_game_button.x1 - 4), i16(mini_game_button.y1 - 4), "minig_bg");
    mini_game_button.paint(layer);
  }
  // Painted this late because the sheet branches above may have hidden the button.
  if (recipe_button.visible) {
    if (layer & 4)
      font_verdana_10_bold_outline.put(8, chosen ? 272 : 192, txt_ckcont.get_text("CCCKSIN", 6), kCksWhite);
    recipe_button.paint(layer);
  }
  quit_button.paint(layer);
  return true;
}

// ---- cooking progress -----------------------------------------------------------------

float CCcksIn::cooking_progress() const {
  const CookCont* c = get_cook_cont();
  const CookContDef* d = get_cook_cont_def();
  if (!c) return 0;
  const double max_anim = cks_max_anim();
  // The waiting time is shared among the teams of the definition plus one. With 3 teams, a waiting
  // time of 600 and a MAXANIM of 300, the share is 600 / 4 / 300 = 0.5. A MAXANIM of 0 gives 0 and
  // avoids the division.
  const double teams = double(d ? d->team_count() : 0) + 1.0;
  double p = max_anim > 0 ? double(Unit::waiting_time) / teams / max_anim : 0;
  if (p > 0.95)
    p = 0.95;
  else if (c->phase == kContestJudged)
    p = 1.0;
  // The unit states override the time estimate. One player unit in neither finished state keeps
  // the estimate; if the list holds no player unit, the flag stays true and the bar is full.
  bool all_done = true;
  if (const Place* place = c->get_place())
    for (i32 i = place->unit_list.size(); i >= 1 && all_done; --i) {
      u16 rec = 0;
      // The list hands out a raw element address, so the record number is copied out by bytes. It
      // is then checked for range and deletion before it indexes unit_array.
      std::memcpy(&rec, place->unit_list.element_ptr(i), sizeof rec);
      Unit* u = rec >= 1 && rec <= unit_array.size() && !unit_array.is_deleted(rec) ? unit_array[rec] : nullptr;
      if (!u || !u->as_player()) continue;
      const i32 state = i32(u->f.task.state);
      all_done = state == kFinishedWait || state == kFinishedBack;
    }
  if (all_done) p = 1.0;
  return float(p);
}

void CCcksIn::draw_cooking_progress(u8 layer) {
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  const i16 x = i16((W - 216) / 2);
  if (layer & 1) {
    const float p = cooking_progress();
    // The fill starts 8 pixels inside the 216-pixel bar and grows by up to 199. At width 1024, x
    // is 404, and a progress of 0.5 puts the far edge at 404 + 99 + 8 = 511.
    cks_put(x, i16(H - 40), "progbBG");
    cks_put(i16(x + 8), i16(H - 32), "progb1px", i16(x + i32(std::trunc(199.0f * p)) + 8));
  }
  if (layer & 4) {
    font_verdana_12_bold_outline_shadow.put(x, i16(H - 50), txt_ckcont.get_text("CCCKSIN", 20), kCksWhite);
    font_verdana_12_bold_outline_shadow.put_right(i16(x + 215), i16(H - 50), txt_ckcont.get_text("CCCKSIN", 21),
                                                  kCksWhite);
  }
}

// ---- the dialog box -------------------------------------------------------------------

void CCcksIn::draw_dialog(u8 layer) {
  if (!is_visible() || dialog_mode == 0) return;
  const i16 W = i16(screen_layout.width), H = i16(screen_layout.height);
  // Mode 2 holds two paragraphs and gets the taller box. At height 768, mode 1 gives y1 = 309, yf
  // = 409 and yb = 435: the frame ends at yf, and the strip under it and the bottom edge follow.
  const i16 x1 = i16((W - 320) / 2), h = dialog_mode == 2 ? 230 : 150;
  const i16 y1 = i16((H - h) / 2), yf = i16(y1 + h - 50), yb = i16(y1 + h - 24);
  if (!cs_texture) cs_texture = texture_manager.get_texture("CCCookS", TextureManager::kKind2D, 0, 0);
  if (layer & 1) {
    view_2d.put_frame(x1, y1, i16(x1 + 320), yf, "top", &cook_cont_cs_res, kCksWhite);
    // The two lower rows are each a left end, a middle stretched to x1 + 296 and a right end from
    // x1 + 297, so the pieces meet without overlapping.
    cks_put(x1, i16(yf + 1), "panel_10", -1, yb);
    cks_put(i16(x1 + 16), i16(yf + 1), "panel_11", i16(x1 + 296), yb);
    cks_put(i16(x1 + 297), i16(yf + 1), "panel_12", -1, yb);
    cks_put(x1, yb, "panel_13");
    cks_put(i16(x1 + 16), yb, "panel_14", i16(x1 + 296));
    cks_put(i16(x1 + 297), yb, "panel_15");
  }
  if (layer & 4) {
    if (dialog_mode == 1) {
      font_verdana_12_bold.put_paragraph_vcentre(i16(x1 + 15), i16(y1 + 20), i16(x1 + 300), i16(y1 + h - 60),
                                                 txt_ckcont.get_text("CCCKSIN", 16), kCksBlack);
    } else {
      font_verdana_12_bold.put_paragraph(i16(x1 + 15), i16(y1 + 20), i16(x1 + 300), i16(y1 + 100),
                                         txt_ckcont.get_text("MINIGAME", 8), kCksBlack);
      font_verdana_12_bold.put_paragraph(i16(x1 + 15), i16(y1 + 101), i16(x1 + 300), i16(y1 + h - 60),
                                         txt_ckcont.get_text("MINIGAME", 9), kCksBlack);
    }
  }
  ok_button.paint(layer);
  cancel_button.paint(layer);
}
