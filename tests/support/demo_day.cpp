#include "support/demo_day.h"

#include "app/seams/panel_seam.h"

#include <cstring>

#include "app/seams/game_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/display_option.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "play/panels/menus/sandbox_start.h"
#include "support/quiet_progress.h"
#include "view/city_view.h"
#include "wiring.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"
#include "world/staff/rand_cust.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_types.h"

namespace kvtest {

namespace {

constexpr u32 kShadowDepthSize = 1024;
// The game configuration's day step: any value but 0 and 1 closes one day
// at a time (0 jumps to the next first of a month, 1 to the 1st or 15th).
constexpr u32 kSingleDays = 2;
// The staff the player hires after the chef, in hiring order: the limits of
// a 3 x 3 building with the player's chef.
constexpr i32 kHires[] = {kUnitChef, kUnitCaptain, kUnitServer, kUnitServer, kUnitPorter, kUnitReceptionist};

bool up = false;

// The frame fields as a fresh main loop has them.
void demo_day_restart_frame_clock() {
  sys.elapsed_ms = 0;
  sys.game_ms = sys.last_ms = 1;
  sys.fps = 0;
  sys.fps_stamp_ms = 0;
}

// The first record the company may hire for the role that nobody employs;
// a chef also of the restaurant's cuisine. 0 when none.
i32 candidate_for(const PlayerGroup& company, const Firm& firm, i32 role) {
  for (i32 id = 1; id <= staff_res.count(); ++id) {
    const StaffInfo* s = staff_res[id];
    if (!s || s->role != role || s->hired || !company.is_staff_available(id)) continue;
    if (role == kUnitChef && s->recipe_class != firm.cuisine_class) continue;
    return id;
  }
  return 0;
}

}  // namespace

std::string DemoDay::bring_up_error;

bool DemoDay::bring_up() {
  if (up) return true;
  install_seams();
  display_option.set_defaults();
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = screen_width;
  video_config.height = screen_height;
  // The defaults read a gameplay constant, as at a first start.
  const bool loaded = game_seam().load_gameplay_constants();
  game_config.reset();
  if (loaded) game_seam().unload_gameplay_constants();
  game_config.clock_setting = kSingleDays;
  // The load's progress frames are the loading screen's to show, not the
  // day's: the tests that read them start the program as a player does.
  QuietProgress quiet;
  if (!sys.init(nullptr)) {
    bring_up_error = "the system did not start";
    sys.deinit();
    return false;
  }
  sys3d.create_shadow_depth_surface(kShadowDepthSize, kShadowDepthSize);
  game.begin();
  game.load_all_res();
  // The world behind the title screen, from which the player starts a
  // sandbox game: what it loads first (the cities' effect scripts compile
  // once, drawing from the generator) every later start finds loaded.
  game.new_game();
  up = true;
  return true;
}

void DemoDay::bring_down() {
  if (!up) return;
  QuietProgress quiet;
  game.deinit_ingame_data();
  game.unload_all_res();
  game.end();
  sys.deinit();
  up = false;
}

bool DemoDay::is_up() { return up; }

bool DemoDay::start(u32 seed) {
  if (!start_world(seed) || !add_player_chef()) return false;
  // The game goes on in the city view, on the restaurant's ground storey,
  // where the panels make the player's moves.
  show(pot_occupier);
  // The staff panel's hiring: fresh candidates, then each the first the
  // company may hire.
  staff_res.refresh_candidates(true);
  for (i32 role : kHires) {
    const u16 unit = hire(*pot, role);
    if (!unit) return false;
    hired.push_back(unit);
  }
  if (!put_start_menu(*pot)) return false;
  if (!franchise_array.add(pot_occupier, 0)) return error = "no franchise", false;
  pot->in_business = 1;
  reset_frames(kSpeed);
  return true;
}

bool DemoDay::start_world(u32 seed) {
  error.clear();
  hired.clear();
  frames = 0;
  pot = nullptr;
  company = nullptr;
  player_chef = 0;
  misc.set_seed(seed);
  // The units made below stamp their idle start with the frame clock: the
  // clock an earlier run left would part two runs of one seed.
  demo_day_restart_frame_clock();
  // The sandbox start without its panel: a new world on the title city.
  QuietProgress quiet;
  game.deinit_ingame_data();
  game.init_ingame_data();
  game.new_game();
  // Under the camera a fresh program has: one an earlier test left near the
  // pot puts the visitors' spawn points in view, and the day gets no guests.
  city_view.reset_camera(true);
  // The sandbox button hides the title first.
  panel_seam().hide(panel_step::main_menu);
  sandbox::start_open_ended_clock();
  start_day = game_clock.day;

  for (i32 c = 1; c <= city_array.size() && !pot; ++c)
    if (City* in = city_array[c])
      for (u16 o : in->firms)
        if (Firm* f = restaurant_of(o); f && std::strcmp(f->get_name(), "The Copper Pot") == 0) {
          pot = f, pot_occupier = o, city = c;
          break;
        }
  if (!pot) return error = "no Copper Pot in the new world", false;
  Group* group = pot->player_group();
  company = group ? group->as_player_group() : nullptr;
  if (!company) return error = "The Copper Pot is not the player's", false;
  company->cash = float(kStartMoney);
  sandbox::add_start_recipes();
  recipe_research.process();
  rand_cust.load(true);
  return true;
}

bool DemoDay::add_player_chef() {
  // The player's chef, cooking the restaurant's cuisine.
  const i16 model = model_res.search_unique(kPlayerChefModel, 0);
  if (!model_res.get_unique(model)) return error = std::string("no unique model ") + kPlayerChefModel, false;
  player_chef = sandbox::create_chef(*pot, model, i16(pot->cuisine_class), kPlayerName);
  if (!player_chef) return error = "no place for the player's chef", false;
  return true;
}

void DemoDay::show(u16 occupier) {
  sys.set_view_mode(3, 1);
  city_view.enter_firm_floor(occupier, 1);
}

u16 DemoDay::hire(Firm& firm, i32 role, bool make_candidates) {
  const std::string what = "role " + std::to_string(role) + " at " + firm.get_name();
  if (!firm.can_hire_staff(role)) return error = "the restaurant refuses " + what, 0;
  i32 id = candidate_for(*company, firm, role);
  if (!id && make_candidates)
    id = staff_res.append_candidate(i16(role), i16(firm.city_no), role == kUnitChef ? i16(firm.cuisine_class) : 0);
  if (!id) return error = "no candidate of " + what, 0;
  i32 x = 0, y = 0, room = 0;
  u16 storey = 0;
  if (!firm.find_staff_start_spot(role, x, y, storey, room)) return error = "no start spot for " + what, 0;
  const StaffInfo& s = *staff_res[id];
  UnitLook l;
  if (role == kUnitChef && s.head == 0) {
    l.unique_model = u16(s.body);
    if (const ModelUniqueInfo* m = model_res.get_unique(s.body)) l.model_class = m->model_class;
  } else {
    l.model_class = s.gender == 'M' ? u16(model_res.search_class("STAFF_M")) : u16(model_res.search_class("STAFF_F"));
    if (role == kUnitChef)
      l.model_class = s.gender == 'M' ? u16(model_res.search_class("CHEF_M")) : u16(model_res.search_class("CHEF_F"));
    l.model_set = u16(s.head);
    l.model = u16(s.body);
  }
  u8 image[UnitLook::kSize];
  l.to_image(image);
  const u16 unit = floor_array[storey]->create_unit(role, x, y, image, u16(id), 0, 0);
  if (!unit) return error = what + " was not made", 0;
  return unit;
}

bool DemoDay::put_start_menu(Firm& firm) {
  // The start recipes on the menu at their standard prices.
  FoodMenu* menu = food_menu_array[firm.food_menu_recno];
  if (!menu) return error = std::string(firm.get_name()) + " has no menu", false;
  for (i32 r = 1; r <= recipe_array.size(); ++r)
    if (const Recipe* recipe = recipe_array[r]; recipe && recipe_res[recipe->catalogue_id].known_at_start)
      menu->add_dish(u16(r), recipe_res[recipe->catalogue_id].price, 1, 0, 0);
  return true;
}

void DemoDay::reset_frames(i16 game_speed) {
  sys.set_speed(u16(game_speed), 0);
  demo_day_restart_frame_clock();
}

void DemoDay::frame(u32 ms) {
  // The measured frame rate, taken once a second from the last frame.
  if (sys.elapsed_ms != 0 && sys.last_ms - sys.fps_stamp_ms > 1000) {
    sys.fps = 1000.0f / float(sys.elapsed_ms);
    sys.fps_stamp_ms = sys.last_ms;
  }
  sys.elapsed_ms = ms;
  sys.frame_factor = float(double(ms) / 1000.0 * 30.0);
  sys.clock_step = u32(i32(ms) * i32(sys.speed));
  sys.game_ms += sys.clock_step;
  sys.last_ms += ms;
  sys.update_frame();
  ++frames;
}

// The close runs before the date moves on.
bool DemoDay::over() const { return game_clock.day > start_day; }

i32 DemoDay::run(i32 max_frames) {
  i32 n = 0;
  while (!over() && n < max_frames) {
    frame();
    ++n;
  }
  return n;
}

void DemoDay::stop() {
  QuietProgress quiet;
  game.deinit_ingame_data();
  pot = nullptr;
}

double DemoDay::game_minutes() const {
  return double(i64(game_clock.day) - i64(start_day)) * GameClock::kDayMinutes + game_clock.minute;
}

}  // namespace kvtest
