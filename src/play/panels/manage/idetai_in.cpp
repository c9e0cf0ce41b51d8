// The item detail panel's life: its widgets, the two lists, opening and
// closing, the per-frame update, what the panes read of the world, and the
// 3D preview.
#include "play/panels/manage/idetai_in.h"

#include <algorithm>
#include <cmath>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "gfx/matrix4.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/franchise.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_preview.h"
#include "world/firm/item_set.h"
#include "world/food/food_order.h"

IDetaiIn item_detail_panel;
BmpRes item_detail_panel_res;

namespace {

constexpr float kIdZoom = 8.0f, kIdFar = 16392.0f;
constexpr float kIdInitPitch = 0.5235988f, kIdInitDistance = 100.0f;
constexpr float kIdFitStart = 300.0f, kIdFitNearest = 20.0f, kIdFitStep = 5.0f;
// Enough steps to go from the start distance to the nearest one: (300 - 20) / 5 = 56.
constexpr i32 kIdFitSteps = 56;
constexpr float kIdCell = 16.0f;
constexpr float kIdPi = 3.14159265f;
// Apart from the city view's keys and the interior build panel's.
constexpr u32 kIdPreviewKeyBit = 0x40000000u;
constexpr i16 kIdSinkTypeA = 21, kIdSinkTypeB = 13, kIdCounterTypeA = 19, kIdCounterTypeB = 12;

// HandleInput makes the same test, so the preview and the input stop together.
bool idetai_paused() { return script_seam().tutorial_running() && option_menu.is_visible(); }

bool idetai_stands_on_others(const Item& item) {
  return item_res.has_id(item.item_id) && item_res.get_type_of_item(item.item_id).placement == 'O';
}

// A piece the list offers, standing on a table.
bool idetai_is_piece(Item* item) {
  return item && !item->is_removing() && IDetaiIn::is_table_piece_type(item->item_type) &&
         idetai_stands_on_others(*item);
}

}  // namespace

// ---- life ----

bool IDetaiIn::Init() {
  // The far edges are inclusive: 8 + 240 - 1 = 247 and 32 + 408 - 1 = 439.
  x1 = 8, y1 = 32, x2 = 247, y2 = 439, w = 240, h = 408;
  bitmaps = &item_detail_panel_res;
  auto make = [this](Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* tip) {
    b.create(i16(x), i16(y), bitmaps, up, down, over, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    b.set_tooltip(tip);
  };
  make(close_button, 225, 33, "closU", "closD", "closO", "CloseInt");
  make(ok_button, 113, 399, "yayU", "yayD", "yayO", "okD");
  make(apply_prev_button, 25, 368, "ArLeUn", "ArLeSe", "ArLeH", "IDPAPPLY");
  make(apply_next_button, 207, 368, "ArRiUn", "ArRiSe", "ArRiH", "IDNAPPLY");
  make(chair_prev_button, 68, 307, "ArLeUn", "ArLeSe", "ArLeH", "IDPAMENT");
  make(chair_next_button, 204, 307, "ArRiUn", "ArRiSe", "ArRiH", "IDNAMENT");
  apply_scroll.create(215, 390, 285, 399, 4, &IDetaiIn::paint_scroll_bar, 0, 1, 1);
  // A placeholder range; build_apply_list sets the real row count each time the panel opens.
  apply_scroll.set_range(1, 0, 1);
  chair_scroll.create(209, 327, 218, 486, 3, &IDetaiIn::paint_scroll_bar, 0, 1, 1);
  intensity_slider.create_with_thumb(81, 287, 162, 295, 16, &IDetaiIn::paint_slider, 0, 1, 1);
  intensity_slider.set_range(0, i32(maxinten), 50);
  radius_slider.create_with_thumb(81, 327, 162, 335, 16, &IDetaiIn::paint_slider, 0, 1, 1);
  radius_slider.set_range(0, i32(maxradiu), 50);
  popup.create(i16((screen_layout.width - 300) / 2), i16((screen_layout.height - 100) / 2), 300, 100, 0,
               &font_verdana_12_bold, 1, 200);
  preview_scene.init();
  preview_view.reset(new (std::nothrow) View3D);
  preview_actors.reset(new (std::nothrow) PanelActorList);
  if (!preview_view || !preview_actors) err.out_of_memory();
  preview_view->init();
  preview_view->set_clear(0, 1, D3DCOLOR(0));
  preview_actors->init();
  preview_view->set_viewport(&back_buffer, &depth_buffer, 24, 72, 223, 223);
  view_rect[0] = 24, view_rect[1] = 72, view_rect[2] = 223, view_rect[3] = 223;
  preview_view->set_projection(kIdZoom, kIdFar, kIdFar);
  preview_view->set_scene(&preview_scene);
  Camera3D cam;
  cam.v_dir = kIdInitPitch;
  cam.dist = kIdInitDistance;
  preview_view->set_camera(&cam);
  // The labels are indexed by scope, as apply_choice is: 0 to 2 have wording for lamps or tables,
  // while 3, the franchise, shares one text.
  for (i32 i = 0; i < 4; ++i) {
    light_labels[i] = i < 3 ? txt_idetail.get_text("IDLIGHT", i + 1) : txt_idetail.get_text("IDCOMMON", 1);
    table_labels[i] = i < 3 ? txt_idetail.get_text("IDTABLE", i + 1) : txt_idetail.get_text("IDCOMMON", 1);
  }
  pane = 0, item_key = 0, apply_choice = 0, chair_kind_index = 0;
  apply_list_open = chair_list_open = 0;
  close_time = 0;
  dragging = 0;
  return true;
}

// The preview is cleared first, while the scene and the actor list it works on still exist; only
// then are the two taken down.
bool IDetaiIn::Release() {
  release_icons();
  clear_preview();
  preview_scene.deinit();
  for (Button2D* b :
       {&close_button, &ok_button, &apply_next_button, &apply_prev_button, &chair_next_button, &chair_prev_button})
    b->destroy();
  apply_scroll.destroy();
  chair_scroll.destroy();
  intensity_slider.destroy();
  radius_slider.destroy();
  popup.destroy();
  bitmaps = nullptr;
  menus::give_back_texture(panel_texture);
  preview_actors.reset();
  if (preview_view) preview_view->deinit();
  preview_view.reset();
  for (auto* list : {&chair_kinds, &apply_entries}) {
    for (auto& e : *list) e->button.destroy();
    list->clear();
  }
  return true;
}

// ---- what the panes read ----

Item* IDetaiIn::shown_item() const {
  // Record numbers start at 1, so a key of 0 means no item. The lookup is repeated on each call
  // because the record may be deleted while the panel is open.
  if (item_key < 1 || item_key > item_array.size() || item_array.is_deleted(item_key)) return nullptr;
  return item_array[item_key];
}

ItemSet* IDetaiIn::shown_set() const {
  const Item* it = shown_item();
  if (!it || it->item_set < 1 || it->item_set > item_set_array.size() || item_set_array.is_deleted(it->item_set))
    return nullptr;
  return item_set_array[it->item_set];
}

bool IDetaiIn::has_franchise() {
  const Firm* f = city_view.get_viewed_firm();
  const i32 fr = f ? f->get_franchise() : 0;
  return fr >= 1 && fr <= franchise_array.size() && !franchise_array.is_deleted(fr);
}

// The bars are averages over the set, in pixels out of kBarPixels, and each member is cut to a
// whole pixel before summing. Comforts of 50 and 100 give 46 and 93, so bar_a is 139 / 2 = 69. The
// value is a sum, not an average.
IDetaiIn::SetFigures IDetaiIn::set_figures() const {
  SetFigures out;
  const ItemSet* set = shown_set();
  if (!set) return out;
  i32 a = 0, b = 0;
  for (i32 i = 1; i <= set->item_count; ++i) {
    const i32 r = set->get_item_recno(i);
    const Item* m = r >= 1 && r <= item_array.size() && !item_array.is_deleted(r) ? item_array[r] : nullptr;
    // A member that is gone or unknown adds nothing but still counts in the divisor below.
    if (!m || !item_res.has_id(m->item_id)) continue;
    const ItemInfo& info = item_res[m->item_id];
    a += i32(float(info.comfort) / 100 * kBarPixels);
    b += i32(float(info.decoration) / 100 * kBarPixels);
    // running_cost is used as a percentage of the price: 20 with a price of 500 adds 100.
    out.value += float(info.running_cost) / 100 * info.price;
  }
  if (set->item_count > 0) {
    out.bar_a = a / set->item_count;
    out.bar_b = b / set->item_count;
  }
  return out;
}

// The item's kind picks the text: a food lift shows its waiting orders against the limit, a
// counter its orders in progress, a sink the firm's dirty tableware. Without a storey or firm the
// counts come out as 0.
std::string IDetaiIn::status_line() const {
  Item* it = shown_item();
  if (!it) return {};
  const Floor* storey = it->floor_recno ? floor_array[it->floor_recno] : nullptr;
  const Firm* firm = storey ? storey->get_firm() : nullptr;
  if (ItemFoodLift* part = it->as_food_lift()) {
    const FoodLift* lift = part->food_lift ? food_lift_array[part->food_lift] : nullptr;
    const i32 waiting = lift ? lift->count_waiting_orders() : 0;
    return txt_idetail.get_by_id(21, waiting, i32(food_lift_max_order));
  }
  if (it->item_type == kIdCounterTypeA || it->item_type == kIdCounterTypeB) {
    i32 n = 0;
    // The firm is tested in the loop condition, so an item without one reports 0 orders.
    for (i32 i = 1; firm && i <= firm->get_food_order_count(); ++i) {
      const FoodOrder* o = food_order_array[firm->get_food_order(i)];
      // An order counts when its record validates and its state is 2 or 3.
      if (o && o->validate() == FoodOrder::kValid && (o->state == 2 || o->state == 3)) ++n;
    }
    return txt_idetail.get_by_id(22, n);
  }
  if (it->item_type == kIdSinkTypeA || it->item_type == kIdSinkTypeB)
    return txt_idetail.get_by_id(23, i32(firm ? firm->dirty_tableware : 0));
  return {};
}

// Returns the kind, an item_id, whereas piece_at returns the number of the placed record; the two
// must not be mixed. It searches the storey in view, not the one stored in the table.
i32 IDetaiIn::current_chair_kind(const Item& table) {
  const Floor* storey = city_view.get_floor();
  if (!storey) return 0;
  for (i32 i = storey->item_count(); i >= 1; --i) {
    Item* it = storey->get_item2(i);
    if (!idetai_is_piece(it)) continue;
    // The boxes overlap when they share a cell, edges included: for a table on x 4 to 5, a piece
    // starting at 5 matches and one starting at 6 does not.
    if (it->x2 >= table.x1 && it->x1 <= table.x2 && it->y2 >= table.y1 && it->y1 <= table.y2) return it->item_id;
  }
  return 0;
}

// Places lie one cell in from the corners. A table on x 10 to 13 and y 20 to 23 has its first
// place at (11, 21). With four or more members a second is added at (12, 21), or at (12, 22) when
// the table is turned.
std::vector<IDetaiIn::Cell> IDetaiIn::piece_places(const Item& table, const ItemSet& set) {
  std::vector<Cell> out;
  // A table one cell wide or deep keeps its places on its own cells.
  const i16 x1 = table.x1, y1 = table.y1, x2 = table.x2, y2 = table.y2;
  out.push_back(Cell{i16(std::min<i32>(x1 + 1, x2)), i16(std::min<i32>(y1 + 1, y2)), 0});
  if (set.item_count >= 4) {
    // In directions 2 and 6 the second place moves to the far y side, so the two lie diagonally
    // across the footprint.
    const bool turned = table.direction == 2 || table.direction == 6;
    out.push_back(
        Cell{i16(std::max<i32>(x2 - 1, x1)), i16(turned ? std::max<i32>(y2 - 1, y1) : std::min<i32>(y1 + 1, y2)), 0});
  }
  return out;
}

// Gives the record number of the last listed piece covering the cell, which is what the removal in
// apply_chairs needs.
i32 IDetaiIn::piece_at(const Floor& storey, i32 x, i32 y) {
  for (i32 i = storey.item_count(); i >= 1; --i) {
    Item* it = storey.get_item2(i);
    if (idetai_is_piece(it) && x >= it->x1 && x <= it->x2 && y >= it->y1 && y <= it->y2)
      return storey.get_item2_recno(i);
  }
  return 0;
}

i32 IDetaiIn::chosen_kind() const {
  // Row 0 is the row for no piece and holds -1, so it is reported as 0, as is an index outside the
  // list.
  if (chair_kind_index <= 0 || chair_kind_index >= i32(chair_kinds.size())) return 0;
  return chair_kinds[size_t(chair_kind_index)]->value;
}

// ---- the lists ----

void IDetaiIn::build_apply_list() {
  // The buttons are destroyed before their entries are freed, as Release does too.
  for (auto& e : apply_entries) e->button.destroy();
  apply_entries.clear();
  // The fourth row is the franchise scope, left out when the restaurant has no live franchise. Row
  // numbers equal apply_choice values, so the order of the rows matters.
  const i32 count = has_franchise() ? 4 : 3;
  for (i32 i = 0; i < count; ++i) {
    auto e = std::make_unique<ButtonEntry>();
    e->value = i16(i);
    // Rows are 17 pixels apart, one more than their height: 385, 402, 419 and 436.
    e->button.create(25, i16(385 + 17 * i), bitmaps, "listout", "listhl", "listhl", nullptr, 0, 0, 0, 1, 1, 1, 200, 16);
    apply_entries.push_back(std::move(e));
  }
  apply_scroll.set_range(1, count, 1);
}

void IDetaiIn::build_chair_list() {
  for (auto& e : chair_kinds) e->button.destroy();
  chair_kinds.clear();
  // The row's position follows from the number of rows already there: 325, 378, 431 and so on, so
  // the size must be read before the push.
  auto add = [this](i16 value) {
    auto e = std::make_unique<ButtonEntry>();
    e->value = value;
    e->button.create(69, i16(325 + 53 * i32(chair_kinds.size())), bitmaps, "itemout", "itemdow", "itemove", nullptr, 0,
                     0, 0, 1, 1, 1, 152, 37);
    chair_kinds.push_back(std::move(e));
  };
  // The empty choice has to be added first, since chosen_kind and the OK button's tooltip treat
  // index 0 as none.
  add(-1);
  const Firm* firm = city_view.get_viewed_firm();
  for (i32 id = 1; id <= item_res.count(); ++id) {
    const ItemInfo& info = item_res[id];
    if (!is_table_piece_type(info.type)) continue;
    // A themed piece is left out when the viewed firm's kind lacks its theme. Unthemed pieces
    // stay, and with no firm in view the theme is not checked.
    if (!info.is_unthemed() && firm && !info.has_theme(firm->firm_kind)) continue;
    // Pieces must fit a single cell, because each place on a table is one cell.
    if (info.get_width(0) >= 2 || info.get_height(0) >= 2) continue;
    add(i16(id));
  }
  // Preselects what stands on the table now, so pressing OK at once changes nothing there. A bare
  // table, or a piece the list does not offer, leaves row 0 selected.
  chair_kind_index = 0;
  const Item* table = shown_item();
  const i32 standing = table ? current_chair_kind(*table) : 0;
  for (size_t i = 1; i < chair_kinds.size() && standing; ++i)
    if (chair_kinds[i]->value == standing) chair_kind_index = i8(i);
  chair_scroll.set_range(1, i32(chair_kinds.size()), 1);
}

// ---- opening and closing ----

void IDetaiIn::open(i32 new_pane, i32 key) {
  // These are stored first because shown_item and shown_set, and through them the lists and the
  // preview, read them. The scope goes back to the single item on each opening.
  pane = u8(new_pane);
  item_key = i16(key);
  apply_choice = 0;
  if (Item* it = shown_item()) {
    if (pane == PANE_LIGHT) {
      if (ItemLight* lamp = it->as_light()) {
        radius_slider.set_pos(i32(std::min(lamp->radius, maxradiu)));
        // The lamp holds a fraction and the slider hundredths, so 0.75 shows as 75; apply_light
        // divides by 100 again. The cap keeps a stronger lamp within the slider's range.
        intensity_slider.set_pos(i32(std::min(float(i32(lamp->intensity * 100)), maxinten)));
      }
    }
    const bool table_pane = pane == PANE_TABLE;
    // Tables get the large window; the other panes get a square of 115 pixels (181 - 66), the
    // reference build_preview fits single items to. press_in_preview reads the same rectangle.
    view_rect[0] = table_pane ? 24 : 66, view_rect[1] = table_pane ? 72 : 100;
    view_rect[2] = table_pane ? 223 : 181, view_rect[3] = table_pane ? 223 : 215;
    if (preview_view) {
      preview_view->set_viewport(&back_buffer, &depth_buffer, view_rect[0], view_rect[1], view_rect[2], view_rect[3]);
      preview_view->set_projection(kIdZoom, kIdFar, kIdFar);
      preview_view->set_scene(&preview_scene);
    }
    // A chair shows its table.
    if (table_pane && it->as_chair() && shown_set())
      if (const i32 head = it->get_set_head_key()) item_key = i16(head);
  }
  // Cleared first so that the cells of the table shown before do not linger when this one has
  // fewer places or none.
  chair_cell_1[0] = chair_cell_1[1] = chair_cell_2[0] = chair_cell_2[1] = 0;
  if (const ItemSet* set = pane == PANE_TABLE ? shown_set() : nullptr) {
    // shown_item cannot be null here, since shown_set found the set through it.
    const std::vector<Cell> places = piece_places(*shown_item(), *set);
    if (places.size() >= 1) chair_cell_1[0] = places[0].x, chair_cell_1[1] = places[0].y;
    if (places.size() >= 2) chair_cell_2[0] = places[1].x, chair_cell_2[1] = places[1].y;
  }
  build_chair_list();
  build_apply_list();
  if (interior_panel.is_visible()) interior_panel.hide();
  popup.clear_open_flag();
  // Built after the viewport and the key are settled, as the camera fit projects through the one
  // and the actors come from the other.
  build_preview();
  show();
}

void IDetaiIn::close() {
  apply_list_open = chair_list_open = 0;
  hide();
  // Starts the texture hold that update watches. The icons and preview actors go at once, while
  // the panel texture stays for a quick reopening.
  close_time = Misc::get_time();
  release_icons();
  clear_preview();
  dragging = 0;
}

void IDetaiIn::update() {
  if (!created) return;
  // Showing the panel again does not reset close_time, but the visible test keeps the texture from
  // being dropped while it is in use.
  if (!visible && close_time && Misc::get_time() - close_time > kTextureHoldMs) {
    menus::give_back_texture(panel_texture);
    close_time = 0;
  }
  if (!preview_view || preview_actor_ids.empty()) return;
  Camera3D cam;
  preview_view->get_camera(&cam);
  // The turn follows elapsed time, not frames: 0.0003 radians per ms is 0.3 per second, about 21
  // seconds for a full circle.
  cam.h_dir -= float(sys.elapsed_ms) * kTurnPerMs;
  // The pitch is put back to about 20 degrees on each update, so the steeper angle set in Init
  // lasts only until the first update with an actor.
  cam.v_dir = kPitch;
  preview_view->set_camera(&cam);
}

// ---- the preview ----

void IDetaiIn::clear_preview() {
  for (i32 slot : preview_actor_ids) {
    if (!preview_actors) break;
    if (Actor* a = (*preview_actors)[slot]) {
      // The key must be formed as in add_preview_actor, or the pool entry for this slot is not the
      // one addressed.
      item_preview_pool.get_preview(kIdPreviewKeyBit | u32(slot), 0);
      // The actor leaves the scene before its slot in the list is removed, so the scene is not
      // left pointing at it.
      preview_scene.remove_actor(a);
      preview_actors->remove(slot);
    }
  }
  preview_actor_ids.clear();
  preview_scene.clear(nullptr);
}

// Returns the actor's slot, or 0 when the item is unknown, has no model or gets no actor. The
// caller still has to place the actor and add it to the scene.
i32 IDetaiIn::add_preview_actor(i32 item_id, bool single) {
  if (!preview_actors || !item_res.has_id(item_id)) return 0;
  ItemInfo& info = item_res[item_id];
  ActorDef* model = info.get_model();
  if (!model) return 0;
  const i32 slot = preview_actors->add(model);
  Actor* a = (*preview_actors)[slot];
  if (!a) return 0;
  // Recorded as soon as the actor exists, so clear_preview can undo a build that stops halfway.
  preview_actor_ids.push_back(slot);
  // An item shown alone gets its own animation; members of a set are not given one here.
  if (single && info.anim_name[0]) {
    i32 record = 0, clip = 0;
    a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
  }
  a->set_draw_callback(&BaseView::preview_item_callback);
  // The slot is part of the key, so two members of the same kind have separate entries: slot 3
  // gives 0x40000003.
  ItemPreview* entry = item_preview_pool.get_preview(kIdPreviewKeyBit | u32(slot), u32(item_id));
  a->owner = entry;
  entry->type_word = kOwnerItemPreview;
  return slot;
}

// Measures how many pixels an upright line of twice the radius covers and moves closer in steps of
// 5 until that reaches limit times reference. With 0.9 and 115 it stops at 103.5 pixels or more.
// The radius must be in scene units; a tiny one ends at the nearest distance, 20.
i32 IDetaiIn::fit_camera(float radius, float limit, float reference) {
  if (!preview_view) return 0;
  Camera3D cam;
  preview_view->get_camera(&cam);
  // The camera is aimed at the origin, where build_preview centres the item or set.
  cam.x = cam.y = cam.z = 0;
  cam.dist = kIdFitStart;
  preview_view->set_camera(&cam);
  for (i32 step = 0; step < kIdFitSteps; ++step) {
    i32 ax = 0, ay = 0, bx = 0, by = 0;
    float depth = 0;
    preview_view->project_point(D3DVECTOR{0, 0, -radius}, &ax, &ay, &depth);
    preview_view->project_point(D3DVECTOR{0, 0, radius}, &bx, &by, &depth);
    const float d = std::hypot(float(bx - ax), float(by - ay));
    if (d / reference >= limit || cam.dist <= kIdFitNearest) break;
    cam.dist -= kIdFitStep;
    preview_view->set_camera(&cam);
  }
  return i32(cam.dist);
}

void IDetaiIn::build_preview() {
  clear_preview();
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  // Clearing with bounds sets up the scene afresh, and both lights are added again on each build.
  preview_scene.clear(kBounds);
  if (Light3D* key = preview_scene.add_light()) {
    key->set_type(Light3D::kDirectional);
    key->yaw = key->pitch = kIdPi / 4;  // its direction; theta/phi are a spot's cone
    key->intensity = 1.0f;
    key->color = ColorRGBA(255, 255, 255, 255);
    key->switch_on();
  }
  if (Light3D* fill = preview_scene.add_light()) {
    fill->set_type(Light3D::kAmbient);
    fill->intensity = 1.0f;
    fill->color = ColorRGBA(255, 255, 255, 255);
    fill->switch_on();
  }
  Item* it = shown_item();
  if (!it || !preview_view) return;
  const ItemSet* set = shown_set();
  // Null when the item has no live set or the set's kind is unknown; the item is then shown alone.
  const ItemSetInfo* kind = set && item_set_res.has_id(set->set_id) ? &item_set_res[set->set_id] : nullptr;
  i32 radius = 0;
  // Shared last step for an actor already placed: materials, animation, scene and highlight. It
  // also adds to the radius the camera fit uses, so it must run before fit_camera.
  auto finish_actor = [&](Actor* a) {
    if (Plane* p = a->plane)
      for (i32 m = 0; m < p->material_count; ++m) {
        p->materials[m].set_specular(ColorRGBA(0, 0, 0, 0), 0);
        p->materials[m].set_ambient(ColorRGBA(255, 255, 255, 255));
      }
    if (a->anim_def)
      a->play_animation(a->anim_def, animation_res.get_order_anim_name(0, kOwnerItemPreview, a->owner, a->anim_def), 0,
                        1, 0, 0);
    preview_scene.add_actor(a);
    a->set_highlight(1);
    // Its first frame may build the driver's programs: drawn unshown.
    sys.want_unshown_frame();
    // The sum is cut to a whole number after each actor: two radii of 10.6 give 10, then 20.
    radius = i32(float(radius) + a->model_sphere().radius);
  };
  if (!kind) {
    const i32 slot = add_preview_actor(it->item_id, true);
    if (!slot) return;
    Actor* a = (*preview_actors)[slot];
    const BoundSphere s = a->model_sphere();
    // Moves the centre of the model's sphere to the origin, so the item turns about its middle and
    // not about its model origin.
    a->set_position_xyz(-s.center.x, -s.center.y, -s.center.z);
    finish_actor(a);
    fit_camera(float(radius), 0.9f, 115.0f);
  } else {
    // The loop indexes the kind's slot table, so the member count is capped at its size.
    const i32 members = std::min<i32>(set->item_count, ItemSetInfo::kSlots);
    const float half_w = float(kind->size1) / 2, half_h = float(kind->size2) / 2;
    for (i32 i = 0; i < members; ++i) {
      const ItemSlot& m = kind->items[i];
      // A member outside the item table makes no actor; a missing model
      // ends the build.
      if (!item_res.has_id(m.item)) continue;
      const i32 slot = add_preview_actor(m.item, false);
      if (!slot) break;
      Actor* a = (*preview_actors)[slot];
      // Brings the facing into 0 to 7, negatives included: 9 becomes 1, and -1 becomes 7. A plain
      // remainder would leave -1.
      const i32 d = ((m.facing % 8) + 8) % 8;
      const ItemInfo& info = item_res[m.item];
      // Works from the middle of the member's footprint, whose width and depth depend on the
      // facing. In a set 4 cells wide, a member one cell wide at x 0 has its middle at 0.5 and
      // lands at (0.5 - 2) * 16 = -24.
      const float cx = float(m.x) + float(info.get_width(d)) / 2, cy = float(m.y) + float(info.get_height(d)) / 2;
      a->set_position_xyz((cx - half_w) * kIdCell, (cy - half_h) * kIdCell, 0);
      a->set_matrix(facing_matrix(d));
      finish_actor(a);
    }
    // Sets of four or more stop a little further off: at 127.5 pixels (0.85 * 150) instead of 135.
    fit_camera(float(radius), members < 4 ? 0.9f : 0.85f, 150.0f);
  }
  Camera3D cam;
  preview_view->get_camera(&cam);
  // Set after the fit, because fit_camera puts the height back to 0. Only a table shown alone gets
  // the offset.
  cam.z = pane == PANE_TABLE && !kind ? -20.0f : 0.0f;
  preview_view->set_camera(&cam);
}

void IDetaiIn::render_preview() {
  if (idetai_paused() || !visible || !preview_view) return;
  // Nothing is rendered until the view reports that it is ready.
  if (preview_view->is_ready()) preview_view->render(1);
}
