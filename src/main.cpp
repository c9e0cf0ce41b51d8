// The program entry: the seams are wired first, then everything happens in
// program_main, so that tests can run it in-process. A fault's handler
// starts the program again as the bug reporter, which needs no game.
#include <cstring>

#include "app/program_entry.h"
#include "crash/crash_reporter.h"
#include "wiring.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kBugReportWord) == 0) return run_bug_reporter(argc, argv);
  install_seams();
  return program_main(argc, argv);
}
