#pragma once
// The developer editor's commands: each is called by a menu button with the
// pressed button, whose tag (and second tag) say what to work on. Nothing
// in the game builds a menu, so nothing calls them there.
#include "platform/types.h"

class CityEditButton;

// ---- the city side ----
void edit_terrain_from_bmp(CityEditButton* b);
void edit_new_city(CityEditButton* b);
void edit_load_city_file(CityEditButton* b);
void edit_save_city_file(CityEditButton* b);
void edit_camera_overview(CityEditButton* b);
void edit_camera_reset(CityEditButton* b);
void edit_choose_decor_model(CityEditButton* b);
void edit_decor_rotation(CityEditButton* b);
void edit_decor_height(CityEditButton* b);
void edit_delete_all_decor(CityEditButton* b);
void edit_decor_texture(CityEditButton* b);
void edit_shadow_chooser(CityEditButton* b);
i32 edit_shadow_pick_city(i32 pass, i32 entry);
i32 edit_shadow_pick_place(i32 pass, i32 entry);
void edit_shadow_width(CityEditButton* b);
void edit_shadow_height(CityEditButton* b);
void edit_clear_shadow(CityEditButton* b);
void edit_replace_decor_model(CityEditButton* b);
// Tag below 3 the city, else the place; a positive odd tag asks for the
// file, any other takes the next free automatic name.
void edit_merge_decor(CityEditButton* b);
void edit_delete_selected_decor(CityEditButton* b);
void edit_deselect_decor(CityEditButton* b);
void edit_delete_marked_boxes(CityEditButton* b);
void edit_delete_all_boxes(CityEditButton* b);
void edit_emitter_type(CityEditButton* b);
void edit_emitter_weight(CityEditButton* b);
void edit_toggle_actor_classes(CityEditButton* b);
void edit_new_boundary_plane(CityEditButton* b);
void edit_delete_boundary_plane(CityEditButton* b);
void edit_city_light_value(CityEditButton* b);
void edit_city_light_colour(CityEditButton* b);
void edit_place_mode(CityEditButton* b);
void edit_nothing_1(CityEditButton* b);
void edit_nothing_2(CityEditButton* b);
void edit_nothing_3(CityEditButton* b);
void edit_nothing_4(CityEditButton* b);

// ---- the place side ----
void edit_choose_item(CityEditButton* b);
void edit_choose_item_set(CityEditButton* b);
void edit_choose_unique_model(CityEditButton* b);
void edit_choose_head_body_model(CityEditButton* b);
void edit_resize_floor(CityEditButton* b);
void edit_clear_floor_map(CityEditButton* b);
void edit_save_floor_map(CityEditButton* b);
void edit_new_floor(CityEditButton* b);
void edit_light_type(CityEditButton* b);
void edit_delete_place_light(CityEditButton* b);
void edit_delete_all_place_lights(CityEditButton* b);
void edit_place_light_value(CityEditButton* b);
void edit_place_light_colour(CityEditButton* b);
void edit_load_place_script(CityEditButton* b);
void edit_save_scene_script(CityEditButton* b);
void edit_assign_unit_script(CityEditButton* b);
void edit_unit_name(CityEditButton* b);
void edit_mode_19(CityEditButton* b);
void edit_mode_20(CityEditButton* b);
void edit_set_mode_byte_4(CityEditButton* b);
void edit_set_mode_byte_3(CityEditButton* b);
void edit_clear_mode_byte_2(CityEditButton* b);
void edit_select_all_curve_points(CityEditButton* b);
void edit_deselect_curve_points(CityEditButton* b);
void edit_invert_curve_points(CityEditButton* b);
void edit_delete_selected_curves(CityEditButton* b);
void edit_reverse_curves(CityEditButton* b);
void edit_smooth_curve_joins(CityEditButton* b);
void edit_delete_all_curves(CityEditButton* b);
void edit_save_camera_script(CityEditButton* b);
void edit_flip_place_camera(CityEditButton* b);
