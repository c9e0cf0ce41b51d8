// The item factory's classes and the small subclasses: the big screen's
// picture, lamps, class-15 seats, timed lights; the saved block of every
// subclass.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_clock.h"
#include "game/tables/item_res.h"
#include "game/tables/texture_table.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/bytes.h"
#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_stage.h"
#include "world/firm/room.h"

namespace {

// Checks which class the item factory builds for a record, how the small subclasses behave once
// built, and what their saved images hold. Items are made from records through the global
// item_array, on a storey in floor_array where a test needs one, and are narrowed with the as_
// calls, which give null for another class. Calls to the view go to a recording object for the
// whole life of the fixture. The arrays, the clock and the screen's picture statics are shared
// between tests, so TearDown resets them before the base fixture's own.
class ItemSubclassTest : public firmtest::FirmTest {
 protected:
  // The picture count and period are static and the clock is global, so 4 pictures or minute 600
  // would otherwise carry over into the next test. The view swap is still in place here, because
  // members are destroyed only after TearDown.
  void TearDown() override {
    item_array.deinit();
    floor_array.deinit();
    occupier_array.deinit();
    ItemTV::picture_count = 0;
    ItemTV::picture_period = 0;
    game_clock.minute = 0;
    FirmTest::TearDown();
  }
  // The lamp radii wanted below, 100 and 50, are a half and a quarter of this 200.
  std::string extra_constants() override { return "{LIGHT}\n[MAXRADIU]200\n"; }

  // The name is built from the pair, 7 and 61 giving K7_61, so a second call with the same pair
  // finds the first call's record instead of adding another. search_item answers 0 for an unknown
  // name.
  static i16 record(i16 item_class, i16 type) {
    const std::string name = "K" + std::to_string(item_class) + "_" + std::to_string(type);
    if (const i16 id = item_res.search_item(name.c_str())) return id;
    return i16(item_res.add_item_record(item_class, type, name.c_str(), 2, 2, ""));
  }
  // The template dies with this call. The returned pointer is to the array's own item, which lasts
  // until it is deleted or the array is cleared.
  static Item* create(i16 id, u16 floor = 0) {
    Item tpl;
    tpl.floor_recno = floor;
    tpl.init(id, 0, 2, 2);
    return item_array[item_array.create_item(tpl)];
  }

  RecordingViewApi views;
  // Declared after views on purpose of order: members are destroyed in reverse, so the swap ends
  // while views still exists.
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, views};
};

// The type counts as well as the class: 6/58, 7/62 and 14/88 stay plain items although 6/59, 7/61
// and 14/87 get a class of their own.
TEST_F(ItemSubclassTest, ItemSubclassFactoryPicksTheClassByClassAndType) {
  struct Case {
    i16 item_class, type;
    const char* want;
  };
  const Case cases[] = {{6, 58, "item"},   {6, 59, "wall door"}, {6, 60, "wall door"}, {7, 61, "tv"},
                        {7, 62, "item"},   {9, 66, "food lift"}, {10, 70, "light"},    {11, 72, "door"},
                        {12, 31, "prop"},  {14, 87, "marker"},   {14, 88, "item"},     {15, 5, "class 15"},
                        {16, 30, "stage"}, {17, 1, "stairs"},    {22, 32, "class 22"}, {13, 7, "item"}};
  for (const Case& c : cases) {
    std::unique_ptr<Item> item(ItemArray::factory(record(c.item_class, c.type)));
    // A record without a subclass keeps this start value. The checks do not exclude each other: if
    // two casts matched, the later one would win.
    std::string got = "item";
    if (item->as_wall_door()) got = "wall door";
    if (item->as_tv()) got = "tv";
    if (item->as_food_lift()) got = "food lift";
    if (item->as_light()) got = "light";
    if (item->as_door()) got = "door";
    if (item->as_stage_prop()) got = "prop";
    if (item->as_marker()) got = "marker";
    if (item->as_class15()) got = "class 15";
    if (item->as_stage()) got = "stage";
    if (item->as_stairs()) got = "stairs";
    if (item->as_class22()) got = "class 22";
    EXPECT_EQ(got, c.want) << c.item_class << "/" << c.type;
  }
}

TEST_F(ItemSubclassTest, ItemSubclassBigScreenFollowsTheDayWhileOpen) {
  u16 city = 0;
  new_city(8, 8, &city);
  Firm& firm = add_firm(city, 3, 1);
  auto* f = new Floor;
  // Ties the storey, and so the screen on it, to the firm whose open_state the cases change.
  f->init_for_firm(firm.record_no, 1, nullptr, Floor::ImageKind::flc);
  const u16 floor = u16(floor_array.add(f));
  ItemTV* tv = create(record(7, 61), floor)->as_tv();
  ASSERT_NE(tv, nullptr);
  EXPECT_NE(tv->stream, nullptr);
  EXPECT_TRUE(tv->device.is_linked());
  tv->item_recno = 10;
  game_clock.minute = 600;
  firm.open_state = kFirmOpen;
  struct Case {
    i8 count;
    float period;
    i32 open_state;
    i32 want;
  };
  // The first case shows picture 2. Each of the others spoils one condition (no numbered pictures,
  // a period of 0, a closed firm) and gets 0.
  const Case cases[] = {{4, 30, kFirmOpen, 2}, {0, 30, kFirmOpen, 0}, {4, 0, kFirmOpen, 0}, {4, 30, kFirmClosed, 0}};
  for (const Case& c : cases) {
    ItemTV::picture_count = c.count;
    ItemTV::picture_period = c.period;
    firm.open_state = c.open_state;
    EXPECT_EQ(tv->picture_now(), c.want) << int(c.count) << " " << c.period << " " << c.open_state;
  }
  // Without numbered pictures the count stays 0; the period comes from
  // ITEMTV.
  ItemTV::picture_count = 0;
  // Cleared first, so the 4.0 below can only come from init_frames.
  ItemTV::picture_period = 0;
  ItemTV::init_frames();
  EXPECT_EQ(ItemTV::picture_count, 0);
  EXPECT_FLOAT_EQ(ItemTV::picture_period, 4.0f);

  // Called directly rather than through del_item, so the item stays in the array and its fields
  // can still be read.
  tv->on_delete();
  EXPECT_EQ(tv->stream, nullptr);
  EXPECT_FALSE(tv->device.is_linked());
}

Texture* named_texture(const char* name) {
  Texture* t = texture_manager.new_texture2d();
  t->set_name(name);
  return t;
}

TEST_F(ItemSubclassTest, ItemSubclassBigScreenCountsItsPicturesAndShowsThem) {
  u16 city = 0;
  new_city(8, 8, &city);
  Firm& firm = add_firm(city, 3, 1);
  auto* f = new Floor;
  f->init_for_firm(firm.record_no, 1, nullptr, Floor::ImageKind::flc);
  ItemTV* tv = create(record(7, 61), u16(floor_array.add(f)))->as_tv();
  for (const char* name : {"BIG_SCREEN_A", "BIG_SCREEN_A01", "BIG_SCREEN_A02", "BIG_SCREEN_A03", "BIG_SCREEN_A04"})
    named_texture(name);
  named_texture("BIG_SCREEN_A06");  // past a gap: not counted
  // Counting stops at the first missing number, and the plain BIG_SCREEN_A is not counted: 01 to
  // 04 give 4.
  ItemTV::init_frames();
  EXPECT_EQ(ItemTV::picture_count, 4);

  Plane mesh(1, 0);
  mesh.add_materials(2);
  // The texture's name is in lower case, yet the material is still taken for the screen.
  mesh.materials[0].set_texture(0, named_texture("big_screen_a"));
  tv->update_frame(nullptr);  // no mesh: nothing
  tv->item_recno = 10;
  game_clock.minute = 600;
  // Set after init_frames, which writes the period itself.
  ItemTV::picture_period = 30;
  firm.open_state = kFirmOpen;
  tv->update_frame(&mesh);
  EXPECT_EQ(tv->picture, 2);
  EXPECT_STREQ(mesh.materials[0].textures[0]->name, "BIG_SCREEN_A02");
  firm.open_state = kFirmClosed;
  // Picture 0 stands for the texture without a number, so closing the firm brings back
  // BIG_SCREEN_A.
  tv->update_frame(&mesh);
  EXPECT_EQ(tv->picture, 0);
  EXPECT_STREQ(mesh.materials[0].textures[0]->name, "BIG_SCREEN_A");
  // The materials let go of their textures before the manager drops them, since the mesh lives on
  // to the end of the scope.
  for (i32 i = 0; i < mesh.material_count; ++i) mesh.materials[i].release();
  texture_manager.deinit();
}

TEST_F(ItemSubclassTest, ItemSubclassFoodLiftWallsTakeTheRoomsOrTheStoreysTexture) {
  ASSERT_GE(wall_texture_res.count(), 2);
  auto* f = new Floor;
  const u16 floor = u16(floor_array.add(f));
  f->wall_texture = 1;
  const u16 room = room_array.add(1, 0, 0, 9, 9, nullptr);
  named_texture(wall_texture_res[1].name);
  named_texture(wall_texture_res[2].name);
  ItemFoodLift* part = create(item_res.search_item("LIFT1"), floor)->as_food_lift();
  Plane mesh(1, 0);
  mesh.add_materials(2);
  mesh.materials[0].set_texture(0, named_texture("DumbWall"));
  mesh.materials[1].set_texture(0, named_texture("Wood"));
  struct Case {
    u16 room;
    i16 room_texture, floor_texture;
    i32 want;  // the wall table's record on material 0, 0 unchanged
  };
  // In order: no texture anywhere leaves the wall alone; without a room the storey's 1 is used;
  // the room's 2 wins over the storey's 1; 999 is outside the table, so the storey's 1 is used
  // again; with 0 and -3 neither is usable and the wall stays.
  const Case cases[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {room, 2, 1, 2}, {room, 999, 1, 1}, {room, 0, -3, 0}};
  for (const Case& c : cases) {
    // The case before may have replaced the texture, and the part repaints only a material that
    // carries DumbWall, so each case starts from it again. Wood must stay untouched throughout.
    mesh.materials[0].set_texture(0, named_texture("DumbWall"));
    part->room_recno = c.room;
    room_array[room]->wall_texture = c.room_texture;
    f->wall_texture = c.floor_texture;
    part->apply_wall_texture(&mesh);
    EXPECT_STREQ(mesh.materials[0].textures[0]->name, c.want ? wall_texture_res[c.want].name : "DumbWall")
        << c.room << " " << c.room_texture << " " << c.floor_texture;
    EXPECT_STREQ(mesh.materials[1].textures[0]->name, "Wood");
  }
  for (i32 i = 0; i < mesh.material_count; ++i) mesh.materials[i].release();
  texture_manager.deinit();
  room_array.deinit();
}

TEST_F(ItemSubclassTest, ItemSubclassLampsTakeTheirRadiusFromMaxRadius) {
  struct Case {
    const char* name;
    float radius;
  };
  const Case cases[] = {{"ceiling_fan", 100}, {"WLAMP1", 50}, {"FLAMP1", 100}};
  for (const Case& c : cases) {
    const ItemLight* lamp = create(item_res.search_item(c.name))->as_light();
    ASSERT_NE(lamp, nullptr) << c.name;
    EXPECT_FLOAT_EQ(lamp->radius, c.radius) << c.name;
    EXPECT_FLOAT_EQ(lamp->intensity, 1.0f);
  }
}

// A seat may have several slots, but once slot 0 is claimed free_slot answers -1 without offering
// another. Asking user_at for a slot past the end gives 0, the same as an empty one.
TEST_F(ItemSubclassTest, ItemSubclassClass15LooksOnlyAtItsFirstSlot) {
  ItemClass15* seat = create(item_res.search_item("DESK1"))->as_class15();
  ASSERT_NE(seat, nullptr);
  ASSERT_GE(seat->user_count, 1);
  EXPECT_EQ(seat->free_slot(), 0);
  seat->claim_user_slot(6, 0);
  EXPECT_EQ(seat->user_at(0), 6);
  EXPECT_EQ(seat->user_at(seat->user_count), 0);
  EXPECT_EQ(seat->free_slot(), -1);
  seat->release_user(6);
  // The slot is empty again by now, so the -1 below comes from the removing flag alone.
  seat->flags |= Item::kRemoving;
  EXPECT_EQ(seat->free_slot(), -1);
}

TEST_F(ItemSubclassTest, ItemSubclassTimedLightReleasesItsSecondActor) {
  Actor stand_in;
  std::vector<u32> released;
  // These lambdas refer to locals of this test, while views lives until after TearDown. The light
  // is therefore deleted inside the test, before the locals go.
  views.on_city_actor = [&](u32 n) { return n == 9 ? &stand_in : nullptr; };
  views.on_release_city_actor = [&](u32 n) { released.push_back(n); };
  Item* light = create(item_res.search_item("TIMELITE1"));
  ASSERT_NE(light->as_class22(), nullptr);
  light->as_class22()->second_actor = 9;
  // The light's first actor was never set, so 9 is the one release expected. The pointer must not
  // be used after this call.
  item_array.del_item(light->item_recno);
  EXPECT_EQ(released, std::vector<u32>{9});
}

// A subclass's saved image: the base image and the class's own block.
TEST_F(ItemSubclassTest, ItemSubclassSavedBlocksHaveTheirSizesAndRoundTrip) {
  struct Case {
    i16 id;
    size_t block;
  };
  // The block is the number of bytes a class adds after the base image; 0 means its image is the
  // base image and nothing more.
  const Case cases[] = {{record(6, 59), 2},
                        {item_res.search_item("LIFT1"), 2},
                        {item_res.search_item("DOOR1"), 5 + DynArray::kImageSize},
                        {item_res.search_item("MICSTAND1"), 8},
                        {item_res.search_item("MARKER1"), 4},
                        {item_res.search_item("STAGE1"), 4 + DynArray::kImageSize},
                        {item_res.search_item("DESK1"), 0},
                        {item_res.search_item("STAIRUP1"), 0},
                        {item_res.search_item("SCREEN1"), 33},
                        {item_res.search_item("WLAMP1"), 16},
                        {item_res.search_item("TIMELITE1"), 30}};
  for (const Case& c : cases) {
    Item* item = create(c.id);
    // Values other than 0, so that a field brought back by the image can be told from one left at
    // its start value.
    if (ItemFoodLift* part = item->as_food_lift()) part->food_lift = 3;
    if (ItemStageProp* prop = item->as_stage_prop()) prop->entry = 4;
    if (ItemTV* tv = item->as_tv()) tv->stream_word = 77, tv->picture = 2;
    if (ItemClass22* timed = item->as_class22()) timed->second_actor = 12, timed->spare[1] = 5;
    ByteWriter w, base;
    item->write_image(w);
    // The qualified call skips the override and writes the base part alone, which gives the size
    // to compare with.
    item->Item::write_image(base);
    const std::vector<u8>& bytes = w.bytes();
    EXPECT_EQ(bytes.size(), base.bytes().size() + c.block) << item_res[c.id].name;

    // The image is read into an object that already has the right class, so the factory must run
    // first.
    std::unique_ptr<Item> back(ItemArray::factory(c.id));
    ByteReader r(bytes.data(), bytes.size());
    ASSERT_TRUE(back->read_image(r)) << item_res[c.id].name;
    EXPECT_EQ(r.remaining(), 0u);
    if (const ItemFoodLift* part = back->as_food_lift()) {
      EXPECT_EQ(part->food_lift, 3);
    }
    if (const ItemStageProp* prop = back->as_stage_prop()) {
      EXPECT_EQ(prop->entry, 4);
    }
    if (const ItemTV* tv = back->as_tv()) {
      // The 77 is not brought back, while the picture is, and the screen has a stream of its own
      // again after the read.
      EXPECT_EQ(tv->stream_word, 0u);
      EXPECT_EQ(tv->picture, 2);
      EXPECT_NE(tv->stream, nullptr);
    }
    if (const ItemLight* lamp = back->as_light()) {
      EXPECT_FLOAT_EQ(lamp->radius, 50);
      EXPECT_EQ(lamp->lights[0], nullptr);
    }
    if (const ItemClass22* timed = back->as_class22()) {
      // Actor numbers do not survive a save: the 12 comes back as 0, while the spare value keeps
      // its 5.
      EXPECT_EQ(timed->second_actor, 0);
      EXPECT_EQ(timed->spare[1], 5);
      EXPECT_FLOAT_EQ(timed->minutes[3], 1200);
    }
    // The missing last byte falls in the class's own block, so the subclass's reader has to notice
    // it. Classes without a block are left out.
    if (c.block > 0) {
      std::unique_ptr<Item> other(ItemArray::factory(c.id));
      ByteReader cut(bytes.data(), bytes.size() - 1);
      EXPECT_FALSE(other->read_image(cut)) << item_res[c.id].name;
    }
  }
}

}  // namespace
