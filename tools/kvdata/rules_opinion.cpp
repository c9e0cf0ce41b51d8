// Content rule for the opinion catalogue: RESOURCE/OPINION.RES.opinion is
// compiled by the game's own compiler (the OPINION command) into
// RESOURCE/OPINION.RES; a compiler message fails the build, naming the file
// (the message names the line).
#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/tables/opinion_res.h"
#include "lib/content_build.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpinionSuffix = ".opinion";

void build_opinions(const fs::path& src, const fs::path& out) {
  std::string messages;
  plat::MessageBoxResponder previous = plat::set_message_box_responder([&](const plat::MessageBoxCall& call) {
    messages += call.text + "\n";
    return plat::IDOK;
  });
  const std::string in_name = src.string();
  const std::string out_name = (out / kvtools::name_without_suffix(src, kOpinionSuffix)).string();
  const char* words[] = {"kvdata", "OPINION", in_name.c_str(), out_name.c_str()};
  OpinionRes res;
  const int result = res.compile(4, words);
  plat::set_message_box_responder(previous);
  if (result != 0) throw std::runtime_error(in_name + ": " + messages);
}

}  // namespace

void register_opinion_rules() {
  kvtools::register_rule({"opinion catalogue",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) &&
                                   kvtools::ends_with_nocase(p.filename().string(), kOpinionSuffix);
                          },
                          build_opinions});
}
