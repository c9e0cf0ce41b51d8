/*
 * Queues recipe and grade pairs and shows them one at a time as timed cards. add_recipe() and
 * add_researched() fill the list before open() starts at card 1. From then on a timeout in
 * update() and a click in HandleInput() both advance through next_card(), which hides the panel
 * after the last entry. Draw() reads the card through shown_entry(), so an index outside the list
 * draws nothing. All of them share start_time, which drives both the fade-in and the timeout and
 * so has to be set anew for each card.
 */
#include "play/panels/manage/recipe_research_in.h"

#include "api/city_panels.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/recipe_res.h"
#include "play/minigame/cc_panels.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/end_month_in.h"
#include "play/panels/menus/menu_common.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/food/recipe_array.h"

RecipeResearchIn recipe_research_report;

namespace {

constexpr i8 kResearchCityViewMode = 3;

}  // namespace

bool RecipeResearchIn::Init() {
  x1 = i16((screen_layout.width - kWidth) / 2);
  // Sits 20 pixels below the vertical centre. The far corner is inclusive: on a screen 800 wide,
  // x1 is 248 and x2 is 551.
  y1 = i16((screen_layout.height - kHeight) / 2 + 20);
  w = kWidth, h = kHeight;
  x2 = i16(x1 + kWidth - 1), y2 = i16(y1 + kHeight - 1);
  frame_bitmaps = &cook_cont_winlose_res;
  picture_bitmaps = &recipe_preview_res;
  entries.clear();
  current = 0;
  return true;
}

bool RecipeResearchIn::Release() {
  frame_bitmaps = picture_bitmaps = nullptr;
  menus::give_back_texture(frame_texture);
  menus::give_back_texture(picture_texture);
  entries.clear();
  current = 0;
  return true;
}

void RecipeResearchIn::add_recipe(i32 recipe, i32 grade) {
  // Draw() indexes recipe_res with the stored id without testing it again, so unknown ids must be
  // stopped here.
  if (!recipe_res.has_id(recipe)) return;
  entries.push_back(ResearchEntry{u16(recipe), u16(grade)});
}

void RecipeResearchIn::add_researched(i32 record, i32 grade) {
  if (record < 1 || record > recipe_array.size() || recipe_array.is_deleted(record)) return;
  if (const Recipe* r = recipe_array[record]) add_recipe(r->catalogue_id, grade);
}

const RecipeResearchIn::ResearchEntry* RecipeResearchIn::shown_entry() const {
  // Cards count from 1, so card 1 is entries[0]; 0, the value before open(), gives null.
  return current >= 1 && current <= entry_count() ? &entries[size_t(current - 1)] : nullptr;
}

void RecipeResearchIn::open() {
  if (entries.empty() || menus::title_side_visible()) {
    hide();
    return;
  }
  city_view.close_interfaces(true, true, false);
  current = 1;
  start_time = Misc::get_time();
  sound_man.play_music(kCue);
  show();
}

void RecipeResearchIn::next_card() {
  if (current < entry_count()) {
    ++current;
    start_time = Misc::get_time();
    sound_man.play_music(kCue);
    return;
  }
  // The list stays until the next research step empties it.
  hide();
}

void RecipeResearchIn::update() {
  if (!visible) return;
  // Runs on each update while a card is up, so a game set running again is paused once more.
  if (sys.speed != 0 && sys.view_mode == kResearchCityViewMode) sys.pause_game();
  if (Misc::get_time() - start_time > kCardMs) next_card();
}

bool RecipeResearchIn::HandleInput(u8 already_handled) {
  if (already_handled || !mouse.quick_click(0)) return false;
  next_card();
  return true;
}

bool RecipeResearchIn::Draw(u8 layer) {
  const ResearchEntry* e = shown_entry();
  menus::take_texture(frame_texture, "CCWINLOS");
  menus::take_texture(picture_texture, "RECIPREV");
  if (!e) return true;
  const RecipeInfo& info = recipe_res[e->recipe];
  const ColorRGBA white = menus::kWhite;
  // A call with both bits set takes this branch alone, so the text needs a call with bit 4 but not
  // bit 1.
  if (layer & 1) {
    view_2d.put_bitmap_fade_in(start_time, kFadeMs, x1, y1, "bg", frame_bitmaps, white, 2, 2, 0, -1, -1, -1, -1, 0, x2,
                               y2, 1);
    view_2d.put_bitmap_fade_in(start_time, kFadeMs, i16(x1 + 10), i16(y1 + 15), "RECIPE", frame_bitmaps, white, 2, 2, 0,
                               -1, -1, -1, -1, 0, -1, -1);
    view_2d.put_bitmap_fade_in(start_time, kFadeMs, i16(x1 + 38), i16(y1 + 25), info.code, picture_bitmaps, white, 2, 2,
                               0, -1, -1, -1, -1, 0, -1, -1);
    view_2d.put_bitmap_moving(start_time, kFadeMs, 0, i16(y1 - 10), i16(x1 + 10), i16(y1 - 10), "TI-RECIP",
                              frame_bitmaps, white);
  } else if (layer & 4) {
    font_verdana_12_bold.put(i16(x1 + 10), i16(y1 + 85), info.display_name, menus::kBlack, i16(x2 - 10));
    font_verdana_12.put_paragraph(i16(x1 + 130), i16(y1 + 15), i16(x2 - 10), i16(y1 + 80),
                                  txt_recipe.get_text("RECRSHRP", text_for_grade(e->grade)), menus::kBlack);
  }
  return true;
}
