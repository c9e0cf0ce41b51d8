/*
 * Settles two questions at the start of the program: read_shell_options answers or refuses words
 * that begin with two dashes, and in_data_folder tests for the folder that marks the game data.
 * Both write only to the streams they are handed and report through their results, so ending the
 * program is left to the caller.
 */
#include "app/command_line.h"

#include <cstring>

#include "core/misc.h"

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to this source file.
const char* const kProgramVersion = "1.00";

namespace {

// Shared by the folder test and both messages, so the name asked for is the name tested.
constexpr const char* kDataMark = "RESOURCE";

void print_usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: kelvora [--help | --version | WORD ...]\n"
               "\n"
               "Starts the game. Run it in its data folder (the folder that holds %s;\n"
               "`make data` builds one in build/data, and `make run` starts the game there).\n"
               "\n"
               "Settings and saved games are kept in ~/Documents/My Games/Kelvroa 2/\n"
               "(the documents folder of the desktop's user folders when it names another).\n"
               "\n"
               "Developer words (run in the data folder, then end):\n"
               "  INTRO ...        converts the intro movie\n"
               "  OPINION ...      compiles the customer opinions\n"
               "  SCRIPT           compiles every event script\n"
               "  SCRIPT_DIFF      compares the compiled event scripts\n"
               "  CHECKLOCALIZE    checks the interface texts of every language\n"
               "  TESTSCRIPT       runs the test event script\n"
               "\n"
               "Options:\n"
               "  --help           shows this text\n"
               "  --version        shows the version\n",
               kDataMark);
}

}  // namespace

int read_shell_options(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // A missing word, or one without two leading dashes such as INTRO or -help, gives -1. Option
  // names match case exactly, so --HELP is refused with 2.
  if (argc < 2 || !argv[1] || std::strncmp(argv[1], "--", 2) != 0) return -1;
  const char* option = argv[1];
  if (std::strcmp(option, "--help") == 0) {
    print_usage(out);
    return 0;
  }
  if (std::strcmp(option, "--version") == 0) {
    std::fprintf(out, "kelvora %s\n", kProgramVersion);
    return 0;
  }
  std::fprintf(err, "kelvora: unknown option %s\n\n", option);
  print_usage(err);
  return kExitUsage;
}

bool in_data_folder(std::FILE* err) {
  if (Misc::dir_exists(kDataMark)) return true;
  std::fprintf(err,
               "kelvora: no game data in this folder. Start the game in its data folder, the one that holds %s\n"
               "(`make data` builds it in build/data; `make run` starts the game there).\n",
               kDataMark);
  return false;
}
