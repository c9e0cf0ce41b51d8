// The unit's side of its actor: the item-animation list, a chair's slide
// during the sitting and standing clips, and when a head text shows.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/view_api.h"
#include "core/view_focus.h"
#include "gfx/transform_node.h"
#include "support/recording_seams.h"
#include "game/tables/game_play_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit_fixture.h"

namespace {

using unittest::UnitTest;

TEST_F(UnitTest, UnitActorItemAnimListKeepsFourLiveEntries) {
  Unit& u = add_unit();
  // Three entries written straight into the record (their items need not
  // exist for the list's moves).
  for (u32 i = 1; i <= 3; ++i) {
    const u8 entry[10] = {u8(i), 0, 0, 0, u8(10 + i), 0, 0, 0, 0, 0};
    std::copy(std::begin(entry), std::end(entry), u.f.item_anims + (i - 1) * 10);
  }
  EXPECT_EQ(u.item_anim_count(), 0);  // none of them names a live item
  u.remove_item_anim(1);
  EXPECT_EQ(u.get_item_anim(1).code, 12);
  EXPECT_EQ(u.get_item_anim(2).code, 13);
  EXPECT_EQ(u.get_item_anim(3).item, 0u);
  EXPECT_EQ(u.get_item_anim(4).item, 0u);
  EXPECT_EQ(u.get_item_anim(5).item, 0u);  // outside
  // Entries naming no item do not count: an add writes entry 1 again.
  sys.game_ms = 777;
  u.add_item_anim(9, 24);
  EXPECT_EQ(u.get_item_anim(1).item, 9u);
  EXPECT_EQ(u.get_item_anim(1).start, 777u);
  u.clear_item_anims();
  EXPECT_EQ(u.get_item_anim(2).item, 0u);
}

TEST_F(UnitTest, UnitActorBoneSlotsFallBackToTheGameplayBones) {
  const i16 saved[3] = {cuhb, culhb, curhb};
  cuhb = 7, culhb = 12, curhb = 15;
  Unit& u = add_unit();  // no model tree: every slot takes its default
  EXPECT_EQ(u.get_bone_of_slot(1), 7);
  EXPECT_EQ(u.get_bone_of_slot(2), 12);
  EXPECT_EQ(u.get_bone_of_slot(3), 15);
  EXPECT_EQ(u.get_bone_of_slot(4), 0);
  EXPECT_EQ(u.get_bone_of_slot(5), 0);
  EXPECT_EQ(u.f.bones_built, 1);
  cuhb = 99;  // built once
  EXPECT_EQ(u.get_bone_of_slot(1), 7);
  cuhb = saved[0], culhb = saved[1], curhb = saved[2];
  // Without an animation set the clip lasts 0 ms: done at once.
  EXPECT_EQ(u.get_anim_duration(), 0.0f);
  EXPECT_TRUE(u.is_anim_done());
}

TEST_F(UnitTest, UnitActorAttachToBoneSetsTheLocalMatrix) {
  Unit& u = add_unit();
  TransformNode node;
  const float at[3] = {1, 2, 3};
  // No actor: nothing to hang from, the matrix is still set.
  EXPECT_TRUE(u.attach_to_bone(node, 3, at, 90, 0, 0));
  EXPECT_EQ(node.parent, nullptr);
  EXPECT_NEAR(node.local._41, 1, 1e-6f);
  EXPECT_NEAR(node.local._43, 3, 1e-6f);
  EXPECT_NEAR(node.local._11, 0, 1e-6f);  // a quarter turn about z
  EXPECT_NEAR(std::fabs(node.local._12), 1, 1e-6f);
  const Matrix4 kept = node.local;
  EXPECT_TRUE(u.attach_to_bone(node, 3, nullptr, 45, 0, 0));  // no position: kept
  EXPECT_EQ(std::memcmp(&kept, &node.local, sizeof kept), 0);
  u.f.head_turn[0] = 0.5f;
  u.apply_head_turn();  // without an actor nothing to turn
  u.draw_text_over_head(nullptr, "hi", ColorRGBA(255, 255, 255, 255), nullptr, nullptr, 1, true);
}

TEST(UnitActor, ChairSlidesWithTheClipAndDiagonalsOnlyTurn) {
  struct Row {
    i32 code;
    float t;
    i32 dir;
    float dx, dy, degrees;
  };
  const float a = 11.78f, b = -7.243f;
  for (const Row& r : {Row{24, 0.5f, 0, b / 2, a / 2, 4.75f},
                       {25, 0.3f, 0, b, a, 9.5f},
                       {26, 0.25f, 4, -b * 0.75f, -a * 0.75f, 7.125f},
                       {36, 1.0f, 6, a, -b, 3.325f},
                       {37, 0.0f, 2, -a, b, 3.325f},
                       {38, 1.0f, 2, 0, 0, 0},
                       {24, 0.5f, 3, 0, 0, 4.75f}}) {
    float dx = 9, dy = 9, deg = 9;
    ASSERT_TRUE(chair_slide(r.code, r.t, r.dir, dx, dy, deg)) << r.code;
    EXPECT_NEAR(dx, r.dx, 1e-4f) << r.code << " " << r.dir;
    EXPECT_NEAR(dy, r.dy, 1e-4f) << r.code << " " << r.dir;
    EXPECT_NEAR(deg, r.degrees, 1e-4f) << r.code;
  }
  float dx = 0, dy = 0, deg = 0;
  EXPECT_FALSE(chair_slide(27, 0.5f, 0, dx, dy, deg));
}

TEST_F(UnitTest, UnitActorHeadTextShowsOnlyInItsOwnView) {
  Floor& f = *floor_array[floor_array.add_new()];
  f.init_for_place(8, 8, nullptr, Floor::ImageKind::flc);
  Unit& u = add_unit();
  u.init(kUnitServer, f.floor_recno, 2, 2, UnitLook{});
  const ViewFocus saved = view_focus();
  ViewFocus v;
  for (i8 mode : {ViewFocus::kPlaceView, ViewFocus::kNoView}) {
    v.view_mode = mode;
    set_view_focus(v);
    EXPECT_TRUE(u.head_text_shown()) << int(mode);
  }
  v.view_mode = ViewFocus::kCityView;
  set_view_focus(v);
  EXPECT_FALSE(u.head_text_shown());  // outside restaurants: not in the city view
  set_view_focus(saved);
  unit_array.clear();
  floor_array.deinit();
}

// A view that notes whose actors it prepares.
class PreparingView : public SilentViewApi {
 public:
  void prepare_unit_actor(u16 unit, bool in_restaurant) override { prepared.push_back({unit, in_restaurant}); }
  std::vector<std::pair<u16, bool>> prepared;
};

TEST_F(UnitTest, UnitActorRefreshAndReloadPrepareTheActorAgain) {
  PreparingView view;
  SeamSwap<ViewApi> swap{view_api, install_view_api, view};
  Floor& f = *floor_array[floor_array.add_new()];
  f.init_for_place(8, 8, nullptr, Floor::ImageKind::flc);
  Unit& u = add_unit();
  u.init(kUnitServer, f.floor_recno, 2, 2, UnitLook{});
  f.add_unit(u16(u.f.record_no), false);
  EXPECT_TRUE(u.refresh_actor());
  u.reload_actor();  // without an actor only the list and the refresh
  EXPECT_EQ(view.prepared,
            (std::vector<std::pair<u16, bool>>{{u16(u.f.record_no), false}, {u16(u.f.record_no), false}}));
  EXPECT_EQ(f.unit_count(), 1);
  EXPECT_EQ(f.find_unit(u16(u.f.record_no)), 1);
  u.refresh_carried_item_actors();  // nothing carried: nothing asked
  unit_array.clear();
  floor_array.deinit();
}

}  // namespace
