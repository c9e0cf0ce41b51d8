/*
 * Checks that the names used by the built credits script exist in the content sources, and returns
 * one message for each fault found. The script comes from the built data, while the names it is
 * held against are gathered from the CSV tables and an image set source. Both sides are put in
 * upper case before comparison, so case never matters. Action names need a second pass over the
 * raw text, separate from the parsed stages.
 */
#include "lib/credits_check.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/err.h"
#include "game/tables/anim_order_names.h"
#include "lib/content_build.h"
#include "play/panels/menus/credits.h"

namespace fs = std::filesystem;

namespace kvtools {

namespace {

std::string credits_upper(std::string s) {
  // toupper is undefined for negative values other than EOF, so the character passes through
  // unsigned char first.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The values of CSV columns (0-based) of a table source, upper case.
std::set<std::string> credits_columns(const fs::path& csv, std::initializer_list<size_t> columns) {
  std::set<std::string> out;
  std::istringstream in(read_text_file(csv));
  std::string line;
  std::getline(in, line);  // the field list
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    // Rows may be shorter than the table is wide: a missing or empty cell adds no name. Cells are
    // split at each comma, so the column numbers hold only for rows without commas inside a value.
    for (size_t c : columns)
      if (c < cells.size() && !cells[c].empty()) out.insert(credits_upper(cells[c]));
  }
  return out;
}

// The image names of a set source: images by name, frames as their base.
std::set<std::string> credits_set_images(const fs::path& source) {
  std::set<std::string> out;
  std::istringstream in(read_text_file(source));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, name;
    // On a blank line both words stay empty, so the test below passes over it.
    words >> kind >> name;
    if (kind == "image" || kind == "frame") out.insert(credits_upper(name));
  }
  return out;
}

}  // namespace

std::vector<std::string> check_credits(const fs::path& content, const fs::path& data) {
  std::vector<std::string> errors;
  const fs::path script = data / "RESOURCE" / "CREDITS.RES";
  std::ifstream file(script, std::ios::binary);
  // With no script there is nothing further to compare, so this is the one early return.
  if (!file) return {"RESOURCE/CREDITS.RES: missing"};
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<StageInfo> stages;
  try {
    // A refusal or a fatal report does not end the check: the stages already in the list are still
    // compared below, and an empty list earns its own message as well.
    if (!read_credits_script(bytes.data(), u32(bytes.size()), stages))
      errors.push_back("RESOURCE/CREDITS.RES: too many stages");
  } catch (const FatalError& e) {
    errors.push_back(std::string("RESOURCE/CREDITS.RES: ") + e.what());
  }
  if (stages.empty()) errors.push_back("RESOURCE/CREDITS.RES: no stage");

  const fs::path tables = content / "RESOURCE" / "STD.SET.d";
  const std::set<std::string> models = credits_columns(tables / "M_UNIQ.csv", {2});
  std::set<std::string> anims = credits_columns(tables / "ANIMATE.csv", {1});
  // Column 1 and columns 5 to 15 all supply valid animation names. They are merged into one set,
  // so a stage may use a name from any of them.
  for (size_t c = 5; c < 16; ++c) {
    const std::set<std::string> aliases = credits_columns(tables / "ANIMATE.csv", {c});
    anims.insert(aliases.begin(), aliases.end());
  }
  const std::set<std::string> images = credits_set_images(content / "RESOURCE" / "INTERFAC.SET.d" / "CREDITS0.bmpset");
  for (const StageInfo& s : stages) {
    const std::string where = "RESOURCE/CREDITS.RES stage " + std::to_string(s.number) + ": ";
    // An empty name means the stage does not use that item, so it is not looked up. The same holds
    // for the animation and the three images.
    if (!s.model_name.empty() && !models.count(credits_upper(s.model_name)))
      errors.push_back(where + "no unique model " + s.model_name);
    if (!s.anim_code.empty() && !anims.count(credits_upper(s.anim_code)))
      errors.push_back(where + "no animation " + s.anim_code);
    for (const std::string* image : {&s.top_image, &s.bot_image, &s.scroller_image})
      if (!image->empty() && !images.count(credits_upper(*image)))
        errors.push_back(where + "no image " + *image + " in CREDITS0");
  }
  // An unknown action name leaves the action as it was: found in the text.
  std::istringstream words(bytes);
  for (std::string word; words >> word;) {
    // The second read replaces the keyword in word with the name that follows it. A keyword that
    // ends the text has no name, so the read fails and the loop ends too.
    if (credits_upper(word) != "ACTION_NAME" || !(words >> word)) continue;
    bool known = false;
    for (const char* name : anim_order_names::kPerson) known = known || credits_upper(name) == credits_upper(word);
    if (!known) errors.push_back("RESOURCE/CREDITS.RES: no action " + word);
  }
  return errors;
}

}  // namespace kvtools
