#pragma once
// RESOURCE\TRANSLAT.RES: one key|replacement~ pair per line, CR LF line ends.
#include <string>
#include <utility>
#include <vector>

namespace kvtools {

// Throws std::runtime_error for a key or replacement holding '|', '~' or a
// line end.
std::vector<unsigned char> write_translat_res(const std::vector<std::pair<std::string, std::string>>& pairs);
// Readable source: one key|replacement per line; empty lines and lines
// beginning with ';' are ignored.
std::vector<unsigned char> translat_res_from_source(const std::string& source);

}  // namespace kvtools
