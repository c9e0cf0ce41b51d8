#pragma once
// The panels the city view closes and draws through PanelsApi, each named by
// a step: which panel, and for the closing steps what the view asks of it.
#include "platform/types.h"

// What CityView::close_interfaces asks, in its order. A step acts only when
// its panel is open or visible; "stamp" keeps the time it closed.
#define KV_CITY_PANEL_CLOSE(X)                                                        \
  X(option_menu)                                                                      \
  X(bottom_bar_popup)                                                                 \
  X(top_bar_drop_downs) /* the two drop-down flags */                                 \
  X(chef_panel)         /* close and stamp */                                         \
  X(interior_panel)     /* hide */                                                    \
  X(performance_panel)                                                                \
  X(game_option_ex)                                                                   \
  X(customer_panel)        /* close and stamp */                                      \
  X(food_menu_interface)   /* page buttons, sub-page, sub-panels, close and stamp */  \
  X(recipe_menu_interface) /* close and reset, unless opened for a cooking contest */ \
  X(beverage_panel)                                                                   \
  X(chef_assignment_panel)                                                            \
  X(cook_cont_reg_panel)                                                              \
  X(game_option_menu)                                                                 \
  X(mini_map)                                                                         \
  X(restaurant_panel)           /* hide */                                            \
  X(restaurant_panel_city_mode) /* when open: its whole-city mode */                  \
  X(adventure_panel)            /* close, and close its detail */                     \
  X(report_panel)               /* when it or one of its four pages is visible */     \
  X(building_restaurant_panels) /* the first visible of the four: close and stamp */  \
  X(building_location_pick)     /* cancel the building detail panel's pending pick */ \
  X(upgrade_exterior_panel)                                                           \
  X(message_panel)                                                                    \
  X(item_detail_panel) /* close and stamp */                                          \
  X(perf_detail_panel)                                                                \
  X(close_firm_panel)                                                                 \
  X(tips_panel)                                                                       \
  X(offer_favor_food_panel)                                                           \
  X(top_bar_third_flag) /* the third drop-down flag and one button */                 \
  X(popup_windows)      /* the open flags of both pop-up windows */                   \
  X(customer_dialog_panel)                                                            \
  X(customer_dialog_select_chef_panel)                                                \
  X(buy_ingredients_panel)                                                            \
  X(recipe_menu_contest) /* the recipe book opened for a cooking contest */

enum class CityPanelClose : u8 {
#define KV_CITY_PANEL_CLOSE_ENUM(name) name,
  KV_CITY_PANEL_CLOSE(KV_CITY_PANEL_CLOSE_ENUM)
#undef KV_CITY_PANEL_CLOSE_ENUM
      count
};

// The panels of the game screen the city view draws, in the order of its
// first pass, then those only its later passes reach.
#define KV_CITY_SCREEN_PANELS(X)              \
  X(main_menu)                                \
  X(select_campaign_panel)                    \
  X(sand_box_panel)                           \
  X(credits_screen)                           \
  X(mini_map)                                 \
  X(option_menu)                              \
  X(top_menu_bar)                             \
  X(bot_menu_bar)                             \
  X(chef_panel)                               \
  X(customer_panel)                           \
  X(performance_panel)                        \
  X(interior_panel)                           \
  X(win_lose_screen)                          \
  X(recipe_menu_interface)                    \
  X(food_menu_interface)                      \
  X(restaurant_panel)                         \
  X(adventure_panel)                          \
  X(end_of_month_report)                      \
  X(recipe_research_report)                   \
  X(close_firm_panel)                         \
  X(tips_panel)                               \
  X(game_option_ex)                           \
  X(cook_cont_reg_panel)                      \
  X(report_panel)                             \
  X(report_management_panel)                  \
  X(report_list_panel)                        \
  X(report_report_panel)                      \
  X(report_goal_panel)                        \
  X(building_resturant_rename_panel)          \
  X(building_resturant_building_detail_panel) \
  X(building_resturant_independent_panel)     \
  X(building_resturant_franchise_panel)       \
  X(upgrade_exterior_panel)                   \
  X(message_panel)                            \
  X(item_detail_panel)                        \
  X(perf_detail_panel)                        \
  X(buy_ingredients_panel)                    \
  X(offer_favor_food_panel)                   \
  X(customer_dialog_panel)                    \
  X(demo_screen)                              \
  X(beverage_panel)                           \
  X(chef_assignment_panel)                    \
  X(customer_dialog_select_chef_panel)        \
  X(game_option_menu)                         \
  X(rt_popup_window)                          \
  X(rt_popup_window2)                         \
  X(tutorial_panel)

enum class CityScreenPanel : u8 {
#define KV_CITY_SCREEN_PANEL_ENUM(name) name,
  KV_CITY_SCREEN_PANELS(KV_CITY_SCREEN_PANEL_ENUM)
#undef KV_CITY_SCREEN_PANEL_ENUM
      count
};

// What of a panel a drawing step draws.
enum class PanelStage : u8 {
  draw,         // its own draw
  overlay,      // its (first) overlay
  overlay2,     // a second overlay
  overlay3,     // a third overlay
  popup,        // its pop-up window
  popup2,       // a second pop-up window
  preview,      // its 3D preview in its own small view
  preview2,     // a second 3D preview
  drop_down,    // the top bar's drop-down overlay
  top_overlay,  // the top bar's top overlay
};
