// Places on the demo data: their set-up and family, the script's life,
// clearing for a fresh start, the stage's walking height and the saved form
// through the storey section.
#include <string>

#include "lib/model_source.h"
#include "lib/model_writer.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "support/test_support.h"
#include "view/place_fixture.h"
#include "world/city/decor.h"
#include "world/firm/item.h"

namespace {

using placetest::PlaceSuite;

class PlaceTest : public PlaceSuite {
 protected:
  PlaceTest() : PlaceSuite("place") {}
  // The demo arena's inside at the middle of a 60 x 60 place.
  u32 add_demo_arena(float x = 480, float y = 480) {
    return place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA\\", "cooking_arena", Vector3(x, y, 0), 0);
  }
};

TEST_F(PlaceTest, InitMakesAPlaceStoreyWithItsSceneAreasContestAndFamily) {
  Place& p = new_place(20, 12);
  EXPECT_EQ(p.floor_kind, Floor::kFloorPlace);
  EXPECT_EQ(p.as_place(), &p);
  EXPECT_EQ(p.cell_code(0, 0), StoreyGrid::WALL_CAN_SHARE);
  EXPECT_EQ(p.cell_code(19, 11), StoreyGrid::WALL_CAN_SHARE);
  EXPECT_EQ(p.cell_code(5, 5), StoreyGrid::OPEN);
  ASSERT_EQ(Place::max_area, 8);  // PLACE maxArea of the demo constants
  EXPECT_EQ(p.areas.size(), 8u);
  EXPECT_EQ(contests.floors[p.cook_cont], p.floor_recno);
  ASSERT_NE(p.scene, nullptr);
  EXPECT_EQ(p.scene->get_sector_count(), 1);
  ASSERT_EQ(p.scene->get_light_count(), 1);
  const Light3D& light = *p.scene->get_light(0);
  EXPECT_EQ(light.type, Light3D::kDirectional);
  EXPECT_FLOAT_EQ(light.intensity, 0.5f);
  EXPECT_FLOAT_EQ(light.yaw, 2.3561945f);
  EXPECT_FLOAT_EQ(light.pitch, 0.17453292f);
  EXPECT_TRUE(light.is_enabled());

  Place* sub = p.create_subplace(50, 50);
  EXPECT_EQ(sub->parent, p.floor_recno);
  EXPECT_EQ(sub->building, p.building);
  EXPECT_EQ(sub->width(), 50);
  ASSERT_EQ(p.subplace_count(), 1);
  EXPECT_EQ(p.get_subplace(1), sub);
  EXPECT_EQ(sub->get_parent(), &p);
  EXPECT_EQ(p.get_parent(), nullptr);
  // The parent's release takes its contest but not its sub-place.
  const i32 contest = p.cook_cont;
  const u16 sub_recno = sub->floor_recno;
  floor_array.del(p.floor_recno);
  EXPECT_EQ(contests.deleted, std::vector<i32>{contest});
  EXPECT_NE(place_of_floor(sub_recno), nullptr);
  EXPECT_EQ(place_of_floor(sub_recno)->get_parent(), nullptr);
}

TEST_F(PlaceTest, TheScriptStartsOnItsFirstFrameAndRestartsOnANewName) {
  Place& p = new_place();
  kvtest::BoxRecorder boxes;
  p.process_script();  // no name: nothing runs and nothing is said
  EXPECT_TRUE(scripts.compiled.empty());
  EXPECT_TRUE(scripts.steps.empty());

  p.set_script_name("ARENA1");
  p.process_script();
  p.process_script();
  ASSERT_EQ(scripts.compiled.size(), 1u);
  ASSERT_EQ(scripts.steps.size(), 2u);
  EXPECT_EQ(scripts.steps[1].kind, Place::kScriptContext);
  EXPECT_EQ(scripts.steps[1].owner, &p);
  // The same name again starts it over from its first statement.
  p.set_script_name("ARENA1");
  p.process_script();
  EXPECT_EQ(scripts.released.size(), 1u);
  EXPECT_EQ(scripts.compiled.size(), 2u);
  // A name over 260 characters is ignored.
  p.set_script_name(std::string(261, 'A').c_str());
  EXPECT_STREQ(p.script_name, "ARENA1");
  EXPECT_TRUE(boxes.calls.empty());

  // A name the archive lacks: logged by the archive, no box, no second try.
  p.set_script_name("NOSUCH");
  for (int frame = 0; frame < 3; ++frame) p.process_script();
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(scripts.compiled.size(), 2u);
  EXPECT_FALSE(p.has_script_root());
  // A text that does not compile: the compiler's report once.
  scripts.fail = true;
  p.set_script_name("STAGE1");
  for (int frame = 0; frame < 3; ++frame) p.process_script();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("line 1: no"), std::string::npos);
  EXPECT_EQ(scripts.compiled.size(), 3u);
}

TEST_F(PlaceTest, ClearContentsEmptiesThePlaceForAFreshStart) {
  Place& p = show_new_place();
  place_view.set_floor_loc(2, 2, 8, 8, "STAGE");
  place_view.set_floor_loc(0, 0, 59, 0, "OPEN");
  ASSERT_GT(place_view.add_item("CHAIR1", "N", 20, 20), 0);
  ASSERT_GT(place_view.add_set("TABLE4", "S", 30, 30), 0);
  ASSERT_GT(place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 10, 10, 0, "", "Quillet"), 0);
  p.player_unit = i16(p.get_unit(1));
  const i32 curve = place_view.add_curve_straight(Vector3(0, 0, 0), Vector3(100, 0, 0));
  ASSERT_GT(curve, 0);
  place_view.add_area(1, 3, 3, 6, 6);
  ASSERT_GT(add_demo_arena(), 0u);
  place_view.pre_render();  // the decor's actor
  const u32 decor_actor = p.get_decor(1)->actor;
  ASSERT_NE(view_actor_list[i32(decor_actor)], nullptr);
  ASSERT_GT(place_view.add_light("POINT", Vector3(480, 480, 200), 0, 0, 500, 1, 255, 255, 255), 0);
  p.restart = 0;

  p.clear_contents();
  EXPECT_EQ(p.extra_list_count(), 0);
  EXPECT_EQ(p.item_count(), 0);
  EXPECT_EQ(p.unit_count(), 0);
  EXPECT_EQ(p.player_unit, 0);
  EXPECT_EQ(p.curve_count(), 0);
  EXPECT_EQ(curve_array[i16(curve)], nullptr);
  EXPECT_EQ(p.get_area(1)->count(), 0);
  EXPECT_EQ(p.decor_count(), 0);
  EXPECT_EQ(view_actor_list[i32(decor_actor)], nullptr);
  // The scene's lights and the script's light in the sector.
  EXPECT_EQ(p.scene->get_light_count(), 0);
  EXPECT_EQ(p.scene->get_sector(1)->get_light_count(), 0);
  // Open inside, shareable wall on the whole border, whatever was there.
  for (const auto& [x, y, kind] : std::vector<std::tuple<i32, i32, u8>>{{4, 4, StoreyGrid::OPEN},
                                                                        {1, 1, StoreyGrid::OPEN},
                                                                        {30, 0, StoreyGrid::WALL_CAN_SHARE},
                                                                        {0, 30, StoreyGrid::WALL_CAN_SHARE},
                                                                        {59, 59, StoreyGrid::WALL_CAN_SHARE}})
    EXPECT_EQ(p.cell_code(x, y), kind) << x << ", " << y;
  EXPECT_EQ(p.restart, 1);
}

TEST_F(PlaceTest, WalkHeightIsTheLastArenaDecorsStage) {
  Place& p = show_new_place(true);
  const u32 far_arena = add_demo_arena(3000, 3000);
  ASSERT_GT(add_demo_arena(), 0u);
  place_view.pre_render();
  const Actor* stage = view_actor_list[i32(p.get_decor(2)->actor)];
  ASSERT_NE(stage, nullptr);
  BoundSphere sphere;
  stage->get_bounding_sphere(sphere, 1);
  const float r = sphere.radius;
  EXPECT_NEAR(p.get_unit_walk_z(480, 480), 32.0f, 0.01f);  // on the stage
  EXPECT_NEAR(p.get_unit_walk_z(800, 480), 0.0f, 0.01f);   // on the floor round it
  EXPECT_EQ(p.get_unit_walk_z(sphere.center.x + r + 1, 480), 0.0f);
  // Only the last arena is tried: over the first one's stage there is none.
  EXPECT_EQ(p.get_unit_walk_z(3000, 3000), 0.0f);
  decor_array.del_decor(p.decor_recno(2));
  EXPECT_NEAR(p.get_unit_walk_z(3000, 3000), 32.0f, 0.01f);
  ASSERT_EQ(p.decor_recno(1), far_arena);
  // Without a contest name the stage carries nobody.
  contests.named.clear();
  EXPECT_EQ(p.get_unit_walk_z(3000, 3000), 0.0f);
}

// A plate wider than its bounding sphere's square (the model's sphere made
// small): the square's edge is still inside, a hair beyond it is not.
TEST_F(PlaceTest, WalkHeightAtTheSpheresEdgeIsStillCast) {
  kvtest::write_file("MODEL/EXTERIOR/DECOR/TEST/rome_arena.SMO",
                     kvtools::write_model(kvtools::parse_model_source("kind static\nversion 501\n"
                                                                      "material plate\nbox -480 0 -480 480 10 480\n",
                                                                      ".")
                                              .model));
  Place& p = show_new_place(true);
  ASSERT_GT(place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\TEST", "rome_arena", Vector3(500, 500, 0), 0), 0u);
  place_view.pre_render();
  const Actor* a = view_actor_list[i32(p.get_decor(1)->actor)];
  ASSERT_TRUE(a && a->def && a->def->model);
  a->def->model->radius = 100;
  BoundSphere s;
  a->get_bounding_sphere(s, 1);
  ASSERT_FLOAT_EQ(s.radius, 100);
  EXPECT_NEAR(p.get_unit_walk_z(s.center.x + s.radius, s.center.y), 10.0f, 0.01f);
  EXPECT_NEAR(p.get_unit_walk_z(s.center.x, s.center.y - s.radius), 10.0f, 0.01f);
  EXPECT_EQ(p.get_unit_walk_z(s.center.x + s.radius + 0.5f, s.center.y), 0.0f);
}

// ---- saved places ----

class PlaceSavedTest : public PlaceTest {
 protected:
  // A place with a sub-place, lists, areas and block fields, saved through
  // the storey section.
  std::vector<u8> saved_family() {
    Place& p = show_new_place();
    Place* sub = p.create_subplace(30, 20);
    p.set_script_name("ARENA1");
    p.name_id = 1;
    p.access = 1;
    p.player_unit = 7;
    place_view.add_curve_bezier(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(20, 5, 0), Vector3(30, 0, 0));
    add_demo_arena();
    place_view.add_area(2, 1, 1, 4, 4);
    place_view.add_area(2, 10, 1, 12, 3);
    place_view.add_area(8, 5, 5, 5, 5);
    sub->script_name[0] = 'X';
    floors_ = {p.floor_recno, sub->floor_recno};
    ByteWriter w;
    floor_array.write(w);
    return w.take();
  }
  std::vector<u16> floors_;
};

TEST_F(PlaceSavedTest, APlaceAndItsSubPlaceComeBack) {
  const std::vector<u8> bytes = saved_family();
  Place& was = *place_of_floor(floors_[0]);
  const i32 decor = i32(was.decor_recno(1));
  const i16 curve = was.curve_recno(1);
  FloorArray read;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(read.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  Place* p = read[floors_[0]]->as_place();
  Place* sub = read[floors_[1]]->as_place();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(p->script_name, "ARENA1");
  EXPECT_EQ(p->name_id, 1);
  EXPECT_EQ(p->access, 1);
  EXPECT_EQ(p->player_unit, 7);
  EXPECT_EQ(sub->parent, floors_[0]);
  EXPECT_EQ(p->subplace_recno(1), floors_[1]);
  EXPECT_EQ(p->curve_recno(1), curve);
  EXPECT_EQ(i32(p->decor_recno(1)), decor);
  ASSERT_EQ(p->get_area(2)->count(), 2);
  EXPECT_EQ(p->get_area(2)->area(), 16 + 9);
  EXPECT_EQ(p->get_area(8)->area(), 1);
  EXPECT_EQ(sub->width(), 30);
  // Made anew: a scene, a contest, the script to start over.
  EXPECT_NE(p->scene, nullptr);
  EXPECT_NE(p->scene, was.scene);
  EXPECT_EQ(contests.floors[p->cook_cont], floors_[0]);
  EXPECT_EQ(p->restart, 1);
  EXPECT_FALSE(p->has_script_root());
}

TEST_F(PlaceSavedTest, DamagedPlacesAreRefused) {
  saved_family();
  const Place& p = *place_of_floor(floors_[0]);
  ByteWriter w;
  p.write(w);
  const std::vector<u8> image = w.take();
  // The areas follow the storey's content, the block and the three lists.
  ByteWriter before;
  p.Floor::write(before);
  const size_t lists_at = before.bytes().size() + PlaceBlock::kSize;
  for (const DynArray* list : {&p.curves, &p.decors, &p.subplaces}) list->save(before);
  const size_t areas_at = before.bytes().size() + PlaceBlock::kSize;
  ASSERT_EQ(le::i32_at(&image[areas_at]), 0);  // area 1 is empty
  auto read_back = [&](const std::vector<u8>& bytes) {
    Place back;
    ByteReader r(bytes.data(), bytes.size());
    return back.read(r);
  };
  ASSERT_TRUE(read_back(image));
  struct Damage {
    const char* what;
    size_t at;
    i32 value;
  };
  for (const Damage& d :
       {Damage{"an area count below 0", areas_at, -1}, Damage{"an area count beyond the bytes", areas_at, 1 << 20},
        Damage{"a list image of another element size", lists_at + 16, 3}}) {
    std::vector<u8> bad = image;
    std::memcpy(&bad[d.at], &d.value, 4);
    EXPECT_FALSE(read_back(bad)) << d.what;
  }
  EXPECT_FALSE(read_back(std::vector<u8>(image.begin(), image.end() - 2))) << "a cut contest image";
  contests.refuse_read = true;
  EXPECT_FALSE(read_back(image)) << "a contest image its reader refuses";
}

}  // namespace
