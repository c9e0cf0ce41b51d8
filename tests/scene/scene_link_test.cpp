// The shell's movie entries of the scene seam, over `video_stream`.
#include <gtest/gtest.h>

#include "gfx/texture_2d.h"
#include "movie_fixture.h"
#include "scene/scene_link.h"

using scenetest::MovieTest;

namespace {

// Follows one movie from closed to open and back to closed, with a recording layer standing in for
// the real 2D drawing.
TEST_F(MovieTest, SceneLinkShowsTheOpenMovieThroughThe2DLayer) {
  RecordingUiSeam ui;
  SeamSwap<UiSeam> ui_swap(ui_seam, install_ui_seam, ui);
  struct Put {
    Texture* texture;
    i32 v[8];
    u32 colour;
  };
  std::vector<Put> puts;
  ui.on_put_view2d_texture = [&](Texture* t, i32 sx1, i32 sy1, i32 sx2, i32 sy2, i32 x1, i32 y1, i32 x2, i32 y2,
                                 u32 colour) {
    puts.push_back({t, {sx1, sy1, sx2, sy2, x1, y1, x2, y2}, colour});
  };

  // While no movie is open, a frame request must be ignored rather than passed on with a missing
  // texture.
  EXPECT_FALSE(scene_link.video_open());
  scene_link.put_video_frame(0, 0, 639, 479, 255);  // nothing open: nothing drawn
  EXPECT_TRUE(puts.empty());

  std::string file = split_movie("LINK.WMV", 4);
  video_stream.open(file.c_str(), nullptr);
  ASSERT_TRUE(scene_link.video_open());
  EXPECT_EQ(scene_link.update_video(0), VideoStream::kPlayingFrame);
  i32 w = 0, h = 0;
  scene_link.video_size(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  scene_link.put_video_frame(0, 0, 639, 479, 200);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].texture, video_stream.frame_texture);
  // Corners are inclusive, so the whole 320 x 240 frame is 0, 0 to 319, 239, stretched over the
  // 640 x 480 target.
  const i32 expect[8] = {0, 0, 319, 239, 0, 0, 639, 479};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(puts[0].v[i], expect[i]) << i;
  // The last argument becomes the alpha over white: 200 is 0xC8.
  EXPECT_EQ(puts[0].colour, 0xC8FFFFFFu);
  scene_link.close_video();
  EXPECT_FALSE(scene_link.video_open());
  EXPECT_EQ(scene_link.update_video(100), VideoStream::kNotPlaying);
}

}  // namespace
