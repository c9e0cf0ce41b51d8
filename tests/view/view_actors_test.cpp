// The view actors of a demo restaurant's storey: items made once with their
// shadows, the render-mode remap and the flag bit, lamps' lights, a unit's
// head replaced, and the release of each owner's side.
#include <cstring>
#include <vector>

#include "app/sys.h"
#include "game/tables/item_res.h"
#include "scene/view3d.h"
#include "gfx/texture.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/emitter_man.h"
#include "scene/particle_script_res.h"
#include "scene/scene_sector.h"
#include "view/view_fixture.h"
#include "view/view_owners.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_preview.h"
#include "core/err.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

using viewtest::CityViewSuite;

// Puts a restaurant's first storey on view, then makes actors through the city view's create calls
// and checks the three places that must agree: the slot in view_actor_list, the slot number kept
// by the owner, and the actor's owner and sector. The set-up has to enter the storey and build its
// interior sectors before a test makes an actor. Releases run the same path backwards, by slot or
// by pointer, and clear both sides. The tear-down releases what items still hold, then deletes the
// test's unit, and only then lets the suite close the view.
class ViewActorsTest : public CityViewSuite {
 protected:
  ViewActorsTest() : CityViewSuite("view_actors") {}
  void SetUp() override {
    CityViewSuite::SetUp();
    // The base's early return leaves only the base's SetUp, so the question is asked again before
    // the record is used.
    if (!entered()) return;
    city_view.set_city(record);
    Firm* f = some_firm();
    ASSERT_NE(f, nullptr);
    storey = f->get_floor(1);
    show(f, 1);
  }
  // Remembers the storey, enters it and builds its sectors in that order. The assertion between
  // the steps stops the build if the view ended up on another storey.
  void show(Firm* f, i32 n) {
    storey = f->get_floor(n);
    city_view.enter_firm_floor(f->record_no, n);
    ASSERT_EQ(city_view.get_floor(), storey);
    city_view.build_interior_sectors();
  }
  // Slot 0 means that an item has no actor, and unit 0 that no customer was made, so a test that
  // cleaned up after itself passes through here without a second release.
  void TearDown() override {
    if (entered()) {
      for (Item* it : items())
        if (it->actor) city_view.release_actor(it->actor);
      if (unit) unit_array.del(unit);
      // Takes back the class registered by make_customer, which would otherwise outlast this
      // fixture.
      register_unit_class(kUnitCustomer, nullptr);
    }
    CityViewSuite::TearDown();
  }
  // Slots of a storey count from 1 and may be empty. The id is checked with has_id before it
  // indexes item_res, and an item without a model is left out because no actor could be made from
  // it. Without a storey the list is empty.
  std::vector<Item*> items() const {
    std::vector<Item*> out;
    for (i32 i = 1; storey && i <= storey->item_count(); ++i)
      if (Item* it = storey->get_item2(i); it && item_res.has_id(it->item_id) && item_res[it->item_id].get_model())
        out.push_back(it);
    return out;
  }
  static ActorDef* model_of(const Item& it) { return item_res[it.item_id].get_model(); }
  // A customer on the shown storey; the tear-down deletes it.
  Unit& make_customer() {
    // The class has to be registered before unit_array can be asked for a unit of that type.
    register_customer_class();
    unit = unit_array.add(kUnitCustomer);
    EXPECT_GT(unit, 0);
    Unit& u = *unit_array[unit];
    u.f.floor = storey->floor_recno;
    return u;
  }

  Floor* storey = nullptr;
  // Record number of the customer, 0 while there is none; the tear-down relies on it.
  i32 unit = 0;
};

TEST(ViewActorsRemap, RenderModesOfTheViews) {
  // Modes 0 and 1 become 14, 10 becomes 15 and 13 becomes 19; the other rows keep their value. As
  // 14 and 19 map to themselves, a material remapped twice from 0, 1 or 13 ends at the same mode.
  const u32 cases[][2] = {{0, 14}, {1, 14}, {10, 15}, {13, 19}, {2, 2}, {14, 14}, {19, 19}, {11, 11}};
  for (const auto& c : cases) EXPECT_EQ(BaseView::remap_render_mode(c[0]), c[1]) << c[0];
}

TEST_F(ViewActorsTest, ItemActorsAreMadeOnceWithShadowsByPlacement) {
  const std::vector<Item*> all = items();
  ASSERT_FALSE(all.empty());
  for (Item* it : all) {
    Actor* a = city_view.create_item_actor(model_of(*it), *it);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(view_actor_list[it->actor], a);
    EXPECT_EQ(a->owner_type(), kOwnerItem);
    EXPECT_NE(a->sector, nullptr);
    // A wall item casts no shadow and the others start at level 10. The second level is set for
    // stages alone.
    const bool wall = item_res.get_type_of_item(it->item_id).placement == 'W';
    EXPECT_EQ(a->shadow_level, wall ? 0 : 10) << item_res[it->item_id].name;
    EXPECT_EQ(a->second_shadow_level, it->as_stage() ? 10 : 0);
    if (a->plane)
      for (i32 m = 0; m < a->plane->material_count; ++m) {
        // These are the four modes that the remap replaces, so none may be left in an actor's
        // materials.
        const u32 mode = a->plane->materials[m].shade_mode;
        EXPECT_TRUE(mode != 0 && mode != 1 && mode != 10 && mode != 13) << mode;
      }
    // A second call returns the live actor and changes nothing.
    a->shadow_level = 3;
    const i32 slot = it->actor;
    EXPECT_EQ(city_view.create_item_actor(model_of(*it), *it), a);
    EXPECT_EQ(it->actor, slot);
    // Creation gives 0 or 10, so a 3 that survives shows that the second call did not set the
    // actor up again.
    EXPECT_EQ(a->shadow_level, 3);
  }
  // Release clears the item's side and the slot.
  Item* first = all.front();
  // Copied first, because the release sets the item's own slot number to 0.
  const i32 slot = first->actor;
  city_view.release_actor(slot);
  EXPECT_EQ(first->actor, 0);
  EXPECT_TRUE(view_actor_list.is_deleted(slot));
  // An empty or out-of-range slot is no actor.
  city_view.release_actor(slot);
  city_view.release_actor(view_actor_list.size() + 5);
  city_view.release_actor(-1);
}

TEST_F(ViewActorsTest, ItemTypeTwentyFiveFlagsEveryMaterial) {
  std::vector<Item*> all = items();
  ASSERT_GE(all.size(), 2u);
  Item& flagged = *all[0];
  Item& plain = *all[1];
  const i16 saved = flagged.item_type;
  // The type is 25 just for the one create call. The flag is therefore decided while the actor is
  // made and stays on its materials after the type is put back.
  flagged.item_type = 25;
  Actor* a = city_view.create_item_actor(model_of(flagged), flagged);
  flagged.item_type = saved;
  Actor* b = city_view.create_item_actor(model_of(plain), plain);
  ASSERT_TRUE(a->plane && b->plane);
  for (i32 m = 0; m < a->plane->material_count; ++m) EXPECT_TRUE(a->plane->materials[m].flags & 0x80);
  // If the second item were of type 25 itself, the comparison below would prove nothing.
  ASSERT_NE(plain.item_type, 25);
  // Single materials of the plain item may carry the bit from their model; what must not happen is
  // that the whole set does.
  bool all_flagged = b->plane->material_count > 0;
  for (i32 m = 0; m < b->plane->material_count; ++m) all_flagged = all_flagged && (b->plane->materials[m].flags & 0x80);
  EXPECT_FALSE(all_flagged);
}

TEST_F(ViewActorsTest, LampActorsBringTheirLightsAndTakeThemAway) {
  // A lamp put on the storey wherever one fits.
  Item* lamp_item = nullptr;
  // Tries each item of class 10 that has a model on the odd cells from 1 to 39 in both directions,
  // and stops at the first that create_item accepts. A record number of 0 means that the lamp did
  // not fit there.
  for (i32 id = 1; id <= item_res.count() && !lamp_item; ++id) {
    if (item_res[id].item_class != 10 || !item_res[id].get_model()) continue;
    for (i16 y = 1; y < 40 && !lamp_item; y += 2)
      for (i16 x = 1; x < 40 && !lamp_item; x += 2)
        if (const i32 recno = storey->create_item(i16(id), 0, x, y, false, true)) lamp_item = item_array[recno];
  }
  ASSERT_NE(lamp_item, nullptr) << "no lamp fits the storey";
  ASSERT_NE(lamp_item->as_light(), nullptr);
  ItemLight& lamp = *lamp_item->as_light();
  // Set to valid by hand so that the 0 below can come only from making the lamp's actor; the same
  // is done again before the release.
  city_view.item_lighting_valid = 1;
  Actor* a = city_view.create_item_actor(model_of(*lamp_item), *lamp_item);
  ASSERT_NE(a->sector, nullptr);
  ASSERT_NE(lamp.lights[0], nullptr);
  EXPECT_EQ(city_view.item_lighting_valid, 0);
  // Counted with the lamp's lights already in. If the room sector is the actor's own, both lights
  // leave this count, so 5 becomes 3; otherwise just the first one does, and 5 becomes 4.
  const i32 before = a->sector->get_light_count();
  // A room without walls lights from its storey's sector: both lights there.
  const bool shared = city_view.get_room_sector(0) == a->sector;
  if (shared) {
    EXPECT_NE(lamp.lights[1], nullptr);
  }
  city_view.item_lighting_valid = 1;
  // Kept in a local because the actor must not be read after its release.
  SceneSector* sector = a->sector;
  city_view.release_actor(lamp_item->actor);
  EXPECT_EQ(lamp.lights[0], nullptr);
  EXPECT_EQ(lamp.lights[1], nullptr);
  EXPECT_EQ(sector->get_light_count(), before - (shared ? 2 : 1));
  EXPECT_EQ(city_view.item_lighting_valid, 0);
  // The lamp leaves the storey after its actor has gone, so the tear-down finds no trace of it.
  storey->remove_item_by_recno(lamp_item->item_recno, false, true);
}

// The third argument of create_unit_actor picks the part: 0 is the body, 1 the head, and 2 and 3
// the first entry of the first and second carried list. Body and head each have their own slot
// number in the unit.
TEST_F(ViewActorsTest, ASecondHeadReleasesTheFirstAndReleasesClearBothSides) {
  Unit& u = make_customer();
  ActorDef* model = model_of(*items().front());

  Actor* body = city_view.create_unit_actor(model, u, 0, 0);
  EXPECT_EQ(view_actor_list[i32(u.f.actor)], body);
  EXPECT_EQ(body->owner_type(), kOwnerUnit);
  EXPECT_EQ(body->shadow_level, 10);

  city_view.create_unit_actor(model, u, 1, 0);
  // Read before the second head is made, which overwrites the unit's number.
  const i32 first_head = i32(u.f.head_actor);
  Actor* second = city_view.create_unit_actor(model, u, 1, 0);
  // The freed slot may be handed straight to the second head, so either an empty slot or the new
  // actor in it is right.
  EXPECT_TRUE(view_actor_list.is_deleted(first_head) || view_actor_list[first_head] == second);
  EXPECT_EQ(view_actor_list[i32(u.f.head_actor)], second);
  // The link repeats the head's slot and names the unit by record number; it has to change and
  // clear together with head_actor.
  EXPECT_EQ(u.head_link.index, i32(u.f.head_actor));
  EXPECT_EQ(u.head_link.holder, u32(u.f.record_no));
  EXPECT_EQ(second->owner_type(), kOwnerUnitHead);

  city_view.release_actor(i32(u.f.head_actor));
  EXPECT_EQ(u.f.head_actor, 0u);
  EXPECT_EQ(u.head_link.index, 0);
  city_view.release_actor(i32(u.f.actor));
  EXPECT_EQ(u.f.actor, 0u);

  // A carried entry whose item is gone leaves the actor without owner.
  u.props[0][0].item = 999999;
  // Item 999999 does not exist, so the lookup gives no owner. No owner holds the slot number
  // either, which is why the actor is released by pointer.
  Actor* orphan = city_view.create_unit_actor(model, u, 2, 0);
  EXPECT_EQ(orphan->owner, nullptr);
  city_view.release_actor(orphan);
  u.props[0][0].item = 0;
}

// What a unit holds in hold kind 2 of its first list is hidden while the
// unit is on the stairs; the second list and other holds always show.
TEST_F(ViewActorsTest, CarriedItemsOnTheStairsHideByHoldKind) {
  Unit& u = make_customer();
  Item& held = *items().front();
  ActorDef* model = model_of(held);
  Actor* body = city_view.create_unit_actor(model, u, 0, 0);
  // The callback tests the hold only while the body is visible, so the body is shown by hand.
  body->visible = 1;
  struct Case {
    i32 list, hold, order, action;
    bool shown;
  };
  // Hidden needs all of it at once: the first list, hold 2, order 10 or 12, and an action other
  // than 11. The last four rows each break one of these conditions and show the item.
  const Case cases[] = {
      {0, 2, 10, 5, false}, {0, 2, 12, 5, false}, {0, 2, 10, 11, true},
      {0, 2, 3, 5, true},   {0, 1, 10, 5, true},  {1, 2, 10, 5, true},
  };
  for (const Case& c : cases) {
    u.props[c.list][0].item = u32(held.item_recno);
    u.props[c.list][0].place = c.hold;
    // List 0 gives part 2 and list 1 gives part 3.
    Actor* carried = city_view.create_unit_actor(model, u, i8(2 + c.list), 0);
    ASSERT_EQ(carried->owner, &held);
    u.f.cur_order.order = c.order;
    u.f.action.action = c.action;
    // Starts at the opposite of the expected value, so the callback has to write the field in each
    // row and cannot pass by leaving it alone.
    carried->visible = 1 - c.shown;
    BaseView::preview_item_callback(carried, &world_view3d, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(carried->visible, c.shown ? 1 : 0) << c.list << " " << c.hold << " " << c.order << " " << c.action;
    city_view.release_actor(carried);
    u.props[c.list][0] = UnitProp{};
  }
  // With the body out of sight the callback ends before the test.
  u.props[0][0].item = u32(held.item_recno);
  // Order 10 and action 5 are still set from the last row. With the first list and hold 2 this
  // would hide the item, so a value that stays 1 is due to the hidden body.
  u.props[0][0].place = 2;
  Actor* carried = city_view.create_unit_actor(model, u, 2, 0);
  body->visible = 0;
  carried->visible = 1;
  BaseView::preview_item_callback(carried, &world_view3d, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(carried->visible, 1);
  city_view.release_actor(carried);
  u.props[0][0] = UnitProp{};
  u.f.cur_order.order = 0, u.f.action.action = 0;
  city_view.release_actor(body);
}

// A food lift's wall part takes the wall texture of its room or storey in
// place of its "DUMBWALL" material, on its own actor only.
TEST_F(ViewActorsTest, AFoodLiftsWallTakesTheWallAroundIt) {
  // A lift's storey part on the shown storey, outside rooms: the storey's
  // wall texture.
  Item tpl;
  tpl.init(item_res.search_item("LIFT1"), 0, 1, 1);
  // The record is made straight in item_array, not through the storey, so the test sets its storey
  // and room by hand and deletes it at the end.
  const i32 recno = item_array.create_item(tpl);
  ASSERT_GT(recno, 0);
  Item& lift = *item_array[recno];
  ASSERT_NE(lift.as_food_lift(), nullptr);
  lift.floor_recno = storey->floor_recno;
  // Room 0 stands for outside any room, which makes the storey's wall texture the one to use.
  lift.room_recno = 0;
  ASSERT_GT(storey->wall_texture, 0);
  const Plane* model = model_of(lift)->model->main;
  i32 wall = -1;
  // Finds the material by the name of its first texture and keeps the index, because the actor's
  // plane is checked at the same index.
  for (i32 m = 0; m < model->material_count && wall < 0; ++m)
    if (const Texture* t = model->materials[m].textures[0]; t && std::strcmp(t->name, "DUMBWALL") == 0) wall = m;
  ASSERT_GE(wall, 0);
  Actor* a = city_view.create_item_actor(model_of(lift), lift);
  const Texture* now = a->plane->materials[wall].textures[0];
  ASSERT_NE(now, nullptr);
  EXPECT_STRNE(now->name, "DUMBWALL");
  EXPECT_STREQ(model->materials[wall].textures[0]->name, "DUMBWALL");  // the model keeps its own
  city_view.release_actor(a);
  item_array.del_item(recno);
}

// Type 7 has no release action of its own: the actor leaves the list and its sector, while the
// object's type word, written at creation, stays.
TEST_F(ViewActorsTest, OwnersWithoutAnActionAreOnlyUnregistered) {
  ActorDef* model = model_of(*items().front());
  WorldObject plain;
  Actor* a = city_view.create_object_actor(model, 7, &plain);
  EXPECT_EQ(plain.type_word, 7);
  // Both the slot and the sector's count are read before the release, which empties the slot and
  // lowers the count by one.
  const i32 slot = a->list_slot;
  ASSERT_GT(slot, 0);
  SceneSector* sector = city_view.get_room_sector(0);
  ASSERT_NE(sector, nullptr);
  sector->add_actor(a);
  const i32 in_sector = sector->actor_count();
  city_view.release_actor(slot);
  EXPECT_TRUE(view_actor_list.is_deleted(slot));
  EXPECT_EQ(sector->actor_count(), in_sector - 1);
  EXPECT_EQ(plain.type_word, 7);
}

}  // namespace

namespace {

TEST_F(ViewActorsTest, DrawCallbackStampsAndRelightsByOwnerTypeInPassOneOnly) {
  Item& it = *items().front();
  Actor* a = city_view.create_item_actor(model_of(it), it);
  const u32 saved_stamp = sys.last_ms;
  ItemInfo& info = item_res[it.item_id];
  info.last_use = 0;
  // An easily recognised clock value: last_use was set to 0, so 777000 can come only from the
  // callback.
  sys.last_ms = 777000;
  BaseView::preview_item_callback(a, &world_view3d, 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(info.last_use, 0u);  // another pass: nothing
  BaseView::preview_item_callback(a, &world_view3d, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(info.last_use, 777000u);

  // A unit's lights are refreshed only while it stands on a positive cell,
  // and then at most once a second of the game clock.
  const u32 saved_game_ms = sys.game_ms;
  Unit& u = make_customer();
  Actor* body = city_view.create_unit_actor(model_of(it), u, 0, 0);
  struct Case {
    i32 ground_x, ground_y;
    u32 now;
    bool relit;
  };
  // The clock rises from row to row, and the rows build on each other. The refresh at 782000
  // blocks 782500, 783001 is 1001 ms later and passes, and 783900 is only 899 ms after that. One
  // positive coordinate is enough, as 0, 48 shows.
  const Case cases[] = {
      {0, 0, 780000, false},  {-16, 0, 781000, false}, {32, 0, 782000, true},
      {32, 0, 782500, false}, {0, 48, 783001, true},   {32, 32, 783900, false},
  };
  for (const Case& c : cases) {
    u.f.ground_x = c.ground_x, u.f.ground_y = c.ground_y;
    sys.game_ms = c.now;
    // Cleared in each row so that an earlier refresh is not counted again.
    body->lights_dirty = 0;
    BaseView::preview_item_callback(body, &world_view3d, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(body->lights_dirty != 0, c.relit) << c.ground_x << "," << c.ground_y << " at " << c.now;
  }
  city_view.release_actor(body);
  sys.game_ms = saved_game_ms;

  // An owner type without a row, or no owner at all, draws unchanged.
  WorldObject plain;
  Actor* other = city_view.create_object_actor(model_of(it), 7, &plain);
  BaseView::preview_item_callback(other, &world_view3d, 1, nullptr, nullptr, nullptr);
  // The release that follows therefore also runs on an actor without an owner.
  other->owner = nullptr;
  BaseView::preview_item_callback(other, &world_view3d, 1, nullptr, nullptr, nullptr);
  city_view.release_actor(other);
  sys.last_ms = saved_stamp;
}

}  // namespace

namespace {

TEST_F(ViewActorsTest, AnItemsReleaseTakesItsEffectAndTheEffectsReleaseLeavesTheItem) {
  particle_emitter_res.init();
  i32 script = 0;
  // Loads entries one by one until one has an emitter; that record stays loaded for the item to
  // use.
  for (i32 r = 1; r <= particle_emitter_res.record_count() && !script; ++r) {
    particle_emitter_res.load_entry(r);
    if (particle_emitter_res[r] && particle_emitter_res[r]->emitter) script = r;
  }
  ASSERT_GT(script, 0) << "no particle system in the demo data";
  Item& it = *items().front();
  ItemInfo& info = item_res[it.item_id];
  const i32 saved_script = info.particle_script;
  // The script belongs to the item's type, not to the single item, so creation now attaches an
  // effect; the old number is put back at the end.
  info.particle_script = script;

  city_view.create_item_actor(model_of(it), it);
  ASSERT_GT(it.emitter, 0);
  EXPECT_EQ(it.emitter_link.index, it.emitter);
  EXPECT_EQ(it.emitter_link.type_word, 2);
  EXPECT_EQ(it.emitter_link.holder, u32(it.item_recno));
  // The effect's own actor: released alone, the item keeps its actor.
  const i32 slot = it.actor;
  Actor* own = emitter_man[it.emitter]->emitter.get_actor();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->list_slot, 0);  // never in the views' list
  const i32 listed = view_actor_list.size();
  const i32 first = it.emitter;
  // This actor has no slot in the views' list, so it is released by pointer. The emitter and the
  // item's number for it go, while the item's own actor and the list's size stay as they were.
  city_view.release_actor(own);
  EXPECT_TRUE(emitter_man.is_deleted(first));
  EXPECT_EQ(it.emitter, 0);
  EXPECT_EQ(it.actor, slot);
  EXPECT_EQ(view_actor_list[slot] != nullptr, true);
  EXPECT_EQ(view_actor_list.size(), listed);

  // Attached again, then the item's release takes the effect with it.
  city_view.attach_item_emitter(it, nullptr);
  // Read before the item's release, which sets the field to 0.
  const i32 second = it.emitter;
  ASSERT_GT(second, 0);
  city_view.release_actor(it.actor);
  EXPECT_TRUE(emitter_man.is_deleted(second));
  EXPECT_EQ(it.emitter, 0);
  EXPECT_EQ(it.actor, 0);
  info.particle_script = saved_script;
  particle_emitter_res.release();
}

}  // namespace

namespace {

// At namespace scope because the hook is a lambda without captures.
int preview_boxes = 0;

TEST_F(ViewActorsTest, APreviewWithoutItemTypeIsReportedOnceAndItsReleaseFreesTheEntry) {
  // Made without an owner first: the pool entry is looked up by the actor's slot, which exists
  // only once the actor does. The entry is then tied to the actor by hand.
  Actor* a = city_view.create_object_actor(model_of(*items().front()), kOwnerItemPreview, nullptr);
  const i32 slot = a->list_slot;
  ItemPreview* entry = item_preview_pool.get_preview(u32(slot), 999999);  // no such item
  ASSERT_NE(entry, nullptr);
  a->owner = entry;
  entry->type_word = kOwnerItemPreview;
  preview_boxes = 0;
  err.set_box_hooks([] { ++preview_boxes; }, nullptr);
  for (int frame = 0; frame < 3; ++frame)
    BaseView::preview_item_callback(a, &world_view3d, 1, nullptr, nullptr, nullptr);
  err.set_box_hooks(nullptr, nullptr);
  EXPECT_EQ(preview_boxes, 1);  // once per entry, not every frame
  city_view.release_actor(slot);
  EXPECT_EQ(entry->key, 0u);  // the entry is free again
  EXPECT_TRUE(view_actor_list.is_deleted(slot));
}

}  // namespace
