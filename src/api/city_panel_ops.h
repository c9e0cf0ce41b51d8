#pragma once
// What the city view's input, hotkeys and selection modes ask of the panels
// through PanelsApi: the states they read (one question each, some with an
// argument) and the operations they call (up to two arguments each).
#include "platform/types.h"

// A panel's state. Flags answer 0 or 1.
#define KV_CITY_PANEL_QUERIES(X)                                              \
  X(top_bar_modal_open) /* both open flags of the top bar's sub-panel */      \
  X(end_month_held)     /* the end-of-month report's hold flag */             \
  X(bot_bar_storey_up)  /* the bottom bar's storey buttons are enabled */     \
  X(bot_bar_storey_down)                                                      \
  X(game_option_menu_page) /* 0 load, 1 save */                               \
  X(report_page)           /* the report window's page: 2 reports, 3 goals */ \
  X(goal_view)             /* the goals page's view selector */               \
  X(report_kind)           /* the reports page: kind 0 to 5 */                \
  X(report_entry)          /* its selected entry */                           \
  X(report_entry_kept)     /* the entry kept for the kinds other than 4 */    \
  X(report_entry_kept_4)   /* the entry kept for kind 4 */                    \
  X(customer_list_count)   /* the customer panel's list */                    \
  X(customer_list_entry)   /* the unit record of entry arg (1-based) */       \
  X(pop_up_open)           /* a window that keeps the keys is up */

enum class CityPanelQuery : u8 {
#define KV_CITY_PANEL_QUERY_ENUM(name) name,
  KV_CITY_PANEL_QUERIES(KV_CITY_PANEL_QUERY_ENUM)
#undef KV_CITY_PANEL_QUERY_ENUM
      count
};

// A panel's operation; the arguments a and b where one is named.
#define KV_CITY_PANEL_OPS(X)                                                          \
  X(top_bar_next_firm)                                                                \
  X(top_bar_prev_firm)                                                                \
  X(game_option_ex_close)                                                             \
  X(game_option_ex_open) /* a: the page */                                            \
  X(game_option_menu_close)                                                           \
  X(game_option_menu_restore)  /* its settings snapshot written back */               \
  X(game_option_menu_set_page) /* a: 0 load, 1 save */                                \
  X(game_option_menu_show)                                                            \
  X(option_menu_load_bitmaps)                                                         \
  X(option_menu_show) /* pauses the game clock */                                     \
  X(option_menu_hide) /* resumes it */                                                \
  X(mini_map_hide)                                                                    \
  X(mini_map_open_city_map)                                                           \
  X(mini_map_show)                                                                    \
  X(adventure_close) /* and its detail */                                             \
  X(adventure_set_open)                                                               \
  X(adventure_open)                                                                   \
  X(report_close)                                                                     \
  X(report_build_firm_list)                                                           \
  X(report_set_page) /* a: the page */                                                \
  X(report_clear_byte)                                                                \
  X(report_open)                                                                      \
  X(goal_scroll_to_latest)                                                            \
  X(goal_set_view)   /* a: the view selector */                                       \
  X(report_set_kind) /* a: the reports page's kind */                                 \
  X(report_clear_page_byte)                                                           \
  X(report_set_entry)    /* a: its selected entry */                                  \
  X(report_keep_entry)   /* a: kept for the kinds other than 4 */                     \
  X(report_keep_entry_4) /* a: kept for kind 4 */                                     \
  X(report_build_sections)                                                            \
  X(report_build_graph_section)                                                       \
  X(recipe_close)                                                                     \
  X(recipe_reset)                                                                     \
  X(recipe_open_for_selected_firm)                                                    \
  X(recipe_set_open)                                                                  \
  X(recipe_select)         /* a: the recipe (a `recipe_array` record) */              \
  X(bot_bar_recipe_button) /* a: 1 pressed, 0 released */                             \
  X(food_menu_hide_page_buttons)                                                      \
  X(food_menu_close_sub_panels)                                                       \
  X(food_menu_close)                                                                  \
  X(food_menu_clear_sub_page)                                                         \
  X(food_menu_stamp) /* its closing time */                                           \
  X(food_menu_open)                                                                   \
  X(food_menu_set_open)                                                               \
  X(bot_bar_food_menu_button) /* a: 1 pressed, 0 released */                          \
  X(restaurant_panel_hide)                                                            \
  X(restaurant_panel_set_mode) /* a: 0 the whole city, 1 one restaurant */            \
  X(restaurant_panel_enable_switch)                                                   \
  X(restaurant_panel_set_city)  /* a: the city record */                              \
  X(restaurant_panel_set_entry) /* a: the restaurant's position in the city's list */ \
  X(restaurant_panel_open)                                                            \
  X(restaurant_panel_show)                                                            \
  X(bot_bar_staff_button) /* a: 1 pressed, 0 released */                              \
  X(chef_select_staff)                                                                \
  X(chef_open)                                                                        \
  X(chef_close)                                                                       \
  X(chef_stamp)                                                                       \
  X(chef_set_tab)         /* a: 0 chefs, 2 other staff (and its two tab buttons) */   \
  X(chef_choose_chef)     /* a: unit record */                                        \
  X(chef_set_chef_index)  /* a: its position in the restaurant's unit list */         \
  X(chef_choose_staff)    /* a: unit record */                                        \
  X(chef_set_staff_index) /* a: its position in the restaurant's unit list */         \
  X(chef_build_preview)                                                               \
  X(chef_set_selected) /* a: 0 the chef flags, 2 the staff flags */                   \
  X(customer_close)                                                                   \
  X(customer_stamp)                                                                   \
  X(customer_load_bitmaps)                                                            \
  X(customer_set_open)                                                                \
  X(customer_open_with_list)                                                          \
  X(customer_choose)           /* a: unit record */                                   \
  X(customer_set_entry)        /* a: the list entry */                                \
  X(customer_open_single)      /* mode 2, the button list mode 1 disables enabled */  \
  X(customer_prepare_preview)  /* list ranges, preview light and preview model */     \
  X(item_detail_open)          /* a: page 1 to 3, b: item record */                   \
  X(perf_detail_open)          /* a: item record */                                   \
  X(buy_ingredients_set_buyer) /* a: unit record */                                   \
  X(upgrade_exterior_toggle_list_flag)                                                \
  X(upgrade_exterior_set_list_pos) /* a: the list position */                         \
  X(upgrade_exterior_rebuild_list)                                                    \
  X(interior_open) /* a: the selected room's kind, -2 none; reopens when it differs */

enum class CityPanelOp : u8 {
#define KV_CITY_PANEL_OP_ENUM(name) name,
  KV_CITY_PANEL_OPS(KV_CITY_PANEL_OP_ENUM)
#undef KV_CITY_PANEL_OP_ENUM
      count
};

// How a panel is offered the frame's input: its own input step, or the
// top bar's modal sub-panel.
enum class PanelInput : u8 { panel, sub_panel };
