// The consistency check of the standard data tables.
#include "lib/table_refs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "lib/content_build.h"
#include "lib/model_source.h"
#include "lib/table_csv.h"
#include "lib/texture_source.h"
#include "lib/txr_writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path table_refs_content() { return fs::path(kvtest::source_dir()) / "content"; }

// Parses the demo's tables anew on each call and keys them by file name without extension, so
// CITY.csv becomes CITY. Tests may therefore change cells freely. They reach tables with
// operator[], which makes an empty table for an unknown name, so a name must exist before its
// records are indexed.
std::map<std::string, kvtools::DbfTable> demo_tables() {
  std::map<std::string, kvtools::DbfTable> tables;
  for (const auto& e : fs::directory_iterator(table_refs_content() / "RESOURCE" / "STD.SET.d"))
    if (e.path().extension() == ".csv")
      tables[e.path().stem().string()] = kvtools::parse_table_csv(kvtools::read_text_file(e.path()));
  return tables;
}

bool table_refs_any_contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Every model and texture is there.
bool all_there(kvtools::AssetKind, const std::string&, const std::string&) { return true; }

// Builds the demo's textures and models into a fresh folder, expects a clean check there, and then
// repeats the check against a folder without them to see how missing files are named.
TEST(TableRefs, TheDemoTablesPassOverTheBuiltData) {
  const fs::path data = fs::path(kvtest::fresh_dir("table_refs_demo"));
  // The rules are registered before the first build, because build_content is handed just a source
  // and a target folder and no rules.
  for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
  for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
  // The targets repeat the paths of the source tree, since the check asks for files by such paths,
  // for example MODEL/INTERIOR/RECIPE/SOUP1-L3.SMO.
  kvtools::build_content(table_refs_content() / "TEXTURE", data / "TEXTURE");
  kvtools::build_content(table_refs_content() / "MODEL" / "EXTERIOR", data / "MODEL" / "EXTERIOR");
  kvtools::build_content(table_refs_content() / "MODEL" / "INTERIOR" / "UNIT", data / "MODEL" / "INTERIOR" / "UNIT");
  kvtools::build_content(table_refs_content() / "MODEL" / "INTERIOR" / "ITEM", data / "MODEL" / "INTERIOR" / "ITEM");
  kvtools::build_content(table_refs_content() / "MODEL" / "INTERIOR" / "RECIPE",
                         data / "MODEL" / "INTERIOR" / "RECIPE");
  kvtools::build_content(table_refs_content() / "ITEM" / "OBJECT" / "CAR", data / "ITEM" / "OBJECT" / "CAR");
  const kvtools::TableCheck check = kvtools::check_content(table_refs_content(), data);
  for (const std::string& e : check.errors) ADD_FAILURE() << e;
  // A pending line fails the test too: with the whole demo package in place, no reference may
  // still be waiting for a table.
  for (const std::string& p : check.pending) ADD_FAILURE() << p;

  // Without the built models and textures the names are reported.
  const kvtools::TableCheck bare = kvtools::check_content(table_refs_content(), data / "nothing");
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "SLIGHT row 1 column MODEL: model MODEL/EXTERIOR/SLIGHT/LAMP1.SMO"));
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "texture OAKFLOOR-s is not in the data"));
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "texture Ttrafficlight01"));
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "CAR row 2 column MODEL: model ITEM/OBJECT/CAR/CAR2.SMO"));
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "PLACE row 1 column NAME: model MODEL/EXTERIOR/PLACE/ARENA.SMO"));
  // Every recipe's four models: near and its dish's three stages.
  EXPECT_TRUE(
      table_refs_any_contains(bare.errors, "RECIPE row 3 column CODE: model MODEL/INTERIOR/RECIPE/SOUP1-L3.SMO"));
  EXPECT_TRUE(
      table_refs_any_contains(bare.errors, "RECIPEDS row 1 column CODE: model MODEL/INTERIOR/RECIPE/CAKE1-H.SMO"));
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "CAR row 1 column TEXTURE2: texture CARWIN is not in the data"));
  EXPECT_TRUE(
      table_refs_any_contains(bare.errors, "M_HEAD row 1 column NAME: model MODEL/INTERIOR/UNIT/HEAD_CHEF_M.SMO"));
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "M_TEX row 1 column FILE: texture SKIN_L1 is not in the data"));
  // Animated items need their skinned model; PLATE1 lies in an archive.
  EXPECT_TRUE(table_refs_any_contains(bare.errors, "ITEM row 1: model MODEL/INTERIOR/ITEM/DOOR1.AM1"));
  EXPECT_FALSE(table_refs_any_contains(check.errors, "PLATE1"));
}

TEST(TableRefs, ItemsAgreeWithTheirTypesThemesAndShadows) {
  auto tables = demo_tables();
  auto& items = tables["ITEM"].records;
  // Cells are reached by position, so a new column in ITEM.csv shifts these indices. Records count
  // from 0 and messages from 1: records[2] is reported as row 3.
  items[2].values[0] = "CHAIR";    // TABLE1 of type TABLE (class SETHEAD)
  items[3].values[36] = "NOSUCH";  // the shadow
  items[4].values[5] = "NOANIM";   // an animation set
  tables["ITEMTHM"].records[0].values[1] = "NOFIRM";
  // Collects the item models that the check asks for. The callback answers true to everything, so
  // no missing file adds to the four errors expected from the changed cells.
  std::vector<std::string> asked;
  const kvtools::TableCheck check =
      kvtools::check_tables(tables, [&](kvtools::AssetKind kind, const std::string& dir, const std::string& name) {
        // The check also asks for textures and for models of other folders; both tests are needed
        // to keep those out of the list.
        if (kind == kvtools::AssetKind::model && dir == "MODEL/INTERIOR/ITEM") asked.push_back(name);
        return true;
      });
  EXPECT_EQ(check.errors.size(), 4u);
  EXPECT_TRUE(table_refs_any_contains(check.errors, "ITEM row 3: class CHAIR is not the class of type TABLE"));
  EXPECT_TRUE(table_refs_any_contains(check.errors, "ITEM row 4 column SHADOW: \"NOSUCH\" is not a SHADOW CODE"));
  EXPECT_TRUE(table_refs_any_contains(check.errors, "ITEM row 5 column ANIM: \"NOANIM\" is not a ANIMATE NAME"));
  EXPECT_TRUE(table_refs_any_contains(check.errors, "ITEMTHM row 1 column FIRM: \"NOFIRM\" is not a FIRM CODE"));
  // One question per ITEM row, in table order, is what lets the next lines use the row's index.
  ASSERT_EQ(asked.size(), items.size());
  EXPECT_EQ(asked[0], "DOOR1.AM1");
  EXPECT_EQ(asked[1], "WINDOW1.SMO");
  // Row 5 was given the unknown set NOANIM and is still asked for as .AM1, so an ANIM name that
  // does not resolve does not turn the item into a .SMO one.
  EXPECT_EQ(asked[4], std::string(items[4].values[2]) + ".AM1");
}

TEST(TableRefs, BrokenReferencesNameTableRowColumnAndCode) {
  auto tables = demo_tables();
  // Five cells are changed but four errors are expected, because the lower-case steak is still
  // found. The indices are column positions: 0 is FIRM in BUILDING, 5 is PLACE1 in SETTYPE and 11
  // is COOKMETH in BEVERAGE.
  tables["BUILDING"].records[2].values[0] = "NOSUCH";
  tables["SETTYPE"].records[0].values[5] = "ATTIC";
  tables["BEVERAGE"].records[1].values[11] = "stir";
  tables["FIRMUACT"].records[0].values[0] = "steak";    // matches without regard to case
  tables["ECOND"].records[0].values[0] = "game score";  // goal types match exactly
  const kvtools::TableCheck check = kvtools::check_tables(tables, all_there);
  EXPECT_EQ(check.errors.size(), 4u);
  EXPECT_TRUE(
      table_refs_any_contains(check.errors, "ECOND row 1 column TYPE: \"game score\" is not one of the goal types"));
  EXPECT_TRUE(table_refs_any_contains(check.errors, "BUILDING row 3 column FIRM: \"NOSUCH\" is not a FIRM CODE"));
  EXPECT_TRUE(table_refs_any_contains(check.errors, "SETTYPE row 1 column PLACE1: \"ATTIC\" is not a ROOM CODE"));
  EXPECT_TRUE(table_refs_any_contains(check.errors,
                                      "BEVERAGE row 2 column COOKMETH: \"stir\" is not one of the cooking methods"));
}

TEST(TableRefs, RecipeLinksNameARecipeOfAnyRecipeTable) {
  auto tables = demo_tables();
  // A recipe of RECIPEDS resolves like one of RECIPE; an unknown one does not.
  kvtools::DbfRecord dessert = tables["RECIPE"].records[0];
  // The copied row keeps RECIPE's cells and gets a code of the dessert table. The INGRECIP link to
  // CAKE1 then has to resolve through RECIPEDS.
  dessert.values[0] = "CAKE1";
  tables["RECIPEDS"].records.push_back(dessert);
  tables["INGRECIP"].records[0].values[0] = "CAKE1";
  tables["RECTOTYP"].records[0].values[0] = "NOSUCH";
  tables["RECIPE"].records[1].values[8] = "stir";  // METHOD1
  const kvtools::TableCheck check = kvtools::check_tables(tables, all_there);
  // The two errors are the unknown recipe and the unknown method. The link to CAKE1 adds none,
  // which is the point of the test.
  EXPECT_EQ(check.errors.size(), 2u);
  // The message lists the four tables that were searched, joined by bars; a code found in one of
  // them is enough.
  EXPECT_TRUE(table_refs_any_contains(
      check.errors, "RECTOTYP row 1 column RECIPE: \"NOSUCH\" is not a RECIPEDS|RECIPECF|RECIPEGE|RECIPE CODE"));
  EXPECT_TRUE(
      table_refs_any_contains(check.errors, "RECIPE row 2 column METHOD1: \"stir\" is not one of the cooking methods"));
}

TEST(TableRefs, PendingTablesAreCheckedOnceTheyArrive) {
  // Without the table each line says what waits and why.
  auto tables = demo_tables();
  // A missing M_UNIQ makes the references wait instead of fail, unlike TIPS in the last test,
  // whose absence is an error.
  tables.erase("M_UNIQ");
  const kvtools::TableCheck waiting = kvtools::check_tables(tables, all_there);
  EXPECT_TRUE(table_refs_any_contains(waiting.pending,
                                      "CCCOMNAM -> M_UNIQ NAME: UNIQ_QUILLET, UNIQ_ROSSA (column "
                                      "MODEL) not checked: the package has no M_UNIQ table yet"));
  // With it, its codes are checked.
  tables = demo_tables();
  // The reference is taken after tables is assigned anew, since the assignment replaces what the
  // map held and would leave an older one dangling.
  auto& uniques = tables["M_UNIQ"].records;
  uniques.erase(uniques.begin() + 1);  // UNIQ_ROSSA
  const kvtools::TableCheck check = kvtools::check_tables(tables, all_there);
  EXPECT_TRUE(check.pending.empty());
  // One removed model gives two errors because two tables name it: CCCOMNAM in MODEL and STAFF in
  // BODY.
  ASSERT_EQ(check.errors.size(), 2u);
  EXPECT_TRUE(table_refs_any_contains(check.errors, "CCCOMNAM row 2 column MODEL: \"UNIQ_ROSSA\""));
  // A staff row without a head names a unique model; with one, a body.
  EXPECT_TRUE(table_refs_any_contains(check.errors, "STAFF row 2 column BODY: \"UNIQ_ROSSA\" is not a M_UNIQ NAME"));
  // Row 5 has a head, so its BODY is looked up in M_BODY. UNIQ_QUILLET is still in M_UNIQ, yet it
  // must be reported. M_UNIQ still lacks UNIQ_ROSSA, so the older errors remain and just the new
  // message is looked for.
  tables["STAFF"].records[4].values[2] = "UNIQ_QUILLET";
  EXPECT_TRUE(table_refs_any_contains(kvtools::check_tables(tables, all_there).errors,
                                      "STAFF row 5 column BODY: \"UNIQ_QUILLET\" is not a M_BODY NAME"));
}

TEST(TableRefs, EveryMessageTypeHasItsText) {
  const auto tables = demo_tables();
  const kvtools::DbfTable& message = tables.at("MESSAGE");
  const std::vector<kvtools::TxrEntry> demo =
      kvtools::txr_source_entries(kvtools::read_text_file(table_refs_content() / "RESOURCE" / "T_MESS.TXR"));
  EXPECT_TRUE(kvtools::check_message_texts(message, demo).empty());

  std::vector<kvtools::TxrEntry> texts;
  // Makes one text per row but skips row 3. The entry's key and its second number are what tie it
  // to a row, as the two entries added next show.
  for (size_t n = 1; n <= message.records.size(); ++n)
    if (n != 3) texts.push_back({std::int32_t(n), "MESS", std::int32_t(n), "text"});
  // This works as long as MESSAGE has fewer than 90 rows; with 90 the entry would have its row and
  // the expected error would vanish.
  texts.push_back({90, "MESS", 90, "no row"});
  // Carries the number 3 under another key and so must not fill the gap left at row 3.
  texts.push_back({91, "OTHER", 3, "another key"});
  // One character over the limit of 496, on the text of row 1.
  texts[0].text = std::string(497, 'x');
  const std::vector<std::string> errors = kvtools::check_message_texts(message, texts);
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_TRUE(table_refs_any_contains(errors, "MESSAGE row 3: T_MESS.TXR has no entry MESS 3"));
  EXPECT_TRUE(table_refs_any_contains(errors, "T_MESS.TXR MESS 90: MESSAGE has no row 90"));
  EXPECT_TRUE(table_refs_any_contains(errors, "T_MESS.TXR MESS 1: a text of 497 characters, at most 496"));
}

TEST(TableRefs, RecordWidthsAndMissingTables) {
  auto tables = demo_tables();
  // Makes the last field one character too short, so the record adds up to 313 where 314 is
  // wanted. The stored cells are not touched.
  tables["CITY"].fields.back().length = 7;
  tables.erase("TIPS");
  const kvtools::TableCheck check = kvtools::check_tables(tables, all_there);
  EXPECT_TRUE(table_refs_any_contains(check.errors, "CITY: records of 313 characters, the loaders read 314"));
  EXPECT_TRUE(table_refs_any_contains(check.errors, "TIPS: the table is missing"));
  // The widths the loaders read, for the tables the game checks most.
  const std::map<std::string, uint32_t> want{{"COUNTRY", 68},   {"CITY", 314}, {"SET", 411}, {"FIRM", 406},
                                             {"BEVERAGE", 149}, {"CAR", 240},  {"TIPS", 610}};
  // Tables outside want are passed over. The count() test must come first, because at() throws for
  // a name that is not there.
  for (const kvtools::TableWidth& w : kvtools::table_widths())
    if (want.count(w.table)) {
      EXPECT_EQ(w.width, want.at(w.table)) << w.table;
    }
}

}  // namespace
