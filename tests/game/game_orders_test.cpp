// The game object's orders under recording seams: the loading-bar texts of
// the resource loading position by position, the owner each step reaches,
// the release and the in-game orders, their once-only guards, and the
// whole run with a posted close.
#include <algorithm>
#include <utility>

#include "mesh/bone_tree.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "app/seams/city_view_seam.h"
#include "app/seams/panel_seam.h"
#include "app/seams/place_view_seam.h"
#include "game/demo_screen.h"
#include "game/economy.h"
#include "game/message.h"
#include "game/tables/message_res.h"
#include "game/game_link.h"
#include "game/game_steps.h"
#include "game/table_fixture.h"
#include "scene/particle_script_res.h"
#include "game_fixture.h"
#include "audio/sound_source.h"
#include "lib/bmpset_source.h"
#include "lib/movie_writer.h"
#include "mesh/bone_tree.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "platform/messages.h"
#include "scene/video_stream.h"
#include "support/recording_game_seams.h"
#include "scene/bmp_res.h"
#include "ui/dlg_sys.h"
#include "ui/pop_up_win.h"
#include "scene/l_flare.h"

namespace {

// Transcribed from the list of the load order, position by position.
const std::vector<std::pair<std::string, std::string>> kBitmapSets = {
    {"lens_flare_res", "LFLARE"},
    {"recipe_menu_res", "RECIPGEN"},
    {"recipe_preview_res", "RECIPREV"},
    {"ingredient_preview_res", "INGRPREV"},
    {"popup_win_res", "POPUPWIN"},
    {"food_menu_res", "FOODMENU"},
    {"game_option_res", "GAMEOPTI"},
    {"beverage_panel_res", "BEVERIN"},
    {"chef_assignment_res", "CHEFASS"},
    {"supplier_panel_res", "SUPPLIST"},
    {"main_menu_res", "MAINMENU"},
    {"select_campaign_panel_res", "SELCMP"},
    {"top_bar_res", "TOPBAR"},
    {"bottom_bar_res", "BOTBAR"},
    {"chef_panel_res", "CHEF"},
    {"chef_hire_list_res", "CHEFHLST"},
    {"customer_panel_res", "CUSTOM"},
    {"restaurant_panel_res", "RESTPANE"},
    {"mini_map_res", "MINIMAP"},
    {"adventure_panel_res", "ADVENT"},
    {"chef_face_res", "CFACE"},
    {"chef_face_small_res", "CFACES"},
    {"chef_portrait_res", "CHEFPORT"},
    {"end_of_month_report_res", "ENDMONTH"},
    {"option_menu_res", "OPMENU"},
    {"report_panel_res", "REPORT"},
    {"report_management_res", "REPOMANA"},
    {"report_list_res", "REPOLIST"},
    {"report_report_res", "REPOREPO"},
    {"report_goal_res", "REPOGOAL"},
    {"interior_panel_res", "INTERIN"},
    {"win_lose_screen_res", "WINLOSIN"},
    {"beverage_preview_res", "BEVEPREV"},
    {"close_panel_res", "CLOSEIN"},
    {"tips_panel_res", "TIPSIN"},
    {"buy_ingredients_panel_res", "BINGREIN"},
    {"building_resturant_build_detail_res", "BUILBDIN"},
    {"building_resturant_franchise_res", "BUILFCIN"},
    {"building_resturant_independent_res", "BUILIPIN"},
    {"building_resturant_rename_rt_res", "BUILRRIN"},
    {"upgrade_exterior_panel_res", "UGEXTIN"},
    {"message_panel_res", "MESSAGIN"},
    {"tutorial_panel_res", "TUTORIN"},
    {"item_detail_panel_res", "IDETAIIN"},
    {"performance_panel_res", "PERFIN"},
    {"game_option_ex_res", "GAMEOPEX"},
    {"dialog_system_res", "DLGSYS"},
    {"place_view_bmp_res", "PLACEV"},
    {"cook_cont_step1_res", "CCSTEP1"},
    {"cook_cont_cs_res", "CCCOOKS"},
    {"cook_cont_score_res", "CCSCORE"},
    {"cook_cont_winlose_res", "CCWINLOS"},
    {"cook_cont_winlose_chef_res", "CCWLCHEF"},
    {"cook_cont_minigame1_res", "CCMGAME1"},
    {"cook_cont_minigame2_res", "CCMGAME2"},
    {"cook_cont_minigame3_res", "CCMGAME3"},
    {"cook_cont_minigame4_res", "CCMGAME4"},
    {"cook_cont_minigame5_res", "CCMGAME5"},
    {"sand_box_panel_res", "SANDBOXP"},
    {"offer_favor_food_panel_res", "OFFERFD"},
    {"customer_dialog_res", "CUST4DLG"},
    {"customer_select_chef_res", "CUST4SEL"},
    {"credits_screen_res", "CREDITS0"},
    {"demo_screen_res", "DEMO"},
    {"tile_game_res", "TILEGAME"},
    {"mysterious_item_preview_res", "ITEMPREV"}};
// The loading-bar texts that follow the 66 bitmap-set texts, compared as whole strings and in
// sequence. These are labels, not step names: one entry names two tables at once, firm_res appears
// once for its codes and once for its details, and a step without a text of its own, such as
// item_tv_period, has no line here. The 129 entries bring a full load to 195 texts.
const std::vector<std::string> kLoadLabels = {"Loading game_play_res",
                                              "Loading script_res",
                                              "Loading particle_emitter_res",
                                              "Loading road_res",
                                              "Loading road_res_2",
                                              "Loading street_light_res",
                                              "Loading bone_name_res",
                                              "Loading animation_res",
                                              "Loading country_res",
                                              "Loading firm_res.init_code",
                                              "Loading building_res",
                                              "Loading place_res",
                                              "Loading decor_info_array",
                                              "Loading s_date_res",
                                              "Loading ingred_res",
                                              "Loading recipe_res",
                                              "Loading beverage_res",
                                              "Loading room_res",
                                              "Loading shadow_res",
                                              "Loading road_name_res",
                                              "Loading building_name_res",
                                              "Loading place_name_res",
                                              "Loading restaurant_name_res",
                                              "Loading firm_name_res",
                                              "Loading cust_anim_res",
                                              "Loading item_res",
                                              "Loading item_set_res",
                                              "Loading map_item_res",
                                              "Loading unit_res",
                                              "Loading model_head_body_res, model_res",
                                              "Loading uniform_res",
                                              "Loading unit_name_res",
                                              "Loading staff_res",
                                              "Loading advent_unit_res",
                                              "Loading city_res",
                                              "Loading car_res",
                                              "Loading message_res",
                                              "Loading end_cond_res",
                                              "Loading campaign_res",
                                              "Loading floor_texture_res",
                                              "Loading wall_texture_res",
                                              "Loading land_tex_res",
                                              "Loading traffic_light_res",
                                              "Loading opinion_res",
                                              "Loading furni_res",
                                              "Loading supplier_res",
                                              "Loading furni_supplier_res",
                                              "Loading firm_res.init_info",
                                              "Loading firm_upgrade_item_res",
                                              "Loading award_res",
                                              "Loading sound_res",
                                              "Loading cook_cont_name_res",
                                              "Loading cook_cont_comp_name_res",
                                              "Loading dialog_text_res",
                                              "Loading tips_res",
                                              "Loading perform_group_res",
                                              "Loading tableware_res",
                                              "Loading food_menu_bg_res",
                                              "Loading sound_man",
                                              "Loading game_file_array",
                                              "Loading city_file_array",
                                              "Loading firm_file_array",
                                              "Loading mysterious_item_res",
                                              "Loading BaseView",
                                              "Loading city_view",
                                              "Loading place_view",
                                              "Loading dialog_system",
                                              "Loading rt_popup_window",
                                              "Loading food_menu_interface",
                                              "Loading recipe_menu_interface",
                                              "Loading game_option_menu",
                                              "Loading game_option_ex",
                                              "Loading beverage_panel",
                                              "Loading chef_assignment_panel",
                                              "Loading supplier_panel",
                                              "Loading buy_ingredients_panel",
                                              "Loading upgrade_exterior_panel",
                                              "Loading message_panel",
                                              "Loading tutorial_panel",
                                              "Loading item_detail_panel",
                                              "Loading perf_detail_panel",
                                              "Loading building_resturant_building_detail_panel",
                                              "Loading building_resturant_rename_panel",
                                              "Loading building_resturant_independent_panel",
                                              "Loading building_resturant_franchise_panel",
                                              "Loading city_edit_menu",
                                              "Loading place_edit_menu",
                                              "Loading top_menu_bar",
                                              "Loading bot_menu_bar",
                                              "Loading chef_panel",
                                              "Loading customer_panel",
                                              "Loading performance_panel",
                                              "Loading restaurant_panel",
                                              "Loading adventure_panel",
                                              "Loading mini_map",
                                              "Loading end_of_month_report",
                                              "Loading recipe_research_report",
                                              "Loading option_menu",
                                              "Loading close_firm_panel",
                                              "Loading tips_panel",
                                              "Loading report_panel",
                                              "Loading report_management_panel",
                                              "Loading report_list_panel",
                                              "Loading report_report_panel",
                                              "Loading report_goal_panel",
                                              "Loading interior_panel",
                                              "Loading credits_screen",
                                              "Loading demo_screen",
                                              "Loading win_lose_screen",
                                              "Loading cook_cont_reg_panel",
                                              "Loading cook_cont_cs_panel",
                                              "Loading cook_cont_score_broad",
                                              "Loading cook_cont_win_lose_panel",
                                              "Loading cc_mini_game1_panel",
                                              "Loading cc_mini_game2_panel",
                                              "Loading cc_mini_game3_panel",
                                              "Loading cc_mini_game4_panel",
                                              "Loading cc_mini_game5_panel",
                                              "Loading tile_game_panel",
                                              "Loading tile_game_win_lose_panel",
                                              "Loading sand_box_panel",
                                              "Loading offer_favor_food_panel",
                                              "Loading customer_dialog_panel",
                                              "Loading customer_dialog_select_chef_panel",
                                              "Loading cinematics_panel",
                                              "Loading main_menu",
                                              "Loading select_campaign_panel",
                                              "Loading path_finder",
                                              "Loading performance_stage"};

// Step names, as step_name() gives them, of the release steps that carry a bar text. This is not
// the load order reversed: path_finder and performance_stage still come in their loading sequence.
// no_release stands in it twice, after video_stream and at the very end, so the names are not
// unique and the list must be compared as a sequence, never as a set. Its size, 137, is also the
// number of bar texts an unload shows.
const std::vector<std::string> kReleaseSteps = {"path_finder",
                                                "performance_stage",
                                                "food_lift_max_order",
                                                "place_max_area",
                                                "item_tv_period",
                                                "place_edit_menu",
                                                "city_edit_menu",
                                                "main_menu",
                                                "select_campaign_panel",
                                                "cinematics_panel",
                                                "rt_popup_window",
                                                "food_menu_interface",
                                                "recipe_menu_interface",
                                                "game_option_menu",
                                                "game_option_ex",
                                                "beverage_panel",
                                                "chef_assignment_panel",
                                                "supplier_panel",
                                                "top_menu_bar",
                                                "bot_menu_bar",
                                                "chef_panel",
                                                "customer_panel",
                                                "performance_panel",
                                                "restaurant_panel",
                                                "adventure_panel",
                                                "mini_map",
                                                "end_of_month_report",
                                                "recipe_research_report",
                                                "option_menu",
                                                "close_firm_panel",
                                                "tips_panel",
                                                "win_lose_screen",
                                                "credits_screen",
                                                "demo_screen",
                                                "interior_panel",
                                                "buy_ingredients_panel",
                                                "building_resturant_independent_panel",
                                                "building_resturant_franchise_panel",
                                                "building_resturant_rename_panel",
                                                "building_resturant_building_detail_panel",
                                                "upgrade_exterior_panel",
                                                "message_panel",
                                                "tutorial_panel",
                                                "item_detail_panel",
                                                "perf_detail_panel",
                                                "report_panel",
                                                "report_management_panel",
                                                "report_list_panel",
                                                "report_report_panel",
                                                "report_goal_panel",
                                                "cook_cont_reg_panel",
                                                "cook_cont_cs_panel",
                                                "cook_cont_score_broad",
                                                "cook_cont_win_lose_panel",
                                                "cc_mini_game1_panel",
                                                "cc_mini_game2_panel",
                                                "cc_mini_game3_panel",
                                                "cc_mini_game4_panel",
                                                "cc_mini_game5_panel",
                                                "tile_game_panel",
                                                "tile_game_win_lose_panel",
                                                "tile_game_levels",
                                                "sand_box_panel",
                                                "offer_favor_food_panel",
                                                "customer_dialog_select_chef_panel",
                                                "customer_dialog_panel",
                                                "dialog_system",
                                                "place_view",
                                                "city_view",
                                                "base_view",
                                                "free_scene_actors",
                                                "sound_man",
                                                "video_stream",
                                                "no_release",
                                                "uniform_res",
                                                "model_res",
                                                "unit_res",
                                                "item_set_res",
                                                "item_res",
                                                "mysterious_item_res",
                                                "map_item_res",
                                                "room_res",
                                                "beverage_res",
                                                "recipe_res",
                                                "ingred_res",
                                                "advent_unit_res",
                                                "staff_res",
                                                "sound_res",
                                                "award_res",
                                                "cook_cont_name_res",
                                                "cook_cont_comp_name_res",
                                                "dialog_text_res",
                                                "campaign_res",
                                                "end_cond_res",
                                                "city_res",
                                                "s_date_res",
                                                "decor_info_array",
                                                "building_res",
                                                "place_res",
                                                "country_res",
                                                "animation_res",
                                                "car_res",
                                                "message_res",
                                                "floor_texture_res",
                                                "wall_texture_res",
                                                "land_tex_res",
                                                "street_light_res",
                                                "traffic_light_res",
                                                "game_play_res",
                                                "road_res",
                                                "road_res_2",
                                                "bone_name_res",
                                                "opinion_res",
                                                "furni_res",
                                                "supplier_res",
                                                "furni_supplier_res",
                                                "road_name_res",
                                                "building_name_res",
                                                "place_name_res",
                                                "restaurant_name_res",
                                                "firm_name_res",
                                                "cust_anim_res",
                                                "shadow_res",
                                                "firm_upgrade_item_res",
                                                "firm_res",
                                                "panel_bitmap_sets",
                                                "unit_name_res",
                                                "tips_res",
                                                "perform_group_res",
                                                "tableware_res",
                                                "food_menu_bg_res",
                                                "particle_emitter_res",
                                                "script_res",
                                                "firm_file_array",
                                                "city_file_array",
                                                "game_file_array",
                                                "no_release"};

// The 39 steps that build a game's data, by step name. The bar shows the same text for all of
// them, so this list is compared with the order table itself and its size gives the expected
// number of texts.
const std::vector<std::string> kIngameInit = {"rand_cust",
                                              "pop_rank",
                                              "tutorial",
                                              "economy",
                                              "perform_group_array",
                                              "message_array",
                                              "ingredient_array",
                                              "recipe_array",
                                              "recipe_research",
                                              "food_menu_array",
                                              "food_order_array",
                                              "item_array",
                                              "unit_array",
                                              "city_array",
                                              "inventory_array",
                                              "visitor_array",
                                              "walker_array",
                                              "car_array",
                                              "floor_array",
                                              "curve_array",
                                              "city_box_array",
                                              "franchise_array",
                                              "firm_array",
                                              "group_array",
                                              "occupier_array",
                                              "road_occupier_array",
                                              "room_array",
                                              "item_set_array",
                                              "decor_array",
                                              "street_light_array",
                                              "traffic_light_array",
                                              "opinion_array",
                                              "walker_emitter_array",
                                              "food_lift_array",
                                              "supplier_link_array",
                                              "award_array",
                                              "tips_manager",
                                              "campaign_variables",
                                              "mysterious_item_array"};

// The 39 steps of the in-game release. It runs roughly backwards through kIngameInit but not
// exactly: mysterious_item_array is built last yet goes fourth, and staff_res_ingame has no
// counterpart there. city_array is absent on purpose of the check below, which expects its release
// after the whole list has run.
const std::vector<std::string> kIngameRelease = {"campaign_variables",
                                                 "tips_manager",
                                                 "award_array",
                                                 "mysterious_item_array",
                                                 "walker_emitter_array",
                                                 "car_array",
                                                 "traffic_light_array",
                                                 "street_light_array",
                                                 "decor_array",
                                                 "occupier_array",
                                                 "road_occupier_array",
                                                 "group_array",
                                                 "firm_array",
                                                 "franchise_array",
                                                 "supplier_link_array",
                                                 "food_lift_array",
                                                 "opinion_array",
                                                 "item_set_array",
                                                 "city_box_array",
                                                 "curve_array",
                                                 "floor_array",
                                                 "room_array",
                                                 "walker_array",
                                                 "visitor_array",
                                                 "inventory_array",
                                                 "unit_array",
                                                 "item_array",
                                                 "food_order_array",
                                                 "food_menu_array",
                                                 "recipe_research",
                                                 "recipe_array",
                                                 "ingredient_array",
                                                 "message_array",
                                                 "perform_group_array",
                                                 "economy",
                                                 "tutorial",
                                                 "pop_rank",
                                                 "rand_cust",
                                                 "staff_res_ingame"};

using gametest::GameTest;

// One log for all the recorders and the bar, so that the order between different owners can be
// compared and not just the order within one. It is a global that outlives a test:
// OrdersTest::SetUp empties it, and a test clears it again before the call it wants to look at
// alone.
std::vector<std::string> events;

// Arms the five steps of a game seam to log "<owner>.<kind> <step>".
template <class Seam>
void arm(Seam& seam, const std::string& owner) {
  // The owner is captured by copy, since the handler is called long after the string passed to
  // arm() has gone. A traffic seam asked to load road_res logs "traffic.load road_res";
  // seam_calls() must build exactly this spelling.
  seam.on_load = [owner](ResStep s) { events.push_back(owner + ".load " + step_name(s)); };
  seam.on_release = [owner](ResStep s) { events.push_back(owner + ".release " + step_name(s)); };
  // In-game steps use other kind words than resource steps, so a test that runs both, like the one
  // for the whole run, can tell "food.init mysterious_item_array" from anything logged by the
  // loading.
  seam.on_init_ingame = [owner](IngameStep s) { events.push_back(owner + ".init " + step_name(s)); };
  seam.on_deinit_ingame = [owner](IngameStep s) { events.push_back(owner + ".deinit " + step_name(s)); };
}

// Picks the events that begin with the prefix and returns what follows it, in logged order. With
// "traffic.load " the event "traffic.load road_res" becomes "road_res". The trailing space belongs
// in the prefix, or it would stay at the front of each result.
std::vector<std::string> starting_with(const std::string& prefix) {
  std::vector<std::string> out;
  // rfind with start 0 can match at the first character alone, so a prefix that turns up later
  // inside an event does not count.
  for (const std::string& e : events)
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
  return out;
}

// Index of the first occurrence of an event, used to compare when two things happened. An event
// that was not logged gives -1, which is lower than any real index; a later repeat of the same
// event is not seen.
int position(const std::string& event) {
  auto it = std::find(events.begin(), events.end(), event);
  return it == events.end() ? -1 : int(it - events.begin());
}

// Maps a step's owner to the prefix its recorder was armed with. The words must equal those passed
// to arm() in OrdersTest::SetUp, because expected and recorded events are compared as text. A new
// owner with a seam needs a case here and an arm() call there.
const char* owner_name(StepOwner o) {
  switch (o) {
    case StepOwner::city:
      return "city";
    case StepOwner::traffic:
      return "traffic";
    case StepOwner::firm:
      return "firm";
    case StepOwner::food:
      return "food";
    case StepOwner::unit:
      return "unit";
    case StepOwner::staff:
      return "staff";
    case StepOwner::view:
      return "view";
    case StepOwner::script:
      return "script";
    case StepOwner::save:
      return "save";
    case StepOwner::panels:
      return "panels";
    case StepOwner::minigame:
      return "minigame";
    // Null marks a step with no seam of its own to call; seam_calls() leaves such a step out of
    // what it expects.
    default:
      return nullptr;
  }
}

// What the seams must hear for an order: "<owner>.<kind> <step>" for every
// step owned above the game, in the order's sequence.
template <class Step>
std::vector<std::string> seam_calls(std::span<const OrderStep<Step>> order, const std::string& kind) {
  // Built from the program's own order table, so the comparison checks that the steps are sent to
  // the right owner in the table's sequence. Whether that sequence is the wanted one is checked
  // separately, against the lists above. The template serves both step types because step_name()
  // takes either.
  std::vector<std::string> out;
  // A step owned by traffic with the name road_res and the kind "load" becomes "traffic.load
  // road_res". Steps without a bar text are included, so this can be longer than the list of
  // labels.
  for (const OrderStep<Step>& s : order)
    if (const char* owner = owner_name(s.owner))
      out.push_back(std::string(owner) + "." + kind + " " + step_name(s.step));
  return out;
}

// Filters the log down to the calls that arm() records, dropping bar texts, view changes and the
// tutorial event, so that it can be compared directly with seam_calls().
std::vector<std::string> seam_events() {
  std::vector<std::string> out;
  // The dot before and the space after each kind word are both needed. Without the space, the bar
  // text "Loading firm_res.init_code" would pass as an init call; without the dot, "init " would
  // also be found inside "deinit ", and one event would be added twice.
  for (const std::string& e : events)
    for (const char* kind : {".load ", ".release ", ".init ", ".deinit "})
      if (e.find(kind) != std::string::npos) out.push_back(e);
  return out;
}

// Runs the game's orders with recorders in place of the owners behind the seams, on the demo data.
// The game object itself is the real one, so its own tables, pop-ups and dialogue box are really
// loaded and released while the other owners just log what they were asked.
class OrdersTest : public GameTest {
 protected:
  // The base must come first: it enters the test's fresh folder, and write_demo_data() writes to
  // paths relative to it. The log is emptied before the handlers are set, so a test starts with no
  // events and can expect the first one at index 0.
  void SetUp() override {
    GameTest::SetUp();
    gametest::write_demo_data();
    events.clear();
    // The prefixes are the words of owner_name(), not the member names: firms logs as "firm",
    // views as "view". Changing one side alone breaks every comparison with seam_calls() for that
    // owner.
    arm(city, "city");
    arm(traffic, "traffic");
    arm(firms, "firm");
    arm(food, "food");
    arm(units, "unit");
    arm(staff, "staff");
    arm(views, "view");
    arm(scripts, "script");
    arm(saves, "save");
    arm(panels, "panels");
    arm(minigames, "minigame");
    // A colon and a space mark a text shown on the bar, while the other bar events use a dot.
    // starting_with("bar: ") therefore returns the shown texts without bar.create or bar.destroy
    // among them. The text is copied into the log and must not be null.
    bar.on_step_progress = [](const char* text) { events.push_back(std::string("bar: ") + text); };
    bar.on_create_progress = [] { events.push_back("bar.create"); };
    bar.on_destroy_progress = [] { events.push_back("bar.destroy"); };
    bar.on_next_progress_counter = [] { events.push_back("bar.counter"); };
    bar.on_hide_tutor = [] { events.push_back("bar.hide_tutor"); };
    // These events carry none of the four kind words, so seam_events() skips them and the tests
    // look them up with position(). Leaving the city view comes through two different callbacks,
    // logged under different names to keep the first and the later one apart.
    views.on_leave_city_view = [] { events.push_back("city_view.leave"); };
    views.on_leave_place_view = [] { events.push_back("place_view.leave"); };
    views.on_close_city_view_interfaces = [] { events.push_back("view.close_city_view_interfaces"); };
    views.on_close_place_view_interfaces = [] { events.push_back("view.close_place_view_interfaces"); };
    views.on_leave_city_view_again = [] { events.push_back("view.leave_city_view_again"); };
    scripts.on_finish_tutorial = [] { events.push_back("script.finish_tutorial"); };
  }

  // The recorders stand before the swaps that refer to them. Members are built in this order and
  // destroyed in reverse, so a recorder exists for as long as its swap does. Moving one below its
  // swap would bind a reference to an object not yet built.
  RecordingGameCitySeam city;
  RecordingGameTrafficSeam traffic;
  RecordingGameFirmSeam firms;
  RecordingGameFoodSeam food;
  RecordingGameUnitSeam units;
  RecordingGameStaffSeam staff;
  RecordingViewApi views;
  RecordingScriptApi scripts;
  RecordingSaveApi saves;
  RecordingPanelsApi panels;
  RecordingMinigameApi minigames;
  // Not a step owner, so it is not armed like the others; SetUp sets its handlers one by one.
  RecordingPanelSeam bar;
  GameLink link;  // the sound manager reads its constants through the shell's game seam
  // Each swap takes the current seam, the function that installs one, and the replacement. They
  // are members, not locals of SetUp, so they last through TearDown, where the base fixture
  // releases the game once more; what that logs is cleared by the next SetUp.
  SeamSwap<GameCitySeam> s1{game_city_seam, install_game_city_seam, city};
  SeamSwap<GameTrafficSeam> s2{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<GameFirmSeam> s3{game_firm_seam, install_game_firm_seam, firms};
  SeamSwap<GameFoodSeam> s4{game_food_seam, install_game_food_seam, food};
  SeamSwap<GameUnitSeam> s5{game_unit_seam, install_game_unit_seam, units};
  SeamSwap<GameStaffSeam> s6{game_staff_seam, install_game_staff_seam, staff};
  SeamSwap<ViewApi> s7{view_api, install_view_api, views};
  SeamSwap<ScriptApi> s8{script_api, install_script_api, scripts};
  SeamSwap<SaveApi> s9{save_api, install_save_api, saves};
  SeamSwap<PanelsApi> s10{panels_api, install_panels_api, panels};
  SeamSwap<MinigameApi> s11{minigame_api, install_minigame_api, minigames};
  SeamSwap<PanelSeam> s12{panel_seam, install_panel_seam, bar};
  // The game seam gets a real GameLink and no recorder, which lets a test call the link directly
  // and watch what arrives at the city recorder.
  SeamSwap<GameSeam> s15{game_seam, install_game_seam, link};
};

// Checks one complete load from three sides: the texts on the bar, the calls to the owners, and
// the state of the tables the game loads itself.
TEST_F(OrdersTest, LoadingShowsEveryStepInItsPlace) {
  game.load_all_res();
  std::vector<std::string> expected;
  // Just the names make up the texts; the codes are checked in the next test. The first expected
  // text is "Loading lens_flare_res".
  for (const auto& [name, code] : kBitmapSets) expected.push_back("Loading " + name);
  expected.insert(expected.end(), kLoadLabels.begin(), kLoadLabels.end());
  // Comparing the whole vectors catches a missing, an added and a swapped text alike, which a
  // comparison of counts would not.
  EXPECT_EQ(starting_with("bar: "), expected);
  EXPECT_EQ(position("bar.create"), 0);  // before the first step
  // The bar check above cannot see which owner was asked, nor a step that shows no text; this one
  // covers both.
  EXPECT_EQ(seam_events(), seam_calls(load_order(), "load"));
  // A few owners as the service lists name them.
  EXPECT_EQ(starting_with("traffic.load "), (std::vector<std::string>{"road_res", "road_res_2"}));
  // food_lift_max_order and item_tv_period have no entry in kLoadLabels, so their loading shows up
  // in the seam calls and not on the bar.
  EXPECT_EQ(starting_with("firm.load "),
            (std::vector<std::string>{"firm_file_array", "food_lift_max_order", "item_tv_period"}));
  EXPECT_EQ(starting_with("staff.load ").front(), "opinion_res");
  // The people tables are the game's own steps.
  EXPECT_TRUE(model_head_body_res.loaded() && model_res.loaded() && staff_res.loaded());
  // A table can be flagged as loaded and still hold nothing, so the counts are checked as well.
  EXPECT_GT(model_res.body_count(), 0);
  EXPECT_GT(staff_res.count(), 0);

  // The two marks are kept separately, for the resources as a whole and for the bitmap sets, and
  // both must be back at 0 after an unload.
  EXPECT_EQ(game.resources_loaded, 1);
  EXPECT_EQ(game.bitmaps_loaded, 1);
  EXPECT_TRUE(game_play_res.is_loaded());
  EXPECT_GT(sound_res.count(), 0);
  // Expects exactly the built-in bone names here, none more; after an unload the count has to be
  // 0.
  EXPECT_EQ(bone_name_res.count(), kBuiltInBoneNameCount);
  // The data tables at their steps, the two firm steps included.
  EXPECT_TRUE(street_light_res.loaded() && country_res.loaded() && building_res.loaded() && s_date_res.loaded());
  // Tables are joined with && to keep the list short, so a failure names the group and not the
  // single table that did not load.
  EXPECT_TRUE(beverage_res.loaded() && room_res.loaded() && shadow_res.loaded() && road_name_res.loaded());
  EXPECT_TRUE(building_name_res.loaded() && place_name_res.loaded() && restaurant_name_res.loaded());
  EXPECT_TRUE(firm_name_res.loaded() && item_set_res.loaded() && uniform_res.loaded() && unit_name_res.loaded());
  EXPECT_TRUE(advent_unit_res.loaded() && city_res.loaded() && car_res.loaded() && floor_texture_res.loaded());
  EXPECT_TRUE(wall_texture_res.loaded() && traffic_light_res.loaded() && supplier_res.loaded());
  EXPECT_TRUE(cook_cont_name_res.loaded() && cook_cont_comp_name_res.loaded() && tips_res.loaded());
  EXPECT_TRUE(tableware_res.loaded() && food_menu_bg_res.loaded() && message_res.loaded());
  // The firm table is filled in two steps far apart in the order, its codes before the buildings
  // and its details after the furniture suppliers. Each has its own flag, so one step left out is
  // noticed.
  EXPECT_TRUE(firm_res.codes_loaded() && firm_res.details_loaded());
  // The number of firms in the demo content; a change to that content has to be followed here.
  EXPECT_EQ(firm_res.count(), 6);
  EXPECT_TRUE(particle_emitter_res.is_loaded());  // without its archive: no effects
  // Looking up an effect that does not exist must give 0 and not fail, since the table counts as
  // loaded even when it is empty.
  EXPECT_EQ(particle_emitter_res.find("SMOKE.TXT", true), 0);
}

// The loading test reads just the names out of kBitmapSets. Here the pairing of name and package
// code is checked, so two codes exchanged between sets are found even though the bar would look
// the same.
TEST_F(OrdersTest, BitmapSetCodesAreThoseOfTheList) {
  // An assertion that stops the test, because the loop indexes the program's table by the size of
  // the list and would read past its end if it were shorter.
  ASSERT_EQ(bitmap_order().size(), kBitmapSets.size());
  for (size_t i = 0; i < kBitmapSets.size(); ++i) {
    // The index is printed with a failure, since it gives the place in the load order.
    EXPECT_EQ(bitmap_order()[i].name, kBitmapSets[i].first) << i;
    EXPECT_EQ(bitmap_order()[i].code, kBitmapSets[i].second) << i;
  }
}

// Both directions are guarded by the loaded mark. The fixture depends on this: its TearDown
// unloads after every test, whether or not the test loaded anything or has already unloaded it.
TEST_F(OrdersTest, LoadingTwiceLoadsOnceAndUnloadingWithoutALoadDoesNothing) {
  game.unload_all_res();
  // An empty log means that not even the bar was created or destroyed, so the guard comes before
  // any visible effect.
  EXPECT_TRUE(events.empty());
  game.load_all_res();
  // Drops the events of the first load; whatever the log holds afterwards can come from the second
  // call alone.
  events.clear();
  game.load_all_res();
  EXPECT_TRUE(events.empty());
}

// The release is checked in two parts: the order table against the transcribed list, then a real
// unload against the table.
TEST_F(OrdersTest, ReleasingFollowsItsOwnOrder) {
  std::vector<std::string> labelled;
  // All labelled steps show the same text, so the bar cannot reveal their order. The step names
  // are therefore taken from the table, skipping the steps that have no text.
  for (const OrderStep<ResStep>& s : release_order()) {
    if (!s.text) continue;
    EXPECT_STREQ(s.text, "Reloading...");
    labelled.push_back(step_name(s.step));
  }
  EXPECT_EQ(labelled, kReleaseSteps);

  game.load_all_res();
  events.clear();
  game.unload_all_res();
  // Only the number of texts is compared, 137, because they are all alike. The sequence is covered
  // by the seam calls on the next line, which also include the unlabelled steps.
  EXPECT_EQ(starting_with("bar: ").size(), kReleaseSteps.size());
  EXPECT_EQ(seam_events(), seam_calls(release_order(), "release"));
  // The bar goes after the last step, since the steps still write their texts to it. The test of
  // the whole run uses this event as the end of the unloading.
  EXPECT_EQ(events.back(), "bar.destroy");
  EXPECT_EQ(game.resources_loaded, 0);
  EXPECT_EQ(game.bitmaps_loaded, 0);
  EXPECT_FALSE(game_play_res.is_loaded());
  EXPECT_EQ(sound_res.count(), 0);
  EXPECT_EQ(bone_name_res.count(), 0);
  // With || inside EXPECT_FALSE, one table still loaded is enough to fail the line.
  EXPECT_FALSE(street_light_res.loaded() || country_res.loaded() || city_res.loaded() || tips_res.loaded());
  EXPECT_FALSE(floor_texture_res.loaded() || wall_texture_res.loaded() || food_menu_bg_res.loaded());
  EXPECT_FALSE(firm_res.codes_loaded() || tableware_res.loaded() || supplier_res.loaded() || message_res.loaded());
  EXPECT_EQ(firm_res.count(), 0);
  EXPECT_FALSE(particle_emitter_res.is_loaded());
}

// The movie is opened by hand after a load, so that the unload meets a stream in use and has to
// close it at its video_stream step.
TEST_F(OrdersTest, ReleasingClosesAnOpenMovie) {
  // A movie of sound alone needs no device; the sound itself goes nowhere.
  kvtools::RawMovie movie;
  // With the pictures removed and a tone of 0.2 seconds set, the file holds sound and nothing to
  // draw. It is written to the working folder, which belongs to this test.
  movie.pictures.clear();
  movie.tone_seconds = 0.2;
  kvtools::write_raw_movie("CLIP.WMV", movie);
  game.load_all_res();
  // The source is a local and the stream is given the address of a pointer to it, so the stream
  // must be closed before this test returns. The unload below does that.
  SoundSource source;
  SoundSource* slot = &source;
  // Set to 1 just for the opening and put back at once. The fixture restores speed, view_mode and
  // clock_step of sys but not this field, so a value left here would reach the following tests.
  u8 saved = sys.movie_switch;
  sys.movie_switch = 1;
  video_stream.open("CLIP.WMV", &slot);
  sys.movie_switch = saved;
  // Stops the test if the movie did not open; otherwise the checks after the unload would pass
  // without any movie having been closed.
  ASSERT_TRUE(video_stream.is_open());
  game.unload_all_res();
  EXPECT_FALSE(video_stream.is_open());
  // The reader must be gone too, not just the open state.
  EXPECT_EQ(video_stream.reader, nullptr);
}

// Uses a package with real rows, where the other tests have empty tables, to show that sets reach
// their holders by three ways: through an owner's seam, through the bar's seam, and by the game
// itself.
TEST_F(OrdersTest, BitmapSetsLoadFromTheInterfacePackageAndAreReleased) {
  // The corner values are inclusive, and the last two numbers follow from them: 0 to 31 makes 32,
  // and 0 to 15 makes 16. A changed corner needs its size changed with it.
  const std::vector<kvtools::BmpSetRow> rows = {{"Button", "MAINMENU", 0, 0, 31, 15, 0, 32, 16}};
  // Two rows, one below the other: the first covers 0 to 23 and the second 24 to 47, both 24 high
  // and 46 wide. The demo screen looks its buttons up by these names, so they cannot be chosen
  // freely.
  const std::vector<kvtools::BmpSetRow> demo_rows = {{"demoNx_u", "DEMO", 0, 0, 45, 23, 0, 46, 24},
                                                     {"demoCl_u", "DEMO", 0, 24, 45, 47, 0, 46, 24}};
  // Replaces the package that SetUp wrote. POPUPWIN and DLGSYS are not given here, so
  // write_interface_package() adds them as empty tables; the game loads these itself and needs
  // them to be there.
  gametest::write_interface_package({{"MAINMENU", kvtools::make_dbf(kvtools::make_bmpset_table(rows))},
                                     {"PROGRESS", kvtools::make_dbf(kvtools::make_bmpset_table(rows))},
                                     {"LFLARE", kvtools::make_dbf(kvtools::make_bmpset_table(rows))},
                                     {"DEMO", kvtools::make_dbf(kvtools::make_bmpset_table(demo_rows))}});
  // SetUp had already initialised the sets with the earlier package in place. They are taken down
  // and set up again after the file has changed, and STD is opened once more because the resource
  // loading reads its tables from it.
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  // Both live on this test's stack and the two handlers below hold references to them. The unload
  // must therefore happen inside the test; the one in TearDown would come after they are gone, and
  // finds nothing left to release.
  BmpRes menu, progress;
  // A single step gets a holder and the rest get null, so the load also has to get through bitmap
  // steps for which no owner supplies a set.
  panels.on_bitmap_set = [&](BmpStep s) { return s == BmpStep::main_menu_res ? &menu : nullptr; };
  bar.on_progress_bitmap_set = [&]() -> BmpRes* { return &progress; };
  game.load_all_res();
  EXPECT_TRUE(menu.is_loaded());
  // One row in the table, one bitmap in the set; the demo set below has two for the same reason.
  EXPECT_EQ(menu.size(), 1);
  EXPECT_TRUE(progress.is_loaded());
  // The 2D toolkit's own sets load without a seam.
  EXPECT_TRUE(popup_win_res.is_loaded());
  EXPECT_TRUE(dialog_system_res.is_loaded());
  // The lens flare's set lies with the 2D layer: the game loads it itself.
  EXPECT_EQ(lens_flare_res.size(), 1);
  // So does the demo screen's, whose buttons are made from it.
  EXPECT_EQ(demo_screen_res.size(), 2);
  // The buttons are made during the load and not when the screen is first shown, so both exist
  // already here.
  EXPECT_TRUE(demo_screen.next_button.created && demo_screen.quit_button.created);
  // Loading the bitmaps makes the interface package active for a while. If STD were not put back,
  // the table steps that follow would look in the wrong package.
  EXPECT_EQ(game_set.active_set(), game_set.find_set("STD"));  // the package that was active
  game.unload_all_res();
  // Covers the same holders as above, whichever way they were filled, so a set that is loaded but
  // forgotten by the release is found.
  EXPECT_FALSE(lens_flare_res.is_loaded());
  EXPECT_FALSE(demo_screen_res.is_loaded());
  EXPECT_FALSE(demo_screen.next_button.created || demo_screen.saved_camera);
  EXPECT_FALSE(menu.is_loaded());
  EXPECT_FALSE(progress.is_loaded());
  EXPECT_FALSE(popup_win_res.is_loaded());
  EXPECT_FALSE(dialog_system_res.is_loaded());
}

// Separates two lifetimes: the dialogue box and the pop-ups exist from load to unload, while the
// dialogues in the box belong to one game and go when its data is released.
TEST_F(OrdersTest, TheDialogueBoxAndTheTwoPopUpsLiveWithTheResources) {
  game.load_all_res();
  EXPECT_TRUE(dialog_system.initialised);
  for (const PopUpWin& w : rt_popup_window) {
    EXPECT_NE(w.text, nullptr);
    // Putting the three values in a vector checks them together and prints all of them when one
    // differs.
    EXPECT_EQ(std::vector<int>({w.w, w.h, w.text_max}), std::vector<int>({311, 150, 200}));
  }
  // A game's end takes its dialogues away.
  gametest::parse_demo_constants();
  // Building the in-game data follows a fresh parse of the constants, as in the other tests that
  // call it.
  game.init_ingame_data();
  dialog_system.add_dialog(0, "Welcome");
  EXPECT_EQ(dialog_system.count(), 1);
  // Takes away the dialogue just added but leaves the box itself in use; it is the unload below
  // that ends it.
  game.deinit_ingame_data();
  EXPECT_EQ(dialog_system.count(), 0);
  game.unload_all_res();
  EXPECT_FALSE(dialog_system.initialised);
  for (const PopUpWin& w : rt_popup_window) EXPECT_EQ(w.text, nullptr);
}

// A reload of interface steps releases them in the given order through
// their owners, the game's own (the pop-ups) included, then loads them again
// in the same order.
TEST_F(OrdersTest, ReloadingInterfaceStepsReleasesThenLoadsInTheGivenOrder) {
  // A reload works on resources already in place, so a full load comes first and its events are
  // dropped.
  game.load_all_res();
  events.clear();
  // Mixes steps of the panels, the mini-games and the game itself. Neither rt_popup_window nor
  // dialog_text_res causes a seam call, so five steps give three releases followed by three loads.
  const ResStep steps[] = {ResStep::rt_popup_window, ResStep::top_menu_bar, ResStep::dialog_text_res,
                           ResStep::main_menu, ResStep::tile_game_panel};
  game.reload_interface_steps(steps);
  // All releases come before the first load, and both halves keep the given sequence. Releasing
  // and loading step by step would yield the same six events in another order and fail here.
  EXPECT_EQ(seam_events(), std::vector<std::string>({"panels.release top_menu_bar", "panels.release main_menu",
                                                     "minigame.release tile_game_panel", "panels.load top_menu_bar",
                                                     "panels.load main_menu", "minigame.load tile_game_panel"}));
  // The pop-ups leave no trace in the log, so their text buffers are checked instead: released and
  // not made again, they would be null.
  for (const PopUpWin& w : rt_popup_window) EXPECT_NE(w.text, nullptr) << "made again";
  EXPECT_TRUE(starting_with("bar: ").empty()) << "no loading bar";
  game.unload_all_res();
}

// Compares the table with the transcribed list, then a real build with the table, and last shows
// that a second build is refused while the first still stands.
TEST_F(OrdersTest, InGameDataIsBuiltOnceInItsOrder) {
  std::vector<std::string> names;
  for (const OrderStep<IngameStep>& s : ingame_init_order()) names.push_back(step_name(s.step));
  EXPECT_EQ(names, kIngameInit);

  gametest::parse_demo_constants();
  game.init_ingame_data();
  // One text more than there are steps: 39 steps give 40. As the texts are all alike, this checks
  // their number, and the seam calls on the following lines check the order.
  std::vector<std::string> texts(kIngameInit.size() + 1, "init ingame data...");
  EXPECT_EQ(starting_with("bar: "), texts);
  EXPECT_EQ(seam_events(), seam_calls(ingame_init_order(), "init"));
  EXPECT_EQ(game.ingame_ready, 1);
  // The economy is one of the game's own steps, so its effect is checked by value instead of by a
  // logged call.
  EXPECT_FLOAT_EQ(economy.index, 5.0f);
  events.clear();
  // With ingame_ready at 1 the call must return before it touches the bar or any owner, or a
  // running game would be overwritten.
  game.init_ingame_data();
  EXPECT_TRUE(events.empty());
}

// Fills several fields and tables with values that differ from their cleared state, releases the
// game, and checks that they are reset, that the order holds, and that a new game can be built
// afterwards.
TEST_F(OrdersTest, ReleasingInGameDataClearsTheGameAndRunsAgainAfterwards) {
  std::vector<std::string> names;
  for (const OrderStep<IngameStep>& s : ingame_release_order()) names.push_back(step_name(s.step));
  EXPECT_EQ(names, kIngameRelease);

  gametest::parse_demo_constants();
  game.init_ingame_data();
  // These values just have to differ from what the release leaves behind. A field that was already
  // zero would pass the later checks without being cleared.
  game.result = -1;
  game.months = 24;
  game.set_script_name("intro.txt");
  // Fills slot 1, the one looked at again after the release.
  game.set_tile_game(1, "level.txt", 1, false);
  message_array.add(3, "posted", 7);
  // No resources are loaded in this test, so the staff table is set up by hand and also taken down
  // by hand after its checks.
  staff_res.init();
  // Two entries beyond the rows of the table stand for the candidates a game adds. The release
  // must cut the count back to the table's own rows and keep those.
  staff_res.set_count(staff_res.table_count() + 2);
  staff_res[1]->hired = 3;
  events.clear();
  // Everything from here to the second clear looks at this single call.
  game.deinit_ingame_data();
  EXPECT_EQ(message_array.size(), 0);
  // The candidates of the game go, and nobody stays hired.
  EXPECT_EQ(staff_res.count(), staff_res.table_count());
  EXPECT_EQ(staff_res[1]->hired_unit(), 0);
  staff_res.deinit();
  // Both views are left before the first step, at index 0 and 1, ahead even of the first bar text,
  // so that no view is still shown while the data under it is released.
  EXPECT_EQ(position("city_view.leave"), 0);
  EXPECT_EQ(position("place_view.leave"), 1);
  // The order table holds no release of city_array, so the table's calls are taken first and that
  // one is appended by hand.
  std::vector<std::string> expected = seam_calls(ingame_release_order(), "deinit");
  expected.push_back("city.deinit city_array");  // released last
  EXPECT_EQ(seam_events(), expected);
  // Here the number of texts equals the number of steps, 39, without the additional one the build
  // shows. The late release of city_array thus adds no text.
  EXPECT_EQ(starting_with("bar: ").size(), kIngameRelease.size());
  // The start of what follows the step list. The comparisons below fix a chain: city interfaces,
  // place interfaces, tutor, tutorial script, the second leaving of the city view, and then
  // city_array.
  const int tail = position("view.close_city_view_interfaces");
  EXPECT_GT(tail, position("staff.deinit rand_cust"));
  EXPECT_LT(tail, position("view.close_place_view_interfaces"));
  EXPECT_LT(position("view.close_place_view_interfaces"), position("bar.hide_tutor"));
  EXPECT_LT(position("bar.hide_tutor"), position("script.finish_tutorial"));
  EXPECT_LT(position("script.finish_tutorial"), position("view.leave_city_view_again"));
  EXPECT_LT(position("view.leave_city_view_again"), position("city.deinit city_array"));
  // The counter moves on after all the work is done, so it closes the log.
  EXPECT_EQ(events.back(), "bar.counter");
  EXPECT_EQ(game.ingame_ready, 0);
  // The result was -1 before the release, so 0 shows that the outcome of one game does not pass
  // into the next.
  EXPECT_EQ(game.result, 0);
  EXPECT_EQ(game.months, 0u);
  EXPECT_STREQ(game.script_name, "");
  EXPECT_EQ(game.tile_games[1].defined, 0);

  events.clear();
  // The guard stands before the leaving of the views as well, so a second release logs nothing at
  // all. The fixture calls it in TearDown after each test.
  game.deinit_ingame_data();  // nothing left
  EXPECT_TRUE(events.empty());
  // The mark was reset by the release, so the build runs again instead of being refused.
  game.init_ingame_data();
  EXPECT_EQ(game.ingame_ready, 1);
}

// Runs the game from start to end in one call and checks the sequence of its phases by one event
// from each, since the phases themselves are covered in detail by the other tests.
TEST_F(OrdersTest, RunLoadsStartsTheTitleWorldLoopsAndReleases) {
  // Posting the quit message here lets the run pass through its loading and building and still
  // return; without it the message loop would wait for a close that no one sends.
  bar.on_finish_progress = [] {
    events.push_back("bar.finish");
    plat::post_quit_message(0);  // the loop ends at once
  };
  // Cleared before the run so that an earlier quit cannot end it early, and again at the end
  // because the fixture does not restore this field.
  sys.quit = 0;
  game.run();
  EXPECT_EQ(game.active, 0);
  EXPECT_EQ(game.resources_loaded, 0);
  EXPECT_EQ(game.ingame_ready, 0);
  EXPECT_EQ(game.wait_flag, 0);
  EXPECT_EQ(game_clock.year, 2002u);  // the title world's clock
  // The last text of kLoadLabels, hence the end of the resource loading.
  const int loaded = position("bar: Loading performance_stage");
  // The last step of kIngameInit, which marks the title world as completely built.
  const int built = position("food.init mysterious_item_array");
  const int looped = position("bar.finish");
  // The same owner and step on the way down. It is the fourth entry of kIngameRelease, so it lies
  // inside the release of the game's data.
  const int released = position("food.deinit mysterious_item_array");
  const int unloaded = position("bar.destroy");
  // The comparisons share their neighbours and so form one chain: bar, resources, title world,
  // loop, release of the game, release of the resources.
  EXPECT_LT(position("bar.create"), loaded);
  EXPECT_LT(loaded, built);
  EXPECT_LT(built, looped);
  EXPECT_LT(looped, released);
  EXPECT_LT(released, unloaded);
  sys.quit = 0;
}

}  // namespace

// The shell's upkeep step of the decor table reaches the city.
TEST_F(OrdersTest, DecorUpkeepStepReachesTheCity) {
  // Calls the link directly with two different steps. place_res must not arrive as decor upkeep,
  // so the count stays at 1; a link that passed on every step would give 2.
  int calls = 0;
  city.on_process_decor_info = [&] { ++calls; };
  link.upkeep(upkeep_step::decor_info_array);
  link.upkeep(upkeep_step::place_res);
  EXPECT_EQ(calls, 1);
}
