// The program entry: the seams are wired first, then everything happens in
// program_main, so that tests can run it in-process.
#include "app/program_entry.h"
#include "wiring.h"

int main(int argc, char** argv) {
  install_seams();
  return program_main(argc, argv);
}
