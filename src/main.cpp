// The program entry: everything happens in program_main, so that tests can
// run it in-process.
#include "app/program_entry.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
