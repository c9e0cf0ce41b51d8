// Panel actor lists over real actors: definitions made in memory or
// loaded from model files, deletions seen through the actors' release
// callback, and a listed model drawn by a 2D view on the headless device.
#include "actor_fixture.h"
#include "scene/view_2d.h"
#include "ui/panel_actor_list.h"

namespace {

class ActorLists : public ModelActorSuite {};

}  // namespace

TEST_F(ActorLists, SlotsStayAndFreedOnesAreReused) {
  PanelActorList list;
  list.init();
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(list.add(cup()), i);
    watch(list[i]);
  }
  Actor* second = list[2];
  EXPECT_EQ(second->def, cup());
  EXPECT_EQ(second->anim_def, nullptr);
  EXPECT_EQ(second->def_mode, Actor::kSharedDef);  // the list's owner keeps the definition
  ASSERT_NE(second->plane, nullptr);               // initialised: its own copy of the model's mesh
  EXPECT_NE(second->plane, cup()->model->main);
  EXPECT_EQ(list[4]->list_slot, 4);
  list.remove(3);
  EXPECT_EQ(events, (std::vector<std::string>{"delete 3"}));
  for (i32 slot : {0, 3, 6, -1}) {
    EXPECT_EQ(list[slot], nullptr) << slot;
    EXPECT_TRUE(list.is_deleted(slot)) << slot;
  }
  EXPECT_FALSE(list.is_deleted(5));
  EXPECT_EQ(list.add(cup()), 3);
  EXPECT_EQ(list[3]->list_slot, 3);
  EXPECT_EQ(list.size(), 5);

  // An empty slot removed again is not handed out twice.
  list.remove(2);
  list.remove(2);
  list.remove(40);
  EXPECT_EQ(list.add(cup()), 2);
  EXPECT_EQ(list.add(cup()), 6);
  // An empty definition still gives an actor, without a mesh.
  ActorDef empty;
  EXPECT_EQ(list.add(&empty), 7);
  EXPECT_EQ(list[7]->plane, nullptr);
  list.clear();
}

TEST_F(ActorLists, ClearDeletesOnlyLiveActorsLastFirst) {
  {
    PanelActorList list;
    ActorDef empty;  // no mesh: nothing reaches the device, the callbacks still run
    for (int i = 1; i <= 4; ++i) watch(list[list.add(&empty)]);
    list.remove(2);
    events.clear();
    list.render_all(nullptr, 2);
    list.update_all();
    EXPECT_EQ(events, (std::vector<std::string>{"render 4 2", "render 3 2", "render 1 2"}));
    events.clear();
    list.clear();
    EXPECT_EQ(events, (std::vector<std::string>{"delete 4", "delete 3", "delete 1"}));
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.add(&empty), 1);  // freed slots are forgotten
    watch(list[1]);
    events.clear();
  }
  // The destructor clears.
  EXPECT_EQ(events, (std::vector<std::string>{"delete 1"}));
}

TEST_F(ActorLists, AListedModelShowsInThePanelView) {
  View2D view;
  ASSERT_TRUE(view.init());
  ASSERT_TRUE(view.can_render());
  clear_screen(0xFF000000u);
  kvtest::write_file("MODEL/PLATE.SMO", quad_model(40));
  auto* plate = load_def("PLATE");
  // The view has no lights: the preview model draws with the interface's
  // untextured material, which shows its white vertex colour.
  PlaneMaterial& m = plate->model->main->materials[0];
  m.effect = View2D::kBlendAlpha;
  m.shade_mode = View2D::kEffect2D;
  m.pass = 2;
  {
    PanelActorList list;
    const i32 slot = list.add(plate);
    Actor* a = list[slot];
    ASSERT_EQ(view.put_actor(300, 200, 0, &a, 0, 0, 0, 1), 1);
    view.render();
    const std::vector<u32> s = screen();
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (s[size_t(y) * 640 + size_t(x)] != 0) (x >= 300 && x < 340 && y >= 200 && y < 240 ? inside : outside)++;
    EXPECT_EQ(inside, 40 * 40);
    EXPECT_EQ(outside, 0);
  }
  delete plate;
  view.deinit();
}
