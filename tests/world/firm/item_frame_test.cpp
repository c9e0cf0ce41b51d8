// Items on screen: the fade, the actor's alpha and marker colour, which
// passes draw an item, its height, and what the animation names ask of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/sys.h"
#include "core/view_focus.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/emitter_man.h"
#include "scene/view3d.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_preview.h"
#include "game/tables/animation_res.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "support/recording_game_seams.h"

namespace {

// The fade and the emitters read the global sys, so its four fields used here are saved before
// each test and put back after it. The helpers make items in item_array and hand out a single
// actor.
class ItemFrameTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    saved_ = {sys.elapsed_ms, sys.speed, sys.last_draw_ms, sys.running};
  }
  void TearDown() override {
    sys.elapsed_ms = saved_.elapsed_ms;
    sys.speed = saved_.speed;
    sys.last_draw_ms = saved_.last_draw_ms;
    sys.running = saved_.running;
    item_array.deinit();
    floor_array.deinit();
    FirmTest::TearDown();
  }
  static i16 id_of(const char* name) {
    const i16 id = item_res.search_item(name);
    // EXPECT does not stop the test, so after a missing name the caller carries on with the bad
    // id; the name in the message tells which one it was.
    EXPECT_GT(id, 0) << name;
    return id;
  }
  // The storey is set on the template before init and defaults to 0, no storey, which is enough
  // for tests that never look at neighbouring items.
  static Item* create(const char* name, u16 floor = 0, i16 x = 1, i16 y = 1) {
    Item tpl;
    tpl.floor_recno = floor;
    tpl.init(id_of(name), 0, x, y);
    return item_array[item_array.create_item(tpl)];
  }
  // An actor whose one plane has two materials, handed out under number 5.
  Actor& staged_actor(Item& item) {
    actor_.plane = new Plane(1, 0);
    actor_.plane->add_materials(2);
    actor_.alpha_factor[0] = actor_.alpha_factor[1] = 255;  // as a staged actor has them
    // The item holds a number, not a pointer. Tests switch it to 6 to stand for an actor that is
    // gone, since the lookup below answers for 5 only.
    item.actor = 5;
    views.on_city_actor = [this](u32 n) { return n == 5 ? &actor_ : nullptr; };
    views.on_release_city_actor = [](u32) {};
    return actor_;
  }

  Actor actor_;

 private:
  struct Clock {
    u32 elapsed_ms;
    i16 speed;
    u32 last_draw_ms;
    u8 running;
  } saved_{};
};

// The step is frame time * 0.255 * speed, cut to a whole number and at least 1. 40 ms gives 10.2,
// so 10; at speed 3 it is 30.6, so 30, and 1 becomes 31. The cut comes before the subtraction: 253
// - 10 = 243, where 242.8 would have been cut to 242.
TEST_F(ItemFrameTest, FadeStepsWithFrameTimeAndSpeedAndJumpsWhileFramesAreSkipped) {
  struct Case {
    u8 alpha;
    bool removing;
    u32 frame_ms;
    i16 speed;
    u32 last_draw_ms;  // set only while frames are skipped
    u8 expect;
  } cases[] = {
      {1, false, 2, 1, 0, 2},          // 0.51 is raised to a step of 1
      {1, false, 40, 1, 0, 11},        // a step of 10
      {1, false, 40, 0, 0, 11},        // paused: speed counts as 1
      {1, false, 40, 3, 0, 31},        // three times as fast
      {250, false, 40, 1, 0, 254},     // held below 255 ...
      {254, false, 40, 1, 0, 255},     // ... which comes the frame after
      {255, true, 40, 1, 0, 255},      // shown items stay
      {253, true, 40, 1, 0, 243},      // removal fades out
      {5, true, 40, 1, 0, 0},          // and stops at 0
      {100, false, 40, 2, 1234, 255},  // skipping frames: straight to the end
      {100, true, 40, 2, 1234, 0},
  };
  Item item;
  item.init(id_of("CHAIR1"), 0, 1, 1);
  // One item serves all rows, so each row sets every input the fade reads, the flags as a whole
  // included, and nothing carries over from the row before.
  for (const Case& c : cases) {
    item.alpha = c.alpha;
    item.flags = c.removing ? Item::kRemoving : 0;
    sys.elapsed_ms = c.frame_ms;
    sys.speed = c.speed;
    sys.last_draw_ms = c.last_draw_ms;
    item.update_fade();
    EXPECT_EQ(item.alpha, c.expect) << int(c.alpha) << " " << c.frame_ms << " ms at " << c.speed;
  }
}

TEST_F(ItemFrameTest, ShadowPassesDrawOnlyShownItemsAndNoOpeningsInsideARestaurant) {
  Item door, chair;
  door.init(id_of("DOOR1"), 0, 1, 1);  // class 11
  chair.init(id_of("CHAIR1"), 0, 1, 1);
  View3D view;
  ViewFocus inside;
  inside.restaurant = 3;
  // A plain pass draws anything.
  door.alpha = chair.alpha = 40;
  EXPECT_TRUE(door.is_visible_in_view(&view, 0));
  EXPECT_TRUE(chair.is_visible_in_view(&view, 0));
  // A shadow pass wants alpha 255: at 40 both items are refused, though the plain pass has just
  // accepted them.
  view.shadow_view = 1;
  EXPECT_FALSE(chair.is_visible_in_view(&view, 0));
  EXPECT_FALSE(door.is_visible_in_view(&view, 0));
  door.alpha = chair.alpha = 255;
  EXPECT_TRUE(door.is_visible_in_view(&view, 0));
  // With the focus inside a restaurant the door casts no shadow even when fully shown, while the
  // chair still does.
  set_view_focus(inside);
  EXPECT_FALSE(door.is_visible_in_view(&view, 0));
  EXPECT_TRUE(chair.is_visible_in_view(&view, 0));
  // The rule for openings belongs to the shadow pass alone; with the same focus a plain pass draws
  // the door.
  view.shadow_view = 0;
  EXPECT_TRUE(door.is_visible_in_view(&view, 0));
}

TEST_F(ItemFrameTest, ActorsTakeTheAlphaAndHiddenTypesGoToZero) {
  Item* chair = create("CHAIR1");
  Actor& a = staged_actor(*chair);
  // A value between 0 and 255 shows that the item's own alpha is copied, not just shown or hidden.
  chair->alpha = 200;
  chair->update_actor();
  EXPECT_EQ(a.alpha_factor[2], 200);
  Item* wall_door = create("PROP1121");  // type 112
  ASSERT_EQ(wall_door->item_type, 112);
  // Both items now share actor 5, so the hidden type's 0 replaces the chair's 200 in the same
  // field.
  wall_door->actor = 5;
  wall_door->update_actor();
  EXPECT_EQ(wall_door->alpha, 0);
  EXPECT_EQ(a.alpha_factor[2], 0);
  // A gone actor is left alone.
  chair->actor = 6;
  // The chair's alpha is still 200, so a write to the actor would show up as 200 here instead of
  // 0.
  chair->update_actor();
  EXPECT_EQ(a.alpha_factor[2], 0);
}

TEST_F(ItemFrameTest, AMarkerPaintsItsColourIntoEveryMaterialOncePerColour) {
  Item* item = create("MARKER1");
  ItemMarker* marker = item->as_marker();
  ASSERT_NE(marker, nullptr);
  // A new marker is green until someone sets its colour.
  EXPECT_EQ(marker->colour, ColorRGBA(0, 255, 0, 255));
  Actor& a = staged_actor(*item);
  marker->set_colour(ColorRGBA(10, 20, 30, 255));
  item->update_actor();
  // colour_applied marks the actor as painted. While it is 1, update_actor leaves the materials
  // alone.
  EXPECT_EQ(a.colour_applied, 1);
  for (i32 i = 0; i < 2; ++i) {
    const PlaneMaterial& m = a.plane->materials[i];
    EXPECT_EQ(m.effect, 10u);
    EXPECT_EQ(m.pass, 2u);
    // Red and blue change places on the way into the material: 10, 20, 30 arrives as 30, 20, 10.
    // The alpha keeps its place.
    EXPECT_EQ(m.ambient, ColorRGBA(30, 20, 10, 255));
    EXPECT_EQ(m.emissive, ColorRGBA(30, 20, 10, 255));
  }
  // Painted once: later frames set the alpha instead.
  a.plane->materials[0].effect = 0;
  // Both values are spoiled on purpose. The effect staying 0 proves there was no second painting,
  // and the alpha returning to 255 proves the ordinary path ran.
  a.alpha_factor[2] = 0;
  item->update_actor();
  EXPECT_EQ(a.plane->materials[0].effect, 0u);
  EXPECT_EQ(a.alpha_factor[2], 255);
  // Setting an equal colour must not clear the flag, or the materials would be painted again for
  // nothing. Only a different colour resets it, and the next update_actor repaints.
  marker->set_colour(ColorRGBA(10, 20, 30, 255));  // the same colour
  EXPECT_EQ(a.colour_applied, 1);
  marker->set_colour(ColorRGBA(1, 2, 3, 4));
  EXPECT_EQ(a.colour_applied, 0);
  item->update_actor();
  EXPECT_EQ(a.plane->materials[0].effect, 10u);
  EXPECT_EQ(a.plane->materials[1].ambient, ColorRGBA(3, 2, 1, 4));
}

TEST_F(ItemFrameTest, MarkersKeepTheirColourInTheSavedImage) {
  Item* item = create("MARKER1");
  // Written straight to the field, as no actor is involved; four different values would reveal
  // swapped or dropped channels.
  item->as_marker()->colour = ColorRGBA(7, 8, 9, 10);
  ByteWriter w;
  item->write_image(w);
  const std::vector<u8> bytes = w.take();
  std::unique_ptr<Item> back(ItemArray::factory(item->item_id));
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back->read_image(r));
  EXPECT_EQ(back->as_marker()->colour, ColorRGBA(7, 8, 9, 10));
  // The stream ends one byte early, and the read must report failure rather than accept a partial
  // image.
  ByteReader cut(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(back->read_image(cut));
}

TEST_F(ItemFrameTest, VerticalExtentStandsOnTheMountOrOnTheItemBelow) {
  ItemInfo& table = item_res[id_of("TABLE1")];
  ItemInfo& plate = item_res[id_of("PLATE1")];
  for (ItemInfo* info : {&table, &plate}) {
    // Marking the bounds as computed makes the item take 0 and 10 as they are, which fixes its
    // height at 10 whatever its mesh looks like.
    info->bounds_computed = 1;
    info->lowest = 0;
    info->highest = 10;
  }
  // The record belongs to the global table shared by all tests, so both heights are kept here and
  // restored at the end. The checks between are EXPECTs, which do not leave the test early, so the
  // restoring lines are reached.
  const i16 mount = table.mount_height, top = table.top_height;
  table.mount_height = 3;
  table.top_height = 30;
  const u16 floor = floor_array.add_new();
  floor_array[floor]->init_for_place(20, 20, nullptr, Floor::ImageKind::flc);
  Item* t = create("TABLE1", floor, 4, 4);
  Item* p = create("PLATE1", floor, 4, 4);
  Item* loose = create("PLATE1", floor, 15, 15);
  for (Item* i : {t, p, loose}) floor_array[floor]->all_item_list.add(&i->item_recno);
  float bottom = 0, high = 0;
  t->get_vertical_extent(&bottom, &high);
  // With nothing beneath it the table stands on its mount height: bottom 3, top 3 + 10 = 13.
  EXPECT_FLOAT_EQ(bottom, 3);
  EXPECT_FLOAT_EQ(high, 13);
  // The plate shares cell 4,4 with the table and so starts at the table's top_height, 30. Either
  // output pointer may be null when the caller wants only the other value.
  p->get_vertical_extent(&bottom, nullptr);
  EXPECT_FLOAT_EQ(bottom, 30);
  // At 15,15 there is nothing to stand on, so the second plate rises from 0 to 10.
  loose->get_vertical_extent(nullptr, &high);
  EXPECT_FLOAT_EQ(high, 10);
  table.mount_height = mount;
  table.top_height = top;
}

TEST_F(ItemFrameTest, AnimationNamesReadTheItemRecordAndThePlacedItemsTag) {
  FirmGameLink link;
  Item* chair = create("CHAIR1");
  const ItemInfo& info = item_res[chair->item_id];
  // The first argument decides how the owner is read: for 1 it is a placed item, for 21 a preview
  // whose payload is the item id. Both lead to the class and type of the item's record.
  ItemAnimFields f = link.item_anim_fields(1, chair);
  EXPECT_EQ(f.first, info.item_class);
  EXPECT_EQ(f.second, info.type);
  ItemPreview preview;
  preview.payload = u32(id_of("STOVE1"));
  f = link.item_anim_fields(21, &preview);
  EXPECT_EQ(f.first, item_res[id_of("STOVE1")].item_class);
  EXPECT_EQ(f.second, item_res[id_of("STOVE1")].type);
  // The wrong owner for the kind, or a payload that names no record.
  f = link.item_anim_fields(1, &preview);
  EXPECT_EQ(f.first, 0);
  // No record has this number, and the link must answer with zeros instead of indexing the table.
  // A null owner gets the same answer.
  preview.payload = 60000;
  EXPECT_EQ(link.item_anim_fields(21, &preview).first, 0);
  EXPECT_EQ(link.item_anim_fields(1, nullptr).first, 0);
  // Without a tag there is no clip name, and null lets the caller choose its own default.
  EXPECT_EQ(link.placed_item_clip(chair), nullptr);
  chair->set_tag("Spin");
  EXPECT_STREQ(link.placed_item_clip(chair), "Spin");
  EXPECT_EQ(link.placed_item_clip(&preview), nullptr);
}

TEST_F(ItemFrameTest, ParticlesRunInTheCityViewWhileTheGameMovesAndTheItemStays) {
  Item* item = create("STOVE1");
  staged_actor(*item);
  item->emitter = emitter_man.instances.add(new EmitterInst);
  View3D view;
  // Counts requests for the city view. update_emitter asks for it only when it goes on to run the
  // particles, so an unchanged count means it stopped before that.
  i32 asked = 0;
  views.on_city_view3d = [&] {
    ++asked;
    return &view;
  };
  sys.speed = 1;
  sys.running = 1;
  item->update_emitter();
  // The count must reach 1 while every condition holds; otherwise the unchanged counts below would
  // prove nothing.
  EXPECT_EQ(asked, 1);
  sys.speed = 0;  // paused
  item->update_emitter();
  // The speed is put back on the next line, so that removal is the only thing holding the emitter
  // back. The cases below likewise undo the previous obstacle before adding their own.
  item->flags = Item::kRemoving;
  sys.speed = 1;
  item->update_emitter();
  EXPECT_EQ(asked, 1);
  item->flags = 0;
  item->actor = 6;  // gone
  item->update_emitter();
  EXPECT_EQ(asked, 1);
  item->actor = 5;
  // The item still holds the emitter's number, which now leads nowhere; the update must notice
  // this and do nothing.
  emitter_man.clear();  // the emitter gone
  item->update_emitter();
  EXPECT_EQ(asked, 1);
}

TEST_F(ItemFrameTest, ElectricTexturesFlickerAmongTheirThreeFrames) {
  Item* item = create("STOVE1");
  Actor& a = staged_actor(*item);
  // The third material gets no texture, so the update also meets an empty slot and must leave it
  // empty.
  a.plane->add_materials(1);
  auto named = [](const char* name) {
    Texture* t = texture_manager.new_texture2d();
    t->set_name(name);
    return t;
  };
  PlaneMaterial* m = a.plane->materials;
  m[0].set_texture(0, named("Wire_Electricity_A"));
  m[1].set_texture(0, named("Wood"));
  // Before the frames exist the texture stays.
  item->update_electricity();
  EXPECT_STREQ(m[0].textures[0]->name, "Wire_Electricity_A");
  // Now the three frames can be found by name, and the updates below may swap them in.
  for (const char* frame : {"Electricity01", "Electricity02", "Electricity03"}) named(frame);
  bool seen[3] = {};
  // The frame is picked at random, hence many rounds. If the three are equally likely, the chance
  // that one never shows in 40 is below one in a million.
  for (i32 n = 0; n < 40; ++n) {
    item->update_electricity();
    // After the first swap the material no longer carries the wire's name but a frame's, so the
    // update has to recognise the frames as well or the flicker would stop at once.
    const std::string name = m[0].textures[0]->name;
    ASSERT_EQ(name.substr(0, 12), "Electricity0");
    // The prefix is 12 characters long, so index 12 is the last digit, and '1' to '3' become 0 to
    // 2.
    seen[name[12] - '1'] = true;
    EXPECT_STREQ(m[1].textures[0]->name, "Wood");
    EXPECT_EQ(m[2].textures[0], nullptr);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  // The frame in use holds the material's reference and the manager's own.
  EXPECT_EQ(texture_manager.add_ref(m[0].textures[0]), 3);
  // Gives back the reference that add_ref took for the count above: the manager's, the material's
  // and this one made 3.
  texture_manager.release_texture(m[0].textures[0]);
  // The materials let go of their textures before the manager is emptied, so none is left pointing
  // at a texture that is gone.
  for (i32 i = 0; i < 3; ++i) m[i].release();
  texture_manager.deinit();
}

TEST_F(ItemFrameTest, ThePlacedItemsClipOrderPlaysItsTag) {
  FirmGameLink link;
  // The clip lookup reaches the item through this seam, so the link has to be installed while the
  // names are asked for. An item with no tag falls back to "idle".
  SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, link};
  Item* item = create("CHAIR1");
  EXPECT_STREQ(animation_res.get_order_anim_name(41, 1, item, nullptr), "idle");
  item->set_tag("Wave");
  EXPECT_STREQ(animation_res.get_order_anim_name(41, 1, item, nullptr), "Wave");
}

}  // namespace
