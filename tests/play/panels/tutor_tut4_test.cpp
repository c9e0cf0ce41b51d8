#include "play/panels/tutor_steps_fixture.h"
#include "world/firm/room.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "game/tables/recipe_res.h"
#include <cstdio>
namespace {
class Tutorial4Test : public tutorsteps::TutorStepsTest {
 protected:
  Tutorial4Test() : TutorStepsTest(4) {}
};
TEST_F(Tutorial4Test, Probe) {
  std::printf("steps %d floors %d view3d %p\n", tutorial.step_count(), pot->get_floor_count(), (void*)city_view.view3d);
  for (i32 s = 1; s <= pot->get_floor_count(); ++s) {
    const Floor* f = pot->get_floor(s);
    std::printf("storey %d no %d rooms %d items %d\n", s, f->floor_no, f->room_count(), f->item_count2());
    for (i32 i = 1; i <= f->room_count(); ++i) { const Room* r = room_array[f->get_room(i)]; std::printf("  room %d kind %d %d,%d-%d,%d\n", f->get_room(i), r->kind, r->x1, r->y1, r->x2, r->y2); }
    for (i32 i = 1; i <= f->item_count2(); ++i) { const Item* it = f->get_item(i); std::printf("  item c%d t%d id%d set%d\n", it->item_class, it->item_type, it->item_id, it->item_set); }
  }
  for (i32 i = 1; i <= pot->unit_count(); ++i) std::printf("unit %d type %d\n", pot->get_unit(i), unit_array[pot->get_unit(i)]->f.unit_type);
  std::printf("menu dishes %d bev %d; recipes %d crepesma %d\n", menu().dish_count(), menu().beverage_count(), recipe_array.size(), recipe_res.search("CREPESMA"));
  std::printf("floor shown %d open %d\n", city_view.get_floor() ? city_view.get_floor()->floor_no : -9, pot->open_state);
}
}
