#pragma once
// Actors over real model and animation files written with the project's
// writers on the headless device: deletions and draws seen through the
// actors' callbacks, and every heap block they made given back by the end
// of each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/anim_test_util.h"
#include "mesh/model_set.h"
#include "mesh/model_test_util.h"
#include "mesh/plane.h"
#include "scene/mesh_scene_link.h"
#include "support/recording_seams.h"
#include "ui_test_util.h"

namespace {

// What the actors report through their plain-function callbacks.
std::vector<std::string> events;
void log_release(Actor* a) { events.push_back("delete " + std::to_string(a->list_slot)); }
void log_draw(Actor* a, View3D*, i32 pass, Plane**, i32*, TransformNode**) {
  events.push_back("render " + std::to_string(a->list_slot) + " " + std::to_string(pass));
}

// A quad facing the 2D view's camera, `size` across from the origin, drawn
// from both sides; its vertices white.
kvtools::ModelGeometry facing_quad(float size) {
  kvtools::ModelGeometry g;
  const float corners[4][2] = {{0, 0}, {0, size}, {size, size}, {size, 0}};
  for (const auto& c : corners) {
    kvtools::ModelVertex v;
    v.position[0] = c[0], v.position[1] = c[1], v.position[2] = 0;
    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
    v.uv[0] = c[0] / size, v.uv[1] = c[1] / size;
    g.vertices.push_back(v);
  }
  g.triangles = {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}};
  return g;
}

// A static model of one such quad per material.
kvtools::Bytes quad_model(float size, int materials = 1) {
  kvtools::ModelDescription d = modeltest::static_model(501, materials);
  for (kvtools::ModelMaterial& m : d.materials) {
    m.geometry = facing_quad(size);
    for (auto& colour : m.colors)
      for (float& c : colour) c = 1;
  }
  d.bounds[3] = size;
  return kvtools::write_model(d);
}

class ModelActorSuite : public uitest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    events.clear();
    blocks_ = mem.block_count();
  }
  void TearDown() override {
    delete def_;
    def_ = nullptr;
    // Everything the lists and holders made went with them.
    EXPECT_EQ(mem.block_count(), blocks_);
    DeviceSuite::TearDown();
  }
  // A definition of a static model file "MODEL\<name>.SMO".
  ActorDef* load_def(const char* name) {
    auto* def = new ActorDef;
    def->load("MODEL\\", name, 0, nullptr, nullptr, 0);
    return def;
  }
  // The one definition the list tests share, loaded from "MODEL\CUP.SMO".
  ActorDef* cup() {
    if (!def_) {
      kvtest::write_file("MODEL/CUP.SMO", quad_model(2));
      def_ = load_def("CUP");
    }
    return def_;
  }
  static void watch(Actor* a) {
    a->set_release_callback(log_release);
    a->set_draw_callback(log_draw);
  }

  ActorDef* def_ = nullptr;
  u32 blocks_ = 0;
  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
};

}  // namespace
