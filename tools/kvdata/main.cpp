// kvdata: builds the demo data set, checks it and converts animation sets;
// the command line is lib/kvdata_cli.h.
#include "wiring.h"
#include "lib/kvdata_cli.h"

void register_content_rules();

int main(int argc, char** argv) {
  // The check reads files through the game's own readers, which ask the
  // seams the game installs.
  install_seams();
  return kvtools::kvdata_main(argc, argv, register_content_rules);
}
