// The info pane of the interior build panel (the selected entry's name,
// price, effect bars and themes, the finish swatch) and its 3D preview.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/sys.h"
#include "app/interface_texts.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"
#include "game/tables/texture_table.h"
#include "gfx/matrix4.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "world/firm/item_preview.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Turns the selected catalogue entry into what the pane shows: figures() gathers name, price,
// effects and themes afresh on each draw, and draw_info_pane lays them out by layer. The model
// view has a longer life. build_preview takes the old actors out, adds those of the new entry
// through add_preview_actor and lets size_camera move the camera in until the model fills its
// share, and render_preview draws the result. The slot numbers in preview_actor and member_actors
// tie the actor list, the scene and the preview pool together, so actors leave through
// remove_actor.
constexpr i16 kLiftUpper = 67, kLiftBottom = 66;
constexpr float kPi = 3.14159265f;
// The panel's preview pool keys stay apart from the city view's, which key
// by their own actor slots.
constexpr u32 kPreviewKeyBit = 0x80000000u;
// Camera distances that size_camera starts from: a set begins at 200, a single item at 300.
constexpr float kSetStart = 200.0f, kItemStart = 300.0f;
// The camera comes closer by 5 until the model spans 0.7 of 95 pixels, that is 66.5, or the
// distance is down to 20. From 300 that takes at most 56 steps.
constexpr float kFillShare = 0.7f, kFillPixels = 95.0f, kNearest = 20.0f, kStep = 5.0f;
// Scene units per cell: build_preview multiplies cell positions by it.
constexpr float kCellSize = 16.0f;

// Indexed by firm type code. The bound 16 stands again in theme_icon and in the filter at the end
// of figures(), so a longer table needs all three changed.
constexpr const char* kThemeIcons[16] = {"_STEA", "_HCRT", "_MUS",  "_SEA", "_ITAL", "_RGM", "_RRF", "_RAQ",
                                         "_RF1",  "_RCS",  "_RCS2", "_RCT", "_RDH",  "_RDM", "_RDF", "_RDC"};

const char* inter_text(i32 n) { return txt_inter.get_text("INTERIN", n); }

// The open storey, -2, falls to the default title 10. Kind 4 skips to 15 because text 14 is the
// heading of the themes' hover help.
i32 title_text(i32 kind) {
  switch (kind) {
    case 1:
      return 11;
    case 2:
      return 12;
    case 3:
      return 13;
    case 4:
      return 15;
    default:
      return 10;
  }
}

// Both surfaces must be 32-bit with their own alpha byte (or an unused one)
// to be composed: anything else (a compressed texture) is drawn stretched.
bool composable(IDirect3DTexture9* t, D3DSURFACE_DESC& desc) {
  // The null test comes first, as the description is read through the texture. Both accepted
  // formats have four bytes to a pixel with the colour in the first three, which the copy loop in
  // compose_swatch counts on.
  if (!t || FAILED(t->GetLevelDesc(0, &desc))) return false;
  return desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
}

// Null for a null texture, for one of another kind and for a 2D one without a device texture;
// composable turns all of these down.
IDirect3DTexture9* device_texture(Texture* t) {
  auto* t2 = t && t->kind == Texture::kKind2D ? dynamic_cast<Texture2D*>(t) : nullptr;
  return t2 ? t2->texture : nullptr;
}

// Every mask pixel keeps its alpha and takes the colour of the texture's
// pixel at (x mod width, y mod height).
bool compose_swatch(Texture* mask, Texture* source) {
  IDirect3DTexture9* m = device_texture(mask);
  IDirect3DTexture9* s = device_texture(source);
  D3DSURFACE_DESC md{}, sd{};
  // The size test matters as much as the format: the loops take remainders by the source's width
  // and height, and a zero there would divide by zero. It reads sd, so it must follow the second
  // composable call, which fills it.
  if (!composable(m, md) || !composable(s, sd) || !sd.Width || !sd.Height) return false;
  D3DLOCKED_RECT ml{}, sl{};
  if (FAILED(m->LockRect(0, &ml, nullptr, 0)) || !ml.pBits) return false;
  if (FAILED(s->LockRect(0, &sl, nullptr, D3DLOCK_READONLY)) || !sl.pBits) {
    // The mask is already locked at this point and has to be unlocked before giving up.
    m->UnlockRect(0);
    return false;
  }
  for (u32 y = 0; y < md.Height; ++y) {
    // Rows are stepped by the pitch the lock reports, as a surface may pad its rows beyond width
    // times 4.
    u8* mrow = static_cast<u8*>(ml.pBits) + size_t(y) * size_t(ml.Pitch);
    // The source repeats when it is smaller than the mask: with a height of 64, mask row 70 reads
    // source row 6.
    const u8* srow = static_cast<const u8*>(sl.pBits) + size_t(y % sd.Height) * size_t(sl.Pitch);
    for (u32 x = 0; x < md.Width; ++x) {
      const u8* sp = srow + size_t(x % sd.Width) * 4;
      u8* mp = mrow + size_t(x) * 4;
      // Byte 3, the alpha, is left alone, so the mask's shape survives.
      mp[0] = sp[0], mp[1] = sp[1], mp[2] = sp[2];
    }
  }
  s->UnlockRect(0);
  m->UnlockRect(0);
  return true;
}

// While this holds, render_preview leaves the view as it is.
bool inter_preview_paused() { return script_seam().tutorial_running() && option_menu.is_visible(); }

}  // namespace

// ---- figures ----

i32 InterIn::effect_rows(const i16 values[3], i32 rows_out[2]) {
  // Stops after two hits, so values {3, 4, 5} give rows 1 and 2 and drop the third, while {0, 12,
  // 5} gives 2 and 3. Entries of rows_out past the returned count are not written.
  i32 n = 0;
  for (i32 k = 0; k < 3 && n < 2; ++k)
    if (values[k] != 0) rows_out[n++] = k + 1;
  return n;
}

// The truncation at each step makes the result differ from a plain mean: 1, 2, 3 runs 1, then 3 /
// 2 = 1, then (1 * 2 + 3) / 3 = 1, where the mean is 2. Zeros do not count towards n, and a list
// of zeros or an empty one gives 0.
i16 InterIn::running_average(const i16* values, i32 count) {
  i16 average = 0, n = 0;
  for (i32 i = 0; i < count; ++i) {
    if (values[i] == 0) continue;
    ++n;
    average = i16((average * (n - 1) + values[i]) / n);
  }
  return average;
}

// Two pixels per percent less 4: 50 gives 96 and 100 gives 196. Small values go negative, 1 giving
// -2, so the caller has to test for a positive width.
i32 InterIn::bar_width(i32 value) { return i32(std::floor(double(value) / 100.0 * 200.0 - 4.0)); }

const char* InterIn::theme_icon(i32 code) { return code >= 0 && code < 16 ? kThemeIcons[code] : nullptr; }

void InterIn::member_position(i32 x, i32 y, i32 w, i32 h, i32 d, float* px, float* py) {
  // Folds the direction into 0 to 7. The + 8 is needed because a C++ remainder keeps the sign: -2
  // becomes 6. Odd directions fall to the default and land at the origin.
  switch (((d % 8) + 8) % 8) {
    case 0:
      *px = float(x) + float(w) / 2, *py = float(y) + float(h) / 2;
      return;
    case 2:
      *px = float(1 - y - w), *py = float(x);
      return;
    case 4:
      *px = float(1 - x - w), *py = float(1 - y - h);
      return;
    case 6:
      *px = float(y), *py = float(1 - x - h);
      return;
    default:
      *px = 0, *py = 0;
      return;
  }
}

// Works from the page first, then the category, because a set on page 1 is looked up in a table of
// its own.
InterIn::Figures InterIn::figures() const {
  Figures fg;
  const i32 page = page_id(), cat = category_id(), e = entry();
  // Entries count from 1 and 0 means none. Without a valid entry the defaults go back: no name,
  // price 0, no themes.
  if (!e || e > FurniRes::category_size(cat)) return fg;
  auto take_themes = [&](const HeapArray<i16>& list) {
    for (i32 i = 0; i < list.size(); ++i) fg.themes.push_back(list[i]);
  };
  if (page == 1) {
    const ItemSetInfo& set = item_set_res[e];
    const char *first = "", *second = "";
    FurniRes::get_texts(cat, e, first, second);
    // The second text wins when it is not empty; the first is the fallback.
    fg.name = second[0] ? second : first;
    fg.price = i32(item_set_res.price_of(e));
    const i32 n = set.member_count();
    // One pass per effect in the order comfort, decoration, music, the same order the item branch
    // fills and effect_rows numbers from 1.
    for (i32 k = 0; k < 3; ++k) {
      i16 values[ItemSetInfo::kSlots] = {};
      for (i32 i = 0; i < n; ++i) {
        const i32 id = set.items[i].item;
        // An unknown item leaves its 0 in place, which running_average skips, so it does not pull
        // the set's figure down.
        if (!item_res.has_id(id)) continue;
        const ItemInfo& it = item_res[id];
        values[i] = k == 0 ? it.comfort : k == 1 ? it.decoration : it.music;
      }
      fg.effects[k] = running_average(values, n);
    }
    take_themes(set.firm_types);
  } else if (cat == kRoomTypes) {
    fg.name = room_res[e].name;
    fg.price = room_res[e].price;
    fg.swatch = true;
  } else if (cat == kWallFinish || cat == kFloorFinish) {
    const TextureInfo& t = (cat == kWallFinish ? wall_texture_res : floor_texture_res)[e];
    fg.name = t.display;
    fg.swatch = true;
    take_themes(t.firm_types);
  } else if (FurniRes::table_of(cat) == FurniTable::items) {
    const ItemInfo& it = item_res[e];
    fg.name = it.description;
    // An item without a description is named after its class and type, joined by a dash.
    if (fg.name.empty()) {
      fg.name = item_res.get_item_class(it.item_class).name;
      fg.name += " - ";
      fg.name += item_res.get_item_type(it.type).name;
    }
    float price = it.price;
    // Types 66 and 67 stand in for each other: when one has price 0, the price of an item picked
    // from the other type is shown. If the pick yields no known id the price stays 0, and the pane
    // then leaves the price out.
    if (price == 0 && (it.type == kLiftUpper || it.type == kLiftBottom)) {
      const i16 other = item_res.pick_random_item(it.type == kLiftUpper ? kLiftBottom : kLiftUpper, nullptr, nullptr);
      if (item_res.has_id(other)) price = item_res[other].price;
    }
    fg.price = i32(price);
    fg.effects[0] = it.comfort, fg.effects[1] = it.decoration, fg.effects[2] = it.music;
    take_themes(it.themes);
  }
  // Codes beyond the firm types name no theme.
  std::erase_if(fg.themes, [](i16 c) { return c < 0 || c >= firm_res.count() || c >= 16; });
  return fg;
}

// ---- drawing ----

void InterIn::draw_info_pane(u8 layer) {
  if (!selected_entry) return;
  const Figures fg = figures();
  i32 rows[2] = {};
  const i32 n = effect_rows(fg.effects, rows);
  // The returned width is dropped; the call is there for wrapped_height below, which takes no text
  // itself. The two must stay together, with no other text measured in this font between them. The
  // 200 matches the paragraph's columns, 120 to 319.
  font_verdana_10_bold_outline.text_width(fg.name.c_str(), -1, 200);
  // Top of the rule under the name, so it moves down as the name wraps onto more lines.
  const i16 bottom = i16(y1 + 49 + font_verdana_10_bold_outline.wrapped_height(2) + 5);
  // Layer bit 4 carries the texts; bit 1, further down, the bitmaps and the hover help.
  if (layer & 4) {
    font_verdana_10_bold_outline.put(i16(x1 + 13), i16(y1 + 4), inter_text(title_text(room_kind)), kWhite);
    font_verdana_10_bold_outline.put_paragraph(i16(x1 + 120), i16(y1 + 44), i16(x1 + 319), i16(bottom - 5),
                                               fg.name.c_str(), kWhite);
    if (fg.price != 0)
      font_verdana_12_bold_outline.put(i16(x1 + 140), i16(y1 + 145), misc.format_int(fg.price, 1), kWhite);
    // The rows are stacked up from the bottom, 27 pixels apart: with two, the first label is at y2
    // - 96 and the second at y2 - 69. An effect owns three texts, label, help title and help body:
    // effect 2 uses 4, 5 and 6.
    for (i32 r = 0; r < n; ++r)
      font_verdana_10.put(i16(x1 + 120), i16(y2 - 69 - (n - 1) * 27 + 27 * r), inter_text(3 * rows[r] - 2), kBlack);
  }
  if (!(layer & 1)) return;
  if (fg.price != 0) view_2d.put_bitmap(i16(x1 + 120), i16(y1 + 144), "dollar", bitmap_set, kWhite);
  view_2d.put_bitmap(i16(x1 + 120), bottom, "white_ln", bitmap_set, kWhite);
  view_2d.put_bitmap(i16(x1 + 120), i16(y2 - 41), "white_ln", bitmap_set, kWhite);
  for (i32 r = 0; r < n; ++r) {
    // Keeps the bar 13 pixels below its label, so both formulas must change together.
    const i16 y = i16(y2 - 56 - (n - 1) * 27 + 27 * r);
    const i32 value = fg.effects[rows[r] - 1];
    view_2d.put_bitmap(i16(x1 + 120), y, "aback", bitmap_set, kWhite);
    const i32 w = bar_width(value);
    if (w > 0)
      view_2d.put_bitmap(i16(x1 + 121), i16(y + 1), "abar", bitmap_set, kWhite, 0, 0, 0, 0, -1, i16(w - 1), -1);
    const std::string title = inter_text(3 * rows[r] - 1);
    std::string body = inter_text(3 * rows[r]);
    body += std::to_string(value) + "%";
    help.set_help_text(i16(x1 + 120), y, i16(x1 + 319), i16(y + 9), title.c_str(), body.c_str());
  }
  // Tiles count from 0 and entries from 1. The bound is needed because the selected entry may
  // exceed the tiles now in the grid.
  if (fg.swatch && selected_entry <= tile_count()) {
    const char* label = tiles[size_t(selected_entry - 1)]->label;
    // The label's first character gives way to "!" to name a ready-made swatch. Only when no such
    // texture is found is one composed from the name without that character.
    std::string ready = std::string("!") + (label[0] ? label + 1 : "");
    if (Texture* t = texture_manager.get_texture(ready.c_str(), TextureManager::kKind2D, 0, 0)) {
      view_2d.put_texture(i16(x1 + 17), i16(y1 + 41), t, kWhite);
      texture_manager.release_texture(t);
    } else {
      draw_texture_swatch(i16(x1 + 17), i16(y1 + 41), i16(x1 + 108), i16(y1 + 132), label[0] ? label + 1 : "");
    }
  }
  // Icons sit 24 pixels apart and share one help area as wide as the row: three themes reach from
  // x1 + 16 to x1 + 88. theme_icon cannot return null here, as figures() has removed codes outside
  // its table.
  if (!fg.themes.empty()) {
    std::string names;
    for (size_t i = 0; i < fg.themes.size(); ++i) {
      view_2d.put_bitmap(i16(x1 + 16 + 24 * i32(i)), i16(y1 + 140), theme_icon(fg.themes[i]), bitmap_set, kWhite);
      if (i) names += ", ";
      names += firm_res[fg.themes[i]].name;
    }
    const std::string title = inter_text(14);
    help.set_help_text(i16(x1 + 16), i16(y1 + 140), i16(x1 + 16 + 24 * i32(fg.themes.size())), i16(y1 + 164),
                       title.c_str(), names.c_str());
  }
}

// Composes on the first call and then draws the kept result. While `swatch` is set the name is not
// looked at, so another texture shows only after the old swatch has been released.
void InterIn::draw_texture_swatch(i16 sx1, i16 sy1, i16 sx2, i16 sy2, const char* name) {
  if (!swatch) {
    Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
    if (!t) return;
    Texture* mask = texture_manager.get_texture("_alpha_T", TextureManager::kKind2D, 0, 0);
    if (mask && compose_swatch(mask, t)) {
      // The composed picture lives in the mask texture itself, so its reference is kept here,
      // while the source's is given back below.
      swatch = mask;
    } else {
      if (mask) texture_manager.release_texture(mask);
      // Nothing is kept on this path: the source is drawn stretched over the rectangle, and the
      // next call tries to compose again.
      view_2d.put_texture(sx1, sy1, t, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, sx2, sy2);
    }
    texture_manager.release_texture(t);
  }
  if (swatch) view_2d.put_texture(sx1, sy1, swatch, kWhite);
}

void InterIn::release_swatch() { menus::give_back_texture(swatch); }

// ---- the preview ----

void InterIn::set_preview_lights() {
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  // Has to come before the lights are added, as it empties the scene.
  preview_scene.clear(kBounds);
  if (Light3D* key = preview_scene.add_light()) {
    key->set_type(Light3D::kDirectional);
    key->yaw = key->pitch = kPi / 4;  // its direction; theta/phi are a spot's cone
    key->intensity = 1.0f;
    key->color = ColorRGBA(255, 255, 255, 255);
    key->switch_on();
  }
  // Even light of two thirds strength (170 of 255), so that sides turned from the directional
  // light do not go black.
  if (Light3D* fill = preview_scene.add_light()) {
    fill->set_type(Light3D::kAmbient);
    fill->intensity = 1.0f;
    fill->color = ColorRGBA(170, 170, 170, 170);
    fill->switch_on();
  }
}

// Leaves the slot at 0 on all paths, so calling it twice on a slot does no harm. The list entry
// goes last because the actor pointer taken from it is still needed for the scene.
void InterIn::remove_actor(i32& slot) {
  if (!slot || !preview_actors) {
    slot = 0;
    return;
  }
  if (Actor* a = (*preview_actors)[slot]) {
    // Must build the same key as add_preview_actor, the high bit plus the slot, here with item 0.
    item_preview_pool.get_preview(kPreviewKeyBit | u32(slot), 0);
    preview_scene.remove_actor(a);
    preview_actors->remove(slot);
  }
  slot = 0;
}

// Clearing the scene alone would leave the slots and the actor list filled, hence the removal one
// by one first.
void InterIn::clear_preview() {
  remove_actor(preview_actor);
  for (i32& s : member_actors) remove_actor(s);
  member_count = 0;
  preview_scene.clear(nullptr);
}

// Returns the actor's slot, or 0 when there is no list, the item is unknown or it has no model.
// Callers read 0 as "nothing added".
i32 InterIn::add_preview_actor(i32 item_id, bool animate) {
  if (!preview_actors || !item_res.has_id(item_id)) return 0;
  ItemInfo& info = item_res[item_id];
  ActorDef* model = info.get_model();
  if (!model) return 0;
  const i32 slot = preview_actors->add(model);
  Actor* a = (*preview_actors)[slot];
  a->set_draw_callback(&BaseView::preview_item_callback);
  ItemPreview* entry = item_preview_pool.get_preview(kPreviewKeyBit | u32(slot), u32(item_id));
  a->owner = entry;
  entry->type_word = kOwnerItemPreview;
  const BoundSphere s = a->model_sphere();
  // Moves the centre of the model's sphere to the origin, the point size_camera measures around.
  // For set members build_preview overwrites this position.
  a->set_position_xyz(-s.center.x, -s.center.y, -s.center.z);
  if (Plane* p = a->plane) {
    for (i32 m = 0; m < p->material_count; ++m) {
      p->materials[m].set_specular(ColorRGBA(0, 0, 0, 0), 0);
      p->materials[m].set_ambient(ColorRGBA(255, 255, 255, 255));
    }
  }
  // The named clip is a fallback for a single item whose actor brings no animation. Set members
  // skip this lookup but still play an animation the actor already has.
  if (animate && !a->anim_def && info.anim_name[0]) {
    i32 record = 0, clip = 0;
    a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
  }
  if (a->anim_def)
    a->play_animation(a->anim_def, animation_res.get_order_anim_name(0, kOwnerItemPreview, a->owner, a->anim_def), 0, 1,
                      0, 0);
  preview_scene.add_actor(a);
  a->set_highlight(1);
  // Its first frame may build the driver's programs: drawn unshown.
  sys.want_unshown_frame();
  return slot;
}

// Leaves the view's camera at the distance found and returns it cut to a whole number, or 0
// without a view. It measures on screen how far apart the points one radius below and above the
// origin lie.
i32 InterIn::size_camera(float radius, float start) {
  if (!preview_view) return 0;
  Camera3D cam;
  preview_view->get_camera(&cam);
  cam.dist = start;
  preview_view->set_camera(&cam);
  while (true) {
    i32 ax = 0, ay = 0, bx = 0, by = 0;
    float depth = 0;
    preview_view->project_point(D3DVECTOR{0, 0, -radius}, &ax, &ay, &depth);
    preview_view->project_point(D3DVECTOR{0, 0, radius}, &bx, &by, &depth);
    const float d = std::hypot(float(bx - ax), float(by - ay));
    // The second test ends the loop for a model too small to fill the share, such as one of radius
    // 0.
    if (d / kFillPixels >= kFillShare || cam.dist <= kNearest) break;
    cam.dist -= kStep;
    preview_view->set_camera(&cam);
  }
  return i32(cam.dist);
}

void InterIn::build_preview() {
  if (!selected_entry || !preview_view) return;
  // The same removals as in clear_preview but without clearing the scene, which would take the
  // lights with it.
  remove_actor(preview_actor);
  for (i32& s : member_actors) remove_actor(s);
  member_count = 0;
  const i32 page = page_id(), e = entry();
  // Entries of these pages have no model to show, so the view stays empty.
  if (page == 3 || page == 4) return;
  if (page == 1) {
    if (!item_set_res.has_id(e)) return;
    const ItemSetInfo& set = item_set_res[e];
    float radius = 0;
    member_count = i16(set.member_count());
    const float half_w = float(set.size1) / 2, half_h = float(set.size2) / 2;
    for (i32 i = 0; i < member_count; ++i) {
      // Members keep their own index: one without a model leaves a 0 at its place, so entries
      // below member_count may be 0.
      const ItemSlot& m = set.items[i];
      const i32 slot = add_preview_actor(m.item, false);
      if (!slot) {
        // Without the first member's model the set shows nothing.
        if (i == 0) break;
        continue;
      }
      member_actors[i] = slot;
      Actor* a = (*preview_actors)[slot];
      // The radii are summed, a rough size for the whole group rather than its true bounds.
      radius += a->model_sphere().radius;
      const i32 d = m.facing % 8;
      const ItemInfo& info = item_res[m.item];
      float px = 0, py = 0;
      member_position(m.x, m.y, info.get_width(d), info.get_height(d), d, &px, &py);
      // Centres the set on the origin: in a set 4 cells wide, a member at 3 lands at (3 - 2) * 16
      // = 16.
      a->set_position_xyz((px - half_w) * kCellSize, (py - half_h) * kCellSize, 0);
      a->set_matrix(facing_matrix(d));
    }
    if (!member_actors[0]) {
      for (i32& s : member_actors) remove_actor(s);
      member_count = 0;
      return;
    }
    size_camera(radius, kSetStart);
    return;
  }
  preview_actor = add_preview_actor(e, true);
  if (!preview_actor) return;
  size_camera((*preview_actors)[preview_actor]->model_sphere().radius, kItemStart);
  Camera3D cam;
  preview_view->get_camera(&cam);
  // Set after the sizing in a fresh copy of the camera, so the distance just found is kept.
  cam.z = 0;
  preview_view->set_camera(&cam);
}

void InterIn::render_preview() {
  if (!visible || inter_preview_paused() || !preview_view) return;
  if (preview_view->is_ready()) preview_view->render(1);
}
