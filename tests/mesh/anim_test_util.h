#pragma once
// Shared pieces of the skeleton, animation and morph tests: the bone name
// table for the life of a test, sets made with the writers in a folder of
// their own, and a game clock the test turns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "core/file.h"
#include "core/mem.h"
#include "gfx/matrix4.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "lib/anim_writer.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

namespace animtest {

// The built-in bone names, registered for the life of the object.
class BoneNames {
 public:
  BoneNames() { bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount); }
  ~BoneNames() { bone_name_res.deinit(); }
  BoneNames(const BoneNames&) = delete;
  BoneNames& operator=(const BoneNames&) = delete;
};

// A test in a fresh working folder of its own, with the bone names, and a
// check that everything it made on the heap was given back.
class AnimFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blocks_ = mem.block_count();
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    names_ = new BoneNames;
  }
  void TearDown() override {
    delete names_;
    EXPECT_EQ(mem.block_count(), blocks_);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  // A file in the test's folder.
  void put(const std::string& name, const kvtools::Bytes& bytes) { kvtest::write_file(dir_ + "/" + name, bytes); }

  std::string dir_;
  u32 blocks_ = 0;
  BoneNames* names_ = nullptr;
};

// The game clock, as the test sets it.
class TestClock {
 public:
  TestClock() {
    shell_.on_game_ms = [this] { return now; };
  }
  u32 now = 1000;

 private:
  RecordingGfxShellSeam shell_;
  SeamSwap<GfxShellSeam> swap_{gfx_shell_seam, install_gfx_shell_seam, shell_};
};

inline Matrix4 rotation_y(float degrees, float x = 0, float y = 0, float z = 0) {
  Matrix4 m;
  matrix_rotation_y(m, degrees * 3.14159265f / 180.0f);
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

inline Matrix4 rotation_x(float degrees, float x = 0, float y = 0, float z = 0) {
  Matrix4 m;
  matrix_rotation_x(m, degrees * 3.14159265f / 180.0f);
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

inline Matrix4 rotation_z(float degrees, float x = 0, float y = 0, float z = 0) {
  Matrix4 m;
  matrix_rotation_z(m, degrees * 3.14159265f / 180.0f);
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

inline ::testing::AssertionResult near_matrix(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(a(r, c) - b(r, c)) <= tolerance))
        return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << a(r, c) << " vs " << b(r, c);
  return ::testing::AssertionSuccess();
}

inline bool same_point(const D3DVECTOR& a, const D3DVECTOR& b, float tolerance = 1e-5f) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// A track of matrix keys at the given times.
inline kvtools::AnimMatrixTrack matrix_track(std::initializer_list<std::pair<float, Matrix4>> keys) {
  kvtools::AnimMatrixTrack t;
  for (const auto& [time, m] : keys) t.keys.push_back(kvtools::matrix_key(time, m));
  return t;
}

}  // namespace animtest
