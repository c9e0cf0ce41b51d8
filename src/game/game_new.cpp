// New games and scenario worlds: the world behind the title screen and
// the set-up of a campaign stage after its scenario record.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/minigame_api.h"
#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "api/view_api.h"
#include "app/interface_texts.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/date.h"
#include "core/err.h"
#include "core/file.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "core/view_focus.h"
#include "game/tables/campaign_res.h"
#include "game/tables/city_res.h"
#include "game/economy.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/staff_res.h"
#include "game/scenario_def.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/seams/game_food_seam.h"
#include "game/seams/game_staff_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/ascii_text.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"
#include "scene/view3d.h"

namespace {

constexpr int kStartYear = 2002;
constexpr int kShortestGame = 12, kLongestGame = 60;  // months
constexpr u8 kGameScoreGoal = 1;
constexpr float kDefaultTarget = 1997;
// The buffer in create_cities has one more byte for the terminator.
constexpr int kCityFileChars = 63;
constexpr i32 kTitleMapKeys = 3;  // mapName1 to mapName3
constexpr u32 kTitleViewDistance = 16385;
// create_visitors gives visitors to emitters of this kind only.
constexpr u8 kResidentialEmitter = 4;
constexpr i8 kGameNewCityMode = 3, kPlaceMode = 4;
constexpr float kCandidateStamp = -1440;  // one day before the start
constexpr const char* kRecipeModels = "MODEL\\INTERIOR\\RECIPE\\";
// The menu scene.
constexpr i32 kSkyFaces = 6;
constexpr float kSkyHalfSize = 500;
constexpr float kMenuFloorHalf = 200;
constexpr float kMenuTableReach = 40;
constexpr const char* kMenuTextures[2] = {"TEST", "TRANS1"};
constexpr const char* kMenuModel = "MODEL\\INTERIOR\\ITEM\\TABLE-026.SMO";

// Copies a part of a text trimmed of blanks at both ends.
void trimmed_part(char* out, size_t size, const char* begin, const char* end) {
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  // A longer part is cut to size - 1 characters to leave room for the terminator, so size must be
  // at least 1. A part made of blanks alone gives an empty text.
  const size_t n = std::min(size_t(end - begin), size - 1);
  std::memcpy(out, begin, n);
  out[n] = 0;
}

// The last restaurant of that name; 0 for a name the table lacks.
i32 firm_named(const char* name) {
  const i16 id = restaurant_name_res.search(name);
  return id ? game_firm_seam().find_firm_by_name_id(id) : 0;
}

// The live city made from the same CITY record as the file, 0 when none.
i32 open_city_of_file(GameCitySeam& cities, const char* file) {
  // Files are compared by the CITY record they lead to, not by their spelling. A deleted city does
  // not count as open.
  const i16 id = city_res.search_prefix(file);
  if (id <= 0) return 0;
  for (i32 c = 1, n = cities.city_array_size(); c <= n; ++c)
    if (!cities.city_deleted(c) && cities.city_res_id(c) == id) return c;
  return 0;
}

// Whether the campaign's first scenario opens the city of that file.
bool first_stage_city(i32 campaign, const char* file) {
  const ScenarioDef* first = campaign_res.get_scenario(campaign_res[campaign], 1);
  const i16 id = city_res.search_prefix(file);
  // When there is nothing to compare, the answer is true, and setup_world then leaves the player's
  // restaurants in the city standing.
  if (!first || id <= 0) return true;
  for (u16 i = 0; i < first->city_count; ++i)
    if (first->city_files && first->city_files[i] && city_res.search_prefix(first->city_files[i]) == id) return true;
  return false;
}

}  // namespace

// Builds the world behind the title screen. The in-game data must exist before anything is added
// to it, and the visitors come after the cities because they are made for the emitters found
// there.
void Game::new_game() {
  init_ingame_data();
  game_clock.init(kStartYear, 1, 1);
  months = u32(misc.random_range(kShortestGame, kLongestGame));
  // Counted from the clock's present day, so the clock has to be set first.
  end_day = u32(Date::add_months(i32(game_clock.day), i32(months)));
  // The target runs through the difficulty scaling of add_end_cond and is rounded to two digits
  // there, so 1997 is stored as 2000 at difficulty 0.
  add_end_cond(kGameScoreGoal, 0, kDefaultTarget, 0, 0, 0);
  create_groups();
  panel_seam().step_progress("Creating cities");
  create_cities();
  panel_seam().step_progress("");
  create_recipes();
  create_visitors();
  empty_step();
  empty_step();
}

void Game::create_groups() {
  GameFirmSeam& firms = game_firm_seam();
  // The texts come from a ring of buffers: each pair is taken at once.
  firms.add_group(1, txt_zt.group_p_text(true), txt_zt.group_p_text(false), ColorRGBA(0, 128, 255, 255));
  firms.add_group(3, txt_zt.group_ai_text(true), txt_zt.group_ai_text(false), ColorRGBA(255, 0, 0, 255));
}

void Game::create_cities() {
  char key[16];
  // One of mapName1 to mapName3 is drawn, and every title city is then opened from that same file.
  std::snprintf(key, sizeof key, "mapName%d", misc.random_range(1, kTitleMapKeys));
  const char* value = game_play_res.value("MAINMENU", key);
  // Tested before the copy, as snprintf would cut a longer name silently and another file would be
  // asked for.
  if (std::strlen(value) > size_t(kCityFileChars))
    err.fatal("MAINMENU %s: a city file name of more than %d characters", key, kCityFileChars);
  char file[kCityFileChars + 1];
  std::snprintf(file, sizeof file, "%s", value);
  // One title city for each of the three mapName keys at most: the count
  // comes from a file and every city is a whole world.
  const i32 count = gameplay_int(game_play_res.value("MAINMENU", "numCity"));
  if (count < 1 || count > kTitleMapKeys)
    err.fatal("MAINMENU numCity: %d title cities; the title world takes 1 to %d", count, kTitleMapKeys);
  GameCitySeam& cities = game_city_seam();
  i32 first = 0;
  // The first city opened is the one shown and the one whose restaurants get upgrades below;
  // further ones only stand in the world.
  for (i32 i = 0; i < count; ++i) {
    const i32 city = cities.open_city_file(file);
    if (!first) first = city;
  }

  // The title menu puts the player's view settings back when it hides.
  panels_api().save_title_view(u16(game_config.view_distance), game_config.view_switch);
  // Changed only after save_title_view has received the player's values; the other way round the
  // title's own settings would be saved.
  game_config.view_distance = kTitleViewDistance;
  game_config.view_switch = 0;
  view_api().set_city(first);

  GameFirmSeam& firms = game_firm_seam();
  GameFoodSeam& food = game_food_seam();
  for (i32 i = 1, n = cities.city_firm_count(first); i <= n; ++i) {
    const i32 firm = cities.city_firm(first, i);
    firms.set_title_byte(firm, 100);
    // An upgrade item is linked when its selectors equal the restaurant's and its price factor is
    // not 0.
    const UpgradeSelectors selectors = firms.firm_selectors(firm);
    for (i32 item = 1, items = food.upgrade_item_count(); item <= items; ++item) {
      const UpgradeItemUse use = food.upgrade_item(item);
      // An item the restaurant already carries (its building's own) is not
      // linked again: it would be rated and maintained twice.
      if (use.price_factor != 0 && use.selectors == selectors && !food.building_has_upgrade(item, firm))
        food.add_supplier_link(item, firm);
    }
  }
}

// Offers a recipe in the title world if it has an ingredient of type 1 or a model file of its own.
// For a code ABC that file is ABC-H.smo in the recipe folder.
void Game::create_recipes() {
  GameFoodSeam& food = game_food_seam();
  for (i32 recipe = 1, n = recipe_res.count(); recipe <= n; ++recipe) {
    const RecipeInfo& r = recipe_res[recipe];
    char model[File::kMaxName + 64];
    std::snprintf(model, sizeof model, "%s%s-H.smo", kRecipeModels, r.code);
    if (r.find_type(1) || Misc::file_exists(model)) food.add_recipe(recipe, 1, 0);
  }
}

// Fills each residential emitter up to its quota: with a quota of 3 it gets three new visitors.
// The quota is read once before the loop, so the visitors added on the way cannot change the
// bound.
void Game::create_visitors() {
  GameCitySeam& cities = game_city_seam();
  GameTrafficSeam& traffic = game_traffic_seam();
  for (i32 city = 1, n = cities.city_array_size(); city <= n; ++city) {
    // Deleted cities keep their number in the array and have to be stepped over.
    if (cities.city_deleted(city)) continue;
    for (i32 i = 1, emitters = traffic.city_emitter_count(city); i <= emitters; ++i) {
      const i32 emitter = traffic.city_emitter(city, i);
      if (traffic.emitter_kind(emitter) != kResidentialEmitter) continue;
      for (i32 k = 0, quota = traffic.visitor_quota(emitter); k < quota; ++k) {
        const i32 visitor = traffic.add_visitor(city);
        // The link is made from both sides and the city gets the visitor too; all three calls
        // belong together for every visitor.
        traffic.set_visitor_emitter(visitor, emitter);
        traffic.add_emitter_visitor(emitter, visitor);
        traffic.add_city_visitor(city, visitor);
      }
    }
  }
}

void Game::inc_sandbox2_counter() { ++game_config.sandbox_count; }

float Game::rating_to_stars(float rating, bool* half) {
  // The cast cuts off, so stars are rounded down to halves. A rating of 73 gives 7.3, cut to 7,
  // which is 3.5 stars with half set; 100 gives 5 stars without a half.
  const float stars = float(int(rating / 100 * 5 * 2)) / 2;
  if (half) *half = stars - float(int(stars)) >= 0.5f;
  return stars;
}

// ---- the scenario world ----------------------------------------------------------

void Game::setup_world() { setup_world(campaign_res.get_current_scenario()); }

// Lays a scenario record over the world: clock, cities, places, restaurants, recipes, view and
// goals, in that order. The later parts look up buildings and firms, so the cities must be open
// before them. Entries whose names are not found are skipped without a message, and a null record
// changes nothing.
void Game::setup_world(const ScenarioDef* s) {
  if (!s) return;
  // A record with kKeepDate leaves the clock running on, and the duration then counts from the day
  // reached so far.
  if (s->start_year != ScenarioDef::kKeepDate) {
    game_clock.init(s->start_year, s->start_month, s->start_day);
    // Minutes since midnight: 8:30 becomes 510.
    game_clock.minute = float(s->start_hour * 60 + s->start_minute);
  }
  months = u32(s->duration);
  end_day = u32(Date::add_months(i32(game_clock.day), s->duration));
  set_script_name(s->script_name);
  script_word = 0;

  GameCitySeam& cities = game_city_seam();
  for (u16 i = 0; i < s->city_count; ++i) {
    if (!s->city_files || !s->city_files[i]) continue;
    // A later stage goes on in the world of the one before: the city of
    // that map it holds is kept, as a second copy would double its
    // restaurants, places and people (and its removals were made).
    if (stage > 1 && open_city_of_file(cities, s->city_files[i])) continue;
    // A campaign's own restaurants stand in the cities of its first stage: a
    // city that a later stage adds gives the player none of its map's (they
    // are another story's), as the free game gives them in its home city only.
    const bool added_later = campaign >= 1 && !first_stage_city(campaign, s->city_files[i]);
    const i32 city = cities.open_city_file(s->city_files[i]);
    // Clears the occupiers that the map marks for removal, and in a city added later those of
    // group 1 as well. Items of another kind than 2 stay.
    for (i32 m = 1, n = cities.map_item_count(city); m <= n; ++m) {
      const MapItemUse item = cities.map_item(city, m);
      if (item.kind == 2 && (item.removal_flag == 1 || (added_later && item.owner_group == 1)))
        cities.del_occupier(item.occupier);
    }
  }

  ViewApi& view = view_api();
  for (u16 i = 0; i < s->places.count; ++i) {
    const i16 name = place_name_res.search(s->places.names[i]);
    const i32 building = name ? cities.find_place_building(name) : 0;
    if (!building) continue;
    view.clear_place_contents(building);
    const char* text = s->places.values[i] ? s->places.values[i] : "";
    // The value holds the script and the contest file separated by a comma: " intro , cook1 "
    // gives "intro" and "cook1". Without a comma the whole text is the script, and the contest
    // gets an empty range and so an empty name.
    const char* comma = std::strchr(text, ',');
    char script[ScenarioDef::kScriptSize], contest[ScenarioDef::kScriptSize];
    trimmed_part(script, sizeof script, text, comma ? comma : text + std::strlen(text));
    trimmed_part(contest, sizeof contest, comma ? comma + 1 : text, comma ? comma + std::strlen(comma) : text);
    view.set_place_script_name(building, script);
    minigame_api().set_contest_file_name(building, contest);
    view.mark_place_set_up(building);
  }

  GameFirmSeam& firms = game_firm_seam();
  for (u16 i = 0; i < s->restaurants.count; ++i) {
    const i32 firm = firm_named(s->restaurants.names[i]);
    // A layout is loaded only when both the restaurant and its file are found; otherwise the
    // restaurant keeps the one it has.
    const i32 file = s->restaurants.values[i] ? firms.find_firm_file(s->restaurants.values[i]) : 0;
    if (firm && file) firms.load_layout_file(firm, file);
  }

  GameFoodSeam& food = game_food_seam();
  for (u16 i = 0; i < s->recipes.count; ++i) {
    const i16 recipe = recipe_res.search(s->recipes.names[i]);
    if (!recipe) continue;
    const i32 instance = food.add_recipe(recipe, 1, 0);
    // Ingredient codes and amounts, every item separated by ",".
    const char* p = s->recipes.values[i];
    // Takes one code and one number per pass. "BEEF, 4, SALT, 2" gives BEEF with quality 80 and
    // then SALT with quality 40. A last code without a comma behind it ends the loop and is
    // dropped.
    while (p && *p) {
      const char* comma = std::strchr(p, ',');
      if (!comma) break;
      char code[64];
      trimmed_part(code, sizeof code, p, comma);
      // atoi skips the blanks in front and stops at the next comma, so the number needs no
      // trimming.
      const int amount = std::atoi(comma + 1);
      const char* next = std::strchr(comma + 1, ',');
      p = next ? next + 1 : nullptr;
      const i16 ingredient = ingred_res.search(code);
      // An ingredient the catalogue's recipe does not contain has no amount to take over. It is
      // left out, and the reading goes on with the next pair.
      const i32 position = ingredient ? recipe_res[recipe].find_ingredient(ingredient) : 0;
      // The scenario's number gives the quality; the catalogue's entry the
      // amount. In use, bought from no supplier.
      if (position)
        food.add_recipe_ingredient(instance, ingredient, amount * 20,
                                   recipe_res[recipe].get_ingredient(position).amount, 1, 0);
    }
  }
  food.process_recipe_research();

  // The views are applied in list order, so a later entry acts on the view an earlier one left.
  // The kind is compared without regard to case, and an unknown kind does nothing.
  for (u16 i = 0; i < s->views.count; ++i) {
    const char* kind = s->views.names[i];
    const char* target = s->views.values[i] ? s->views.values[i] : "";
    if (equal_nocase(kind, "City")) {
      sys.set_view_mode(kGameNewCityMode, 0);
      view.goto_city(target);
      view.reset_camera(true);
    } else if (equal_nocase(kind, "Place")) {
      // The place is looked up before the mode changes, and the city shown afterwards is taken
      // from the view focus.
      view.find_place(target);
      sys.set_view_mode(kPlaceMode, 0);
      view.set_city(view_focus().city);
    } else if (equal_nocase(kind, "Restaurant")) {
      sys.set_view_mode(kGameNewCityMode, 0);
      const i32 firm = firm_named(target);
      if (firm) view.fly_to_building(firm);
    }
  }

  // Goals left from the stage before would otherwise stay in the lists and count towards
  // kMaxGoals.
  free_end_conds();
  for (int list = 0; list < 2; ++list) {
    const ScenarioGoals& goals = list == 0 ? s->win_goals : s->lose_goals;
    for (u16 i = 0; i < goals.count; ++i) {
      float target = goals.first[i];
      // A factor above 0 makes the target relative to what the player has reached. A progress of
      // 200 with factor 1.5 and a first value of 50 gives 350, which add_end_cond then still
      // scales by the difficulty.
      if (goals.factor[i] > 0) {
        // The probe carries no target; it exists only to measure the progress and never enters a
        // list.
        EndCond probe;
        probe.set(goals.condition[i], 0, 0, 0, goals.restaurant[i]);
        float progress = probe.get_progress(kDayBefore);
        // A negative progress would pull the target below the scenario's own first value.
        if (progress < 0) progress = 0;
        target = progress * goals.factor[i] + goals.first[i];
      }
      add_end_cond(goals.condition[i], list, target, 0, goals.second[i], goals.restaurant[i]);
    }
  }

  start_day = game_clock.day;
  game_staff_seam().load_rand_cust();
  firms.set_player_economy(economy.index);
  panels_api().set_game_speed(1, 0);
  // Player firms start the scenario with a fresh count of satisfied guests; a 0 from firm_at is an
  // unused slot.
  for (i32 i = firms.firm_array_size(); i >= 1; --i) {
    const i32 firm = firms.firm_at(i);
    if (firm && firms.firm_is_player(firm)) firms.reset_satisfied_count(firm);
  }
  // Only the staff entries behind those of the table are stamped. The stamp is -1440 minutes, 24
  // times 60 before the clock's zero.
  for (i32 id = staff_res.table_count() + 1; id <= staff_res.count(); ++id)
    staff_res[id]->candidate_minute = kCandidateStamp;
}

// ---- the menu scene --------------------------------------------------------------

void Game::build_menu_scene() {
  // The scene is emptied first, so building it again does not pile up lights and sectors.
  world_scene.clear(nullptr);
  for (u32 type : {2u, 4u, 1u}) world_scene.add_light()->set_type(type);
  world_view3d.set_viewport(&back_buffer, &depth_buffer, screen_layout.view_x1, screen_layout.view_y1,
                            screen_layout.view_x2, screen_layout.view_y2);
  world_view3d.set_projection(1.0f, 2049.0f, 16385.0f);

  auto* sky = new SkyBox;
  sky->init(0);
  sky->add_materials(kSkyFaces);
  // The mask has one bit for each face: 1 shifted by 6, minus 1, is 63, so all six are built.
  sky->build(kSkyHalfSize, 0, (1u << kSkyFaces) - 1);
  sky->group_triangles_by_material(true);
  sky->invalidate(Plane::kChangedAll);
  world_scene.set_sky_box(sky);

  // A square floor in two texture layers.
  auto* floor = new Plane(1, 0);
  floor->init(4, 2, 1, 1);
  PlaneMaterial& m = floor->materials[0];
  for (i32 stage = 0; stage < 2; ++stage) {
    // The reference from get_texture is given back as soon as the material has been handed the
    // texture; a null texture has nothing to release.
    Texture* t = texture_manager.get_texture(kMenuTextures[stage], TextureManager::kKind2D, 0, 0);
    m.set_texture(stage, t);
    if (t) texture_manager.release_texture(t);
  }
  constexpr float h = kMenuFloorHalf;
  const float corners[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
  // Bit 0 of the index picks the side in x and the first texture coordinate, bit 1 those in y:
  // vertex 3 is the corner (200, 200) with coordinates (1, 1). The normals point up.
  auto* v = floor->vertex_records<PlaneVertex1>();
  for (i32 i = 0; i < 4; ++i)
    v[i] = PlaneVertex1{{corners[i][0], corners[i][1], 0}, {0, 0, 1}, 0xFFFFFFFFu, float(i & 1), float(i >> 1)};
  // The two triangles share the edge from vertex 1 to vertex 2 and run in the same direction, so
  // both face up.
  floor->set_triangle(0, 0, 0, 1, 2);
  floor->set_triangle(1, 0, 2, 1, 3);
  floor->invalidate(Plane::kChangedAll);
  const float floor_box[6] = {-h, -h, -1, h, h, 1};
  // The corners lie about 283 from the centre (200 times the root of 2), so a radius of 300
  // encloses the floor.
  const float floor_sphere[4] = {0, 0, 0, h * 1.5f};
  SceneSector* floor_sector = world_scene.add_sector();
  floor_sector->init(floor_box);
  floor_sector->set_plane(floor, floor_sphere);

  // The table on it.
  SceneSector* table_sector = world_scene.add_sector();
  const float table_box[6] = {-kMenuTableReach, -kMenuTableReach, 0, kMenuTableReach, kMenuTableReach, kMenuTableReach};
  table_sector->init(table_box);
  if (Misc::file_exists(kMenuModel)) {
    FileMem file;
    file.open(kMenuModel, 0);
    auto* table = new Plane(1, 0);
    // Only a plane that loaded is handed to the sector; after a failure it is still owned here and
    // must be deleted. The sector then stays in the scene without a plane, as it does when the
    // file is absent.
    if (table->load_static(file, 0) == 1) {
      const float sphere[4] = {0, 0, kMenuTableReach / 2, kMenuTableReach};
      table_sector->set_plane(table, sphere);
    } else {
      delete table;
    }
  }
  // Built last, once both sectors are in the scene with their boxes set.
  world_scene.build_sector_tree();
}
