// The sandbox layouts the check asks for: one per city whose scene map
// places a restaurant spot a sandbox game keeps.
#include "lib/sandbox_layout_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(SandboxLayoutCheck, ACityWithASandboxSpotNeedsItsLayout) {
  const fs::path root = kvtest::fresh_dir("sandbox_layouts");
  const fs::path content = root / "content";
  kvtest::write_text((content / "RESOURCE/STD.SET.d/CITY.csv").string(),
                     "NAME:C:24,SCENEMAP:C:8\nPortside,PORT\nInland,INLAND\nQuiet,QUIET\n");
  kvtest::write_text((content / "MAP/PORT.scenemap/A.node").string(), "grid 8 8\nobject P_SPOT 0 0 0 0 256 256 600\n");
  kvtest::write_text((content / "MAP/INLAND.scenemap/A.node").string(), "object I_SPOT 0 0 0 0 256 256 600\n");
  kvtest::write_text((content / "MAP/QUIET.scenemap/A.node").string(), "object Q_SPOT 0 0 0 0 256 256 600\n");
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/P_SPOT").string(), "Owner X\nBuildType SANDBOX\n");
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/I_SPOT").string(), "BuildType SCENARIO_SANDBOX\n");
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/Q_SPOT").string(), "BuildType SCENARIO\n");
  const std::vector<std::string> errors = kvtools::check_sandbox_layouts(content);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Portside"), std::string::npos);
  EXPECT_NE(errors[1].find("Inland"), std::string::npos);
  // Any case of the file name will do; a city of scenario spots needs none.
  kvtest::write_text((content / "FIRM/SandBoxPortside.FRM.layout").string(), "building X 1 1 1 1\n");
  kvtest::write_text((content / "FIRM/SANDBOXINLAND.FRM.layout").string(), "building X 1 1 1 1\n");
  EXPECT_TRUE(kvtools::check_sandbox_layouts(content).empty());
  fs::remove_all(root);
}

}  // namespace
