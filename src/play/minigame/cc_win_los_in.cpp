// The contest result panel: opening with the prizes awarded, the pages of
// the winning form with their skips, the losing form, and finishing the
// contest when the player leaves.
#include "play/minigame/cc_win_los_in.h"

#include <algorithm>
#include <cstring>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/pop_rank.h"
#include "world/unit/unit_chef.h"

CCWinLosIn cook_cont_win_lose_panel;
BmpRes cook_cont_winlose_chef_res;

namespace {

constexpr ColorRGBA kWinLosWhite{255, 255, 255, 255};
constexpr ColorRGBA kWinLosBlack{0, 0, 0, 255};
// How a picture of a page is drawn.
enum WinLosAnim : i32 { kWlPlain, kWlFadeIn, kWlSlide, kWlFadeOut, kWlFrame };

// Left edge that centres a 304 by 112 card, the size for one chef: a screen 1024 wide gives 360.
// Frames widened for more chefs keep this edge and grow to the right only.
i32 wl_xc() { return (screen_layout.width - 304) / 2; }
i32 wl_yc() { return (screen_layout.height - 112) / 2; }

// A null contest counts as zero chefs, so loops over this count never touch the contest pointer.
// The cap keeps indexes inside arrays of kMaxChefs entries.
i32 wl_chefs(const CookCont* c) { return c ? std::min(c->chef_count(), CCWinLosIn::kMaxChefs) : 0; }

// Null for a missing chef or one without a unique model. put() draws nothing for a null key, so
// callers pass the result on unchecked.
const char* wl_chef_key(const UnitChef* chef) {
  if (!chef || !chef->is_chef_with_unique_model()) return nullptr;
  const ModelUniqueInfo* unique = model_res.get_unique(chef->f.look.unique_model);
  const ModelClassInfo* mc = unique ? model_res.get_model_class(unique->model_class) : nullptr;
  return mc ? mc->name : nullptr;
}

// Record ids start at 1. Zero or an id past the table gives null, which callers take as "none".
const RecipeInfo* wl_recipe(i32 id) { return id >= 1 && id <= recipe_res.count() ? &recipe_res[id] : nullptr; }
const IngredInfo* wl_ingred(i32 id) { return id >= 1 && id <= ingred_res.count() ? &ingred_res[id] : nullptr; }

// The class and type of the prize's skill field; false without one.
bool wl_skill_field(const CookContPrize& p, i32& cls, i32& type) {
  // A valid recipe wins over the class and type pair in the prize. chef_skill() tests in the same
  // order, so the icons and the bar describe the same skill.
  if (const RecipeInfo* r = wl_recipe(p.skill_recipe)) {
    cls = r->main_class(), type = r->default_type();
    return true;
  }
  // Both numbers must be in range. If either is not, cls and type stay as the caller set them.
  if (p.skill_type >= 1 && p.skill_type <= RecipeRes::type_count() && p.skill_class >= 1 &&
      p.skill_class <= RecipeRes::class_count()) {
    cls = p.skill_class, type = p.skill_type;
    return true;
  }
  return false;
}

const char* wl_cuisine(i32 cls) {
  static const char* const kWords[] = {"american", "french", "italian"};
  return cls >= 1 && cls <= 3 ? kWords[cls - 1] : nullptr;
}

const char* wl_course(i32 type) {
  static const char* const kWords[] = {"app", "sou", "mc", "des"};
  // Types start at 2 here, so type 3 reads kWords[1], "sou". Others give null and no picture.
  return type >= 2 && type <= 5 ? kWords[type - 2] : nullptr;
}

}  // namespace

// ---- life ----

bool CCWinLosIn::Init() {
  bitmaps = &cook_cont_winlose_res;
  recipe_bitmaps = panels_api().bitmap_set(BmpStep::recipe_preview_res);
  ingred_bitmaps = panels_api().bitmap_set(BmpStep::ingredient_preview_res);
  chef_bitmaps = &cook_cont_winlose_chef_res;
  texture_winlos = nullptr;
  close_time = page_time = 0;
  created = 1;
  return true;
}

// Each pointer is cleared after its release, so a second call does nothing and the next Draw()
// takes the textures again.
void CCWinLosIn::release_textures() {
  for (Texture** t : {&texture_winlos, &texture_recipe, &texture_ingred, &texture_chef}) {
    if (*t) texture_manager.release_texture(*t);
    *t = nullptr;
  }
}

bool CCWinLosIn::Release() {
  bitmaps = nullptr;
  release_textures();
  created = 0;
  return true;
}

// Looked up afresh on each call from the place on view, so the answer follows the view. Null when
// no place is shown, and the callers here test for it.
CookCont* CCWinLosIn::get_cook_cont() const {
  const Place* p = place_view.get_place();
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}

CookContDef* CCWinLosIn::get_def() const {
  CookCont* c = get_cook_cont();
  return c ? c->get_def() : nullptr;
}

// Team -1 marks the player's entry, and entry 0 is the first place. An empty table counts as not
// won.
bool CCWinLosIn::player_won() const {
  const CookCont* c = get_cook_cont();
  return c && c->results.count() > 0 && c->results.entries[0].team == -1;
}

const CookContPrize* CCWinLosIn::player_prize() const {
  CookCont* c = get_cook_cont();
  CookContDef* def = get_def();
  if (!c || !def) return nullptr;
  // A table without the player's entry carries no prize for it.
  const i32 p = c->results.player_place();
  if (p >= c->results.count()) return nullptr;
  // The zero-based place indexes the prize list directly. With two prizes, place 1 gets prizes[1]
  // and place 2 gets null.
  return p < def->prize_count() ? &def->prizes[size_t(p)] : nullptr;
}

void CCWinLosIn::open() { show_result(true); }

// The ranking positions before the prizes went with the session that
// awarded them: no chef gets a rank flag.
void CCWinLosIn::reopen() { show_result(false); }

void CCWinLosIn::show_result(bool award) {
  show();
  // The loop below writes only the flags of chefs present, so marks left by an earlier opening
  // must be cleared first.
  std::fill(std::begin(rank_up), std::end(rank_up), u8(0));
  CookCont* c = get_cook_cont();
  const i32 n = wl_chefs(c);
  i32 before[kMaxChefs] = {};
  // Positions must be read before award_prizes(); read after it, they could not show what the
  // awards changed. Chefs count from 1 and the array from 0, hence i - 1.
  for (i32 i = n; i >= 1; --i)
    if (const UnitChef* chef = c->get_chef(i)) before[i - 1] = pop_rank.find_unit(u16(chef->f.record_no));
  // Without the award nothing happens between the two readings, so they match and the rank page
  // has nothing to show.
  if (c && award) c->award_prizes();
  for (i32 i = n; i >= 1; --i) {
    const UnitChef* chef = c->get_chef(i);
    const i32 now = chef ? pop_rank.find_unit(u16(chef->f.record_no)) : 0;
    // A chef that leaves the ranking has no better place to show.
    rank_up[i - 1] = rank_improved(before[i - 1], now) ? 1 : 0;
  }
  page_time = Misc::get_time();
  // Equal page and prev_page tell Draw() that no earlier page has to fade out.
  page = prev_page = player_won() ? 0 : kLosing;
}

void CCWinLosIn::close() {
  hide();
  // Zero in close_time means no release is pending, so a clock reading of zero is stored as 1.
  close_time = sys.last_ms ? sys.last_ms : 1;
}

void CCWinLosIn::update() {
  if (is_visible()) {
    // Page 0 alone moves on by itself; the others wait for a click. Returning while visible also
    // keeps a release pending from an earlier close from taking textures still in use.
    if (page == 0 && Misc::get_time() - page_time >= kAutoAdvanceMs) next_page();
    return;
  }
  if (close_time != 0 && sys.last_ms - close_time > kTextureHoldMs) {
    release_textures();
    close_time = 0;
  }
}

// Steps to the next page that has something to show. Pages 1 to 3 always show; 4 to 8 need skill
// points, a recipe, ingredients, cash or a risen chef. A prize of cash alone, with no chef risen,
// goes 3, 7, finished.
void CCWinLosIn::next_page() {
  const CookContPrize* prize = player_prize();
  // Kept so that Draw() can fade the old page out under the new one.
  prev_page = page;
  if (page == kLosing) {
    page = kFinished;
  } else {
    for (;;) {
      ++page;
      // This test must stay ahead of those below, which read through prize without checking it.
      if (!prize && page >= 4) {
        page = kFinished;
        break;
      }
      if (page >= 1 && page <= 3) break;
      if (page == 4 && prize->skill_points != 0) break;
      if (page == 5 && prize->recipe_count() != 0) break;
      if (page == 6 && prize->ingred_count() != 0) break;
      if (page == 7 && prize->cash != 0) break;
      if (page == 8 && (rank_up[0] || rank_up[1] || rank_up[2])) break;
      if (page >= kFinished) {
        page = kFinished;
        break;
      }
    }
  }
  // Restarts the clock for both the new page's entrance and the old page's fade-out; both are
  // timed from page_time.
  page_time = Misc::get_time();
  if (page >= 1 && page <= 8) sound_man.play_music(kCueReceivingMoney);
  // Both forms end here: a click on the losing form jumps straight to kFinished, the winning form
  // arrives after its last page.
  if (page >= kFinished)
    if (CookCont* c = get_cook_cont()) c->finish(true);
}

// A click advances either form and also cuts short the wait on page 0. True is returned only when
// the click was used.
bool CCWinLosIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  if (!mouse.quick_click(0)) return false;
  next_page();
  return true;
}

// ---- layout helpers ----

i32 CCWinLosIn::card_top(i32 yc, i32 cards) { return cards == 2 ? yc - 51 : cards == 3 ? yc - 122 : yc + 20; }

const char* CCWinLosIn::ordinal_suffix(i32 rank) {
  // Tested before the last digit, which would give 11 "st"; 21 falls through to the switch and
  // does get "st".
  if (rank == 11 || rank == 12 || rank == 13) return "th";
  switch (rank % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// Width of each character's picture in pixels; zero means there is none. The text $1,250 takes 38
// + 25 + 24 + 30 + 29 + 29 = 175.
i32 CCWinLosIn::digit_advance(char c) {
  static constexpr i32 kDigits[10] = {29, 25, 30, 29, 29, 29, 29, 28, 29, 29};
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  return c == ',' ? 24 : c == '$' ? 38 : 0;
}

std::string CCWinLosIn::cash_text(float cash) {
  // Whole dollars: the set has no picture for a decimal point.
  return misc.format_int(i32(cash), 2);
}

// Draws one picture in the given style, with animations timed from page_time. A null key or set is
// skipped, which lets callers pass failed lookups. Only kWlFadeIn uses fade_ms; the other moving
// styles have fixed times.
void CCWinLosIn::put(i32 anim, i32 x, i32 y, const char* key, const BmpRes* set, i32 x2, i32 y2, u32 fade_ms) {
  if (!key || !set) return;
  const i16 X = i16(x), Y = i16(y), X2 = i16(x2), Y2 = i16(y2);
  switch (anim) {
    case kWlFadeIn:
      view_2d.put_bitmap_fade_in(page_time, fade_ms, X, Y, key, set, kWinLosWhite, 0, 2, 0, -1, -1, -1, -1, 0, X2, Y2);
      return;
    case kWlFrame:
      view_2d.put_bitmap_fade_in(page_time, kFadeMs, X, Y, key, set, kWinLosWhite, 0, 2, 0, -1, -1, -1, -1, 0, X2, Y2,
                                 1);
      return;
    case kWlSlide:
      // Slides in from x 0 at a constant height; x2 and y2 are not used by this style.
      view_2d.put_bitmap_moving(page_time, kFadeMs, 0, Y, X, Y, key, set, kWinLosWhite, 0, 2, 0);
      return;
    case kWlFadeOut:
      // The last argument is 1 for "bg" alone, matching the 1 that kWlFrame passes when the frame
      // fades in. The key is compared exactly, case included.
      view_2d.put_bitmap_fade_out(page_time, kFadeOutMs, X, Y, key, set, kWinLosWhite, 0, 2, 0, -1, -1, -1, -1, 0, X2,
                                  Y2, std::strcmp(key, "bg") == 0 ? 1 : 0);
      return;
    default:
      view_2d.put_bitmap(X, Y, key, set, kWinLosWhite, 0, 2, 0, -1, -1, -1, -1, 0, X2, Y2);
  }
}

// Returns the x just past the last picture, where the rank page puts the ordinal suffix.
// Characters without a picture are skipped and take no room.
i32 CCWinLosIn::put_digits(i32 x, i32 y, const std::string& text, i32 anim) {
  for (char ch : text) {
    const i32 adv = digit_advance(ch);
    if (!adv) continue;
    const char key[2] = {ch, 0};
    put(anim, x, y, key, bitmaps);
    x += adv;
  }
  return x;
}

// The chef's present skill in what the prize trains: the entry for the recipe if the prize names a
// valid one, else the class and type skill cut to a whole number. Zero when the chef, entry or
// field is missing.
i32 CCWinLosIn::chef_skill(const CookContPrize& prize, i32 chef_index, const CookCont& c) {
  UnitChef* chef = c.get_chef(chef_index);
  if (!chef) return 0;
  if (wl_recipe(prize.skill_recipe)) {
    const i32 e = chef->find_skill_entry(prize.skill_recipe);
    const ChefSpecialty* s = e ? chef->get_skill_entry(e) : nullptr;
    return s ? i32(s->skill) : 0;
  }
  i32 cls = 0, type = 0;
  if (!wl_skill_field(prize, cls, type)) return 0;
  float v = 0;
  chef->get_type_skill(cls, type, v);
  return i32(v);
}

// ---- drawing ----

bool CCWinLosIn::Draw(u8 layer) {
  // Textures are taken on the first draw, not in Init(), and kept until Release() or until the
  // hold time after close() runs out.
  auto take = [](Texture*& t, const char* name) {
    if (!t) t = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
  };
  take(texture_winlos, "CCWINLOS");
  take(texture_recipe, "RECIPREV");
  take(texture_ingred, "INGRPREV");
  take(texture_chef, "CCWLCHEF");
  // The results decide as well as the page: unless the player is first, the losing form is drawn
  // whatever the page number.
  if (page == kLosing || !player_won()) {
    if (layer == 1) draw_losing();
    return true;
  }
  if (layer == 1) {
    // Drawn before the current page, so the outgoing pictures lie beneath it. Page 0 has only the
    // title, which stays, so it needs no fade-out.
    if (prev_page >= 1 && prev_page <= 7 && prev_page != page) draw_page(prev_page, true);
    const i32 W = screen_layout.width, H = screen_layout.height;
    // The title shows on every winning page but fades in only on page 0; fading later would
    // restart it at each click. Its height scales with the screen: 56 at 640 high, 84 at 960.
    put(page == 0 ? kWlFadeIn : kWlPlain, (W - 536) / 2, i32(float(H) / 640.0f * 56.0f), "T-CONGRA", bitmaps);
    draw_page(page, false);
  }
  if (layer == 4) draw_card_texts();
  return true;
}

void CCWinLosIn::draw_losing() {
  const i32 W = screen_layout.width, H = screen_layout.height;
  put(kWlFadeIn, (W - 208) / 2, (H - 168) / 2, "T-FAILED", bitmaps, -1, -1, 2000);
  put(kWlFadeIn, (W - 336) / 2, (H - 168) / 2 + 218, "T-GIVEUP", bitmaps, -1, -1, 2000);
}

void CCWinLosIn::draw_chef_row(i32 anim) {
  const CookCont* c = get_cook_cont();
  const i32 n = wl_chefs(c);
  // The last chef is drawn first and furthest left. With three chefs, number 3 sits at 180, 2 at
  // 210 and 1 at 240. A chef without a picture leaves its slot empty.
  for (i32 i = n, k = 0; i >= 1; --i, ++k)
    put(anim, wl_xc() + 180 + 30 * k, wl_yc() + 20, wl_chef_key(c->get_chef(i)), chef_bitmaps);
}

void CCWinLosIn::draw_page(i32 which, bool out) {
  const i32 W = screen_layout.width, H = screen_layout.height;
  const i32 xc = wl_xc(), yc = wl_yc();
  CookCont* c = get_cook_cont();
  const CookContPrize* prize = player_prize();
  const i32 n = wl_chefs(c);
  // The frame widens by 30 for each chef after the first, matching the step in draw_chef_row():
  // 304 for one, 364 for three.
  const i32 L = (n > 0 ? n - 1 : 0) * 30 + 304;
  // One layout serves both directions: when the page is leaving, all four styles become the
  // fade-out, so positions cannot differ between entrance and exit.
  const i32 fade = out ? kWlFadeOut : kWlFadeIn, plain = out ? kWlFadeOut : kWlPlain;
  const i32 slide = out ? kWlFadeOut : kWlSlide, frame = out ? kWlFadeOut : kWlFrame;
  switch (which) {
    case 1:
      put(plain, (W - 104) / 2, (H - 136) / 2, "T-CAMEIN", bitmaps);
      put(fade, (W - 112) / 2, (H - 136) / 2 + 24, "T-1ST", bitmaps, -1, -1, 2000);
      put(plain, (W - 88) / 2, (H - 136) / 2 + 104, "T-PLACE", bitmaps);
      return;
    case 2:
      put(plain, (W - 152) / 2, (H - 128) / 2, "T-SWEET", bitmaps);
      put(fade, (W - 400) / 2, (H - 128) / 2 + 158, "T-VICTOR", bitmaps, -1, -1, 2000);
      return;
    case 3: {
      put(frame, xc, yc + 20, "bg", bitmaps, xc + L, yc + 132);
      put(slide, xc + 10, yc + 10, "TI-AWARD", bitmaps);
      const CookContDef* def = get_def();
      const i32 id = def ? def->contest_id : 0;
      // An id outside the table gives kind 0, and the card then shows no award picture or text.
      const i32 kind = id >= 1 && id <= cook_cont_name_res.count() ? cook_cont_name_res[id].kind : 0;
      static const char* const kPictures[] = {"medal", "plaque", "trophy"};
      static const char* const kTexts[] = {"T-WINMED", "T-WINPLA", "T-WINTRO"};
      if (kind >= 1 && kind <= 3) {
        put(fade, xc + 10, yc + 35, kPictures[kind - 1], bitmaps);
        put(fade, xc + 10, yc + 105, kTexts[kind - 1], bitmaps);
      }
      draw_chef_row(fade);
      return;
    }
    case 4: {
      if (!prize) return;
      i32 cls = 0, type = 0;
      const bool field = wl_skill_field(*prize, cls, type);
      const u32 e = Misc::get_time() - page_time;
      for (i32 i = n, k = 0; i >= 1; --i, ++k) {
        // Cards stand 142 apart and card_top() keeps the stack centred on the single card's place,
        // yc + 20: two go at yc - 51 and yc + 91, three at yc - 122, yc + 20 and yc + 162.
        const i32 cy = card_top(yc, n) + 142 * k;
        put(frame, xc, cy, "bg", bitmaps, xc + L, cy + 112);
        put(slide, xc + 10, cy - 10, "TI-SKILL", bitmaps);
        put(plain, xc + 10, cy + 20, "SKILL", bitmaps);
        if (field) {
          put(plain, xc + 13, cy + 25, wl_cuisine(cls), bitmaps);
          put(plain, xc + 37, cy + 20, wl_course(type), bitmaps);
        }
        put(plain, xc + 10, cy + 60, "SBARBG", bitmaps);
        const i32 after = chef_skill(*prize, i, *c);
        // The prize is already in the chef's skill, so the earlier value is found by subtracting,
        // never below zero. Skill 45 with 5 points gives 40; at two pixels a point the bar grows
        // from 80 to 90.
        const i32 before = std::max(after - prize->skill_points, 0);
        if (out) {
          // A leaving page shows the bar at its final length, without repeating the growth.
          put(kWlFadeOut, xc + 11, cy + 61, "SBAR1PER", bitmaps, xc + 11 + 2 * after);
        } else if (e >= kBarDelayMs) {
          // Until kBarDelayMs has passed neither branch runs and the bar's background stays empty.
          // The start time includes the delay, so the growth begins at the old value.
          view_2d.put_bitmap_stretching(page_time + kBarDelayMs, kBarMs, i16(xc + 11 + 2 * before),
                                        i16(xc + 11 + 2 * after), i16(xc + 11), i16(cy + 61), "SBAR1PER", bitmaps,
                                        kWinLosWhite, 0, 2, 0);
        }
        put(plain, xc + 10, cy + 85, "skillimp", bitmaps);
        put(plain, xc + 180, cy, wl_chef_key(c->get_chef(i)), chef_bitmaps);
      }
      return;
    }
    case 5:
      put(frame, xc, yc + 20, "bg", bitmaps, xc + L, yc + 132);
      put(plain, xc + 10, yc + 35, "RECIPE", bitmaps);
      // Only the first recipe of the prize is shown, here and in card_text().
      if (const RecipeInfo* r = prize && prize->recipe_count() ? wl_recipe(prize->recipes[0]) : nullptr)
        put(plain, xc + 38, yc + 45, r->code, recipe_bitmaps);
      put(slide, xc + 10, yc + 10, "TI-RECIP", bitmaps);
      draw_chef_row(fade);
      return;
    case 6: {
      put(frame, xc, yc + 20, "bg", bitmaps, xc + L, yc + 132);
      put(slide, xc + 10, yc + 10, "Ti-Ingre", bitmaps);
      i32 x = xc + 10;
      // Runs from the last ingredient to the first, as card_text() does, so names and pictures
      // read in the same order. No prize means no slots.
      for (i32 k = prize ? prize->ingred_count() : 0; k >= 1; --k, x += 68) {
        put(plain, x, yc + 40, "INGRED", bitmaps);
        if (const IngredInfo* g = wl_ingred(prize->ingreds[size_t(k - 1)]))
          put(plain, x + 2, yc + 50, (std::string("_") + g->text).c_str(), ingred_bitmaps);
      }
      draw_chef_row(fade);
      return;
    }
    case 7:
      put(frame, xc, yc + 20, "bg", bitmaps, xc + L, yc + 132);
      put(slide, xc + 10, yc + 10, "TI-PMONE", bitmaps);
      put(plain, xc + 10, yc + 40, "MONEY", bitmaps, xc + 220);
      put(plain, xc + 20, yc + 92, "T-HARDWK", bitmaps);
      draw_chef_row(fade);
      // Drawn after the "MONEY" picture so that the digits lie on top of it.
      if (prize) put_digits(xc + 10, yc + 40, cash_text(prize->cash), plain);
      return;
    case 8: {
      i32 m = 0;
      // Counts the risen chefs first, because card_top() needs the number of cards actually shown,
      // not the size of the team.
      for (i32 i = 0; i < n; ++i) m += rank_up[i];
      for (i32 i = n, k = 0; i >= 1; --i) {
        if (!rank_up[i - 1]) continue;
        // k moves on only for a card that is drawn, so chefs who did not rise leave no gap.
        const i32 cy = card_top(yc, m) + 142 * k++;
        put(frame, xc, cy, "bg", bitmaps, xc + 304, cy + 112);
        put(slide, xc + 10, cy - 10, "ti_chefR", bitmaps);
        put(plain, xc + 20, cy + 72, "t_starch", bitmaps);
        const UnitChef* chef = c->get_chef(i);
        put(plain, xc + 180, cy, wl_chef_key(chef), chef_bitmaps);
        // The position is read at each draw, not kept from the opening, so the card follows the
        // ranking as it stands.
        const i32 rank = chef ? pop_rank.find_unit(u16(chef->f.record_no)) : 0;
        const i32 x = put_digits(xc + 20, cy + 15, misc.format_short(i16(rank), 1), plain);
        put(plain, x, cy + 30, ordinal_suffix(rank), bitmaps);
      }
      return;
    }
    default:
      return;
  }
}

// Text for the current page only: the recipe's name on page 5, the ingredient names on page 6,
// otherwise empty.
std::string CCWinLosIn::card_text() const {
  const CookContPrize* prize = player_prize();
  std::string text;
  if (!prize) return text;
  if (page == 5 && prize->recipe_count()) {
    if (const RecipeInfo* r = wl_recipe(prize->recipes[0])) text = r->name;
  } else if (page == 6) {
    for (i32 k = prize->ingred_count(); k >= 1; --k)
      if (const IngredInfo* g = wl_ingred(prize->ingreds[size_t(k - 1)])) text += std::string(g->name) + ", ";
    // Cuts the ", " left after the last name; the size test covers a list where no ingredient was
    // found.
    if (text.size() >= 2) text.resize(text.size() - 2);
  }
  return text;
}

void CCWinLosIn::draw_card_texts() {
  const std::string text = card_text();
  // Empty on all pages but 5 and 6. As the text follows page and not prev_page, it goes at once on
  // a click while the card's pictures still fade.
  if (text.empty()) return;
  const i32 xc = wl_xc(), yc = wl_yc();
  font_verdana_12_bold.put_paragraph(i16(xc + 10), i16(yc + 105), i16(xc + 210), i16(yc + 125), text.c_str(),
                                     kWinLosBlack, 2, 1, 1, 1, 2, 0, 1.0f, 1.0f, 0, -1);
}
