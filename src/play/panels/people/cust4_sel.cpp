// The select-chef dialog of a customer conversation: the faces of the
// viewed restaurant's chefs, the chosen one handed to the conversation, and
// the chosen chef's skill rows by recipe type.
#include "play/panels/people/cust4_sel.h"

#include <algorithm>

#include "app/interface_texts.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "play/panels/people/cust4_dlg.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

Cust4Sel customer_dialog_select_chef_panel;

namespace {

constexpr ColorRGBA kSelWhite{255, 255, 255, 255};

void sel_put(i32 x, i32 y, const char* name) {
  view_2d.put_bitmap(i16(x), i16(y), name, &customer_select_chef_res, kSelWhite);
}

}  // namespace

// Centres the dialog on the screen; x2 and y2 are inclusive, hence the -1. A width of 1024 gives
// x1 = (1024 - 464) / 2 = 280 and x2 = 280 + 464 - 1 = 743. The controls below are placed from
// these corners, so the corners come first.
bool Cust4Sel::Init() {
  x1 = i16((screen_layout.width - kWidth) / 2);
  y1 = i16((screen_layout.height - kHeight) / 2);
  x2 = i16(x1 + kWidth - 1), y2 = i16(y1 + kHeight - 1);
  w = kWidth, h = kHeight;
  bmp_dialog = &customer_select_chef_res;
  bmp_faces = &chef_face_res;
  tex_dialog = tex_faces = nullptr;
  close_time = 0;
  btn_close.create(i16(x2 - 25), i16(y1 + 2), &customer_dialog_res, "closeU", "closeD", "closeO", nullptr, 1, 0, 0, 1,
                   1, 0, 0, 0);
  chef_slider.create(i16(x1 + 15), i16(y1 + 110), i16(x1 + 435), i16(y1 + 120), kFacesShown,
                     &Cust4Dlg::paint_chef_list_slider, 0, 1, 1);
  chef_slider.set_range(1, 1, 1);
  row_bar.create(i16(x1 + 433), i16(y1 + 151), i16(x1 + 443), i16(y1 + 231), kRowPage,
                 &Cust4Dlg::paint_chef_list_scroll_bar, 0, 1, 1);
  row_bar.set_range(1, 1, 1);
  chef_buttons.clear();
  return true;
}

// Works through pointers to the members so that each one is nulled as well; Draw fetches a texture
// again whenever its member is null.
void Cust4Sel::release_textures() {
  for (Texture** t : {&tex_dialog, &tex_faces}) {
    if (*t) texture_manager.release_texture(*t);
    *t = nullptr;
  }
}

// Destroys the buttons before their owning pointers free them. With the list empty last_shown() is
// 0, below the slider's lowest position 1, so the face loops in Draw and HandleInput do nothing.
void Cust4Sel::free_lists() {
  for (auto& b : chef_buttons) b->destroy();
  chef_buttons.clear();
  recipe_rows.clear();
}

bool Cust4Sel::Release() {
  release_textures();
  btn_close.destroy();
  chef_slider.destroy();
  row_bar.destroy();
  free_lists();
  return true;
}

void Cust4Sel::open() {
  show();
  build_chef_list();
}

// The lists go at once but the textures stay: the stamp lets update release them after
// kTextureHoldMs, so a quick reopening finds them still held.
void Cust4Sel::close() {
  hide();
  close_time = sys.last_ms;
  free_lists();
}

// A close_time of 0 means no release is pending. While the dialog is visible the stamp is ignored,
// and the next close overwrites it.
void Cust4Sel::update() {
  if (visible || !close_time || sys.last_ms - close_time <= kTextureHoldMs) return;
  release_textures();
  close_time = 0;
}

void Cust4Sel::build_chef_list() {
  free_lists();
  // Stays 0 when the conversation's chef is not among the faces; chef_at(0) is then null and the
  // skill rows come out empty.
  selected = 0;
  const Firm* f = chefin::viewed_firm();
  // Unit positions are 1-based and walked from the last down, so the faces stand in reverse unit
  // order. Without a viewed restaurant the count is 0 and the list stays empty.
  for (i32 i = f ? f->unit_count() : 0; i >= 1; --i) {
    Unit* u = chefin::firm_unit(*f, i);
    if (!u || !u->as_chef() || (u->f.flags & Unit::kScriptFlag) != 0) continue;
    auto b = std::make_unique<Button2D>();
    b->create_custom(0, 0, 0, 0, &Cust4Dlg::paint_chef_face_button, 0, 0, 0, 1, 1);
    // The tag links a face to its unit; chef_at and Draw resolve the record number again on each
    // use.
    b->set_tag(u->f.record_no);
    if (u->f.record_no == customer_dialog_panel.chef_recno) {
      b->push();
      selected = i16(chef_buttons.size() + 1);
    }
    chef_buttons.push_back(std::move(b));
  }
  // The slider reaches every face, six at a time.
  chef_slider.set_range(1, std::max(1, chef_count()), 1);
  const UnitChef* ch = chef_at(selected);
  build_recipe_rows(ch ? i32(ch->f.record_no) : 0);
}

// Goes through all the chef's skills once per recipe type. A type's heading goes in first and
// comes off again if no skill followed it. A number that gives no chef leaves the list empty.
void Cust4Sel::build_recipe_rows(i32 unit_recno) {
  recipe_rows.clear();
  const UnitChef* ch = chefin::chef_at(unit_recno);
  const Firm* f = chefin::viewed_firm();
  for (i32 t = 1; ch && t <= RecipeRes::type_count(); ++t) {
    const size_t heading = recipe_rows.size();
    recipe_rows.push_back({0, i16(t)});
    for (i32 j = 1; j <= ch->skill_entry_count(); ++j) {
      const ChefSpecialty* e = ch->get_skill_entry(j);
      if (!e || !recipe_res.has_id(e->recipe_id) || !ch->is_skill_entry_listed(j)) continue;
      if (recipe_type_for_firm(recipe_res[e->recipe_id], f) == t) recipe_rows.push_back({1, i16(j)});
    }
    if (recipe_rows.size() == heading + 1) recipe_rows.pop_back();
  }
  row_bar.set_range(1, std::max<i32>(1, i32(recipe_rows.size())), 1);
}

UnitChef* Cust4Sel::chef_at(i32 position) const {
  if (position < 1 || position > chef_count()) return nullptr;
  return chefin::chef_at(i32(chef_buttons[size_t(position - 1)]->tag));
}

const Cust4Sel::RecipeRow* Cust4Sel::row_at(i32 position) const {
  return position >= 1 && position <= i32(recipe_rows.size()) ? &recipe_rows[size_t(position - 1)] : nullptr;
}

// With 10 chefs, position 3 gives min(8, 10) = 8 and position 7 gives min(12, 10) = 10, so only
// four faces show.
i32 Cust4Sel::last_shown() const { return std::min(first_shown() + kFacesShown - 1, chef_count()); }

bool Cust4Sel::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  if (btn_close.detect(27)) {
    close();
    return true;
  }
  if (chef_slider.detect() || row_bar.detect()) return true;
  // Only the faces shown are tested, against the rectangles Draw last gave them; a button is
  // created with a zero rectangle.
  for (i32 i = first_shown(); i <= last_shown(); ++i) {
    if (!chef_buttons[size_t(i - 1)]->detect()) continue;
    for (auto& b : chef_buttons) b->pop();
    chef_buttons[size_t(i - 1)]->push();
    selected = i16(i);
    // A face whose unit is no chef any more only shows the click.
    if (const UnitChef* ch = chef_at(i)) {
      build_recipe_rows(i32(ch->f.record_no));
      Cust4Dlg& dlg = customer_dialog_panel;
      // The record number is stored before the next two calls because neither is handed the chef.
      // The layout call gets the conversation's own corner back.
      dlg.chef_recno = i16(ch->f.record_no);
      dlg.set_chef_preview();
      dlg.layout(dlg.x1, dlg.y1, 0, 0, 0, 0);
    }
    return true;
  }
  return false;
}

// The layer is a bit mask, so one call may draw several layers. Face rectangles and help texts are
// set on every call, whatever the layer.
bool Cust4Sel::Draw(u8 layer) {
  if (!tex_dialog) tex_dialog = texture_manager.get_texture("Cust4Sel", TextureManager::kKind2D, 0, 0);
  if (!tex_faces) tex_faces = texture_manager.get_texture("CFACE", TextureManager::kKind2D, 0, 0);
  if (layer & 1) {
    sel_put(x1, y1, "ChosLt");
    for (i32 dx : {224, 296, 368}) sel_put(x1 + dx, y1, "chosCt");
    sel_put(x2 - 24, y1, "ChosRt");
  }
  if (layer & 2) {
    view_2d.put_line(i16(x1 + 144), i16(y1 + 150), i16(x1 + 144), i16(y1 + 230), kSelWhite, kSelWhite);
    view_2d.put_line(i16(x1 + 296), i16(y1 + 128), i16(x1 + 296), i16(y1 + 230), kSelWhite, kSelWhite);
  }
  if (layer & 4)
    font_verdana_10_bold_outline.put_paragraph_vcentre(i16(x1 + 10), i16(y1 + 5), i16(x1 + 120), i16(y1 + 19),
                                                       txt_cust4.get_text("CUST4", 1), kSelWhite);
  const i32 p = first_shown();
  for (i32 i = p; i <= last_shown(); ++i) {
    Button2D& b = *chef_buttons[size_t(i - 1)];
    const i32 k = i - p;
    // The third face (k = 2) starts 15 + 72 * 2 = 159 pixels from the left edge; at 56 pixels
    // wide, the faces leave a gap of 16.
    const i32 bx = x1 + 15 + kFaceStep * k, by = y1 + 31;
    b.set_rect(i16(bx), i16(by), i16(bx + 56), i16(by + 72));
    b.paint(layer);
    const Unit* u = chefin::unit_at(i32(b.tag));
    const i32 g = u && u->get_gender() == 1 ? 1 : 0;
    help.set_help_text(b.x1, b.y1, b.x2, b.y2, txt_help2.get_text("CUST4DLG", 1), txt_help2.get_text("CUST4DLG", 2, g));
  }
  btn_close.paint(layer);
  chef_slider.paint(layer);
  return true;
}
