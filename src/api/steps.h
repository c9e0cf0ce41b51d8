/*
 * Turns three lists of names into the enumerations BmpStep, ResStep and IngameStep, which the
 * methods of GameStepSeam take to say which step is meant. Each list is a macro that applies a
 * caller's X to its entries, so the enumerations are expanded from it here and other code can
 * expand the same list with an X of its own. A bitmap step goes to bitmap_set, a resource step to
 * load or release, and an in-game step to init_ingame or deinit_ingame. The lists hold no state; a
 * name added to one becomes an enumerator and raises that enumeration's count by one.
 */
#pragma once
// The steps in which the game brings its globals up and down: the interface
// bitmap sets, the resources and the arrays of a running game. The game
// object orders them (game/game_steps.h); each subsystem above it takes its
// own through its interface (api/game_step_seam.h).
#include "platform/types.h"

// The interface bitmap sets, in their loading order: X(step, code).
#define KV_BMP_STEPS(X)                                      \
  X(lens_flare_res, "LFLARE")                                \
  X(recipe_menu_res, "RECIPGEN")                             \
  X(recipe_preview_res, "RECIPREV")                          \
  X(ingredient_preview_res, "INGRPREV")                      \
  X(popup_win_res, "POPUPWIN")                               \
  X(food_menu_res, "FOODMENU")                               \
  X(game_option_res, "GAMEOPTI")                             \
  X(beverage_panel_res, "BEVERIN")                           \
  X(chef_assignment_res, "CHEFASS")                          \
  X(supplier_panel_res, "SUPPLIST")                          \
  X(main_menu_res, "MAINMENU")                               \
  X(select_campaign_panel_res, "SELCMP")                     \
  X(top_bar_res, "TOPBAR")                                   \
  X(bottom_bar_res, "BOTBAR")                                \
  X(chef_panel_res, "CHEF")                                  \
  X(chef_hire_list_res, "CHEFHLST")                          \
  X(customer_panel_res, "CUSTOM")                            \
  X(restaurant_panel_res, "RESTPANE")                        \
  X(mini_map_res, "MINIMAP")                                 \
  X(adventure_panel_res, "ADVENT")                           \
  X(chef_face_res, "CFACE")                                  \
  X(chef_face_small_res, "CFACES")                           \
  X(chef_portrait_res, "CHEFPORT")                           \
  X(end_of_month_report_res, "ENDMONTH")                     \
  X(option_menu_res, "OPMENU")                               \
  X(report_panel_res, "REPORT")                              \
  X(report_management_res, "REPOMANA")                       \
  X(report_list_res, "REPOLIST")                             \
  X(report_report_res, "REPOREPO")                           \
  X(report_goal_res, "REPOGOAL")                             \
  X(interior_panel_res, "INTERIN")                           \
  X(win_lose_screen_res, "WINLOSIN")                         \
  X(beverage_preview_res, "BEVEPREV")                        \
  X(close_panel_res, "CLOSEIN")                              \
  X(tips_panel_res, "TIPSIN")                                \
  X(buy_ingredients_panel_res, "BINGREIN")                   \
  X(building_resturant_build_detail_res, "BUILBDIN")         \
  X(building_resturant_franchise_res, "BUILFCIN")            \
  X(building_resturant_independent_res, "BUILIPIN")          \
  X(building_resturant_rename_rt_res, "BUILRRIN")            \
  X(upgrade_exterior_panel_res, "UGEXTIN")                   \
  X(message_panel_res, "MESSAGIN")                           \
  X(tutorial_panel_res, "TUTORIN")                           \
  X(item_detail_panel_res, "IDETAIIN")                       \
  X(performance_panel_res, "PERFIN")                         \
  X(game_option_ex_res, "GAMEOPEX")                          \
  X(dialog_system_res, "DLGSYS")                             \
  X(place_view_bmp_res, "PLACEV")                            \
  X(cook_cont_step1_res, "CCSTEP1")                          \
  X(cook_cont_cs_res, "CCCOOKS")                             \
  X(cook_cont_score_res, "CCSCORE")                          \
  X(cook_cont_winlose_res, "CCWINLOS")                       \
  X(cook_cont_winlose_chef_res, "CCWLCHEF")                  \
  X(cook_cont_minigame1_res, "CCMGAME1")                     \
  X(cook_cont_minigame2_res, "CCMGAME2")                     \
  X(cook_cont_minigame3_res, "CCMGAME3")                     \
  X(cook_cont_minigame4_res, "CCMGAME4")                     \
  X(cook_cont_minigame5_res, "CCMGAME5")                     \
  X(sand_box_panel_res, "SANDBOXP")                          \
  X(offer_favor_food_panel_res, "OFFERFD")                   \
  X(customer_dialog_res, "CUST4DLG")                         \
  X(customer_select_chef_res, "CUST4SEL")                    \
  X(credits_screen_res, "CREDITS0") /* one credits screen */ \
  X(demo_screen_res, "DEMO")                                 \
  X(tile_game_res, "TILEGAME")                               \
  X(mysterious_item_preview_res, "ITEMPREV")

// Every global the resource loading and its release touch.
#define KV_RES_STEPS(X)                       \
  X(game_play_res)                            \
  X(script_res)                               \
  X(particle_emitter_res)                     \
  X(road_res)                                 \
  X(road_res_2)                               \
  X(street_light_res)                         \
  X(bone_name_res)                            \
  X(animation_res)                            \
  X(country_res)                              \
  X(firm_res_code)                            \
  X(building_res)                             \
  X(place_res)                                \
  X(decor_info_array)                         \
  X(s_date_res)                               \
  X(ingred_res)                               \
  X(recipe_res)                               \
  X(beverage_res)                             \
  X(room_res)                                 \
  X(shadow_res)                               \
  X(road_name_res)                            \
  X(building_name_res)                        \
  X(place_name_res)                           \
  X(restaurant_name_res)                      \
  X(firm_name_res)                            \
  X(cust_anim_res)                            \
  X(item_res)                                 \
  X(item_set_res)                             \
  X(map_item_res)                             \
  X(unit_res)                                 \
  X(model_head_body_res)                      \
  X(model_res)                                \
  X(uniform_res)                              \
  X(unit_name_res)                            \
  X(staff_res)                                \
  X(advent_unit_res)                          \
  X(city_res)                                 \
  X(car_res)                                  \
  X(message_res)                              \
  X(end_cond_res)                             \
  X(campaign_res)                             \
  X(floor_texture_res)                        \
  X(wall_texture_res)                         \
  X(land_tex_res)                             \
  X(traffic_light_res)                        \
  X(opinion_res)                              \
  X(furni_res)                                \
  X(supplier_res)                             \
  X(furni_supplier_res)                       \
  X(firm_res_info)                            \
  X(firm_upgrade_item_res)                    \
  X(award_res)                                \
  X(sound_res)                                \
  X(cook_cont_name_res)                       \
  X(cook_cont_comp_name_res)                  \
  X(dialog_text_res)                          \
  X(tips_res)                                 \
  X(perform_group_res)                        \
  X(tableware_res)                            \
  X(food_menu_bg_res)                         \
  X(sound_man)                                \
  X(game_file_array)                          \
  X(city_file_array)                          \
  X(firm_file_array)                          \
  X(mysterious_item_res)                      \
  X(base_view)                                \
  X(city_view)                                \
  X(place_view)                               \
  X(dialog_system)                            \
  X(rt_popup_window)                          \
  X(food_menu_interface)                      \
  X(recipe_menu_interface)                    \
  X(game_option_menu)                         \
  X(game_option_ex)                           \
  X(beverage_panel)                           \
  X(chef_assignment_panel)                    \
  X(supplier_panel)                           \
  X(buy_ingredients_panel)                    \
  X(upgrade_exterior_panel)                   \
  X(message_panel)                            \
  X(tutorial_panel)                           \
  X(item_detail_panel)                        \
  X(perf_detail_panel)                        \
  X(building_resturant_building_detail_panel) \
  X(building_resturant_rename_panel)          \
  X(building_resturant_independent_panel)     \
  X(building_resturant_franchise_panel)       \
  X(city_edit_menu)                           \
  X(place_edit_menu)                          \
  X(top_menu_bar)                             \
  X(bot_menu_bar)                             \
  X(chef_panel)                               \
  X(customer_panel)                           \
  X(performance_panel)                        \
  X(restaurant_panel)                         \
  X(adventure_panel)                          \
  X(mini_map)                                 \
  X(end_of_month_report)                      \
  X(recipe_research_report)                   \
  X(option_menu)                              \
  X(close_firm_panel)                         \
  X(tips_panel)                               \
  X(report_panel)                             \
  X(report_management_panel)                  \
  X(report_list_panel)                        \
  X(report_report_panel)                      \
  X(report_goal_panel)                        \
  X(interior_panel)                           \
  X(credits_screen)                           \
  X(demo_screen)                              \
  X(win_lose_screen)                          \
  X(cook_cont_reg_panel)                      \
  X(cook_cont_cs_panel)                       \
  X(cook_cont_score_broad)                    \
  X(cook_cont_win_lose_panel)                 \
  X(cc_mini_game1_panel)                      \
  X(cc_mini_game2_panel)                      \
  X(cc_mini_game3_panel)                      \
  X(cc_mini_game4_panel)                      \
  X(cc_mini_game5_panel)                      \
  X(tile_game_panel)                          \
  X(tile_game_win_lose_panel)                 \
  X(sand_box_panel)                           \
  X(offer_favor_food_panel)                   \
  X(customer_dialog_panel)                    \
  X(customer_dialog_select_chef_panel)        \
  X(cinematics_panel)                         \
  X(main_menu)                                \
  X(select_campaign_panel)                    \
  X(food_lift_max_order)                      \
  X(place_max_area)                           \
  X(item_tv_period)                           \
  X(path_finder)                              \
  X(performance_stage)                        \
  X(tile_game_levels)                         \
  X(free_scene_actors)                        \
  X(video_stream)                             \
  X(firm_res)                                 \
  X(panel_bitmap_sets)                        \
  X(no_release)

// The arrays and objects of a running game.
#define KV_INGAME_STEPS(X) \
  X(rand_cust)             \
  X(pop_rank)              \
  X(tutorial)              \
  X(economy)               \
  X(perform_group_array)   \
  X(message_array)         \
  X(ingredient_array)      \
  X(recipe_array)          \
  X(recipe_research)       \
  X(food_menu_array)       \
  X(food_order_array)      \
  X(item_array)            \
  X(unit_array)            \
  X(city_array)            \
  X(inventory_array)       \
  X(visitor_array)         \
  X(walker_array)          \
  X(car_array)             \
  X(floor_array)           \
  X(curve_array)           \
  X(city_box_array)        \
  X(franchise_array)       \
  X(firm_array)            \
  X(group_array)           \
  X(occupier_array)        \
  X(road_occupier_array)   \
  X(room_array)            \
  X(item_set_array)        \
  X(decor_array)           \
  X(street_light_array)    \
  X(traffic_light_array)   \
  X(opinion_array)         \
  X(walker_emitter_array)  \
  X(food_lift_array)       \
  X(supplier_link_array)   \
  X(award_array)           \
  X(tips_manager)          \
  X(campaign_variables)    \
  X(mysterious_item_array) \
  X(staff_res_ingame)

// Keeps the first argument of an entry and drops the rest, so one helper serves the bitmap list
// with its two arguments and the other two lists with one: X(lens_flare_res, "LFLARE") leaves
// lens_flare_res and a comma, X(road_res) leaves road_res and a comma. The comma is part of the
// expansion, which is why the entries stand in the lists without separators and why count can
// follow the last of them directly. The helper must stay defined until the third enumeration,
// since a list expands where it is used; the #undef then keeps the name out of the files that
// include this header.
#define KV_STEP_ENUMERATOR_(name, ...) name,
// Values run from 0 in list order, and this list is kept in loading order, so lens_flare_res is 0,
// recipe_menu_res 1 and recipe_preview_res 2; moving an entry changes its value and its place in
// that order. The code string does not survive into the enumeration: whoever needs it expands
// KV_BMP_STEPS again with an X of two parameters. A remark inside a list has to be a block
// comment, as on the credits entry, because the backslashes join the lines before comments are
// removed and a line comment would swallow every entry after it.
enum class BmpStep : u8 { KV_BMP_STEPS(KV_STEP_ENUMERATOR_) count };
// One enumerator serves both directions: load and release of GameStepSeam take the same ResStep,
// so a subsystem that acts on a step in one should be checked for it in the other. The list
// promises no loading order, unlike the bitmap list, so a value says only where the name stands:
// game_play_res is 0, script_res 1. Names such as chef_panel and mini_map are also enumerators of
// CityPanelClose and CityScreenPanel; enum class keeps them apart, and the values do not
// correspond, so convert by name and not by number. This is the longest list, and with u8 beneath
// it count may not pass 255.
enum class ResStep : u8 { KV_RES_STEPS(KV_STEP_ENUMERATOR_) count };
// Follows the same numbering, from rand_cust at 0 to staff_res_ingame at 39, which makes count 40.
// In all three enumerations count is the number of steps and not a step itself, so a loop or a
// table over them covers 0 to count - 1, and count has to stay last to keep that true. The pair
// init_ingame and deinit_ingame share these values, as load and release share ResStep. A new entry
// at the end of a list needs a backslash on the line before it; without one the macro ends early
// and the new line is read as ordinary code.
enum class IngameStep : u8 { KV_INGAME_STEPS(KV_STEP_ENUMERATOR_) count };
#undef KV_STEP_ENUMERATOR_
