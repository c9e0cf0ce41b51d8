// The tools of view modes 2 to 9 (furniture and rooms) and 10 to 25 (the
// developer city editor) as the input step calls them. None acts yet: the
// furniture and room tools and the editor's tools replace these.

#include "view/city_view.h"

i32 CityView::mode_place_item() { return 0; }
void CityView::mode_remove_item() {}
void CityView::mode_move_item() {}
i32 CityView::mode_place_item_set() { return 0; }
void CityView::mode_idle() {}
void CityView::mode_create_room() {}
void CityView::mode_delete_room() {}
void CityView::mode_adjust_room() {}

void CityView::mode_editor_idle() {}
void CityView::mode_place_decor() {}
void CityView::mode_delete_decor() {}
void CityView::mode_select_decor() {}
void CityView::mode_create_city_box() {}
void CityView::mode_select_city_box() {}
void CityView::mode_edit_walker_emitters() {}
void CityView::mode_select_walker_emitters() {}
void CityView::mode_select_boundary_plane() {}
void CityView::mode_show_lights() {}
void CityView::mode_show_normals() {}
