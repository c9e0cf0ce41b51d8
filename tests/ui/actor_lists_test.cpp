// Panel actor lists and the actor holder, over a seam whose actors are
// small records of the test and whose calls are logged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/plane.h"
#include "ui/actor_holder.h"
#include "ui/panel_actor_list.h"
#include "ui/seams/ui_actor_seam.h"

namespace {

struct FakeActor {
  ActorDef* def = nullptr;
  AnimDef* anim = nullptr;
  i32 slot = 0;
  int id = 0;
  std::unique_ptr<Plane> mesh;
};

FakeActor* fake(Actor* a) { return reinterpret_cast<FakeActor*>(a); }
Actor* actor_of(FakeActor* f) { return reinterpret_cast<Actor*>(f); }
ActorDef* def_no(uintptr_t n) { return reinterpret_cast<ActorDef*>(n); }
AnimDef* anim_no(uintptr_t n) { return reinterpret_cast<AnimDef*>(n); }

class FakeActors final : public NullUiActorSeam {
 public:
  Actor* new_actor(ActorDef* def, AnimDef* anim) override {
    if (refuse) return nullptr;
    auto* f = new FakeActor{def, anim, 0, ++made, std::move(next_mesh)};
    log.push_back("new " + std::to_string(f->id));
    return actor_of(f);
  }
  void delete_actor(Actor* a) override {
    log.push_back("delete " + std::to_string(fake(a)->id));
    delete fake(a);
  }
  ActorDef* actor_def(Actor* a) override { return fake(a)->def; }
  AnimDef* actor_anim_def(Actor* a) override { return fake(a)->anim; }
  void delete_actor_def(ActorDef* d) override { log.push_back("delete def " + std::to_string(uintptr_t(d))); }
  void delete_anim_def(AnimDef* d) override { log.push_back("delete anim " + std::to_string(uintptr_t(d))); }
  void remove_from_sector(Actor* a) override { log.push_back("unplace " + std::to_string(fake(a)->id)); }
  void set_slot(Actor* a, i32 slot) override { fake(a)->slot = slot; }
  Plane* actor_mesh(Actor* a) override { return fake(a)->mesh.get(); }
  void clear_flag_bytes(Actor* a) override { log.push_back("flags " + std::to_string(fake(a)->id)); }
  ActorDef* load_model(const char* model, const char* animation, AnimDef** anim) override {
    log.push_back(std::string("load ") + model + (animation ? std::string(" ") + animation : ""));
    *anim = animation ? anim_no(77) : nullptr;
    return model_missing ? nullptr : def_no(66);
  }
  void play_animation(Actor* a, AnimDef* anim, const char* name, u32 start, u8 loop, u8, u32) override {
    log.push_back("play " + std::to_string(fake(a)->id) + " " + std::to_string(uintptr_t(anim)) + " " + name + " " +
                  std::to_string(start) + " " + std::to_string(loop));
  }
  void render(Actor* a, View3D*, i32 pass) override {
    log.push_back("render " + std::to_string(fake(a)->id) + " " + std::to_string(pass));
  }

  std::vector<std::string> log;
  std::unique_ptr<Plane> next_mesh;  // the mesh of the next actor made
  int made = 0;
  bool refuse = false;
  bool model_missing = false;
};

class ActorListTest : public ::testing::Test {
 protected:
  void SetUp() override { install_ui_actor_seam(seam); }
  void TearDown() override { install_ui_actor_seam(none); }
  FakeActors seam;
  NullUiActorSeam none;
};

// A mesh of materials with the given blend modes (effect words 1).
std::unique_ptr<Plane> mesh_with(const std::vector<u32>& blends) {
  auto p = std::make_unique<Plane>(1, 0);
  p->init(0, 0, i32(blends.size()), 0);
  for (size_t i = 0; i < blends.size(); ++i) p->materials[i].effect = blends[i];
  p->change_flags = 0;
  return p;
}

}  // namespace

TEST_F(ActorListTest, SlotsStayAndFreedOnesAreReused) {
  PanelActorList list;
  list.init();
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(list.add(def_no(uintptr_t(i))), i);
  EXPECT_EQ(fake(list[2])->def, def_no(2));
  EXPECT_EQ(fake(list[2])->anim, nullptr);
  EXPECT_EQ(fake(list[4])->slot, 4);
  list.remove(3);
  EXPECT_EQ(seam.log.back(), "delete 3");
  for (i32 slot : {0, 3, 6, -1}) {
    EXPECT_EQ(list[slot], nullptr) << slot;
    EXPECT_TRUE(list.is_deleted(slot)) << slot;
  }
  EXPECT_FALSE(list.is_deleted(5));
  EXPECT_EQ(list.add(def_no(9)), 3);
  EXPECT_EQ(fake(list[3])->slot, 3);
  EXPECT_EQ(list.size(), 5);

  // An empty slot removed again is not handed out twice.
  list.remove(2);
  list.remove(2);
  list.remove(40);
  EXPECT_EQ(list.add(def_no(10)), 2);
  EXPECT_EQ(list.add(def_no(11)), 6);

  seam.refuse = true;
  EXPECT_EQ(list.add(def_no(12)), 0);
  EXPECT_EQ(list.size(), 6);
}

TEST_F(ActorListTest, ClearDeletesOnlyLiveActorsLastFirst) {
  {
    PanelActorList list;
    for (int i = 1; i <= 4; ++i) list.add(def_no(uintptr_t(i)));
    list.remove(2);
    seam.log.clear();
    list.render_all(nullptr, 2);
    list.update_all();
    EXPECT_EQ(seam.log, (std::vector<std::string>{"render 4 2", "render 3 2", "render 1 2"}));
    seam.log.clear();
    list.clear();
    EXPECT_EQ(seam.log, (std::vector<std::string>{"delete 4", "delete 3", "delete 1"}));
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.add(def_no(5)), 1);  // freed slots are forgotten
    seam.log.clear();
  }
  // The destructor clears.
  EXPECT_EQ(seam.log, (std::vector<std::string>{"delete 5"}));
}

TEST_F(ActorListTest, AttachBlendsThePlainMaterials) {
  ActorHolder holder;
  auto* f = new FakeActor{def_no(1), nullptr, 0, 100, mesh_with({0, 10, 6, 3})};
  f->mesh->materials[2].shade_mode = 0x1234;
  Plane* mesh = f->mesh.get();
  holder.attach(actor_of(f));
  EXPECT_EQ(holder.actor(), actor_of(f));
  for (int i : {0, 1}) {
    EXPECT_EQ(mesh->materials[i].effect, 3u) << i;
    EXPECT_EQ(mesh->materials[i].shade_mode, 0x10022u) << i;
    EXPECT_EQ(mesh->materials[i].pass, 2u) << i;
  }
  EXPECT_EQ(mesh->materials[2].effect, 6u);
  EXPECT_EQ(mesh->materials[2].shade_mode, 0x1234u);
  EXPECT_EQ(mesh->materials[2].pass, 1u);
  EXPECT_EQ(mesh->materials[3].shade_mode, 1u);
  EXPECT_TRUE(mesh->change_flags & Plane::kChangedVertices);

  // The same actor again: only the blend change, again.
  mesh->materials[0].effect = 0;
  holder.attach(actor_of(f));
  EXPECT_EQ(mesh->materials[0].effect, 3u);
  EXPECT_TRUE(seam.log.empty());

  // Another actor: the first goes with what it owns.
  auto* g = new FakeActor{def_no(2), anim_no(3), 0, 200, nullptr};
  holder.attach(actor_of(g));
  EXPECT_EQ(seam.log, (std::vector<std::string>{"delete def 1", "unplace 100", "delete 100"}));
  seam.log.clear();
  holder.release();
  EXPECT_EQ(seam.log, (std::vector<std::string>{"delete anim 3", "delete def 2", "unplace 200", "delete 200"}));
  EXPECT_EQ(holder.actor(), nullptr);
  seam.log.clear();
  holder.release();
  holder.attach(nullptr);
  EXPECT_TRUE(seam.log.empty());
}

TEST_F(ActorListTest, LoadSetsTheFirstMaterialUpAsAScreenQuad) {
  struct Case {
    u32 effect, want;
  };
  const Case cases[] = {
      {0x20000 | 0x3 | 0x30, 0x20000},  // neither colour 1 or 2 nor alpha 16 or 32
      {0x20000 | 0x1 | 0x20 | 0x400, 0x20021}, {0x20000 | 0x2 | 0x10, 0x20012}, {0x10005, 0x10005}, {0x5, 0x10002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    seam.next_mesh = mesh_with({20, 0});
    seam.next_mesh->materials[0].shade_mode = c.effect;
    Plane* mesh = seam.next_mesh.get();
    ActorHolder holder;
    ASSERT_TRUE(holder.load("SCREEN", "FLOW"));
    EXPECT_EQ(mesh->materials[0].effect, 3u);
    EXPECT_EQ(mesh->materials[0].shade_mode, c.want);
    EXPECT_EQ(mesh->materials[0].pass, 2u);
    EXPECT_EQ(mesh->materials[1].effect, 0u);  // only the first material
    EXPECT_TRUE(mesh->change_flags & Plane::kChangedVertices);
  }
  seam.log.clear();
  {
    ActorHolder holder;
    ASSERT_TRUE(holder.load("SCREEN", "FLOW"));
    const int id = fake(holder.actor())->id;
    EXPECT_EQ(fake(holder.actor())->def, def_no(66));
    EXPECT_EQ(fake(holder.actor())->anim, anim_no(77));
    holder.play_animation("walk", 500, 1, 0, 0);
    const std::string n = std::to_string(id);
    EXPECT_EQ(seam.log,
              (std::vector<std::string>{"load SCREEN FLOW", "new " + n, "flags " + n, "play " + n + " 77 walk 500 1"}));
    seam.log.clear();
    ASSERT_TRUE(holder.load("PLAIN", ""));  // replaces the held actor
    EXPECT_EQ(fake(holder.actor())->anim, nullptr);
    EXPECT_EQ(seam.log[0], "delete anim 77");
    EXPECT_EQ(seam.log[4], "load PLAIN");
  }
  // A model that cannot be had, or an actor that cannot be made.
  ActorHolder holder;
  seam.model_missing = true;
  EXPECT_FALSE(holder.load("NONE", "FLOW"));
  EXPECT_EQ(holder.actor(), nullptr);
  seam.model_missing = false;
  seam.refuse = true;
  seam.log.clear();
  EXPECT_FALSE(holder.load("SCREEN", "FLOW"));
  EXPECT_EQ(seam.log, (std::vector<std::string>{"load SCREEN FLOW", "delete anim 77", "delete def 66"}));
  holder.play_animation("walk", 0, 0, 0, 0);  // nothing held: nothing played
  EXPECT_EQ(seam.log.size(), 3u);
}
