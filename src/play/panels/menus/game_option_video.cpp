/*
 * Fills, places, draws and reads the controls of the video page. Init builds the lists, cut to
 * what the stored device limits allow, and LoadSettings shows the settings in them. The presets
 * form two levels: quality sets the interior and city presets, and each of those sets its own
 * details, while on_choice and HandleInput mark the levels above an edited detail as custom. None
 * of this writes a setting; the choices live in the controls until Apply reads them.
 */
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/game_option_pages.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

using V = GameOptionVideo;

constexpr i16 kVidListWidth = 126, kVidRowHeight = 14;
constexpr i16 kVidBoxX = 310, kVidBoxX2 = 459, kVidBoxH = 19;
constexpr i16 kVidRadioX1 = 350, kVidRadioX2 = 389;
constexpr i16 kVidLabelX = 34;
constexpr u8 kVidYes = 72, kVidNo = 73;
constexpr ColorRGBA kVidDividerDark{105, 103, 153, 255};
constexpr ColorRGBA kVidDividerLight{180, 180, 224, 255};

// The GMOPTIIN entries of each box, in item order.
constexpr int kVidPresetItems[] = {65, 66, 67, 68, 77};
// An item's index is the filter number that apply_quality_preset works out, and Init shortens the
// list from its end, so the entries needing the highest anisotropy must stay last.
constexpr int kVidFilterItems[] = {7, 56, 69, 70, 71};
constexpr int kVidAntialiasItems[] = {73, 74, 75, 76};
constexpr int kVidFloorItems[] = {73, 65, 66, 67};
constexpr int kVidWaterItems[] = {65, 66, 67, 68};
constexpr int kVidViewItems[] = {73, 72};
constexpr int kVidEffectsItems[] = {65, 66, 67};
constexpr int kVidShadowItems[] = {73, 65, 66, 67, 68};

struct VidQualityRow {
  i32 interior, city, filter, antialias, render;
  float far_distance;
};
constexpr VidQualityRow kVidQualityRows[4] = {
    {0, 0, 0, 0, 0, 10000.0f}, {1, 1, 1, 0, 1, 12000.0f}, {2, 2, 2, 1, 1, 15000.0f}, {3, 3, 3, 2, 1, 20000.0f}};
struct VidCityRow {
  i32 water, view, effects, shadows;
};
constexpr VidCityRow kVidCityRows[4] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 1, 2, 2}, {3, 1, 2, 3}};

struct VidBoxPlace {
  int box;
  i16 y;
};
constexpr VidBoxPlace kVidBoxPlaces[] = {{V::quality, 109},    {V::resolution, 134},      {V::interior, 265},
                                         {V::city, 290},       {V::filter, 315},          {V::antialias, 340},
                                         {V::floor_refl, 449}, {V::interior_shadow, 500}, {V::water_refl, 554},
                                         {V::view_fx, 579},    {V::effects, 604},         {V::city_shadow, 629}};
constexpr VidBoxPlace kVidPairPlaces[] = {
    {V::camera_pair, 165}, {V::window_pair, 190}, {V::render_pair, 370}, {V::interior_pair, 480}};

struct VidTextPlace {
  int entry;
  i16 y;
  bool heading;
};
constexpr VidTextPlace kVidTexts[] = {
    {1, 82, true},    {78, 110, false}, {81, 135, false}, {27, 161, false}, {57, 186, false}, {58, 211, false},
    {53, 239, true},  {79, 265, false}, {80, 290, false}, {5, 315, false},  {49, 340, false}, {60, 365, false},
    {3, 390, false},  {54, 423, true},  {62, 450, false}, {63, 475, false}, {11, 500, false}, {55, 528, true},
    {51, 555, false}, {64, 580, false}, {52, 605, false}, {11, 630, false}};
constexpr i16 kVidHeadingLines[] = {96, 252, 436, 541};

const char* vid_gmoptiin(int n) { return txt_gameop.get_raw("GMOPTIIN", n); }

// A cap read as a signed byte: 255 is "no cap".
i32 vid_signed_cap(u8 v) { return i32(i8(v)); }

// n, or cap + 1 when the cap is positive and gives fewer.
i32 vid_capped_count(i32 n, i32 cap) { return cap > 0 && cap + 1 < n ? cap + 1 : n; }

// Turns the anisotropy limit into a number of items: up to 1 gives one, 2 gives two, 4 three, 8
// four, and a limit of 16 shows the whole list.
i32 vid_filter_count(i32 a) {
  if (a <= 1) return 1;
  if (a <= 2) return 2;
  if (a <= 4) return 3;
  if (a <= 8) return 4;
  return 5;
}

// A stored preset outside 0 to 3 is custom.
i32 vid_preset_of(u8 v) { return v < 4 ? v : GameOptionVideo::kCustom; }

i32 vid_clamp_i(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The position of a stored value: the one above the truncated position when
// that one stores exactly this value, so a loaded setting shows the
// position that stored it.
template <class Store, class T>
i32 vid_stored_pos(double x, T value, Store store) {
  // Storing cuts fractions off, so turning a value back can land one position low. Far position 24
  // stores 10151; going back, 3151 / 13000 * 99 is 23.996, cut to 23, but position 24 stores
  // exactly 10151, so 24 is returned. The test against 99 keeps the result on the slider.
  const i32 p = i32(x);
  return p < 99 && store(p + 1) == value ? p + 1 : p;
}

}  // namespace

void GameOptionVideo::create_box(int b, const int* entries, i32 n) {
  PopBox& p = boxes[b];
  p.create(n);
  p.set_list_size(kVidListWidth, kVidRowHeight);
  for (i32 i = 0; i < n; ++i) p.set_item_text(i, vid_gmoptiin(entries[i]));
}

i32 GameOptionVideo::build_resolution_list(i32* out) {
  i32 n = 0;
  IDirect3D9* d3d = sys3d.d3d;
  if (!d3d) return 0;
  const UINT modes = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
  // Each candidate is added at most once, so out needs room for two. A display mode counts when
  // its size matches the record and a known back buffer format goes with it.
  for (int candidate : {2, 4}) {
    const ScreenMode* sm = screen_mode_record(candidate);
    if (!sm) continue;
    for (UINT m = 0; m < modes; ++m) {
      D3DDISPLAYMODE mode{};
      if (FAILED(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, m, &mode))) continue;
      const D3DFORMAT back = choose_back_buffer_format(d3d, sys3d.device_type, D3DADAPTER_DEFAULT, mode.Format, FALSE);
      if (back == D3DFMT_UNKNOWN || display_format_bits(back) == 0) continue;
      if (i32(mode.Width) != sm->width || i32(mode.Height) != sm->height) continue;
      out[n++] = candidate;
      // A display can list one size several times with different refresh rates, so the first match
      // ends the search.
      break;
    }
  }
  return n;
}

void GameOptionVideo::Init(i32 nbuttons, i32 nboxes, i32 nsliders) {
  create_controls(nbuttons, nboxes, nsliders);
  if (box_count < kBoxes || button_count < kButtons || slider_count < kSliders) return;
  const GameConfig& c = game_config;
  const i32 shadow_cap = c.max_quality_level;
  create_box(quality, kVidPresetItems, 5);
  create_box(interior, kVidPresetItems, 5);
  create_box(city, kVidPresetItems, 5);
  create_box(filter, kVidFilterItems, vid_filter_count(vid_signed_cap(c.device_anisotropy)));
  create_box(antialias, kVidAntialiasItems, vid_clamp_i(vid_signed_cap(c.multisample_levels), 1, 4));
  create_box(floor_refl, kVidFloorItems, 4);
  create_box(water_refl, kVidWaterItems, vid_capped_count(4, vid_signed_cap(c.stage_capability)));
  create_box(view_fx, kVidViewItems, 2);
  // A cap of 1 leaves the first two of the three items; a cap of 0 or less leaves the list whole.
  create_box(effects, kVidEffectsItems, vid_capped_count(3, vid_signed_cap(c.shader_capability)));
  create_box(interior_shadow, kVidShadowItems, vid_capped_count(5, shadow_cap));
  create_box(city_shadow, kVidShadowItems, vid_capped_count(5, shadow_cap));
  i32 list[2];
  const i32 n = build_resolution_list(list);
  PopBox& res = boxes[resolution];
  res.create(n);
  res.set_list_size(kVidListWidth, kVidRowHeight);
  for (i32 i = 0; i < n; ++i) {
    // The id carries the screen mode, while the index is only the place in the list: if the
    // display offers just mode 4, that is item 0 with id 4.
    res.set_item_id(i, i16(list[i]));
    res.set_item_text(i, vid_gmoptiin(list[i] == 2 ? 82 : 84));
  }
  for (int b = 0; b < kButtons; ++b)
    buttons[b].create(0, 0, &game_option_res, "RadioBG", "RadioON", "RadioH", nullptr, 0, 0, 0, 1, 1, 0, 0, 0);
  create_slider(sliders[gamma_slider], 99);
  sliders[gamma_slider].set_pos(50);
  create_slider(sliders[far_slider], 99);
  sliders[far_slider].set_pos(24);
}

void GameOptionVideo::Layout() {
  if (box_count < kBoxes) return;
  const i16 x1 = game_option_ex.x1, y1 = game_option_ex.y1;
  for (const VidBoxPlace& p : kVidBoxPlaces) {
    const i16 y = i16(y1 + p.y);
    boxes[p.box].set_rect(i16(x1 + kVidBoxX), y, i16(x1 + kVidBoxX2), i16(y + kVidBoxH));
  }
  for (const VidBoxPlace& p : kVidPairPlaces) {
    buttons[p.box].set_rect(i16(x1 + kVidRadioX1), i16(y1 + p.y), -1, -1);
    buttons[p.box + 1].set_rect(i16(x1 + kVidRadioX2), i16(y1 + p.y), -1, -1);
  }
  sliders[gamma_slider].set_rect(i16(x1 + kVidBoxX), i16(y1 + 217), -1, -1);
  sliders[far_slider].set_rect(i16(x1 + kVidBoxX), i16(y1 + 395), -1, -1);
}

// Keeps exactly one of the two buttons pushed, so pair() can read the answer from the first alone.
// The argument must be the even index that starts a pair.
void GameOptionVideo::set_pair(int first, i32 v) {
  buttons[first].pushed = v ? 1 : 0;
  buttons[first + 1].pushed = v ? 0 : 1;
}

void GameOptionVideo::set_gamma_slider(float b) {
  const double g = b < 0.0f ? 0.0 : b > 2.0f ? 2.0 : double(b);
  sliders[gamma_slider].set_pos(vid_stored_pos(g / 2.0 * 99.0, float(g), gamma_of_pos));
}

// Distances outside 7000 to 20000 are brought to the nearer end. A distance of 10000 lands on
// position 22, as 23 would store 10020.
void GameOptionVideo::set_far_distance_slider(float d) {
  const double v = d < 7000.0f ? 7000.0 : d > 20000.0f ? 20000.0 : double(d);
  sliders[far_slider].set_pos(vid_stored_pos((v - 7000.0) / 13000.0 * 99.0, i32(v), far_of_pos));
}

i32 GameOptionVideo::balance_slider_pos(float v) { return i32((double(v) + 1.0) / 2.0 * 99.0); }

void GameOptionVideo::select_resolution(i32 index) {
  PopBox& res = boxes[resolution];
  // An index of -1 asks for the size in use: it is looked up as a screen mode, then as an item by
  // its id. A size that is no known mode passes -1 on as the selection.
  if (index == -1) {
    const i32 mode = Sys3D::find_display_mode(video_config.width, video_config.height);
    index = mode < 0 ? -1 : res.find_id(i16(mode));
  }
  res.set_selected(index);
}

void GameOptionVideo::apply_interior_preset(i32 p) {
  set_box(interior, p);
  // One number serves both lists because each starts with its "no" entry: preset 0 turns all three
  // details off, and preset 3 gives item 3, yes and item 3.
  if (p >= 0 && p < 4) {
    set_box(floor_refl, p);
    set_interior_effects_pair(p != 0);
    set_box(interior_shadow, p);
    return;
  }
  const GameConfig& c = game_config;
  // Custom shows the details stored in game_config, so picking it by hand replaces edits not yet
  // applied.
  set_box(floor_refl, c.terrain_detail);
  set_interior_effects_pair(c.interior_extras);
  set_box(interior_shadow, c.interior_detail);
}

void GameOptionVideo::apply_city_preset(i32 p) {
  set_box(city, p);
  if (p >= 0 && p < 4) {
    const VidCityRow& r = kVidCityRows[p];
    set_box(water_refl, r.water);
    set_box(view_fx, r.view);
    set_box(effects, r.effects);
    set_box(city_shadow, r.shadows);
    return;
  }
  const GameConfig& c = game_config;
  set_box(water_refl, c.water_quality);
  set_box(view_fx, c.target_effects == 2 ? 1 : 0);
  set_box(effects, c.shader_level);
  set_box(city_shadow, c.city_detail);
}

void GameOptionVideo::apply_quality_preset(i32 p) {
  set_box(quality, p);
  if (p >= 0 && p < 4) {
    const VidQualityRow& r = kVidQualityRows[p];
    apply_interior_preset(r.interior);
    apply_city_preset(r.city);
    set_box(filter, r.filter);
    set_box(antialias, r.antialias);
    set_render_target_pair(r.render);
    set_far_distance_slider(r.far_distance);
    // A preset holds no resolution, so the box goes back to the size in use and a choice not yet
    // applied is dropped.
    select_resolution(-1);
    return;
  }
  const GameConfig& c = game_config;
  apply_interior_preset(vid_preset_of(c.video_setting_193));
  apply_city_preset(vid_preset_of(c.video_setting_194));
  i32 f = 1;
  // A texture_filter of 1 is item 0. Otherwise the anisotropy decides: 4, 8 and 16 give items 2, 3
  // and 4, and any other value gives item 1.
  if (c.texture_filter == 1) {
    f = 0;
  } else {
    switch (c.max_anisotropy) {
      case 4:
        f = 2;
        break;
      case 8:
        f = 3;
        break;
      case 16:
        f = 4;
        break;
      default:
        f = 1;
    }
  }
  set_box(filter, f);
  set_box(antialias, video_config.multisample == 0 ? 0 : video_config.multisample_level);
  set_render_target_pair(c.city_overlay);
  // At the title the view holds its own far distance; the player's is kept.
  const u16 held = main_menu.saved_view_distance;
  set_far_distance_slider(float(held ? i32(i16(held)) : i32(c.view_distance)));
  select_resolution(-1);
}

void GameOptionVideo::LoadSettings() {
  if (box_count < kBoxes) return;
  const GameConfig& c = game_config;
  // This sets the controls that presets cover; camera moves, windowed mode and gamma belong to no
  // preset and are read on their own below.
  apply_quality_preset(vid_preset_of(c.video_preset));
  set_camera_moves_pair(c.camera_moves);
  set_windowed_pair(video_config.windowed);
  set_gamma_slider(c.gamma);
}

// Keeps the presets in step with the details. Picking a preset sets what lies below it; picking a
// detail marks the presets above it as custom, so a change of city shadows turns quality and city
// custom and leaves interior alone. The marks are made with set_box, because calling the preset
// functions with kCustom would load the stored details over the edit.
void GameOptionVideo::on_choice(int b, i32 choice) {
  switch (b) {
    case quality:
      apply_quality_preset(choice);
      return;
    case interior:
      set_box(quality, kCustom);
      apply_interior_preset(choice);
      return;
    case city:
      set_box(quality, kCustom);
      apply_city_preset(choice);
      return;
    case filter:
    case antialias:
      set_box(quality, kCustom);
      return;
    case floor_refl:
    case interior_shadow:
      set_box(quality, kCustom);
      set_box(interior, kCustom);
      return;
    case water_refl:
    case view_fx:
    case effects:
    case city_shadow:
      set_box(quality, kCustom);
      set_box(city, kCustom);
      return;
    case resolution:
      select_resolution(choice);
      return;
    default:
      return;
  }
}

bool GameOptionVideo::HandleInput(u8) {
  if (box_count < kBoxes) return false;
  PopBox& res = boxes[resolution];
  if (!res.enabled) help.set_help_code(res.x1, res.y1, res.x2, res.y2, "OpSrnRes");
  i32 changed = -1;
  const i32 b = box_input(&changed);
  // The boxes come first and end the step when they take the input, even with no new item picked
  // (changed still -1), so no button or slider reacts to it as well.
  if (b >= 0) {
    if (changed != -1) on_choice(b, changed);
    return true;
  }
  for (int i = kButtons - 1; i >= 0; --i) {
    if (!buttons[i].detect()) continue;
    // Each pair is yes, then no: button 5 gives pair 4 and, being odd, the answer no.
    const int first = i & ~1;
    set_pair(first, (i & 1) == 0);
    if (first == render_pair) set_box(quality, kCustom);
    if (first == interior_pair) {
      set_box(quality, kCustom);
      set_box(interior, kCustom);
    }
    return true;
  }
  // The far distance is part of the quality rows and gamma is not, so only the first turns quality
  // custom.
  if (sliders[far_slider].detect()) set_box(quality, kCustom);
  sliders[gamma_slider].detect();
  const GameOptionEx& w = game_option_ex;
  if (mouse.single_click_in_area(w.x1, w.y1, w.x2, w.y2, 2))
    for (i32 i = 0; i < box_count; ++i) boxes[i].set_open(0);
  return false;
}

bool GameOptionVideo::Draw(u8 layer) {
  if (box_count < kBoxes) return true;
  Font2D& font = font_verdana_10_bold;
  for (int i = 0; i < kButtons; ++i) {
    Button2D& r = buttons[i];
    r.paint(layer);
    if (!(layer & 4)) continue;
    const char* label = vid_gmoptiin((i & 1) ? kVidNo : kVidYes);
    font.put(i16(r.x1 + 16), i16(r.y1 + 1), label, menus::kBlack);
    font.put(i16(r.x1 + 15), r.y1, label, menus::kWhite);
  }
  sliders[gamma_slider].paint(layer);
  sliders[far_slider].paint(layer);
  // Painted after the buttons and sliders, so that within a layer an open list covers them.
  draw_boxes(layer);
  const i16 x1 = game_option_ex.x1, y1 = game_option_ex.y1;
  if (layer & 1) {
    view_2d.put_quad(i16(x1 + 249), i16(y1 + 81), i16(x1 + 251), i16(y1 + 637), kVidDividerDark);
    view_2d.put_quad(i16(x1 + 251), i16(y1 + 82), i16(x1 + 252), i16(y1 + 636), kVidDividerLight);
    for (i16 h : kVidHeadingLines) {
      view_2d.put_quad(i16(x1 + 34), i16(y1 + h), i16(x1 + 221), i16(y1 + h + 1), menus::kBlack);
      view_2d.put_quad(i16(x1 + 33), i16(y1 + h - 1), i16(x1 + 220), i16(y1 + h), menus::kWhite);
    }
  } else if (layer & 4) {
    for (const VidTextPlace& t : kVidTexts) {
      const char* s = vid_gmoptiin(t.entry);
      const i16 y = i16(y1 + t.y);
      if (t.heading) {
        font.put(i16(x1 + 50), i16(y + 1), s, menus::kBlack);
        font.put(i16(x1 + 49), y, s, menus::kWhite);
      } else {
        font.put(i16(x1 + kVidLabelX), y, s, menus::kBlack);
      }
    }
  }
  return true;
}
