#pragma once
// What the animation, campaign and award tests share: the table fixture
// with the demo animation sets built under ANIM\ on request, and the globals
// of these tables released after each test.
#include <filesystem>
#include <string>

#include "app/sys.h"
#include "core/view_focus.h"
#include "game/tables/animation_res.h"
#include "game/tables/award_res.h"
#include "game/tables/campaign_res.h"
#include "game/tables/cust_anim_res.h"
#include "game/table_fixture.h"
#include "lib/anim_source.h"

namespace animtest {

class AnimTablesTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    saved_view_mode_ = sys.view_mode;
    saved_last_ms_ = sys.last_ms;
  }
  void TearDown() override {
    animation_res.deinit();
    cust_anim_res.deinit();
    campaign_res.deinit();
    award_array.clear();
    award_res.deinit();
    sys.view_mode = saved_view_mode_;
    sys.last_ms = saved_last_ms_;
    reset_view_focus();
    TablesTest::TearDown();
  }
  // The demo sets of content/ANIM, built into ANIM\ of the test folder.
  static void build_demo_anims() {
    const std::filesystem::path src = gametest::source_dir() / "content/ANIM";
    for (const auto& e : std::filesystem::directory_iterator(src))
      if (e.path().extension() == ".anim") kvtools::build_anim_source(e.path(), "ANIM");
  }

 private:
  i8 saved_view_mode_ = 0;
  u32 saved_last_ms_ = 0;
};

}  // namespace animtest
