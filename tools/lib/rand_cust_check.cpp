/*
 * Checks the random guest files of a content folder against the tables and campaigns they refer
 * to, collecting faults in a TableCheck instead of stopping at the first. The code sets are
 * gathered from the CSV tables up front. Each guest file is then read through the game's own line
 * reader, which checks single lines and gathers totals, actions and stage shares; these are judged
 * once the file has been read. Last comes the search for files that should exist but do not.
 */
#include "lib/rand_cust_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/table_csv.h"
#include "world/staff/rand_cust.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

std::string rand_cust_check_fold(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The codes of a table column as the game's loaders keep them (trailing
// blanks dropped); folded to upper case with `fold`.
std::set<std::string> rand_cust_check_codes(const fs::path& tables, const char* table, const char* column, bool fold) {
  std::set<std::string> codes;
  const fs::path csv = tables / (std::string(table) + ".csv");
  // A missing table gives an empty set, and so does a missing column, since `col` then lies past
  // the end of each record. Codes looked up in such a set are reported as unknown.
  if (!fs::is_regular_file(csv)) return codes;
  const DbfTable t = parse_table_csv(read_text_file(csv));
  size_t col = 0;
  while (col < t.fields.size() && t.fields[col].name != column) ++col;
  for (const DbfRecord& r : t.records) {
    if (col >= r.values.size()) continue;
    std::string v = r.values[col];
    while (!v.empty() && v.back() == ' ') v.pop_back();
    if (!v.empty()) codes.insert(fold ? rand_cust_check_fold(v) : v);
  }
  return codes;
}

// The codes a guest file may name, one set per table column. They are kept as written except for
// `furni_suppliers`, which is folded to upper case, so lookups there must fold the code too.
struct RandCustTables {
  std::set<std::string> recipes, classes, types, ingredients, suppliers, names, groups, furni_suppliers;
};

// Empty parts are kept: "A,,B" gives three parts and an empty text gives one. As the code sets
// hold no empty code, a stray comma in an ingredient list is reported and not silently dropped.
std::vector<std::string> rand_cust_check_parts(const std::string& v) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t comma; (comma = v.find(',', from)) != std::string::npos; from = comma + 1)
    parts.push_back(v.substr(from, comma - from));
  parts.push_back(v.substr(from));
  return parts;
}

// The campaign's stages: its scenario files.
i32 rand_cust_check_stages(const fs::path& content, i32 campaign) {
  // -1 means the campaign does not exist, while 0 means its folder is there but holds no scenario.
  // The search for campaigns ends on the first negative result.
  const fs::path dir = content / "RESOURCE" / ("CAMPAIGN" + std::to_string(campaign) + ".RES.scripts");
  if (!fs::is_directory(dir)) return -1;
  i32 n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("SCENARIO", 0) == 0) ++n;
  return n;
}

void check_rand_cust_file(const fs::path& file, i32 number, i32 stages, const RandCustTables& t, TableCheck& check) {
  const std::string where = "RANDCUST.RES/" + file.filename().string();
  const std::string text = read_text_file(file);
  // Actions are numbered from 1 but `totals` is indexed from 0, hence the `action - 1` further
  // down.
  i32 totals[RandCust::kActions] = {};
  std::set<i32> actions;
  i32 records = 0;
  std::vector<double> shares;
  const auto error = [&](const std::string& line, const std::string& why) {
    check.errors.push_back(where + ": \"" + line + "\": " + why);
  };
  const auto known = [&](const std::set<std::string>& codes, const std::string& code, const std::string& line,
                         const char* what, bool fold = false) {
    if (!codes.count(fold ? rand_cust_check_fold(code) : code))
      error(line, std::string("no ") + what + " \"" + code + "\"");
  };
  // Runs once per line handed over by the reader. `return error(...)` ends only the handling of
  // that line, so the lines after a faulty one are still checked.
  read_rand_cust_lines(reinterpret_cast<const u8*>(text.data()), u32(text.size()), [&](const RandCustLine& line) {
    const std::string shown(line.text);
    if (line.name < 0) return error(shown, "the game reads no such name");
    if (line.section) {
      // Sections from kFirstActionSection on each open an offer, the first of them standing for
      // action 1. Other sections are accepted without counting as offers.
      if (line.name >= RandCust::kFirstActionSection) {
        ++records;
        actions.insert(line.name - RandCust::kFirstActionSection + 1);
      }
      return;
    }
    if (!line.has_value) return error(shown, "a key line without \">\"");
    const std::string v(line.value);
    const i32 key = line.name;
    if (key == RandCust::kScenario) {
      if (number == 0) return error(shown, "free play reads no stage shares");
      return shares.push_back(std::strtod(v.c_str(), nullptr));
    }
    if (key >= RandCust::kFirstTotalKey && key < RandCust::kFirstTotalKey + RandCust::kActions) {
      // Free play keeps the largest total, a campaign the last.
      i32& total = totals[key - RandCust::kFirstTotalKey];
      // Totals of 3 and then 2 for the same action leave 3 in free play and 2 in a campaign.
      total = number == 0 ? std::max(total, std::atoi(v.c_str())) : std::atoi(v.c_str());
      return;
    }
    // Shares and totals were dealt with above and may stand before the first offer; the keys below
    // describe an offer and need one to be open.
    if (records == 0) return error(shown, "before any offer");
    switch (key) {
      case RandCust::kRecipeCode:
        return known(t.recipes, v, shown, "recipe");
      case RandCust::kRecipeClass:
        return known(t.classes, v, shown, "recipe class");
      case RandCust::kRecipeType:
        return known(t.types, v, shown, "recipe type");
      case RandCust::kIngredCode:
        for (const std::string& code : rand_cust_check_parts(v)) known(t.ingredients, code, shown, "ingredient");
        return;
      case RandCust::kIngredRecord: {
        const std::vector<std::string> parts = rand_cust_check_parts(v);
        // Four parts are required, and the first is looked up as an ingredient code.
        if (parts.size() != 4) return error(shown, "an ingredient, two whole numbers and a real");
        return known(t.ingredients, parts[0], shown, "ingredient");
      }
      case RandCust::kSupplier:
        return known(t.suppliers, v, shown, "supplier");
      case RandCust::kChefName: {
        const std::vector<std::string> parts = rand_cust_check_parts(v);
        if (parts.size() != 2) return error(shown, "a first and a last name");
        for (const std::string& name : parts) known(t.names, name, shown, "NAME record");
        return;
      }
      case RandCust::kPerformGroup:
        return known(t.groups, v, shown, "performance group");
      case RandCust::kFurniSupplier:
        return known(t.furni_suppliers, v, shown, "furniture supplier", true);
      default:
        return;
    }
  });
  std::string scripts;
  // Done after reading because a total may come later in the file than the offers it belongs to.
  // Using a set means an action offered many times is checked once.
  for (i32 action : actions) {
    // A total below 1 would make the loop below run zero times and pass unnoticed, so it gets its
    // own message.
    if (totals[action - 1] < 1)
      check.errors.push_back(where + ": offers of " + RandCust::action_name(action) + " but no dialogue scripts");
    for (i32 s = 1; s <= totals[action - 1]; ++s) {
      const std::string name = std::string(RandCust::action_name(action)) + "_" + std::to_string(s) + ".TXT";
      // A guest whose dialogue script is missing would stop the game on it.
      if (fs::exists(file.parent_path().parent_path() / "SSCRIPT.RES.scripts" / name)) continue;
      // Missing scripts are gathered into one message per guest file. With a total of 3, the names
      // tried end in _1.TXT, _2.TXT and _3.TXT.
      scripts += std::string(scripts.empty() ? "" : ", ") + name;
    }
  }
  if (!scripts.empty())
    check.errors.push_back(where + ": the dialogue event scripts " + scripts + " are not in SSCRIPT.RES.scripts/");
  // Free play has no stages, so the share checks apply to campaigns only.
  if (number == 0) return;
  if (stages < 0) {
    check.errors.push_back(where + ": campaign " + std::to_string(number) + " has no scenarios");
    return;
  }
  double sum = 0;
  for (double s : shares) sum += s;
  // There must be one share per stage. The sum is compared with a small tolerance because decimal
  // shares such as 33.3, 33.3 and 33.4 need not add up to exactly 100 in binary.
  if (i32(shares.size()) != stages || std::fabs(sum - 100.0) > 1e-6)
    check.errors.push_back(where + ": " + std::to_string(shares.size()) + " stage shares summing to " +
                           std::to_string(sum) + ", the campaign has " + std::to_string(stages) +
                           " stages sharing 100");
}

}  // namespace

// The tables are read before the guest files so that each file is checked against the same sets.
// Problems are returned in the result; an empty error list means that these checks found nothing.
TableCheck check_rand_cust_content(const fs::path& content) {
  TableCheck check;
  const fs::path tables = content / "RESOURCE" / "STD.SET.d";
  RandCustTables t;
  t.recipes = rand_cust_check_codes(tables, "RECIPE", "CODE", false);
  t.classes = rand_cust_check_codes(tables, "RECIPCLS", "CODE", false);
  t.types = rand_cust_check_codes(tables, "RECIPTYP", "CODE", false);
  t.ingredients = rand_cust_check_codes(tables, "INGRED", "CODE", false);
  t.suppliers = rand_cust_check_codes(tables, "SUPPLIER", "CODE", false);
  t.names = rand_cust_check_codes(tables, "NAME", "KEY", false);
  t.groups = rand_cust_check_codes(tables, "PERFG", "CODE", false);
  t.furni_suppliers = rand_cust_check_codes(tables, "FSUPPL", "CODE", true);

  const fs::path dir = content / "RESOURCE" / "RANDCUST.RES.scripts";
  std::set<i32> files;
  if (fs::is_directory(dir)) {
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name[0] == '.') continue;
      // The 12 characters are the 8 of "RANDCUST" and the 4 of ".TXT": "RANDCUST12.TXT" has 14,
      // leaving "12". Requiring more than 12 guarantees at least one character between them and
      // keeps the subtraction from wrapping.
      const std::string digits = name.size() > 12 ? name.substr(8, name.size() - 12) : "";
      const bool named = name.rfind("RANDCUST", 0) == 0 && name.size() > 12 && name.substr(name.size() - 4) == ".TXT" &&
                         digits.find_first_not_of("0123456789") == std::string::npos;
      if (!named) {
        check.errors.push_back("RANDCUST.RES/" + name + ": the game reads RANDCUST<number>.TXT only");
        continue;
      }
      const i32 number = std::atoi(digits.c_str());
      files.insert(number);
      // Number 0 is free play, which belongs to no campaign, so it gets a stage count of 0 without
      // a folder lookup.
      check_rand_cust_file(e.path(), number, number == 0 ? 0 : rand_cust_check_stages(content, number), t, check);
    }
  }
  // Free play and every campaign read their file.
  std::vector<i32> wanted{0};
  // Campaigns are counted from 1 up to the first number without a folder, so with folders 1, 2 and
  // 4 only the files 0, 1 and 2 are demanded.
  for (i32 c = 1; rand_cust_check_stages(content, c) >= 0; ++c) wanted.push_back(c);
  for (i32 n : wanted)
    if (!files.count(n)) check.errors.push_back("RANDCUST.RES: RANDCUST" + std::to_string(n) + ".TXT is missing");
  return check;
}

}  // namespace kvtools
