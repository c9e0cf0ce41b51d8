/*
 * Runs the two-page sandbox set-up panel: its widgets, its input and its drawing. Init creates the
 * widgets and the preview view once, open() resets the choices and shows page 1, and close()
 * undoes what open() set up and starts the texture countdown that update() finishes. HandleInput
 * and Draw both branch on `page`, and enter_page is the route between the pages, since it also
 * swaps the visible widgets and rebuilds the preview. Choices live in plain fields such as money,
 * player_name and chosen_cuisine, while the colour is read back from whichever button is pushed.
 * Init must run before open(), which uses the camera and the buttons made there.
 */
#include "play/panels/menus/sand_box_p.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <new>

#include "api/panels_api.h"
#include "app/vga_buf.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "mesh/anim_def.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"

SandBoxP sand_box_panel;
BmpRes sand_box_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kPale{204, 204, 255, 255};
// How long the two panel textures are kept after closing, so that reopening the panel soon does
// not have to fetch them again.
constexpr u32 kTextureHoldMs = 10000;
constexpr const char* kClips[2] = {"SandBox", "SandBox2"};
// Indexed by cuisine number minus one, not by screen order. Cuisine 2, the default, sits at y 176
// and is the top row, while cuisine 1 at y 242 is the third.
constexpr i16 kCuisineY[SandBoxP::kCuisines] = {242, 176, 209, 275, 308, 341};
// Three bitmaps for each cuisine, in the order draw_page1 indexes them: 0 idle, 1 mouse over, 2
// chosen.
constexpr const char* kCuisineIcons[SandBoxP::kCuisines][3] = {{"am_u", "am_h", "am_d"}, {"fr_u", "fr_h", "fr_d"},
                                                               {"it_u", "it_h", "it_d"}, {"ge_u", "ge_h", "ge_d"},
                                                               {"cf_u", "cf_h", "cf_d"}, {"ds_u", "ds_h", "ds_d"}};
constexpr i32 kCuisineText[SandBoxP::kCuisines] = {21, 20, 22, 23, 24, 25};
constexpr const char* kColourStems[SandBoxP::kColours] = {"blue_", "brown_", "red_", "green_", "yellow_"};
// The player and company fields are both created at this place, one for each page, so the focus
// test and the help area can use the same numbers for either.
constexpr i16 kFieldX1 = 13, kFieldX2 = 203, kFieldY = 118;

// A null or empty string counts as blank, as does one of spaces only. The cast is needed because
// isspace is undefined for negative values, which a plain char above 127 can give.
bool blank(const char* s) {
  for (; s && *s; ++s)
    if (!std::isspace(static_cast<unsigned char>(*s))) return false;
  return true;
}

// Copies at most size - 1 characters and ends the text itself, because strncpy leaves no
// terminator when the source fills the space. The 26-byte player_name thus keeps 25 characters. A
// null source gives an empty string; size must be at least 1.
void copy_name(char* to, size_t size, const char* from) {
  std::strncpy(to, from ? from : "", size - 1);
  to[size - 1] = 0;
}

// The button array has six entries, but the recipe data may define fewer classes. Loops that show,
// read or draw cuisine buttons stop here, so they never touch one that Init did not create.
i32 cuisine_count() { return std::min(SandBoxP::kCuisines, RecipeRes::class_count()); }

// Push mode 0 is used for the cuisine and colour buttons, whose pushed state the input code sets
// by hand; the action buttons use 1. A null tooltip leaves the tooltip unset.
void sandbox_button(Button2D& b, i16 x, i16 y, const char* up, const char* down, const char* over, u8 push_mode,
                    const char* tooltip) {
  b.create(x, y, &sand_box_panel_res, up, down, over, nullptr, push_mode, 0, 0, 1, 1, 0, 0, 0);
  if (tooltip) b.set_tooltip(tooltip);
}

// A SANDBOX constant, read at its first use and kept for the run.
i32 money_constant(const char* key, i32& kept, u8& read) {
  if (!read) kept = SandBoxP::read_money_limit(key), read = 1;
  return kept;
}

// Each limit has its own read flag beside its value, so a limit of 0 is still remembered as read.
i32 max_kept = 0, min_kept = 0;
u8 max_read = 0, min_read = 0;

// The cursor's focus rule of a text field: a right click anywhere, or a
// left click pressed outside the field, takes its focus.
void drop_focus_outside(TxtBox2D& field) {
  if (!field.focused) return;
  const bool right = mouse.click_count(1) != 0;
  const bool left = mouse.click_count(0) != 0;
  // The test uses where the button was pressed, not where the mouse is now, so a drag that starts
  // inside the field and ends outside keeps the focus.
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  const bool inside = px >= kFieldX1 && px <= kFieldX2 && py >= kFieldY && py <= field.bottom();
  if (right || (left && !inside)) field.kill_focus();
}

// Caption beside a page button: right of it (left button) or right-aligned
// before it (right button).
void button_caption(const Button2D& b, const char* text, bool left_side) {
  // Captions follow their button's visibility, so hiding a button removes its text as well.
  if (!b.visible) return;
  if (left_side)
    font_verdana_12_bold.put(i16(b.x2 + 3), i16(b.y1 + 7), text, kWhite);
  else
    font_verdana_12_bold.put_right(i16(b.x1 - 3), i16(b.y1 + 7), text, kWhite);
}

}  // namespace

SandBoxP::SandBoxP() = default;
SandBoxP::~SandBoxP() = default;

i32 SandBoxP::read_money_limit(const char* key) {
  const char* text = game_play_res.value("SANDBOX", key);
  char* end = nullptr;
  // Text with no leading number leaves `end` at the start, and trailing spaces are then skipped.
  // "500000 " is accepted, while an empty value or "500k" ends in the fatal error.
  const long v = std::strtol(text, &end, 10);
  while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == text || (end && *end)) err.fatal("GAMEPLAY.RES: SANDBOX %s is not a number: \"%s\"", key, text);
  return i32(v);
}

i32 SandBoxP::max_money() { return money_constant("MAXMONEY", max_kept, max_read); }
i32 SandBoxP::min_money() { return money_constant("MINMONEY", min_kept, min_read); }

ColorRGBA SandBoxP::colour_of(i32 index) {
  static constexpr ColorRGBA kColoursRgba[kColours] = {
      {0, 0, 255, 255}, {128, 64, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}};
  // An index outside 0 to 4, including the -1 that chosen_colour returns for no choice, falls back
  // to the first colour, blue.
  return index >= 0 && index < kColours ? kColoursRgba[index] : kColoursRgba[0];
}

const char* SandBoxP::home_city_of(i32 cuisine) {
  // Cuisines 2 and 6, and numbers outside the range, take the default, so the result is never
  // null.
  switch (cuisine) {
    case 1:
      return "Los Angeles";
    case 3:
    case 5:
      return "Rome";
    case 4:
      return "Munich";
    default:
      return "Paris";
  }
}

bool SandBoxP::Init() {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  x1 = 0, y1 = 0;
  this->w = w, this->h = h;
  x2 = i16(w - 1), y2 = i16(h - 1);
  bitmap_set = &sand_box_panel_res;
  sheet = gradient = nullptr;
  closed_at = 0;
  for (i32 c = 0; c < cuisine_count(); ++c)
    sandbox_button(cuisine[c], 2, kCuisineY[c], "cusin_u", "cusin_d", "cusin_d", 0, nullptr);
  sandbox_button(prev_chef, 8, 405, "c_left_u", "c_left_d", "c_left_h", 1, "SandPChe");
  sandbox_button(next_chef, 83, 405, "c_righ_u", "c_righ_d", "c_righ_h", 1, "SandNChe");
  // The page 1 buttons here share their places with play_button and back_button below. That works
  // because show_page_widgets hides one pair whenever it shows the other.
  sandbox_button(main_menu_button, 6, i16(h - 70), "s_left_u", "s_left_d", "s_left_h", 1, "SandMain");
  sandbox_button(next_button, 182, i16(h - 70), "s_righ_u", "s_righ_d", "s_righ_h", 1, "SandNext");
  player_field.create(kFieldX1, kFieldY, kFieldX2, "", kNameMax, &font_verdana_10_bold, kWhite, 1, 2, 0, 1, 0);
  sandbox_button(play_button, 182, i16(h - 70), "s_righ_u", "s_righ_d", "s_righ_h", 1, "SandPlay");
  sandbox_button(back_button, 6, i16(h - 70), "s_left_u", "s_left_d", "s_left_h", 1, "SandBack");
  for (i32 c = 0; c < kColours; ++c) {
    // Nine bytes hold the longest name exactly: "yellow_" is 7 characters, the suffix makes 8, and
    // the terminator 9. A longer stem needs larger buffers, or snprintf would cut the bitmap name
    // short.
    char up[9], over[9];
    std::snprintf(up, sizeof up, "%su", kColourStems[c]);
    std::snprintf(over, sizeof over, "%sh", kColourStems[c]);
    // The buttons stand 40 pixels apart, at x 8, 48, 88, 128 and 168. The "over" bitmap also
    // serves as the pushed look.
    sandbox_button(colours[c], i16(8 + 40 * c), 196, up, over, up, 0, nullptr);
  }
  sandbox_button(more_money, 153, 272, "bg_addu", "bg_addd", "bg_addo", 1, "SandINPr");
  sandbox_button(less_money, 135, 272, "bg_subu", "bg_subd", "bg_subo", 1, "SandDEPr");
  sandbox_button(next_name, 191, 140, "c_righ_u", "c_righ_d", "c_righ_h", 1, "SandNCNa");
  sandbox_button(prev_name, 8, 140, "c_left_u", "c_left_d", "c_left_h", 1, "SandPCNa");
  name_bar.create(192, 162, 202, 322, kNameRows, &SandBoxP::paint_scroll_bar, 0, 1, 1);
  name_bar.set_range(1, firm_name_res.count(), 1);
  company_field.create(kFieldX1, kFieldY, kFieldX2, "", kCompanyMax, &font_verdana_10_bold, kWhite, 1, 2, 0, 1, 0);
  name_buttons.clear(), city_boxes.clear(), type_buttons.clear(), chef_models.clear();
  saved_camera.reset(new (std::nothrow) Camera3D);
  if (!saved_camera) err.out_of_memory();

  preview_scene.init();
  preview_view.reset(new (std::nothrow) View3D);
  preview_actors.reset(new (std::nothrow) PanelActorList);
  if (!preview_view || !preview_actors) err.out_of_memory();
  preview_view->init();
  preview_view->set_clear(0, 1, D3DCOLOR(0));
  // The preview fills the area right of the controls and ends one row above the lower black bar:
  // at a height of 600 it stops at y 569 and the bar starts at 570.
  preview_view->set_viewport(&back_buffer, &depth_buffer, kPreviewX, kPreviewY, i16(w - 1), i16(h - 31));
  preview_view->set_projection(8.0f, 16392.0f, 16392.0f);
  preview_view->set_scene(&preview_scene);
  Camera3D first;
  first.z = 45.0f, first.h_dir = 1.825f, first.v_dir = 0.295f, first.dist = 120.4f;
  preview_view->set_camera(&first);
  preview_actors->init();
  chef_slot = 0;
  owners.clear();
  page = 1;
  return true;
}

bool SandBoxP::Release() {
  // The preview is emptied first, while its scene and actor list still exist. The owners are freed
  // after the list, because its actors refer to them.
  clear_preview();
  preview_scene.deinit();
  preview_actors.reset();
  if (preview_view) preview_view->deinit();
  preview_view.reset();
  owners.clear();
  saved_camera.reset();
  // Runs over all six cuisine buttons, not cuisine_count(), so Release does not depend on the
  // recipe data.
  for (Button2D& b : cuisine) b.destroy();
  for (Button2D* b : {&prev_chef, &next_chef, &main_menu_button, &next_button, &play_button, &back_button, &more_money,
                      &less_money, &next_name, &prev_name})
    b->destroy();
  for (Button2D& b : colours) b.destroy();
  player_field.destroy();
  company_field.destroy();
  name_bar.destroy();
  for (auto* list : {&name_buttons, &city_boxes, &type_buttons}) {
    for (auto& b : *list) b->destroy();
    list->clear();
  }
  chef_models.clear();
  bitmap_set = nullptr;
  menus::give_back_texture(sheet);
  menus::give_back_texture(gradient);
  return true;
}

void SandBoxP::register_clips(bool on) {
  for (i32 i = 0; i < 2; ++i) {
    // The second clip is registered only when sandbox_count is not 0. Closing does not test the
    // count and tries both clips, so a count that changes while the panel is open does not leave a
    // clip registered.
    if (i == 1 && on && game_config.sandbox_count == 0) continue;
    i32 record = 0, clip = -1;
    AnimDef* def = animation_res.find_anim(kClips[i], record, clip, on);
    // A missing definition or a clip index outside its clips is skipped without an error, so the
    // address taken below stays within the array.
    if (!def || clip < 0 || clip >= def->clip_count) continue;
    if (on) {
      game.register_anim_clip(1, &def->clips[clip]);
    } else if (animation_res.search(kClips[i]) > 0) {
      game.unregister_anim_clip(1, &def->clips[clip]);
      animation_res.get_record(record).release_clip();
    }
  }
}

void SandBoxP::open() {
  show();
  panels_api().set_menu_bars_visible(false);
  // The city boxes must exist before show_page_widgets runs below, since that call is what hides
  // them for page 1.
  build_city_list();
  build_chef_list();
  page = 1;
  money = kStartMoney;
  copy_name(player_name, sizeof player_name, txt_sandb.text_sandboxp_13());
  player_field.set_text(player_name);
  chosen_cuisine = kDefaultCuisine;
  for (i32 c = 0; c < cuisine_count(); ++c) cuisine[c].pop();
  // The default is cuisine 2, at index 1, so it is pushed only if at least two cuisine buttons
  // were created.
  if (cuisine_count() >= kDefaultCuisine) cuisine[kDefaultCuisine - 1].push();
  chosen_type = 1;
  for (Button2D& b : colours) b.pop();
  colours[0].push();
  list_open = 0;
  setup_preview_lights();
  build_preview();
  // The preview is built from the chef list and the page, so both are set before this point.
  reset_preview_camera();
  show_page_widgets();
  // Stores the city's camera in saved_camera, from which close() puts it back. Each open()
  // therefore needs its matching close().
  menus::park_city_camera(saved_camera.get());
  register_clips(true);
}

void SandBoxP::close() {
  clear_preview();
  for (auto* list : {&city_boxes, &type_buttons, &name_buttons}) {
    for (auto& b : *list) b->destroy();
    list->clear();
    // clear() alone would keep the vectors' storage, so this asks for it to be released while the
    // panel is closed.
    list->shrink_to_fit();
  }
  chef_models.clear();
  // Starts the wait after which update() gives the textures back.
  closed_at = Misc::get_time();
  if (player_field.focused) player_field.kill_focus();
  if (company_field.focused) company_field.kill_focus();
  list_open = 0;
  panels_api().set_menu_bars_visible(true);
  sys.resume_game();
  hide();
  menus::restore_city_camera(saved_camera.get());
  register_clips(false);
}

void SandBoxP::update() {
  // A closed_at of 0 means nothing is waiting to be given back. While the panel is visible the
  // wait is ignored, so reopening within the 10 seconds keeps the textures, and the next close()
  // stamps a new time.
  if (visible || closed_at == 0) return;
  if (Misc::get_time() - closed_at <= kTextureHoldMs) return;
  menus::give_back_texture(sheet);
  menus::give_back_texture(gradient);
  closed_at = 0;
}

void SandBoxP::build_chef_list() {
  chef_models.clear();
  // Two passes put the ordinary chefs (unit 2) first and the bonus chefs (unit 12) after them. The
  // bonus pass is skipped while sandbox_count is 0. Model ids count from 1, and a model with a
  // negative preview_idle is left out because it has no idle clip to show.
  for (i32 pass = 0; pass < 2; ++pass) {
    if (pass == 1 && game_config.sandbox_count == 0) break;
    const i32 unit = pass == 0 ? kChefUnit : kBonusChefUnit;
    for (i32 id = 1; id <= model_res.unique_count(); ++id)
      if (const ModelUniqueInfo* m = model_res.get_unique(id); m && m->unit_kind == unit && m->preview_idle >= 0)
        chef_models.push_back(i16(id));
  }
  if (!chef_models.empty()) chef_position = 1;
}

i16 SandBoxP::chef_model_at(i32 position) const {
  // Positions count from 1, as in the "n of m" text on the page. With three chefs, position 3
  // reads element 2; positions 0 and 4 give 0, meaning no model.
  return position >= 1 && position <= i32(chef_models.size()) ? chef_models[size_t(position - 1)] : 0;
}

i32 SandBoxP::chosen_colour() const {
  for (i32 c = 0; c < kColours; ++c)
    if (colours[c].pushed) return c;
  return -1;
}

i32 SandBoxP::chosen_cuisine_button() const {
  for (i32 c = 0; c < cuisine_count(); ++c)
    if (cuisine[c].pushed) return c + 1;
  return 0;
}

void SandBoxP::show_page_widgets() {
  const bool one = page == 1;
  // Hidden widgets are what keeps the other page's buttons from being used, so a new button must
  // be added to the right group here. The type buttons are not handled in this function.
  auto set = [](Button2D& b, bool on) { on ? b.show() : b.hide(); };
  for (i32 c = 0; c < cuisine_count(); ++c) set(cuisine[c], one);
  for (Button2D* b : {&prev_chef, &next_chef, &main_menu_button, &next_button}) set(*b, one);
  for (Button2D* b : {&play_button, &back_button, &more_money, &less_money, &next_name, &prev_name}) set(*b, !one);
  for (Button2D& b : colours) set(b, !one);
  for (auto& b : city_boxes) set(*b, !one);
  for (auto& b : name_buttons) set(*b, !one);
  if (one) {
    player_field.show(), player_field.enable();
    company_field.hide(), company_field.disable();
    // A hidden field must not keep the keyboard focus, or typing would go on into a field the
    // player cannot see.
    if (company_field.focused) company_field.kill_focus();
  } else {
    company_field.show(), company_field.enable();
    player_field.hide(), player_field.disable();
    if (player_field.focused) player_field.kill_focus();
  }
}

void SandBoxP::enter_page(u8 to) {
  page = to;
  show_page_widgets();
  // The type and name lists are made on every entry to page 2, before the preview, which shows the
  // chosen type's building there. The cuisine's city check comes last and uses the cuisine picked
  // on page 1.
  if (to == 2) {
    build_type_list();
    build_name_list();
  }
  build_preview();
  reset_preview_camera();
  if (to == 2) check_cuisine_city(chosen_cuisine);
}

bool SandBoxP::HandleInput(u8 already_handled) {
  if (!visible) return false;
  // Rotation comes before the already_handled test, so turning the preview goes on even when
  // another panel has taken the input. It does not mark the input as handled.
  if (wants_rotation()) rotate_preview();
  if (already_handled) return false;
  return page == 1 ? input_page1() : input_page2();
}

bool SandBoxP::input_page1() {
  if (main_menu_button.detect()) {
    close();
    main_menu.load_bitmaps();
    main_menu.show();
    return true;
  }
  if (next_button.detect()) {
    // With a blank name the page stays, but the click still counts as handled.
    if (!blank(player_name)) enter_page(2);
    return true;
  }
  if (player_field.detect(0)) {
    copy_name(player_name, sizeof player_name, player_field.text);
    return true;
  }
  const i32 n = i32(chef_models.size());
  if (prev_chef.detect(0, 0, -1, 0, 0, 1)) {
    // Stepping wraps at both ends: with 5 chefs, going back from 1 gives 5, and going on from 5
    // gives 1. The preview is rebuilt but its camera is not reset, so the player's viewing angle
    // stays.
    chef_position = i16(chef_position - 1 < 1 ? n : chef_position - 1);
    build_preview();
    return true;
  }
  if (next_chef.detect(0, 0, -1, 0, 0, 1)) {
    chef_position = i16(chef_position + 1 > n ? 1 : chef_position + 1);
    build_preview();
    return true;
  }
  // Reached only when none of the widgets above took the input, so a click on the chef arrows does
  // not come through here.
  drop_focus_outside(player_field);
  for (i32 c = 0; c < cuisine_count(); ++c) {
    if (!cuisine[c].detect()) continue;
    // All buttons are popped before one is pushed, so exactly one stays down, even when the chosen
    // one is clicked again. The number is stored counting from 1: the button at index 2 gives
    // cuisine 3.
    for (i32 k = 0; k < cuisine_count(); ++k) cuisine[k].pop();
    cuisine[c].push();
    chosen_cuisine = u8(c + 1);
    return true;
  }
  return false;
}

bool SandBoxP::input_page2() {
  // An open name list takes all input, so the widgets beneath it cannot react to a click meant for
  // the list.
  if (list_open) return input_name_list();
  if (input_name_box()) return true;
  if (play_button.detect()) {
    // Both names must hold something other than spaces; otherwise the click is swallowed and no
    // game starts.
    if (!blank(player_name) && !blank(company_name)) play();
    return true;
  }
  if (back_button.detect()) {
    enter_page(1);
    return true;
  }
  if (more_money.detect(0, 0, -1, 0, 0, 1)) {
    // A step that would pass the limit stops on it. With a maximum of 505000, one click from
    // 500000 gives 505000, and a click down from there gives 495000, so amounts need not be
    // multiples of the step.
    money = std::min(money + kMoneyStep, max_money());
    return true;
  }
  if (less_money.detect(0, 0, -1, 0, 0, 1)) {
    money = std::max(money - kMoneyStep, min_money());
    return true;
  }
  if (input_name_arrows()) return true;
  if (company_field.detect(0)) {
    copy_name(company_name, sizeof company_name, company_field.text);
    return true;
  }
  drop_focus_outside(company_field);
  for (i32 c = 0; c < kColours; ++c) {
    if (!colours[c].detect()) continue;
    for (Button2D& b : colours) b.pop();
    colours[c].push();
    return true;
  }
  if (input_city_checks()) return true;
  // With a single restaurant type there is nothing to choose, so its buttons are not tested.
  if (type_buttons.size() >= 2 && input_type_buttons()) return true;
  return false;
}

void SandBoxP::set_help_areas() {
  // The same rectangle gets a different help code on each page, because the field shown there
  // changes.
  help.set_help_code(kFieldX1, kFieldY, kFieldX2, 133, page == 1 ? "SandPNam" : "SandCNam");
  if (page == 2) help.set_help_code(i16(prev_name.x1 + 2), 141, i16(next_name.x2 - 2), 157, "SandSCNa");
}

bool SandBoxP::Draw(u8 layer) {
  menus::take_texture(sheet, "SandBoxP");
  menus::take_texture(gradient, "gradient");
  set_help_areas();
  const i16 w = this->w, h = this->h;
  // `layer` is a set of bits: 1 draws the bitmaps, 2 the black bars and 4 the text. The tests are
  // separate, so one call may draw several layers.
  if (layer & 1) {
    // Without the gradient texture the backdrop is simply left out.
    if (gradient) view_2d.put_texture(0, 30, gradient, kWhite, 0, 0, 0, 0, 0, -1, 768, 0, i16(w - 1), i16(h - 30));
    const BmpRes* s = bitmap_set;
    view_2d.put_bitmap(0, 30, "top1px", s, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(w - 1), -1);
    view_2d.put_bitmap(8, 38, "title", s, kWhite);
    view_2d.put_bitmap(0, 61, "side", s, kWhite);
    // The frame widens with the screen by stretching a strip between fixed pieces: it runs from x
    // 528 to w - 18, and the end piece starts at w - 17. The left side below y 445 does the same
    // in height.
    view_2d.put_bitmap(528, 61, "side1px", s, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(w - 18), -1);
    view_2d.put_bitmap(i16(w - 17), 61, "side1pxE", s, kWhite);
    view_2d.put_bitmap(0, 445, "sideb1px", s, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, i16(h - 35));
    view_2d.put_bitmap(0, i16(h - 34), "sidebot", s, kWhite);
  }
  if (layer & 2) {
    view_2d.put_quad(0, 0, i16(w - 1), 30, kBlack);
    view_2d.put_quad(0, i16(h - 30), i16(w - 1), i16(h - 1), kBlack);
  }
  if (page == 1)
    draw_page1(layer);
  else
    draw_page2(layer);
  return true;
}

void SandBoxP::draw_page1(u8 layer) {
  const BmpRes* s = bitmap_set;
  if (layer & 1) {
    view_2d.put_bitmap(0, 141, "separat", s, kWhite);
    view_2d.put_bitmap(0, 375, "separat", s, kWhite);
    view_2d.put_bitmap(8, 69, "titleT1", s, kWhite);
    view_2d.put_bitmap(8, 116, "textbox", s, kWhite);
    view_2d.put_bitmap(33, 405, "chefCoun", s, kWhite);
  }
  if (layer & 4) {
    font_verdana_12_bold.put(8, 96, txt_sandb.text_sandboxp_1(), kWhite);
    font_verdana_12_bold.put(8, 156, txt_sandb.text_sandboxp_2(), kWhite);
    font_verdana_12_bold.put(8, 380, txt_sandb.text_sandboxp_3(), kWhite);
    font_verdana_10_bold.put_paragraph(8, 435, 198, 515, txt_sandb.text_sandboxp_4(), kWhite);
    button_caption(main_menu_button, txt_sandb.text_sandboxp_5(), true);
    button_caption(next_button, txt_sandb.text_sandboxp_6(), false);
    if (!chef_models.empty())
      font_verdana_10.put_centre(33, 405, 73, 421,
                                 txt_sandb.text_sandboxp_14(i32(chef_position), i32(chef_models.size())), kBlack);
  }
  // Repeated on each draw because show_page_widgets shows the arrows whatever the number of chefs.
  // With fewer than two there is nothing to step through.
  if (chef_models.size() < 2) prev_chef.hide(), next_chef.hide();
  prev_chef.paint(layer);
  next_chef.paint(layer);
  for (i32 c = 0; c < cuisine_count(); ++c) {
    Button2D& b = cuisine[c];
    b.paint(layer);
    const bool over = b.visible && mouse.in_area(b.x1, b.y1, b.x2, b.y2);
    // The chosen state comes from chosen_cuisine rather than from the button. It wins over the
    // mouse in picking the icon, while either one turns the text white.
    const bool chosen = chosen_cuisine == c + 1;
    if (layer & 4)
      font_verdana_10.put_centre(i16(b.x1 + 35), b.y1, i16(b.x2 - 3), b.y2,
                                 txt_sandb.get_text("SANDBOXP", kCuisineText[c]), chosen || over ? kWhite : kPale);
    // Drawn after the button has painted itself, so the icon lies on top of it.
    if (layer & 1) view_2d.put_bitmap(b.x1, b.y1, kCuisineIcons[c][chosen ? 2 : over ? 1 : 0], s, kWhite);
  }
  main_menu_button.paint(layer);
  next_button.paint(layer);
  player_field.paint(1, 1, layer);
}

void SandBoxP::draw_page2(u8 layer) {
  const BmpRes* s = bitmap_set;
  if (layer & 1) {
    for (i16 y : {166, 241, 296}) view_2d.put_bitmap(0, y, "separat", s, kWhite);
    view_2d.put_bitmap(8, 69, "titleT2", s, kWhite);
    view_2d.put_bitmap(8, 141, "textbox", s, kWhite);
    view_2d.put_bitmap(8, 116, "textbox", s, kWhite);
    view_2d.put_bitmap(8, 270, "dollarSi", s, kWhite);
    view_2d.put_bitmap(25, 271, "capitalB", s, kWhite);
  }
  if (layer & 4) {
    font_verdana_12_bold.put(8, 96, txt_sandb.text_sandboxp_7(), kWhite);
    font_verdana_12_bold.put(8, 176, txt_sandb.text_sandboxp_8(), kWhite);
    font_verdana_12_bold.put(8, 251, txt_sandb.text_sandboxp_9(), kWhite);
    font_verdana_12_bold.put(8, 311, txt_sandb.text_sandboxp_10(), kWhite);
    button_caption(back_button, txt_sandb.text_sandboxp_11(), true);
    button_caption(play_button, txt_sandb.text_sandboxp_12(), false);
    font_verdana_10.put_right(122, 273, misc.format_int(money, 1), kBlack);
  }
  draw_name_box(layer);
  play_button.paint(layer);
  back_button.paint(layer);
  draw_city_checks(layer);
  for (Button2D& b : colours) b.paint(layer);
  more_money.paint(layer);
  less_money.paint(layer);
  // As with the chef arrows on page 1, these are hidden again on each draw while there are fewer
  // than two names.
  if (name_buttons.size() < 2) prev_name.hide(), next_name.hide();
  prev_name.paint(layer);
  next_name.paint(layer);
  company_field.paint(1, 1, layer);
}

void SandBoxP::draw_choice_arrows(u8 layer) {
  if (!visible || !(layer & 1)) return;
  // The offset swings between -3 and 3, and x and y use it with opposite signs, so the arrow bobs
  // along a diagonal. For the cuisine at y 176 it moves from (28, 163) at offset 3 to (22, 169) at
  // -3.
  const i32 o = Misc::round_to_int(3.0 * std::cos(double(Misc::get_time()) / 70.0));
  if (page == 1) {
    const i32 c = chosen_cuisine_button();
    if (c) view_2d.put_bitmap(i16(25 + o), i16(cuisine[c - 1].y1 - 10 - o), "arrow", bitmap_set, kWhite);
    return;
  }
  const i32 c = chosen_colour();
  // With no colour pushed the index is -1 and no arrow is drawn. The base height of 186 is 10
  // pixels above the colour buttons at y 196.
  if (c >= 0) view_2d.put_bitmap(i16(colours[c].x2 - 10 + o), i16(186 - o), "arrow", bitmap_set, kWhite);
}
