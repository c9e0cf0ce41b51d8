// The per-frame actor updates on The Copper Pot's first storey: a guest's
// body, head and carried things hung at their attach points and rebuilt
// after a release, blob shadows by shadow quality, items placed once by
// their placement code, a faded-out item leaving its storey, and which
// actors the storey's item sounds come from.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/game_config.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/shadow_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "view/storey_fixture.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_seat.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

using viewtest::StoreySuite;

// Shared fixture for the actor tests below. SetUp brings the storey up through StoreySuite, then
// notes the quality level and registers the customer class that guest() creates units from. Tests
// make units and items through the helpers, run a city_view update on them, and compare the
// resulting actors with positions worked out by on_storey(). TearDown puts quality and class
// registration back before the base class ends the storey.
class ActorUpdateSuite : public StoreySuite {
 protected:
  explicit ActorUpdateSuite(const char* folder) : StoreySuite(folder) {}
  void SetUp() override {
    StoreySuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    saved_quality_ = game_config.quality_level;
    register_customer_class();
  }
  // Works only if the storey was entered. Each loose item's actor is released before its record is
  // deleted, because the slot number is read from the record. Entries of made_ that give null are
  // passed over.
  void TearDown() override {
    if (entered()) {
      for (i32 recno : made_)
        if (Item* it = item_array[recno]) {
          if (it->actor) city_view.release_actor(it->actor);
          item_array.del_item(recno);
        }
      game_config.quality_level = saved_quality_;
      register_unit_class(kUnitCustomer, nullptr);
    }
    StoreySuite::TearDown();
  }
  // A guest of the demo's person class on the storey.
  Unit& guest(i32 x, i32 y) {
    const u16 r = storey->create_unit(kUnitCustomer, x, y, nullptr, 0, 0, 0);
    EXPECT_GT(r, 0);
    Unit& u = *unit_array[r];
    // The look is reset and given its class before the two choose calls, so that they start from
    // person_class and not from whatever create_unit left.
    u.f.look = UnitLook{};
    u.f.look.model_class = person_class;
    u.choose_look();
    u.choose_anim_set();
    return u;
  }
  // An item of the record at the cell, on the storey but in none of its
  // lists, dropped again by TearDown.
  Item& loose_item(i32 id, i8 dir, i16 x, i16 y) {
    Item tpl;
    tpl.init(i16(id), dir, x, y);
    // The template is copied into no storey list, so its floor number has to be set by hand before
    // create_item takes it. Callers get the record in item_array, not this local template.
    tpl.floor_recno = storey->floor_recno;
    const i32 recno = item_array.create_item(tpl);
    made_.push_back(recno);
    return *item_array[recno];
  }
  // The first ITEM record with a model that passes the test.
  template <class Test>
  static i32 item_id(Test test) {
    // Record ids start at 1 and run up to count itself, which leaves 0 free to mean that no record
    // passed. Callers assert on that before they use the id.
    for (i32 id = 1; id <= item_res.count(); ++id)
      if (test(item_res[id]) && item_res[id].get_model()) return id;
    return 0;
  }
  static char placement_of(const ItemInfo& info) { return char(item_res.get_item_type(info.type).placement); }
  // Turns a point in the storey's own units into world space, where actor positions are compared.
  // point_transform changes the point in place, so the result is read back from p.
  Vector3 on_storey(float x, float y, float z) const {
    Matrix4 m;
    std::memcpy(&m, storey->world_matrix, sizeof m);
    D3DVECTOR p{x, y, z};
    point_transform(p, m);
    return Vector3(p.x, p.y, p.z);
  }
  // Slot numbers start at 1; zero or less means no actor and gives null, so tests can assert on
  // the pointer.
  static Actor* actor_of(i32 slot) { return slot > 0 ? view_actor_list[slot] : nullptr; }
  // A missing scene or shadow plane counts as no vertices, so a frame that lays no shadow gives 0
  // whether or not a plane exists. Each blob quad adds four.
  i32 shadow_vertices() const {
    const Scene* scene = city_view.get_scene();
    return scene && scene->shadow_plane ? scene->shadow_plane->vertex_count : 0;
  }

 private:
  std::vector<i32> made_;
  u32 saved_quality_ = 0;
};

class UnitActorsTest : public ActorUpdateSuite {
 protected:
  UnitActorsTest() : ActorUpdateSuite("unit_actors") {}
};

// Runs two rounds on one guest. The first checks the hanging points, releases the body, updates
// again and counts what was rebuilt; the second repeats every parent and position check on the
// rebuilt actors.
TEST_F(UnitActorsTest, ABodyReleasedIsRebuiltWithItsHeadAndCarriedActorsAtTheirPoints) {
  Unit& u = guest(4, 4);
  ASSERT_NE(model_res.get_body(u.f.look.model), nullptr);
  ASSERT_NE(model_res.get_head(u.f.look.model_set), nullptr);
  const i32 carried =
      item_id([](const ItemInfo& i) { return item_res.get_item_type(i.type).flags & ItemTypeInfo::kUnitFlag; });
  ASSERT_GT(carried, 0);
  // Hold kinds 3 and 5 of the first list, and the second list.
  ASSERT_GT(u.attach_prop(carried, UnitProp::kHead, 10, nullptr, 0, 0, 0, 0), 0);
  ASSERT_GT(u.attach_prop(carried, 5, 10, nullptr, 0, 0, 0, 0), 0);
  ASSERT_GT(u.attach_prop(carried, UnitProp::kRightHand, 10, nullptr, 0, 0, 0, 0), 0);
  struct Hung {
    i32 list, entry, point;
  };
  // Rows follow the three attach_prop calls above: first list entry 0 belongs on point 1, which
  // the head shares, entry 1 on point 0, and the second list's entry on point 3.
  const Hung points[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 3}};
  // Each attach point its own bone (slot n on bone n; point 0 is bone 0).
  u.f.bones_built = 1;
  // Each slot fills a pair of entries with its own number: slot 1 writes 1 to entries 0 and 1,
  // slot 4 writes 4 to entries 6 and 7. With different bones, a thing hung at the wrong point gets
  // a different parent and is noticed.
  for (i32 slot = 1; slot <= 4; ++slot)
    u.f.bone_slots[2 * (slot - 1)] = i16(slot), u.f.bone_slots[2 * slot - 1] = i16(slot);

  for (int round = 0; round < 2; ++round) {
    city_view.update_unit_actors(u);
    Actor* body = actor_of(i32(u.f.actor));
    Actor* head = actor_of(i32(u.f.head_actor));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(head, nullptr);
    // These two checks give the parent comparisons their meaning: with bones missing, a null
    // parent could equal a null bone, and with points 0 and 1 on one bone a mix-up would pass.
    ASSERT_NE(u.bone_node(4), nullptr) << "the demo body has fewer than five bones";
    ASSERT_NE(u.bone_node(0), u.bone_node(1));
    EXPECT_EQ(head->get_node()->parent, u.bone_node(1));
    for (const Hung& h : points) {
      // The prop holds an item record number, and the actor slot is kept on that item, so the
      // lookup goes from prop to item to actor.
      const Item* it = item_array[i32(u.props[h.list][h.entry].item)];
      ASSERT_NE(it, nullptr);
      Actor* a = actor_of(it->actor);
      ASSERT_NE(a, nullptr) << h.list << "/" << h.entry;
      EXPECT_EQ(a->get_node()->parent, u.bone_node(h.point)) << h.list << "/" << h.entry;
    }
    // The body stands at the middle of its square on the storey.
    Vector3 at;
    body->get_position(at);
    // pos_x and pos_y give the square's corner, so 16 on each axis leads to its middle.
    const Vector3 want = on_storey(u.f.pos_x + 16, u.f.pos_y + 16, u.f.pos_z);
    EXPECT_NEAR(at.x, want.x, 0.01f);
    EXPECT_NEAR(at.y, want.y, 0.01f);
    if (round == 0) {
      // Released: the next frame makes a new body, head and carried actors.
      city_view.release_actor(i32(u.f.actor));
      ASSERT_EQ(u.f.actor, 0u);
      // Counted after the release and before the rebuild. The list may then grow by one slot at
      // most, so the new head and carried actors have to reuse freed slots.
      const i32 listed = view_actor_list.size();
      city_view.update_unit_actors(u);
      // The old head and carried actors went: one head, three carried.
      i32 heads = 0, held = 0;
      for (i32 i = 1; i <= view_actor_list.size(); ++i)
        if (Actor* a = view_actor_list[i]) {
          // Each comparison adds 1 when true. The whole list is searched, since an old head or
          // carried actor left behind would sit in a slot the unit no longer points to. Empty
          // slots are null and skipped.
          heads += a->owner == &u.head_link;
          held += a->owner_type() == 12 || a->owner_type() == 13;
        }
      EXPECT_EQ(heads, 1);
      EXPECT_EQ(held, 3);
      EXPECT_LE(view_actor_list.size(), listed + 1);
    }
  }
}

TEST_F(UnitActorsTest, BlobShadowsOnlyWithoutShadowMapsAndWhileStanding) {
  Unit& u = guest(6, 6);
  struct Case {
    u32 quality;
    bool standing, record;
    i32 quads;
  };
  // The first row lays a quad; each other row changes one condition from it, so a failure points
  // to quality, standing or the shadow record.
  const Case cases[] = {
      {0, true, true, 1}, {1, true, true, 0}, {4, true, true, 0}, {0, false, true, 0}, {0, true, false, 0}};
  const i16 record = shadow_res.search("128x128c");
  ASSERT_GT(record, 0);
  for (const Case& c : cases) {
    if (Scene* s = city_view.get_scene(); s && s->shadow_plane) s->shadow_plane->clear_geometry();
    game_config.quality_level = c.quality;
    // Only the standing bit is changed, and the guest's other flags stay as they were between
    // cases.
    u.f.flags = c.standing ? u8(u.f.flags | Unit::kStanding) : u8(u.f.flags & ~Unit::kStanding);
    char saved[9];
    std::memcpy(saved, shadow_res[record].code, sizeof saved);
    // Changing the first character hides the record from a search for its code. The index was
    // found before the loop, so the code can still be reached and restored for the next case.
    if (!c.record) shadow_res[record].code[0] = '#';
    // The first update makes sure there is a body to mark visible. Its quads are then cleared, so
    // the count covers the second update alone.
    city_view.update_unit_actors(u);
    Actor* body = actor_of(i32(u.f.actor));
    ASSERT_NE(body, nullptr);
    body->visible = 1;
    if (Scene* s = city_view.get_scene(); s && s->shadow_plane) s->shadow_plane->clear_geometry();
    city_view.update_unit_actors(u);
    std::memcpy(shadow_res[record].code, saved, sizeof saved);
    EXPECT_EQ(shadow_vertices(), 4 * c.quads) << c.quality << " " << c.standing << " " << c.record;
  }
}

// Needs no storey, since the rule is a static function of the order number and the ending flag.
// With the ending on, the pairs 22 and 23, 27 and 28, and 39 and 40 each straddle a change between
// sounding and silent; order 27 sounds again once the flag is off.
TEST(UnitActorsSound, TheEndingSequenceSilencesTheCookingOrdersOnly) {
  struct Case {
    i32 order;
    bool ending, sounds;
  };
  const Case cases[] = {{28, true, true},  {27, true, false}, {23, true, false}, {22, true, true},
                        {35, true, false}, {39, true, false}, {40, true, true},  {27, false, true}};
  for (const Case& c : cases) EXPECT_EQ(BaseView::unit_sound_allowed(c.order, c.ending), c.sounds) << c.order;
}

class ItemActorsTest : public ActorUpdateSuite {
 protected:
  ItemActorsTest() : ActorUpdateSuite("item_actors") {}
};

TEST_F(ItemActorsTest, PlacedOnceByPlacementCodeClassAndType) {
  // A chair of one cell keeps the same footprint centre in every direction, so any difference
  // between the chair rows comes from the facing shift alone.
  const i32 chair = item_id([](const ItemInfo& i) { return i.item_class == 3 && i.width == 1 && i.depth == 1; });
  const i32 on_top = item_id([](const ItemInfo& i) { return placement_of(i) == 'O' && i.width == 1; });
  // Chairs are left out here because their facing would shift them, and the ground rows expect the
  // plain centre.
  const i32 ground = item_id([](const ItemInfo& i) { return placement_of(i) == 'G' && i.item_class != 3; });
  const Item* table = first_item(*storey, [](const Item& it) { return item_res[it.item_id].top_height > 0; });
  ASSERT_TRUE(chair && on_top && ground && table);
  const ItemInfo& g = item_res[ground];
  struct Case {
    const char* what;
    i32 id;
    i8 dir;
    i16 x, y;
    bool rug;
    float dx, dy, z;  // from the footprint's centre
  };
  // A cell is 16 units wide, so a footprint 3 cells wide has its centre 24 units from its edge.
  const float half_w = float(g.width * 16 / 2), half_h = float(g.depth * 16 / 2);
  // For the chair at cell 2, 2 the centre is 40, 40 in storey units. Facing 1 leaves it there,
  // facing 6 moves it to 32, 40 and facing 0 to 40, 32. The last two rows share one item and cell,
  // so the type alone accounts for the extra unit of height.
  const Case cases[] = {
      {"chair facing 1", chair, 1, 2, 2, false, 0, 0, 0},
      {"chair facing 6", chair, 6, 2, 2, false, -8, 0, 0},
      {"chair facing 0", chair, 0, 2, 2, false, 0, -8, 0},
      {"on a table", on_top, 0, table->x1, table->y1, false, 0, 0, float(item_res[table->item_id].top_height)},
      {"on the floor", on_top, 0, 1, 1, false, 0, 0, 0},
      {"ground item", ground, 0, 3, 1, false, 0, 0, float(g.mount_height)},
      {"item type 25", ground, 0, 3, 1, true, 0, 0, float(g.mount_height) + 1.0f},
  };
  for (const Case& c : cases) {
    Item& it = loose_item(c.id, 0, c.x, c.y);
    // Direction and type have to be set before the first update, because that update is the one
    // that places the actor.
    it.direction = c.dir;
    if (c.rug) it.item_type = 25;
    city_view.update_item_actor(it);
    Actor* a = actor_of(it.actor);
    ASSERT_NE(a, nullptr) << c.what;
    const ItemInfo& info = item_res[c.id];
    const float cx = c.id == ground ? half_w : float(info.get_width(c.dir) * 16 / 2);
    const float cy = c.id == ground ? half_h : float(info.get_height(c.dir) * 16 / 2);
    const Vector3 want = on_storey(float(c.x * 16) + cx + c.dx, float(c.y * 16) + cy + c.dy, c.z);
    Vector3 at;
    a->get_position(at);
    EXPECT_NEAR(at.x, want.x, 0.01f) << c.what;
    EXPECT_NEAR(at.y, want.y, 0.01f) << c.what;
    EXPECT_NEAR(at.z, want.z, 0.01f) << c.what;
    // Placed once: the next frame leaves it where it stands.
    it.x1 = i16(it.x1 + 3);
    city_view.update_item_actor(it);
    Vector3 again;
    a->get_position(again);
    EXPECT_NEAR(again.x, at.x, 0.01f) << c.what;
  }
}

TEST_F(ItemActorsTest, AServedDishStandsOnItsTableWithItsRecipesModel) {
  const Item* table = first_item(*storey, [](const Item& it) { return item_res[it.item_id].top_height > 0; });
  ASSERT_NE(table, nullptr);
  const i32 soup = recipe_res.search("SOUP1");
  ASSERT_GT(soup, 0);
  for (i32 stage = 1; stage <= 3; ++stage) {
    Item& dish = loose_item(item_res.get_dish_item(soup, stage), 0, table->x1, table->y1);
    city_view.update_item_actor(dish);
    Actor* a = actor_of(dish.actor);
    ASSERT_NE(a, nullptr) << stage;
    // The expected model comes from the recipe for this stage, not from the dish's item record.
    EXPECT_EQ(a->get_actor_def(), recipe_res[soup].get_model(stage)) << stage;
    Vector3 at;
    a->get_position(at);
    // Only the height is compared, so x and y may be zero as long as the storey's matrix does not
    // tilt.
    EXPECT_NEAR(at.z, on_storey(0, 0, float(item_res[table->item_id].top_height)).z, 0.01f) << stage;
  }
  // Each stage is a model of its own.
  EXPECT_NE(recipe_res[soup].get_model(1), recipe_res[soup].get_model(3));
}

TEST_F(ItemActorsTest, APulledOutChairStandsOffItsPlaceByItsOffsets) {
  const i32 chair = item_id([](const ItemInfo& i) { return i.item_class == 3 && i.width == 1 && i.depth == 1; });
  ASSERT_GT(chair, 0);
  Item& it = loose_item(chair, 0, 2, 2);
  ItemChair* seat = it.as_chair();
  ASSERT_NE(seat, nullptr);
  // This update runs before the test sets an offset, and gives the home position that later frames
  // are measured from.
  city_view.update_item_actor(it);
  Actor* a = actor_of(it.actor);
  ASSERT_NE(a, nullptr);
  Vector3 home;
  a->get_position(home);
  Matrix4 m;
  a->get_matrix(m);
  // The matrix's first row is the actor's x axis in its parent's space, with any scale in it.
  // Dividing by its length leaves a pure direction, so 6 times it is a shift of exactly 6 units.
  const float len = std::sqrt(m._11 * m._11 + m._12 * m._12 + m._13 * m._13);
  ASSERT_GT(len, 0);
  const Vector3 x_axis(m._11 / len, m._12 / len, m._13 / len);
  // Pulled out 6 units along its own x axis: there, and still there (not
  // 12) the next frame; pushed back, home again.
  seat->offset_x = 6;
  for (i32 frame = 0; frame < 3; ++frame) {
    city_view.update_item_actor(it);
    Vector3 at;
    a->get_position(at);
    EXPECT_NEAR(at.x, home.x + x_axis.x * 6, 0.01f) << frame;
    EXPECT_NEAR(at.y, home.y + x_axis.y * 6, 0.01f) << frame;
  }
  seat->offset_x = 0;
  city_view.update_item_actor(it);
  Vector3 back;
  a->get_position(back);
  EXPECT_NEAR(back.x, home.x, 0.01f);
  EXPECT_NEAR(back.y, home.y, 0.01f);
}

TEST_F(ItemActorsTest, ALampsLightsStandAtItsOffset) {
  const i32 lamp_id = item_id([](const ItemInfo& i) { return i.item_class == 10; });
  ASSERT_GT(lamp_id, 0);
  ItemInfo& info = item_res[lamp_id];
  const float saved[3] = {info.light_offset[0], info.light_offset[1], info.light_offset[2]};
  // Three different values, so that swapped axes would show. The record is shared by every lamp of
  // this id, which is why the old offset is written back at the end.
  info.light_offset[0] = 2, info.light_offset[1] = 3, info.light_offset[2] = 40;
  // Created through the storey and so in its lists, unlike loose_item(); the test removes it
  // itself at the end.
  const i32 recno = storey->create_item(i16(lamp_id), 0, 12, 4, false, true);
  ASSERT_GT(recno, 0);
  Item& lamp = *item_array[recno];
  city_view.update_item_actor(lamp);
  Actor* a = actor_of(lamp.actor);
  ASSERT_NE(a, nullptr);
  Matrix4 world;
  // Read after the update, so the offset is carried through the lamp's final place and turn.
  a->get_world_matrix(world);
  D3DVECTOR want{2, 3, 40};
  point_transform(want, world);
  ItemLight& light = *lamp.as_light();
  for (void* slot : light.lights)
    if (auto* l = static_cast<Light3D*>(slot)) {
      EXPECT_NEAR(l->position.x, want.x, 0.01f);
      EXPECT_NEAR(l->position.z, want.z, 0.01f);
      EXPECT_TRUE(l->is_enabled());
    }
  // The loop skips empty slots and would pass with no lights at all; this demands at least the
  // first.
  ASSERT_NE(light.lights[0], nullptr);
  std::memcpy(info.light_offset, saved, sizeof saved);
  storey->remove_item_by_recno(recno, false, true);
}

TEST_F(ItemActorsTest, AFadedOutItemLeavesItsStoreyAndOthersLayTheirShadow) {
  const i32 id = item_id([](const ItemInfo& i) { return i.shadow > 0 && placement_of(i) == 'G'; });
  ASSERT_GT(id, 0);
  ItemInfo& info = item_res[id];
  const i8 saved_mx = info.shadow_dx, saved_my = info.shadow_dy;
  // Margins are in cells and differ per axis, so exchanging them would change the expected width.
  info.shadow_dx = 1, info.shadow_dy = 2;
  game_config.quality_level = 0;

  // Standing: a quad over the footprint widened by the margins.
  const i32 kept = storey->create_item(i16(id), 0, 12, 8, false, true);
  ASSERT_GT(kept, 0);
  Item& shown = *item_array[kept];
  city_view.update_item_actor(shown);
  actor_of(shown.actor)->visible = 1;
  // Dropping the plane starts the count from nothing, so the four vertices can only come from the
  // next update.
  city_view.get_scene()->set_shadow_plane(nullptr);
  city_view.update_item_actor(shown);
  ASSERT_EQ(shadow_vertices(), 4);
  Plane& quads = *city_view.get_scene()->shadow_plane;
  float lo_x = 1e9f, hi_x = -1e9f;
  for (i32 v = 0; v < 4; ++v) {
    const float x = quads.vertex_records<PlaneVertex4>()[v].position.x;
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
  }
  // Along x the margin is 1 cell: an item 1 cell wide covers 192 to 208, and its shadow 176 to
  // 224. Both corners go through the storey's matrix, and the smaller and larger x are then picked
  // because that matrix may reverse the axis.
  const Vector3 c1 = on_storey(float((12 - 1) * 16), float((8 - 2) * 16), 2);
  const Vector3 c2 = on_storey(float((12 - 1 + info.width + 2) * 16), float((8 - 2 + info.depth + 4) * 16), 2);
  EXPECT_NEAR(lo_x, std::min(c1.x, c2.x), 0.01f);
  EXPECT_NEAR(hi_x, std::max(c1.x, c2.x), 0.01f);

  // With shadow maps no blob.
  game_config.quality_level = 2;
  city_view.get_scene()->set_shadow_plane(nullptr);
  city_view.update_item_actor(shown);
  EXPECT_EQ(shadow_vertices(), 0);

  // Faded out: gone from the storey in this frame, without a shadow.
  game_config.quality_level = 0;
  const i32 count = storey->item_count();
  storey->start_item_fade_out(shown);
  // Setting alpha to 0 stands in for the frames of fading, so the next update finds the fade
  // finished.
  shown.alpha = 0;
  city_view.update_item_actor(shown);
  EXPECT_EQ(storey->item_count(), count - 1);
  // Asked by record number, because the reference to the item must not be used once its record is
  // gone.
  EXPECT_TRUE(item_array.is_deleted(kept));
  EXPECT_EQ(shadow_vertices(), 0);
  info.shadow_dx = saved_mx, info.shadow_dy = saved_my;
}

TEST_F(ItemActorsTest, TheLampPassOncePerLightingChangeAndDoorsOfThePlayersRestaurants) {
  const i32 lamp_id = item_id([](const ItemInfo& i) { return i.item_class == 10; });
  ASSERT_GT(lamp_id, 0);
  const i32 recno = storey->create_item(i16(lamp_id), 0, 12, 5, false, true);
  ASSERT_GT(recno, 0);
  ItemLight& lamp = *item_array[recno]->as_light();
  struct Case {
    float factor;
    bool changed;
    u8 lit;
  };
  // Capped at 200; a frame without a lighting change keeps the last pass.
  const Case cases[] = {{1.5f, true, 200}, {0.5f, false, 200}, {0.5f, true, 100}, {1.0f, true, 200}};
  for (const Case& c : cases) {
    lamp.brightness = c.factor;
    // Zero asks for a new lamp pass; pre_render_item sets the flag back to 1 when it has run.
    if (c.changed) city_view.item_lighting_valid = 0;
    city_view.pre_render_item();
    Actor* a = actor_of(lamp.actor);
    ASSERT_TRUE(a && a->plane);
    EXPECT_EQ(city_view.item_lighting_valid, 1);
    EXPECT_EQ(a->plane->materials[0].emissive, ColorRGBA(c.lit, c.lit, c.lit, 255)) << c.factor;
  }
  // Every restaurant's entrance has an actor but the rivals'.
  i32 players = 0, rivals = 0;
  for (u16 o : city_array[city]->firms) {
    Firm* f = restaurant_of(o);
    const ItemDoor* door = f ? f->get_door() : nullptr;
    if (!door) continue;
    // A firm with an AI group is a rival's. Doors are checked after the frames above, which had
    // the chance to make their actors.
    const bool rival = f->get_ai_group() != nullptr;
    (rival ? rivals : players) += 1;
    EXPECT_EQ(actor_of(door->actor) != nullptr, !rival) << f->get_name();
  }
  // Without this the door loop could pass on a city where no player's entrance was met.
  EXPECT_GT(players, 0);
  storey->remove_item_by_recno(recno, false, true);
}

TEST_F(ItemActorsTest, StagesPlayNoObjectSound) {
  city_view.pre_render_item();
  std::vector<Actor*> sounding;
  city_view.item_sound_actors(sounding);
  i32 stages = 0, others = 0;
  for (i32 i = 1; i <= storey->item_count(); ++i) {
    Item* it = storey->get_item2(i);
    Actor* a = it ? actor_of(it->actor) : nullptr;
    if (!a) continue;
    // Sounding actors are compared by pointer, so each item has to be matched through its own
    // actor slot. Items without an actor are left out of both counts.
    const bool listed = std::find(sounding.begin(), sounding.end(), a) != sounding.end();
    if (it->as_stage()) {
      ++stages;
      EXPECT_FALSE(listed);
    } else {
      ++others;
      EXPECT_TRUE(listed) << item_res[it->item_id].name;
    }
  }
  EXPECT_GT(others, 0);
  // The stage stands on the storey above: shown there, it is passed over.
  if (stages == 0) {
    // The same steps are repeated for the upper storey: enter it, build its sectors, then let a
    // frame make its actors. The list is emptied first so that nothing from the lower storey is
    // left in it.
    city_view.enter_firm_floor(pot->record_no, 2);
    city_view.build_interior_sectors();
    city_view.pre_render_item();
    sounding.clear();
    city_view.item_sound_actors(sounding);
    Floor& upper = *city_view.get_floor();
    Item* stage = first_item(upper, [](Item& it) { return it.as_stage() != nullptr; });
    ASSERT_NE(stage, nullptr);
    Actor* a = actor_of(stage->actor);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::find(sounding.begin(), sounding.end(), a), sounding.end());
    // The stage's absence proves something only if other items were listed.
    EXPECT_FALSE(sounding.empty());
  }
}

}  // namespace
