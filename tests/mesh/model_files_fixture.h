#pragma once
// Model files for the model-set, definition and actor tests: written into a
// fresh working folder of the test, read on the headless device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/async_file.h"
#include "gfx/texture_fixture.h"
#include "mesh/model_set.h"
#include "model_test_util.h"
#include "platform/alertable.h"
#include "support/test_support.h"

namespace modelsettest {

// A static model of one quad `size` across at height `y`: material count
// `materials`, each a quad.
inline modeltest::Bytes quad_model(float size, int materials = 1, float y = 0) {
  modeltest::ModelDescription d = modeltest::static_model(500, materials);
  for (modeltest::ModelMaterial& m : d.materials) m.geometry = modeltest::quad(y, size);
  return kvtools::write_model(d);
}

class ModelSetSuite : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0); }

  static void put(const std::string& name, const modeltest::Bytes& bytes) { kvtest::write_file(name, bytes); }

  // Runs a background load to its end; the number of steps.
  static int run_background(ModelSet& set) {
    int steps = 0;
    // A step never waits for a read: give the worker time between steps.
    while (!set.is_idle() && steps < 20000) {
      set.step();
      ++steps;
      if (!set.is_idle()) plat::sleep_ex(1, true);
    }
    return steps;
  }

  static std::vector<i32> levels_of(const ModelSet& set) {
    std::vector<i32> out;
    for (i32 level = 1; level <= Plane::kLevels; ++level)
      if (set.main->lod(level)) out.push_back(level);
    return out;
  }

  std::string dir_;
};

// The background reads need the file worker.
class BackgroundSuite : public ModelSetSuite {
 protected:
  void SetUp() override {
    ModelSetSuite::SetUp();
    async_file_man.init();
  }
  void TearDown() override {
    async_file_man.deinit();
    ModelSetSuite::TearDown();
  }
};

}  // namespace modelsettest
