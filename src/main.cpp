// The program entry: everything happens in program_main, so that tests can
// run it in-process. The subsystems fill their entries of the shell first.
#include "app/program_entry.h"
#include "audio/audio_shell.h"

int main(int argc, char** argv) {
  install_audio_hooks();
  return program_main(argc, argv);
}
