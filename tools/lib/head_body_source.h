#pragma once
// The user's head-and-body combinations of the demo data (see
// content/README.md, "People"): NAME.RES.headbody becomes the combination
// file NAME.RES. One entry a line: body, head, UNIT code, gender letter,
// campaign flag and free-play flag (Y or N), and an optional person name in
// double quotes.
#include <string>
#include <vector>

#include "game/tables/model_head_body_res.h"
#include "lib/content_build.h"

namespace kvtools {

// Throws std::runtime_error naming the line of a fault.
std::vector<HeadBodyRecord> parse_head_body_source(const std::string& text);
// The file the game reads.
Bytes make_head_body_file(const std::vector<HeadBodyRecord>& entries);

std::vector<ContentRule> head_body_content_rules();

}  // namespace kvtools
