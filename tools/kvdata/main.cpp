// kvdata: builds the demo data set and writes single data files.
//   kvdata build <content folder> <data folder>
#include <cstdio>
#include <cstring>
#include <exception>

#include "lib/content_build.h"

void register_content_rules();

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
    register_content_rules();
    try {
      kvtools::build_content(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kvdata: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: kvdata build <content folder> <data folder>\n");
  return 2;
}
