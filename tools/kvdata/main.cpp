// kvdata: builds the demo data set, checks it and converts animation sets;
// the command line is lib/kvdata_cli.h.
#include "lib/kvdata_cli.h"

void register_content_rules();

int main(int argc, char** argv) { return kvtools::kvdata_main(argc, argv, register_content_rules); }
