#pragma once
// A contest panel drawn as the place view draws it (its pass, its preview,
// then each overlay's pass) and the texts of the frame read back.
#include <string>

#include "api/minigame_api.h"
#include "core/screen_mode.h"
#include "play/panels/panels_fixture.h"
#include "scene/view_2d.h"

namespace cctest {

inline void expect_contest_texts_read(ContestPanel panel, const std::string& what) {
  panelstest::draw_frame([panel] {
    MinigameApi& m = minigame_api();
    for (int layer : {1, 2, 4}) m.draw_contest_panel(panel, PanelStage::draw, layer);
    view_2d.render();
    m.draw_contest_panel(panel, PanelStage::preview, 0);
    for (PanelStage stage : {PanelStage::overlay, PanelStage::overlay2})
      for (int layer : {1, 2, 4}) m.draw_contest_panel(panel, stage, layer);
  });
  // Read on the screen the player sees them on.
  EXPECT_EQ(screen_layout.width, 1024) << what;
  panelstest::expect_texts_read(what);
}

}  // namespace cctest
