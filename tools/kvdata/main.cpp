// kvdata: builds the demo data set and writes single data files.
//   kvdata build <content folder> <data folder>
//   kvdata check <content folder> <data folder>: the references between the
//     standard data tables, and the models and textures they name
//   kvdata animconvert [options] [pattern | am2-archive am3-archive]
//     brings the compiled copies of animation sets up to date (see
//     src/scene/anim_convert.h)
#include <cstdio>
#include <cstring>
#include <exception>

#include "lib/content_build.h"
#include "lib/story_refs.h"
#include "lib/table_refs.h"
#include "scene/anim_convert.h"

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
  if (argc == 4 && std::strcmp(argv[1], "check") == 0) {
    try {
      kvtools::TableCheck check = kvtools::check_content(argv[2], argv[3]);
      const kvtools::TableCheck story = kvtools::check_story_content(argv[2], argv[3]);
      check.errors.insert(check.errors.end(), story.errors.begin(), story.errors.end());
      check.pending.insert(check.pending.end(), story.pending.begin(), story.pending.end());
      for (const std::string& p : check.pending) std::printf("pending: %s\n", p.c_str());
      for (const std::string& e : check.errors) std::fprintf(stderr, "kvdata check: %s\n", e.c_str());
      return check.ok() ? 0 : 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kvdata: %s\n", e.what());
      return 1;
    }
  }
  if (argc >= 2 && std::strcmp(argv[1], "animconvert") == 0) return AnimConvert::main(argc - 1, argv + 1);
  std::fprintf(stderr,
               "usage: kvdata build|check <content folder> <data folder>\n"
               "       kvdata animconvert [-s] [pattern] | -L <am2 archive> <am3 archive>\n");
  return 2;
}
