// The check that the staff clips resolve on the sets of the staff models.
#include "lib/staff_clip_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/content_build.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(StaffClipCheck, TheDemoContentHasEveryStaffClip) {
  for (const std::string& e : kvtools::check_staff_clips(fs::path(kvtest::source_dir()) / "content"))
    ADD_FAILURE() << e;
}

TEST(StaffClipCheck, AMissingClipIsNamedWithItsSetAndClass) {
  const fs::path root = fs::path(kvtest::fresh_dir("staff_clip_check"));
  const fs::path tables = root / "RESOURCE" / "STD.SET.d";
  fs::create_directories(tables);
  fs::create_directories(root / "ANIM");
  auto put = [&](const fs::path& p, const std::string& text) {
    kvtools::write_binary_file(p, std::vector<unsigned char>(text.begin(), text.end()));
  };
  put(tables / "M_BODY.csv", "CLASS:C:20,UNIT:C:8,NAME:C:20\nSTAFF_F,USERVER,BODY_A\nCUST_M,UCUSTOM,BODY_B\n");
  put(tables / "M_CLASS.csv", "NAME:C:20,GENDER:C:1,ANIM:C:20\nSTAFF_F,F,WORKER\nCUST_M,M,OTHER\n");
  put(tables / "ANIMATE.csv", "KIND:C:8,NAME:C:20,ALIAS01:C:20\nUNIT,WORKER,WORKER_MORE\n");
  std::string base = "bone bip01 - 0 9 0\n";
  const char* first[] = {"idle", "Server_IdleA", "Server_IdleB", "Server_IdleC", "Server_IdleD", "walk1"};
  const char* more[] = {"server_idlee", "Walk_female", "stop"};
  std::string a = base, b = base;
  int t = 0;
  for (const char* c : first)
    a += "clip " + std::string(c) + " " + std::to_string(t) + " " + std::to_string(t + 100) + "\n", t += 100;
  for (const char* c : more)
    b += "clip " + std::string(c) + " " + std::to_string(t) + " " + std::to_string(t + 100) + "\n", t += 100;
  put(root / "ANIM" / "WORKER.anim", a);
  put(root / "ANIM" / "WORKER_MORE.anim", b);
  // The joined file's clips count, without regard to case; the customer's class is not asked.
  EXPECT_TRUE(kvtools::check_staff_clips(root).empty());
  put(root / "ANIM" / "WORKER_MORE.anim", base + "clip stop 0 100\n");
  const std::vector<std::string> errors = kvtools::check_staff_clips(root);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "ANIM: staff clip Server_IdleE (code 5) missing from set WORKER of class STAFF_F");
  EXPECT_NE(errors[1].find("Walk_female (code 12)"), std::string::npos);
}

}  // namespace
