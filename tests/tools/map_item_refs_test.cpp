// The references of the map item texts: models in the data, table rows named
// by the kind texts, and what later tables owe.
#include "lib/map_item_refs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/map_item_text_writer.h"
#include "lib/storey_plan.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Builds small content and data folders and checks which errors check_map_item_content reports for
// them. The content folder holds tables as CSV and the item texts that name table rows, while the
// data folder holds the models and floor plans those names must lead to. Each test leaves out or
// misnames chosen pieces, compares the number of errors and then looks for each message with
// mentions, so both a lost and an unexpected error fail. The check reads the folders afresh on
// each call, so some tests add a file and run it again.
bool mentions(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& l : lines)
    if (l.find(what) != std::string::npos) return true;
  return false;
}

TEST(MapItemRefs, ModelsAndRowsMustExist) {
  const fs::path root = kvtest::fresh_dir("map_item_refs");
  const fs::path content = root / "content", data = root / "data";
  kvtest::write_text((content / "RESOURCE/STD.SET.d/BUILDING.csv").string(), "FIRM:C:8,NAME:C:32\nFRENCH,DEMOHALL\n");
  kvtest::write_text((content / "RESOURCE/STD.SET.d/ROADNAME.csv").string(), "CODE:C:8,NAME:C:64\nHARBST,Harbour St\n");
  kvtest::write_text((content / "RESOURCE/STD.SET.d/SLIGHT.csv").string(), "MODEL:C:32\nLAMP1.SMO\n");
  kvtools::MapItemText firm, lamp;
  firm.kind_name = "Firm";
  firm.type_name = "HB_A";
  // This model is put in the data folder below, so the firm's own text gives no error; the lamp's
  // model is left out.
  firm.model_path = "ITEM\\OBJECT\\BOX.SMO";
  lamp.kind_name = "Street Light";
  lamp.type_name = "OBJECT\\LAMP2.SMO";
  lamp.model_path = "ITEM\\OBJECT\\LAMP2.SMO";
  kvtest::write_text((content / "ITEM/OBJECT/A_pro.res.maptext/HB_A").string(), kvtools::make_map_item_text(firm));
  kvtest::write_text((content / "ITEM/OBJECT/A_pro.res.maptext/LAMP").string(), kvtools::make_map_item_text(lamp));
  // DEMOHALL is a BUILDING row and passes. The street is in no ROADNAME row and the word has no
  // script yet, so this text accounts for two errors.
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/HB_A").string(),
                     "Building DEMOHALL\nStreet MILLLANE\nWord RIVAL1\n");
  kvtest::write_text((content / "RESOURCE/MAP_PLACE.RES.maptext/ARENA").string(), "PlaceCode ARENA\n");
  // The content is not a model at all; for this check it is enough that the file exists.
  kvtest::write_text((data / "ITEM/OBJECT/BOX.SMO").string(), "x");

  const kvtools::TableCheck check = kvtools::check_map_item_content(content, data);
  // Two from the lamp (no model file, no SLIGHT row), two from the firm text and one from the
  // place, whose table is absent altogether.
  EXPECT_EQ(check.errors.size(), 5u);
  EXPECT_TRUE(mentions(check.errors, "LAMP2.SMO is not in the data"));
  EXPECT_TRUE(mentions(check.errors, "no SLIGHT model OBJECT\\LAMP2.SMO"));
  EXPECT_TRUE(mentions(check.errors, "Street MILLLANE is no ROADNAME row"));
  EXPECT_TRUE(mentions(check.errors, "PlaceCode ARENA is no PLACE row"));
  EXPECT_TRUE(mentions(check.errors, "Word RIVAL1 has no script RIVAL1.TXT in FSCRIPT.RES"));
  // Adding the script must clear its error, which shows that the message came from the missing
  // file and not from the word itself.
  kvtest::write_text((content / "RESOURCE/FSCRIPT.RES.scripts/RIVAL1.TXT").string(), "[FIRMRAT] 50\n");
  EXPECT_FALSE(mentions(kvtools::check_map_item_content(content, data).errors, "Word RIVAL1"));
  fs::remove_all(root);
}

// Two of the three restaurants use the same building HALL but have different owners, and the owner
// decides which plans are asked for. With only HALL-21.BMR present, the player's restaurant lacks
// the extra storey's plan, while the AI's lacks the plan for its storeys. The third has its plan,
// but at the wrong size.
TEST(MapItemRefs, RestaurantBuildingsHaveTheirFloorPlansAtTheirInteriorSize) {
  const fs::path root = kvtest::fresh_dir("map_item_plans");
  const fs::path content = root / "content", data = root / "data";
  kvtest::write_text((content / "RESOURCE/STD.SET.d/BUILDING.csv").string(),
                     "FIRM:C:8,NAME:C:32,CLASS:C:1,INWIDTH:N:3,INHEIGHT:N:3\nFRENCH,HALL,2,3,2\nSTEAK,GRILL,2,4,2\n");
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/HB_A").string(),
                     "Owner GROUP_PLAYER_RECNO\nBuilding HALL\n");
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/HB_B").string(),
                     "Owner GROUP_AI_RECNO\nBuilding GRILL\n");
  kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/HB_C").string(),
                     "Owner GROUP_AI_RECNO\nBuilding HALL\n");
  // The last argument is false for a still plan; the FLR file below is parsed with true and its
  // rows follow a "frame" line.
  auto bitmap = [](const char* rows) { return kvtools::storey_plan_bmp(kvtools::parse_storey_plan(rows, "t", false)); };
  fs::create_directories(content / "ITEM");
  fs::create_directories(data / "FLX");
  kvtest::write_file((data / "FLX/HALL-21.BMR").string(), bitmap("###\n#D#\n"));
  // Three cells wide, while the GRILL row asks for an interior of 4 x 2, so the size is reported
  // instead of a missing plan.
  kvtest::write_file((data / "FLX/GRILL.FLR").string(),
                     kvtools::storey_plan_flic(kvtools::parse_storey_plan("frame\n###\n#D#\n", "t", true)));

  const kvtools::TableCheck check = kvtools::check_map_item_content(content, data);
  EXPECT_EQ(check.errors.size(), 3u);
  EXPECT_TRUE(mentions(check.errors, "HB_A: no floor plan in FLX for the extra storey of HALL"));
  EXPECT_TRUE(mentions(check.errors, "HB_B: floor plan FLX/GRILL.FLR is 3 x 2 cells, building GRILL 4 x 2"));
  EXPECT_TRUE(mentions(check.errors, "HB_C: no floor plan in FLX for the storeys of HALL"));
  fs::remove_all(root);
}

// A restaurant's or building's type needs a default ground-storey upgrade
// item of its footprint and kind: the body the city view draws. Without an
// upgrade table the check waits for it.
TEST(MapItemRefs, NamedBuildingsHaveAGroundStoreyBody) {
  // HALL is a FRENCH building of 3 x 2. Letter case does not matter, but the storey must be gf,
  // DEFAULT must be 0, the styles must be width then height (2,3 fails), and the firm must match.
  const struct {
    const char* upgrade;  // FIRM, STOREY, DEFAULT, STYLE1, STYLE2
    bool body;
  } cases[] = {
      {"FRENCH,gf,0,3,2", true},  {"french,GF,0,3,2", true},  {"FRENCH,ff,0,3,2", false},
      {"FRENCH,gf,1,3,2", false}, {"FRENCH,gf,0,2,3", false}, {"STEAK,gf,0,3,2", false},
  };
  for (const auto& c : cases) {
    const fs::path root = kvtest::fresh_dir("map_item_bodies");
    const fs::path content = root / "content", data = root / "data";
    kvtest::write_text((content / "RESOURCE/STD.SET.d/BUILDING.csv").string(),
                       "FIRM:C:8,NAME:C:32,WIDTH:N:1,HEIGHT:N:1\nFRENCH,HALL,3,2\n,TOWN,1,1\n");
    kvtest::write_text((content / "RESOURCE/MAP_FIRM.RES.maptext/HB_A").string(), "Building HALL\n");
    kvtest::write_text((content / "RESOURCE/MAP_BUILD.RES.maptext/BLD_A").string(), "Building TOWN\n");
    fs::create_directories(content / "ITEM");
    // First run without the FUPGRADE table: its absence alone must give no error.
    EXPECT_TRUE(kvtools::check_map_item_content(content, data).errors.empty()) << c.upgrade;
    // The extra row with an empty firm and 1 x 1 is the body for TOWN, so only HB_A can fail and
    // the count below is 0 or 1.
    kvtest::write_text(
        (content / "RESOURCE/STD.SET.d/FUPGRADE.csv").string(),
        std::string("FIRM:C:8,STOREY:C:2,DEFAULT:N:1,STYLE1:N:1,STYLE2:N:1\n") + c.upgrade + "\n,gf,0,1,1\n");
    const std::vector<std::string> errors = kvtools::check_map_item_content(content, data).errors;
    EXPECT_EQ(errors.size(), c.body ? 0u : 1u) << c.upgrade;
    // Compared with !c.body so that the message must be there in the failing cases and absent in
    // the others.
    EXPECT_EQ(mentions(errors, "HB_A: Building HALL has no default ground-storey FUPGRADE item"), !c.body) << c.upgrade;
    fs::remove_all(root);
  }
}

// The sites the maps place (a building for sale, a plot; not the building
// that is not for sale) can be founded on: each building a founding there
// may ask for, for one or two storeys, has its plans.
TEST(MapItemRefs, FoundingSitesHaveThePlansOfEveryBuildingTheyOffer) {
  const fs::path root = kvtest::fresh_dir("map_item_founding");
  const fs::path content = root / "content", data = root / "data";
  kvtest::write_text((content / "RESOURCE/STD.SET.d/FIRM.csv").string(), "CODE:C:8\nFRENCH\nSTEAK\n");
  // The restaurant rows share an interior of 3 x 2 but differ in footprint: 1 x 1, 3 x 3 and 3 x
  // 2. The rows with an empty firm are the plain buildings that stand on the map.
  kvtest::write_text((content / "RESOURCE/STD.SET.d/BUILDING.csv").string(),
                     "FIRM:C:8,NAME:C:32,CLASS:C:1,INWIDTH:N:3,INHEIGHT:N:3,WIDTH:N:1,HEIGHT:N:1\n"
                     "FRENCH,Hall small,1,3,2,1,1\nFRENCH,HALL33,2,3,2,3,3\nSTEAK,GRILL32,2,3,2,3,2\n"
                     ",Town,1,0,0,1,1\n,Shop,1,0,0,3,3\n");
  kvtest::write_text((content / "RESOURCE/MAP_BUILD.RES.maptext/BLD_SALE").string(),
                     "Building Town\nSaleState FOR_SALES\n");
  kvtest::write_text((content / "RESOURCE/MAP_BUILD.RES.maptext/BLD_NONE").string(),
                     "Building Town\nSaleState SALE_NOT_AVAILABLE\n");
  kvtest::write_text((content / "RESOURCE/MAP_SPACE.RES.maptext/LOT3X2").string(), "Number1 3\nNumber2 2\n");
  // A plot that no scene map places. No building could fill 9 x 9, but it must not be reported.
  kvtest::write_text((content / "RESOURCE/MAP_SPACE.RES.maptext/LOT9X9").string(), "Number1 9\nNumber2 9\n");
  // Placement is what makes a site count: BLD_SALE and LOT3X2 are asked about, BLD_NONE is placed
  // but not for sale.
  kvtest::write_text((content / "MAP/A.scenemap/MAIN.node").string(),
                     "object BLD_SALE 0 0 0 0 1 1 1\nobject BLD_NONE 0 0 0 0 1 1 1\nobject LOT3X2 0 0 0 0 1 1 1\n");
  fs::create_directories(content / "ITEM");
  // One 3 x 2 plan serves for every file, as it matches the interior of all three restaurant rows.
  const auto plan = kvtools::storey_plan_bmp(kvtools::parse_storey_plan("###\n#D#\n", "t", false));
  // HALL33 gets its full set, GRILL32 lacks only the -22 plan and Hall small gets nothing. HALL33
  // has no FLR file and must still pass, so the bitmaps alone are enough.
  for (const char* f : {"HALL33-1.BMR", "HALL33-21.BMR", "HALL33-22.BMR", "GRILL32-1.BMR", "GRILL32-21.BMR"})
    kvtest::write_file((data / "FLX" / f).string(), plan);
  const std::vector<std::string> errors = kvtools::check_map_item_content(content, data).errors;
  // The one-tile building asks for the one-tile hall at its own footprint
  // and the 3 x 3 one with the button; the plot for the 3 x 2 grill and the
  // hall; the grill lacks its second storey; the placed-nowhere plot and the
  // building not for sale are not asked about.
  EXPECT_EQ(errors.size(), 4u);
  EXPECT_TRUE(mentions(
      errors,
      "BLD_SALE: BUILDING row Hall small has neither FLX/Hall smallO.FLR nor FLX/Hall small-1.BMR for 1 storeys"));
  // A founding with two storeys also needs the plan of its first stage, so Hall small is reported
  // twice for 2 storeys: here for the -21 plan and further down for the -1 plan.
  EXPECT_TRUE(mentions(
      errors,
      "BLD_SALE: BUILDING row Hall small has neither FLX/Hall small.FLR nor FLX/Hall small-21.BMR for 2 storeys"));
  EXPECT_TRUE(mentions(
      errors, "LOT3X2: BUILDING row GRILL32 has neither FLX/GRILL32.FLR nor FLX/GRILL32-22.BMR for 2 storeys"));
  EXPECT_TRUE(mentions(errors,
                       "BLD_SALE: BUILDING row Hall small has neither FLX/Hall smallO.FLR nor FLX/Hall "
                       "small-1.BMR for 2 storeys"));  // its waiting storey
  for (const std::string& e : errors) EXPECT_EQ(e.find("LOT9X9"), std::string::npos) << e;
  for (const std::string& e : errors) EXPECT_EQ(e.find("BLD_NONE"), std::string::npos) << e;
  fs::remove_all(root);
}

}  // namespace
