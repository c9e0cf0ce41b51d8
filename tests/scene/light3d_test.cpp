// Scene lights: the device record, the ambient list and the device slots,
// the on-test, shadow-map decisions, copies and release.
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "core/game_config.h"
#include "gfx/dynamic_texture.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "gfx/vertex_shader_builder.h"
#include "scene/light3d.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Takes a plain number, so that tests can also ask for types that do not exist, such as 7 and 9.
// The defaults come from set_type(), not from the constructor alone.
std::unique_ptr<Light3D> make_light(u32 type) {
  auto l = std::make_unique<Light3D>();
  l->set_type(type);
  return l;
}

// Keeps the two configuration values that the shadow-map test overwrites and puts them back after
// each test, since game_config outlives the fixture and would carry them into the next one.
class LightTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    saved_quality_ = game_config.quality_level;
    saved_threshold_ = game_config.lod_near;
  }
  void TearDown() override {
    game_config.quality_level = saved_quality_;
    game_config.lod_near = saved_threshold_;
    DeviceTest::TearDown();
  }
  // Reads the ambient colour that last reached the device, as 0xAARRGGBB, so a test sees the
  // effect of a switch and not just the light's own list.
  u32 ambient() const { return dev->last_render_state(D3DRS_AMBIENT); }

 private:
  u32 saved_quality_ = 0, saved_threshold_ = 0;
};

// Records who reports its release. A light tells its owner when it is destroyed, and the count of
// entries shows whether it did so once.
class Owner final : public LightOwner {
 public:
  // Addresses only: the lights are gone when they are compared.
  void light_released(Light3D* light) override { released.push_back(reinterpret_cast<std::uintptr_t>(light)); }
  std::vector<std::uintptr_t> released;
};

}  // namespace

TEST_F(LightTest, SetTypeGivesTheDefaults) {
  auto l = make_light(Light3D::kDirectional);
  EXPECT_EQ(l->pitch, 1.5707964f);
  EXPECT_EQ(l->theta, 1.5707964f);
  EXPECT_EQ(l->range, 10000.0f);
  EXPECT_EQ(l->intensity, 1.0f);
  EXPECT_EQ(l->color, ColorRGBA(240, 240, 240, 255));
  EXPECT_EQ(l->attenuation[1], 1.0f);
  EXPECT_EQ(l->attenuation[2], 0.0f);
  EXPECT_EQ(l->shadow_level, 1);
  EXPECT_EQ(l->enabled, 1);
  EXPECT_EQ(l->base_range, 10000.0f);
  // A new light starts out dirty, so its first update() fills the device record.
  EXPECT_EQ(l->dirty, 1u);
  // -1 stands for holding no device slot, as 0 is a valid one.
  EXPECT_EQ(l->device_index, -1);
  EXPECT_EQ(l->get_node(), nullptr);
  EXPECT_EQ(make_light(Light3D::kAmbient)->shadow_level, 0);

  // A second call keeps the node of a spot or point light and drops it for
  // the other types.
  auto s = make_light(Light3D::kSpot);
  TransformNode* node = s->get_node();
  ASSERT_NE(node, nullptr);
  s->set_type(Light3D::kPoint);
  EXPECT_EQ(s->get_node(), node);
  s->set_type(Light3D::kAmbient);
  EXPECT_EQ(s->get_node(), nullptr);
}

TEST_F(LightTest, DeviceRecordByType) {
  struct Case {
    u32 type;
    D3DLIGHTTYPE d3d_type;
    bool ambient_part;
  };
  for (const Case& c :
       {Case{Light3D::kAmbient, D3DLIGHT_DIRECTIONAL, true}, Case{Light3D::kDirectional, D3DLIGHT_DIRECTIONAL, false},
        Case{Light3D::kSpot, D3DLIGHT_SPOT, false}, Case{Light3D::kPoint, D3DLIGHT_POINT, false}}) {
    auto l = make_light(c.type);
    // With an intensity of 0.5, red 255 becomes 1.0 x 0.5 = 0.5 and green 51 becomes 0.2 x 0.5 =
    // 0.1, while alpha 102 stays at 102 / 255 = 0.4.
    l->color = ColorRGBA(255, 51, 0, 102);
    l->intensity = 0.5f;
    l->position = Vector3(1, 2, 3);
    l->theta = 0.25f, l->phi = 0.75f;
    ASSERT_TRUE(l->update());
    EXPECT_FALSE(l->update());  // nothing changed since
    const D3DLIGHT9& r = l->d3d_light;
    EXPECT_EQ(r.Type, c.d3d_type);
    // An ambient light travels as a directional record with its colour in Ambient, the others put
    // theirs in Diffuse. The part not used must be black with alpha 1, or the light would count
    // twice.
    const D3DCOLORVALUE& lit = c.ambient_part ? r.Ambient : r.Diffuse;
    const D3DCOLORVALUE& dark = c.ambient_part ? r.Diffuse : r.Ambient;
    EXPECT_FLOAT_EQ(lit.r, 0.5f);
    EXPECT_FLOAT_EQ(lit.g, 0.1f);
    EXPECT_FLOAT_EQ(lit.a, 0.4f);  // alpha is not scaled
    EXPECT_EQ(dark.r, 0.0f);
    EXPECT_EQ(dark.a, 1.0f);
    EXPECT_EQ(r.Specular.r, c.ambient_part ? 0.0f : 0.5f);
    EXPECT_NEAR(r.Position.x, 1, 1e-5);
    EXPECT_NEAR(r.Position.z, 3, 1e-5);
    EXPECT_NEAR(r.Direction.z, -1, 1e-5);  // a pitch of a right angle points straight down
    EXPECT_EQ(r.Falloff, 1.0f);
    EXPECT_EQ(r.Attenuation0, 1.0f);
    EXPECT_EQ(r.Theta, 0.25f);
    EXPECT_EQ(r.Phi, 0.75f);
    EXPECT_EQ(r.Range, 10000.0f);
  }
}

TEST_F(LightTest, AmbientLightsAddUp) {
  auto a = make_light(Light3D::kAmbient), b = make_light(Light3D::kAmbient);
  // The odd alpha of 7 shows that a light's alpha has no part in the sum, which comes out at 255.
  // The colours 200 and 100 are C8 and 64 in the render state.
  a->color = b->color = ColorRGBA(200, 100, 0, 7);
  a->switch_on();
  EXPECT_EQ(ambient(), 0xFFC86400u);
  b->switch_on();
  EXPECT_EQ(Light3D::ambient_count, 2);
  EXPECT_EQ(ambient(), 0xFFFFC800u);  // 255, 200, 0, 255
  EXPECT_EQ(Light3D::ambient_sum(), ColorRGBA(255, 200, 0, 255));
  // Must not enter the light a second time: the sum would count it twice, and one switch_off()
  // could leave an entry behind.
  b->switch_on();  // already on
  EXPECT_EQ(Light3D::ambient_count, 2);
  a->switch_off();
  EXPECT_EQ(Light3D::ambient_count, 1);
  // The light that remains moves down to the first place, so the list has no gap below
  // ambient_count.
  EXPECT_EQ(Light3D::ambient_lights[0], b.get());
  EXPECT_EQ(ambient(), 0xFFC86400u);
  b->switch_off();
  EXPECT_EQ(ambient(), 0xFF000000u);

  // Each step truncates: 10 at 0.55 adds 5, twice 10.
  auto c = make_light(Light3D::kAmbient), d = make_light(Light3D::kAmbient);
  c->color = d->color = ColorRGBA(10, 10, 10, 255);
  c->intensity = d->intensity = 0.55f;
  c->switch_on();
  d->switch_on();
  // 10 x 0.55 is 5.5, cut to 5 for each light, so the sum is 10. Cutting only the total of 11
  // would give 11.
  EXPECT_EQ(Light3D::ambient_sum(), ColorRGBA(10, 10, 10, 255));
  // A darkening light takes the sum down to 0, not round through 255.
  d->intensity = -3;
  // The lights add 5 and -30. The total of -25 is held at 0, where a plain cast to a byte would
  // wrap to 231.
  EXPECT_EQ(Light3D::ambient_sum(), ColorRGBA(0, 0, 0, 255));
  // Far beyond the range of an integer, so the value has to be limited while it is still a float.
  // Converting it first is undefined in C++.
  d->intensity = 1e30f;
  EXPECT_EQ(Light3D::ambient_sum(), ColorRGBA(255, 255, 255, 255));
  c->switch_off();
  d->switch_off();
}

TEST_F(LightTest, SwitchingOffFromTheMiddleKeepsTheOrder) {
  std::vector<std::unique_ptr<Light3D>> lights;
  for (int i = 0; i < 4; ++i) {
    lights.push_back(make_light(Light3D::kAmbient));
    lights.back()->switch_on();
  }
  // The later lights each move down one place. Filling the gap with the last light would give 0,
  // 3, 2 instead of 0, 2, 3.
  lights[1]->switch_off();
  ASSERT_EQ(Light3D::ambient_count, 3);
  EXPECT_EQ(Light3D::ambient_lights[0], lights[0].get());
  EXPECT_EQ(Light3D::ambient_lights[1], lights[2].get());
  EXPECT_EQ(Light3D::ambient_lights[2], lights[3].get());
  for (auto& l : lights) l->switch_off();
  EXPECT_EQ(Light3D::ambient_count, 0);
}

// The ambient list holds 16 lights. One more is turned away without an error, and only its
// on_device of 0 tells the caller.
TEST_F(LightTest, ASeventeenthAmbientLightIsRefused) {
  std::vector<std::unique_ptr<Light3D>> lights;
  for (int i = 0; i < 17; ++i) {
    lights.push_back(make_light(Light3D::kAmbient));
    lights.back()->switch_on();
  }
  EXPECT_EQ(Light3D::ambient_count, 16);
  EXPECT_EQ(lights[16]->on_device, 0);
  lights.clear();  // released lights leave the list
  EXPECT_EQ(Light3D::ambient_count, 0);
}

TEST_F(LightTest, EightDeviceSlots) {
  std::vector<std::unique_ptr<Light3D>> lights;
  for (int i = 0; i < 9; ++i) {
    // Even places are point lights and odd ones directional, so light 8 differs in type from light
    // 3, whose slot it takes over below.
    lights.push_back(make_light(i % 2 ? Light3D::kDirectional : Light3D::kPoint));
    lights.back()->switch_on();
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(lights[i]->device_index, i);
    // The slot points at the record inside the light itself, so a light has to stay where it is in
    // memory for as long as it is on.
    EXPECT_EQ(sys3d.light_slots[i], &lights[i]->d3d_light);
    BOOL on = FALSE;
    ASSERT_EQ(dev->GetLightEnable(DWORD(i), &on), D3D_OK);
    EXPECT_TRUE(on);
  }
  EXPECT_EQ(lights[8]->on_device, 0);
  EXPECT_EQ(lights[8]->device_index, -1);
  // A freed slot is taken by the next light.
  lights[3]->switch_off();
  BOOL on = TRUE;
  ASSERT_EQ(dev->GetLightEnable(3, &on), D3D_OK);
  EXPECT_FALSE(on);
  EXPECT_EQ(sys3d.light_slots[3], nullptr);
  // The earlier refusal leaves no mark on the light: the same call succeeds once a slot is free.
  lights[8]->switch_on();
  EXPECT_EQ(lights[8]->device_index, 3);
  D3DLIGHT9 r{};
  ASSERT_EQ(dev->GetLight(3, &r), D3D_OK);
  // Slot 3 held a directional light before, so the point type proves that the record was sent anew
  // and the slot not merely enabled again.
  EXPECT_EQ(r.Type, D3DLIGHT_POINT);
  for (auto& l : lights) l->switch_off();
}

TEST_F(LightTest, ALightTheDeviceRefusesStaysOffAndFreesItsSlot) {
  auto l = make_light(7);  // no device light type
  l->switch_on();
  EXPECT_EQ(l->on_device, 0);
  EXPECT_EQ(l->device_index, -1);
  EXPECT_EQ(sys3d.light_slots[0], nullptr);
  auto d = make_light(Light3D::kDirectional);
  d->switch_on();
  // Had the refused light kept its slot, this one would get 1.
  EXPECT_EQ(d->device_index, 0);  // the slot was given back
  d->switch_off();
}

TEST_F(LightTest, TheShaderConstantsHearOfEachKind) {
  const i32 saved_limit = sys3d.hardware_bone_limit;
  VertexShaderBuilder builder(sys3d);
  VertexShaderBuilder* const device_builder = sys3d.vertex_shaders;
  // Switching a light marks the builder that sys3d points to, so a local one takes its place. The
  // old pointer has to return before the local builder goes out of scope, and the loop uses no
  // ASSERT that could leave the test early.
  sys3d.vertex_shaders = &builder;
  struct Case {
    u32 type, bit;
  };
  for (const Case& c : {Case{Light3D::kAmbient, VertexShaderBuilder::kDirtyAmbient},
                        Case{Light3D::kDirectional, VertexShaderBuilder::kDirtyDirectional},
                        Case{Light3D::kSpot, VertexShaderBuilder::kDirtySpot},
                        Case{Light3D::kPoint, VertexShaderBuilder::kDirtyPoint}}) {
    // Cleared for each case because the check wants exactly one bit, and marks left from the case
    // before would add to it.
    builder.dirty = 0;
    auto l = make_light(c.type);
    l->switch_on();
    EXPECT_EQ(builder.dirty, c.bit) << c.type;
    l->switch_off();
  }
  sys3d.vertex_shaders = device_builder;
  sys3d.hardware_bone_limit = saved_limit;
}

TEST_F(LightTest, OnTest) {
  auto spot = make_light(Light3D::kSpot);
  EXPECT_TRUE(spot->is_active());
  delete spot->node;
  // The test has deleted the node behind the light's back, so the pointer must be cleared before
  // the light uses it again.
  spot->node = nullptr;
  EXPECT_FALSE(spot->is_active());  // a spot light without a node
  EXPECT_TRUE(make_light(Light3D::kAmbient)->is_active());
  EXPECT_FALSE(make_light(9)->is_active());
  // The override answers for the type.
  auto d = make_light(Light3D::kDirectional);
  d->active_override = 1;
  d->override_answer = 0;
  EXPECT_TRUE(d->has_active_override());
  EXPECT_FALSE(d->is_active());
  spot->active_override = 1;
  spot->override_answer = 1;
  // The override also wins over the missing node, which made the same light fail above.
  EXPECT_TRUE(spot->is_active());
  EXPECT_EQ(spot->active_override_value(), 1);
  // A disabled light fails whatever the override says.
  spot->set_enabled(0);
  EXPECT_FALSE(spot->is_active());
  EXPECT_FALSE(spot->is_enabled());
}

TEST_F(LightTest, ShadowMapDecision) {
  struct Case {
    u32 quality, threshold;
    i32 level;
    bool skips;
  };
  // The threshold itself still gets a map: level 20 at threshold 20 keeps it and 25 skips it.
  // Level 0 means no shadow and skips it too.
  for (const Case& c : {Case{2, 20, 1, false}, Case{2, 20, 20, false}, Case{2, 20, 25, true}, Case{2, 20, 0, true},
                        Case{0, 0, 1, true}, Case{4, 30, 30, false}}) {
    game_config.quality_level = c.quality;
    game_config.lod_near = c.threshold;
    auto l = make_light(Light3D::kDirectional);
    l->shadow_level = c.level;
    EXPECT_EQ(l->skips_shadow_map(), c.skips) << c.quality << " " << c.level;
  }
  auto d = make_light(Light3D::kDirectional);
  EXPECT_TRUE(d->casts_shadow());
  d->shadow_level = 0;
  EXPECT_FALSE(d->casts_shadow());
  EXPECT_FALSE(make_light(Light3D::kSpot)->casts_shadow());
}

TEST_F(LightTest, SpotLightFollowsItsNodesParent) {
  TransformNode parent;
  auto l = make_light(Light3D::kSpot);
  l->get_node()->set_parent(&parent);
  l->position = Vector3(0, 0, 10);
  l->switch_on();
  D3DLIGHT9 r{};
  ASSERT_EQ(dev->GetLight(DWORD(l->device_index), &r), D3D_OK);
  EXPECT_NEAR(r.Position.z, 10, 1e-4);
  l->switch_off();
  // Shows that the light counts as up to date, so the new position below can come only from the
  // parent's move.
  EXPECT_FALSE(l->update());
  // Nobody invalidates the light: moving the parent is enough.
  parent.local._41 = 50;
  // The matrix was written directly, so the node has to be told. The light's local (0, 0, 10) then
  // lands at (50, 0, 10) in the world.
  parent.invalidate();
  l->switch_on();
  ASSERT_EQ(dev->GetLight(DWORD(l->device_index), &r), D3D_OK);
  EXPECT_NEAR(r.Position.x, 50, 1e-4);
  EXPECT_NEAR(r.Position.z, 10, 1e-4);
  l->switch_off();
  // Unhooked while both nodes still exist, so that neither is destroyed with a link to the other.
  l->get_node()->detach();
}

TEST_F(LightTest, DeletingALightThatIsOnFreesItsPlace) {
  auto a = make_light(Light3D::kAmbient);
  auto p = make_light(Light3D::kPoint);
  Owner owner;
  p->owner = &owner;
  a->switch_on();
  p->switch_on();
  const i32 slot = p->device_index;
  ASSERT_GE(slot, 0);
  // The address and the slot are noted first, as neither can be read from the light once it is
  // gone.
  const auto raw = reinterpret_cast<std::uintptr_t>(p.get());
  // Neither light is switched off beforehand: destruction alone has to clear the slot and the
  // ambient list. The ambient light has no owner, which must be harmless.
  p.reset();
  a.reset();
  EXPECT_EQ(sys3d.light_slots[slot], nullptr);
  EXPECT_EQ(Light3D::ambient_count, 0);
  EXPECT_EQ(owner.released, std::vector<std::uintptr_t>{raw});
}

TEST_F(LightTest, ChangingTheTypeWhileOnLeavesNothingBehind) {
  auto l = make_light(Light3D::kAmbient);
  l->switch_on();
  // The light was entered as ambient but now calls itself directional. Cleaning up by the new type
  // alone would leave its entry in the ambient list, and the second half checks the same for a
  // device slot.
  l->set_type(Light3D::kDirectional);
  l->switch_off();
  EXPECT_EQ(Light3D::ambient_count, 0);
  l->switch_on();
  const i32 slot = l->device_index;
  l->set_type(Light3D::kAmbient);
  l->switch_off();
  EXPECT_EQ(sys3d.light_slots[slot], nullptr);
}

TEST_F(LightTest, ShadowTexturesAndCopies) {
  auto l = make_light(Light3D::kDirectional);
  EXPECT_FALSE(l->create_shadow_texture(64, 99));  // an unknown format kind
  EXPECT_EQ(l->shadow_texture, nullptr);
  EXPECT_FALSE(l->create_shadow_texture(0, 1));
  ASSERT_TRUE(l->create_shadow_texture(64, 1));
  ASSERT_TRUE(l->create_second_shadow_texture(64, 1));
  EXPECT_EQ(l->shadow_map_width(), 64u);
  EXPECT_EQ(l->shadow_texture->ref_count, 1);
  // Values away from the defaults, with the light switched on as well, so that a copy missing them
  // or taking over the device state would show.
  l->yaw = 0.3f;
  l->shadow_view_matrix._11 = 2;
  l->switch_on();

  // The copy holds references of its own and never the device state.
  Light3D copy;
  copy.copy_from(*l);
  // Equal although one light is on and the other off: the comparison leaves the device state out.
  EXPECT_TRUE(copy.equals(*l));
  EXPECT_EQ(copy.on_device, 0);
  EXPECT_EQ(copy.device_index, -1);
  EXPECT_EQ(copy.dirty, 1u);
  EXPECT_EQ(l->shadow_texture->ref_count, 2);
  copy.release_shadow_textures();
  EXPECT_EQ(l->shadow_texture->ref_count, 1);
  // The shadow textures do count in the comparison, as they are all that has changed since the
  // copy.
  EXPECT_FALSE(copy.equals(*l));
  copy.copy_from(*l);
  copy.yaw = 0.4f;
  EXPECT_FALSE(copy.equals(*l));

  // A spot light's copy gets a node of its own placed where the other's is.
  TransformNode parent;
  auto s = make_light(Light3D::kSpot);
  s->get_node()->set_parent(&parent);
  parent.local._42 = 7;
  parent.invalidate();
  s->position = Vector3(1, 0, 0);
  s->update();
  // The copy was directional until now. It gains a node here and has to let go of the textures it
  // took from the other light.
  copy.copy_from(*s);
  ASSERT_NE(copy.get_node(), nullptr);
  EXPECT_NE(copy.get_node(), s->get_node());
  EXPECT_EQ(copy.get_node()->parent, nullptr);
  // Without a parent, the height of 7 must come from the copy's own matrix, so the source's world
  // placement was taken over and not its local one.
  EXPECT_NEAR(copy.get_node()->world_matrix()._42, 7, 1e-5);
  EXPECT_TRUE(copy.equals(*s));
  EXPECT_EQ(copy.shadow_texture, nullptr);
  s->get_node()->detach();

  l->switch_off();
  l->release_shadow_textures();
  EXPECT_EQ(l->shadow_texture, nullptr);
}
