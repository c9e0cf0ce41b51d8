// The two selection tools on Harbourton: a double click on The Copper Pot's
// upgrade model from the default camera enters its main storey and flies
// there; rivals are only flown to; places are entered through the place
// entry; inside a storey people and furniture open their panels and a
// press selects the room.
#include <cstring>

#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/scene_sector.h"
#include "support/test_support.h"
#include "view/city_input_fixture.h"
#include "view/place_entry.h"
#include "view/city_view_camera.h"
#include "view/view_owners.h"
#include "platform/math/mtk.h"
#include <algorithm>
#include <string>
#include <vector>
#include "world/city/building.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"
#include "world/firm/room.h"
#include "game/tables/item_res.h"
#include "game/tables/place_name_res.h"
#include "world/staff/unit_player.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

using viewtest::CityInputSuite;

class CitySelectTest : public CityInputSuite {
 protected:
  CitySelectTest() : CityInputSuite("city_select") {}
  void SetUp() override {
    CityInputSuite::SetUp();
    if (!entered()) return;
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 100000;
    city_view.enter();
    for (u16 o : city().firms)
      if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr) {
        if (std::strcmp(f->get_name(), "The Copper Pot") == 0)
          pot = f;
        else if (f->group_recno != 1 && !rival)
          rival = f;
      }
  }
  void TearDown() override {
    if (entered()) {
      city_view.leave(true, false);
      world_view3d.default_draw_distance = saved_draw_distance_;
    }
    CityInputSuite::TearDown();
  }
  // The screen point of the building's first upgrade actor, its actors
  // made by a frame's pre-render; false when it is off screen.
  bool upgrade_on_screen(Building& b, i32& sx, i32& sy) {
    city_view.pre_render_chain();
    for (u32 slot : b.link_actors)
      if (Actor* a = view_actor_list[i32(slot)]; a && a->plane) {
        BoundSphere s;
        a->get_bounding_sphere(s, 1);
        i32 vx = 0, vy = 0;
        if (world_view3d.project_point(s.center, &vx, &vy, nullptr) &&
            world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
          return true;
      }
    return false;
  }
  // The camera from the default camera, looking at the building.
  void look_at(const Building& b) {
    city_view.reset_camera(true);
    Camera3D c = city_view.installed_camera();
    c.x = b.x, c.y = b.y, c.dist = 1500;
    install(c);
  }

  Firm* pot = nullptr;
  Firm* rival = nullptr;
  float saved_draw_distance_ = 0;
};

TEST_F(CitySelectTest, DoubleClickOnTheCopperPotEntersItsMainStoreyAndFlies) {
  ASSERT_NE(pot, nullptr);
  city_view.reset_camera(true);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(upgrade_on_screen(*pot, sx, sy)) << "The Copper Pot's upgrade model is off the default camera";
  double_click(sx, sy);
  city_view.detect();
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  EXPECT_EQ(city_view.building, i16(pot->record_no));
  ASSERT_NE(city_view.get_floor(), nullptr);
  EXPECT_EQ(city_view.get_floor()->floor_no, pot->get_main_floor_index());
  // The flight: a move to the building's centre from the inside distance.
  ASSERT_TRUE(city_view.cam_man->is_moving());
  const Camera3D& to = city_view.cam_man->target_camera();
  EXPECT_NEAR(to.x, float(pot->tile_x + pot->last_tile_x() + 1) * 128, 1);
  EXPECT_NEAR(to.y, float(pot->tile_y + pot->last_tile_y() + 1) * 128, 1);
  EXPECT_FLOAT_EQ(to.dist, 600);
}

// W pressed while the camera still flies in on the first visit takes the
// walls off the storey's meshes, and W again puts them back.
TEST_F(CitySelectTest, TheWallsSwitchWhileTheCameraFliesIn) {
  ASSERT_NE(pot, nullptr);
  city_view.reset_camera(true);
  i32 sx = 0, sy = 0;
  ASSERT_TRUE(upgrade_on_screen(*pot, sx, sy));
  double_click(sx, sy);
  city_view.detect();
  ASSERT_NE(city_view.get_floor(), nullptr);
  auto triangles = [] {
    auto* s = static_cast<SceneSector*>(city_view.get_floor()->light_sectors[0]);
    return s && s->main_plane ? s->main_plane->triangle_count : -1;
  };
  city_view.pre_render_chain();
  const i32 walled = triangles();
  ASSERT_GT(walled, 0);
  ASSERT_TRUE(city_view.cam_man->is_moving());
  const u32 kW = 0x11;
  press_key(kW);
  city_view.pre_render_chain();
  EXPECT_EQ(city_view.wall_mode, 0);
  EXPECT_GT(triangles(), 0);  // the floor stays
  EXPECT_LT(triangles(), walled);
  press_key(kW);
  city_view.pre_render_chain();
  EXPECT_EQ(triangles(), walled);
}

// The sign's screen point after the camera looks at the pot, or a failure.
#define KV_SIGN_ON_SCREEN(sx, sy) \
  look_at(*pot);                  \
  ASSERT_TRUE(upgrade_on_screen(*pot, sx, sy))

TEST_F(CitySelectTest, RivalsAreOnlyFlownToAndTheShownBuildingOrASingleClickDoNothing) {
  ASSERT_NE(pot, nullptr);
  i32 sx = 0, sy = 0;
  KV_SIGN_ON_SCREEN(sx, sy);
  // A single press: nothing.
  mouse.x = sx, mouse.y = sy;
  event(input_kind::kLeftDown);
  city_view.detect();
  EXPECT_FALSE(city_view.cam_man->is_moving());
  // Another company's restaurant: flown to from outside, not entered.
  clear_input();
  pot->group_recno = 2;
  double_click(sx, sy);
  city_view.detect();
  pot->group_recno = 1;
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kCity);
  EXPECT_EQ(city_view.get_floor(), nullptr);
  ASSERT_TRUE(city_view.cam_man->is_moving());
  EXPECT_FLOAT_EQ(city_view.cam_man->target_camera().dist, 650 * 3);
  // The building whose inside is shown: nothing.
  KV_SIGN_ON_SCREEN(sx, sy);
  city_view.building = i16(pot->record_no);
  city_view.storey = i16(pot->get_floor(pot->get_main_floor_index())->floor_recno);
  clear_input();
  double_click(sx, sy);
  city_view.detect();
  EXPECT_FALSE(city_view.cam_man->is_moving());
}

// The place view as the city selection sees it: one place, every call kept.
class RecordingPlaceEntry final : public PlaceEntry {
 public:
  bool place_of(i32 building, PlaceEntryFacts& out) override {
    asked = building;
    if (!has_place) return false;
    out = facts;
    return true;
  }
  void enter_place(i32 floor) override { entered = floor; }
  void put_unit(i32 unit, i32 x, i32 y, i32 dir, const char* name) override {
    put = {unit, x, y, dir};
    put_name = name;
  }
  bool has_place = false;
  PlaceEntryFacts facts;
  i32 asked = 0, entered = 0;
  std::vector<i32> put;
  std::string put_name;
};

class CitySelectPlaceTest : public CitySelectTest {
 protected:
  void TearDown() override {
    if (entered()) {
      if (pot) pot->type_word = saved_type_;
      if (chef) unit_array.del(chef);
      register_unit_class(kUnitChef, nullptr);
      city_view.walk = ContestWalk{};
    }
    CitySelectTest::TearDown();
  }
  // The pot's sign stands for a place building: a double click on it.
  void double_click_place() {
    i32 sx = 0, sy = 0;
    look_at(*pot);
    ASSERT_TRUE(upgrade_on_screen(*pot, sx, sy));
    saved_type_ = pot->type_word;
    pot->type_word = kOwnerPlaceBuilding;
    clear_input();
    double_click(sx, sy);
    city_view.detect();
    pot->type_word = saved_type_;
  }
  RecordingPlaceEntry places;
  SeamSwap<PlaceEntry> places_swap{place_entry, install_place_entry, places};
  i32 chef = 0;
  i32 saved_type_ = 0;
};

TEST_F(CitySelectPlaceTest, APlaceBuildingWithoutAPlaceOrClosedDoesNothing) {
  ASSERT_NE(pot, nullptr);
  double_click_place();
  EXPECT_EQ(places.asked, pot->record_no);
  EXPECT_EQ(city_view.walk.contest_building, pot->record_no);  // kept as the place being entered
  EXPECT_EQ(city_view.walk.arrival, 1);
  EXPECT_FALSE(city_view.cam_man->is_moving());
  places.has_place = true;
  places.facts.city = record;
  places.facts.open = false;
  double_click_place();
  EXPECT_EQ(city_view.walk.arrival, 1);
  places.facts.open = true;
  input.shown.insert(CityScreenPanel::cook_cont_reg_panel);
  double_click_place();
  EXPECT_EQ(city_view.walk.arrival, 1);
  EXPECT_EQ(places.entered, 0);
}

TEST_F(CitySelectPlaceTest, AnOpenPlaceIsEnteredWithThePlayersChefAtItsNamedCell) {
  ASSERT_NE(pot, nullptr);
  ASSERT_GE(place_name_res.count(), 1);
  register_chef_class();
  chef = unit_array.add(kUnitChef);
  ASSERT_GT(chef, 0);
  unit_array[chef]->as_chef()->c.main_character = 1;
  places.has_place = true;
  places.facts = {record, true, 77, false, 0, 1};
  sys.last_ms = 4242;
  double_click_place();
  EXPECT_EQ(city_view.walk.arrival, 0);
  EXPECT_EQ(city_view.walk.approach_asked, 1);
  EXPECT_EQ(city_view.walk.approach_ms, 4242u);
  EXPECT_TRUE(city_view.cam_man->is_moving());
  EXPECT_EQ(places.entered, 77);
  EXPECT_TRUE(std::count(input.calls.begin(), input.calls.end(),
                         viewtest::InputPanels::Call{CityPanelOp::buy_ingredients_set_buyer, chef, 0}));
  const PlaceName& n = place_name_res[1];
  EXPECT_EQ(places.put, (std::vector<i32>{chef, n.number1, n.number2, n.number3}));
  // While the camera flies in, the panels after the first ones and the
  // tool get nothing.
  input.forget();
  city_view.detect();
  EXPECT_TRUE(input.was_offered(CityScreenPanel::food_menu_interface));
  EXPECT_FALSE(input.was_offered(CityScreenPanel::bot_menu_bar));

  // Kept out: entered without the chef; with a script: the registration waits.
  city_view.walk = ContestWalk{};
  places.put.clear();
  places.facts.chef_exclusion = 1;
  double_click_place();
  EXPECT_EQ(places.entered, 77);
  EXPECT_TRUE(places.put.empty());
  city_view.walk = ContestWalk{};
  places.entered = 0;
  places.facts.has_script = true;
  double_click_place();
  EXPECT_EQ(city_view.walk.approach_asked, 0);
  EXPECT_EQ(city_view.walk.registration_waiting, 1);
  EXPECT_EQ(places.entered, 0);
}

// Inside the Copper Pot: the sign's actor stands for people and furniture.
class InteriorSelectTest : public CitySelectTest {
 protected:
  void SetUp() override {
    CitySelectTest::SetUp();
    if (!entered() || !pot) return;
    i32 sx = 0, sy = 0;
    look_at(*pot);
    if (!upgrade_on_screen(*pot, sx, sy)) return;
    sign_x = sx, sign_y = sy;
    // People fade by the view's person distances.
    for (float& d : world_view3d.person_draw_distances) d = 100000;
    sign = view_actor_list[i32(pot->link_actors[0])];
    saved_owner_ = sign->owner;
    city_view.building = i16(pot->record_no);
    city_view.storey = i16(pot->get_floor(pot->get_main_floor_index())->floor_recno);
    city_view.mode = ViewMode(ViewMode::kSelectInterior);
  }
  void TearDown() override {
    if (sign) sign->owner = saved_owner_;
    for (float& d : world_view3d.person_draw_distances) d = 0;
    if (entered()) {
      for (i32 u : units) unit_array.del(u);
      for (i32 i : items) item_array.del_item(i);
      for (i32 t : {kUnitCustomer, kUnitChef, kUnitServer, kUnitPlayer1}) register_unit_class(t, nullptr);
    }
    CitySelectTest::TearDown();
  }
  // A double click on the sign with `owner` behind it.
  void double_click_on(WorldObject& owner, i32 type) {
    owner.type_word = type;
    sign->owner = &owner;
    input.forget();
    clear_input();
    double_click(sign_x, sign_y);
    city_view.detect();
    sign->owner = saved_owner_;
  }
  i32 add_unit(i32 type) {
    const i32 u = unit_array.add(type);
    units.push_back(u);
    return u;
  }
  Item* add_item(const char* name) {
    const i16 id = item_res.search_item(name);
    if (id <= 0) return nullptr;
    Item tpl;
    tpl.init(id, 0, 1, 1);
    const i32 r = item_array.create_item(tpl);
    items.push_back(r);
    return item_array[r];
  }
  Actor* sign = nullptr;
  i32 sign_x = 0, sign_y = 0;
  std::vector<i32> units, items;

 private:
  ActorOwner* saved_owner_ = nullptr;
};

TEST_F(InteriorSelectTest, PeopleOpenTheirPanels) {
  ASSERT_NE(sign, nullptr);
  register_customer_class();
  register_chef_class();
  register_server_class();
  register_player_class();
  using Op = CityPanelOp;
  // A customer, the last of the panel's list.
  const i32 guest = add_unit(kUnitCustomer);
  input.customers = {guest + 100, guest};
  double_click_on(*unit_array[guest], kOwnerUnit);
  EXPECT_EQ(input.ops(),
            (std::vector<Op>{Op::customer_choose, Op::customer_set_entry, Op::customer_open_single,
                             Op::customer_load_bitmaps, Op::customer_prepare_preview, Op::customer_set_open}));
  EXPECT_EQ(input.calls[1].a, 2);
  EXPECT_FALSE(input.closed.empty());  // the other panels closed first
  // A customer the list does not hold keeps the entry.
  input.customers.clear();
  double_click_on(*unit_array[guest], kOwnerUnit);
  EXPECT_FALSE(input.called(Op::customer_set_entry));
  // A chef through its head: the chef tab; a waiter: the staff tab.
  const i32 cook = add_unit(kUnitChef);
  Unit& c = *unit_array[cook];
  c.head_link.holder = u32(cook);
  double_click_on(c.head_link, kOwnerUnitHead);
  EXPECT_TRUE(std::count(input.calls.begin(), input.calls.end(), viewtest::InputPanels::Call{Op::chef_set_tab, 0, 0}));
  EXPECT_TRUE(
      std::count(input.calls.begin(), input.calls.end(), viewtest::InputPanels::Call{Op::chef_choose_chef, cook, 0}));
  const i32 waiter = add_unit(kUnitServer);
  double_click_on(*unit_array[waiter], kOwnerUnit);
  EXPECT_TRUE(std::count(input.calls.begin(), input.calls.end(), viewtest::InputPanels::Call{Op::chef_set_tab, 2, 0}));
  EXPECT_TRUE(std::count(input.calls.begin(), input.calls.end(),
                         viewtest::InputPanels::Call{Op::chef_choose_staff, waiter, 0}));
  EXPECT_TRUE(
      std::count(input.calls.begin(), input.calls.end(), viewtest::InputPanels::Call{Op::chef_set_selected, 2, 0}));
  // The avatar opens nothing.
  const i32 avatar = add_unit(kUnitPlayer1);
  double_click_on(*unit_array[avatar], kOwnerUnit);
  EXPECT_TRUE(input.calls.empty());
}

TEST_F(InteriorSelectTest, FurnitureOpensItsDetailPageOrNothing) {
  ASSERT_NE(sign, nullptr);
  using Op = CityPanelOp;
  struct Case {
    const char* item;
    Op op;  // count: nothing opens
    i32 page;
  };
  const Case cases[] = {
      {"CHAIR1", Op::item_detail_open, 1},
      {"TABLE1", Op::item_detail_open, 1},
      {"STOVE1", Op::item_detail_open, 3},
      {"STAGE1", Op::perf_detail_open, 0},
      {"MARKER1", Op::count, 0},  // its type has no detail page
      {"PLATE1", Op::count, 0},
  };
  for (const Case& c : cases) {
    Item* item = add_item(c.item);
    ASSERT_NE(item, nullptr) << c.item;
    double_click_on(*item, kOwnerItem);
    if (c.op == Op::count) {
      EXPECT_TRUE(input.calls.empty()) << c.item;
      continue;
    }
    ASSERT_EQ(input.calls.size(), 1u) << c.item;
    EXPECT_EQ(input.calls[0].op, c.op) << c.item;
    const i32 expected_record = item->item_recno;
    EXPECT_EQ(c.op == Op::perf_detail_open ? input.calls[0].a : input.calls[0].b, expected_record) << c.item;
    if (c.op == Op::item_detail_open) {
      EXPECT_EQ(input.calls[0].a, c.page) << c.item;
    }
  }
  // Tableware at a chair opens the chair; a prop its stage, through the
  // prop's effect; an item on its way out nothing.
  Item* chair = add_item("CHAIR1");
  Item* plate = add_item("PLATE1");
  ASSERT_TRUE(chair && plate && plate->as_tableware());
  plate->as_tableware()->place = chair->item_recno;
  double_click_on(*plate, kOwnerItem);
  ASSERT_EQ(input.calls.size(), 1u);
  EXPECT_EQ(input.calls[0].b, chair->item_recno);
  Item* stage = add_item("STAGE1");
  Item* prop = add_item("MICSTAND1");
  ASSERT_TRUE(stage && prop);
  if (ItemStageProp* p = prop->as_stage_prop()) {
    p->stage = stage->item_recno;
    prop->emitter_link.holder = u32(prop->item_recno);
    double_click_on(prop->emitter_link, kOwnerItemEmitter);
    ASSERT_EQ(input.calls.size(), 1u);
    EXPECT_EQ(input.calls[0], (viewtest::InputPanels::Call{Op::perf_detail_open, stage->item_recno, 0}));
  }
  chair->flags |= Item::kRemoving;
  double_click_on(*chair, kOwnerItem);
  EXPECT_TRUE(input.calls.empty());
  chair->flags &= u8(~Item::kRemoving);
}

TEST_F(InteriorSelectTest, APressSelectsTheRoomUnderItBordersIncluded) {
  Floor* s = city_view.get_floor();
  ASSERT_NE(s, nullptr);
  const u16 made = s->add_room(1, 3, 3, 7, 6);
  ASSERT_GT(made, 0);
  ASSERT_EQ(s->get_room(s->room_count()), made);
  const Room& r = *room_array[made];
  // Straight down over the room's border cell (x1, y1).
  auto press_over_cell = [&](i32 cx, i32 cy) {
    D3DVECTOR p{float(cx) * 16 + 8, float(cy) * 16 + 8, 0};
    point_transform(p, pot->placement);
    Camera3D c = city_view.installed_camera();
    c.x = p.x, c.y = p.y, c.z = storey_height(*s), c.v_dir = 1.5f, c.dist = 400;
    install(c);
    clear_input();
    mouse.x = (screen_layout.view_x1 + screen_layout.view_x2) / 2;
    mouse.y = (screen_layout.view_y1 + screen_layout.view_y2) / 2;
    event(input_kind::kLeftDown);
    city_view.detect();
  };
  city_view.select_room(0);
  press_over_cell(r.x1, r.y1);
  EXPECT_EQ(city_view.room, i16(s->get_room(s->room_count())));
  // Off every room (the storey's corner is wall, in no room): no room.
  bool free_cell = false;
  for (i32 i = 1; i <= s->room_count(); ++i) {
    const Room& q = *room_array[s->get_room(i)];
    if (q.x1 <= 0 && 0 <= q.x2 && q.y1 <= 0 && 0 <= q.y2) free_cell = true;
  }
  if (!free_cell) {
    press_over_cell(0, 0);
    EXPECT_EQ(city_view.room, 0);
  }
}

}  // namespace
