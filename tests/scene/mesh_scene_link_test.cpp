// The scene side of the mesh drawing's seam answers from a View3D.
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/fog_state.h"
#include "scene/light3d.h"
#include "scene/light_sys.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene_sector.h"
#include "scene/scene_link.h"
#include "support/recording_seams.h"
#include "support/test_support.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

// Installs the link for the life of the object.
class Linked {
 public:
  // The member initialiser runs before the body, so saved_ holds the seam that was in place before
  // the link. Taking it after the install would make the destructor put the link back.
  Linked() : saved_(&mesh_scene_seam()) { install_mesh_scene_seam(mesh_scene_link); }
  ~Linked() { install_mesh_scene_seam(*saved_); }
  // A copy would restore the saved seam a second time when it is destroyed, perhaps while the
  // original still needs the link.
  Linked(const Linked&) = delete;
  Linked& operator=(const Linked&) = delete;

 private:
  // Not owned; the earlier seam has to outlive this object.
  MeshSceneSeam* saved_;
};

// The position is the point the camera orbits, not the eye: the eye stands `dist` = 40 units away
// from it, along the line given by the two angles.
Camera3D looking_down(float x, float y, float z) {
  Camera3D c;
  c.x = x, c.y = y, c.z = z;
  c.h_dir = 0.5f, c.v_dir = 0.7f, c.roll = 0, c.dist = 40;
  return c;
}

}  // namespace

TEST_F(ViewTest, MeshLinkReadsTheViewsValues) {
  Linked link;
  MeshSceneLink& l = mesh_scene_link;
  const Camera3D camera = looking_down(100, 200, 0);
  view.set_camera(&camera);
  view.lod_mode = 1, view.lod_level = 3;
  view.detail_switches[0] = 1, view.detail_switches[1] = 0;
  view.environment_mapping = 1;
  view.shadow_caster_pass = 1, view.shadow_receiver_pass = 0;
  view.layer_thresholds[0] = 2, view.layer_thresholds[1] = 5;
  view.layer_filter = 1, view.shadow_view = 1, view.shadow_distance = 300;
  view.depth_limit_enabled = 1, view.depth_limit = 70, view.zoom = 12;
  view.enable_fog(1);
  view.set_fog_mode(FogState::kModeDevice);
  view.enable_reflections(1);

  MeshViewData d;
  l.view_data(&view, d);
  EXPECT_EQ(d.lod_mode, 1);
  EXPECT_EQ(d.lod_level, 3);
  EXPECT_EQ(d.eye, view.eye);  // brought up to date with the camera
  // Without this check the comparison above would also pass if both eyes were still at the origin,
  // with the camera never applied.
  EXPECT_NE(d.eye, Vector3(0, 0, 0));
  EXPECT_EQ(d.camera.x, 100.0f);
  EXPECT_EQ(d.camera.yaw, 0.5f);
  EXPECT_EQ(d.camera.pitch, 0.7f);
  EXPECT_EQ(d.camera.distance, 40.0f);
  EXPECT_EQ(d.near_distance, view.near);
  EXPECT_EQ(d.far_distance, view.far);
  EXPECT_EQ(d.has_scene, 1);
  EXPECT_EQ(d.detail_switches[0], 1);
  EXPECT_EQ(d.environment_mapping, 1);
  EXPECT_EQ(d.shadow_map_pass, 1);
  EXPECT_EQ(d.shadow_receive_pass, 0);
  // One word carries both settings: the fog mode's bits and the reflections bit are joined with
  // or.
  EXPECT_EQ(d.render_options, u32(FogState::kModeDevice) | View3D::kFeatureReflections);
  EXPECT_EQ(d.layer_thresholds[1], 5);
  EXPECT_EQ(d.layer_filter, 1);
  EXPECT_EQ(d.shadow_view, 1);
  EXPECT_EQ(d.shadow_distance, 300);
  EXPECT_EQ(d.depth_limit_on, 1);
  EXPECT_EQ(d.depth_limit, 70.0f);
  EXPECT_EQ(d.zoom, 12.0f);

  l.add_second_pass_plane(&view);
  EXPECT_EQ(view.second_pass_planes, 1);
  l.count_person_drawn(&view);
  l.count_deferred_draw(&view);
  EXPECT_EQ(view.type10_drawn, 1u);
  EXPECT_EQ(view.deferred_pass3, 1);
  // The sphere tests ask the view: behind the camera is outside.
  const float depth = l.point_depth(&view, Vector3(100, 200, 0));
  EXPECT_EQ(depth, view.frustum_depth(Vector3(100, 200, 0)));
  // The centre is the orbited point mirrored through the eye, 2 * eye - target, which puts it 40
  // units behind the camera; a radius of 1 cannot reach back into view.
  EXPECT_EQ(l.sphere_outside(&view, BoundSphere{view.eye - (Vector3(100, 200, 0) - view.eye), 1}), true);
  EXPECT_EQ(l.sphere_outside(&view, BoundSphere{{100, 200, 0}, 1}), false);
  EXPECT_EQ(l.sphere_occluded(&view, BoundSphere{{100, 200, 0}, 1}), false);
  Matrix4 m;
  EXPECT_TRUE(l.view_matrix(&view, m));
  EXPECT_EQ(m, view.get_d3d_view_matrix());
  EXPECT_TRUE(l.projection_matrix(&view, m));
  EXPECT_EQ(m, view.get_d3d_projection_matrix());
  // The camera matrix is the view's own matrix, while view_matrix above hands out the Direct3D
  // one; the two calls must not be swapped.
  EXPECT_TRUE(l.camera_matrix(&view, m));
  EXPECT_EQ(m, view.get_view_matrix());

  // Without a view: the defaults.
  l.view_data(nullptr, d);
  // `d` still holds the values of the first call, so a null view has to write the defaults over
  // them and not just return.
  EXPECT_EQ(d.lod_mode, MeshViewData{}.lod_mode);
  EXPECT_FALSE(l.view_matrix(nullptr, m));
  // Failure is reported by the return value, yet the output is still written: `m` held the camera
  // matrix and is now the identity.
  EXPECT_EQ(m, identity_matrix);
}

TEST_F(ViewTest, MeshLinkMakesReflectionViewsFromAView) {
  MeshSceneLink& l = mesh_scene_link;
  const Camera3D camera = looking_down(0, 0, 50);
  view.set_camera(&camera);
  view.set_projection(2, 3000, 6000);
  view.enable_fog(1);
  view.set_fog_mode(FogState::kModeDevice);
  view.set_fog_range(10, 900);
  view.set_clear(1, 1, 0xFF102030u);

  // The camera above mirrored in the plane z = 0: height 50 becomes -50 and the pitch changes
  // sign, while yaw, roll and distance stay.
  const MeshCamera mirrored{0, 0, -50, 0.5f, -0.7f, 0, 40};
  // The last argument chooses the kind of view. True makes a mirror, which takes over the fog and
  // leaves the colour target alone; false makes a texture view, without fog and with its colour
  // cleared.
  View3D* m = l.make_reflection_view(&view, mirrored, true);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->x2, view.x2);
  EXPECT_EQ(m->near, 2.0f);
  EXPECT_EQ(m->far_perspective, 3000.0f);
  EXPECT_EQ(m->scene, view.scene);
  EXPECT_EQ(m->fog_on, 1);
  EXPECT_EQ(m->fog_end, 900.0f);
  EXPECT_EQ(m->clear_colour_flag, 0);  // a mirror clears depth only
  EXPECT_EQ(m->clear_depth_flag, 1);
  EXPECT_EQ(m->clear_colour, 0xFF102030u);
  EXPECT_EQ(m->camera.z, -50.0f);
  EXPECT_EQ(m->camera.v_dir, -0.7f);
  EXPECT_EQ(m->dirty, 0);  // matrices made
  l.add_clip_plane(m, PlaneEq(0, 0, 1, 0));
  EXPECT_EQ(m->clip_plane_count(), 1);
  l.set_user_clip_plane(m, 0, true, PlaneEq(0, 0, 1, 0), PlaneEq(0, 0, 2, 0));
  // Plane index 0 sets bit 0 of the mask, hence 1.
  EXPECT_EQ(m->user_plane_mask, 1u);
  // Its scene is drawn as a reflection at the mirror height, with the layers.
  const u32 clears = dev->clears;
  const u32 layers[2] = {4, 9};
  l.render_reflection(m, 12.5f, layers);
  EXPECT_EQ(m->reflection_mode, 1);
  EXPECT_EQ(m->reflection_height, 12.5f);
  EXPECT_EQ(m->reflection_levels[0], 4);
  EXPECT_EQ(m->reflection_levels[1], 9);
  EXPECT_EQ(dev->clears, clears + 1);
  // The cleared colour flag must reach the device: the single clear made while drawing may not
  // include the target, or it would wipe the picture already there.
  EXPECT_EQ(dev->last_clear_flags & D3DCLEAR_TARGET, 0u);
  // The caller owns a view it had made and hands it back here; `m` must not be used afterwards.
  l.destroy_reflection_view(m);

  View3D* t = l.make_reflection_view(&view, mirrored, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fog_on, 0);
  EXPECT_EQ(t->clear_colour_flag, 1);
  l.destroy_reflection_view(t);

  // Fog off for a reflection texture and back.
  const u32 saved = l.suspend_fog(&view);
  EXPECT_EQ(view.fog_on, 0);
  // The value suspend_fog returned is needed to bring the fog back, so the two calls belong
  // together.
  l.restore_fog(&view, saved);
  EXPECT_EQ(view.fog_on, 1);
}

TEST_F(ViewTest, PlanesChooseTheirLevelOfDetailFromTheView) {
  // select_lod reaches the view through the installed seam, so this test needs the link in place
  // and not just a reference to it.
  Linked link;
  Plane p(1, 1);
  p.init(3, 1, 1, 1);
  p.set_triangle(0, 0, 0, 1, 2);
  p.create_lod(2, nullptr);
  p.set_lod_info(1, 9);  // levels from 9, 18, 36 and 72 units
  const Camera3D camera = looking_down(0, 0, 0);
  view.set_camera(&camera);  // the eye 40 units from the plane's centre
  // 40 lies between 36, where level 3 begins, and 72, where level 4 would.
  EXPECT_EQ(p.select_lod(view), 3);
  view.lod_mode = 1, view.lod_level = 2;
  // With lod_mode at 1 the view's own level wins over the distance, which has not changed.
  EXPECT_EQ(p.select_lod(view), 2);
  view.layer_thresholds[0] = 1;
  EXPECT_TRUE(p.in_view_layers(view));
}

TEST_F(ViewTest, MeshLinkAsksTheViewsSceneAndTheSectors) {
  MeshSceneLink& l = mesh_scene_link;
  // The switch is kept by the scene the view shows, so setting it through the view is visible in
  // the scene directly.
  l.set_stencil_switch(&view, true);
  EXPECT_TRUE(scene.stencil_enabled());
  EXPECT_TRUE(l.stencil_marking(&view));
  EXPECT_TRUE(l.stencil_switch(&view));
  l.set_stencil_switch(&view, false);
  EXPECT_FALSE(l.stencil_marking(&view));
  EXPECT_FALSE(l.stencil_switch(nullptr));

  // Suspending remembers which lights were on; resuming puts them back.
  Light3D* on = scene.add_light();
  Light3D* off = scene.add_light();
  on->set_type(Light3D::kAmbient), off->set_type(Light3D::kAmbient);
  on->switch_on();
  l.suspend_lights(&view);
  EXPECT_EQ(on->on_device, 0);
  l.resume_lights(&view);
  EXPECT_EQ(on->on_device, 1);
  // A light that was off before must stay off: resuming restores the remembered state and does not
  // simply switch on all lights.
  EXPECT_EQ(off->on_device, 0);
  scene.remove_all_lights();

  SceneSector* s = scene.add_sector();
  EXPECT_EQ(l.sector_scene(s), &scene);
  EXPECT_EQ(l.sector_scene(nullptr), nullptr);
  EXPECT_FALSE(l.sector_dynamic_lights(s));
  s->set_dynamic_lights(1);
  EXPECT_TRUE(l.sector_dynamic_lights(s));
  Light3D* own = s->add_light();
  own->set_type(Light3D::kAmbient);
  EXPECT_EQ(l.sector_light_count(s), 1);
  EXPECT_EQ(l.sector_light(s, 0), own);
  // With one light, index 1 is just past the end and gives null.
  EXPECT_EQ(l.sector_light(s, 1), nullptr);
  EXPECT_EQ(l.sector_light_count(nullptr), 0);
  s->lights_on();
  EXPECT_EQ(own->on_device, 1);
  l.sector_lights_off(s);
  EXPECT_EQ(own->on_device, 0);
  Plane p(1, 0);
  l.add_plane_to_sector(s, &p);
  EXPECT_EQ(s->get_reflector(0), &p);
  // The plane is a local object, so it is taken out again and the sector keeps no pointer to it.
  l.remove_plane_from_sector(s, &p);
  EXPECT_FALSE(s->has_reflectors());
  scene.remove_sector(s);
}

TEST(SceneLinkTest, EngineStartAndStopRunTheWorldScene) {
  SeamSwap<SceneSeam> swap(scene_seam, install_scene_seam, scene_link);
  scene_seam().init();
  EXPECT_NE(world_scene.billboard_chain, nullptr);
  // The sector is there so that the count of 0 after the stop shows that the scene was emptied.
  world_scene.add_sector();
  scene_seam().deinit();
  EXPECT_EQ(world_scene.billboard_chain, nullptr);
  EXPECT_EQ(world_scene.get_sector_count(), 0);
}

TEST(SceneLinkTest, EngineStopTakesTheSunAndMoonOutBeforeTheWorldSceneGoes) {
  SeamSwap<SceneSeam> swap(scene_seam, install_scene_seam, scene_link);
  scene_seam().init();
  View3D view;
  view.scene = &world_scene;
  // This call creates the two billboards. The light system and the world scene then both point to
  // them, so the stop must release them in one place only.
  light_sys.update_sky(&view);
  ASSERT_EQ(world_scene.get_billboard_count(), 2);
  // Clearing the light system without a scene would report each billboard in a box; an empty
  // record shows that the stop passed the scene while it still existed.
  kvtest::BoxRecorder boxes;
  scene_seam().deinit();
  // Deleted once, by the light system, which no longer holds them.
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(light_sys.sun, nullptr);
  EXPECT_EQ(light_sys.moon, nullptr);
  EXPECT_EQ(world_scene.get_billboard_count(), 0);
}
