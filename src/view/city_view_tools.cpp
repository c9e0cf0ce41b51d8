// The tools of view modes 2 to 9 (furniture and rooms) as the input step
// calls them. None acts yet: the furniture and room tools replace these.
// The developer editor's modes 10 to 25 are in city_view_editor.cpp.

#include "view/city_view.h"

i32 CityView::mode_place_item() { return 0; }
void CityView::mode_remove_item() {}
void CityView::mode_move_item() {}
i32 CityView::mode_place_item_set() { return 0; }
void CityView::mode_idle() {}
void CityView::mode_create_room() {}
void CityView::mode_delete_room() {}
void CityView::mode_adjust_room() {}
