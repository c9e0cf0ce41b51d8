// The check of the special random customers' definitions.
#include "lib/rand_cust_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/content_build.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Makes the parent folders first, so a test can name a path in a tree that does not exist yet. An
// empty text still makes a file, for cases where only its presence or name counts.
void rand_cust_put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  kvtools::write_binary_file(p, std::vector<unsigned char>(text.begin(), text.end()));
}

TEST(RandCustCheck, TheDemoDefinitionsPassWithEveryDialogueScript) {
  // Runs on the source tree's own content. Errors and pending entries both fail the test, one
  // failure per entry, so a single run lists them all.
  const kvtools::TableCheck check = kvtools::check_rand_cust_content(fs::path(kvtest::source_dir()) / "content");
  for (const std::string& e : check.errors) ADD_FAILURE() << e;
  for (const std::string& p : check.pending) ADD_FAILURE() << p;
}

TEST(RandCustCheck, EveryFaultIsNamed) {
  // The tables are copied from the real content, so codes such as BEEF resolve and only the
  // invented ones are reported.
  const fs::path source = fs::path(kvtest::source_dir()) / "content" / "RESOURCE" / "STD.SET.d";
  const fs::path root = fs::path(kvtest::fresh_dir("rand_cust_check"));
  fs::create_directories(root / "RESOURCE" / "STD.SET.d");
  for (const char* t : {"RECIPE", "RECIPCLS", "RECIPTYP", "INGRED", "SUPPLIER", "NAME", "PERFG", "FSUPPL"}) {
    const std::string csv = std::string(t) + ".csv";
    fs::copy_file(source / csv, root / "RESOURCE" / "STD.SET.d" / csv, fs::copy_options::overwrite_existing);
  }
  rand_cust_put(root / "RESOURCE" / "CAMPAIGN1.RES.scripts" / "SCENARIO1", "");
  rand_cust_put(root / "RESOURCE" / "CAMPAIGN1.RES.scripts" / "SCENARIO2", "");
  const fs::path dir = root / "RESOURCE" / "RANDCUST.RES.scripts";
  // Packs many faults into one file. The space in "<RecipeCode> SOUP1" counts as part of the code,
  // so that line fails while the next one passes; likewise "Arno" alone fails and "Arno,Tollan"
  // passes.
  rand_cust_put(dir / "RANDCUST0.TXT",
                "<Price>3\n[TOTAL_DIALOG_SCRIPT]\n<TELL_RECIPE>1\n[DISTRIBUTION]\n<Scenario>10\n"
                "[TELL_RECIPE]\n<RecipeCode> SOUP1\n<RecipeCode>SOUP1\n<RecipeClass>XX\n<IngredCode>BEEF,NOSUCH\n"
                "<IngredRecord>BEEF,1,2\n<ChefName>Arno\n<ChefName>Arno,Tollan\n<Supplier>NOSUCH\n"
                "<PerformGroup>trio1\n<FurniSupplier>oakworks\n<Price\n<Colour>red\n[BUY_RECIPE]\n");
  rand_cust_put(dir / "RANDCUST1.TXT", "[DISTRIBUTION]\n<Scenario>40\n[TOTAL_DIALOG_SCRIPT]\n");
  // Empty on purpose: the fault expected here is the spelling of the file name.
  rand_cust_put(dir / "RandCust9.txt", "");
  const kvtools::TableCheck check = kvtools::check_rand_cust_content(root);
  const std::vector<std::string> want = {
      "before any offer",
      "free play reads no stage shares",
      "no recipe \" SOUP1\"",
      "no recipe class \"XX\"",
      "no ingredient \"NOSUCH\"",
      "an ingredient, two whole numbers and a real",
      "a first and a last name",
      "no supplier \"NOSUCH\"",
      "no performance group \"trio1\"",
      "a key line without \">\"",
      "the game reads no such name",
      "offers of BUY_RECIPE but no dialogue scripts",
      "RANDCUST0.TXT: the dialogue event scripts TELL_RECIPE_1.TXT are not in",
      "1 stage shares summing to 40",
      "the game reads RANDCUST<number>.TXT only",
  };
  // Joined into one text, so the order in which the errors are reported does not matter.
  std::string all;
  for (const std::string& e : check.errors) all += e + "\n";
  for (const std::string& w : want) EXPECT_NE(all.find(w), std::string::npos) << w << "\nin:\n" << all;
  // The searches above would miss surplus errors; the equal count catches a correct line, such as
  // the second SOUP1, being reported as well.
  EXPECT_EQ(check.errors.size(), want.size()) << all;
}

}  // namespace
