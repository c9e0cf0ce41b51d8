// The sector passes nothing in the game calls: the stencil marks of its
// shadow-casting lights and the offer to the mesh renderer's secondary draw.
#include <set>
#include <vector>

#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_secondary.h"
#include "scene/light3d.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene_render_state.h"
#include "scene/scene_sector.h"
#include "quad_fixture.h"
#include "scene_device.h"
#include "sector_fixture.h"
#include "support/recording_seams.h"
#include "support/stub_sector_drawing.h"

using namespace scenetest;

namespace {

constexpr float kBox[6] = {0, 0, 0, 100, 100, 50};
constexpr float kAlwaysInside[4] = {0, 0, 0, 0};

// A renderable 10 x 10 quad.
Plane* quad_plane() { return finish_quad(flat_quad(0, 0, 10, 10)); }

// Actors count as visible unless a test puts their address in `hidden`. Drawing them does nothing,
// so the draws a test counts come from the pass under test.
class HidingDrawing : public StubSectorDrawing {
 public:
  bool test_visible(Actor& a, View3D&, i32) override { return !hidden.count(&a); }
  void render(Actor&, View3D&, i32) override {}

  // Addresses only: the set does not own the actors and is used for lookup by pointer.
  std::set<const Actor*> hidden;
};

class SectorPassTest : public OneSectorTest<HidingDrawing> {
 protected:
  SectorPassTest() : OneSectorTest(kBox) {}
  void TearDown() override {
    // A test may end with planes still on the list, as the first one does after its last offer.
    // They are raw pointers, so the list is emptied before the base teardown runs.
    secondary_draw.clear();
    OneSectorTest::TearDown();
  }
};

TEST_F(SectorPassTest, OffersItsMeshesAndTheVisibleActorsOnce) {
  sector->set_plane(quad_plane(), kAlwaysInside);
  sector->set_second_plane(quad_plane());
  Actor seen, hidden, empty;  // each owns its mesh; seen's draws nothing
  // Still offered although it is unrenderable: the offer takes any mesh of a visible actor, and
  // the drawing passes it over.
  seen.plane = new Plane(1, 0);
  hidden.plane = quad_plane();
  drawing.hidden.insert(&hidden);
  for (Actor* a : {&seen, &hidden, &empty}) sector->add_actor(a);

  sector->offer_secondary(view);
  // The repeat must add nothing, so a plane already on the list is not queued a second time.
  sector->offer_secondary(view);
  std::vector<Plane*> offered;
  for (i32 i = 0; i < secondary_draw.count(); ++i) offered.push_back(secondary_draw.get(i));
  // The order is part of the check: main plane, second plane, then the actors' planes. `hidden`
  // fails test_visible and `empty` has no mesh.
  EXPECT_EQ(offered, (std::vector<Plane*>{sector->main_plane, sector->second_plane, seen.plane}));

  // Drawing empties the list; an unrenderable mesh is passed over.
  dev->draws.clear();
  dev->BeginScene();
  secondary_draw.render(&view, 1);
  dev->EndScene();
  EXPECT_EQ(secondary_draw.count(), 0);
  // Three planes were offered, but seen's draws nothing, which leaves the two sector planes.
  EXPECT_EQ(dev->draws.size(), 2u);

  // A hidden main mesh stays out.
  sector->main_plane->owner_kind = 3;
  // With this switch at 0 a plane of owner kind 3 counts as hidden. It is shared state, so it goes
  // back to 1 right after the offer.
  scene_render_state.kind3_planes = 0;
  sector->offer_secondary(view);
  scene_render_state.kind3_planes = 1;
  EXPECT_EQ(secondary_draw.get(0), sector->second_plane);
  // The actors are locals of this test while the sector belongs to the fixture, so they must leave
  // the sector before they are destroyed.
  sector->remove_all_actors();
}

TEST_F(SectorPassTest, ShadowCastingLightsMarkTheirStencilBits) {
  // Two lights are marked below, and each needs a stencil bit of its own.
  ASSERT_GE(sys3d.stencil_bits, 2u);
  // The point light gets no bit and uses none up: light 0 takes bit value 1 and light 2 takes 2.
  for (u32 type : {Light3D::kDirectional, Light3D::kPoint, Light3D::kDirectional, Light3D::kDirectional}) {
    Light3D* l = sector->add_light();
    l->set_type(type);
    l->set_enabled(1);
    l->shadow_level = 1;
  }
  sector->get_light(3)->set_enabled(0);  // off: no bit
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
  dev->BeginScene();
  // Counted after the test's own Clear, so the difference is what the marking pass adds.
  const u32 clears = dev->clears;
  sector->mark_light_stencil(view, 10, 20, 29, 39);
  EXPECT_EQ(dev->clears, clears + 1);
  EXPECT_EQ(dev->last_clear_flags, u32(D3DCLEAR_STENCIL));
  std::vector<DWORD> masks;
  for (auto [state, value] : dev->render_states)
    if (state == D3DRS_STENCILWRITEMASK) masks.push_back(value);
  // One write mask per marked light, 1 and then 2, followed by the full mask so that later stencil
  // writes are not cut down to one bit.
  EXPECT_EQ(masks, (std::vector<DWORD>{1, 2, 0xFFFFFFFF}));
  EXPECT_EQ(dev->last_render_state(D3DRS_COLORWRITEENABLE), 0xFu);
  EXPECT_EQ(dev->last_render_state(D3DRS_STENCILENABLE), 0u);
  // Nothing was drawn into the colour.
  EXPECT_EQ(back_buffer_rgb(15, 25), 0u);

  // Red where both bits are set.
  struct V {
    // Pre-transformed vertices: x and y are already pixels. The member order must match the FVF
    // set below.
    float x, y, z, rhw;
    D3DCOLOR c;
  };
  const V quad[4] = {{0, 0, 0, 1, 0xFFFF0000u},
                     {640, 0, 0, 1, 0xFFFF0000u},
                     {0, 480, 0, 1, 0xFFFF0000u},
                     {640, 480, 0, 1, 0xFFFF0000u}};
  dev->SetRenderState(D3DRS_STENCILENABLE, 1);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  // 3 is 1 | 2, so with the EQUAL test a pixel passes where both lights left their bit.
  dev->SetRenderState(D3DRS_STENCILREF, 3);
  dev->SetRenderState(D3DRS_STENCILMASK, 0xFF);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  // The stage passes the vertex colour straight through, so no texture is needed.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTexture(0, nullptr);
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  dev->EndScene();
  dev->SetRenderState(D3DRS_STENCILENABLE, 0);
  // The states above went straight to the device, so whatever sys3d remembers of them may be
  // stale.
  sys3d.reset_state_caches();
  EXPECT_EQ(back_buffer_rgb(15, 25), 0xFF0000u);
  // The marked rectangle includes its last column and row: (29, 39) is red, while x = 30 and y =
  // 19 lie just outside.
  EXPECT_EQ(back_buffer_rgb(29, 39), 0xFF0000u);
  EXPECT_EQ(back_buffer_rgb(30, 25), 0u);
  EXPECT_EQ(back_buffer_rgb(15, 19), 0u);
}

}  // namespace
