// The tools of view modes 10 to 25 (the developer city editor) as the
// input step calls them. None acts yet: the editor's tools replace these.
// The furniture and room tools of modes 2 to 9 live in
// city_view_item_*.cpp and city_view_room_*.cpp.

#include "view/city_view.h"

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
