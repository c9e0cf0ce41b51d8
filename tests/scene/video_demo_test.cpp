// The demo movies, built from content/ by the movie rule, play to their end
// under their game paths: the intro with its sound, the short one without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "movie_fixture.h"
#include "support/test_support.h"

using scenetest::MovieTest;

namespace {

std::filesystem::path content() { return std::filesystem::path(kvtest::source_dir()) / "content"; }

TEST_F(MovieTest, DemoMoviesPlayToTheirEnd) {
  if (!std::filesystem::exists(content() / "MOVIE")) GTEST_SKIP() << "no content folder";
  std::filesystem::create_directories(path("MOVIE"));
  for (const kvtools::ContentRule& rule : kvtools::movie_content_rules())
    for (const auto& entry : std::filesystem::directory_iterator(content() / "MOVIE"))
      if (rule.claims(entry.path())) rule.build(entry.path(), path("MOVIE"));
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  struct Case {
    const char* name;
    bool sound;
    u32 last_ms;
  } cases[] = {{"MOVIE\\INTRO.WMV", true, 2933}, {"MOVIE\\short.wmv", false, 933}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    video_stream.open(c.name, &source);
    ASSERT_TRUE(video_stream.is_open());
    EXPECT_EQ(video_stream.has_sound_source(), c.sound);
    EXPECT_EQ(video_stream.width, 320u);
    EXPECT_EQ(video_stream.height, 240u);
    EXPECT_EQ(play_to_end(video_stream, 40).back(), VideoStream::kEndedVideo);
    EXPECT_EQ(video_stream.last_video_time, c.last_ms);
    video_stream.close();
  }
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}

}  // namespace
