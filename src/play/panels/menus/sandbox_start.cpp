// The sandbox set-up's play button: the new world built from the panel's
// choices, then the city view on the player's restaurant.
#include "play/panels/menus/sandbox_start.h"

#include "app/interface_texts.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/building_res.h"
#include "game/tables/city_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sand_box_p.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"
#include "world/staff/rand_cust.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_types.h"

namespace sandbox {

// Turns the set-up panel's choices into a running world and hands over to the city view. play
// resets the in-game data, lets start_game build the world and then closes the panel. start_game
// sets the clock and the two companies, creates the checked cities and rebuilds restaurants in the
// home city for the player, and afterwards gives out cash, recipes and visitors. The player is
// found as group 1 throughout, so that number must stay the player's.
void start_open_ended_clock() {
  game_clock.init(kStartYear, 1, 1);
  game.campaign = 0;
  game.stage = 0;
  game.months = kMonths;
  game.end_day = u32(Date::add_months(i32(game_clock.day), kMonths));
}

// Makes the staff record first and then the unit that refers to it. The failures checked here,
// such as an unknown model, a missing floor or a unit that is not a chef, return 0, so the caller
// needs no checks of its own beforehand.
u16 create_chef(Firm& firm, i16 unique_model, i16 cuisine, const char* name) {
  const ModelUniqueInfo* unique = unique_model ? model_res.get_unique(unique_model) : nullptr;
  if (!unique) return 0;
  const i32 record = staff_res.add_chosen_chef(unique_model, cuisine, name);
  i32 x = 0, y = 0, room = 0;
  u16 storey = 0;
  // The order of these tests matters: the spot search fills in storey, which the floor lookup then
  // uses.
  if (!record || !firm.find_staff_start_spot(kUnitChef, x, y, storey, room) || !floor_array[storey]) return 0;
  UnitLook look;
  look.unique_model = u16(unique_model);
  look.model_class = unique->model_class;
  // create_unit takes the look as packed bytes, so it is written out into a buffer of exactly that
  // size.
  u8 image[UnitLook::kSize];
  look.to_image(image);
  const u16 unit = floor_array[storey]->create_unit(kUnitChef, x, y, image, u16(record), 0, 0);
  UnitChef* chef = unit && unit_array[unit] ? unit_array[unit]->as_chef() : nullptr;
  if (!chef) return 0;
  chef->c.main_character = 1;
  chef->set_morale(100);
  // Set along with the morale itself, so that current and target morale start out equal.
  chef->staff.target_morale = 100;
  return unit;
}

void add_start_recipes() {
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (recipe_res[id].known_at_start) recipe_array.add(u16(id), true, 0);
}

}  // namespace sandbox

namespace {

constexpr u8 kSandboxLoadingKind = 7;
constexpr i8 kSandboxCityView = 3;
constexpr u8 kPlayerKind = 1, kRivalKind = 3;

// The range is checked before the number is used as an index: 0 means nobody stands there, and
// occupier numbers have to fit in 16 bits. An occupier that is not a restaurant also gives null.
Firm* firm_on(u32 occupier) {
  Occupier* o = occupier >= 1 && occupier <= 0xffff ? occupier_array[i32(occupier)] : nullptr;
  return o ? o->as_firm() : nullptr;
}

// The first firm of the player's company, the cities in record order.
Firm* first_player_firm() {
  // City and firm numbers both start at 1. Deleted city records are passed over before they are
  // read.
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array.is_deleted(c) ? nullptr : city_array[c];
    for (i32 i = 1; city && i <= city->firm_count(); ++i)
      if (Firm* f = city->get_firm(i); f && f->group_recno == 1) return f;
  }
  return nullptr;
}

}  // namespace

// The wait state, cursor and loading bar are started before the slow work and ended at the bottom,
// with no return in between that would leave them on.
void SandBoxP::play() {
  game.begin_wait();
  mouse_cursor.set_cursor(menus::kWaitCursor);
  progress_bar.begin(kSandboxLoadingKind);
  sound_man.play_music(menus::kFadeOutTitleTrack);
  sound_man.stop_all(true, true);
  // The old game's data goes before the new is set up, and both come before start_game, which
  // fills the fresh arrays.
  game.deinit_ingame_data();
  game.init_ingame_data();
  start_game();
  close();
  sys.set_view_mode(kSandboxCityView, 1);
  // With no city checked, or no spot that could be rebuilt, the player may have no restaurant, and
  // the camera is just reset.
  if (Firm* f = first_player_firm())
    city_view.fly_to_building(f->record_no, true, false);
  else
    city_view.reset_camera(true);
  progress_bar.finish();
  game.end_wait();
}

// Expects freshly initialised game data and the panel's choices still in place. The cities need
// the groups to exist, and the cash, recipes and visitors follow once the cities are built.
void SandBoxP::start_game() {
  sandbox::start_open_ended_clock();

  const i32 c = chosen_colour();
  // No chosen colour counts as colour 0. The rival is red unless the player took red, in which
  // case it gets colour 4, so the two stay apart.
  const ColorRGBA player_colour = colour_of(c < 0 ? 0 : c);
  const ColorRGBA rival_colour = colour_of(c == kRedIndex ? 4 : kRedIndex);
  // A group already in slot 1 is set up again in place rather than added a second time, and its
  // number is written back after init.
  if (!group_array.is_deleted(1) && group_array[1]) {
    Group* g = group_array[1];
    g->init(kPlayerKind, company_name, "", player_colour);
    g->recno = 1;
  } else {
    group_array.add_group(kPlayerKind, company_name, "", player_colour);
  }
  if (group_array.is_deleted(2) || !group_array[2]) {
    // The texts come from a ring of buffers: both are taken before the call.
    const char* name = txt_zt.group_ai_text(true);
    const char* second = txt_zt.group_ai_text(false);
    group_array.add_group(kRivalKind, name, second, rival_colour);
  } else {
    // An existing rival keeps its names; only the colour is changed, to differ from the player's.
    group_array[2]->colour = rival_colour;
  }

  // The type's home city when checked, else the checked city listed last.
  const i32 type_city = chosen_type < firm_res.count() ? firm_res[chosen_type].city_id : 0;
  i32 home = 0;
  for (auto& b : city_boxes)
    if (b->pushed && type_city && i32(b->tag) == type_city) home = type_city;
  // Runs only when the type's own city is not checked. With boxes A, B and C, A and B checked and
  // the type at home in C, B becomes home. With nothing checked home stays 0 and no city is made.
  for (size_t i = city_boxes.size(); !home && i-- > 0;)
    if (city_boxes[i]->pushed) home = i32(city_boxes[i]->tag);

  // From the last box to the first, so city records are numbered in that order and a home picked
  // by the loop above is the first one created.
  for (size_t i = city_boxes.size(); i-- > 0;) {
    if (!city_boxes[i]->pushed) continue;
    const i32 res_id = i32(city_boxes[i]->tag);
    const i32 number = city_array.create_city(i16(res_id));
    City* city = number ? city_array[number] : nullptr;
    CityMap* map = city ? city->get_city_map() : nullptr;
    if (!map) continue;
    const bool is_home = res_id == home;
    char layout_name[64];
    // The layout is looked up by this name, so the city's name in the table has to match the
    // layout's ending.
    std::snprintf(layout_name, sizeof layout_name, "SandBox%s", city_res[res_id].name);
    bool chef_made = false;
    for (i32 n = 1; n <= map->node_count(); ++n)
      for (MapItem* item = map->get_node(n)->first_item(); item; item = CityMapNode::next_in_node(*item)) {
        MapItemInfo* info = map_item_res[i32(item->type_number)];
        if (item->kind == kMapFirm) {
          const MapItemFirmInfo* spot = info ? info->as_firm() : nullptr;
          Firm* old = firm_on(item->object_number);
          if (!spot || !old) continue;
          // Scenario spots are emptied in every created city, and outside the home city all other
          // restaurants go as well. What is left for the code below is the home city's ordinary
          // spots.
          if (spot->build_type == kBuildScenario || !is_home) {
            occupier_array.del(u16(item->object_number));
            continue;
          }
          // Restaurants that belong to an AI group stay as they are.
          if (old->get_ai_group()) continue;
          const i32 style = misc.random_range(0, 2);
          const i32 spot_building = spot->building_type;
          if (!building_res.has_id(spot_building)) continue;
          // Looks for a building of the chosen type with the same width and height as the one
          // standing here, so that the new one fits the spot.
          const i16 building =
              building_res.search(chosen_type, building_res[spot_building].width, building_res[spot_building].height);
          const i32 layout = firm_file_array.search(layout_name);
          // A spot without a building of the type's footprint, or a city
          // without its sandbox layout, keeps what stands there.
          if (!building || !layout) continue;
          const u16 record = u16(item->object_number);
          // The storey counts are copied from the old restaurant as arguments; old must not be
          // used after this call, which replaces it.
          const i32 made =
              occupier_array.rebuild_firm(record, u16(building), old->storeys, old->firm_storeys, chosen_cuisine,
                                          u8(style), chosen_type, company_name, 0, u16(layout));
          Firm* f = made ? firm_on(u32(made)) : nullptr;
          if (!f) continue;
          // Several spots can be rebuilt for the player, but only the first gets the chef and sets
          // the city on view.
          if (!chef_made) {
            chef_made = true;
            create_player_chef(record);
            city_view.set_city(number);
          }
        } else if (item->kind == kMapPlaceBuilding) {
          Occupier* o = item->object_number ? occupier_array[i32(item->object_number)] : nullptr;
          PlaceBui* pb = o ? o->as_place_bui() : nullptr;
          // Done in every created city, not just at home: a place is open unless its building is
          // marked for scenarios.
          if (Place* place = pb ? pb->get_place() : nullptr) place->access = pb->default_access != kBuildScenario;
        }
      }
  }

  if (Group* player = group_array[1]) player->cash = float(money);
  add_start_recipes();
  recipe_research.process();
  game.create_visitors();
  rand_cust.load(true);
}

// Does nothing when the number is not a restaurant. A chef that cannot be made is passed over, and
// the world starts without one.
void SandBoxP::create_player_chef(u16 occupier) {
  Firm* f = firm_on(occupier);
  if (!f) return;
  sandbox::create_chef(*f, chef_model_at(chef_position), i16(chosen_cuisine_button()), player_name);
}

void SandBoxP::add_start_recipes() { sandbox::add_start_recipes(); }
