/*
 * Runs the data tool's command line: it picks a command by name, checks the number of arguments
 * and turns the outcome into an exit code. kvdata_main does the choosing and catches exceptions,
 * while check, animconvert and person_acts do the work of their commands and build goes straight
 * to build_content. Help and usage faults are settled before any command starts. Message boxes
 * raised by engine code during a command are routed to standard error through say_on_stderr.
 */
#include "lib/city_file_check.h"
#include "lib/kvdata_cli.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/misc.h"
#include "gfx/path_split.h"
#include "lib/content_build.h"
#include "lib/data_file_check.h"
#include "lib/rand_cust_check.h"
#include "lib/credits_check.h"
#include "lib/tile_level_check.h"
#include "lib/firm_layout.h"
#include "lib/scene_map_source.h"
#include "lib/staff_clip_check.h"
#include "lib/sandbox_layout_check.h"
#include "lib/staff_item_check.h"
#include "lib/map_item_refs.h"
#include "lib/story_refs.h"
#include "lib/table_refs.h"
#include "lib/tool_reports.h"
#include "platform/message_box.h"
#include "scene/anim_convert.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

struct KvdataCommand {
  const char* name;
  const char* usage;
};

// kvdata_main tells the commands apart by their position here (0 build, 1 check, 3 personacts,
// anything else animconvert). Adding or moving an entry means changing those indices too.
const KvdataCommand kKvdataCommands[] = {
    {"build",
     "usage: kvdata build <content folder> <data folder>\n"
     "  compiles the demo content sources into the game's data files\n"},
    {"check",
     "usage: kvdata check <content folder> <data folder>\n"
     "  checks the references between the standard data tables, that the models and textures\n"
     "  they name are in the data, and reads every model, animation and image of the data\n"
     "  through the game's readers; prints what is not checked yet as pending: lines\n"},
    {"animconvert",
     "usage: kvdata animconvert [-s] [pattern]\n"
     "       kvdata animconvert -L <am2 archive> <am3 archive>\n"
     "  brings the compiled copies (.AMT) of animation sets up to date: the .AM2 files matching\n"
     "  the pattern (*.AM2 in the current folder by default; -s also in every folder below), or\n"
     "  every record of an .AM2 archive with the .AM3 record of its name\n"},
    {"personacts",
     "usage: kvdata personacts <content folder>\n"
     "  rewrites ANIM/PERSON_ACTS.anim: a clip for every order clip name the person sets lack\n"},
};

const char* const kKvdataUsage =
    "usage: kvdata <command> [arguments]\n"
    "  build        compile the content sources into a data folder\n"
    "  check        check a data folder and the tables of its content\n"
    "  animconvert  bring compiled animation sets up to date\n"
    "  personacts   write the person order clips the person sets lack\n"
    "kvdata <command> --help shows the usage of a command\n";

bool is_help(const char* word) { return std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0; }

// Boxes of the engine code the tool runs become lines on standard error,
// answered as nobody can answer them.
int say_on_stderr(const plat::MessageBoxCall& call) {
  // Line ends at the end of the box's text are removed, because the format below adds its own.
  std::string text = call.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::fprintf(stderr, "kvdata: %s\n", text.c_str());
  return plat::default_answer(call.style);
}

// Folders of the host, or, for animconvert, game paths (either separator,
// any case).
bool folder_there(const char* command, const char* folder, bool game_path = false) {
  // Misc::dir_exists takes game paths; the filesystem library takes the path as the host spells
  // it.
  if (game_path ? Misc::dir_exists(folder) : fs::is_directory(folder)) return true;
  std::fprintf(stderr, "kvdata %s: no such folder: %s\n", command, folder);
  return false;
}

// Runs the checks one after another and prints only at the end, so a reference error in one table
// does not hide those in the next. An exception from a check leaves this function before anything
// gathered is printed; kvdata_main then reports the exception alone.
int check(const char* content, const char* data) {
  if (!folder_there("check", content) || !folder_there("check", data)) return 1;
  // This first result also collects what the later checks find.
  TableCheck result = check_content(content, data);
  const TableCheck story = check_story_content(content, data);
  result.errors.insert(result.errors.end(), story.errors.begin(), story.errors.end());
  result.pending.insert(result.pending.end(), story.pending.begin(), story.pending.end());
  const TableCheck map_items = check_map_item_content(content, data);
  result.errors.insert(result.errors.end(), map_items.errors.begin(), map_items.errors.end());
  result.pending.insert(result.pending.end(), map_items.pending.begin(), map_items.pending.end());
  const TableCheck scene_maps = check_scene_map_content(content, data);
  result.errors.insert(result.errors.end(), scene_maps.errors.begin(), scene_maps.errors.end());
  const TableCheck city_files = check_city_file_content(content, data);
  result.errors.insert(result.errors.end(), city_files.errors.begin(), city_files.errors.end());
  result.pending.insert(result.pending.end(), city_files.pending.begin(), city_files.pending.end());
  const TableCheck layouts = check_firm_layout_content(content, data);
  result.errors.insert(result.errors.end(), layouts.errors.begin(), layouts.errors.end());
  const TableCheck rand_cust = check_rand_cust_content(content);
  result.errors.insert(result.errors.end(), rand_cust.errors.begin(), rand_cust.errors.end());
  result.pending.insert(result.pending.end(), rand_cust.pending.begin(), rand_cust.pending.end());
  const TableCheck tile_levels = check_tile_level_content(content, data);
  result.errors.insert(result.errors.end(), tile_levels.errors.begin(), tile_levels.errors.end());
  // These checks return plain lists of errors. The loop keeps the returned list alive until it
  // ends, so its strings can be moved out.
  for (std::string& e : check_data_files(data)) result.errors.push_back(std::move(e));
  for (std::string& e : check_credits(content, data)) result.errors.push_back(std::move(e));
  for (std::string& e : check_staff_clips(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_customer_clips(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_person_clips(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_uniform_heads(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_unique_idle_breaks(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_staff_item_kinds(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_furniture_kinds(content)) result.errors.push_back(std::move(e));
  for (std::string& e : check_sandbox_layouts(content)) result.errors.push_back(std::move(e));
  // Pending lines go to standard output and errors to standard error, so the two can be told apart
  // by a calling script.
  for (const std::string& p : result.pending) std::printf("pending: %s\n", p.c_str());
  for (const std::string& e : result.errors) std::fprintf(stderr, "kvdata check: %s\n", e.c_str());
  return result.ok() ? 0 : 1;
}

int animconvert(int argc, const char* const* argv) {
  // The folders the command is pointed at must be there; a pattern that
  // matches nothing in a folder that is there converts nothing.
  for (int i = 2; i < argc; ++i) {
    // Options are not paths. With -L, the two archive names after it are still looked at, each for
    // the folder it lies in.
    if (argv[i][0] == '-') continue;
    const std::string folder = split_path(argv[i]).folder;
    // A bare pattern such as *.AM2 has no folder part and means the current folder, so there is
    // nothing to look up.
    if (!folder.empty() && !folder_there("animconvert", folder.c_str(), true)) return 1;
  }
  // Drops the program name, so that the word "animconvert" takes the place of argv[0] and the
  // converter's own arguments start at 1: "kvdata animconvert -s X" arrives with a count of 3.
  return AnimConvert::main(argc - 1, argv + 1);
}

int person_acts(const char* content) {
  if (!folder_there("personacts", content)) return 1;
  // The whole text is made before the file is opened, because opening it empties it. If making the
  // text throws, the old file is still there.
  const std::string text = person_acts_source(content);
  // Binary mode keeps the line ends as person_acts_source made them.
  std::ofstream out(fs::path(content) / "ANIM" / "PERSON_ACTS.anim", std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}

}  // namespace

int kvdata_main(int argc, const char* const* argv, void (*register_rules)()) {
  if (argc < 2) {
    // Usage printed because of a wrong command line goes to standard error with code 2; usage that
    // was asked for goes to standard output with code 0.
    std::fputs(kKvdataUsage, stderr);
    return 2;
  }
  if (is_help(argv[1])) {
    std::fputs(kKvdataUsage, stdout);
    return 0;
  }
  const KvdataCommand* command = nullptr;
  // The loop variable is a reference, so the pointer kept is into the table itself. The
  // comparisons by address further down rely on that.
  for (const KvdataCommand& c : kKvdataCommands)
    if (std::strcmp(argv[1], c.name) == 0) command = &c;
  if (!command) {
    std::fprintf(stderr, "kvdata: no command %s\n", argv[1]);
    std::fputs(kKvdataUsage, stderr);
    return 2;
  }
  // Comes before the count of arguments is tested; otherwise "kvdata build --help", with three
  // words instead of four, would be refused as a wrong command line.
  for (int i = 2; i < argc; ++i)
    if (is_help(argv[i])) {
      std::fputs(command->usage, stdout);
      return 0;
    }
  // argc counts the program and the command too, so two folders make 4 and one folder makes 3. The
  // arguments of animconvert vary and are left to the converter.
  const bool takes_two_folders = command == &kKvdataCommands[0] || command == &kKvdataCommands[1];
  if ((takes_two_folders && argc != 4) || (command == &kKvdataCommands[3] && argc != 3)) {
    std::fputs(command->usage, stderr);
    return 2;
  }

  // Set up before the try block and alive until the function returns, so it covers every command.
  ToolReports reports(say_on_stderr);
  try {
    if (command == &kKvdataCommands[0]) {
      // Only the content folder must exist beforehand; the data folder is passed on without a test
      // here, unlike in check.
      if (!folder_there("build", argv[2])) return 1;
      // The rules have to be in place before build_content runs, and no other command needs them.
      register_rules();
      build_content(argv[2], argv[3]);
      return 0;
    }
    if (command == &kKvdataCommands[1]) return check(argv[2], argv[3]);
    if (command == &kKvdataCommands[3]) return person_acts(argv[2]);
    return animconvert(argc, argv);
  } catch (const FatalError&) {
    return 1;  // its box has said what it was
  } catch (const std::exception& e) {
    // Other exceptions have not been shown to the user yet, so they are printed here with the
    // command's name.
    std::fprintf(stderr, "kvdata %s: %s\n", command->name, e.what());
    return 1;
  }
}

}  // namespace kvtools
